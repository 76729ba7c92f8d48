/*
 * Tests the edit sheet section that lists associate relations, with a person or a family as the
 * sheet's root object. A relation belongs to its holder and names a person: shown from the holder
 * it is an outgoing row, shown from the named person an incoming one, and this direction decides
 * how the type cell looks and who the other party is. The tests relate a few objects, show one of
 * them in a window, then work the menus, the picker and the cells. They check both the section's
 * answers and the model behind it. The model can be read at once after an action, but the list
 * reloads a little later, so settle() comes before the list is read again.
 */
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetListObjectControls.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_Associates.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/Associate.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TextField.h"

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"

namespace AssociatesSectionTestFile {

using Section = SharedEditSheetContentSubView_Associates;
// The pane offers the section by this name and show() finds it by the same one.
const QString sectionClass = QStringLiteral("SharedEditSheetContentSubView_Associates");

using SectionTestSupport::commonText;
using SectionTestSupport::sectionText;
using SectionTestSupport::SheetInWindow;

// The catalogue's type for a localisation key such as "_AssociateRelation_Godparent".
qint64 typeFor(const char* key)
{
    for (const CatalogueEntry& entry : EventCatalogue::associateRelationTypes())
        if (entry.key == QLatin1String(key)) return entry.type;
    // The failure is not fatal, so SetUp() goes on with -1, the value the type fields start with,
    // and the report names the missing key.
    ADD_FAILURE() << "no associate type " << key;
    return -1;
}

// Gives each test three persons and a family with no relations among them; a test makes the ones
// it needs before it shows the section.
class AssociatesSectionTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        // With animations off, the tests only have to wait for the reload.
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        // Made after the registrations, since the sheet finds its sections by class name.
        home = std::make_unique<SheetInWindow>(&pane, QSizeF(700, 500));
        godparent = typeFor("_AssociateRelation_Godparent");
        witness = typeFor("_AssociateRelation_Witness");
        friendType = typeFor("_AssociateRelation_Friend");
        anna = person("Anna");
        bob = person("Bob");
        carl = person("Carl");
        family = BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
    }

    // A picker that a test left open is attached to a view in the window, so it is closed first.
    // Then the window goes, then the references, and last the context that made the objects.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        home.reset();
        anna = bob = carl = family = nullptr;
        context.reset();
    }

    BaseObjectRef person(const char* firstName)
    {
        BaseObjectRef made(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
        dynamic_cast<Person*>(made.get())->setFirstName(QString::fromLatin1(firstName));
        return made;
    }

    // The direction matters: the relation is held by the first object and names the second. If it
    // is refused, the test fails with the error's text and null comes back. A null date leaves the
    // relation without one.
    AssociateRelationRef relate(const BaseObjectRef& holder, const BaseObjectRef& named, qint64 type,
                                const QString& date = QString())
    {
        Platform::Error error;
        AssociateRelationRef made =
            AssociateContainer::createNewAssociateRelationToPerson(holder.get(), named.get(), type, &error);
        EXPECT_TRUE(made) << error.localizedDescription().toStdString();
        if (made && !date.isNull()) made->setDate(date);
        // Has the change processed here, so that it is not still pending when a test goes on to
        // show the section.
        context->processPendingChanges();
        return made;
    }

    Section* show(const BaseObjectRef& root) { return home->show<Section>(root.get(), sectionClass); }

    // The change observer's reload, 0.01 s after a change.
    static void settle() { Testing::advance(0.05); }

    // Reads the holder's relations from the model and not from the section, so it is right even
    // before the list has reloaded.
    static QList<AssociateRelationRef> held(const BaseObjectRef& holder)
    {
        QList<AssociateRelationRef> relations;
        for (const Platform::ManagedObjectRef& object : holder->objectsForKey(QStringLiteral("associateRelations")))
            relations.append(AssociateRelationRef(dynamic_cast<AssociateRelation*>(object.get())));
        return relations;
    }

    // Null when the row is missing, when it has more or fewer than one button, or when that button
    // has no menu.
    static Platform::MenuItem* rowMenuItem(Section* section, const AssociateRelationRef& relation)
    {
        BaseEditSheetListContentSubViewRowView* row = section->findRowForRepresentedObject(Platform::toVariant(relation));
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        return button && button->menu() ? button->menu()->itemWithTitle(sectionText("_RemoveAssociateRelationButton"))
                                        : nullptr;
    }

    // The add menu's entry of that kind ("_AddNewPersonAsAssociate" or
    // "_AddExistingPersonAsAssociate") for the type.
    static Platform::MenuItem* addMenuItem(Section* section, const char* key, qint64 type)
    {
        Platform::PopUpButton* button = section->addAssociateRelationshipButton();
        if (!button || !button->menu()) return nullptr;
        // Entries are found by their whole title, the kind, a colon and the type's name, so a
        // change to that wording has to be made here as well.
        return button->menu()->itemWithTitle(sectionText(key) + QStringLiteral(": ")
                                             + AssociateRelation::localizedAssociateRelationType(type));
    }

    // Asks whether both are the same object, which is what matters here, and not whether two
    // persons look alike.
    static bool same(const QVariant& a, const Platform::ManagedObjectRef& b)
    {
        return Platform::isSameObject(a, Platform::toVariant(b));
    }

    // Declared before home, which keeps its address, so it is destroyed after it.
    SectionTestSupport::SectionPane pane{{sectionClass}};
    std::unique_ptr<SheetInWindow> home;
    qint64 godparent = -1, witness = -1, friendType = -1;
    BaseObjectRef anna, bob, carl, family;
};

// A person lists its own relations first, then those that others (persons
// and families) hold about it; each row's cells follow its direction.
TEST_F(AssociatesSectionTest, PersonShowsOutgoingThenIncomingRelations)
{
    // Made incoming first, so the order cannot come from creation.
    const AssociateRelationRef byFamily = relate(family, anna, witness, QStringLiteral("1901"));
    const AssociateRelationRef byCarl = relate(carl, anna, godparent);
    const AssociateRelationRef own = relate(anna, bob, godparent, QStringLiteral("1900"));
    Section* section = show(anna);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->allAssociateRelations().size(), 3);
    // Only the first place is checked; the order of the two incoming relations is left open.
    EXPECT_EQ(section->allAssociateRelations().first(), own);
    EXPECT_EQ(section->countDisplayString(), QStringLiteral("3"));

    struct Case {
        const char* name;
        AssociateRelationRef relation;
        bool incoming;
        BaseObjectRef other;
        QVariant typeValue;           // column 0
        const char* typeCell;
        const char* partyCell;
    };
    // An outgoing row gives the type's number, which the pop-up matches with the tags of its
    // items. An incoming row gives finished text, the relation's name turned round to fit the
    // holder, since its type is not edited from this side.
    const QList<Case> cases = {
        {"outgoing", own, false, bob, QVariant(godparent), "EditSheetListPopUpMenuControl", "EditSheetListPersonControl"},
        {"incoming from a person", byCarl, true, carl,
         AssociateRelation::localizedInvertedAssociateRelationType(godparent, carl.get()), "EditSheetListLabelControl",
         "EditSheetListPersonControl"},
        {"incoming from a family", byFamily, true, family,
         AssociateRelation::localizedInvertedAssociateRelationType(witness, family.get()), "EditSheetListLabelControl",
         "EditSheetListFamilyControl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant row = Platform::toVariant(c.relation);
        EXPECT_EQ(section->isIncomingRelation(c.relation.get()), c.incoming);
        EXPECT_EQ(section->controlClassForRowWithRepresentedObject(row, 0), QString::fromLatin1(c.typeCell));
        EXPECT_EQ(section->controlClassForRowWithRepresentedObject(row, 1), QString::fromLatin1(c.partyCell));
        EXPECT_EQ(section->controlClassForRowWithRepresentedObject(row, 2), QStringLiteral("EditSheetListDateControl"));
        EXPECT_EQ(section->valueForRowWithRepresentedObject(row, 0), c.typeValue);
        EXPECT_TRUE(same(section->valueForRowWithRepresentedObject(row, 1), c.other));
        EXPECT_EQ(section->valueForRowWithRepresentedObject(row, 2), c.relation->date());

        // The cells as made: the pop-up offers the person's types, the label wraps.
        BaseEditSheetListContentSubViewRowView* rowView = section->findRowForRepresentedObject(row);
        ASSERT_NE(rowView, nullptr);
        // The branch follows the control that was really made, and the checks on c.incoming catch
        // one of the wrong kind. value(0) gives null for a row without controls, which ends in the
        // other branch and fails at its assertion.
        if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(rowView->controls().value(0))) {
            EXPECT_FALSE(c.incoming);
            ASSERT_NE(popUp->menu(), nullptr);
            const QList<qint64> types = AssociateContainer::availableAssociateRelationTypes(anna.get());
            // Has to stop the test when the sizes differ, because the loop reads both lists with
            // the same index.
            ASSERT_EQ(popUp->menu()->items().size(), types.size());
            for (qsizetype i = 0; i < types.size(); ++i) {
                EXPECT_EQ(popUp->menu()->items().at(i)->tag(), types.at(i));
                EXPECT_EQ(popUp->menu()->items().at(i)->title(),
                          AssociateRelation::localizedAssociateRelationType(types.at(i)));
            }
            EXPECT_EQ(popUp->value(), QVariant(c.relation->type()));
        } else {
            auto* label = qobject_cast<EditSheetListLabelControl*>(rowView->controls().value(0));
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(c.incoming);
            EXPECT_EQ(label->lineBreakMode(), Platform::LineBreakMode::WordWrapping);
            EXPECT_EQ(label->label()->stringValue(), c.typeValue.toString());
        }
    }
    EXPECT_EQ(section->headerTitleForColumn(0), commonText("_Common_Type"));
    EXPECT_EQ(section->headerTitleForColumn(1), commonText("_Common_Person") + QStringLiteral(" / ")
                                                    + commonText("_Common_Family"));
    EXPECT_EQ(section->headerTitleForColumn(2), commonText("_Common_Date"));
    // There are three columns, 0 to 2; past the last one the title is a null string.
    EXPECT_TRUE(section->headerTitleForColumn(3).isNull());
}

// A family shows only what it holds: the persons it names, never relations
// of its members.
TEST_F(AssociatesSectionTest, FamilyShowsOnlyTheRelationsItHolds)
{
    const AssociateRelationRef own = relate(family, bob, friendType);
    // Neither of these is held by the family. The first names Bob, as the family's own relation
    // does, so a search by the named person would wrongly bring it in.
    relate(anna, bob, godparent);
    relate(carl, anna, witness);
    Section* section = show(family);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->allAssociateRelations().size(), 1);
    EXPECT_EQ(section->allAssociateRelations().first(), own);
    EXPECT_FALSE(section->isIncomingRelation(own.get()));
    EXPECT_TRUE(same(section->valueForRowWithRepresentedObject(Platform::toVariant(own), 1), bob));
    EXPECT_EQ(section->countDisplayString(), QStringLiteral("1"));
}

// Nothing to show: no rows, no badge, the placeholder text.
TEST_F(AssociatesSectionTest, EmptyListHasPlaceholderAndNoBadge)
{
    relate(anna, bob, godparent); // about others only
    Section* section = show(carl);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->numberOfRows(), 0);
    // The count is an empty string and not "0", and that is what keeps the badge away.
    EXPECT_TRUE(section->countDisplayString().isEmpty());
    EXPECT_EQ(section->placeholderStringForEmptyList(), sectionText("_NoAssociatesFound"));
    EXPECT_EQ(section->title(), sectionText("_SharedEditSheetContentSubView_Associates_Title"));
}

// The add menu: its title, then per available type a new-person and an
// existing-person entry, types apart by separators; a family is offered fewer types.
TEST_F(AssociatesSectionTest, AddMenuListsBothEntriesPerAvailableType)
{
    // Both roots are shown one after the other in the same window; the trace tells which of them a
    // failure belongs to.
    for (const BaseObjectRef& root : {anna, family}) {
        SCOPED_TRACE(root.get() == anna.get() ? "person" : "family");
        Section* section = show(root);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(section->addAssociateRelationshipButton(), nullptr);
        EXPECT_TRUE(section->addAssociateRelationshipButton()->pullsDown());
        // The menu of a pull-down button begins with the button's own title, so the expected list
        // does too.
        QStringList expected{sectionText("_AddNewAssociateRelationPopUpMenu")};
        const QList<qint64> types = AssociateContainer::availableAssociateRelationTypes(root.get());
        ASSERT_FALSE(types.isEmpty());
        for (qsizetype i = 0; i < types.size(); ++i) {
            // Separators stand only between types. Three types give 1 title, 6 entries and 2
            // separators, 9 items in all.
            if (i > 0) expected.append(QStringLiteral("-"));
            const QString name = AssociateRelation::localizedAssociateRelationType(types.at(i));
            expected.append(sectionText("_AddNewPersonAsAssociate") + QStringLiteral(": ") + name);
            expected.append(sectionText("_AddExistingPersonAsAssociate") + QStringLiteral(": ") + name);
        }
        EXPECT_EQ(SectionTestSupport::titlesOf(section->addAssociateRelationshipButton()->menu()), expected);
    }
    EXPECT_LT(AssociateContainer::availableAssociateRelationTypes(family.get()).size(),
              AssociateContainer::availableAssociateRelationTypes(anna.get()).size());
}

// A new person joins with the chosen type and is opened for editing; the
// list shows the relation after the burst.
TEST_F(AssociatesSectionTest, AddingANewPersonRelatesAndOpensIt)
{
    for (const BaseObjectRef& root : {anna, family}) {
        SCOPED_TRACE(root.get() == anna.get() ? "person" : "family");
        // The pane gathers requests over both rounds; without this the second round would find
        // two.
        pane.editRequests.clear();
        Section* section = show(root);
        ASSERT_NE(section, nullptr);
        ASSERT_TRUE(Platform::Menu::performActionForItem(addMenuItem(section, "_AddNewPersonAsAssociate", witness)));
        // Read before settle(): the relation has to be in the model as soon as the action returns,
        // the list only after its reload.
        const QList<AssociateRelationRef> relations = held(root);
        ASSERT_EQ(relations.size(), 1);
        const Platform::ManagedObjectRef added = relations.first()->associatedPerson();
        ASSERT_TRUE(dynamic_cast<Person*>(added.get()));
        // The added person must be a new one and not somebody already in the tree.
        EXPECT_NE(added.get(), anna.get());
        EXPECT_NE(added.get(), bob.get());
        EXPECT_EQ(relations.first()->type(), witness);
        ASSERT_EQ(pane.editRequests.size(), 1);
        EXPECT_TRUE(same(pane.editRequests.first(), added));
        settle();
        ASSERT_EQ(section->allAssociateRelations().size(), 1);
        EXPECT_EQ(section->countDisplayString(), QStringLiteral("1"));
    }
}

// A type the holder is not offered (a family has no godparent) makes nothing:
// the person made for it goes again and nothing is opened.
TEST_F(AssociatesSectionTest, AddingANewPersonWithAnUnavailableTypeLeavesTheTreeAsItWas)
{
    // Checks the premise: if families were ever offered this type, the rest of the test would
    // prove nothing.
    ASSERT_FALSE(AssociateContainer::availableAssociateRelationTypes(family.get()).contains(godparent));
    Section* section = show(family);
    ASSERT_NE(section, nullptr);
    // Whatever SetUp() left pending is processed first, so that it cannot pass for a change
    // between the two counts.
    context->processPendingChanges();
    const auto before = treeCensus(*context);
    // The section's own menu has no entry for this type, so a loose item carries it as its
    // represented object and the action is called directly.
    Platform::Menu menu;
    Platform::MenuItem* item = menu.addItemWithTitle(QStringLiteral("stray"), QStringLiteral("addNewPersonAsAssociate:"));
    item->setRepresentedObject(QVariant(godparent));
    section->addNewPersonAsAssociate(item);
    context->processPendingChanges();
    // Comparing the whole tree would show a person left behind, which the family's empty list of
    // relations could not.
    EXPECT_EQ(treeCensus(*context), before);
    EXPECT_TRUE(held(family).isEmpty());
    EXPECT_TRUE(pane.editRequests.isEmpty());
}

// The picker never offers the sheet's person; the chosen person joins with
// the entry's type. Committing without a choice changes nothing.
TEST_F(AssociatesSectionTest, AddingAnExistingPersonThroughThePicker)
{
    Section* section = show(anna);
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(Platform::Menu::performActionForItem(addMenuItem(section, "_AddExistingPersonAsAssociate", friendType)));
    auto* picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->attachedToView(), section->addAssociateRelationshipButton());
    EXPECT_EQ(picker->commitAction(), QStringLiteral("addExistingPersonWidgetDidCommit:"));
    // The filtered persons are the ones left out. Here that is Anna alone, so she cannot be made
    // her own associate.
    ASSERT_EQ(picker->filteredPersons().size(), 1);
    EXPECT_TRUE(same(picker->filteredPersons().first(), anna));
    ASSERT_NE(picker->personArrayController(), nullptr);
    const QVariantList offered = picker->personArrayController()->arrangedObjects();
    // Looks at the list really on offer, since the filter alone does not prove it was applied.
    // Carl is looked for as well, because an empty list would pass the check for Anna.
    EXPECT_FALSE(std::any_of(offered.begin(), offered.end(), [this](const QVariant& p) { return same(p, anna); }));
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [this](const QVariant& p) { return same(p, carl); }));

    // The selection is emptied by hand, so the result does not depend on what the picker selects
    // when it opens. The commit method is then called as the picker's commit action would call it.
    picker->personArrayController()->setSelectedObjects({});
    section->addExistingPersonWidgetDidCommit(picker);
    EXPECT_TRUE(held(anna).isEmpty());

    // The same picker serves again: a commit without a choice must not use up what it remembers.
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(carl)});
    section->addExistingPersonWidgetDidCommit(picker);
    const QList<AssociateRelationRef> relations = held(anna);
    ASSERT_EQ(relations.size(), 1);
    EXPECT_EQ(relations.first()->associatedPerson().get(), carl.get());
    // The type was not passed with the commit; it comes from the menu entry that opened the
    // picker.
    EXPECT_EQ(relations.first()->type(), friendType);
    settle();
    EXPECT_EQ(section->allAssociateRelations(), relations);
}

// A family's picker leaves nobody out: every person may be its associate.
TEST_F(AssociatesSectionTest, FamilyPickerOffersEveryPerson)
{
    Section* section = show(family);
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(Platform::Menu::performActionForItem(addMenuItem(section, "_AddExistingPersonAsAssociate", witness)));
    auto* picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->filteredPersons().isEmpty());
    // Anna is left out of the picker on her own sheet, but here she can be chosen like anyone
    // else.
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(anna)});
    section->addExistingPersonWidgetDidCommit(picker);
    ASSERT_EQ(held(family).size(), 1);
    EXPECT_EQ(held(family).first()->type(), witness);
}

// Choosing another type in an outgoing row's pop-up writes its tag; the date
// cell writes "date". An incoming row's type stays as its holder set it.
TEST_F(AssociatesSectionTest, RetypingAndDatingRows)
{
    const AssociateRelationRef own = relate(anna, bob, godparent);
    const AssociateRelationRef incoming = relate(carl, anna, godparent);
    Section* section = show(anna);
    ASSERT_NE(section, nullptr);
    auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(
        section->findRowForRepresentedObject(Platform::toVariant(own))->controls().value(0));
    ASSERT_NE(popUp, nullptr);
    ASSERT_TRUE(popUp->popUpButton()->selectItemWithTag(friendType));
    // Selecting an item in code only moves the pop-up. This call stands in for the user's choice
    // and writes the selected tag into the relation.
    popUp->valueChanged(popUp->popUpButton());
    EXPECT_EQ(own->type(), friendType);

    section->setValueOfRowWithRepresentedObject(QStringLiteral("ABT 1850"), Platform::toVariant(own), 2);
    EXPECT_EQ(own->date(), QStringLiteral("ABT 1850"));
    // The date can be written from either side, also in a row whose relation belongs to somebody
    // else.
    section->setValueOfRowWithRepresentedObject(QStringLiteral("1870"), Platform::toVariant(incoming), 2);
    EXPECT_EQ(incoming->date(), QStringLiteral("1870"));

    // A write to a cell that is not editable is ignored without an error. This holds for the type
    // of an incoming row and, below, for the person in column 1 of an outgoing one.
    section->setValueOfRowWithRepresentedObject(QVariant(witness), Platform::toVariant(incoming), 0);
    EXPECT_EQ(incoming->type(), godparent);
    section->setValueOfRowWithRepresentedObject(QVariant::fromValue(Platform::toVariant(carl)), Platform::toVariant(own), 1);
    EXPECT_EQ(own->associatedPerson().get(), bob.get());
}

// Dates sort by what they mean, not by their text; unreadable ones have no value.
TEST_F(AssociatesSectionTest, DatesSortByParsedValue)
{
    // The days are picked so that text order is wrong: as text, "10 JAN 1900" comes before "2 JAN
    // 1700" and "9 JAN 1850", which gives late, early, middle. That is also the order in which
    // they are made, so neither can pass for the order by date.
    const AssociateRelationRef late = relate(anna, bob, godparent, QStringLiteral("10 JAN 1900"));
    const AssociateRelationRef early = relate(anna, carl, friendType, QStringLiteral("2 JAN 1700"));
    const AssociateRelationRef middle = relate(family, anna, witness, QStringLiteral("9 JAN 1850"));
    const AssociateRelationRef unreadable = relate(carl, anna, witness, QStringLiteral("sometime"));
    Section* section = show(anna);
    ASSERT_NE(section, nullptr);
    // An unreadable date has no sorting value at all, so it is not taken for a very early or a
    // very late one.
    EXPECT_FALSE(section->sortingValueForRowWithRepresentedObject(Platform::toVariant(unreadable), 2).isValid());
    for (const AssociateRelationRef& relation : {late, early, middle})
        ASSERT_TRUE(section->sortingValueForRowWithRepresentedObject(Platform::toVariant(relation), 2).isValid());

    section->sortByColumn(2, true);
    QList<AssociateRelation*> order;
    for (BaseEditSheetListContentSubViewRowView* row : section->sortedRowViews()) {
        auto* relation = Platform::objectFromVariant<AssociateRelation>(row->representedObject());
        // Where the row without a value ends up is not laid down here, so it is left out of the
        // comparison.
        if (relation != unreadable.get()) order.append(relation);
    }
    EXPECT_EQ(order, (QList<AssociateRelation*>{early.get(), middle.get(), late.get()}));
}

// Every row's menu removes its relation from the object that holds it: the
// sheet's own for an outgoing row, the other person's or family's for an
// incoming one.
TEST_F(AssociatesSectionTest, RemovingRelationsInBothDirections)
{
    const AssociateRelationRef own = relate(anna, bob, godparent);
    const AssociateRelationRef byCarl = relate(carl, anna, godparent);
    const AssociateRelationRef byFamily = relate(family, anna, witness);
    // A second relation held by Carl. It names Bob, so it is not in Anna's list, and it must
    // survive when Carl's relation to her is removed.
    const AssociateRelationRef carlsOther = relate(carl, bob, friendType);
    Section* section = show(anna);
    ASSERT_NE(section, nullptr);

    struct Case {
        const char* name;
        AssociateRelationRef relation;
        BaseObjectRef holder;
    };
    // The rounds build on each other: each removes one of the three rows, and the next looks up
    // its row in the list as reloaded by settle().
    for (const Case& c : {Case{"incoming from a person", byCarl, carl}, Case{"incoming from a family", byFamily, family},
                          Case{"outgoing", own, anna}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(section, c.relation)));
        // The test's own reference keeps the relation, so it can still be asked after its removal.
        EXPECT_TRUE(c.relation->isDeleted());
        EXPECT_FALSE(held(c.holder).contains(c.relation));
        settle();
        EXPECT_FALSE(section->allAssociateRelations().contains(c.relation));
    }
    EXPECT_EQ(section->numberOfRows(), 0);
    EXPECT_TRUE(section->countDisplayString().isEmpty());
    // The holder's other relations stay.
    EXPECT_FALSE(carlsOther->isDeleted());
    EXPECT_EQ(held(carl), QList<AssociateRelationRef>{carlsOther});
    // Removing a relation must not delete the persons at its ends: Bob was named by one, Carl held
    // another.
    EXPECT_FALSE(bob->isDeleted());
    EXPECT_FALSE(carl->isDeleted());
}

// A double click opens the other party: the named person of an outgoing
// row, the holder of an incoming one.
TEST_F(AssociatesSectionTest, DoubleClickOpensTheOtherParty)
{
    const AssociateRelationRef own = relate(anna, bob, godparent);
    const AssociateRelationRef byFamily = relate(family, anna, witness);
    Section* section = show(anna);
    ASSERT_NE(section, nullptr);
    for (const auto& [relation, other] : {std::pair{own, bob}, std::pair{byFamily, family}}) {
        // Emptied for each round, as the first round leaves its own request behind.
        pane.editRequests.clear();
        BaseEditSheetListContentSubViewRowView* row = section->findRowForRepresentedObject(Platform::toVariant(relation));
        ASSERT_NE(row, nullptr);
        // Beside the options button: the row itself. One click opens nothing.
        const QPointF background(row->bounds().width() - 4, 4);
        // The point lies 4 in from the row's right edge. The first click alone must not open
        // anything; the second one at the same spot completes the double click.
        SectionTestSupport::clickAt(row, background);
        EXPECT_TRUE(pane.editRequests.isEmpty());
        SectionTestSupport::clickAt(row, background);
        ASSERT_EQ(pane.editRequests.size(), 1);
        EXPECT_TRUE(same(pane.editRequests.first(), other));
    }
}

} // namespace AssociatesSectionTestFile
