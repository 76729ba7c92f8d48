#include "Platform/UI/ImageView.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace ImageViewTestFile {

class ImageViewContainer : public View {
public:
    ImageViewContainer(const QRectF& frame, bool flipped) : View(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

private:
    bool flipped_;
};

class FlippableImageView : public ImageView {
public:
    FlippableImageView(const QRectF& frame, bool flipped, View* parent) : ImageView(frame, parent), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

private:
    bool flipped_;
};

QImage redTestImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

// The smallest rectangle (Qt pixels, top row first) holding the red pixels.
QRect redPixelArea(const QImage& picture)
{
    QRect area;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() < 60) area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

} // namespace ImageViewTestFile

using namespace ImageViewTestFile;

// The view is 60 by 40 points at (10, 10) of an 80 by 60 container, so it
// shows at the same pixels whether the container is flipped or not. Each case
// gives where the image shows, as seen on the screen (x right, y down from
// the view's visual top-left).
TEST(ImageView, ScalingAndAlignmentPlaceTheImageVisually)
{
    struct Case {
        const char* label;
        QSize image;
        ImageScaling scaling;
        ImageAlignment alignment;
        QRect visual;
    };
    using S = ImageScaling;
    using A = ImageAlignment;
    const Case cases[] = {
        {"small, centre", {20, 10}, S::ProportionallyDown, A::Center, {20, 15, 20, 10}},
        {"small, top", {20, 10}, S::ProportionallyDown, A::Top, {20, 0, 20, 10}},
        {"small, top left", {20, 10}, S::ProportionallyDown, A::TopLeft, {0, 0, 20, 10}},
        {"small, top right", {20, 10}, S::ProportionallyDown, A::TopRight, {40, 0, 20, 10}},
        {"small, left", {20, 10}, S::ProportionallyDown, A::Left, {0, 15, 20, 10}},
        {"small, bottom", {20, 10}, S::ProportionallyDown, A::Bottom, {20, 30, 20, 10}},
        {"small, bottom left", {20, 10}, S::ProportionallyDown, A::BottomLeft, {0, 30, 20, 10}},
        {"small, bottom right", {20, 10}, S::ProportionallyDown, A::BottomRight, {40, 30, 20, 10}},
        {"small, right", {20, 10}, S::ProportionallyDown, A::Right, {40, 15, 20, 10}},
        {"small, unscaled, bottom right", {20, 10}, S::None, A::BottomRight, {40, 30, 20, 10}},
        {"small, enlarged, top", {20, 10}, S::ProportionallyUpOrDown, A::Top, {0, 0, 60, 30}},
        {"small, enlarged, bottom", {20, 10}, S::ProportionallyUpOrDown, A::Bottom, {0, 10, 60, 30}},
        {"small, stretched", {20, 10}, S::AxesIndependently, A::TopLeft, {0, 0, 60, 40}},
        {"wide, shrunk, top", {120, 20}, S::ProportionallyDown, A::Top, {0, 0, 60, 10}},
        {"wide, shrunk, bottom left", {120, 20}, S::ProportionallyDown, A::BottomLeft, {0, 30, 60, 10}},
        {"tall, shrunk, right", {10, 80}, S::ProportionallyDown, A::Right, {55, 0, 5, 40}},
        {"tall, shrunk by up or down, left", {10, 80}, S::ProportionallyUpOrDown, A::Left, {0, 0, 5, 40}},
        {"wide, unscaled, cut off, top", {120, 20}, S::None, A::Top, {0, 0, 60, 20}},
    };
    for (const Case& c : cases) {
        for (const bool containerFlipped : {false, true}) {
            for (const bool viewFlipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.label << (containerFlipped ? ", flipped container" : "")
                                                << (viewFlipped ? ", flipped view" : ""));
                ImageViewContainer container(QRectF(0, 0, 80, 60), containerFlipped);
                auto* view = new FlippableImageView(QRectF(10, 10, 60, 40), viewFlipped, &container);
                view->setImage(redTestImage(c.image.width(), c.image.height()));
                view->setImageScaling(c.scaling);
                view->setImageAlignment(c.alignment);

                EXPECT_EQ(redPixelArea(container.imageWithSubviews()), c.visual.translated(10, 10));
                // The computed rectangle, in the view's own space, says the same.
                QRectF expected = QRectF(c.visual);
                if (c.scaling == S::None && c.image.width() > 60) expected = QRectF(-30, 0, 120, 20); // cut off both sides
                if (!viewFlipped) expected.moveTop(40 - expected.bottom());
                EXPECT_EQ(view->imageRect(), expected);
            }
        }
    }
}

TEST(ImageView, WithoutImageOrWithAFrame)
{
    ImageViewContainer container(QRectF(0, 0, 80, 60), false);
    auto* view = new ImageView(QRectF(10, 10, 60, 40), &container);
    EXPECT_TRUE(view->imageRect().isEmpty());
    EXPECT_TRUE(redPixelArea(container.imageWithSubviews()).isEmpty());

    // A framed view keeps the image inside its frame.
    view->setImage(redTestImage(100, 100));
    view->setImageScaling(ImageScaling::AxesIndependently);
    view->setImageFrameStyle(ImageFrameStyle::GrayBezel);
    EXPECT_EQ(view->imageRect(), QRectF(3, 3, 54, 34));
    EXPECT_EQ(redPixelArea(container.imageWithSubviews()), QRect(13, 13, 54, 34));

    // A new image shows at once; a null one clears the view.
    view->setImage(QImage());
    EXPECT_TRUE(redPixelArea(container.imageWithSubviews()).isEmpty());
}
