/*
 * Paints form controls in a shared flat look and provides a focus stop that hands the focus
 * elsewhere. The text field and the pop-up button lay down the white ground first, then their
 * content, then the border, through static functions that draw into the current GraphicsContext.
 * The text field opens that context itself and leaves its text to QLineEdit while it has focus.
 * The redirect view runs its action as soon as focus arrives, then gives up the focus if it still
 * has it.
 */
#include "Classes/Foundation/LightBorderedControls.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/StringDrawing.h"

#include <QFocusEvent>
#include <QMetaObject>
#include <QPainter>

using namespace Platform;

namespace LightBorderedControls {

// The focus ring: the keyboard focus colour, half transparent, just inside the border.
const QColor focusRingColor(59, 153, 252, 140);

// The painter lives only for this call, so paintEvent can let QLineEdit open its own painter on
// the same widget between two calls.
void paintWith(QWidget* widget, const std::function<void()>& draw)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    GraphicsContext context(&painter, true, widget->height());
    draw();
}

void placeControl(QWidget* control, const QRectF& frame)
{
    // A frame with neither width nor height leaves the control's geometry as it is.
    if (frame.isNull()) return;
    QRectF rect = frame;
    if (const auto* parent = qobject_cast<const View*>(control->parentWidget())) {
        const QRectF b = parent->bounds();
        rect.moveLeft(frame.x() - b.x());
        // An unflipped parent counts y up from its bottom, while Qt wants the top edge counted
        // down: with bounds 200 by 100 at the origin, the frame (10, 20, 50, 22) gets its top at
        // 100 − 20 − 22 = 58.
        rect.moveTop(parent->isFlipped() ? frame.y() - b.y() : b.y() + b.height() - frame.y() - frame.height());
    }
    control->setGeometry(rect.toAlignedRect());
}

} // namespace LightBorderedControls

// --- LightBorderedTextFieldCell --------------------------------------------------

void LightBorderedTextFieldCell::fillLightBackgroundInRect(const QRectF& frame)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    context->painter()->setRenderHint(QPainter::TextAntialiasing, true);
    Colors::setFill(Colors::whiteColor());
    BezierPath::fillRect(frame);
}

void LightBorderedTextFieldCell::drawLightBorderInRect(const QRectF& frame, bool focused)
{
    if (!GraphicsContext::current()) return;
    // Half a point of inset puts the one-point line exactly on the outermost point of the frame.
    // The ring, inset by 2 and 2 wide, covers points 1 to 3, so it meets the border without hiding
    // it.
    BezierPath border = BezierPath::bezierPathWithRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    border.setLineWidth(1);
    Colors::setStroke(Colors::colorWithCalibratedWhite(0.9, 1));
    border.stroke();
    if (focused) {
        BezierPath ring = BezierPath::bezierPathWithRoundedRect(frame.adjusted(2, 2, -2, -2), 2, 2);
        ring.setLineWidth(2);
        Colors::setStroke(LightBorderedControls::focusRingColor);
        ring.stroke();
    }
}

void LightBorderedTextFieldCell::drawWithFrame(const QRectF& bounds, const QString& string, const QFont& font)
{
    if (string.isEmpty()) return;
    StringDrawing::drawInRect(string, textRectForBounds(bounds), {{AttributeName::Font, font}});
}

// --- LightBorderedTextField ------------------------------------------------------

LightBorderedTextField::LightBorderedTextField(const QRectF& frame, QWidget* parent) : TextField(parent)
{
    LightBorderedControls::placeControl(this, frame);
    setStringValue(QString());
    setFrame(false);
    setReadOnly(false);
    setFont(Fonts::systemFontOfSize(0));
    // The field editor sits 3 points inside the frame.
    // (QLineEdit keeps 2 more points inside, as the field editor's line padding.)
    setTextMargins(3, 3, 3, 3);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LightBorderedTextField::drawRect(const QRectF& /*dirtyRect*/)
{
    LightBorderedTextFieldCell::fillLightBackgroundInRect(bounds());
    // With focus QLineEdit paints the text, so drawing it here as well would show it twice.
    if (!hasFocus()) LightBorderedTextFieldCell::drawWithFrame(bounds(), stringValue(), QLineEdit::font());
}

void LightBorderedTextField::paintEvent(QPaintEvent* event)
{
    LightBorderedControls::paintWith(this, [this] { drawRect(bounds()); });
    // While editing, the field editor shows the text (and caret and selection).
    if (hasFocus()) QLineEdit::paintEvent(event);
    // The border comes last so that the field editor's painting cannot cover it or the focus ring.
    LightBorderedControls::paintWith(this, [this] { LightBorderedTextFieldCell::drawLightBorderInRect(bounds(), hasFocus()); });
}

void LightBorderedTextField::focusInEvent(QFocusEvent* event)
{
    TextField::focusInEvent(event);
    QWidget::update();
}

void LightBorderedTextField::focusOutEvent(QFocusEvent* event)
{
    TextField::focusOutEvent(event);
    QWidget::update();
}

// --- LightBorderedPopUpButton ----------------------------------------------------

QRectF LightBorderedPopUpButtonCell::drawBorderAndBackgroundWithFrame(const QRectF& frame)
{
    if (!ClassRegistry::shared().classNamed(QStringLiteral("NSVisualEffectView"))) return frame;
    return {frame.x(), frame.y() - 1.5, frame.width() - 1, frame.height()};
}

LightBorderedPopUpButton::LightBorderedPopUpButton(const QRectF& frame, bool pullsDown, QWidget* parent)
    : PopUpButton(frame, pullsDown, parent)
{
    setBordered(false);
}

void LightBorderedPopUpButton::drawRect(const QRectF& dirtyRect)
{
    LightBorderedTextFieldCell::fillLightBackgroundInRect(bounds());
    PopUpButton::drawRect(dirtyRect);
    LightBorderedTextFieldCell::drawLightBorderInRect(bounds(), false);
}

// --- KeyViewRedirectView ---------------------------------------------------------

KeyViewRedirectView::KeyViewRedirectView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    // Tab reaches the view, a click does not.
    setFocusPolicy(Qt::TabFocus);
}

bool KeyViewRedirectView::becomeFirstResponder()
{
    if (QObject* target = redirectTarget_.data(); target && !redirectAction_.isEmpty()) {
        // The part before the first colon names the method, so "goNext:" calls goNext, which must
        // be invokable and take one QObject*.
        const QByteArray method = redirectAction_.section(QLatin1Char(':'), 0, 0).toUtf8();
        QMetaObject::invokeMethod(target, method.constData(), Qt::DirectConnection, Q_ARG(QObject*, this));
    }
    return false;
}

void KeyViewRedirectView::focusInEvent(QFocusEvent* event)
{
    View::focusInEvent(event);
    // The action runs synchronously and may delete this view, so the guard is tested before
    // hasFocus(). Focus is cleared only if the action left it here.
    QPointer<KeyViewRedirectView> guard(this);
    if (!becomeFirstResponder() && guard && hasFocus()) clearFocus();
}

#include "moc_LightBorderedControls.cpp"
