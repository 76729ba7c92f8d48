#pragma once

#include "Platform/UI/DragAndDrop.h"
#include "Platform/UI/Events.h"

#include <QCursor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTransform>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class View;
class ViewAnimator;

// Autoresizing mask bits (AppKit's values).
enum AutoresizingMaskOptions : quint64 {
    ViewNotSizable = 0,
    ViewMinXMargin = 1,
    ViewWidthSizable = 2,
    ViewMaxXMargin = 4,
    ViewMinYMargin = 8,
    ViewHeightSizable = 16,
    ViewMaxYMargin = 32,
};

// Where addSubview places a view relative to another (AppKit's values).
enum class WindowOrderingMode { Below = -1, Out = 0, Above = 1 };

// How the animator shows one subview replacing another: at once, or with a
// push, the new view sliding in from the left or right edge while the old one
// slides out at the other.
enum class SubviewsTransition { None, PushFromLeft, PushFromRight };

// Tracking area options (AppKit's values).
enum TrackingAreaOptions : quint64 {
    TrackingMouseEnteredAndExited = 0x01,
    TrackingMouseMoved = 0x02,
    TrackingCursorUpdate = 0x04,
    TrackingActiveWhenFirstResponder = 0x10,
    TrackingActiveInKeyWindow = 0x20,
    TrackingActiveInActiveApp = 0x40,
    TrackingActiveAlways = 0x80,
    TrackingAssumeInside = 0x100,
    TrackingInVisibleRect = 0x200,
    TrackingEnabledDuringMouseDrag = 0x400,
};

// A region of a view whose crossings by the cursor are reported to an owner:
// mouseEntered/mouseExited (and mouseMoved, cursorUpdate when asked). A View
// owner gets its virtual handlers called; any other QObject owner gets its
// Q_INVOKABLE mouseEntered(Platform::Event) etc. when its meta-object has them.
// The owner is not kept alive. Areas are judged on every cursor move seen by
// the application's windows and whenever the areas of their view are updated;
// the active-when options are kept but every area counts as active (no window
// key state is consulted). Removing an area while the cursor is inside sends
// no exited, as in AppKit.
class TrackingArea {
public:
    static std::shared_ptr<TrackingArea> create(const QRectF& rect, quint64 options, QObject* owner,
                                                const QVariantMap& userInfo = {});

    QRectF rect() const { return rect_; }         // in the view's bounds space
    quint64 options() const { return options_; }
    QObject* owner() const { return owner_.data(); }
    QVariantMap userInfo() const { return userInfo_; }
    View* view() const { return view_; }

private:
    TrackingArea() = default;
    friend class View;
    QRectF rect_;
    quint64 options_ = 0;
    QPointer<QObject> owner_;
    QVariantMap userInfo_;
    View* view_ = nullptr;
    bool inside_ = false;
};

// A widget with AppKit's geometry. The frame is in the superview's bounds
// space (origin at the bottom left with y up unless the superview is flipped);
// the bounds are the view's own space, in which drawRect draws and subviews'
// frames are given. Only View translates to Qt's widget geometry, so callers
// write frames, masks and formulas as AppKit has them.
//
// Subviews are Qt children owned by their superview; removeFromSuperview
// hands the (now parentless) view back to the caller, who must delete it or
// add it elsewhere. A View without a View parent (a window's content, or a
// view embedded in plain Qt widgets) takes its Qt geometry as its frame.
class View : public QWidget, public DraggingDestination {
    Q_OBJECT
public:
    explicit View(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~View() override;

    // --- Geometry ---------------------------------------------------------
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    void setFrameOrigin(const QPointF& origin);
    void setFrameSize(const QSizeF& size);
    QSizeF frameSize() const { return frame().size(); }
    QRectF bounds() const { return bounds_; }
    // A bounds size other than the frame size scales what the view draws.
    void setBounds(const QRectF& bounds);
    void setBoundsOrigin(const QPointF& origin);
    void setBoundsSize(const QSizeF& size);
    virtual bool isFlipped() const { return false; }
    // The part of the bounds not clipped away by the superviews.
    QRectF visibleRect() const;

    // --- Hierarchy --------------------------------------------------------
    View* superview() const { return superview_; }
    const QList<View*>& subviews() const { return subviews_; }
    void addSubview(View* view);
    void addSubview(View* view, WindowOrderingMode place, View* relativeTo);
    void removeFromSuperview();
    // Puts newView where oldView is in the order of the subviews and removes
    // oldView as removeFromSuperview does (the caller owns it then). Frames
    // stay as they are. Nothing when oldView is not a subview; a null newView
    // only removes oldView.
    void replaceSubview(View* oldView, View* newView);
    bool isDescendantOf(const View* view) const;
    // Reorders the subviews back to front by compare, which answers a
    // negative number when a belongs behind b, a positive one when in front
    // of it and 0 when either will do; the sort is stable, so views that
    // compare as 0 keep their order. Qt's stacking follows.
    void sortSubviewsUsingFunction(const std::function<int(View* a, View* b)>& compare);
    // QWidget::window() answers the window a view is in.
    // Before the view is added to another superview (addSubview, also when
    // taken from another one, replaceSubview) and before removeFromSuperview
    // (newSuperview null then); superview() is still the old one. Not called
    // when a view is only reordered within its superview.
    virtual void viewWillMoveToSuperview(View* newSuperview) { Q_UNUSED(newSuperview); }
    // After the view was added to a superview (or moved to another), and
    // after removeFromSuperview (superview() is null then).
    virtual void viewDidMoveToSuperview() {}
    // Before the view, and with it every view below it (the view first,
    // then its subviews depth first), moves into another window: the
    // top-level widget it will be in, null when it leaves every window (a
    // tree of views without a window above it is in none). Called after
    // viewWillMoveToSuperview, for moves by addSubview, removeFromSuperview
    // and Window::setContentView; not for a move within the same window.
    virtual void viewWillMoveToWindow(QWidget* newWindow) { Q_UNUSED(newWindow); }
    // The top-level widget the view is in by the rule above, or null.
    QWidget* windowOfView() const;
    // After the scale of the screen the view is on changed (another screen,
    // another device pixel ratio, a window's test scale), and after the view
    // moved into a window of another scale: layers and images drawn for the
    // old scale are drawn again. Called for every view below as well.
    virtual void viewDidChangeBackingProperties() {}
    // Backing pixels per point: its Platform::Window's backingScaleFactor,
    // else the device pixel ratio Qt paints the view with.
    double backingScaleFactor() const;
    // A rectangle of the bounds space in the view's backing store pixels
    // (y up as in the view; scaled bounds count), and back.
    QRectF convertRectToBacking(const QRectF& rect) const;
    QRectF convertRectFromBacking(const QRectF& rect) const;

    // --- Autoresizing -----------------------------------------------------
    quint64 autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(quint64 mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    virtual void resizeSubviewsWithOldSize(const QSizeF& oldSize);
    virtual void resizeWithOldSuperviewSize(const QSizeF& oldSize);
    // AppKit's rule: along each axis the change of the superview's size is
    // shared by the flexible parts (min margin, size, max margin) in
    // proportion to their current sizes; when those sizes add up to nothing
    // it is shared evenly. A size never goes below 0. Margins are measured
    // in the superview's coordinates, so in a flipped superview the min-y
    // margin is the top one.
    static QRectF autoresizedFrame(const QRectF& frame, quint64 mask, const QSizeF& oldSuperviewSize,
                                   const QSizeF& newSuperviewSize);

    // --- Drawing ----------------------------------------------------------
    // Called while the view paints, with a GraphicsContext current whose
    // space is the view's bounds space (flipped as the view is).
    virtual void drawRect(const QRectF& dirtyRect);
    bool needsDisplay() const { return needsDisplay_; }
    void setNeedsDisplay(bool flag);
    void setNeedsDisplayInRect(const QRectF& rect);
    void display();
    void displayIfNeeded();
    virtual bool isOpaque() const { return false; }
    // AppKit's own flag, not Qt's visibility (a view in a window that is not
    // shown is not hidden).
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;
    qreal alphaValue() const { return alphaValue_; }
    // Announced on every change, so that code may follow a view fading in or out.
    Q_SIGNAL void alphaValueChanged(double alpha);
    void setAlphaValue(qreal alpha);   // applies to the subviews as well
    void setVisible(bool visible) override;

    // --- Snapshots --------------------------------------------------------
    // The view and all its subviews drawn into an image of rect's size (rect
    // in bounds space), device pixel ratio 1, transparent where nothing draws.
    QImage cacheDisplayInRect(const QRectF& rect);
    QImage imageWithSubviews();

    // --- Conversion -------------------------------------------------------
    // A null view means the window's content base space (bottom left, y up).
    QPointF convertPointFromView(const QPointF& point, const View* view) const;
    QPointF convertPointToView(const QPointF& point, const View* view) const;
    QRectF convertRectFromView(const QRectF& rect, const View* view) const;
    QRectF convertRectToView(const QRectF& rect, const View* view) const;
    QSizeF convertSizeFromView(const QSizeF& size, const View* view) const;
    QSizeF convertSizeToView(const QSizeF& size, const View* view) const;
    // Bounds space to this widget's Qt pixels (y down), and back.
    QTransform boundsToWidgetTransform() const;
    QPointF widgetPointFromBounds(const QPointF& point) const { return boundsToWidgetTransform().map(point); }
    QPointF boundsPointFromWidget(const QPointF& point) const;

    // --- Events -----------------------------------------------------------
    // The deepest visible view containing point (in the superview's space; for
    // a view without superview, the window's base space), or null.
    virtual View* hitTest(const QPointF& pointInSuperview);
    virtual bool acceptsFirstMouse(const Event* event) const;
    virtual bool mouseDownCanMoveWindow() const { return !isOpaque(); }
    // The handlers pass the event on to the superview (through Qt's
    // propagation) unless overridden.
    virtual void mouseDown(const Event& event);
    virtual void mouseUp(const Event& event);
    virtual void mouseDragged(const Event& event);
    virtual void mouseMoved(const Event& event);
    virtual void rightMouseDown(const Event& event);
    virtual void rightMouseUp(const Event& event);
    virtual void rightMouseDragged(const Event& event);
    virtual void scrollWheel(const Event& event);
    virtual void mouseEntered(const Event& event);
    virtual void mouseExited(const Event& event);
    virtual void cursorUpdate(const Event& event);
    // A pinch on a touchpad (and, where magnifiesOnCommandScroll is on, the
    // wheel turned with Ctrl held): the event's magnification is the change
    // of scale asked for.
    virtual void magnifyWithEvent(const Event& event);
    // Off (the default): a Ctrl-wheel is a scroll wheel event with the
    // command flag, for views that zoom by it themselves. On: it arrives as
    // magnifyWithEvent instead, so mouse users can pinch.
    bool magnifiesOnCommandScroll() const { return magnifiesOnCommandScroll_; }
    void setMagnifiesOnCommandScroll(bool on) { magnifiesOnCommandScroll_ = on; }
    virtual void keyDown(const Event& event);
    virtual void keyUp(const Event& event);

    // --- Tracking areas ---------------------------------------------------
    void addTrackingArea(const std::shared_ptr<TrackingArea>& area);
    void removeTrackingArea(const std::shared_ptr<TrackingArea>& area);
    QList<std::shared_ptr<TrackingArea>> trackingAreas() const { return trackingAreas_; }
    // Called when the frame, bounds or visibility of the view (or of a view
    // above it) changed; the areas are then judged at once against the
    // cursor's position.
    virtual void updateTrackingAreas();
    // For updateTrackingAreas of a view that follows the pointer over its
    // whole bounds: replaces area by one over the bounds (entered and exited,
    // always active, in the visible rect) and sends the view mouseEntered or
    // mouseExited (with an empty event) for where the pointer is now.
    void replaceBoundsTrackingArea(std::shared_ptr<TrackingArea>& area);
    // The cursor's global position: QCursor::pos() unless tests set one.
    // Setting one judges every tracking area against it, as a move would.
    static QPoint cursorPosition();
    static void setCursorPositionForTesting(std::optional<QPoint> globalPosition);
    // Judges every tracking area of every view against the cursor position.
    static void cursorDidMove();

    // --- Cursor rectangles -------------------------------------------------
    // Parts of the bounds where the pointer shows a cursor. The view asks
    // resetCursorRects (which calls addCursorRect) when the pointer comes in
    // or moves over it while its rectangles are stale: at first, after
    // invalidateCursorRects() and after its bounds changed. Where rectangles
    // overlap the last added wins; outside all of them the view shows the
    // cursor it would show without. A view takes part once it calls
    // invalidateCursorRects() or addCursorRect (its constructor or
    // mouseEntered may do so).
    virtual void resetCursorRects() {}
    void addCursorRect(const QRectF& rect, const QCursor& cursor);
    void discardCursorRects();
    void invalidateCursorRects();
    // The cursor the rectangles give at a point of the bounds (bringing
    // stale rectangles up to date first); none outside them.
    std::optional<QCursor> cursorForPoint(const QPointF& point);

    // --- Drag and drop (Platform/UI/DragAndDrop.h) -------------------------
    // A view that registered types receives the drags whose data offers one
    // of them (Pasteboard's types: Pasteboard::FilenamesPboardType, TIFF, its
    // own types): the deepest such view under the pointer gets the
    // DraggingDestination calls, with draggingExited/draggingEntered as the
    // pointer moves between views. Other drags never reach it.
    void registerForDraggedTypes(const QStringList& types);
    void unregisterDraggedTypes();
    QStringList registeredDraggedTypes() const { return draggedTypes_; }
    // A QObject that also derives from DraggingDestination; the view's
    // destination calls go to it unless a subclass overrides them. Not kept
    // alive.
    void setDraggingDestinationDelegate(QObject* delegate);
    QObject* draggingDestinationDelegate() const { return draggingDestinationDelegate_.data(); }
    DragOperation draggingEntered(DraggingInfo& info) override;
    DragOperation draggingUpdated(DraggingInfo& info) override;
    void draggingExited(DraggingInfo& info) override;
    bool prepareForDragOperation(DraggingInfo& info) override;
    bool performDragOperation(DraggingInfo& info) override;
    void concludeDragOperation(DraggingInfo& info) override;
    // Starts a drag of the items on pasteboard (written through its writing
    // protocol, usually on Pasteboard::DragName) from the mouse event that
    // began it, showing image over imageFrame (in this view's space), letting
    // destinations choose among mask. Runs the drag to its end before it
    // returns (Qt's drags are modal; default-mode run-loop calls wait
    // meanwhile); a source that is a DraggingSource hears how it ended
    // before this returns. Answers the operation performed. A second drag
    // while one runs, an empty mask or no items start nothing.
    DragOperation beginDraggingSession(const Pasteboard& pasteboard, const QImage& image, const QRectF& imageFrame,
                                       const Event& event, DragOperation mask, QObject* source);

    // --- Notifications ----------------------------------------------------
    // "NSViewFrameDidChangeNotification" / "NSViewBoundsDidChangeNotification",
    // object = the view (as QObject*), posted after a real change.
    bool postsFrameChangedNotifications() const { return postsFrameChanged_; }
    void setPostsFrameChangedNotifications(bool on) { postsFrameChanged_ = on; }
    bool postsBoundsChangedNotifications() const { return postsBoundsChanged_; }
    void setPostsBoundsChangedNotifications(bool on) { postsBoundsChanged_ = on; }

    // --- Scrolling --------------------------------------------------------
    // Scrolls the enclosing clip view so that point (in this view's space) is
    // at its bounds origin, and rect into sight; nothing without one.
    void scrollPoint(const QPointF& point);
    bool scrollRectToVisible(const QRectF& rect);
    class ScrollView* enclosingScrollView() const;

    // Bounds space to the superview's bounds space (for a view without
    // superview: to the window's base space).
    QTransform transformToSuperview() const;
    QTransform transformToBase() const;

    // --- Animation (Platform/UI/ViewAnimation.h) ---------------------------
    // The animator proxy: what it sets fades or moves over the current
    // animation context's duration. Callers include ViewAnimation.h.
    ViewAnimator animator();
    // What the animator's replaceSubview shows (None: the change is immediate).
    SubviewsTransition subviewsTransition() const { return subviewsTransition_; }
    void setSubviewsTransition(SubviewsTransition transition) { subviewsTransition_ = transition; }

    // --- Identification ---------------------------------------------------
    // A name the view's user gives it; tables keep the views of their rows
    // for reuse under it (TableView::makeViewWithIdentifier).
    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }

    // --- Key-view loop (Platform/UI/KeyViewLoop.h) -------------------------
    // By default: accepts the focus by Tab, enabled, not hidden, no focus proxy.
    virtual bool canBecomeKeyView() const;
    QWidget* nextKeyView() const;
    void setNextKeyView(QWidget* next);
    QWidget* previousKeyView() const;
    QWidget* nextValidKeyView() const;
    QWidget* previousValidKeyView() const;

protected:
    // A subview's frame changed (after its own handling).
    virtual void subviewFrameDidChange(View* subview);
    // The bounds changed in origin or size (after subviews were re-laid).
    virtual void boundsDidChange(const QRectF& oldBounds);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Drag events become DraggingDestination calls (DragAndDrop.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyFrame(const QRectF& frame);
    void syncFrameFromQt();
    void placeWidget();
    void layoutSubviewWidgets();
    void restackSubviews();
    void attachSubview(View* view, qsizetype index);
    void detachFromSuperview();
    // The hooks around a move into (or out of) another window.
    static QWidget* windowAbove(const QWidget* parent);
    void sendWillMoveToWindow(QWidget* newWindow);
    void sendDidChangeBackingProperties();
    friend class Window;
    void postFrameChanged();
    void trackingAreasNeedUpdate();
    void judgeTrackingAreas(bool afterUpdate);
    // secondOfDouble: Qt reported the press as the second of a double click.
    void handlePress(QMouseEvent* event, bool secondOfDouble = false);
    void passOn() { passedOn_ = true; }
    static void dispatchToOwner(TrackingArea& area, const Event& event);

    QRectF frame_;
    QRectF bounds_;
    View* superview_ = nullptr;
    QList<View*> subviews_;
    quint64 autoresizingMask_ = ViewNotSizable;
    bool autoresizesSubviews_ = true;
    bool needsDisplay_ = false;
    bool hidden_ = false;
    qreal alphaValue_ = 1.0;
    bool postsFrameChanged_ = true;
    bool postsBoundsChanged_ = true;
    bool placing_ = false;          // setting Qt geometry ourselves
    bool passedOn_ = false;         // the current event was not handled
    bool magnifiesOnCommandScroll_ = false;
    SubviewsTransition subviewsTransition_ = SubviewsTransition::None;
    // Cursor rectangles: valid until invalidated; whether the widget's cursor is theirs.
    struct CursorRect {
        QRectF rect;
        QCursor cursor;
    };
    QList<CursorRect> cursorRects_;
    bool cursorRectsValid_ = false;
    QRectF cursorRectsBounds_; // the bounds they were made for
    bool cursorFromRects_ = false;
    void takePartInCursorRects();
    void applyCursorRectsAt(const QPointF& widgetPoint);
    QList<std::shared_ptr<TrackingArea>> trackingAreas_;
    // Click counting.
    Qt::MouseButton lastButton_ = Qt::NoButton;
    quint64 lastPressTime_ = 0;
    QPointF lastPressPosition_;
    qint64 clickCount_ = 0;
    // Drag and drop.
    friend class DraggingDispatcher;
    QStringList draggedTypes_;
    QPointer<QObject> draggingDestinationDelegate_;
    QString identifier_;
};

} // namespace Platform
