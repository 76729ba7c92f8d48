/*
 * Checks the view that draws boxes of relatives around a person, each but the person's holding a
 * check box or slider bound to an option of the kinship report generator. A Rig wires the chain by
 * hand: generator, options controller with a storing delegate, presenter, bindings controller and
 * view. A change in a control travels through the bindings to the options controller and its
 * store, and the view colours a box green or red according to the options. The presenter is
 * connected before awakeFromNib, after which the controls exist. The tests cover layout, ranges,
 * write timing, colour rules, teardown and a view made by a nib.
 */
#include "Classes/FunctionPanes/OptionsPresenter.h"
#include "Classes/FunctionPanes/Reports/KinshipAnalyzerReportPanePathOptionsView.h"
#include "OrvantaCore/Reports/KinshipAnalyzerReportGenerator.h"
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"

#include <QImage>
#include <QSet>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace KinshipAnalyzerPathOptionsViewTestFile {

using View = KinshipAnalyzerReportPanePathOptionsView;

// Keeps what the options controller saves, as a report pane would.
class Store : public QObject, public OptionsSavingDelegateProtocol {
public:
    // Public so that the Rig can fill in starting values and the tests can see what was saved.
    QVariantMap values;
    // A key that was not stored gives an invalid QVariant; the Rig avoids this by entering a value
    // for each option of the generator.
    QVariant loadValueForKey(const QString& key) override { return values.value(key); }
    void saveValue(const QVariant& value, const QString& key) override { values.insert(key, value); }
    // Nothing to do, since the tests read the options and draw the view themselves.
    void optionsDidChange() override {}
};

// The kinship generator behind an options controller, a presenter with its
// bindings controller (as the options nib makes them), and the view laid out
// in a 1000 by 300 frame: the person's box then sits at (378, 130).
struct Rig {
    // Members are destroyed in reverse order: the view first, then the bindings, the options
    // controller, the store and the generator. The store thus outlives the controller that holds a
    // pointer to it, so keep this order when adding members.
    Platform::Ref<KinshipAnalyzerReportGenerator> generator{new KinshipAnalyzerReportGenerator(nullptr)};
    Store store;
    std::unique_ptr<BaseOptionsController> options;
    // Not deleted by the Rig: it is handed to the options controller, which lets it go when it is
    // given another presenter or none. After that this pointer must not be used.
    OptionsPresenter* presenter = nullptr;
    std::unique_ptr<Platform::ObjectController> bindings = std::make_unique<Platform::ObjectController>();
    std::unique_ptr<View> view = std::make_unique<View>(QRectF(0, 0, 1000, 300));

    explicit Rig(const QVariantMap& values = {})
    {
        options = std::make_unique<BaseOptionsController>(Platform::toVariant(generator));
        options->setOptionsSavingDelegate(&store);
        // Every option starts off (0), then the case's values.
        for (const QString& key : generator->optionKeys()) store.values.insert(key, 0);
        // Inserting replaces the zero entered just before, so a case names just the options it
        // turns on. The values go straight into the store, before presenter and view are
        // connected, so the first values those read are already the case's.
        for (auto it = values.begin(); it != values.end(); ++it) store.values.insert(it.key(), it.value());
        presenter = new OptionsPresenter(options.get(), QString());
        options->setOptionsPresenter(presenter);
        // The bindings controller has to be set before the bindings are enabled; the controls made
        // later are bound to its selection.
        presenter->setUIBindingsController(bindings.get());
        presenter->enableUIBindings();
        view->setKinshipAnalyzerReportOptionsPresenter(presenter);
        // Called by hand because no nib loads this view. It comes last, when the presenter can
        // already supply options for the controls to bind to.
        view->awakeFromNib();
    }

    QColor colourOf(View::Box box)
    {
        // The view is drawn afresh on each call, so the colour reflects the options at that
        // moment.
        const QImage image = view->cacheDisplayInRect(view->bounds());
        // A box is 165 by 40 and its control ends 34 below the top, so the point (82, 37) lies in
        // the middle of the free strip beneath it. For the parents' box at (378, 78) that is the
        // pixel (460, 115).
        const QRectF rect = view->rectForBox(box);
        // Below the control, above the box's bottom edge.
        return image.pixelColor(int(rect.x() + 82), int(rect.y() + 37));
    }
};

// The margin of 30 leaves a neutral zone: a colour with green 200 and red 180 is neither green nor
// red here. A box that was not drawn in a clear colour therefore fails whichever one is expected.
bool isGreen(const QColor& colour)
{
    return colour.green() > colour.red() + 30;
}
bool isRed(const QColor& colour)
{
    return colour.red() > colour.green() + 30;
}

// These are the eight check box options. They must match the rows of the table below whose maximum
// is 0, because the "everything" case takes its flags from here and its depths from there.
const QStringList kFlagKeys = {
    "showPartners",   "showParents",         "showParentsInLaw",  "showChildren", "showChildrenInLaw",
    "showBrothersAndSisters", "showBrothersAndSistersInLaw", "showUnclesAndAuntsInLaw",
};

// The controls, their options and the slider ranges.
const struct {
    // Sixteen rows, eight check boxes and eight sliders, one for each box except the person's. The
    // binding and teardown tests loop over them, so a new box with a control needs a row here.
    View::Box box;
    const char* key;
    int maximum; // 0: a check box
} kControls[] = {
    {View::Partner, "showPartners", 0},
    {View::Parents, "showParents", 0},
    {View::Grandparents, "grandparentsDepth", 48},
    {View::ParentsInLaw, "showParentsInLaw", 0},
    {View::GrandparentsInLaw, "grandparentsInLawDepth", 48},
    {View::Children, "showChildren", 0},
    {View::Grandchildren, "grandchildrenDepth", 48},
    {View::ChildrenInLaw, "showChildrenInLaw", 0},
    {View::GrandchildrenInLaw, "grandchildrenInLawDepth", 48},
    {View::BrothersAndSisters, "showBrothersAndSisters", 0},
    {View::BrothersAndSistersInLaw, "showBrothersAndSistersInLaw", 0},
    {View::NephewsAndNeicesInLaw, "nephewsAndNeicesInLawDepth", 12},
    {View::NephewsAndNeices, "nephewsAndNeicesDepth", 48},
    {View::UnclesAndAunts, "unclesAndAuntsDepth", 48},
    {View::UnclesAndAuntsInLaw, "showUnclesAndAuntsInLaw", 0},
    {View::SiblingsOfUnclesAndAunts, "siblingsOfUnclesAndAuntsDepth", 48},
};

TEST(KinshipAnalyzerPathOptionsViewTest, BoxesAndControlsSitAroundThePersonCentredInTheBounds)
{
    Rig rig;
    const struct {
        View::Box box;
        // The expected top left corner in the 1000 by 300 frame. Columns are 177 apart (165 of box
        // and 12 of gap) and rows 52 (40 and 12): the partner sits at 378 - 177 = 201, the parents
        // at 130 - 52 = 78. The uncles are moved by half a box, 555 + 82.5 = 637.5.
        QPointF origin;
    } cases[] = {
        {View::RootPerson, {378, 130}},
        {View::Partner, {201, 130}},
        {View::Parents, {378, 78}},
        {View::Grandparents, {378, 26}},
        {View::ParentsInLaw, {201, 78}},
        {View::GrandparentsInLaw, {201, 26}},
        {View::Children, {378, 182}},
        {View::Grandchildren, {378, 234}},
        {View::ChildrenInLaw, {201, 182}},
        {View::GrandchildrenInLaw, {201, 234}},
        {View::BrothersAndSisters, {555, 130}},
        {View::BrothersAndSistersInLaw, {24, 130}},
        {View::NephewsAndNeicesInLaw, {24, 182}},
        {View::NephewsAndNeices, {555, 182}},
        // Half a column out of the grid.
        {View::UnclesAndAunts, {637.5, 78}},
        {View::UnclesAndAuntsInLaw, {814.5, 78}},
        {View::SiblingsOfUnclesAndAunts, {732, 130}},
    };
    // Ties the table to the enumeration, so a box added there without an expected position fails
    // here.
    ASSERT_EQ(std::size(cases), size_t(View::BoxCount));
    for (const auto& entry : cases) {
        SCOPED_TRACE(int(entry.box));
        EXPECT_EQ(rig.view->rectForBox(entry.box), QRectF(entry.origin, QSizeF(165, 40)));
        QWidget* control = rig.view->controlForBox(entry.box);
        // The person is no option, so this box has no control and the rest of the loop does not
        // apply to it.
        if (entry.box == View::RootPerson) {
            EXPECT_EQ(control, nullptr);
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), rig.view.get());
        // The lower part of the box, below its label (the view is flipped: Qt's and the view's y agree;
        // Qt's whole pixels round the boxes half a column out of the grid).
        const QRectF frame(entry.origin + QPointF(4, 20), QSizeF(157, 14));
        // The button keeps its frame in fractions and can be compared exactly, while the widget
        // geometry below is in whole pixels.
        if (auto* button = qobject_cast<Platform::Button*>(control)) EXPECT_EQ(button->frame(), frame);
        const QRect geometry = control->geometry();
        // For the uncles the exact position is 637.5 + 4 = 641.5, and both 641 and 642 are 0.5
        // away, so either way of rounding passes.
        EXPECT_LE(std::abs(geometry.x() - frame.x()), 0.5);
        EXPECT_EQ(geometry.y(), frame.y());
        EXPECT_EQ(geometry.size(), frame.size().toSize());
    }
    // The named accessors must agree with the general lookup by box.
    EXPECT_EQ(rig.view->grandparentsDepthRect(), rig.view->rectForBox(View::Grandparents));
    EXPECT_EQ(rig.view->siblingsOfUnclesAndAuntsDepthRect(), rig.view->rectForBox(View::SiblingsOfUnclesAndAunts));

    // Laying out again moves the controls it made instead of adding more.
    const QList<QWidget*> before = rig.view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The frame grows by 100 each way, which moves its centre, and with it each box, by 50. The
    // person goes from (378, 130) to (428, 180), and the parents' control to (378 + 50 + 4, 78 +
    // 50 + 20) = (432, 148).
    rig.view->setFrame(QRectF(0, 0, 1100, 400));
    rig.view->calculatePositionsAndGenerateControls();
    EXPECT_EQ(rig.view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), before.size());
    EXPECT_EQ(rig.view->rectForBox(View::RootPerson).topLeft(), QPointF(428, 180));
    EXPECT_EQ(QRectF(rig.view->controlForBox(View::Parents)->geometry()).topLeft(), QPointF(432, 148));
}

TEST(KinshipAnalyzerPathOptionsViewTest, ControlsAreBoundToTheGeneratorsOptionsWithItsRanges)
{
    Rig rig;
    // Collects the keys found on controls, to be compared as a set with the generator's own keys
    // at the end.
    QSet<QString> bound;
    for (const auto& entry : kControls) {
        SCOPED_TRACE(entry.key);
        const QString key = QLatin1String(entry.key);
        QWidget* control = rig.view->controlForBox(entry.box);
        ASSERT_NE(control, nullptr);
        // The binding is read from the control itself. It must observe the bindings controller,
        // not the generator, because writes have to pass through the options controller to be
        // saved.
        const Platform::BindingInfo info = Platform::infoForBinding(control, Platform::ValueBinding);
        EXPECT_EQ(info.keyPath, QStringLiteral("selection.") + key);
        EXPECT_EQ(info.observedObject.value<QObject*>(), rig.bindings.get());
        bound.insert(key);
        if (entry.maximum == 0) {
            auto* button = qobject_cast<Platform::Button*>(control);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->buttonType(), Platform::ButtonType::Switch);
            EXPECT_EQ(button->controlSize(), Platform::ControlSize::Mini);
            EXPECT_FALSE(button->title().isEmpty());
            continue;
        }
        auto* slider = qobject_cast<QSlider*>(control);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), entry.maximum);
        // The generator takes the same range: both ends, and nothing beyond them.
        rig.generator->setValueForKey(entry.maximum, key);
        // The maximum is set first, so the next step can show that one more has no effect: after
        // 48, setting 49 must still read 48, and for the in-law nephews 13 must still read 12.
        EXPECT_EQ(rig.generator->valueForKey(key).toInt(), entry.maximum);
        rig.generator->setValueForKey(entry.maximum + 1, key);
        EXPECT_EQ(rig.generator->valueForKey(key).toInt(), entry.maximum) << "the generator takes more than the slider";
        rig.generator->setValueForKey(0, key);
        EXPECT_EQ(rig.generator->valueForKey(key).toInt(), 0);
    }
    // Exactly the generator's flags and depths.
    QSet<QString> generatorKeys;
    // Options that are neither a "show" flag nor a depth have no box in this view and are left
    // out. Comparing whole sets then finds both a control without an option and an option without
    // a control.
    for (const QString& key : rig.generator->optionKeys())
        if (key.startsWith(QLatin1String("show")) || key.endsWith(QLatin1String("Depth"))) generatorKeys.insert(key);
    EXPECT_EQ(bound, generatorKeys);
}

TEST(KinshipAnalyzerPathOptionsViewTest, SlidersWriteWhenReleasedAndCheckBoxesWhenClicked)
{
    Rig rig;
    auto* grandparents = qobject_cast<QSlider*>(rig.view->controlForBox(View::Grandparents));
    ASSERT_NE(grandparents, nullptr);
    // Marks the handle as held, as a drag with the mouse does. Until it is released the two
    // positions below move the handle without changing the option.
    grandparents->setSliderDown(true);
    grandparents->setSliderPosition(7);
    grandparents->setSliderPosition(9);
    EXPECT_EQ(rig.options->valueForKey(QStringLiteral("grandparentsDepth")).toInt(), 0) << "written while dragging";
    // Releasing commits the last position, so 9 is written and the 7 passed on the way is not.
    grandparents->setSliderDown(false);
    EXPECT_EQ(rig.options->valueForKey(QStringLiteral("grandparentsDepth")).toInt(), 9);
    // The value has gone all the way through the options controller to the saving delegate.
    EXPECT_EQ(rig.store.values.value(QStringLiteral("grandparentsDepth")).toInt(), 9);

    // The in-law nephews stop at 12.
    auto* nephewsInLaw = qobject_cast<QSlider*>(rig.view->controlForBox(View::NephewsAndNeicesInLaw));
    ASSERT_NE(nephewsInLaw, nullptr);
    // QSlider limits a value to its own range, so 40 becomes 12 before the binding passes it on.
    nephewsInLaw->setValue(40);
    EXPECT_EQ(rig.options->valueForKey(QStringLiteral("nephewsAndNeicesInLawDepth")).toInt(), 12);

    // A click writes the flag and the next drawing shows it.
    EXPECT_TRUE(isRed(rig.colourOf(View::Grandparents)));
    // The depth of grandparents is already 9, yet their box is red while parents are off. One
    // click on the parents' check box therefore turns both boxes green.
    auto* parents = qobject_cast<Platform::Button*>(rig.view->controlForBox(View::Parents));
    ASSERT_NE(parents, nullptr);
    parents->performClick();
    EXPECT_TRUE(rig.options->valueForKey(QStringLiteral("showParents")).toBool());
    EXPECT_TRUE(isGreen(rig.colourOf(View::Parents)));
    EXPECT_TRUE(isGreen(rig.colourOf(View::Grandparents)));

    // Options changed elsewhere reach the controls.
    rig.options->setValueForKey(48, QStringLiteral("unclesAndAuntsDepth"));
    // The opposite direction: a value set through the options controller arrives in the slider by
    // way of the binding.
    EXPECT_EQ(qobject_cast<QSlider*>(rig.view->controlForBox(View::UnclesAndAunts))->value(), 48);
}

TEST(KinshipAnalyzerPathOptionsViewTest, BoxesAreGreenExactlyWhileTheirRelativesAreTakenIn)
{
    using B = View;
    // Built by a lambda called on the spot, so the map can stay const. The depth 3 fits each
    // slider, including the one that stops at 12.
    const QVariantMap allOn = [] {
        QVariantMap values;
        for (const QString& key : kFlagKeys) values.insert(key, true);
        for (const auto& entry : kControls)
            if (entry.maximum) values.insert(QLatin1String(entry.key), 3);
        return values;
    }();
    // Starts from everything on and overwrites the named keys with 0, which serves as "off" for a
    // flag and as no generations for a depth. This closes one gate at a time and shows which other
    // boxes depend on it.
    auto allOnBut = [&](std::initializer_list<const char*> keys) {
        QVariantMap values = allOn;
        for (const char* key : keys) values.insert(QLatin1String(key), 0);
        return values;
    };
    // A box needs its own option and those of the relatives it is reached through. Grandparents
    // need parents; cousins need parents, uncles and their own depth. Siblings-in-law are reached
    // through siblings or partners, so either is enough: with siblings off and the rest on, they
    // and their children stay green, while siblings and their own children turn red.
    const struct {
        const char* name;
        // Options not named here are 0, because the Rig enters zeros for the generator's keys
        // first.
        QVariantMap options;
        QList<View::Box> green; // besides the person's, which always is
    } cases[] = {
        {"all off", {}, {}},
        {"parents alone", {{"showParents", true}}, {B::Parents}},
        {"grandparents' depth without parents", {{"grandparentsDepth", 48}}, {}},
        {"grandparents with parents", {{"showParents", true}, {"grandparentsDepth", 1}}, {B::Parents, B::Grandparents}},
        {"in-law check box alone", {{"showBrothersAndSistersInLaw", true}}, {}},
        {"in-laws through siblings",
         {{"showBrothersAndSistersInLaw", true}, {"showBrothersAndSisters", true}},
         {B::BrothersAndSistersInLaw, B::BrothersAndSisters}},
        {"in-laws through partners",
         {{"showBrothersAndSistersInLaw", true}, {"showPartners", true}},
         {B::BrothersAndSistersInLaw, B::Partner}},
        {"cousins without uncles", {{"siblingsOfUnclesAndAuntsDepth", 2}, {"showParents", true}}, {B::Parents}},
        {"cousins without parents", {{"siblingsOfUnclesAndAuntsDepth", 2}, {"unclesAndAuntsDepth", 2}}, {}},
        {"cousins with all three",
         {{"siblingsOfUnclesAndAuntsDepth", 2}, {"unclesAndAuntsDepth", 2}, {"showParents", true}},
         {B::Parents, B::UnclesAndAunts, B::SiblingsOfUnclesAndAunts}},
        {"in-law depths alone",
         {{"grandparentsInLawDepth", 5}, {"grandchildrenInLawDepth", 5}, {"nephewsAndNeicesInLawDepth", 5}},
         {}},
        {"everything",
         allOn,
         {B::Partner, B::Parents, B::Grandparents, B::ParentsInLaw, B::GrandparentsInLaw, B::Children, B::Grandchildren,
          B::ChildrenInLaw, B::GrandchildrenInLaw, B::BrothersAndSisters, B::BrothersAndSistersInLaw,
          B::NephewsAndNeicesInLaw, B::NephewsAndNeices, B::UnclesAndAunts, B::UnclesAndAuntsInLaw,
          B::SiblingsOfUnclesAndAunts}},
        // Each gate closed on its own, everything else on.
        {"no partners",
         allOnBut({"showPartners"}),
         {B::Parents, B::Grandparents, B::Children, B::Grandchildren, B::ChildrenInLaw, B::GrandchildrenInLaw,
          B::BrothersAndSisters, B::BrothersAndSistersInLaw, B::NephewsAndNeicesInLaw, B::NephewsAndNeices,
          B::UnclesAndAunts, B::UnclesAndAuntsInLaw, B::SiblingsOfUnclesAndAunts}},
        {"no parents",
         allOnBut({"showParents"}),
         {B::Partner, B::ParentsInLaw, B::GrandparentsInLaw, B::Children, B::Grandchildren, B::ChildrenInLaw,
          B::GrandchildrenInLaw, B::BrothersAndSisters, B::BrothersAndSistersInLaw, B::NephewsAndNeicesInLaw,
          B::NephewsAndNeices}},
        {"no children",
         allOnBut({"showChildren"}),
         {B::Partner, B::Parents, B::Grandparents, B::ParentsInLaw, B::GrandparentsInLaw, B::BrothersAndSisters,
          B::BrothersAndSistersInLaw, B::NephewsAndNeicesInLaw, B::NephewsAndNeices, B::UnclesAndAunts,
          B::UnclesAndAuntsInLaw, B::SiblingsOfUnclesAndAunts}},
        {"no grandchildren (their in-laws go too)",
         allOnBut({"grandchildrenDepth"}),
         {B::Partner, B::Parents, B::Grandparents, B::ParentsInLaw, B::GrandparentsInLaw, B::Children, B::ChildrenInLaw,
          B::BrothersAndSisters, B::BrothersAndSistersInLaw, B::NephewsAndNeicesInLaw, B::NephewsAndNeices,
          B::UnclesAndAunts, B::UnclesAndAuntsInLaw, B::SiblingsOfUnclesAndAunts}},
        {"no siblings (in-laws stay through partners)",
         allOnBut({"showBrothersAndSisters"}),
         {B::Partner, B::Parents, B::Grandparents, B::ParentsInLaw, B::GrandparentsInLaw, B::Children, B::Grandchildren,
          B::ChildrenInLaw, B::GrandchildrenInLaw, B::BrothersAndSistersInLaw, B::NephewsAndNeicesInLaw,
          B::UnclesAndAunts, B::UnclesAndAuntsInLaw, B::SiblingsOfUnclesAndAunts}},
        {"no siblings-in-law",
         allOnBut({"showBrothersAndSistersInLaw"}),
         {B::Partner, B::Parents, B::Grandparents, B::ParentsInLaw, B::GrandparentsInLaw, B::Children, B::Grandchildren,
          B::ChildrenInLaw, B::GrandchildrenInLaw, B::BrothersAndSisters, B::NephewsAndNeices, B::UnclesAndAunts,
          B::UnclesAndAuntsInLaw, B::SiblingsOfUnclesAndAunts}},
        {"no uncles' depth",
         allOnBut({"unclesAndAuntsDepth"}),
         {B::Partner, B::Parents, B::Grandparents, B::ParentsInLaw, B::GrandparentsInLaw, B::Children, B::Grandchildren,
          B::ChildrenInLaw, B::GrandchildrenInLaw, B::BrothersAndSisters, B::BrothersAndSistersInLaw,
          B::NephewsAndNeicesInLaw, B::NephewsAndNeices}},
        {"each own switch or depth off",
         allOnBut({"showParentsInLaw", "showChildrenInLaw", "grandparentsDepth", "grandchildrenInLawDepth",
                   "nephewsAndNeicesDepth", "nephewsAndNeicesInLawDepth", "showUnclesAndAuntsInLaw",
                   "siblingsOfUnclesAndAuntsDepth"}),
         {B::Partner, B::Parents, B::Children, B::Grandchildren, B::BrothersAndSisters, B::BrothersAndSistersInLaw,
          B::UnclesAndAunts}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new Rig for each case, so no option carries over from the one before.
        Rig rig(entry.options);
        const QImage image = rig.view->cacheDisplayInRect(rig.view->bounds());
        for (int box = 0; box < View::BoxCount; ++box) {
            SCOPED_TRACE(box);
            // The person's box counts as green without being listed in the cases.
            const bool green = box == View::RootPerson || entry.green.contains(View::Box(box));
            // The rule and the drawing are checked separately: isBoxEnabled may be right while the
            // wrong colour is painted. The sampled pixel is the same one colourOf uses, (460, 167)
            // for the person.
            EXPECT_EQ(rig.view->isBoxEnabled(View::Box(box)), green);
            const QRectF rect = rig.view->rectForBox(View::Box(box));
            const QColor colour = image.pixelColor(int(rect.x() + 82), int(rect.y() + 37));
            EXPECT_TRUE(green ? isGreen(colour) : isRed(colour)) << colour.name().toStdString();
        }
    }
}

TEST(KinshipAnalyzerPathOptionsViewTest, TeardownUnbindsEveryControlOnceAndMayRunAgain)
{
    Rig rig;
    // Guarded pointers turn null when their widget is destroyed, so they tell a deleted control
    // from one the view has merely forgotten.
    QList<QPointer<QWidget>> controls;
    for (const auto& entry : kControls) controls << QPointer<QWidget>(rig.view->controlForBox(entry.box));
    ASSERT_EQ(controls.size(), 16);

    // As the presenter's destructor does, then the view's own.
    rig.view->teardown();
    // No events are processed between the teardown and this check, so the controls must be deleted
    // at once and not queued for later deletion.
    for (const QPointer<QWidget>& control : controls) EXPECT_TRUE(control.isNull());
    for (const auto& entry : kControls) EXPECT_EQ(rig.view->controlForBox(entry.box), nullptr);
    // A second call finds no controls and must leave things as they are, since teardown can be
    // reached from the presenter's destructor and again from the view's.
    rig.view->teardown();

    // Options changing after the teardown reach no control, and the view still draws.
    rig.options->setValueForKey(true, QStringLiteral("showParents"));
    // Drawing reads the options through the presenter, which is still connected, and needs no
    // controls for it.
    EXPECT_TRUE(isGreen(rig.colourOf(View::Parents)));
    rig.options->setOptionsPresenter(nullptr); // the presenter goes
    // The view's reference has to be cleared when the presenter goes, because the view is drawn
    // again below. The box is then red although showParents is still set in the options.
    EXPECT_EQ(rig.view->kinshipAnalyzerReportOptionsPresenter(), nullptr);
    EXPECT_TRUE(isRed(rig.colourOf(View::Parents))) << "no presenter: nothing is taken in";
    rig.view.reset(); // and the destructor's teardown finds nothing left
}

TEST(KinshipAnalyzerPathOptionsViewTest, TheOptionsNibConnectsThePresenterBeforeTheLayout)
{
    // As the kinship options nib will make it: the view, its outlet to File's Owner, awakeFromNib.
    const QString nibName = QStringLiteral("KinshipAnalyzerPathOptionsViewTest.nib");
    // Registered nibs are shared by the whole process, so running this test twice in one process
    // finds the name already there.
    if (!Platform::Nib::hasNib(nibName))
        Platform::Nib::registerNib(nibName, [](Platform::NibContext& nib) {
            // The owner is the presenter that loads the nib. The view gets its presenter outlet
            // here, so it is in place by the time awakeFromNib lays the controls out.
            auto* bindings = nib.make<Platform::ObjectController>();
            nib.addTopLevelObject(bindings);
            nib.connectOutlet(nib.owner(), QStringLiteral("UIBindingsController"), bindings);
            auto* view = nib.make<View>(QRectF(0, 0, 1000, 300));
            nib.addTopLevelObject(view);
            nib.connectOutlet(view, QStringLiteral("kinshipAnalyzerReportOptionsPresenter"), nib.owner());
            nib.connectOutlet(nib.owner(), QStringLiteral("optionsView"), view);
        });
    Platform::Ref<KinshipAnalyzerReportGenerator> generator(new KinshipAnalyzerReportGenerator(nullptr));
    // No saving delegate is set, so the values seen below are the generator's own defaults and not
    // the zeros a Rig enters.
    BaseOptionsController options(Platform::toVariant(generator));
    auto* presenter = new OptionsPresenter(&options, nibName);
    options.setOptionsPresenter(presenter);
    // The outlet connected in the nib hands the view back; the cast gives nullptr if another kind
    // of view was connected.
    auto* view = qobject_cast<View*>(presenter->optionsView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->kinshipAnalyzerReportOptionsPresenter(), presenter);
    // The generator's defaults: grandparents one generation deep.
    auto* grandparents = qobject_cast<QSlider*>(view->controlForBox(View::Grandparents));
    ASSERT_NE(grandparents, nullptr);
    EXPECT_EQ(grandparents->value(), 1);
    // A depth of 1 is not enough for this box, which also needs parents, so the check shows that
    // the defaults include parents too.
    EXPECT_TRUE(view->isBoxEnabled(View::Grandparents));
    EXPECT_FALSE(view->isBoxEnabled(View::UnclesAndAuntsInLaw));
}

} // namespace KinshipAnalyzerPathOptionsViewTestFile
