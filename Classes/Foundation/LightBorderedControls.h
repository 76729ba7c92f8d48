#pragma once

#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QPointer>
#include <QRectF>

class QFont;

namespace LightBorderedControls {
// Places a Qt-based control (text field, combo box) at a frame given in its
// parent's AppKit space: a parent View's bounds, unflipped unless it says
// otherwise; a plain QWidget parent (or none) is taken as flipped.
void placeControl(QWidget* control, const QRectF& frame);
} // namespace LightBorderedControls

// The flat look of the edit sheets' forms: white inside, a thin light grey
// rounded border, no bezel.
class LightBorderedTextFieldCell {
public:
    // The border every light-bordered control draws last, into the current
    // context: bounds inset by 0.5, radius 2, line width 1, white 0.9. A
    // focused control adds the focus ring just inside it.
    static void drawLightBorderInRect(const QRectF& frame, bool focused);
    // The white ground every light-bordered control draws first, with font smoothing on.
    static void fillLightBackgroundInRect(const QRectF& frame);

    // Where the field editor goes while the user edits: inset by 3 on every side.
    static QRectF editWithFrame(const QRectF& frame) { return frame.adjusted(3, 3, -3, -3); }
    static QRectF selectWithFrame(const QRectF& frame) { return editWithFrame(frame); }
    // The string when not editing, in the control's bounds (nothing for an
    // empty string, so no placeholder shows): (x + 5, y + 3, w − 22, h − 6).
    static void drawWithFrame(const QRectF& bounds, const QString& string, const QFont& font);
    static QRectF textRectForBounds(const QRectF& bounds) { return {bounds.x() + 5, bounds.y() + 3, bounds.width() - 22, bounds.height() - 6}; }
};

// A text field of the forms. Draws its string through the cell while not
// editing; while editing, the text shows where the field editor sits.
class LightBorderedTextField : public Platform::TextField {
    Q_OBJECT
public:
    explicit LightBorderedTextField(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    // The drawing of paintEvent on the current context (flipped control space).
    void drawRect(const QRectF& dirtyRect);
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class LightBorderedPopUpButtonCell {
public:
    // Geometry from the standard rectangles.
    static QRectF imageRectForBounds(const QRectF& r) { return {4, r.y() - 1, r.width(), r.height()}; }
    static QRectF titleRectForBounds(const QRectF& r) { return {24, r.y() - 1, r.width() - 4, r.height() + 1}; }
    // The frame the border and background are drawn in: raised by 1.5 and one
    // narrower where the platform has the class "NSVisualEffectView", else the frame.
    static QRectF drawBorderAndBackgroundWithFrame(const QRectF& frame);
};

class LightBorderedPopUpButton : public Platform::PopUpButton {
    Q_OBJECT
public:
    explicit LightBorderedPopUpButton(const QRectF& frame = QRectF(), bool pullsDown = false, QWidget* parent = nullptr);
    void drawRect(const QRectF& dirtyRect) override;
};

// An invisible stop in the key-view loop: when it would become first
// responder, it performs its action on its target (with itself as argument)
// and refuses, so the target decides where the focus goes.
class KeyViewRedirectView : public Platform::View {
    Q_OBJECT
public:
    explicit KeyViewRedirectView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    QObject* redirectTarget() const { return redirectTarget_; }
    void setRedirectTarget(QObject* target) { redirectTarget_ = target; }
    QString redirectAction() const { return redirectAction_; }
    void setRedirectAction(const QString& action) { redirectAction_ = action; }

    bool canBecomeKeyView() const { return true; }
    bool acceptsFirstResponder() const { return true; }
    // Performs the action and answers false.
    bool becomeFirstResponder();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QPointer<QObject> redirectTarget_;
    QString redirectAction_;
};
