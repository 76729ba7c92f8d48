// Hit testing, editing, the delegate and drawing of the report controller.

#include "ReportTestSupport.h"

#include "Platform/UI/GraphicsContext.h"

#include <QImage>
#include <QPainter>

using namespace ReportTest;

namespace ReportControllerTestFile {

// Bound to the key the controller itself uses, so the links built here and those it returns are
// stored under the same name.
const QString& IDKey = ReportControllerObjectIDAttribute;

// A dictionary with the ID as its sole entry. Comparing whole maps with it also fails when a
// result carries anything besides the link.
QVariantMap link(const QString& id)
{
    return {{IDKey, id}};
}

// Notes what the controller reports, in the order of the calls. The element pointers are plain and
// own nothing, so they are good for comparing, while following one needs the element to be still
// alive.
class RecordingDelegate : public ReportControllerDelegate {
public:
    struct Drawn {
        ReportBaseElement* element;
        QSizeF size;
    };
    QList<ReportBaseElement*> changed;
    QList<Drawn> drawn;
    // Off unless a test asks for it, since the dot becomes part of the drawn image and would show
    // up in pixel checks.
    bool markCorners = false;

    void reportControllerDidChangeElement(ReportController*, ReportBaseElement* element) override { changed.append(element); }
    void reportControllerDrawAdditionalBordersForElement(ReportController*, ReportBaseElement* element, const QSizeF& size) override
    {
        drawn.append({element, size});
        // A dot at the origin shows where the context was translated to.
        if (markCorners) Platform::GraphicsContext::current()->painter()->fillRect(QRectF(0, 0, 1, 1), Qt::magenta);
    }
};

// Being a QObject as well sets this delegate apart from RecordingDelegate. It serves the test that
// destroys a delegate while the controller still has it set.
class QObjectDelegate : public QObject, public ReportControllerDelegate {
public:
    int changes = 0;
    void reportControllerDidChangeElement(ReportController*, ReportBaseElement*) override { ++changes; }
};

// The page as an image, drawn into a flipped (or unflipped) context.
QImage drawnPage(ReportController& controller, int page, const QRectF& dirty = {}, bool flipped = true)
{
    const QSizeF size = controller.pageFormatOfPage(page).pageSize();
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. The white fill gives every untouched spot a known colour,
    // which the dirty rectangle check relies on.
    image.fill(Qt::white);
    {
        // The inner scope ends the painting before the image is returned. The context is declared
        // after the painter it uses, so it is destroyed first.
        QPainter painter(&image);
        Platform::GraphicsContext context(&painter, flipped, size.height());
        // A null rectangle, the default, stands for the whole page.
        controller.drawPage(page, dirty.isNull() ? QRectF(QPointF(0, 0), size) : dirty);
    }
    return image;
}

// Finds out whether something dark, such as a glyph, was painted in an area, without depending on
// exact letter shapes.
bool hasDarkPixel(const QImage& image, const QRectF& area)
{
    // Rounding outwards takes in pixels that the area covers only in part. Clipping to the image
    // keeps pixel() within its valid coordinates, and an area wholly outside leaves an empty
    // rectangle and the answer false.
    const QRect rect = area.toAlignedRect().intersected(image.rect());
    // QRect's bottom() and right() name the last row and column inside it, hence <= and not <.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) return true;
    return false;
}

} // namespace ReportControllerTestFile

using namespace ReportControllerTestFile;

// The innermost element under the point, and the link dictionaries there:
// the run's, the element's, then its containers', never the run's look.
TEST(ReportControllerTest, HitTestingAnswersTheInnermostElementAndItsLinks)
{
    ReportController controller;
    auto section = ReportSectionElement::create();
    // The padding leaves a strip that belongs to the section but not to its text, so a point can
    // hit the section itself.
    section->setPadding(QMarginsF(10, 10, 10, 10));
    section->addLinkAttributes(link(QStringLiteral("section")));
    Platform::MutableAttributedString sentence(QStringLiteral("Born to "), attributes());
    // This run has a link and an underline. Only the link may appear in the answer, as the
    // underline is part of the run's look.
    sentence.append(QStringLiteral("John Smith"), attributes(font(), {{IDKey, QStringLiteral("person-1")}, {Platform::AttributeName::Underline, 1}}));
    sentence.append(QStringLiteral(" in 1850."), attributes());
    auto born = ReportTextElement::create(sentence);
    born->addLinkAttributes(link(QStringLiteral("text")));
    section->addChild(born);

    auto table = ReportTableElement::create();
    auto row = ReportTableRowElement::create();
    auto cell = ReportTableCellElement::create();
    cell->setPadding(QMarginsF(8, 8, 8, 8));
    cell->addLinkAttributes(link(QStringLiteral("cell")));
    auto cellText = text(QStringLiteral("in a cell"));
    cell->addChild(cellText);
    row->addCell(cell);
    table->addRow(row);
    laidOut(controller, {section, table}, {pageOfLines(10)});

    const QFontMetricsF metrics(font());
    // Frames are known only after the layout, so the points below are worked out from them and not
    // written as fixed numbers.
    QRectF bornFrame, cellFrame, cellTextFrame;
    controller.pageOfElement(born.get(), &bornFrame);
    controller.pageOfElement(cell.get(), &cellFrame);
    controller.pageOfElement(cellText.get(), &cellTextFrame);
    const double middle = bornFrame.center().y();
    struct Case {
        const char* name;
        QPointF point;
        ReportBaseElement* element;
        QList<QVariantMap> links;
    };
    // The width of "Born to John" leads from the left edge of the text into the linked "John
    // Smith". The frame is wider than its words, so a point 2 before its right edge still hits the
    // text element but no run link. Links are listed from the inside out; the cell's text, the row
    // and the table have none, so there the list holds the cell's link alone.
    const Case cases[] = {
        {"on the linked name", QPointF(bornFrame.left() + metrics.horizontalAdvance(QStringLiteral("Born to John")), middle), born.get(),
         {link(QStringLiteral("person-1")), link(QStringLiteral("text")), link(QStringLiteral("section"))}},
        {"on plain words", QPointF(bornFrame.left() + 3, middle), born.get(), {link(QStringLiteral("text")), link(QStringLiteral("section"))}},
        {"beside the text", QPointF(bornFrame.right() - 2, middle), born.get(), {link(QStringLiteral("text")), link(QStringLiteral("section"))}},
        {"in the section's padding", QPointF(bornFrame.left() - 5, middle), section.get(), {link(QStringLiteral("section"))}},
        {"in a cell's padding", cellFrame.topLeft() + QPointF(3, 3), cell.get(), {link(QStringLiteral("cell"))}},
        {"on a cell's text", cellTextFrame.center(), cellText.get(), {link(QStringLiteral("cell"))}},
        {"in the page margin", QPointF(5, 5), nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with a stray entry to prove that the call replaces its content. For the
        // page margin it must come back empty.
        QList<QVariantMap> found{link(QStringLiteral("left over"))};
        EXPECT_EQ(controller.elementAtPosition(c.point, 0, &found), c.element);
        EXPECT_EQ(found, c.links);
    }
    // Only page 0 exists here. The call also shows that a caller without interest in the links may
    // pass null.
    EXPECT_EQ(controller.elementAtPosition(bornFrame.center(), 1, nullptr), nullptr) << "no such page";
}

TEST(ReportControllerTest, CopiesLeadBackToTheElementsTheyStandFor)
{
    auto section = ReportSectionElement::create();
    auto child = text(QStringLiteral("child"));
    section->addChild(child);
    section->setAnchorName(QStringLiteral("a"));

    // The second element is a copy of a copy. Its original must be the section itself and not the
    // first copy, or an edit would end in an element that nobody keeps.
    const ReportElementRef first = section->deepCopyElementAndSetOriginalElement(true);
    const ReportElementRef second = first->deepCopyElementAndSetOriginalElement(true);
    // With false the copy stands for itself: it is its own original, and its child names the copy,
    // not the section, as its container.
    const ReportElementRef plain = section->deepCopyElementAndSetOriginalElement(false);
    // The checks below call first() on this list, which must not be empty.
    ASSERT_EQ(second->childElements().size(), 1);
    EXPECT_EQ(second->originalElementForEditing(), section.get());
    EXPECT_EQ(second->childElements().first()->originalElementForEditing(), child.get());
    EXPECT_EQ(second->childElements().first()->originalContainingElement(), section.get());
    EXPECT_EQ(second->anchorName(), QStringLiteral("a"));
    EXPECT_EQ(plain->originalElementForEditing(), plain.get());
    EXPECT_EQ(plain->childElements().first()->originalContainingElement(), plain.get());
}

// Cells of one look share it, yet each changes alone, and a copy keeps the
// look it was made with.
TEST(ReportControllerTest, CellsOfOneLookChangeAlone)
{
    const QMarginsF padding(2, 1, 2, 1);
    QList<Platform::Ref<ReportTableCellElement>> cells;
    // Each cell gets equal values through its own setters, yet all end up with the same look
    // object. Comparing the addresses below proves the sharing, which equal values alone would
    // not.
    for (int i = 0; i < 3; ++i) {
        auto cell = ReportTableCellElement::create();
        cell->setPadding(padding);
        cell->setBorderWidths({0, 0, 1, 0});
        cell->setBottomBorderColor(Qt::gray);
        cells.append(cell);
    }
    EXPECT_EQ(&cells[0]->look(), &cells[2]->look());
    // The copy is made before cell 1 changes, so it must keep the old look. The variable also
    // keeps the copy alive for the plain pointer taken from it.
    const ReportElementRef copy = cells[1]->deepCopyElementAndSetOriginalElement(false);
    auto* copied = static_cast<ReportTableCellElement*>(copy.get());

    // A setter has to give its cell a look of its own before writing. If it wrote into the shared
    // one, cell 0 and the copy would turn yellow too.
    cells[1]->setBackgroundColor(Qt::yellow);
    cells[1]->setBorderWidths({1, 1, 1, 1});
    cells[2]->setPadding({});
    EXPECT_FALSE(cells[0]->backgroundColor().isValid());
    EXPECT_EQ(cells[0]->borderWidths(), QList<double>({0, 0, 1, 0}));
    EXPECT_EQ(cells[0]->padding(), padding);
    EXPECT_EQ(cells[1]->backgroundColor(), QColor(Qt::yellow));
    EXPECT_EQ(cells[1]->borderWidths(), QList<double>({1, 1, 1, 1}));
    EXPECT_EQ(cells[2]->padding(), QMarginsF());
    // Changing the padding leaves the rest of the look as it was, so the grey bottom border is
    // still there.
    EXPECT_EQ(cells[2]->borderColor(ReportSide::Bottom), QColor(Qt::gray));
    EXPECT_FALSE(copied->backgroundColor().isValid());
    EXPECT_EQ(copied->padding(), padding);
    EXPECT_EQ(copied->borderWidths(), QList<double>({0, 0, 1, 0}));
}

// What an editor changes reaches the delegate and the next layout.
TEST(ReportControllerTest, ChangedAndDeletedElementsAreLaidOutAgain)
{
    ReportController controller;
    RecordingDelegate delegate;
    controller.setReportControllerDelegate(&delegate);
    auto heading = text(QStringLiteral("Heading"));
    auto section = ReportSectionElement::create();
    auto kept = text(QStringLiteral("kept"));
    auto dropped = text(QStringLiteral("dropped"));
    section->addChild(kept);
    section->addChild(dropped);
    // The view lays out copies; editors follow them back to these.
    laidOut(controller, {heading->deepCopyElementAndSetOriginalElement(true), section}, {pageOfLines(10)});
    EXPECT_FALSE(controller.needsLayout());
    EXPECT_TRUE(controller.layoutDescription().contains(QLatin1String("| dropped")));

    // For a nested element the delegate is told about the container that lost it, here the
    // section, and the controller then needs a new layout.
    ASSERT_TRUE(dropped->deleteElementForEditing());
    EXPECT_EQ(delegate.changed, QList<ReportBaseElement*>{section.get()});
    EXPECT_TRUE(controller.needsLayout());
    QList<ReportPageFormat> formats{pageOfLines(10)};
    controller.layoutWithPageFormats(formats);
    EXPECT_FALSE(controller.layoutDescription().contains(QLatin1String("| dropped")));
    // An element that is not on a page gives -1, so the result must be checked before it is used
    // as a page index.
    EXPECT_EQ(controller.pageOfElement(dropped.get()), -1);

    // The new text is followed by elementChanged(), which names the element itself to the
    // delegate, unlike a deletion inside a section.
    kept->setText(Platform::AttributedString(QStringLiteral("changed"), attributes()));
    kept->elementChanged();
    EXPECT_EQ(delegate.changed.last(), kept.get());
    controller.layoutWithPageFormats(formats);
    EXPECT_TRUE(controller.layoutDescription().contains(QLatin1String("| changed")));

    // The controller was given a copy of the heading, so its first element is that copy, while the
    // editing original is the heading outside it.
    ReportBaseElement* headingCopy = controller.reportElements().first().get();
    EXPECT_EQ(headingCopy->originalElementForEditing(), heading.get());
    // This copy has no container, so it leaves the controller's own list, which shrinks from two
    // elements to one, and the delegate is given the copy. Afterwards the pointer is only
    // compared, not followed.
    ASSERT_TRUE(headingCopy->deleteElementForEditing());
    EXPECT_EQ(controller.reportElements().size(), 1);
    EXPECT_EQ(delegate.changed.last(), headingCopy);
    controller.layoutWithPageFormats(formats);
    EXPECT_FALSE(controller.layoutDescription().contains(QLatin1String("Heading")));
    EXPECT_FALSE(dropped->deleteElementForEditing()) << "already out of everything";
}

TEST(ReportControllerTest, ElementsBelongToOneControllerAtATime)
{
    // Held by a pointer so that the test can destroy this controller while its element lives on.
    auto first = std::make_unique<ReportController>();
    ReportController second;
    auto a = text(QStringLiteral("a")), b = text(QStringLiteral("b"));
    auto section = ReportSectionElement::create();
    auto nested = text(QStringLiteral("nested"));
    section->addChild(nested);
    // The repeated element is kept once, at its first place, so {a, b, a} becomes {a, b}. The
    // nested text has no controller because its section was not given to one.
    first->setReportElements({a, b, a});
    EXPECT_EQ(first->reportElements(), (ReportElementList{a, b}));
    EXPECT_EQ(a->controller(), first.get());
    EXPECT_EQ(nested->controller(), nullptr);

    // Setting an element here takes it from wherever it was: b leaves the first controller's list
    // and nested leaves its section. Otherwise one element would have two owners, and its changes
    // no clear receiver.
    second.setReportElements({b, nested});
    EXPECT_EQ(first->reportElements(), ReportElementList{a});
    EXPECT_EQ(b->controller(), &second);
    EXPECT_EQ(nested->containingElement(), nullptr) << "taken out of its section";
    EXPECT_TRUE(section->childElements().isEmpty());
    EXPECT_EQ(nested->controller(), &second);

    // Replacing the list must clear the back pointer of what drops out, and so must the destructor
    // below. The test still holds a, which would otherwise point to a controller that is gone.
    first->setReportElements({});
    EXPECT_EQ(a->controller(), nullptr);
    first->setReportElements({a});
    first.reset();
    EXPECT_EQ(a->controller(), nullptr) << "a destroyed controller lets go";
}

TEST(ReportControllerTest, DelegateThatIsDestroyedIsDropped)
{
    ReportController controller;
    auto element = text(QStringLiteral("a"));
    controller.setReportElements({element});
    auto delegate = std::make_unique<QObjectDelegate>();
    controller.setReportControllerDelegate(delegate.get());
    element->elementChanged();
    EXPECT_EQ(delegate->changes, 1);
    // The delegate goes away without being unset first. The controller must then answer null, and
    // the next change must not call into the destroyed object.
    delegate.reset();
    EXPECT_EQ(controller.reportControllerDelegate(), nullptr);
    element->elementChanged(); // nobody to tell
    EXPECT_TRUE(controller.needsLayout());
}

// Backgrounds under the content, borders over it, all in page space; the
// delegate draws after each element, translated to its frame.
TEST(ReportControllerTest, DrawsBackgroundsContentAndBorders)
{
    ReportController controller;
    RecordingDelegate delegate;
    delegate.markCorners = true;
    controller.setReportControllerDelegate(&delegate);
    auto section = ReportSectionElement::create();
    section->setBackgroundColor(Qt::red);
    section->setPadding(QMarginsF(10, 10, 10, 10));
    auto inside = text(QStringLiteral("Inside the section"));
    section->addChild(inside);
    auto table = ReportTableElement::create();
    auto row = ReportTableRowElement::create();
    auto cell = ReportTableCellElement::create();
    cell->setBackgroundColor(Qt::blue);
    // The border is 4 wide and the padding 12, so there is room to probe border, background and
    // text at separate points.
    cell->setBorderWidths({4, 4, 4, 4});
    for (ReportSide side : {ReportSide::Top, ReportSide::Right, ReportSide::Bottom, ReportSide::Left}) cell->setBorderColor(side, Qt::green);
    cell->setPadding(QMarginsF(12, 12, 12, 12));
    cell->addChild(text(QStringLiteral("cell")));
    row->addCell(cell);
    table->addRow(row);
    laidOut(controller, {section, table}, {pageOfLines(10)});

    QRectF sectionFrame, textFrame, cellFrame;
    controller.pageOfElement(section.get(), &sectionFrame);
    controller.pageOfElement(inside.get(), &textFrame);
    controller.pageOfElement(cell.get(), &cellFrame);
    const QImage image = drawnPage(controller, 0);
    // Three pixels in from the corner lies within the section's padding of 10, where nothing but
    // the background is painted.
    EXPECT_EQ(image.pixelColor(sectionFrame.bottomRight().toPoint() - QPoint(3, 3)), QColor(Qt::red));
    EXPECT_TRUE(hasDarkPixel(image, textFrame)) << "text over the background";
    // Sixty to the right of the centre is past the short word "cell", so the plain background
    // shows. The next point lies 1 below the top edge, inside the border of 4, and 20 along, clear
    // of the corner dot.
    EXPECT_EQ(image.pixelColor(cellFrame.center().toPoint() + QPoint(60, 0)), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(cellFrame.topLeft().toPoint() + QPoint(20, 1)), QColor(Qt::green));
    // The delegate paints its dot at (0, 0). It lands on the corner of the section's frame only if
    // the context was moved there before the call.
    EXPECT_EQ(image.pixelColor(sectionFrame.topLeft().toPoint()), QColor(Qt::magenta));

    QList<ReportBaseElement*> drawnElements;
    for (const auto& drawn : delegate.drawn) drawnElements.append(drawn.element);
    EXPECT_TRUE(drawnElements.contains(section.get()));
    EXPECT_TRUE(drawnElements.contains(inside.get()));
    EXPECT_TRUE(drawnElements.contains(cell.get()));
    for (const auto& drawn : delegate.drawn)
        if (drawn.element == cell.get()) EXPECT_EQ(drawn.size, cellFrame.size());

    // Only what meets the dirty rectangle is drawn.
    delegate.drawn.clear();
    // The dirty area is the cell's frame with its top edge moved down by 5, which keeps it clear
    // of the section above. The pixel that was red before must now stay white, and the delegate
    // must not hear of the section at all.
    const QImage part = drawnPage(controller, 0, cellFrame.adjusted(0, 5, 0, 0));
    EXPECT_EQ(part.pixelColor(sectionFrame.bottomRight().toPoint() - QPoint(3, 3)), QColor(Qt::white));
    EXPECT_EQ(part.pixelColor(cellFrame.center().toPoint() + QPoint(60, 0)), QColor(Qt::blue));
    for (const auto& drawn : delegate.drawn) EXPECT_NE(drawn.element, section.get());

    // An unflipped context shows the page the same way up.
    delegate.markCorners = false;
    // With the dots switched off, the comparison covers the controller's own drawing alone, pixel
    // by pixel.
    EXPECT_EQ(drawnPage(controller, 0, {}, false), drawnPage(controller, 0, {}, true));
}

TEST(ReportControllerTest, AlignedTextIsDrawnWhereItsAlignmentPutsIt)
{
    struct Case {
        const char* name;
        Platform::TextAlignment alignment;
        bool left;
        bool right;
    };
    // The two flags say whether ink is expected in a strip 40 wide at the left and at the right
    // edge of the frame. Centred text has neither.
    const Case cases[] = {
        {"left", Platform::TextAlignment::Left, true, false},
        {"right", Platform::TextAlignment::Right, false, true},
        {"centred", Platform::TextAlignment::Center, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ParagraphStyle style;
        style.alignment = c.alignment;
        ReportController controller;
        // The alignment travels as a paragraph style among the text's attributes and is not set on
        // the element.
        auto word = text(QStringLiteral("Word"), attributes(font(), {{Platform::AttributeName::ParagraphStyle, QVariant::fromValue(style)}}));
        laidOut(controller, {word}, {pageOfLines(10)});
        QRectF frame;
        controller.pageOfElement(word.get(), &frame);
        const QImage image = drawnPage(controller, 0);
        EXPECT_EQ(hasDarkPixel(image, QRectF(frame.left(), frame.top(), 40, frame.height())), c.left);
        EXPECT_EQ(hasDarkPixel(image, QRectF(frame.right() - 40, frame.top(), 40, frame.height())), c.right);
        // The middle strip is 10 wide and expects ink only when both flags are false. For the
        // centred row that means false, false and then true, while left and right text must leave
        // the middle empty.
        EXPECT_EQ(hasDarkPixel(image, QRectF(frame.center().x() - 5, frame.top(), 10, frame.height())), !c.left && !c.right);
    }
}
