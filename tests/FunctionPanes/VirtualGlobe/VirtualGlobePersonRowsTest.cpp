/*
 * Checks the heights, layout, painting and tool tips of the rows in the person list. The tests put
 * places, persons and events into the fixture's context, then read them back as list items, either
 * from a data source or through a list connected to an outline. Expected text heights are measured
 * at run time, so they follow the installed fonts, while indents, badge and icon boxes are
 * compared with fixed numbers. The drawing checks paint a cell onto a white image and search
 * ranges of columns for dark pixels.
 */
#include "VirtualGlobePersonListFixture.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPersonSelectionCells.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/GraphicsContext.h"

#include <QImage>

namespace VirtualGlobePersonRowsTestFile {

// Whether anything darker than light grey was painted in the columns from x0
// to x1 (pixels) of the image.
bool hasInkBetween(const QImage& image, int x0, int x1)
{
    // x0 is included and x1 is not. The range is clipped to the image, so one that lies outside
    // it, or is empty, gives false; a check for no ink means something only if the image covers
    // those columns.
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            if (qAlpha(image.pixel(x, y)) > 0 && qGray(image.pixel(x, y)) < 200) return true;
    return false;
}

// The image may be wider than the frame, so that paint spilling over the right edge lands on
// pixels that can be examined. The frame is used as given, not moved to the origin, so callers
// pass frames that start at 0, 0.
QImage draw(Platform::Cell& cell, const QRectF& frame, int imageWidth)
{
    QImage image(imageWidth, int(std::ceil(frame.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the focus on the image before the image is returned.
        Platform::ImageFocus focus(image, true);
        cell.drawWithFrame(frame, nullptr);
    }
    return image;
}

qreal height(const QString& text, qreal width, const QVariantMap& attributes)
{
    return NSStringAdditions::heightOfStringWhenDrawingWithWidth(text, width, attributes);
}

} // namespace VirtualGlobePersonRowsTestFile

using namespace VirtualGlobePersonRowsTestFile;

class VirtualGlobePersonRowsTest : public VirtualGlobePersonListFixture {
protected:
    // Collects the persons afresh from the context on each call, with no list or outline involved.
    // The result is a value, so references into it last only as long as the caller keeps it.
    PersonSelection::DataSource source(bool onlyInFrame = false)
    {
        return PersonSelection::dataSourceForContext(
            context.get(), PersonSelection::timeFrameFromSettings(QStringLiteral("1500"), QStringLiteral("2100"), onlyInFrame));
    }
};

TEST_F(VirtualGlobePersonRowsTest, EventRowsAreTheirTextsHighAtLeast24AndPersonRows30)
{
    const QVariantMap date = OSMEventCell::dateStringAttributes();
    const QVariantMap description = OSMEventCell::eventDescriptionStringAttributes();
    const QString longText = QStringLiteral("Residence in the old mill by the river, with the whole family and the "
                                            "servants, as the parish book of the village records it");
    const double width = 250;
    struct Case {
        const char* name;
        QString date;
        QString description;
        double expected;
    };
    // The texts get the column width less 43, here 250 - 43 = 207. With a date, the two heights
    // are measured separately and added, as each text wraps on its own.
    const Case cases[] = {
        {"short texts: at least 24", QString(), QStringLiteral("Birth"), 24},
        {"no date: the description's height", QString(), longText, height(longText, width - 43, description)},
        {"date and description: both heights",
         QStringLiteral("BET 1 JAN 1900 AND 31 DEC 1999"), longText,
         height(QStringLiteral("BET 1 JAN 1900 AND 31 DEC 1999"), width - 43, date) + height(longText, width - 43, description)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(OSMEventCell::heightOfCellForDate(c.date, c.description, width), c.expected, 1e-3);
    }
    // Makes sure the long text exceeds the minimum, so the cases above test measuring and not just
    // the lower limit of 24.
    EXPECT_GT(height(longText, width - 43, description), 24) << "the long text wraps";

    // Through the list's delegate: a dictionary 30, an event at the column's width.
    Platform::Ref<Place> place = newPlace(QStringLiteral("Mill"), 10, 50);
    Platform::Ref<Person> anna = newPerson(QStringLiteral("Anna"), QStringLiteral("Adler"));
    // The empty date matters: the end of this test adds one and compares the two heights.
    personEvent(anna.get(), 0, QString(), place.get());
    context->processPendingChanges();
    PersonSelection list;
    list.setManagedObjectContext(context.get());
    OSMPersonSelectionOutlineView outline;
    // The delegate gets no width as an argument; it has to take the 250 from this column for the
    // event height below to match.
    Platform::TableColumn column(PersonSelection::PersonColumn, QString(), QString());
    column.width = width;
    outline.addTableColumn(column);
    list.setPersonOutlineView(&outline);
    list.awakeFromNib();
    const QVariant all = Platform::toVariant(list.allEventObjectsDict());
    EXPECT_EQ(list.outlineViewHeightOfRowByItem(&outline, all), 30);
    EXPECT_EQ(list.outlineViewHeightOfRowByItem(&outline, Platform::toVariant(list.personDicts().first())), 30);
    const Platform::Ref<VirtualGlobeEventItem> event = list.personDicts().first()->eventObjects.first();
    BaseObject* model = event->eventObject->managedObject();
    EXPECT_EQ(list.outlineViewHeightOfRowByItem(&outline, Platform::toVariant(event)),
              OSMEventCell::heightOfCellForDate(model->dateStringForSearching(), model->objectDescription(), width));
    // A value that is neither a person nor an event of the list gets height 0, not the minimum of
    // 24.
    EXPECT_EQ(list.outlineViewHeightOfRowByItem(&outline, QVariant(5)), 0);

    // A date given later (no place moves, so the list stays): the row is
    // measured again, with its date line.
    const double dateless = list.outlineViewHeightOfRowByItem(&outline, Platform::toVariant(event));
    // The value comes first and the key second.
    model->setValueForKey(QStringLiteral("1 JAN 1900"), QStringLiteral("date"));
    context->processPendingChanges();
    // The same event object must still be in the list; after a rebuild, a new height would say
    // nothing about measuring an existing row again.
    ASSERT_EQ(list.personDicts().first()->eventObjects.first(), event) << "the list was not rebuilt";
    EXPECT_EQ(list.outlineViewHeightOfRowByItem(&outline, Platform::toVariant(event)),
              OSMEventCell::heightOfCellForDate(model->dateStringForSearching(), model->objectDescription(), width));
    // The equality above could hold with an old height if both came to 24, so the row must also
    // have grown.
    EXPECT_GT(list.outlineViewHeightOfRowByItem(&outline, Platform::toVariant(event)), dateless);
    // Locals are destroyed in reverse order, so the outline goes before the list. Detaching it
    // here keeps the list from holding a pointer to a destroyed outline.
    list.setPersonOutlineView(nullptr);
}

TEST_F(VirtualGlobePersonRowsTest, TheDateIsMeasuredAndDrawnInItsOwnBoldAttributesWithinTheCell)
{
    // A date that fits the text width in the regular font but wraps in bold:
    // measured in the regular font it would get too little height.
    const qreal width = 200;
    // The rectangles below require the indent to be 43, which leaves 200 - 43 = 157 for the text.
    const qreal textWidth = width - OSMEventCell::TextIndent;
    const QVariantMap bold = OSMEventCell::dateStringAttributes();
    const QVariantMap regular = OSMEventCell::eventDescriptionStringAttributes();
    const QString text = QStringLiteral("BETWEEN 1 JANUARY 1900 AND 31 DECEMBER 1999 ABOUT 1950");
    QString date;
    // Lengthens the text one character at a time and stops at the first prefix that is higher in
    // bold than in regular. The length is searched for because it depends on the fonts present.
    for (int length = 1; length <= text.size(); ++length) {
        date = text.left(length);
        if (height(date, textWidth, bold) > height(date, textWidth, regular)) break;
    }
    // If no prefix differs, the loop ends with the full text, and the checks below could not tell
    // the two fonts apart; the test stops here instead.
    ASSERT_GT(height(date, textWidth, bold), height(date, textWidth, regular));

    const QRectF frame(0, 0, width, 200);
    const QRectF dateRect = OSMEventCell::dateRectForCellFrame(frame, date);
    EXPECT_EQ(dateRect, QRectF(43, 0, textWidth, height(date, textWidth, bold)));
    EXPECT_LE(dateRect.right(), frame.right());
    // The description starts where the date ends and fills the rest of the frame, so the two
    // heights add up to 200.
    const QRectF descriptionRect = OSMEventCell::descriptionRectForCellFrame(frame, date);
    EXPECT_EQ(descriptionRect, QRectF(43, dateRect.height(), textWidth, 200 - dateRect.height()));
    // Without a date the description takes the whole text area.
    EXPECT_EQ(OSMEventCell::descriptionRectForCellFrame(frame, QString()), QRectF(43, 0, textWidth, 200));
    // The icon sits 15 from the left edge (3 + 15 = 18) and at the top of the frame: y stays 7
    // although the frame is 40 high. It ends at 39 within the cell, 4 before the texts.
    EXPECT_EQ(OSMEventCell::iconRectForCellFrame(QRectF(3, 7, 200, 40)), QRectF(18, 7, 24, 24));

    // Drawn: nothing past the cell's right edge, however long the date.
    Platform::Ref<Place> place = newPlace(QStringLiteral("Mill"), 10, 50);
    Platform::Ref<Person> anna = newPerson(QStringLiteral("Anna"), QStringLiteral("Adler"));
    personEvent(anna.get(), 19, date + date, place.get());
    // Copies the reference-counted item, because the data source returned by source() is gone at
    // the end of this statement.
    const auto item = source().personDicts.first()->eventObjects.first();
    BaseObject* model = item->eventObject->managedObject();
    const double rowHeight = OSMEventCell::heightOfCellForDate(model->dateStringForSearching(), model->objectDescription(), width);
    OSMEventCell cell(Platform::toVariant(item));
    // The 60 extra columns to the right of the cell are where overflowing text would show up.
    const QImage image = draw(cell, QRectF(0, 0, width, rowHeight), int(width) + 60);
    // Starting at 43 leaves out the icon, so only text can satisfy this. It also gives the next
    // check its meaning, since a cell that drew nothing would pass that one.
    EXPECT_TRUE(hasInkBetween(image, 43, int(width))) << "the texts are drawn";
    EXPECT_FALSE(hasInkBetween(image, int(width) + 1, int(width) + 60));
}

TEST_F(VirtualGlobePersonRowsTest, PersonRowsShowNameBadgeAndIconWhereTheyBelong)
{
    // With a count 10 wide the badge is 26 wide and ends 4 before the frame's right edge: 10 + 250
    // - 4 - 26 = 230. It is centred vertically, 100 + (30 - 14) / 2 = 108. The name runs from 39
    // to 218, which leaves a gap of 12 before the badge.
    const OSMPersonCell::Layout withIcon = OSMPersonCell::layoutForFrame(QRectF(10, 100, 250, 30), 10, true);
    EXPECT_EQ(withIcon.badge, QRectF(10 + 250 - 4 - 26, 108, 26, 14));
    EXPECT_EQ(withIcon.name, QRectF(10 + 5 + 24, 105, 250 - 5 - 8 - 26 - 24 - 8, 20));
    EXPECT_EQ(withIcon.icon, QRectF(15, 106, 16, 16));
    // Without an icon the name starts 24 further left and becomes 24 wider. Its right edge stays
    // put: 5 + 203 = 208, again 12 before the badge at 220.
    const OSMPersonCell::Layout noIcon = OSMPersonCell::layoutForFrame(QRectF(0, 0, 250, 30), 10, false);
    EXPECT_EQ(noIcon.name, QRectF(5, 5, 250 - 5 - 8 - 26 - 8, 20));
    EXPECT_TRUE(noIcon.icon.isNull());

    // The name is cut in the middle, and a cut name gets no expansion tool tip.
    const auto style = OSMPersonCell::nameAttributes(false).value(Platform::AttributeName::ParagraphStyle)
                           .value<Platform::ParagraphStyle>();
    EXPECT_EQ(style.lineBreakMode, Platform::LineBreakMode::TruncatingMiddle);
    EXPECT_TRUE(OSMPersonCell().expansionFrameWithFrame(QRectF(0, 0, 250, 30), nullptr).isEmpty());
    EXPECT_TRUE(OSMEventCell().expansionFrameWithFrame(QRectF(0, 0, 250, 30), nullptr).isEmpty());
    EXPECT_EQ(OSMPersonCell().highlightColorWithFrame(QRectF(), nullptr), QColor(Qt::white));
    EXPECT_FALSE(OSMEventCell().highlightColorWithFrame(QRectF(), nullptr).isValid());

    Platform::Ref<Place> place = newPlace(QStringLiteral("Mill"), 10, 50);
    Platform::Ref<Person> long_ = newPerson(QStringLiteral("Maximiliane Konstanze Friederike Wilhelmine"),
                                            QStringLiteral("von Hohenzollern-Sigmaringen-Hechingen"));
    personEvent(long_.get(), 0, QStringLiteral("1900"), place.get());
    personEvent(long_.get(), 3, QStringLiteral("1950"), place.get());
    const PersonSelection::DataSource listed = source();
    const QVariant person = Platform::toVariant(listed.personDicts.first());
    const QVariant all = Platform::toVariant(listed.allEventObjectsDict);
    EXPECT_EQ(OSMPersonCell::countText(person), QStringLiteral("2"));
    // One person with two events gives 2 here, so the all-persons row counts events, not persons.
    EXPECT_EQ(OSMPersonCell::countText(all), QStringLiteral("2"));
    EXPECT_EQ(OSMPersonCell::nameText(all), QStringLiteral("All Persons"));
    EXPECT_EQ(OSMPersonCell::nameText(person), long_->fullName());

    // Drawn: the long name stops before the badge, leaving the gap free.
    OSMPersonCell cell(person);
    const QRectF frame(0, 0, 250, 30);
    // The badge grows with its count, so the layout is worked out from the measured width of the
    // text "2" to find the edges the cell draws to.
    const qreal countWidth = NSStringAdditions::widthOfStringWithAttributes(QStringLiteral("2"), OSMPersonCell::badgeAttributes(false));
    const OSMPersonCell::Layout layout = OSMPersonCell::layoutForFrame(frame, countWidth, true);
    const QImage image = draw(cell, frame, 250);
    EXPECT_TRUE(hasInkBetween(image, int(layout.name.left()), int(layout.name.right())));
    // Looks only at the gap between name and badge, leaving a column free on the name's side for
    // rounding. An uncut name would run into it.
    EXPECT_FALSE(hasInkBetween(image, int(std::ceil(layout.name.right())) + 1, int(layout.badge.left()) - 1));
}

TEST_F(VirtualGlobePersonRowsTest, ToolTipsNameThePersonOrTheEvent)
{
    Platform::Ref<Place> place = newPlace(QStringLiteral("Mill"), 10, 50);
    Platform::Ref<Person> anna = newPerson(QStringLiteral("Anna"), QStringLiteral("Adler"));
    personEvent(anna.get(), 0, QStringLiteral("1900"), place.get());
    const PersonSelection::DataSource listed = source();
    EXPECT_EQ(OSMPersonSelectionOutlineView::toolTipForItem(Platform::toVariant(listed.personDicts.first())),
              QStringLiteral("Anna Adler"));
    // This reference points into listed, which must stay alive until the last use of event.
    const auto& event = listed.personDicts.first()->eventObjects.first();
    EXPECT_EQ(OSMPersonSelectionOutlineView::toolTipForItem(Platform::toVariant(event)),
              event->eventObject->managedObject()->objectDescription());
    // Rules out that the comparison above passed merely because both strings were empty.
    EXPECT_FALSE(event->eventObject->managedObject()->objectDescription().isEmpty());
    // The all-persons row has no tool tip, and neither has a value that is not an item of the
    // list.
    EXPECT_TRUE(OSMPersonSelectionOutlineView::toolTipForItem(Platform::toVariant(listed.allEventObjectsDict)).isEmpty());
    EXPECT_TRUE(OSMPersonSelectionOutlineView::toolTipForItem(QVariant(QStringLiteral("x"))).isEmpty());
}
