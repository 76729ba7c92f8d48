/*
 * Drives an EventSelectorView, an outline of person and family events with check boxes, and checks
 * which changes reach its bound model and its changes target. The fixture creates a selector for
 * each test and can bind it to a ChartOptions through an ObjectController. Changes made by the
 * view's own actions or boxes go out twice, as a write to the bound key path and as a message to
 * the target; values that come in through the binding or setEnabledEventIdentifiers go out by
 * neither way. A group box has three states: 1 for all events ticked, 0 for none and -1 for some.
 */
#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/EventSelectorView.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ObjectController.h"
#include "support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace EventSelectorViewTestFile {

// The options of a chart: one stored list, counting the writes it gets.
class ChartOptions : public Platform::Object {
public:
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("enabledEventIdentifiers")) return identifiers;
        return Platform::Object::valueForKey(key);
    }
    QVariant identifiers;
    int writes = 0;

protected:
    // setValueForKey ends up here, so the count takes in writes by the test as well as those by
    // the binding. Assigning identifiers directly bypasses it and is not counted.
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key != QLatin1String("enabledEventIdentifiers")) return Platform::Object::applyValueForKey(value, key);
        identifiers = value;
        ++writes;
    }
};

// Receives the selector's change message and keeps the senders in order, so a test can check both
// how often it was sent and by whom.
class ChangesTarget : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE makes the method callable by name, which the action string optionsChanged:
    // relies on.
    Q_INVOKABLE void optionsChanged(QObject* sender) { senders << sender; }
    QList<QObject*> senders;
};

// Drops order and duplicates, so a test that cares about either compares sizes or lists as well.
QSet<QString> asSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

QSet<QString> asSet(const QVariant& value)
{
    QSet<QString> set;
    bool isList = false;
    for (const QVariant& v : Platform::listFromVariant(value, &isList)) set.insert(v.toString());
    return set;
}

QSet<QString> allKeys()
{
    QSet<QString> keys;
    for (EventKind kind : {EventKind::Person, EventKind::Family})
        for (const QString& key : EventCatalogue::eventKeyDictionary(kind).values()) keys.insert(key);
    return keys;
}

// Gives each test a fresh selector whose changes go to target; binding is optional and done by
// bindToOptions.
class EventSelectorViewTest : public ::testing::Test {
protected:
    // Defaults, class registrations and the binding hook come before create, so they are in place
    // while the view is being built. The nib cache is emptied so that nothing loaded by an earlier
    // test is reused. Target and action are set last, which leaves changes made during creation
    // unreported.
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        Platform::installNibBindingHook();
        NibCache::removeAllNibs();
        selector.reset(EventSelectorView::create(QRectF(0, 0, 320, 360)));
        selector->setChangesTarget(&target);
        selector->setChangesAction(QStringLiteral("optionsChanged:"));
    }
    // Unbinds while both ends are alive, then destroys the selector before the controller it was
    // bound to. This also runs after tests that never bound or have already unbound, so unbind
    // must accept a selector with no binding.
    void TearDown() override
    {
        if (selector) Platform::unbind(selector.get(), EventSelectorView::EnabledEventIdentifiersBinding);
        selector.reset();
        controller.reset();
    }

    // Binds the selector as an options panel does.
    void bindToOptions(const QVariant& initial)
    {
        options = Platform::Ref<ChartOptions>(new ChartOptions);
        // Set on the member, not through the key, so that writes is still 0 when the binding is
        // made.
        options->identifiers = initial;
        controller = std::make_unique<Platform::ObjectController>(Platform::toVariant(options));
        // The path goes through the controller's selection, so the selector reads and writes the
        // options by key. A failed ASSERT here leaves only this helper, not the calling test.
        ASSERT_TRUE(Platform::bind(selector.get(), EventSelectorView::EnabledEventIdentifiersBinding, controller.get(),
                         QStringLiteral("selection.enabledEventIdentifiers")));
    }

    int status(const QString& group)
    {
        const Platform::TableColumn* show = selector->eventsOutlineView()->tableColumnWithIdentifier(EventSelectorView::ShowColumn);
        return selector->outlineViewObjectValue(selector->eventsOutlineView(), *show, group).toInt();
    }

    // A click on the "show" box of an item, through the outline's model as
    // the check-box cell writes it.
    void clickBox(const QVariant& item)
    {
        AquaSelectionOutlineView* outline = selector->eventsOutlineView();
        const int column = outline->columnWithIdentifier(EventSelectorView::ShowColumn);
        const QModelIndex index = outline->itemsModel()->indexForItem(item, column);
        ASSERT_TRUE(index.isValid());
        // setData can be called whatever the flags say, so the check that a user could click the
        // box is made here.
        ASSERT_TRUE(index.flags() & Qt::ItemIsUserCheckable);
        // Anything but a full tick becomes a tick, so a partly ticked group box goes to Checked,
        // not to Unchecked.
        const int next = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        outline->model()->setData(index, next, Qt::CheckStateRole);
    }

    // Members are destroyed in reverse order, which would leave the selector until last, after its
    // controller and target; TearDown therefore resets it first.
    std::unique_ptr<EventSelectorView> selector;
    ChangesTarget target;
    Platform::Ref<ChartOptions> options;
    std::unique_ptr<Platform::ObjectController> controller;
};

} // namespace EventSelectorViewTestFile

using namespace EventSelectorViewTestFile;

// Two groups listing every catalogue key once, sorted by their text; the
// standard set ticked at the start; the buttons wired to the actions.
TEST_F(EventSelectorViewTest, SetUpListsTheCatalogueInTwoGroupsWithTheStandardSet)
{
    AquaSelectionOutlineView* outline = selector->eventsOutlineView();
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(selector->contentView(), nullptr);
    EXPECT_EQ(selector->contentView()->frame(), QRectF(0, 0, 320, 360));

    EXPECT_EQ(selector->outlineViewNumberOfChildrenOfItem(outline, QVariant()), 2);
    EXPECT_EQ(selector->outlineViewChild(outline, 0, QVariant()).toString(), EventSelectorView::PersonEventGroup);
    EXPECT_EQ(selector->outlineViewChild(outline, 1, QVariant()).toString(), EventSelectorView::FamilyEventGroup);
    EXPECT_TRUE(outline->isItemExpanded(EventSelectorView::PersonEventGroup));
    EXPECT_TRUE(outline->isItemExpanded(EventSelectorView::FamilyEventGroup));
    EXPECT_FALSE(selector->outlineViewIsItemExpandable(outline, QStringLiteral("_PersonEvent_Birth")));
    EXPECT_EQ(selector->outlineViewNumberOfChildrenOfItem(outline, QStringLiteral("_PersonEvent_Birth")), 0);

    struct Group {
        QString item;
        EventKind kind;
        const QStringList* sorted;
    };
    for (const Group& group : {Group{EventSelectorView::PersonEventGroup, EventKind::Person,
                                     &selector->sortedPersonEventIdentifiers()},
                               Group{EventSelectorView::FamilyEventGroup, EventKind::Family,
                                     &selector->sortedFamilyEventIdentifiers()}}) {
        SCOPED_TRACE(group.item.toStdString());
        const QStringList catalogue = EventCatalogue::eventKeyDictionary(group.kind).values();
        EXPECT_EQ(asSet(*group.sorted), asSet(catalogue));
        // Equal sets with equal sizes mean that no key is listed twice.
        EXPECT_EQ(group.sorted->size(), catalogue.size());
        ASSERT_EQ(selector->outlineViewNumberOfChildrenOfItem(outline, group.item), group.sorted->size());
        // Neighbours are compared in lower case, so case does not affect the order, and equal
        // texts are allowed.
        for (int i = 1; i < group.sorted->size(); ++i)
            EXPECT_LE(EventCatalogue::localizedString(group.sorted->at(i - 1)).toLower(),
                      EventCatalogue::localizedString(group.sorted->at(i)).toLower());
        EXPECT_EQ(selector->outlineViewChild(outline, 0, group.item).toString(), group.sorted->first());
        // Holds only while the group is expanded: its first key in sorted order takes the row
        // directly below it.
        EXPECT_EQ(outline->rowForItem(group.sorted->first()), outline->rowForItem(group.item) + 1);
        EXPECT_EQ(selector->outlineViewHeightOfRowByItem(outline, group.item), 18);
        EXPECT_EQ(selector->outlineViewHeightOfRowByItem(outline, group.sorted->first()), 14);
    }

    EXPECT_EQ(asSet(selector->enabledEventIdentifiers()), asSet(BaseDiagramGenerator::standardEvents()));
    // The standard set holds some but not all events of either kind, hence the mixed state for
    // both groups.
    EXPECT_EQ(status(EventSelectorView::PersonEventGroup), -1);
    EXPECT_EQ(status(EventSelectorView::FamilyEventGroup), -1);

    // The buttons send the three actions.
    QStringList actions;
    for (Platform::Button* button : selector->contentView()->findChildren<Platform::Button*>()) {
        EXPECT_EQ(button->target(), selector.get());
        actions << button->action();
    }
    EXPECT_EQ(asSet(actions), asSet(QStringList{"activateAll:", "deactivateAll:", "reset:"}));
    // A second awakeFromNib (the nib's own) changes nothing.
    selector->awakeFromNib();
    EXPECT_EQ(selector->eventsOutlineView(), outline);
}

// The group box ticks a partly or un-ticked group whole and unticks a fully
// ticked one; an event box toggles its event; each click is reported.
TEST_F(EventSelectorViewTest, GroupAndEventBoxesToggle)
{
    const QString person = EventSelectorView::PersonEventGroup;
    const QString family = EventSelectorView::FamilyEventGroup;
    const QStringList& personKeys = selector->sortedPersonEventIdentifiers();
    const QString birth = QStringLiteral("_PersonEvent_Birth");

    struct Step {
        const char* what;
        QString item;
        int personStatus;
        int familyStatus;
        bool birthTicked;
    };
    // Steps build on each other and cannot be reordered. From the mixed standard set the person
    // box gives 1, then 0, then 1; unticking birth alone makes it -1 and ticking it again 1. The
    // family group stays at -1 until its own click in the last step.
    const Step steps[] = {
        {"some person events ticked: the group box ticks them all", person, 1, -1, true},
        {"all ticked: the group box unticks them all", person, 0, -1, false},
        {"none ticked: the group box ticks them all", person, 1, -1, true},
        {"an event box unticks its event", birth, -1, -1, false},
        {"and ticks it again", birth, 1, -1, true},
        {"the family group goes whole", family, 1, 1, true},
    };
    int reports = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clickBox(step.item);
        EXPECT_EQ(status(person), step.personStatus);
        EXPECT_EQ(status(family), step.familyStatus);
        EXPECT_EQ(selector->isEventIdentifierEnabled(birth), step.birthTicked);
        // One click counts as one report, even when a group box changes many events at once.
        EXPECT_EQ(target.senders.size(), ++reports);
        EXPECT_EQ(target.senders.last(), selector.get());
    }
    EXPECT_EQ(asSet(selector->enabledEventIdentifiers()), allKeys());
    // An empty list would satisfy both "all ticked" and "none ticked", so the result for it has to
    // be fixed.
    EXPECT_EQ(selector->checkEventIdentifiersArrayStatus({}), 0) << "an empty group is off";
    EXPECT_EQ(selector->checkEventIdentifiersArrayStatus(personKeys), 1);
}

// Every change the selector makes is written to the bound key path and
// reported; deactivating leaves both groups off and writes an empty list.
TEST_F(EventSelectorViewTest, ActionsWriteBackAndReport)
{
    bindToOptions(QStringList{"_PersonEvent_Death"});
    EXPECT_EQ(asSet(selector->enabledEventIdentifiers()), asSet(QStringList{"_PersonEvent_Death"}))
        << "the bound value replaces the standard set";
    EXPECT_EQ(options->writes, 0);

    selector->deactivateAll();
    EXPECT_EQ(status(EventSelectorView::PersonEventGroup), 0);
    EXPECT_EQ(status(EventSelectorView::FamilyEventGroup), 0);
    EXPECT_EQ(options->writes, 1);
    // An empty list must be stored rather than a null value, so that "nothing ticked" can be told
    // from "nothing chosen yet".
    EXPECT_TRUE(options->identifiers.isValid());
    EXPECT_TRUE(asSet(options->identifiers).isEmpty());
    EXPECT_EQ(target.senders.size(), 1);

    selector->activateAll();
    EXPECT_EQ(asSet(options->identifiers), allKeys());
    selector->reset();
    EXPECT_EQ(asSet(options->identifiers), asSet(BaseDiagramGenerator::standardEvents()));
    clickBox(QStringLiteral("_FamilyEvent_Marriage"));
    // The standard set just restored contains the marriage event, so one click on its box removes
    // it.
    EXPECT_FALSE(asSet(options->identifiers).contains(QStringLiteral("_FamilyEvent_Marriage")));
    // deactivateAll, activateAll, reset and the click give one write and one report each.
    EXPECT_EQ(options->writes, 4);
    EXPECT_EQ(target.senders.size(), 4);

    // After unbinding nothing is written any more; the callback still goes.
    Platform::unbind(selector.get(), EventSelectorView::EnabledEventIdentifiersBinding);
    selector->activateAll();
    EXPECT_EQ(options->writes, 4);
    EXPECT_EQ(target.senders.size(), 5);
}

// "All events" as the standard: reset ticks every type of both groups.
TEST_F(EventSelectorViewTest, AllEventsAsStandard)
{
    selector->deactivateAll();
    // Changing the standard applies it at once, without a call to reset, and counts as a reported
    // change.
    selector->setUsesAllEventsAsStandard(true);
    EXPECT_EQ(asSet(selector->enabledEventIdentifiers()), allKeys());
    // Compared as lists, so order counts: the sorted person keys first, then the family keys.
    EXPECT_EQ(selector->standardEvents(),
              selector->sortedPersonEventIdentifiers() + selector->sortedFamilyEventIdentifiers());
    selector->deactivateAll();
    selector->reset();
    EXPECT_EQ(status(EventSelectorView::PersonEventGroup), 1);
    EXPECT_EQ(status(EventSelectorView::FamilyEventGroup), 1);

    selector->setUsesAllEventsAsStandard(false);
    EXPECT_EQ(asSet(selector->enabledEventIdentifiers()), asSet(BaseDiagramGenerator::standardEvents()));
    // Counted are deactivateAll twice, the setter twice and reset once.
    EXPECT_EQ(target.senders.size(), 5) << "each of the five changes was reported";
}

// A value arriving through the binding changes the boxes without a callback
// and without a write-back; keys outside the catalogue are kept (and written
// back with the next change) but never shown.
TEST_F(EventSelectorViewTest, BoundValueArrivesSilentlyAndKeepsUnknownKeys)
{
    const QString unknown = QStringLiteral("_PersonEvent_FromAnOlderVersion");
    bindToOptions(QStringList{"_PersonEvent_Birth"});
    ASSERT_EQ(asSet(selector->enabledEventIdentifiers()), asSet(QStringList{"_PersonEvent_Birth"}));

    // Goes through the model's key-value setter, so the binding passes the new value on to the
    // selector.
    options->setValueForKey(QStringList{"_FamilyEvent_Marriage", unknown}, QStringLiteral("enabledEventIdentifiers"));
    const int writesBefore = options->writes;   // the model's own write above
    EXPECT_EQ(asSet(selector->enabledEventIdentifiers()), asSet(QStringList{"_FamilyEvent_Marriage", unknown}));
    // The unknown key starts like a person event but does not count: a group's state is worked out
    // from its catalogue keys only.
    EXPECT_EQ(status(EventSelectorView::PersonEventGroup), 0);
    EXPECT_EQ(status(EventSelectorView::FamilyEventGroup), -1);
    EXPECT_TRUE(target.senders.isEmpty()) << "no callback for a bound value";
    EXPECT_EQ(options->writes, writesBefore) << "no write-back of a bound value";

    // setEnabledEventIdentifiers in code behaves the same.
    selector->setEnabledEventIdentifiers(QStringList{"_PersonEvent_Death", unknown});
    EXPECT_TRUE(selector->isEventIdentifierEnabled(QStringLiteral("_PersonEvent_Death")));
    EXPECT_TRUE(target.senders.isEmpty());
    EXPECT_EQ(options->writes, writesBefore);

    // Unknown keys are no rows of either group.
    AquaSelectionOutlineView* outline = selector->eventsOutlineView();
    EXPECT_EQ(outline->rowForItem(unknown), -1);
    EXPECT_FALSE(selector->sortedPersonEventIdentifiers().contains(unknown));

    clickBox(QStringLiteral("_PersonEvent_Birth"));
    // The click writes the whole set, which by now comes from setEnabledEventIdentifiers. The
    // marriage event, still in the model until this write, is gone, while the unknown key is kept.
    EXPECT_EQ(asSet(options->identifiers), asSet(QStringList{"_PersonEvent_Death", "_PersonEvent_Birth", unknown}));
    EXPECT_EQ(target.senders.size(), 1);

    // A null value (nothing chosen yet) is an empty set.
    options->setValueForKey(QVariant(), QStringLiteral("enabledEventIdentifiers"));
    EXPECT_TRUE(selector->enabledEventIdentifiers().isEmpty());
}

#include "EventSelectorViewTest.moc"
