/*
 * Builds the optional button once in the constructor and paints the picture and the text at each
 * draw, from rectangles worked out from the current bounds. The text comes from placeholderText(),
 * which is asked at each draw, so a changed text needs only a redraw.
 */
#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"

#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Shadow.h"

using namespace Platform;

BaseEditSheetViewPlaceholderView::BaseEditSheetViewPlaceholderView(QObject* buttonTarget, const QString& buttonAction,
                                                                   const QString& buttonText)
    : View(QRectF(0, 0, 400, 400))
{
    // A null text leaves button() null; an empty but non-null text still makes a button.
    if (buttonText.isNull()) return;
    auto* button = new Button(QRectF(0, 0, 100, 26));
    button->setBezelStyle(BezelStyle::Recessed);
    button->setFont(Fonts::boldSystemFontOfSize(12));
    button->setTitle(buttonText);
    button->sizeToFit();
    button->setTarget(buttonTarget);
    button->setAction(buttonAction);
    button->setAutoresizingMask(ViewMinXMargin | ViewMaxXMargin);
    // The fitted size depends on font and title, so both are set before sizeToFit(). The button is
    // then widened by 32 and centred in the 400 × 30 band: a fitted width of 80 becomes 112,
    // starting at x = 144.
    const QRectF fitted = button->frame();
    button->setFrame(Drawing::integralRect(VLDrawing_GeometryHelper::centerRect(
        QRectF(fitted.x(), fitted.y(), fitted.width() + 32, fitted.height()), QRectF(0, 0, 400, 30))));
    button_ = button;
    addSubview(button);
}

BaseEditSheetViewPlaceholderView::~BaseEditSheetViewPlaceholderView() = default;

QRectF BaseEditSheetViewPlaceholderView::pictureRectInBounds(const QRectF& b, const QSizeF& pictureSize)
{
    // 30 is kept for the button and 80 for the text: in 400 × 400 the picture gets y 30 to 320.
    return VLDrawing_GeometryHelper::fittedRectInBounds(QRectF(b.x(), b.y() + 30, b.width(), b.height() - 110),
                                                        pictureSize);
}

QRectF BaseEditSheetViewPlaceholderView::textRectInBounds(const QRectF& b)
{
    return QRectF(b.x(), b.height() - 80, b.width(), 80);
}

void BaseEditSheetViewPlaceholderView::drawRect(const QRectF& /*dirtyRect*/)
{
    const QRectF b = bounds();
    const QImage picture = VLDrawing_ImagesHelper::imageNamed(QStringLiteral("NoPersonPresentImage"));
    Images::drawInRect(picture, pictureRectInBounds(b, picture.size()), QRectF(), CompositingOperation::SourceOver, 1);

    // Set after the picture is drawn, so that only the text has the shadow, and cleared at the end
    // so that later drawing has none.
    Shadow shadow;
    shadow.setShadowColor(Colors::whiteColor());
    shadow.setShadowBlurRadius(1);
    shadow.setShadowOffset(QSizeF(0, -1));
    shadow.set();
    const QString text = placeholderText();
    if (!text.isNull())
        VLDrawing_StringDrawingHelper::drawString(text, textRectInBounds(b), Fonts::boldSystemFontOfSize(14),
                                                  Colors::colorWithCalibratedWhite(0, 0.75), 1, 0);
    Shadow::clear();
}

#include "moc_BaseEditSheetViewPlaceholderView.cpp"
