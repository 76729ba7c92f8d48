/*
 * Drives a report pane inside a document opened on the sample tree and checks how settings, bar
 * buttons, saving, PDF output and scrolling act on the report view. The fixture registers the
 * report classes and a pane subclass, clears that pane's stored settings, and opens the tree; the
 * pane is then pushed by its registered name and given time to generate its first report. The
 * tests change settings by key or through the controls and compare the view, its page renderer and
 * the generation count before and after. One process-wide flag decides whether the generator gets
 * a person, so it has to be set before the generation it should affect.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"
#include "Classes/FunctionPanes/Reports/ReportView.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/SavedReport.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Media/PdfDocument.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TextField.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace BaseReportFunctionPaneControllerTestFile {

using B = BaseReportFunctionPaneController;

// Whether the test pane gives its generator a person (without one the
// generator answers an error and no elements).
bool& panesChoosePerson()
{
    // One flag serves the whole process and is returned by reference, so a test assigns through
    // the call. Panes read it while configuring the generator, so a change shows at the next
    // rebuild and not in the report already on screen.
    static bool choose = true;
    return choose;
}

// A report pane as a layout subclass makes one: a container with the report
// view as content, a person report about a person of the tree chosen here,
// and the first regeneration once the pane is added.
class TestReportPane : public BaseReportFunctionPaneController {
    Q_OBJECT
public:
    explicit TestReportPane(FunctionPaneDescription* description, QObject* parent = nullptr)
        : BaseReportFunctionPaneController(description, parent)
    {
        // Called in this constructor's body because the object is a TestReportPane by then; the
        // same virtual call from the base constructor would not reach the override below.
        createContentView();
    }

    // The save test expects this text as the name the sheet proposes, so both have to change
    // together.
    static QString displayNameWithDescription(FunctionPaneDescription*) { return QStringLiteral("Test Report"); }

    const ReportGeneratorClass* reportGeneratorClass() const override
    {
        // The generator class is looked up by its name at run time, so the compiler does not
        // notice when the class is renamed.
        return BaseReportGenerator::generatorClassNamed(QStringLiteral("PersonReportGenerator"));
    }
    void createContentView() override
    {
        container_ = new ReportViewContainerView(QRectF(0, 0, 700, 500));
        setContentView(container_);
    }
    // Answers nullptr before the container is made and after it has been deleted, since the
    // guarded pointer clears itself.
    ReportView* reportView() const override { return container_ ? container_->reportView() : nullptr; }
    BaseReportGenerator* configuredReportGenerator() override
    {
        // The base class configures the generator from the settings first, then the person is put
        // on top. Passing nullptr explicitly, instead of skipping the call, also removes a person
        // left from an earlier pass if the same generator comes back.
        BaseReportGenerator* generator = BaseReportFunctionPaneController::configuredReportGenerator();
        if (generator) generator->setPerson(panesChoosePerson() ? chosenPerson() : nullptr);
        return generator;
    }
    void pathPaneContainerControllerDidFinishAddingPane() override
    {
        // The base class finishes its own work before the rebuild starts. This rebuild is what
        // gives a freshly pushed pane its first report, so a test that wants a pane without a
        // person must clear the flag before pushing it.
        BaseReportFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
        startRebuild();
    }

    // The person of the sample tree with the longest report: the one with most events.
    Person* chosenPerson()
    {
        // The first choice is kept, so later regenerations report on the same person and their
        // elements stay comparable. If the tree has no person, nothing is cached and the next call
        // searches again.
        if (person_) return person_.get();
        Platform::ManagedObjectContext* context = functionPaneDescription()->managedObjectContext();
        // Starting at -1 lets a person with no events win when nobody has more. The comparison
        // below is strict, so the first of several equals stays: with event counts 0, 4, 4 and 2
        // the second person is chosen.
        int best = -1;
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")))) {
            auto* person = dynamic_cast<Person*>(object.get());
            if (!person) continue;
            const int events = int(person->valueForKey(QStringLiteral("events")).toList().size());
            // The comma joins both assignments into the one statement the condition governs; as
            // two statements without braces, the person would be replaced on every pass.
            if (events > best) best = events, person_ = Platform::Ref<Person>(person);
        }
        return person_.get();
    }

private:
    // Watches the container without owning it, which is why reportView tests it before use.
    QPointer<ReportViewContainerView> container_;
    Platform::Ref<Person> person_;
};

// This name ties three things together: the class registration, the description pushPane creates,
// and the prefix of the stored settings that SetUp removes.
const QString kPane = QStringLiteral("TestReportPane");

// A picture as the popovers store one.
QByteArray smallPNG()
{
    // The unequal sides let the watermark case recognise this picture by its size, 4 by 3, and
    // notice swapped dimensions.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// SetUp removes the stored value of each key listed here. A setting that a test writes belongs in
// this list, or its value could reach a later test that expects the default.
QStringList allSettingKeys()
{
    return {B::ZoomKey, B::StyleIdentifierKey, B::StyleFontScalingKey, B::LocalizationIdentifierKey, B::ReformatDatesKey,
            B::IncludeCitationsKey, B::PageBorderKey, B::PageBorderColorKey, B::TopOrnamentIdentifierKey,
            B::BottomOrnamentIdentifierKey, B::TopOrnamentOpacityKey, B::BottomOrnamentOpacityKey, B::WatermarkDataKey,
            B::WatermarkOpacityKey, B::WatermarkSizeKey, B::WatermarkPositionKey, B::PageNumberEnabledKey,
            B::PageNumberOpacityKey, B::PageNumberAlignmentKey, B::UseSeparatePagesKey, QStringLiteral("useTextualStyle")};
}

class BaseReportFunctionPaneControllerTest : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        // The styles, generators and panes are asked for by name later on, so they have to be
        // registered before a document makes a pane.
        registerAllClasses();
        registerOrvantaCoreReportsClasses();
        registerClassesReportsClasses();
        // Registered under the same name the descriptions carry, which is how pushing a
        // description ends in a TestReportPane. The last argument names the superclass.
        registry.registerClass<BaseFunctionPaneControllerClassOf<TestReportPane>>(kPane, QStringLiteral("BaseReportFunctionPaneController"));
    }

    void SetUp() override
    {
        // The base fixture goes first because the controller used on the next line comes from it.
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // A panel or alert that no test announced beforehand becomes a test failure with its
        // description.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // Overlay scrollers take no room from the content, so visible rectangles and layout widths
        // do not depend on the scroller preference of the machine. TearDown removes the override,
        // which is static and would otherwise outlast the test.
        ReportView::setPreferredScrollerStyleForTesting(Platform::ScrollerStyle::Overlay);
        // Settings are stored under the pane's name, an underscore and the key. They are removed
        // before a pane exists, so the first pane of a test starts from the defaults.
        for (const QString& key : allSettingKeys())
            Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kPane + QLatin1Char('_') + key);
        panesChoosePerson() = true;
    }

    void TearDown() override
    {
        ReportView::setPreferredScrollerStyleForTesting(std::nullopt);
        TreeDocumentFixture::TearDown();
    }

    // The sample tree as the application installs it for a new user.
    MyDocument* openSampleTree()
    {
        // The path is taken relative to the test program, not to the working directory: a program
        // in /build/bin looks in /build/share/orvanta. It has to be set before the copy is
        // requested.
        controller->setSampleTreeResourcePath(
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/Sample Tree.qvzpkg")));
        controller->copySampleTreeIfNecessary();
        // The installed copy has a localized name, so the expected path is built from the same
        // localized string and holds in any language.
        const QString copy = QDir(DatabasesManager::sharedDatabasesManager()->localDatabasesURL())
                                 .filePath(Platform::localizedString(QStringLiteral("_MyDocumentController_SampleTreeName")) +
                                           QStringLiteral(".qvzpkg"));
        // An EXPECT is needed here because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one. The package is a directory, hence isDir.
        EXPECT_TRUE(QFileInfo(copy).isDir()) << "the sample tree was not installed";
        return open(copy);
    }

    TestReportPane* pushPane(MyDocument* document)
    {
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(kPane, document->managedObjectContext());
        document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        // Lets work that was put off while adding the pane run before the pane is handed to the
        // test.
        Testing::advance(0.5);
        // The cast gives nullptr when the current pane is of another class, so callers assert on
        // the result before using it.
        return qobject_cast<TestReportPane*>(document->pathPaneContainerController()->currentPaneController());
    }

    TestReportPane* openPane()
    {
        // The document is kept in the fixture as well, because savedReports and the page setup
        // tests reach it there; they need a successful openPane first.
        document_ = openSampleTree();
        if (!document_) return nullptr;
        return pushPane(document_);
    }

    QList<Platform::ManagedObjectRef> savedReports() const
    {
        return document_->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("SavedReport")));
    }

    // Borrowed: this class neither creates the document directly nor deletes it.
    MyDocument* document_ = nullptr;
};

} // namespace BaseReportFunctionPaneControllerTestFile

using namespace BaseReportFunctionPaneControllerTestFile;

// A pane opened for the first time: 100 %, the light style, the default
// language, citations on, one continuous page and no page numbers.
TEST_F(BaseReportFunctionPaneControllerTest, ANewPaneShowsTheDefaults)
{
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    ReportView* view = pane->reportView();
    // The setting and the pop-up tags are percentages while the view takes a factor, so 100
    // corresponds to 1.0.
    EXPECT_EQ(pane->valueForKey(B::ZoomKey).toInt(), 100);
    EXPECT_EQ(view->zoomFactor(), 1.0f);
    ASSERT_NE(pane->zoomPopupButton(), nullptr);
    EXPECT_EQ(pane->zoomPopupButton()->selectedTag(), 100);
    ASSERT_NE(view->style(), nullptr);
    EXPECT_EQ(view->style()->identifier(), QStringLiteral("BaseReportGeneratorLightStyle"));
    EXPECT_EQ(pane->reportGenerator()->localizationIdentifier(), LocalizationManager::defaultLocalizationIdentifier());
    EXPECT_TRUE(pane->reportGenerator()->includeCitations());
    EXPECT_FALSE(view->showSeperatePagesAccordingToPrintInfo());
    ASSERT_NE(view->reportController()->pageBackgroundRenderer(), nullptr);
    EXPECT_FALSE(view->reportController()->pageBackgroundRenderer()->showPageNumber());
    EXPECT_EQ(view->reportController()->pageBackgroundRenderer()->watermarkPosition(), 5);
    // Floats are single precision.
    EXPECT_EQ(pane->valueForKey(B::WatermarkOpacityKey).typeId(), QMetaType::Float);
    // The setter takes the double 0.3 and stores a float. Comparing with 0.3f is therefore exact,
    // whereas the double 0.3 would differ from the stored value after about eight digits.
    pane->setFloatSetting(B::TopOrnamentOpacityKey, 0.3);
    EXPECT_EQ(pane->valueForKey(B::TopOrnamentOpacityKey).toFloat(), 0.3f);
    EXPECT_EQ(view->reportViewDelegate(), pane);
    EXPECT_EQ(view->reportController()->reportControllerDelegate(), pane);
}

// The renderer-only keys re-apply the page background without generating
// again; every other setting generates the report again, once.
TEST_F(BaseReportFunctionPaneControllerTest, RendererOnlyKeysAvoidARegeneration)
{
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Testing::advance(0.5);
    // The checks below go through this one pointer, so they also rely on the view keeping the same
    // renderer object while settings change and reports are generated again.
    ReportPageBackgroundRenderer* renderer = pane->reportView()->reportController()->pageBackgroundRenderer();
    ASSERT_NE(renderer, nullptr);
    struct Case {
        QString key;
        QVariant value;
        // The expected increase of the generation count for this one change, not a running total.
        int generations;
        std::function<bool()> applied;
    };
    // The cases run in this order on one pane and their settings add up, so separate pages stay on
    // for the cases after that one. The tolerances absorb single precision: 0.4f read as a double
    // is about 0.400000006, well within 1e-6 of 0.4. The two cases whose check just returns true
    // are judged by their generation count alone.
    const QList<Case> cases = {
        {B::PageBorderKey, 3, 0, [&] { return renderer->pageBorder() == 3; }},
        {B::PageBorderColorKey, VLDrawing_ColorsHelper::stringFromPlattformColor(QColor(20, 40, 60)), 0,
         [&] { return renderer->pageBorderColor().rgb() == QColor(20, 40, 60).rgb(); }},
        {B::TopOrnamentIdentifierKey, QStringLiteral("flourish"), 0, [&] { return renderer->topOrnamentIdentifier() == QLatin1String("flourish"); }},
        {B::BottomOrnamentOpacityKey, 0.75f, 0, [&] { return std::abs(renderer->bottomOrnamentOpacity() - 0.75) < 1e-6; }},
        {B::WatermarkDataKey, smallPNG(), 0, [&] { return renderer->watermarkImage().size() == QSize(4, 3); }},
        {B::UseSeparatePagesKey, true, 0, [&] { return pane->reportView()->showSeperatePagesAccordingToPrintInfo(); }},
        {B::WatermarkOpacityKey, 0.4f, 1, [&] { return std::abs(renderer->watermarkOpacity() - 0.4) < 1e-6; }},
        {B::WatermarkSizeKey, 0.7f, 1, [&] { return std::abs(renderer->watermarkSize() - 0.7) < 1e-6; }},
        {B::WatermarkPositionKey, 2, 1, [&] { return renderer->watermarkPosition() == 2; }},
        {B::PageNumberEnabledKey, true, 1, [&] { return renderer->showPageNumber(); }},
        {B::StyleIdentifierKey, QStringLiteral("BaseReportGeneratorClassicStyle"), 1,
         [&] { return pane->reportView()->style()->identifier() == QLatin1String("BaseReportGeneratorClassicStyle"); }},
        {B::LocalizationIdentifierKey, QStringLiteral("de"), 1, [&] { return pane->reportGenerator()->localizationIdentifier() == QLatin1String("de"); }},
        {QStringLiteral("useTextualStyle"), false, 1, [] { return true; }},
        {B::ZoomKey, 150, 0, [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Read anew for each case, so earlier regenerations do not count. No time passes between
        // the change and the check, which means a regeneration has to be counted before
        // setValueForKey returns.
        const int before = pane->generationCount();
        pane->setValueForKey(c.value, c.key);
        EXPECT_EQ(pane->generationCount() - before, c.generations);
        EXPECT_TRUE(c.applied());
    }
}

TEST_F(BaseReportFunctionPaneControllerTest, SwitchingThePageModeRelaysTheSameElementsOut)
{
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Testing::advance(0.5);
    ReportView* view = pane->reportView();
    ASSERT_EQ(view->reportController()->pageCount(), 1);
    // The address of the first element serves as its identity: a relayout keeps the element, a
    // regeneration would put a new one in its place.
    const ReportBaseElement* first = view->reportElementsToDisplay().first().get();
    pane->setValueForKey(true, B::UseSeparatePagesKey);
    Testing::advance(0.5);
    EXPECT_EQ(view->reportElementsToDisplay().first().get(), first) << "no new elements";
    // With separate pages on, page size comes from the document's print info; without them the
    // report is one continuous page, as the counts before and after show.
    EXPECT_EQ(view->reportController()->pageFormatOfPage(0).pageSize(), document_->printInfo().paperSize());
    pane->setValueForKey(false, B::UseSeparatePagesKey);
    Testing::advance(0.5);
    EXPECT_EQ(view->reportController()->pageCount(), 1);
}

TEST_F(BaseReportFunctionPaneControllerTest, AStyleNoOneKnowsShowsTheLightStyleAndKeepsTheSetting)
{
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    // The unknown name falls back to the light style for display alone. The stored setting keeps
    // the name, so it is not lost if that style is available later.
    pane->setValueForKey(QStringLiteral("NoSuchStyle"), B::StyleIdentifierKey);
    EXPECT_EQ(pane->reportView()->style()->identifier(), QStringLiteral("BaseReportGeneratorLightStyle"));
    EXPECT_EQ(pane->valueForKey(B::StyleIdentifierKey).toString(), QStringLiteral("NoSuchStyle"));
}

// Edit and share need elements; Edit waits for the report editor besides.
TEST_F(BaseReportFunctionPaneControllerTest, BarButtonsFollowTheElements)
{
    // Cleared before the pane is opened, because the first generation runs while the pane is being
    // added.
    panesChoosePerson() = false;
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Testing::advance(0.5);
    ASSERT_NE(pane->shareSheetPopupButton(), nullptr);
    EXPECT_TRUE(pane->reportView()->reportElementsToDisplay().isEmpty());
    EXPECT_FALSE(pane->reportView()->errorToDisplay().isNull()) << "no person: the badge says why";
    EXPECT_FALSE(pane->shareSheetPopupButton()->isEnabled());
    EXPECT_FALSE(pane->editButton()->isEnabled());

    panesChoosePerson() = true;
    // The elements, the error and the button states are checked straight after this call, so the
    // rebuild must finish all three before it returns.
    pane->startRebuild();
    EXPECT_FALSE(pane->reportView()->reportElementsToDisplay().isEmpty());
    EXPECT_TRUE(pane->reportView()->errorToDisplay().isNull()) << "the next regeneration clears the error";
    EXPECT_TRUE(pane->shareSheetPopupButton()->isEnabled());
    EXPECT_FALSE(pane->editButton()->isEnabled()) << "no report editor yet";

    // The appearance buttons open their popovers without generating anything.
    for (ButtonBarButton* button : {pane->styleButton(), pane->languageButton(), pane->paginationButton(), pane->pageBackgroundButton()}) {
        ASSERT_NE(button, nullptr);
        // Actions are written with a trailing colon, which is cut off to get the name of the Qt
        // slot: "printReport:" would become "printReport". The argument is declared as QObject*
        // because Qt matches the slot by its parameter type.
        QMetaObject::invokeMethod(pane, button->action().chopped(1).toLatin1().constData(), Q_ARG(QObject*, button));
    }
    // The caller owns the menu it receives, so it is held by a unique_ptr.
    std::unique_ptr<Platform::Menu> menu(pane->newShareMenu());
    QStringList actions;
    for (Platform::MenuItem* item : menu->items()) actions << (item->isSeparatorItem() ? QStringLiteral("---") : item->action());
    EXPECT_EQ(actions, (QStringList{QStringLiteral("printReport:"), QStringLiteral("---"), QStringLiteral("saveReport:"),
                                    QStringLiteral("---"), QStringLiteral("saveAsPDF:")}));
}

TEST_F(BaseReportFunctionPaneControllerTest, ZoomComesFromThePopUpAndNeverRegenerates)
{
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    const int generations = pane->generationCount();
    ASSERT_TRUE(pane->zoomPopupButton()->selectItemWithTag(200));
    // Selecting an item by tag changes the pop-up; the test then calls the action itself, as a
    // choice by the user would. Tag 200 gives the factor 200 / 100 = 2.0.
    pane->zoomChanged(pane->zoomPopupButton());
    EXPECT_EQ(pane->reportView()->zoomFactor(), 2.0f);
    EXPECT_EQ(pane->valueForKey(B::ZoomKey).toInt(), 200);
    EXPECT_EQ(pane->generationCount(), generations);
}

// The share menu's save: cancelling stores nothing; saving stores the
// report as it is shown, which reads back.
TEST_F(BaseReportFunctionPaneControllerTest, SavingAReportCancelledStoresNothing)
{
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Testing::advance(0.5);
    pane->saveReport(nullptr);
    // Holding the shared pointer keeps the sheet alive while the test works with it, even if the
    // pane lets go of it on closing.
    std::shared_ptr<CustomSaveSheetController> sheet = pane->saveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->saveName(), QStringLiteral("Test Report"));
    sheet->cancelChanges(nullptr);
    Testing::advance(0.1);
    EXPECT_TRUE(savedReports().isEmpty());

    pane->saveReport(nullptr);
    // Each save brings up its own sheet, so the pointer is fetched again and the cancelled one is
    // dropped.
    sheet = pane->saveSheet();
    ASSERT_TRUE(sheet);
    sheet->saveNameField()->setStringValue(QStringLiteral("Anna's report"));
    sheet->saveChanges(nullptr);
    Testing::advance(0.1);
    const QList<Platform::ManagedObjectRef> reports = savedReports();
    ASSERT_EQ(reports.size(), 1);
    const SavedReportRef saved = Platform::ref_cast<SavedReport>(reports[0]);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title(), QStringLiteral("Anna's report"));
    EXPECT_TRUE(saved->date().isValid());
    EXPECT_TRUE(saved->thumbnailData().isEmpty());
    Platform::Error error;
    // The stored data is turned back into a controller of its own, and its element count is
    // compared with the report on screen. The error text is there to explain a failed read.
    std::unique_ptr<ReportController> restored = ReportController::reportControllerFromData(saved->reportControllerData(), &error);
    ASSERT_TRUE(restored) << error.localizedDescription().toStdString();
    EXPECT_EQ(restored->reportElements().size(), pane->reportView()->reportElementsToDisplay().size());
}

// Save as PDF writes the report as it prints: the print pages of the
// document's page setup, whatever the screen shows; a failed write says why.
TEST_F(BaseReportFunctionPaneControllerTest, SaveAsPDFWritesThePrintPages)
{
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Testing::advance(0.5);
    // The print info is handled as a value: the paper size is changed in this copy and takes
    // effect when the copy is set on the document. The views for printing are made after that, so
    // they are laid out for 300 by 300.
    Platform::PrintInfo info = document_->printInfo();
    info.setPaperSize(QSizeF(300, 300));
    document_->setPrintInfo(info);
    // Laid out just to learn the expected number of pages, which both the print object and the
    // written file are compared with.
    std::unique_ptr<ReportView> print(pane->newPrintReportView());
    const int pages = print->reportController()->pageCount();
    ASSERT_GT(pages, 1) << "a small paper gives several pages";
    // What the document prints: a separate view of the same report on print pages.
    auto* printed = qobject_cast<ReportView*>(pane->objectForPrinting());
    ASSERT_NE(printed, nullptr);
    EXPECT_NE(printed, pane->reportView());
    EXPECT_EQ(printed->reportController()->pageCount(), pages);
    EXPECT_EQ(printed->reportController()->pageBackgroundRenderer(), pane->reportView()->reportController()->pageBackgroundRenderer());

    const QString path = Testing::testRoot() + QStringLiteral("/Report.pdf");
    // The answer is queued before saving, because a panel without an expected answer would be
    // reported as a failure by the handler from SetUp.
    Testing::answerer().expectSavePanel(path);
    pane->saveAsPDF(nullptr);
    Testing::advance(0.5);
    Platform::PdfDocument pdf;
    ASSERT_TRUE(pdf.load(path)) << pdf.errorString().toStdString();
    EXPECT_EQ(pdf.pageCount(), pages);
    EXPECT_NEAR(pdf.pageSize(0).width(), 300, 0.5);
    EXPECT_EQ(pane->reportView()->reportController()->pageCount(), 1) << "the screen keeps its continuous page";

    // The directory "missing" does not exist, so the file cannot be created there. The expected
    // alert has to carry the localized text from the pane's own strings table.
    Testing::answerer().expectSavePanel(Testing::testRoot() + QStringLiteral("/missing/Report.pdf"));
    Testing::answerer().expectAlert(Platform::ModalResponseOK,
                                    Platform::localizedString(QStringLiteral("_BaseReportFunctionPaneController_PDFWriteFailed"),
                                                              B::StringsTable));
    pane->saveAsPDF(nullptr);
    Testing::advance(0.5);
    EXPECT_FALSE(QFileInfo::exists(Testing::testRoot() + QStringLiteral("/missing/Report.pdf")));
}

// Scrolling is kept in the description and comes back after the next relayout.
TEST_F(BaseReportFunctionPaneControllerTest, TheScrollPositionIsKeptInTheDescription)
{
    TestReportPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Testing::advance(0.5);
    ReportView* view = pane->reportView();
    // At 400 % the report is taller than the pane.
    ASSERT_TRUE(pane->zoomPopupButton()->selectItemWithTag(400));
    pane->zoomChanged(pane->zoomPopupButton());
    Testing::advance(0.5);
    // More than 1000 units of height guarantee that the rectangle from 800 to 810 exists and can
    // be scrolled to.
    ASSERT_GT(view->frame().height(), 1000);
    view->scrollRectToVisible(QRectF(0, 800, 10, 10));
    const QVariant stored = pane->functionPaneDescription()->localFunctionPaneAttributes().value(B::LastVisibleRectAttribute);
    ASSERT_TRUE(stored.isValid());
    // What is stored is the whole visible rectangle. Making 800 to 810 visible puts its bottom
    // edge at 810 or lower, hence the check against 800.
    EXPECT_EQ(stored.toRectF(), view->visibleRect());
    EXPECT_GT(stored.toRectF().bottom(), 800);

    // Shown again (back in the path), the pane scrolls there after its first relayout.
    FunctionPaneDescriptionRef description(pane->functionPaneDescription());
    // A second pane is made from the same description object, so the stored rectangle travels with
    // the description and not with the old pane.
    document_->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
    Testing::advance(0.5);
    auto* again = qobject_cast<TestReportPane*>(document_->pathPaneContainerController()->currentPaneController());
    ASSERT_NE(again, nullptr);
    EXPECT_GT(again->reportView()->visibleRect().bottom(), 800);
}

#include "BaseReportFunctionPaneControllerTest.moc"
