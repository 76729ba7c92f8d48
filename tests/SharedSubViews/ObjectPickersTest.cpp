/*
 * Drives the person, place, source, object and media pickers as a user and a calling view would,
 * and checks what they list, select and hand over. A test inserts records into the fixture's
 * context, creates a picker and passes it to show(), which attaches it to the anchor view and
 * names the Caller as its commit target. Input then goes in through the search field, keys, mouse
 * events or buttons, and the result is read from the picker's array controller or from what the
 * Caller recorded. Closing is deferred, so finishEvent() has to run before a test can see that a
 * picker is gone. The Caller is shared by all pickers of one test, so loops that count commits
 * either reset it or count on.
 */
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/MediaSelectionWidget.h"
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "Classes/SharedSubViews/SourceSelectionWidget.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/TreeFixture.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>

#include <functional>

namespace ObjectPickersTestFile {

using Platform::ManagedObject;
using Platform::objectFromVariant;
using Platform::toVariant;

// What a caller's commit action sees.
class Caller : public QObject {
    Q_OBJECT
public:
    // Has to stay invokable under this name: show() registers it as the string "pickerDidCommit:",
    // so a rename compiles but the commits no longer arrive.
    Q_INVOKABLE void pickerDidCommit(QObject* widget)
    {
        // Counted before the kind is looked at, so a commit with nothing selected still shows up
        // here although picked stays empty.
        ++commits;
        // The person and media pickers answer one object or null. Both are put into the list form
        // of the other pickers, null as an empty list, so that tests compare picked in the same
        // way for every kind.
        if (auto* w = qobject_cast<PersonSelectionWidget*>(widget)) picked = w->selectedPerson() ? QVariantList{toVariant(w->selectedPerson())} : QVariantList();
        if (auto* w = qobject_cast<PlaceSelectionWidget*>(widget)) picked = w->selectedPlaces();
        if (auto* w = qobject_cast<SourceSelectionWidget*>(widget)) picked = w->selectedSources();
        if (auto* w = qobject_cast<ObjectSelectionWidget*>(widget)) picked = w->selectedObjects();
        if (auto* w = qobject_cast<MediaSelectionWidget*>(widget)) picked = w->selectedMedia() ? QVariantList{toVariant(w->selectedMedia())} : QVariantList();
    }
    int commits = 0;
    // Replaced by each commit, not added to. It holds the selection at the moment of the commit,
    // which is what remains to check once the picker has been deleted.
    QVariantList picked;
};

// The text a row shows in its main column, whatever the kind of record.
QString nameOf(const QVariant& value)
{
    auto* object = objectFromVariant<ManagedObject>(value);
    if (!object) return QStringLiteral("<none>");
    if (dynamic_cast<Person*>(object)) return object->valueForKey(QStringLiteral("lastName")).toString();
    if (dynamic_cast<Place*>(object)) return object->valueForKey(QStringLiteral("place")).toString();
    return object->valueForKey(QStringLiteral("title")).toString();
}

// Keeps the order and any duplicates of the input, so comparing the result with a list also checks
// the sort order of a picker.
QStringList namesOf(const QVariantList& objects)
{
    QStringList names;
    for (const QVariant& object : objects) names << nameOf(object);
    return names;
}

// Works on its own copy. It is for comparisons where the order in the picker is not what the test
// is about.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// One picker, seen through what every picker has.
struct Picker {
    // Turns null by itself when the picker is deleted, which is how tests see that a commit closed
    // it. The raw pointers below do not, so they must not be used once this one is null.
    QPointer<BaseFloatingWidget> widget;
    Platform::ArrayController* controller = nullptr;
    AquaSelectionContextualTableView* table = nullptr;
    Platform::TextField* search = nullptr;
};

// Finds the concrete class by trying each cast, because the accessors for controller, table and
// search field are taken from the concrete classes and the controller's differs in name. For a
// class not listed here the result has the widget but null parts, which the tests catch by
// asserting on the controller or the table.
Picker partsOf(BaseFloatingWidget* widget)
{
    Picker p;
    p.widget = widget;
    if (auto* w = qobject_cast<PersonSelectionWidget*>(widget)) p = {widget, w->personArrayController(), w->tableView(), w->searchField()};
    if (auto* w = qobject_cast<PlaceSelectionWidget*>(widget)) p = {widget, w->arrayController(), w->tableView(), w->searchField()};
    if (auto* w = qobject_cast<SourceSelectionWidget*>(widget)) p = {widget, w->sourcesArrayController(), w->tableView(), w->searchField()};
    if (auto* w = qobject_cast<ObjectSelectionWidget*>(widget)) p = {widget, w->arrayController(), w->tableView(), w->searchField()};
    if (auto* w = qobject_cast<MediaSelectionWidget*>(widget)) p = {widget, w->mediaArrayController(), w->tableView(), w->searchField()};
    return p;
}

} // namespace ObjectPickersTestFile

// Tests keep one picker open at a time: before the next show() they either call closeAll() or let
// a commit close the current one, since closing goes to the topmost widget only.
class ObjectPickersTest : public TreeFixture {
protected:
    using Caller = ObjectPickersTestFile::Caller;
    using Picker = ObjectPickersTestFile::Picker;

    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        // The registrations let Platform::ClassRegistry create the pickers from their class names,
        // which PickersAreMadeByName depends on.
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        NibCache::removeAllNibs();
        // A question that no test scripted an answer for becomes a test failure with its text.
        // ADD_FAILURE does not leave the test, so the remaining checks still run.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        window = std::make_unique<Platform::Window>(QSizeF(400, 300));
        // Handed to the window as its content view. The member is kept only so that show() has a
        // view to attach pickers to, and it is of no use after TearDown() has reset the window.
        anchor = new Platform::View(QRectF(0, 0, 400, 300));
        window->setContentView(anchor);
        window->makeKeyAndOrderFront();
    }
    // The order matters: a picker that is still open is attached to a view of this window, so it
    // is closed and its deletion carried out before the window goes. The second finishEvent() does
    // the same for whatever the window leaves behind.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        window.reset();
        finishEvent();
    }
    // Stands in for the return to the event loop, which never happens inside a test body.
    static void finishEvent()
    {
        // Comes first, so that an object given up by the end-of-pass work is also deleted by the
        // next line, within the same call.
        Platform::RunLoop::main().flushEndOfPass();
        // Qt carries out deleteLater() when control returns to an event loop. Asking for the
        // DeferredDelete events by type delivers them here; without this the QPointer checks after
        // a commit would still find the picker.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Also called after a commit has already closed the picker, as in the loop of
    // DoubleClickBelowTheRows, so it must be fine with nothing open.
    void closeAll()
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
    }

    // Shows a configured picker over the anchor with the caller as commit
    // target, as callers do, and gives up the creator's hold.
    Picker show(BaseFloatingWidget* widget)
    {
        // The records were inserted just before. Their changes are processed first, so that the
        // picker opens over a settled context.
        context->processPendingChanges();
        // Target and action are set before the picker appears, so no input can reach it without a
        // receiver. The fixture owns the Caller, which outlives every picker closed in TearDown().
        widget->setCommitTarget(&caller);
        widget->setCommitAction(QStringLiteral("pickerDidCommit:"));
        // QSizeF() is Qt's invalid size, not 0 x 0, so no particular size is passed.
        widget->showAttachedToView(anchor, QSizeF(), Platform::RectEdge::MinY);
        // Must come after the picker is shown: from here on only its being open keeps it alive.
        // Tests may go on using their own widget pointer until a commit or closeAll() closes it.
        widget->release();
        finishEvent();
        return ObjectPickersTestFile::partsOf(widget);
    }

    // Every record of the tree goes.
    void clearTree()
    {
        // The list is fetched before the loop starts, so an object that went away together with an
        // earlier one still comes up in it. The isDeleted() test keeps it from being deleted
        // twice.
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("BaseObject"))))
            if (!object->isDeleted()) context->deleteObject(object.get());
        context->processPendingChanges();
    }

    // The result may be dropped: the record stays in the context and is listed by the pickers all
    // the same. Tests keep the Ref only where they need the object itself, to select, exclude or
    // compare it.
    Ref<Person> person(const QString& first, const QString& last)
    {
        // The reference returned by insertNewObject() lives until the end of this statement, long
        // enough for the Ref to take its own hold on the object.
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        return p;
    }
    Ref<Place> place(const QString& name)
    {
        Ref<Place> p(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        p->setPlace(name);
        return p;
    }
    Ref<Source> source(const QString& title)
    {
        Ref<Source> s(dynamic_cast<Source*>(context->insertNewObject(QStringLiteral("Source")).get()));
        s->setTitle(title);
        return s;
    }
    // Takes the entity name because the media entities are separate ones. The title is therefore
    // set by key, with the value as the first argument and the key as the second.
    Platform::ManagedObjectRef medium(const QString& entity, const QString& title)
    {
        Platform::ManagedObjectRef m = context->insertNewObject(entity);
        m->setValueForKey(title, QStringLiteral("title"));
        return m;
    }

    // Double click at a point of the table's viewport.
    static void doubleClick(AquaSelectionContextualTableView* table, const QPoint& at)
    {
        // Item views get their mouse events through the viewport, so positions are in its
        // coordinates, as visualRect() returns them.
        QWidget* viewport = table->viewport();
        const QPointF global = viewport->mapToGlobal(at);
        // The first press is not decoration: it selects the row, and Qt's item views treat a
        // double click on an index that was not pressed before as a plain press.
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        // The second button argument is the state after the event, hence NoButton here although
        // the left button is the one released.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &twice);
        finishEvent();
    }
    // Column 1 is the name column, the one SortOrderIsSavedPerPicker sorts by. The row counts in
    // the order shown, so row 0 is the first name in the list.
    static QPoint centreOfRow(AquaSelectionContextualTableView* table, int row)
    {
        return table->visualRect(table->model()->index(row, 1)).center();
    }
    static QPoint belowTheRows(AquaSelectionContextualTableView* table)
    {
        // Four pixels above the lower edge, in the middle: a viewport of 200 x 150 gives (100,
        // 146). That is empty space only as long as the rows do not fill the table, so tests using
        // it list very few records.
        return QPoint(table->viewport()->width() / 2, table->viewport()->height() - 4);
    }

    // Keeps its count and its last selection across the pickers of a test. A loop that expects
    // absolute numbers has to reset both at the start of each round.
    Caller caller;
    std::unique_ptr<Platform::Window> window;
    Platform::View* anchor = nullptr;
};

// Each picker makes its records, shows itself and lists what it shows.
class ObjectPickersEveryKindTest : public ObjectPickersTest {
protected:
    // What a test needs to run the same steps over every picker. The functions capture the
    // fixture, so a Kind must not outlive its test.
    struct Kind {
        const char* name;
        // The text becomes the value nameOf() reads back, whatever the kind, so the expectations
        // can be written once for all of them.
        std::function<void(const QString&)> make;
        // Makes a new picker on each call, still with the creator's hold, which show() then gives
        // up. A picker can therefore be opened again over the same records.
        std::function<BaseFloatingWidget*()> create;
    };
    QList<Kind> kinds()
    {
        // Every person gets the first name Al, so only the last name tells them apart and decides
        // their order. The object picker has no records of its own kind; it is pointed at sources,
        // and that is what its make function creates.
        return {
            {"person", [this](const QString& t) { person(QStringLiteral("Al"), t); },
             [this] { return new PersonSelectionWidget(context.get()); }},
            {"place", [this](const QString& t) { place(t); }, [this] { return new PlaceSelectionWidget(context.get()); }},
            {"source", [this](const QString& t) { source(t); }, [this] { return new SourceSelectionWidget(context.get()); }},
            {"object", [this](const QString& t) { source(t); },
             [this] {
                 auto* w = new ObjectSelectionWidget(context.get());
                 w->setEntityNameToFetch(QStringLiteral("Source"));
                 return w;
             }},
            {"media", [this](const QString& t) { medium(QStringLiteral("MediaURL"), t); },
             [this] { return new MediaSelectionWidget(context.get()); }},
        };
    }
};

// Typed text is a value: characters the filter language or SQL give a
// meaning to are searched for as they are, in every picker.
TEST_F(ObjectPickersEveryKindTest, SpecialCharactersAreMatchedLiterally)
{
    // Each case is a pair of records of which the typed text may find only one. The typed text is
    // in lower case, so the search must also ignore case to find its match.
    struct Case {
        const char* typed;
        const char* matching;  // contains the typed text
        const char* lookalike; // would match if the character meant anything
    };
    // Traced for "a?b": as a wildcard the question mark would stand for any one character and find
    // AxB as well as A?B, so two names would be listed where one is expected. For the quoted case
    // a picker that splits words looks for say and "hi" with its quotes, and Say Hi Twice lacks
    // the second.
    const Case cases[] = {
        {"o'neil", "O'Neil", "ONeil"},                   // quote
        {"say \"hi\"", "Say \"Hi\" Twice", "Say Hi Twice"}, // double quote (two words for the word-splitting pickers)
        {"100%", "100% Zahn", "1000 Zahn"},              // percent
        {"c:\\dir", "C:\\Dir", "C:Dir"},                 // backslash
        {"a*b", "A*B", "AxxB"},                          // star
        {"a?b", "A?B", "AxB"},                           // question mark
        {"berg", "Berg", "Burg"},                        // a plain word
    };
    for (const Kind& kind : kinds()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.typed);
            // A fresh tree per case, so that only the pair is listed.
            clearTree();
            kind.make(QString::fromUtf8(c.matching));
            kind.make(QString::fromUtf8(c.lookalike));
            const Picker picker = show(kind.create());
            // Without a picker the rest would dereference null, so the test ends here, with the
            // captured log in the message to tell why.
            ASSERT_TRUE(picker.widget && picker.controller) << qPrintable(Testing::capturedLog().join(QLatin1Char('\n')));
            // Shows that both records are listed before the search, so that the absence of the
            // lookalike afterwards can only come from the typed text.
            EXPECT_EQ(picker.controller->arrangedObjects().size(), 2);
            picker.search->setStringValue(QString::fromUtf8(c.typed));
            EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), QStringList{QString::fromUtf8(c.matching)});
            closeAll();
        }
    }
}

// Return commits the selection and is always consumed; other keys pass.
// A double click on a row commits its record.
TEST_F(ObjectPickersEveryKindTest, ReturnAndDoubleClickCommitTheSelection)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        clearTree();
        kind.make(QStringLiteral("Adler"));
        kind.make(QStringLiteral("Berg"));
        // Both are cleared for each kind, since the counts expected below, 1 and then 2, start
        // from zero.
        caller.commits = 0;
        caller.picked.clear();
        Picker picker = show(kind.create());
        ASSERT_TRUE(picker.table);
        // Nothing is selected at first: the user chooses.
        EXPECT_TRUE(picker.controller->selectedObjects().isEmpty());
        bool consumed = false;
        // Called by name through the meta-object because only the base class pointer is at hand
        // here. The answer false means that the key is left for others to handle.
        QMetaObject::invokeMethod(picker.widget, "keyPressed", Q_RETURN_ARG(bool, consumed), Q_ARG(QString, QStringLiteral("a")));
        EXPECT_FALSE(consumed);

        // Return without a selection: consumed, nothing sent, still open.
        Testing::pressKey(picker.table, Qt::Key_Return, QStringLiteral("\r"));
        finishEvent();
        EXPECT_EQ(caller.commits, 0);
        ASSERT_TRUE(picker.widget && picker.widget->isOpen());

        // Delete removes nothing and does not close the picker.
        picker.controller->setSelectionIndexes({1});
        Testing::pressKey(picker.table, Qt::Key_Backspace);
        // Lets deferred work run before checking that the picker is open, since a wrongly closed
        // picker would otherwise still look alive.
        finishEvent();
        ASSERT_TRUE(picker.widget && picker.widget->isOpen());
        // The selection made above must survive the key as well: the Return that follows commits
        // the same row.
        EXPECT_EQ(picker.controller->arrangedObjects().size(), 2);
        EXPECT_EQ(caller.commits, 0);

        // Return with the second row selected hands it over and closes.
        Testing::pressKey(picker.table, Qt::Key_Return, QStringLiteral("\r"));
        finishEvent();
        EXPECT_EQ(caller.commits, 1);
        EXPECT_EQ(ObjectPickersTestFile::namesOf(caller.picked), QStringList{"Berg"});
        // The commit closed the picker and finishEvent() carried out its deletion, so controller
        // and table of this Picker are now dangling until it is assigned again.
        EXPECT_TRUE(picker.widget.isNull());

        // A double click on the first row does the same for its record.
        picker = show(kind.create());
        // No row is selected beforehand; the first press of the double click does that. The new
        // picker lists the same records, so row 0 is Adler.
        doubleClick(picker.table, centreOfRow(picker.table, 0));
        // Two, because the Caller was not reset after the commit by Return.
        EXPECT_EQ(caller.commits, 2);
        EXPECT_EQ(ObjectPickersTestFile::namesOf(caller.picked), QStringList{"Adler"});
        EXPECT_TRUE(picker.widget.isNull());
    }
}

// Below the rows a double click commits only where the picker commits on any
// double click of the list (objects, media), then with nothing selected.
TEST_F(ObjectPickersEveryKindTest, DoubleClickBelowTheRows)
{
    // Looked up by the name of the kind. QMap::value() answers false for a name it does not hold,
    // so a kind added to kinds() counts as not committing here until it is entered.
    const QMap<QString, bool> commitsAnywhere = {
        {"person", false}, {"place", false}, {"source", false}, {"object", true}, {"media", true}};
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        clearTree();
        kind.make(QStringLiteral("Adler"));
        caller.commits = 0;
        caller.picked.clear();
        const Picker picker = show(kind.create());
        doubleClick(picker.table, belowTheRows(picker.table));
        const bool commits = commitsAnywhere.value(QString::fromLatin1(kind.name));
        // Count and picked are needed together: picked is empty in both outcomes, so only the
        // count tells a commit without a selection from no commit.
        EXPECT_EQ(caller.commits, commits ? 1 : 0);
        EXPECT_EQ(picker.widget.isNull(), commits);
        EXPECT_TRUE(caller.picked.isEmpty());
        closeAll();
    }
}

// The libraries below this one make the pickers by name: each comes up
// over its tree, counts its opening, and hands over what was chosen through
// its invokable accessor.
TEST_F(ObjectPickersTest, PickersAreMadeByName)
{
    // Has to be on before the first picker opens, as the loop expects the counter to rise with
    // each opening.
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    // One record per kind, all named Berg, so that each picker lists exactly one row and one
    // expectation serves them all.
    person(QStringLiteral("Al"), QStringLiteral("Berg"));
    place(QStringLiteral("Berg"));
    source(QStringLiteral("Berg"));
    medium(QStringLiteral("MediaPDF"), QStringLiteral("Berg"));
    struct Case {
        const char* className;
        const char* accessor; // answers a QVariant or a QVariantList
        const char* entity;   // for the object picker
    };
    const Case cases[] = {
        {"PersonSelectionWidget", "selectedPersonObject", nullptr},
        {"PlaceSelectionWidget", "selectedPlaces", nullptr},
        {"SourceSelectionWidget", "selectedSources", nullptr},
        {"ObjectSelectionWidget", "selectedObjects", "Source"},
        {"MediaSelectionWidget", "selectedMediaObject", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const QString className = QString::fromLatin1(c.className);
        // Read before the picker is made and compared as a difference, so the test does not depend
        // on what was counted earlier.
        const qint64 opened = VelmoraStats::sharedStats()->counterForStatsKey(className);
        auto* widget = qobject_cast<BaseFloatingWidget*>(Platform::ClassRegistry::shared().createQObject(className));
        ASSERT_TRUE(widget);
        // Creation by class name takes no constructor arguments, so the context is handed over
        // afterwards, and before the picker is shown.
        EXPECT_TRUE(QMetaObject::invokeMethod(widget, "setUpWithManagedObjectContext", Q_ARG(QObject*, context.get())));
        // Only the object picker has to be told what to fetch; the others carry a null entity and
        // skip this.
        if (c.entity) {
            EXPECT_TRUE(QMetaObject::invokeMethod(widget, "setEntityNameToFetch", Q_ARG(QString, QString::fromLatin1(c.entity))));
        }
        const Picker picker = show(widget);
        ASSERT_TRUE(picker.controller);
        ASSERT_EQ(picker.controller->arrangedObjects().size(), 1);
        EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(className), opened + 1);
        picker.controller->setSelectionIndexes({0});
        QVariant chosen;
        // Looks the accessor up by its signature, for example "selectedPlaces()". A missing method
        // gives index -1 and with it an invalid QMetaMethod, which the assertion below reports.
        const QMetaMethod accessor = widget->metaObject()->method(
            widget->metaObject()->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(c.accessor) + "()").constData())));
        ASSERT_TRUE(accessor.isValid());
        // Q_RETURN_ARG must name the declared return type, or the invocation fails. Accessors that
        // answer a list therefore need a branch of their own, and its single entry is taken out
        // for the common check.
        if (accessor.returnType() == QMetaType::QVariantList) {
            QVariantList list;
            accessor.invoke(widget, Qt::DirectConnection, Q_RETURN_ARG(QVariantList, list));
            ASSERT_EQ(list.size(), 1);
            chosen = list.first();
        } else {
            accessor.invoke(widget, Qt::DirectConnection, Q_RETURN_ARG(QVariant, chosen));
        }
        EXPECT_EQ(ObjectPickersTestFile::nameOf(chosen), QStringLiteral("Berg"));
        closeAll();
    }
}

// The typed text is split at whitespace and each word has to occur somewhere in the full name, in
// any order. The exclusion list is a second condition that no search text can lift.
TEST_F(ObjectPickersTest, PersonSearchEveryWordOfTheFullNameAndNeverTheExcluded)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    Ref<Person> anne = person(QStringLiteral("Änne"), QStringLiteral("Bergmann"));
    Ref<Person> carl = person(QStringLiteral("Carl"), QStringLiteral("Adler"));
    auto* widget = new PersonSelectionWidget(context.get());
    widget->setFilteredPersons({toVariant(anne)});
    const Picker picker = show(widget);
    // Reads the list anew on each call and answers first names, because the exclusions and
    // searches here are told apart by them.
    const auto shown = [&] {
        QStringList names;
        for (const QVariant& p : picker.controller->arrangedObjects()) names << objectFromVariant<Person>(p)->firstName();
        return names;
    };
    struct Case {
        const char* text;
        QStringList found;
    };
    // Anna Berg is expected before Carl Adler, so the order goes by the name starting with the
    // first name, not by the last name.
    const Case cases[] = {
        {"", {"Anna", "Carl"}},            // all but the excluded, in sorting-name order
        {"  \n ", {"Anna", "Carl"}},       // blanks only: the same
        {"ann", {"Anna"}},                 // the excluded Änne never shows
        {"berg  anna", {"Anna"}},          // two blanks: two words, both must match
        {"berg carl", {}},
        {"ADLER", {"Carl"}},               // case ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        picker.search->setStringValue(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(), c.found);
    }
    // Typed into the field key by key, the search follows every key.
    picker.search->setStringValue(QString());
    Testing::typeText(picker.search, QStringLiteral("adl"));
    EXPECT_EQ(shown(), QStringList{"Carl"});
    // A new exclusion list applies at once, under the present search.
    picker.search->setStringValue(QStringLiteral("berg"));
    // Replaces the earlier list and does not add to it. Both Anna Berg and Änne Bergmann contain
    // "berg"; with only Anna excluded now, Änne comes back and is the one left.
    widget->setFilteredPersons({toVariant(anna)});
    EXPECT_EQ(shown(), QStringList{"Änne"});
}

// Built from a list of persons and not from a context, the picker must show just these. They are
// given as Zora, Bert, Carl, so the expected order can only come from sorting.
TEST_F(ObjectPickersTest, PersonPickerOverGivenPersonsShowsThemInNameOrder)
{
    Ref<Person> zora = person(QStringLiteral("Zora"), QStringLiteral("Zahn"));
    Ref<Person> bert = person(QStringLiteral("Bert"), QStringLiteral("Adler"));
    person(QStringLiteral("Nina"), QStringLiteral("Adler")); // in the tree, not given
    Ref<Person> carl = person(QStringLiteral("Carl"), QStringLiteral("Berg"));
    auto* widget = new PersonSelectionWidget(QVariantList{toVariant(zora), toVariant(bert), toVariant(carl)});
    widget->setPersonToSelectFirst(toVariant(carl));
    widget->setSelectButtonTitle(QStringLiteral("Add Child"));
    const Picker picker = show(widget);
    EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), (QStringList{"Adler", "Berg", "Zahn"}));
    EXPECT_EQ(widget->selectedPerson(), carl.get());
    EXPECT_EQ(widget->selectButton()->title(), QStringLiteral("Add Child"));
    // Bert is the only given Adler. Had the picker looked into the tree, Nina Adler would turn up
    // as a second one.
    picker.search->setStringValue(QStringLiteral("adler"));
    EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), QStringList{"Adler"});
    // Carl Berg was preselected and does not match the search. Once filtered out he is no longer
    // selected, and no other row takes his place.
    EXPECT_EQ(widget->selectedPerson(), nullptr);
    // The Select button with nothing selected commits a null person.
    widget->selectButton()->performClick();
    finishEvent();
    // Unlike Return, which sends nothing without a selection, the button commits anyway. The count
    // proves it, as picked was empty from the start.
    EXPECT_EQ(caller.commits, 1);
    EXPECT_TRUE(caller.picked.isEmpty());
}

TEST_F(ObjectPickersTest, PlacePickerExcludesFromTheStartAndSearchesTheWholeText)
{
    Ref<Place> berlin = place(QStringLiteral("Berlin"));
    place(QStringLiteral("Bern"));
    Ref<Place> bergen = place(QStringLiteral("Bergen"));
    // Å has a higher code point than every plain letter, so finding this place first below shows
    // that the names are compared by language rules and not by code.
    place(QStringLiteral("Åre"));
    auto* widget = new PlaceSelectionWidget(context.get(), {toVariant(bergen)});
    const Picker picker = show(widget);
    // Excluded before anything is typed; sorted by location.
    EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), (QStringList{"Åre", "Berlin", "Bern"}));
    struct Case {
        const char* text;
        QStringList found;
    };
    // "ber lin" finds nothing because no place contains the blank; split into words, as in the
    // person picker, it would find Berlin. "gen" occurs only in Bergen, which is excluded.
    const Case cases[] = {
        {"ber", {"Berlin", "Bern"}},
        {"are", {"Åre"}},           // diacritics ignored
        {"ber lin", {}},            // the whole text, not words
        {"gen", {}},                // the excluded place never shows
        {"", {"Åre", "Berlin", "Bern"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        picker.search->setStringValue(QString::fromUtf8(c.text));
        EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), c.found);
    }
    // The commit button follows the selection.
    EXPECT_FALSE(widget->commitButton()->isEnabled());
    // Berlin can be selected because the last case above emptied the search and so brought back
    // the full list. A case added at the end of that table must leave Berlin visible.
    widget->setSelectedPlaces({toVariant(berlin)});
    EXPECT_TRUE(widget->commitButton()->isEnabled());
    widget->setSelectedPlaces({});
    EXPECT_FALSE(widget->commitButton()->isEnabled());
}

TEST_F(ObjectPickersTest, SelectedPlacesSetBeforeTheListIsFilled)
{
    Ref<Place> aachen = place(QStringLiteral("Aachen"));
    Ref<Place> bonn = place(QStringLiteral("Bonn"));
    Ref<Place> celle = place(QStringLiteral("Celle"));
    {
        // Before the first show: the last place is selected once the list is filled.
        auto* widget = new PlaceSelectionWidget(context.get());
        widget->setSelectedPlaces({toVariant(aachen), toVariant(bonn)});
        // Nothing is reported as selected yet: the request is only remembered until there are rows
        // to select.
        EXPECT_TRUE(widget->selectedPlaces().isEmpty());
        show(widget);
        EXPECT_EQ(ObjectPickersTestFile::namesOf(widget->selectedPlaces()), QStringList{"Bonn"});
        EXPECT_TRUE(widget->commitButton()->isEnabled());
        // Once filled, the array is the selection (several with multiple selection).
        widget->setSupportsMultiselection(true);
        // Two places that are not neighbours, with Bonn between them. Bonn, selected until now,
        // must drop out, since the given list replaces the selection.
        widget->setSelectedPlaces({toVariant(aachen), toVariant(celle)});
        EXPECT_EQ(ObjectPickersTestFile::namesOf(widget->selectedPlaces()), (QStringList{"Aachen", "Celle"}));
        widget->commitButton()->performClick();
        finishEvent();
        EXPECT_EQ(ObjectPickersTestFile::namesOf(caller.picked), (QStringList{"Aachen", "Celle"}));
    }
    {
        // Shown over a tree whose places come later: the preselection waits for the fetch.
        clearTree();
        // The commit above has already closed the first picker, so this one is again the only one
        // open. Its list starts out empty.
        auto* widget = new PlaceSelectionWidget(context.get());
        widget->setCommitButtonTitle(QStringLiteral("Merge"));
        show(widget);
        EXPECT_EQ(widget->commitButton()->title(), QStringLiteral("Merge"));
        Ref<Place> dessau = place(QStringLiteral("Dessau"));
        Ref<Place> emden = place(QStringLiteral("Emden"));
        context->processPendingChanges();
        widget->setSelectedPlaces({toVariant(dessau)});
        // The fetch is what fills the list and applies the remembered place. Emden is there so
        // that Dessau is not selected merely for being the only row.
        widget->arrayController()->fetch();
        EXPECT_EQ(ObjectPickersTestFile::namesOf(widget->selectedPlaces()), QStringList{"Dessau"});
    }
}

TEST_F(ObjectPickersTest, SourcePickerSearchesTitlesAndLeavesOutTheFiltered)
{
    Ref<Source> census = source(QStringLiteral("Census 1900"));
    source(QStringLiteral("Church Book"));
    Ref<Source> censusLater = source(QStringLiteral("Census 1910"));
    auto* widget = new SourceSelectionWidget(context.get());
    widget->setOKButtonTitle(QStringLiteral("Cite"));
    const Picker picker = show(widget);
    EXPECT_EQ(widget->OKButton()->title(), QStringLiteral("Cite"));
    EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()),
              (QStringList{"Census 1900", "Census 1910", "Church Book"}));
    // The blanks around and between fall away, leaving the words 19 and census. Both 1900 and 1910
    // contain 19, and the order of the words does not matter; Church Book has neither.
    picker.search->setStringValue(QStringLiteral(" 19  census "));
    EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), (QStringList{"Census 1900", "Census 1910"}));
    // Set while the search is still in the field: Census 1900 goes, the search stays in force, and
    // Census 1910 remains without anything being typed again.
    widget->setFilteredSources({toVariant(census)});
    EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), QStringList{"Census 1910"});
    // An empty title keeps the button's.
    widget->setOKButtonTitle(QString());
    EXPECT_EQ(widget->OKButton()->title(), QStringLiteral("Cite"));
}

TEST_F(ObjectPickersTest, ObjectPickerLeavesOutExcludedClasses)
{
    person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    source(QStringLiteral("Census"));
    // One record of each media entity named in the exclusion list below, so that leaving out any
    // single one of them would show.
    for (const char* entity : {"MediaPicture", "MediaPDF", "MediaAudio", "MediaVideo", "MediaURL"})
        medium(QString::fromLatin1(entity), QStringLiteral("A medium"));
    auto* widget = new ObjectSelectionWidget(context.get());
    // Stands above several entities: the fetch brings persons and sources alike, so the exclusions
    // have something to sort out.
    widget->setEntityNameToFetch(QStringLiteral("MediaContainer"));
    widget->setEntityNamesToExclude(
        {QStringLiteral("MediaPicture"), QStringLiteral("MediaPDF"), QStringLiteral("MediaAudio"), QStringLiteral("MediaVideo"),
         QStringLiteral("MediaURL")});
    const Picker picker = show(widget);
    QStringList classes;
    for (const QVariant& object : picker.controller->arrangedObjects())
        classes << objectFromVariant<ManagedObject>(object)->valueForKey(QStringLiteral("className")).toString();
    // Sorted here because the test is about which classes are listed, not about their order.
    EXPECT_EQ(ObjectPickersTestFile::sorted(classes), (QStringList{"Person", "Source"}));
    // Words search the objects' search text; the exclusions stay.
    picker.search->setStringValue(QStringLiteral("cens"));
    EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), QStringList{"Census"});
    // Every excluded record is titled "A medium", so any exclusion lost while searching would show
    // up here.
    picker.search->setStringValue(QStringLiteral("medium"));
    EXPECT_TRUE(picker.controller->arrangedObjects().isEmpty());
    // Without exclusions and words there is no filter at all.
    widget->setEntityNamesToExclude({});
    EXPECT_TRUE(widget->predicateForSearchString(QStringLiteral("  ")).isNull());
}

// The user's sort order comes back with the next picker of the kind; the
// place picker always sorts by location.
TEST_F(ObjectPickersTest, SortOrderIsSavedPerPicker)
{
    for (const char* name : {"Adler", "Berg", "Zahn"}) {
        person(QStringLiteral("Al"), QString::fromLatin1(name));
        source(QString::fromLatin1(name));
        place(QString::fromLatin1(name));
    }
    // One round opens the picker, changes its order, closes it and opens a new one of the same
    // class, to see what was carried over.
    struct Case {
        const char* name;
        std::function<BaseFloatingWidget*()> create;
        QString key;   // empty: nothing stored
        int column;    // the header the user clicks
        QStringList defaultOrder;
    };
    const QStringList ascending = {"Adler", "Berg", "Zahn"};
    // The object picker lists places here, yet its order is kept under its own key. The place
    // picker over the same records has none and must come back ascending.
    const Case cases[] = {
        {"person", [this] { return new PersonSelectionWidget(context.get()); }, PersonSelectionWidget::KeyForPreferences, 1, ascending},
        {"source", [this] { return new SourceSelectionWidget(context.get()); }, SourceSelectionWidget::KeyForPreferences, 1, ascending},
        {"object",
         [this] {
             auto* w = new ObjectSelectionWidget(context.get());
             w->setEntityNameToFetch(QStringLiteral("Place"));
             return w;
         },
         ObjectSelectionWidget::KeyForPreferences, 1, ascending},
        {"place", [this] { return new PlaceSelectionWidget(context.get()); }, QString(), 1, ascending},
    };
    const QStringList descending = {"Zahn", "Berg", "Adler"};
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picker picker = show(c.create());
        EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), c.defaultOrder);
        // The user sorts by the name column, descending.
        picker.table->horizontalHeader()->setSortIndicator(c.column, Qt::DescendingOrder);
        // Setting the indicator on the header emits the same signal as a click on it, so the list
        // is sorted again by way of the user's path.
        EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), descending);
        closeAll();
        EXPECT_TRUE(picker.widget.isNull());
        if (!c.key.isEmpty()) {
            EXPECT_TRUE(defaults->objectForKey(c.key).isValid());
        }
        // A new widget over unchanged records: a descending order can only come from the stored
        // preference.
        picker = show(c.create());
        EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), c.key.isEmpty() ? ascending : descending);
        closeAll();
    }
    // Nothing was stored for the place picker under any key of its own.
    EXPECT_FALSE(defaults->objectForKey(QStringLiteral("PlaceSelectionWidgetArrayController")).isValid());
}

TEST_F(ObjectPickersTest, MediaPickerSearchesTheWholeTitle)
{
    medium(QStringLiteral("MediaPicture"), QStringLiteral("Wedding Photo"));
    medium(QStringLiteral("MediaPDF"), QStringLiteral("Photo Album Scan"));
    medium(QStringLiteral("MediaURL"), QStringLiteral("Église"));
    auto* widget = new MediaSelectionWidget(context.get());
    const Picker picker = show(widget);
    EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), (QStringList{"Église", "Photo Album Scan", "Wedding Photo"}));
    struct Case {
        const char* text;
        QStringList found;
    };
    // "photo wedding" finds nothing although Wedding Photo has both words, since no title contains
    // that exact text. The first case lists two records of different media entities, so the search
    // covers all of them.
    const Case cases[] = {
        {"photo", {"Photo Album Scan", "Wedding Photo"}},
        {"eglise", {"Église"}},
        {"photo wedding", {}},      // the whole text, not words
        {"", {"Église", "Photo Album Scan", "Wedding Photo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        picker.search->setStringValue(QString::fromUtf8(c.text));
        EXPECT_EQ(ObjectPickersTestFile::namesOf(picker.controller->arrangedObjects()), c.found);
    }
}

// Each picker draws its list with the chosen row; OBJECT_PICKERS_PNG names
// a folder to write the pictures to.
TEST_F(ObjectPickersEveryKindTest, RendersEveryPicker)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        clearTree();
        kind.make(QStringLiteral("Adler"));
        kind.make(QStringLiteral("Berg"));
        const Picker picker = show(kind.create());
        // The second row is selected so that the picture shows a chosen row next to a plain one.
        picker.controller->setSelectionIndexes({1});
        const QImage image = picker.widget->containerView()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // Pictures are written only on request. The folder must already exist, as filePath()
        // merely joins the names, giving for example person.png inside it.
        if (qEnvironmentVariableIsSet("OBJECT_PICKERS_PNG"))
            image.save(QDir(qEnvironmentVariable("OBJECT_PICKERS_PNG")).filePath(QString::fromLatin1(kind.name) + QStringLiteral(".png")));
        closeAll();
    }
}

// The object chosen to be first is selected by the first fetch.
TEST_F(ObjectPickersTest, FirstSelectionComesWithTheFirstFetch)
{
    Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Adler"));
    Ref<Person> bert = person(QStringLiteral("Bert"), QStringLiteral("Berg"));
    auto* persons = new PersonSelectionWidget(context.get());
    // Given before show(), because it takes effect with the first fetch. Bert is the second row,
    // so a picker that simply selected its first row would not pass.
    persons->setPersonToSelectFirst(toVariant(bert));
    show(persons);
    EXPECT_EQ(persons->selectedPerson(), bert.get());
    closeAll();

    auto* objects = new ObjectSelectionWidget(context.get());
    objects->setEntityNameToFetch(QStringLiteral("Person"));
    objects->setObjectToSelectFirst(toVariant(anna));
    objects->setSelectButtonTitle(QStringLiteral("Link"));
    show(objects);
    EXPECT_EQ(ObjectPickersTestFile::namesOf(objects->selectedObjects()), QStringList{"Adler"});
    EXPECT_EQ(objects->selectButton()->title(), QStringLiteral("Link"));
    // The object picker allows several rows from the start; in the place picker the test for
    // preselected places switches this on itself.
    EXPECT_TRUE(objects->tableView()->allowsMultipleSelection());
}

#include "ObjectPickersTest.moc"
