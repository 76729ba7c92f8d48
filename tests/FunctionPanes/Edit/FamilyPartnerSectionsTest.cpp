/*
 * Exercises the man and woman sections of the family edit page through a real window and sheet,
 * and compares what they show with the Family and Person objects behind them. The fixture makes
 * the window, the sheet and an undo manager tied to the test's context; PartnersPane acts as the
 * sheet's delegate, names the two section classes and collects edit requests. A test builds
 * persons and families first, calls show() to put one family on the page, and then fetches its
 * sections with section(). From there it clicks, types or picks menu items and checks model and
 * views together. show() also empties the undo stack, so a later undoOnce() can only reach what
 * the test did after it.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibLoadingView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ParentContentView.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace FamilyPartnerSectionsTestFile {

// These two strings serve twice: the delegate hands them to the sheet as classes to build, and
// section() searches the page with them. Both uses have to agree, or the lookup yields null and
// the tests stop at their first ASSERT.
const QString manClass = QStringLiteral("EditFamilySheetPane_ManContentView");
const QString womanClass = QStringLiteral("EditFamilySheetPane_WomanContentView");
// The title tests write this default, and it outlives a single test, so SetUp and TearDown both
// remove it.
const QString styleKey = QStringLiteral("familyMemberLabelDisplayStyle");

// Expected texts go through the same localization lookup instead of being spelled out, so the
// checks hold in whatever language the tests run.
QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditFamilySheetPane"));
}

// The section titles come from a shared table in OrvantaCore and not from the pane's own table,
// hence the third argument.
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// The family pane's part the sections need: the two partners, no bars; it
// records the edit requests the sections make.
class PartnersPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    // One man section and one woman section per page, whatever family is shown; a missing partner
    // changes a section's content, not the list.
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {manClass, womanClass}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // This is no override of the delegate interface: being Q_INVOKABLE it can be called by name
    // through Qt's meta-object system. Its name and parameter types must therefore stay as they
    // are, since no compiler check ties them to a caller.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }

    // Requests pile up in order of arrival and are not cleared between steps, so a test can check
    // the count as well as the object.
    QVariantList editRequests;
};

using Section = EditFamilySheetPane_ParentContentView;

// Shared set-up and helpers. The context is inherited from TreeFixture; this class adds the
// window, the sheet, the delegate and the undo manager, and takes them down again in a fixed
// order.
class FamilyPartnerSectionsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the context used further down belongs to it. The
        // registrations follow before a sheet exists, since the sheet is given its sections as
        // class names.
        TreeFixture::SetUp();
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        // As at start-up: completion while typing is on.
        StandardUserDefaults::setStandardUserDefaults();
        Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
        // With animations off, the checks need not wait for a transition to finish after a section
        // changes its content.
        defaults->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        defaults->removeObjectForKey(styleKey);
        // A question nobody prepared an answer for turns into a test failure. The deletion test
        // leans on this as well as on its own check that no alert was shown.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // From here on changes in the context are recorded for undo, including the persons and
        // families a test creates; show() drops those records later.
        context->setUndoManager(&undo);
        window = std::make_unique<Platform::Window>(QSizeF(900, 600));
        // The raw pointer is handed to the window as its content view, and the fixture does not
        // delete it itself. It must not be used once TearDown has reset the window.
        sheet = new EditSheetView(QRectF(0, 0, 900, 600));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        // The delegate has to be in place before the first show(), because the rebuild asks it
        // which sections to make.
        sheet->setEditSheetViewDelegate(&pane);
    }

    // Takes things down from the outside in: first a floating widget a test may have left open,
    // then the window with its sections, and the context last. The undo manager is detached before
    // the context goes, as it is a member here and lives on until the fixture is destroyed.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        window.reset();
        Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(styleKey);
        context->setUndoManager(nullptr);
        context.reset();
    }

    // Makes a person with a first name and a gender. The last name is not set here, so a test that
    // depends on one, like the completion test, sets it itself.
    Person* person(const QString& first, bool female)
    {
        auto* p = dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get());
        p->setFirstName(first);
        p->setIsFemale(female);
        return p;
    }

    // Either partner may be null, which leaves that side of the family empty and makes its section
    // show the placeholder. Pending changes are processed before returning, so the links are
    // settled by the time a page is built.
    Family* family(Person* man, Person* woman, const QList<Person*>& children = {})
    {
        auto* f = dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get());
        f->setMan(man);
        f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        context->processPendingChanges();
        return f;
    }

    // Shows the family's page; what was done before is no longer undoable.
    void show(Family* f)
    {
        // The sheet does not rebuild within this call but after rebuildDelay, so time has to be
        // moved on before currentContentView() shows the new family. The undo stack is emptied
        // last, after whatever the rebuild and the settling may have recorded.
        sheet->rebuildWithRootObject(Platform::toVariant(f));
        Testing::advance(EditSheetView::rebuildDelay);
        settle();
        undo.removeAllActions();
    }

    // Finds a section on the page now shown, or null if there is no page or the class does not
    // match. Call it again after each show(), because a rebuild may replace the page an earlier
    // pointer belonged to.
    Section* section(const QString& className) const
    {
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<Section*>(page->subViewWithClass(className)) : nullptr;
    }

    // Moves the test's time on by half a second so that delayed updates can run. Checks made
    // before settle() therefore prove that a change shows at once.
    static void settle() { Testing::advance(0.5); }

    // One undo step, then the end of the event.
    void undoOnce()
    {
        undo.undo();
        settle();
    }

    // Demands the whole state of a filled section: a person, the person view visible, the
    // placeholder hidden, and both the options and the edit button present.
    static bool showsPerson(Section* s)
    {
        return s->person() && s->viewForPersonContent() && !s->viewForPersonContent()->isHidden() &&
               s->viewForPlaceholderContent() && s->viewForPlaceholderContent()->isHidden() && s->personOptionsPopUpButton() &&
               s->editPersonButton();
    }

    // Not merely the negation of showsPerson(): a section that switched only half way, say with
    // the placeholder visible but an edit button left over, fails both checks.
    static bool showsPlaceholder(Section* s)
    {
        return !s->person() && s->viewForPersonContent() && s->viewForPersonContent()->isHidden() &&
               s->viewForPlaceholderContent() && !s->viewForPlaceholderContent()->isHidden() && !s->personOptionsPopUpButton() &&
               !s->editPersonButton();
    }

    // Chooses the item with this title in the section's options pull-down.
    static void chooseOption(Section* s, const char* titleKey)
    {
        // An ASSERT in a helper leaves only the helper, not the test that called it. After a
        // failure here the test's next checks still run and may report further failures.
        Platform::PopUpButton* options = s->personOptionsPopUpButton();
        ASSERT_TRUE(options && options->menu());
        Platform::MenuItem* item = options->menu()->itemWithTitle(paneText(titleKey));
        ASSERT_TRUE(item) << titleKey;
        ASSERT_TRUE(Platform::Menu::performActionForItem(item));
        settle();
    }

    // Every live family as "man + woman: children", sorted, for comparing
    // the tree before an action and after its undo.
    QStringList familiesDescription() const
    {
        // A family of Jon and Eva with the child Kai gives "Jon + Eva: Kai", and a missing partner
        // is written as "-". Names stand for the persons, so a test should give its persons
        // different first names.
        QStringList lines;
        const auto name = [](const Platform::ManagedObjectRef& object) {
            auto* p = dynamic_cast<Person*>(object.get());
            return p ? p->firstName() : QStringLiteral("-");
        };
        for (const Platform::ManagedObjectRef& object : ContextAdditions::allFamiliesInContext(*context)) {
            auto* f = dynamic_cast<Family*>(object.get());
            // Families already deleted but still listed by the context are left out, so the list
            // describes the tree as a user would see it.
            if (!f || f->isDeleted()) continue;
            QStringList children;
            for (const Platform::ManagedObjectRef& child : f->allChildsInFamily()) children.append(name(child));
            lines.append(name(f->man()) + QStringLiteral(" + ") + name(f->woman()) + QStringLiteral(": ") +
                         children.join(QLatin1Char(',')));
        }
        // Sorting makes the result independent of the order in which the context returns the
        // families. The children inside a line keep their order, so a changed order would show up
        // as a difference.
        lines.sort();
        return lines;
    }

    // First names of the persons not deleted, sorted for comparison. Repeated names stay in the
    // list, so it also notices a person too many or too few.
    QStringList personNames() const
    {
        QStringList names;
        for (const Platform::ManagedObjectRef& object : ContextAdditions::allPersonsInContext(*context))
            if (auto* p = dynamic_cast<Person*>(object.get()); p && !p->isDeleted()) names.append(p->firstName());
        names.sort();
        return names;
    }

    // Declared before the window, so by C++ rules these two are destroyed after it; neither the
    // delegate nor the undo manager disappears under a live sheet.
    Platform::UndoManager undo;
    PartnersPane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;
};

// The title of each section for every display style, with and without
// partners, and a woman standing under the key "man".
TEST_F(FamilyPartnerSectionsTest, TitleFollowsTheDisplayStyleAndThePartnersGender)
{
    // Names which of the three prepared families a case shows. WomanAsMan is a family whose "man"
    // key holds a woman, which the model allows.
    enum Partners { None, ManAndWoman, WomanAsMan };
    struct Case {
        int style; // -1: the default is absent
        Partners partners;
        const char* manTitle;   // null: no title
        const char* womanTitle;
    };
    // Style 0 follows the gender of the partner, so Ada under "man" is titled as a woman, while
    // style 1 numbers the partners and ignores gender. An absent default acts like style 0. Style
    // 7 stands for a value outside the known ones and gives no title, just as style 2 does.
    const Case cases[] = {
        {-1, None, "_Common_Man", "_Common_Woman"},
        {0, None, "_Common_Man", "_Common_Woman"},
        {0, ManAndWoman, "_Common_Man", "_Common_Woman"},
        {0, WomanAsMan, "_Common_Woman", "_Common_Woman"},
        {1, None, "_Common_Partner1", "_Common_Partner2"},
        {1, WomanAsMan, "_Common_Partner1", "_Common_Partner2"},
        {2, ManAndWoman, nullptr, nullptr},
        {7, None, nullptr, nullptr},
    };
    Family* empty = family(nullptr, nullptr);
    Family* couple = family(person(QStringLiteral("Jon"), false), person(QStringLiteral("Eva"), true));
    Family* women = family(person(QStringLiteral("Ada"), true), person(QStringLiteral("Liv"), true));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", partners " << int(c.partners));
        Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
        // Removing the key is not the same as storing 0: the first case checks the fallback, the
        // second the stored value. Both happen before show(), so the page is built under the style
        // being tested.
        if (c.style < 0) defaults->removeObjectForKey(styleKey);
        else defaults->setInteger(c.style, styleKey);
        show(c.partners == None ? empty : c.partners == ManAndWoman ? couple : women);
        Section* man = section(manClass);
        Section* woman = section(womanClass);
        ASSERT_TRUE(man && woman);
        // A null title in the table becomes an empty QString. Qt treats null and empty strings as
        // equal, so either passes here.
        EXPECT_EQ(man->title(), c.manTitle ? commonText(c.manTitle) : QString());
        EXPECT_EQ(woman->title(), c.womanTitle ? commonText(c.womanTitle) : QString());
    }

    // The base names no partner key and has no title.
    EXPECT_TRUE(Section().title().isEmpty());
}

// A partner's gender and a default changed while the page is open retitle it.
TEST_F(FamilyPartnerSectionsTest, TitleFollowsChangesWhileShown)
{
    // Ada starts out as male so that the later switch changes the title.
    Person* ada = person(QStringLiteral("Ada"), false);
    show(family(ada, nullptr));
    Section* man = section(manClass);
    ASSERT_TRUE(man);
    EXPECT_EQ(man->title(), commonText("_Common_Man"));
    // There is no settle() between the changes and the checks: the title has to be right as soon
    // as the setter returns.
    ada->setIsFemale(true);
    EXPECT_EQ(man->title(), commonText("_Common_Woman"));
    Platform::UserDefaults::standardUserDefaults()->setInteger(1, styleKey);
    EXPECT_EQ(man->title(), commonText("_Common_Partner1"));
    // The title must also be readable by its key, with the same value as the direct call.
    EXPECT_EQ(man->valueForKey(QStringLiteral("title")).toString(), commonText("_Common_Partner1"));
}

// Without a partner a section offers to add one: a new partner takes the
// section's gender, shows at once and goes with one undo step.
TEST_F(FamilyPartnerSectionsTest, ANewPartnerTakesTheGenderOfItsSection)
{
    // One row per section: its class, the family key it fills, the gender a new partner gets and
    // the two button titles.
    struct Case {
        const QString* className;
        const char* key;
        bool female;
        const char* addTitle;
        const char* existingTitle;
    };
    const Case cases[] = {
        {&manClass, "man", false, "_AddNewManButton", "_AddExistingManButton"},
        {&womanClass, "woman", true, "_AddNewWomanButton", "_AddExistingWomanButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Family* f = family(nullptr, nullptr);
        show(f);
        Section* s = section(*c.className);
        ASSERT_TRUE(s);
        EXPECT_TRUE(showsPlaceholder(s));
        ASSERT_TRUE(s->addParentButton() && s->addExistingParentButton());
        EXPECT_EQ(s->addParentButton()->title(), paneText(c.addTitle));
        EXPECT_EQ(s->addExistingParentButton()->title(), paneText(c.existingTitle));
        // Taken before the click, so the comparison after undo shows whether the new person has
        // gone, not only the link to the family.
        const QStringList before = personNames();

        s->addParentButton()->performClick();
        // The family is read straight after the click, without moving time on, so the section has
        // to create and link the person within the click itself.
        auto* added = dynamic_cast<Person*>(f->objectForKey(QLatin1String(c.key)).get());
        ASSERT_TRUE(added);
        EXPECT_EQ(added->isFemale(), c.female);
        EXPECT_TRUE(added->lastName().isEmpty()) << "a new partner takes no last name";
        EXPECT_EQ(s->person(), added);
        EXPECT_TRUE(showsPerson(s));
        // Lets the click's event end before it is undone, so that creating the person and linking
        // it can be taken back together by one undo step.
        settle();

        undoOnce();
        EXPECT_EQ(personNames(), before);
        EXPECT_FALSE(f->objectForKey(QLatin1String(c.key)));
        EXPECT_TRUE(showsPlaceholder(s));
    }
}

// An existing person goes under the section's key only when the picker
// has a selection; the other partner stays.
TEST_F(FamilyPartnerSectionsTest, AnExistingPartnerGoesUnderTheSectionsKey)
{
    Person* jon = person(QStringLiteral("Jon"), false);
    Person* eva = person(QStringLiteral("Eva"), true);
    Family* f = family(jon, nullptr);
    show(f);
    Section* woman = section(womanClass);
    ASSERT_TRUE(woman && woman->addExistingParentButton());
    woman->addExistingParentButton()->performClick();
    auto* picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(picker);

    // With nothing selected the handler must leave the family alone. It is called directly, with
    // the picker as argument, instead of through the picker's own controls.
    picker->personArrayController()->setSelectedObjects({});
    woman->addExistingParentWidgetDidSelectPerson(picker);
    EXPECT_FALSE(f->woman());
    EXPECT_TRUE(showsPlaceholder(woman));

    picker->personArrayController()->setSelectedObjects({Platform::toVariant(eva)});
    woman->addExistingParentWidgetDidSelectPerson(picker);
    EXPECT_EQ(f->woman().get(), eva);
    // Setting the woman must not disturb the man already there.
    EXPECT_EQ(f->man().get(), jon);
    EXPECT_EQ(woman->person(), eva);
    EXPECT_TRUE(showsPerson(woman));
    EXPECT_EQ(woman->nameField(0)->currentText(), QStringLiteral("Eva"));
    settle();

    undoOnce();
    EXPECT_FALSE(f->woman());
    // Undo cuts only the link. Eva existed before the picker was opened, so unlike a partner made
    // with the add button she stays in the tree.
    EXPECT_FALSE(eva->isDeleted());
    EXPECT_TRUE(showsPlaceholder(woman));
}

// The name rows edit the partner in place and show changes made elsewhere;
// the married name completes from last names.
TEST_F(FamilyPartnerSectionsTest, NameRowsEditThePartner)
{
    Person* eva = person(QStringLiteral("Eva"), true);
    // Bo is in no family here; he exists so that the last names contain "Lindqvist" for the
    // completion check at the end.
    person(QStringLiteral("Bo"), false)->setLastName(QStringLiteral("Lindqvist"));
    show(family(nullptr, eva));
    Section* s = section(womanClass);
    ASSERT_TRUE(s && showsPerson(s));
    // The rows run from 0 to 5, but the last responder is row 4, the suffix, and not the married
    // name in row 5.
    EXPECT_EQ(s->firstRespondsView(), s->nameField(0));
    EXPECT_EQ(s->lastResponderView(), s->nameField(4));

    // Ties a row number to its label, to the person key it edits and to a text to type. The row
    // numbers are the section's own order, so moving a row in the section means changing this
    // table.
    struct Row {
        int row;
        const char* label;
        const char* key;
        const char* typed;
    };
    const Row rows[] = {
        {0, "_FirstNameTextField", "firstName", "Evelina"}, {1, "_LastNameTextField", "lastName", "Berg"},
        {2, "_NameMiddleTextField", "nameMiddle", "Maria"}, {3, "_NamePrefixTextField", "namePrefix", "Dr."},
        {4, "_NameSuffixTextField", "nameSuffix", "Jr."},   {5, "_MarriedNameTextField", "marriedName", "Lund"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(s->nameLabel(row.row) && s->nameField(row.row));
        EXPECT_EQ(s->nameLabel(row.row)->text(), paneText(row.label));
        LightBorderedAutoCompletitionComboBox* box = s->nameField(row.row);
        // Cleared first because the field already holds the person's value; typing would otherwise
        // add to it. Return then ends the edit and hands the text to the person.
        box->lineEdit()->clear();
        Testing::typeText(box->lineEdit(), QString::fromLatin1(row.typed));
        Testing::pressKey(box->lineEdit(), Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(eva->valueForKey(QLatin1String(row.key)).toString(), QLatin1String(row.typed));
        // The opposite direction: a value set on the person must reach the field without a reload
        // or any delay.
        eva->setValueForKey(QStringLiteral("Elsewhere"), QLatin1String(row.key));
        EXPECT_EQ(box->currentText(), QStringLiteral("Elsewhere"));
    }

    LightBorderedAutoCompletitionComboBox* married = s->nameField(5);
    // The field edits marriedName but looks for completions among last names. By now Eva's own
    // names all read "Elsewhere", so "Lin" can match Bo's name alone.
    EXPECT_EQ(married->key(), QStringLiteral("lastName"));
    married->lineEdit()->clear();
    Testing::typeText(married->lineEdit(), QStringLiteral("Lin"));
    EXPECT_EQ(married->currentAutoCompletitions(), QStringList{QStringLiteral("Lindqvist")});
}

// Deleting the partner asks nothing, takes the person out of the tree with
// all its family links, and one undo brings all of it back.
TEST_F(FamilyPartnerSectionsTest, DeletingThePartnerIsOneUndoStep)
{
    // Jon stands in three families: as man with Eva and with Ina, and as child of Ole and Una.
    // Before the deletion the descriptions are "Jon + Eva: Kai", "Jon + Ina: " and "Ole + Una:
    // Jon", and one undo has to restore all three lines.
    Person* jon = person(QStringLiteral("Jon"), false);
    Person* eva = person(QStringLiteral("Eva"), true);
    Person* ina = person(QStringLiteral("Ina"), true);
    Person* kai = person(QStringLiteral("Kai"), false);
    Person* ole = person(QStringLiteral("Ole"), false);
    Person* una = person(QStringLiteral("Una"), true);
    Family* f = family(jon, eva, {kai});
    family(jon, ina);              // Jon's second family
    family(ole, una, {jon});       // Jon's parents
    show(f);
    const QStringList families = familiesDescription();
    const QStringList persons = personNames();
    Section* man = section(manClass);
    Section* woman = section(womanClass);
    ASSERT_TRUE(man && woman && showsPerson(man));

    chooseOption(man, "_DeletePersonMenuItem");
    EXPECT_TRUE(Testing::answerer().shownAlerts().isEmpty()) << "no question";
    // Two outcomes count as deleted: the object is marked so, or it no longer belongs to a
    // context.
    EXPECT_TRUE(jon->isDeleted() || !jon->managedObjectContext());
    EXPECT_FALSE(f->man());
    EXPECT_TRUE(showsPlaceholder(man));
    EXPECT_EQ(woman->person(), eva) << "the other partner stays";
    EXPECT_FALSE(personNames().contains(QStringLiteral("Jon")));

    undoOnce();
    EXPECT_EQ(personNames(), persons);
    EXPECT_EQ(familiesDescription(), families);
    ASSERT_TRUE(f->man());
    // Compared by name and not with the old jon pointer, so undo is free to bring him back as
    // another object. The section must then show whichever object the family holds.
    EXPECT_EQ(dynamic_cast<Person*>(f->man().get())->firstName(), QStringLiteral("Jon"));
    EXPECT_TRUE(showsPerson(man));
    EXPECT_EQ(man->person(), f->man().get());
}

// Removing the partner from the family keeps the person and its other
// families; undo puts it back.
TEST_F(FamilyPartnerSectionsTest, RemovingThePartnerFromTheFamilyKeepsThePerson)
{
    Person* jon = person(QStringLiteral("Jon"), false);
    Person* eva = person(QStringLiteral("Eva"), true);
    Family* f = family(jon, eva);
    // A second family with Eva shows that only the link to the displayed family is cut.
    Family* second = family(nullptr, eva);
    show(f);
    Section* woman = section(womanClass);
    ASSERT_TRUE(woman && showsPerson(woman));

    // Unlike the deletion item, this one must leave the person alive, so the checks look at Eva
    // herself and at her other family.
    chooseOption(woman, "_DeletePersonFromFamilyMenuItem");
    EXPECT_FALSE(f->woman());
    EXPECT_EQ(f->man().get(), jon);
    EXPECT_FALSE(eva->isDeleted());
    EXPECT_EQ(second->woman().get(), eva);
    EXPECT_TRUE(showsPlaceholder(woman));

    undoOnce();
    EXPECT_EQ(f->woman().get(), eva);
    EXPECT_TRUE(showsPerson(woman));
}

// The edit button asks the sheet's delegate to edit the partner shown.
TEST_F(FamilyPartnerSectionsTest, EditPersonAsksThePane)
{
    Person* eva = person(QStringLiteral("Eva"), true);
    show(family(nullptr, eva));
    Section* woman = section(womanClass);
    ASSERT_TRUE(woman && woman->editPersonButton());
    // The request travels from the section through the sheet to the delegate, which records it.
    // The size is asserted first because first() on an empty list is not allowed.
    woman->editPersonButton()->performClick();
    ASSERT_EQ(pane.editRequests.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant<Person>(pane.editRequests.first()), eva);

    // The pull-down offers the two removals under its title.
    Platform::PopUpButton* options = woman->personOptionsPopUpButton();
    ASSERT_TRUE(options && options->menu());
    QStringList titles;
    for (Platform::MenuItem* item : options->menu()->items()) titles.append(item->title());
    // The pull-down's own title is its first menu item, so the list has three entries for two
    // actions.
    EXPECT_EQ(titles, (QStringList{paneText("_PersonOptionsMenuTitle"), paneText("_DeletePersonFromFamilyMenuItem"),
                                   paneText("_DeletePersonMenuItem")}));
}

} // namespace FamilyPartnerSectionsTestFile

#include "FamilyPartnerSectionsTest.moc"
