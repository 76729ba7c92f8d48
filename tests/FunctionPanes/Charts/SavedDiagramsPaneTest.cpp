/*
 * Checks saved charts at two levels: the archive and thumbnail stored on a chart object, and the
 * pane that lists, deletes and opens such charts. The pane tests save charts through the
 * document's context, open the pane and act through its array controller, table, buttons and menu.
 * Alerts are answered by expectations queued before the action, and the chart editor is replaced
 * by a class that only records calls. The delete-question setting and the recorded calls are
 * shared between tests, so the fixture clears them before each one.
 */
#include "ChartPaneFixture.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Charts/SavedChart.h"
#include "Classes/FunctionPanes/Charts/SavedDiagramsPane.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Menu.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMouseEvent>


using Platform::AlertFirstButtonReturn;
using Platform::AlertSecondButtonReturn;
using Platform::ManagedObjectRef;
using Platform::UserDefaults;

namespace SavedDiagramsPaneTestFile {

// A chart of one text box of the given size (the renderer adds a margin).
Platform::Ref<DiagramObjectsContainer> chartOfSize(const QSizeF& size, const QString& text = QStringLiteral("Lind"))
{
    // The container holds exactly one object, placed at the origin, which lets tests predict both
    // the object count and the rendered size.
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    container->addDiagramObject(DiagramTextObject::textObject(text, QRectF(QPointF(0, 0), size)).get());
    return container;
}

// Double-clicks the table at a point of its viewport.
void doubleClick(QAbstractItemView* table, const QPoint& at)
{
    // A mouse event carries the position in the viewport and on the screen, so the global one is
    // derived from the same point to keep them consistent.
    const QPoint global = table->viewport()->mapToGlobal(at);
    // Press, release and double-click are sent in the order Qt delivers them, so the table also
    // sees the first click that comes before a double click. Each is handled synchronously, which
    // is why events on the stack are enough.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &press);
    // On release the left button is the one that changed but is no longer held, so the set of
    // pressed buttons is empty.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &release);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &twice);
}

// One request to open the editor, reduced to plain values. The chart pointer serves only to
// compare identity, and the text stays empty when the first object is not a text box.
struct EditorCall {
    Platform::ManagedObject* savedChart = nullptr;
    QString proposedName;
    int objectCount = 0;
    QString firstText;
};

// Stands in for the chart editor: records what the document asks it to open.
class RecordingEditorClass : public DiagramEditWindowControllerClass {
public:
    using DiagramEditWindowControllerClass::DiagramEditWindowControllerClass;
    // The list is static so that tests can read it without holding the registered class object. It
    // survives from test to test, so the fixture's setup empties it.
    static inline QList<EditorCall> calls;

    Platform::WindowController* createWithDiagramObjectsContainer(DiagramObjectsContainer* container,
                                                                  Platform::ManagedObjectContext*,
                                                                  Platform::ManagedObject* savedChart,
                                                                  const QString& proposedName, MyDocument*) const override
    {
        // The container is read during the call and no reference to it is kept, so a record
        // remains usable after the container is gone.
        EditorCall call{savedChart, proposedName, int(container->objects().size()), QString()};
        if (!container->objects().isEmpty())
            if (auto* text = dynamic_cast<DiagramTextObject*>(container->objects().first().get())) call.firstText = text->text();
        calls.append(call);
        // No window is created. The caller receives null and has to cope with it.
        return nullptr;
    }
};

} // namespace SavedDiagramsPaneTestFile

class SavedDiagramsPaneTest : public ChartPaneFixture {
protected:
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // The setting lives in the user defaults and decides whether deleting asks at all. It is
        // removed before and after each test, so that a ticked box in one cannot silence the
        // question in another.
        UserDefaults::standardUserDefaults()->removeObjectForKey(SavedDiagramsPane::SuppressDeleteAlertKey);
        SavedDiagramsPaneTestFile::RecordingEditorClass::calls.clear();
        // Registration is by name: asking the registry for this controller now yields the
        // recorder, so no real editor window opens.
        Platform::ClassRegistry::shared().registerClass<SavedDiagramsPaneTestFile::RecordingEditorClass>(
            QStringLiteral("DiagramEditWindowController"), QString());
    }

    void TearDown() override
    {
        UserDefaults::standardUserDefaults()->removeObjectForKey(SavedDiagramsPane::SuppressDeleteAlertKey);
        ChartPaneFixture::TearDown();
    }

    // Inserts a chart as if it had been saved from the editor. The title doubles as the text
    // inside the chart, so a recorded editor call shows which chart was opened, and the fixed date
    // lets the date column be compared exactly.
    ManagedObjectRef saveChart(MyDocument* document, const QString& title, const QSizeF& size = QSizeF(300, 100))
    {
        Platform::ManagedObjectContext* context = document->managedObjectContext();
        ManagedObjectRef chart = context->insertNewObject(SavedDiagramsPane::SavedChartEntityName);
        chart->setValueForKey(title, QStringLiteral("title"));
        chart->setValueForKey(QDateTime(QDate(2026, 3, 14), QTime(12, 0)), QStringLiteral("date"));
        // One call fills both the archive and the thumbnail from the same container, so the two
        // belong together.
        SavedChartArchiveAndThumbnail::setDataWithDiagramObjectsContainer(chart.get(),
                                                                          SavedDiagramsPaneTestFile::chartOfSize(size, title).get());
        // Pending changes are processed and time is advanced before returning, so that an open
        // pane can list the new chart by the time the caller looks.
        context->processPendingChanges();
        Testing::advance(0.1);
        return chart;
    }

    SavedDiagramsPane* openPane(MyDocument* document) { return pushPane<SavedDiagramsPane>(document, SavedDiagramsPane::PaneName); }

    // Returns the titles in the order the list shows them, after the controller's sorting, not in
    // the order of saving.
    static QStringList listedTitles(SavedDiagramsPane* pane)
    {
        QStringList titles;
        for (const QVariant& v : pane->savedDiagramsArrayController()->arrangedObjects())
            titles << Platform::objectFromVariant<Platform::ManagedObject>(v)->valueForKey(QStringLiteral("title")).toString();
        return titles;
    }

    // Rows count within the arranged order, so the same number can mean another chart once one has
    // been added or removed.
    static void select(SavedDiagramsPane* pane, const QList<qint64>& rows)
    {
        pane->savedDiagramsArrayController()->setSelectionIndexes(rows);
        Testing::advance(0.05);
    }

    // Fetches from the context and bypasses the pane, to tell a chart that is really gone from one
    // that merely left the list.
    static QList<Platform::ManagedObjectRef> savedCharts(MyDocument* document)
    {
        return document->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(SavedDiagramsPane::SavedChartEntityName));
    }
};

TEST(SavedChartTest, TheThumbnailFitsWithinTheSquareAndItsLongSideFillsIt)
{
    // Needed before the model is used, since this test has neither a document nor the pane fixture
    // and builds its own context and store.
    registerOrvantaCoreClasses();
    Platform::ManagedObjectContext context(orvantaModel());
    ASSERT_TRUE(context.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                  Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    // The thumbnail's long side is 128 pixels and the short side follows the proportions of the
    // chart with its margin. For 180 x 780 the margin gives 200 x 800; the factor is 128 / 800 =
    // 0.16, and 200 x 0.16 = 32, so the result is 32 x 128.
    struct Case {
        QSizeF chart;
        QSize thumbnail;
    } cases[] = {
        // The renderer adds 10 points on every side: 1980 x 480 → 2000 x 500.
        {QSizeF(1980, 480), QSize(128, 32)},
        {QSizeF(180, 780), QSize(32, 128)},
        // A small chart is scaled up until it fits: 64 x 32 with the margin.
        {QSizeF(44, 12), QSize(128, 64)},
        {QSizeF(380, 380), QSize(128, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("chart %1 x %2").arg(c.chart.width()).arg(c.chart.height()).toStdString());
        ManagedObjectRef chart = context.insertNewObject(QStringLiteral("SavedChart"));
        SavedChartArchiveAndThumbnail::setDataWithDiagramObjectsContainer(chart.get(),
                                                                          SavedDiagramsPaneTestFile::chartOfSize(c.chart).get());
        const QByteArray png = chart->valueForKey(QStringLiteral("thumbnailData")).toByteArray();
        // PNG data starts with these four bytes. The hex escape ends at the P, which is not a hex
        // digit, so the literal holds the byte 0x89 followed by three letters.
        ASSERT_TRUE(png.startsWith("\x89PNG"));
        EXPECT_EQ(SavedChartArchiveAndThumbnail::thumbnail(chart.get()).size(), c.thumbnail);
    }
}

TEST(SavedChartTest, TheArchiveComesBackAndMissingOrDamagedDataIsAnError)
{
    registerOrvantaCoreClasses();
    Platform::ManagedObjectContext context(orvantaModel());
    ASSERT_TRUE(context.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                  Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    ManagedObjectRef chart = context.insertNewObject(QStringLiteral("SavedChart"));
    Platform::Error error;
    // A chart that has never been given data yields no container and a filled-in error, while
    // asking for its thumbnail gives a null image.
    EXPECT_FALSE(SavedChartArchiveAndThumbnail::objectsContainerFromData(chart.get(), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(SavedChartArchiveAndThumbnail::thumbnail(chart.get()).isNull());

    SavedChartArchiveAndThumbnail::setDataWithDiagramObjectsContainer(
        chart.get(), SavedDiagramsPaneTestFile::chartOfSize(QSizeF(200, 40), QStringLiteral("Anna Lind")).get());
    Platform::Ref<DiagramObjectsContainer> back = SavedChartArchiveAndThumbnail::objectsContainerFromData(chart.get(), &error);
    ASSERT_TRUE(back) << error.localizedDescription().toStdString();
    ASSERT_EQ(back->objects().size(), 1);
    auto* text = dynamic_cast<DiagramTextObject*>(back->objects().first().get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Anna Lind"));
    // The frame comes back exactly as it went in. The margin belongs to rendering and must not
    // leak into the archive.
    EXPECT_EQ(text->frame(), QRectF(0, 0, 200, 40));

    QByteArray damaged = chart->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray();
    // An XOR with a nonzero value is certain to change the byte, while the length stays the same.
    // The damage therefore has to be noticed from the content and not from a missing end.
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x5A);
    chart->setValueForKey(damaged, QStringLiteral("diagramObjectsContainerData"));
    // The error is cleared so that the code checked below can only come from this last read.
    error = Platform::Error();
    EXPECT_FALSE(SavedChartArchiveAndThumbnail::objectsContainerFromData(chart.get(), &error));
    EXPECT_EQ(error.code(), DiagramArchiveDamagedError);
}

TEST(SavedDiagramsPaneDateTest, TheDateShowsInTheMediumStyleWithoutWeekdayOrTime)
{
    // A default-constructed locale takes on the current default, so this keeps the one to restore
    // after the loop.
    const QLocale before;
    const QDateTime date(QDate(2026, 3, 14), QTime(12, 0));
    const struct {
        QLocale locale;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Mar 14, 2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "14 Mar 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "14. März 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The formatting function takes no locale argument and follows the default one, so each
        // case changes the default for the whole process.
        QLocale::setDefault(c.locale);
        // A failed expectation lets the loop go on, so the original locale is still restored. The
        // expected text is decoded as UTF-8 because of the umlaut in the German month.
        EXPECT_EQ(SavedDiagramsPane::mediumDateString(date), QString::fromUtf8(c.text));
    }
    QLocale::setDefault(before);
    // An invalid date gives an empty string and no placeholder.
    EXPECT_TRUE(SavedDiagramsPane::mediumDateString(QDateTime()).isEmpty());
}

TEST_F(SavedDiagramsPaneTest, TheListShowsTheSavedChartsLiveAndTheButtonsFollowTheSelection)
{
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    // The counter may already hold uses from before, so the test compares against a baseline:
    // opening the pane once must add exactly one. Collecting is switched on before the reading and
    // off again after the check.
    const qint64 usesBefore = VelmoraStats::sharedStats()->counterForStatsKey(SavedDiagramsPane::PaneName);
    MyDocument* document = openTree(QStringLiteral("SavedList"));
    saveChart(document, QStringLiteral("Lind ancestors"));
    saveChart(document, QStringLiteral("Berg family"));
    SavedDiagramsPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(SavedDiagramsPane::PaneName), usesBefore + 1);
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(false);
    ASSERT_NE(pane->removeButton(), nullptr);
    ASSERT_NE(pane->editButton(), nullptr);
    // The Lind chart was saved first but is listed second, which shows that the list is sorted by
    // title.
    EXPECT_EQ(listedTitles(pane), (QStringList{QStringLiteral("Berg family"), QStringLiteral("Lind ancestors")}));
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    EXPECT_FALSE(pane->editButton()->isEnabled());
    // With nothing selected there is no context menu at all, not an empty one.
    EXPECT_EQ(pane->menuForSelectedObjects({}), nullptr);

    // A chart saved while the pane is open appears without reopening it.
    saveChart(document, QStringLiteral("Anna's timeline"));
    EXPECT_EQ(listedTitles(pane).size(), 3);
    EXPECT_TRUE(listedTitles(pane).contains(QStringLiteral("Anna's timeline")));

    // Each row shows the thumbnail, the title and the medium date.
    Platform::ArrayControllerTableModel* model = pane->savedDiagramsTableView()->tableModel();
    // The row is obtained from the controller for the first arranged chart, so the cells read
    // below can be compared with the first listed title.
    const int row = int(pane->savedDiagramsArrayController()->indexOfArrangedObject(
        pane->savedDiagramsArrayController()->arrangedObjects().first()));
    const auto cell = [&](const QString& column) {
        return model->data(model->index(row, model->columnForIdentifier(column)), Qt::DisplayRole);
    };
    EXPECT_FALSE(cell(SavedDiagramsPane::ThumbnailColumn).value<QImage>().isNull());
    EXPECT_EQ(cell(SavedDiagramsPane::TitleColumn).toString(), listedTitles(pane).first());
    EXPECT_EQ(cell(SavedDiagramsPane::DateColumn).toString(),
              SavedDiagramsPane::mediumDateString(QDateTime(QDate(2026, 3, 14), QTime(12, 0))));

    select(pane, {1});
    EXPECT_TRUE(pane->removeButton()->isEnabled());
    EXPECT_TRUE(pane->editButton()->isEnabled());
    // The menu is built from the selected objects passed in. Its two items target the pane itself,
    // and the order, remove and then edit, matters to the delete test, which triggers the first
    // item by index.
    Platform::Menu* menu = pane->menuForSelectedObjects(pane->savedDiagramsArrayController()->selectedObjects());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->numberOfItems(), 2);
    EXPECT_EQ(menu->itemAtIndex(0)->action(), QStringLiteral("removeChart:"));
    EXPECT_EQ(menu->itemAtIndex(1)->action(), QStringLiteral("editChart:"));
    EXPECT_EQ(menu->itemAtIndex(0)->target(), pane);
    EXPECT_EQ(menu->itemAtIndex(1)->target(), pane);

    // Emptying the selection has to disable both buttons again, so their state follows the
    // selection both ways.
    select(pane, {});
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    EXPECT_FALSE(pane->editButton()->isEnabled());
}

TEST_F(SavedDiagramsPaneTest, DeletingAsksUnlessSuppressedAndEveryAnswerStoresTheBox)
{
    enum Via { Button, DeleteKey, MenuItem };
    // Each case sets the stored setting, the answer to the question and the way the deletion is
    // started, then names the expected outcome. Deleting and suppressing are independent: in the
    // fourth case the second button cancels, so the chart stays, yet the ticked box is stored and
    // later deletions no longer ask.
    struct Case {
        const char* name;
        bool suppressedBefore;
        int answer; // 0: no question expected
        bool tickBox;
        Via via;
        bool deleted;
        bool suppressedAfter;
    } cases[] = {
        {"confirmed", false, AlertFirstButtonReturn, false, Button, true, false},
        {"confirmed with the box ticked", false, AlertFirstButtonReturn, true, DeleteKey, true, true},
        {"cancelled", false, AlertSecondButtonReturn, false, MenuItem, false, false},
        {"cancelled with the box ticked keeps the chart and stores the box", false, AlertSecondButtonReturn, true, Button, false, true},
        {"suppressed: no question", true, 0, false, DeleteKey, true, true},
    };
    MyDocument* document = openTree(QStringLiteral("SavedDelete"));
    SavedDiagramsPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::answerer().reset();
        UserDefaults::standardUserDefaults()->setBool(c.suppressedBefore, SavedDiagramsPane::SuppressDeleteAlertKey);
        // The second chart is never selected and proves that a deletion touches only the
        // selection.
        ManagedObjectRef kept = saveChart(document, QStringLiteral("Kept"));
        ManagedObjectRef target = saveChart(document, QStringLiteral("Target"));
        // The row is looked up and not assumed, because it depends on how the titles sort.
        select(pane, {pane->savedDiagramsArrayController()->indexOfArrangedObject(Platform::toVariant(target.get()))});
        // The expectation has to be queued before the action that raises the alert. When the
        // question is suppressed nothing is queued, and the count of shown alerts further down
        // must then be zero.
        if (c.answer) Testing::answerer().expectAlert(c.answer, QString(), c.tickBox);
        switch (c.via) {
        case Button:
            Platform::Menu::sendAction(QStringLiteral("removeChart:"), pane, pane->removeButton());
            break;
        case DeleteKey:
            // The table gets the focus first, so that the key press reaches it as it would from a
            // user.
            pane->savedDiagramsTableView()->setFocus();
            Testing::pressKey(pane->savedDiagramsTableView(), Qt::Key_Backspace);
            break;
        case MenuItem: {
            Platform::Menu* menu = pane->menuForSelectedObjects(pane->savedDiagramsArrayController()->selectedObjects());
            ASSERT_NE(menu, nullptr);
            menu->performActionForItemAtIndex(0);
            break;
        }
        }
        Testing::advance(0.1);
        // A remaining expectation would mean that a question was due but did not appear.
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
        const auto alerts = Testing::answerer().shownAlerts();
        ASSERT_EQ(alerts.size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_TRUE(alerts.first().sheet);
            EXPECT_TRUE(alerts.first().showsSuppressionButton);
            EXPECT_EQ(alerts.first().buttons.size(), 2);
        }
        // The reference taken when saving keeps the object reachable, so its deleted state can
        // still be read after the deletion.
        EXPECT_EQ(target->isDeleted(), c.deleted);
        EXPECT_FALSE(kept->isDeleted());
        EXPECT_EQ(listedTitles(pane).contains(QStringLiteral("Target")), !c.deleted);
        EXPECT_EQ(UserDefaults::standardUserDefaults()->boolForKey(SavedDiagramsPane::SuppressDeleteAlertKey), c.suppressedAfter);
        // Clean slate for the next case.
        Testing::answerer().reset();
        // Suppressing the question lets the remaining charts be removed through the pane without
        // queueing an answer. The next case sets the value it needs itself.
        UserDefaults::standardUserDefaults()->setBool(true, SavedDiagramsPane::SuppressDeleteAlertKey);
        select(pane, {});
        pane->savedDiagramsArrayController()->setSelectedObjects(pane->savedDiagramsArrayController()->arrangedObjects());
        pane->removeChart(nullptr);
        Testing::advance(0.1);
        // Charts left over would carry the same titles as those of the next case and falsify its
        // checks, so the test stops here if the list is not empty.
        ASSERT_TRUE(listedTitles(pane).isEmpty());
    }
}

TEST_F(SavedDiagramsPaneTest, TheQuestionDeletesEveryChartItAskedAbout)
{
    MyDocument* document = openTree(QStringLiteral("SavedDeleteMany"));
    ManagedObjectRef a = saveChart(document, QStringLiteral("A"));
    ManagedObjectRef b = saveChart(document, QStringLiteral("B"));
    ManagedObjectRef c = saveChart(document, QStringLiteral("C"));
    SavedDiagramsPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    // Sorted by title the rows are A, B, C, so rows 0 and 2 select A and C and leave B between
    // them.
    select(pane, {0, 2});
    Testing::answerer().expectAlert(AlertFirstButtonReturn);
    pane->removeChart(nullptr);
    // The selection moving while the sheet is up does not change what goes.
    select(pane, {1});
    Testing::advance(0.1);
    // By now only B is selected, yet A and C are the ones deleted: the charts are fixed when the
    // question is asked, not when it is answered.
    EXPECT_TRUE(a->isDeleted());
    EXPECT_FALSE(b->isDeleted());
    EXPECT_TRUE(c->isDeleted());
    EXPECT_EQ(savedCharts(document).size(), 1);
}

TEST_F(SavedDiagramsPaneTest, EditingOpensExactlyTheOneSelectedChart)
{
    using SavedDiagramsPaneTestFile::RecordingEditorClass;
    MyDocument* document = openTree(QStringLiteral("SavedEdit"));
    saveChart(document, QStringLiteral("Alpha"));
    ManagedObjectRef bravo = saveChart(document, QStringLiteral("Bravo"));
    saveChart(document, QStringLiteral("Charlie"));
    SavedDiagramsPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    AquaSelectionContextualTableView* table = pane->savedDiagramsTableView();

    // Nothing and several selected: nothing opens.
    pane->editChart(nullptr);
    // Editing needs exactly one selected chart. With none or with two the request is dropped
    // without opening an editor.
    select(pane, {0, 2});
    pane->editChart(nullptr);
    EXPECT_TRUE(RecordingEditorClass::calls.isEmpty());

    // A double click on the middle row opens that chart, and only it.
    select(pane, {});
    // The rectangle is in viewport coordinates, which is what the double-click helper expects. Row
    // 1 is Bravo, since the titles sort as Alpha, Bravo, Charlie.
    const QRect rowRect = table->visualRect(table->tableModel()->index(1, 1));
    SavedDiagramsPaneTestFile::doubleClick(table, rowRect.center());
    Testing::advance(0.05);
    ASSERT_EQ(RecordingEditorClass::calls.size(), 1);
    // The stored chart itself is handed over, together with its unpacked content. The proposed
    // name stays empty for a chart that is already saved.
    EXPECT_EQ(RecordingEditorClass::calls[0].savedChart, bravo.get());
    EXPECT_TRUE(RecordingEditorClass::calls[0].proposedName.isEmpty());
    EXPECT_EQ(RecordingEditorClass::calls[0].objectCount, 1);
    EXPECT_EQ(RecordingEditorClass::calls[0].firstText, QStringLiteral("Bravo"));

    // A click on the edit button does the same for the selection.
    select(pane, {2});
    clickWithMouse(pane->editButton());
    // The recorded calls add up within a test, so the click on the button has to bring the count
    // from one to two.
    ASSERT_EQ(RecordingEditorClass::calls.size(), 2);
    EXPECT_EQ(RecordingEditorClass::calls[1].firstText, QStringLiteral("Charlie"));
}

TEST_F(SavedDiagramsPaneTest, AChartThatCannotBeReadShowsAnErrorAndStaysAsItWas)
{
    using SavedDiagramsPaneTestFile::RecordingEditorClass;
    MyDocument* document = openTree(QStringLiteral("SavedDamaged"));
    ManagedObjectRef chart = saveChart(document, QStringLiteral("Damaged"));
    QByteArray damaged = chart->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray();
    // Cutting off the end makes the archive too short, a different kind of damage from the changed
    // byte in the archive test. The title and the thumbnail stay intact, so the pane can still
    // list the chart.
    damaged.chop(5);
    chart->setValueForKey(damaged, QStringLiteral("diagramObjectsContainerData"));
    // Kept for comparison, to show that a failed attempt to open the chart does not rewrite its
    // picture.
    const QByteArray thumbnail = chart->valueForKey(QStringLiteral("thumbnailData")).toByteArray();
    SavedDiagramsPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    select(pane, {0});

    Testing::answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("Damaged"));
    pane->editChart(nullptr);
    Testing::advance(0.1);
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    // Exactly one alert appears, as a sheet and with an explanation in its informative text, and
    // the editor is never asked to open anything.
    ASSERT_EQ(Testing::answerer().shownAlerts().size(), 1);
    EXPECT_TRUE(Testing::answerer().shownAlerts().first().sheet);
    EXPECT_FALSE(Testing::answerer().shownAlerts().first().informativeText.isEmpty());
    EXPECT_TRUE(RecordingEditorClass::calls.isEmpty());
    EXPECT_FALSE(chart->isDeleted());
    // The unreadable bytes stay as they were: the failed read neither repairs, clears nor deletes
    // the chart, and it remains in the list.
    EXPECT_EQ(chart->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray(), damaged);
    EXPECT_EQ(chart->valueForKey(QStringLiteral("thumbnailData")).toByteArray(), thumbnail);
    EXPECT_EQ(listedTitles(pane), QStringList{QStringLiteral("Damaged")});
}
