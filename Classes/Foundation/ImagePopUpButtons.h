#pragma once

#include "Platform/UI/Menu.h"
#include "Platform/UI/View.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>

// Posted on the default centre by MyImagePopUpButton just before its menu
// opens, with the button (QObject*) as object and no user info.
inline const QString MyImagePopUpButtonWillPopUpNotification = QStringLiteral("MyImagePopUpButtonWillPopUpNotification");

// The plain button both image pop-up buttons are made from (the platform
// layer has pop-up buttons but no push button with images): an image, an
// alternate image shown while highlighted, a bezel when bordered, a target
// and action sent when a click ends inside, and a menu. Flipped, as the
// system's controls are.
class BorderlessImageButton : public Platform::View {
    Q_OBJECT
public:
    // The system's numbers.
    enum class ButtonType { MomentaryLight = 0, PushOnPushOff = 1, Toggle = 2, MomentaryChange = 5, MomentaryPushIn = 7 };
    enum class ImagePosition { NoImage = 0, ImageOnly = 1, ImageLeft = 2, ImageRight = 3, ImageBelow = 4, ImageAbove = 5 };
    enum class ImageScaling { ProportionallyDown = 0, AxesIndependently = 1, None = 2, ProportionallyUpOrDown = 3 };

    explicit BorderlessImageButton(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~BorderlessImageButton() override;

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    // Shown while highlighted by a momentary-change button; without one the
    // image is shown darkened.
    QImage alternateImage() const { return alternateImage_; }
    void setAlternateImage(const QImage& image);
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);
    ImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(ImagePosition position);
    ButtonType buttonType() const { return buttonType_; }
    void setButtonType(ButtonType type) { buttonType_ = type; }
    ImageScaling imageScaling() const { return imageScaling_; }
    void setImageScaling(ImageScaling scaling);

    // The cell's highlight (pressed look).
    bool isHighlighted() const { return highlighted_; }
    void highlight(bool flag);

    // The button's menu. A menu without a Qt parent becomes the button's and
    // is deleted with it or when replaced; one with an owner stays with it.
    Platform::Menu* menu() const { return menu_.data(); }
    void setMenu(Platform::Menu* menu);

    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    // A selector: "choose:" calls choose(X* sender) with the button.
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }

    // Where the image is drawn in the bounds, on whole points; empty without one.
    QRectF imageRect() const;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;
    // The plain button: highlighted while pressed, the action on a release inside.
    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

protected:
    // The window's content view (or the top view of a window without one),
    // which a context menu is shown for; null outside any View.
    Platform::View* windowContentView() const;
    // Pops menu up as a context menu at offset (in the button's coordinates)
    // lowered by the button's height less 15 points, with the event's
    // timestamp, window and click count and no modifier flags.
    void popUpMenuAtOffset(Platform::Menu* menu, const QPointF& offset, const Platform::Event& event,
                           const QFont& font);

private:
    QImage image_;
    QImage alternateImage_;
    bool bordered_ = true;
    ImagePosition imagePosition_ = ImagePosition::NoImage;
    ButtonType buttonType_ = ButtonType::MomentaryPushIn;
    ImageScaling imageScaling_ = ImageScaling::None;
    bool highlighted_ = false;
    bool tracking_ = false;
    QPointer<Platform::Menu> menu_;
    bool ownsMenu_ = false;
    QPointer<QObject> target_;
    QString action_;
};

// Supplies an ImagePopUpButton's menu. The delegate is any QObject with an
// optional Q_INVOKABLE `Platform::Menu* menuForImagePopUpButton(ImagePopUpButton*)`
// (the parameter may be QObject*); a null answer falls back to the button's
// own menu.

// A borderless, image-only button that opens a context menu on mouse-down
// instead of sending an action: the delegate's menu or its own, with its
// top-left corner at menuOffset in the button's coordinates (lowered by the
// button's height less 15 points). A release never sends the action.
// userData carries whatever the client attaches (a row's model object).
class ImagePopUpButton : public BorderlessImageButton {
    Q_OBJECT
public:
    // initWithFrame:andImage:
    ImagePopUpButton(const QRectF& frame, const QImage& image, QWidget* parent = nullptr);
    ~ImagePopUpButton() override;

    // The system font of the standard size by default.
    QFont menuFont() const { return menuFont_; }
    void setMenuFont(const QFont& font) { menuFont_ = font; }
    QPointF menuOffset() const { return menuOffset_; }
    void setMenuOffset(const QPointF& offset) { menuOffset_ = offset; }
    bool highlightsWhenDown() const { return highlightsWhenDown_; }
    void setHighlightsWhenDown(bool flag) { highlightsWhenDown_ = flag; }
    QVariant userData() const { return userData_; }
    void setUserData(const QVariant& data) { userData_ = data; }
    // Not kept alive.
    QObject* imagePopUpButtonDelegate() const { return delegate_.data(); }
    void setImagePopUpButtonDelegate(QObject* delegate) { delegate_ = delegate; }

    // The menu a mouse-down would show: the delegate's, else the button's.
    Platform::Menu* menuToShow();

    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

private:
    QFont menuFont_;
    bool highlightsWhenDown_ = true;
    QPointF menuOffset_{12, 6};
    QVariant userData_;
    QPointer<QObject> delegate_;
};

// A borderless, image-only button that always shows its own menu on
// mouse-down, at the fixed offset (12, 6), after posting
// MyImagePopUpButtonWillPopUpNotification so observers can fill or replace
// the menu. Without a menu a mouse-down does nothing (and posts nothing).
class MyImagePopUpButton : public BorderlessImageButton {
    Q_OBJECT
public:
    // initWithFrame:andImage:
    MyImagePopUpButton(const QRectF& frame, const QImage& image, QWidget* parent = nullptr);
    ~MyImagePopUpButton() override;

    QFont menuFont() const { return menuFont_; }
    void setMenuFont(const QFont& font) { menuFont_ = font; }

    void mouseDown(const Platform::Event& event) override;

private:
    QFont menuFont_;
};
