/*
 * Drives chart option presenters through real registered generators and checks what the user's
 * edits do to the generator and to storage. A rig joins generator, options controller, presenter
 * and a counting store, so an edit travels from control to presenter and controller and ends up in
 * both the generator and the store. The tests look at the layout of the style views, the controls
 * disabled for one chart, the number of stores per edit and the option rows bound to generator
 * values. Name lookups work only after the two registration calls, which the rig makes first.
 */
#include "FunctionPanes/Charts/ChartPaneFixture.h"

#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenterWithEventSelection.h"
#include "Classes/SharedSubViews/EventSelectorView.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/View.h"

#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace DiagramOptionsPresenterTestFile {

// Counts what the options controller stores, as a pane would keep it.
class CountingStore : public QObject, public OptionsSavingDelegateProtocol {
public:
    QVariantMap values;
    // Saves are counted per key, so one edit that stores the same dictionary twice shows up as 2
    // even though the final value would look right.
    QMap<QString, int> saves;
    int changes = 0;
    // A key that was never saved gives an invalid QVariant, so a new store starts out with no
    // saved options at all.
    QVariant loadValueForKey(const QString& key) override { return values.value(key); }
    void saveValue(const QVariant& value, const QString& key) override
    {
        values.insert(key, value);
        // operator[] on a QMap inserts 0 for a key not seen before, so the first save of a key
        // counts as 1.
        ++saves[key];
    }
    void optionsDidChange() override { ++changes; }
};

// A generator of a registered class, its options controller and a presenter.
struct PresenterRig {
    // The controller receives this object as a bare QObject pointer, so the generator has to
    // outlive the controller.
    std::unique_ptr<BaseDiagramGenerator> generator;
    CountingStore store;
    BaseOptionsController* controller = nullptr;
    DiagramOptionsPresenter* presenter = nullptr;

    // An unknown generator name leaves controller and presenter null. The constructor cannot
    // report that itself, so a test has to check before it uses them.
    PresenterRig(const QString& generatorName, const QString& presenterName, const QString& nibName, bool header = true)
    {
        // Both registrations run for each rig, and one test builds two rigs, so they have to bear
        // being repeated.
        registerOrvantaCoreChartsClasses();
        registerDiagramOptionsPresenters();
        const DiagramGeneratorClass* generatorClass = BaseDiagramGenerator::generatorClassNamed(generatorName);
        if (!generatorClass) return;
        generator = generatorClass->create();
        controller = new BaseOptionsController(QVariant::fromValue<QObject*>(generator.get()));
        // The store is attached before the presenter exists, so whatever the presenter loads or
        // saves from its creation on goes through the counters.
        controller->setOptionsSavingDelegate(&store);
        // The factory's result is cast without a runtime check. The layout test uses qobject_cast
        // where it depends on the event selection subclass.
        presenter = static_cast<DiagramOptionsPresenter*>(
            diagramOptionsPresenterClassNamed(presenterName)->createWithOptionsController(controller, nibName));
        controller->setOptionsPresenter(presenter);
        // Set here because the tests ask for optionsView() only after the rig is built, and the
        // header has to be settled by the time the views are put together.
        presenter->setShowHeaderConfigurationView(header);
    }
    // The destructor body runs before the members are destroyed, so the controller goes while the
    // store and the generator it points to still exist. Deleting a null controller does no harm.
    ~PresenterRig() { delete controller; }
};

} // namespace DiagramOptionsPresenterTestFile

namespace DiagramOptionsPresenterTestFile {

TEST(DiagramOptionsPresenterTest, StyleViewsFollowTheOptionsInKindOrderBelowTheHeader)
{
    // The flag fan stands for two things below: a third style view is expected for the fan's
    // persons, and the presenter is not required to have an event selector.
    const struct {
        const char* generator;
        QString presenter;
        QString nib;
        bool header;
        bool fan;
    } cases[] = {
        {"FanDiagramGenerator", DiagramOptionsPresenterName, DiagramOptionsNibs::Fan, true, true},
        {"AncestorDiagramGenerator", DiagramOptionsPresenterWithEventSelectionName, DiagramOptionsNibs::Ancestor, true, false},
        // No options of its own: the event selector, then the styles.
        {"RelationshipDiagramGenerator", DiagramOptionsPresenterWithEventSelectionName, DiagramOptionsNibs::Relationship, true, false},
        // As the books show it: no header.
        {"AncestorDiagramGenerator", DiagramOptionsPresenterWithEventSelectionName, DiagramOptionsNibs::Ancestor, false, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.generator) + (entry.header ? " with header" : " without header"));
        PresenterRig setup(QLatin1String(entry.generator), entry.presenter, entry.nib, entry.header);
        ASSERT_NE(setup.presenter, nullptr);
        Platform::View* options = setup.presenter->optionsView();
        ASSERT_NE(options, nullptr);
        // The expected order is header, persons, lines, fan persons, with the first and last
        // present only where the case asks for them. The lists are compared as pointers, so a
        // second instance of the same kind of view would not pass.
        QList<Platform::View*> expected;
        if (entry.header) expected << setup.presenter->headerConfigurationView();
        expected << setup.presenter->personDiagramObjectConfigigurationView() << setup.presenter->lineDiagramObjectConfigigurationView();
        if (entry.fan) expected << setup.presenter->fanDiagramPersonObjectConfigigurationView();
        QList<Platform::View*> appended;
        for (const auto& view : setup.presenter->appendedViews()) appended << view.data();
        EXPECT_EQ(appended, expected);
        EXPECT_EQ(setup.presenter->headerConfigurationView() != nullptr, entry.header);
        // Each appended view sits below the one before (frames count from the bottom), the last at the bottom,
        // and all of them below the chart's own option rows.
        qreal above = options->frame().height();
        // With y counted upwards, QRectF::bottom(), which is y plus height, is a view's upper
        // edge. That edge may not rise above the lower edge of the view before it; 0.5 allows for
        // rounding. The first view is measured against the full height of the options view.
        for (Platform::View* view : appended) {
            ASSERT_EQ(view->parentWidget(), options);
            EXPECT_LE(view->frame().bottom(), above + 0.5);
            above = view->frame().y();
        }
        EXPECT_DOUBLE_EQ(appended.last()->frame().y(), 0);
        // A spin box's geometry counts from the top and the frames from the bottom, so the first
        // appended view's upper edge is turned round by subtracting it from the height. With a
        // height of 400 and an edge at 250, the rows have to end by 150.
        for (QSpinBox* row : options->findChildren<QSpinBox*>(Qt::FindDirectChildrenOnly))
            EXPECT_LE(row->geometry().bottom(), options->height() - appended.first()->frame().bottom());
        if (!entry.fan) {
            auto* withEvents = qobject_cast<DiagramOptionsPresenterWithEventSelection*>(setup.presenter);
            ASSERT_NE(withEvents, nullptr);
            ASSERT_NE(withEvents->eventSelectorView(), nullptr);
            // The path starts at "selection", so the selector is bound to the controller's
            // selected object and not to a copy of the identifiers.
            EXPECT_EQ(Platform::infoForBinding(withEvents->eventSelectorView(), QStringLiteral("enabledEventIdentifiers")).keyPath,
                      QStringLiteral("selection.enabledEventIdentifiers"));
        }
    }
}

TEST(DiagramOptionsPresenterTest, TheGenogramDisablesPictureSizeAndDrawingModeOnly)
{
    // Both rigs use the same presenter class, so a difference in the enabled states comes from the
    // generator and nib, not from the class.
    PresenterRig genogram(QStringLiteral("GenogramDiagramGenerator"), DiagramOptionsPresenterWithEventSelectionName, DiagramOptionsNibs::Genogram);
    PresenterRig ancestor(QStringLiteral("AncestorDiagramGenerator"), DiagramOptionsPresenterWithEventSelectionName, DiagramOptionsNibs::Ancestor);
    ASSERT_NE(genogram.presenter->optionsView(), nullptr);
    ASSERT_NE(ancestor.presenter->optionsView(), nullptr);
    for (auto* presenter : {genogram.presenter, ancestor.presenter}) {
        ASSERT_NE(presenter->personDiagramObjectConfigurationViewPictureSizeSlider(), nullptr);
        ASSERT_NE(presenter->personDiagramObjectConfigurationViewDrawingModePopUpButton(), nullptr);
    }
    EXPECT_FALSE(genogram.presenter->personDiagramObjectConfigurationViewPictureSizeSlider()->isEnabled());
    EXPECT_FALSE(genogram.presenter->personDiagramObjectConfigurationViewDrawingModePopUpButton()->isEnabled());
    EXPECT_TRUE(ancestor.presenter->personDiagramObjectConfigurationViewPictureSizeSlider()->isEnabled());
    EXPECT_TRUE(ancestor.presenter->personDiagramObjectConfigurationViewDrawingModePopUpButton()->isEnabled());
    // The genogram's other style controls stay usable.
    for (auto* well : genogram.presenter->personDiagramObjectConfigigurationView()->findChildren<Platform::ColorWell*>())
        EXPECT_TRUE(well->isEnabled());
}

TEST(DiagramOptionsPresenterTest, OneStyleChangeEditsTheGeneratorsStylesInPlaceAndStoresThemOnce)
{
    PresenterRig setup(QStringLiteral("FanDiagramGenerator"), DiagramOptionsPresenterName, DiagramOptionsNibs::Fan);
    ASSERT_NE(setup.presenter->optionsView(), nullptr);
    const QString kind = DiagramOptionsPresenter::FanPersonKind;
    EXPECT_TRUE(setup.presenter->registeredObserverKeyPathsToDiagramObjectConfigurationsController().contains(
        QStringLiteral("content.fanDiagramPersonObject.maleFillColor")));

    // The well of the fan persons' men colour, as the user picks a colour.
    Platform::ColorWell* well = nullptr;
    for (auto* candidate : setup.presenter->fanDiagramPersonObjectConfigigurationView()->findChildren<Platform::ColorWell*>())
        if (candidate->property(DiagramOptionsPresenter::StyleKeyProperty).toString() == QLatin1String("maleFillColor")) well = candidate;
    ASSERT_NE(well, nullptr);
    // The map is a value of its own, so the edit below cannot alter it and it can serve as the
    // state to compare with.
    const QVariantMap before = setup.generator->diagramObjectConfigurationDictionaries();
    well->setColor(QColor(0x12, 0x34, 0x56));
    // The handler is called directly in place of the control's action. Setting the colour and
    // reporting it must together come to one store, which the counts below hold to exactly 1.
    setup.presenter->diagramObjectConfigurationControlChanged(well);

    EXPECT_EQ(setup.store.saves.value(DiagramOptionsPresenter::ConfigurationDictionariesKey), 1);
    EXPECT_EQ(setup.store.changes, 1);
    const QVariantMap after = setup.generator->diagramObjectConfigurationDictionaries();
    EXPECT_EQ(after.value(kind).toMap().value(QStringLiteral("maleFillColor")).toString(), QStringLiteral("#123456"));
    // The whole dictionary is stored, the other kinds and keys as they were.
    const QVariantMap saved = setup.store.values.value(DiagramOptionsPresenter::ConfigurationDictionariesKey).toMap();
    EXPECT_EQ(saved, after);
    for (const QString& other : before.keys())
        if (other != kind) EXPECT_EQ(saved.value(other), before.value(other)) << other.toStdString();

    // The same value again, a key the generator has no style for, or no kind: nothing is stored.
    setup.presenter->diagramObjectConfigurationControlChanged(well);
    setup.presenter->setDiagramObjectConfigurationValue(kind, QStringLiteral("noSuchStyle"), 3.0);
    setup.presenter->setDiagramObjectConfigurationValue(QStringLiteral("noSuchKind"), QStringLiteral("maleFillColor"), QStringLiteral("#000000"));
    // The path has the form content, kind, style key, like the registered one above, but names a
    // kind the generator lacks. A notification for it has to be dropped without a store.
    setup.presenter->observeValueForKeyPath(QStringLiteral("content.noSuchKind.maleFillColor"));
    EXPECT_EQ(setup.store.saves.value(DiagramOptionsPresenter::ConfigurationDictionariesKey), 1);
    EXPECT_EQ(setup.store.changes, 1);

    // A line width through its spin box: one more store.
    QDoubleSpinBox* width = nullptr;
    for (auto* candidate : setup.presenter->lineDiagramObjectConfigigurationView()->findChildren<QDoubleSpinBox*>())
        if (candidate->property(DiagramOptionsPresenter::StyleKeyProperty).toString() == QLatin1String("lineWidth")) width = candidate;
    ASSERT_NE(width, nullptr);
    // No handler is called here: setValue() makes the spin box emit its change signal, and that
    // alone has to reach the presenter. The signal comes only if 2.5 differs from the width shown
    // before.
    width->setValue(2.5);
    EXPECT_EQ(setup.store.saves.value(DiagramOptionsPresenter::ConfigurationDictionariesKey), 2);
    EXPECT_DOUBLE_EQ(setup.generator->styleForKind(DiagramOptionsPresenter::LineKind).value(QStringLiteral("lineWidth")).toDouble(), 2.5);
}

TEST(DiagramOptionsPresenterTest, OptionRowsWriteTheGeneratorsOptionsThroughTheController)
{
    PresenterRig setup(QStringLiteral("FanDiagramGenerator"), DiagramOptionsPresenterName, DiagramOptionsNibs::Fan);
    Platform::View* options = setup.presenter->optionsView();
    ASSERT_NE(options, nullptr);
    // Looking at direct children only leaves out the spin boxes inside the appended style views,
    // such as the line width. The indexes below rely on the order in which the rows were added.
    const QList<QSpinBox*> spins = options->findChildren<QSpinBox*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(spins.size(), 2); // generations, fan angle
    // The generator's own ranges.
    EXPECT_EQ(spins.at(0)->minimum(), 1);
    EXPECT_EQ(spins.at(0)->maximum(), 15);
    EXPECT_EQ(spins.at(1)->minimum(), 90);
    EXPECT_EQ(spins.at(1)->maximum(), 360);
    // 240 lies within 90 to 360, so the spin box takes it without clamping and the value read back
    // can be compared exactly.
    spins.at(1)->setValue(240);
    // As the user edits it: the binding writes back on the control's own change.
    emit spins.at(1)->editingFinished();
    const QVariant stored = setup.controller->valueForKey(QStringLiteral("fanAngle"));
    EXPECT_EQ(stored.toInt(), 240);
}

} // namespace DiagramOptionsPresenterTestFile
