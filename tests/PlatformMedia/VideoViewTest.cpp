/*
 * Checks how a VideoView places and keeps the frames that reach it through its video sink. Frames
 * are built in memory by solidFrame, pushed with setVideoFrame, then read back as geometry from
 * frameRect or as pixels from a grab of the view. The tests cover fitting by proportion, the
 * picture staying after an empty frame, and clearing.
 */
#include "Platform/Media/VideoView.h"

#include <gtest/gtest.h>

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

using Platform::VideoView;

namespace VideoViewTestHelpers {

// A frame of one colour, as a player or camera would deliver it.
QVideoFrame solidFrame(const QSize& size, const QColor& colour)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_RGBA8888));
    // The bits may be written only while mapped. A failed map gives a null frame, which the tests'
    // ASSERT on currentFrame catches.
    if (!frame.map(QVideoFrame::WriteOnly)) return QVideoFrame();
    for (int y = 0; y < size.height(); ++y) {
        // Rows are found by the frame's own stride, which may be larger than 4 × width.
        uchar* row = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            const uchar pixel[4] = {uchar(colour.red()), uchar(colour.green()), uchar(colour.blue()), 255};
            std::memcpy(row + 4 * x, pixel, 4);
        }
    }
    frame.unmap();
    return frame;
}

} // namespace VideoViewTestHelpers

using namespace VideoViewTestHelpers;

TEST(VideoViewTest, FramesAreFittedWithTheirProportionsAndCentred)
{
    struct Case {
        const char* name;
        QSize frame;
        QRectF expected; // in the view's 200 × 100 bounds
    };
    // The scale is the smaller of the two side ratios: for 64 × 48 it is 100 / 48, so the width is
    // 133.3 and the left edge (200 − 133.3) / 2 = 33.3.
    const Case cases[] = {
        {"wider view: full height", QSize(64, 48), QRectF(100 - 200.0 / 3, 0, 400.0 / 3, 100)},
        {"upright frame", QSize(48, 96), QRectF(75, 0, 50, 100)},
        {"wider frame: full width", QSize(400, 100), QRectF(0, 25, 200, 50)},
        {"same shape", QSize(20, 10), QRectF(0, 0, 200, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoView view(QRectF(0, 0, 200, 100));
        view.videoSink()->setVideoFrame(solidFrame(c.frame, QColor(0, 200, 0)));
        ASSERT_FALSE(view.currentFrame().isNull());
        EXPECT_EQ(view.currentFrame().size(), c.frame);
        const QRectF rect = view.frameRect();
        EXPECT_NEAR(rect.x(), c.expected.x(), 1e-6);
        EXPECT_NEAR(rect.y(), c.expected.y(), 1e-6);
        EXPECT_NEAR(rect.width(), c.expected.width(), 1e-6);
        EXPECT_NEAR(rect.height(), c.expected.height(), 1e-6);
    }
}

TEST(VideoViewTest, TheLastPictureStaysUntilClearedAndTheGroundShowsAround)
{
    VideoView view(QRectF(0, 0, 200, 100));
    EXPECT_TRUE(view.frameRect().isEmpty());
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 50), QColor(Qt::black));

    view.videoSink()->setVideoFrame(solidFrame(QSize(100, 100), QColor(0, 0, 230)));
    // The end of a stream (an empty frame) keeps the picture shown.
    view.videoSink()->setVideoFrame(QVideoFrame());
    ASSERT_FALSE(view.currentFrame().isNull());
    EXPECT_EQ(view.frameCount(), 1u);

    view.setBackgroundColor(QColor(255, 255, 255));
    const QImage shown = view.grab().toImage();
    // The square picture fills x 50 to 150 of the view, so x = 100 hits it and x = 10 the ground.
    EXPECT_EQ(shown.pixelColor(100, 50), QColor(0, 0, 230));
    EXPECT_EQ(shown.pixelColor(10, 50), QColor(255, 255, 255));

    view.clear();
    EXPECT_TRUE(view.currentFrame().isNull());
    EXPECT_TRUE(view.frameRect().isEmpty());
    EXPECT_EQ(view.grab().toImage().pixelColor(100, 50), QColor(255, 255, 255));
}
