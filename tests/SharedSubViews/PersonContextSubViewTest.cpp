/*
 * Tests the family tree around a person in its two hosts: a sub-view inside a function pane and a
 * floating widget. The fixture builds a small family, and openSubView or showWidget puts a host
 * into a real window. Mouse events are then sent to the tree view, which passes a clicked person
 * to its host, and the host passes it on to the pane or to the widget's owner. Both receivers only
 * write down first names, so a test compares lists. Windows, panes and widgets refer to one
 * another, so they have to be taken down in a fixed order, with deferred deletions run in between.
 */
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/PersonContextWidget.h"
#include "Classes/SharedSubViews/SharedSubView_PersonContext.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "OrvantaCore/TreeFixture.h"
#include "OrvantaCore/TreeView/PersonContextView.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <memory>

#include "PaneInWindow.h"

using namespace Platform;

namespace PersonContextSubViewTestFile {

// A pane that hosts the context sub-view and records the persons it hears of.
class ContextPane : public BaseFunctionPaneController, public SharedSubView_PersonContextProtocol {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Names the sub-view this pane opens, the same name openSubView later uses to look it up.
    // Other keys get an invalid variant.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return QStringList{QStringLiteral("SharedSubView_PersonContext")};
        return QVariant();
    }
    void sharedSubViewPersonContextViewDidSelectPerson(Person* person) override
    {
        // A report without a person is written down too, so an unwanted call shows up in the list
        // instead of passing unnoticed.
        heard << (person ? person->firstName() : QStringLiteral("<none>"));
    }
    QStringList heard;
};

// Whoever opened the widget.
class WidgetOwner : public QObject, public PersonContextWidgetDelegate {
    Q_OBJECT
public:
    void personContextWidgetDidSelectPerson(PersonContextWidget* widget, Person* person) override
    {
        lastWidget = widget;
        heard << (person ? person->firstName() : QStringLiteral("<none>"));
    }
    QStringList heard;
    // Kept only to compare addresses; the widget may be gone by the time a test reads it, so it
    // must not be dereferenced.
    PersonContextWidget* lastWidget = nullptr;
};

// A press and release without moving at a point of the view's bounds; the
// timestamps keep successive clicks from counting as double clicks.
void click(View* view, const QPointF& boundsPoint)
{
    // Shared by the clicks of all tests in this file and never reset. The first press is at 10000
    // and its release at 10050, the second press at 20000, which leaves 9950 ms between clicks.
    static quint64 timestamp = 0;
    timestamp += 10000;
    // Mouse events carry widget coordinates, while the callers think in the bounds of the view,
    // which may be scrolled.
    const QPointF p = view->widgetPointFromBounds(boundsPoint);
    const QPointF global = view->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(timestamp);
    QCoreApplication::sendEvent(view, &press);
    // On release, buttons holds the state after the event, so it is NoButton although the left
    // button caused it.
    QMouseEvent up(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    up.setTimestamp(timestamp + 50);
    QCoreApplication::sendEvent(view, &up);
}

// Brings the element into sight and clicks its middle.
void clickElement(PersonContextView* view, PersonContextViewElement* element)
{
    // A failed ASSERT leaves only this function. The click is then not sent, but the calling test
    // runs on with the failure recorded.
    ASSERT_NE(element, nullptr);
    view->centerViewOnPersonIfPersonIsNotVisible(element);
    ASSERT_TRUE(view->bounds().contains(element->positionInView())) << "element not in sight";
    // Makes sure that the point hits this element and not another one lying over it; otherwise the
    // click would test the wrong person.
    ASSERT_EQ(view->elementAtPoint(element->positionInView()), element);
    click(view, element->positionInView());
}

// Returns the first placeholder in the order of elements(), or null when no person is met twice.
// The view keeps the ownership.
PersonContextViewDuplicatePlaceholderPerson* firstPlaceholder(PersonContextView* view)
{
    for (const Ref<PersonContextViewElement>& element : view->elements())
        if (auto* placeholder = dynamic_cast<PersonContextViewDuplicatePlaceholderPerson*>(element.get())) return placeholder;
    return nullptr;
}

// Sets up three generations with Jonas in the middle, and owns the window, pane and controller
// that a test opens. A test uses openSubView or showWidget, and TearDown clears away whatever is
// still open.
class PersonContextSubViewTest : public TreeFixture {
protected:
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesFunctionPanesClasses();
        registerClassesSharedSubViewsClasses();
        // The pane type exists only in this test, so it is registered here under the name that
        // openSubView puts into the pane's description.
        ClassRegistry::shared().registerClass<BaseFunctionPaneControllerClassOf<ContextPane>>(
            QStringLiteral("ContextPane"), QStringLiteral("BaseFunctionPaneController"));
        // Drops nibs cached by earlier tests, so that the views here do not depend on which tests
        // ran before.
        NibCache::removeAllNibs();

        // Jonas with his parents, his wife and their two children.
        jonas = person("Jonas", false);
        oskar = person("Oskar", false);
        ruth = person("Ruth", true);
        clara = person("Clara", true);
        lotte = person("Lotte", true);
        max = person("Max", false);
        // Jonas is a child in the first family and the man in the second, which gives the tree one
        // generation above him and one below.
        family(oskar.get(), ruth.get(), {jonas.get()});
        family(jonas.get(), clara.get(), {lotte.get(), max.get()});
        context->processPendingChanges();
    }

    // The order matters. The widget closes first, while its window still exists. The window goes
    // before the pane because its container view refers to the pane, and the pane goes before the
    // controller it was given a plain pointer to. The second finishEvent carries out deletions
    // these steps put off, before the base fixture takes down its part.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        window.reset();
        pane.reset();
        container.reset();
        finishEvent();
        TreeFixture::TearDown();
    }

    // Does by hand what a running event loop would do between two events: first the work put off
    // to the end of the pass, then the objects waiting in deleteLater. The tests never return to
    // the loop, so without this closed widgets would stay alive.
    static void finishEvent()
    {
        RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Ref<Person> person(const char* first, bool female)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(QString::fromLatin1(first));
        p->setLastName(QStringLiteral("Arnholt"));
        p->setIsFemale(female);
        return p;
    }

    // Either partner may be null, which leaves that side of the family empty.
    void family(Person* man, Person* woman, std::initializer_list<Person*> children = {})
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
    }

    // Jonas's parents are half siblings by one father, who is met twice
    // two generations up.
    void addPedigreeCollapse()
    {
        // Gerd is the man of two families, so he is reached from Jonas through Oskar and again
        // through Ruth. The second meeting is what gives the tree a placeholder.
        Ref<Person> gerd = person("Gerd", false);
        family(gerd.get(), person("Inge", true).get(), {oskar.get()});
        family(gerd.get(), person("Jutta", true).get(), {ruth.get()});
        context->processPendingChanges();
    }

    // The pane in a window, its sub-view made by name as the layout grid does.
    SharedSubView_PersonContext* openSubView()
    {
        auto* typed = new ContextPane(FunctionPaneDescription::create(QStringLiteral("ContextPane"), context.get()).get());
        // The old pane is destroyed here, before the controller it points to is replaced on the
        // next line.
        pane.reset(typed);
        container = std::make_unique<PathPaneContainerController>();
        // The controller has to be set before the pane is shown, because the container view makes
        // the sub-views as soon as it is in the window.
        pane->setPathPaneContainerController(container.get());
        FunctionPaneContainerView* paneView = showPaneInWindow(pane.get(), window, QSizeF(900, 600));
        auto* subView = dynamic_cast<SharedSubView_PersonContext*>(
            paneView->functionPaneSubViewControllerWithName(QStringLiteral("SharedSubView_PersonContext")));
        // A function that returns a value cannot use ASSERT, so the null pointer goes back to the
        // caller, who has to check it.
        EXPECT_NE(subView, nullptr);
        // No path container adds the pane in this test, so the message that ends the adding is
        // sent by hand.
        if (subView) subView->pathPaneContainerControllerDidFinishAddingPane();
        return subView;
    }
    ContextPane* contextPane() const { return dynamic_cast<ContextPane*>(pane.get()); }

    // The widget shown in a window of its own; it lives while it is shown.
    QPointer<PersonContextWidget> showWidget(PersonContextWidget* widget)
    {
        // A window left by an earlier showWidget is used again, so a test can show several widgets
        // one after the other.
        if (!window || !anchor) {
            window = std::make_unique<Window>(QSizeF(900, 600));
            anchor = new View(QRectF(0, 0, 900, 600));
            window->setContentView(anchor);
            window->makeKeyAndOrderFront();
        }
        // The delegate is in place before the widget appears, so no click can come too early to be
        // heard.
        widget->setPersonContextWidgetDelegate(&owner);
        widget->showAttachedToView(anchor, QSizeF(), RectEdge::MinY);
        // Gives up the creator's reference only once the widget is shown, since being shown is
        // what keeps it alive from here on. Callers get a QPointer because the widget can vanish
        // when it closes.
        widget->release();
        finishEvent();
        return widget;
    }

    Ref<Person> jonas, oskar, ruth, clara, lotte, max;
    // Members are destroyed in reverse order, so window, pane and container go in the same order
    // as in TearDown. Keep them in this sequence.
    std::unique_ptr<PathPaneContainerController> container;
    std::unique_ptr<BaseFunctionPaneController> pane;
    std::unique_ptr<Window> window;
    // Owned by the window as its content view, and gone with it.
    View* anchor = nullptr;
    WidgetOwner owner;
};

} // namespace PersonContextSubViewTestFile

using namespace PersonContextSubViewTestFile;

TEST_F(PersonContextSubViewTest, SubViewShowsThePersonsFamilyAndTellsThePaneWhoWasClicked)
{
    SharedSubView_PersonContext* subView = openSubView();
    ASSERT_NE(subView, nullptr);
    PersonContextView* view = subView->personContextView();
    ASSERT_NE(view, nullptr);
    // The tree fills the content view, which the base left without a nib,
    // and the view draws on the dark background with the left shadow.
    EXPECT_FALSE(subView->showHeaderTab());
    EXPECT_EQ(view->superview(), subView->contentView());
    EXPECT_EQ(view->frame(), subView->contentView()->bounds());
    EXPECT_EQ(view->delegate(), subView);
    EXPECT_TRUE(view->delegate()->personContextViewBackgroundHasDarkBackgroundStyle());
    EXPECT_TRUE(view->delegate()->personContextViewBackgroundHasShadowOnLeftSide());
    EXPECT_EQ(subView->person(), nullptr);

    subView->setPerson(jonas.get());
    EXPECT_EQ(subView->person(), jonas.get());
    for (const Ref<Person>& relative : {jonas, oskar, ruth, clara, lotte, max})
        EXPECT_NE(view->personContextViewPersonForPerson(relative.get()), nullptr) << relative->firstName().toStdString();

    // A click on a relative goes to the pane; the tree stays rooted where the
    // pane put it (the pane re-roots it when it selects the person).
    clickElement(view, view->personContextViewPersonForPerson(ruth.get()));
    clickElement(view, view->personContextViewPersonForPerson(max.get()));
    // The root can be clicked like a relative, so the pane hears Jonas although the tree is
    // already rooted at him.
    clickElement(view, view->rootPerson());
    EXPECT_EQ(contextPane()->heard, (QStringList{"Ruth", "Max", "Jonas"}));
    EXPECT_EQ(subView->person(), jonas.get());

    // A new person re-roots the tree; none empties it.
    subView->setPerson(lotte.get());
    EXPECT_EQ(subView->person(), lotte.get());
    subView->setPerson(nullptr);
    EXPECT_EQ(subView->person(), nullptr);
    EXPECT_TRUE(view->elements().isEmpty());
}

// Placeholders (a person met twice) and FamilySearch persons stand for no
// person of the tree: neither host reports them, and a FamilySearch root is
// no person of the sub-view.
TEST_F(PersonContextSubViewTest, PlaceholdersAndFamilySearchPersonsReportNothingInEitherHost)
{
    // Both hosts need the placeholder, so the family is extended once, before either of them
    // builds its tree.
    addPedigreeCollapse();
    enum Host { SubView, Widget };
    for (Host host : {SubView, Widget}) {
        SCOPED_TRACE(host == SubView ? "sub-view" : "widget");
        PersonContextView* view = nullptr;
        SharedSubView_PersonContext* subView = nullptr;
        QPointer<PersonContextWidget> widget;
        // Points to the list of the current host: that of a new pane, or that of the fixture's
        // owner. Both start empty, so one check serves both rounds.
        const QStringList* heard = nullptr;
        if (host == SubView) {
            subView = openSubView();
            ASSERT_NE(subView, nullptr);
            subView->setPerson(jonas.get());
            view = subView->personContextView();
            heard = &contextPane()->heard;
        } else {
            widget = showWidget(new PersonContextWidget(jonas.get()));
            ASSERT_TRUE(widget);
            view = widget->personContextView();
            heard = &owner.heard;
        }
        ASSERT_NE(view, nullptr);

        PersonContextViewDuplicatePlaceholderPerson* placeholder = firstPlaceholder(view);
        ASSERT_NE(placeholder, nullptr) << "the collapse gives a placeholder";
        clickElement(view, placeholder);
        EXPECT_TRUE(heard->isEmpty());

        // A string instead of a person roots the tree at a FamilySearch person, which has no
        // counterpart in the local tree.
        view->generateForRootPerson(QStringLiteral("KWQS-BBQ"));
        ASSERT_NE(dynamic_cast<PersonContextViewFamilySearchPerson*>(view->rootPerson()), nullptr);
        if (subView) {
            EXPECT_EQ(subView->person(), nullptr);
        }
        clickElement(view, view->rootPerson());
        EXPECT_TRUE(heard->isEmpty());

        // The next round needs a fresh start, so the host is taken down here in the order TearDown
        // uses, the window before the pane.
        if (widget) widget->close();
        window.reset();
        pane.reset();
        finishEvent();
    }
}

TEST_F(PersonContextSubViewTest, WidgetShowsThreeGenerationsAndTellsItsDelegateWhoWasClicked)
{
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    // The counter is shared by the whole process and may already have a value, so the test
    // compares the rise by one and not the total.
    const qint64 opened = VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("PersonContextWidget"));
    QPointer<PersonContextWidget> widget = showWidget(new PersonContextWidget(jonas.get()));
    ASSERT_TRUE(widget);
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("PersonContextWidget")), opened + 1);
    PersonContextView* view = widget->personContextView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->delegate(), widget.data());
    EXPECT_EQ(widget->contentViewSpacing(), 0);
    EXPECT_EQ(view->maxParentLevel(), 3);
    EXPECT_EQ(view->maxChildLevel(), 3);
    EXPECT_EQ(view->levelDividerForFamilySearchPersons(), 1);
    ASSERT_NE(dynamic_cast<PersonContextViewLocalPerson*>(view->rootPerson()), nullptr);
    EXPECT_EQ(dynamic_cast<PersonContextViewLocalPerson*>(view->rootPerson())->person(), jonas.get());

    // The delegate hears the clicked person with the widget, which stays open.
    clickElement(view, view->personContextViewPersonForPerson(clara.get()));
    clickElement(view, view->personContextViewPersonForPerson(oskar.get()));
    EXPECT_EQ(owner.heard, (QStringList{"Clara", "Oskar"}));
    EXPECT_EQ(owner.lastWidget, widget.data());
    // The QPointer becomes null if a click has destroyed the widget, so it is checked before
    // isOpen is called.
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isOpen());

    // A delegate that does not adopt the protocol hears nothing (and nothing breaks).
    QObject stranger;
    widget->setPersonContextWidgetDelegate(&stranger);
    clickElement(view, view->personContextViewPersonForPerson(lotte.get()));
    EXPECT_EQ(owner.heard.size(), 2);
}

// The generations apply to both directions, whether set before the view
// exists (at the first show) or while it is shown (at once).
TEST_F(PersonContextSubViewTest, GenerationsSetBothLevelsBeforeAndAfterTheFirstShow)
{
    struct Case {
        const char* name;
        bool setBeforeShowing;
        int generations;
        bool showsParents;
    };
    // None of the values is the default of 3, so a setting that was ignored would be noticed.
    // Oskar and Max are one level away from Jonas on either side: 1 and 2 show them both, 0 leaves
    // the root alone, and one flag is enough for parents and children.
    const Case cases[] = {
        {"before the first show", true, 1, true},
        {"while shown", false, 2, true},
        {"while shown, none", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* made = new PersonContextWidget(jonas.get());
        if (c.setBeforeShowing) made->setGenerationsInPersonContextView(c.generations);
        QPointer<PersonContextWidget> widget = showWidget(made);
        ASSERT_TRUE(widget);
        if (!c.setBeforeShowing) widget->setGenerationsInPersonContextView(c.generations);
        EXPECT_EQ(widget->generationsInPersonContextView(), c.generations);
        PersonContextView* view = widget->personContextView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->maxParentLevel(), c.generations);
        EXPECT_EQ(view->maxChildLevel(), c.generations);
        EXPECT_EQ(view->levelDividerForFamilySearchPersons(), 1);
        // The levels are checked straight after setting them, the persons only after the pending
        // work has run.
        finishEvent();
        EXPECT_EQ(view->personContextViewPersonForPerson(oskar.get()) != nullptr, c.showsParents);
        EXPECT_EQ(view->personContextViewPersonForPerson(max.get()) != nullptr, c.showsParents);
        widget->close();
        finishEvent();
    }
}

// Without a coordinator the view gets none and shows local persons only;
// with a logged-in one it may reach FamilySearch.
TEST_F(PersonContextSubViewTest, WidgetHandsItsCoordinatorToTheViewOnlyWhenItHasOne)
{
    // Declared outside the loop so that it outlives the widgets that are given its address; they
    // are closed at the end of each round.
    FamilySearchCoordinator coordinator(context.get());
    coordinator.simulateLoginForTesting();
    struct Case {
        const char* name;
        FamilySearchCoordinator* coordinator;
    };
    const Case cases[] = {{"without a coordinator", nullptr}, {"with a coordinator", &coordinator}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The coordinator is left out altogether in the first case, which tests the constructor
        // with one argument and not a null passed to the other.
        auto* made = c.coordinator ? new PersonContextWidget(jonas.get(), c.coordinator) : new PersonContextWidget(jonas.get());
        QPointer<PersonContextWidget> widget = showWidget(made);
        ASSERT_TRUE(widget);
        PersonContextView* view = widget->personContextView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->delegate()->familySearchCoordinator(), c.coordinator);
        // The interface is made on request, so the view has to be asked before the result can be
        // checked. Without a coordinator the request must leave it null.
        view->checkAndAllocateFamilySearchInterface();
        EXPECT_EQ(view->familySearchInterface() != nullptr, c.coordinator != nullptr);
        widget->close();
        finishEvent();
    }
}

#include "PersonContextSubViewTest.moc"
