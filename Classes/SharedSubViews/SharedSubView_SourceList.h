#pragma once

#include "Classes/SharedSubViews/SharedSubView_ArrayControllerList.h"

class Source;
class SharedSubView_SourceList;

// What a pane that embeds the source list adopts (by deriving from it) to
// hear of the selection. Its optional callbacks are Q_INVOKABLEs of the pane,
// asked only when the pane has them; a missing one means no:
//   Platform::ObjectRef sourceToSelectInitially()
//       once, when the list is set up;
//   void sourceListDidClickEditButtonForSource(Platform::ObjectRef source)
//       the menu's edit item (then present) and a double-click on a row;
//   void deleteSourceFromSourceList(Platform::ObjectRef source)
//       once per selected source; the pane deletes, the list never does;
//   bool sourceListAllowsDeletition()
//       whether the delete item exists and deleting works.
class SharedSubView_SourceListProtocol {
public:
    virtual ~SharedSubView_SourceListProtocol() = default;
    // Once at the start and after every change of the selected source (null: none).
    virtual void sourceListDidSelectSource(Source* source) = 0;
};

// Every source of the tree in one table (title, media and note marks,
// labels), sorted as the user last chose ("title" ignoring case by default),
// searched by the pane's search string in the title. The pane embeds it by
// name ("SharedSubView_SourceList"); see SharedSubView_ArrayControllerList for
// what the lists share. Its contextual menu edits, bookmarks, marks as
// private, changes labels and deletes through the pane.
class SharedSubView_SourceList : public SharedSubView_ArrayControllerList {
    Q_OBJECT
public:
    explicit SharedSubView_SourceList(QObject* parent = nullptr);
    ~SharedSubView_SourceList() override;

    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // The source last reported to the pane.
    Source* selectedSource() const;
    // Makes the source the only selected one (null clears the selection); a
    // source hidden by the search drops the search first.
    void setSelectedSource(Source* source);

    // Menu and key actions.
    Q_INVOKABLE void deleteSource(QObject* sender = nullptr);
    // Flips "isBookmarked" of every selected source, each by itself.
    Q_INVOKABLE void toggleSourceBookmarked(QObject* sender = nullptr);
    // Flips "isPrivate" of the item's represented source only.
    Q_INVOKABLE void toggleSourcePrivate(QObject* sender);
    Q_INVOKABLE void editButtonClicked(QObject* sender = nullptr);
    // The table's double action: edits when a row was clicked.
    Q_INVOKABLE void rowDoubleClicked(QObject* sender);

    QString nibName() const override { return QStringLiteral("SharedSubView_SourceList.nib"); }
    static QString subViewDisplayNameForClass();
    static QVariant classDefaultValueForKey(const QString& key)
    {
        return SharedSubView_ArrayControllerList::classDefaultValueForKey(key);
    }
    static void registerNib();

    static inline const QString StringsTable = QStringLiteral("SharedSubViews");

protected:
    QString tableAutosaveName() const override { return QStringLiteral("SharedSubView_SourceListTableViewV3"); }
    QString arrayControllerSettingsKey() const override { return QStringLiteral("SharedSubView_SourceListArrayControllerV3"); }
    Platform::SortDescriptor defaultSortDescriptor() const override;
    QList<QPair<QString, QString>> headerImages() const override;
    Platform::ManagedObjectRef objectToSelectInitiallyFromPane() override;
    bool paneAdoptsProtocol() const override;
    void reportSelectionToPane(Platform::ManagedObject* object) override;
    Platform::Menu* buildMenuForSelectedObjects(const QVariantList& objects) override;
    void performDelete() override { deleteSource(nullptr); }
};
