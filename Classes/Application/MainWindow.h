#pragma once

#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/PathPaneContainerWindow.h"
#include "Classes/Foundation/BlurredBackgroundView.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/CocoaAdditions.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class BaseObject;
class BlurredBackgroundView;
class ButtonBarButton;
class ButtonBarPopUpButton;
class MainWindowFunctionsList;

namespace Platform {
class Menu;
class Timer;
} // namespace Platform

// Asks every main window to show a record in its edit pane. Object: a map
// whose "object" entry is the record (a Platform::ObjectRef).
inline const QString ShowEditForObjectNotificationName = QStringLiteral("ShowEditForObjectNotificationName");

// The window of one open tree: the sidebar of functions at the left, the pane
// area at the right, the top bar with the bookmarks and labels pop-ups, the
// path bar, the cloud pop-up and the button that moves the current pane into
// a window of its own. It carries the selected category's tint, supplies the
// placeholder of an empty pane area and turns edit requests for records of
// its tree into the person or family function.
//
// Main thread only.
class MainWindow : public PathPaneContainerWindow,
                   public PathPaneContainerControllerPlaceholderDelegateProtocol,
                   public WindowTintColorProtocol {
    Q_OBJECT

public:
    static inline const QString DocumentNibName = QStringLiteral("MyDocument");
    static inline const QString UseContextSpecificTintKey = QStringLiteral("useContextSpecificWindowTintColor");
    static inline const QString CollapsedKey = QStringLiteral("mainFunctionsListIsCollapsed");
    // The sidebar column's width in the nib and when collapsed, in points.
    static constexpr qreal ExpandedSidebarWidth = 216;
    static constexpr qreal CollapsedSidebarWidth = 72;
    static constexpr double EditRequestDelay = 0.1;
    static constexpr double CloudButtonRefreshDelay = 1.5;
    static constexpr double CloudAnimationInterval = 0.05;

    explicit MainWindow(const QSizeF& contentSize = QSizeF(1100, 720), QWidget* parent = nullptr);
    ~MainWindow() override;

    // Registers the nib "MyDocument" (once): this window with its bars, the
    // sidebar column (a blurred background holding the sidebar) and the pane
    // area run by a PathPaneContainerController (an object of the nib; its
    // document is the nib's owner). Outlets of the owner: "window",
    // "mainWindow", "pathPaneContainerController", "mainWindowFunctionsList".
    static void registerDocumentNib();

    Q_INVOKABLE void awakeFromNib() override;
    // The inherited setter, then the window becomes the controller's
    // placeholder delegate and the sidebar's stored collapsed state applies.
    Q_INVOKABLE void setPathPaneContainerController(QObject* controller) override;
    // Stores the frame under "WindowPositionOfFile_<path>" of the document's
    // file; sent when the window closes.
    void storeFrameForDocumentFile();

    // --- sidebar
    MainWindowFunctionsList* functionsList() const { return functionsList_.data(); }
    Q_INVOKABLE void setFunctionsList(QObject* list);
    BlurredBackgroundView* leftBackgroundView() const { return leftBackgroundView_.data(); }
    Q_INVOKABLE void setLeftBackgroundView(QObject* view);
    bool mainFunctionsListCollapsed() const { return mainFunctionsListIsCollapsed_; }
    void setMainFunctionsListCollapsed(bool collapsed);
    void restoreMainFunctionsListIsCollapsed();
    qint64 originalMainFunctionsListWidth() const { return originalMainFunctionsListWidth_; }
    // The identifier of the sidebar's selected category; empty for none.
    QString selectedCategoryIdentifier() const;

    // --- tint
    // The category's colour while "useContextSpecificWindowTintColor" is on
    // (on unless switched off), otherwise none.
    QColor tintColor() const override;
    void setTintColor(const QColor& color) override;
    QColor storedTintColor() const { return tintColor_; }

    // --- placeholder
    BasePathPaneContainerControllerPlaceholder* pathPaneContainerControllerRequestsPlaceholder(
        PathPaneContainerController* controller) override;
    struct PlaceholderContent {
        QString imageName;
        QString textKey;
    };
    // The placeholder's image name and text key for a category; both empty
    // for a category without a placeholder.
    static PlaceholderContent placeholderContentForCategory(const QString& categoryIdentifier, bool treeHasPersons);

    // --- top bar
    void populateTopButtonBar(ButtonBar* bar) override;
    // Places the path bar from the sidebar column's edge to the right-hand buttons.
    Q_INVOKABLE void buttonBar(ButtonBar* bar, const QList<Platform::View*>& customViews, const QRectF& bounds) override;
    Q_INVOKABLE Platform::Menu* menuForButtonBarPopUpButton(ButtonBarPopUpButton* button);
    Q_INVOKABLE void createDeferredWindow(QObject* sender = nullptr);
    ButtonBarPopUpButton* quickAccessPopUpButton() const { return quickAccessPopUpButton_.data(); }
    ButtonBarPopUpButton* labelsQuickAccessPopUpButton() const { return labelsQuickAccessPopUpButton_.data(); }
    ButtonBarButton* deferWindowButton() const { return deferWindowButton_.data(); }

    // --- edit requests
    void requestEditForObject(const QVariant& notificationObject);
    void delayedEditObject(BaseObject* object);

    // --- the cloud pop-up
    // The tree's file; the cloud pop-up follows 1.5 s later.
    QUrl representedURL() const { return representedURL_; }
    void setRepresentedURL(const QUrl& url);
    void updateiCloudButton();
    std::unique_ptr<Platform::Menu> menuForiCloudButton();
    Q_INVOKABLE void moveToiCloud(QObject* sender = nullptr);
    Q_INVOKABLE void moveFromiCloud(QObject* sender = nullptr);
    void removeFromiCloudAlertDidEnd(int returnCode);
    void startiCloudButtonProgressTimer();
    void tearDowniCloudButtonProgressTimer();
    void iCloudProgressRedrawTimerFired();
    ButtonBarPopUpButton* moveToiCloudPopUpButton() const { return moveToiCloudPopUpButton_.data(); }
    bool isAnimatingiCloudProgress() const { return bool(iCloudProgressRedrawTimer_); }
    qint64 currentProgressMoveToiCloudButtonImageIndex() const { return currentProgressMoveToiCloudButtonImageIndex_; }

private:
    bool treeHasPersons() const;
    QString packageURL() const;
    void tearDowniCloudButton();
    void windowWillClose();
    ButtonBarPopUpButton* makeBarPopUpButton(const QString& maskImageName);
    // The bookmarks and labels pop-ups are on while the document has their controllers.
    void updateQuickAccessPopUpButtons();

    QPointer<MainWindowFunctionsList> functionsList_;
    bool mainFunctionsListIsCollapsed_ = false;
    qint64 originalMainFunctionsListWidth_ = 0;
    QPointer<BlurredBackgroundView> leftBackgroundView_;
    QPointer<ButtonBarPopUpButton> quickAccessPopUpButton_;
    QPointer<ButtonBarPopUpButton> labelsQuickAccessPopUpButton_;
    QPointer<ButtonBarPopUpButton> moveToiCloudPopUpButton_;
    QPointer<ButtonBarButton> deferWindowButton_;
    QColor tintColor_;
    qint64 currentProgressMoveToiCloudButtonImageIndex_ = 0;
    std::shared_ptr<Platform::Timer> iCloudProgressRedrawTimer_;
    QUrl representedURL_;
    std::unique_ptr<Platform::Menu> iCloudMenu_;
    quint64 tintObservation_ = 0;
};
