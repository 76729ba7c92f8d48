/*
 * Checks layer and view drawing helpers by calling their public methods, painting them into
 * in-memory images and reading single pixels back. The helpers at the top do the shared work:
 * renderLayer paints a layer into an image, pixelAt reads it with y counted upward, and savePng
 * keeps a copy to look at. Small recorder classes note callbacks, and the animator tests step time
 * forward with Testing::advance. The class registry and the animation flag are shared by the whole
 * process, so a test that changes one puts it back before it ends. Drawing checks mostly compare
 * light with dark or allow a margin, since exact pixels depend on fonts and antialiasing.
 */
#include "Classes/Foundation/BeveledSplitView.h"
#include "Classes/Foundation/BlurredBackgroundView.h"
#include "Classes/Foundation/CALayerBar.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/Foundation/FloatTargetAnimator.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/Foundation/MediaEditingUtilities.h"
#include "Classes/Foundation/ShadedTextLayer.h"
#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace Platform;

namespace LayerHelpersTest {

// Renders go to the test's folder, or to LAYER_HELPERS_PNG_DIR when set (to look at them).
void savePng(const QImage& image, const QString& name)
{
    // The test root is used only when the variable is unset. The result of the save below is not
    // looked at, so the pictures are an aid and no check rests on them.
    const QString dir = qEnvironmentVariable("LAYER_HELPERS_PNG_DIR", Testing::testRoot());
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Works by calling renderInContext directly, so it paints whether or not the layer is marked as
// needing display. With the default transparent background, alpha alone tells painted pixels from
// untouched ones.
QImage renderLayer(Layer* layer, const QSize& size, const QColor& background = Qt::transparent, bool flipped = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    {
        // The inner block ends the focus, and with it the drawing on the image, before the image
        // is returned.
        ImageFocus focus(image, flipped);
        layer->renderInContext(focus.context());
    }
    return image;
}

// The image pixel at a point of an unflipped (y up) space of the image's height.
QColor pixelAt(const QImage& image, int x, int y)
{
    // In an image 24 high, y 0 reads row 23 and y 23 reads row 0.
    return image.pixelColor(x, image.height() - 1 - y);
}

// Keeps the animator's value as it stood at each callback, so the size of the list is the number
// of ticks delivered. The method is found by name through the meta-object, hence Q_INVOKABLE;
// Q_OBJECT in a .cpp file also needs the .moc include at the end.
class Ticks : public QObject {
    Q_OBJECT
public:
    QList<float> values;
    Q_INVOKABLE void animatorTicked(FloatTargetAnimator* animator) { values << animator->currentValue(); }
};

// Stands for a document view that answers the backing change. It counts calls, so that a doubled
// call shows as well as a missing one.
class ScaleAwareView : public View {
    Q_OBJECT
public:
    int calls = 0;
    Q_INVOKABLE void viewDidChangeBackingProperties() { ++calls; }
};

// Registers a visual-effect class for the test's scope, or one that makes
// nothing (as on a system without it); the previous class comes back after.
class EffectClassScope {
public:
    explicit EffectClassScope(bool available)
    {
        // Looked up before registering, because the new class takes over the same name. Only the
        // kind of the previous class is remembered, not the pointer.
        const ClassObject* previous = ClassRegistry::shared().classNamed(name());
        previousMakesView_ = previous && dynamic_cast<const QObjectClass<VisualEffectView>*>(previous);
        if (available)
            ClassRegistry::shared().registerClass<QObjectClass<VisualEffectView>>(name(), QStringLiteral("NSView"));
        else
            ClassRegistry::shared().registerClass<ClassObject>(name(), QStringLiteral("NSView"));
    }
    // Registers a fresh class of the kind found at the start. If the name had no class before, a
    // plain ClassObject, which makes no view, stays registered under it.
    ~EffectClassScope()
    {
        if (previousMakesView_)
            ClassRegistry::shared().registerClass<QObjectClass<VisualEffectView>>(name(), QStringLiteral("NSView"));
        else
            ClassRegistry::shared().registerClass<ClassObject>(name(), QStringLiteral("NSView"));
    }
    static QString name() { return QStringLiteral("NSVisualEffectView"); }

private:
    bool previousMakesView_ = false;
};

} // namespace LayerHelpersTest


// MARK: - CALayerBar

TEST(CALayerBar, StartsDarkWithAFullSizeBackgroundLayer)
{
    CALayerBar bar(QRectF(0, 0, 200, 30));
    EXPECT_EQ(bar.style(), 1);
    EXPECT_FALSE(bar.hasBlackLineBelow());
    EXPECT_FALSE(bar.hasBlackLineAtRight());
    EXPECT_FALSE(bar.hasTopShadow());
    CALayerBarBackground* background = bar.backgroundLayer();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->layerBar(), &bar);
    EXPECT_EQ(background->superlayer(), bar.hostLayer());
    EXPECT_EQ(background->frame(), QRectF(0, 0, 200, 30));
    // Both size flags make the background follow the host, which the resize to 300 by 40 below
    // relies on.
    EXPECT_EQ(background->autoresizingMask(), unsigned(kCALayerWidthSizable | kCALayerHeightSizable));
    EXPECT_TRUE(background->needsDisplayOnBoundsChange());
    // A new background is already waiting to be drawn. Tests that watch for a redraw request have
    // to display it first.
    EXPECT_TRUE(background->needsDisplay());

    bar.setFrameSize(QSizeF(300, 40));
    EXPECT_EQ(background->frame(), QRectF(0, 0, 300, 40));
}

TEST(CALayerBar, SettersRedrawExceptTheTopShadow)
{
    // One setter, and whether calling it should mark the background for redrawing.
    struct Case {
        const char* name;
        std::function<void(CALayerBar&)> change;
        bool redraws;
    };
    const QList<Case> cases = {
        {"style", [](CALayerBar& b) { b.setStyle(2); }, true},
        {"line below", [](CALayerBar& b) { b.setHasBlackLineBelow(true); }, true},
        {"line at right", [](CALayerBar& b) { b.setHasBlackLineAtRight(true); }, true},
        {"top shadow", [](CALayerBar& b) { b.setHasTopShadow(true); }, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own bar, so a flag set by one case cannot affect the next.
        CALayerBar bar(QRectF(0, 0, 100, 20));
        // Clears the mark a new background starts with. Without this, needsDisplay would be true
        // whatever the setter did, and the cases that expect a redraw would prove nothing.
        bar.backgroundLayer()->displayIfNeeded();
        ASSERT_FALSE(bar.backgroundLayer()->needsDisplay());
        c.change(bar);
        EXPECT_EQ(bar.backgroundLayer()->needsDisplay(), c.redraws) << c.name;
    }
}

TEST(CALayerBar, PaintsEachStyleWithItsLines)
{
    const QSize size(120, 24);
    // Four images of 24 rows with three gaps of 4 between them: 96 + 12 = 108 rows. Image n starts
    // at row n × 28.
    QImage sheet(size.width(), size.height() * 4 + 12, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    QList<QImage> images;
    // The position in images is not always the style: indexes 0 to 2 match their style, but index
    // 3 holds style 7, the unknown one.
    for (qint64 style : {0, 1, 2, 7}) {
        CALayerBar bar(QRectF(QPointF(0, 0), QSizeF(size)));
        bar.setStyle(style);
        bar.setHasBlackLineBelow(true);
        bar.setHasBlackLineAtRight(true);
        const QImage image = LayerHelpersTest::renderLayer(bar.backgroundLayer(), size);
        images << image;
        sheetPainter.drawImage(0, int(images.size() - 1) * (size.height() + 4), image);
    }
    // Painting on the sheet has to end before the sheet is scaled and saved.
    sheetPainter.end();
    LayerHelpersTest::savePng(sheet.scaled(sheet.size() * 3), QStringLiteral("CALayerBar-styles"));

    // Shown by the view itself, as the window shows it.
    CALayerBar shown(QRectF(0, 0, 240, 28));
    // The style is left at its starting value 1, the dark one. Rows of the grabbed image count
    // from the top, so row 3 lies near the top edge and row 24 near the bottom of the 28.
    shown.setHasBlackLineBelow(true);
    shown.setHasTopShadow(true);
    const QImage grabbed = shown.grab().toImage();
    LayerHelpersTest::savePng(grabbed, QStringLiteral("CALayerBar-view"));
    EXPECT_GT(grabbed.pixelColor(120, 3).lightness(), grabbed.pixelColor(120, 24).lightness());

    // Style 0 and an unknown style: only the lines. The middle stays clear.
    for (int i : {0, 3}) {
        // Index 3 is style 7. Both images were drawn with the two lines switched on, so a clear
        // middle shows that no fill was painted.
        const QImage& image = images.at(i);
        EXPECT_EQ(LayerHelpersTest::pixelAt(image, 60, 12).alpha(), 0) << i;
        // The bottom line: black at 0.25 (one point, straddling y 0.5).
        const QColor bottom = LayerHelpersTest::pixelAt(image, 60, 0);
        // Any style but 0 goes through the bar gradient, whose own 0.3 line lies under it.
        EXPECT_NEAR(bottom.alphaF(), i == 0 ? 0.25 : 1 - 0.75 * 0.7, 0.05) << i;
        // For style 7 the two black coats add up: 0.75 × 0.7 = 0.525 of what is beneath still
        // shows, which leaves an alpha of 0.475 against 0.25 for style 0. The value is read apart
        // from the alpha, so it tests that the line is black however faint it is.
        EXPECT_LT(bottom.valueF(), 0.05) << i;
        // The right separator fades in from the top.
        EXPECT_LT(LayerHelpersTest::pixelAt(image, 119, 22).alpha(), LayerHelpersTest::pixelAt(image, 119, 3).alpha()) << i;
        EXPECT_GT(LayerHelpersTest::pixelAt(image, 119, 3).alpha(), 0) << i;
    }
    // Style 1 is dark and lighter at the top; style 2 grey and lighter than style 1.
    const QImage& dark = images.at(1);
    // Indexes 1 and 2 are also the style numbers here. Heights are y up, so y 20 of 24 is near the
    // top and y 3 near the bottom, above the line.
    const QImage& grey = images.at(2);
    EXPECT_EQ(LayerHelpersTest::pixelAt(dark, 60, 12).alpha(), 255);
    EXPECT_GT(LayerHelpersTest::pixelAt(dark, 60, 20).lightness(), LayerHelpersTest::pixelAt(dark, 60, 3).lightness());
    EXPECT_GT(LayerHelpersTest::pixelAt(grey, 60, 20).lightness(), LayerHelpersTest::pixelAt(grey, 60, 3).lightness());
    // The gap of 60 is asked for at the same height in both, so the shading within each bar cannot
    // account for it.
    EXPECT_GT(LayerHelpersTest::pixelAt(grey, 60, 8).lightness(), LayerHelpersTest::pixelAt(dark, 60, 8).lightness() + 60);

    // Rendered into a flipped context the bar still has its light side and
    // separator fade at the top and its line at the bottom.
    CALayerBar bar(QRectF(QPointF(0, 0), QSizeF(size)));
    // The style is not set: a new bar has style 1, and with both lines on it matches the bar
    // behind dark. That is what allows the whole images to be compared for equality below.
    bar.setHasBlackLineBelow(true);
    bar.setHasBlackLineAtRight(true);
    const QImage flipped = LayerHelpersTest::renderLayer(bar.backgroundLayer(), size, Qt::transparent, true);
    EXPECT_EQ(flipped, dark);
}

TEST(CALayerBar, TopShadowDarkensTheTopBandOnceRedrawn)
{
    // The two bars differ only in the shadow flag. The setter asks for no redraw, but renderLayer
    // paints the layer anyway, so the flag's effect is seen here.
    CALayerBar plain(QRectF(0, 0, 100, 40));
    plain.setStyle(2);
    CALayerBar shadowed(QRectF(0, 0, 100, 40));
    shadowed.setStyle(2);
    shadowed.setHasTopShadow(true);
    const QImage a = LayerHelpersTest::renderLayer(plain.backgroundLayer(), QSize(100, 40));
    const QImage b = LayerHelpersTest::renderLayer(shadowed.backgroundLayer(), QSize(100, 40));
    EXPECT_LT(LayerHelpersTest::pixelAt(b, 50, 39).lightness(), LayerHelpersTest::pixelAt(a, 50, 39).lightness() - 10); // the top band
    EXPECT_NEAR(LayerHelpersTest::pixelAt(b, 50, 10).lightness(), LayerHelpersTest::pixelAt(a, 50, 10).lightness(), 3); // below it, alike
}

TEST(CALayerBar, BarGradientWithoutBaseColourPaintsOnlyTheLinesAskedFor)
{
    // An invalid QColor means there is no base colour. The image starts transparent, so any fill
    // would show up as alpha in rows 5 and 9.
    QImage image(50, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        ImageFocus focus(image, /*flipped*/ true);
        NSGradientAdditions::fillRect(QRectF(0, 0, 50, 10), QColor(), 0.5, true, true, false);
    }
    // Flipped: the top line at y 0.5 is the image's first row.
    EXPECT_NEAR(image.pixelColor(25, 0).alphaF(), 0.3, 0.05);
    // Row 5 is the middle and row 9 the bottom edge: neither a fill nor a bottom line was painted.
    EXPECT_EQ(image.pixelColor(25, 5).alpha(), 0);
    EXPECT_EQ(image.pixelColor(25, 9).alpha(), 0);
}

// MARK: - ShadedTextLayer

TEST(ShadedTextLayer, DefaultsAndRequiredSize)
{
    Ref<ShadedTextLayer> layer = ShadedTextLayer::layer();
    EXPECT_EQ(layer->fromColor(), Colors::lightGrayColor());
    EXPECT_EQ(layer->toColor(), Colors::whiteColor());
    EXPECT_EQ(layer->font().pixelSize(), 24);
    EXPECT_TRUE(layer->font().bold());
    EXPECT_EQ(layer->shadowOpacity(), 1.0);
    EXPECT_EQ(layer->shadowRadius(), 2.0);
    EXPECT_EQ(layer->shadowOffset(), QSizeF(2, -2));
    EXPECT_EQ(layer->shadowColor(), QColor(Qt::black));
    // A new layer has a null string, and its required width is then 0 rather than some minimum.
    EXPECT_TRUE(layer->string().isNull());
    EXPECT_EQ(layer->requiredSize().width(), 0);

    layer->setString(QStringLiteral("Family"));
    const QSizeF one = layer->requiredSize();
    EXPECT_GT(one.width(), 40);
    EXPECT_GT(one.height(), 24);
    layer->setString(QStringLiteral("Family Family"));
    // The longer string is two copies of the first plus a space, so it has to be more than twice
    // as wide.
    EXPECT_GT(layer->requiredSize().width(), 2 * one.width());
}


TEST(ShadedTextLayer, FillsTheTextWithTheGradientAndNothingWithoutAString)
{
    Ref<ShadedTextLayer> layer = ShadedTextLayer::layer();
    layer->setBounds(QRectF(0, 0, 160, 50));
    layer->setShadowOpacity(0); // the fill alone
    // The string is still null at this point, so every pixel has to stay clear.
    const QImage empty = LayerHelpersTest::renderLayer(layer.get(), QSize(160, 50));
    bool anyInk = false;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 160; ++x)
            anyInk |= empty.pixelColor(x, y).alpha() != 0;
    EXPECT_FALSE(anyInk);

    // The letters are plain upright stems, so the column at x 2 runs through the first one from
    // foot to top and meets both ends of the gradient.
    layer->setString(QStringLiteral("IIII"));
    layer->setFromColor(QColor(0, 0, 255));
    layer->setToColor(QColor(255, 0, 0));
    const QImage image = LayerHelpersTest::renderLayer(layer.get(), QSize(160, 50));
    LayerHelpersTest::savePng(image, QStringLiteral("ShadedTextLayer-IIII"));
    // Find the ink's rows; the lowest is bluish, the highest reddish.
    int lowest = -1, highest = -1;
    // Goes upward from y 0: the first solid row is kept as lowest, and each later one overwrites
    // highest. The limit of 200 leaves out the soft antialiased edge rows.
    for (int y = 0; y < 50; ++y)
        if (LayerHelpersTest::pixelAt(image, 2, y).alpha() > 200) {
            if (lowest < 0) lowest = y;
            highest = y;
        }
    // Without ink both values stay -1 and the reads below would have no meaning, so the test stops
    // here.
    ASSERT_GE(lowest, 0);
    // Read one pixel inside each end, away from the edge. The from colour, blue, lies at the foot
    // and the to colour, red, at the top.
    EXPECT_GT(LayerHelpersTest::pixelAt(image, 2, lowest + 1).blue(), LayerHelpersTest::pixelAt(image, 2, lowest + 1).red());
    EXPECT_GT(LayerHelpersTest::pixelAt(image, 2, highest - 1).red(), LayerHelpersTest::pixelAt(image, 2, highest - 1).blue());
    // Centred vertically.
    EXPECT_NEAR((lowest + highest) / 2.0, 25, 2);

    // With the default colours and shadow, on a dark background, to look at.
    Ref<ShadedTextLayer> shown = ShadedTextLayer::layer();
    shown->setBounds(QRectF(0, 0, 220, 50));
    shown->setString(QStringLiteral("Family Tree"));
    LayerHelpersTest::savePng(LayerHelpersTest::renderLayer(shown.get(), QSize(220, 50), QColor(70, 90, 120)), QStringLiteral("ShadedTextLayer"));
}

// MARK: - ErrorBadgeLayer

TEST(ErrorBadgeLayer, BuildsTheSignAboveTheText)
{
    Ref<ErrorBadgeLayer> badge = ErrorBadgeLayer::initWithErrorString(QStringLiteral("No places with coordinates."));
    AdvancedTextLayer* text = badge->textLayer();
    EXPECT_EQ(badge->errorString(), QStringLiteral("No places with coordinates."));
    EXPECT_EQ(text->color(), QColor(Qt::black));
    EXPECT_EQ(text->font().pixelSize(), 14);
    EXPECT_EQ(text->alignment(), 1);
    EXPECT_EQ(text->textShadowOpacity(), 0);
    // The badge uses the whole part of the text height at a width of 300, so the expected values
    // are built from the same number.
    const double h = std::trunc(text->calculateMinimumRequiredHeightForWidth(300));
    EXPECT_GT(h, 0);
    // Across: 25 + 300 + 25 = 350. Upward: 25, the text h, a gap of 10, the sign's 100 and 15
    // above it, h + 150 in all. With h = 17 the text runs from 25 to 42, the sign from 52 to 152,
    // and the badge is 167 high.
    EXPECT_EQ(badge->bounds(), QRectF(0, 0, 350, h + 150));
    // All four margins may stretch and neither size may, so a resized host moves the badge without
    // changing its size.
    EXPECT_EQ(badge->autoresizingMask(),
              unsigned(kCALayerMinXMargin | kCALayerMaxXMargin | kCALayerMinYMargin | kCALayerMaxYMargin));
    ASSERT_EQ(badge->sublayers().size(), 2);
    // The sign has to be the first sublayer and the text the second. The cast gives null for
    // another kind of layer, and the next line then ends the test.
    auto* sign = dynamic_cast<ImageLayer*>(badge->sublayers().at(0).get());
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->image().isNull());
    EXPECT_EQ(sign->frame(), QRectF(25, h + 35, 300, 100));
    EXPECT_EQ(badge->sublayers().at(1).get(), text);
    EXPECT_EQ(text->frame(), QRectF(25, 25, 300, h));

    // A long text wraps: the badge grows by the text's height.
    Ref<ErrorBadgeLayer> red = ErrorBadgeLayer::initWithErrorString(QString(200, QLatin1Char('x')).replace(10, 1, u' '), Qt::red);
    // The text is ten letters, one space and 189 more letters, which cannot fit on one line of
    // 300.
    EXPECT_EQ(red->textLayer()->color(), QColor(Qt::red));
    EXPECT_GT(red->bounds().height(), badge->bounds().height());
}

TEST(ErrorBadgeLayer, PopsUpFittedIntoTheHostAndStaysUntilRemoved)
{
    // The flag is shared by all layers, so its old value is kept and put back below. It is off
    // here because an animation that completed at once would no longer be found under its key.
    const bool immediate = Layer::animationsCompleteImmediately();
    Layer::setAnimationsCompleteImmediately(false);

    Ref<Layer> host = Layer::layer();
    // The odd width makes the rounding visible. A badge 350 wide centred in 701.5 runs from 175.75
    // to 525.75; rounded outward that is 175 to 526, which is 351 wide.
    host->setBounds(QRectF(0, 0, 701.5, 400));
    host->setContentsScale(2);
    Ref<ErrorBadgeLayer> badge = ErrorBadgeLayer::showErrorBadgeWithString(QStringLiteral("Nothing to show."), Qt::darkRed, host.get());
    ASSERT_EQ(host->sublayers().size(), 1);
    EXPECT_EQ(host->sublayers().first().get(), badge.get());
    EXPECT_EQ(badge->textLayer()->color(), QColor(Qt::darkRed));
    ASSERT_NE(badge->animationForKey(QStringLiteral("popup")), nullptr);
    // The scale of 2 comes from the host. It has to reach the sublayers too, not just the badge.
    EXPECT_EQ(badge->contentsScale(), 2);
    for (const Ref<Layer>& sublayer : badge->sublayers())
        EXPECT_EQ(sublayer->contentsScale(), 2);

    // Computes the expected place from the badge's unfitted size: 350 by the text height plus the
    // fixed 150.
    const QRectF fitted = VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(host->bounds(), QSizeF(350, badge->textLayer()->frame().height() + 150));
    const QRectF frame = badge->frame();
    EXPECT_EQ(frame, ErrorBadgeLayerAdditions::integralRect(fitted));
    EXPECT_EQ(frame.x(), std::floor(frame.x()));
    EXPECT_GE(frame.width(), 350); // not enlarged
    EXPECT_LE(frame.width(), 351);
    EXPECT_NEAR(frame.center().x(), host->bounds().center().x(), 1);
    EXPECT_NEAR(frame.center().y(), host->bounds().center().y(), 1);

    // A small host shrinks the badge to fit.
    Ref<Layer> small = Layer::layer();
    // 175 is half of the badge's 350, so the width sets the scale, and the height has to come down
    // with it.
    small->setBounds(QRectF(0, 0, 175, 400));
    Ref<ErrorBadgeLayer> shrunk = ErrorBadgeLayer::showErrorBadgeWithString(QStringLiteral("Nothing."), small.get());
    EXPECT_EQ(shrunk->frame().width(), 175);
    EXPECT_LT(shrunk->frame().height(), shrunk->textLayer()->frame().height() + 150);

    Layer::setAnimationsCompleteImmediately(immediate);
    // The pop-up does not take the badge away by itself; it leaves the host only through this
    // call.
    badge->removeFromSuperlayer();
    EXPECT_TRUE(host->sublayers().isEmpty());
}

TEST(ErrorBadgeLayer, IntegralRectCoversTheRectangle)
{
    // The near edges round down and the far edges up: x 0.5 to 10.5 becomes 0 to 11, and y 1.2 to
    // 4.5 becomes 1 to 5, hence 11 by 4.
    EXPECT_EQ(ErrorBadgeLayerAdditions::integralRect(QRectF(0.5, 1.2, 10, 3.3)), QRectF(0, 1, 11, 4));
    // Negative edges round away from zero too: -0.5 to 0.5 becomes -1 to 1. Cutting off the
    // fraction would give 0 and lose the left part.
    EXPECT_EQ(ErrorBadgeLayerAdditions::integralRect(QRectF(-0.5, -0.5, 1, 1)), QRectF(-1, -1, 2, 2));
    // A rectangle with no width gives the null rectangle; its position and its height of 5 are
    // dropped.
    EXPECT_EQ(ErrorBadgeLayerAdditions::integralRect(QRectF(3, 3, 0, 5)), QRectF());
}

TEST(ErrorBadgeLayer, RendersLegibly)
{
    BaseCALayerNSView view(QRectF(0, 0, 420, 300));
    // A light ground, well above the limit of 150 used below, so only drawn ink is counted.
    view.hostLayer()->setBackgroundColor(QColor(235, 235, 235));
    ErrorBadgeLayer::showErrorBadgeWithString(QStringLiteral("The map cannot be shown: no place has coordinates."),
                                              view.hostLayer());
    const QImage image = view.grab().toImage();
    LayerHelpersTest::savePng(image, QStringLiteral("ErrorBadgeLayer"));
    // Ink of the sign (upper half) and the text (lower half).
    int signInk = 0, textInk = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The conditional picks one of the two counters itself, not a copy, so the increment
            // lands in it. Rows count from the top, so the smaller ones belong to the sign.
            if (c.lightness() < 150)
                (y < image.height() / 2 ? signInk : textInk)++;
        }
    EXPECT_GT(signInk, 100);
    EXPECT_GT(textInk, 50);
}

// MARK: - FloatTargetAnimator

TEST(FloatTargetAnimator, EasesTowardTheTargetTickByTickAndStops)
{
    FloatTargetAnimator animator;
    LayerHelpersTest::Ticks ticks;
    // The action is written with a trailing colon, and it reaches the recorder's animatorTicked
    // method, which takes the animator as its argument.
    animator.setTarget(&ticks, QStringLiteral("animatorTicked:"));
    // Each tick adds speed × (target − value) × seconds since the last tick, so steps shrink as
    // the value nears the target.
    animator.setSpeedMultiplicator(4);
    EXPECT_FALSE(animator.isRunning());
    animator.setTargetValue(10);
    EXPECT_TRUE(animator.isRunning());
    // No tick has come yet, so there is no time to measure from. That is why the first tick only
    // notes its date and leaves the value alone.
    EXPECT_FALSE(animator.lastFireDate().has_value());

    Testing::advance(0.05); // the first tick moves nothing
    ASSERT_EQ(ticks.values.size(), 1);
    EXPECT_FLOAT_EQ(animator.currentValue(), 0);
    ASSERT_TRUE(animator.lastFireDate().has_value());

    Testing::advance(0.05); // 4 × 10 × 0.05 = 2
    EXPECT_NEAR(animator.currentValue(), 2.0, 1e-4);
    Testing::advance(0.05); // + 4 × 8 × 0.05
    EXPECT_NEAR(animator.currentValue(), 3.6, 1e-4);

    // Time-based: a tick held back by a modal session covers all the time since the last one.
    animator.setSpeedMultiplicator(1);
    // Two moving ticks have passed, so the date is set and can be read. The value is 3.6 and the
    // distance left is 6.4.
    const double before = *animator.lastFireDate();
    ticks.values.clear();
    // Ticks are held while the modal session lasts. Time still passes, but the missed ticks are
    // not made up one by one afterwards.
    RunLoop::main().enterModal();
    Testing::advance(0.5);
    RunLoop::main().leaveModal();
    EXPECT_TRUE(ticks.values.isEmpty());
    Testing::advance(0); // the held-back tick, once
    ASSERT_EQ(ticks.values.size(), 1);
    // The time really covered is measured, not taken as exactly 0.5. For 0.5 seconds the value
    // would go from 3.6 to 3.6 + 3.2 = 6.8.
    const double elapsed = *animator.lastFireDate() - before;
    EXPECT_GT(elapsed, 0.45);
    EXPECT_NEAR(animator.currentValue(), 3.6 + 1 * 6.4 * elapsed, 1e-3);

    animator.setSpeedMultiplicator(4);
    ticks.values.clear();
    // At speed 4 a tick of 0.05 seconds leaves 0.8 of the distance, so the steps alone would only
    // creep toward 10. Reaching it exactly needs the snap at the end.
    Testing::advance(10);
    EXPECT_FALSE(animator.isRunning());
    EXPECT_EQ(animator.currentValue(), 10.0f); // snapped exactly
    ASSERT_FALSE(ticks.values.isEmpty());
    EXPECT_EQ(ticks.values.last(), 10.0f); // the final tick still calls back
    // Cleared at the end of a run, so the next run begins again with a tick that only notes the
    // time.
    EXPECT_FALSE(animator.lastFireDate().has_value());
    // Shows that no callback comes once the animator has stopped.
    const qsizetype count = ticks.values.size();
    Testing::advance(1);
    EXPECT_EQ(ticks.values.size(), count);

    // Back down, in the other direction.
    animator.setTargetValue(5);
    Testing::advance(10);
    EXPECT_EQ(animator.currentValue(), 5.0f);
    EXPECT_FALSE(animator.isRunning());
}

TEST(FloatTargetAnimator, OvershootSnapsToTheTarget)
{
    // The start value is also the target, so a new animator is at rest.
    FloatTargetAnimator animator(1.0f);
    EXPECT_EQ(animator.currentValue(), 1.0f);
    EXPECT_EQ(animator.targetValue(), 1.0f);
    animator.setTargetValue(1.0f); // already there: stays at rest
    EXPECT_FALSE(animator.isRunning());

    animator.setSpeedMultiplicator(30); // 30 × 0.05 = 1.5 of the distance
    animator.setTargetValue(-3.0f);
    // Two ticks: the first only notes the time. The second would move by 1.5 × -4 = -6, from 1 to
    // -5 and past -3, so the value is set to the target and the run ends.
    Testing::advance(0.1);
    EXPECT_EQ(animator.currentValue(), -3.0f);
    EXPECT_FALSE(animator.isRunning());
}

TEST(FloatTargetAnimator, ZeroSpeedRunsInPlaceUntilTheTargetIsTheValueOrStopped)
{
    // No speed is set here, so every step is 0 and the value never gets nearer. The animator keeps
    // running, because only reaching the target or stop() ends it.
    FloatTargetAnimator animator;
    animator.setTargetValue(3);
    Testing::advance(1);
    EXPECT_TRUE(animator.isRunning());
    EXPECT_EQ(animator.currentValue(), 0.0f);

    animator.setTargetValue(0); // equal to the current value: the next tick ends it
    // Setting the target to the current value does not itself end a run in progress; it takes a
    // tick to notice.
    Testing::advance(0.05);
    EXPECT_FALSE(animator.isRunning());
    EXPECT_EQ(animator.currentValue(), 0.0f);

    animator.setTargetValue(2);
    Testing::advance(0.2);
    ASSERT_TRUE(animator.isRunning());
    animator.stop();
    EXPECT_FALSE(animator.isRunning());
    EXPECT_FALSE(animator.lastFireDate().has_value());
    Testing::advance(1);
    EXPECT_EQ(animator.currentValue(), 0.0f);
}

TEST(FloatTargetAnimator, CallsBackOnlyATargetThatAnswersAndSurvivesItsDestruction)
{
    // Declared outside the block so that it outlives the animator and can show that nothing calls
    // it afterwards.
    LayerHelpersTest::Ticks ticks;
    {
        FloatTargetAnimator animator;
        animator.setSpeedMultiplicator(1);
        // An action the target lacks is passed over quietly, and the animation goes on without
        // callbacks.
        animator.setTarget(&ticks, QStringLiteral("noSuchAction:"));
        animator.setTargetValue(1);
        // Four ticks, of which three move the value: 1 − 0.95³ is about 0.14. The run is far from
        // over, so the action set next still gets a tick.
        Testing::advance(0.2);
        EXPECT_TRUE(ticks.values.isEmpty());
        animator.setTarget(&ticks, QStringLiteral("animatorTicked:"));
        Testing::advance(0.05);
        EXPECT_EQ(ticks.values.size(), 1);
    }
    Testing::advance(1); // the destroyed animator's timer is gone
    EXPECT_EQ(ticks.values.size(), 1);

    // Held by a unique_ptr so that it can be destroyed while the animator is running and before
    // its first tick.
    auto target = std::make_unique<LayerHelpersTest::Ticks>();
    FloatTargetAnimator animator;
    animator.setSpeedMultiplicator(1);
    animator.setTarget(target.get(), QStringLiteral("animatorTicked:"));
    animator.setTargetValue(1);
    target.reset(); // held weakly
    Testing::advance(0.2);
    // The value still moves although there is nobody left to tell.
    EXPECT_GT(animator.currentValue(), 0.0f);
}

// MARK: - BlurredBackgroundView

TEST(BlurredBackgroundView, DrivesTheEffectViewByModeAndState)
{
    // Set up before the view, so that the view finds the class, and torn down after it, since
    // locals are destroyed in reverse order.
    LayerHelpersTest::EffectClassScope scope(true);
    BlurredBackgroundView view(QRectF(0, 0, 200, 100));
    auto* effect = qobject_cast<VisualEffectView*>(view.backgroundView());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->superview(), &view);
    EXPECT_EQ(effect->frame(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(effect->autoresizingMask(), quint64(ViewWidthSizable | ViewHeightSizable));
    EXPECT_EQ(view.mode(), 1);
    EXPECT_EQ(view.state(), 0);
    EXPECT_EQ(effect->material(), 1);

    struct Step {
        qint64 mode, state;
        qint64 material, effectState;
    };
    effect->setState(2); // a value of its own, to see what the view passes on
    // The steps build on each other, so their order matters. Mode 0 gives material 3 and mode 1
    // material 1. The first step sets the state 0 it already has, so the effect keeps its 2; the
    // last sets 0 after 7, a real change, and the effect gets it.
    const QList<Step> steps = {
        {0, 0, 3, 2},  // state unchanged: not passed on
        {1, 1, 1, 1},
        {5, 7, 1, 1},  // other values are only stored
        {0, 0, 3, 0},
    };
    for (const Step& s : steps) {
        view.setMode(s.mode);
        view.setState(s.state);
        EXPECT_EQ(view.mode(), s.mode);
        EXPECT_EQ(view.state(), s.state);
        EXPECT_EQ(effect->material(), s.material) << s.mode;
        EXPECT_EQ(effect->state(), s.effectState) << s.state;
    }

    view.setFrameSize(QSizeF(300, 50));
    EXPECT_EQ(effect->frame(), QRectF(0, 0, 300, 50));
}

TEST(BlurredBackgroundView, PaintsWhiteWithoutTheEffectClass)
{
    // Registers a class under the name that makes no view, so the lookup succeeds but no effect
    // view comes of it.
    LayerHelpersTest::EffectClassScope scope(false);
    View root(QRectF(0, 0, 120, 60));
    // A red ground tells the white painted by the view from anything showing through it.
    root.setAutoFillBackground(true);
    QPalette palette = root.palette();
    palette.setColor(QPalette::Window, Qt::red);
    root.setPalette(palette);
    auto* view = new BlurredBackgroundView(QRectF(10, 10, 100, 40));
    root.addSubview(view);
    EXPECT_EQ(view->backgroundView(), nullptr);
    EXPECT_TRUE(view->subviews().isEmpty());
    // With no effect view to drive, the setters still store their values.
    view->setMode(0);
    view->setState(1);
    EXPECT_EQ(view->mode(), 0);
    EXPECT_EQ(view->state(), 1);
    const QImage image = root.grab().toImage();
    // The view covers x 10 to 110 and y 10 to 50, so (60, 30) is its centre and (5, 5) lies on the
    // root outside it.
    EXPECT_EQ(image.pixelColor(60, 30), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
}

TEST(BlurredBackgroundView, BlursWhatLiesBeneath)
{
    LayerHelpersTest::EffectClassScope scope(true);
    View root(QRectF(0, 0, 240, 120));
    // Stripes beneath the right half, covered by the blurred view.
    class Stripes : public View {
    public:
        using View::View;
        void drawRect(const QRectF&) override
        {
            // Stripes are 16 wide. Those starting at a multiple of 32 are yellow and those between
            // are blue: yellow at 0, blue at 16, yellow at 32.
            for (int x = 0; x < 240; x += 16) {
                Colors::setFill(x % 32 ? QColor(30, 60, 160) : QColor(250, 200, 40));
                BezierPath::fillRect(QRectF(x, 0, 16, 120));
            }
        }
    };
    root.addSubview(new Stripes(QRectF(0, 0, 240, 120)));
    // Added after the stripes and so above them. It covers only the right half, which leaves the
    // left half crisp for comparison.
    auto* blurred = new BlurredBackgroundView(QRectF(120, 0, 120, 120));
    root.addSubview(blurred);
    blurred->setState(1); // always active, with no key window here
    const QImage image = root.grab().toImage();
    LayerHelpersTest::savePng(image, QStringLiteral("BlurredBackgroundView"));
    // Left: crisp stripes. Right: blurred and lightened, so neighbouring stripes come close.
    const int leftContrast = std::abs(image.pixelColor(8, 60).blue() - image.pixelColor(24, 60).blue());
    // As on the left, both points are stripe centres: 200 in the yellow stripe from 192, 216 in
    // the blue one from 208. Unblurred, their blue parts are 40 and 160, a contrast of 120.
    const int rightContrast = std::abs(image.pixelColor(200, 60).blue() - image.pixelColor(216, 60).blue());
    EXPECT_GT(leftContrast, 80);
    EXPECT_LT(rightContrast, leftContrast / 3);
    // The point lies over a blue stripe with a lightness of 95, and the yellow has only 145, so
    // 180 cannot come from mixing the stripes alone.
    EXPECT_GT(image.pixelColor(180, 60).lightness(), 180);
}

// MARK: - BeveledSplitView

TEST(BeveledSplitView, LaysOutPanesAroundSixPointDividers)
{
    // 306 is 100 + 6 + 200, so both panes keep their widths and only the right one is moved, to
    // 106.
    BeveledSplitView split(QRectF(0, 0, 306, 100));
    EXPECT_EQ(split.dividerThickness(), 6.0);
    auto* left = new View(QRectF(0, 0, 100, 100));
    auto* right = new View(QRectF(0, 0, 200, 100));
    split.addSubview(left);
    split.addSubview(right);
    split.adjustSubviews();
    EXPECT_EQ(left->frame(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(right->frame(), QRectF(106, 0, 200, 100));
    EXPECT_EQ(split.dividerRect(0), QRectF(100, 0, 6, 100));
    // Two panes have one divider; the index after the last gives an empty rectangle.
    EXPECT_EQ(split.dividerRect(1), QRectF());

    split.setPositionOfDivider(150, 0);
    EXPECT_EQ(left->frame(), QRectF(0, 0, 150, 100));
    EXPECT_EQ(right->frame(), QRectF(156, 0, 150, 100));
    split.setPositionOfDivider(1000, 0); // held within the neighbours
    // The furthest position is 306 − 6 = 300: the divider stays inside the view and the right pane
    // shrinks to 0, not below.
    EXPECT_EQ(left->frame().width(), 300);
    EXPECT_EQ(right->frame().width(), 0);

    // With the panes stacked, the divider runs across: its thickness becomes the height and it
    // takes the full width of 306.
    split.setVertical(false);
    EXPECT_EQ(split.dividerRect(0).height(), 6);
    EXPECT_EQ(split.dividerRect(0).width(), 306);
}

TEST(BeveledSplitView, DrawsTheBevelAndEightDotsEvenOutsideAShortDivider)
{
    BeveledSplitView split(QRectF(0, 0, 100, 100));
    // Sets the direction before each drawing, so no call depends on the one before. The picture is
    // taken through the focus, which is still alive at the return.
    const auto drawDivider = [&](bool vertical, const QRectF& rect, bool flipped) {
        split.setVertical(vertical);
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 200, 255));
        ImageFocus focus(image, flipped);
        split.drawDividerInRect(rect);
        return focus.image();
    };
    // Vertical split: a tall divider at x 40, dots centred on its height.
    const QImage tall = drawDivider(true, QRectF(40, 0, 6, 100), true);
    LayerHelpersTest::savePng(tall.scaled(400, 400), QStringLiteral("BeveledSplitView-divider"));
    EXPECT_GT(tall.pixelColor(41, 20).lightness(), tall.pixelColor(44, 20).lightness()); // white to grey, left to right
    for (int i = 0; i <= 28; i += 4) {
        // Eight dots, 4 apart, start 16 before the middle of the divider: p runs from 34 to 62.
        const int p = int(i + 100 / 2.0 - 16);
        // The bevel alone is lighter at x 42 than at x 44, so a darker x 42 in this row has to be
        // the dot.
        EXPECT_LT(tall.pixelColor(42, p - 2).lightness(), tall.pixelColor(44, p - 2).lightness() - 20) << i;
    }
    // The edge lines: top and bottom of the rectangle.
    EXPECT_LT(tall.pixelColor(42, 0).lightness(), tall.pixelColor(42, 20).lightness() - 30);

    // A horizontal divider only 20 wide: p runs from -6 to 22, beyond its ends.
    const QImage shortOne = drawDivider(false, QRectF(0, 40, 20, 6), true);
    int dots = 0;
    for (int i = 0; i <= 28; i += 4) {
        // The same sum with a length of 20: p is -6, -2, 2, 6, 10, 14, 18 and 22.
        const int p = int(i + 20 / 2.0 - 16);
        // The range check comes first, so that no pixel outside the image is read for -6 and -2.
        if (p >= 0 && p < 100 && shortOne.pixelColor(p, 42).lightness() < QColor(200, 200, 255).lightness() - 20)
            ++dots;
    }
    EXPECT_EQ(dots, 6); // the two at -6 and -2 fall off the image; 22 lies outside the divider yet is drawn
}

// MARK: - LayerAwareScrollView

TEST(LayerAwareScrollView, PassesBackingChangesToADocumentViewThatAnswers)
{
    LayerAwareScrollView scroll(QRectF(0, 0, 100, 100));
    scroll.viewDidChangeBackingProperties(); // no document view: nothing happens
    auto* document = new LayerHelpersTest::ScaleAwareView;
    document->setFrame(QRectF(0, 0, 300, 300));
    scroll.setDocumentView(document);
    scroll.viewDidChangeBackingProperties();
    // Exactly one: the change is passed on once, and setting the document view did not send one
    // itself.
    EXPECT_EQ(document->calls, 1);

    scroll.setDocumentView(new View(QRectF(0, 0, 50, 50))); // does not answer: not called, no failure
    scroll.viewDidChangeBackingProperties();
    // The log has to be empty for the whole test, so neither the call with no document view nor
    // the one to a plain view left a message.
    EXPECT_TRUE(Testing::capturedLog().isEmpty()) << qPrintable(Testing::capturedLog().join(u'\n'));
}

// MARK: - MediaEditingUtilities

TEST(MediaEditingUtilities, DrawsAShadowedHandleWithADarkCentre)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(120, 160, 200));
    {
        // Not flipped, so the handle's coordinates are the same y up ones that pixelAt reads.
        ImageFocus focus(image);
        MediaEditingUtilities::drawHandleAtPoint(QPointF(20, 20));
        // Later drawing is not shadowed.
        Colors::setFill(Qt::red);
        BezierPath::fillRect(QRectF(2, 30, 6, 6));
    }
    LayerHelpersTest::savePng(image.scaled(160, 160), QStringLiteral("MediaEditingUtilities-handle"));
    const QColor background(120, 160, 200);
    EXPECT_LT(LayerHelpersTest::pixelAt(image, 20, 20).lightness(), 60);                                  // the dot
    // The disc is tested 4 above its centre, clear of the dot, and then 5 below it, where it has
    // to be darker.
    EXPECT_GT(LayerHelpersTest::pixelAt(image, 20, 24).lightness(), 200);                                 // the disc, upper part white
    EXPECT_GT(LayerHelpersTest::pixelAt(image, 20, 24).lightness(), LayerHelpersTest::pixelAt(image, 20, 15).lightness());       // shaded toward the bottom
    // This point is 7 right of and 8 below the centre; the next is its mirror image, 7 left and 8
    // above. Together they show that the shadow falls to one side.
    EXPECT_LT(LayerHelpersTest::pixelAt(image, 27, 12).lightness(), background.lightness() - 10);         // shadow below right
    EXPECT_EQ(LayerHelpersTest::pixelAt(image, 13, 28), background);                                      // none above left
    EXPECT_EQ(LayerHelpersTest::pixelAt(image, 9, 29), background);                                       // nor under the red square
}

#include "LayerHelpersTest.moc"
