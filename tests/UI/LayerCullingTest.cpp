#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Layer.h"

#include "support/TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace Platform;

namespace LayerCullingTestFile {

// Counts its drawing and fills its bounds.
class CountingLayer : public Layer {
public:
    void drawInContext(GraphicsContext& context) override
    {
        ++draws;
        context.painter()->fillRect(bounds(), Qt::black);
    }
    int draws = 0;
};

} // namespace LayerCullingTestFile

using namespace LayerCullingTestFile;

// A tree rendered into a 100 by 100 image whose painter clips to
// (20, 20, 60, 60) draws a layer only when what it draws (its bounds, its
// shadow, its blur, its sublayers unless clipped) can reach the clip.
TEST(LayerCulling, LayersWhoseDrawingCannotReachTheClipAreSkipped)
{
    struct Case {
        const char* name;
        QRectF frame;                 // of the counted layer, in the root (y up)
        std::function<void(Layer* counted, Layer* parent)> setUp;
        bool drawn;
    };
    const auto none = [](Layer*, Layer*) {};
    const Case cases[] = {
        {"inside the clip", QRectF(30, 30, 10, 10), none, true},
        {"overlapping the clip's edge", QRectF(15, 15, 10, 10), none, true},
        {"in the image but outside the clip", QRectF(2, 2, 10, 10), none, false},
        {"outside the image", QRectF(300, 300, 10, 10), none, false},
        {"outside, but its shadow falls into the clip", QRectF(2, 2, 10, 10),
         [](Layer* counted, Layer*) {
             counted->setShadowOpacity(1);
             counted->setShadowRadius(4);
             counted->setShadowOffset(QSizeF(6, 6));
         },
         true},
        {"outside, with a shadow too short to reach", QRectF(200, 200, 10, 10),
         [](Layer* counted, Layer*) {
             counted->setShadowOpacity(1);
             counted->setShadowRadius(2);
         },
         false},
        {"outside, but its blur spreads into the clip", QRectF(4, 30, 10, 10),
         [](Layer* counted, Layer*) {
             counted->setBlurFilterName(QStringLiteral("blur"));
             counted->setBlurRadius(3);
         },
         true},
        {"outside, its contents hanging into the clip", QRectF(0, 0, 10, 10),
         [](Layer* counted, Layer*) {
             QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
             image.fill(Qt::red);
             counted->setContents(image);
             counted->setContentsGravity(kCAGravityBottomLeft);
         },
         true},
        {"moved into the clip by the parent's sublayer transform", QRectF(200, 200, 10, 10),
         [](Layer*, Layer* parent) {
             QMatrix4x4 m;
             m.translate(-160, -160);
             parent->setSublayerTransform(m);
         },
         true},
        {"outside under a parent whose shadow group reaches into the clip", QRectF(2, 2, 10, 10),
         [](Layer*, Layer* parent) {
             parent->setShadowOpacity(1);
             parent->setShadowRadius(3);
             parent->setShadowOffset(QSizeF(8, 8));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Layer> root = Layer::layer();
        root->setFrame(QRectF(0, 0, 100, 100));
        Ref<Layer> parent = Layer::layer();
        parent->setFrame(QRectF(0, 0, 100, 100));
        root->addSublayer(parent.get());
        auto counted = make<CountingLayer>();
        counted->setFrame(c.frame);
        parent->addSublayer(counted.get());
        c.setUp(counted.get(), parent.get());

        ImageFocus focus(QSize(100, 100));
        focus.context().painter()->setClipRect(QRectF(20, 20, 60, 60));
        root->renderInContext(focus.context());
        EXPECT_EQ(counted->draws > 0, c.drawn);
    }
}

TEST(LayerCulling, ASkippedLayerTakesItsSubtreeOnlyWhenItClipsIt)
{
    // A parent outside the clip still draws a sublayer reaching into it,
    // unless the parent clips its sublayers to its bounds.
    for (const bool masks : {false, true}) {
        SCOPED_TRACE(masks ? "masks to bounds" : "does not mask");
        Ref<Layer> root = Layer::layer();
        root->setFrame(QRectF(0, 0, 100, 100));
        auto parent = make<CountingLayer>();
        parent->setFrame(QRectF(0, 0, 10, 10));
        parent->setMasksToBounds(masks);
        root->addSublayer(parent.get());
        auto child = make<CountingLayer>();
        child->setFrame(QRectF(40, 40, 10, 10)); // in the parent's space: (40, 40) of the root
        parent->addSublayer(child.get());

        ImageFocus focus(QSize(100, 100));
        focus.context().painter()->setClipRect(QRectF(20, 20, 60, 60));
        root->renderInContext(focus.context());
        EXPECT_EQ(child->draws, masks ? 0 : 1);
        EXPECT_EQ(parent->draws, masks ? 0 : 1);
        // What is drawn lands where it belongs (the clip is y down, the tree y up).
        const QImage image = focus.image();
        EXPECT_EQ(image.pixelColor(45, 55).alpha(), masks ? 0 : 255);
    }
}

TEST(LayerCulling, OnlyTheLayersOfThePaintedPartOfALargeTreeAreDrawn)
{
    // A grid of 50 by 50 layers of 20 points; a 100 by 60 image shows 5 by 3 of them.
    Ref<Layer> root = Layer::layer();
    root->setFrame(QRectF(0, 0, 1000, 1000));
    QList<Ref<CountingLayer>> cells;
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 50; ++column) {
            auto cell = make<CountingLayer>();
            cell->setFrame(QRectF(column * 20 + 1, row * 20 + 1, 18, 18));
            root->addSublayer(cell.get());
            cells << cell;
        }
    ImageFocus focus(QSize(100, 60));
    root->renderInContext(focus.context());
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 50; ++column) {
            // The unflipped context shows the root's bottom 60 points.
            const bool shown = column < 5 && row < 3;
            ASSERT_EQ(cells[row * 50 + column]->draws, shown ? 1 : 0) << "row " << row << " column " << column;
        }
}
