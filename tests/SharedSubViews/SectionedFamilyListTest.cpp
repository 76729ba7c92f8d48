#include "SharedSubViews/SectionedRows.h"
#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedFamilyList.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QApplication>
#include <QMouseEvent>

#include "PaneInWindow.h"

using namespace Platform;

namespace SectionedFamilyListTestFile {

// "Anna+Bert" for a family of Anna and Bert ("-" for a missing partner).
QString familyName(const ManagedObject* family)
{
    // A null family becomes readable text, so an expectation on an empty selection fails with a
    // message instead of crashing.
    if (!family) return QStringLiteral("<none>");
    auto first = [family](const char* key) {
        // Partners are read through key-value access, so the same lambda serves both roles. A
        // family with no man and Eva as woman gives "-+Eva".
        const ManagedObjectRef partner = family->objectForKey(QString::fromLatin1(key));
        return partner ? partner->valueForKey(QStringLiteral("firstName")).toString() : QStringLiteral("-");
    };
    return first("man") + QLatin1Char('+') + first("woman");
}

// A family pane that answers every callback and deletes with the safety
// question the family panes ask.
class FamilyPane : public BaseFunctionPaneController, public SharedSubView_SectionedFamilyListProtocol {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // The subview name here must match the one show() looks up in the container, otherwise the
    // list is not found.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return QStringList{QStringLiteral("SharedSubView_SectionedFamilyList")};
        return QVariant();
    }
    // Appends one entry per report, so a test can tell a repeated report from a single one.
    void sectionedFamilyList(SharedSubView_SectionedFamilyList*, Family* family) override { heard << familyName(family); }
    // This and the other Q_INVOKABLE methods are not overrides: they can be called by name through
    // Qt's meta-object system. The compiler therefore does not notice a changed spelling or
    // signature, including the unusual one in familyListAllowsDeletition.
    Q_INVOKABLE void familyListDidClickEditButtonForFamily(Platform::ObjectRef family)
    {
        edited << familyName(dynamic_cast<ManagedObject*>(family.get()));
    }
    Q_INVOKABLE bool familyListAllowsDeletition() { return allowsDeleting; }
    Q_INVOKABLE void deleteFamilyFromFamilyList(Platform::ObjectRef family)
    {
        auto* object = dynamic_cast<ManagedObject*>(family.get());
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        const QString suppress = QStringLiteral("SuppressDeleteFamilyAlert");
        // With the setting on, the whole question is skipped and control goes straight to the
        // deletion below.
        if (!defaults->boolForKey(suppress)) {
            Alert alert;
            alert.setMessageText(QStringLiteral("Delete the family?"));
            alert.addButtonWithTitle(QStringLiteral("Delete"));
            alert.addButtonWithTitle(QStringLiteral("Cancel"));
            alert.setShowsSuppressionButton(true);
            const int answer = alert.runModal();
            // Written before the answer is looked at, so the state of the checkbox is stored on
            // Cancel as well as on Delete.
            defaults->setBool(alert.suppressionButtonState(), suppress);
            if (answer != AlertFirstButtonReturn) return;
        }
        // Deletes through the family's own context. Tests process the pending changes before they
        // look at the result.
        object->managedObjectContext()->deleteObject(object);
    }
    // The answer is whatever a test put into the field beforehand; an unset reference means no
    // wish.
    Q_INVOKABLE Platform::ObjectRef familyToSelectInitiallyForSectionedFamilyList(QObject*) { return initial; }

    QStringList heard, edited;
    bool allowsDeleting = true;
    // Has to be filled in the prepare callback of show(), which runs before the pane gets its
    // window and the list picks its first selection.
    Platform::ObjectRef initial;
};

// A pane that adopts nothing.
class PlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Forwards to the other pane so that both open the same list and differ only in the callbacks
    // they offer.
    static QVariant classDefaultValueForKey(const QString& key) { return FamilyPane::classDefaultValueForKey(key); }
};

// Each test normally builds its families first, then calls show() one or more times, then works on
// the list member.
class SectionedFamilyListTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The settings every launch writes (sections on, among others).
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesFunctionPanesClasses();
        registerClassesSharedSubViewsClasses();
        auto& registry = ClassRegistry::shared();
        // The test panes name their superclass by string, so they are registered after the
        // application's own classes.
        registry.registerClass<BaseFunctionPaneControllerClassOf<FamilyPane>>(QStringLiteral("FamilyPane"),
                                                                             QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<PlainPane>>(QStringLiteral("PlainPane"),
                                                                            QStringLiteral("BaseFunctionPaneController"));
        // The cache is reached through a static call and outlives a single test, so it is emptied
        // to keep one test's nibs from reaching the next.
        NibCache::removeAllNibs();
        // A question that no test announced becomes a test failure carrying its description.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }
    void TearDown() override
    {
        // Destroys the windows and panes while the object context of the fixture is still there.
        // It must come before the next step, which finishes the deletions this one may have
        // posted.
        shown.clear();
        // Objects released with deleteLater normally wait for an event loop. None runs between
        // tests, so their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A pane in a window with the list set up and fetched.
    struct Shown {
        // The pane and the window are owned here; the container and the list below are plain
        // pointers that become invalid once these two are gone.
        std::unique_ptr<BaseFunctionPaneController> pane;
        std::unique_ptr<Window> window;
        FunctionPaneContainerView* container = nullptr;
        SharedSubView_SectionedFamilyList* list = nullptr;
        ~Shown()
        {
            // The window goes before the pane it displays. Spelling this out keeps the order even
            // if the members are rearranged.
            window.reset();
            pane.reset();
        }
    };
    // Opens a new pane of the given type and makes its list the current one. Earlier panes stay
    // open, so a test can hold on to a previous list and compare the two.
    template <class Pane>
    Pane& show(const std::function<void(Pane&)>& prepare = {})
    {
        // Families a test has just inserted are still pending changes; they are processed first so
        // that the list's first fetch works on a settled context.
        context->processPendingChanges();
        auto s = std::make_shared<Shown>();
        // The description carries the same name for both pane types; the template argument alone
        // decides which class is created.
        auto* pane = new Pane(FunctionPaneDescription::create(QStringLiteral("FamilyPane"), context.get()).get());
        s->pane.reset(pane);
        // Runs before the pane is put in a window, so answers such as the initial family are ready
        // when the list asks for them.
        if (prepare) prepare(*pane);
        s->container = showPaneInWindow(pane, s->window, QSizeF(600, 400), QRectF(), false);
        s->list = dynamic_cast<SharedSubView_SectionedFamilyList*>(
            s->container->functionPaneSubViewControllerWithName(QStringLiteral("SharedSubView_SectionedFamilyList")));
        // EXPECT is used because the ASSERT macros need a function returning void, and this one
        // returns a reference.
        EXPECT_NE(s->list, nullptr);
        s->container->pathPaneContainerControllerDidFinishAddingPane();
        // Lets work that was put off during setup happen before a test reads rows or the
        // selection.
        Testing::advance(0.02);
        // Keeps the pane, its window and the returned reference valid until TearDown.
        shown << s;
        list = s->list;
        return *pane;
    }

    Ref<Person> person(const QString& first, const QString& last)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        return p;
    }
    // Either partner may be null, which is how the one-partner families are made.
    Ref<Family> family(Person* man, Person* woman)
    {
        Ref<Family> f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        f->setMan(man);
        f->setWoman(woman);
        return f;
    }
    // Anna Berg + Bert Adler, Carl Adler + Dora Zahn, (no man) + Eva Berg.
    void smallTree()
    {
        // Roles come from the argument position, not from the first name: Anna is stored as the
        // man and Bert as the woman. Sorting by man therefore puts this family under Berg, sorting
        // by woman under Adler.
        annaBert = family(person(QStringLiteral("Anna"), QStringLiteral("Berg")).get(),
                          person(QStringLiteral("Bert"), QStringLiteral("Adler")).get());
        carlDora = family(person(QStringLiteral("Carl"), QStringLiteral("Adler")).get(),
                          person(QStringLiteral("Dora"), QStringLiteral("Zahn")).get());
        eva = family(nullptr, person(QStringLiteral("Eva"), QStringLiteral("Berg")).get());
    }

    // Section rows appear in brackets, such as "[Adler]", and families in the familyName form, all
    // in one list in display order.
    QStringList rows() const { return sectionedRows(list->outlineView(), familyName); }
    QStringList menuTitles(Menu* menu) const
    {
        QStringList titles;
        for (MenuItem* item : menu->items()) titles << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
        return titles;
    }
    // Expected titles are looked up in the same string tables as the real ones, so the tests do
    // not depend on the language they run in.
    static QString text(const char* key)
    {
        return localizedString(QString::fromLatin1(key), QStringLiteral("SharedSubViews"));
    }
    static QString common(const char* key)
    {
        return localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"),
                               QStringLiteral("com.velmora.orvanta7core"));
    }

    // Shared pointers are used because QList needs copyable elements and Shown, with its unique
    // pointers, cannot be copied.
    QList<std::shared_ptr<Shown>> shown;
    // Belongs to the pane shown last and changes with every show(); copy it first if the earlier
    // list is still needed.
    SharedSubView_SectionedFamilyList* list = nullptr;
    Ref<Family> annaBert, carlDora, eva;
};

} // namespace SectionedFamilyListTestFile

using namespace SectionedFamilyListTestFile;

TEST_F(SectionedFamilyListTest, ColumnsGroupAndSortByTheSortingPartner)
{
    smallTree();
    show<FamilyPane>();
    AquaSelectionContextualOutlineView* outline = list->outlineView();
    QStringList identifiers;
    for (const TableColumn& column : outline->tableColumns()) identifiers << column.identifier;
    EXPECT_EQ(identifiers, (QStringList{"manName", "womanName", "labelImage"}));
    EXPECT_EQ(outline->tableColumnWithIdentifier(QStringLiteral("labelImage"))->headerImageName,
              QStringLiteral("LabelTableHeader"));

    struct Case {
        const char* column;
        QStringList rows;
    };
    // The section is the last name of the partner in the sorted column. Anna Berg + Bert Adler is
    // under Berg by man and under Adler by woman, while Eva Berg, who has no man, gets a section
    // only by woman. The label column has no sections at all.
    const Case cases[] = {
        // A family without a man is unsectioned and comes first.
        {"manName", {"-+Eva", "[Adler]", "Carl+Dora", "[Berg]", "Anna+Bert"}},
        {"womanName", {"[Adler]", "Anna+Bert", "[Berg]", "-+Eva", "[Zahn]", "Carl+Dora"}},
        {"labelImage", {"-+Eva", "Anna+Bert", "Carl+Dora"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        list->sectionedFetchController()->setSortColumn(
            list->sectionedFetchController()->columnInformationForIdentifier(QString::fromLatin1(c.column)), false, true);
        // Read without waiting, so a change of sort column has to take effect at once.
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(SectionedFamilyListTest, LabelDisplayStyleTitlesThePartnerColumnsOfEveryOpenList)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // Set before any pane exists, so the first check proves that a list reads the setting on
    // opening and not just when it changes.
    defaults->setInteger(1, QStringLiteral("familyMemberLabelDisplayStyle"));
    show<FamilyPane>();
    SharedSubView_SectionedFamilyList* first = list;
    show<FamilyPane>();
    auto titles = [](SharedSubView_SectionedFamilyList* l) {
        return QStringList{l->outlineView()->tableColumnWithIdentifier(QStringLiteral("manName"))->title,
                           l->outlineView()->tableColumnWithIdentifier(QStringLiteral("womanName"))->title};
    };
    // Set from the start, before the first change.
    EXPECT_EQ(titles(first), (QStringList{common("_Common_Partner1"), common("_Common_Partner2")}));
    struct Case {
        qint64 style;
        QStringList titles;
    };
    // The order matters. Style 5 expects the titles left behind by style 1; placed right after
    // style 0 it would have to expect the man and woman titles.
    const Case cases[] = {
        {0, {common("_Common_Man"), common("_Common_Woman")}},
        {1, {common("_Common_Partner1"), common("_Common_Partner2")}},
        {5, {common("_Common_Partner1"), common("_Common_Partner2")}}, // unknown: titles stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Writing the setting is the only trigger; neither list is told directly, yet both must
        // show the new titles straight away.
        defaults->setInteger(c.style, QStringLiteral("familyMemberLabelDisplayStyle"));
        EXPECT_EQ(titles(first), c.titles);
        EXPECT_EQ(titles(list), c.titles);
    }
}

TEST_F(SectionedFamilyListTest, SelectionStartsWhereThePaneAsksAndIsReported)
{
    smallTree();
    // The initial selection is reported like a later one, so the heard list already holds one
    // entry when show() returns.
    FamilyPane& pane = show<FamilyPane>([this](FamilyPane& p) { p.initial = ObjectRef(carlDora.get()); });
    EXPECT_EQ(familyName(list->selectedFamily()), QStringLiteral("Carl+Dora"));
    EXPECT_EQ(pane.heard, QStringList{"Carl+Dora"});
    list->setSelectedFamily(annaBert.get());
    list->setSelectedFamily(annaBert.get()); // already selected: no news
    EXPECT_EQ(pane.heard, (QStringList{"Carl+Dora", "Anna+Bert"}));

    // A pane that does not adopt the protocol hears nothing and the list still works.
    show<PlainPane>();
    // The first section's first family, not the family without a man listed above it.
    EXPECT_EQ(familyName(list->selectedFamily()), QStringLiteral("Carl+Dora"));
    list->setSelectedFamily(annaBert.get());
    EXPECT_EQ(familyName(list->selectedFamily()), QStringLiteral("Anna+Bert"));
}

TEST_F(SectionedFamilyListTest, SearchFieldFindsFamiliesByBothPartnersNames)
{
    smallTree();
    // A family with only a man, whose name contains both an umlaut and an apostrophe, for the
    // diacritics and quote cases below.
    family(person(QStringLiteral("Jörg"), QStringLiteral("O'Neil")).get(), nullptr);
    show<FamilyPane>();
    TextField field;
    list->setExternalProvidedSearchField(&field);
    struct Case {
        const char* typed;
        QStringList rows;
    };
    // All words must match within one family, though not in the same person: "anna ADLER" finds
    // Anna Berg + Bert Adler through both partners. "zahn eva" finds nothing, because Dora Zahn
    // and Eva are in different families. Matches keep their sections, and the doubled space adds
    // no extra word.
    const Case cases[] = {
        {"adler", {"[Adler]", "Carl+Dora", "[Berg]", "Anna+Bert"}}, // the man's or the woman's name
        {"anna  ADLER", {"[Berg]", "Anna+Bert"}},                   // every word, any partner, any case
        {"jorg", {"[O'Neil]", "Jörg+-"}},                           // diacritics ignored
        {"o'neil", {"[O'Neil]", "Jörg+-"}},                         // a quote is a letter
        {"zahn eva", {}},
        {"", {"-+Eva", "[Adler]", "Carl+Dora", "[Berg]", "Anna+Bert", "[O'Neil]", "Jörg+-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field.setFocus();
        // The field is reused for all cases, so its old text is selected and the typing replaces
        // it.
        field.selectAll();
        if (*c.typed)
            Testing::typeText(&field, QString::fromUtf8(c.typed));
        else
            Testing::pressKey(&field, Qt::Key_Backspace);
        // Checked before the rows, so a typing problem is not mistaken for a search problem.
        EXPECT_EQ(field.stringValue(), QString::fromUtf8(c.typed));
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(SectionedFamilyListTest, RenamingAPartnerMovesTheFamilyInOrOutOfTheSearch)
{
    smallTree();
    show<FamilyPane>();
    // Sets the search on the controller directly, because this test is about data changes and not
    // about the field.
    list->sectionedFetchController()->setSearchString(QStringLiteral("zahn"));
    // ASSERT stops the test here, since the later steps make sense only if Carl+Dora is the one
    // match and is selected.
    ASSERT_EQ(rows(), (QStringList{"[Adler]", "Carl+Dora"}));
    ASSERT_EQ(familyName(list->selectedFamily()), QStringLiteral("Carl+Dora"));
    // A hidden family's partner takes the name: it joins the result.
    Ref<Person> bert(dynamic_cast<Person*>(annaBert->woman().get()));
    // Bert is the woman of his family, so the family joins the result but stays under Berg, the
    // section of its man Anna.
    bert->setLastName(QStringLiteral("Zahn"));
    context->processPendingChanges();
    // The context reports the change first; the list then gets a little time to refresh its rows.
    Testing::advance(0.05);
    EXPECT_EQ(rows(), (QStringList{"[Adler]", "Carl+Dora", "[Berg]", "Anna+Bert"}));
    // The selected family's partner loses the name: the search would hide
    // the selection, so it is dropped and every family shows again.
    Ref<Person> dora(dynamic_cast<Person*>(carlDora->woman().get()));
    // "Ahn" no longer contains "zahn". Anna+Bert would still match through Bert's new name, yet
    // the search is cleared, because the selected family is what counts.
    dora->setLastName(QStringLiteral("Ahn"));
    context->processPendingChanges();
    Testing::advance(0.05);
    EXPECT_EQ(rows(), (QStringList{"-+Eva", "[Adler]", "Carl+Dora", "[Berg]", "Anna+Bert"}));
    EXPECT_TRUE(list->sectionedFetchController()->searchString().isEmpty());
}

TEST_F(SectionedFamilyListTest, DeleteKeyAndMenuAskThePaneWhichAsksTheSafetyQuestion)
{
    smallTree();
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    struct Case {
        const char* name;
        bool suppressed;
        bool viaMenu;
        int answer; // 0: no question expected
        bool suppressionAfter;
        bool deleted;
    };
    // Between them the cases cover the delete key and the menu, with the question skipped,
    // confirmed and cancelled. The suppression value is both the checkbox state given to the alert
    // and the setting expected afterwards.
    const Case cases[] = {
        {"suppressed: deletes without asking", true, false, 0, false, true},
        {"asked, Delete and don't ask again", false, true, AlertFirstButtonReturn, true, true},
        {"asked, Cancel", false, false, AlertSecondButtonReturn, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew each time, because the case with "don't ask again" leaves the setting on and
        // the Cancel case after it needs the question.
        defaults->setBool(c.suppressed, QStringLiteral("SuppressDeleteFamilyAlert"));
        // Every round gets its own family, since the previous one may be deleted. It is passed as
        // the initial selection because the delete key acts on the selected family.
        Ref<Family> victim = family(person(QStringLiteral("Vic"), QStringLiteral("Tim")).get(), nullptr);
        show<FamilyPane>([&](FamilyPane& p) { p.initial = ObjectRef(victim.get()); });
        // Announces the alert and its answer. With 0 nothing is announced, so an alert that
        // appears anyway fails through the handler installed in SetUp.
        if (c.answer) Testing::answerer().expectAlert(c.answer, QStringLiteral("Delete"), c.suppressionAfter);
        if (c.viaMenu) {
            std::unique_ptr<Menu> menu(list->menuForSelectedObjects({toVariant(victim.get())}));
            MenuItem* item = menu->itemWithTitle(text("_SharedSubView_SectionedFamilyList_DeleteFamily"));
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(Menu::performActionForItem(item));
        } else {
            // Calls the key's handler directly. It returns true on Cancel too, because the key
            // counts as handled whatever the answer.
            EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
        }
        context->processPendingChanges();
        EXPECT_EQ(victim->isDeleted(), c.deleted);
        // Zero left over proves that an announced question was really asked.
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
        if (c.answer) {
            EXPECT_EQ(defaults->boolForKey(QStringLiteral("SuppressDeleteFamilyAlert")), c.suppressionAfter);
        }
    }

    // Without the pane's consent the key is still consumed and nothing goes.
    FamilyPane& refusing = show<FamilyPane>([](FamilyPane& p) { p.allowsDeleting = false; });
    Q_UNUSED(refusing);
    // Holds a reference so the family can still be asked about its state after the delete attempt.
    const ManagedObjectRef selected(list->selectedFamily());
    // The Cancel case left the suppression setting off, so if the list ignored the refusal, the
    // pane's question would appear unannounced and fail the test.
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    EXPECT_FALSE(selected->isDeleted());
    show<PlainPane>();
    // This pane has no method for giving consent, which must count as a refusal.
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    EXPECT_FALSE(list->selectedFamily()->isDeleted());
}

TEST_F(SectionedFamilyListTest, ContextualMenuOffersWhatThePaneAnswersAndActsOnTheFamily)
{
    smallTree();
    FamilyPane& pane = show<FamilyPane>([this](FamilyPane& p) { p.initial = ObjectRef(annaBert.get()); });
    const QString label = common("_Common_ContextualMenu_ChangeLabel");
    std::unique_ptr<Menu> menu(list->menuForSelectedObjects({toVariant(annaBert.get())}));
    EXPECT_EQ(menuTitles(menu.get()),
              (QStringList{text("_SharedSubView_SectionedFamilyList_EditFamilyContextualMenuItem"), "-",
                           text("_SharedSubView_SectionedFamilyList_AddBookmarkMenuItem"),
                           text("_SharedSubView_SectionedFamilyList_SetIsPrivateInformation"), "-", label, "-",
                           text("_SharedSubView_SectionedFamilyList_DeleteFamily")}));
    // Choosing the items by title exercises both routes: editing arrives at the pane, while the
    // bookmark and private flags change on the family itself.
    for (const char* key : {"_SharedSubView_SectionedFamilyList_EditFamilyContextualMenuItem",
                            "_SharedSubView_SectionedFamilyList_AddBookmarkMenuItem",
                            "_SharedSubView_SectionedFamilyList_SetIsPrivateInformation"})
        EXPECT_TRUE(Menu::performActionForItem(menu->itemWithTitle(text(key)))) << key;
    EXPECT_EQ(pane.edited, QStringList{"Anna+Bert"});
    EXPECT_TRUE(annaBert->valueForKey(QStringLiteral("isBookmarked")).toBool());
    EXPECT_TRUE(annaBert->valueForKey(QStringLiteral("isPrivate")).toBool());

    // Two families: no edit item; the flags' titles follow the first one.
    menu.reset(list->menuForSelectedObjects({toVariant(annaBert.get()), toVariant(carlDora.get())}));
    EXPECT_EQ(menuTitles(menu.get()).mid(0, 2),
              (QStringList{text("_SharedSubView_SectionedFamilyList_RemoveBookmarkMenuItem"),
                           text("_SharedSubView_SectionedFamilyList_SetIsNotPrivateInformation")}));
    // With nothing selected there is no menu at all, not an empty one.
    EXPECT_EQ(list->menuForSelectedObjects({}), nullptr);

    // A double-click on a section row edits the selected family.
    AquaSelectionContextualOutlineView* outline = list->outlineView();
    // rows() has one entry per visible row, so an index in it is also a row number; here "[Berg]"
    // is row 3, after -+Eva, [Adler] and Carl+Dora.
    const QRectF sectionRow = outline->rectOfRow(rows().indexOf(QStringLiteral("[Berg]")));
    const QPoint point = sectionRow.center().toPoint();
    // The same four events Qt delivers for a real double-click. On a release no button is held any
    // more, hence NoButton as the button state.
    for (const auto& [type, button] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                       std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                       std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                       std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent event(type, QPointF(point), outline->viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton, button,
                          Qt::NoModifier);
        QApplication::sendEvent(outline->viewport(), &event);
    }
    // The second entry comes from the double-click: the selection was still Anna+Bert, and
    // clicking the section row did not change it.
    EXPECT_EQ(pane.edited, (QStringList{"Anna+Bert", "Anna+Bert"}));

    show<PlainPane>();
    menu.reset(list->menuForSelectedObjects({toVariant(annaBert.get())}));
    // Without the pane's callbacks both the edit and the delete item are gone, so the menu starts
    // with the bookmark item and ends with the label item. The bookmark set earlier is still on
    // the family, hence the "remove" title.
    EXPECT_EQ(menuTitles(menu.get()).first(), text("_SharedSubView_SectionedFamilyList_RemoveBookmarkMenuItem"));
    EXPECT_EQ(menuTitles(menu.get()).last(), label);
}

#include "SectionedFamilyListTest.moc"
