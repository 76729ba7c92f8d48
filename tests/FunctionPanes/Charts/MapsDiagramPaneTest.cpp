// The maps chart pane: its settings and what it hands to the maps controller,
// the map type pop-up, the bottom bar and its button states, the pin legend
// popover, edit requests and messages, the remembered event selection, and
// the options popover.

#include "ChartPaneFixture.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_MapView.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Maps/MapsController.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/ServiceAvailability.h"
#include "Platform/Services/Maps/MapView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/ScrollView.h"

#include <functional>

namespace MapsDiagramPaneTestFile {

// A legend of a fixed height.
class FixedLegend : public BaseMapsControllerLegendLayer {
public:
    // The height is settable per legend, so a test can place one exactly on either side of the
    // popover's 500 point limit.
    explicit FixedLegend(qint64 height) : height_(height) {}
    // The width is ignored, so the popover's fixed 400 points cannot change the height under test.
    qint64 requiredHeightForWidth(qint64) const override { return height_; }
    bool hasAnyInformation() const override { return true; }
    bool canShowMoreInformationForCurrentBounds() const override { return false; }

private:
    qint64 height_;
};

// Latitude and longitude are in degrees. The name is read through QLatin1String, so it has to stay
// within Latin-1.
struct City {
    const char* name;
    double latitude;
    double longitude;
};

// The pane keeps its settings in the user defaults, which outlive a single pane and a single tree.
// Tests here rely on that to check what the next pane picks up, so every test has to start with
// those keys cleared.
class MapsDiagramPaneTest : public ChartPaneFixture {
protected:
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // The map type and the remembered selection are listed besides the controller's setting
        // keys. A value left by an earlier test would otherwise be taken for a default, or decide
        // which selection a new pane starts with.
        forgetSettings(QStringLiteral("MapsDiagramPaneV2"),
                       MapsDiagramPane::controllerSettingKeys()
                           + QStringList{QStringLiteral("mapType"), QStringLiteral("lastDataSourceIdentifier")});
        // The usage counter read by the first test is checked with collecting allowed; TearDown
        // switches it off again so that other fixtures are not affected.
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    }
    void TearDown() override
    {
        // Several tests leave a popover open. It is closed before the base fixture tears down,
        // while the pane and the tree it was opened from are still there.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(false);
        ChartPaneFixture::TearDown();
    }

    // Births in 1850, 1900 and 1950, each in another city.
    MyDocument* treeWithBirths(const QString& name)
    {
        // The tree is opened with an empty list of people, so the three below are the ones the
        // tests count on. A tree that fails to open gives null, which each caller asserts on
        // before using it.
        MyDocument* document = openTree(name, {});
        if (!document) return nullptr;
        const City cities[] = {{"Berlin", 52.52, 13.405}, {"Paris", 48.8566, 2.3522}, {"Rome", 41.9, 12.5}};
        const char* years[] = {"1850", "1900", "1950"};
        // The index ties person, city and year together: i = 1 makes Child1 Berg, born 1900 in
        // Paris. The years 1850 and 1950 become the ends of the range that the timeframe tests
        // expect, so changing them means changing those numbers too.
        for (int i = 0; i < 3; ++i) {
            Person* person = newPerson(document, QStringLiteral("Child%1").arg(i), QStringLiteral("Berg"));
            EventRef birth = PersonDates::createNewPersonEvent(person);
            birth->setType(0);
            birth->setDate(QLatin1String(years[i]));
            // Name and coordinates go in together. The pin and slideshow tests need places that
            // can be put on the map as well as dates.
            birth->setPlaceComponentsDictionary({{QStringLiteral("place"), QLatin1String(cities[i].name)},
                                                 {QStringLiteral("latitude"), cities[i].latitude},
                                                 {QStringLiteral("longitude"), cities[i].longitude}});
        }
        return document;
    }

    // Pushes a new pane on the tree's path and lets half a second pass, so that the pane is live
    // and its controller has chosen a selection before the test looks at it. The result can be
    // null and has to be checked by the caller. Calling it again for the same document gives a
    // further pane, not the one already open.
    MapsDiagramPane* openPane(MyDocument* document)
    {
        MapsDiagramPane* pane = pushPane<MapsDiagramPane>(document, MapsDiagramPane::PaneName);
        Testing::advance(0.5);
        return pane;
    }

    // Reads the stored value itself, past the pane, under the prefixed key: "mapType" is looked up
    // as "MapsDiagramPaneV2_mapType". Everything comes back as text, so a stored false reads
    // "false", a stored 2 reads "2" and a missing value reads as an empty string.
    static QString setting(const char* key)
    {
        return Platform::UserDefaults::standardUserDefaults()
            ->objectForKey(QStringLiteral("MapsDiagramPaneV2_") + QLatin1String(key))
            .toString();
    }

    // Returns the map type numbers of all checked items, not just the first. Comparing the result
    // with a list of one number therefore also proves that the other items are unchecked.
    static QList<int> checkedMapTypes(MapsDiagramPane* pane)
    {
        QList<int> checked;
        for (Platform::MenuItem* item : pane->mapTypeButton()->menu()->items())
            if (item->state() == Platform::ControlStateValueOn) checked.append(item->representedObject().toInt());
        return checked;
    }
};

TEST_F(MapsDiagramPaneTest, AFreshPaneStartsWithTheDefaultsOnAStandardMap)
{
    // The counter may already be above zero from earlier panes, so the test compares with the
    // count before opening instead of a fixed number.
    const qint64 usesBefore = VelmoraStats::sharedStats()->counterForStatsKey(MapsDiagramPane::PaneName);
    MyDocument* document = treeWithBirths(QStringLiteral("Fresh"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(MapsDiagramPane::PaneName), usesBefore + 1);

    // These are the values the pane answers while nothing is stored. The keys are given without
    // the prefix that the user defaults use, because the pane is asked here and not the store.
    const QList<QPair<QString, QVariant>> defaults = {
        {QStringLiteral("SlideshowYearStep"), 9},
        {QStringLiteral("SlideshowStepDelay"), 4.0},
        {QStringLiteral("ShowUserLocation"), true},
        {QStringLiteral("DisplayConnectionLinesIfPresent"), true},
        {QStringLiteral("AlwaysSizeToFitForNewDatasource"), false},
        {QStringLiteral("DisplayMinimalOrMaximalValuesIfPresent"), false},
        {QStringLiteral("JumpOverYearsWithoutEvents"), true},
        {QStringLiteral("SlideshowOnlyIncreaseToYear"), true},
        {QStringLiteral("SlideshowSizeToFitWithEachStep"), true},
        {QStringLiteral("SlideshowAlwaysStartsAtCurrentFromYear"), false},
        {QStringLiteral("MapsDiagramPane_MapView_layoutGridPath"), QStringLiteral("L;0.99;V")},
        {QStringLiteral("MapsDiagramPane_EventSelectionView_layoutGridPath"), QStringLiteral("R")},
    };
    for (const auto& [key, value] : defaults) EXPECT_EQ(pane->valueForKey(key), value) << key.toStdString();
    // The map type has no default value: it stays invalid until the user picks one. The map and
    // the menu still have to agree on standard, which is checked further down.
    EXPECT_FALSE(pane->valueForKey(QStringLiteral("mapType")).isValid());
    EXPECT_EQ(pane->valueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(),
              (QStringList{MapsDiagramPane::MapSubViewName, MapsDiagramPane::EventSelectionSubViewName}));

    // Both sub-views are there; the map shows the controller's map.
    MapsController* controller = pane->mapsController();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(pane->mapView(), nullptr);
    // The same object is expected, not an equal one: the sub-view has to work on the controller
    // that the pane passes its settings to.
    EXPECT_EQ(pane->mapView()->mapsController(), controller);
    auto* container = qobject_cast<FunctionPaneContainerView*>(pane->contentView());
    ASSERT_NE(container, nullptr);
    EXPECT_NE(container->functionPaneSubViewControllerWithName(MapsDiagramPane::EventSelectionSubViewName), nullptr);

    // The user's position is shown (handed to the controller); the map is standard and so checked.
    EXPECT_TRUE(controller->mapView()->showsUserLocation());
    // The standard type is number 0, the same number the menu item carries as its represented
    // object. That is why the checked list below is compared with 0.
    EXPECT_EQ(controller->mapView()->mapType(), int(Platform::MKMapTypeStandard));
    EXPECT_EQ(checkedMapTypes(pane), QList<int>{0});

    // The bar: slideshow, timeframe and show-all-years in the middle, size to
    // fit at the left, the map type before the options button at the right.
    ButtonBar* bar = document->pathPaneContainerController()->bottomButtonBar();
    ASSERT_NE(bar, nullptr);
    const QList<Platform::View*>& center = bar->centerViews();
    const qsizetype slideshow = center.indexOf(pane->slideshowButton());
    // A missing button would give -1, and the neighbours would then be expected at 0 and 1.
    // Stopping here keeps the two position checks meaningful.
    ASSERT_GE(slideshow, 0);
    EXPECT_EQ(center.indexOf(pane->timeframeControl()), slideshow + 1);
    EXPECT_EQ(center.indexOf(pane->showAllYearsButton()), slideshow + 2);
    EXPECT_TRUE(bar->leftViews().contains(pane->sizeToFitButton()));
    EXPECT_EQ(bar->rightViews().indexOf(pane->mapTypeButton()) + 1, bar->rightViews().indexOf(pane->optionsButton()));
    EXPECT_EQ(pane->timeframeControl()->frame().width(), 400);

    // The control shows the selection the controller started with.
    BaseMapsControllerDataSource* source = controller->currentDataSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->dataSourceIdentifier(), QStringLiteral("births"));
    // The ends of the control come from the births in the tree, the earliest in 1850 and the
    // latest in 1950.
    EXPECT_EQ(pane->timeframeControl()->minYear(), 1850);
    EXPECT_EQ(pane->timeframeControl()->maxYear(), 1950);
    // The knob is compared with the source's own year, since this test does not fix which part of
    // the range the controller selects at the start.
    EXPECT_EQ(pane->timeframeControl()->toYearKnobPosition(), source->toYear());
    EXPECT_EQ(pane->mapView()->legendView()->dataSource(), source);
}

// The menu action is called directly with the item as sender, and its effect is checked in three
// places: the store, the map and the check marks.
TEST_F(MapsDiagramPaneTest, ChoosingAMapTypeStoresItAndMovesTheCheckMark)
{
    MyDocument* document = treeWithBirths(QStringLiteral("MapType"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    const QList<Platform::MenuItem*> items = pane->mapTypeButton()->menu()->items();
    // The loop below uses the map type as an index into this list, so it needs exactly three items
    // in the order of their type numbers 0, 1 and 2.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->title(), QStringLiteral("Standard"));

    // The fresh map is at 0, so beginning with 2 makes the first choice a real change. Ending with
    // 0 shows that going back to standard is stored as "0" and not left out as if it were the
    // default.
    for (int type : {2, 1, 0}) {
        Platform::MenuItem* item = items[type];
        EXPECT_EQ(item->target(), pane);
        pane->mapTypeChanged(item);
        EXPECT_EQ(setting("mapType"), QString::number(type));
        EXPECT_EQ(pane->mapsController()->mapView()->mapType(), type);
        EXPECT_EQ(checkedMapTypes(pane), QList<int>{type});
    }
}

namespace MapsDiagramPaneTestSettings {

// Each controller setting, a value other than its default, and how the
// controller reports it.
struct ControllerSetting {
    // The key is written without the store's prefix, as the pane and its options controller expect
    // it. The changed value must differ from the default, or the check after the change would pass
    // without anything having happened. The reader wraps the controller's getter in a QVariant, so
    // whole numbers, decimals and booleans fit in one table.
    const char* key;
    QVariant changed;
    std::function<QVariant(MapsController*)> read;
};

// The test walks this table twice, once to change the settings and once to find them in another
// pane. A row added here is covered in both directions without further code.
QList<ControllerSetting> controllerSettings()
{
    return {
        {"SlideshowYearStep", qint64(3), [](MapsController* c) { return QVariant(c->slideshowYearStep()); }},
        {"SlideshowStepDelay", 1.5, [](MapsController* c) { return QVariant(c->slideshowStepDelay()); }},
        {"ShowUserLocation", false, [](MapsController* c) { return QVariant(c->showUserPosition()); }},
        {"DisplayConnectionLinesIfPresent", false, [](MapsController* c) { return QVariant(c->displayConnectionLinesIfPresent()); }},
        {"AlwaysSizeToFitForNewDatasource", true, [](MapsController* c) { return QVariant(c->alwaysSizeToFitForNewDatasource()); }},
        {"DisplayMinimalOrMaximalValuesIfPresent", true,
         [](MapsController* c) { return QVariant(c->displayMinimalOrMaximalValuesIfPresent()); }},
        {"JumpOverYearsWithoutEvents", false, [](MapsController* c) { return QVariant(c->slideshowJumpOverYearsWithoutEvents()); }},
        {"SlideshowOnlyIncreaseToYear", false, [](MapsController* c) { return QVariant(c->slideshowOnlyIncreaseToYear()); }},
        {"SlideshowSizeToFitWithEachStep", false, [](MapsController* c) { return QVariant(c->slideshowSizeToFitWithEachStep()); }},
        {"SlideshowAlwaysStartsAtCurrentFromYear", true,
         [](MapsController* c) { return QVariant(c->slideshowAlwaysStartsAtCurrentFromYear()); }},
    };
}

} // namespace MapsDiagramPaneTestSettings

// Two ways to the controller are covered. A change made through the options has to arrive at once
// in the live pane, and the stored value has to arrive in a pane opened later.
TEST_F(MapsDiagramPaneTest, EverySettingReachesTheControllerWhenThePaneIsLiveAndWhenItChanges)
{
    using MapsDiagramPaneTestSettings::controllerSettings;
    MyDocument* document = treeWithBirths(QStringLiteral("Setting"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    MapsController* controller = pane->mapsController();
    for (const auto& setting : controllerSettings()) {
        // The key is added to each failure in this round, since the same two checks run for every
        // row.
        SCOPED_TRACE(setting.key);
        // The fresh pane's default, then a change through the options.
        EXPECT_EQ(setting.read(controller), pane->valueForKey(QLatin1String(setting.key)));
        // The change goes through the options controller, the same object the options presenter is
        // built on, and not straight to the maps controller. No time is advanced before the next
        // check, so the value has to be passed on within this call.
        pane->optionsController()->setValueForKey(setting.changed, QLatin1String(setting.key));
        EXPECT_EQ(setting.read(controller).toString(), setting.changed.toString());
    }
    // Outside the loop this is the fixture's reader of stored values again; inside it the name
    // stood for the table row. The user location is checked further than the others because it
    // must also reach the map view.
    EXPECT_EQ(setting("ShowUserLocation"), QStringLiteral("false"));
    EXPECT_FALSE(controller->mapView()->showsUserLocation());

    // The stored values reach the controller of the next pane when it is live.
    MyDocument* second = treeWithBirths(QStringLiteral("SettingAgain"));
    // A second tree is used on purpose: the settings belong to the user and not to a document, so
    // they have to carry over.
    ASSERT_TRUE(second);
    MapsDiagramPane* next = openPane(second);
    ASSERT_NE(next, nullptr);
    for (const auto& setting : controllerSettings())
        EXPECT_EQ(setting.read(next->mapsController()).toString(), setting.changed.toString()) << setting.key;
}

// The button's label, glow and enabled state are read after each toggle without advancing time, so
// the pane has to update them as part of the call.
TEST_F(MapsDiagramPaneTest, TheSlideshowButtonFollowsTheControllerAndTheRunningSlideshowLocksTheRange)
{
    MyDocument* document = treeWithBirths(QStringLiteral("Slideshow"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    MapsController* controller = pane->mapsController();
    ButtonBarButton* button = pane->slideshowButton();
    // The three dated places make a slideshow possible. Without this the toggles below would do
    // nothing and the later failures would mislead.
    ASSERT_TRUE(controller->slideshowPossible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->glows());
    EXPECT_EQ(button->label(), QStringLiteral("Play"));

    pane->toggleSlideshow(button);
    ASSERT_TRUE(controller->slideshowRunning());
    EXPECT_TRUE(button->glows());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->label(), QStringLiteral("Stop"));
    MapsDiagramPaneTimeframeControl* control = pane->timeframeControl();
    // The control asks the pane whether it may change the range, and the pane refuses while the
    // slideshow runs, because the slideshow moves the range itself.
    EXPECT_FALSE(pane->canTimeframeControlChangeTimeframe(control));
    // Read after the start, not before it, since starting the slideshow already moves the range to
    // its first step.
    const qint64 fromBefore = control->fromYearKnobPosition();
    // The press lands one point to the right of the first year, where the from knob stands in the
    // first step of a slideshow with default settings. It would be a likely hit if the range were
    // not locked, yet neither knob may take it.
    control->pressAtPoint(QPointF(control->xPositionForYear(double(control->minYear())) + 1, 20));
    EXPECT_FALSE(control->didHitFromControl() || control->didHitToControl());
    EXPECT_EQ(control->fromYearKnobPosition(), fromBefore);

    // The same action stops a running slideshow, and with it the lock on the range has to go.
    pane->toggleSlideshow(button);
    EXPECT_FALSE(controller->slideshowRunning());
    EXPECT_FALSE(button->glows());
    EXPECT_EQ(button->label(), QStringLiteral("Play"));
    EXPECT_TRUE(pane->canTimeframeControlChangeTimeframe(control));

    // A tree without dated places offers no slideshow: the button is off and a click does nothing.
    MyDocument* empty = openTree(QStringLiteral("NoEvents"), {QStringLiteral("Anna")});
    // Anna is a person without any event, so the controller has no years to step through.
    ASSERT_TRUE(empty);
    MapsDiagramPane* emptyPane = openPane(empty);
    ASSERT_NE(emptyPane, nullptr);
    EXPECT_FALSE(emptyPane->mapsController()->slideshowPossible());
    EXPECT_FALSE(emptyPane->slideshowButton()->isEnabled());
    // A null sender is accepted too, so the action must not depend on the button that sent it.
    emptyPane->toggleSlideshow(nullptr);
    EXPECT_FALSE(emptyPane->mapsController()->slideshowRunning());
}

TEST_F(MapsDiagramPaneTest, TheSlideshowSettingsDecideWhereTheSlideshowStarts)
{
    // The first step shows the year step's years, from the first year or,
    // when asked, from the range's from year.
    struct Case {
        // A step counts its first year, so the expected end is the start plus the step minus one:
        // 1850 + 9 - 1 = 1858, 1850 + 20 - 1 = 1869 and 1900 + 9 - 1 = 1908.
        qint64 yearStep;
        bool startAtFromYear;
        qint64 from, to;
    };
    const Case cases[] = {
        {9, false, 1850, 1858},   // the defaults
        {20, false, 1850, 1869},
        {9, true, 1900, 1908},
    };
    // Numbers the trees so that each case opens one under its own name: Steps1, Steps2 and Steps3.
    int tree = 0;
    for (const Case& c : cases) {
        // The settings of the previous case are still stored. Without clearing them the year step
        // of 20 would reach the third case, which expects 9 and does not write it.
        forgetSettings(QStringLiteral("MapsDiagramPaneV2"), MapsDiagramPane::controllerSettingKeys());
        MyDocument* document = treeWithBirths(QStringLiteral("Steps%1").arg(++tree));
        ASSERT_TRUE(document);
        MapsDiagramPane* pane = openPane(document);
        ASSERT_NE(pane, nullptr);
        // The values are written only where they differ from the defaults, so the first case
        // really runs on the defaults and not on stored copies of them.
        if (c.yearStep != 9) pane->optionsController()->setValueForKey(c.yearStep, QStringLiteral("SlideshowYearStep"));
        if (c.startAtFromYear)
            pane->optionsController()->setValueForKey(true, QStringLiteral("SlideshowAlwaysStartsAtCurrentFromYear"));
        BaseMapsControllerDataSource* source = pane->mapsController()->currentDataSource();
        ASSERT_NE(source, nullptr);
        // The range is narrowed to begin at 1900 in every case. That the first two cases still
        // start at 1850 shows that the from year is ignored unless the setting asks for it.
        pane->timeframeControlDidChangeFromYearTo(pane->timeframeControl(), 1900);
        Testing::advance(0.5);
        pane->toggleSlideshow(pane->slideshowButton());
        // No time passes between the toggle and these checks: the first step belongs to starting
        // the slideshow and does not wait for the step delay.
        EXPECT_EQ(source->fromYear(), c.from) << c.yearStep << (c.startAtFromYear ? " from the from year" : "");
        EXPECT_EQ(source->toYear(), c.to) << c.yearStep << (c.startAtFromYear ? " from the from year" : "");
        // Stops the slideshow so that it does not run on while the next case opens its tree.
        pane->toggleSlideshow(pane->slideshowButton());
    }
}

// The button is to be on as soon as either end of the range is moved inwards, and off again when
// the range covers every year from 1850 to 1950.
TEST_F(MapsDiagramPaneTest, ShowAllYearsIsOfferedOnlyForANarrowedRange)
{
    MyDocument* document = treeWithBirths(QStringLiteral("AllYears"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    BaseMapsControllerDataSource* source = pane->mapsController()->currentDataSource();
    ASSERT_NE(source, nullptr);
    MapsDiagramPaneTimeframeControl* control = pane->timeframeControl();

    struct Case {
        qint64 from, to;
        bool enabled;
    };
    // The rows build on each other in one pane. The last repeats the first, to show that the
    // button also goes off when the range is widened by hand and not through the button.
    const Case cases[] = {
        {1850, 1950, false},   // all years already
        {1900, 1950, true},    // from narrowed
        {1850, 1900, true},    // to narrowed
        {1850, 1950, false},
    };
    for (const Case& c : cases) {
        // The to year is set first. Between the second and third row this gives 1900 to 1900 for a
        // moment and then 1850 to 1900, so the from year is at no point later than the to year.
        pane->timeframeControlDidChangeToYearTo(control, c.to);
        pane->timeframeControlDidChangeFromYearTo(control, c.from);
        Testing::advance(0.5);
        EXPECT_EQ(source->fromYear(), c.from);
        EXPECT_EQ(source->toYear(), c.to);
        EXPECT_EQ(pane->showAllYearsButton()->isEnabled(), c.enabled) << c.from << "-" << c.to;
        // The control follows what the controller reports back.
        EXPECT_EQ(control->fromYearKnobPosition(), c.from);
        EXPECT_EQ(control->toYearKnobPosition(), c.to);
    }

    // The last row left the full range, so it is narrowed once more to give the button something
    // to undo.
    pane->timeframeControlDidChangeFromYearTo(control, 1900);
    Testing::advance(0.5);
    ASSERT_TRUE(pane->showAllYearsButton()->isEnabled());
    pane->showAllYears(pane->showAllYearsButton());
    Testing::advance(0.5);
    EXPECT_EQ(source->fromYear(), 1850);
    EXPECT_FALSE(pane->showAllYearsButton()->isEnabled());

    // Without years (-1) there is nothing to show all of.
    MyDocument* empty = openTree(QStringLiteral("NoYears"), {QStringLiteral("Anna")});
    ASSERT_TRUE(empty);
    MapsDiagramPane* emptyPane = openPane(empty);
    ASSERT_NE(emptyPane, nullptr);
    BaseMapsControllerDataSource* none = emptyPane->mapsController()->currentDataSource();
    // A tree without events may have no current source at all, or one whose from year is not a
    // real year. The button has to be off in both cases.
    if (none) EXPECT_LE(none->fromYear(), 0);
    EXPECT_FALSE(emptyPane->showAllYearsButton()->isEnabled());
}

// The popover is 400 points wide and as high as the legend up to 500 points. A legend of 600 is
// put in a scroll view of 500, one of 300 gets a popover of 300.
TEST_F(MapsDiagramPaneTest, APinsLegendScrollsInItsPopoverFromFiveHundredAndOnePoints)
{
    struct Case {
        qint64 height;
        bool scrolls;
        QSizeF popover;
    };
    // The rows at 501 and 500 pin down the border: both give the same popover size, but a legend
    // that exactly fits needs no scroll view.
    const Case cases[] = {
        {600, true, QSizeF(400, 500)},
        {501, true, QSizeF(400, 500)},
        {500, false, QSizeF(400, 500)},
        {300, false, QSizeF(400, 300)},
    };
    for (const Case& c : cases) {
        const Platform::Ref<FixedLegend> legend = Platform::make<FixedLegend>(c.height);
        // The caller owns the returned view, hence the unique pointer. The legend is held
        // separately by its own reference, so it can still be examined after being placed in the
        // content.
        std::unique_ptr<Platform::View> content(MapsDiagramPane::legendPopoverContentView(legend.get()));
        ASSERT_TRUE(content) << c.height;
        EXPECT_EQ(content->frame().size(), c.popover) << c.height;
        auto* scroll = qobject_cast<Platform::ScrollView*>(content.get());
        EXPECT_EQ(scroll != nullptr, c.scrolls) << c.height;
        // The view that carries the legend is either the content itself or, when it scrolls, the
        // document view inside the scroll view. The checks that follow are the same for both.
        auto* host = qobject_cast<BaseCALayerNSView*>(scroll ? scroll->documentView() : content.get());
        ASSERT_NE(host, nullptr) << c.height;
        // The host keeps the legend's full height even where the popover is lower: 600 points
        // inside a scroll view of 500. Were it cut to 500, there would be nothing to scroll to.
        EXPECT_EQ(host->frame().size(), QSizeF(400, double(c.height)));
        EXPECT_TRUE(host->contentsAreFlipped());
        EXPECT_TRUE(host->ignoreScrollWheelEvents());
        EXPECT_EQ(legend->superlayer(), host->hostLayer());
        EXPECT_EQ(legend->frame(), QRectF(0, 0, 400, double(c.height)));
        if (scroll) {
            EXPECT_TRUE(scroll->hasVerticalScroller());
            EXPECT_FALSE(scroll->drawsBackground());
        }
    }
    // Without a legend there is no content view, so whoever opens the popover has to expect null.
    EXPECT_EQ(MapsDiagramPane::legendPopoverContentView(nullptr), nullptr);
}

TEST_F(MapsDiagramPaneTest, SelectingAPinOpensItsLegendAtThePin)
{
    MyDocument* document = treeWithBirths(QStringLiteral("Pin"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    MapsController* controller = pane->mapsController();
    const QList<MapsControllerAnnotation*> pins = controller->shownAnnotations();
    // The shown pins depend on the selected years, and the first and last pin are used below, so
    // an empty list has to stop the test.
    ASSERT_FALSE(pins.isEmpty());
    Platform::MapAnnotationView* pinView = controller->mapView()->viewForAnnotation(pins.first());
    ASSERT_NE(pinView, nullptr);
    // The marker's frame is taken before the selection and has to have an area, since the
    // popover's anchor is later required to lie inside it.
    const QRectF marker = pinView->frame();
    ASSERT_FALSE(marker.isEmpty());
    // Calls the pane as the controller would when the user clicks a pin, so no mouse event is
    // needed.
    pane->mapsControllerDidSelectAnnotation(controller, pins.first(), pinView);
    ExternalViewWidget* widget = pane->legendWidget();
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->contentView(), nullptr);
    EXPECT_EQ(widget->contentView()->frame().width(), 400);
    EXPECT_TRUE(widget->isOpen());
    // It points at the pin's marker in the map, below it.
    ASSERT_NE(widget->popover(), nullptr);
    // The popover is positioned relative to the whole map view and not to the marker. Its
    // rectangle is therefore compared with the marker's frame in the map.
    EXPECT_EQ(widget->popover()->positioningView(), controller->mapView());
    EXPECT_EQ(widget->popover()->preferredEdge(), Platform::RectEdge::MinY);
    const QRectF anchor = widget->popover()->positioningRect();
    EXPECT_FALSE(anchor.isEmpty());
    EXPECT_TRUE(marker.contains(anchor)) << anchor.x() << "," << anchor.y() << " in " << marker.x() << "," << marker.y();

    // Another pin replaces the popover.
    pane->mapsControllerDidSelectAnnotation(controller, pins.last(), nullptr);
    // A pin without a view is accepted as well: there is no marker to point at, but the pane still
    // has a legend widget.
    EXPECT_NE(pane->legendWidget(), nullptr);
}

TEST_F(MapsDiagramPaneTest, EditRequestsOpenTheRecordAndMessagesShowOverTheMap)
{
    MyDocument* document = treeWithBirths(QStringLiteral("Edit"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    PathPaneContainerController* path = document->pathPaneContainerController();
    // The path's length before the request. A request without an object must leave it unchanged,
    // so no pane is added for it.
    const qsizetype before = path->functionPaneDescriptionContainer()->functionPaneDescriptions().size();

    pane->mapsControllerRequestsEditForObject(pane->mapsController(), nullptr);
    EXPECT_EQ(path->functionPaneDescriptionContainer()->functionPaneDescriptions().size(), before);

    MapsDiagramPane_MapView* map = pane->mapView();
    ASSERT_NE(map, nullptr);
    // A message puts an error badge over the map, and an empty message is the way to take it away
    // again.
    pane->mapsControllerDisplayMessage(pane->mapsController(), QStringLiteral("No places"));
    EXPECT_NE(map->errorBadgeLayer(), nullptr);
    pane->mapsControllerDisplayMessage(pane->mapsController(), QString());
    EXPECT_EQ(map->errorBadgeLayer(), nullptr);

    // The person's edit pane is asked for by name on the path (with no such
    // pane registered, whatever tests before registered, the path then drops
    // it), after the open popover was closed.
    Platform::ClassRegistry::shared().unregisterClass(QStringLiteral("EditPersonSheetPane"));
    pane->openOptionsWidget(pane->optionsButton());
    // An open popover is needed first, otherwise the later check that the request closed it would
    // prove nothing.
    ASSERT_NE(pane->optionsWidget(), nullptr);
    ASSERT_TRUE(pane->optionsWidget()->isOpen());
    // Cleared right before the request, so that the line looked for below can only come from what
    // follows.
    Testing::clearCapturedLog();
    Person* person = newPerson(document, QStringLiteral("Eva"), QStringLiteral("Berg"), true);
    pane->mapsControllerRequestsEditForObject(pane->mapsController(), person);
    // The widget may be gone or merely closed; both count. This is checked before time is
    // advanced, so the popover has to close within the request itself.
    EXPECT_FALSE(pane->optionsWidget() && pane->optionsWidget()->isOpen());
    // The path deals with the requested pane later than the call, so the log is read after a short
    // advance.
    Testing::advance(0.5);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("No Function Pane for Pane Name EditPersonSheetPane")));
}

TEST_F(MapsDiagramPaneTest, TheLastEventSelectionIsStoredAndChosenFirstNextTime)
{
    MyDocument* document = treeWithBirths(QStringLiteral("Remember"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    MapsController* controller = pane->mapsController();
    // Opening the pane is enough to store a selection: the one the controller starts with is
    // remembered without the user choosing anything.
    EXPECT_EQ(setting("lastDataSourceIdentifier"), QStringLiteral("births"));
    BaseMapsControllerDataSource* deaths = controller->dataSourceForIdentifier(QStringLiteral("deaths"));
    ASSERT_NE(deaths, nullptr);
    controller->setCurrentDataSource(deaths);
    Testing::advance(0.5);
    EXPECT_EQ(setting("lastDataSourceIdentifier"), QStringLiteral("deaths"));
    // This is the question a controller puts to its pane. The answer is the source object that
    // belongs to the stored identifier, here the one just selected.
    EXPECT_EQ(pane->mapsControllerRequestsDataSourceToSelectFirst(controller), deaths);

    // A second maps pane starts with it.
    MapsDiagramPane* next = openPane(document);
    ASSERT_NE(next, nullptr);
    // Has to be another pane, otherwise the check below would read back the selection made above
    // and not a restored one.
    ASSERT_NE(next, pane);
    ASSERT_NE(next->mapsController()->currentDataSource(), nullptr);
    EXPECT_EQ(next->mapsController()->currentDataSource()->dataSourceIdentifier(), QStringLiteral("deaths"));

    // An identifier the controller no longer knows states no preference:
    // the controller takes its first selection, which is remembered instead.
    Platform::UserDefaults::standardUserDefaults()->setObject(QStringLiteral("gone"),
                                                              QStringLiteral("MapsDiagramPaneV2_lastDataSourceIdentifier"));
    // Opened after the unknown identifier was stored, because the preference is looked up when a
    // pane starts. Panes already open keep their selection.
    MapsDiagramPane* third = openPane(document);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(third->mapsController()->currentDataSource(), nullptr);
    EXPECT_EQ(third->mapsController()->currentDataSource()->dataSourceIdentifier(), QStringLiteral("births"));
    // The unknown identifier has been overwritten, so the fallback happens once and later panes
    // find a valid selection.
    EXPECT_EQ(setting("lastDataSourceIdentifier"), QStringLiteral("births"));
}

TEST_F(MapsDiagramPaneTest, TheOptionsBindTheSettingsAndOfferTheUserLocationOnlyWithLocationServices)
{
    MyDocument* document = treeWithBirths(QStringLiteral("Options"));
    ASSERT_TRUE(document);
    MapsDiagramPane* pane = openPane(document);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->optionsNibName(), MapsDiagramOptionsPresenter::NibName);

    // The round without location services has to come first. The other one clicks the check box
    // and switches the setting off, after which the expected checked state would no longer hold.
    for (bool locationServices : {false, true}) {
        // The override lasts for one round of the loop and ends with its scope, so the second
        // round sets its own value.
        Platform::ServiceAvailability::ScopedOverride services(Platform::ServiceAvailability::Service::LocationServices,
                                                               locationServices);
        // The presenter is built directly on the pane's options controller, so its controls can be
        // tested without opening a popover.
        MapsDiagramOptionsPresenter presenter(pane->optionsController(), MapsDiagramOptionsPresenter::NibName);
        EXPECT_FALSE(presenter.canShowHeader());
        ASSERT_NE(presenter.optionsView(), nullptr);
        Platform::Button* location = presenter.showUserLocationButton();
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->isEnabled(), locationServices);
        // A disabled check box still shows the stored setting: being unavailable does not count as
        // being switched off.
        EXPECT_EQ(location->state(), int(Platform::ControlStateValueOn));
        if (!locationServices) continue;
        // The check box writes the setting, which reaches the map.
        location->performClick();
        EXPECT_EQ(setting("ShowUserLocation"), QStringLiteral("false"));
        EXPECT_FALSE(pane->mapsController()->mapView()->showsUserLocation());
    }

    // The pane's options button makes the maps presenter.
    pane->openOptionsWidget(pane->optionsButton());
    // The widget's presenter is found through the options controller, and the cast gives null if
    // another kind of presenter was made.
    EXPECT_NE(qobject_cast<MapsDiagramOptionsPresenter*>(pane->optionsController()->optionsPresenter()), nullptr);
}

// Follows the way a user opens the pane, from the sidebar's list to the path, instead of pushing
// it as the other tests do.
TEST_F(MapsDiagramPaneTest, TheSidebarsChartsOpenItAfterTheTimeline)
{
    MyDocument* document = treeWithBirths(QStringLiteral("Sidebar"));
    ASSERT_TRUE(document);
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    ASSERT_NE(list, nullptr);
    MainWindowFunctionsListCategory* charts = list->categoryForIdentifier(QStringLiteral("viewCategory"));
    ASSERT_NE(charts, nullptr);
    MainWindowFunctionsListItem* maps = charts->itemForFunctionIdentifier(QStringLiteral("MapsDiagram"));
    ASSERT_NE(maps, nullptr);
    // Compares positions and not fixed numbers, so charts may be added before the timeline or
    // after the maps without breaking the test.
    EXPECT_EQ(charts->items().indexOf(maps), charts->items().indexOf(charts->itemForFunctionIdentifier(QStringLiteral("TimelineDiagram"))) + 1);
    EXPECT_EQ(maps->displayName(), QStringLiteral("Maps"));

    // The category is selected before its item, and the path gets half a second to bring up the
    // pane.
    list->setSelectedCategory(charts);
    list->setSelectedItem(maps);
    Testing::advance(0.5);
    // Asks the path for its current pane. The cast gives null if selecting the item opened nothing
    // or a pane of another kind.
    auto* pane = qobject_cast<MapsDiagramPane*>(document->pathPaneContainerController()->currentPaneController());
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->mapView(), nullptr);
    EXPECT_NE(pane->timeframeControl(), nullptr);
}

} // namespace MapsDiagramPaneTestFile
