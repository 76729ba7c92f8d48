/*
 * Checks how the preference window builds its panes, switches between them and resizes to fit.
 * Most tests use three panes of known sizes, made from small nibs registered here, whose class
 * counts how often it is updated and removed. Panes are added first, open() then creates the
 * window and shows the first one, and later choices arrive by identifier or by toolbar click. The
 * last test does without the fixture and puts the eleven standard panes through the same steps.
 */
#include "Classes/Application/PreferencePaneGeneral.h"
#include "Classes/Application/PreferencePaneNibs.h"
#include "Classes/Application/PreferencePaneNibs2.h"
#include "Classes/Application/VLPreferencePane.h"
#include "Classes/Application/VLPreferenceWindowController.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>

namespace PreferencesWindowTestFile {

// A pane that counts its hooks.
class CountingPane : public VLPreferencePane {
    Q_OBJECT
public:
    // Q_INVOKABLE makes the constructor reachable through the meta-object, so an instance can be
    // made without naming the type in code.
    Q_INVOKABLE explicit CountingPane(QObject* parent = nullptr) : VLPreferencePane(parent) {}
    // Neither hook calls the base class, so the counters show exactly how often the controller
    // called them and nothing else happens.
    void update() override { ++updates; }
    void paneWillBeRemoved() override { ++removals; }
    int updates = 0;
    int removals = 0;
};

// A nib whose content view has the given size.
void registerSizedNib(const QString& name, const QSizeF& size)
{
    // The size is captured by value because the builder runs later, when a pane loads the nib,
    // after this function's argument is gone. Connecting the contentView outlet is what hands the
    // view to the pane that owns the nib.
    Platform::Nib::registerNib(name, [size](Platform::NibContext& nib) {
        auto* view = nib.make<Platform::View>(QRectF(QPointF(0, 0), size));
        nib.addTopLevelObject(view);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), view);
    });
}

} // namespace PreferencesWindowTestFile

// Holds a controller with three counting panes, not yet opened. The order in which they are added
// matters: the tall pane comes first, so it is the one that open() shows.
class PreferencesWindowTest : public ::testing::Test {
protected:
    using CountingPane = PreferencesWindowTestFile::CountingPane;

    void SetUp() override
    {
        auto& registry = Platform::ClassRegistry::shared();
        // Classes and nibs have to be registered before addPane() is called, because adding a pane
        // creates it by class name and loads its nib at once.
        VLPreferenceWindowController::registerPreferencePaneClasses();
        registry.registerClass<Platform::QObjectClass<CountingPane>>(QStringLiteral("CountingPane"),
                                                                     QStringLiteral("VLPreferencePane"));
        // The three sizes differ in both width and height, so every switch between these panes has
        // to change the window in both directions.
        PreferencesWindowTestFile::registerSizedNib(QStringLiteral("TallPane.nib"), QSizeF(500, 500));
        PreferencesWindowTestFile::registerSizedNib(QStringLiteral("WidePane.nib"), QSizeF(640, 200));
        PreferencesWindowTestFile::registerSizedNib(QStringLiteral("SmallPane.nib"), QSizeF(320, 120));
        controller = std::make_unique<VLPreferenceWindowController>();
        tall = addPane(QStringLiteral("TallPane.nib"), QStringLiteral("Tall"));
        wide = addPane(QStringLiteral("WidePane.nib"), QStringLiteral("Wide"));
        small = addPane(QStringLiteral("SmallPane.nib"), QStringLiteral("Small"));
    }
    void TearDown() override
    {
        controller.reset();
        for (const char* name : {"TallPane", "WidePane", "SmallPane"})
            Platform::Nib::unregisterNib(QString::fromLatin1(name));
    }

    CountingPane* addPane(const QString& nib, const QString& name)
    {
        // Gives null if the controller fell back to the plain pane class, which would mean that
        // CountingPane was not found in the registry. The first test checks the three pointers for
        // this.
        return qobject_cast<CountingPane*>(
            controller->addPreferencePaneFromNibFileNamed(nib, name, QImage(), QStringLiteral("CountingPane")));
    }

    std::unique_ptr<VLPreferenceWindowController> controller;
    CountingPane* tall = nullptr;
    CountingPane* wide = nullptr;
    CountingPane* small = nullptr;
};

TEST_F(PreferencesWindowTest, FirstOpenShowsTheFirstPaneAndSelectsItsItem)
{
    ASSERT_TRUE(tall && wide && small);
    // Adding panes does not create the window; open() does. The identifiers checked next are the
    // nib names, in the order the panes were added.
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(controller->toolbarAllowedItemIdentifiers(),
              QStringList({QStringLiteral("TallPane.nib"), QStringLiteral("WidePane.nib"), QStringLiteral("SmallPane.nib")}));

    controller->open();

    ASSERT_NE(controller->window(), nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->currentPane(), tall);
    EXPECT_EQ(controller->toolbar()->selectedItemIdentifier(), QStringLiteral("TallPane.nib"));
    EXPECT_EQ(controller->toolbar()->identifier(), QStringLiteral("PreferenceToolbar"));
    EXPECT_FALSE(controller->toolbar()->allowsUserCustomization());
    EXPECT_EQ(tall->contentView()->superview(), controller->paneContainerView());
    EXPECT_EQ(tall->updates, 1);
    // The counters only go up, so a sum of zero means that neither pane was updated: panes not yet
    // shown are left alone.
    EXPECT_EQ(wide->updates + small->updates, 0);
}

TEST_F(PreferencesWindowTest, TheWindowFitsEachPaneKeepingItsTopEdgeAndCentre)
{
    controller->open();
    // Starting from the tall pane, these steps shrink the window twice, enlarge it to the tall
    // size and shrink it again, so both directions are covered.
    const QList<std::pair<QString, QSizeF>> cases = {
        {QStringLiteral("WidePane.nib"), QSizeF(640, 200)},
        {QStringLiteral("SmallPane.nib"), QSizeF(320, 120)},
        {QStringLiteral("TallPane.nib"), QSizeF(500, 500)},
        {QStringLiteral("WidePane.nib"), QSizeF(640, 200)},
    };
    for (const auto& [identifier, view] : cases) {
        SCOPED_TRACE(identifier.toStdString());
        // Taken anew at each step, since the edge and the centre to be kept are those of the frame
        // just before the switch.
        const QRectF before = controller->windowFrame();
        controller->selectVLPrefPaneWithIdentifier(identifier);
        const QRectF after = controller->windowFrame();
        // The frame is 78 higher than the pane: 56 for the toolbar and the remaining 22 for the
        // title bar, which the size of the window itself leaves out. A pane of 200 gives a frame
        // of 278 and a window of 256.
        EXPECT_DOUBLE_EQ(after.height(), view.height() + 78);
        EXPECT_DOUBLE_EQ(after.width(), view.width());
        // The frame's y is its lower edge, so keeping the top means moving y. Going from the tall
        // pane to the wide one, the height falls from 578 to 278 and y rises by 300, while the
        // width grows from 500 to 640 and x moves left by 70.
        EXPECT_DOUBLE_EQ(after.y() + after.height(), before.y() + before.height()); // top edge kept
        EXPECT_DOUBLE_EQ(after.center().x(), before.center().x());                 // centred
        // The window itself is the pane plus the toolbar below the title bar.
        EXPECT_EQ(controller->window()->size(), QSize(int(view.width()), int(view.height() + 56)));
        EXPECT_EQ(controller->paneContainerView()->frame().size(), view);
        // A single subview shows that the previous pane's view was taken out and not just covered.
        EXPECT_EQ(controller->paneContainerView()->subviews().size(), 1);
    }
}

TEST_F(PreferencesWindowTest, TheResizeIsAnimatedWhenAnimationsRun)
{
    controller->open();
    // Switched on after open(), so that only the change of pane is animated. The window starts at
    // a height of 556 and has to end at 176.
    Platform::Layer::setAnimationsCompleteImmediately(false);
    const QSize start = controller->window()->size();
    controller->selectVLPrefPaneWithIdentifier(QStringLiteral("SmallPane.nib"));
    // The target frame is known at once; the window gets there over time.
    EXPECT_DOUBLE_EQ(controller->windowFrame().height(), 120 + 78);
    EXPECT_TRUE(controller->isAnimatingResize());
    EXPECT_EQ(controller->window()->size(), start);
    // Part of the way through, the height must lie strictly between 556 and 176; a jump to either
    // end would fail. After 0.3 seconds in total the resize has to be finished.
    Testing::advance(0.1);
    const QSize midway = controller->window()->size();
    EXPECT_LT(midway.height(), start.height());
    EXPECT_GT(midway.height(), 120 + 56);
    Testing::advance(0.2);
    EXPECT_FALSE(controller->isAnimatingResize());
    EXPECT_EQ(controller->window()->size(), QSize(320, 120 + 56));
    // This setting is static. Other tests read the window's size straight after a switch and would
    // see a half-finished resize if it stayed off.
    Platform::Layer::setAnimationsCompleteImmediately(true);
}

TEST_F(PreferencesWindowTest, ReopeningShowsTheCurrentPaneAgain)
{
    controller->open();
    controller->selectVLPrefPaneWithIdentifier(QStringLiteral("WidePane.nib"));
    EXPECT_EQ(tall->removals, 1);
    const int updatesBefore = wide->updates;

    // Closing tells the pane that it is being removed, yet it stays the current pane, which is how
    // open() knows what to show again.
    controller->window()->performClose();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(wide->removals, 1);
    EXPECT_EQ(controller->currentPane(), wide);

    Platform::Window* window = controller->window();
    controller->open();
    EXPECT_EQ(controller->window(), window); // kept, not made again
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller->currentPane(), wide);
    // Exactly one more update refreshes the pane for its return, and the removal count below stays
    // at 1 because reopening removes nothing.
    EXPECT_EQ(wide->updates, updatesBefore + 1);
    EXPECT_EQ(wide->removals, 1);
    EXPECT_EQ(controller->toolbar()->selectedItemIdentifier(), QStringLiteral("WidePane.nib"));
    EXPECT_EQ(wide->contentView()->superview(), controller->paneContainerView());
}

TEST_F(PreferencesWindowTest, SelectingByIdentifierNeedsAnOpenWindowAndAnotherPane)
{
    // Before open() a selection is dropped, not remembered: the test later finds the tall pane on
    // show, not the wide one requested here.
    controller->selectVLPrefPaneWithIdentifier(QStringLiteral("WidePane.nib"));
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(controller->currentPane(), nullptr);
    EXPECT_EQ(wide->updates, 0);

    controller->open();
    ASSERT_EQ(controller->currentPane(), tall);
    // The pane already shown is not rebuilt; unknown and empty identifiers change nothing.
    for (const QString& identifier : {QStringLiteral("TallPane.nib"), QStringLiteral("NoSuchPane.nib"), QString()}) {
        controller->selectVLPrefPaneWithIdentifier(identifier);
        EXPECT_EQ(controller->currentPane(), tall);
        // The one update comes from open(). A rebuild of the shown pane would raise this count and
        // the one for removals.
        EXPECT_EQ(tall->updates, 1);
        EXPECT_EQ(tall->removals, 0);
    }
    controller->selectVLPrefPaneWithIdentifier(QStringLiteral("SmallPane.nib"));
    EXPECT_EQ(controller->currentPane(), small);
    EXPECT_EQ(controller->toolbar()->selectedItemIdentifier(), QStringLiteral("SmallPane.nib"));
    EXPECT_EQ(tall->removals, 1);
    // The old pane still has its content view, only without a superview, so it can be put back
    // later without loading the nib again.
    EXPECT_EQ(tall->contentView()->superview(), nullptr);
}

TEST_F(PreferencesWindowTest, ClickingAToolbarItemShowsItsPane)
{
    controller->open();
    VLPreferenceToolbar* toolbar = controller->toolbar();
    ASSERT_EQ(toolbar->items().size(), 3);
    EXPECT_EQ(toolbar->items()[1].label, QStringLiteral("Wide"));
    // A click on the item must lead to the same result as selecting by identifier: both the pane
    // and the highlighted item change.
    toolbar->performClickOnItem(QStringLiteral("WidePane.nib"));
    EXPECT_EQ(controller->currentPane(), wide);
    EXPECT_EQ(toolbar->selectedItemIdentifier(), QStringLiteral("WidePane.nib"));
}

TEST_F(PreferencesWindowTest, PanesAreMadeByClassNameWithThePlainPaneAsFallback)
{
    VLPreferencePane* unknown = controller->addPreferencePaneFromNibFileNamed(
        QStringLiteral("SmallPane.nib"), QStringLiteral("Unknown"), QImage(), QStringLiteral("NoSuchPaneClass"));
    ASSERT_NE(unknown, nullptr);
    // Compares the exact class name, because a cast to VLPreferencePane would also succeed for a
    // subclass.
    EXPECT_STREQ(unknown->metaObject()->className(), "VLPreferencePane");
    EXPECT_EQ(unknown->nibName(), QStringLiteral("SmallPane.nib"));
    EXPECT_EQ(unknown->paneName(), QStringLiteral("Unknown"));
    EXPECT_NE(unknown->contentView(), nullptr); // its nib was loaded at once

    // A registered class that is no pane gives the plain pane as well.
    Platform::ClassRegistry::shared().registerClass<Platform::QObjectClass<QObject>>(QStringLiteral("NotAPane"),
                                                                                    QStringLiteral("NSObject"));
    VLPreferencePane* notAPane = controller->addPreferencePaneFromNibFileNamed(
        QStringLiteral("TallPane.nib"), QStringLiteral("Other"), QImage(), QStringLiteral("NotAPane"));
    EXPECT_STREQ(notAPane->metaObject()->className(), "VLPreferencePane");

    // Two panes now share this nib name, one from the fixture and one added above, and the lookup
    // returns the earlier.
    EXPECT_EQ(controller->paneForNibName(QStringLiteral("SmallPane.nib")), small); // the first registered
    EXPECT_EQ(controller->paneForNibName(QStringLiteral("Missing.nib")), nullptr);
    // Three panes from the fixture plus the two fallbacks; neither a repeated nib name nor an
    // unusable class keeps a pane from being added.
    EXPECT_EQ(controller->panes().size(), 5);
}

TEST(PreferencesWindowStandardPanes, TheElevenPanesAreRegisteredInOrder)
{
    // All nibs and classes are registered before registerStandardPanes(), since a pane without its
    // nib would have no content view and one without its class would turn into the plain pane.
    registerPreferencePaneNibs();
    registerPreferencePaneNibs2();
    VLPreferenceWindowController::registerPreferencePaneClasses();
    registerPreferencePane2Classes();
    VLPreferenceWindowController controller;
    VLPreferenceWindowController::registerStandardPanes(controller);
    const QStringList nibs = {
        "PreferencePaneGeneral.nib",    "PreferencePaneDatabase.nib", "PreferencePaneColors.nib",
        "PreferencePaneMaps.nib",       "PreferencePaneEventIcons.nib", "PreferencePaneDateFormats.nib",
        "PreferencePaneNameFormat.nib", "PreferencePanePDF.nib",      "PreferencePaneFamilySearch.nib",
        "PreferencePaneHistory.nib",    "PreferencePaneDefaultValues.nib"};
    EXPECT_EQ(controller.toolbarAllowedItemIdentifiers(), nibs);
    const QList<VLPreferencePane*> panes = controller.panes();
    ASSERT_EQ(panes.size(), 11);
    EXPECT_STREQ(panes[0]->metaObject()->className(), "PreferencePaneGeneral");
    EXPECT_STREQ(panes[1]->metaObject()->className(), "PreferencePaneDatabase");
    EXPECT_STREQ(panes[2]->metaObject()->className(), "PreferencePaneColors");
    EXPECT_STREQ(panes[3]->metaObject()->className(), "PreferencePaneMaps");
    EXPECT_STREQ(panes[4]->metaObject()->className(), "PreferencePaneEventIcons");
    EXPECT_STREQ(panes[5]->metaObject()->className(), "PreferencePaneDateFormats");
    // The name format and PDF panes have no class of their own; being plain panes is the expected
    // result here, not a failed lookup.
    EXPECT_STREQ(panes[6]->metaObject()->className(), "VLPreferencePane");
    EXPECT_STREQ(panes[7]->metaObject()->className(), "VLPreferencePane");
    EXPECT_STREQ(panes[8]->metaObject()->className(), "PreferencePaneFamilySearch");
    EXPECT_STREQ(panes[9]->metaObject()->className(), "PreferencePaneHistory");
    EXPECT_STREQ(panes[10]->metaObject()->className(), "PreferencePaneDefaultValues");
    EXPECT_EQ(panes[0]->paneName(), QStringLiteral("General"));
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(nibs[i].toStdString());
        ASSERT_NE(panes[i]->contentView(), nullptr);
        EXPECT_FALSE(panes[i]->icon().isNull());
        EXPECT_FALSE(panes[i]->paneName().startsWith(QLatin1Char('_')));
    }

    controller.open();
    EXPECT_EQ(controller.currentPane(), panes[0]);
    EXPECT_EQ(controller.windowFrame().height(), panes[0]->contentView()->frame().height() + 78);
    EXPECT_EQ(controller.window()->title(), QStringLiteral("Preferences"));

    // Every pane shows in the window; pictures of them when asked for.
    const QString renderDir = qEnvironmentVariable("PREFERENCES_RENDER_DIR");
    for (int i = 0; i < 11; ++i) {
        controller.selectVLPrefPaneWithIdentifier(nibs[i]);
        // Longer than the 0.3 seconds in which the animated resize is expected to finish, so a
        // picture would not catch the window halfway.
        Testing::advance(0.5);
        EXPECT_EQ(controller.currentPane(), panes[i]);
        EXPECT_EQ(panes[i]->contentView()->superview(), controller.paneContainerView());
        if (!renderDir.isEmpty()) controller.window()->grab().save(QDir(renderDir).filePath(QStringLiteral("pref-%1.png").arg(i)));
    }
}

#include "PreferencesWindowTest.moc"
