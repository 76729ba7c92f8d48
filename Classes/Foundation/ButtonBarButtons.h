#pragma once

#include "Classes/Foundation/ButtonBar.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Menu.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class Timer;
} // namespace Platform

// A borderless bar button drawn from a mask image through ButtonBar's class
// operations: optional label under the image, pressed look, optional rounded
// border, a pulsing glow, and a pressed look while a floating widget is shown
// attached to it.
//
// Target and action: the target is held weakly; the action is a selector
// name ("goBack:") sent through Menu::sendAction with the button as sender.
class ButtonBarButton : public Platform::View, public ButtonBarViewProtocol {
    Q_OBJECT

public:
    // The usual way to make a bar button: the normal and inverted images are
    // built from (a copy of) the mask.
    ButtonBarButton(const QImage& maskImage, const QString& label, const QString& toolTip, QObject* target,
                    const QString& action);
    // Designated: no mask, so no glow.
    ButtonBarButton(const QImage& normalImage, const QImage& invertedImage, const QString& label,
                    const QString& toolTip, QObject* target, const QString& action);
    // The width argument is ignored.
    static ButtonBarButton* createWithImage(const QImage& image, const QString& toolTip, QObject* target,
                                            const QString& action, int width);
    ~ButtonBarButton() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;

    void keyWindowChanged();
    // Sent (as "floatingWidgetDidShowAttached:" / "...Close...") by a floating
    // widget shown attached to this button.
    Q_INVOKABLE void floatingWidgetDidShowAttached(QObject* widget);
    Q_INVOKABLE void floatingWidgetDidCloseAttached(QObject* widget);
    int attachedFloatingWidgetCount() const { return int(attachedFloatingWidgets_.size()); }

    QString label() const { return label_; }
    void setLabel(const QString& label);
    QFont labelFont() const { return labelFont_; }
    void setLabelFont(const QFont& font) { labelFont_ = font; }
    QImage normalImage() const { return normalImage_; }
    void setNormalImage(const QImage& image);
    QImage invertedImage() const { return invertedImage_; }
    void setInvertedImage(const QImage& image);
    QImage maskImage() const { return maskImage_; }
    void setMaskImage(const QImage& mask);
    QImage glowImage() const { return glowImage_; }

    void glowTimerFired();
    void setGlows(bool glows);
    bool glows() const { return !glowImage_.isNull(); }
    bool hasGlowRedrawTimer() const { return glowRedrawTimer_ != nullptr; }
    // The glow's strength now: 0 without a start date, pulsing 0...1 with one.
    float glowStrength() const;
    qint64 requiredWidth() const override;

    int borderStyle() const { return borderStyle_; }
    void setBorderStyle(int style) { borderStyle_ = style; }
    float imageInset() const { return imageInset_; }
    void setImageInset(float inset) { imageInset_ = inset; }
    QPointF imageOffset() const { return imageOffset_; }
    void setImageOffset(const QPointF& offset) { imageOffset_ = offset; }

    // --- the button's control state
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    bool isHighlighted() const { return highlighted_; }
    void highlight(bool flag);
    // Sends the action to the target with the button as sender; false when
    // nothing answered it.
    bool sendAction();
    // The view's own menu (the button takes a parentless one).
    Platform::Menu* menu() const { return menu_.data(); }
    virtual void setMenu(Platform::Menu* menu);

    // The alpha drawRect uses, from the window's main state and enabled state.
    qreal drawingAlpha() const;
    // Whether the button is drawn pressed (highlighted, or a widget attached).
    bool looksDown() const { return highlighted_ || !attachedFloatingWidgets_.isEmpty(); }

    // Called when the button's window changes (null: it leaves its window);
    // leaving stops the glow timer but keeps the glow.
    virtual void viewWillMoveToWindow(QWidget* window);

    // A click as on any push button: pressed looks down while the pointer is
    // over the button, and releasing over it sends the action. Disabled
    // buttons ignore the mouse.
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool windowIsMain() const;
    Platform::View* windowContentView() const;

private:
    void stopGlowTimer();
    bool containsEvent(const Platform::Event& event) const;

    QString label_;
    QFont labelFont_;
    QImage normalImage_;
    QImage invertedImage_;
    QImage maskImage_;
    QImage glowImage_;
    std::shared_ptr<Platform::Timer> glowRedrawTimer_;
    std::optional<double> glowRedrawTimerFirstFireDate_;
    int borderStyle_ = 0;
    float imageInset_ = 5.0f;
    QPointF imageOffset_{0, 0};
    QSet<QObject*> attachedFloatingWidgets_;

    QPointer<QObject> target_;
    QString action_;
    bool highlighted_ = false;
    bool tracking_ = false;
    QPointer<Platform::Menu> menu_;
    QPointer<QWidget> lastWindow_;
};

// Pops up a menu on mouse-down: the delegate's, else its own. Delegate (held
// weakly) answers when it declares
//   Q_INVOKABLE Platform::Menu* menuForButtonBarPopUpButton(ButtonBarPopUpButton* button);
class ButtonBarPopUpButton : public ButtonBarButton {
    Q_OBJECT

public:
    ButtonBarPopUpButton(const QImage& maskImage, const QString& label, const QString& toolTip, QObject* target,
                         const QString& action, bool hasSmallDropDownTriangle = true);

    // The mask widened by 16 points with a small down-pointing triangle at its right.
    static QImage maskWithDropDownTriangle(const QImage& mask);

    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event&) override {}

    // Invalid (nil): the menu's standard font.
    std::optional<QFont> menuFont() const { return menuFont_; }
    void setMenuFont(const std::optional<QFont>& font) { menuFont_ = font; }
    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // Where the menu opens for this button, in the window's content base space.
    QPointF menuLocation() const;

private:
    Platform::Menu* menuToShow();

    std::optional<QFont> menuFont_;
    QPointer<QObject> delegate_;
};

// Sends its action on a click, pops up the long-press delegate's menu when held
// for 0.25 s. The delegate (held weakly) declares
//   Q_INVOKABLE Platform::Menu* longPressButtonRequestsPopUpMenu(ButtonBarLongPressButton* button);
class ButtonBarLongPressButton : public ButtonBarButton {
    Q_OBJECT

public:
    using ButtonBarButton::ButtonBarButton;
    ~ButtonBarLongPressButton() override;

    static constexpr double LongPressDelay = 0.25;

    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    // Ends the press without an event: removes the highlight, sends nothing.
    void mouseUpWithoutEvent();
    void longPressWithEvent(const Platform::Event& mouseDownEvent);

    QObject* longPressButtonDelegate() const { return longPressButtonDelegate_.data(); }
    void setLongPressButtonDelegate(QObject* delegate) { longPressButtonDelegate_ = delegate; }
    bool hasPendingPressTimer() const { return currentPressTimer_ != nullptr; }

private:
    void endPress(const Platform::Event* event);

    std::shared_ptr<Platform::Timer> currentPressTimer_;
    QPointer<QObject> longPressButtonDelegate_;
};
