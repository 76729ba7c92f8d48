/*
 * Drives the inspector panel through an edit view's selection and checks which inspector view it
 * shows, what that view reads and where its changes land. The path under test runs from a
 * selection change in the edit view to a new view in the panel, whose object controller holds a
 * proxy for the selected objects. Reads go to the first object of the selection and writes go to
 * all of them. The fixture builds a fresh chart for each test, but the font panel, the colour
 * panel and the beep counter are shared by the whole process, so tests reset them or compare
 * against a count taken just before.
 */
#include "Classes/FunctionPanes/Charts/DiagramEditViewInspector.h"

#include "Classes/FunctionPanes/Charts/DiagramEditView.h"
#include "OrvantaCore/Charts/DiagramGridObject.h"
#include "OrvantaCore/Charts/FanDiagramPersonObject.h"
#include "OrvantaCore/Charts/TimelineDiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/FontPanel.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/Sound.h"

#include "support/TestSupport.h"

#include <QDoubleSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace DiagramEditViewInspectorTestFile {

// Builds one row for a box's event or note list. The type string is derived from the text, so "d.
// 1970" gives "d. 1970 type", and a test can tell from a table cell which of the two strings was
// shown.
QVariantMap entry(const QString& text, bool enabled)
{
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("text"), text},
            {QStringLiteral("localizedEventTypeString"), text + QStringLiteral(" type")}};
}

// An edit view on a chart of two person boxes, a line and a text, with the
// inspector beside it.
class DiagramEditViewInspectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The chart is complete before the edit view receives it, and the inspector knows its edit
        // view before it is woken. Tests therefore start with an empty selection on a filled
        // chart.
        container = DiagramObjectsContainer::container();
        firstBox = DiagramPersonObject::personObject();
        firstBox->setName(QStringLiteral("Anna Lind"));
        firstBox->setFrame(QRectF(20, 200, 170, 60));
        // One entry is on and one is off, so the events table starts with both tick states and a
        // test can turn the second on.
        firstBox->setEventInfoDictionaries({entry(QStringLiteral("b. 1901"), true), entry(QStringLiteral("d. 1970"), false)});
        firstBox->setNoteInfoDictionaries({entry(QStringLiteral("Moved to the coast"), true)});
        secondBox = DiagramPersonObject::personObject();
        secondBox->setName(QStringLiteral("Erik Lind"));
        secondBox->setFrame(QRectF(260, 200, 170, 60));
        secondBox->setEventInfoDictionaries({entry(QStringLiteral("b. 1899"), true)});
        line = DiagramLineObject::lineFromPoint(QPointF(190, 230), QPointF(260, 230));
        text = DiagramTextObject::textObject(QStringLiteral("The Lind family"), QRectF(20, 300, 300, 40));
        // The casts give the braced list a single element type, which the loop needs because the
        // four smart pointers point to different classes.
        for (BaseDiagramObject* object : {static_cast<BaseDiagramObject*>(firstBox.get()), static_cast<BaseDiagramObject*>(secondBox.get()),
                                          static_cast<BaseDiagramObject*>(line.get()), static_cast<BaseDiagramObject*>(text.get())})
            container->addDiagramObject(object);
        editView = new DiagramEditView(QRectF(0, 0, 600, 500));
        editView->setObjectsContainer(container.get());
        inspector = new DiagramEditViewInspector(QRectF(0, 0, 240, 700));
        inspector->setEditView(editView);
        inspector->awakeFromNib();
    }
    void TearDown() override
    {
        // The inspector goes first because it was given a pointer to the edit view, which must
        // still exist while the inspector is torn down.
        delete inspector;
        delete editView;
    }

    void select(const QList<BaseDiagramObject*>& objects)
    {
        // Clearing first makes the result depend only on the argument. Objects are then added one
        // at a time, so their order in the list is the order of selection, and the first one
        // becomes the object the proxy reads. The inspector also passes through the states in
        // between, such as one box before two.
        editView->flushSelectedObjects();
        for (BaseDiagramObject* object : objects) editView->addToSelectedObjects(object);
    }
    QString shownClass() const
    {
        // The class name comes from the live meta object, so the concrete view class is compared
        // rather than the base type. An empty panel gives an empty string, which is how the case
        // table spells "no view".
        return inspector->currentView() ? QString::fromLatin1(inspector->currentView()->metaObject()->className()) : QString();
    }
    DiagramEditViewInspectorProxy* shownProxy() const { return inspector->currentView() ? inspector->currentView()->proxy() : nullptr; }

    // These references keep the chart objects alive for the whole test, so the raw pointers handed
    // to selections and tables stay valid.
    Platform::Ref<DiagramObjectsContainer> container;
    Platform::Ref<DiagramPersonObject> firstBox;
    Platform::Ref<DiagramPersonObject> secondBox;
    Platform::Ref<DiagramLineObject> line;
    Platform::Ref<DiagramTextObject> text;
    DiagramEditView* editView = nullptr;
    DiagramEditViewInspector* inspector = nullptr;
};

TEST_F(DiagramEditViewInspectorTest, ShowsTheViewTheSelectionAsksForAndNoneForMixedKinds)
{
    struct Case {
        const char* name;
        QList<BaseDiagramObject*> selection;
        QString viewClass;     // empty: the panel stays empty
        Platform::Object* first; // what the proxy reads
        int others;
    };
    // The two-box case lists the second box first, although the chart holds it after the first.
    // The expected object is then secondBox with one other, which proves that selection order
    // decides and not chart order. The mixed pair is tried both ways round for the same reason,
    // and the last row checks that the chart's own view returns after other views have been shown.
    const QList<Case> cases{
        {"nothing", {}, QStringLiteral("DiagramEditViewInspectorObjectsContainerView"), container.get(), 0},
        {"one box", {firstBox.get()}, QStringLiteral("DiagramEditViewInspectorPersonObjectView"), firstBox.get(), 0},
        {"two boxes", {secondBox.get(), firstBox.get()}, QStringLiteral("DiagramEditViewInspectorPersonObjectView"), secondBox.get(), 1},
        {"box and line", {firstBox.get(), line.get()}, QString(), nullptr, 0},
        {"line and box", {line.get(), firstBox.get()}, QString(), nullptr, 0},
        {"text", {text.get()}, QStringLiteral("DiagramEditViewInspectorTextObjectView"), text.get(), 0},
        {"line", {line.get()}, QStringLiteral("DiagramEditViewInspectorLineObjectView"), line.get(), 0},
        {"nothing again", {}, QStringLiteral("DiagramEditViewInspectorObjectsContainerView"), container.get(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        EXPECT_EQ(shownClass(), c.viewClass);
        // With no view there is no proxy to question, so the remaining checks apply only to rows
        // that name a class.
        if (c.viewClass.isEmpty()) continue;
        ASSERT_NE(shownProxy(), nullptr);
        EXPECT_EQ(shownProxy()->object(), c.first);
        EXPECT_EQ(shownProxy()->otherObjectsRepresentedCount(), c.others);
        // Exactly one view in the panel: the old one has gone.
        EXPECT_EQ(inspector->findChildren<BaseDiagramEditViewInspectorView*>(Qt::FindDirectChildrenOnly).size(), 1);
    }
}

TEST_F(DiagramEditViewInspectorTest, AViewThatIsReplacedLetsGoOfItsObjects)
{
    select({firstBox.get()});
    // A QPointer turns null by itself when the view is destroyed, so the test can watch for
    // deletion without touching a dead object.
    QPointer<BaseDiagramEditViewInspectorView> old = inspector->currentView();
    // This is a plain pointer fetched while the view is alive; it may be used later only after
    // checking that the view still exists.
    Platform::ObjectController* controller = old->proxyObjectController();
    select({line.get()});
    // Emptied before the view went, so no binding keeps writing to the box.
    if (old) EXPECT_FALSE(controller->content().isValid());
    // A view released with deleteLater is destroyed only when its deferred delete event is
    // delivered. No event loop runs here, so the test delivers those events itself before it
    // expects the pointer to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST(DiagramEditViewInspectorProxyTest, ReadsTheFirstObjectWritesAllAndForwardsTheFirstObjectsChanges)
{
    Platform::Ref<DiagramLineObject> a = DiagramLineObject::lineObject();
    Platform::Ref<DiagramLineObject> b = DiagramLineObject::lineObject();
    Platform::Ref<DiagramLineObject> c = DiagramLineObject::lineObject();
    // The first two lines get different widths, so the value read back shows which object the
    // proxy asked: 3 for the first, 5 for the second.
    a->setValueForKey(3.0, QStringLiteral("lineWidth"));
    b->setValueForKey(5.0, QStringLiteral("lineWidth"));

    // A proxy over no objects must answer with null and an invalid value instead of failing, since
    // there is no first object to ask.
    DiagramEditViewInspectorProxy empty;
    EXPECT_EQ(empty.object(), nullptr);
    EXPECT_FALSE(empty.valueForKey(QStringLiteral("lineWidth")).isValid());
    DiagramEditViewInspectorProxy single(QList<Platform::ObjectRef>{c.get()});
    EXPECT_EQ(single.otherObjectsRepresentedCount(), 0);

    auto proxy = Platform::make<DiagramEditViewInspectorProxy>(QList<Platform::ObjectRef>{a.get(), b.get(), c.get()});
    // The count leaves out the object being read, so three lines give 2 and a single line gives 0.
    EXPECT_EQ(proxy->otherObjectsRepresentedCount(), 2);
    EXPECT_DOUBLE_EQ(proxy->valueForKey(QStringLiteral("lineWidth")).toDouble(), 3.0);

    proxy->setValueForKey(QColor(200, 10, 10), QStringLiteral("lineColor"));
    for (const auto& line : {a, b, c}) EXPECT_EQ(line->valueForKey(QStringLiteral("lineColor")).value<QColor>(), QColor(200, 10, 10));

    // Bound controls follow the first object, also when it changes elsewhere.
    Platform::ObjectController controller(Platform::toVariant(proxy));
    QObject owner;
    QList<double> seen;
    controller.addObserver(&owner, QStringLiteral("content.lineWidth"), 0,
                           [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                               seen << controller.valueForKeyPath(QStringLiteral("content.lineWidth")).toDouble();
                           });
    a->setValueForKey(7.0, QStringLiteral("lineWidth"));
    b->setValueForKey(9.0, QStringLiteral("lineWidth")); // not the first: nothing shown changes
    // A write through the controller reaches all three lines, yet it must be reported once,
    // because only the change of the first line is forwarded.
    controller.setValueForKeyPath(2.0, QStringLiteral("content.lineWidth"));
    // The first line's change adds 7, the second line's change to 9 adds nothing, and the write
    // through the controller adds 2. An extra element here would mean that the proxy also reports
    // changes of the other objects.
    EXPECT_EQ(seen, (QList<double>{7.0, 2.0}));
    for (const auto& line : {a, b, c}) EXPECT_DOUBLE_EQ(line->valueForKey(QStringLiteral("lineWidth")).toDouble(), 2.0);
}

TEST_F(DiagramEditViewInspectorTest, TwoBoxesShareEveryStyleChangeButShowNoTables)
{
    select({firstBox.get(), secondBox.get()});
    auto* view = qobject_cast<DiagramEditViewInspectorPersonObjectView*>(inspector->currentView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->notesTableView(), nullptr);
    ASSERT_NE(view->eventsTableView(), nullptr);
    // The first box alone has one note and two events, so zero rows shows that the tables are
    // emptied for a group instead of listing the first object's entries.
    EXPECT_EQ(view->notesTableView()->rowCount(), 0);
    EXPECT_EQ(view->eventsTableView()->rowCount(), 0);

    // Writing through the controller takes the same route as a bound colour well: controller,
    // proxy, then each box.
    view->proxyObjectController()->setValueForKeyPath(QColor(10, 120, 40), QStringLiteral("content.borderColor"));
    EXPECT_EQ(firstBox->valueForKey(QStringLiteral("borderColor")).value<QColor>(), QColor(10, 120, 40));
    EXPECT_EQ(secondBox->valueForKey(QStringLiteral("borderColor")).value<QColor>(), QColor(10, 120, 40));
}

TEST_F(DiagramEditViewInspectorTest, TickingAnEntryEnablesItInTheBoxAndRedrawsIt)
{
    select({firstBox.get()});
    auto* view = qobject_cast<DiagramEditViewInspectorPersonObjectView*>(inspector->currentView());
    ASSERT_NE(view, nullptr);
    QTableWidget* events = view->eventsTableView();
    ASSERT_EQ(events->rowCount(), 2);
    // Column 0 holds the tick and column 1 the text. Events show the type string while notes show
    // the plain text, which is why only this cell ends in "type".
    EXPECT_EQ(events->item(1, 1)->text(), QStringLiteral("d. 1970 type"));
    EXPECT_EQ(events->item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(events->item(1, 1)->flags() & Qt::ItemIsEditable);
    QTableWidget* notes = view->notesTableView();
    ASSERT_EQ(notes->rowCount(), 1);
    EXPECT_EQ(notes->item(0, 1)->text(), QStringLiteral("Moved to the coast"));

    // The size is taken before the tick, because ticking the entry changes what the box has to
    // show.
    const QSizeF before = firstBox->preferredSize();
    events->item(1, 0)->setCheckState(Qt::Checked);
    // The list is read again from the box, so the check covers what was stored there and not
    // merely the state of the table cell.
    const QVariantList infos = firstBox->eventInfoDictionaries();
    ASSERT_EQ(infos.size(), 2);
    EXPECT_TRUE(infos[1].toMap().value(QStringLiteral("enabled")).toBool());
    // The entry that was not touched must keep its state: a tick writes to the row it belongs to
    // and leaves the others alone.
    EXPECT_TRUE(infos[0].toMap().value(QStringLiteral("enabled")).toBool());
    // One more line to show: the box needs more room.
    EXPECT_GT(firstBox->preferredSize().height(), before.height());

    notes->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(firstBox->noteInfoDictionaries()[0].toMap().value(QStringLiteral("enabled")).toBool());
    // The second box is in the chart but not selected, and it was never given notes, so its list
    // must still be empty.
    EXPECT_TRUE(secondBox->noteInfoDictionaries().isEmpty());
}

TEST_F(DiagramEditViewInspectorTest, AFontChangeReachesTextsAndBoxesAndBeepsForEverythingElse)
{
    Platform::FontPanel* panel = Platform::FontPanel::sharedFontPanel();

    select({text.get()});
    // This font is the baseline for the panel checks and the start for the larger one, so only the
    // pixel size differs when the change is applied.
    const QFont textFont = text->valueForKey(QStringLiteral("font")).value<QFont>();
    // The panel starts from the text's font.
    EXPECT_EQ(panel->panelFont().family(), textFont.family());
    EXPECT_EQ(panel->panelFont().pixelSize(), textFont.pixelSize());
    EXPECT_FALSE(panel->isMultiple());
    // The beep counter keeps running across tests, so only differences from a value taken just
    // before mean anything.
    quint64 beeps = Platform::beepCountForTesting();
    QFont bigger = textFont;
    bigger.setPixelSize(40);
    panel->chooseFont(bigger); // what the chooser does; the edit view would post the notice
    editView->changeFont(panel);
    EXPECT_EQ(text->valueForKey(QStringLiteral("font")).value<QFont>().pixelSize(), 40);
    EXPECT_EQ(Platform::beepCountForTesting(), beeps);

    select({firstBox.get(), secondBox.get()});
    // Boxes keep their font under "baseFont" whereas texts use "font". The same font change
    // therefore has to reach a different key depending on the inspector view that is shown.
    QFont boxFont = firstBox->valueForKey(QStringLiteral("baseFont")).value<QFont>();
    boxFont.setPixelSize(14);
    panel->chooseFont(boxFont);
    editView->changeFont(panel);
    EXPECT_EQ(firstBox->valueForKey(QStringLiteral("baseFont")).value<QFont>().pixelSize(), 14);
    EXPECT_EQ(secondBox->valueForKey(QStringLiteral("baseFont")).value<QFont>().pixelSize(), 14);

    // A line and the chart itself each have an inspector view, but neither takes a font. Each
    // attempt must add exactly one beep, and the count is read anew on each round.
    for (const QList<BaseDiagramObject*>& selection : {QList<BaseDiagramObject*>{line.get()}, QList<BaseDiagramObject*>{}}) {
        select(selection);
        beeps = Platform::beepCountForTesting();
        editView->changeFont(panel);
        EXPECT_EQ(Platform::beepCountForTesting(), beeps + 1);
    }
    // A mixed selection shows nothing, so nothing beeps either.
    select({line.get(), text.get()});
    beeps = Platform::beepCountForTesting();
    editView->changeFont(panel);
    EXPECT_EQ(Platform::beepCountForTesting(), beeps);
    // The text is part of the mixed selection, but its size stays at the 40 set earlier, so the
    // font change was dropped and not applied to the one object that could have taken it.
    EXPECT_EQ(text->valueForKey(QStringLiteral("font")).value<QFont>().pixelSize(), 40);
}

TEST_F(DiagramEditViewInspectorTest, EveryViewBindsKeysItsObjectsAnswerAndTheColourViewsShowOpacity)
{
    // The object is held by reference because some rows create theirs on the spot, and nothing
    // else in the test would keep those alive.
    struct Case {
        const char* viewClass;
        Platform::ObjectRef object;
        bool showsAlpha;
    };
    const QList<Case> cases{
        {"DiagramEditViewInspectorObjectsContainerView", container.get(), false},
        {"DiagramEditViewInspectorPersonObjectView", firstBox.get(), true},
        {"DiagramEditViewInspectorFanPersonObjectView", FanDiagramPersonObject::fanPersonObject(), true},
        {"DiagramEditViewInspectorTimelinePersonObject", TimelineDiagramPersonObject::personObject(), true},
        {"DiagramEditViewInspectorGridObjectView", DiagramGridObject::gridObject(), true},
        {"DiagramEditViewInspectorLineObjectView", line.get(), false},
        {"DiagramEditViewInspectorTextObjectView", text.get(), false},
    };
    Platform::ColorPanel* colorPanel = Platform::ColorPanel::sharedColorPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewClass);
        // The colour panel is shared, so it is switched off before each view. A true result then
        // comes from the view just created and not from the previous row.
        colorPanel->setShowsAlpha(false);
        // Naming the class directly goes round the selection, so views for kinds of object that
        // are not in the fixture's chart can be checked as well.
        inspector->instantiateViewForClass(QLatin1String(c.viewClass), {c.object});
        BaseDiagramEditViewInspectorView* view = inspector->currentView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(QLatin1String(view->metaObject()->className()), QLatin1String(c.viewClass));
        ASSERT_NE(view->proxyObjectController(), nullptr);
        ASSERT_NE(view->contentView(), nullptr);
        EXPECT_EQ(colorPanel->showsAlpha(), c.showsAlpha);
        // Every control reaches a key the object answers, through the proxy.
        for (QWidget* control : view->contentView()->findChildren<QWidget*>()) {
            // Either kind of binding may be present on a control. Labels and containers among the
            // children have none, so an empty result is skipped and not treated as an error.
            for (const QString& binding : {Platform::ValueBinding, Platform::SelectedIndexBinding}) {
                const Platform::BindingInfo info = Platform::infoForBinding(control, binding);
                if (info.isNull()) continue;
                SCOPED_TRACE(info.keyPath.toStdString());
                EXPECT_EQ(info.object, static_cast<Platform::KeyValueCoding*>(view->proxyObjectController()));
                ASSERT_TRUE(info.keyPath.startsWith(QStringLiteral("content.")));
                // The prefix "content." is 8 characters long, so "content.lineWidth" leaves
                // "lineWidth". Asking the object itself for that key catches a misspelt binding,
                // which would otherwise show only as an empty control.
                EXPECT_TRUE(c.object->valueForKey(info.keyPath.mid(8)).isValid());
            }
        }
        for (auto* well : view->contentView()->findChildren<Platform::ColorWell*>()) EXPECT_TRUE(well->color().isValid());
    }
    // An unknown class name must leave the panel empty, with the view of the last row gone as
    // well.
    inspector->instantiateViewForClass(QStringLiteral("NoSuchInspectorView"), {Platform::ObjectRef(line.get())});
    EXPECT_EQ(inspector->currentView(), nullptr);
}

TEST_F(DiagramEditViewInspectorTest, AControlOfTheLineViewChangesEverySelectedLine)
{
    Platform::Ref<DiagramLineObject> other = DiagramLineObject::lineFromPoint(QPointF(0, 0), QPointF(50, 50));
    container->addDiagramObject(other.get());
    select({line.get(), other.get()});
    ASSERT_NE(inspector->currentView(), nullptr);
    // The search returns the first spin box below the content view, and the value check that
    // follows confirms that it shows the line width.
    auto* width = inspector->currentView()->contentView()->findChild<QDoubleSpinBox*>();
    ASSERT_NE(width, nullptr);
    EXPECT_DOUBLE_EQ(width->value(), line->valueForKey(QStringLiteral("lineWidth")).toDouble());
    // Setting the value makes the spin box emit its change signal, which carries 4.5 through the
    // binding to both lines.
    width->setValue(4.5); // as the user's step would
    EXPECT_DOUBLE_EQ(line->valueForKey(QStringLiteral("lineWidth")).toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(other->valueForKey(QStringLiteral("lineWidth")).toDouble(), 4.5);
    // A change made elsewhere to the first line shows in the control.
    line->setValueForKey(2.0, QStringLiteral("lineWidth"));
    EXPECT_DOUBLE_EQ(width->value(), 2.0);
}

TEST_F(DiagramEditViewInspectorTest, ThePanelIsShadedLighterAtTheTopWithADarkerStripAgainstTheEditView)
{
    // A fixed size gives the shading a known height to run over before the panel is rendered into
    // an image.
    inspector->resize(240, 400);
    const QImage image = inspector->grab().toImage();
    // Both samples are taken a few pixels inside the edges. Image rows count from the top, so the
    // row near the image's height is the bottom of the panel.
    const int bottom = image.height() - 4;
    // Above the views' controls, at the panel's far right.
    const int x = image.width() - 2;
    // Higher grey values are lighter. The first comparison runs down one column to test the
    // shading; the second stays in one row, so the shading cannot affect it and only the strip at
    // the left edge can make the difference.
    EXPECT_GT(qGray(image.pixel(x, 2)), qGray(image.pixel(x, bottom)));
    EXPECT_LT(qGray(image.pixel(0, bottom)), qGray(image.pixel(x, bottom)));
}

} // namespace DiagramEditViewInspectorTestFile
