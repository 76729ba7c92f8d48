/*
 * Drives the popovers of a report pane inside a real tree document and checks that control, stored
 * preference, report generator and page-background renderer agree. The fixture registers the
 * classes, clears this pane's stored settings and opens panes in one shared document; each test
 * then sets a control, calls the pane's handler itself and reads the result back from the other
 * side. Preferences and the shared style support object outlive a single test, so the setup resets
 * both before a pane is opened. An open panel is answered from a queue, so the answer has to be
 * queued before the handler that asks for it is called.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneControllerPopovers.h"
#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"
#include "Classes/FunctionPanes/Reports/ReportView.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"

#include <QFile>

#include <functional>

namespace BaseReportFunctionPaneControllerPopoversTestFile {

using B = BaseReportFunctionPaneController;
using Popovers = BaseReportFunctionPaneControllerPopovers;

// The person report's class, answering the style support a test asks for.
class StyleSupportClass : public ReportGeneratorClass {
public:
    // These two flags are the only answers that do not come from the real person report. They sit
    // in the one shared instance, so a change made by a test lasts until the next SetUp sets both
    // back to true.
    bool textual = true;
    bool graphical = true;

    // The one instance lives until the process ends, so the pointer that
    // PopoverTestPane::reportGeneratorClass hands out stays valid for every pane, and a test can
    // change the flags a pane sees without having the pane at hand.
    static StyleSupportClass& shared()
    {
        static StyleSupportClass instance;
        return instance;
    }
    // The report class is looked up by name on each call and used at once by the forwarding
    // methods below, so the report classes have to be registered before any of those methods is
    // called.
    const ReportGeneratorClass* person() const
    {
        return BaseReportGenerator::generatorClassNamed(QStringLiteral("PersonReportGenerator"));
    }
    QString className() const override { return person()->className(); }
    QString reportName() const override { return person()->reportName(); }
    QString reportMaskIcon() const override { return person()->reportMaskIcon(); }
    bool supportsTextualStyle() const override { return textual; }
    bool supportsGraphicalStyle() const override { return graphical; }
    QStringList entityNamesOfSupportedBaseObjects() const override { return person()->entityNamesOfSupportedBaseObjects(); }
    QString subjectEntityName() const override { return person()->subjectEntityName(); }
    // The generator made here is the genuine person report's. Only the class-level answers about
    // style support are replaced, not the way the report is written.
    Platform::Ref<BaseReportGenerator> create(Platform::ManagedObjectContext* context) const override
    {
        return person()->create(context);
    }
};

// A report pane as a layout subclass makes one: the report view as content,
// a person report about the tree's first person, the first regeneration once
// the pane is added.
class PopoverTestPane : public BaseReportFunctionPaneController {
    Q_OBJECT
public:
    // A virtual call in a constructor goes no further down than the class being built. Made here
    // it reaches this class's createContentView; made in the base constructor it could not. The
    // members are already constructed when the body runs, so container_ can be assigned.
    explicit PopoverTestPane(FunctionPaneDescription* description, QObject* parent = nullptr)
        : BaseReportFunctionPaneController(description, parent)
    {
        createContentView();
    }

    const ReportGeneratorClass* reportGeneratorClass() const override { return &StyleSupportClass::shared(); }
    void createContentView() override
    {
        container_ = new ReportViewContainerView(QRectF(0, 0, 700, 500));
        setContentView(container_);
    }
    // The container is held through a QPointer, so once the view has been destroyed this returns
    // null instead of a stale address.
    ReportView* reportView() const override { return container_ ? container_->reportView() : nullptr; }
    // The base class supplies the generator and this override only adds the person. The fetch runs
    // until it has found someone, then the same person serves every later generation. With no
    // people in the tree the person stays null, null is passed on, and the next call fetches
    // again. The request sets no order, so the person is simply the first one the fetch returns.
    BaseReportGenerator* configuredReportGenerator() override
    {
        BaseReportGenerator* generator = BaseReportFunctionPaneController::configuredReportGenerator();
        if (generator && !person_) {
            const auto people = functionPaneDescription()->managedObjectContext()->executeFetchRequest(
                Platform::FetchRequest(QStringLiteral("Person")));
            if (!people.isEmpty()) person_ = Platform::ref_cast<Person>(people.first());
        }
        if (generator) generator->setPerson(person_.get());
        return generator;
    }
    // The base class finishes its own handling before the rebuild is started. This first
    // generation is why the tests compare differences of generationCount and not its absolute
    // value.
    void pathPaneContainerControllerDidFinishAddingPane() override
    {
        BaseReportFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
        startRebuild();
    }

private:
    // The pointer does not own the view; it turns null when the view is deleted.
    QPointer<ReportViewContainerView> container_;
    // This reference keeps the person between generations, so each of them reports on the same
    // one.
    Platform::Ref<Person> person_;
};

// One name serves three purposes: the pane class is registered under it, openPane asks for a pane
// by it, and it is the prefix of the preference keys. All three have to match for a stored setting
// to reach the pane.
const QString kPane = QStringLiteral("PopoverTestPane");

// SetUp removes each of these from the preferences. A setting that a test writes but that is
// absent from this list would survive into the next test, so a new setting of the pane belongs
// here too.
QStringList settingKeys()
{
    return {B::StyleIdentifierKey, B::StyleFontScalingKey, B::StyleLeftEmblemImageDataKey, B::StyleRightEmblemImageDataKey,
            B::LocalizationIdentifierKey, B::ReformatDatesKey, B::PageBorderKey, B::PageBorderColorKey,
            B::TopOrnamentIdentifierKey, B::BottomOrnamentIdentifierKey, B::TopOrnamentOpacityKey, B::BottomOrnamentOpacityKey,
            B::WatermarkDataKey, B::WatermarkOpacityKey, B::WatermarkSizeKey, B::WatermarkPositionKey,
            B::PageNumberEnabledKey, B::PageNumberOpacityKey, B::PageNumberAlignmentKey, B::UseSeparatePagesKey,
            QStringLiteral("useTextualStyle"), B::ZoomKey};
}

// The key is the pane's name, an underscore and the setting, for instance
// PopoverTestPane_useTextualStyle. To be seen as a loaded setting the value has to be stored
// before openPane is called.
void storeSetting(const QString& key, const QVariant& value)
{
    Platform::UserDefaults::standardUserDefaults()->setObject(value, kPane + QLatin1Char('_') + key);
}

// A picture of its own colours, so that the one read back can be told apart.
QImage testPicture(int width, int height)
{
    // Red depends on the column and green on the row: the pixel at x 1, y 2 has red 40, green 120
    // and blue 90. Values wrap at 256, so column 7 gives 280 % 256 = 24. Full opacity keeps the
    // colours exact if an image format multiplies them by alpha.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(x * 40 % 256, y * 60 % 256, 90, 255));
    return image;
}

// The index of the item of a pop-up that satisfies test, or -1.
qint64 indexWhere(Platform::PopUpButton* popup, const std::function<bool(Platform::MenuItem*)>& test)
{
    // The first match wins. Callers test an item's represented object and not its position or
    // title, so the order and the language of the menu do not matter to them.
    for (qint64 index = 0; index < popup->numberOfItems(); ++index)
        if (test(popup->itemAtIndex(index))) return index;
    return -1;
}

// A test that needs stored settings or a limited style support prepares them after SetUp and
// before its first openPane, because a pane takes them up when it is opened.
class BaseReportFunctionPaneControllerPopoversTest : public TreeDocumentFixture {
protected:
    // The report classes are registered along with the pane because StyleSupportClass finds the
    // person report by name. The pane itself is registered with its base class given by name as
    // well.
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        registerAllClasses();
        registerOrvantaCoreReportsClasses();
        registerClassesReportsClasses();
        registry.registerClass<BaseFunctionPaneControllerClassOf<PopoverTestPane>>(kPane, QStringLiteral("BaseReportFunctionPaneController"));
    }

    // The base setup comes first, since controller is used right after it. Everything else here
    // puts process-wide state to a known start before any pane exists.
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // A panel or question that no test has queued an answer for becomes a test failure with
        // its description.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // The scroller style is fixed for the whole process, not for one view, so TearDown has to
        // take it back with an empty optional.
        ReportView::setPreferredScrollerStyleForTesting(Platform::ScrollerStyle::Overlay);
        for (const QString& key : settingKeys())
            Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kPane + QLatin1Char('_') + key);
        // The enabling test leaves textual at false in the shared object, so both flags are
        // restored here and not trusted to be at their initial values.
        StyleSupportClass::shared().textual = true;
        StyleSupportClass::shared().graphical = true;
    }

    // A popover still open is closed before the base class takes down what it is attached to.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        ReportView::setPreferredScrollerStyleForTesting(std::nullopt);
        TreeDocumentFixture::TearDown();
    }

    // The document is opened at the first call and reused afterwards, so a second call adds
    // another pane beside the first and returns the new one. The result is null when the tree
    // could not be opened or the current pane is of another class, which is why callers assert on
    // it.
    PopoverTestPane* openPane()
    {
        if (!document_) document_ = openTree(QStringLiteral("Popovers"), {QStringLiteral("Anna"), QStringLiteral("Bruno")});
        if (!document_) return nullptr;
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(kPane, document_->managedObjectContext());
        document_->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        // The pane finishes loading and its first generation runs while the clock is advanced.
        // Without this a test could read controls or generation counts too early.
        Testing::advance(0.5);
        return qobject_cast<PopoverTestPane*>(document_->pathPaneContainerController()->currentPaneController());
    }

    // A picture file in the test folder, and the open panel answered with it.
    QString pictureFile(const QString& name, const QImage& image)
    {
        // This writes the file and returns its path; queueing that path as the panel's answer is
        // left to the caller. PNG loses nothing, so tests can compare the picture read back pixel
        // by pixel.
        const QString path = Testing::testRoot() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Null until openPane first needs a document. A test that closes the document sets this back
    // to null, so that the old address is not used again.
    MyDocument* document_ = nullptr;
};

} // namespace BaseReportFunctionPaneControllerPopoversTestFile

using namespace BaseReportFunctionPaneControllerPopoversTestFile;

// Each control writes its one setting with its type, and the pane reacts as
// the setting asks: a new generation, the renderer only, or the page mode.
TEST_F(BaseReportFunctionPaneControllerPopoversTest, EachControlWritesItsSettingAndThePaneReactsToIt)
{
    PopoverTestPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Popovers& p = pane->popovers();
    // The controls used below come from these four popovers, so the test stops here if one of them
    // is not loaded.
    ASSERT_TRUE(p.stylesNibLoaded && p.paginationNibLoaded && p.languageNibLoaded && p.pageBackgroundNibLoaded)
        << "the popovers are loaded with the pane";
    ReportView* view = pane->reportView();
    // The renderer is fetched once and read after every case, so the checks rely on the report
    // controller keeping the same renderer through regenerations. The style and the generator are
    // asked for afresh in each check instead.
    ReportPageBackgroundRenderer* renderer = view->reportController()->pageBackgroundRenderer();
    ASSERT_NE(renderer, nullptr);
    // The two pictures have different sizes, 8 by 6 and 5 by 7, so a size alone tells which one
    // arrived.
    const QString watermark = pictureFile(QStringLiteral("watermark.png"), testPicture(8, 6));
    const QString emblem = pictureFile(QStringLiteral("emblem.png"), testPicture(5, 7));

    // Only Regeneration is expected to raise the generation count. The other two are both checked
    // as an unchanged count, and what sets them apart is the applied check of the case.
    enum Reaction { Regeneration, RendererOnly, PageMode };
    // An invalid expected value marks a picture setting: its bytes are not compared, only their
    // type and that there are some.
    struct Case {
        const char* control;
        std::function<void()> use;
        QString key;
        QVariant expected;
        Reaction reaction;
        std::function<bool()> applied;
    };
    // Sliders work in whole percent while the settings are fractions, so 150 on the font scaling
    // slider is stored as 1.5. The helper returns the slider so that it can be passed straight to
    // the handler as the sender.
    auto slide = [](NSBeginEndSlider* slider, int value) {
        slider->setValue(value);
        return slider;
    };
    // The box is flipped, not set, so the expected value of a case depends on the state the pane
    // was loaded with. With the preferences cleared, the first click on page numbers turns them
    // on.
    auto click = [](Platform::Button* box) {
        box->setState(box->state() ? 0 : 1);
        return box;
    };
    auto choose = [](Platform::PopUpButton* popup, qint64 index) {
        popup->selectItemAtIndex(index);
        return popup;
    };
    const qint64 classic = indexWhere(p.stylePopupButton, [](Platform::MenuItem* item) {
        return item->representedObject().toString() == QLatin1String("BaseReportGeneratorClassicStyle");
    });
    const qint64 german = indexWhere(p.languagePopupButton, [](Platform::MenuItem* item) {
        return item->representedObject().toString() == QLatin1String("de");
    });
    ASSERT_GE(classic, 0);
    ASSERT_GE(german, 0);
    // The ornament menu starts with an entry for none, so ornament number n sits at menu index n +
    // 1. The second ornament, at(1) in the list, is therefore chosen with index 2, and the last
    // one with the last menu index.
    const QString secondOrnament = ReportPageBackgroundRenderer::allAvailableOrnaments().at(1)->identifier();
    const QString lastOrnament = ReportPageBackgroundRenderer::allAvailableOrnaments().last()->identifier();
    // An alpha below 255 makes the colour case also check that transparency survives being written
    // as a string.
    const QColor ink(30, 110, 60, 200);

    // The cases run in this order on one pane, and each leaves its setting in place for the next.
    // Expected values are computed while the list is built, so the textual style case notes the
    // opposite of the state before any case has run. Fractions are given as float because the
    // stored type is compared too; 0.3f differs from 0.3 by about 0.00000001, well within the
    // tolerance of 0.000001.
    const QList<Case> cases = {
        {"style pop-up", [&] { pane->stylePopupChanged(choose(p.stylePopupButton, classic)); }, B::StyleIdentifierKey,
         QStringLiteral("BaseReportGeneratorClassicStyle"), Regeneration,
         [&] { return view->style()->identifier() == QLatin1String("BaseReportGeneratorClassicStyle"); }},
        {"font scaling", [&] { pane->fontScalingSliderChanged(slide(p.styleFontScalingSlider, 150)); }, B::StyleFontScalingKey, 1.5f,
         Regeneration, [&] { return std::abs(view->style()->fontScaling() - 1.5) < 1e-6; }},
        {"textual style", [&] { pane->useTextualStyleButtonClicked(click(p.useTextualStyleButton)); }, QStringLiteral("useTextualStyle"),
         !pane->reportGenerator()->useTextualStyle(), Regeneration,
         [&] { return pane->reportGenerator()->useTextualStyle() == (p.useTextualStyleButton->state() != 0); }},
        {"left emblem",
         [&] {
             // The handler asks for the file while it runs, so the answer is queued first.
             Testing::answerer().expectOpenPanel({emblem});
             pane->selectLeftEmblem(p.styleSelectLeftEmblemButton);
         },
         B::StyleLeftEmblemImageDataKey, QVariant(), Regeneration, [&] { return pane->reportGenerator()->titleFirstImage().size() == QSize(5, 7); }},
        {"language", [&] { pane->languagePopupChanged(choose(p.languagePopupButton, german)); }, B::LocalizationIdentifierKey,
         QStringLiteral("de"), Regeneration, [&] { return pane->reportGenerator()->localizationIdentifier() == QLatin1String("de"); }},
        {"reformat dates", [&] { pane->languageReformatDatesChanged(click(p.languageShouldReformatDatesButton)); }, B::ReformatDatesKey,
         true, Regeneration, [&] { return pane->reportGenerator()->shouldReformatAllDatesToLocalized(); }},
        {"separate pages", [&] { pane->paginationChanged(click(p.paginationUseSeparatePagesCheckBoxButton)); }, B::UseSeparatePagesKey,
         true, PageMode, [&] { return view->showSeperatePagesAccordingToPrintInfo(); }},
        {"page numbers", [&] { pane->pageNumberEnabledChanged(click(p.paginationPageNumberEnabledButton)); }, B::PageNumberEnabledKey,
         true, Regeneration, [&] { return renderer->showPageNumber(); }},
        {"page number alignment",
         [&] {
             // Items are chosen by tag here, because the tag is the number that gets stored,
             // whatever the position of the item.
             p.paginationPageNumberAlignmentPopupButton->selectItemWithTag(3);
             pane->pageNumberAlignmentChanged(p.paginationPageNumberAlignmentPopupButton);
         },
         B::PageNumberAlignmentKey, 3, Regeneration, [&] { return renderer->pageNumberAlignment() == 3; }},
        {"page number opacity", [&] { pane->pageNumberOpacityChanged(slide(p.paginationPageNumberOpacitySlider, 30)); },
         B::PageNumberOpacityKey, 0.3f, Regeneration, [&] { return std::abs(renderer->pageNumberOpacity() - 0.3) < 1e-6; }},
        {"border",
         [&] {
             p.pageBackgroundBorderPopupButton->selectItemWithTag(2);
             pane->pageBorderChanged(p.pageBackgroundBorderPopupButton);
         },
         B::PageBorderKey, 2, RendererOnly, [&] { return renderer->pageBorder() == 2; }},
        {"border colour",
         [&] {
             p.pageBackgroundBorderColorWell->setColor(ink);
             pane->pageBorderColorChanged(p.pageBackgroundBorderColorWell);
         },
         B::PageBorderColorKey, VLDrawing_ColorsHelper::stringFromPlattformColor(ink), RendererOnly,
         [&] { return renderer->pageBorderColor().rgba() == ink.rgba(); }},
        {"top ornament", [&] { pane->topOrnamentChanged(choose(p.pageBackgroundTopOrnamentPopupButton, 2)); },
         B::TopOrnamentIdentifierKey, secondOrnament, RendererOnly, [&] { return renderer->topOrnamentIdentifier() == secondOrnament; }},
        {"bottom ornament",
         [&] {
             pane->bottomOrnamentChanged(
                 choose(p.pageBackgroundBottomOrnamentPopupButton, p.pageBackgroundBottomOrnamentPopupButton->numberOfItems() - 1));
         },
         B::BottomOrnamentIdentifierKey, lastOrnament, RendererOnly, [&] { return renderer->bottomOrnamentIdentifier() == lastOrnament; }},
        {"top ornament opacity", [&] { pane->topOrnamentOpacityChanged(slide(p.pageBackgroundTopOrnamentOpacitySlider, 80)); },
         B::TopOrnamentOpacityKey, 0.8f, RendererOnly, [&] { return std::abs(renderer->topOrnamentOpacity() - 0.8) < 1e-6; }},
        {"bottom ornament opacity", [&] { pane->bottomOrnamentOpacityChanged(slide(p.pageBackgroundBottomOrnamentOpacitySlider, 20)); },
         B::BottomOrnamentOpacityKey, 0.2f, RendererOnly, [&] { return std::abs(renderer->bottomOrnamentOpacity() - 0.2) < 1e-6; }},
        {"watermark picture",
         [&] {
             // Choosing the picture has to leave the generation count alone, whereas the opacity,
             // size and position cases that follow expect one new generation each.
             Testing::answerer().expectOpenPanel({watermark});
             pane->selectWatermarkImage(p.pageBackgroundSelectWatermarkImage);
         },
         B::WatermarkDataKey, QVariant(), RendererOnly, [&] { return renderer->watermarkImage().size() == QSize(8, 6); }},
        {"watermark opacity", [&] { pane->watermarkImageOpacityChanged(slide(p.pageBackgroundWatermarkOpacitySlider, 60)); },
         B::WatermarkOpacityKey, 0.6f, Regeneration, [&] { return std::abs(renderer->watermarkOpacity() - 0.6) < 1e-6; }},
        {"watermark size", [&] { pane->watermarkImageSizeChanged(slide(p.pageBackgroundWatermarkSizeSlider, 90)); }, B::WatermarkSizeKey,
         0.9f, Regeneration, [&] { return std::abs(renderer->watermarkSize() - 0.9) < 1e-6; }},
        {"watermark position",
         [&] {
             p.pageBackgroundWatermarkPositionPopupButton->selectItemWithTag(7);
             pane->watermarkImagePositionChanged(p.pageBackgroundWatermarkPositionPopupButton);
         },
         B::WatermarkPositionKey, 7, Regeneration, [&] { return renderer->watermarkPosition() == 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The count is read again right after the control is used, with no time advanced between,
        // so a handler has to count its generation before it returns.
        const int generations = pane->generationCount();
        c.use();
        const QVariant stored = pane->valueForKey(c.key);
        if (c.expected.isValid()) {
            // The type is checked separately because QVariant compares numbers across types: a
            // double 1.5 would equal a float 1.5 and a wrongly typed setting would go unnoticed.
            EXPECT_EQ(stored.typeId(), c.expected.typeId()) << stored.typeName();
            EXPECT_EQ(stored, c.expected);
        } else {
            // A picture is stored as preference data.
            EXPECT_EQ(stored.typeId(), QMetaType::QByteArray);
            EXPECT_FALSE(stored.toByteArray().isEmpty());
        }
        // The difference has to be exactly one, so a handler that regenerates twice fails as well
        // as one that does not regenerate.
        EXPECT_EQ(pane->generationCount() - generations, c.reaction == Regeneration ? 1 : 0);
        EXPECT_TRUE(c.applied());
        // A queued answer left over would mean that the handler never opened its panel, and it
        // would be handed to a later case.
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    }
}

// Which controls may be used, as the settings and the generator allow.
TEST_F(BaseReportFunctionPaneControllerPopoversTest, ControlsAreEnabledExactlyWhenTheyMeanSomething)
{
    // The state is what the textual style box shows: 1 for a generator that can only write text, 0
    // for one that can only draw, and 0 as the starting choice when both are possible.
    struct Support {
        bool textual, graphical;
        bool enabled;
        int state;
    };
    // A generator that writes one way only shows which, and may not be switched.
    for (const Support& s : {Support{true, true, true, 0}, Support{true, false, false, 1}, Support{false, true, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "textual " << s.textual << ", graphical " << s.graphical);
        // The flags are set before the pane is opened, and each round opens a further pane in the
        // same document. After the loop the flags stay as in the last round, graphical only, which
        // the steps below do not look at.
        StyleSupportClass::shared().textual = s.textual;
        StyleSupportClass::shared().graphical = s.graphical;
        PopoverTestPane* pane = openPane();
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->popovers().useTextualStyleButton, nullptr);
        EXPECT_EQ(pane->popovers().useTextualStyleButton->isEnabled(), s.enabled);
        EXPECT_EQ(pane->popovers().useTextualStyleButton->state(), s.state);
    }

    PopoverTestPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Popovers& p = pane->popovers();
    const QString picture = pictureFile(QStringLiteral("mark.png"), testPicture(4, 4));
    // The lists hold the widget addresses as they are when the steps are built, so the popovers
    // must already be loaded then and must not be reloaded while the steps run.
    struct Step {
        const char* what;
        std::function<void()> act;
        QList<QWidget*> enabled, disabled;
    };
    // Each step starts from what the one before left behind, which is why most choices are
    // followed by their undoing. A step lists only the controls it is concerned with; the others
    // are not checked at that point.
    const QList<Step> steps = {
        {"as loaded", [] {}, {p.pageBackgroundSelectWatermarkImage, p.styleSelectLeftEmblemButton},
         {p.pageBackgroundBorderColorWell, p.pageBackgroundTopOrnamentOpacitySlider, p.pageBackgroundBottomOrnamentOpacitySlider,
          p.pageBackgroundDeleteWatermarkImage, p.pageBackgroundWatermarkOpacitySlider, p.pageBackgroundWatermarkSizeSlider,
          p.pageBackgroundWatermarkPositionPopupButton, p.paginationPageNumberAlignmentPopupButton, p.paginationPageNumberOpacitySlider,
          p.styleRemoveLeftEmblemButton, p.styleRemoveRightEmblemButton}},
        {"a border",
         [&] {
             // Tag 5 stands for some border and tag 0, used in the next step, for none; the colour
             // well follows that difference.
             p.pageBackgroundBorderPopupButton->selectItemWithTag(5);
             pane->pageBorderChanged(p.pageBackgroundBorderPopupButton);
         },
         {p.pageBackgroundBorderColorWell}, {}},
        {"no border again",
         [&] {
             p.pageBackgroundBorderPopupButton->selectItemWithTag(0);
             pane->pageBorderChanged(p.pageBackgroundBorderPopupButton);
         },
         {}, {p.pageBackgroundBorderColorWell}},
        {"a top ornament",
         [&] {
             // Index 0 is the entry for none and index 1 the first ornament. The bottom slider is
             // expected to stay disabled, which shows that the two ornaments are judged
             // separately.
             p.pageBackgroundTopOrnamentPopupButton->selectItemAtIndex(1);
             pane->topOrnamentChanged(p.pageBackgroundTopOrnamentPopupButton);
         },
         {p.pageBackgroundTopOrnamentOpacitySlider}, {p.pageBackgroundBottomOrnamentOpacitySlider}},
        {"no top ornament again",
         [&] {
             p.pageBackgroundTopOrnamentPopupButton->selectItemAtIndex(0);
             pane->topOrnamentChanged(p.pageBackgroundTopOrnamentPopupButton);
         },
         {}, {p.pageBackgroundTopOrnamentOpacitySlider}},
        {"a watermark cancelled",
         [&] {
             // An empty answer is a cancelled panel. The sender is null here and in the steps
             // below, so these handlers must not depend on having one.
             Testing::answerer().expectOpenPanel({});
             pane->selectWatermarkImage(nullptr);
         },
         {}, {p.pageBackgroundDeleteWatermarkImage, p.pageBackgroundWatermarkOpacitySlider, p.pageBackgroundWatermarkPositionPopupButton}},
        {"a watermark",
         [&] {
             Testing::answerer().expectOpenPanel({picture});
             pane->selectWatermarkImage(nullptr);
         },
         {p.pageBackgroundDeleteWatermarkImage, p.pageBackgroundWatermarkOpacitySlider, p.pageBackgroundWatermarkSizeSlider,
          p.pageBackgroundWatermarkPositionPopupButton},
         {}},
        {"the watermark deleted", [&] { pane->deleteWatermarkImage(nullptr); }, {},
         {p.pageBackgroundDeleteWatermarkImage, p.pageBackgroundWatermarkOpacitySlider, p.pageBackgroundWatermarkSizeSlider,
          p.pageBackgroundWatermarkPositionPopupButton}},
        {"page numbers on",
         [&] {
             p.paginationPageNumberEnabledButton->setState(1);
             pane->pageNumberEnabledChanged(p.paginationPageNumberEnabledButton);
         },
         {p.paginationPageNumberAlignmentPopupButton, p.paginationPageNumberOpacitySlider}, {}},
        {"page numbers off",
         [&] {
             p.paginationPageNumberEnabledButton->setState(0);
             pane->pageNumberEnabledChanged(p.paginationPageNumberEnabledButton);
         },
         {}, {p.paginationPageNumberAlignmentPopupButton, p.paginationPageNumberOpacitySlider}},
        {"a right emblem",
         [&] {
             // Only the right side gets a picture, so the remove button of the left emblem has to
             // stay disabled.
             Testing::answerer().expectOpenPanel({picture});
             pane->selectRightEmblem(nullptr);
         },
         {p.styleRemoveRightEmblemButton}, {p.styleRemoveLeftEmblemButton}},
        {"the right emblem removed", [&] { pane->removeRightEmblem(nullptr); }, {}, {p.styleRemoveRightEmblemButton}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // A Qt widget counts as enabled only if its parents are enabled too, so this also covers
        // the view around the control. No popover has to be showing for it.
        for (QWidget* control : step.enabled) {
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
        }
        for (QWidget* control : step.disabled) {
            ASSERT_NE(control, nullptr);
            EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
        }
    }
    // Deleting may either remove the setting or leave empty data; both count as no watermark.
    EXPECT_TRUE(pane->valueForKey(B::WatermarkDataKey).isNull() || pane->valueForKey(B::WatermarkDataKey).toByteArray().isEmpty());
    EXPECT_TRUE(pane->styleRightEmblemImage().isNull());
    EXPECT_TRUE(p.styleRightEmblemImageView->image().isNull());
}

// The popovers show the settings a pane finds stored: pictures and colour
// read back the same, and identifiers no one knows select nothing (the
// report then falls back to the light style).
TEST_F(BaseReportFunctionPaneControllerPopoversTest, LoadingShowsTheStoredSettingsAndUnknownIdentifiersSelectNothing)
{
    const QImage picture = testPicture(9, 5);
    const QByteArray data = VLDrawing_ImagesHelper::dataForPreferencesFromPlatformImage(picture);
    // The components are 51, 102 and 153 in eight-bit terms, with about half opacity. The
    // comparisons below use rgba(), so a difference finer than eight bits does not count.
    const QColor ink = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    // Everything is stored before the pane exists, with the types the controls themselves would
    // write: float for fractions, int for tags, bool for boxes.
    storeSetting(B::StyleIdentifierKey, QStringLiteral("NoSuchStyle"));
    storeSetting(B::LocalizationIdentifierKey, QStringLiteral("xx"));
    storeSetting(B::TopOrnamentIdentifierKey, QStringLiteral("noSuchOrnament"));
    storeSetting(B::BottomOrnamentIdentifierKey, QStringLiteral("laurel"));
    storeSetting(B::PageBorderKey, 4);
    storeSetting(B::PageBorderColorKey, VLDrawing_ColorsHelper::stringFromPlattformColor(ink));
    storeSetting(B::WatermarkDataKey, data);
    storeSetting(B::StyleRightEmblemImageDataKey, data);
    storeSetting(B::WatermarkPositionKey, 9);
    storeSetting(B::WatermarkSizeKey, 0.75f);
    storeSetting(B::StyleFontScalingKey, 1.25f);
    storeSetting(B::PageNumberEnabledKey, true);
    storeSetting(B::PageNumberAlignmentKey, 2);
    storeSetting(B::UseSeparatePagesKey, true);
    storeSetting(B::ReformatDatesKey, true);

    PopoverTestPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Popovers& p = pane->popovers();
    // No item may be selected, not even the first, or the menu would show a style that is not the
    // one stored.
    EXPECT_EQ(p.stylePopupButton->selectedItem(), nullptr);
    // The count equals that of the known styles, so no extra entry has been added for the unknown
    // identifier.
    EXPECT_EQ(p.stylePopupButton->numberOfItems(), BaseReportGeneratorBaseStyle::allAvailableStyleClasses().size());
    EXPECT_EQ(pane->reportView()->style()->identifier(), QStringLiteral("BaseReportGeneratorLightStyle"));
    EXPECT_EQ(p.languagePopupButton->selectedItem(), nullptr);
    EXPECT_EQ(p.languagePopupButton->numberOfItems(), LocalizationManager::allAvailableLocalizationsIdentifiers().size());
    // An ornament no one knows shows as none, with its opacity off.
    EXPECT_EQ(p.pageBackgroundTopOrnamentPopupButton->indexOfSelectedItem(), 0);
    EXPECT_FALSE(p.pageBackgroundTopOrnamentOpacitySlider->isEnabled());
    // Showing none in the menu must not be written back, or merely opening a pane would erase the
    // stored identifier.
    EXPECT_EQ(pane->valueForKey(B::TopOrnamentIdentifierKey).toString(), QStringLiteral("noSuchOrnament")) << "the setting is kept";
    // The selected item is dereferenced below, so a missing one has to end the test here.
    ASSERT_NE(p.pageBackgroundBottomOrnamentPopupButton->selectedItem(), nullptr);
    // The one extra item is the entry for none.
    EXPECT_EQ(p.pageBackgroundBottomOrnamentPopupButton->numberOfItems(), ReportPageBackgroundRenderer::allAvailableOrnaments().size() + 1);
    EXPECT_EQ(Platform::objectFromVariant<ReportOrnament>(p.pageBackgroundBottomOrnamentPopupButton->selectedItem()->representedObject())
                  ->identifier(),
              QStringLiteral("laurel"));
    EXPECT_TRUE(p.pageBackgroundBottomOrnamentOpacitySlider->isEnabled());

    EXPECT_EQ(p.pageBackgroundBorderPopupButton->selectedTag(), 4);
    EXPECT_TRUE(p.pageBackgroundBorderColorWell->isEnabled());
    EXPECT_EQ(p.pageBackgroundBorderColorWell->color().rgba(), ink.rgba());
    EXPECT_EQ(pane->reportView()->reportController()->pageBackgroundRenderer()->pageBorderColor().rgba(), ink.rgba());
    // Two QImages of different formats are never equal, even with the same pixels, so the picture
    // read back is first converted to the format testPicture uses.
    EXPECT_EQ(p.pageBackgroundWatermarkImageView->image().convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_EQ(p.styleRightEmblemImageView->image().convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_TRUE(p.styleRemoveRightEmblemButton->isEnabled());
    EXPECT_FALSE(p.styleRemoveLeftEmblemButton->isEnabled());
    // The right emblem is the generator's second title image; the left one is its first.
    EXPECT_EQ(pane->reportGenerator()->titleSecondImage().convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_EQ(p.pageBackgroundWatermarkPositionPopupButton->selectedTag(), 9);
    // The stored fraction comes back as percent: 0.75 is shown as 75, and the font scaling of 1.25
    // further down as 125.
    EXPECT_EQ(p.pageBackgroundWatermarkSizeSlider->value(), 75);
    EXPECT_TRUE(p.pageBackgroundWatermarkSizeSlider->isEnabled());
    EXPECT_EQ(p.styleFontScalingSlider->value(), 125);
    EXPECT_EQ(p.paginationPageNumberEnabledButton->state(), 1);
    EXPECT_EQ(p.paginationPageNumberAlignmentPopupButton->selectedTag(), 2);
    EXPECT_TRUE(p.paginationPageNumberOpacitySlider->isEnabled());
    EXPECT_EQ(p.paginationUseSeparatePagesCheckBoxButton->state(), 1);
    EXPECT_EQ(p.languageShouldReformatDatesButton->state(), 1);
}

// Pictures the user chooses come back as chosen; a large one is kept at a
// size a page can show; a file that is no picture, or a cancelled panel,
// changes nothing.
TEST_F(BaseReportFunctionPaneControllerPopoversTest, ChosenPicturesRoundTripAndBadFilesChangeNothing)
{
    PopoverTestPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    const QImage picture = testPicture(6, 3);
    Testing::answerer().expectOpenPanel({pictureFile(QStringLiteral("left.png"), picture)});
    pane->selectLeftEmblem(nullptr);
    // These bytes are kept for the check further down that failed choices leave the stored emblem
    // as it is.
    const QByteArray stored = pane->valueForKey(B::StyleLeftEmblemImageDataKey).toByteArray();
    EXPECT_EQ(VLDrawing_ImagesHelper::platformImageFromDataFromPreferences(stored).convertToFormat(QImage::Format_ARGB32), picture);

    // The name ends like a picture's, so the refusal has to come from the content and not from the
    // extension.
    const QString broken = Testing::testRoot() + QStringLiteral("/broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    // The count is taken after the valid emblem has been applied, so only the failed choices below
    // could change it.
    const int generations = pane->generationCount();
    // Both answers are tried on both handlers, four attempts in all. Each attempt uses up one
    // queued answer, so the answer is queued anew before every call. The emblem handler has a
    // picture to lose, the watermark handler has none.
    for (const QStringList& answer : {QStringList{broken}, QStringList{}}) {
        Testing::answerer().expectOpenPanel(answer);
        pane->selectLeftEmblem(nullptr);
        Testing::answerer().expectOpenPanel(answer);
        pane->selectWatermarkImage(nullptr);
    }
    EXPECT_EQ(pane->generationCount(), generations);
    EXPECT_EQ(pane->valueForKey(B::StyleLeftEmblemImageDataKey).toByteArray(), stored);
    // The button stays enabled because the emblem chosen at the start is still there.
    EXPECT_TRUE(pane->popovers().styleRemoveLeftEmblemButton->isEnabled());
    EXPECT_TRUE(pane->pageBackgroundWatermark().isNull());
    EXPECT_FALSE(pane->popovers().pageBackgroundDeleteWatermarkImage->isEnabled());

    Testing::answerer().expectOpenPanel({pictureFile(QStringLiteral("photo.png"), testPicture(3000, 1500))});
    pane->selectWatermarkImage(nullptr);
    // The longer side is brought down to 2048 and the other follows in proportion: 1500 * 2048 /
    // 3000 = 1024.
    EXPECT_EQ(pane->pageBackgroundWatermark().size(), QSize(2048, 1024));
    EXPECT_EQ(pane->reportView()->reportController()->pageBackgroundRenderer()->watermarkImage().size(), QSize(2048, 1024));

    // A pane opened later reads both back.
    PopoverTestPane* later = openPane();
    ASSERT_NE(later, nullptr);
    // The first pane is still in the document, so a second, separate object proves that the values
    // were read from the preferences and not from memory of the first.
    ASSERT_NE(later, pane);
    EXPECT_EQ(later->popovers().styleLeftEmblemImageView->image().convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_EQ(later->popovers().pageBackgroundWatermarkImageView->image().size(), QSize(2048, 1024));
}

// The tags of the border, watermark position and page-number alignment menus
// are the values the page-background renderer takes, all of them.
TEST_F(BaseReportFunctionPaneControllerPopoversTest, MenuTagsAreTheRenderersValues)
{
    struct Menu {
        const char* setting;
        QList<Popovers::TaggedItem> items;
    };
    for (const Menu& menu : {Menu{"pageBorder", Popovers::borderItems()}, Menu{"watermarkPosition", Popovers::watermarkPositionItems()},
                             Menu{"pageNumberAlignment", Popovers::pageNumberAlignmentItems()}}) {
        SCOPED_TRACE(menu.setting);
        // The tags are gathered first because they are used twice: one by one below, and then for
        // the lowest and highest value.
        QList<int> tags;
        for (const Popovers::TaggedItem& item : menu.items) tags << item.tag;
        for (int tag : tags) {
            // A new renderer for each tag keeps a value accepted earlier from passing for the one
            // being tried.
            ReportPageBackgroundRenderer renderer;
            renderer.applySettings({{QLatin1String(menu.setting), tag}});
            EXPECT_EQ(renderer.settings().value(QLatin1String(menu.setting)).toInt(), tag) << "the renderer takes " << tag;
        }
        // Nothing beyond the menu is a value: one past either end is refused.
        const int low = *std::min_element(tags.begin(), tags.end()), high = *std::max_element(tags.begin(), tags.end());
        // With distinct tags this holds only if they follow one another without a gap: tags 0 to 3
        // give 3 - 0 + 1 = 4, the number of items, while a missing 2 would leave only three.
        EXPECT_EQ(high - low + 1, tags.size()) << "no value left out";
        for (int outside : {low - 1, high + 1}) {
            ReportPageBackgroundRenderer renderer;
            // The value before is the renderer's own default. A refused number has to leave it as
            // it was, not bring it to the nearest allowed value or to zero.
            const int before = renderer.settings().value(QLatin1String(menu.setting)).toInt();
            renderer.applySettings({{QLatin1String(menu.setting), outside}});
            EXPECT_EQ(renderer.settings().value(QLatin1String(menu.setting)).toInt(), before) << outside;
        }
    }
}

// The bar buttons open their popover attached to them; one popover at a
// time; the controls keep what the user set between openings, and a pane
// that goes while a popover shows takes it along.
TEST_F(BaseReportFunctionPaneControllerPopoversTest, BarButtonsOpenTheirPopovers)
{
    PopoverTestPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    Popovers& p = pane->popovers();
    struct Opening {
        ButtonBarButton* button;
        Platform::View* content;
    };
    const QList<Opening> openings = {{pane->styleButton(), p.styleContentView},
                                     {pane->paginationButton(), p.paginationContentView},
                                     {pane->languageButton(), p.languageContentView},
                                     {pane->pageBackgroundButton(), p.pageBackgroundContentView}};
    for (const Opening& opening : openings) {
        ASSERT_NE(opening.button, nullptr);
        ASSERT_NE(opening.content, nullptr);
        SCOPED_TRACE(opening.button->action().toStdString());
        // The last character of the action is not part of the method's name and is cut off before
        // the call by name. The result of the call is not looked at: if no method matched, the
        // right popover would not appear and the checks below would fail.
        QMetaObject::invokeMethod(pane, opening.button->action().chopped(1).toLatin1().constData(), Q_ARG(QObject*, opening.button));
        Testing::advance(0.1);
        auto* shown = qobject_cast<ExternalViewWidget*>(BaseFloatingWidget::currentTopmostWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->contentView(), opening.content);
        EXPECT_EQ(shown->attachedToView(), opening.button);
        // From the second round on this also shows that opening a popover has closed the one
        // before, since nothing in the loop closes it.
        EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 1);
    }
    // The page background popover was opened last and is still showing, so this is a change made
    // in an open popover.
    p.pageBackgroundBorderPopupButton->selectItemWithTag(3);
    pane->pageBorderChanged(p.pageBackgroundBorderPopupButton);
    // Closing only hides the popover's content; it is not released, so the next opening has to
    // show the same controls with the border just chosen.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Testing::advance(0.1);
    pane->selectPageBackground(pane->pageBackgroundButton());
    Testing::advance(0.1);
    EXPECT_EQ(p.pageBackgroundBorderPopupButton->selectedTag(), 3);
    EXPECT_TRUE(p.pageBackgroundBorderColorWell->isEnabled());

    // Page setup under test answers Cancel: the page setup stays, nothing regenerates.
    const Platform::PrintInfo info = document_->printInfo();
    // The border change above may not be counted here, so the count is taken anew just before the
    // page setup is opened.
    const int generations = pane->generationCount();
    pane->openPageSetup(p.paginationPageSetupButton);
    EXPECT_EQ(document_->printInfo(), info);
    EXPECT_EQ(pane->generationCount(), generations);

    // Released, a popover's objects and pictures go; the next opening loads
    // it again from the settings.
    Testing::answerer().expectOpenPanel({pictureFile(QStringLiteral("crest.png"), testPicture(3, 3))});
    pane->selectLeftEmblem(nullptr);
    // The address is kept in a QPointer of its own, so that the check after the release shows that
    // the view was really destroyed and not merely dropped from the popovers' field.
    QPointer<Platform::View> styles(p.styleContentView.data());
    pane->releaseStylesNib();
    EXPECT_TRUE(styles.isNull());
    EXPECT_FALSE(p.styleLeftEmblemImage.read) << "the kept picture is let go";
    // Opening the popover again has to load it anew. The 3 by 3 emblem can only come from the
    // stored setting, as the picture kept in memory was let go just before.
    pane->selectStyle(pane->styleButton());
    Testing::advance(0.1);
    ASSERT_NE(p.styleLeftEmblemImageView, nullptr);
    EXPECT_EQ(p.styleLeftEmblemImageView->image().size(), QSize(3, 3));
    EXPECT_TRUE(p.styleRemoveLeftEmblemButton->isEnabled());

    // The popovers object p belongs to the pane and must not be touched once the document is
    // closed. Whatever is checked afterwards is therefore put into QPointers first, which turn
    // null when their object is destroyed.
    QPointer<PopoverTestPane> gone(pane);
    QPointer<Platform::View> content(p.pageBackgroundContentView.data());
    document_->close();
    // The document is gone, so the fixture must not keep its address.
    document_ = nullptr;
    // Advancing the clock lets deletions that were put off until later take place before the
    // pointers are checked.
    Testing::advance(0.5);
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(content.isNull()) << "the popover's view went with the pane";
    // The style popover opened above was still showing when the document was closed, so a count of
    // zero means that it was taken down along with the pane.
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);
}

#include "BaseReportFunctionPaneControllerPopoversTest.moc"
