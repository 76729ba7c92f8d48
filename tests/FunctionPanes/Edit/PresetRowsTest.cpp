#include "Classes/FunctionPanes/Edit/EditSheetPresetRows.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "OrvantaCore/TreeFixture.h"

namespace PresetRowsTestFile {

const QString birth = QStringLiteral("_PersonEvent_Birth");
const QString death = QStringLiteral("_PersonEvent_Death");
const QString burial = QStringLiteral("_PersonEvent_Burial");
const QString marriage = QStringLiteral("_FamilyEvent_Marriage");
const QString engagement = QStringLiteral("_FamilyEvent_Engagement");
const QString dateKey = QStringLiteral("date");

qint64 personType(const QString& key)
{
    return EventCatalogue::eventTypeForKey(EventKind::Person, key);
}

Event* asEvent(Platform::ManagedObject* object)
{
    return dynamic_cast<Event*>(object);
}

// "Birth" style short names keep the expectations readable.
QString shortKey(const QString& key)
{
    return key.mid(key.lastIndexOf(QLatin1Char('_')) + 1);
}

// The rows as the user sees them, in the engine's order: a plain row as
// "Key(date)", a preset row as "[Key:date]" ("[Key]" while it shows no
// event). Grouped rows carry their group's number after a slash.
QString describe(const EditSheetPresetRows& rows, const QStringList& groupIDs = {})
{
    QStringList parts;
    for (const QVariant& row : rows.rows()) {
        if (EditSheetPresetRows::isPresetRow(row)) {
            const QString rowKey = row.toString();
            const auto [key, group] = EditSheetPresetRows::splitRowKey(rowKey);
            QString text = QStringLiteral("[") + shortKey(key);
            if (!group.isEmpty()) text += QStringLiteral("/%1").arg(groupIDs.indexOf(group));
            if (auto* event = asEvent(rows.objectForRowKey(rowKey))) text += QStringLiteral(":") + event->date();
            parts.append(text + QStringLiteral("]"));
        } else {
            auto* event = Platform::objectFromVariant<Event>(row);
            parts.append(event ? shortKey(event->eventKey()) + QStringLiteral("(") + event->date() + QStringLiteral(")")
                               : QStringLiteral("?"));
        }
    }
    return parts.join(QLatin1Char(' '));
}

class PresetRowsTest : public TreeFixture {
public:
    void SetUp() override
    {
        TreeFixture::SetUp();
        context->setUndoManager(&undo);
        person = Platform::Ref<Person>(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        Platform::RunLoop::main().flushEndOfPass();
        undo.removeAllActions();
    }

    void TearDown() override
    {
        Platform::RunLoop::main().flushEndOfPass();
        context->setUndoManager(nullptr);
        person = nullptr;
        context.reset();
    }

    // The engine as the person events section sets it up.
    std::unique_ptr<EditSheetPresetRows> personEventRows(const QStringList& presets)
    {
        EditSheetPresetRows::Callbacks callbacks;
        Person* owner = person.get();
        callbacks.createObject = [owner](const QString& key) {
            EventRef event = PersonDates::createNewPersonEvent(owner);
            if (event) event->setType(personType(key));
            return Platform::ManagedObjectRef(event.get());
        };
        callbacks.removeObject = [owner](Platform::ManagedObject* object) { PersonDates::removePersonEvent(owner, object); };
        callbacks.presetKeyOfObject = [](const Platform::ManagedObject* object) {
            auto* event = dynamic_cast<const Event*>(object);
            return event ? event->eventKey() : QString();
        };
        auto rows = std::make_unique<EditSheetPresetRows>(callbacks);
        rows->setManagedObjectContext(context.get());
        rows->setInitialPresetKeys(presets);
        return rows;
    }

    QList<Platform::ManagedObjectRef> personEvents() const
    {
        QList<Platform::ManagedObjectRef> objects;
        for (const EventRef& event : PersonDates::events(person.get())) objects.append(Platform::ManagedObjectRef(event.get()));
        return objects;
    }

    // Ends the user's event (closing its undo group) and lets the section's
    // watcher run the update.
    void endEvent(EditSheetPresetRows& rows)
    {
        Platform::RunLoop::main().flushEndOfPass();
        rows.update(personEvents());
    }

    Event* addEvent(const QString& key, const QString& date = QString())
    {
        EventRef event = PersonDates::createNewPersonEvent(person.get());
        event->setType(personType(key));
        if (!date.isEmpty()) event->setDate(date);
        return event.get();
    }

    Platform::UndoManager undo;
    Platform::Ref<Person> person;
};

// One user action on the person events engine, and the rows it leaves.
struct Step {
    const char* what;
    std::function<void(PresetRowsTest*, EditSheetPresetRows&)> action;
    QString rows;
    qint64 events;
    // A change of the model that one undo takes back (a change of presets is none).
    bool undoable = true;
};

TEST_F(PresetRowsTest, PersonEventsSequenceWithUndoOfEveryStep)
{
    auto rows = personEventRows({birth, death});
    rows->update(personEvents());
    ASSERT_EQ(describe(*rows), QStringLiteral("[Birth] [Death]"));
    EXPECT_EQ(rows->entryForRowKey(birth), EditSheetPresetRows::Entry::NullMarker);

    Platform::Ref<Event> secondDeath;
    const QList<Step> steps = {
        {"typing a date into the empty birth row creates the birth",
         [](PresetRowsTest*, EditSheetPresetRows& r) { r.setValue(QStringLiteral("1900"), birth, dateKey); },
         QStringLiteral("[Birth:1900] [Death]"), 1},
        {"an empty text into an empty row creates nothing",
         [](PresetRowsTest*, EditSheetPresetRows& r) { r.setValue(QString(), death, dateKey); },
         QStringLiteral("[Birth:1900] [Death]"), 1, false},
        {"an empty place into an empty row creates nothing",
         [](PresetRowsTest*, EditSheetPresetRows& r) {
             r.setValue(QVariantMap(), death, QStringLiteral("placeComponentsDictionary"));
         },
         QStringLiteral("[Birth:1900] [Death]"), 1, false},
        {"changing the date keeps the row",
         [](PresetRowsTest*, EditSheetPresetRows& r) { r.setValue(QStringLiteral("1901"), birth, dateKey); },
         QStringLiteral("[Birth:1901] [Death]"), 1},
        {"emptying the birth removes it; the row stays",
         [](PresetRowsTest*, EditSheetPresetRows& r) { r.setValue(QString(), birth, dateKey); },
         QStringLiteral("[Birth] [Death]"), 0},
        {"a death added through the add button fills the empty death row",
         [](PresetRowsTest* t, EditSheetPresetRows&) { t->addEvent(death); },
         QStringLiteral("[Birth] [Death:]"), 1},
        {"a second death is a plain row",
         [&secondDeath](PresetRowsTest* t, EditSheetPresetRows&) {
             secondDeath = Platform::Ref<Event>(t->addEvent(death, QStringLiteral("1950")));
         },
         QStringLiteral("Death(1950) [Birth] [Death:]"), 2},
        {"retyping the plain death as a birth fills the empty birth row",
         [&secondDeath](PresetRowsTest*, EditSheetPresetRows&) { secondDeath->setType(personType(birth)); },
         QStringLiteral("[Birth:1950] [Death:]"), 2},
        {"removing the event of the birth row leaves the empty row",
         [](PresetRowsTest* t, EditSheetPresetRows& r) {
             PersonDates::removePersonEvent(t->person.get(), r.objectForRowKey(birth));
         },
         QStringLiteral("[Birth] [Death:]"), 1},
        {"a burial stays a plain row while it is no preset",
         [](PresetRowsTest* t, EditSheetPresetRows&) { t->addEvent(burial, QStringLiteral("1960")); },
         QStringLiteral("Burial(1960) [Birth] [Death:]"), 2},
        {"presets changed: the birth row goes, the burial gets a row",
         [](PresetRowsTest*, EditSheetPresetRows& r) { r.setPresetKeys({death, burial}); },
         QStringLiteral("[Death:] [Burial:1960]"), 2, false},
        {"emptying the burial's date removes it",
         [](PresetRowsTest*, EditSheetPresetRows& r) { r.setValue(QString(), burial, dateKey); },
         QStringLiteral("[Death:] [Burial]"), 1},
    };

    QString before = describe(*rows);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int undoGroups = undo.undoCount();
        step.action(this, *rows);
        endEvent(*rows);
        EXPECT_EQ(describe(*rows), step.rows);
        EXPECT_EQ(person->countForKey(QStringLiteral("events")), step.events);
        if (step.undoable) {
            EXPECT_EQ(undo.undoCount(), undoGroups + 1) << "one undo step";
            undo.undo();
            rows->update(personEvents());
            EXPECT_EQ(describe(*rows), before) << "after undo";
            undo.redo();
            rows->update(personEvents());
            EXPECT_EQ(describe(*rows), step.rows) << "after redo";
        } else {
            EXPECT_EQ(undo.undoCount(), undoGroups) << "nothing to undo";
        }
        before = describe(*rows);
    }
}

TEST_F(PresetRowsTest, PresetRowsTakeTheFirstEventOfTheirTypeAndListOthersOnce)
{
    addEvent(death, QStringLiteral("1990"));
    addEvent(birth, QStringLiteral("1900"));
    addEvent(birth, QStringLiteral("1901"));
    auto rows = personEventRows({birth, burial});
    rows->update(personEvents());
    EXPECT_EQ(describe(*rows), QStringLiteral("Death(1990) Birth(1901) [Birth:1900] [Burial]"));
    EXPECT_EQ(rows->entryForRowKey(burial), EditSheetPresetRows::Entry::NullMarker);
    EXPECT_EQ(rows->entryForRowKey(death), EditSheetPresetRows::Entry::None);
    EXPECT_EQ(rows->allObjects().size(), 3);

    // Resolving: a plain row is its event, a preset row its map entry.
    EXPECT_EQ(rows->resolve(rows->rows().at(0)), personEvents().at(0).get());
    EXPECT_EQ(asEvent(rows->resolve(birth))->date(), QStringLiteral("1900"));
    EXPECT_EQ(rows->resolve(burial), nullptr);
    EXPECT_EQ(rows->valueForPresetRow(birth, dateKey).toString(), QStringLiteral("1900"));
    EXPECT_FALSE(rows->valueForPresetRow(burial, dateKey).isValid());
}

TEST_F(PresetRowsTest, ResolvingAnEmptyPresetRowForEditingCreatesItsEvent)
{
    auto rows = personEventRows({birth});
    rows->update(personEvents());
    Platform::ManagedObject* created = rows->resolveCreating(QVariant(birth));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(asEvent(created)->eventKey(), birth);
    EXPECT_EQ(rows->objectForRowKey(birth), created);
    EXPECT_EQ(rows->resolveCreating(QVariant(birth)), created) << "made once";
    endEvent(*rows);
    EXPECT_EQ(describe(*rows), QStringLiteral("[Birth:]")) << "an empty event made for editing stays until a sweep";
}

// A notes or labels widget holds removal: an event emptied meanwhile stays,
// and the sweep at the widget's close removes it. Every widget's close
// releases one hold.
TEST_F(PresetRowsTest, WidgetsHoldRemovalUntilTheSweepAtTheirClose)
{
    auto rows = personEventRows({birth, death});
    rows->update(personEvents());
    rows->hold();
    rows->hold();
    rows->resolveCreating(QVariant(birth));
    rows->setValue(QStringLiteral("1900"), death, dateKey);
    rows->setValue(QString(), death, dateKey);
    endEvent(*rows);
    EXPECT_EQ(describe(*rows), QStringLiteral("[Birth:] [Death:]"));

    rows->sweepAndRelease();
    endEvent(*rows);
    EXPECT_EQ(describe(*rows), QStringLiteral("[Birth] [Death]"));
    EXPECT_EQ(person->countForKey(QStringLiteral("events")), 0);
    EXPECT_EQ(rows->dontRemoveEmptyEventsFromMap(), 1);
    EXPECT_EQ(rows->entryForRowKey(birth), EditSheetPresetRows::Entry::NullMarker);

    // The sweep does not touch an event that is not empty, nor rows that are
    // no presets any more; the counter stops at 0.
    rows->setValue(QStringLiteral("1900"), birth, dateKey);
    rows->sweepAndRelease();
    rows->sweepAndRelease();
    EXPECT_EQ(rows->dontRemoveEmptyEventsFromMap(), 0);
    endEvent(*rows);
    EXPECT_EQ(describe(*rows), QStringLiteral("[Birth:1900] [Death]"));

    // Released, an emptied event goes at once.
    rows->setValue(QString(), birth, dateKey);
    endEvent(*rows);
    EXPECT_EQ(describe(*rows), QStringLiteral("[Birth] [Death]"));
}

// Typing again right after an undo took the row's event away, before the
// rows were updated, makes a new event instead of writing into the deleted one.
TEST_F(PresetRowsTest, TypingBeforeTheUpdateAfterAnUndoMakesANewEvent)
{
    auto rows = personEventRows({birth});
    rows->update(personEvents());
    rows->setValue(QStringLiteral("1900"), birth, dateKey);
    Platform::RunLoop::main().flushEndOfPass();
    Platform::ManagedObject* undone = rows->objectForRowKey(birth);
    undo.undo();
    ASSERT_TRUE(undone->isDeleted());
    EXPECT_EQ(rows->objectForRowKey(birth), nullptr);
    EXPECT_FALSE(rows->valueForPresetRow(birth, dateKey).isValid());
    Platform::ManagedObject* made = rows->setValue(QStringLiteral("1901"), birth, dateKey);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->isDeleted());
    endEvent(*rows);
    EXPECT_EQ(describe(*rows), QStringLiteral("[Birth:1901]"));
    rows->sweep();
    EXPECT_EQ(person->countForKey(QStringLiteral("events")), 1) << "the sweep leaves a dated event";
}

// Undoing an edit that created the event, and the sweep, are one step each.
TEST_F(PresetRowsTest, ASweepIsOneUndoStep)
{
    auto rows = personEventRows({birth, death});
    rows->update(personEvents());
    rows->hold();
    rows->resolveCreating(QVariant(birth));
    rows->resolveCreating(QVariant(death));
    endEvent(*rows);
    const int groups = undo.undoCount();
    rows->sweepAndRelease();
    endEvent(*rows);
    EXPECT_EQ(person->countForKey(QStringLiteral("events")), 0);
    EXPECT_EQ(undo.undoCount(), groups + 1);
    undo.undo();
    rows->update(personEvents());
    EXPECT_EQ(describe(*rows), QStringLiteral("[Birth:] [Death:]"));
}

// The additional names' variant: the null marker keeps a later object of the
// type out of the row until the rows are rebuilt.
TEST_F(PresetRowsTest, NullMarkerBlocksFillingWhenAskedTo)
{
    EditSheetPresetRows::Callbacks callbacks;
    Person* owner = person.get();
    callbacks.createObject = [owner](const QString& key) {
        return Platform::ManagedObjectRef(owner->addAdditionName(key.toLongLong()).get());
    };
    callbacks.removeObject = [owner](Platform::ManagedObject* object) { owner->removeAdditionalName(object); };
    callbacks.presetKeyOfObject = [](const Platform::ManagedObject* object) {
        auto* name = dynamic_cast<const AdditionalName*>(object);
        return name ? QString::number(name->type()) : QString();
    };
    EditSheetPresetRows::Options options;
    options.nullMarkerBlocksFilling = true;
    options.keyToClearBeforeRemoval.clear();
    options.keyToClearBeforeSweepRemoval.clear();
    auto names = [&] { return owner->objectsForKey(QStringLiteral("additionalNames")); };
    const QString married = QStringLiteral("3");

    EditSheetPresetRows rows(callbacks, options);
    rows.setInitialPresetKeys({married});
    rows.update(names());
    EXPECT_EQ(rows.rows(), QVariantList{married});

    // Added through the add button: a plain row beside the empty preset row.
    Platform::ManagedObjectRef added(owner->addAdditionName(3).get());
    rows.update(names());
    EXPECT_EQ(rows.rows(), (QVariantList{Platform::toVariant(added), married}));

    // Typing into the preset row makes a second name; emptying it removes it.
    rows.setValue(QStringLiteral("Berg"), married, QStringLiteral("lastName"));
    rows.update(names());
    EXPECT_EQ(rows.rows().size(), 2);
    EXPECT_EQ(names().size(), 2);
    rows.setValue(QString(), married, QStringLiteral("lastName"));
    rows.update(names());
    EXPECT_EQ(names().size(), 1);
    EXPECT_EQ(rows.entryForRowKey(married), EditSheetPresetRows::Entry::NullMarker);

    // A rebuilt section (a new engine) shows the existing name in the row.
    EditSheetPresetRows rebuilt(callbacks, options);
    rebuilt.setInitialPresetKeys({married});
    rebuilt.update(names());
    EXPECT_EQ(rebuilt.rows(), QVariantList{married});
    EXPECT_EQ(rebuilt.objectForRowKey(married), added.get());
}

// The family events' variant: one set of preset rows per family, keyed
// "type:::::family ID".
TEST_F(PresetRowsTest, GroupedRowsPerFamily)
{
    auto makeFamily = [&] {
        auto family = context->insertNewObject(QStringLiteral("Family"));
        family->setObjectForKey(person.get(), QStringLiteral("man"));
        return family;
    };
    Platform::ManagedObjectRef first = makeFamily();
    Platform::ManagedObjectRef second = makeFamily();
    ASSERT_TRUE(context->obtainPermanentIDsForObjects({first, second}));
    const QStringList ids = {first->objectIDString(), second->objectIDString()};
    Platform::ManagedObjectContext* ctx = context.get();

    EditSheetPresetRows::Callbacks callbacks;
    callbacks.createObject = [ctx](const QString& rowKey) {
        const auto [key, id] = EditSheetPresetRows::splitRowKey(rowKey);
        auto* family = dynamic_cast<BaseObject*>(ctx->objectForID(id).get());
        EventRef event = family ? FamilyDates::createNewFamilyEvent(family) : EventRef();
        if (event) event->setType(EventCatalogue::eventTypeForKey(EventKind::Family, key));
        return Platform::ManagedObjectRef(event.get());
    };
    callbacks.removeObject = [](Platform::ManagedObject* object) {
        auto* event = dynamic_cast<FamilyEvent*>(object);
        if (event) FamilyDates::removeFamilyEvent(event->family().get(), event);
    };
    callbacks.presetKeyOfObject = [](const Platform::ManagedObject* object) {
        auto* event = dynamic_cast<const Event*>(object);
        return event ? event->eventKey() : QString();
    };
    EditSheetPresetRows::Options options;
    options.grouped = true;
    EditSheetPresetRows rows(callbacks, options);
    rows.setManagedObjectContext(context.get());
    rows.setInitialPresetKeys({marriage});
    auto groups = [&] {
        QList<EditSheetPresetRows::Group> list;
        for (const auto& family : {first, second}) {
            QList<Platform::ManagedObjectRef> events;
            for (const EventRef& event : FamilyDates::events(dynamic_cast<BaseObject*>(family.get())))
                events.append(Platform::ManagedObjectRef(event.get()));
            list.append({family->objectIDString(), events});
        }
        return list;
    };
    // A family's events come in the store's order: rows compared as a set.
    auto sorted = [](const QString& text) {
        QStringList parts = text.split(QLatin1Char(' '));
        parts.sort();
        return parts.join(QLatin1Char(' '));
    };
    auto refresh = [&] {
        Platform::RunLoop::main().flushEndOfPass();
        rows.updateGrouped(groups());
        return sorted(describe(rows, ids));
    };
    EXPECT_EQ(refresh(), sorted(QStringLiteral("[Marriage/0] [Marriage/1]")));

    // Composed and split again.
    const QString secondRow = EditSheetPresetRows::composeRowKey(marriage, ids.at(1));
    EXPECT_EQ(secondRow, marriage + QStringLiteral(":::::") + ids.at(1));
    EXPECT_EQ(EditSheetPresetRows::splitRowKey(secondRow), std::make_pair(marriage, ids.at(1)));
    EXPECT_EQ(rows.presetKeyOfRowKey(secondRow), marriage);

    // Typing into the second family's row makes the event there only.
    rows.setValue(QStringLiteral("1925"), secondRow, dateKey);
    EXPECT_EQ(refresh(), sorted(QStringLiteral("[Marriage/0] [Marriage/1:1925]")));
    EXPECT_EQ(first->countForKey(QStringLiteral("events")), 0);
    EXPECT_EQ(second->countForKey(QStringLiteral("events")), 1);

    // A save between two steps keeps the row keys.
    ASSERT_TRUE(context->save());
    EXPECT_EQ(second->objectIDString(), ids.at(1));
    EXPECT_EQ(refresh(), sorted(QStringLiteral("[Marriage/0] [Marriage/1:1925]")));

    // A second marriage and another type are plain rows of their family.
    auto* secondFamily = dynamic_cast<BaseObject*>(second.get());
    EventRef again = FamilyDates::createNewFamilyEvent(secondFamily);
    again->setEventKey(marriage);
    FamilyDates::createNewFamilyEvent(secondFamily)->setEventKey(engagement);
    EXPECT_EQ(refresh(), sorted(QStringLiteral("[Marriage/0] [Marriage/1:1925] Marriage() Engagement()")));

    // Emptying removes the event; the update marks the row empty again and
    // the other marriage of that family fills it.
    rows.setValue(QString(), secondRow, dateKey);
    EXPECT_EQ(rows.entryForRowKey(secondRow), EditSheetPresetRows::Entry::None);
    EXPECT_EQ(refresh(), sorted(QStringLiteral("[Marriage/0] [Marriage/1:] Engagement()")));

    // The engagement becoming a preset, after the caller emptied the map.
    rows.setPresetKeys({marriage, engagement});
    EXPECT_EQ(refresh(), sorted(QStringLiteral("[Marriage/0] [Engagement/0] [Marriage/1:] [Engagement/1:]")));

    // An event removed elsewhere leaves the null marker.
    FamilyDates::removeFamilyEvent(secondFamily, again.get());
    EXPECT_EQ(refresh(), sorted(QStringLiteral("[Marriage/0] [Engagement/0] [Engagement/1:] [Marriage/1]")));
    EXPECT_EQ(rows.entryForRowKey(secondRow), EditSheetPresetRows::Entry::NullMarker);
}

} // namespace PresetRowsTestFile
