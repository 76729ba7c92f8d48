#pragma once

#include "Platform/Base/Guarded.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <memory>

class QPropertyAnimation;
class QWidget;

namespace Platform {

class View;

// The sides of a rectangle (AppKit's values). For a popover they are read in
// the anchor view's own space: MinY is the bottom of an unflipped view and
// the top of a flipped one.
enum class RectEdge : qint64 { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };

// When the popover closes by itself (AppKit's values).
//  ApplicationDefined: only close()/performClose() close it; no input grab.
//  Transient: also a press outside it and outside its child popovers, and
//      Escape inside it.
//  Semitransient: a press in the anchor view's window (outside the popover
//      and its children) and Escape inside it; presses in other windows
//      leave it open.
// Every behaviour closes the popover at once when the anchor's window hides
// or the anchor view is destroyed.
enum class PopoverBehavior : qint64 { ApplicationDefined = 0, Transient = 1, Semitransient = 2 };

// A light, arrowed, frameless window showing a content view next to a
// rectangle of an anchor view. The popover sits on the preferred side of the
// rectangle with its arrow pointing at the centre of that side; it takes the
// opposite side when the preferred one would leave the screen's available
// area, and is slid along the side to stay on the screen.
//
// Callbacks, in this order for every showing:
//   will-show  during showRelativeToRect, before the window appears;
//   did-show   when the fade-in ends (at once when it does not animate);
//   will-close when close begins (a close during the fade-in first delivers
//              did-show);
//   did-close  when the fade-out ends (at once when it does not animate).
// Each goes first to the delegate, when its meta-object has the method, then
// to the default notification centre as "NSPopoverWillShowNotification",
// "NSPopoverDidShowNotification", "NSPopoverWillCloseNotification" or
// "NSPopoverDidCloseNotification" with the popover (QObject*) as object.
//
// Delegate convention: a QObject (held weakly) with any of
//   Q_INVOKABLE void popoverWillShow(QVariant notification);
//   Q_INVOKABLE void popoverDidShow(QVariant notification);
//   Q_INVOKABLE void popoverWillClose(QVariant notification);
//   Q_INVOKABLE void popoverDidClose(QVariant notification);
//   Q_INVOKABLE bool popoverShouldClose(QVariant popover);
// where notification holds a Platform::Notification (see
// popoverFromNotification) and popover holds the Popover as QObject*.
// popoverShouldClose is asked before performClose and before the closes of
// a transient or semitransient popover; close() does not ask.
//
// Child popovers: a popover shown from a view inside another popover's
// content is that popover's child. Closing the parent first closes its
// children (at once, each with its own callbacks); a press inside a child
// counts as inside each of its ancestors.
//
// Fades run on the window's opacity for fadeDuration seconds when animates()
// is on, animations are enabled and the main run loop is on the real clock.
// Under the virtual clock of tests (which real-time animations would never
// follow) every fade completes at once.
//
// A popover destroyed while shown closes its children, then hides without
// callbacks of its own.
class Popover : public QObject {
    Q_OBJECT
public:
    explicit Popover(QObject* parent = nullptr);
    ~Popover() override;

    static inline const QString WillShowNotification = QStringLiteral("NSPopoverWillShowNotification");
    static inline const QString DidShowNotification = QStringLiteral("NSPopoverDidShowNotification");
    static inline const QString WillCloseNotification = QStringLiteral("NSPopoverWillCloseNotification");
    static inline const QString DidCloseNotification = QStringLiteral("NSPopoverDidCloseNotification");

    static constexpr double fadeDuration = 0.15;
    // Arrow and body shape, in points.
    static constexpr int arrowHeight = 9;
    static constexpr int arrowWidth = 18;
    static constexpr int cornerRadius = 6;

    // --- Content ---------------------------------------------------------
    // The popover owns its content view; a new one deletes the previous one.
    // A content view with a non-empty size makes that size the content size.
    QWidget* contentView() const { return content_.data(); }
    void setContentView(QWidget* view);
    QSizeF contentSize() const { return contentSize_; }
    // While shown, the popover resizes and stays anchored.
    void setContentSize(const QSizeF& size);

    // --- Settings --------------------------------------------------------
    PopoverBehavior behavior() const { return behavior_; }
    void setBehavior(PopoverBehavior behavior) { behavior_ = behavior; }
    bool animates() const { return animates_; }
    void setAnimates(bool on) { animates_ = on; }
    // Kept for callers; the popover is always drawn light.
    QString appearance() const { return appearance_; }
    void setAppearance(const QString& name) { appearance_ = name; }
    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- Showing ---------------------------------------------------------
    // An empty rect stands for the view's bounds. While shown, re-anchors
    // to the new rect, view and edge without callbacks. A null view logs
    // and does nothing.
    void showRelativeToRect(const QRectF& rect, View* ofView, RectEdge preferredEdge);
    QRectF positioningRect() const { return positioningRect_; }
    // While shown, moves the popover to the new rect of the same view.
    void setPositioningRect(const QRectF& rect);
    View* positioningView() const { return positioningView_.data(); }
    RectEdge preferredEdge() const { return preferredEdge_; }
    // From the show call until close begins.
    bool isShown() const { return state_ == State::Showing || state_ == State::Shown; }
    // The edge of the positioning rect (in the anchor's own space) the
    // popover sits at now: the preferred one or its opposite.
    RectEdge shownEdge() const { return shownEdge_; }

    // Closes without asking the delegate.
    void close();
    // Asks the delegate's popoverShouldClose first.
    void performClose(const QVariant& sender = QVariant());

    // --- Hierarchy -------------------------------------------------------
    Popover* parentPopover() const { return parent_.data(); }
    QList<Popover*> childPopovers() const;
    // The popover's top-level window (made with the popover, hidden until shown).
    QWidget* popoverWindow() const;
    // The popover whose window holds widget, or null.
    static Popover* popoverContaining(const QWidget* widget);

    // --- Class-wide ------------------------------------------------------
    static void setAnimationsEnabled(bool on);
    static bool animationsEnabled();
    // The popover a callback's notification is about, or null.
    static Popover* popoverFromNotification(const QVariant& notification);

private:
    enum class State { Closed, Showing, Shown, Closing };
    friend class PopoverFilter;

    bool shouldAnimate() const;
    void layoutWindow();
    void placeContent();
    void finishShow();
    void closeNow(bool animate);
    void finishClose();
    void stopFade();
    bool askShouldClose();
    void deliver(const char* method, const QString& notificationName);
    void watchAnchorWindow(bool on);
    void detachFromParent();
    // From the application filter.
    void closeFromUser();
    bool holdsWindow(const QWidget* window) const;
    QWidget* anchorWindow() const;

    std::unique_ptr<QWidget> window_;
    QPointer<QWidget> content_;
    QSizeF contentSize_;
    PopoverBehavior behavior_ = PopoverBehavior::ApplicationDefined;
    bool animates_ = true;
    QString appearance_;
    QPointer<QObject> delegate_;
    LivePointer<View> positioningView_; // read by event filters while the view is torn down
    QRectF positioningRect_;
    RectEdge preferredEdge_ = RectEdge::MinY;
    RectEdge shownEdge_ = RectEdge::MinY;
    State state_ = State::Closed;
    QPointer<Popover> parent_;
    QList<QPointer<Popover>> children_;
    QPointer<QPropertyAnimation> fade_;
    QPointer<QWidget> watchedWindow_;
    QMetaObject::Connection anchorDestroyed_;
};

} // namespace Platform
