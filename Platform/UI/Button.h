#pragma once

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/ControlTypes.h"
#include "Platform/UI/View.h"

#include <QFont>
#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>

namespace Platform {

// What a click does to the state and the look (AppKit's numbers).
enum class ButtonType : int {
    MomentaryLight = 0,   // lights while pressed; no state
    PushOnPushOff = 1,    // a click toggles the state; on looks pressed in
    Toggle = 2,           // a click toggles the state; on shows the alternate title and image
    Switch = 3,           // a check box
    Radio = 4,            // a radio button
    MomentaryChange = 5,  // shows the alternate title and image while pressed; no state
    OnOff = 6,            // as PushOnPushOff
    MomentaryPushIn = 7,  // looks pressed in while pressed; no state (the push button)
};

// The bezels (AppKit's numbers). Switch and radio buttons draw their box or
// circle whatever the bezel.
enum class BezelStyle : int {
    Rounded = 1,           // the push button: a rounded bezel of the size class's height, centred in the frame
    RegularSquare = 2,
    Disclosure = 5,        // a triangle pointing right (off) or down (on)
    ShadowlessSquare = 6,
    Circular = 7,
    TexturedSquare = 8,
    HelpButton = 9,        // a round button with a question mark
    SmallSquare = 10,
    TexturedRounded = 11,
    RoundRect = 12,        // an outlined pill: the radius is half the height
    Recessed = 13,         // a dark pill only while pressed, on or hovered; light text on it
    RoundedDisclosure = 14,
    Inline = 15,           // a grey pill with white text (a badge)
};

// Where the image sits relative to the title (AppKit's numbers).
enum class CellImagePosition : int {
    NoImage = 0,
    ImageOnly = 1,
    ImageLeft = 2,
    ImageRight = 3,
    ImageBelow = 4,
    ImageAbove = 5,
    ImageOverlaps = 6,
};

// A button: a title and/or an image on one of the classic bezels, a check box
// or a radio button.
//
// Clicking: a press highlights it; dragging out of it and back takes the
// highlight away and back; a release inside clicks, a release outside does
// nothing. A click advances the state (for the types that have one, see
// nextState), emits clicked() and then sends the action: to the target when
// there is one, otherwise along the responder chain (ResponderChain::
// sendAction), with the button as sender. A disabled button takes no part:
// no highlight, no state change, no action. Space clicks a focused button;
// a key equivalent clicks it when the key is pressed in its window and no
// view there handled it ("\r" makes the default button, which Return and
// Enter press and which is drawn in the accent colour).
//
// Radio buttons with the same superview and action are one group: clicking
// one turns the others off.
//
// The view is flipped (y grows downwards) as AppKit's controls are; it draws
// upright in flipped and unflipped superviews alike. Tool tips and the
// enabled flag are QWidget's own (setToolTip, setEnabled).
class Button : public View {
    Q_OBJECT
public:
    explicit Button(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~Button() override;

    // --- Content ----------------------------------------------------------
    QString title() const { return title_; }
    void setTitle(const QString& title);
    // Shown instead of the title while a momentary-change button is pressed
    // and while a toggle is on; the title when empty.
    QString alternateTitle() const { return alternateTitle_; }
    void setAlternateTitle(const QString& title);
    // When set, drawn instead of the title with its own fonts and colours.
    std::optional<AttributedString> attributedTitle() const { return attributedTitle_; }
    void setAttributedTitle(const AttributedString& title);
    void clearAttributedTitle();
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    // As the alternate title; the image when null.
    QImage alternateImage() const { return alternateImage_; }
    void setAlternateImage(const QImage& image);
    CellImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(CellImagePosition position);
    // How the image is fitted into the content area (ProportionallyDown
    // unless set); it is never drawn larger than that area allows.
    ImageScaling imageScaling() const { return imageScaling_; }
    void setImageScaling(ImageScaling scaling);

    // --- Kind and look ------------------------------------------------------
    ButtonType buttonType() const { return buttonType_; }
    void setButtonType(ButtonType type);
    BezelStyle bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(BezelStyle style);
    // A borderless button draws only its image and title (a check box its box).
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);
    // The bezel (for a recessed button its fill) shows only while the cursor
    // is over the button (and while it is pressed or on).
    bool showsBorderOnlyWhileMouseInside() const { return bordersOnHover_; }
    void setShowsBorderOnlyWhileMouseInside(bool on);
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size);
    // The title's font: the system font of 13 points unless set (the
    // documented name; Qt's own is QWidget::font).
    QFont font() const;
    void setFont(const QFont& font);
    // Of the title within the content area; Center unless set. Check boxes
    // and radio buttons put their title after the box whatever it says.
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment);

    // --- State ----------------------------------------------------------------
    // ControlStateValueOff 0, On 1, Mixed -1 (Menu.h). Mixed becomes On
    // unless mixed states are allowed; any other non-zero value is On.
    int state() const { return state_; }
    void setState(int state);
    bool allowsMixedState() const { return allowsMixedState_; }
    // Turning it off makes a mixed state On.
    void setAllowsMixedState(bool allows);
    // The state a click gives: On ↔ Off, or with mixed states allowed
    // On → Off → Mixed → On. Momentary types keep their state.
    int nextState() const;
    void setNextState() { setState(nextState()); }
    bool hasState() const;
    // Whether the button is being pressed (the press is inside it).
    bool isHighlighted() const { return highlighted_; }
    void highlight(bool flag);

    // --- Action -----------------------------------------------------------------
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }
    // Sends the action as a click does; false when there is none or nobody took it.
    bool sendAction();
    // Clicks the button as the user would (nothing when it is disabled).
    Q_INVOKABLE void performClick(QObject* sender = nullptr);

    // --- Keyboard ---------------------------------------------------------------
    // The character that clicks the button ("\r" Return and Enter, "\x1b"
    // Escape, or a character), with the modifier flags that must be held
    // (Events.h; 0 unless set; Shift is not compared). Empty: none.
    QString keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(const QString& key);
    quint64 keyEquivalentModifierMask() const { return keyEquivalentModifierMask_; }
    void setKeyEquivalentModifierMask(quint64 mask) { keyEquivalentModifierMask_ = mask; }
    // Clicks the button when event is its key equivalent and it is enabled
    // and shown; answers whether it did.
    bool performKeyEquivalent(const Event& event);

    // --- Size -------------------------------------------------------------------
    // The frame size that fits the title and image: the bezel's standard
    // height for the size class (or the content's height where a bezel has
    // none), the content's width with the bezel's padding; whole points.
    QSizeF cellSize() const;
    Q_INVOKABLE void sizeToFit();

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    void mouseEntered(const Event& event) override;
    void mouseExited(const Event& event) override;
    void keyDown(const Event& event) override;

    // Where the bezel is drawn and where the title and image go, in bounds.
    QRectF bezelRect() const;
    QRectF contentRect() const;

signals:
    // The user clicked the button (or performClick ran): after the state
    // changed, before the action is sent. Bindings write the state back on it.
    void clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void click();
    void updateHoverArea();
    bool isCheckBoxOrRadio() const
    {
        return buttonType_ == ButtonType::Switch || buttonType_ == ButtonType::Radio;
    }
    bool showsAlternate() const;
    bool looksPressed() const;
    QString shownTitle() const;
    QImage shownImage() const;
    AttributedString titleText(const QColor& color) const;
    QSizeF titleSize() const;
    QSizeF imageSizeIn(const QSizeF& room) const;
    QColor titleColor() const;
    void drawBezel(const QRectF& rect) const;
    void drawCheckBoxOrRadio() const;
    void drawContent(const QRectF& room) const;
    void drawImage(const QImage& image, const QRectF& rect) const;

    QString title_;
    QString alternateTitle_;
    std::optional<AttributedString> attributedTitle_;
    QImage image_;
    QImage alternateImage_;
    CellImagePosition imagePosition_ = CellImagePosition::NoImage;
    ImageScaling imageScaling_ = ImageScaling::ProportionallyDown;
    ButtonType buttonType_ = ButtonType::MomentaryPushIn;
    BezelStyle bezelStyle_ = BezelStyle::Rounded;
    bool bordered_ = true;
    bool bordersOnHover_ = false;
    ControlSize controlSize_ = ControlSize::Regular;
    std::optional<QFont> font_;
    TextAlignment alignment_ = TextAlignment::Center;
    int state_ = 0;
    bool allowsMixedState_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool mouseInside_ = false;
    QPointer<QObject> target_;
    QString action_;
    qint64 tag_ = 0;
    QString keyEquivalent_;
    quint64 keyEquivalentModifierMask_ = 0;
    std::shared_ptr<TrackingArea> hoverArea_;
};

} // namespace Platform
