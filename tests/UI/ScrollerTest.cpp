#include "Platform/UI/Scroller.h"

#include "support/TestSupport.h"

#include <QList>
#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace ScrollerTestFile {

// Records the part and value of every action it receives.
class ScrollerReceiver : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void scrolled(QObject* sender)
    {
        auto* scroller = qobject_cast<Scroller*>(sender);
        ASSERT_NE(scroller, nullptr);
        parts << scroller->hitPart();
        values << scroller->doubleValue();
    }
    QList<ScrollerPart> parts;
    QList<double> values;
};

// A scroller in an unflipped superview, with a receiver as its target.
struct ScrollerFixture {
    explicit ScrollerFixture(const QRectF& frame)
        : superview(std::make_unique<View>(QRectF(0, 0, 300, 300))), scroller(new Scroller(frame))
    {
        superview->addSubview(scroller);
        scroller->setTarget(&receiver);
        scroller->setAction(QStringLiteral("scrolled:"));
    }
    // An event at a point of the scroller's (flipped) bounds.
    Event at(EventType type, const QPointF& point) const
    {
        return Event::mouseEvent(type, scroller->convertPointToView(point, nullptr), 0, 0, superview.get(), 1);
    }
    std::unique_ptr<View> superview;
    Scroller* scroller;
    ScrollerReceiver receiver;
};

} // namespace ScrollerTestFile

using namespace ScrollerTestFile;

TEST(Scroller, KnobAndPagesLieAlongTheAxisByValueAndProportion)
{
    struct Case {
        const char* name;
        QRectF frame;
        double proportion;
        double value;
        QRectF knob;       // in bounds (y down)
        QPointF probe;     // a point of the bounds
        ScrollerPart part; // what a press there hits
    };
    // Track: the bounds inset by 2; knob length proportion × track (at least 18).
    const Case cases[] = {
        {"vertical at the top", QRectF(0, 0, 11, 104), 0.5, 0, QRectF(2, 2, 7, 50), QPointF(5, 80), ScrollerPart::IncrementPage},
        {"vertical at the bottom", QRectF(0, 0, 11, 104), 0.5, 1, QRectF(2, 52, 7, 50), QPointF(5, 10), ScrollerPart::DecrementPage},
        {"vertical in the middle, on the knob", QRectF(0, 0, 11, 104), 0.25, 0.5, QRectF(2, 39.5, 7, 25), QPointF(5, 50),
         ScrollerPart::Knob},
        {"horizontal at the right", QRectF(0, 0, 204, 11), 0.25, 1, QRectF(152, 2, 50, 7), QPointF(100, 5),
         ScrollerPart::DecrementPage},
        {"a tiny proportion keeps a knob to grab", QRectF(0, 0, 204, 11), 0.001, 0, QRectF(2, 2, 18, 7), QPointF(10, 5),
         ScrollerPart::Knob},
        {"values beyond the ends are clamped", QRectF(0, 0, 11, 104), 0.5, 7, QRectF(2, 52, 7, 50), QPointF(5, 60),
         ScrollerPart::Knob},
        {"a knob filling the track leaves nothing to press", QRectF(0, 0, 11, 104), 1, 0.5, QRectF(), QPointF(5, 50),
         ScrollerPart::NoPart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollerFixture f(c.frame);
        f.scroller->setKnobProportion(c.proportion);
        f.scroller->setDoubleValue(c.value);
        EXPECT_EQ(f.scroller->rectForPart(ScrollerPart::Knob), c.knob);
        EXPECT_EQ(f.scroller->testPart(c.probe), c.part);
    }
}

TEST(Scroller, DraggingTheKnobSetsTheValueAndTrackClicksLeaveItToTheTarget)
{
    ScrollerFixture f(QRectF(0, 0, 11, 104));
    f.scroller->setKnobProportion(0.5);
    f.scroller->setDoubleValue(0);

    // Grabbed 10 points into the knob and moved down by 25 of the 50 points of room.
    f.scroller->mouseDown(f.at(EventType::LeftMouseDown, QPointF(5, 12)));
    EXPECT_EQ(f.scroller->hitPart(), ScrollerPart::Knob);
    EXPECT_TRUE(f.receiver.parts.isEmpty()); // grabbing alone scrolls nothing
    f.scroller->mouseDragged(f.at(EventType::LeftMouseDragged, QPointF(5, 37)));
    f.scroller->mouseDragged(f.at(EventType::LeftMouseDragged, QPointF(5, 500))); // far past the end
    f.scroller->mouseUp(f.at(EventType::LeftMouseUp, QPointF(5, 500)));
    EXPECT_EQ(f.receiver.parts, (QList<ScrollerPart>{ScrollerPart::Knob, ScrollerPart::Knob}));
    EXPECT_EQ(f.receiver.values, (QList<double>{0.5, 1.0}));
    // Moving after the release does nothing.
    f.scroller->mouseDragged(f.at(EventType::LeftMouseDragged, QPointF(5, 10)));
    EXPECT_EQ(f.receiver.parts.size(), 2);

    // The track above the knob (now at the bottom) pages back; the value
    // stays for the target to change.
    f.receiver.parts.clear();
    f.receiver.values.clear();
    f.scroller->mouseDown(f.at(EventType::LeftMouseDown, QPointF(5, 10)));
    f.scroller->mouseUp(f.at(EventType::LeftMouseUp, QPointF(5, 10)));
    f.scroller->setDoubleValue(0);
    f.scroller->mouseDown(f.at(EventType::LeftMouseDown, QPointF(5, 90)));
    f.scroller->mouseUp(f.at(EventType::LeftMouseUp, QPointF(5, 90)));
    EXPECT_EQ(f.receiver.parts, (QList<ScrollerPart>{ScrollerPart::DecrementPage, ScrollerPart::IncrementPage}));
    EXPECT_EQ(f.receiver.values, (QList<double>{1.0, 0.0}));

    // Line parts come through performPart.
    f.scroller->performPart(ScrollerPart::IncrementLine);
    EXPECT_EQ(f.receiver.parts.last(), ScrollerPart::IncrementLine);
}

TEST(Scroller, ADisabledScrollerOrOneWithoutKnobSendsNothing)
{
    ScrollerFixture f(QRectF(0, 0, 204, 11));
    f.scroller->setKnobProportion(0.5);
    f.scroller->setEnabled(false);
    f.scroller->mouseDown(f.at(EventType::LeftMouseDown, QPointF(20, 5)));
    f.scroller->mouseDragged(f.at(EventType::LeftMouseDragged, QPointF(150, 5)));
    f.scroller->mouseUp(f.at(EventType::LeftMouseUp, QPointF(150, 5)));
    f.scroller->performPart(ScrollerPart::IncrementPage);
    EXPECT_EQ(f.scroller->rectForPart(ScrollerPart::Knob), QRectF());
    EXPECT_DOUBLE_EQ(f.scroller->doubleValue(), 0);

    f.scroller->setEnabled(true);
    f.scroller->setKnobProportion(1);
    f.scroller->mouseDown(f.at(EventType::LeftMouseDown, QPointF(150, 5)));
    f.scroller->mouseUp(f.at(EventType::LeftMouseUp, QPointF(150, 5)));
    EXPECT_TRUE(f.receiver.parts.isEmpty());

    // Without a target the action travels the responder chain; nobody takes it here.
    f.scroller->setKnobProportion(0.5);
    f.scroller->setTarget(nullptr);
    EXPECT_FALSE(f.scroller->sendAction());
}

TEST(Scroller, DrawsAKnobOnlyWhereItLies)
{
    ScrollerFixture f(QRectF(0, 0, 11, 104));
    f.scroller->setKnobProportion(0.25);
    f.scroller->setDoubleValue(1);
    const QImage image = f.scroller->imageWithSubviews();
    ASSERT_EQ(image.size(), QSize(11, 104));
    // The knob at the bottom is dark; the track above it is only faint.
    EXPECT_GT(image.pixelColor(5, 90).alpha(), 60);
    EXPECT_LT(image.pixelColor(5, 20).alpha(), 30);
    EXPECT_GT(image.pixelColor(5, 20).alpha(), 0);
}

#include "ScrollerTest.moc"
