/*
 * Drives the person-select, family-select and full-size report layouts through three small
 * concrete panes that are registered under fixed names. A typical test builds a tree, pushes a
 * pane for a subject and compares what has to stay in step: the subject stored in the pane's
 * description, the elements or error in the report view, and the path's history of snapshots. The
 * two select layouts share their test bodies through a record holding pane name, attribute key and
 * a typed selector. Checks that depend on loading, relayout or list updates come after a
 * Testing::advance, while checks of immediate effects come before it.
 */
#include "ReportPaneTestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/Reports/BaseFamilySelectReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BaseFullsizeReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BasePersonSelectReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"
#include "Classes/FunctionPanes/Reports/PersonSelectReportFunctionPaneControllerDiagram.h"
#include "Classes/FunctionPanes/Reports/ReportView.h"
#include "Classes/SharedSubViews/SectionedFetchController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TextField.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace ReportPaneLayoutsTestFile {

using B = BaseReportFunctionPaneController;
using OS = BaseObjectSelectReportFunctionPaneController;

// Each constant serves as the registry name, as the pane name in descriptions and as the prefix of
// the user defaults cleared in SetUp. Writing one of these names out by hand elsewhere would let
// the three uses drift apart.
const QString kPersonPane = QStringLiteral("TestPersonSelectReportPane");
const QString kFamilyPane = QStringLiteral("TestFamilySelectReportPane");
const QString kFullsizePane = QStringLiteral("TestFullsizeReportPane");

// Looks the generator class up by name on each call, so no concrete generator type is needed here.
// The result is handed on unchecked, and the name has to be Latin-1 text because of the
// QLatin1String wrapper.
const ReportGeneratorClass* generatorNamed(const char* name)
{
    return BaseReportGenerator::generatorClassNamed(QLatin1String(name));
}

// Report panes as the concrete ones are made: a generator, an options nib
// (so the bar has its options button) and the chosen object handed on.
class TestPersonSelectReportPane : public BasePersonSelectReportFunctionPaneController {
    Q_OBJECT
public:
    using BasePersonSelectReportFunctionPaneController::BasePersonSelectReportFunctionPaneController;
    // Being static, this makes the title from the description alone, without a pane. The selection
    // test relies on that title following the subject: after its last step it has to end in " Anna
    // Berg".
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithReportName(QStringLiteral("Person Report"), description);
    }
    const ReportGeneratorClass* reportGeneratorClass() const override { return generatorNamed("PersonReportGenerator"); }
    QString optionsNibName() const override { return QStringLiteral("PersonReportOptionsPresenter.nib"); }
    // Lets the base class make the generator first and then adds the subject. The selection is
    // read on each call, so a regeneration after a selection change gets the new person. With
    // nobody selected a null person is passed on, and the "nobody" step expects an error in place
    // of a report.
    BaseReportGenerator* configuredReportGenerator() override
    {
        BaseReportGenerator* generator = BasePersonSelectReportFunctionPaneController::configuredReportGenerator();
        // The base may return no generator; the null is then passed on to the caller instead of
        // being dereferenced.
        if (generator) generator->setPerson(selectedPerson());
        return generator;
    }
};

// Mirrors the person pane with a family as the subject, so that both select layouts can be put
// through the same steps. The two differ in generator, options nib, title and the setter that
// receives the selection.
class TestFamilySelectReportPane : public BaseFamilySelectReportFunctionPaneController {
    Q_OBJECT
public:
    using BaseFamilySelectReportFunctionPaneController::BaseFamilySelectReportFunctionPaneController;
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithReportName(QStringLiteral("Family Group Report"), description);
    }
    const ReportGeneratorClass* reportGeneratorClass() const override { return generatorNamed("FamilyGroupReportGenerator"); }
    QString optionsNibName() const override { return QStringLiteral("FamilyGroupReportOptionsPresenter.nib"); }
    BaseReportGenerator* configuredReportGenerator() override
    {
        // Same order as in the person pane: the generator has to exist before the family can be
        // set, and a null generator is returned as it is.
        BaseReportGenerator* generator = BaseFamilySelectReportFunctionPaneController::configuredReportGenerator();
        if (generator) generator->setFamily(selectedFamily());
        return generator;
    }
};

// A report of the whole tree stands in as the tree's start person's report.
class TestFullsizeReportPane : public BaseFullsizeReportFunctionPaneController {
    Q_OBJECT
public:
    using BaseFullsizeReportFunctionPaneController::BaseFullsizeReportFunctionPaneController;
    const ReportGeneratorClass* reportGeneratorClass() const override { return generatorNamed("PersonReportGenerator"); }
    BaseReportGenerator* configuredReportGenerator() override
    {
        BaseReportGenerator* generator = BaseFullsizeReportFunctionPaneController::configuredReportGenerator();
        // Without a context there is no tree to ask for a start person, so the generator is
        // returned with no person set.
        if (generator && managedObjectContext()) {
            // The start person is looked up again on each configuration, so a changed start person
            // takes effect with the next generation. The result goes into the member and not into
            // a local, because the generator is given a raw pointer.
            start_ = Platform::ref_cast<Person>(ContextAdditions::startPerson(*managedObjectContext()));
            generator->setPerson(start_.get());
        }
        return generator;
    }

private:
    // Keeps a reference to the person whose raw pointer the generator received, beyond the end of
    // configuredReportGenerator(). The next configuration replaces it.
    Platform::Ref<Person> start_;
};

// Adds to the fixture the test panes, a clean set of stored settings and the helpers with which
// one test body can drive both select layouts.
class ReportPaneLayoutsTest : public ReportPaneFixture {
protected:
    // Registers the application's classes and then the three test panes. Each pane goes in under
    // its constant, together with the name of its layout's base class. That name is a string, so
    // the compiler does not notice when it differs from the C++ base of the pane; both have to be
    // changed together.
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        registerAllClasses();
        registerOrvantaCoreReportsClasses();
        registerClassesReportsClasses();
        // The edit panes, which the lists' edit buttons open.
        registerClassesEditClasses();
        registry.registerClass<BaseReportFunctionPaneControllerClassOf<TestPersonSelectReportPane>>(
            kPersonPane, QStringLiteral("BasePersonSelectReportFunctionPaneController"));
        registry.registerClass<BaseReportFunctionPaneControllerClassOf<TestFamilySelectReportPane>>(
            kFamilyPane, QStringLiteral("BaseFamilySelectReportFunctionPaneController"));
        registry.registerClass<BaseReportFunctionPaneControllerClassOf<TestFullsizeReportPane>>(
            kFullsizePane, QStringLiteral("BaseFullsizeReportFunctionPaneController"));
    }

    void SetUp() override
    {
        // The fixture is set up first, and the settings are cleared before the test body pushes
        // its first pane.
        ReportPaneFixture::SetUp();
        // User defaults outlive a single test. Without this, the 400 % zoom chosen in the
        // scrolling test or a changed set of open sub-views could carry over into a later one. The
        // keys are pane name, underscore and setting, for example
        // "TestPersonSelectReportPane_openFunctionPaneNames".
        for (const QString& pane : {kPersonPane, kFamilyPane, kFullsizePane})
            for (const QString& key : {B::ZoomKey, QStringLiteral("openFunctionPaneNames")})
                Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(pane + QLatin1Char('_') + key);
    }

    // Asks the document anew on each call instead of caching the container, because a pane
    // controller can be given another path, as the root pane test does.
    static FunctionPaneDescriptionsContainer* pathOf(MyDocument* document)
    {
        return document->pathPaneContainerController()->functionPaneDescriptionContainer();
    }
    // Reads the subject from the pane's description and not from its list, so that tests can
    // compare the two. A description without the attribute gives an invalid QVariant, which the
    // "nobody" step expects to come back as null.
    static Platform::ManagedObject* subjectOf(OS* pane)
    {
        return Platform::objectFromVariant<Platform::ManagedObject>(
            pane->functionPaneDescription()->localFunctionPaneAttributes().value(pane->subjectAttributeKey()));
    }

    // One of the two select layouts, driven alike.
    struct Layout {
        // Shown by SCOPED_TRACE, so that a failure in a shared loop tells which layout it belongs
        // to.
        const char* name;
        QString paneName;
        // The description attribute that holds the subject. It has to agree with the pane's own
        // subjectAttributeKey(), since tests write the subject under this key and read it back
        // through subjectOf().
        QString key;
        // Selects a subject through the layout's typed setter; a null object selects nobody.
        std::function<void(OS*, Platform::ManagedObject*)> select;
    };
    // The static_cast in the selector holds only for a pane pushed under this layout's paneName.
    // The object, in contrast, goes through dynamic_cast, so null stays null and an object of
    // another kind would also select nobody.
    static Layout personLayout()
    {
        return {"person-select", kPersonPane, QStringLiteral("personObject"), [](OS* pane, Platform::ManagedObject* object) {
                    static_cast<BasePersonSelectReportFunctionPaneController*>(pane)->setSelectedPerson(dynamic_cast<Person*>(object));
                }};
    }
    // The same arrangement for families; the pane given to the selector has to be one pushed under
    // kFamilyPane.
    static Layout familyLayout()
    {
        return {"family-select", kFamilyPane, QStringLiteral("familyObject"), [](OS* pane, Platform::ManagedObject* object) {
                    static_cast<BaseFamilySelectReportFunctionPaneController*>(pane)->setSelectedFamily(dynamic_cast<Family*>(object));
                }};
    }

};

} // namespace ReportPaneLayoutsTestFile

using namespace ReportPaneLayoutsTestFile;

// On the sample tree: the report sub-view at the left of the list, the
// sub-view's settings, and the first selection generating the report.
TEST_F(ReportPaneLayoutsTest, TheReportSitsLeftOfItsListAndTheListsFirstSelectionGeneratesIt)
{
    MyDocument* document = openSampleTree();
    ASSERT_NE(document, nullptr);
    Platform::ManagedObjectContext* context = document->managedObjectContext();
    const QList<Platform::ManagedObjectRef> persons = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    const QList<Platform::ManagedObjectRef> families = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Family")));
    // persons.last() and families.last() below need a list with at least one entry.
    ASSERT_FALSE(persons.isEmpty());
    ASSERT_FALSE(families.isEmpty());
    for (const Layout& layout : {personLayout(), familyLayout()}) {
        SCOPED_TRACE(layout.name);
        // The fetch requests name no sort order, so the expectations must hold for whichever
        // record comes last. They therefore compare with this pointer and not with a particular
        // name.
        Platform::ManagedObject* subject = layout.paneName == kPersonPane ? persons.last().get() : families.last().get();
        auto* pane = pushPane<OS>(document, layout.paneName, layout.key, subject);
        ASSERT_NE(pane, nullptr);
        const QString list = layout.paneName == kPersonPane ? QStringLiteral("SharedSubView_SectionedPersonList")
                                                            : QStringLiteral("SharedSubView_SectionedFamilyList");
        // The order counts as well: the report's sub-view comes first and the list second.
        EXPECT_EQ(pane->valueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(),
                  (QStringList{QStringLiteral("PersonSelectReportFunctionPaneControllerDiagram"), list}));
        // The two layout settings are compared as plain strings; the frame checks further down
        // test what they amount to on screen.
        EXPECT_EQ(pane->classDefaultValueForKeyFromClassObject(QStringLiteral("PersonSelectReportFunctionPaneControllerDiagram_layoutGridPath")),
                  QVariant(QStringLiteral("L;0.8;V")));
        EXPECT_EQ(pane->classDefaultValueForKeyFromClassObject(list + QStringLiteral("_layoutGridPath")), QVariant(QStringLiteral("R")));

        PersonSelectReportFunctionPaneControllerDiagram* sub = pane->reportSubView();
        ASSERT_NE(sub, nullptr);
        ASSERT_NE(pane->objectList(), nullptr);
        // The pane and its sub-view have to share one report view object. With two, the checks on
        // elements and errors made through the pane could miss what the sub-view displays.
        EXPECT_EQ(pane->reportView(), sub->reportView());
        EXPECT_EQ(sub->contentView(), sub->reportViewContainerView());
        EXPECT_FALSE(sub->showHeaderTab());
        EXPECT_EQ(sub->backgroundMode(), 0);
        EXPECT_EQ(sub->valueForKey(QStringLiteral("minFrameSize")).toString(), QStringLiteral("{200, 200}"));
        // The two views have coordinate systems of their own, so both bounds are converted to the
        // pane's content view before their edges are compared.
        const QRectF report = sub->contentView()->convertRectToView(sub->contentView()->bounds(), pane->contentView());
        Platform::View* listView = pane->objectList()->contentView();
        const QRectF listFrame = listView->convertRectToView(listView->bounds(), pane->contentView());
        // The extra point lets the two views touch: a report ending at 800 beside a list starting
        // at 800 passes, as 800 < 801, while an overlap of a point or more fails.
        EXPECT_LT(report.right(), listFrame.left() + 1);
        EXPECT_GT(report.width(), listFrame.width());

        // The list's first selection, the description's subject, is generated once.
        EXPECT_EQ(pane->selectedObjectOfList(), subject);
        EXPECT_EQ(subjectOf(pane), subject);
        // The subject arrives twice, from the description and as the list's first selection. A
        // count of 2 would mean that the list's echo of the same subject generated the report
        // again.
        EXPECT_EQ(pane->generationCount(), 1);
        EXPECT_FALSE(pane->reportView()->reportElementsToDisplay().isEmpty());
        EXPECT_TRUE(pane->reportView()->errorToDisplay().isNull());
        EXPECT_EQ(pane->reportView()->reportViewDelegate(), pane);
    }
}

// Opened from the sidebar the pane is the root of its path and starts
// without a subject: it takes what the list selects first (for persons the
// tree's start person, when no person list chose one before).
TEST_F(ReportPaneLayoutsTest, ARootPaneWithoutASubjectTakesTheListsFirstChoice)
{
    const Tree tree = makeTree(QStringLiteral("Root"));
    ASSERT_NE(tree.document, nullptr);
    // Set before the pane opens, because the person list consults the start person when it makes
    // its first choice.
    ASSERT_TRUE(ContextAdditions::setStartPerson(*tree.document->managedObjectContext(), tree.dora));
    PathPaneContainerController* panes = tree.document->pathPaneContainerController();
    for (const Layout& layout : {personLayout(), familyLayout()}) {
        SCOPED_TRACE(layout.name);
        // The container is handed over as a raw pointer, so this local reference also serves to
        // read its history once the pane has made its choice.
        auto path = FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(
            FunctionPaneDescription::create(layout.paneName, tree.document->managedObjectContext()));
        panes->setFunctionPaneDescriptionContainer(path.get());
        Testing::advance(0.5);
        auto* pane = qobject_cast<OS*>(panes->currentPaneController());
        ASSERT_NE(pane, nullptr);
        // The comparison in the next line would also pass with null on both sides, so an actual
        // selection is required first.
        ASSERT_NE(pane->selectedObjectOfList(), nullptr);
        EXPECT_EQ(subjectOf(pane), pane->selectedObjectOfList());
        // Only the person list has a known first choice here, the start person. For families it is
        // enough that description and list agree on some family.
        if (layout.paneName == kPersonPane) {
            EXPECT_EQ(subjectOf(pane), tree.dora);
        }
        EXPECT_FALSE(pane->reportView()->reportElementsToDisplay().isEmpty());
        EXPECT_TRUE(path->functionPaneDescriptionsHistory().isEmpty()) << "the first choice takes no snapshot";
        // Takes the path off the controller while the local reference still holds it, then allows
        // some time before the next layout installs its own.
        panes->setFunctionPaneDescriptionContainer(nullptr);
        Testing::advance(0.2);
    }
}

// The selection change, step by step: a snapshot only when a shown report
// of another subject is replaced; nobody empties the description.
TEST_F(ReportPaneLayoutsTest, SelectionChangesStoreTheSubjectAndTakeASnapshotOnlyWhenAShownReportIsReplaced)
{
    const Tree tree = makeTree(QStringLiteral("Selection"));
    ASSERT_NE(tree.document, nullptr);
    struct Step {
        const char* name;
        // Select goes through the typed setter as a list choice would; Update hands the pane a
        // whole new description.
        enum { Select, Update } how;
        Platform::ManagedObject* object;
        // Whether the history has to grow by one entry in this step.
        bool snapshot;
        // Whether a report shows after the step. The same flag decides about the error, since the
        // view is expected to have either elements or an error.
        bool elements;
    };
    for (const Layout& layout : {personLayout(), familyLayout()}) {
        SCOPED_TRACE(layout.name);
        const bool persons = layout.paneName == kPersonPane;
        // Person* and Family* have no common type for the conditional operator. Casting one branch
        // to the base class lets the other one convert to it.
        Platform::ManagedObject* first = persons ? static_cast<Platform::ManagedObject*>(tree.anna) : tree.parents;
        Platform::ManagedObject* second = persons ? static_cast<Platform::ManagedObject*>(tree.carl) : tree.evasFamily;
        // For families the third object is the first one again. That still counts as a change,
        // because the pane shows the second one when the update step begins.
        Platform::ManagedObject* third = persons ? static_cast<Platform::ManagedObject*>(tree.dora) : tree.parents;
        auto* pane = pushPane<OS>(tree.document, layout.paneName, layout.key, first);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->selectedObjectOfList(), first) << "the description's object comes first";
        // The steps build on each other, so their order matters. For persons the subject runs
        // Anna, Carl, Carl, Dora, nobody, Anna. That makes one snapshot, for the replacement of
        // Anna by Carl, and four generations, since choosing Carl a second time adds none. Moving
        // a step changes what the following ones start from.
        const Step steps[] = {
            {"another object while a report shows", Step::Select, second, true, true},
            {"the same object again", Step::Select, second, false, true},
            {"an update in place from a description", Step::Update, third, false, true},
            {"nobody", Step::Select, nullptr, false, false},
            {"an object while the report is empty", Step::Select, first, false, true},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // History size, generation count and subject are noted before each step, so the checks
            // measure what this step alone changed and not the totals since the pane was pushed.
            const qsizetype history = pathOf(tree.document)->functionPaneDescriptionsHistory().size();
            const int generations = pane->generationCount();
            Platform::ManagedObject* before = subjectOf(pane);
            if (step.how == Step::Update) {
                FunctionPaneDescriptionRef update = descriptionFor(tree.document, layout.paneName, layout.key, step.object);
                ASSERT_TRUE(pane->canUpdateWithFunctionPaneDescription(update.get()));
                pane->updateWithFunctionPaneDescription(update.get());
                // The pane takes over the very description it was given, not a copy, hence the
                // comparison of pointers.
                EXPECT_EQ(pane->functionPaneDescription(), update.get());
            } else {
                layout.select(pane, step.object);
            }
            // The updating mark must be gone when the call returns, on both routes.
            EXPECT_FALSE(pane->isCurrentlyUpdatingFunctionPaneDescription());
            EXPECT_EQ(subjectOf(pane), step.object);
            // Selecting nobody has to remove the key from the description. subjectOf() gives null
            // for a missing key and could do the same for a stored empty value, so the key is
            // checked on its own.
            EXPECT_EQ(pane->functionPaneDescription()->localFunctionPaneAttributes().contains(layout.key), step.object != nullptr);
            EXPECT_EQ(pathOf(tree.document)->functionPaneDescriptionsHistory().size(), history + (step.snapshot ? 1 : 0));
            if (step.snapshot) {
                // Back shows the previous subject's report.
                const FunctionPaneDescriptionsSnapshot& back = pathOf(tree.document)->functionPaneDescriptionsHistory().last();
                ASSERT_FALSE(back.isEmpty());
                // A snapshot holds the descriptions of a path, and the last of them belongs to the
                // pane on top. It must still name the subject from before the step, although the
                // pane's current description already names the new one.
                EXPECT_EQ(Platform::objectFromVariant<Platform::ManagedObject>(
                              back.last()->localFunctionPaneAttributes().value(layout.key)),
                          before);
            }
            // The report is generated once per change of subject, whichever route the change took.
            // Going from Dora to nobody counts too, because the generator has to run to produce
            // its complaint.
            EXPECT_EQ(pane->generationCount(), generations + (before == step.object ? 0 : 1));
            EXPECT_EQ(!pane->reportView()->reportElementsToDisplay().isEmpty(), step.elements);
            // Without a subject the generator's complaint shows, as no search is set.
            EXPECT_EQ(pane->reportView()->errorToDisplay().isNull(), step.elements);
        }
        // The last step has selected the first object again, so the title must name that one and
        // none of the subjects shown in between.
        const QString title = pane->functionPaneDescription()->displayTitle();
        EXPECT_TRUE(title.endsWith(persons ? QStringLiteral(" Anna Berg") : tree.parents->familyName())) << title.toStdString();
    }
}

// Two questions are put to each description: whether the pane class considers it valid, and
// whether a pane already open can take it over in place. The second is the stricter one, since the
// description must also be meant for a pane of the same name.
TEST_F(ReportPaneLayoutsTest, DescriptionsAreValidAndUpdatableOnlyForALiveSubjectOfTheirOwnKindAndPane)
{
    const Tree tree = makeTree(QStringLiteral("Valid"));
    ASSERT_NE(tree.document, nullptr);
    MyDocument* document = tree.document;
    Person* gone = newPerson(document, QStringLiteral("Gone"), QStringLiteral("Away"));
    Family* goneFamily = newFamily(document, gone, nullptr, {});
    // The descriptions are made while both objects are still alive, so that after the deletion
    // they refer to records that are gone instead of lacking a subject.
    const FunctionPaneDescriptionRef gonePerson = descriptionFor(document, kPersonPane, QStringLiteral("personObject"), gone);
    const FunctionPaneDescriptionRef goneGroup = descriptionFor(document, kFamilyPane, QStringLiteral("familyObject"), goneFamily);
    // The family goes before its member, and the pending changes are processed before the cases
    // look at the descriptions.
    document->managedObjectContext()->deleteObject(goneFamily);
    document->managedObjectContext()->deleteObject(gone);
    document->managedObjectContext()->processPendingChanges();

    struct Case {
        const char* name;
        QString paneName;
        FunctionPaneDescriptionRef description;
        bool valid;
        bool updatable;
    };
    // Most rows expect the same answer to both questions. "another pane's person" separates them:
    // its description is made for the family pane but carries a live person under personObject.
    // The person pane's class finds that valid going by the attribute, while the open person pane
    // refuses it because of the pane name.
    const Case cases[] = {
        {"a live person", kPersonPane, descriptionFor(document, kPersonPane, QStringLiteral("personObject"), tree.carl), true, true},
        {"no person", kPersonPane, descriptionFor(document, kPersonPane, QString(), nullptr), false, false},
        {"a deleted person", kPersonPane, gonePerson, false, false},
        {"a family under personObject", kPersonPane, descriptionFor(document, kPersonPane, QStringLiteral("personObject"), tree.parents), false, false},
        {"another pane's person", kPersonPane, descriptionFor(document, kFamilyPane, QStringLiteral("personObject"), tree.carl), true, false},
        {"a live family", kFamilyPane, descriptionFor(document, kFamilyPane, QStringLiteral("familyObject"), tree.evasFamily), true, true},
        {"no family", kFamilyPane, descriptionFor(document, kFamilyPane, QString(), nullptr), false, false},
        {"a deleted family", kFamilyPane, goneGroup, false, false},
        {"a person under familyObject", kFamilyPane, descriptionFor(document, kFamilyPane, QStringLiteral("familyObject"), tree.anna), false, false},
    };
    for (const Layout& layout : {personLayout(), familyLayout()}) {
        SCOPED_TRACE(layout.name);
        Platform::ManagedObject* shown = layout.paneName == kPersonPane ? static_cast<Platform::ManagedObject*>(tree.anna) : tree.parents;
        auto* pane = pushPane<OS>(document, layout.paneName, layout.key, shown);
        ASSERT_NE(pane, nullptr);
        const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(layout.paneName);
        ASSERT_NE(paneClass, nullptr);
        for (const Case& c : cases) {
            // The table holds the rows of both layouts; a row is put to the pane class and open
            // pane of its own layout.
            if (c.paneName != layout.paneName) continue;
            SCOPED_TRACE(c.name);
            EXPECT_EQ(paneClass->isPaneValidForFunctionPaneDescription(c.description.get()), c.valid);
            EXPECT_EQ(pane->canUpdateWithFunctionPaneDescription(c.description.get()), c.updatable);
        }
    }
}

// Scrolled, then another person: the new report starts at the top. Back to
// the first person: the pane updates in place and its position comes back.
TEST_F(ReportPaneLayoutsTest, AnotherSubjectScrollsToTheTopAndBackRestoresThePosition)
{
    const Tree tree = makeTree(QStringLiteral("Scroll"));
    ASSERT_NE(tree.document, nullptr);
    // Pushed as the concrete layout type, so that setSelectedPerson() and selectedPerson() can be
    // called without a cast.
    auto* pane = pushPane<BasePersonSelectReportFunctionPaneController>(tree.document, kPersonPane,
                                                                        QStringLiteral("personObject"), tree.anna);
    ASSERT_NE(pane, nullptr);
    ReportView* view = pane->reportView();
    // At 400 % even a short report is taller than the pane.
    ASSERT_TRUE(pane->zoomPopupButton()->selectItemWithTag(400));
    // The item was chosen in code, so the action that a user's choice would trigger is called here
    // directly.
    pane->zoomChanged(pane->zoomPopupButton());
    Testing::advance(0.5);
    // The scroll below asks for a rectangle from 900 to 910. In a shorter view it would be out of
    // reach and the recorded position would mean nothing.
    ASSERT_GT(view->frame().height(), 1000);
    view->scrollRectToVisible(QRectF(0, 900, 10, 10));
    const QRectF scrolled = view->visibleRect();
    // Unless the view has really moved, a restored position could not be told from the top.
    ASSERT_GT(scrolled.top(), 100);
    // Scrolling alone has to record the position in the current description. The snapshot taken at
    // the next selection carries it along, and that is what going back restores.
    EXPECT_EQ(pane->functionPaneDescription()->localFunctionPaneAttributes().value(B::LastVisibleRectAttribute).toRectF(), scrolled);

    pane->setSelectedPerson(tree.carl);
    // The call only marks the scroll as due; it happens with the next relayout. The mark is
    // therefore checked before the event loop gets time, and the position after it.
    EXPECT_TRUE(view->willScrollToTopAfterNextRelayout());
    Testing::advance(0.5);
    EXPECT_EQ(view->visibleRect().top(), 0);

    pathOf(tree.document)->goBackInHistory();
    Testing::advance(0.5);
    // The same pane object must still be there, which is also why the view pointer fetched at the
    // start can be used further on.
    ASSERT_EQ(tree.document->pathPaneContainerController()->currentPaneController(), pane) << "updated in place";
    EXPECT_EQ(pane->selectedPerson(), tree.anna);
    EXPECT_EQ(view->visibleRect().top(), scrolled.top()) << "a restored position wins over the top";

    // A position restored for the subject already shown comes back as well.
    view->scrollToTop();
    Testing::advance(0.2);
    // A new description for the person already shown, differing in the stored position. The
    // subject does not change, so the position has to be restored without relying on a new report
    // being generated.
    FunctionPaneDescriptionRef same = descriptionFor(tree.document, kPersonPane, QStringLiteral("personObject"), tree.anna);
    same->setLocalFunctionPaneAttribute(B::LastVisibleRectAttribute, scrolled);
    pane->updateWithFunctionPaneDescription(same.get());
    Testing::advance(0.5);
    EXPECT_EQ(view->visibleRect().top(), scrolled.top());
}

// From left to right the right side reads: options, search field, (a
// 16-point spacer for families), large list button.
TEST_F(ReportPaneLayoutsTest, TheRightSideOfTheBarReadsOptionsSearchFieldAndLargeListButton)
{
    const Tree tree = makeTree(QStringLiteral("Bar"));
    ASSERT_NE(tree.document, nullptr);
    struct Case {
        Layout layout;
        Platform::ManagedObject* subject;
        // Whether a spacer stands between the search field and the large list button.
        bool spacer;
    };
    const Case cases[] = {
        {personLayout(), tree.anna, false},
        {familyLayout(), tree.parents, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        auto* pane = pushPane<OS>(tree.document, c.layout.paneName, c.layout.key, c.subject);
        ASSERT_NE(pane, nullptr);
        ButtonBar* bar = tree.document->pathPaneContainerController()->bottomButtonBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(pane->optionsButton(), nullptr);
        ASSERT_NE(pane->searchField(), nullptr);
        ASSERT_NE(pane->largeListButton(), nullptr);
        EXPECT_EQ(pane->searchField()->width(), 140);
        const QList<Platform::View*> right = bar->rightViews();
        const qsizetype options = right.indexOf(pane->optionsButton());
        // The bar does not hold the search field itself but the view around it, so the position of
        // the field's parent is looked up.
        const qsizetype search = right.indexOf(static_cast<Platform::View*>(pane->searchField()->parentWidget()));
        const qsizetype large = right.indexOf(pane->largeListButton());
        // indexOf() gives -1 for a missing view. Without this check a missing options button and a
        // search field at index 0 would pass the next line, as 0 equals -1 + 1.
        ASSERT_GE(options, 0);
        EXPECT_EQ(search, options + 1);
        // With the options button at index 0 the search field is at 1. The large list button then
        // follows at 2 for persons and at 3 for families, where the spacer takes index 2.
        EXPECT_EQ(large, search + (c.spacer ? 2 : 1));
        if (c.spacer) {
            EXPECT_EQ(right.at(search + 1)->frame().width(), 16);
        }
        // The order in the list does not tell in which direction the bar lays out its right side.
        // Mapping each widget's origin into the bar checks the order as seen on screen.
        auto xInBar = [bar](QWidget* widget) { return widget->mapTo(bar, QPoint(0, 0)).x(); };
        EXPECT_LT(xInBar(pane->optionsButton()), xInBar(pane->searchField()));
        EXPECT_LT(xInBar(pane->searchField()), xInBar(pane->largeListButton()));
        // The search field filters the list.
        EXPECT_EQ(pane->objectList()->externalProvidedSearchField(), pane->searchField());
        // The report commands stand at the centre, the zoom at the left.
        EXPECT_TRUE(bar->centerViews().contains(pane->editButton()));
        EXPECT_TRUE(bar->leftViews().contains(pane->zoomPopupButton()));
    }
}

// Handoff names the subject by an ID of this document's store, and only a
// live object of the layout's kind is taken.
TEST_F(ReportPaneLayoutsTest, HandoffIsTakenOnlyForALiveObjectOfTheLayoutsKindInThisTree)
{
    const Tree tree = makeTree(QStringLiteral("Handoff"));
    // A second document with a store of its own, whose objects are live and of the right kind but
    // belong to another tree.
    MyDocument* other = openTree(QStringLiteral("Other"), {});
    ASSERT_NE(tree.document, nullptr);
    ASSERT_NE(other, nullptr);
    MyDocument* document = tree.document;
    Person* stranger = newPerson(other, QStringLiteral("Sven"), QStringLiteral("Fremd"));
    Family* strangers = newFamily(other, stranger, nullptr, {});
    Person* gone = newPerson(document, QStringLiteral("Gone"), QStringLiteral("Away"));
    Family* goneFamily = newFamily(document, gone, nullptr, {});
    other->managedObjectContext()->processPendingChanges();
    document->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(document->managedObjectContext()->save()) << "stored records, whose IDs outlive them";
    // The IDs are taken as strings between saving and deleting: after the save they name stored
    // records, and once the objects are deleted the cases need nothing but the text.
    const QString goneID = gone->objectIDString();
    const QString goneFamilyID = goneFamily->objectIDString();
    document->managedObjectContext()->deleteObject(goneFamily);
    document->managedObjectContext()->deleteObject(gone);
    document->managedObjectContext()->processPendingChanges();

    // Builds Handoff information with a single entry. The key is a parameter, so that a case can
    // put a good ID under the wrong key.
    auto info = [](const char* key, const QString& id) { return QVariantMap{{QLatin1String(key), id}}; };
    const QString carlID = tree.carl->objectIDString();
    const QString evasID = tree.evasFamily->objectIDString();
    struct Case {
        const char* name;
        QString paneName;
        QVariantMap info;
        // Whether the information is accepted. If it is not, the selection must stay as it was.
        bool taken;
    };
    // One row per layout is accepted, and the others each spoil one thing: the tree, the kind of
    // object, the key, the record's existence or the ID itself. The malformed ID keeps the first
    // half of Carl's, so it begins like a good one and a look at the beginning alone would not
    // reveal it.
    const Case cases[] = {
        {"a person of this tree", kPersonPane, info("personID", carlID), true},
        {"a person of another tree", kPersonPane, info("personID", stranger->objectIDString()), false},
        {"a family of this tree as a person", kPersonPane, info("personID", evasID), false},
        {"a person under familyID", kPersonPane, info("familyID", carlID), false},
        {"a person deleted from this tree", kPersonPane, info("personID", goneID), false},
        {"a malformed ID", kPersonPane, info("personID", carlID.left(carlID.size() / 2) + QStringLiteral("??")), false},
        {"an empty ID", kPersonPane, info("personID", QString()), false},
        {"no ID", kPersonPane, QVariantMap(), false},
        {"a family of this tree", kFamilyPane, info("familyID", evasID), true},
        {"a family of another tree", kFamilyPane, info("familyID", strangers->objectIDString()), false},
        {"a person of this tree as a family", kFamilyPane, info("familyID", carlID), false},
        {"a family deleted from this tree", kFamilyPane, info("familyID", goneFamilyID), false},
        {"no family ID", kFamilyPane, QVariantMap(), false},
    };

    auto* personPane = pushPane<BasePersonSelectReportFunctionPaneController>(document, kPersonPane,
                                                                              QStringLiteral("personObject"), tree.anna);
    ASSERT_NE(personPane, nullptr);
    // What the pane hands off has the same form that the accepted rows use: one entry with the
    // object's ID string under the layout's key.
    EXPECT_EQ(personPane->handoffUserInformation(), info("personID", tree.anna->objectIDString()));
    for (const Case& c : cases) {
        if (c.paneName != kPersonPane) continue;
        SCOPED_TRACE(c.name);
        const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(c.paneName);
        ASSERT_NE(paneClass, nullptr);
        EXPECT_TRUE(paneClass->supportsHandoff());
        EXPECT_EQ(paneClass->canUpdateWithHandoffUserInformation(c.info, document), c.taken);
        // Without a document there is no store to resolve the ID in, so even the row that is
        // otherwise accepted has to be refused.
        EXPECT_FALSE(paneClass->canUpdateWithHandoffUserInformation(c.info, nullptr));
        // Starts every row from Anna. Otherwise Carl, chosen by the accepted first row, would
        // still be selected in the rows that expect Anna to remain.
        personPane->setSelectedPerson(tree.anna);
        // Called for refused information as well, because the update itself must leave the
        // selection alone and may not count on the caller having asked
        // canUpdateWithHandoffUserInformation() first.
        personPane->updateWithHandoffUserInformation(c.info);
        EXPECT_EQ(personPane->selectedPerson(), c.taken ? tree.carl : tree.anna);
    }

    auto* familyPane = pushPane<BaseFamilySelectReportFunctionPaneController>(document, kFamilyPane,
                                                                              QStringLiteral("familyObject"), tree.parents);
    ASSERT_NE(familyPane, nullptr);
    EXPECT_EQ(familyPane->handoffUserInformation(), info("familyID", tree.parents->objectIDString()));
    // The same procedure for families, with the parents as the starting point and Eva's family as
    // the one accepted.
    for (const Case& c : cases) {
        if (c.paneName != kFamilyPane) continue;
        SCOPED_TRACE(c.name);
        const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(c.paneName);
        ASSERT_NE(paneClass, nullptr);
        EXPECT_TRUE(paneClass->supportsHandoff());
        EXPECT_EQ(paneClass->canUpdateWithHandoffUserInformation(c.info, document), c.taken);
        EXPECT_FALSE(paneClass->canUpdateWithHandoffUserInformation(c.info, nullptr));
        familyPane->setSelectedFamily(tree.parents);
        familyPane->updateWithHandoffUserInformation(c.info);
        EXPECT_EQ(familyPane->selectedFamily(), c.taken ? tree.evasFamily : tree.parents);
    }
    // Nobody chosen: nothing to hand off.
    familyPane->setSelectedFamily(nullptr);
    // An empty map is expected here and not an entry with an empty ID.
    EXPECT_TRUE(familyPane->handoffUserInformation().isEmpty());
}

// A search the list finds nobody for shows the pane's text as the badge
// instead of a report; finding somebody or clearing it brings it back.
TEST_F(ReportPaneLayoutsTest, ASearchThatFindsNobodyShowsThePanesTextAsTheBadge)
{
    const Tree tree = makeTree(QStringLiteral("Search"));
    ASSERT_NE(tree.document, nullptr);
    struct Case {
        Layout layout;
        Platform::ManagedObject* subject;
        Platform::ManagedObject* other;
        const char* textKey;
        // Text that has to match somebody in the tree built by makeTree(); a change to the names
        // there may call for another text here.
        const char* findsSomebody;
    };
    const Case cases[] = {
        {personLayout(), tree.anna, tree.carl, "_BasePersonSelectReportFunctionPaneController_NoPersonForSearchFound", "lind"},
        {familyLayout(), tree.parents, tree.evasFamily, "_BaseFamilySelectReportFunctionPaneController_NoFamilyForSearchFound", "zahn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        auto* pane = pushPane<OS>(tree.document, c.layout.paneName, c.layout.key, c.subject);
        ASSERT_NE(pane, nullptr);
        ReportView* view = pane->reportView();
        Platform::TextField* field = pane->searchField();
        ASSERT_NE(field, nullptr);
        const QString nothingFound = Platform::localizedString(QLatin1String(c.textKey), B::StringsTable);
        // The keys begin with an underscore. A result that still does would be the key itself, and
        // the comparisons below would then pass without any translated text.
        ASSERT_FALSE(nothingFound.startsWith(QLatin1Char('_')));
        EXPECT_TRUE(pane->errorStringForReportView(view).isEmpty()) << "an empty field has no text";

        // The field gets the focus before the keys are sent, and the list is then given time to
        // apply the search.
        field->setFocus();
        Testing::typeText(field, QStringLiteral("Zebedee"));
        Testing::advance(0.5);
        EXPECT_EQ(pane->errorStringForReportView(view), nothingFound);
        EXPECT_TRUE(pane->searchFindsNobody());
        // The subject stays in the description although no report is shown, so a failed search
        // does not cost the user the choice made before it.
        EXPECT_EQ(subjectOf(pane), c.subject) << "the list keeps its selection";
        EXPECT_TRUE(view->reportElementsToDisplay().isEmpty());
        EXPECT_FALSE(pane->shareSheetPopupButton()->isEnabled()) << "nothing to share";
        // The domain tells the pane's own search text from an error reported by the generator.
        EXPECT_EQ(view->errorToDisplay().domain(), OS::ErrorDomain);
        EXPECT_EQ(view->errorToDisplay().localizedDescription(), nothingFound);
        EXPECT_FALSE(view->errorBadgeRect().isNull()) << "the badge is drawn";

        // A setting that regenerates keeps the text while the search stands.
        pane->setValueForKey(true, QStringLiteral("useTextualStyle"));
        // The changed setting makes the pane generate again; the new result must not push the
        // search text aside while the field still holds "Zebedee".
        EXPECT_EQ(view->errorToDisplay().localizedDescription(), nothingFound);
        // Another subject chosen while no report shows: no snapshot, still the text.
        const qsizetype history = pathOf(tree.document)->functionPaneDescriptionsHistory().size();
        // With a report on display this selection would add a snapshot. Here the view holds just
        // the search text, so there is no earlier report to go back to and the history keeps its
        // size.
        c.layout.select(pane, c.other);
        EXPECT_EQ(subjectOf(pane), c.other);
        EXPECT_EQ(pathOf(tree.document)->functionPaneDescriptionsHistory().size(), history);
        EXPECT_EQ(view->errorToDisplay().localizedDescription(), nothingFound);

        // A search that finds somebody shows no badge of its own.
        field->selectAll();
        // Typing over the selected text replaces "Zebedee" instead of adding to it.
        Testing::typeText(field, QString::fromLatin1(c.findsSomebody));
        Testing::advance(0.5);
        EXPECT_FALSE(pane->searchFindsNobody());
        EXPECT_TRUE(view->errorToDisplay().isNull());
        // Which subject the filtered list settles on is left open here; what counts is that some
        // report is back.
        EXPECT_FALSE(view->reportElementsToDisplay().isEmpty());

        // Cleared, the list selects a subject again and the report returns.
        field->selectAll();
        // With the whole text selected, a single Backspace empties the field.
        Testing::pressKey(field, Qt::Key_Backspace);
        Testing::advance(0.5);
        // The subject is the one chosen during the failed search, not the one the pane was pushed
        // with.
        EXPECT_EQ(subjectOf(pane), c.other);
        EXPECT_TRUE(view->errorToDisplay().isNull());
        EXPECT_FALSE(view->reportElementsToDisplay().isEmpty());
        EXPECT_TRUE(view->errorBadgeRect().isNull());
    }
}

// The large list chooses the subject through the list (with a snapshot);
// the list's edit button opens the subject's edit pane.
TEST_F(ReportPaneLayoutsTest, TheLargeListChoosesTheSubjectAndTheListsEditButtonOpensItsEditPane)
{
    const Tree tree = makeTree(QStringLiteral("Lists"));
    ASSERT_NE(tree.document, nullptr);
    auto* persons = pushPane<BasePersonSelectReportFunctionPaneController>(tree.document, kPersonPane,
                                                                           QStringLiteral("personObject"), tree.anna);
    ASSERT_NE(persons, nullptr);
    // The pane's answer as the large list's delegate, asked without a list. The hidden add button
    // further down shows its effect.
    EXPECT_FALSE(persons->largePersonsListWidgetShouldDisplayEditControls(nullptr));
    // The bar's button opens the list without edit controls, the pane as its delegate.
    persons->openLargePersonsListWidget(persons->largeListButton());
    Testing::advance(0.5);
    // The list is reached as the topmost floating widget, so it needs the time allowed above to
    // open.
    auto* personsList = qobject_cast<LargePersonsListWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(personsList, nullptr);
    EXPECT_EQ(personsList->largePersonsListWidgetDelegate(), persons);
    // The button exists and is merely hidden, so isHidden() can be asked only after this check.
    ASSERT_NE(personsList->addPersonButton(), nullptr);
    EXPECT_TRUE(personsList->addPersonButton()->isHidden());
    qsizetype history = pathOf(tree.document)->functionPaneDescriptionsHistory().size();
    // Calls the delegate method that reports a choice, in place of a click on a row of the large
    // list.
    persons->largePersonsListWidget(personsList, tree.dora);
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Testing::advance(0.5);
    // Read from the pane's own list, which shows that the choice went through it and did not just
    // change the description. Anna's report was on display, hence the one additional snapshot.
    EXPECT_EQ(persons->sectionedPersonList()->selectedPerson(), tree.dora);
    EXPECT_EQ(pathOf(tree.document)->functionPaneDescriptionsHistory().size(), history + 1);

    const qsizetype panes = pathOf(tree.document)->functionPaneDescriptions().size();
    // An empty variant stands for no person, and the path must not gain a pane from it.
    persons->personListDidClickEditButtonForPerson(QVariant());
    EXPECT_EQ(pathOf(tree.document)->functionPaneDescriptions().size(), panes);
    // Carl is edited while Dora is selected, so the pane has to use the person passed by the
    // button and not its own selection.
    persons->personListDidClickEditButtonForPerson(Platform::toVariant(tree.carl));
    Testing::advance(0.5);
    // The count here is of panes in the current path, not of snapshots in its history: editing
    // adds a pane on top of the report.
    ASSERT_EQ(pathOf(tree.document)->functionPaneDescriptions().size(), panes + 1);
    EXPECT_EQ(Platform::objectFromVariant<Person>(
                  pathOf(tree.document)->functionPaneDescriptions().last()->localFunctionPaneAttributes().value(QStringLiteral("personObject"))),
              tree.carl);

    auto* families = pushPane<BaseFamilySelectReportFunctionPaneController>(tree.document, kFamilyPane,
                                                                            QStringLiteral("familyObject"), tree.parents);
    ASSERT_NE(families, nullptr);
    // The family list is opened without a sender, where the person list was given its button; both
    // have to work.
    families->openLargeFamiliesListWidget(nullptr);
    Testing::advance(0.5);
    auto* familiesList = qobject_cast<LargeFamiliesListWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(familiesList, nullptr);
    EXPECT_EQ(familiesList->largeFamiliesListWidgetDelegate(), families);
    history = pathOf(tree.document)->functionPaneDescriptionsHistory().size();
    families->largeFamiliesListWidget(familiesList, tree.evasFamily);
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Testing::advance(0.5);
    EXPECT_EQ(families->familyList()->selectedFamily(), tree.evasFamily);
    EXPECT_EQ(pathOf(tree.document)->functionPaneDescriptionsHistory().size(), history + 1);
    const qsizetype familyPanes = pathOf(tree.document)->functionPaneDescriptions().size();
    // As with the persons, the family passed along differs from the selected one, which by now is
    // Eva's.
    families->familyListDidClickEditButtonForFamily(Platform::toVariant(tree.parents));
    Testing::advance(0.5);
    ASSERT_EQ(pathOf(tree.document)->functionPaneDescriptions().size(), familyPanes + 1);
    EXPECT_EQ(Platform::objectFromVariant<Family>(
                  pathOf(tree.document)->functionPaneDescriptions().last()->localFunctionPaneAttributes().value(QStringLiteral("familyObject"))),
              tree.parents);
}

// The full-size layout: the container is the content (no outer scroll view),
// one generation when added, Handoff empty and always taken.
TEST_F(ReportPaneLayoutsTest, AFullsizeReportFillsThePaneGeneratesOnceAndHandsOffNothing)
{
    const Tree tree = makeTree(QStringLiteral("Fullsize"));
    ASSERT_NE(tree.document, nullptr);
    // Has to happen before the pane is pushed, because the pane's generator asks for the start
    // person while the report is being configured.
    ContextAdditions::setStartPerson(*tree.document->managedObjectContext(), tree.anna);
    // No attribute key and no subject are given, since this layout has no list and chooses
    // nothing.
    auto* pane = pushPane<BaseFullsizeReportFunctionPaneController>(tree.document, kFullsizePane);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->outerScrollViewForPane());
    ASSERT_NE(pane->reportViewContainerView(), nullptr);
    EXPECT_EQ(pane->contentView(), pane->reportViewContainerView());
    EXPECT_EQ(pane->reportView(), pane->reportViewContainerView()->reportView());
    // Adding the pane must generate the report once, with no selection there to set it off.
    EXPECT_EQ(pane->generationCount(), 1);
    EXPECT_FALSE(pane->reportView()->reportElementsToDisplay().isEmpty());
    EXPECT_EQ(pane->reportView()->reportViewDelegate(), pane);

    const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(kFullsizePane);
    ASSERT_NE(paneClass, nullptr);
    EXPECT_TRUE(paneClass->supportsHandoff());
    EXPECT_TRUE(pane->handoffUserInformation().isEmpty());
    for (const QVariantMap& info : {QVariantMap(), QVariantMap{{QStringLiteral("personID"), QStringLiteral("nonsense")}}})
        EXPECT_TRUE(paneClass->canUpdateWithHandoffUserInformation(info, tree.document));
    // Even a valid ID of a person in this tree has no effect: the start person's report stays and
    // the generation count remains 1.
    pane->updateWithHandoffUserInformation(QVariantMap{{QStringLiteral("personID"), tree.carl->objectIDString()}});
    EXPECT_EQ(pane->generationCount(), 1) << "nothing to choose, nothing regenerated";
}

#include "ReportPaneLayoutsTest.moc"
