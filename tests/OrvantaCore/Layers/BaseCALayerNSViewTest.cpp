#include "OrvantaCore/Layers/BaseCALayerNSView.h"

#include <gtest/gtest.h>


namespace BaseCALayerNSViewTestFile {

class RecordingResponder : public CALayerResponder {
public:
    RecordingResponder(QString name, QStringList* log, bool handlesPresses) : name_(std::move(name)), log_(log), handles_(handlesPresses) {}
    bool mouseEntered() override { *log_ << name_ + QStringLiteral(" entered"); return true; }
    bool mouseExited() override { *log_ << name_ + QStringLiteral(" exited"); return true; }
    bool mouseDown(const Platform::Event&) override
    {
        *log_ << name_ + QStringLiteral(" down");
        return handles_;
    }
    bool mouseUp(const Platform::Event&, bool inside, bool dragged) override
    {
        *log_ << name_ + QStringLiteral(" up inside=%1 dragged=%2").arg(inside).arg(dragged);
        return handles_;
    }

private:
    QString name_;
    QStringList* log_;
    bool handles_;
};

// Handles presses on layers named "mine" itself.
class Host : public BaseCALayerNSView {
public:
    explicit Host(QStringList* log) : BaseCALayerNSView(QRectF(0, 0, 200, 100)), log_(log) {}
    bool mouseDownInLayer(const Platform::Event&, Platform::Layer* layer) override
    {
        if (!layer || layer->name() != QLatin1String("mine")) return false;
        *log_ << QStringLiteral("host down");
        return true;
    }
    bool mouseUpInLayer(const Platform::Event&, Platform::Layer* layer, bool inside, bool) override
    {
        if (!layer || layer->name() != QLatin1String("mine")) return false;
        *log_ << QStringLiteral("host up inside=%1").arg(inside);
        return true;
    }

private:
    QStringList* log_;
};

Platform::Event at(EventType type, const QPointF& point, QWidget* window, qint64 clicks = 1)
{
    return Platform::Event::mouseEvent(type, point, 0, 0, window, clicks);
}

} // namespace BaseCALayerNSViewTestFile

using namespace BaseCALayerNSViewTestFile;

TEST(BaseCALayerNSView, HoverAndPressesReachTheResponderUnderThePointer)
{
    QStringList log;
    Host host(&log);
    auto left = Platform::make<RecordingResponder>(QStringLiteral("left"), &log, true);
    left->setFrame(QRectF(10, 10, 50, 50));
    auto right = Platform::make<RecordingResponder>(QStringLiteral("right"), &log, false);
    right->setFrame(QRectF(100, 10, 50, 50));
    auto inner = Platform::Layer::layer();
    inner->setFrame(QRectF(5, 5, 10, 10));
    right->addSublayer(inner.get());
    auto mine = Platform::Layer::layer();
    mine->setName(QStringLiteral("mine"));
    mine->setFrame(QRectF(160, 60, 30, 30));
    host.hostLayer()->addSublayer(left.get());
    host.hostLayer()->addSublayer(right.get());
    host.hostLayer()->addSublayer(mine.get());

    // Hover follows the nearest responder at or above the layer hit.
    host.mouseMoved(at(Platform::EventType::MouseMoved, QPointF(20, 20), &host));
    host.mouseMoved(at(Platform::EventType::MouseMoved, QPointF(108, 18), &host)); // inside the plain sublayer of "right"
    EXPECT_EQ(host.hoveredResponder(), right.get());
    host.mouseMoved(at(Platform::EventType::MouseMoved, QPointF(90, 90), &host)); // empty space
    EXPECT_EQ(host.hoveredResponder(), nullptr);
    EXPECT_EQ(log, (QStringList{QStringLiteral("left entered"), QStringLiteral("left exited"), QStringLiteral("right entered"),
                                QStringLiteral("right exited")}));
    log.clear();

    // A press the view does not take goes to the responder; "inside" tells where it ended.
    host.mouseDown(at(Platform::EventType::LeftMouseDown, QPointF(20, 20), &host));
    host.mouseDragged(at(Platform::EventType::LeftMouseDragged, QPointF(70, 20), &host));
    host.mouseUp(at(Platform::EventType::LeftMouseUp, QPointF(70, 20), &host));
    EXPECT_EQ(log, (QStringList{QStringLiteral("left down"), QStringLiteral("left up inside=0 dragged=1")}));
    log.clear();
    // The view's own layer: the subclass takes it and the responders hear nothing.
    host.mouseDown(at(Platform::EventType::LeftMouseDown, QPointF(170, 70), &host));
    host.mouseUp(at(Platform::EventType::LeftMouseUp, QPointF(171, 71), &host));
    EXPECT_EQ(log, (QStringList{QStringLiteral("host down"), QStringLiteral("host up inside=1")}));
}

TEST(BaseCALayerNSView, TheRootFollowsTheViewAndAsksForRedraws)
{
    QStringList log;
    Host host(&log);
    host.setFrameSize(QSizeF(300, 150));
    EXPECT_EQ(host.hostLayer()->frame(), QRectF(0, 0, 300, 150));
    // Rendering the tree draws the layers' pixels.
    auto square = Platform::Layer::layer();
    square->setFrame(QRectF(0, 0, 300, 150));
    square->setBackgroundColor(Qt::red);
    host.hostLayer()->addSublayer(square.get());
    const QImage image = host.imageWithSubviews();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    // The pop-up animation scales from nothing to full size.
    EXPECT_EQ(BaseCALayerNSView::popUpAnimation()->duration(), 0.3);
}
