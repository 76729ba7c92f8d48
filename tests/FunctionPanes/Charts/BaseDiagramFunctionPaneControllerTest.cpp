/*
 * Drives the base diagram pane through a small subclass whose generator writes down what it was
 * given and when. The pane creates its generator and editor windows through class objects, so the
 * doubles report to shared static records, which SetUp clears for each test. A test opens a
 * document, pushes the pane, sets how many boxes or which error the next build gives, and
 * rebuilds. It then compares the event list, the container's objects or the state of the controls.
 * Events from opening the pane and storing settings land in the same list, so tests of order clear
 * it first.
 */
#include "FunctionPanes/Charts/ChartPaneFixture.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TextField.h"

namespace BaseDiagramFunctionPaneControllerTestFile {

using Platform::Error;

// What the recording generator saw, in order.
struct Recorder {
    // Compared as whole strings, so a changed format in the generator below must be changed in the
    // expected lists too.
    QStringList events;
    // Number of person boxes in the next build. Each box after the first brings a line, so 2 gives
    // three objects, or four once the title is added.
    int objectsToMake = 2;
    // Returned by the next builds until it is replaced; a default Error stands for success.
    Error nextError;
    // Not owned. It stays null until open() has its pane, so a build that runs during the push
    // reports shown=0.
    DiagramView* view = nullptr;
    Platform::PrintInfo expectedPrintInfo;
};

// One instance for the whole run, because the generator has no link to the test that uses it.
// SetUp assigns a fresh Recorder over it.
Recorder& recorder()
{
    static Recorder shared;
    return shared;
}

// Records the generator's state when the pane asks for its options and
// when it builds, so that the configuration order shows.
class RecordingGenerator : public BaseDiagramGenerator {
public:
    // Static because it is asked of the class, without a generator instance. The pane has a
    // background options button on the strength of this answer.
    static bool supportsBackdrop() { return true; }

    // The pane asks for the keys once the general settings are in place, which makes this a good
    // moment to note them. The last field holds the header title, to show whether the subject step
    // has already run.
    QStringList optionKeys() const override
    {
        // Asked again while the options are stored: recorded once in a row.
        const QString seen = QStringLiteral("options lang=%1 dates=%2 padding=%3 tint=%4 person=%5")
                                 .arg(localizationIdentifier())
                                 .arg(shouldReformatAllDatesToLocalized())
                                 .arg(backdropPadding())
                                 .arg(backdropTintingPlatformColor().name())
                                 .arg(headerTitle());
        // Only neighbouring repeats are dropped: the same state seen again after another event is
        // recorded again.
        if (recorder().events.isEmpty() || recorder().events.last() != seen) recorder().events << seen;
        return {QStringLiteral("lineThickness")};
    }

    QString diagramName() const override { return QStringLiteral("Recorded"); }

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override
    {
        // An invalid QVariant marks the value as refused. The isValid() test keeps an unset value
        // out, and keys other than this one go to the base class.
        if (key == QLatin1String("lineThickness")) return value.canConvert<int>() && value.isValid() ? value : QVariant();
        return BaseDiagramGenerator::validatedOptionValue(key, value);
    }

public:

    // Notes the container's state on entry, then fills it. The error is returned after the objects
    // were added, so a failing build still leaves its boxes behind.
    Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override
    {
        recorder().events << QStringLiteral("build title=%1 changing=%2 pages=%3 shown=%4 printInfo=%5 option=%6")
                                 .arg(headerTitle())
                                 .arg(container->isChanging())
                                 .arg(container->printToMultiplePages())
                                 .arg(recorder().view && recorder().view->objectsContainer() == container)
                                 .arg(container->printInfo() == recorder().expectedPrintInfo)
                                 .arg(valueForKey(QStringLiteral("lineThickness")).toString());
        for (int i = 0; i < recorder().objectsToMake; ++i) {
            Platform::Ref<DiagramPersonObject> box = DiagramPersonObject::personObject();
            // Boxes are 120 wide and start every 150, leaving gaps of 30. For i = 1 the line runs
            // from x = 120 to x = 150 at half the box height. The total width is (n - 1) * 150 +
            // 120, so 5 boxes span 720.
            box->setFrame(QRectF(i * 150, 0, 120, 50));
            container->addDiagramObject(box.get());
            if (i > 0) container->addDiagramObject(DiagramLineObject::lineFromPoint(QPointF(i * 150 - 30, 25), QPointF(i * 150, 25)).get());
        }
        return recorder().nextError;
    }

    // Recorded as a step of its own, so a test can tell whether the pane asked for a title after
    // the build.
    void addTitleToDiagramObjectsContainer(DiagramObjectsContainer* container) override
    {
        recorder().events << QStringLiteral("title");
        container->addDiagramObject(DiagramTextObject::textObject(headerTitle(), QRectF(0, 80, 200, 20)).get());
    }
};

class RecordingDiagramPane : public BaseDiagramFunctionPaneController {
    Q_OBJECT
public:
    explicit RecordingDiagramPane(FunctionPaneDescription* description, QObject* parent = nullptr)
        : BaseDiagramFunctionPaneController(description, parent)
    {
        // The view is made here because a virtual call from the base constructor would not reach
        // this class's createContentView().
        createContentView();
    }

    static QString displayNameWithDescription(FunctionPaneDescription*) { return QStringLiteral("Recorded Chart"); }

    const DiagramGeneratorClass* generatorClass() const override
    {
        // Static so that the returned pointer stays valid after the call; all panes of this class
        // share it.
        static const DiagramGeneratorClassOf<RecordingGenerator> generatorClass(QStringLiteral("RecordingGenerator"));
        return &generatorClass;
    }
    DiagramView* diagramView() const override { return view_.data(); }
    // Puts the diagram view inside a plain content view of the same size. The view is remembered
    // before the content is handed over, so diagramView() already answers during setContentView().
    void createContentView() override
    {
        auto* content = new Platform::View(QRectF(0, 0, 500, 400));
        auto* view = new DiagramView(QRectF(0, 0, 500, 400));
        content->addSubview(view);
        view_ = view;
        setContentView(content);
    }
    // The base class applies the settings first, and the subject comes after. The title set here
    // is therefore missing from the options event but present in the build event.
    BaseDiagramGenerator* configuredDiagramGenerator() override
    {
        BaseDiagramGenerator* generator = BaseDiagramFunctionPaneController::configuredDiagramGenerator();
        recorder().events << QStringLiteral("subject");
        generator->setHeaderTitle(QStringLiteral("Recorded Anna"));
        return generator;
    }
    // Counts before calling the base class, so a rebuild whose build fails counts as well. Being
    // virtual, it also catches the rebuilds that the pane starts itself when a setting changes.
    void rebuild() override
    {
        ++rebuilds;
        BaseDiagramFunctionPaneController::rebuild();
    }

    // Tests set this to 0 or remember its value before the step they measure, since opening and
    // configuring may already have counted.
    int rebuilds = 0;

private:
    // A QPointer turns null when the view is destroyed, so diagramView() then returns null and not
    // a dangling pointer.
    QPointer<DiagramView> view_;
};

// Opens chart editor windows by recording what they were given.
struct EditorRecord {
    // Holds a reference to each container, so the copies outlive the editGraphics() call and can
    // be examined afterwards.
    QList<Platform::Ref<DiagramObjectsContainer>> containers;
    QStringList names;
};
EditorRecord& editors()
{
    static EditorRecord shared;
    return shared;
}

// Takes the place of the editor's class object in the registry, so the pane's normal path for
// opening an editor ends here.
class RecordingEditorClass : public DiagramEditWindowControllerClass {
public:
    using DiagramEditWindowControllerClass::DiagramEditWindowControllerClass;
    Platform::WindowController* createWithDiagramObjectsContainer(DiagramObjectsContainer* container, Platform::ManagedObjectContext*,
                                                                  Platform::ManagedObject*, const QString& proposedName,
                                                                  MyDocument*) const override
    {
        editors().containers << Platform::Ref<DiagramObjectsContainer>(container);
        editors().names << proposedName;
        // No window is made; the record is all the test needs.
        return nullptr;
    }
    QObject* createQObject(QObject* = nullptr) const override { return nullptr; }
};

const QString kPane = QStringLiteral("RecordingDiagramPane");

class BaseDiagramFunctionPaneControllerTest : public ChartPaneFixture {
protected:
    // The fixture's own classes are registered first, then the recording pane under the name that
    // open() pushes, with the base pane as its superclass.
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        ChartPaneFixture::registerPanes(registry);
        registry.registerClass<BaseFunctionPaneControllerClassOf<RecordingDiagramPane>>(
            kPane, QStringLiteral("BaseDiagramFunctionPaneController"));
    }
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // Settings kept from an earlier test would hide the defaults and change the recorded
        // options. The generator's own key is added because the common chart keys do not include
        // it.
        forgetSettings(kPane, chartSettingKeys() + QStringList{QStringLiteral("lineThickness")});
        Platform::UserDefaults::standardUserDefaults()->setBool(true, BaseDiagramFunctionPaneController::AlwaysSizeToFitChartsKey);
        recorder() = Recorder();
        editors() = EditorRecord();
    }

    // Returns null if the push fails, so callers assert on the result. The print setup is copied
    // from the document at this moment; later changes to the document do not alter the expected
    // value.
    RecordingDiagramPane* open(MyDocument* document)
    {
        auto* pane = pushPane<RecordingDiagramPane>(document, kPane);
        if (pane) {
            recorder().view = pane->diagramView();
            recorder().expectedPrintInfo = document->printInfo();
        }
        return pane;
    }

    // Gives one string per entry, title and action with a space between, and "---" for a
    // separator, so that a whole menu can be compared as one list.
    static QStringList menuTitles(Platform::Menu* menu)
    {
        QStringList titles;
        for (Platform::MenuItem* item : menu->items())
            titles << (item->isSeparatorItem() ? QStringLiteral("---") : item->title() + QLatin1Char(' ') + item->action());
        return titles;
    }
};

TEST_F(BaseDiagramFunctionPaneControllerTest, RebuildConfiguresTheGeneratorInOrderThenBuildsAndTitles)
{
    MyDocument* document = openTree(QStringLiteral("Order"));
    ASSERT_NE(document, nullptr);
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    // Each of these changes can rebuild the pane and add events, which is why the list is cleared
    // just before the rebuild under test.
    pane->setValueForKey(QStringLiteral("de"), BaseDiagramFunctionPaneController::LocalizationIdentifierKey);
    pane->setValueForKey(true, BaseDiagramFunctionPaneController::ReformatDatesKey);
    pane->setValueForKey(30.0, BaseDiagramFunctionPaneController::BackdropPaddingKey);
    pane->setValueForKey(QStringLiteral("#336699"), BaseDiagramFunctionPaneController::BackdropTintColorKey);
    pane->setValueForKey(3, QStringLiteral("lineThickness"));
    // The subject step gives the title: none before the options are read.
    pane->diagramGenerator()->setHeaderTitle(QString());
    recorder().events.clear();

    pane->rebuild();

    // The booleans print as 1 and 0. The build has to run inside a change of the container
    // (changing=1), with the container already shown and already carrying the document's print
    // setup. The empty person field shows that the options were read before the subject was set.
    EXPECT_EQ(recorder().events,
              (QStringList{QStringLiteral("options lang=de dates=1 padding=30 tint=#336699 person="), QStringLiteral("subject"),
                           QStringLiteral("build title=Recorded Anna changing=1 pages=0 shown=1 printInfo=1 option=3"),
                           QStringLiteral("title")}));
    // Two boxes, a line and the title, centred on the origin before the title came.
    EXPECT_EQ(pane->objectsContainer()->objects().size(), 4);
    EXPECT_EQ(pane->diagramView()->delegate(), pane);
}

TEST_F(BaseDiagramFunctionPaneControllerTest, SettingsDefaultAndRebuildOnceExceptForStyles)
{
    MyDocument* document = openTree(QStringLiteral("Settings"));
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    // These hold only because SetUp has forgotten the stored settings.
    EXPECT_EQ(pane->valueForKey(BaseDiagramFunctionPaneController::BackdropPaddingKey).toDouble(), 24.0);
    EXPECT_EQ(pane->valueForKey(BaseDiagramFunctionPaneController::BackdropOpacityKey).toDouble(), 0.5);
    EXPECT_EQ(pane->valueForKey(BaseDiagramFunctionPaneController::BackdropTintColorKey).toString(), QStringLiteral("#ffffff"));
    EXPECT_EQ(pane->valueForKey(BaseDiagramFunctionPaneController::LocalizationIdentifierKey).toString(),
              LocalizationManager::defaultLocalizationIdentifier());
    EXPECT_FALSE(pane->valueForKey(BaseDiagramFunctionPaneController::ReformatDatesKey).toBool());

    struct Case {
        QString key;
        QVariant value;
        int rebuilds;
    };
    // The styles dictionary expects no rebuild at all, unlike the other settings, which expect
    // exactly one. Two would mean that a single change is handled twice.
    const QList<Case> cases = {
        {BaseDiagramFunctionPaneController::ConfigurationDictionariesKey,
         QVariantMap{{QStringLiteral("diagramPersonObject"), QVariantMap{{QStringLiteral("boxWidth"), 200}}}}, 0},
        {BaseDiagramFunctionPaneController::LocalizationIdentifierKey, QStringLiteral("fr"), 1},
        {BaseDiagramFunctionPaneController::BackdropOpacityKey, 0.25, 1},
        {BaseDiagramFunctionPaneController::BackdropPaddingKey, 12.0, 1},
        {QStringLiteral("lineThickness"), 2, 1},
    };
    for (const Case& c : cases) {
        pane->rebuilds = 0;
        pane->setValueForKey(c.value, c.key);
        EXPECT_EQ(pane->rebuilds, c.rebuilds) << c.key.toStdString();
    }
    // A tint that is no colour leaves the generator's own.
    pane->setValueForKey(QStringLiteral("not a colour"), BaseDiagramFunctionPaneController::BackdropTintColorKey);
    // White is also the default tint, so the text that is no colour must neither reach the
    // generator nor give it an invalid colour.
    EXPECT_EQ(pane->diagramGenerator()->backdropTintingPlatformColor(), QColor(Qt::white));
}

// Runs a failing build and then a good one on the same pane, to show that nothing of the error
// stays behind.
TEST_F(BaseDiagramFunctionPaneControllerTest, ABuildErrorShowsTheBadgeWithoutTitleAndAGoodBuildRemovesIt)
{
    MyDocument* document = openTree(QStringLiteral("Errors"));
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    // One box and no line, so the object count further down is exactly 1 as long as no title is
    // added.
    recorder().objectsToMake = 1;
    recorder().nextError = Error(DiagramGeneratorErrorDomain, DiagramGeneratorNoPersonError, QStringLiteral("Choose a person"));
    recorder().events.clear();
    pane->rebuild();
    ASSERT_NE(pane->diagramView()->errorBadgeLayer(), nullptr);
    EXPECT_EQ(pane->diagramView()->errorBadgeLayer()->errorString(), QStringLiteral("Choose a person"));
    EXPECT_FALSE(recorder().events.contains(QStringLiteral("title")));
    EXPECT_EQ(pane->objectsContainer()->objects().size(), 1); // what was built stays

    recorder().nextError = Error();
    recorder().objectsToMake = 2;
    pane->rebuild();
    EXPECT_EQ(pane->diagramView()->errorBadgeLayer(), nullptr);
    EXPECT_TRUE(recorder().events.contains(QStringLiteral("title")));
    // The same container was filled again, not added to.
    EXPECT_EQ(pane->objectsContainer()->objects().size(), 4);
}

TEST_F(BaseDiagramFunctionPaneControllerTest, BarButtonsNeedAChartWhileZoomAndLanguageStayUsable)
{
    MyDocument* document = openTree(QStringLiteral("Buttons"));
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->shareSheetPopupButton(), nullptr);
    ASSERT_NE(pane->backgroundOptionsButton(), nullptr); // the generator supports backdrops
    // Reads the buttons anew at each call, so the same check serves before and after the second
    // rebuild.
    auto needingChart = [pane] {
        return QList<bool>{pane->shareSheetPopupButton()->isEnabled(), pane->editButton()->isEnabled(),
                           pane->sizeToFitButton()->isEnabled(), pane->backgroundOptionsButton()->isEnabled()};
    };
    // Both the empty container and the error belong to this state. The slider and the language
    // button stay enabled, as they do not depend on there being a chart.
    recorder().objectsToMake = 0;
    recorder().nextError = Error(DiagramGeneratorErrorDomain, DiagramGeneratorNoPersonError, QStringLiteral("none"));
    pane->rebuild();
    EXPECT_EQ(needingChart(), (QList<bool>{false, false, false, false}));
    EXPECT_TRUE(pane->zoomSlider()->isEnabled());
    EXPECT_TRUE(pane->languageButton()->isEnabled());

    recorder().objectsToMake = 1;
    recorder().nextError = Error();
    pane->rebuild();
    EXPECT_EQ(needingChart(), (QList<bool>{true, true, true, true}));

    // The slider covers the pane's zoom range and follows the view.
    EXPECT_EQ(pane->zoomSlider()->minimum(), 20);
    // The slider works in thousandths of the zoom factor: 20 is 0.02, 2000 is 2.0, and the 0.5 set
    // next must read as 500.
    EXPECT_EQ(pane->zoomSlider()->maximum(), 2000);
    pane->diagramView()->setZoomFactor(0.5f, false);
    // Called by hand to carry the view's zoom to the slider. The other direction follows with
    // zoomSliderChanged(), where 1250 / 1000 gives 1.25.
    pane->zoomFactorChanged();
    EXPECT_EQ(pane->zoomSlider()->value(), 500);
    pane->zoomSlider()->setValue(1250);
    pane->zoomSliderChanged(pane->zoomSlider());
    EXPECT_FLOAT_EQ(pane->diagramView()->zoomFactor(), 1.25f);
}

// Uses two documents with different setups and a pane in the first only, so that taking the setup
// from the wrong document would show.
TEST_F(BaseDiagramFunctionPaneControllerTest, PrintInfoChangedFromAnyDocumentGivesEachPaneItsOwnDocumentsSetup)
{
    MyDocument* first = openTree(QStringLiteral("First"));
    MyDocument* second = openTree(QStringLiteral("Second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    RecordingDiagramPane* pane = open(first);
    ASSERT_NE(pane, nullptr);
    Platform::PrintInfo landscape = first->printInfo();
    landscape.setOrientation(Platform::PaperOrientation::Landscape);
    Platform::PrintInfo wideMargins = second->printInfo();
    wideMargins.setLeftMargin(90);

    // The first document's own change arrives.
    int rebuildsBefore = pane->rebuilds;
    first->setPrintInfo(landscape);
    EXPECT_EQ(pane->objectsContainer()->printInfo(), landscape);
    // Another document's change: the pane still takes its own document's.
    second->setPrintInfo(wideMargins);
    // Still landscape, not the wide margins: the pane reads the setup from its own document,
    // whichever document sent the change.
    EXPECT_EQ(pane->objectsContainer()->printInfo(), landscape);
    EXPECT_EQ(pane->rebuilds, rebuildsBefore); // nothing rebuilt

    // The notification names the document that changed.
    QVariant sender;
    Platform::NotificationCenter::defaultCenter().addObserver(
        pane, QStringLiteral("PrintInfoChanged"), QVariant(), [&](const Platform::Notification& note) { sender = note.object; });
    // This differs from the wide margins set before, so it is a real change of the second
    // document.
    second->setPrintInfo(landscape);
    EXPECT_EQ(sender.value<QObject*>(), second);
}

TEST_F(BaseDiagramFunctionPaneControllerTest, ShareMenuListsPrintSaveAndExportsWithSeparators)
{
    MyDocument* document = openTree(QStringLiteral("Share"));
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    Platform::Menu* menu = pane->menuForButtonBarPopUpButton(pane->shareSheetPopupButton());
    ASSERT_NE(menu, nullptr);
    // Builds the expected entry from the same string table as the pane, so the test holds in
    // whatever language it runs.
    auto entry = [](const char* key, const char* action) {
        return Platform::localizedString(QLatin1String(key), BaseDiagramFunctionPaneController::StringsTable) + QLatin1Char(' ') +
               QLatin1String(action);
    };
    EXPECT_EQ(menuTitles(menu), (QStringList{entry("_BaseDiagramFunctionPaneController_PrintMenu", "printGraphics:"),
                                             QStringLiteral("---"),
                                             entry("_BaseDiagramFunctionPaneController_SaveAsDiagram", "saveGraphics:"),
                                             QStringLiteral("---"), entry("_BaseDiagramFunctionPaneController_SaveAsPNG", "saveAsPNG:"),
                                             entry("_BaseDiagramFunctionPaneController_SaveAsPDF", "saveAsPDF:")}));
    for (Platform::MenuItem* item : menu->items())
        if (!item->isSeparatorItem()) EXPECT_EQ(item->target(), pane);
    // Any other button gets no menu.
    EXPECT_EQ(pane->menuForButtonBarPopUpButton(nullptr), nullptr);
    ButtonBarPopUpButton other(QImage(), QString(), QString(), nullptr, QString());
    // A real pop-up button that is not the pane's share button: the pane compares the button
    // itself and not just its type.
    EXPECT_EQ(pane->menuForButtonBarPopUpButton(&other), nullptr);
}

TEST_F(BaseDiagramFunctionPaneControllerTest, EditGraphicsOpensIndependentCopiesAtTheBottomLeft)
{
    MyDocument* document = openTree(QStringLiteral("Edit"));
    // The registry is shared by the whole run, so this replacement is undone below, right after
    // the two calls and before the first ASSERT that could leave the test.
    Platform::ClassRegistry::shared().registerClass<RecordingEditorClass>(QStringLiteral("DiagramEditWindowController"), QString());
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    pane->rebuild();
    // Taken before the copies are made, to prove later that neither moving nor emptying a copy
    // touches the pane's own chart.
    const QRectF paneBounds = pane->objectsContainer()->boundsForAllObjects();
    recorder().events.clear();

    pane->editGraphics(nullptr);
    pane->editGraphics(nullptr);
    // No editor again: the plain class opens nothing.
    Platform::ClassRegistry::shared().registerClass<Platform::ClassObject>(QStringLiteral("DiagramEditWindowController"), QString());

    ASSERT_EQ(editors().containers.size(), 2);
    EXPECT_EQ(editors().names, (QStringList{QStringLiteral("Recorded Chart"), QStringLiteral("Recorded Chart")}));
    // Not configured again: a build and a title each, no options read.
    EXPECT_EQ(recorder().events.filter(QStringLiteral("options")).size(), 0);
    DiagramObjectsContainer* copy = editors().containers[0].get();
    EXPECT_NE(copy, pane->objectsContainer());
    // Two calls must give two containers, so that two open editors do not change each other's
    // chart.
    EXPECT_NE(copy, editors().containers[1].get());
    EXPECT_EQ(copy->objects().size(), pane->objectsContainer()->objects().size());
    // Bottom left at the origin (y up: the rectangle's smallest x and y).
    EXPECT_EQ(copy->boundsForAllObjects().topLeft(), QPointF(0, 0));
    EXPECT_FALSE(copy->printToMultiplePages());
    // Editing the copy leaves the pane's chart alone.
    copy->removeAllObjects();
    EXPECT_EQ(pane->objectsContainer()->boundsForAllObjects(), paneBounds);
    EXPECT_EQ(editors().containers[1]->objects().size(), pane->objectsContainer()->objects().size());
}

TEST_F(BaseDiagramFunctionPaneControllerTest, HoverLiftsPersonBoxesOnlyAndLinesTakeNoClicks)
{
    MyDocument* document = openTree(QStringLiteral("Hover"));
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    pane->rebuild();
    BaseDiagramObject* box = nullptr;
    BaseDiagramObject* line = nullptr;
    // Keeps the first person box and the last line. With the default two boxes there is just one
    // line.
    for (const auto& object : pane->objectsContainer()->objects()) {
        if (dynamic_cast<DiagramPersonObject*>(object.get()) && !box) box = object.get();
        if (dynamic_cast<DiagramLineObject*>(object.get())) line = object.get();
    }
    ASSERT_NE(box, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(pane->diagramObjectValidForMouseDown(box));
    EXPECT_FALSE(pane->diagramObjectValidForMouseDown(line));

    // A value other than 0, so that restoring the old position can be told from merely resetting
    // it.
    box->setZPosition(7);
    pane->mouseHasEnteredDiagramObject(box);
    // The same layer is read again after the mouse has left, so it shows both the lift and its
    // undoing.
    BaseDiagramObjectLayer* layer = box->layerForZoomFactor(0);
    EXPECT_EQ(layer->zPosition(), 1000);
    EXPECT_DOUBLE_EQ(layer->shadowOpacity(), 0.4);
    EXPECT_DOUBLE_EQ(layer->shadowRadius(), 5);
    EXPECT_EQ(layer->shadowColor(), QColor::fromRgbF(0, 0, 0.25, 1));
    pane->mouseHasExitedDiagramObject(box);
    EXPECT_EQ(layer->zPosition(), 7);
    EXPECT_DOUBLE_EQ(layer->shadowOpacity(), 0);

    // Lines are compared with their own earlier position, since entering one must change nothing.
    const double lineZ = line->layerForZoomFactor(0)->zPosition();
    pane->mouseHasEnteredDiagramObject(line);
    EXPECT_EQ(line->layerForZoomFactor(0)->zPosition(), lineZ);
}

TEST_F(BaseDiagramFunctionPaneControllerTest, LanguagePopoverListsTheCatalogueAndStoresTheChoice)
{
    MyDocument* document = openTree(QStringLiteral("Language"));
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    // Set before the popover opens, because its pop-up is expected to select the language in use
    // at that moment.
    pane->setValueForKey(QStringLiteral("es"), BaseDiagramFunctionPaneController::LocalizationIdentifierKey);
    pane->selectLanguage(pane->languageButton());
    Platform::PopUpButton* popup = pane->languagePopupButton();
    ASSERT_NE(popup, nullptr);
    QStringList identifiers;
    for (Platform::MenuItem* item : popup->menu()->items()) identifiers << item->representedObject().toString();
    // The identifiers travel as represented objects, so the comparison does not depend on the
    // language names shown. The order has to match the catalogue as well.
    EXPECT_EQ(identifiers, LocalizationManager::allAvailableLocalizationsIdentifiers());
    ASSERT_NE(popup->selectedItem(), nullptr);
    EXPECT_EQ(popup->selectedItem()->representedObject().toString(), QStringLiteral("es"));
    EXPECT_NE(pane->languageWidget(), nullptr);

    pane->rebuilds = 0;
    popup->selectItemAtIndex(popup->indexOfItemWithRepresentedObject(QStringLiteral("de")));
    // Selecting an item in code is followed by the pane's handler, called by hand, which reads the
    // choice and stores it.
    pane->languagePopupChanged(popup);
    EXPECT_EQ(pane->valueForKey(BaseDiagramFunctionPaneController::LocalizationIdentifierKey).toString(), QStringLiteral("de"));
    pane->languageShouldReformatDatesButton()->setState(1);
    pane->languageReformatDatesChanged(pane->languageShouldReformatDatesButton());
    EXPECT_TRUE(pane->valueForKey(BaseDiagramFunctionPaneController::ReformatDatesKey).toBool());
    // One rebuild for the language and one for the dates. The count was set to 0 only after the
    // popover had been opened.
    EXPECT_EQ(pane->rebuilds, 2);
    EXPECT_EQ(pane->diagramGenerator()->localizationIdentifier(), QStringLiteral("de"));
    EXPECT_TRUE(pane->diagramGenerator()->shouldReformatAllDatesToLocalized());
}

// Follows a chart from the pane through the save sheet into the document's store and back, reading
// the stored data and not the objects in memory.
TEST_F(BaseDiagramFunctionPaneControllerTest, SaveAsChartKeepsTheArchiveAndASmallThumbnail)
{
    MyDocument* document = openTree(QStringLiteral("Saved"));
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    // Eight boxes span 7 * 150 + 120 = 1170, so the width decides the scale of the thumbnail.
    recorder().objectsToMake = 8; // wider than high
    pane->rebuild();
    pane->saveGraphics(nullptr);
    std::shared_ptr<CustomSaveSheetController> sheet = pane->saveSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->saveName(), QStringLiteral("Recorded Chart"));
    // Replaces the proposed name, so the stored title shows that the field's text is used. The
    // event loop then runs briefly before the store is queried.
    sheet->saveNameField()->setStringValue(QStringLiteral("Anna's chart"));
    sheet->saveChanges(nullptr);
    Testing::advance(0.1);

    const QList<Platform::ManagedObjectRef> charts =
        document->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("SavedChart")));
    ASSERT_EQ(charts.size(), 1);
    EXPECT_EQ(charts[0]->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("Anna's chart"));
    Error error;
    // Unpacks the archive into a new container. A null result fails the test with the error's
    // text.
    Platform::Ref<DiagramObjectsContainer> restored =
        DiagramObjectsContainer::containerFromData(charts[0]->valueForKey(QStringLiteral("diagramObjectsContainerData")).toByteArray(), &error);
    ASSERT_TRUE(restored) << error.localizedDescription().toStdString();
    EXPECT_EQ(restored->objects().size(), pane->objectsContainer()->objects().size());
    const QImage thumbnail = QImage::fromData(charts[0]->valueForKey(QStringLiteral("thumbnailData")).toByteArray(), "PNG");
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(thumbnail.width(), 128);
    EXPECT_LE(thumbnail.height(), 128);
    // Leaves two pixels of room for rounding, while still ruling out a thumbnail that is much too
    // small.
    EXPECT_GE(thumbnail.width(), 126); // the long side fills it
}

TEST_F(BaseDiagramFunctionPaneControllerTest, TheObjectForPrintingPrintsTheContainersPages)
{
    MyDocument* document = openTree(QStringLiteral("Print"));
    RecordingDiagramPane* pane = open(document);
    ASSERT_NE(pane, nullptr);
    recorder().objectsToMake = 5; // 720 points wide: two pages across
    pane->rebuild();
    auto* printer = qobject_cast<DiagramPrinter*>(pane->objectForPrinting());
    ASSERT_NE(printer, nullptr);
    // The printer works on the pane's own container, not on a copy, so the settings made on the
    // container below apply to the printout.
    EXPECT_EQ(printer->objectsContainer(), pane->objectsContainer());
    EXPECT_EQ(pane->pathPaneBackgroundMode(), 11);
    // The document prints the chart's pages on its page setup, titled with its name.
    Platform::PrintInfo info = document->printInfo();
    // With margins of 20 on each side the printable width is 400 - 40 = 360. The chart is 720
    // wide, which is 2 * 360, so it needs more than one page.
    info.setPaperSize(QSizeF(400, 300));
    info.setLeftMargin(20);
    info.setRightMargin(20);
    info.setTopMargin(20);
    info.setBottomMargin(20);
    document->setPrintInfo(info);
    // Set after the page setup and without a rebuild, so the print run uses the objects already in
    // the container.
    pane->objectsContainer()->setPrintToMultiplePages(true);
    ASSERT_NE(pane->paneWindow(), nullptr);
    // Printing is asked of the document, not of the pane, so the pane's window is brought to the
    // front first and given a moment to become key.
    pane->paneWindow()->makeKeyAndOrderFront();
    Testing::advance(0.1);
    Error error;
    std::optional<Platform::PageOutput> output = document->printOperationWithSettings(&error);
    ASSERT_TRUE(output.has_value()) << error.localizedDescription().toStdString();
    // The count is compared with the container's own calculation. The check for more than one page
    // keeps this from passing on a single page.
    EXPECT_EQ(output->pageCount(), pane->objectsContainer()->requiredPagesCount());
    EXPECT_GT(output->pageCount(), 1);
    EXPECT_EQ(output->pageSize(), QSizeF(400, 300));
    EXPECT_EQ(output->title(), document->displayName());
}

} // namespace BaseDiagramFunctionPaneControllerTestFile

#include "BaseDiagramFunctionPaneControllerTest.moc"
