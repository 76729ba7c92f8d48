// The globe's information balloon over a hovered pin: its rows, its maximum
// height and its place in the overlay.

#include "OrvantaCore/Layers/ObjectInfoLayer.h"
#include "tests/FunctionPanes/VirtualGlobe/VirtualGlobePersonListFixture.h"

#include "Platform/UI/GraphicsContext.h"

#include <gtest/gtest.h>

namespace ObjectInfoLayerTestFile {

using Kind = ObjectInfoLayer::Row::Kind;

// The switch has no default, so a value outside the four kinds falls through to the empty string.
// The word returned becomes the prefix of each line that describe() builds.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Name: return QStringLiteral("name");
    case Kind::Event: return QStringLiteral("event");
    case Kind::Object: return QStringLiteral("object");
    case Kind::More: return QStringLiteral("more");
    }
    return {};
}

// "kind: title | subtitle" per row, for comparing whole balloons.
QStringList describe(const QList<ObjectInfoLayer::Row>& rows)
{
    // An empty subtitle leaves out the separator too, so a row without a second line reads "event:
    // title" and nothing more. A mismatch then prints as readable lines rather than as a
    // difference between structs.
    QStringList out;
    for (const auto& row : rows) {
        QString line = kindName(row.kind) + QStringLiteral(": ") + row.title;
        if (!row.subtitle.isEmpty()) line += QStringLiteral(" | ") + row.subtitle;
        out << line;
    }
    return out;
}

// Two persons with three events between them. Rome is shared by Anna's death and Ben's birth, so
// grouping by place would give other rows than grouping by person. The Refs keep the objects alive
// while the tests pass raw pointers from get().
class ObjectInfoLayerTest : public VirtualGlobePersonListFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the first person or place is created.
        VirtualGlobePersonListFixture::SetUp();
        anna = newPerson(QStringLiteral("Anna"), QStringLiteral("Berg"));
        ben = newPerson(QStringLiteral("Ben"), QStringLiteral("Dahl"));
        berlin = newPlace(QStringLiteral("Berlin"), 13.4, 52.5);
        rome = newPlace(QStringLiteral("Rome"), 12.5, 41.9);
        // The births of Anna and Ben are made with the same type number, 0, so one localized type
        // string serves for both in the expected rows.
        annaBirth = personEvent(anna.get(), 0, QStringLiteral("1900"), berlin.get());
        annaDeath = personEvent(anna.get(), 3, QStringLiteral("1990"), rome.get());
        benBirth = personEvent(ben.get(), 0, QStringLiteral("1920"), rome.get());
    }
    QString kind(const Platform::Ref<BaseObject>& event) const
    {
        // By key: the event classes' names clash with the platform's events in a unity batch.
        return event->valueForKey(QStringLiteral("localizedEventTypeString")).toString();
    }

    Platform::Ref<Person> anna, ben;
    Platform::Ref<Place> berlin, rome;
    Platform::Ref<BaseObject> annaBirth, annaDeath, benBirth;
};

} // namespace ObjectInfoLayerTestFile

using namespace ObjectInfoLayerTestFile;

TEST_F(ObjectInfoLayerTest, AClusterOfTwoPersonsListsEachPersonsEventsUnderItsName)
{
    const QString annaName = anna->objectDescription();
    const QString benName = ben->objectDescription();
    // Stops the test if the description lacks the name; otherwise an empty description could match
    // an equally empty title below.
    ASSERT_TRUE(annaName.contains(QStringLiteral("Anna"))) << qPrintable(annaName);
    const QString birth = kind(annaBirth);
    const QString death = kind(annaDeath);
    ASSERT_FALSE(birth.isEmpty());

    struct Case {
        const char* name;
        QList<Platform::Ref<BaseObject>> objects;
        QStringList expected;
    };
    // The order of the input decides the rows: a name row comes in whenever the owner changes.
    // Anna, Anna, Ben gives two names and three events, five rows; Anna, Ben, Anna gives three
    // names and three events, six rows.
    const Case cases[] = {
        {"grouped as the pin lists them",
         {annaBirth, annaDeath, benBirth},
         {"name: " + annaName, "event: " + birth + ", 1900 | Berlin", "event: " + death + ", 1990 | Rome",
          "name: " + benName, "event: " + birth + ", 1920 | Rome"}},
        {"a person again after another gets its name again",
         {annaBirth, benBirth, annaDeath},
         {"name: " + annaName, "event: " + birth + ", 1900 | Berlin", "name: " + benName,
          "event: " + birth + ", 1920 | Rome", "name: " + annaName, "event: " + death + ", 1990 | Rome"}},
        {"the same event twice is listed once", {benBirth, benBirth}, {"name: " + benName, "event: " + birth + ", 1920 | Rome"}},
    };
    for (const Case& c : cases) {
        auto balloon = ObjectInfoLayer::layerWithObjects(c.objects);
        EXPECT_EQ(describe(balloon->rows()), c.expected) << c.name;
        // No maximum height is set here, so nothing may count as hidden. That includes the
        // repeated event of the last case, which is dropped without being counted.
        EXPECT_EQ(balloon->hiddenObjectCount(), 0) << c.name;
    }

    // A family's event stands under the family; an undated one and one without
    // a place have a shorter line.
    Platform::Ref<Family> family = newFamily(anna.get(), ben.get());
    // With an empty date and a null place the title is the bare event type, without the ", year"
    // part, and the subtitle stays empty.
    Platform::Ref<BaseObject> marriage = familyEvent(family.get(), 0, QString(), nullptr);
    auto balloon = ObjectInfoLayer::layerWithObjects({marriage});
    ASSERT_EQ(balloon->rows().size(), 2);
    EXPECT_EQ(balloon->rows()[0].kind, Kind::Name);
    EXPECT_EQ(balloon->rows()[0].title, family->objectDescription());
    EXPECT_EQ(balloon->rows()[1].title, kind(marriage));
    EXPECT_TRUE(balloon->rows()[1].subtitle.isEmpty());
    EXPECT_FALSE(balloon->rows()[1].iconName.isEmpty()) << "the event type's icon";
    // A row with a place is taller than one without: both lines fit.
    EXPECT_GT(ObjectInfoLayer::layerWithObjects({annaBirth})->rows()[1].height, balloon->rows()[1].height);
}

TEST_F(ObjectInfoLayerTest, EventsBeyondTheMaximumHeightBecomeAndNMore)
{
    QList<Platform::Ref<BaseObject>> events;
    // Ten separate objects that differ only in their year, 1900 to 1909. They share one owner, so
    // a single name row stands over all of them.
    for (int i = 0; i < 10; ++i) events << personEvent(anna.get(), 19, QString::number(1900 + i), berlin.get());
    auto balloon = ObjectInfoLayer::layerWithObjects(events);
    // Measured before any limit is set; the cases below derive their limits from it.
    const double fullHeight = balloon->bodySize().height();
    EXPECT_EQ(balloon->rows().size(), 11) << "the name and ten events";

    struct Case {
        const char* name;
        double maximumHeight;
        int expectedShown; // -1: whatever fits, at least 2 and at most 9
    };
    // One balloon takes these limits in turn, from the loosest to the tightest. Zero means
    // unlimited, and a limit equal to the full height must not cut anything.
    const Case cases[] = {
        {"no limit", 0, 10},
        {"exactly the full height", fullHeight, 10},
        {"half the height", fullHeight / 2, -1},
        {"a height for nothing keeps the first event", 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        balloon->setMaximumHeight(c.maximumHeight);
        int shown = 0;
        for (const auto& row : balloon->rows()) shown += row.kind == Kind::Event;
        // With a limit of 10 the first event stays even if the body is then higher than the limit,
        // so the height is compared with the limit only in the other branch.
        if (c.expectedShown >= 0) EXPECT_EQ(shown, c.expectedShown);
        else {
            EXPECT_GE(shown, 2);
            EXPECT_LE(shown, 9);
            EXPECT_LE(balloon->bodySize().height(), c.maximumHeight) << "what it shows fits";
        }
        // Shown and hidden events add up to ten; name rows are not counted. With one event shown,
        // nine are hidden and the last row reads "and 9 more".
        EXPECT_EQ(balloon->hiddenObjectCount(), 10 - shown);
        if (shown == 10) {
            EXPECT_NE(balloon->rows().last().kind, Kind::More);
            EXPECT_DOUBLE_EQ(balloon->bodySize().height(), fullHeight);
        } else {
            EXPECT_EQ(balloon->rows().last().kind, Kind::More);
            EXPECT_EQ(balloon->rows().last().title, QStringLiteral("and %1 more").arg(10 - shown));
            EXPECT_EQ(balloon->rows().first().kind, Kind::Name) << "the name stays over what is shown";
        }
    }
    // Rows left out from the end: a second person's name goes with its events.
    QList<Platform::Ref<BaseObject>> two = events.mid(0, 3);
    // Rows are Anna's name, three events, Ben's name and his birth. One point less than the full
    // height drops the birth, and the name with nothing left under it goes too, yet the hidden
    // count is 1 because only events count.
    two << benBirth;
    auto mixed = ObjectInfoLayer::layerWithObjects(two);
    const double mixedFull = mixed->bodySize().height();
    mixed->setMaximumHeight(mixedFull - 1);
    EXPECT_EQ(describe(mixed->rows()).filter(QStringLiteral("Ben")).size(), 0) << describe(mixed->rows()).join(u'\n').toStdString();
    EXPECT_EQ(mixed->hiddenObjectCount(), 1);
}

TEST_F(ObjectInfoLayerTest, ItStaysInsideTheRectangleAboveThePointOrBelowIt)
{
    auto balloon = ObjectInfoLayer::layerWithObjects({annaBirth, benBirth});
    const double w = balloon->bodySize().width();
    // The frame covers the body and the pointer, so the pointer's height is added to that of the
    // body.
    const double h = balloon->bodySize().height() + ObjectInfoLayer::kPointerHeight;
    ASSERT_GE(w, ObjectInfoLayer::kMinimumWidth);
    ASSERT_LE(w, ObjectInfoLayer::kMaximumWidth);
    const QRectF rect(0, 0, 600, 400);
    // The closest the tip may come to either side: past the rounded corner by half the pointer's
    // width, so that the whole base of the pointer sits on the straight part of the edge.
    const double inset = ObjectInfoLayer::kCornerRadius + ObjectInfoLayer::kPointerWidth / 2;

    struct Case {
        const char* name;
        QPointF point;
        QRectF expectedFrame;
        bool above;
        // Measured from the frame's left edge, not from that of the rectangle. For the point at x
        // 30 the frame starts at 0, so the tip is at 30; at x 590 it would be w - 10, which is
        // held back to w - inset.
        double tipX;
    };
    // Here y grows upwards: a balloon above the point starts at the point's y, one below it ends
    // there. At y = 400 - h the upper edge is exactly 400 and still fits; one point higher it
    // would reach 401, so the balloon turns below and starts at 401 - 2h.
    const Case cases[] = {
        {"in the middle: above, centred", {300, 200}, {300 - w / 2, 200, w, h}, true, w / 2},
        {"near the top: below", {300, 400 - h + 1}, {300 - w / 2, 400 - h + 1 - h, w, h}, false, w / 2},
        {"room for exactly its height above", {300, 400 - h}, {300 - w / 2, 400 - h, w, h}, true, w / 2},
        {"at the left edge: moved right, the pointer at the point", {30, 100}, {0, 100, w, h}, true, 30},
        {"at the very edge: the pointer clear of the round corner", {5, 100}, {0, 100, w, h}, true, inset},
        {"at the right edge: moved left", {590, 100}, {600 - w, 100, w, h}, true, w - inset},
        {"in the top-right corner", {598, 399}, {600 - w, 399 - h, w, h}, false, w - inset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjectInfoLayer::Placement p = balloon->placementInRect(rect, c.point);
        EXPECT_EQ(p.frame, c.expectedFrame);
        EXPECT_EQ(p.above, c.above);
        EXPECT_DOUBLE_EQ(p.tipX, c.tipX);
        // QRectF counts touching edges as contained, so frames starting at 0 or ending at 600
        // pass.
        EXPECT_TRUE(rect.contains(p.frame));
    }
    // A rectangle lower than the balloon: it keeps to its top edge side it
    // has more room on, inside the rectangle from the bottom.
    const ObjectInfoLayer::Placement squeezed = balloon->placementInRect(QRectF(0, 0, 600, h - 10), QPointF(300, 5));
    // QRectF's top() is the smaller y, which in these upward coordinates is the balloon's lower
    // edge.
    EXPECT_EQ(squeezed.frame.top(), 0);

    // Presented: placed, added to the superlayer, pointing at the point and fading in.
    auto root = Platform::Layer::layer();
    // The root starts at the origin and has the size of the rectangle, so points of the rectangle
    // are also points of the root.
    root->setFrame(rect);
    balloon->presentInfoLayerInSuperlayer(root.get(), rect, QPointF(300, 200));
    EXPECT_EQ(balloon->superlayer(), root.get());
    EXPECT_EQ(balloon->frame(), QRectF(300 - w / 2, 200, w, h));
    EXPECT_TRUE(balloon->pointsDown());
    // The tip is given in the balloon's own coordinates; converting it adds the frame's origin, so
    // x is (300 - w / 2) + w / 2 = 300.
    EXPECT_EQ(balloon->convertPointToLayer(balloon->pointerTip(), root.get()), QPointF(300, 200));
    auto* fade = Platform::objectFromVariant<Platform::BasicAnimation>(balloon->actionForKey(QStringLiteral("onOrderIn")));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->keyPath(), QStringLiteral("opacity"));
    EXPECT_EQ(fade->fromValue().toDouble(), 0.0);
    EXPECT_EQ(fade->toValue().toDouble(), 1.0);

    // Drawn: a white body with a dark name, the pointer's tip coloured and the
    // corner beside the pointer clear.
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the alpha checks below need a clear ground.
    image.fill(Qt::transparent);
    {
        Platform::ImageFocus focus(image);
        balloon->renderInContext(focus.context());
        focus.image();
    }
    // Image rows run downwards while the layer's y runs upwards, so y = 2 reads the row int(h -
    // 3), near the lower edge where the pointer is.
    const auto fromBottom = [&](double x, double y) { return image.pixelColor(int(x), int(h - 1 - y)); };
    EXPECT_GT(fromBottom(w / 2, h / 2).alpha(), 200);
    EXPECT_GT(fromBottom(w - 3, h / 2).lightness(), 200) << "the body is white";
    EXPECT_GT(fromBottom(w / 2, 2).alpha(), 100) << "the pointer";
    EXPECT_EQ(fromBottom(2, 2).alpha(), 0) << "beside the pointer";
    // Counts dark pixels over the whole image. Clear pixels read as black, so the alpha test is
    // what keeps them out of the count.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y).alpha() > 200 && image.pixelColor(x, y).lightness() < 90;
    EXPECT_GT(dark, 30) << "the texts";
}
