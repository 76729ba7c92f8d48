/*
 * Checks how an edit sheet's page lays out, resizes, focuses, scrolls, draws and lets go of its
 * sections. A test first sets the section specs and the delegate's class names and then calls
 * show(), which rebuilds the sheet with a new page, so page and section pointers must be fetched
 * after it. Sections read their spec again at each question; a test can therefore change a spec
 * under a live page and then tell the page through requiredHeightDidChange(). Time moves when a
 * test advances it, which lets the focus delay be checked on both sides.
 */
#include "EditSheetFixture.h"

#include "Platform/UI/ScrollView.h"

#include <QCoreApplication>

#include <cmath>

using namespace EditSheetFixtureDetail;

namespace EditSheetContentViewTestFile {

struct FlowCase {
    const char* name;
    QList<SectionSpec> sections;                 // FlowA, FlowB, ... in order
    // Keyed by registered name. A name left out is answered with -1, which keeps the section's own
    // fraction.
    QHash<QString, float> overrides;             // the delegate's answers
    QList<QRectF> frames;                        // expected, in the page
    // Rows and the gaps between them, counted from where the content starts. The calculated top
    // margin and the 56 points of fixed margins are not in it.
    qint64 requiredHeight;
    // How far the content moves down so that the first section's overlap still fits on the page:
    // an overlap of 24 less the margin of 14 gives 10.
    qint64 calculatedTopMargin;
};

// What a section knew when told of its removal, kept outside the section:
// its page deletes it right after telling it.
struct RemovalRecord {
    QString name;
    bool knewTheSheet;
};

class RemovalRecordingSection : public FlowSection {
public:
    // Static, so the records outlive the sections that wrote them. They also carry over between
    // tests, so clear the list before counting.
    static inline QList<RemovalRecord> records;
    void contentSubViewWillBeRemoved() override
    {
        // The base call must come first: it fills sheetWhenRemoved, which otherwise still holds
        // its non-null start value and would be recorded as a known sheet.
        FlowSection::contentSubViewWillBeRemoved();
        records.append({className(), sheetWhenRemoved != nullptr});
    }
};

class EditSheetContentViewTest : public SheetFixture {
protected:
    // Index 0 gives FlowA. The fixture registers FlowA to FlowE, so a case can use at most five
    // sections.
    static QString flowName(int index) { return QStringLiteral("Flow%1").arg(QChar('A' + index)); }

    void useSections(const QList<SectionSpec>& specs)
    {
        // The class list is replaced, but specs are only overwritten by name. Specs left from a
        // longer earlier case stay in the table without effect, because the delegate no longer
        // names them.
        delegate->classNames.clear();
        for (int i = 0; i < specs.size(); ++i) {
            sectionSpecs().insert(flowName(i), specs[i]);
            delegate->classNames.append(flowName(i));
        }
    }
};

} // namespace EditSheetContentViewTestFile

using namespace EditSheetContentViewTestFile;

// The sheet is 656 wide, so the page's content width is 656 − 4 × 14 = 600
// and the content starts at x = 28, y = 14 (plus the calculated top margin).
TEST_F(EditSheetContentViewTest, SectionsFlowInRowsByWidthFraction)
{
    // Neighbours and rows are 32 points apart. A section sharing a row gives up half a gap, so a
    // half of 600 is 300 - 16 = 284, and the second half starts at 28 + 284 + 32 = 344 and ends
    // exactly at 628. With thirds of 200 - 16 = 184, a third one would start at 460 and end at
    // 644, past 628, so it wraps.
    const FlowCase cases[] = {
        {"0.6 and 0.4 share a row; the row is as tall as the taller",
         {{0.6f, 80}, {0.4f, 120}}, {},
         {QRectF(28, 14, 344, 80), QRectF(404, 14, 224, 120)}, 120, 0},
        {"a third half starts a new row g below the taller of the first two",
         {{0.5f, 50}, {0.5f, 70}, {0.5f, 30}}, {},
         {QRectF(28, 14, 284, 50), QRectF(344, 14, 284, 70), QRectF(28, 116, 284, 30)}, 132, 0},
        {"three thirds do not share a row",
         {{1.0f / 3, 40}, {1.0f / 3, 40}, {1.0f / 3, 40}}, {},
         {QRectF(28, 14, 184, 40), QRectF(244, 14, 184, 40), QRectF(28, 86, 184, 40)}, 112, 0},
        {"an override of -1 keeps the section's fraction, 0.6 replaces it",
         {{0.4f, 20}, {1.0f, 30}}, {{QStringLiteral("FlowA"), -1.0f}, {QStringLiteral("FlowB"), 0.6f}},
         {QRectF(28, 14, 224, 20), QRectF(284, 14, 344, 30)}, 30, 0},
        {"a first section reaching 24 above the page starts at the view's top",
         {{1.0f, 40, 24}, {1.0f, 10, 24}}, {},
         {QRectF(28, 0, 600, 40), QRectF(28, 72, 600, 10)}, 58, 10},
        {"sections of no height still take their rows and gaps",
         {{1.0f, 0}, {1.0f, 0}, {1.0f, 30}}, {},
         {QRectF(28, 14, 600, 0), QRectF(28, 46, 600, 0), QRectF(28, 78, 600, 30)}, 94, 0},
    };
    // The cases share one sheet and one delegate, so every input is set again before each show().
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        useSections(c.sections);
        delegate->overrides = c.overrides;
        show(newRootObject());
        // Stops the test here on a wrong count, since section(i) would be null below and be
        // dereferenced.
        ASSERT_EQ(page()->contentSubViews().size(), c.sections.size());
        EXPECT_EQ(page()->calculatedTopMargin(), c.calculatedTopMargin);
        EXPECT_EQ(page()->requiredHeight(), c.requiredHeight);
        for (int i = 0; i < c.frames.size(); ++i) EXPECT_EQ(section(i)->frame(), c.frames[i]) << "section " << i;
        // The page is as wide as the visible area and exactly as tall as its content.
        EXPECT_EQ(page()->frame(), QRectF(0, 0, 656, qreal(c.requiredHeight + c.calculatedTopMargin + 56)));
    }
    // The delegate was asked with the content width.
    EXPECT_TRUE(delegate->overrideWidths.contains(600));
}

TEST_F(EditSheetContentViewTest, FramesAreWholePointsAtEveryWidth)
{
    // Odd heights and fractions are chosen to produce broken numbers: at width 401 the content is
    // 345 wide, and half of that is 172.5.
    useSections({{0.5f, 33}, {0.5f, 21}, {0.6f, 7}, {0.4f, 18}, {1.0f / 3, 5}});
    show(newRootObject());
    for (const qreal width : {401.0, 517.0, 656.0, 733.0, 1000.0}) {
        // Resizing the sheet alone must lay the page out again; there is no show() in this loop.
        sheet->setFrameSize(QSizeF(width, 500));
        const QRectF content = page()->rectForContent();
        for (const BaseEditSheetContentSubView* s : page()->contentSubViews()) {
            const QRectF f = s->frame();
            SCOPED_TRACE(width);
            EXPECT_EQ(f.x(), std::round(f.x()));
            EXPECT_EQ(f.y(), std::round(f.y()));
            EXPECT_EQ(f.width(), std::round(f.width()));
            EXPECT_EQ(f.height(), std::round(f.height()));
            // Rounding may push a right edge over the content by up to one point, so that much is
            // allowed.
            EXPECT_LE(f.right(), content.right() + 1);
        }
        EXPECT_EQ(page()->frame().width(), width);
    }
}

TEST_F(EditSheetContentViewTest, WithoutSectionsOrDelegateThePageIsFourMarginsHigh)
{
    delegate->classNames.clear();
    show(newRootObject());
    // With no rows there are no gaps either, so only the 4 × 14 = 56 points of margin remain in
    // the frame.
    EXPECT_EQ(page()->requiredHeight(), 0);
    EXPECT_EQ(page()->frame(), QRectF(0, 0, 656, 56));

    // A class name nobody registered makes no section and says so.
    delegate->classNames = {QStringLiteral("NoSuchSection")};
    show(newRootObject());
    EXPECT_TRUE(page()->contentSubViews().isEmpty());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("No edit sheet section class named NoSuchSection")));

    sheet->setEditSheetViewDelegate(nullptr);
    // A page must still be made without a delegate, as the next line reaches through page().
    show(newRootObject());
    EXPECT_TRUE(page()->contentSubViews().isEmpty());
}

TEST_F(EditSheetContentViewTest, AGrowingSectionMovesOnlyTheSectionsWhoseFramesChange)
{
    useSections({{0.5f, 100}, {0.5f, 60}, {1.0f, 40}});
    show(newRootObject());
    FlowSection* grown = section(0);
    FlowSection* beside = section(1);
    FlowSection* below = section(2);
    // The counts are taken after show() because the first layout already raised them. The checks
    // below compare differences, not totals.
    const int layouts[] = {grown->layouts, beside->layouts, below->layouts};
    const QRectF besideFrame = beside->frame();

    // Changing the table alone moves nothing. The section reads the new height when it is next
    // asked, and requiredHeightDidChange() is what makes the page ask.
    sectionSpecs()[QStringLiteral("FlowA")].height = 140;
    grown->requiredHeightDidChange();

    EXPECT_EQ(grown->frame().height(), 140);
    EXPECT_EQ(grown->layouts, layouts[0] + 1);
    // The row grows from 100 to 140, but a shorter neighbour keeps its own height of 60 and its
    // place, so it needs no new layout.
    EXPECT_EQ(beside->frame(), besideFrame);
    EXPECT_EQ(beside->layouts, layouts[1]);
    EXPECT_EQ(below->frame().y(), 14 + 140 + 32);
    // Only the y of this section changes, from 14 + 100 + 32 = 146 to 186, and that is enough to
    // lay it out again.
    EXPECT_EQ(below->layouts, layouts[2] + 1);
    EXPECT_EQ(page()->frame().height(), 140 + 32 + 40 + 56);

    // Nothing changed: nothing is laid out again.
    page()->adjustFrameToRequiredSizeAndLayout();
    EXPECT_EQ(grown->layouts, layouts[0] + 1);
    EXPECT_EQ(below->layouts, layouts[2] + 1);
}

TEST_F(EditSheetContentViewTest, APageOutsideAScrollViewLaysNothingOut)
{
    useSections({{1.0f, 30}});
    // Built directly on the stack and not through show(), so no scroll view holds it. It still
    // gets its class names from the sheet's delegate.
    EditSheetViewContentView loose(sheet, newRootObject());
    loose.adjustFrameToRequiredSizeAndLayout();
    EXPECT_EQ(loose.frame(), QRectF());
    ASSERT_EQ(loose.contentSubViews().size(), 1);
    // The section was made but never asked for a height or framed.
    auto* only = dynamic_cast<FlowSection*>(loose.contentSubViews().first());
    // -1 is the start value of lastAskedWidth, so it shows that requiredHeightForWidth() has not
    // been called.
    EXPECT_EQ(only->lastAskedWidth, -1);
    EXPECT_EQ(only->layouts, 0);
}

TEST_F(EditSheetContentViewTest, SectionsAreFoundByClassAndSuperclass)
{
    useSections({{1.0f, 30}});
    // Appended after useSections(), which replaces the whole list.
    delegate->classNames.append(QStringLiteral("TitledTestSection"));
    show(newRootObject());
    EXPECT_EQ(page()->subViewWithClass(QStringLiteral("FlowA")), section(0));
    // The superclass matched here is the name given at registration.
    EXPECT_EQ(page()->subViewWithClass(QStringLiteral("BaseEditSheetTitledContentSubView")), section<TitledTestSection>(1));
    // Both sections match this superclass; the first in page order is returned.
    EXPECT_EQ(page()->subViewWithClass(QStringLiteral("BaseEditSheetContentSubView")), section(0));
    // FlowB is registered but not on this page, so being known to the registry is not enough.
    EXPECT_EQ(page()->subViewWithClass(QStringLiteral("FlowB")), nullptr);
}

TEST_F(EditSheetContentViewTest, RemovedSectionsNoLongerKnowTheSheetWhenTold)
{
    useSections({{1.0f, 30}, {1.0f, 30}});
    // Takes over names that SetUp() had registered for FlowSection. It must happen before show(),
    // which creates the sections by name.
    for (const QString& name : {flowName(0), flowName(1)}) registerSection<RemovalRecordingSection>(name);
    RemovalRecordingSection::records.clear();
    show(newRootObject());
    // QPointer turns null when its object is deleted, so the test can check for deletion without
    // touching freed memory.
    QPointer<FlowSection> first = section(0);
    QPointer<FlowSection> second = section(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    show(newRootObject());
    // The old page's sections heard of their removal once, without their sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deletion may be deferred, and such deletes run only when their posted events are
    // delivered, hence the explicit call before this check.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    ASSERT_EQ(RemovalRecordingSection::records.size(), 2);
    for (const RemovalRecord& record : std::as_const(RemovalRecordingSection::records)) EXPECT_FALSE(record.knewTheSheet);
    // The new page's section must not have been told of a removal meant for the old page.
    EXPECT_EQ(section(0)->removals, 0);

    // The torn-down page deletes its sections at once, so only the record
    // outlives the current section.
    RemovalRecordingSection::records.clear();
    QPointer<FlowSection> current = section(0);
    sheet->tearDownCurrentContent();
    EXPECT_TRUE(current.isNull());
    ASSERT_EQ(RemovalRecordingSection::records.size(), 2);
    EXPECT_EQ(RemovalRecordingSection::records.first().name, flowName(0));
    EXPECT_FALSE(RemovalRecordingSection::records.first().knewTheSheet);
}

// ---------------------------------------------------------------- focus

struct FocusCase {
    const char* name;
    // Switches the automatic focus on or off through the user defaults.
    bool settingOn;
    bool userFocusesFirst;
    bool expectMoved;
};

TEST_F(EditSheetContentViewTest, TheFocusMovesOnceIntoTheFirstSectionOfferingAView)
{
    const FocusCase cases[] = {
        {"on: moved 0.1 s after the page shows", true, false, true},
        {"the user's own focus within the 0.1 s stays", true, true, false},
        {"switched off: not moved", false, false, false},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::UserDefaults::standardUserDefaults()->setBool(
            c.settingOn, QStringLiteral("EditSheetViewAutomaticallySetFirstResponder"));
        // Clears the focus left by the case before, so each case starts with the window as its own
        // first responder.
        window->makeFirstResponder(nullptr);
        // The first section offers no view, so the page has to pass over it and take the second
        // one's.
        useSections({{1.0f, 30, 0, false}, {1.0f, 30, 0, true}});
        show(newRootObject());
        QWidget* offered = section(1)->field.data();
        // The field exists even in a section that offers none, so it can stand for a view the user
        // picked.
        QWidget* other = section(0)->field.data();
        if (c.userFocusesFirst) window->makeFirstResponder(other);
        // 0.05 s is before the 0.1 s delay ends, and the 0.06 s added below bring the total to
        // 0.11 s, just past it.
        Testing::advance(0.05);
        EXPECT_NE(window->firstResponder(), offered);
        Testing::advance(0.06);
        EXPECT_EQ(window->firstResponder() == offered, c.expectMoved);
        // The timer depends on the setting alone: it is also there when the user's own focus kept
        // it from moving anything.
        EXPECT_EQ(page()->makeFirstResponderTimer() != nullptr, c.settingOn);

        // At most once per page: ending an animation again moves nothing.
        window->makeFirstResponder(nullptr);
        page()->setIsAnimating(false);
        Testing::advance(0.2);
        EXPECT_EQ(window->firstResponder(), static_cast<QObject*>(window.get()));
    }
}

TEST_F(EditSheetContentViewTest, AClickOnThePageOutsideTheSectionsEndsEditing)
{
    // A half-width section covers x 28 to 312 and y 14 to 44. The point (40, 20) is therefore
    // inside it, and (500, 20) is on the page beside it.
    useSections({{0.5f, 30, 0, true}});
    show(newRootObject());
    QWidget* field = section(0)->field.data();
    ASSERT_TRUE(window->makeFirstResponder(field));

    // Inside the section: the focus stays.
    const QPointF inSection = page()->convertPointToView(QPointF(40, 20), nullptr);
    page()->mouseDown(Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, inSection, 0, 0, window.get(), 1));
    EXPECT_EQ(window->firstResponder(), field);
    // Beside it, on the page: editing ends.
    const QPointF besideSection = page()->convertPointToView(QPointF(500, 20), nullptr);
    page()->mouseDown(Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, besideSection, 0, 0, window.get(), 1));
    EXPECT_EQ(window->firstResponder(), static_cast<QObject*>(window.get()));
}

TEST_F(EditSheetContentViewTest, ScrollingAViewIntoSightLeavesTenPointsAround)
{
    // The first section is far taller than the 500-point window, so the field below it starts out
    // of sight.
    useSections({{1.0f, 1500}, {1.0f, 30, 0, true}});
    show(newRootObject());
    FlowSection* lower = section(1);
    page()->scrollViewToVisible(lower->field.data());
    const QRectF visible = sheet->currentScrollView()->documentVisibleRect();
    // The field lies 4 points into the section, 22 high.
    EXPECT_EQ(visible.bottom(), lower->frame().y() + 4 + 22 + 10);
}

// Drawn in part, a long page's middle is pixel for pixel what the whole
// page shows there (the sheet's bowed edges are traced only where they show).
TEST_F(EditSheetContentViewTest, APageDrawnInPartMatchesTheWholePage)
{
    // Gives a page of 1500 + 56 = 1556 points, long enough that the middle strip touches neither
    // the top nor the bottom edge.
    useSections({{1.0f, 1500}});
    show(newRootObject());
    const QSize size = page()->size();
    ASSERT_GT(size.height(), 1500);
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    // Both images start from the same grey, so pixels the page leaves unpainted compare equal too.
    whole.fill(Qt::gray);
    page()->render(&whole);
    for (const QRect part : {QRect(0, 600, size.width(), 90), QRect(0, 0, size.width(), 40),
                             QRect(0, size.height() - 30, size.width(), 30)}) {
        SCOPED_TRACE(part.y());
        QImage drawn(part.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::gray);
        // The region's top left corner lands at the image's origin, which is why the result is
        // compared with a copy of that part.
        page()->render(&drawn, QPoint(), QRegion(part));
        EXPECT_EQ(drawn, whole.copy(part));
    }
}
