#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Window.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

class ButtonBar;
class PathButtonBarView;
class PathPaneContainerController;

namespace Platform {
class MenuItem;
class View;
} // namespace Platform

// The window class of every window that shows a path of panes: the document's
// main window (through MainWindow) and the deferred pane windows. It carries
// the top bar with the path bar, the bottom bar the panes fill, a painted
// background, the history and close-pane actions, forwards the printing
// questions to the current pane, announces every new first responder and
// routes divider drags of multi-view panes past the sub-views.
//
// Event routing: Qt delivers a mouse event straight to the widget under the
// pointer, so the window watches the application's mouse events aimed at its
// own widgets and offers each to sendEvent() first; an event it answers true
// for goes no further.
//
// Main thread only.
class PathPaneContainerWindow : public Platform::Window, public ViewForPrintingProtocol {
    Q_OBJECT
    Q_PROPERTY(ButtonBar* topButtonBar READ topButtonBar WRITE setTopButtonBar)
    Q_PROPERTY(ButtonBar* bottomButtonBar READ bottomButtonBar WRITE setBottomButtonBar)

public:
    static inline const QString ControlDidBecomeFirstResponderNotification =
        QStringLiteral("pathPaneContainerWindowControlDidBecomeFirstResponder");
    static inline const QString WindowDidResizeNotification = QStringLiteral("NSWindowDidResizeNotification");
    static inline const QString WindowWillEnterFullScreenNotification =
        QStringLiteral("NSWindowWillEnterFullScreenNotification");
    static inline const QString WindowWillExitFullScreenNotification =
        QStringLiteral("NSWindowWillExitFullScreenNotification");
    static inline const QString WindowDidExitFullScreenNotification =
        QStringLiteral("NSWindowDidExitFullScreenNotification");

    // The painted strip along the top, in points.
    static constexpr qreal BackgroundStripHeight = 55;
    static constexpr qreal BackgroundStripHeightInFullScreen = 33;
    // The collection behaviour bit of a window that can be the full-screen one.
    static constexpr quint64 WindowCollectionBehaviorFullScreenPrimary = 128;

    explicit PathPaneContainerWindow(const QSizeF& contentSize = QSizeF(900, 600), QWidget* parent = nullptr);
    ~PathPaneContainerWindow() override;

    // --- background
    void initCustomBackground();
    void deallocCustomBackground();
    void adjustBackgroundForFullscreen();
    void adjustBackgroundForWindowed();
    // Paints the background image again (window size, full-screen and main state).
    void windowDidResize();
    // The image last painted (it is also the window's background brush).
    QImage backgroundImage() const { return backgroundImage_; }

    // --- nib
    Q_INVOKABLE virtual void awakeFromNib();
    ButtonBar* topButtonBar() const { return topButtonBar_.data(); }
    void setTopButtonBar(ButtonBar* bar) { topButtonBar_ = bar; }
    ButtonBar* bottomButtonBar() const { return bottomButtonBar_.data(); }
    void setBottomButtonBar(ButtonBar* bar) { bottomButtonBar_ = bar; }
    PathButtonBarView* pathButtonBarView() const { return pathButtonBarView_.data(); }

    // --- responders
    // The window's change of first responder; when it succeeds, posts
    // "pathPaneContainerWindowControlDidBecomeFirstResponder" with the new
    // responder (the window itself for none) as object. Hides the base's.
    // Focus the user moves (a click, Tab) is announced alike, with the field
    // itself for the editor inside a multi-line field.
    bool makeFirstResponder(QWidget* responder);

    // --- history and panes
    Q_INVOKABLE void goBackInHistory(QObject* sender);
    Q_INVOKABLE void goForwardInHistory(QObject* sender);
    Q_INVOKABLE void closeCurrentPane(QObject* sender);
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);

    // --- top bar
    void rebuildTopButtonBar();
    virtual void populateTopButtonBar(ButtonBar* bar);
    // The top bar's delegate call: places the path bar between the left and right groups.
    Q_INVOKABLE virtual void buttonBar(ButtonBar* bar, const QList<Platform::View*>& customViews, const QRectF& bounds);
    bool panesShouldDrawShadowsOnLeft() const { return false; }

    // --- the container controller (not owned); it registers itself when its
    // content view lands in the window and gets the window's path bar.
    Q_INVOKABLE virtual void setPathPaneContainerController(QObject* controller);
    PathPaneContainerController* pathPaneContainerController() const { return pathPaneContainerController_.data(); }

    // --- events
    // Divider drags of multi-view panes; true when the event was taken here.
    // False lets it reach the view under the pointer as usual.
    virtual bool sendEvent(const Platform::Event& event);
    Platform::View* viewToRedirectMouseEvents() const { return viewToRedirectMouseEvents_.data(); }

    // --- printing (the current pane's answers)
    bool handlesPrintingWithoutDocument() const override { return false; }
    bool printNowWithoutDocument() override { return false; }
    QObject* objectForPrinting() const override;
    Platform::PrintingPaginationMode horizontalPagination() const override;
    Platform::PrintingPaginationMode verticalPagination() const override;

    // --- full screen
    bool isInFullScreenMode() const { return isInFullScreenMode_; }
    void willEnterFullScreen();
    void willExitFullScreen();
    void didExitFullScreen();

    // --- window flags set at creation
    bool preservesContentDuringLiveResize() const { return true; }
    bool isMovableByWindowBackground() const { return movableByWindowBackground_; }
    quint64 collectionBehavior() const { return collectionBehavior_; }

protected:
    void changeEvent(QEvent* event) override;
    // Whether the painted strip takes the main window's grey.
    virtual bool paintsAsMainWindow() const { return isMainWindow(); }

private:
    class MouseRouter;
    friend class MouseRouter;
    void focusDidChange(QWidget* now);

    QPointer<PathPaneContainerController> pathPaneContainerController_;
    QPointer<ButtonBar> topButtonBar_;
    QPointer<ButtonBar> bottomButtonBar_;
    QPointer<PathButtonBarView> pathButtonBarView_;
    QPointer<Platform::View> viewToRedirectMouseEvents_;
    bool isInFullScreenMode_ = false;
    bool movableByWindowBackground_ = false;
    bool changingFirstResponder_ = false;
    bool observingBackground_ = false;
    quint64 collectionBehavior_ = 0;
    QImage backgroundImage_;
    MouseRouter* mouseRouter_ = nullptr;
    QMetaObject::Connection focusConnection_;
};

namespace Platform {
class NibContext;
}

// The standard contents of a pane window made by a nib: a content view with
// the top bar along the top (33 points high, below the 22 points a title bar
// takes in the painted strip), the bottom bar (32 points) and between them the
// pane area from paneAreaX to the right edge, all resizing with the window.
// The window's bar outlets are declared on the nib.
struct PathPaneContainerWindowParts {
    Platform::View* contentView = nullptr;
    ButtonBar* topButtonBar = nullptr;
    ButtonBar* bottomButtonBar = nullptr;
    Platform::View* paneArea = nullptr;
};
PathPaneContainerWindowParts makePathPaneContainerWindowParts(Platform::NibContext& nib, PathPaneContainerWindow* window,
                                                              qreal paneAreaX = 0);
