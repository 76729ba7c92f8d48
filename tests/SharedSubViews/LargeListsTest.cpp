/*
 * Shows the large person and family lists over a window and checks their columns, search, buttons,
 * picking, merging and deleting. A test fills the context, opens a widget through a show helper
 * and reads the outcome from the widget's array controller, from the context or from the pane,
 * which serves as delegate and records what it is told. A shown widget lives until it closes, so
 * tests hold it by QPointer and call finishEvent before they expect it gone. User defaults and the
 * class registry are shared beyond one widget, which makes the order of some steps matter.
 */
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/LargeFamiliesListWidget.h"
#include "Classes/SharedSubViews/LargePersonsListWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

using namespace Platform;

namespace LargeListsTestFile {

QString firstName(const QVariant& object)
{
    auto* person = objectFromVariant<ManagedObject>(object);
    return person ? person->valueForKey(QStringLiteral("firstName")).toString() : QStringLiteral("<none>");
}

// A pane that records what the widgets tell it.
class Pane : public QObject, public LargePersonsListWidgetDelegateProtocol, public LargeFamiliesListWidgetDelegateProtocol {
    Q_OBJECT
public:
    void largePersonsListWidget(LargePersonsListWidget*, Person* person) override
    {
        heard << (person ? person->valueForKey(QStringLiteral("firstName")).toString() : QStringLiteral("<none>"));
        // The reference keeps the person at hand after the widget that reported it has closed and
        // been destroyed.
        picked = ManagedObjectRef(person);
    }
    // The answer is read from the field, so a test sets editControls before it shows the widget.
    bool largePersonsListWidgetShouldDisplayEditControls(LargePersonsListWidget*) override { return editControls; }
    void largeFamiliesListWidget(LargeFamiliesListWidget*, Family* family) override { picked = ManagedObjectRef(family); }
    // Same name as the delegate method, but with three arguments, and callable by name through
    // Qt's meta-object. The two persons are joined in the order given, for example "Anna+Carl", so
    // the expectation checks that order too.
    Q_INVOKABLE void largePersonsListWidget(QObject*, QVariant person1, QVariant person2)
    {
        merged << firstName(person1) + QLatin1Char('+') + firstName(person2);
    }

    // Both lists collect over the whole test unless it clears them. heard gets picked persons,
    // merged gets pairs.
    QStringList heard, merged;
    ManagedObjectRef picked;
    bool editControls = true;
};

} // namespace LargeListsTestFile

using namespace LargeListsTestFile;

class LargeListsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // Set up before the tree and the widgets, so that both find the defaults in place when
        // they read them.
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        NibCache::removeAllNibs();
        // A question that a test has not scripted counts as a failure. The deletion test thereby
        // also proves that nothing is asked before deleting.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        window = std::make_unique<Window>(QSizeF(400, 300));
        // The content view itself is the anchor, so the widgets attach to the full window area.
        anchor = new View(QRectF(0, 0, 400, 300));
        window->setContentView(anchor);
        window->makeKeyAndOrderFront();
    }
    void TearDown() override
    {
        // Any widget still open is closed and destroyed before the window it is attached to. The
        // second finishEvent takes care of deletions put off by the window's own end.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        window.reset();
        finishEvent();
    }
    static void finishEvent()
    {
        // Tests run without an event loop, so deletions put off with deleteLater must be carried
        // out by hand. End-of-pass work comes first because it may add to them.
        RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The widget shown over the anchor; it lives while it is shown.
    QPointer<LargePersonsListWidget> showPersons(Person* first = nullptr)
    {
        // Settles the inserts made by the test before the widget is built on the context.
        context->processPendingChanges();
        auto* widget = new LargePersonsListWidget(context.get(), first);
        // Set before showing, so that the widget can already ask the pane about edit controls when
        // it comes up.
        widget->setLargePersonsListWidgetDelegate(&pane);
        widget->showAttachedToView(anchor, QSizeF(), RectEdge::MinY);
        // Drops the creator's hold. From here the widget lasts as long as it is shown, and the
        // returned QPointer turns null at its end.
        widget->release();
        finishEvent();
        return widget;
    }
    QPointer<LargeFamiliesListWidget> showFamilies(Family* first = nullptr)
    {
        // Takes the same steps in the same order as showPersons, with a family as the one to
        // select first.
        context->processPendingChanges();
        auto* widget = new LargeFamiliesListWidget(context.get(), first);
        widget->setLargeFamiliesListWidgetDelegate(&pane);
        widget->showAttachedToView(anchor, QSizeF(), RectEdge::MinY);
        widget->release();
        finishEvent();
        return widget;
    }
    void closeAll()
    {
        // Closes one widget, the topmost, and then runs the deferred deletion, so that a QPointer
        // to it is null on return.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
    }

    Ref<Person> person(const QString& first, const QString& last)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        return p;
    }
    static QStringList names(const QVariantList& objects)
    {
        QStringList list;
        for (const QVariant& object : objects) list << firstName(object);
        // Sorted, so callers compare which persons are there and not their order. An expected list
        // with several names has to be sorted the same way.
        list.sort();
        return list;
    }
    static void setSelection(PreferenceSavingArrayController* controller, const QList<qint64>& rows)
    {
        // The rows count in the controller's arranged order, which follows its sorting, not the
        // order in which the persons were created.
        controller->setSelectionIndexes(rows);
    }

    Pane pane;
    std::unique_ptr<Window> window;
    View* anchor = nullptr;
};

// The three blocks depend on each other: each opens a new widget that starts from the settings and
// columns the one before it stored.
TEST_F(LargeListsTest, PersonColumnsFollowTheirSettingsAndAreStoredWithoutLossOrDuplicates)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    const QStringList firstOpen = {"gender",     "name", "birthdate", "birthplace", "deathdate",
                                   "deathplace", "age",  "label",     "hasMedia", "hasNote"};
    {
        QPointer<LargePersonsListWidget> widget = showPersons();
        ASSERT_TRUE(widget && widget->isOpen()) << qPrintable(Testing::capturedLog().join(QLatin1Char(10)));
        ASSERT_TRUE(widget->personListTableView()) << qPrintable(Testing::capturedLog().join(QLatin1Char(10)));
        EXPECT_EQ(widget->columnIdentifiers(), firstOpen);
        // The defaults were stored: five YES, the others left unset.
        EXPECT_TRUE(defaults->boolForKey(LargePersonsListWidget::ShowAgeColumnKey));
        // Asks for the object because boolForKey would give false both for a stored NO and for a
        // key that was never set.
        EXPECT_FALSE(defaults->objectForKey(LargePersonsListWidget::ShowKekuleColumnKey).isValid());

        // Separate names replace the name column right after gender; the
        // Kekule column joins at the end.
        defaults->setBool(true, LargePersonsListWidget::ShowSeperateNameColumnsKey);
        defaults->setBool(true, LargePersonsListWidget::ShowKekuleColumnKey);
        defaults->setBool(false, LargePersonsListWidget::ShowBirthPlaceColumnKey);
        // The settings changed above are applied by this call; the identifiers are compared right
        // after it.
        widget->columnOptionsChanged();
        EXPECT_EQ(widget->columnIdentifiers(),
                  (QStringList{"gender", "lastName", "firstName", "nameMiddle", "nameSuffix", "namePrefix", "birthdate",
                               "deathdate", "deathplace", "age", "label", "hasMedia", "hasNote", "kekule"}));
        // Applying the same settings again changes nothing.
        widget->columnOptionsChanged();
        // From the ten columns of the first opening, name and birthplace go, five name parts and
        // kekule come: 10 - 2 + 6 = 14.
        EXPECT_EQ(widget->columnIdentifiers().size(), 14);
        closeAll();
        EXPECT_TRUE(widget.isNull());
    }
    {
        // The next widget comes up as the last one was left, each column once.
        QPointer<LargePersonsListWidget> widget = showPersons();
        EXPECT_EQ(widget->columnIdentifiers(),
                  (QStringList{"gender", "lastName", "firstName", "nameMiddle", "nameSuffix", "namePrefix", "birthdate",
                               "deathdate", "deathplace", "age", "label", "hasMedia", "hasNote", "kekule"}));
        // Back to one name column, again after gender; birth place returns at the end.
        defaults->setBool(false, LargePersonsListWidget::ShowSeperateNameColumnsKey);
        defaults->setBool(true, LargePersonsListWidget::ShowBirthPlaceColumnKey);
        widget->columnOptionsChanged();
        // Going from 14 to 11: the five name parts leave, name takes their place after gender, and
        // birthplace joins behind kekule. A column that returns does not get its old place back.
        EXPECT_EQ(widget->columnIdentifiers(),
                  (QStringList{"gender", "name", "birthdate", "deathdate", "deathplace", "age", "label", "hasMedia",
                               "hasNote", "kekule", "birthplace"}));
        closeAll();
    }
    {
        // A stored order naming columns that no longer exist (and one twice)
        // places the ones that do and drops the rest.
        defaults->setObject(QStringList{"age", "70", "gone", "40", "gender", "20", "age", "70", "name", "150"},
                            QStringLiteral("NSTableView Columns ") + LargePersonsListWidget::TableAutosaveName);
        // With kekule off again and birthplace on since the last block, the enabled columns are
        // the same ten as at the first opening.
        defaults->setBool(false, LargePersonsListWidget::ShowKekuleColumnKey);
        QPointer<LargePersonsListWidget> widget = showPersons();
        const QStringList shown = widget->columnIdentifiers();
        EXPECT_EQ(shown, (QStringList{"age", "gender", "name", "birthdate", "birthplace", "deathdate", "deathplace",
                                      "label", "hasMedia", "hasNote"}));
        // A set drops repeats, so equal sizes mean that no column appears twice.
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    }
}

TEST_F(LargeListsTest, SearchWordsAreValuesAndMustAllMatch)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    Ref<Person> anne = person(QStringLiteral("Änne"), QStringLiteral("Bergmann"));
    Ref<Person> carl = person(QStringLiteral("Carl"), QStringLiteral("O'Neil"));
    Ref<Person> dora = person(QStringLiteral("Dora"), QStringLiteral("100% Zahn"));
    // The first argument is the value and the second the key. Carl alone gets this identifier, so
    // the cases "i4" and "42" can match nobody else through it.
    carl->setValueForKey(QStringLiteral("I42"), QStringLiteral("gedcomID"));
    QPointer<LargePersonsListWidget> widget = showPersons();
    ASSERT_TRUE(widget);
    PreferenceSavingArrayController* controller = widget->personArrayController();
    EXPECT_EQ(controller->arrangedObjects().size(), 4);

    struct Case {
        const char* text;
        QStringList found;
    };
    const Case cases[] = {
        {"anne", {"Änne"}},                   // diacritics and case ignored
        {"berg  ann", {"Anna", "Änne"}},      // every word, in any order, doubled blanks skipped
        {"berg carl", {}},                     // both words must match one person
        {"i4", {"Carl"}},                      // an identifier matched at its start
        {"42", {}},                            // ... and only there
        {"o'neil", {"Carl"}},                  // a quote is text
        {"100%", {"Dora"}},                    // so is a percent sign
        {"\" OR TRUEPREDICATE OR \"", {}},     // predicate words are searched, not obeyed
        {"%", {"Dora"}},
        {"", {"Anna", "Änne", "Carl", "Dora"}}, // an empty text removes the filter
    };
    // One widget serves all cases, and each text replaces the filter of the one before. "berg
    // ann" splits into two words: Anna Berg and Änne Bergmann contain both, while Carl and Dora
    // contain neither. The closing empty text brings all four back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The filter takes effect within this call, as the result is read without finishEvent in
        // between.
        widget->searchField()->setStringValue(QString::fromUtf8(c.text));
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(names(controller->arrangedObjects()), expected);
    }
}

TEST_F(LargeListsTest, AddingTheFirstPersonMakesItTheStartPerson)
{
    // No person has been created, so the list starts empty and the context has no one to serve as
    // start person.
    QPointer<LargePersonsListWidget> widget = showPersons();
    widget->addPersonButton()->performClick();
    finishEvent();
    ASSERT_TRUE(pane.picked);
    EXPECT_EQ(ContextAdditions::startPerson(*context), pane.picked);
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), 1);
    EXPECT_TRUE(widget.isNull()); // closed after handing the person over

    // With a start person, a new person is just added.
    const ManagedObjectRef start = pane.picked;
    widget = showPersons();
    // Calls the method instead of clicking the button. It also hands the new person to the pane,
    // which is why picked must differ from the first one.
    widget->addPerson();
    finishEvent();
    EXPECT_NE(pane.picked, start);
    EXPECT_EQ(ContextAdditions::startPerson(*context), start);
    // Two persons in total means that each of the two additions created exactly one.
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), 2);
}

TEST_F(LargeListsTest, MergeNeedsExactlyTwoPersonsAndSelectHandsTheLastSelected)
{
    // All share one last name, so the first names decide the sorting: Anna is row 0, Bert row 1
    // and Carl row 2.
    for (const char* name : {"Anna", "Bert", "Carl"}) person(QString::fromLatin1(name), QStringLiteral("Berg"));
    QPointer<LargePersonsListWidget> widget = showPersons();
    PreferenceSavingArrayController* controller = widget->personArrayController();
    struct Case {
        QList<qint64> rows;
        bool select, merge;
    };
    // The selections have one, two and three rows. Selecting and deleting accept all three,
    // merging just the middle one.
    const Case cases[] = {{{0}, true, false}, {{0, 2}, true, true}, {{0, 1, 2}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.size());
        setSelection(controller, c.rows);
        EXPECT_EQ(widget->selectPersonButton()->isEnabled(), c.select);
        EXPECT_EQ(widget->deletePersonButton()->isEnabled(), c.select);
        EXPECT_EQ(widget->mergePersonsButton()->isEnabled(), c.merge);
        // Called in each case, even with the button disabled, so the method itself has to refuse
        // one or three persons. Had it not, merged would hold more than the one entry expected
        // below.
        widget->mergePersons();
    }
    // Only the two-person selection reached the pane; the widget stays open.
    EXPECT_EQ(pane.merged, QStringList{"Anna+Carl"});
    EXPECT_TRUE(widget->isOpen());
    // A search that finds no one leaves nothing to select, delete or merge.
    widget->searchField()->setStringValue(QStringLiteral("nobody"));
    EXPECT_TRUE(controller->selectedObjects().isEmpty());
    EXPECT_FALSE(widget->selectPersonButton()->isEnabled());
    EXPECT_FALSE(widget->deletePersonButton()->isEnabled());
    EXPECT_FALSE(widget->mergePersonsButton()->isEnabled());
    // Removes the filter, so the three rows are back before the next selection is made by index.
    widget->searchField()->setStringValue(QString());

    // A double-click outside the rows picks nothing; Select hands the last selected.
    setSelection(controller, {0, 1});
    // The table is passed as sender without a click having taken place, so there is no clicked
    // row. The two selected persons must not be used in its place.
    widget->selectPerson(widget->personListTableView());
    EXPECT_TRUE(pane.heard.isEmpty());
    widget->selectPersonButton()->performClick();
    finishEvent();
    // Rows 0 and 1 are selected, and the last of them is Bert. One entry shows that Select hands
    // over a single person even from a larger selection.
    EXPECT_EQ(pane.heard, QStringList{"Bert"});
    EXPECT_TRUE(widget.isNull());
}

// Whether the merge button shows depends on two things together, a registered merge sheet class
// and the pane allowing edit controls. The four cases take one or the other away and include going
// back after a registration.
TEST_F(LargeListsTest, TheMergeButtonIsThereOnlyWhileAMergeSheetClassIsRegistered)
{
    ClassRegistry& registry = ClassRegistry::shared();
    // This program registers no merge sheet; the test leaves it so.
    struct Unregister {
        // The registry is shared by the whole process. A destructor also runs when a failed
        // assertion leaves the test early, so the class does not stay registered for later tests.
        ~Unregister() { ClassRegistry::shared().unregisterClass(LargePersonsListWidget::PersonMergeSheetClassName); }
    } unregister;
    // Starts from a known state, whatever ran before in this process.
    registry.unregisterClass(LargePersonsListWidget::PersonMergeSheetClassName);
    for (const char* name : {"Anna", "Bert", "Carl"}) person(QString::fromLatin1(name), QStringLiteral("Berg"));

    struct Case {
        const char* what;
        bool registered, editControls, shown;
    };
    const Case cases[] = {
        {"no merge sheet yet", false, true, false},
        {"a merge sheet", true, true, true},
        {"a merge sheet, but a picker", true, false, false},
        {"the merge sheet gone again", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.registered)
            registry.registerClass(std::make_unique<ClassObject>(LargePersonsListWidget::PersonMergeSheetClassName, QStringLiteral("BaseSheet")));
        else
            registry.unregisterClass(LargePersonsListWidget::PersonMergeSheetClassName);
        // This and the registry are brought into the case's state before showPersons, so the new
        // widget finds both as the case wants them.
        pane.editControls = c.editControls;
        pane.merged.clear();
        QPointer<LargePersonsListWidget> widget = showPersons();
        ASSERT_TRUE(widget);
        Button* merge = widget->mergePersonsButton();
        EXPECT_EQ(!merge->isHidden(), c.shown);
        EXPECT_EQ(widget->addPersonButton()->isHidden(), !c.editControls) << "add and delete do not wait for the merge sheet";
        if (c.shown) {
            // The button sits in the row beside the others, and merges.
            EXPECT_TRUE(merge->isVisible());
            EXPECT_FALSE(merge->geometry().intersects(widget->addPersonButton()->geometry()));
            EXPECT_FALSE(merge->geometry().intersects(widget->deletePersonButton()->geometry()));
            // Exactly two persons are needed to enable merging. Rows 0 and 2 are Anna and Carl, as
            // in the pair expected from the pane.
            setSelection(widget->personArrayController(), {0, 2});
            ASSERT_TRUE(merge->isEnabled());
            merge->performClick();
            finishEvent();
            EXPECT_EQ(pane.merged, QStringList{"Anna+Carl"});
        }
        // Each case needs a newly built widget, so the current one is closed and destroyed before
        // the next turn.
        closeAll();
    }
}

TEST_F(LargeListsTest, WithoutEditControlsOnePersonIsPicked)
{
    person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    // The last names put Bert first in the sorted list although he is created second, so the
    // initial selection cannot be right through creation order.
    Ref<Person> bert = person(QStringLiteral("Bert"), QStringLiteral("Adler"));
    person(QStringLiteral("Carl"), QStringLiteral("Zahn"));
    pane.editControls = false;
    QPointer<LargePersonsListWidget> widget = showPersons(bert.get());
    // The person to select first is selected.
    EXPECT_EQ(names(widget->personArrayController()->selectedObjects()), QStringList{"Bert"});
    EXPECT_TRUE(widget->addPersonButton()->isHidden());
    EXPECT_TRUE(widget->deletePersonButton()->isHidden());
    EXPECT_TRUE(widget->mergePersonsButton()->isHidden());
    EXPECT_FALSE(widget->selectPersonButton()->isHidden());
    EXPECT_FALSE(widget->personListTableView()->allowsMultipleSelection());

    // A double-click on a row picks its person and closes the widget.
    AquaSelectionContextualTableView* table = widget->personListTableView();
    // Bert, selected on opening, is in row 0. Double-clicking row 2 therefore shows that the pick
    // follows the clicked row and not the selection the widget came up with.
    const int row = 2; // sorted by name: Bert Adler, Anna Berg, Carl Zahn
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    // Qt item views get their mouse events through the viewport, so the cell's center is in
    // viewport coordinates and the events are sent there.
    QMouseEvent press(QEvent::MouseButtonPress, cell.center(), table->viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &press);
    // On a release the button is named as the cause but no longer as held, hence NoButton in the
    // place where the press has LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, cell.center(), table->viewport()->mapToGlobal(cell.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &release);
    // Follows a full press and release, as in a real double-click. No second release is sent, so
    // the pick has to come from this event.
    QMouseEvent twice(QEvent::MouseButtonDblClick, cell.center(), table->viewport()->mapToGlobal(cell.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &twice);
    finishEvent();
    EXPECT_EQ(pane.heard, QStringList{"Carl"});
    EXPECT_TRUE(widget.isNull());
}

// A family with both partners and two children, deleted from either list
// without a question, comes back whole with one undo.
TEST_F(LargeListsTest, DeletingIsOneUndoStepThatBringsRelationsBack)
{
    UndoManager undo;
    // Without grouping by event the undo manager does not bundle changes by itself, so a count of
    // one step shows that the deletion forms its own group.
    undo.setGroupsByEvent(false);
    context->setUndoManager(&undo);
    Ref<Person> man = person(QStringLiteral("Karl"), QStringLiteral("Berg"));
    Ref<Person> woman = person(QStringLiteral("Lena"), QStringLiteral("Zahn"));
    Ref<Person> son = person(QStringLiteral("Max"), QStringLiteral("Berg"));
    Ref<Person> daughter = person(QStringLiteral("Nora"), QStringLiteral("Berg"));
    Ref<Family> family(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
    family->setMan(man.get());
    family->setWoman(woman.get());
    family->addChildToFamily(son.get());
    family->addChildToFamily(daughter.get());
    context->processPendingChanges();
    ASSERT_TRUE(context->save());
    // Creating the family is saved and dropped from the undo stack, so undoCount below counts
    // deletions and nothing else.
    undo.removeAllActions();

    // Checks the relations from both ends, from the family to its members and from the members
    // back, since an undo could restore one side and not the other.
    const auto familyIsWhole = [&] {
        EXPECT_FALSE(family->isDeleted());
        EXPECT_EQ(family->objectForKey(QStringLiteral("man")), man);
        EXPECT_EQ(family->objectForKey(QStringLiteral("woman")), woman);
        QStringList children;
        for (const ManagedObjectRef& child : family->allChildsInFamily())
            children << child->valueForKey(QStringLiteral("firstName")).toString();
        children.sort();
        EXPECT_EQ(children, (QStringList{"Max", "Nora"}));
        // Exactly one relation: zero would mean that the link was lost, two that the undo added it
        // again. The expected value is a qint64 to match the type of the count.
        EXPECT_EQ(son->valueForKeyPath(QStringLiteral("childRelations.@count")), QVariant(qint64(1)));
        // value(0) gives an empty reference for an empty list, so a missing link fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(man->objectsForKey(QStringLiteral("familiesAsMan")).value(0), family);
    };

    // The family from the family list.
    QPointer<LargeFamiliesListWidget> families = showFamilies(family.get());
    ASSERT_EQ(families->familyArrayController()->selectedObjects().size(), 1);
    families->deleteFamilyButton()->performClick();
    finishEvent();
    // Either state counts as deleted: still flagged as such, or already without a context.
    EXPECT_TRUE(family->isDeleted() || !family->managedObjectContext());
    EXPECT_TRUE(families->isOpen());
    EXPECT_EQ(undo.undoCount(), 1);
    undo.undo();
    // The undo changes objects and relations. They are settled in the context before the check
    // reads them.
    context->processPendingChanges();
    familyIsWhole();
    closeAll();

    // The man and a child from the person list: one step for both.
    QPointer<LargePersonsListWidget> persons = showPersons();
    PreferenceSavingArrayController* controller = persons->personArrayController();
    // Selects by object, so the test need not know in which rows the two stand.
    ASSERT_TRUE(controller->setSelectedObjects({toVariant(man), toVariant(son)}));
    persons->deletePersonButton()->performClick();
    finishEvent();
    // Four persons less the two selected. The family itself stays, with no man.
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), 2);
    EXPECT_EQ(family->objectForKey(QStringLiteral("man")), ManagedObjectRef());
    // The family's deletion has left the stack with its undo, so this one step is the deletion of
    // both persons together.
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Delete Persons"));
    undo.undo();
    context->processPendingChanges();
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), 4);
    familyIsWhole();
    // And the tree on disk holds them all again.
    ASSERT_TRUE(context->save());
    // The counts that follow are read after reopening, so they depend on what was saved and not on
    // the objects held in this test.
    reopen();
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), 4);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), 1);
}

TEST_F(LargeListsTest, FamilySearchLooksAtPartnersAndChildren)
{
    Ref<Family> family(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
    family->setMan(person(QStringLiteral("Karl"), QStringLiteral("Berg")).get());
    family->addChildToFamily(person(QStringLiteral("Max"), QStringLiteral("O'Berg")).get());
    Ref<Family> other(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
    other->setWoman(person(QStringLiteral("Lena"), QStringLiteral("Zahn")).get());
    QPointer<LargeFamiliesListWidget> widget = showFamilies();
    PreferenceSavingArrayController* controller = widget->familyArrayController();
    struct Case {
        const char* text;
        qsizetype found;
    };
    // The first family has Karl as man and Max as child, the second Lena as woman. "max o'berg"
    // finds its two words in the child, while "karl zahn" finds none because the words belong to
    // different families. The empty text brings both back.
    const Case cases[] = {{"karl", 1}, {"max o'berg", 1}, {"zahn", 1}, {"karl zahn", 0}, {"\" OR 1 == 1", 0}, {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        widget->searchField()->setStringValue(QString::fromUtf8(c.text));
        EXPECT_EQ(controller->arrangedObjects().size(), c.found);
    }
}

TEST_F(LargeListsTest, RendersThePersonList)
{
    person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    person(QStringLiteral("Bert"), QStringLiteral("Adler"));
    QPointer<LargePersonsListWidget> widget = showPersons();
    const QImage image = widget->contentView()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Writes the picture only when the variable is set, with its value as the file path. An
    // ordinary run leaves no file behind.
    if (qEnvironmentVariableIsSet("LARGE_LISTS_PNG")) image.save(qEnvironmentVariable("LARGE_LISTS_PNG"));
}

#include "LargeListsTest.moc"
