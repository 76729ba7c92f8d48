// The report panes of the sidebar: what each answers (its generator, nibs,
// names, Handoff identifier, settings name, width cap), what its generator
// receives, and the narrative pane's reading aloud.

#include "ReportPaneTestSupport.h"

#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"
#include "Classes/FunctionPanes/Reports/NarrativeReportPane.h"
#include "Classes/FunctionPanes/Reports/ReportOptionsPresenters.h"
#include "Classes/FunctionPanes/Reports/ReportPanes.h"
#include "OrvantaCore/Reports/PersonAnalysisReportGenerator.h"
#include "OrvantaCore/Reports/PlausibilityAnalyzer.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Bindings.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Speech/SpeechAudioOutput.h"
#include "Platform/UI/Nib.h"

namespace ReportPanesTestFile {

// Registers the classes that the tests later find by name, as in functionPaneControllerClassNamed
// or a pushed pane description.
class ReportPanesTest : public ReportPaneFixture {
protected:
    void registerPanes(Platform::ClassRegistry&) override
    {
        registerAllClasses();
        registerOrvantaCoreReportsClasses();
        registerClassesReportsClasses();
        registerClassesEditClasses();
        registerClassesToolsClasses();
    }
};

// Takes every sample at once, without a sound card.
class SilentOutput : public Platform::SpeechAudioOutput {
public:
    // Accepts any positive sample rate, so a start fails just for zero or a negative one.
    bool start(int sampleRate) override { return sampleRate > 0; }
    // Claims the full length as written, so the caller never sees a partial write.
    qint64 write(const char*, qint64 length) override { return length; }
    bool isDrained() override { return drains; }
    bool hasFailed() override { return false; }
    void stop() override {}
    // Static because the outputs are made inside a factory, where a test has no pointer to them.
    // While it is false the output never reports itself drained, so the narrative test signals the
    // end of the text itself.
    static inline bool drains = false;
};

} // namespace ReportPanesTestFile

using namespace ReportPanesTestFile;

TEST_F(ReportPanesTest, EachPaneAnswersItsGeneratorNamesHandoffAndSettings)
{
    // P stands for a person select pane, F for a family select pane and S for a full-size one; the
    // loop below turns each into the base class it expects.
    enum Layout { P, F, S };
    // The columns are kept apart because they do not always follow the pane's name. The
    // anniversary and person analysis panes use their generator's name for Handoff, the person
    // list saves under a name ending in V2, and the distinctive person pane's nib has a plural in
    // its name.
    const struct {
        const char* pane;
        Layout layout;
        const char* generator;
        const char* nib;
        const char* handoff;
        const char* preferences;
        int widthCap;
    } panes[] = {
        {"PersonReportPane", P, "PersonReportGenerator", "PersonReportOptionsPresenter.nib", "PersonReportPane", "PersonReportPane", 0},
        {"FamilyGroupReportPane", F, "FamilyGroupReportGenerator", "FamilyGroupReportOptionsPresenter.nib", "FamilyGroupReportPane",
         "FamilyGroupReportPane", 0},
        {"KinshipAnalyzerReportPane", P, "KinshipAnalyzerReportGenerator", "KinshipAnalyzerReportOptionsPresenter.nib",
         "KinshipAnalyzerReportPane", "KinshipAnalyzerReportPane", 0},
        {"NarrativeReportPane", P, "NarrativeReportGenerator", "NarrativeReportOptionsPresenter.nib", "NarrativeReportPane",
         "NarrativeReportPane", 0},
        {"PlacesReportPane", S, "PlacesReportGenerator", "PlacesReportOptionsPresenter.nib", "PlacesReportPane", "PlacesReportPane", 0},
        {"EventsReportPane", S, "EventsReportGenerator", "EventsReportOptionsPresenter.nib", "EventsReportPane", "EventsReportPane", 800},
        {"PlausibilityReportPane", S, "PlausibilityReportGenerator", "PlausibilityReportOptionsPresenter.nib", "PlausibilityReportPane",
         "PlausibilityReportPane", 800},
        {"DistinctivePersonReportPane", S, "DistinctivePersonReportGenerator", "DistinctivePersonsReportOptionsPresenter.nib",
         "DistinctivePersonReportPane", "DistinctivePersonReportPane", 800},
        {"AnniversaryReportPane", S, "AnniversaryReportGenerator", "AnniversaryReportOptionsPresenter.nib",
         "AnniversaryReportGenerator", "AnniversaryReportPane", 800},
        {"PersonAnalysisReportPane", S, "PersonAnalysisReportGenerator", "PersonAnalysisReportOptionsPresenter.nib",
         "PersonAnalysisReportGenerator", "PersonAnalysisReportPane", 800},
        {"PersonListReportPane", S, "PersonListReportGenerator", "PersonListReportOptionsPresenter.nib", "PersonListReportPane",
         "PersonListReportPaneV2", 0},
        {"MarriageListReportPane", S, "MarriageListReportGenerator", "MarriageListReportOptionsPresenter.nib",
         "MarriageListReportPane", "MarriageListReportPane", 0},
        {"MapReportPane", P, "MapReportGenerator", "MapReportOptionsPresenter.nib", "MapReportPane", "MapReportPane", 0},
        {"ToDoReportPane", S, "ToDoReportGenerator", "ToDoReportOptionsPresenter.nib", "ToDoReportPane", "ToDoReportPane", 0},
        {"SourcesReportPane", S, "SourcesReportGenerator", "SourcesReportOptionsPresenter.nib", "SourcesReportPane",
         "SourcesReportPane", 0},
        {"AhnentafelReportPane", P, "AhnentafelReportGenerator", "AhnentafelReportOptionsPresenter.nib", "AhnentafelReportPane",
         "AhnentafelReportPane", 0},
        {"DescendancyReportPane", P, "DescendancyReportGenerator", "DescendancyReportOptionsPresenter.nib", "DescendancyReportPane",
         "DescendancyReportPane", 0},
    };
    // One tree serves all rows; Anna is the subject for person panes, and her parents' family for
    // family panes.
    const Tree tree = makeTree(QStringLiteral("Panes"));
    ASSERT_NE(tree.document, nullptr);
    // Collects one identifier per row; a repeated one would collapse into a single entry, which
    // the count after the loop reveals.
    QSet<QString> handoffIdentifiers;
    for (const auto& c : panes) {
        // Adds the pane's name to failure messages from this round, as all rows share the same
        // checks.
        SCOPED_TRACE(c.pane);
        const QString name = QLatin1String(c.pane);
        const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(name);
        // An unregistered class gives null here, and the calls below need the class, so the test
        // stops at once.
        ASSERT_NE(paneClass, nullptr);
        const QString layout = c.layout == P ? QStringLiteral("BasePersonSelectReportFunctionPaneController")
                               : c.layout == F ? QStringLiteral("BaseFamilySelectReportFunctionPaneController")
                                               : QStringLiteral("BaseFullsizeReportFunctionPaneController");
        // The base class decides how the pane gets its subject, so a pane on the wrong base would
        // still open but offer the wrong choice of person or family.
        EXPECT_TRUE(paneClass->isSubclassOfClass(layout));
        EXPECT_EQ(paneClass->handoffFunctionPaneIdentifier(), QLatin1String(c.handoff));
        handoffIdentifiers.insert(paneClass->handoffFunctionPaneIdentifier());
        EXPECT_EQ(paneClass->nameForSavingPreferences(), QLatin1String(c.preferences));
        EXPECT_TRUE(paneClass->displayLoadingScreenPriorToOpen());

        // The name alone, and for a person or family report with the subject's name after it.
        const QString alone = paneClass->displayNameWithDescription(descriptionFor(tree.document, name, QString(), nullptr).get());
        EXPECT_FALSE(alone.isEmpty());
        // Text keys begin with an underscore, like the sample tree's name key in the fixture, so a
        // name starting with one is a key that was never translated.
        EXPECT_FALSE(alone.startsWith(QLatin1Char('_'))) << "a name key without its text: " << alone.toStdString();
        if (c.layout != S) {
            // The attribute key must fit the kind of subject: personObject for a person and
            // familyObject for a family.
            const QString key = c.layout == P ? QStringLiteral("personObject") : QStringLiteral("familyObject");
            Platform::ManagedObject* subject = c.layout == P ? static_cast<Platform::ManagedObject*>(tree.anna) : tree.parents;
            const QString suffix = c.layout == P ? tree.anna->fullName() : tree.parents->familyName();
            // For Anna the expected name is the pane's plain name, one space, then her full name;
            // comparing with the plain name measured above keeps the check independent of the
            // language.
            EXPECT_EQ(paneClass->displayNameWithDescription(descriptionFor(tree.document, name, key, subject).get()),
                      alone + QLatin1Char(' ') + suffix);
        } else {
            // A person is put in the description on purpose: a full-size report has no single
            // subject, so its name must stay the same even then.
            EXPECT_EQ(paneClass->displayNameWithDescription(descriptionFor(tree.document, name, QStringLiteral("personObject"), tree.anna).get()),
                      alone);
        }

        // An instance: its generator, its options nib and the width cap.
        std::unique_ptr<QObject> object(paneClass->createQObject());
        // The instance is made straight from the class and never pushed into a document, so these
        // answers must not depend on an open pane. The unique pointer deletes it at the end of
        // each round.
        auto* pane = qobject_cast<BaseReportFunctionPaneController*>(object.get());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->optionsNibName(), QLatin1String(c.nib));
        EXPECT_EQ(pane->maximumReportViewPageWidthForContinousPage(), c.widthCap);
        const ReportGeneratorClass* generator = pane->reportGeneratorClass();
        ASSERT_NE(generator, nullptr);
        // Compared by name, so the table needs no header for each generator class.
        EXPECT_EQ(generator->className(), QLatin1String(c.generator));
    }
    // With 17 rows the set must hold 17 identifiers; two panes sharing one would leave 16.
    EXPECT_EQ(handoffIdentifiers.size(), qsizetype(std::size(panes))) << "Handoff identifiers are unique among panes";
}

// The person list pane's settings live under its own name, never the class name.
TEST_F(ReportPanesTest, ThePersonListPaneKeepsItsSettingsUnderItsOwnName)
{
    const Tree tree = makeTree(QStringLiteral("Settings"));
    ASSERT_NE(tree.document, nullptr);
    auto* pane = pushPane<BaseReportFunctionPaneController>(tree.document, QStringLiteral("PersonListReportPane"));
    ASSERT_NE(pane, nullptr);
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Removes a value left by an earlier run, which could otherwise satisfy the check below
    // without anything being saved.
    defaults->removeObjectForKey(QStringLiteral("PersonListReportPaneV2_zoomFactor"));
    // Set by key, as a bound control would do it; the pane is expected to write the value to the
    // user defaults at once, with no save call here.
    pane->setValueForKey(1.5, BaseReportFunctionPaneController::ZoomKey);
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("PersonListReportPaneV2_") + BaseReportFunctionPaneController::ZoomKey).isValid());
    // Guards the other half of the rule: a value under the class name would mean that the pane
    // builds its key from that instead of nameForSavingPreferences.
    EXPECT_FALSE(defaults->objectForKey(QStringLiteral("PersonListReportPane_") + BaseReportFunctionPaneController::ZoomKey).isValid());
}

// The chosen person or family goes to the generator; the map pane hands the
// person on as its only base object, or none without one.
TEST_F(ReportPanesTest, TheGeneratorReceivesThePanesSubject)
{
    const Tree tree = makeTree(QStringLiteral("Subjects"));
    ASSERT_NE(tree.document, nullptr);
    // Carl, Dora and the parents' family serve as different subjects, so a subject kept from the
    // pane before would be noticed.
    auto* person = pushPane<BasePersonSelectReportFunctionPaneController>(tree.document, QStringLiteral("AhnentafelReportPane"),
                                                                          QStringLiteral("personObject"), tree.carl);
    ASSERT_NE(person, nullptr);
    // Asked for without building a report; what matters is what the pane puts into the generator,
    // not its output.
    BaseReportGenerator* generator = person->configuredReportGenerator();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->person(), tree.carl);

    auto* family = pushPane<BaseFamilySelectReportFunctionPaneController>(tree.document, QStringLiteral("FamilyGroupReportPane"),
                                                                          QStringLiteral("familyObject"), tree.parents);
    ASSERT_NE(family, nullptr);
    generator = family->configuredReportGenerator();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->family(), tree.parents);

    auto* map = pushPane<BasePersonSelectReportFunctionPaneController>(tree.document, QStringLiteral("MapReportPane"),
                                                                       QStringLiteral("personObject"), tree.dora);
    ASSERT_NE(map, nullptr);
    generator = map->configuredReportGenerator();
    ASSERT_NE(generator, nullptr);
    // Stops the test on any other size, since first() on an empty list is not allowed.
    ASSERT_EQ(generator->baseObjects().size(), 1);
    EXPECT_EQ(generator->baseObjects().first().get(), tree.dora);
    // The map pane is a person select pane too, yet its person goes in through baseObjects, so the
    // generator's own person stays null.
    EXPECT_EQ(generator->person(), nullptr);
    // The generator is asked for again after the change, because the one fetched earlier was set
    // up for Dora.
    map->setSelectedPerson(nullptr);
    generator = map->configuredReportGenerator();
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(generator->baseObjects().isEmpty());
}

// A plain TEST without the fixture: the choice is a static function that gets the voices, the
// default and the attribute lookup as arguments, so it needs neither a document nor installed
// voices.
TEST(NarrativeReportPaneVoices, TheDefaultVoiceFirstThenTheFirstWhoseLocaleBeginsWithTheLanguage)
{
    // Two German voices with different regions test the order of the search, and the bare fr tests
    // a locale equal to the language.
    const QMap<QString, QString> locales{{QStringLiteral("anna"), QStringLiteral("de_DE")},
                                         {QStringLiteral("bert"), QStringLiteral("de_AT")},
                                         {QStringLiteral("carl"), QStringLiteral("en_GB")},
                                         {QStringLiteral("dave"), QStringLiteral("fr")}};
    // The identifier is the voice name with a prefix, so a function returning the name it was
    // given, and not the identifier from the attributes, would fail.
    const auto attributes = [&locales](const QString& voice) {
        return QVariantMap{{Platform::NSVoiceIdentifier, QStringLiteral("id.") + voice},
                           {Platform::NSVoiceLocaleIdentifier, locales.value(voice)}};
    };
    // The order counts: anna stands before bert, so a search for de that passes over the default
    // carl ends at anna.
    const QStringList voices{QStringLiteral("anna"), QStringLiteral("bert"), QStringLiteral("carl"), QStringLiteral("dave")};
    const struct {
        const char* language;
        const char* defaultVoice;
        const char* chosen;
    } cases[] = {
        {"de", "carl", "id.anna"}, // two match: the first in the system's order
        {"de", "bert", "id.bert"}, // the default voice wins when it matches
        {"en", "anna", "id.carl"},
        {"fr", "", "id.dave"},
        {"es", "anna", ""},        // none: the default voice reads
        {"de_DE", "bert", "id.anna"},
    };
    // In the last case the default bert is de_AT, which does not begin with de_DE, so the search
    // goes on to anna. With de alone the same default wins, as de_AT begins with de. An empty
    // default voice matches nothing, and fr is still found in the list.
    for (const auto& c : cases)
        EXPECT_EQ(NarrativeReportPane::voiceForLanguage(QLatin1String(c.language), voices, QLatin1String(c.defaultVoice), attributes),
                  QLatin1String(c.chosen))
            << c.language << " " << c.defaultVoice;
}

// The speak button starts and stops a reading; the end of the text, a
// rebuild and the pane's removal stop it; a language without a voice is
// told of once per run.
TEST_F(ReportPanesTest, TheNarrativePaneReadsAloudUntilStopped)
{
    // The button needs a voice to start a reading, so a machine with none skips the test and does
    // not fail it.
    if (Platform::SpeechSynthesizer::availableVoices().isEmpty()) GTEST_SKIP() << "the speech library reports no voices";
    // The flag is shared by all outputs, so it is set anew here and does not rely on its earlier
    // value.
    SilentOutput::drains = false;
    // Set before the first reading, so that no synthesizer started below opens a real sound
    // device.
    Platform::SpeechSynthesizer::setAudioOutputFactory([] { return std::make_unique<SilentOutput>(); });
    const Tree tree = makeTree(QStringLiteral("Narrative"));
    ASSERT_NE(tree.document, nullptr);
    auto* pane = pushPane<NarrativeReportPane>(tree.document, QStringLiteral("NarrativeReportPane"), QStringLiteral("personObject"),
                                               tree.carl);
    ASSERT_NE(pane, nullptr);
    ButtonBarButton* button = pane->speakButtonBarButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(pane->speakButtonBarButton(), button) << "made once";
    // Sets the report language explicitly, so the reading does not depend on the language the pane
    // would start with.
    pane->setValueForKey(QStringLiteral("en"), BaseReportFunctionPaneController::LocalizationIdentifierKey);

    // A non-null synthesizer is the sign of a running reading, and the button's glow must agree
    // with it. Each stop below is followed by a new start, so every way of stopping is tested from
    // a running state.
    pane->startStopSpeak(button);
    ASSERT_NE(pane->speechSynthesizer(), nullptr);
    EXPECT_TRUE(button->glows());
    pane->startStopSpeak(button); // a second press stops
    EXPECT_EQ(pane->speechSynthesizer(), nullptr);
    EXPECT_FALSE(button->glows());

    pane->startStopSpeak(button); // a third starts again
    ASSERT_NE(pane->speechSynthesizer(), nullptr);
    // Called directly, as the notice alone must stop the reading; no report has to be built for
    // it.
    pane->reportWillRebuild();
    EXPECT_EQ(pane->speechSynthesizer(), nullptr) << "a rebuild stops the reading";

    pane->startStopSpeak(button);
    ASSERT_NE(pane->speechSynthesizer(), nullptr);
    // The silent output never drains, so the callback that reports the end is called by hand with
    // the synthesizer now in use.
    pane->speechSynthesizerDidFinishSpeaking(pane->speechSynthesizer(), true);
    EXPECT_EQ(pane->speechSynthesizer(), nullptr) << "the end of the text";
    EXPECT_FALSE(button->glows());

    pane->startStopSpeak(button);
    ASSERT_NE(pane->speechSynthesizer(), nullptr);
    // Just the notice is sent; the pane itself stays in the document and is used again below.
    pane->paneWillBeRemoved();
    EXPECT_EQ(pane->speechSynthesizer(), nullptr) << "the pane's removal";

    // A language no voice speaks: told once, then read by the default voice.
    NarrativeReportPane::languagesToldOfMissingVoice().clear();
    pane->setValueForKey(QStringLiteral("xx"), BaseReportFunctionPaneController::LocalizationIdentifierKey);
    // Registered before the button is pressed, because the alert comes up during startStopSpeak
    // and an unannounced one would count as a failure.
    Testing::answerer().expectAlert(Platform::ModalResponseOK, QStringLiteral("No voice speaks"));
    pane->startStopSpeak(button);
    EXPECT_NE(pane->speechSynthesizer(), nullptr);
    // Stops first, as the button toggles: without this the next press would end the reading and
    // never reach the check for a voice.
    pane->stopSpeak(button);
    pane->startStopSpeak(button); // no second alert: an unexpected one fails the test
    pane->stopSpeak(button);
    Testing::advance(0.1);
    // The factory is static too, so it is taken out again to keep the silent output from later
    // tests.
    Platform::SpeechSynthesizer::setAudioOutputFactory(nullptr);
}

// Each pane's presenter, made by the options popover: the event selector
// bound to the generator's event types, the plausibility checks all listed
// and only the chosen ones ticked.
TEST_F(ReportPanesTest, TheOptionsPresentersBindWhatPlainBindingsCannot)
{
    const Tree tree = makeTree(QStringLiteral("Presenters"));
    ASSERT_NE(tree.document, nullptr);
    const struct {
        const char* pane;
        // The presenter's class need not match the nib's name: the person list uses the plain
        // OptionsPresenter, and person analysis drops the word Report.
        const char* presenter;
        bool events;
    } panes[] = {
        {"PersonReportPane", "PersonReportOptionsPresenter", true},
        {"FamilyGroupReportPane", "FamilyGroupReportOptionsPresenter", true},
        {"PlacesReportPane", "PlacesReportOptionsPresenter", true},
        {"EventsReportPane", "EventsReportOptionsPresenter", true},
        {"AnniversaryReportPane", "AnniversaryReportOptionsPresenter", true},
        {"PlausibilityReportPane", "PlausibilityReportOptionsPresenter", false},
        {"PersonListReportPane", "OptionsPresenter", false},
        {"KinshipAnalyzerReportPane", "KinshipAnalyzerReportOptionsPresenter", false},
        {"PersonAnalysisReportPane", "PersonAnalysisOptionsPresenter", false},
    };
    // Written in alphabetical order, because the ticked names are sorted before they are compared
    // with this list.
    const QStringList chosen{QStringLiteral("HighAgePlausibilityAnalyzer"), QStringLiteral("ParentSexPlausibilityAnalyzer")};
    for (const auto& c : panes) {
        SCOPED_TRACE(c.pane);
        const QString name = QLatin1String(c.pane);
        const bool personSelect = name == QLatin1String("PersonReportPane") || name == QLatin1String("KinshipAnalyzerReportPane");
        const bool familySelect = name == QLatin1String("FamilyGroupReportPane");
        // Person and family panes get a subject; the others are pushed with an empty key and null,
        // which leaves the description without an attribute.
        auto* pane = pushPane<BaseReportFunctionPaneController>(
            tree.document, name, personSelect ? QStringLiteral("personObject") : familySelect ? QStringLiteral("familyObject") : QString(),
            personSelect ? static_cast<Platform::ManagedObject*>(tree.anna) : familySelect ? tree.parents : nullptr);
        ASSERT_NE(pane, nullptr);
        // Chosen before the options open, so this tests that the check boxes take their first
        // state from the stored options.
        if (name == QLatin1String("PlausibilityReportPane"))
            pane->optionsController()->setValueForKey(chosen, QStringLiteral("enabledAnalyzerClassNames"));
        // The presenter is read right after this call, so opening the options must create it and
        // load its view without delay.
        pane->openOptionsWidget(nullptr);
        auto* presenter = dynamic_cast<OptionsPresenter*>(pane->optionsController()->optionsPresenter());
        ASSERT_NE(presenter, nullptr);
        // The meta-object gives the actual class of the object, so a pane that fell back to a
        // plain presenter is caught here. This also matters for the casts below, which skip their
        // checks silently when the type does not fit.
        EXPECT_EQ(QString::fromLatin1(presenter->metaObject()->className()), QLatin1String(c.presenter));
        ASSERT_NE(presenter->loadedOptionsView(), nullptr);
        if (c.events) {
            auto* withEvents = qobject_cast<EventSelectionReportOptionsPresenter*>(presenter);
            // The selector is reached through the common event selection class, so the five event
            // presenters are tested by the same lines.
            ASSERT_NE(withEvents, nullptr);
            ASSERT_NE(withEvents->eventSelectorView(), nullptr);
            // Checks the path of the binding and not a value: a selector with the right ticks but
            // no binding would not pass changes on.
            EXPECT_EQ(Platform::infoForBinding(withEvents->eventSelectorView(), QStringLiteral("enabledEventIdentifiers")).keyPath,
                      QStringLiteral("selection.enabledEventIdentifiers"));
        }
        if (auto* kinship = qobject_cast<KinshipAnalyzerReportOptionsPresenter*>(presenter)) {
            KinshipAnalyzerReportPanePathOptionsView* diagram = kinship->generationsOptionsView();
            ASSERT_NE(diagram, nullptr);
            // The diagram must point back to the presenter that loaded it, not merely to one of
            // the same class.
            EXPECT_EQ(diagram->kinshipAnalyzerReportOptionsPresenter(), presenter);
            // One box is enough as a sign that the diagram has made its controls.
            EXPECT_NE(diagram->controlForBox(KinshipAnalyzerReportPanePathOptionsView::Grandparents), nullptr) << "laid out";
        }
        if (auto* person = qobject_cast<PersonReportOptionsPresenter*>(presenter)) {
            ASSERT_NE(person->historyDatabaseCategorySelectorView(), nullptr);
            EXPECT_EQ(Platform::infoForBinding(person->historyDatabaseCategorySelectorView(), QStringLiteral("enabledHistoryCategories")).keyPath,
                      QStringLiteral("selection.enabledHistoryCategories"));
        }
        if (auto* plausibility = qobject_cast<PlausibilityReportOptionsPresenter*>(presenter)) {
            CheckBoxSelectionView* list = plausibility->analyzerClassCheckBoxView();
            ASSERT_NE(list, nullptr);
            // Compared with the full catalogue, so analyzers that are switched off must be listed
            // as well, and a new analyzer needs no change here.
            EXPECT_EQ(list->items().size(), PlausibilityAnalyzer::allAnalyzerClasses().size());
            QStringList ticked;
            for (const QVariant& identifier : list->checkedIdentifiers()) ticked << identifier.toString();
            // Sorting takes the order of the list out of the comparison, so what counts is which
            // boxes are ticked.
            ticked.sort();
            EXPECT_EQ(ticked, chosen);
        }
    }
}

// The data modes from the generator's catalogue, separators as separators;
// the two check boxes enabled as the chosen mode allows, also for the mode
// the popover opens on.
TEST_F(ReportPanesTest, ThePersonAnalysisPresenterListsTheDataModesAndEnablesWhatTheModeAllows)
{
    const Tree tree = makeTree(QStringLiteral("Analysis"));
    ASSERT_NE(tree.document, nullptr);
    const QVariantList modes = PersonAnalysisReportGenerator::allDataModes();
    // Stays at -1 when no mode fits, which the assertion after the loop turns into a clear
    // failure.
    int countMode = -1;
    // A null entry is a separator and has to be ruled out first, since toInt would turn it into 0
    // and it would pass for a mode. When several modes fit, the last one is kept.
    for (const QVariant& mode : modes)
        if (!mode.isNull() && !PersonAnalysisReportGenerator::canOnlyShowCountOfObjectsForDataMode(mode.toInt())) countMode = mode.toInt();
    ASSERT_GE(countMode, 0) << "a mode without a count-only form";
    auto* pane = pushPane<BaseReportFunctionPaneController>(tree.document, QStringLiteral("PersonAnalysisReportPane"));
    ASSERT_NE(pane, nullptr);
    // Set before the popover opens, so the boxes must be right from the start and not just after a
    // later change.
    pane->optionsController()->setValueForKey(countMode, QStringLiteral("dataMode"));
    pane->openOptionsWidget(nullptr);
    // Casts in two steps, first to the common presenter class and then to the person analysis one;
    // a null from the first passes through the second and is caught by the assertion.
    auto* presenter = qobject_cast<PersonAnalysisOptionsPresenter*>(
        dynamic_cast<OptionsPresenter*>(pane->optionsController()->optionsPresenter()));
    ASSERT_NE(presenter, nullptr);
    Platform::PopUpButton* popup = presenter->dataModePopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(presenter->onlyShowCountsCheckbox(), nullptr);
    ASSERT_NE(presenter->hidePrivateInfoCheckbox(), nullptr);
    const QList<Platform::MenuItem*> items = popup->menu()->items();
    // Must hold before the loop, which reads both lists with the same index.
    ASSERT_EQ(items.size(), modes.size());
    for (qsizetype i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.at(i)->isSeparatorItem(), modes.at(i).isNull());
        // The tag carries the mode number, so the selected entry can be compared with a mode
        // whatever its title is in the current language.
        if (!modes.at(i).isNull()) EXPECT_EQ(items.at(i)->tag(), modes.at(i).toInt());
    }
    // Opened on a mode without a count-only form: the box is off at once.
    EXPECT_EQ(popup->selectedTag(), countMode);
    // Off because countMode was picked as a mode for which canOnlyShowCountOfObjectsForDataMode is
    // false.
    EXPECT_FALSE(presenter->onlyShowCountsCheckbox()->isEnabled());
    // Whether private details can be hidden differs by mode, so the expected state is asked of the
    // generator and not written down.
    EXPECT_EQ(presenter->hidePrivateInfoCheckbox()->isEnabled(), PersonAnalysisReportGenerator::canHidePrivateInfoForDataMode(countMode));
    // Another mode through the options: the boxes follow.
    const int listMode = modes.first().toInt();
    // The second half needs a mode of the opposite kind; if the catalogue began with another sort
    // of mode, the test would stop here and not give a misleading result below.
    ASSERT_TRUE(PersonAnalysisReportGenerator::canOnlyShowCountOfObjectsForDataMode(listMode));
    // Changed in the options while the popover is open, not through the menu, so both the menu's
    // selection and the check box have to follow the model.
    pane->optionsController()->setValueForKey(listMode, QStringLiteral("dataMode"));
    EXPECT_EQ(popup->selectedTag(), listMode);
    // The same box was off for countMode, so its being on now shows that it was updated by the
    // change of mode.
    EXPECT_TRUE(presenter->onlyShowCountsCheckbox()->isEnabled());
}
