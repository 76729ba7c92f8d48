#include "Classes/Media/EditPictureSheet.h"
#include "Classes/Media/EditPictureView.h"
#include "Classes/Media/PictureEditGeometry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/ImageFilters.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace PictureEditorTestDetail {

using Platform::Event;
using Platform::EventType;
using PictureEditGeometry::draggedCropRect;
using PictureEditGeometry::regionAfterEdit;

std::string str(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

void expectNear(const QRectF& actual, const QRectF& expected, const std::string& what, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what << ": " << str(actual);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what << ": " << str(actual);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << what << ": " << str(actual);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << what << ": " << str(actual);
}

QImage filled(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Every pixel different, so that turns and crops can be traced pixel by pixel.
QImage numbered(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x + y * size.width()) % 256));
    return image;
}

QImage noisy(const QSize& size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))));
    return image;
}

// The rows of the image as top-down pixel values, for exact comparisons.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row))
                return false;
    return true;
}

// Records what the editor hands back.
class Delegate : public QObject, public EditPictureSheetDelegateProtocol {
    Q_OBJECT
public:
    void pictureSheetDidAlterPicture(const QImage& picture, const PictureEdit& edit) override
    {
        pictures.append(picture);
        edits.append(edit);
    }
    QList<QImage> pictures;
    QList<PictureEdit> edits;
};

// A delegate that does not adopt the protocol.
class Bystander : public QObject {
    Q_OBJECT
};

// --- Crop geometry --------------------------------------------------------

struct DragCase {
    const char* name;
    QSizeF picture;
    QRectF start;
    int sector;
    QPointF to;
    QRectF expected;
};

TEST(PictureEditGeometryTest, DraggingCornersAndTheRectangleKeepsItInsideThePictureAtTheMinimumSize)
{
    const QSizeF picture(400, 300);
    const QRectF start(100, 100, 200, 100); // upper right corner at (300, 200)
    using namespace PictureEditGeometry;
    const DragCase cases[] = {
        {"lower left out", picture, start, LowerLeft, {50, 40}, {50, 40, 250, 160}},
        {"lower left past both edges", picture, start, LowerLeft, {-30, -20}, {0, 0, 300, 200}},
        {"lower left past the upper right corner", picture, start, LowerLeft, {350, 250}, {268, 168, 32, 32}},
        {"lower right out", picture, start, LowerRight, {350, 80}, {100, 80, 250, 120}},
        {"lower right past right and bottom", picture, start, LowerRight, {450, -10}, {100, 0, 300, 200}},
        {"lower right past the upper left corner", picture, start, LowerRight, {20, 260}, {100, 168, 32, 32}},
        {"upper right in", picture, start, UpperRight, {150, 120}, {100, 100, 50, 32}},
        {"upper right past right and top", picture, start, UpperRight, {500, 400}, {100, 100, 300, 200}},
        {"upper left past left and top", picture, start, UpperLeft, {-10, 350}, {0, 100, 300, 200}},
        {"upper left past the lower right corner", picture, start, UpperLeft, {390, 10}, {268, 100, 32, 32}},
        {"whole rectangle inside", picture, start, WholeRectangle, {150, 20}, {150, 20, 200, 100}},
        {"whole rectangle against left and top", picture, start, WholeRectangle, {-50, 250}, {0, 200, 200, 100}},
        {"whole rectangle against right and bottom", picture, start, WholeRectangle, {250, -5}, {200, 0, 200, 100}},
        {"unknown sector", picture, start, 5, {0, 0}, start},
        // Near the picture's corner the 32-pixel minimum would reach over the
        // edge: the rectangle slides back in instead.
        {"lower left past the upper right corner near the bottom", picture, {0, 0, 40, 20}, LowerLeft, {60, 50},
         {8, 0, 32, 32}},
        {"upper right past the lower left corner in the upper right", picture, {380, 290, 20, 10}, UpperRight,
         {0, 0}, {368, 268, 32, 32}},
        // A picture under 32 pixels: the crop can only be as large as the picture.
        {"tiny picture, corner dragged in", {20, 12}, {0, 0, 20, 12}, UpperRight, {5, 5}, {0, 0, 20, 12}},
        {"tiny picture, lower left dragged past", {20, 12}, {0, 0, 20, 12}, LowerLeft, {30, 30}, {0, 0, 20, 12}},
        {"tiny picture, rectangle moved", {20, 12}, {0, 0, 20, 12}, WholeRectangle, {6, -3}, {0, 0, 20, 12}},
        {"tiny in one direction", {300, 10}, {0, 0, 300, 10}, UpperRight, {10, 2}, {0, 0, 32, 10}},
    };
    for (const DragCase& c : cases) {
        const QRectF result = draggedCropRect(c.start, c.sector, c.to, c.picture);
        expectNear(result, c.expected, c.name);
        EXPECT_TRUE(QRectF(QPointF(0, 0), c.picture).contains(result)) << c.name << ": " << str(result);
    }
}

// --- Regions through an edit ------------------------------------------------

struct RegionCase {
    const char* name;
    int turns;
    QRectF crop; // empty: the whole turned picture
    QRectF region;
    std::optional<QRectF> expected;
};

TEST(PictureEditGeometryTest, RegionsFollowTurnsAndCropsAndLeaveWhenOutside)
{
    const QSize original(400, 200);
    const RegionCase cases[] = {
        {"no edit", 0, {}, {0.1, 0.2, 0.3, 0.4}, QRectF(0.1, 0.2, 0.3, 0.4)},
        {"crop holding the region exactly", 0, {100, 50, 200, 100}, {0.25, 0.25, 0.5, 0.5}, QRectF(0, 0, 1, 1)},
        {"crop cutting the region", 0, {100, 50, 200, 100}, {0, 0, 0.5, 0.5}, QRectF(0, 0, 0.5, 0.5)},
        {"crop inside the region", 0, {100, 50, 200, 100}, {0, 0, 1, 1}, QRectF(0, 0, 1, 1)},
        {"region left of the crop", 0, {100, 50, 200, 100}, {0, 0, 0.2, 0.2}, std::nullopt},
        {"region touching the crop's edge", 0, {100, 50, 200, 100}, {0, 0, 0.25, 0.5}, std::nullopt},
        {"clockwise turn", 1, {}, {0.1, 0.2, 0.3, 0.4}, QRectF(0.2, 0.6, 0.4, 0.3)},
        {"half turn", 2, {}, {0.1, 0.2, 0.3, 0.4}, QRectF(0.6, 0.4, 0.3, 0.4)},
        {"counter-clockwise turn", 3, {}, {0.1, 0.2, 0.3, 0.4}, QRectF(0.4, 0.1, 0.4, 0.3)},
        // Turned clockwise the picture is 200 × 400; the crop keeps its lower half,
        // where the original's right half went.
        {"turn, then crop keeping the region", 1, {0, 0, 200, 200}, {0.5, 0, 0.5, 1}, QRectF(0, 0, 1, 1)},
        {"turn, then crop dropping the region", 1, {0, 0, 200, 200}, {0, 0, 0.5, 1}, std::nullopt},
        {"turn, then crop cutting the region", 3, {0, 100, 200, 200}, {0, 0, 1, 0.5}, QRectF(0.5, 0, 0.5, 1)},
    };
    for (const RegionCase& c : cases) {
        PictureEdit edit;
        edit.originalSize = original;
        edit.quarterTurnsClockwise = c.turns;
        edit.cropRect = c.crop.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(edit.turnedSize())) : c.crop;
        const std::optional<QRectF> result = regionAfterEdit(c.region, edit);
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.name;
        if (result)
            expectNear(*result, *c.expected, c.name);
    }
}

TEST(PictureEditGeometryTest, TheEditsCropInPixelRowsIsTheCropRectangleSeenFromTheTop)
{
    PictureEdit edit;
    edit.originalSize = QSize(40, 30);
    edit.cropRect = QRectF(5, 4, 20, 10); // origin lower left
    EXPECT_EQ(edit.imageCropRect(), QRect(5, 16, 20, 10));
    EXPECT_FALSE(edit.isIdentity());
    edit.quarterTurnsClockwise = 1; // the turned picture is 30 × 40
    EXPECT_EQ(edit.turnedSize(), QSize(30, 40));
    EXPECT_EQ(edit.imageCropRect(), QRect(5, 26, 20, 10));
    edit.quarterTurnsClockwise = 0;
    edit.cropRect = QRectF(0, 0, 40, 30);
    EXPECT_TRUE(edit.isIdentity());
}

// --- The view ---------------------------------------------------------------

// The view 440 × 340 in a window: a 400 × 300 picture fills it inside the
// 20-point margin at one point per pixel, so a picture point (x, y) is at
// (x + 20, y + 20) in the view and the window.
class EditPictureViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Platform::Window>(QSizeF(440, 340));
        view = new EditPictureView(QRectF(0, 0, 440, 340));
        window->setContentView(view);
        window->makeKeyAndOrderFront();
    }
    void TearDown() override { view->setImage(QImage()); }

    Event mouse(EventType type, const QPointF& point) const
    {
        return Event::mouseEvent(type, point, 0, 1.0, window.get(), 1);
    }
    // A drag from one view point to another, through a midway point.
    void drag(const QPointF& from, const QPointF& to)
    {
        view->mouseDown(mouse(EventType::LeftMouseDown, from));
        view->mouseDragged(mouse(EventType::LeftMouseDragged, (from + to) / 2));
        view->mouseDragged(mouse(EventType::LeftMouseDragged, to));
        view->mouseUp(mouse(EventType::LeftMouseUp, to));
    }

    std::unique_ptr<Platform::Window> window;
    EditPictureView* view = nullptr;
};

TEST_F(EditPictureViewTest, APictureStartsWithTheWholeCropAndAMarchingLine)
{
    EXPECT_FALSE(view->isAnimatingSelection());
    view->setImage(filled(QSize(400, 300), Qt::gray));
    EXPECT_EQ(view->rectToCrop(), QRectF(0, 0, 400, 300));
    expectNear(view->rectForImage(), QRectF(20, 20, 400, 300), "picture in the view");
    EXPECT_DOUBLE_EQ(view->imageScaling(), 1.0);
    expectNear(view->rectForSector(PictureEditGeometry::UpperRight), QRectF(404, 304, 32, 32), "upper right handle");
    EXPECT_TRUE(view->rectForSector(7).isEmpty());

    ASSERT_TRUE(view->isAnimatingSelection());
    const int phase = view->selectionPhase();
    Testing::advance(0.5);
    EXPECT_EQ(view->selectionPhase(), phase + 10); // one step each 0.05 s

    view->setImage(QImage());
    EXPECT_FALSE(view->isAnimatingSelection());
    Testing::advance(0.5);
    EXPECT_EQ(view->selectionPhase(), phase + 10);
}

TEST_F(EditPictureViewTest, DragsMoveTheHeldCornerOrTheWholeRectangle)
{
    view->setImage(filled(QSize(400, 300), Qt::gray));
    view->setRectToCrop(QRectF(100, 100, 200, 100)); // in the view: (120, 120) to (320, 220)

    // Grabbed 5 and 3 points off the lower left corner: the corner keeps that offset.
    view->mouseDown(mouse(EventType::LeftMouseDown, QPointF(125, 123)));
    EXPECT_EQ(view->clickedSector(), PictureEditGeometry::LowerLeft); // inside the rectangle, but on the handle
    view->mouseDragged(mouse(EventType::LeftMouseDragged, QPointF(75, 63)));
    expectNear(view->rectToCrop(), QRectF(50, 40, 250, 160), "lower left dragged");
    view->mouseUp(mouse(EventType::LeftMouseUp, QPointF(75, 63)));
    EXPECT_EQ(view->clickedSector(), PictureEditGeometry::NoSector);

    // The middle holds the whole rectangle, which stops at the picture's edge.
    drag(QPointF(200, 150), QPointF(600, 150));
    expectNear(view->rectToCrop(), QRectF(150, 40, 250, 160), "moved against the right edge");

    // The upper right handle, dragged far beyond the picture.
    drag(QPointF(420, 220), QPointF(900, 900));
    expectNear(view->rectToCrop(), QRectF(150, 40, 250, 260), "upper right beyond the picture");

    // A press outside the rectangle and its handles holds nothing.
    const QRectF before = view->rectToCrop();
    view->mouseDown(mouse(EventType::LeftMouseDown, QPointF(60, 330)));
    EXPECT_EQ(view->clickedSector(), PictureEditGeometry::NoSector);
    view->mouseDragged(mouse(EventType::LeftMouseDragged, QPointF(10, 10)));
    EXPECT_EQ(view->rectToCrop(), before);
}

TEST_F(EditPictureViewTest, ATinyPictureIsCroppedOnlyWithinItself)
{
    view->setImage(filled(QSize(16, 8), Qt::gray));
    const QRectF whole(0, 0, 16, 8);
    ASSERT_EQ(view->rectToCrop(), whole);
    const QRectF picture = view->rectForImage();
    const double u = view->imageScaling();
    // The upper right corner dragged towards the lower left, and the lower
    // left corner dragged beyond the upper right one.
    drag(picture.topLeft() + QPointF(16 * u, 8 * u), picture.topLeft() + QPointF(3 * u, 2 * u));
    EXPECT_EQ(view->rectToCrop(), whole);
    drag(picture.topLeft(), picture.topLeft() + QPointF(40 * u, 40 * u));
    EXPECT_EQ(view->rectToCrop(), whole);
    EXPECT_FALSE(view->pictureHasBeenAltered());
    EXPECT_EQ(view->croppedImage().size(), QSize(16, 8));
}

TEST_F(EditPictureViewTest, TheEditReportsTheCropInTheWholePixelsTheResultKeeps)
{
    view->setImage(filled(QSize(400, 300), Qt::gray));
    // Dragged at a scale that is not whole: the crop falls between pixels.
    view->setRectToCrop(QRectF(10.4, 20.6, 100.3, 50.2));
    const PictureEdit edit = view->pictureEdit();
    EXPECT_EQ(edit.cropRect, QRectF(10, 21, 101, 50));
    EXPECT_EQ(view->croppedImage().size(), QSize(101, 50));
    // Within half a pixel of the edges is the whole picture: nothing changed.
    view->setRectToCrop(QRectF(0.3, 0.2, 399.5, 299.6));
    EXPECT_TRUE(view->pictureEdit().isIdentity());
    EXPECT_FALSE(view->pictureHasBeenAltered());
}

TEST_F(EditPictureViewTest, QuarterTurnsTurnThePixelsAndResetTheCrop)
{
    const QImage picture = numbered(QSize(6, 4));
    view->setImage(picture);
    view->setRectToCrop(QRectF(1, 1, 3, 2));

    view->rotateRight();
    ASSERT_EQ(view->image().size(), QSize(4, 6));
    EXPECT_EQ(view->rectToCrop(), QRectF(0, 0, 4, 6));
    // Clockwise: the top left pixel goes to the top right, the bottom left to the top left.
    EXPECT_EQ(view->image().pixel(3, 0), picture.pixel(0, 0));
    EXPECT_EQ(view->image().pixel(0, 0), picture.pixel(0, 3));
    EXPECT_EQ(view->image().pixel(0, 5), picture.pixel(5, 3));
    EXPECT_EQ(view->pictureEdit().quarterTurnsClockwise, 1);
    EXPECT_TRUE(view->pictureHasBeenAltered());

    view->rotateLeft();
    view->rotateLeft();
    // Counter-clockwise from the start: the top left pixel goes to the bottom left.
    EXPECT_EQ(view->image().pixel(0, 5), picture.pixel(0, 0));
    EXPECT_EQ(view->pictureEdit().quarterTurnsClockwise, 3);

    view->rotateLeft();
    view->rotateRight();
    view->rotateRight();
    view->rotateRight();
    EXPECT_EQ(view->pictureEdit().quarterTurnsClockwise, 1);
    view->rotateLeft();
    EXPECT_TRUE(samePixels(view->image(), picture));
    EXPECT_EQ(view->pictureEdit().quarterTurnsClockwise, 0);
    EXPECT_FALSE(view->pictureHasBeenAltered());
}

TEST_F(EditPictureViewTest, AdjustmentsGiveTheExpectedPixels)
{
    view->setImage(filled(QSize(8, 8), QColor(128, 128, 128)));
    view->setBrightness(2.0f); // gamma power 2: 128/255 squared is 64/255
    QRgb p = view->croppedImage().pixel(4, 4);
    EXPECT_NEAR(qRed(p), 64, 1);
    EXPECT_NEAR(qBlue(p), 64, 1);
    view->setBrightness(1.0f);

    // Half a turn of hue mirrors a colour through its grey: 2 × luma − colour.
    view->setImage(filled(QSize(8, 8), QColor(200, 100, 50)));
    view->setHueAngle(float(M_PI));
    p = view->croppedImage().pixel(4, 4);
    EXPECT_NEAR(qRed(p), 48, 1);
    EXPECT_NEAR(qGreen(p), 148, 1);
    EXPECT_NEAR(qBlue(p), 198, 1);
    view->setHueAngle(0.0f);

    // Noise reduction flattens a faint speck and keeps a hard edge.
    QImage speck = filled(QSize(8, 8), QColor(128, 128, 128));
    speck.setPixel(4, 4, qRgb(138, 138, 138));
    for (int y = 0; y < 8; ++y)
        speck.setPixel(0, y, qRgb(0, 0, 0));
    view->setImage(speck);
    view->setNoiseReduction(0.05f);
    QImage result = view->croppedImage();
    EXPECT_LE(std::abs(qGray(result.pixel(4, 4)) - 128), 3);
    EXPECT_EQ(qGray(result.pixel(0, 4)), 0);
    view->setNoiseReduction(0.0f);

    // Sharpening overshoots on both sides of an edge.
    QImage edge = filled(QSize(8, 8), QColor(100, 100, 100));
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            edge.setPixel(x, y, qRgb(150, 150, 150));
    view->setImage(edge);
    view->setSharpness(1.0f);
    result = view->croppedImage();
    EXPECT_LT(qGray(result.pixel(3, 4)), 100);
    EXPECT_GT(qGray(result.pixel(4, 4)), 150);
    EXPECT_EQ(qGray(result.pixel(0, 4)), 100);

    // Values beyond a filter's range are held at its end.
    view->setBrightness(100.0f);
    EXPECT_FLOAT_EQ(view->brightness(), float(Platform::ImageFilters::gammaPowerRange.maximum));
}

TEST_F(EditPictureViewTest, ThePreviewAndACropMatchTheWholePictureFiltered)
{
    // Tall enough to be filtered in bands of rows on several threads.
    const QImage picture = noisy(QSize(64, 400), 3);
    view->setImage(picture);
    view->setNoiseReduction(0.08f);
    view->setSharpness(1.5f);
    view->setHueAngle(0.7f);
    view->setBrightness(0.8f);
    const QImage whole = Platform::ImageFilters::noiseReduction(
        Platform::ImageFilters::gamma(Platform::ImageFilters::hueRotation(picture, 0.7f), 0.8f), 0.08f, 1.5f);
    EXPECT_TRUE(samePixels(view->filteredImage(picture), whole)) << "bands joined with seams";

    // A crop filtered on its own has the edges the whole picture has there.
    view->setRectToCrop(QRectF(10, 101, 40, 150));
    const QRect rows = view->pictureEdit().imageCropRect();
    EXPECT_EQ(rows, QRect(10, 149, 40, 150));
    EXPECT_TRUE(samePixels(view->croppedImage(), whole.copy(rows)));
}

TEST_F(EditPictureViewTest, ALargePictureIsPreviewedReducedButCroppedAtFullSize)
{
    view->setImage(filled(QSize(4000, 3000), QColor(90, 120, 150)));
    const QImage preview = view->previewImage();
    EXPECT_LE(preview.width(), 400);
    EXPECT_LE(preview.height(), 300);
    EXPECT_GE(preview.width(), 399);

    // While an adjustment moves the preview is coarser; at rest it is full again.
    view->setHueAngle(0.5f);
    Testing::advance(0.1);
    view->setHueAngle(0.6f);
    Testing::advance(0.1);
    const QImage moving = view->previewImage();
    EXPECT_LE(moving.width(), 200);
    EXPECT_NE(moving.pixel(10, 10), preview.pixel(10, 10));
    Testing::advance(0.1);
    const QImage resting = view->previewImage();
    EXPECT_EQ(resting.size(), preview.size());
    EXPECT_EQ(resting.pixel(10, 10), moving.pixel(10, 10));
    view->setRectToCrop(QRectF(1000, 500, 1200, 800));
    EXPECT_EQ(view->croppedImage().size(), QSize(1200, 800));
    EXPECT_EQ(view->image().size(), QSize(4000, 3000));
}

// A region marked in the picture lands where the region mapping says, after a
// turn and a crop of the picture itself.
TEST_F(EditPictureViewTest, RegionsMapWhereThePixelsGo)
{
    QImage picture = filled(QSize(40, 20), Qt::white);
    const QRect block(4, 2, 8, 6); // top-down pixel rows
    {
        QPainter painter(&picture);
        painter.fillRect(block, Qt::red);
    }
    const QRectF region(4.0 / 40, (20.0 - 8) / 20, 8.0 / 40, 6.0 / 20); // normalised, y up
    for (int turns = 0; turns < 4; ++turns) {
        view->setImage(picture);
        for (int i = 0; i < turns; ++i)
            view->rotateRight();
        const QSize turned = view->image().size();
        view->setRectToCrop(QRectF(2, 2, turned.width() - 4, turned.height() - 4));
        const QImage result = view->croppedImage();
        QRect red;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                if (result.pixel(x, y) == qRgb(255, 0, 0))
                    red |= QRect(x, y, 1, 1);
        ASSERT_FALSE(red.isEmpty()) << turns;
        const QRectF seen(double(red.x()) / result.width(), double(result.height() - red.bottom() - 1) / result.height(),
                          double(red.width()) / result.width(), double(red.height()) / result.height());
        const std::optional<QRectF> mapped = regionAfterEdit(region, view->pictureEdit());
        ASSERT_TRUE(mapped.has_value()) << turns;
        expectNear(*mapped, seen, "turns " + std::to_string(turns));
    }
}

// --- The sheet ---------------------------------------------------------------

class EditPictureSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Platform::Window>(QSizeF(800, 600));
        window->setContentView(new Platform::View(QRectF(0, 0, 800, 600)));
        window->makeKeyAndOrderFront();
    }
    std::shared_ptr<EditPictureSheet> open(const QImage& picture)
    {
        auto sheet = BaseSheet::create<EditPictureSheet>(picture);
        sheet->setDelegate(&delegate);
        sheet->openAsSheetModalForWindow(window.get());
        return sheet;
    }

    std::unique_ptr<Platform::Window> window;
    Delegate delegate;
};

TEST_F(EditPictureSheetTest, TheSheetHoldsThePictureAndItsAdjustments)
{
    const QImage picture = numbered(QSize(60, 40));
    auto sheet = open(picture);
    ASSERT_NE(sheet->editPictureView(), nullptr);
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_TRUE(samePixels(sheet->editPictureView()->image(), picture));
    ASSERT_NE(sheet->filterOptionsWidget(), nullptr);
    EXPECT_EQ(sheet->minSheetSize(), QSizeF(550, 400));

    // The sliders start at the neutral values and pass what they show.
    for (QSlider* slider : {sheet->filterHueSlider(), sheet->filterBrightnessSlider(), sheet->filterSharpnessSlider(),
                            sheet->filterNoiseReductionSlider()})
        ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(sheet->editPictureView()->hasNeutralAdjustments());
    // Brightness grows to the right: the gamma power falls.
    QSlider* brightness = sheet->filterBrightnessSlider();
    EXPECT_EQ(brightness->value(), (brightness->minimum() + brightness->maximum()) / 2);
    brightness->setValue(brightness->maximum());
    EXPECT_FLOAT_EQ(sheet->editPictureView()->brightness(), float(Platform::ImageFilters::gammaPowerRange.minimum));
    brightness->setValue(brightness->minimum());
    EXPECT_FLOAT_EQ(sheet->editPictureView()->brightness(), float(Platform::ImageFilters::gammaPowerRange.maximum));
    sheet->filterNoiseReductionSlider()->setValue(sheet->filterNoiseReductionSlider()->maximum());
    EXPECT_FLOAT_EQ(sheet->editPictureView()->noiseReduction(), float(Platform::ImageFilters::noiseLevelRange.maximum));
    EXPECT_FLOAT_EQ(sheet->editPictureView()->hueAngle(), 0.0f);

    // The adjust button opens the popover below itself, with the sliders in it.
    auto* adjust = sheet->sheet()->findChild<Platform::View*>(QStringLiteral("filterButton"));
    ASSERT_NE(adjust, nullptr);
    sheet->showFilterOptionsWidget(adjust);
    EXPECT_EQ(sheet->filterOptionsWidget()->attachedToView(), adjust);
    EXPECT_EQ(sheet->filterOptionsWidget()->contentView(), sheet->viewForFilterOptionsWidget());
    EXPECT_TRUE(sheet->viewForFilterOptionsWidget()->isAncestorOf(sheet->filterHueSlider()));
    sheet->filterOptionsWidget()->close();
    sheet->close();
}

TEST_F(EditPictureSheetTest, CommittingWithoutAChangeHandsNothingBack)
{
    auto sheet = open(numbered(QSize(60, 40)));
    // Turned there and back, the adjustment moved and moved back: nothing changed.
    sheet->rotateLeft();
    sheet->rotateRight();
    sheet->filterHueSlider()->setValue(500);
    sheet->filterHueSlider()->setValue(0);
    sheet->commit();
    EXPECT_TRUE(delegate.pictures.isEmpty());
    EXPECT_FALSE(sheet->isOpen());
}

TEST_F(EditPictureSheetTest, CommittingAChangeHandsBackTheCroppedPictureAndItsGeometry)
{
    const QImage picture = numbered(QSize(60, 40));
    auto sheet = open(picture);
    sheet->editPictureView()->setRectToCrop(QRectF(10, 5, 40, 32));
    sheet->commit();
    ASSERT_EQ(delegate.pictures.size(), 1);
    EXPECT_EQ(delegate.pictures.first().size(), QSize(40, 32));
    // Rows from the top: 40 − (5 + 32) = 3.
    EXPECT_TRUE(samePixels(delegate.pictures.first(), picture.copy(10, 3, 40, 32)));
    EXPECT_EQ(delegate.edits.first().originalSize, QSize(60, 40));
    EXPECT_EQ(delegate.edits.first().quarterTurnsClockwise, 0);
    EXPECT_EQ(delegate.edits.first().cropRect, QRectF(10, 5, 40, 32));
    EXPECT_FALSE(sheet->isOpen());

    // An adjustment alone hands back the whole picture, changed.
    sheet = open(picture);
    sheet->filterBrightnessSlider()->setValue(2000);
    sheet->commit();
    ASSERT_EQ(delegate.pictures.size(), 2);
    EXPECT_EQ(delegate.pictures.last().size(), QSize(60, 40));
    EXPECT_FALSE(samePixels(delegate.pictures.last(), picture));
    EXPECT_TRUE(delegate.edits.last().isIdentity());

    // A turn alone: the turned picture, and the turn to move the regions by.
    sheet = open(picture);
    sheet->rotateLeft();
    sheet->commit();
    ASSERT_EQ(delegate.pictures.size(), 3);
    EXPECT_EQ(delegate.pictures.last().size(), QSize(40, 60));
    EXPECT_EQ(delegate.edits.last().quarterTurnsClockwise, 3);
}

TEST_F(EditPictureSheetTest, CancellingOrADelegateWithoutTheCallbackGetsNothing)
{
    auto sheet = open(numbered(QSize(60, 40)));
    sheet->editPictureView()->setRectToCrop(QRectF(10, 5, 40, 32));
    sheet->close();
    EXPECT_TRUE(delegate.pictures.isEmpty());
    EXPECT_FALSE(sheet->isOpen());

    Bystander bystander;
    sheet = open(numbered(QSize(60, 40)));
    sheet->setDelegate(&bystander);
    sheet->rotateRight();
    sheet->commit();
    EXPECT_TRUE(delegate.pictures.isEmpty());
    EXPECT_FALSE(sheet->isOpen());

    // A picture that could not be read: nothing to edit, nothing handed back.
    sheet = open(QImage());
    EXPECT_FALSE(sheet->editPictureView()->isAnimatingSelection());
    sheet->rotateLeft();
    sheet->editPictureView()->setRectToCrop(QRectF(0, 0, 10, 10));
    sheet->filterHueSlider()->setValue(800);
    sheet->commit();
    EXPECT_TRUE(delegate.pictures.isEmpty());
    EXPECT_FALSE(sheet->isOpen());
}

} // namespace PictureEditorTestDetail

#include "PictureEditorTest.moc"
