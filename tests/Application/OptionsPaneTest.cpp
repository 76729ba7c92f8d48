/*
 * Runs option panes through their whole life against real collaborators: panes are made from
 * descriptions, put their button into a bar, open their options in a popover and write edits to
 * user defaults. The fixture prepares the shared class registry and a nib that is built in code,
 * so class names and the nib name must be registered before a pane is made or opened. Control
 * edits travel through the nib's object controller to the options controller and on to the pane,
 * whose recorded calls the tests read back. Deletions are partly deferred, so tests flush them
 * before checking what is gone. The last tests cover font attributes and a rendered picture.
 */
#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/OptionsPresenter.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>

namespace OptionsPaneTestCpp {

// One name ties together the nib registered in SetUp, the chart pane's default and the presenters
// that tests build directly.
const QString kChartNib = QStringLiteral("OPTChartOptions");

// A chart-like pane with two options: "showDates" (a check box) and
// "generations" (a number, 4 by default for the class).
class OPTChartPane : public BaseOptionsFunctionPaneController {
    Q_OBJECT
public:
    using BaseOptionsFunctionPaneController::BaseOptionsFunctionPaneController;
    // Answers the class's own defaults, before any value is stored. The 4 is what the spin box
    // shows in the first test while user defaults still hold nothing; a key outside these two gets
    // an invalid QVariant.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("generations")) return 4;
        if (key == QLatin1String("showDates")) return false;
        return QVariant();
    }
    QString optionsNibName() const override { return nibName; }
    // Counts saves, not reads: two control edits give 2, and a second pane that just fills its
    // controls from stored values stays at 0.
    void optionsDidChange() override { ++optionsChanges; }
    // Keys arrive here without the class prefix that the stored form has: "generations" here,
    // "OPTChartPane_generations" in user defaults.
    void preferenceValueForKeyHasBeenChanged(const QString& key) override { changedKeys << key; }
    void populateBottomButtonBar(ButtonBar* bar) override
    {
        // The base call comes first so that the options button is already in the bar when this
        // class adds its own. The button test depends on this order: the options button ends up
        // further right.
        BaseOptionsFunctionPaneController::populateBottomButtonBar(bar);
        // A new button is made on each call, unlike the options button, which the base keeps
        // across calls. ownButton therefore refers to the one made last.
        ownButton = new ButtonBarButton(QImage(), QStringLiteral("Own"), QString(), nullptr, QString());
        bar->addView(ownButton, true, int(ButtonBarPositionRight));
    }

    // Can be changed after construction, but a test must do so before the first opening, because
    // the presenter made then is given this name.
    QString nibName = kChartNib;
    int optionsChanges = 0;
    QStringList changedKeys;
    // A QPointer, so it turns null if the button is destroyed elsewhere instead of dangling.
    QPointer<ButtonBarButton> ownButton;
};

// A pane without options.
class OPTPlainPane : public BaseOptionsFunctionPaneController {
    Q_OBJECT
public:
    using BaseOptionsFunctionPaneController::BaseOptionsFunctionPaneController;
};

// A presenter subclass that records how it was made.
class OPTRecordingPresenter : public OptionsPresenter {
    Q_OBJECT
public:
    // Takes the same arguments as the base constructor and passes them on unchanged; the count is
    // the sole addition.
    OPTRecordingPresenter(BaseOptionsController* controller, const QString& nibName, QObject* parent = nullptr)
        : OptionsPresenter(controller, nibName, parent)
    {
        ++made;
    }
    void nibDidLoad() override
    {
        // The base step must stay, since a test expects the object controller to have its content
        // after loading through this override.
        OptionsPresenter::nibDidLoad();
        ++nibDidLoadCalls;
    }
    int nibDidLoadCalls = 0;
    // Shared by all instances and so kept from one test to the next; SetUp sets it back to 0 to
    // let a test expect exactly 1.
    static inline int made = 0;
};

// A pane whose presenter is the subclass, with text helpers over a font of its own.
class OPTReportPane : public OPTChartPane {
    Q_OBJECT
public:
    using OPTChartPane::OPTChartPane;
    const OptionsPresenterClass* optionsPresenterClass() const override
    {
        // The lookup is by name at the time of the call, so the presenter class must be in the
        // registry before this pane opens its options.
        return Platform::ClassRegistry::shared().classNamed<OptionsPresenterClass>(QStringLiteral("OPTRecordingPresenter"));
    }
    // These entries are merged with the font entry, so an attribute map of this pane holds two:
    // the font and the dark blue colour.
    QVariantMap additionalAttributesForFontAttributes() const override
    {
        return {{Platform::AttributeName::ForegroundColor, QVariant::fromValue(QColor(Qt::darkBlue))}};
    }
    // Reads normalSize on each call, so a change shows at once in fonts made anew and in the scale
    // factor (20 gives 2.0), but not in attribute maps that are already cached.
    QFont normalFont() const override { return Platform::Fonts::convertFont(baseFont(), qreal(normalSize)); }
    int normalSize = 10;
};

// Common ground for the tests: registered classes, a countable nib, a store context for
// descriptions, and a visible host window with a button bar. Panes are locals of the tests, so
// they are gone before TearDown runs.
class OptionsPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test while this registry is shared, so the registrations below
        // are repeated within one process.
        auto& registry = Platform::ClassRegistry::shared();
        registerClassesFoundationClasses();
        registerBaseFunctionPaneControllerClass(registry);
        registerOptionsPaneClasses(registry);
        // The second name is the superclass. Superclasses are registered before their subclasses:
        // the chart pane comes before the report pane that names it.
        registry.registerClass<BaseFunctionPaneControllerClassOf<OPTChartPane>>(
            QStringLiteral("OPTChartPane"), QStringLiteral("BaseOptionsFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<OPTPlainPane>>(
            QStringLiteral("OPTPlainPane"), QStringLiteral("BaseOptionsFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<OPTReportPane>>(
            QStringLiteral("OPTReportPane"), QStringLiteral("OPTChartPane"));
        registry.registerClass<OptionsPresenterClassOf<OPTRecordingPresenter>>(
            QStringLiteral("OPTRecordingPresenter"), QStringLiteral("OptionsPresenter"));
        OPTRecordingPresenter::made = 0;

        // Starts with an empty cache, so that a nib left by an earlier test cannot stand in for
        // this one and nibBuilds counts from a known state.
        NibCache::removeAllNibs();
        nibBuilds = 0;
        // The builder captures the fixture and counts on it, so it must not stay registered longer
        // than the fixture lives; TearDown unregisters it.
        Platform::Nib::registerNib(kChartNib, [this](Platform::NibContext& nib) {
            ++nibBuilds;
            // Tests depend on this size: the popover takes over 300 by 200, and an appended strip
            // is stretched to the width of 300.
            auto* view = nib.make<Platform::View>(QRectF(0, 0, 300, 200));
            auto* title = nib.make<QLabel>(QStringLiteral("Chart options"), view);
            title->setGeometry(16, 12, 268, 20);
            auto* dates = nib.make<QCheckBox>(QStringLiteral("Show dates"), view);
            // Tests find the two controls by object name, so these names must match the findChild
            // calls.
            dates->setObjectName(QStringLiteral("dates"));
            dates->setGeometry(16, 44, 268, 22);
            auto* label = nib.make<QLabel>(QStringLiteral("Generations:"), view);
            label->setGeometry(16, 80, 120, 22);
            auto* generations = nib.make<QSpinBox>(view);
            generations->setObjectName(QStringLiteral("generations"));
            // QSpinBox clamps to its range, so values used in tests have to lie in 1 to 12, as 4,
            // 7 and 9 do.
            generations->setRange(1, 12);
            generations->setGeometry(140, 78, 70, 26);
            // Stands between the controls and the options: the controls bind to its selection, and
            // the presenter later sets the options controller as its content. Until then the
            // bindings have no object to read from.
            auto* bindings = nib.make<Platform::ObjectController>();
            nib.addTopLevelObject(view);
            nib.addTopLevelObject(bindings);
            // The owner receives both objects through these outlets; tests read them back as
            // loadedOptionsView() and UIBindingsController(). The outlet names are matched as
            // strings.
            nib.connectOutlet(nib.owner(), QStringLiteral("optionsView"), view);
            nib.connectOutlet(nib.owner(), QStringLiteral("UIBindingsController"), bindings);
            // The part after "selection." is the option key, the same one that
            // classDefaultValueForKey answers and that is stored with the class prefix.
            nib.bind(dates, QStringLiteral("value"), bindings, QStringLiteral("selection.showDates"));
            nib.bind(generations, QStringLiteral("value"), bindings, QStringLiteral("selection.generations"));
        });
        context = std::make_unique<Platform::ManagedObjectContext>(std::make_shared<Platform::ManagedObjectModel>());

        host = std::make_unique<Platform::View>(QRectF(0, 0, 420, 300));
        // A plain pointer that the fixture hands to host and does not delete itself.
        bar = new ButtonBar(QRectF(0, 0, 420, 30));
        host->addSubview(bar);
        // For a window this is its place on the screen; the rendering test uses it to put window
        // and popover side by side in one picture.
        host->setGeometry(QRect(200, 200, 420, 300));
        host->show();
    }
    void TearDown() override
    {
        // Closing comes before the flush so that the deletions it causes are carried out while
        // host and bar still exist.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        Platform::Nib::unregisterNib(kChartNib);
        NibCache::removeAllNibs();
    }
    // Completes in place what would otherwise wait for the event loop. End-of-pass work runs first
    // because it may itself schedule deletions; the second call then delivers pending deleteLater
    // requests, so a QPointer can be checked right afterwards.
    static void finishEvent()
    {
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Makes a pane by its registered class name and gives ownership to the caller, so reset() or
    // the end of the test destroys it. T may be a base class, which lets one loop handle different
    // panes; if the pane is not a T, the result is null.
    template <class T>
    std::unique_ptr<T> makePane(const char* name)
    {
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(QString::fromLatin1(name), context.get());
        return std::unique_ptr<T>(qobject_cast<T*>(description->functionPaneForDescription()));
    }
    // The tests call this after opening the options, when the presenter has been made.
    static OptionsPresenter* presenterOf(BaseOptionsFunctionPaneController* pane)
    {
        return qobject_cast<OptionsPresenter*>(pane->optionsController()->optionsPresenter());
    }
    // Tests that expect defaults need the "OPTChartPane_" keys to be absent from here when they
    // start.
    Platform::UserDefaults* defaults() { return Platform::UserDefaults::standardUserDefaults(); }

    // Counts runs of the nib builder, which shows whether a view was reused or built again.
    int nibBuilds = 0;
    std::unique_ptr<Platform::ManagedObjectContext> context;
    std::unique_ptr<Platform::View> host;
    ButtonBar* bar = nullptr;
};

} // namespace OptionsPaneTestCpp

using namespace OptionsPaneTestCpp;

// ---------------------------------------------------------------------------
// Options bound to the options controller and kept in the pane's settings

TEST_F(OptionsPaneTest, OptionsControlsAreBoundToThePaneOptionsControllerAndKeptInItsSettings)
{
    auto pane = makePane<OPTChartPane>("OPTChartPane");
    ASSERT_NE(pane, nullptr);
    BaseOptionsController* controller = pane->optionsController();
    EXPECT_EQ(pane->optionsController(), controller); // made once
    EXPECT_EQ(controller->optionsSavingDelegate(), pane.get());

    pane->openOptionsWidget(nullptr);
    OptionsPresenter* presenter = presenterOf(pane.get());
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->optionsController(), controller);
    EXPECT_EQ(presenter->UIBindingsController()->content(), QVariant::fromValue(static_cast<QObject*>(controller)));
    Platform::View* view = presenter->loadedOptionsView();
    ASSERT_NE(view, nullptr);
    auto* dates = view->findChild<QCheckBox*>(QStringLiteral("dates"));
    auto* generations = view->findChild<QSpinBox*>(QStringLiteral("generations"));
    ASSERT_TRUE(dates && generations);

    // Nothing stored yet: the controls show the pane's defaults, and nothing was written.
    EXPECT_FALSE(dates->isChecked());
    EXPECT_EQ(generations->value(), 4);
    // Showing the default 4 in the control must not store it, or a later change of the class
    // default would never reach the user.
    EXPECT_FALSE(defaults()->objectForKey(QStringLiteral("OPTChartPane_generations")).isValid());

    // click() toggles the box as a user would, which drives the binding; the pane then saves the
    // value as the controller's saving delegate.
    dates->click();
    generations->setValue(7);
    EXPECT_EQ(defaults()->objectForKey(QStringLiteral("OPTChartPane_showDates")).toBool(), true);
    EXPECT_EQ(defaults()->objectForKey(QStringLiteral("OPTChartPane_generations")).toInt(), 7);
    // The bare key stays unset, so panes of different classes can use the same option name without
    // sharing a value.
    EXPECT_FALSE(defaults()->objectForKey(QStringLiteral("generations")).isValid());
    // The order is that of the two edits, with one entry for each.
    EXPECT_EQ(pane->changedKeys, (QStringList{QStringLiteral("showDates"), QStringLiteral("generations")}));
    EXPECT_EQ(pane->optionsChanges, 2);
    EXPECT_EQ(pane->valueForKey(QStringLiteral("generations")).toInt(), 7);

    // A value written through the controller itself takes the same way.
    controller->setValueForKey(9, QStringLiteral("generations"));
    EXPECT_EQ(defaults()->objectForKey(QStringLiteral("OPTChartPane_generations")).toInt(), 9);
    // This is the opposite direction: the model changed, and the bound spin box follows from 7 to
    // 9 without being touched.
    EXPECT_EQ(generations->value(), 9);

    // A new pane of the class reads the stored values into its controls.
    auto second = makePane<OPTChartPane>("OPTChartPane");
    second->openOptionsWidget(nullptr);
    Platform::View* secondView = presenterOf(second.get())->loadedOptionsView();
    ASSERT_NE(secondView, nullptr);
    // Each presenter has a view of its own, so the two panes share stored values but no controls.
    ASSERT_NE(secondView, view);
    EXPECT_TRUE(secondView->findChild<QCheckBox*>(QStringLiteral("dates"))->isChecked());
    EXPECT_EQ(secondView->findChild<QSpinBox*>(QStringLiteral("generations"))->value(), 9);
    EXPECT_EQ(second->loadValueForKey(QStringLiteral("generations")).toInt(), 9);
    EXPECT_EQ(second->optionsChanges, 0); // reading saves nothing
}

TEST_F(OptionsPaneTest, DestroyingThePaneTearsDownControllerPresenterAndWidget)
{
    auto pane = makePane<OPTChartPane>("OPTChartPane");
    bar->beginPopulating();
    pane->populateBottomButtonBar(bar);
    bar->endPopulating();
    pane->openOptionsWidget(nullptr);
    ASSERT_TRUE(pane->optionsWidget() && pane->optionsWidget()->isOpen());

    // QPointers are taken before the pane goes, since plain pointers would dangle and could not
    // tell whether the objects were destroyed.
    QPointer<BaseOptionsController> controller = pane->optionsController();
    QPointer<OptionsPresenter> presenter = presenterOf(pane.get());
    QPointer<ExternalViewWidget> widget = pane->optionsWidget();
    QPointer<Platform::ObjectController> bindings = presenter->UIBindingsController();
    pane.reset();
    // Needed before the checks, because objects released with deleteLater are still alive right
    // after reset().
    finishEvent();
    EXPECT_TRUE(controller.isNull());
    EXPECT_TRUE(presenter.isNull());
    EXPECT_TRUE(widget.isNull());
    EXPECT_TRUE(bindings.isNull());
    EXPECT_FALSE(BaseFloatingWidget::isAnyWidgetVisible());
    // Opening and destroying without an edit leaves no stored value behind.
    EXPECT_FALSE(defaults()->objectForKey(QStringLiteral("OPTChartPane_generations")).isValid());
}

// ---------------------------------------------------------------------------
// The options button and the popover

TEST_F(OptionsPaneTest, OptionsButtonIsAddedAtTheRightOnlyWhenThePaneNamesANib)
{
    // This pane names no nib, so the base adds nothing and the bar stays empty.
    auto plain = makePane<OPTPlainPane>("OPTPlainPane");
    bar->beginPopulating();
    plain->populateBottomButtonBar(bar);
    bar->endPopulating();
    EXPECT_EQ(plain->optionsButton(), nullptr);
    EXPECT_FALSE(bar->hasItems());

    auto pane = makePane<OPTChartPane>("OPTChartPane");
    bar->beginPopulating();
    pane->populateBottomButtonBar(bar);
    bar->endPopulating();
    ButtonBarButton* button = pane->optionsButton();
    ASSERT_NE(button, nullptr);
    // In the right group after what the chain added before it, before what the
    // subclass adds after calling it; the group fills from the right edge.
    EXPECT_EQ(bar->rightViews(), (QList<Platform::View*>{pane->ownButton.data(), button}));
    EXPECT_GT(button->frame().x(), pane->ownButton->frame().x());
    EXPECT_TRUE(bar->leftViews().isEmpty());
    EXPECT_EQ(button->superview(), bar);
    EXPECT_EQ(button->label(), Platform::localizedString(QStringLiteral("_BaseOptionsFunctionPaneController_OptionsButton")));
    EXPECT_EQ(button->toolTip(), Platform::localizedString(QStringLiteral("_BaseOptionsFunctionPaneController_OptionsButtonToolTip")));
    EXPECT_FALSE(button->maskImage().isNull());
    EXPECT_EQ(button->target(), pane.get());
    // The action is a selector-like name sent to the pane; the next test triggers it through
    // sendAction().
    EXPECT_EQ(button->action(), QStringLiteral("openOptionsWidget:"));

    // Populating again shows the same button once.
    bar->beginPopulating();
    pane->populateBottomButtonBar(bar);
    bar->endPopulating();
    // The pane keeps its options button across fills, and a count of 1 shows that it was not added
    // a second time.
    EXPECT_EQ(pane->optionsButton(), button);
    EXPECT_EQ(bar->rightViews().count(button), 1);
}

TEST_F(OptionsPaneTest, OpeningTwiceShowsTheSamePresenterViewAndWidget)
{
    auto pane = makePane<OPTChartPane>("OPTChartPane");
    bar->beginPopulating();
    pane->populateBottomButtonBar(bar);
    bar->endPopulating();
    ButtonBarButton* button = pane->optionsButton();

    ASSERT_TRUE(button->sendAction()); // the button's action opens the options
    ExternalViewWidget* widget = pane->optionsWidget();
    ASSERT_NE(widget, nullptr);
    OptionsPresenter* presenter = presenterOf(pane.get());
    Platform::View* view = presenter->loadedOptionsView();
    EXPECT_TRUE(widget->isOpen());
    EXPECT_TRUE(widget->popover()->isShown());
    EXPECT_EQ(widget->contentView(), view);
    EXPECT_EQ(widget->functionPane(), pane.get());
    // The popover hangs on the options button, which is why the bar has to be populated before
    // opening here.
    EXPECT_EQ(widget->attachedToView(), button);
    EXPECT_EQ(widget->currentSize(), QSizeF(300, 200)); // (-1, -1) keeps the view's size
    EXPECT_EQ(button->attachedFloatingWidgetCount(), 1);

    // Opening while open, and after closing, shows the same objects again.
    pane->openOptionsWidget(nullptr);
    widget->close();
    // Lets work deferred by close() happen before reopening, so the pointer comparisons below
    // would notice a widget that was discarded on closing.
    finishEvent();
    pane->openOptionsWidget(nullptr);
    EXPECT_EQ(pane->optionsWidget(), widget);
    EXPECT_EQ(presenterOf(pane.get()), presenter);
    EXPECT_EQ(presenter->loadedOptionsView(), view);
    EXPECT_TRUE(widget->isOpen());
    // Three openings, one build: the view is kept while the widget is closed.
    EXPECT_EQ(nibBuilds, 1);
}

TEST_F(OptionsPaneTest, NoNibNameOrAMissingNibOpensNothingAndLogsNothing)
{
    // The plain pane has no nibName member to set, so its row relies on the base's own answer; the
    // chart row replaces the default name.
    struct Case {
        const char* what;
        const char* paneName;
        QString nibName;
    };
    const Case cases[] = {
        {"no nib name", "OPTPlainPane", QString()},
        {"missing nib", "OPTChartPane", QStringLiteral("OPTNoSuchOptions")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears messages from pane making in the previous row, so each row is judged by its own
        // output.
        Testing::clearCapturedLog();
        auto made = makePane<BaseOptionsFunctionPaneController>(c.paneName);
        // The cast gives null for the plain pane, which skips the assignment.
        if (auto* chart = qobject_cast<OPTChartPane*>(made.get())) chart->nibName = c.nibName;
        made->openOptionsWidget(nullptr);
        // The second call covers opening again after an attempt that found no view.
        made->openOptionsWidget(nullptr);
        OptionsPresenter* presenter = presenterOf(made.get());
        ASSERT_NE(presenter, nullptr); // made anyway, once
        EXPECT_EQ(presenter->nibName(), c.nibName);
        // optionsView() tries to load when asked, so this is one more attempt, and it still leaves
        // the nib marked as not loaded.
        EXPECT_EQ(presenter->optionsView(), nullptr);
        EXPECT_FALSE(presenter->nibHasBeenLoaded());
        EXPECT_EQ(made->optionsWidget(), nullptr);
        EXPECT_TRUE(Testing::capturedLog().isEmpty()) << Testing::capturedLog().join('\n').toStdString();
    }
}

TEST_F(OptionsPaneTest, APaneNamingAPresenterSubclassGetsIt)
{
    auto pane = makePane<OPTReportPane>("OPTReportPane");
    pane->openOptionsWidget(nullptr);
    auto* presenter = qobject_cast<OPTRecordingPresenter*>(pane->optionsController()->optionsPresenter());
    ASSERT_NE(presenter, nullptr);
    // Opening made one instance; the count started from 0 in SetUp.
    EXPECT_EQ(OPTRecordingPresenter::made, 1);
    EXPECT_EQ(presenter->optionsController(), pane->optionsController());
    EXPECT_EQ(presenter->nibName(), kChartNib);
    EXPECT_EQ(presenter->nibDidLoadCalls, 1);
    // The subclass's nibDidLoad still enables the bindings.
    EXPECT_EQ(presenter->UIBindingsController()->content(),
              QVariant::fromValue(static_cast<QObject*>(pane->optionsController())));

    // The base pane answers the registered default presenter class.
    auto plain = makePane<OPTPlainPane>("OPTPlainPane");
    ASSERT_NE(plain->optionsPresenterClass(), nullptr);
    EXPECT_EQ(plain->optionsPresenterClass()->className(), QStringLiteral("OptionsPresenter"));
}

// ---------------------------------------------------------------------------
// The presenter

TEST_F(OptionsPaneTest, AddViewToOptionsViewAppendsAStripAndGrowsTheView)
{
    // Declared before the presenter that refers to it, so it is destroyed after it.
    BaseOptionsController controller;
    OptionsPresenter presenter(&controller, kChartNib);
    EXPECT_FALSE(presenter.nibHasBeenLoaded()); // nothing loads before the view is asked for
    // Asking for optionsView() triggers the load, whereas loadedOptionsView() is used elsewhere
    // once a view is there.
    Platform::View* options = presenter.optionsView();
    ASSERT_NE(options, nullptr);
    // An origin other than zero shows that growing the view leaves its place alone.
    options->setFrameOrigin(QPointF(10, 20));

    auto* strip = new Platform::View(QRectF(5, 7, 120, 40));
    presenter.addViewToOptionsView(strip);
    // The strip keeps just its height of 40: its origin (5, 7) becomes (0, 0) and its width goes
    // from 120 to the view's 300. The view grows from 200 to 240.
    EXPECT_EQ(strip->frame(), QRectF(0, 0, 300, 40));
    EXPECT_EQ(options->frame(), QRectF(10, 20, 300, 240));
    EXPECT_EQ(strip->superview(), options);

    // The nib's two top-level objects are kept.
    EXPECT_EQ(presenter.topLevelObjectsFromNib().size(), 2);
    EXPECT_TRUE(presenter.nibHasBeenLoaded());
}

TEST_F(OptionsPaneTest, DestroyedPresenterUnbindsAndReleasesItsNibObjects)
{
    BaseOptionsController controller;
    auto presenter = std::make_unique<OptionsPresenter>(&controller, kChartNib);
    ASSERT_NE(presenter->optionsView(), nullptr);
    Platform::ObjectController* bindings = presenter->UIBindingsController();
    ASSERT_NE(bindings, nullptr);
    presenter->disableUIBindings();
    // Disabling empties the object controller, and enabling puts the same options controller back.
    EXPECT_FALSE(bindings->content().isValid());
    presenter->enableUIBindings();
    EXPECT_EQ(bindings->content(), QVariant::fromValue(static_cast<QObject*>(&controller)));

    // An object controller someone else took over outlives the presenter, unbound.
    QObject keeper;
    // Having a parent marks the object as taken over, so the presenter clears its content but does
    // not delete it. The view gets no such parent and is destroyed.
    bindings->setParent(&keeper);
    QPointer<Platform::View> view = presenter->loadedOptionsView();
    presenter.reset();
    EXPECT_TRUE(view.isNull()); // a top-level object nobody took over goes with the presenter
    // Must be an ASSERT: if the presenter had deleted the object, keeper would have no child and
    // the next line would use a dangling pointer.
    ASSERT_EQ(keeper.children().size(), 1);
    EXPECT_FALSE(bindings->content().isValid());
}

// ---------------------------------------------------------------------------
// Text helpers

TEST_F(OptionsPaneTest, TabsAndFontsFollowTheHelveticaBaseFont)
{
    struct TabCase {
        qint64 n;
        QString expected;
    };
    for (const TabCase& c : {TabCase{3, QStringLiteral("\t\t\t")}, TabCase{1, QStringLiteral("\t")},
                             TabCase{0, QString()}, TabCase{-1, QString()}}) {
        // Zero and negative counts both give an empty string rather than a failure.
        SCOPED_TRACE(c.n);
        const QString tabs = BaseOptionsFunctionPaneController::createStringWithNumberOfTabs(c.n);
        EXPECT_EQ(tabs, c.expected);
        // A separate check, because QString treats a null and an empty string as equal.
        EXPECT_FALSE(tabs.isNull());
    }

    auto pane = makePane<OPTPlainPane>("OPTPlainPane");
    EXPECT_FLOAT_EQ(pane->relativeFontScaleFactor(), 1.0f);
    EXPECT_EQ(pane->normalFontName(), QStringLiteral("Helvetica"));
    // Compares with what the font lookup returns for this name, so the test does not depend on how
    // the family is reported.
    EXPECT_EQ(pane->normalFont().family(), Platform::Fonts::fontWithName(QStringLiteral("Helvetica"), 10).family());

    using Platform::AttributeName::Font;
    // With a normal size of 10, the larger bold font is 12 and the headline 15, factors of 1.2 and
    // 1.5. The variants with a size use it as given.
    struct FontCase {
        const char* what;
        QFont font;
        int size;
        bool bold;
        bool italic;
    };
    const FontCase fonts[] = {
        {"normal", pane->normalFont(), 10, false, false},
        {"normal of size", pane->normalFontOfSize(14), 14, false, false},
        {"bold", pane->boldFont(), 10, true, false},
        {"bold of size", pane->boldFontOfSize(18), 18, true, false},
        {"italic", pane->italicFont(), 10, false, true},
        {"italic of size", pane->italicFontOfSize(9), 9, false, true},
        {"normal attributes", pane->normalFontAttributes().value(Font).value<QFont>(), 10, false, false},
        {"bold attributes", pane->boldFontAttributes().value(Font).value<QFont>(), 10, true, false},
        {"italic attributes", pane->italicFontAttributes().value(Font).value<QFont>(), 10, false, true},
        {"larger bold attributes", pane->largerBoldFontAttributes().value(Font).value<QFont>(), 12, true, false},
        {"headline attributes", pane->headlineFontAttributes().value(Font).value<QFont>(), 15, true, false},
        {"normal attributes of size", pane->normalFontAttributesOfSize(11).value(Font).value<QFont>(), 11, false, false},
        {"bold attributes of size", pane->boldFontAttributesOfSize(13).value(Font).value<QFont>(), 13, true, false},
        {"italic attributes of size", pane->italicFrontAttributesWithSize(16).value(Font).value<QFont>(), 16, false, true},
    };
    for (const FontCase& c : fonts) {
        SCOPED_TRACE(c.what);
        // Sizes are in pixels; QFont reports -1 here for a font that was set in points.
        EXPECT_EQ(c.font.pixelSize(), c.size);
        EXPECT_EQ(Platform::Fonts::isBold(c.font), c.bold);
        EXPECT_EQ(Platform::Fonts::isItalic(c.font), c.italic);
        EXPECT_EQ(c.font.family(), pane->normalFont().family());
    }
}

TEST_F(OptionsPaneTest, FontAttributesCarryTheAdditionalOnesAndStayCachedUntilReset)
{
    auto pane = makePane<OPTReportPane>("OPTReportPane");
    using Platform::AttributeName::Font;
    using Platform::AttributeName::ForegroundColor;
    const QVariantMap ofSize = pane->boldFontAttributesOfSize(14);
    EXPECT_EQ(ofSize.value(ForegroundColor).value<QColor>(), QColor(Qt::darkBlue));
    // Exactly the font and the additional colour.
    EXPECT_EQ(ofSize.size(), 2);
    // This call also fills the cache at size 10. Without it the map would first be made after
    // normalSize changes, and the check for the old size below would fail.
    EXPECT_EQ(pane->normalFontAttributes().value(ForegroundColor).value<QColor>(), QColor(Qt::darkBlue));

    // The five cached maps keep the font they were made with ...
    pane->normalSize = 20;
    // The factor is worked out from the current normal font: 20 against a base of 10.
    EXPECT_FLOAT_EQ(pane->relativeFontScaleFactor(), 2.0f);
    EXPECT_EQ(pane->normalFontAttributesOfSize(11).value(Font).value<QFont>().pixelSize(), 11); // made anew
    EXPECT_EQ(pane->normalFontAttributes().value(Font).value<QFont>().pixelSize(), 10);
    // ... until they are reset.
    pane->resetCachedFontAttributes();
    // Dropping the cache makes the next request build the map from the current normalFont(), now
    // 20.
    EXPECT_EQ(pane->normalFontAttributes().value(Font).value<QFont>().pixelSize(), 20);
    EXPECT_EQ(pane->boldFontAttributes().value(Font).value<QFont>().pixelSize(), 20);
    // Derived sizes scale with the normal size instead of adding a fixed amount: 20 gives 30 here
    // and 24 for the larger bold font, as 10 gave 15 and 12.
    EXPECT_EQ(pane->headlineFontAttributes().value(Font).value<QFont>().pixelSize(), 30);
    EXPECT_EQ(pane->largerBoldFontAttributes().value(Font).value<QFont>().pixelSize(), 24);
    EXPECT_EQ(pane->italicFontAttributes().value(Font).value<QFont>().pixelSize(), 20);
}

// ---------------------------------------------------------------------------
// Rendering: the open options popover below its bar button (looked at by eye).

TEST_F(OptionsPaneTest, RendersTheOpenOptionsPopover)
{
    auto pane = makePane<OPTChartPane>("OPTChartPane");
    // Set before the bar is filled, so the buttons are laid out for this height.
    bar->setFrame(QRectF(0, 0, 420, 48)); // tall enough for image and label
    bar->beginPopulating();
    pane->populateBottomButtonBar(bar);
    bar->endPopulating();
    pane->openOptionsWidget(nullptr);
    // Gives the windows a chance to handle their pending layout and paint events before they are
    // grabbed.
    QCoreApplication::processEvents();
    ExternalViewWidget* widget = pane->optionsWidget();
    ASSERT_TRUE(widget && widget->isOpen());
    QWidget* popoverWindow = widget->popover()->popoverWindow();
    ASSERT_NE(popoverWindow, nullptr);

    // The host window and the popover window, composed at their screen places.
    const QRect hostRect = host->geometry();
    const QRect popRect = popoverWindow->geometry();
    // The smallest rectangle that holds both windows. Subtracting its top left corner turns screen
    // places into image places: if the popover began at x 150, the host at 200 would be drawn at x
    // 50.
    const QRect all = hostRect.united(popRect);
    QImage image(all.size(), QImage::Format_ARGB32);
    // Fills the parts that neither window covers, which would otherwise hold uninitialised pixels.
    image.fill(QColor(200, 200, 200));
    {
        // The inner scope ends the painter before the image is checked and saved.
        QPainter painter(&image);
        painter.drawPixmap(hostRect.topLeft() - all.topLeft(), host->grab());
        painter.drawPixmap(popRect.topLeft() - all.topLeft(), popoverWindow->grab());
    }
    EXPECT_FALSE(image.isNull());
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("options-popover.png"));
    ASSERT_TRUE(image.save(path));
    // With the variable set, a second copy goes to the directory it names; the test's result rests
    // on the first save.
    if (const QByteArray keep = qgetenv("ORVANTA_KEEP_RENDERINGS"); !keep.isEmpty())
        image.save(QString::fromLocal8Bit(keep) + QStringLiteral("/options-popover.png"));
}

#include "OptionsPaneTest.moc"
