#pragma once

#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Services/CoreDataCountObserver.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ButtonLayer;
class FamilySearchCoordinator;
class MainWindow;
class MainWindowFunctionsList;
class MainWindowFunctionsListCategory;
class MainWindowFunctionsListCategoryContainerLayer;
class MainWindowFunctionsListCategoryEmptySpaceLayer;
class MainWindowFunctionsListCategoryLayer;
class MainWindowFunctionsListContainerLayer;
class MainWindowFunctionsListItemLayer;
class MainWindowFunctionsListSelectionLayer;
class PathPaneContainerController;

namespace Platform {
class GraphicsContext;
class Timer;
} // namespace Platform

// One function of the sidebar: a pane class reached through its own path of
// panes and history (the descriptions container), with a name, an icon and an
// optional count badge.
class MainWindowFunctionsListItem : public QObject, public CoreDataCountObserverItemProtocol {
    Q_OBJECT

public:
    explicit MainWindowFunctionsListItem(MainWindowFunctionsListCategory* category);
    ~MainWindowFunctionsListItem() override;

    QString displayName() const { return displayName_; }
    void setDisplayName(const QString& name) { displayName_ = name; }
    QImage icon() const { return icon_; }
    void setIcon(const QImage& icon) { icon_ = icon; }
    // A copy of the icon filled with white.
    QImage invertedIcon() const;
    // Row height in points: 32, 30 for the report functions.
    qint32 proposedHeight() const { return proposedHeight_; }
    void setProposedHeight(qint32 height) { proposedHeight_ = height; }
    bool isFirstItem() const { return isFirstItem_; }
    void setIsFirstItem(bool first) { isFirstItem_ = first; }
    // The stable identifier the saved selection and the enabling use.
    QString functionIdentifier() const { return functionIdentifier_; }
    void setFunctionIdentifier(const QString& identifier) { functionIdentifier_ = identifier; }

    // The badge's number; -1 (the start) shows no badge.
    qint32 countDisplayNumber() const { return countDisplayNumber_; }
    // Stores the number and updates the row; animated, a changed number
    // flashes up or down.
    void setNewCountDisplayNumber(qint32 number, bool animated);

    FunctionPaneDescriptionsContainer* functionPaneDescriptionsContainer() const { return container_.get(); }
    void setFunctionPaneDescriptionsContainer(FunctionPaneDescriptionsContainer* container) { container_ = container; }

    MainWindowFunctionsListCategory* category() const { return category_; }
    // The row layer, made on first request with this item set on it.
    MainWindowFunctionsListItemLayer* layer();
    MainWindowFunctionsListItemLayer* existingLayer() const { return layer_.get(); }

    // This is its category's remembered item (shown or not).
    bool isSelected() const;
    void didBecomeSelectedItem();

    // The count observer's call.
    void objectCountForEntityName(const QString& entityName, qint64 count) override;

private:
    MainWindowFunctionsListCategory* category_;
    QString displayName_;
    QImage icon_;
    qint32 proposedHeight_ = 32;
    bool isFirstItem_ = false;
    QString functionIdentifier_;
    qint32 countDisplayNumber_ = -1;
    Platform::Ref<FunctionPaneDescriptionsContainer> container_;
    Platform::Ref<MainWindowFunctionsListItemLayer> layer_;
};

// The FamilySearch function: its badge is the number of background results
// while the document's coordinator is logged in, none otherwise.
class FamilySearchMainWindowFunctionsListItem : public MainWindowFunctionsListItem {
    Q_OBJECT

public:
    using MainWindowFunctionsListItem::MainWindowFunctionsListItem;
    ~FamilySearchMainWindowFunctionsListItem() override;

    FamilySearchCoordinator* familySearchCoordinator() const { return coordinator_.data(); }
    // Observes the coordinator's log-in and log-out and every background
    // task's results, then shows the current state.
    void setFamilySearchCoordinator(FamilySearchCoordinator* coordinator);
    void familySearchLoginChanged();
    void updateStatusDisplay();

private:
    void stopObserving();

    QPointer<FamilySearchCoordinator> coordinator_;
    QList<quint64> observations_;
};

// One category of the sidebar with its functions and its colour.
class MainWindowFunctionsListCategory : public QObject {
    Q_OBJECT

public:
    explicit MainWindowFunctionsListCategory(MainWindowFunctionsList* functionsList);
    ~MainWindowFunctionsListCategory() override;

    QString displayName() const { return displayName_; }
    void setDisplayName(const QString& name) { displayName_ = name; }
    QImage icon() const { return icon_; }
    void setIcon(const QImage& icon) { icon_ = icon; }
    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }

    // The user-defaults key of the category colour; setting it observes that
    // key (with an immediate first notice): each change updates the tab and
    // re-tints the window. Empty stops observing.
    QString keyForColorStringInUserDefaults() const { return colorKey_; }
    void setKeyForColorStringInUserDefaults(const QString& key);

    // The functions in display order, disabled ones included (owned).
    const QList<MainWindowFunctionsListItem*>& items() const { return items_; }
    void addItem(MainWindowFunctionsListItem* item);
    // The first item with that function identifier, or null.
    MainWindowFunctionsListItem* itemForFunctionIdentifier(const QString& identifier) const;

    // The item last selected in this category, or null.
    MainWindowFunctionsListItem* selectedItem() const { return selectedItem_.data(); }
    void setSelectedItem(MainWindowFunctionsListItem* item) { selectedItem_ = item; }

    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);

    MainWindowFunctionsList* functionsList() const { return functionsList_; }
    // The tab layer, made on first request.
    MainWindowFunctionsListCategoryLayer* categoryLayer();
    MainWindowFunctionsListCategoryLayer* existingCategoryLayer() const { return categoryLayer_.get(); }

    // The colour stored under the key (invalid without one); the item area's
    // colours are it at alpha 0.25 and 0.15.
    QColor color() const;
    QColor listStartColor() const;
    QColor listEndColor() const;
    QColor tintColorForWindow() const { return color(); }

private:
    void colorDidChange();

    MainWindowFunctionsList* functionsList_;
    QString displayName_;
    QImage icon_;
    QString identifier_;
    QString colorKey_;
    quint64 colorObservation_ = 0;
    QList<MainWindowFunctionsListItem*> items_;
    QPointer<MainWindowFunctionsListItem> selectedItem_;
    bool isSelected_ = false;
    Platform::Ref<MainWindowFunctionsListCategoryLayer> categoryLayer_;
};

// The sidebar of a main window: the catalogue of functions in four
// categories, drawn with layers (tabs at the left, the rows of the selected
// category beside them). Choosing a function hands its descriptions container
// to the window's container controller, so each function keeps its own path
// and history. The layers' host is the view's own root layer.
//
// Main thread only.
class MainWindowFunctionsList : public BaseCALayerNSView {
    Q_OBJECT

public:
    static inline const QString DisabledFunctionsKey = QStringLiteral("disabledFunctionsDictionary");
    static inline const QString SelectedCategorySuffix = QStringLiteral("_selectedCategory");
    static inline const QString SelectedItemSuffix = QStringLiteral("_selectedItem");
    static inline const QString FunctionPaneNamesTable = QStringLiteral("FunctionPaneNames");
    // Width of the strip of category tabs, in points.
    static constexpr qreal CategoryStripWidth = 32;

    explicit MainWindowFunctionsList(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~MainWindowFunctionsList() override;

    // --- enabling (no sidebar needed)
    static QString keyForObservingFunctionEnablingInNSUserDefaults() { return DisabledFunctionsKey; }
    static bool isFunctionWithIdentifierDisabled(const QString& identifier);
    static void setIsFunctionEnabled(bool enabled, const QString& identifier);

    // --- outlets
    PathPaneContainerController* pathPaneContainerController() const { return pathPaneContainerController_.data(); }
    Q_INVOKABLE void setPathPaneContainerController(QObject* controller);
    MainWindow* mainWindow() const { return mainWindow_.data(); }
    Q_INVOKABLE void setMainWindow(QObject* window);

    // Builds the catalogue, the tabs and the counts once; later calls do nothing.
    Q_INVOKABLE void awakeFromNib();

    // --- catalogue and selection
    const QList<MainWindowFunctionsListCategory*>& categories() const { return categories_; }
    // Appends a hand-made category (tests; the sidebar owns it).
    void addCategoryForTesting(MainWindowFunctionsListCategory* category);
    MainWindowFunctionsListCategory* categoryForIdentifier(const QString& identifier) const;
    MainWindowFunctionsListCategory* selectedCategory() const { return selectedCategory_.data(); }
    MainWindowFunctionsListItem* selectedItem() const { return selectedItem_.data(); }
    CoreDataCountObserver* countObserver() const { return countObserver_.get(); }

    // The one place the selection changes.
    void setSelectedItem(MainWindowFunctionsListItem* item, MainWindowFunctionsListCategory* category);
    void setSelectedItem(MainWindowFunctionsListItem* item);
    // The category with the function last used in it.
    void setSelectedCategory(MainWindowFunctionsListCategory* category);
    Q_INVOKABLE void restoreSelectionFromPreferences();
    // Cuts the shown function's path back to its root (one history step).
    void collapseAllFunctionPaneDescriptionsToBase();
    Q_INVOKABLE void toggleCollapseFunctionsList(QObject* sender = nullptr);
    // The database identifier of the tree the sidebar shows (empty without one).
    QString databaseIdentifier() const;

    // --- layers
    Platform::Layer* layerContainerLayer() const { return hostLayer(); }
    // The strip of tabs and the item area in the sidebar's bounds (y up).
    QRectF rectForCategoriesSelection() const;
    QRectF rectForCategoryListItems() const;
    void buildCategoriesSelectionLayers();
    void buildLayersForCategory(MainWindowFunctionsListCategory* category, MainWindowFunctionsListCategory* fromCategory);
    void buildLayersForItemsInCategory(MainWindowFunctionsListCategory* category);
    void updateSelectionLayer();
    void updateCollapseButton();
    void updateAllLayersWithOldItem(MainWindowFunctionsListItem* oldItem, MainWindowFunctionsListCategory* oldCategory);
    void drawBackgroundOfMainFunctionsListInContext(Platform::GraphicsContext& context, const QRectF& rect,
                                                    const QRectF& contextRect);
    void viewFrameDidChange(const QRectF& frame) override;

    MainWindowFunctionsListCategoryContainerLayer* categoriesContainerLayer() const { return categoriesContainerLayer_.get(); }
    MainWindowFunctionsListCategoryEmptySpaceLayer* categoryEmptySpaceLayer() const { return categoryEmptySpaceLayer_.get(); }
    MainWindowFunctionsListContainerLayer* currentContainerLayer() const { return currentContainerLayer_.get(); }
    MainWindowFunctionsListSelectionLayer* currentSelectionLayer() const { return currentSelectionLayer_.get(); }
    ButtonLayer* collapseButtonLayer() const { return collapseButtonLayer_.get(); }
    // Whether a deferred layer update waits.
    bool hasPendingLayerUpdate() const { return bool(updateLayersTimer_); }
    // Runs a pending layer update now (tests, screenshots).
    void flushPendingLayerUpdate();

    // --- mouse (true: handled)
    bool mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer) override;
    bool mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                        bool mouseDraggedAfterDown) override;
    bool mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                 bool mouseDraggedAfterDown) override;
    bool mouseDownCanMoveWindow() const { return false; }

    // Re-tints the window from the selected category.
    void assingTintColorInWindowFromCurrentCategory();

private:
    void buildCategoriesAndItems();
    void buildEditCategory(MainWindowFunctionsListCategory* category);
    void buildViewCategory(MainWindowFunctionsListCategory* category);
    void buildReportCategory(MainWindowFunctionsListCategory* category);
    void buildPublishCategory(MainWindowFunctionsListCategory* category);
    struct Function;
    MainWindowFunctionsListItem* addFunction(MainWindowFunctionsListCategory* category, const Function& function,
                                             MainWindowFunctionsListItem* item = nullptr);
    void disabledFunctionsDidChange();
    void reportTreeStatistics();
    Platform::ManagedObjectContext* managedObjectContext() const;

    QPointer<PathPaneContainerController> pathPaneContainerController_;
    QPointer<MainWindow> mainWindow_;
    QList<MainWindowFunctionsListCategory*> categories_;
    QPointer<MainWindowFunctionsListCategory> selectedCategory_;
    QPointer<MainWindowFunctionsListItem> selectedItem_;
    std::unique_ptr<CoreDataCountObserver> countObserver_;
    std::shared_ptr<Platform::Timer> updateLayersTimer_;
    QPointer<MainWindowFunctionsListItem> pendingOldItem_;
    QPointer<MainWindowFunctionsListCategory> pendingOldCategory_;
    quint64 disabledObservation_ = 0;
    bool awoken_ = false;

    Platform::Ref<MainWindowFunctionsListCategoryContainerLayer> categoriesContainerLayer_;
    Platform::Ref<MainWindowFunctionsListCategoryEmptySpaceLayer> categoryEmptySpaceLayer_;
    Platform::Ref<MainWindowFunctionsListContainerLayer> currentContainerLayer_;
    Platform::Ref<MainWindowFunctionsListSelectionLayer> currentSelectionLayer_;
    Platform::Ref<ButtonLayer> collapseButtonLayer_;
};
