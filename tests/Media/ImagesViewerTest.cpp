/*
 * Drives an ImagesViewer in a real window and checks its row layout, image loading, input
 * handling, drawing and drag and drop. A PictureSource plays the data source: tests set its
 * answers beforehand and read its record lists afterwards, while the fixture supplies the window,
 * hand-made events and a rendered image to sample. Loading is spread over time, so a test that
 * needs pictures moves time on with Testing::advance after setting the count, and one that needs
 * drawn state also calls render. Most expected numbers follow from the 400 × 250 viewer: pictures
 * 200 wide in layers 400 high, whose middle line lies at y = 30.
 */
#include "Classes/Media/ImagesViewer.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/DragAndDrop.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QVector3D>
#include <QWheelEvent>

#include <cmath>
#include <map>
#include <memory>

using namespace Platform;

namespace ImagesViewerTestDetail {

// The QImage constructor leaves its pixels uninitialised, so the fill is what makes every pixel a
// known colour that tests can compare exactly.
QImage filled(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A data source with pictures of one colour each; it records what it is asked.
class PictureSource : public ImagesViewerProtocol {
public:
    // Keyed by picture index. Entries stay until a test removes or overwrites them, so filling a
    // smaller count later leaves the higher indexes in place.
    QMap<int, QImage> images;       // missing: the picture cannot be read (null)
    // When false, the label request is answered with nullopt, which is different from answering
    // with a text.
    bool answersLabels = true;
    QImage placeholder;
    Ref<Layer> splash;
    bool handlesDoubleClick = true;
    // Not owned. The tests keep the menu in a local unique_ptr, and the QPointer turns null when
    // that menu is destroyed, so no dangling pointer is handed out.
    QPointer<Menu> menu;
    // Empty unless a test fills it, so by default the viewer has no types to register for drops.
    QStringList dropTypes;
    bool acceptDrops = true;
    bool takesDrops = true;

    // The lists below grow in call order and are not reset by the viewer, so a test clears them
    // before the phase it wants to measure.
    QList<int> askedImages;
    QList<int> doubleClicked;
    QList<int> menuAskedFor;
    QList<QStringList> validated;
    QList<QStringList> dropped;

    QImage imageForIndex(int index) override
    {
        // Recorded before the lookup, so a request for a missing picture counts as well.
        // QMap::value returns a null QImage for a missing key and does not insert one.
        askedImages << index;
        return images.value(index);
    }
    std::optional<QString> labelForImageAtIndex(int index) override
    {
        if (!answersLabels) return std::nullopt;
        // A negative index is what the viewer passes when it has no pictures, since its front
        // index is then -1.
        return index < 0 ? QStringLiteral("No media") : QStringLiteral("Picture %1").arg(index);
    }
    QImage placeholderImageForIndex(int index) override
    {
        Q_UNUSED(index);
        return placeholder;
    }
    Ref<Layer> noImagesPresentSplashLayer() override { return splash; }
    bool imageAtIndexDoubleClicked(int index) override
    {
        if (!handlesDoubleClick) return false;
        doubleClicked << index;
        return true;
    }
    Menu* menuForImageAtIndex(int index) override
    {
        menuAskedFor << index;
        return menu.data();
    }
    QStringList fileTypesForDragDropOnImagesViewer(ImagesViewer*) override { return dropTypes; }
    bool areFilesNamesValidForDrop(const QStringList& paths, ImagesViewer*) override
    {
        // Recorded whatever the answer is, so a test can tell a refused drop from one that was
        // never offered.
        validated << paths;
        return acceptDrops;
    }
    bool filesNamesDropped(const QStringList& paths, ImagesViewer*) override
    {
        // A refusal returns before recording, so the dropped list holds only the drops that were
        // taken.
        if (!takesDrops) return false;
        dropped << paths;
        return true;
    }

    void fill(int count)
    {
        // Hues are 36 degrees apart, so ten pictures get ten different colours and the eleventh
        // repeats the first. The 4:3 size makes a picture fill the 200 width and only 150 of the
        // 200 height.
        for (int i = 0; i < count; ++i) images[i] = filled(QSize(120, 90), QColor::fromHsv((i * 36) % 360, 200, 220));
    }
};

// The viewer, 400 × 250, in a shown window, fed by a PictureSource.
class ImagesViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The content view and the viewer both start at the origin and have the size of the
        // window, so viewer and window coordinates are the same. The event and conversion helpers
        // rely on this.
        window = std::make_unique<Window>(QSizeF(400, 250));
        content = new View(QRectF(0, 0, 400, 250));
        window->setContentView(content);
        viewer = new ImagesViewer(QRectF(0, 0, 400, 250));
        content->addSubview(viewer);
        viewer->setDataSource(&source);
        window->makeKeyAndOrderFront();
    }
    void TearDown() override
    {
        // The chooser is static and a test's lambda captures its locals by reference, so it must
        // not outlive the test.
        Menu::setChooserForTesting({});
        // One test deletes the viewer itself; the QPointer is then null and there is nothing to
        // detach.
        if (viewer) viewer->setDataSource(nullptr);
    }

    // The order matters: the images must exist before time passes, and the front index is clamped
    // against the count, so the count goes first.
    void show(int count, int front = 0)
    {
        source.fill(count);
        viewer->setNumberOfPictures(count);
        viewer->setFrontPictureIndex(front);
    }
    // Borrowed pointer, and the index must be below the layer count. Setting the count builds new
    // layers, so fetch the picture again afterwards instead of keeping the old pointer.
    ImagesViewerPictureLayer* picture(int index) const { return viewer->pictureLayers().at(index).get(); }
    QList<int> indexesOf(const QList<ImagesViewerPictureLayer*>& layers) const
    {
        QList<int> result;
        for (ImagesViewerPictureLayer* layer : layers) result << layer->index();
        return result;
    }
    // A point of a picture's own space in the viewer's (and the window's) space.
    QPointF inViewer(ImagesViewerPictureLayer* layer, const QPointF& point) const
    {
        return layer->convertPointToLayer(point, nullptr);
    }
    Event mouse(EventType type, const QPointF& point, qint64 clicks = 1) const
    {
        return Event::mouseEvent(type, point, 0, 1.0, window.get(), clicks);
    }
    // Calls the viewer's handlers directly, without going through the window, so even the arrow
    // buttons are reached through the viewer's own hit handling.
    void click(const QPointF& point, qint64 clicks = 1)
    {
        viewer->mouseDown(mouse(EventType::LeftMouseDown, point, clicks));
        viewer->mouseUp(mouse(EventType::LeftMouseUp, point, clicks));
    }
    // Answers whether the viewer kept the event (false: passed on to the enclosing view).
    bool wheel(const QPoint& angleDelta)
    {
        // An angle delta of 120 is one notch of an ordinary wheel. sendEvent delivers
        // synchronously, so the accepted flag is final when the call returns.
        QWheelEvent event(QPointF(200, 125), viewer->mapToGlobal(QPointF(200, 125)), QPoint(), angleDelta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer, &event);
        return event.isAccepted();
    }
    QImage render() { return viewer->cacheDisplayInRect(viewer->bounds()); }
    // The colour at a point of the viewer's space (y up).
    QColor colorAt(const QImage& image, const QPointF& point) const
    {
        // QImage counts rows from the top while the viewer's y points up. In the 250-high image, y
        // = 80 is row 250 - 1 - 80 = 169.
        return image.pixelColor(int(point.x()), int(image.height() - 1 - point.y()));
    }

    // Declared before the window because members are destroyed in reverse order: the data source
    // is still alive while the window goes away.
    PictureSource source;
    std::unique_ptr<Window> window;
    View* content = nullptr;
    // A QPointer because the viewer can be deleted during a test; it then reads as null in
    // TearDown.
    QPointer<ImagesViewer> viewer;
};

} // namespace ImagesViewerTestDetail

using namespace ImagesViewerTestDetail;

TEST_F(ImagesViewerTest, StartsWithoutPicturesUntilTheCountIsSet)
{
    // -1 marks a count that was never set, as opposed to 0, which is an empty row.
    EXPECT_EQ(viewer->numberOfPictures(), -1);
    EXPECT_TRUE(viewer->pictureLayers().isEmpty());
    EXPECT_EQ(viewer->picturesContainerLayer()->frame(), QRectF(0, 0, 400, 250));
    EXPECT_EQ(viewer->labelLayer()->frame(), QRectF(28, 4, 344, 20));
    EXPECT_EQ(viewer->backButton()->frame(), QRectF(4, 4, 24, 24));
    EXPECT_EQ(viewer->forwardButton()->frame(), QRectF(372, 4, 24, 24));
    EXPECT_EQ(viewer->forwardButton()->zPosition(), 1000);
}

// Nibs make the viewer by class name; it starts as built in code.
TEST_F(ImagesViewerTest, IsMadeByName)
{
    // The registry can only make classes it has been told about, so registration comes before the
    // lookup by name.
    registerClassesMediaClasses();
    std::unique_ptr<QObject> made(ClassRegistry::shared().createQObject(QStringLiteral("ImagesViewer")));
    auto* named = qobject_cast<ImagesViewer*>(made.get());
    // qobject_cast gives null for a missing or differently typed object, and the assertion ends
    // the test before the pointer is used.
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->numberOfPictures(), -1);
    EXPECT_EQ(named->labelLayer()->superlayer(), named->hostLayer());
}

// Every count rebuilds the layers: one per picture, all in the container,
// each delegating to the viewer; images loaded before are dropped.
TEST_F(ImagesViewerTest, EachCountRebuildsOneLayerPerPicture)
{
    show(3);
    // Three pictures at one request per tenth of a second need 0.3 s, so after one second the
    // first image is surely loaded and the rebuild below has something to drop.
    Testing::advance(1);
    ASSERT_FALSE(picture(0)->needsToQueryImage());
    // The negative count is kept as the viewer's value but gives no layers, hence the max with 0.
    // No time passes inside the loop, so new layers must all still be waiting for their image.
    for (int count : {5, 0, -2, 1}) {
        SCOPED_TRACE(count);
        viewer->setNumberOfPictures(count);
        EXPECT_EQ(viewer->numberOfPictures(), count);
        ASSERT_EQ(viewer->pictureLayers().size(), std::max(0, count));
        for (const auto& layer : viewer->pictureLayers()) {
            EXPECT_EQ(layer->superlayer(), viewer->picturesContainerLayer());
            EXPECT_EQ(layer->delegate(), viewer.data());
            EXPECT_EQ(layer->imagesViewer(), viewer.data());
            EXPECT_TRUE(layer->needsToQueryImage());
        }
    }
    // The last count was 1, so a single sublayer shows that the layers of the earlier counts have
    // left the container.
    EXPECT_EQ(viewer->picturesContainerLayer()->sublayers().size(), 1);
}

// Ten pictures in a 250-point-high viewer: pictures are 200 wide (400 high with
// the reflection), the front one takes a full step, the others a fifth.
TEST_F(ImagesViewerTest, LaysOutTheRowForTheFrontPicture)
{
    show(10);
    struct Case {
        int front;
        int index;
        double x;
        double z;
        double white;
        int side; // -1 left of the front, 0 the front, 1 right of it
    };
    // A side picture takes 40 points and the front one 200, and x is the middle of that space.
    // With front 3, pictures 0 to 2 stand at 20, 60 and 100, the front at 3 × 40 + 100 = 220 and
    // picture 4 at 320 + 20 = 340. For side pictures z is -30 plus the distance to the front, and
    // white is a tenth per place up to 0.5: picture 9 seen from front 0 has z = -21 and white 0.5.
    const Case cases[] = {
        {0, 0, 100, 0, 0, 0},      {0, 1, 220, -29, 0.1, 1},  {0, 2, 260, -28, 0.2, 1}, {0, 5, 380, -25, 0.5, 1},
        {0, 6, 420, -24, 0.5, 1},  {0, 9, 540, -21, 0.5, 1},  {3, 0, 20, -27, 0.3, -1}, {3, 2, 100, -29, 0.1, -1},
        {3, 3, 220, 0, 0, 0},      {3, 4, 340, -29, 0.1, 1},  {9, 9, 460, 0, 0, 0},     {9, 0, 20, -21, 0.5, -1},
    };
    const double sinA = std::sin(1.2);
    const double cosA = std::cos(1.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.front << " picture " << c.index);
        viewer->setFrontPictureIndex(c.front);
        ImagesViewerPictureLayer* layer = picture(c.index);
        EXPECT_EQ(layer->bounds(), QRectF(0, 0, 200, 400));
        EXPECT_EQ(layer->position(), QPointF(c.x, 30)); // 125 - 200 / 2.1, rounded
        EXPECT_EQ(layer->zPosition(), c.z);
        EXPECT_NEAR(layer->whitePointAdjustment(), c.white, 1e-9);
        if (c.side == 0) {
            EXPECT_TRUE(layer->transform().isIdentity());
            continue;
        }
        // The layer's own centre: pushed 40 outwards along x, scaled by 0.8,
        // turned about the y axis so that its outer edge comes forward, and
        // seen with a perspective of 1/1000.
        const QVector3D centre = layer->transform().map(QVector3D(0, 0, 0));
        // With the angle of 1.2 radians, depth is 32 × 0.932 = 29.8 and w is 0.970. The
        // perspective divide then turns the sideways push of 32 × 0.362 = 11.6 into about 11.95.
        // QMatrix4x4::map already divides by w, so the expected values must do so too.
        const double depth = 0.8 * 40 * sinA;
        const double w = 1 - 0.001 * depth;
        EXPECT_NEAR(centre.x(), 0.8 * 40 * c.side * cosA / w, 1e-3);
        EXPECT_NEAR(centre.y(), 0, 1e-6);
        EXPECT_NEAR(centre.z(), depth / w, 1e-3);
        // Seen in the viewer, the outer top corner stands higher than the inner
        // one, and the picture is far narrower than the front one.
        const QPointF inner = inViewer(layer, QPointF(c.side > 0 ? 0 : 200, 400));
        // The outer edge is the one away from the front picture: x = 200 for a picture on the
        // right and x = 0 for one on the left.
        const QPointF outer = inViewer(layer, QPointF(c.side > 0 ? 200 : 0, 400));
        EXPECT_GT(outer.y(), inner.y() + 10);
        // The turned width without perspective is 0.8 × 200 × 0.362, about 58. The two limits,
        // about 46 and 75, leave room for what perspective adds or takes away.
        EXPECT_LT(std::abs(outer.x() - inner.x()), 0.8 * 200 * cosA * 1.3);
        EXPECT_GT(std::abs(outer.x() - inner.x()), 0.8 * 200 * cosA * 0.8);
        EXPECT_EQ(outer.x() > inner.x(), c.side > 0);
    }
    // The row slides so that the front picture stands in the middle, seen with
    // a perspective of 1/1000.
    const struct {
        int front;
        float shift;
    } slides[] = {{0, 100}, {3, -20}, {9, -260}};
    for (const auto& s : slides) {
        viewer->setFrontPictureIndex(s.front);
        // The shift is the middle of the view minus the front picture's x: 200 - 100 = 100, 200 -
        // 220 = -20 and 200 - 460 = -260. The mapped origin has z = 0, so the perspective term
        // leaves w at 1 and x is the pure shift.
        const QMatrix4x4 m = viewer->picturesContainerLayer()->sublayerTransform();
        EXPECT_FLOAT_EQ(m(3, 2), -0.001f);
        EXPECT_FLOAT_EQ(m.map(QVector3D(0, 0, 0)).x(), s.shift);
    }
}

// Hosts bind the count to their media list: every change rebuilds the row.
TEST_F(ImagesViewerTest, CountFollowsABoundList)
{
    // More images than list entries, so the added third entry also has a picture.
    source.fill(4);
    ArrayController media(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(bind(viewer, QStringLiteral("numberOfPictures"), &media, QStringLiteral("arrangedObjects.@count")));
    EXPECT_EQ(viewer->numberOfPictures(), 2);
    EXPECT_EQ(viewer->pictureLayers().size(), 2);
    media.addObject(QStringLiteral("c"));
    EXPECT_EQ(viewer->pictureLayers().size(), 3);
    viewer->setFrontPictureIndex(2);
    media.removeObject(QStringLiteral("c"));
    EXPECT_EQ(viewer->numberOfPictures(), 2);
    // The front index was 2, which no longer exists with two pictures, so the shrinking count
    // pulls it back to the last one.
    EXPECT_EQ(viewer->frontPictureIndex(), 1);
    // The controller is a local and the viewer outlives it, so the binding is taken off before the
    // controller is destroyed.
    unbind(viewer, QStringLiteral("numberOfPictures"));
}

// A new front picture turns, shrinks and brightens the pictures over 0.4 s
// and slides the row over 1 s; a new count or size moves everything at once.
TEST_F(ImagesViewerTest, OnlyANewFrontPictureAnimates)
{
    show(4);
    // This switch is static and shared by all tests, so its value is kept here and put back at the
    // end. With animations completing at once there would be none to inspect.
    const bool immediate = Layer::animationsCompleteImmediately();
    Layer::setAnimationsCompleteImmediately(false);
    viewer->setFrontPictureIndex(2);
    ImagesViewerPictureLayer* left = picture(0); // was the front picture
    ASSERT_NE(left->animationForKey(QStringLiteral("transform")), nullptr);
    EXPECT_DOUBLE_EQ(left->animationForKey(QStringLiteral("transform"))->duration(), 0.4);
    ASSERT_NE(left->whiteVeilLayer()->animationForKey(QStringLiteral("opacity")), nullptr);
    EXPECT_DOUBLE_EQ(left->whiteVeilLayer()->animationForKey(QStringLiteral("opacity"))->duration(), 0.4);
    Animation* slide = viewer->picturesContainerLayer()->animationForKey(QStringLiteral("sublayerTransform"));
    ASSERT_NE(slide, nullptr);
    EXPECT_DOUBLE_EQ(slide->duration(), 1.0);
    // Picture 0 is now two places from the front, so its veil is 2 × 0.1 although the animation
    // has only just begun.
    EXPECT_NEAR(left->whitePointAdjustment(), 0.2, 1e-6); // the model value at once

    // Longer than the 1 s slide, so an animation found below can only come from the new count or
    // size.
    Testing::advance(1.5);
    viewer->setNumberOfPictures(5);
    viewer->setFrameSize(QSizeF(500, 300));
    for (const auto& layer : viewer->pictureLayers()) {
        EXPECT_TRUE(layer->animationKeys().isEmpty());
        EXPECT_TRUE(layer->whiteVeilLayer()->animationKeys().isEmpty());
    }
    EXPECT_TRUE(viewer->picturesContainerLayer()->animationKeys().isEmpty());
    // The picture width is 0.8 of the view height, 0.8 × 300 = 240, and the layer is twice as high
    // as it is wide to hold the reflection.
    EXPECT_EQ(picture(0)->bounds(), QRectF(0, 0, 240, 480));
    Layer::setAnimationsCompleteImmediately(immediate);
}

TEST_F(ImagesViewerTest, FrontIndexIsClampedAndAnnounced)
{
    show(5, 2);
    QList<QVariant> announced;
    viewer->addObserver(viewer, QStringLiteral("frontPictureIndex"), KeyValueObservingOptionNew,
                        [&](KeyValueCoding*, const QString&, const KeyValueChange& change) { announced << change.newValue; });
    // An index past the end becomes the last one and a negative one becomes 0. With no pictures
    // the last index is -1, so requests for 0 and 3 end at -1, while a request for -1 ends at 0.
    const struct {
        int count;
        int requested;
        int expected;
    } cases[] = {{5, 7, 4}, {5, -3, 0}, {5, 3, 3}, {1, 4, 0}, {0, 0, -1}, {0, 3, -1}, {0, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " pictures, asked for " << c.requested);
        if (viewer->numberOfPictures() != c.count) viewer->setNumberOfPictures(c.count);
        // Cleared after the count change, so that only what the index setter announces is
        // compared.
        announced.clear();
        viewer->setFrontPictureIndex(c.requested);
        EXPECT_EQ(viewer->frontPictureIndex(), c.expected);
        EXPECT_EQ(viewer->valueForKey(QStringLiteral("frontPictureIndex")).toInt(), c.expected);
        // Exactly one announcement, already clamped: a request for 7 reports 4 and never 7. It
        // also comes when the value stays the same, as in the second request that ends at -1.
        EXPECT_EQ(announced, QList<QVariant>{c.expected});
    }
}

TEST_F(ImagesViewerTest, LabelAndButtonsFollowTheFrontPicture)
{
    // Back needs a picture before the front one and forward one after it, so an empty row and a
    // single picture leave both buttons disabled.
    const struct {
        int count;
        int front;
        QString label;
        bool back;
        bool forward;
    } cases[] = {
        {0, 0, QStringLiteral("No media"), false, false},  {1, 0, QStringLiteral("Picture 0"), false, false},
        {3, 0, QStringLiteral("Picture 0"), false, true},  {3, 1, QStringLiteral("Picture 1"), true, true},
        {3, 2, QStringLiteral("Picture 2"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " pictures, front " << c.front);
        show(c.count, c.front);
        EXPECT_EQ(viewer->labelLayer()->string(), c.label);
        EXPECT_EQ(viewer->backButton()->isEnabled(), c.back);
        EXPECT_EQ(viewer->forwardButton()->isEnabled(), c.forward);
    }
    source.answersLabels = false;
    viewer->setFrontPictureIndex(1);
    EXPECT_EQ(viewer->labelLayer()->string(), QString());
}

TEST_F(ImagesViewerTest, OnePictureStandsInTheMiddle)
{
    show(1);
    EXPECT_EQ(viewer->frontPictureIndex(), 0);
    // (100, 200) is the middle of the 200 × 400 layer. The layer stands at x = 100 and the row is
    // shifted by 100, which gives 200, half the view width.
    const QPointF centre = inViewer(picture(0), QPointF(100, 200));
    EXPECT_EQ(centre, QPointF(200, 30));
}

TEST_F(ImagesViewerTest, SplashLayerShowsWhileThereIsNoPicture)
{
    source.splash = Layer::layer();
    viewer->setNumberOfPictures(0);
    ASSERT_EQ(viewer->noImagesPresentLayer(), source.splash.get());
    EXPECT_EQ(source.splash->superlayer(), viewer->hostLayer());
    // An inset of 40 on every side: 400 - 80 = 320 and 250 - 80 = 170.
    EXPECT_EQ(source.splash->frame(), QRectF(40, 40, 320, 170));
    EXPECT_EQ(viewer->labelLayer()->string(), QStringLiteral("No media"));

    viewer->setNumberOfPictures(1);
    EXPECT_EQ(viewer->noImagesPresentLayer(), nullptr);
    // The source still holds a reference, so the splash layer lives on and its missing superlayer
    // can be checked.
    EXPECT_EQ(source.splash->superlayer(), nullptr);

    // Without a splash layer from the data source nothing is shown.
    source.splash = nullptr;
    viewer->setNumberOfPictures(0);
    EXPECT_EQ(viewer->noImagesPresentLayer(), nullptr);
    EXPECT_EQ(viewer->hostLayer()->sublayers().size(), 4); // container, label, two buttons
}

// Images are asked one per tenth of a second, front first, then rightwards,
// then leftwards, and only for pictures within a view width of the front one.
TEST_F(ImagesViewerTest, AsksForImagesLazilyInSightOrder)
{
    // From front 0 at x = 100, picture 7 at 460 is 360 away and counts as in sight, while picture
    // 8 at 500 is a full 400 away and does not. From front 5 at x = 300 the ends of the row are
    // 280 and 240 away, so all ten are in sight.
    const struct {
        int front;
        QList<int> order;
    } cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {5, {5, 6, 7, 8, 9, 4, 3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.front);
        source.askedImages.clear();
        source.fill(10);
        viewer->setNumberOfPictures(10);
        viewer->setFrontPictureIndex(c.front);
        EXPECT_EQ(indexesOf(viewer->visiblePictures()), c.order);
        EXPECT_EQ(indexesOf(viewer->picturesToQueryImages()), c.order);
        // Setting the count and front index only queues the pictures; the source is first asked
        // when the timer fires.
        EXPECT_TRUE(source.askedImages.isEmpty());
        Testing::advance(0.1);
        EXPECT_EQ(source.askedImages, QList<int>{c.front});
        Testing::advance(0.1 * c.order.size());
        EXPECT_EQ(source.askedImages, c.order);
        // The timer stops once the queue is empty, so an idle viewer does not keep waking up.
        EXPECT_FALSE(viewer->isQueryImagesTimerRunning());
    }
}

// A picture that cannot be read stays blank (or shows the placeholder) and is
// asked for again when a later layout finds it in sight.
TEST_F(ImagesViewerTest, UnreadablePictureIsAskedAgainAndShowsThePlaceholder)
{
    source.fill(3);
    // A missing key makes the source answer with a null image, which stands for a file that cannot
    // be read.
    source.images.remove(0);
    viewer->setNumberOfPictures(3);
    Testing::advance(1);
    EXPECT_TRUE(picture(0)->needsToQueryImage());
    EXPECT_FALSE(picture(1)->needsToQueryImage());
    const QColor front = colorAt(render(), QPointF(200, 60));
    EXPECT_EQ(front.alpha(), 0) << "a picture without image draws nothing";

    source.placeholder = filled(QSize(40, 40), Qt::blue);
    viewer->setFrontPictureIndex(0); // a relayout finds picture 0 still without image
    // Pictures 1 and 2 already have their images, so only the unreadable one is queued again.
    EXPECT_EQ(indexesOf(viewer->picturesToQueryImages()), QList<int>{0});
    source.askedImages.clear();
    Testing::advance(0.2);
    // Two timer intervals fit into 0.2 s, yet there is one request: a failed picture leaves the
    // queue until the next layout and is not retried on each tick.
    EXPECT_EQ(source.askedImages, QList<int>{0});
    const QColor placeholder = colorAt(render(), QPointF(200, 100));
    EXPECT_EQ(placeholder, QColor(Qt::blue));
}

TEST_F(ImagesViewerTest, KeysButtonsAndWheelStepThroughThePictures)
{
    show(6, 2);
    const struct {
        int key;
        int expected;
    } keys[] = {{Qt::Key_Left, 1}, {Qt::Key_Up, 1}, {Qt::Key_Right, 3}, {Qt::Key_Down, 3}, {Qt::Key_Return, 2}, {Qt::Key_A, 2}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // Every key starts again from picture 2, so the expected values do not depend on the order
        // of the rows. Return and A are there to show that other keys leave the index alone.
        viewer->setFrontPictureIndex(2);
        Testing::pressKey(viewer, k.key);
        EXPECT_EQ(viewer->frontPictureIndex(), k.expected);
    }

    // The arrow buttons, clicked where they are.
    viewer->setFrontPictureIndex(2);
    // The point lies inside the forward button's frame, x 372 to 396 and y 4 to 28; (16, 16) below
    // lies inside the back button's.
    click(QPointF(380, 16));
    EXPECT_EQ(viewer->frontPictureIndex(), 3);
    click(QPointF(16, 16));
    click(QPointF(16, 16));
    EXPECT_EQ(viewer->frontPictureIndex(), 1);

    // Sideways wheel notches add a third of a step each; to the right goes back.
    EXPECT_TRUE(wheel(QPoint(120, 0)));
    EXPECT_TRUE(wheel(QPoint(120, 0)));
    EXPECT_EQ(viewer->frontPictureIndex(), 1);
    EXPECT_NEAR(viewer->accumulatedScrollWheelDeltaX(), 2.0 / 3, 1e-9);
    wheel(QPoint(120, 0));
    EXPECT_EQ(viewer->frontPictureIndex(), 0);
    // The third notch completes a whole step, which is taken out of the sum, leaving exactly 0 and
    // no rounding remainder.
    EXPECT_EQ(viewer->accumulatedScrollWheelDeltaX(), 0);
    // Six notches of a third make two steps, from picture 0 to picture 2.
    for (int i = 0; i < 6; ++i) wheel(QPoint(-120, 0));
    EXPECT_EQ(viewer->frontPictureIndex(), 2);

    // Vertical scrolling goes on to the enclosing view.
    EXPECT_FALSE(wheel(QPoint(0, -120)));
    EXPECT_EQ(viewer->frontPictureIndex(), 2);
    EXPECT_EQ(viewer->accumulatedScrollWheelDeltaX(), 0);
}

TEST_F(ImagesViewerTest, ClicksBringPicturesToTheFrontAndDoubleClicksReachTheDataSource)
{
    show(3);
    // Taken before the click, because the click slides the row. The same picture point is
    // converted again below once picture 2 stands in the middle.
    const QPointF third = inViewer(picture(2), QPointF(100, 300));
    click(third);
    EXPECT_EQ(viewer->frontPictureIndex(), 2);
    // A single click only changes the front picture and is not reported to the source.
    EXPECT_TRUE(source.doubleClicked.isEmpty());

    const QPointF front = inViewer(picture(2), QPointF(100, 300));
    viewer->mouseDown(mouse(EventType::LeftMouseDown, front, 2));
    viewer->mouseUp(mouse(EventType::LeftMouseUp, front, 2));
    EXPECT_EQ(source.doubleClicked, QList<int>{2});

    // A double-click that ends a drag does nothing.
    viewer->mouseDown(mouse(EventType::LeftMouseDown, front, 2));
    // Five points of movement between press and release make this a drag, so the list keeps its
    // single entry from the double-click above.
    viewer->mouseDragged(mouse(EventType::LeftMouseDragged, front + QPointF(5, 0), 2));
    viewer->mouseUp(mouse(EventType::LeftMouseUp, front + QPointF(5, 0), 2));
    EXPECT_EQ(source.doubleClicked, QList<int>{2});
}

// Once drawn, only the picture itself is hit: not the empty part of the layer
// above a wide picture, nor the reflection.
TEST_F(ImagesViewerTest, OnlyTheDrawnPictureIsHit)
{
    show(2);
    Testing::advance(1);
    // The used rectangle is worked out while drawing, so without this render it would not yet be
    // valid.
    render();
    ImagesViewerPictureLayer* front = picture(0);
    ASSERT_TRUE(front->usedRectForImageIsValid());
    // 120 × 90 fitted into the upper half (200 × 200), standing on the middle line.
    EXPECT_EQ(front->usedRectForImage(), QRectF(0, 200, 200, 150));
    // The picture covers y 200 to 350 of the layer: 300 is inside it, 380 is in the empty strip
    // above and 100 is in the reflection below the middle line.
    EXPECT_TRUE(front->containsPoint(QPointF(100, 300)));
    EXPECT_FALSE(front->containsPoint(QPointF(100, 380)));
    EXPECT_FALSE(front->containsPoint(QPointF(100, 100)));
}

TEST_F(ImagesViewerTest, ContextMenuComesFromTheDataSourceForPicturesOnly)
{
    show(3);
    auto menu = std::make_unique<Menu>(QStringLiteral("Picture"));
    source.menu = menu.get();
    EXPECT_EQ(viewer->menuForEvent(mouse(EventType::RightMouseDown, inViewer(picture(0), QPointF(100, 300)))), menu.get());
    EXPECT_EQ(source.menuAskedFor, QList<int>{0});
    // (390, 240) is above the pictures, whose upper half ends at 30 + 200 = 230. The unchanged
    // list below shows that the source is not even asked there.
    EXPECT_EQ(viewer->menuForEvent(mouse(EventType::RightMouseDown, QPointF(390, 240))), nullptr);
    EXPECT_EQ(source.menuAskedFor, QList<int>{0});
}

TEST_F(ImagesViewerTest, RightClickOnAPictureShowsItsMenu)
{
    show(3);
    auto menu = std::make_unique<Menu>(QStringLiteral("Picture"));
    source.menu = menu.get();
    QList<Menu*> shown;
    // Stands in for the menu on screen: it notes which menu would open and returns null, meaning
    // that no item was chosen.
    Menu::setChooserForTesting([&](Menu* m) -> MenuItem* {
        shown << m;
        return nullptr;
    });
    viewer->rightMouseDown(mouse(EventType::RightMouseDown, inViewer(picture(1), QPointF(100, 300))));
    EXPECT_EQ(shown, QList<Menu*>{menu.get()});
    EXPECT_EQ(source.menuAskedFor, QList<int>{1}) << "the menu of the picture clicked";
    EXPECT_EQ(viewer->frontPictureIndex(), 0) << "a right click does not bring the picture to the front";
    viewer->rightMouseDown(mouse(EventType::RightMouseDown, QPointF(390, 240)));
    // The count stays at 1, so a right click beside the pictures opens nothing.
    EXPECT_EQ(shown.size(), 1);
}

// A viewer without a data source shows empty pictures and takes no drops.
TEST_F(ImagesViewerTest, WorksWithoutDataSource)
{
    // The fixture has already attached the source, so it is detached before any count is set.
    viewer->setDataSource(nullptr);
    viewer->setNumberOfPictures(3);
    Testing::advance(1);
    EXPECT_TRUE(source.askedImages.isEmpty());
    EXPECT_TRUE(picture(0)->needsToQueryImage());
    EXPECT_EQ(viewer->labelLayer()->string(), QString());
    EXPECT_EQ(colorAt(render(), QPointF(200, 80)).alpha(), 0);
    // Stepping depends on the count alone, so the arrow key moves from 0 to 1 even without a
    // source.
    viewer->keyDown(Event::keyEvent(EventType::KeyDown, 0, 1.0, window.get(), QString(), KeyCodeRightArrow));
    EXPECT_EQ(viewer->frontPictureIndex(), 1);
    EXPECT_EQ(viewer->menuForEvent(mouse(EventType::RightMouseDown, inViewer(picture(1), QPointF(100, 300)))), nullptr);
}

TEST_F(ImagesViewerTest, DropsAreAskedOfTheDataSource)
{
    // The types were still empty when SetUp attached the source, so the check after show also
    // proves that the viewer reads them again later than setDataSource.
    source.dropTypes = {Pasteboard::FilenamesPboardType};
    show(2);
    EXPECT_EQ(viewer->registeredDraggedTypes(), source.dropTypes);
    const QString path = Testing::testRoot() + QStringLiteral("/photo.png");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});

    // The drop is a copy only if the source both accepts the names and takes the files. Either
    // refusal gives no operation and leaves the dropped list empty.
    const struct {
        bool accept;
        bool takes;
        DragOperation operation;
        int drops;
    } cases[] = {{true, true, DragOperationCopy, 1}, {false, true, DragOperationNone, 0}, {true, false, DragOperationNone, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "accepts " << c.accept << ", takes " << c.takes);
        source.acceptDrops = c.accept;
        source.takesDrops = c.takes;
        source.validated.clear();
        source.dropped.clear();
        EXPECT_EQ(DragTesting::drop(viewer, data, QPointF(200, 125)), c.operation);
        // The names are offered for validation in every case, including the one that is refused.
        EXPECT_EQ(source.validated.value(0), QStringList{path});
        EXPECT_EQ(source.dropped.size(), c.drops);
        // QList::first needs a non-empty list, so the paths are compared only where a drop is
        // expected.
        if (c.drops) EXPECT_EQ(source.dropped.first(), QStringList{path});
    }
}

TEST_F(ImagesViewerTest, WithoutDropTypesNothingIsRegistered)
{
    show(2);
    EXPECT_TRUE(viewer->registeredDraggedTypes().isEmpty());
}

TEST_F(ImagesViewerTest, ReflectionFollowsTheUserDefault)
{
    // A square picture fills the whole 200 × 200 upper half, so in the viewer it covers x 100 to
    // 300 and y 30 to 230.
    source.images[0] = filled(QSize(100, 100), Qt::red);
    viewer->setNumberOfPictures(1);
    Testing::advance(0.2);
    ASSERT_TRUE(ImagesViewer::reflectionEnabled()); // on without a stored value
    // The picture stands on y = 30; its reflection hangs below.
    const QPointF above(200, 80);
    const QPointF below(130, 26); // clear of the label (up to y = 24)
    QImage image = render();
    EXPECT_EQ(colorAt(image, above), QColor(Qt::red));
    const QColor reflection = colorAt(image, below);
    EXPECT_EQ(reflection.alpha(), 255);
    // Pure red has no green or blue, so those channels measure the white mixed in: 191 is three
    // quarters of 255. Red stays at 255 because white has full red as well.
    EXPECT_NEAR(reflection.red(), 255, 2);
    EXPECT_NEAR(reflection.green(), 191, 2); // a white veil over a quarter of the picture
    EXPECT_NEAR(reflection.blue(), 191, 2);

    UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("imagesViewerReflectionEnabled"));
    // Rendering again is enough for the changed default to show; no count or index is set in
    // between.
    image = render();
    EXPECT_EQ(colorAt(image, above), QColor(Qt::red));
    EXPECT_EQ(colorAt(image, below).alpha(), 0);
}

TEST_F(ImagesViewerTest, SidePicturesAreWashedTowardsWhite)
{
    // Black pictures make the wash easy to measure, since every bit of brightness comes from the
    // white veil.
    source.images[0] = filled(QSize(100, 100), Qt::black);
    source.images[1] = filled(QSize(100, 100), Qt::black);
    viewer->setNumberOfPictures(2);
    Testing::advance(0.3);
    const QImage image = render();
    EXPECT_EQ(colorAt(image, QPointF(200, 80)), QColor(Qt::black));
    const QColor side = colorAt(image, inViewer(picture(1), QPointF(100, 280)));
    // Picture 1 is one place from the front, so its veil is 0.1 and 0.1 × 255 = 25.5 gives about
    // 26. Equal red and blue show that the tint is neutral.
    EXPECT_NEAR(side.red(), 26, 3); // brightened by a tenth
    EXPECT_EQ(side.red(), side.blue());
}

// Only the pictures on screen are drawn and hold a backing image.
TEST_F(ImagesViewerTest, PicturesOffScreenHoldNoBacking)
{
    // No time passes in this test, so no picture is loaded and the placeholder is what gives the
    // visible layers something to draw.
    source.placeholder = filled(QSize(40, 40), Qt::blue);
    viewer->setNumberOfPictures(30);
    render();
    EXPECT_TRUE(picture(0)->hasBackingImage());
    EXPECT_TRUE(picture(5)->hasBackingImage()); // at 380 + 100, partly in view
    // Picture 29 stands at 220 + 28 × 40 = 1340, shifted by 100 to 1440, far beyond the right edge
    // at 400.
    EXPECT_FALSE(picture(29)->hasBackingImage());
    viewer->setFrontPictureIndex(29);
    // The row now shifts by 200 - 1260 = -1060, which puts picture 0 at -1040. The next render
    // both draws the new front picture and lets go of the old backing image.
    render();
    EXPECT_FALSE(picture(0)->hasBackingImage());
    EXPECT_TRUE(picture(29)->hasBackingImage());
    EXPECT_EQ(colorAt(render(), QPointF(200, 100)), QColor(Qt::blue));
}

// A large picture is scaled on a worker; the main thread only draws the result.
TEST_F(ImagesViewerTest, LargePicturesAreScaledOffTheMainThread)
{
    source.images[0] = filled(QSize(3000, 2000), Qt::darkGreen);
    viewer->setNumberOfPictures(1);
    Testing::advance(0.2);
    // The image has arrived from the source, so the blank render that follows is due to scaling
    // and not to loading.
    ASSERT_FALSE(picture(0)->needsToQueryImage());
    // This first render starts the scaling on the worker and draws nothing for the picture yet.
    QImage image = render();
    EXPECT_TRUE(picture(0)->isScalingImage());
    EXPECT_EQ(colorAt(image, QPointF(200, 80)).alpha(), 0);
    EXPECT_TRUE(picture(0)->usedRectForImageIsValid()); // hits work at once
    source.placeholder = filled(QSize(10, 10), Qt::blue); // stands in meanwhile
    EXPECT_EQ(colorAt(render(), QPointF(200, 80)), QColor(Qt::blue));
    // The rectangle is that of the real picture and not of the square placeholder: 3000 × 2000
    // fitted to a width of 200 is 133 high.
    EXPECT_EQ(picture(0)->usedRectForImage(), QRectF(0, 200, 200, 133));

    // Both calls are needed, in this order: the first waits for the worker to finish, the second
    // lets the main thread take over the result it posted.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(picture(0)->isScalingImage());
    image = render();
    EXPECT_EQ(colorAt(image, QPointF(200, 80)), QColor(Qt::darkGreen));
}

TEST_F(ImagesViewerTest, ViewerGoingAwayStopsLoadingAndReleasesItsLayers)
{
    show(4);
    ASSERT_TRUE(viewer->isQueryImagesTimerRunning());
    // The extra reference keeps this layer alive after its viewer is deleted, so its link back to
    // the viewer can be checked.
    Ref<ImagesViewerPictureLayer> kept = viewer->pictureLayers().at(1);
    viewer->removeFromSuperview();
    EXPECT_FALSE(viewer->isQueryImagesTimerRunning());
    // Cleared so that a request made after the viewer has gone would stand out in the check below.
    source.askedImages.clear();
    // Deleting the viewer sets the fixture's QPointer to null, and TearDown then skips it.
    delete viewer.data();
    EXPECT_EQ(kept->imagesViewer(), nullptr);
    Testing::advance(1);
    EXPECT_TRUE(source.askedImages.isEmpty());
    // The layer's link to the viewer is null here, so the call must return without an image and
    // leave the layer still waiting for one.
    kept->queryImageFromDataSource(); // without a viewer: asks nobody
    EXPECT_TRUE(kept->needsToQueryImage());
}
