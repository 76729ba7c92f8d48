#include "Platform/UI/GraphicsContext.h"

#include <gtest/gtest.h>

using Platform::GraphicsContext;
using Platform::ImageFocus;

namespace {

QColor pixel(const QImage& image, int x, int yFromTop)
{
    return image.pixelColor(x, yFromTop);
}

} // namespace

// The same AppKit rectangle lands at the bottom of an unflipped image and at
// the top of a flipped one.
TEST(GraphicsContext, FlippedAndUnflippedSpaces)
{
    for (const bool flipped : {false, true}) {
        ImageFocus focus(QSize(20, 10), flipped);
        focus.context().painter()->fillRect(QRectF(0, 0, 20, 2), Qt::red);
        const QImage image = focus.image();
        const int redRow = flipped ? 0 : 9;
        const int clearRow = flipped ? 9 : 0;
        EXPECT_EQ(pixel(image, 5, redRow), QColor(Qt::red)) << "flipped " << flipped;
        EXPECT_EQ(pixel(image, 5, clearRow).alpha(), 0) << "flipped " << flipped;
        EXPECT_EQ(focus.context().isFlipped(), flipped);
    }
}

TEST(GraphicsContext, CurrentStackAndSavedState)
{
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    {
        ImageFocus outer(QSize(4, 4));
        GraphicsContext* first = GraphicsContext::current();
        ASSERT_NE(first, nullptr);
        {
            ImageFocus inner(QSize(4, 4), true);
            EXPECT_NE(GraphicsContext::current(), first);
            EXPECT_TRUE(GraphicsContext::current()->isFlipped());
        }
        EXPECT_EQ(GraphicsContext::current(), first);
        first->setCompositingOperation(Platform::CompositingOperation::Copy);
        GraphicsContext::saveGraphicsState();
        first->setCompositingOperation(Platform::CompositingOperation::SourceAtop);
        first->setShouldAntialias(false);
        EXPECT_EQ(first->painter()->compositionMode(), QPainter::CompositionMode_SourceAtop);
        GraphicsContext::restoreGraphicsState();
        EXPECT_EQ(first->compositingOperation(), Platform::CompositingOperation::Copy);
        EXPECT_EQ(first->painter()->compositionMode(), QPainter::CompositionMode_Source);
        EXPECT_TRUE(first->shouldAntialias());
        // A restore without a save changes nothing.
        GraphicsContext::restoreGraphicsState();
        EXPECT_EQ(first->compositingOperation(), Platform::CompositingOperation::Copy);
    }
    EXPECT_EQ(GraphicsContext::current(), nullptr);
}
