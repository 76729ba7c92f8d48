#pragma once

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include "Platform/Base/Guarded.h"
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

class QPushButton;
class QVariantAnimation;

// The base of every popover of the application. A widget is an object, not a
// view: it owns a popover whose content it builds on first show from the
// subclass's nib (File's Owner = the widget, outlet "contentView"), with an
// optional strip of bottom buttons below the content.
//
// Ownership. A widget with a Qt parent belongs to its parent. A parentless
// widget belongs to its creator until the creator calls release(); while it
// is shown it holds a reference to itself (taken at will-show, given up at the
// end of the event in which the popover did close), and the class-wide
// topmost-widget registry holds another while it is registered. The widget is
// deleted when the creator has released it and no reference is left, so the
// usual "make, configure, show, release" leaves it alive until it closed.
//
// Target and action: the commit target is held weakly; the action is a
// selector ("widgetDidCommit:") naming a Q_INVOKABLE method of the target that
// takes the widget (QObject* or any class the widget is). Delegate callbacks
// and the anchor view's callbacks work the same way and are sent only when
// the receiver answers them.
//
// The anchor's alpha is observed as "alphaValue": through the view's
// alphaValueChanged(double) signal when it has one, otherwise through
// key-value observation when the view mixes in Platform::KeyValueCoding.
// Changes of the widget itself go through the same channel, so the rule sees
// them in turn.
class BaseFloatingWidget : public QObject {
    Q_OBJECT
public:
    static constexpr double contentViewMargin = 8;
    static constexpr double anchorPointSquare = 32;
    static constexpr double attachedViewInset = 8;
    static constexpr double bottomButtonGap = 8;
    static constexpr double bottomButtonExtraWidth = 8;
    static constexpr double bottomStripExtraHeight = 8;
    // Length of the anchor's alpha animation when the widget closes.
    static constexpr double anchorAlphaAnimationDuration = 0.25;

    explicit BaseFloatingWidget(QObject* parent = nullptr);
    ~BaseFloatingWidget() override;

    // --- Class-wide -------------------------------------------------------
    static void closeCurrentTopmostWidget();
    static BaseFloatingWidget* currentTopmostWidget();
    static bool isAnyWidgetVisible();
    // Widgets between their popover's will-show and did-close.
    static qint64 visibleWidgetCount();

    // The creator gives up its hold (see Ownership above). Deletes the widget
    // at the end of the current event when nothing else holds it.
    void release();

    // --- Bottom strip -----------------------------------------------------
    void addBottomButton(Platform::View* view);
    void removeBottomButton(Platform::View* view);
    QList<Platform::View*> bottomButtons() const;
    QSizeF sizeRequiredForBottomButtons();
    void realignBottomButtonsInContainerRect();
    void alignBottomButtonsInRect(const QRectF& rect, Platform::View* inView);
    // A push button for the strip sending action (a selector) to target with
    // the button as sender; the caller adds it with addBottomButton.
    static Platform::View* makeBottomButton(const QString& title, QObject* target, const QString& action);

    // --- Settings ---------------------------------------------------------
    QObject* commitTarget() const { return target_.data(); }
    void setCommitTarget(QObject* target) { target_ = target; }
    QString commitAction() const { return action_; }
    void setCommitAction(const QString& action) { action_ = action; }
    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate);
    bool retainsDelegate() const { return delegateRetained_; }
    void setRetainsDelegate(bool retains);
    QString widgetWillOpenAction() const { return widgetWillOpenAction_; }
    void setWidgetWillOpenAction(const QString& action) { widgetWillOpenAction_ = action; }
    QString widgetWillCloseAction() const { return widgetWillCloseAction_; }
    void setWidgetWillCloseAction(const QString& action) { widgetWillCloseAction_ = action; }
    QString widgetDidCloseAction() const { return widgetDidCloseAction_; }
    void setWidgetDidCloseAction(const QString& action) { widgetDidCloseAction_ = action; }
    void setPopOverClosingBehaviour(Platform::PopoverBehavior behaviour);
    Platform::PopoverBehavior popOverClosingBehaviour() const;
    void setShouldRestoreToLastAlpha(bool on) { shouldRestoreToLastAlpha_ = on; }
    bool shouldRestoreToLastAlpha() const { return shouldRestoreToLastAlpha_; }
    void setUserData(const QVariant& data) { userData_ = data; }
    QVariant userData() const { return userData_; }
    bool isOpen() const { return isOpen_; }
    // The margin between the popover's edge and the content view, in points.
    double contentViewSpacing() const { return contentViewSpacing_; }
    // Takes effect when the popover is built around the content (first show).
    void setContentViewSpacing(double spacing) { contentViewSpacing_ = spacing; }

    // --- Popover delegate -------------------------------------------------
    Q_INVOKABLE void popoverWillShow(QVariant notification);
    Q_INVOKABLE void popoverDidShow(QVariant notification);
    Q_INVOKABLE void popoverWillClose(QVariant notification);
    Q_INVOKABLE void popoverDidClose(QVariant notification);

    // --- Actions ----------------------------------------------------------
    Q_INVOKABLE void cancel(QObject* sender = nullptr);
    Q_INVOKABLE void commit(QObject* sender = nullptr);

    // The anchor's alpha rule for "alphaValue"; subclasses observing other
    // objects override it and call the base for what is not theirs.
    virtual void observeValueForKeyPath(const QString& keyPath, QObject* object, const Platform::KeyValueChange& change);

    // --- Showing ----------------------------------------------------------
    void showAtCursorPositionInView(Platform::View* view);
    void showAtPoint(const QPointF& point, Platform::View* ofView);
    virtual void showWithRect(const QRectF& rect, Platform::View* ofView, Platform::RectEdge preferredEdge);
    // Nothing while the widget is open. Otherwise: a size with both sides
    // above 0 resizes first, the view hears floatingWidgetDidShowAttached:,
    // and the popover points at the view's bounds inset by attachedViewInset.
    void showAttachedToView(Platform::View* view, const QSizeF& size, Platform::RectEdge preferredEdge);
    void moveToPoint(const QPointF& point);
    void resizeToSize(const QSizeF& size);
    QSizeF currentSize() const;
    void close();

    // --- Content ----------------------------------------------------------
    Platform::View* contentView() const { return contentView_.data(); }
    // The nib's outlet; a subclass may set it before the first show.
    Q_INVOKABLE void setContentView(Platform::View* view);
    Platform::View* containerView() const { return containerView_.data(); }
    Platform::Popover* popover() const { return popover_; }
    Platform::View* attachedToView() const { return attachedToView_.data(); }
    bool alphaDidFadeInAttachedToView() const { return alphaDidFadeInAttachedToView_; }
    float lastAlpha() const { return lastAlpha_; }
    const QList<Platform::QObjectPointer>& topLevelObjects() const { return topLevelObjects_; }

    // --- Hooks ------------------------------------------------------------
    virtual void createNibAndWindow();
    virtual QString nibName() const;
    virtual void nibDidLoad() {}
    // After the popover is shown; the opening has been counted in the usage
    // statistics under the class name already.
    virtual void widgetDidOpen() {}
    virtual void widgetWillClose() {}
    virtual QString title() const;
    virtual void addBottomButtons() {}
    virtual void customizeWindowContentViewAfterCreation(Platform::View* contentView) { (void)contentView; }

private Q_SLOTS:
    void anchorAlphaDidChange();

private:
    void retainWidget();
    void releaseWidget();
    void giveUpDelegate();
    double stripHeight();
    void startObservingAnchor(Platform::View* view);
    void stopObservingAnchor();
    void setAnchorAlpha(Platform::View* view, qreal alpha);
    void animateAnchorAlpha(Platform::View* view, qreal alpha);
    void sendToDelegate(const QString& action);

    Platform::Popover* popover_ = nullptr;   // child of the widget
    QPointer<Platform::View> containerView_; // owned by the popover once set
    bool isOpen_ = false;
    QPointer<QObject> target_;
    QString action_;
    QPointer<QObject> delegate_;
    bool delegateRetained_ = false;
    bool ownsDelegate_ = false;
    QString widgetWillOpenAction_ = QStringLiteral("widgetWillOpen:");
    QString widgetWillCloseAction_ = QStringLiteral("widgetWillClose:");
    QString widgetDidCloseAction_ = QStringLiteral("widgetDidClose:");
    QList<Platform::QObjectPointer> topLevelObjects_;
    QVariant userData_;
    double contentViewSpacing_ = contentViewMargin;
    // Read while the anchor itself is being destroyed (its going closes us).
    Platform::LivePointer<Platform::View> attachedToView_;
    bool alphaDidFadeInAttachedToView_ = false;
    bool shouldRestoreToLastAlpha_ = false;
    float lastAlpha_ = 0;
    QList<QPointer<Platform::View>> bottomButtons_;
    QPointer<Platform::View> contentView_;
    // Lifetime.
    int holds_ = 0;
    bool creatorReleased_ = false;
    bool counted_ = false;          // between will-show and did-close
    QMetaObject::Connection anchorAlphaConnection_;
    QObject* anchorObserverOwner_ = nullptr;
};

// A push button for the bottom strip: a View (so the strip gives it a frame
// in AppKit's terms) filled by a Qt push button that sends action to target
// with the button as sender.
class FloatingWidgetBottomButton : public Platform::View {
    Q_OBJECT
public:
    FloatingWidgetBottomButton(const QString& title, QObject* target, const QString& action);
    QPushButton* button() const { return button_; }
    Q_INVOKABLE void sizeToFit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* button_;
    QPointer<QObject> target_;
    QString action_;
};

// The widget around a view the caller has built (options panels and other
// ready-made views). The view is not owned by the widget; once shown, the
// popover's container holds it like any content view.
class ExternalViewWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    // The view becomes the content view without being owned by the widget;
    // the pane (the options pane the widget belongs to) is held weakly.
    explicit ExternalViewWidget(Platform::View* contentView, QObject* functionPane = nullptr,
                                QObject* parent = nullptr);
    ~ExternalViewWidget() override;

    QString customTitle() const { return customTitle_; }
    void setCustomTitle(const QString& title) { customTitle_ = title; }
    QObject* functionPane() const { return functionPane_.data(); }

private:
    QString customTitle_;
    QPointer<QObject> functionPane_;
};
