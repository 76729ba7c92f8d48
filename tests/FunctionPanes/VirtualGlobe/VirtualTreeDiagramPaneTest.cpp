// The three-dimensional tree pane against a recording engine: what it hands
// the engine at start and in which order, how the list, the tree and the
// path's history keep each other in step, the bar's collect-mode menu, the
// view's wheel and keys, the badge of an empty tree, descriptions and Handoff.

#include "VirtualTreeDiagramPaneFixture.h"
#include "VirtualGlobeTestSupport.h"

#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Events.h"
#include "Classes/FunctionPanes/OptionsPresenter.h"
#include "Classes/SharedSubViews/AquaSelectionTopicTableView.h"
#include "Classes/SharedSubViews/PersonScopeWidget.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"

#include <QLabel>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace VirtualTreeDiagramPaneTestFile {

// Tests that open a document and a pane, clear the recorded calls, do one thing and compare what
// reached the engine, the list, the path's history and the stored settings.
class VirtualTreeDiagramPaneTest : public VirtualTreeDiagramPaneFixture {
protected:
    // Plain pointers, null until openFamily has found them; each test asserts the ones it needs.
    struct Tree {
        MyDocument* document = nullptr;
        Person* anna = nullptr;
        Person* ben = nullptr;
        Person* carl = nullptr;
    };

    Tree openFamily(const QString& name)
    {
        Tree tree;
        tree.document = openTree(name, {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Carl")});
        // With no document there is nothing to search, and the null pointers make the caller's
        // ASSERT_TRUE fail instead of crashing here.
        if (!tree.document) return tree;
        tree.anna = personNamed(tree.document, QStringLiteral("Anna"));
        tree.ben = personNamed(tree.document, QStringLiteral("Ben"));
        tree.carl = personNamed(tree.document, QStringLiteral("Carl"));
        return tree;
    }

    static QString personOfDescriptionName(VirtualTreeDiagramPane* pane)
    {
        // Read from the pane's description and not from its list, so a test can check that the two
        // agree.
        Person* person = VirtualTreeDiagramPane::personOfDescription(pane->functionPaneDescription());
        return person ? person->firstName() : QStringLiteral("none");
    }

    static Platform::MenuItem* collectModeItem(VirtualTreeDiagramPane* pane, const char* titleKey)
    {
        // Found by its localized title, so the order of the menu does not matter. A missing
        // button, menu or entry gives null.
        const QString title = Platform::localizedString(QLatin1String(titleKey), VirtualTreeDiagramPane::StringsTable);
        if (!pane->collectModePopUpButton() || !pane->collectModePopUpButton()->menu()) return nullptr;
        for (Platform::MenuItem* item : pane->collectModePopUpButton()->menu()->items())
            if (item->title() == title) return item;
        return nullptr;
    }
};

// Stores two settings, opens the pane and compares the recorded calls with one exact run of
// sixteen: two delegates, thirteen settings and the rebuild.
TEST_F(VirtualTreeDiagramPaneTest, StartHandsTheThirteenSettingsInOrderThenBuildsAroundTheListsPerson)
{
    // Stored settings reach the engine as they are, under the pane's preference name.
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Stored before the pane exists, since it reads its settings as it starts. SetUp has wiped the
    // rest, so the other values in the expected list are the pane's defaults.
    defaults->setInteger(2, kSettings + QStringLiteral("_lightingMode"));
    defaults->setBool(true, kSettings + QStringLiteral("_viewPersonPictures"));
    const Tree tree = openFamily(QStringLiteral("Start"));
    ASSERT_TRUE(tree.document && tree.ben);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.ben);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(pane->virtualTreeController(), engine);

    // The order counts: the delegates are known before any setting arrives, and the rebuild comes
    // after the last setting. The two stored values show up as "setLightingMode:2" and
    // "setViewPersonPictures:1".
    const QStringList expected{
        QStringLiteral("setVirtualTreeControllerViewDelegate"),
        QStringLiteral("setVirtualTreeControllerDelegate"),
        QStringLiteral("setPersonObjectRepresentation:0"),
        QStringLiteral("setPersonColorRepresentation:4"),
        QStringLiteral("setEnlargeBookmarkedPersons:0"),
        QStringLiteral("setShowDeadPersonsDarker:0"),
        QStringLiteral("setViewPersonPictures:1"),
        QStringLiteral("setFamilyObjectRepresentation:1"),
        QStringLiteral("setFamilyColorRepresentation:1"),
        QStringLiteral("setEnlargeBookmarkedFamilies:0"),
        QStringLiteral("setConnectionColorRepresentation:2"),
        QStringLiteral("setConnectionThickness:0"),
        QStringLiteral("setLightingMode:2"),
        QStringLiteral("setBackgroundColorMode:2"),
        QStringLiteral("setCollectMode:0"),
        QStringLiteral("rebuildForPerson:Ben"),
    };
    // The run is located by its first entry, because the list's selection comes before it. An
    // index of -1 means the delegate was never set, and the assertion then prints what did arrive.
    const qsizetype start = engine->calls.indexOf(expected.first());
    ASSERT_GE(start, 0) << engine->calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(engine->calls.mid(start, expected.size()), expected) << engine->calls.join(QLatin1Char(' ')).toStdString();
    // Before that only the list's first selection, which asks the engine for the described person.
    EXPECT_EQ(engine->calls.mid(0, start), QStringList{QStringLiteral("selectProperPersonObjectForPerson:Ben")});
    EXPECT_EQ(pane->sectionedPersonList()->selectedPerson(), tree.ben);

    // The view and the engine know each other.
    VirtualTreeDiagramPane_MainOpenGLView* view = openGLView(pane);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->virtualTreeController(), engine);
    EXPECT_EQ(engine->virtualTreeControllerViewDelegate(), view);
    EXPECT_EQ(engine->virtualTreeControllerDelegate(), pane);
    // Its sub-views: the tree, the list and the pads.
    EXPECT_NE(subView<VirtualTreeDiagramPane_Navigation>(pane, VirtualTreeDiagramPane::NavigationSubViewName), nullptr);
    // The bar's search field is the list's.
    ASSERT_NE(pane->searchField(), nullptr);
    EXPECT_EQ(pane->sectionedPersonList()->externalProvidedSearchField(), pane->searchField());

    // A changed setting goes to the engine at once.
    engine->calls.clear();
    // Exactly one call is expected: a change sends its own setting, without repeating the others
    // or rebuilding the tree. The same value is then read from the stored settings.
    pane->setValueForKey(1, QStringLiteral("personObjectRepresentation"));
    EXPECT_EQ(engine->calls, QStringList{QStringLiteral("setPersonObjectRepresentation:1")});
    EXPECT_EQ(defaults->objectForKey(kSettings + QStringLiteral("_personObjectRepresentation")).toInt(), 1);
}

// Drives one pane through a list choice, a tree pick, a family pick and Back, and counts history
// entries against the number present at the start. From a start of N the history goes to N+1, N+2,
// stays at N+2, and reaches N+3 after Back.
TEST_F(VirtualTreeDiagramPaneTest, ListTreeAndHistoryKeepInStep)
{
    const Tree tree = openFamily(QStringLiteral("Step"));
    ASSERT_TRUE(tree.document && tree.anna && tree.ben && tree.carl);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    SharedSubView_SectionedPersonList* list = pane->sectionedPersonList();
    ASSERT_NE(list, nullptr);
    FunctionPaneDescriptionsContainer* path = pathOf(tree.document);
    // Opening the document and the pane has already filled the history, so later counts are
    // relative to this one.
    const qsizetype entries = path->functionPaneDescriptionsHistory().size();

    // A choice in the list: one history entry, the engine selects the person.
    engine->calls.clear();
    list->setSelectedPerson(tree.ben);
    // The list's change is worked off after a delay, so the results are read once time has moved
    // on.
    Testing::advance(0.2);
    EXPECT_EQ(path->functionPaneDescriptionsHistory().size(), entries + 1);
    EXPECT_EQ(engine->calls, QStringList{QStringLiteral("selectProperPersonObjectForPerson:Ben")});
    EXPECT_EQ(personOfDescriptionName(pane), QStringLiteral("Ben"));

    // A pick in the tree: the list follows, the engine is not asked again,
    // and the choice is an entry of the history like one in the list.
    engine->calls.clear();
    engine->pick(engine->objectFor(PersonRef(tree.carl)));
    Testing::advance(0.2);
    EXPECT_EQ(list->selectedPerson(), tree.carl);
    // The pane sets the list's selection in answer to the pick, and that change must not travel
    // back to the engine as a new request. An entry here would mean the loop is not broken.
    EXPECT_EQ(engine->calls, QStringList());
    EXPECT_EQ(path->functionPaneDescriptionsHistory().size(), entries + 2);
    EXPECT_EQ(personOfDescriptionName(pane), QStringLiteral("Carl"));

    // A family picked: nothing changes, nothing recorded.
    const BaseObjectRef made = ContextAdditions::createNewFamily(*tree.document->managedObjectContext());
    held.append(made);
    auto* family = dynamic_cast<Family*>(made.get());
    ASSERT_NE(family, nullptr);
    // Anna is made a member of the family on purpose: if the pane took a person from a picked
    // family, the list would leave Carl for her and the next checks would fail.
    family->setMan(tree.anna);
    engine->calls.clear();
    engine->pick(engine->objectForFamily(FamilyRef(family)));
    Testing::advance(0.2);
    EXPECT_EQ(list->selectedPerson(), tree.carl);
    EXPECT_EQ(engine->calls, QStringList());
    EXPECT_EQ(path->functionPaneDescriptionsHistory().size(), entries + 2);

    // Back: the pane takes the earlier description in place; the list shows
    // its person and the pane adds no entry (the path keeps the live one for
    // Forward, and an entry of the pane's would have dropped it).
    const qsizetype before = path->functionPaneDescriptionsHistory().size();
    ASSERT_TRUE(path->canGoBackInHistory());
    path->goBackInHistory();
    Testing::advance(0.5);
    // The same pointer as before proves that the pane was kept and given the earlier description,
    // not replaced by a new pane.
    ASSERT_EQ(tree.document->pathPaneContainerController()->currentPaneController(), pane) << "updated in place";
    EXPECT_EQ(list->selectedPerson(), tree.ben);
    EXPECT_EQ(personOfDescriptionName(pane), QStringLiteral("Ben"));
    EXPECT_EQ(path->functionPaneDescriptionsHistory().size(), before + 1);
    EXPECT_TRUE(path->canGoForwardInHistory());
    // Looks for the entry among the calls instead of comparing the full list, so other calls made
    // during the update do not matter here.
    EXPECT_TRUE(engine->calls.contains(QStringLiteral("selectProperPersonObjectForPerson:Ben")));
}

// Double-clicks a family and then a person, and checks the description that lands at the end of
// the path: its pane name and the very record it carries.
TEST_F(VirtualTreeDiagramPaneTest, DoubleClicksInTheTreeOpenTheEditPanes)
{
    const Tree tree = openFamily(QStringLiteral("Edit"));
    ASSERT_TRUE(tree.document && tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    VirtualTreeDiagramPane_MainOpenGLView* view = openGLView(pane);
    ASSERT_NE(view, nullptr);
    const BaseObjectRef made = ContextAdditions::createNewFamily(*tree.document->managedObjectContext());
    held.append(made);
    auto* family = dynamic_cast<Family*>(made.get());
    ASSERT_NE(family, nullptr);
    family->setWoman(tree.anna);

    // The flag says which kind of tree object to make; key is the description attribute under
    // which record must be found.
    struct Case {
        const char* name;
        bool family;
        const char* paneName;
        const char* key;
        Platform::ManagedObject* record;
    };
    const Case cases[] = {
        {"a family", true, "EditFamilySheetPane", "familyObject", family},
        {"a person", false, "EditPersonSheetPane", "personObject", tree.anna},
    };
    PathPaneContainerController* path = tree.document->pathPaneContainerController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round left an edit pane on top, so a new tree pane is pushed. That also
        // replaces the fixture's engine, which is why the view and the object are fetched after
        // this line and not before the loop.
        if (!pane) pane = pushPane(tree.document, tree.anna);
        ASSERT_NE(pane, nullptr);
        view = openGLView(pane);
        ASSERT_NE(view, nullptr);
        // A click on it changes nothing; its double-click opens its edit pane.
        VirtualTreeObject* object = c.family ? static_cast<VirtualTreeObject*>(engine->objectForFamily(FamilyRef(family)))
                                             : engine->objectFor(PersonRef(tree.anna));
        // A single click on the family must leave the tree pane on top and Anna selected, so what
        // opens later comes from the double-click.
        if (c.family) {
            engine->pick(object);
            Testing::advance(0.2);
            EXPECT_EQ(path->currentPaneController(), pane);
            EXPECT_EQ(pane->sectionedPersonList()->selectedPerson(), tree.anna);
        }
        // Called on the view directly, because the recording engine has no scene in which a mouse
        // position could hit an object.
        view->didDoubleClickTreeObject(object);
        Testing::advance(0.5);
        const FunctionPaneDescriptionsSnapshot& shown = path->functionPaneDescriptionContainer()->functionPaneDescriptions();
        // last() on an empty list is undefined, so the test stops here if the path is empty.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last()->functionPaneName(), QLatin1String(c.paneName));
        // Compares pointers: the attribute must hold the same record, not merely one with equal
        // contents.
        EXPECT_EQ(Platform::objectFromVariant<Platform::ManagedObject>(shown.last()->localFunctionPaneAttributes().value(QLatin1String(c.key))),
                  c.record);
        // Forces the next round to open a pane of its own instead of using the one now covered by
        // the edit pane.
        pane = nullptr;
    }

    // The list's edit button opens the person's edit pane as well.
    pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    // The list reports its button with the person wrapped in a variant; the call here stands in
    // for that click.
    pane->personListDidClickEditButtonForPerson(Platform::toVariant(tree.anna));
    Testing::advance(0.5);
    const FunctionPaneDescriptionsSnapshot& shown = path->functionPaneDescriptionContainer()->functionPaneDescriptions();
    EXPECT_EQ(shown.last()->functionPaneName(), QStringLiteral("EditPersonSheetPane"));
}

// Chooses entries of the bar's menu and checks that the engine, the pane's value, the stored
// setting and the check marks agree on the mode in force, even where the engine answers with
// another mode than the one asked for.
TEST_F(VirtualTreeDiagramPaneTest, CollectModeMarksFollowTheEnginesReadBack)
{
    const Tree tree = openFamily(QStringLiteral("Collect"));
    ASSERT_TRUE(tree.document && tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->collectModePopUpButton(), nullptr);
    const char* titles[] = {"_CollectMode_TwoGenerations", "_CollectMode_ThreeGenerations", "_CollectMode_AllGenerations"};
    const auto marks = [&] {
        QList<int> states;
        for (const char* title : titles) {
            Platform::MenuItem* item = collectModeItem(pane, title);
            // A missing entry gives -1, so it cannot be mistaken for an unmarked one, which gives
            // 0.
            states << (item ? item->state() : -1);
        }
        return states;
    };
    // At start the stored default (all generations) is marked.
    EXPECT_EQ(marks(), (QList<int>{0, 0, 1}));

    // An empty correction means the engine takes the mode as asked; stored is the value expected
    // after the engine has been read back.
    struct Case {
        const char* name;
        const char* chosen;
        std::function<qint64(qint64)> correction;
        qint64 stored;
        QList<int> marks;
    };
    // The cases run one after another on the same pane. In the last one three generations is
    // chosen, which asks for 2, but the engine answers 0, so 0 is stored and all generations is
    // marked. The case before it leaves 1, so the 0 cannot be a leftover.
    const Case cases[] = {
        {"three generations", "_CollectMode_ThreeGenerations", nullptr, 2, {0, 1, 0}},
        {"two generations", "_CollectMode_TwoGenerations", nullptr, 1, {1, 0, 0}},
        {"an engine that only builds all generations", "_CollectMode_ThreeGenerations", [](qint64) { return qint64(0); }, 0,
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round, so an empty correction also removes the one before it.
        engine->correctCollectMode = c.correction;
        Platform::MenuItem* item = collectModeItem(pane, c.chosen);
        ASSERT_NE(item, nullptr);
        pane->collectModeChanged(item);
        EXPECT_EQ(engine->collectMode(), c.stored);
        EXPECT_EQ(pane->valueForKey(QStringLiteral("collectMode")).toLongLong(), c.stored);
        EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->objectForKey(kSettings + QStringLiteral("_collectMode")).toLongLong(),
                  c.stored);
        EXPECT_EQ(marks(), c.marks);
    }
}

// Sends wheel events with one differing property at a time and compares the engine's call and its
// number, then sends keys that must go no further than the view.
TEST_F(VirtualTreeDiagramPaneTest, WheelZoomsInSinglePrecisionStepsAndKeysAreSwallowed)
{
    const Tree tree = openFamily(QStringLiteral("Wheel"));
    ASSERT_TRUE(tree.document && tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    VirtualTreeDiagramPane_MainOpenGLView* view = openGLView(pane);
    ASSERT_NE(view, nullptr);

    // value is a double filled from float literals. 1.1f is about 1.10000002 as a double, so the
    // exact comparison below fails if the factor is worked out in double precision.
    struct Case {
        const char* name;
        QPoint angleDelta;
        QPoint pixelDelta;
        Qt::KeyboardModifiers modifiers;
        const char* call; // nullptr: nothing
        double value;
    };
    // A notch zooms by 1.1. With a pixel delta present that one counts and not the angle: 3 pixels
    // give 1 + 3/100 = 1.03. Downward steps are the reciprocals, 1/1.1 and 1/1.03, so a step down
    // undoes a step up except for rounding. With Shift the 7 is passed on unchanged.
    const Case cases[] = {
        {"a wheel notch up", QPoint(0, 120), QPoint(), Qt::NoModifier, "scaleBy", 1.1f},
        {"a precise step up", QPoint(0, 24), QPoint(0, 3), Qt::NoModifier, "scaleBy", 1.03f},
        {"a wheel notch down", QPoint(0, -120), QPoint(), Qt::NoModifier, "scaleBy", 0.90909094f},
        {"a precise step down", QPoint(0, -24), QPoint(0, -3), Qt::NoModifier, "scaleBy", 0.97087377f},
        {"Shift hands the raw delta on", QPoint(0, 24), QPoint(0, 7), Qt::ShiftModifier, "alternateScaleBy", 7},
        {"no vertical delta", QPoint(30, 0), QPoint(), Qt::NoModifier, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call names and both number lists are emptied together, so a value from an earlier
        // case cannot pass for this one.
        engine->calls.clear();
        engine->scaleFactors.clear();
        engine->alternateScaleDeltas.clear();
        const QPointF at(20, 20);
        QWheelEvent wheel(at, view->mapToGlobal(at), c.pixelDelta, c.angleDelta, Qt::NoButton, c.modifiers, Qt::NoScrollPhase, false);
        view->scrollWheel(Platform::Event::fromWheelEvent(wheel, view));
        if (!c.call) {
            // A purely sideways movement must leave no trace, not even a zoom by 1.
            EXPECT_EQ(engine->calls, QStringList());
            continue;
        }
        // Stops the case if the wrong call or a second one arrived, before the matching number
        // list is read.
        ASSERT_EQ(engine->calls, QStringList{QLatin1String(c.call)});
        const QList<double>& values = QLatin1String(c.call) == QLatin1String("scaleBy") ? engine->scaleFactors : engine->alternateScaleDeltas;
        ASSERT_EQ(values.size(), 1);
        EXPECT_EQ(values.first(), c.value);
    }

    // Esc and every other key stop at the view: nothing reaches the engine or
    // the window (no full screen, no closing).
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_A), int(Qt::Key_Left)}) {
        engine->calls.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
        QApplication::sendEvent(view, &press);
        // Qt hands an ignored key event on to the parent widget, which is how it would reach the
        // window; an accepted one ends at the view.
        EXPECT_TRUE(press.isAccepted()) << key;
        EXPECT_FALSE(view->isFullScreen());
        EXPECT_EQ(engine->calls, QStringList());
    }
    // None of the keys, Escape included, has closed the pane.
    EXPECT_EQ(tree.document->pathPaneContainerController()->currentPaneController(), pane);
}

// The engine works in backing-store pixels with y up; drags hand their
// deltas in points (x right, y down). The edge shadows lie over the scene.
TEST_F(VirtualTreeDiagramPaneTest, MouseReachesTheEngineInBackingStorePixels)
{
    const Tree tree = openFamily(QStringLiteral("Mouse"));
    ASSERT_TRUE(tree.document && tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    VirtualTreeDiagramPane_MainOpenGLView* view = openGLView(pane);
    ASSERT_NE(view, nullptr);
    // Expected positions are multiplied by this, so the same test holds at scale 1 and in the
    // child at scale 2.
    const double scale = view->hiDPIScaling();
    // Without this check the child could run at scale 1 and pass without having tested anything
    // new.
    if (VirtualGlobeTesting::isBackingScale2Child()) EXPECT_EQ(scale, 2);
    EXPECT_EQ(view->hiDPiBounds().size(), view->bounds().size() * scale);
    // At scale 2 the point (10, 20) becomes (20, 40).
    EXPECT_EQ(view->hiDPiLocation(QPointF(10, 20)), QPointF(10 * scale, 20 * scale));
    EXPECT_EQ(view->rootLayerFromView(), view->rootLayer());
    EXPECT_EQ(view->getWindow(), view->window());

    // Mouse events carry window coordinates, so the point given in the view is converted first;
    // the view has to convert it back. A click count of 1 is the default, and the last event of
    // the sequence passes 2.
    const auto event = [view](Platform::EventType type, const QPointF& inView, quint64 modifiers = 0, qint64 clicks = 1) {
        return Platform::Event::mouseEvent(type, view->convertPointToView(inView, nullptr), modifiers, 0, view->window(), clicks);
    };
    engine->calls.clear();
    engine->points.clear();
    engine->deltas.clear();
    // Press, plain drag, Shift drag, release and a second release with a click count of 2. Shift
    // turns the drag into alternateMovedTo, and the double click is reported as doubleClickUpAt in
    // place of upAt.
    view->mouseDown(event(Platform::EventType::LeftMouseDown, QPointF(40, 30)));
    view->mouseDragged(event(Platform::EventType::LeftMouseDragged, QPointF(45, 27)));
    view->mouseDragged(event(Platform::EventType::LeftMouseDragged, QPointF(47, 29), Platform::EventModifierShift));
    view->mouseUp(event(Platform::EventType::LeftMouseUp, QPointF(47, 29)));
    view->mouseUp(event(Platform::EventType::LeftMouseUp, QPointF(60, 70), 0, 2));
    EXPECT_EQ(engine->calls, (QStringList{QStringLiteral("downAt"), QStringLiteral("movedTo"), QStringLiteral("alternateMovedTo"),
                                          QStringLiteral("upAt"), QStringLiteral("doubleClickUpAt")}));
    // One point for each of the five calls, in the same order. At scale 2 the second one, (45,
    // 27), must arrive as (90, 54).
    const QList<QPointF> inView{QPointF(40, 30), QPointF(45, 27), QPointF(47, 29), QPointF(47, 29), QPointF(60, 70)};
    ASSERT_EQ(engine->points.size(), inView.size());
    for (int i = 0; i < inView.size(); ++i) EXPECT_EQ(engine->points[i], inView[i] * scale) << i;
    // From (40, 30) to (45, 27) is 5 to the right and 3 down, hence (5, 3); from there to (47, 29)
    // is 2 to the right and 2 up, hence (2, -2). Unlike the points, the deltas are not multiplied
    // by the scale.
    EXPECT_EQ(engine->deltas[1], QPointF(5, 3));
    EXPECT_EQ(engine->deltas[2], QPointF(2, -2));

    // The four edge shadows, over the scene in the overlay.
    const std::array<ImageLayer*, 4> shadows = view->shadowLayers();
    const double opacities[4] = {0.25, 0.125, 0.1, 0.15};
    const QRectF root = view->rootLayer()->bounds();
    // In the order of the shadows: the strips at x 0 and at the far x, then those at y 0 and at
    // the far y, each 8 wide and running the full length of the root layer.
    const QRectF frames[4] = {QRectF(0, 0, 8, root.height()), QRectF(root.width() - 8, 0, 8, root.height()),
                              QRectF(0, 0, root.width(), 8), QRectF(0, root.height() - 8, root.width(), 8)};
    for (int i = 0; i < 4; ++i) {
        // A missing shadow ends the test here, because the following lines use the pointer.
        ASSERT_NE(shadows[i], nullptr);
        EXPECT_EQ(shadows[i]->superlayer(), view->rootLayer());
        EXPECT_DOUBLE_EQ(shadows[i]->opacity(), opacities[i]);
        EXPECT_EQ(shadows[i]->frame(), frames[i]) << i;
        EXPECT_FALSE(shadows[i]->image().isNull());
    }
    EXPECT_EQ(view->swapInterval(), 1);
    // The engine's motions set the render loop's pace.
    view->didStartAnimation();
    // The view asks for 50 frames a second while a motion runs and goes back to 30 when it ends; a
    // view that missed the stop would stay at the higher rate.
    EXPECT_EQ(view->foregroundFramesPerSecond(), 50);
    view->didStopAnimation();
    EXPECT_EQ(view->foregroundFramesPerSecond(), 30);
}

TEST_F(VirtualTreeDiagramPaneTest, ChildProcessAtBackingScale2Passes)
{
    // Inside the child this test does nothing, so a child can never start another child.
    if (VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP();
    // The name has to match the suite and test exactly. A filter that matches nothing lets the
    // process end with 0, which is why the helper also looks for the line saying that 1 test
    // passed.
    VirtualGlobeTesting::expectPassingAtBackingScale2({QStringLiteral("VirtualTreeDiagramPaneTest.MouseReachesTheEngineInBackingStorePixels")});
}

// The options popover offers every setting the engine takes, under a label
// of the pane's table, and a change there reaches the setting and the engine.
TEST_F(VirtualTreeDiagramPaneTest, TheOptionsOfferEverySettingAndReachTheEngine)
{
    const Tree tree = openFamily(QStringLiteral("Options"));
    ASSERT_TRUE(tree.document && tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->optionsButton(), nullptr);
    // Built from the pane's own options controller and nib name, so the view can be examined
    // without opening a popover on the screen.
    OptionsPresenter presenter(pane->optionsController(), pane->optionsNibName());
    Platform::View* view = presenter.optionsView();
    ASSERT_NE(view, nullptr);

    struct Row {
        const char* key;
        const char* label;
        int choices; // 0: a check box
    };
    // The order is that of the rows in the view and is relied on below, where rows 4, 10 and 12
    // are addressed by number. A new setting in the middle shifts those numbers.
    const Row rows[] = {
        {"personObjectRepresentation", "_Options_PersonObjectRepresentation", 3},
        {"personColorRepresentation", "_Options_PersonColorRepresentation", 5},
        {"showDeadPersonsDarker", "_Options_ShowDeadPersonsDarker", 0},
        {"enlargeBookmarkedPersons", "_Options_EnlargeBookmarkedPersons", 0},
        {"viewPersonPictures", "_Options_ViewPersonPictures", 0},
        {"familyObjectRepresentation", "_Options_FamilyObjectRepresentation", 3},
        {"familyColorRepresentation", "_Options_FamilyColorRepresentation", 3},
        {"enlargeBookmarkedFamilies", "_Options_EnlargeBookmarkedFamilies", 0},
        {"connectionThickness", "_Options_ConnectionThickness", 3},
        {"connectionColorRepresentation", "_Options_ConnectionColorRepresentation", 3},
        {"lightingMode", "_Options_LightingMode", 3},
        {"backgroundColorMode", "_Options_BackgroundColorMode", 4},
        {"collectMode", "_Options_CollectMode", 3},
    };
    // Each row: its label, then its control.
    QList<QWidget*> widgets;
    // Children come in the order they were added, so row i has its label at 2i and its control at
    // 2i + 1. Thirteen rows make 26 widgets.
    for (QObject* child : view->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) widgets << widget;
    // Has to hold before the loop, which indexes the list without further checks.
    ASSERT_EQ(widgets.size(), 2 * int(std::size(rows)));
    QSet<QString> keys;
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.key);
        keys.insert(QLatin1String(row.key));
        auto* label = qobject_cast<QLabel*>(widgets[2 * i]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), Platform::localizedString(QLatin1String(row.label), VirtualTreeDiagramPane::StringsTable));
        const qint64 stored = pane->valueForKey(QLatin1String(row.key)).toLongLong();
        if (row.choices) {
            auto* popup = qobject_cast<Platform::PopUpButton*>(widgets[2 * i + 1]);
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->numberOfItems(), row.choices);
            // The index of the chosen entry is the stored value itself, so the entries must stand
            // in the order of the values, starting at 0. For collectMode, index 2 is three
            // generations.
            EXPECT_EQ(popup->indexOfSelectedItem(), stored);
        } else {
            auto* check = qobject_cast<Platform::Button*>(widgets[2 * i + 1]);
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->state(), int(stored));
        }
    }
    const QStringList engineKeys = VirtualTreeDiagramPane::engineSettingKeys();
    // Compared as sets, so the test fails when the engine gains a setting without a row here, and
    // also when a row names a setting the engine does not take.
    EXPECT_EQ(keys, QSet<QString>(engineKeys.begin(), engineKeys.end()));

    // Changes made in the popover.
    engine->calls.clear();
    // Row 10 is lightingMode, so its control is widget 21; below, viewPersonPictures is widget 9
    // and collectMode widget 25.
    qobject_cast<Platform::PopUpButton*>(widgets[2 * 10 + 1])->selectItemAtIndex(0);
    auto* pictures = qobject_cast<Platform::Button*>(widgets[2 * 4 + 1]);
    // The setting is off at this point, since SetUp removed stored values, so one click turns it
    // on and the engine receives 1.
    pictures->performClick();
    qobject_cast<Platform::PopUpButton*>(widgets[2 * 12 + 1])->selectItemAtIndex(2);
    Testing::advance(0.1);
    // One call for each change, in the order the changes were made; nothing else is sent again.
    EXPECT_EQ(engine->calls, (QStringList{QStringLiteral("setLightingMode:0"), QStringLiteral("setViewPersonPictures:1"),
                                          QStringLiteral("setCollectMode:2")}));
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->objectForKey(kSettings + QStringLiteral("_lightingMode")).toLongLong(), 0);
    EXPECT_EQ(defaults->objectForKey(kSettings + QStringLiteral("_viewPersonPictures")).toBool(), true);
    EXPECT_EQ(defaults->objectForKey(kSettings + QStringLiteral("_collectMode")).toLongLong(), 2);
    // The bar's menu marks the collect mode chosen in the popover.
    Platform::MenuItem* three = collectModeItem(pane, "_CollectMode_ThreeGenerations");
    // Index 2 of the popover stores 2, which the bar's menu must show as three generations, with
    // the mark taken from the entry for all generations.
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->state(), int(Platform::ControlStateValueOn));
    EXPECT_EQ(collectModeItem(pane, "_CollectMode_AllGenerations")->state(), int(Platform::ControlStateValueOff));
}

// One use counted per opening; closing asks the engine to let go of its
// resources once, before it goes with the pane, and the view no longer
// reaches it.
TEST_F(VirtualTreeDiagramPaneTest, OpeningCountsAUseAndClosingPreparesTheEngineOnce)
{
    VelmoraStats* stats = VelmoraStats::sharedStats();
    // The statistics object is shared by the whole process, so the permission is remembered here
    // and put back once the counter has been read.
    const bool allowed = stats->collectingStatsAllowed();
    stats->setCollectingStatsAllowed(true);
    // Earlier tests may have counted uses already, so the check is for one more than this and not
    // for 1.
    const qint64 uses = stats->counterForStatsKey(QStringLiteral("VirtualTreeDiagramPane"));
    const Tree tree = openFamily(QStringLiteral("Close"));
    ASSERT_TRUE(tree.document && tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(stats->counterForStatsKey(QStringLiteral("VirtualTreeDiagramPane")), uses + 1);
    stats->setCollectingStatsAllowed(allowed);

    // A copy of the shared log, taken while the engine lives: closing destroys the engine, and the
    // fixture's pointer must not be used after that.
    const std::shared_ptr<QStringList> life = engine->lifeLog;
    // Closing may delete the view; a QPointer then turns null, and the last check is skipped
    // instead of reading a dead object.
    QPointer<VirtualTreeDiagramPane_MainOpenGLView> view = openGLView(pane);
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(life->isEmpty());
    tree.document->close();
    Testing::advance(0.5);
    // The exact list proves both the order and the number: a second prepareForClose, or one
    // missing, changes it.
    EXPECT_EQ(*life, (QStringList{QStringLiteral("prepareForClose"), QStringLiteral("destroyed")}));
    if (view) EXPECT_EQ(view->virtualTreeController(), nullptr);
}

// A main view that goes before its pane (closed in the pane's layout) takes
// itself from the engine, which would otherwise report its next motion to it.
TEST_F(VirtualTreeDiagramPaneTest, AMainViewGoneBeforeThePaneIsNoLongerTheEnginesView)
{
    const Tree tree = openFamily(QStringLiteral("Close"));
    ASSERT_TRUE(tree.document && tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    QPointer<VirtualTreeDiagramPane_MainOpenGLView> view = openGLView(pane);
    ASSERT_FALSE(view.isNull());
    ASSERT_EQ(engine->virtualTreeControllerViewDelegate(), view.data());
    // Deleted directly while the pane and its engine still stand; the view has to clear the
    // engine's pointer as it goes.
    delete view.data();
    EXPECT_EQ(engine->virtualTreeControllerViewDelegate(), nullptr);
    // The pane is then closed without its main view, so its own clean-up also runs in that state.
    tree.document->close();
    Testing::advance(0.5);
}

// The relatives button opens the scope of the list's person; a relative
// chosen there becomes the list's person, and so the tree's.
TEST_F(VirtualTreeDiagramPaneTest, ARelativeChosenInTheScopeBecomesTheListsPerson)
{
    const Tree tree = openFamily(QStringLiteral("Scope"));
    ASSERT_TRUE(tree.document && tree.anna && tree.ben);
    const BaseObjectRef made = ContextAdditions::createNewFamily(*tree.document->managedObjectContext());
    held.append(made);
    auto* family = dynamic_cast<Family*>(made.get());
    ASSERT_NE(family, nullptr);
    // Ben as father and Anna as child give Anna's scope exactly the relative the test clicks on.
    family->setMan(tree.ben);
    family->addChildToFamily(tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->personScopeButton(), nullptr);

    // Called with the button as its sender, as a click on it would do.
    pane->openPersonScopeWidget(pane->personScopeButton());
    Testing::advance(0.2);
    auto* widget = qobject_cast<PersonScopeWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->personForScope(), tree.anna);
    // The pane is where the widget delivers the chosen relative; with another target the click
    // below would not change the list.
    EXPECT_EQ(widget->commitTarget(), pane);
    AquaSelectionTopicTableView* table = widget->tableView();
    ASSERT_NE(table, nullptr);
    // Row 0 is the parents' heading, row 1 the father.
    const QRectF rect = table->rectOfRow(1);
    ASSERT_FALSE(rect.isNull());
    // The row's rectangle is in the table's content coordinates, while mouse events go to the
    // viewport, so the scroll offsets are subtracted. A centre at y 60 with the table scrolled by
    // 20 is at 40 in the viewport.
    const QPointF p = QPointF(rect.center()) - QPointF(table->horizontalScrollBar()->value(), table->verticalScrollBar()->value());
    engine->calls.clear();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // For a release the set of buttons still held is empty, because Qt gives the state after
        // the event.
        QMouseEvent event(type, p, table->viewport()->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &event);
    }
    Testing::advance(0.2);
    EXPECT_EQ(pane->sectionedPersonList()->selectedPerson(), tree.ben);
    // A single entry: the relative goes to the list, and the list's change reaches the engine
    // once.
    EXPECT_EQ(engine->calls, QStringList{QStringLiteral("selectProperPersonObjectForPerson:Ben")});
}

// Opens the pane from the sidebar's item, so its description is not given a person by the test,
// once in an empty tree and once with one person.
TEST_F(VirtualTreeDiagramPaneTest, AnEmptyTreeShowsTheNoPersonsBadge)
{
    struct Case {
        const char* name;
        QStringList persons;
        bool badge;
    };
    const Case cases[] = {{"no persons", {}, true}, {"one person", {QStringLiteral("Anna")}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of persons is part of the name, giving "Badge0" and "Badge1", so the two
        // documents do not share one.
        MyDocument* document = openTree(QStringLiteral("Badge%1").arg(c.persons.size()), c.persons);
        ASSERT_NE(document, nullptr);
        // As the sidebar opens it: the root of its path.
        MainWindowFunctionsListCategory* category = document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("viewCategory"));
        ASSERT_NE(category, nullptr);
        MainWindowFunctionsListItem* item = category->itemForFunctionIdentifier(QStringLiteral("NewVirtualTree"));
        ASSERT_NE(item, nullptr);
        // The item is selected together with its category, and the window then opens the pane;
        // engine is the one made for this round.
        document->mainWindowFunctionsList()->setSelectedItem(item, category);
        Testing::advance(0.5);
        auto* pane = qobject_cast<VirtualTreeDiagramPane*>(document->pathPaneContainerController()->currentPaneController());
        ASSERT_NE(pane, nullptr);
        VirtualTreeDiagramPane_MainViewController* main = pane->mainViewController();
        ASSERT_NE(main, nullptr);
        ErrorBadgeLayer* badge = main->errorBadgeLayer();
        // The layer exists only while there is something to report, so its absence is a null
        // pointer and not a hidden layer.
        EXPECT_EQ(badge != nullptr, c.badge);
        if (badge) {
            EXPECT_EQ(badge->errorString(),
                      Platform::localizedString(QStringLiteral("_NoPersonsFoundMessage"), VirtualTreeDiagramPane::StringsTable));
            // The badge lies in the root layer of the tree's view, where it covers the scene.
            EXPECT_EQ(badge->superlayer(), openGLView(pane)->rootLayer());
            EXPECT_TRUE(engine->sortedDisjunctTrees().isEmpty());
        } else {
            EXPECT_EQ(main->errorBadgeLayer(), nullptr);
            // With a person in the tree the pane must have asked for a rebuild; which person it
            // chose is not checked.
            EXPECT_FALSE(engine->calls.filter(QStringLiteral("rebuildForPerson:")).isEmpty());
        }
        // Closed within the round, so the next case starts with a pane and an engine of its own.
        document->close();
        Testing::advance(0.5);
    }
}

// Asks two questions of each description: whether a pane may be opened from it at all, and whether
// this open pane may take it over in place.
TEST_F(VirtualTreeDiagramPaneTest, DescriptionsOfDeletedPersonsAreRefused)
{
    const Tree tree = openFamily(QStringLiteral("Deleted"));
    ASSERT_TRUE(tree.document && tree.anna && tree.carl);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    Platform::ManagedObjectContext* context = tree.document->managedObjectContext();
    // With a null person the attribute is absent, which is the "no person" case.
    const auto describing = [context](const QString& paneName, Person* person) {
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(paneName, context);
        if (person) description->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), Platform::toVariant(person));
        return description;
    };
    const FunctionPaneDescriptionRef live = describing(VirtualTreeDiagramPane::PaneName, tree.carl);
    const FunctionPaneDescriptionRef none = describing(VirtualTreeDiagramPane::PaneName, nullptr);
    const FunctionPaneDescriptionRef other = describing(QStringLiteral("TreeDiagramPane"), tree.carl);
    // Keeps Ben's record in memory after its removal, so the description and the pointers to him
    // can still be examined.
    const Platform::Ref<Person> kept(tree.ben);
    // Made while Ben still exists, as a description in the history would have been; the removal
    // follows.
    const FunctionPaneDescriptionRef deleted = describing(VirtualTreeDiagramPane::PaneName, tree.ben);
    ASSERT_TRUE(ContextAdditions::removePerson(*context, tree.ben));
    Testing::advance(0.2);

    // The descriptions are held by the references above, which outlive the table.
    struct Case {
        const char* name;
        FunctionPaneDescription* description;
        bool valid;
        bool updatable;
    };
    // The last case separates the two answers: Carl is alive, so the description is valid, but it
    // names another pane, so this one must not take it over.
    const Case cases[] = {
        {"a live person", live.get(), true, true},
        {"a deleted person", deleted.get(), false, false},
        {"no person", none.get(), false, false},
        {"another pane's description", other.get(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VirtualTreeDiagramPane::isPaneValidForFunctionPaneDescription(c.description), c.valid);
        EXPECT_EQ(pane->canUpdateWithFunctionPaneDescription(c.description), c.updatable);
    }
}

// Offers the selected person, takes the offer back after a change, and then feeds in identifiers
// that must be turned away.
TEST_F(VirtualTreeDiagramPaneTest, HandoffCarriesTheListsPersonAndTakesOnlyLivePersonsOfTheTree)
{
    const Tree tree = openFamily(QStringLiteral("Handoff"));
    ASSERT_TRUE(tree.document && tree.anna && tree.ben && tree.carl);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    // Some questions go to the pane's class, looked up by name, because they are answered without
    // an open pane.
    const auto* paneClass = functionPaneControllerClassNamed(VirtualTreeDiagramPane::PaneName);
    ASSERT_NE(paneClass, nullptr);
    EXPECT_TRUE(paneClass->supportsHandoff());
    EXPECT_EQ(paneClass->handoffFunctionPaneIdentifier(), QStringLiteral("VirtualTreeDiagramPane"));

    // Round trip: what the pane offers names the list's person; taken back it selects that person.
    const QVariantMap offered = pane->handoffUserInformation();
    EXPECT_EQ(offered.value(QStringLiteral("personID")).toString(), tree.anna->objectIDString());
    // Moves the list to Ben first, so that taking back Anna's offer has a visible effect.
    pane->sectionedPersonList()->setSelectedPerson(tree.ben);
    Testing::advance(0.2);
    EXPECT_TRUE(paneClass->canUpdateWithHandoffUserInformation(offered, tree.document));
    pane->updateWithHandoffUserInformation(offered);
    Testing::advance(0.2);
    EXPECT_EQ(pane->sectionedPersonList()->selectedPerson(), tree.anna);

    // Only a live person of this tree: a family, a malformed or foreign
    // identifier, a deleted person and a missing one are refused and change nothing.
    Platform::ManagedObjectContext* context = tree.document->managedObjectContext();
    const BaseObjectRef family = ContextAdditions::createNewFamily(*context);
    held.append(family);
    MyDocument* other = openTree(QStringLiteral("HandoffOther"), {QStringLiteral("Dora")});
    ASSERT_NE(other, nullptr);
    Person* dora = personNamed(other, QStringLiteral("Dora"));
    ASSERT_NE(dora, nullptr);
    // The identifier is a string copy, used below against both trees.
    const QString doraID = dora->objectIDString();
    // The reference keeps the record alive past its removal, and the identifier is read
    // beforehand, while Carl is still part of the tree.
    const Platform::Ref<Person> kept(tree.carl);
    const QString carlID = tree.carl->objectIDString();
    ASSERT_TRUE(ContextAdditions::removePerson(*context, tree.carl));
    Testing::advance(0.2);

    struct Case {
        const char* name;
        QVariantMap info;
    };
    // Covers a wrong kind of record, an identifier that leads nowhere, an empty and an absent one,
    // a value that is not a string, a person of another document and a person who has been
    // removed.
    const Case cases[] = {
        {"a family's identifier", {{QStringLiteral("personID"), family->objectIDString()}}},
        {"a malformed identifier", {{QStringLiteral("personID"), QStringLiteral("x-coredata://nothing/Person/p")}}},
        {"an empty identifier", {{QStringLiteral("personID"), QString()}}},
        {"no identifier", {}},
        {"a number", {{QStringLiteral("personID"), 42}}},
        {"another tree's person", {{QStringLiteral("personID"), doraID}}},
        {"a deleted person", {{QStringLiteral("personID"), carlID}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(paneClass->canUpdateWithHandoffUserInformation(c.info, tree.document));
        // Called although the class has just refused the information: the pane must itself leave
        // the list on Anna and not depend on the caller having asked first.
        pane->updateWithHandoffUserInformation(c.info);
        Testing::advance(0.2);
        EXPECT_EQ(pane->sectionedPersonList()->selectedPerson(), tree.anna);
    }
    // Dora's identifier is accepted for her own tree, so its refusal above was due to the tree and
    // not to the identifier.
    EXPECT_TRUE(paneClass->canUpdateWithHandoffUserInformation({{QStringLiteral("personID"), doraID}}, other));
    // Without a document even a good identifier is refused.
    EXPECT_FALSE(paneClass->canUpdateWithHandoffUserInformation(offered, nullptr));
}

// Reports positions to the navigation view as its two pads would and checks which of the engine's
// values move.
TEST_F(VirtualTreeDiagramPaneTest, PadsTurnAndZoomThePanesEngine)
{
    const Tree tree = openFamily(QStringLiteral("Pads"));
    ASSERT_TRUE(tree.document && tree.anna);
    VirtualTreeDiagramPane* pane = pushPane(tree.document, tree.anna);
    ASSERT_NE(pane, nullptr);
    auto* navigation = subView<VirtualTreeDiagramPane_Navigation>(pane, VirtualTreeDiagramPane::NavigationSubViewName);
    ASSERT_NE(navigation, nullptr);
    ASSERT_NE(navigation->rotationTrackingView(), nullptr);
    ASSERT_NE(navigation->zoomTrackingView(), nullptr);
    // The pads must work on the same engine as the main view, or turning them would have no effect
    // on the picture.
    EXPECT_EQ(navigation->virtualTreeController(), engine);
    EXPECT_EQ(navigation->rotationTrackingView()->trackingViewDelegate(), navigation);
    EXPECT_EQ(navigation->zoomTrackingView()->trackingViewDelegate(), navigation);
    EXPECT_EQ(navigation->contentView()->frame().height(), 160);

    struct Case {
        const char* name;
        QObject* sender;
        QPointF position;
        double xRot, yRot, mouseScale; // after the call, from 10, 20, 1
    };
    // A sender that is neither pad; the sender alone decides which values change.
    QObject stranger;
    // Positions are added to the current values: the rotation pad takes 10 to 10.4 and 20 to
    // 19.75, and the zoom pad takes 1 to 0.75 from y alone.
    const Case cases[] = {
        {"the rotation pad", navigation->rotationTrackingView(), QPointF(0.4, -0.25), 10.4, 19.75, 1},
        {"the zoom pad ignores x", navigation->zoomTrackingView(), QPointF(0.4, -0.25), 10, 20, 0.75},
        {"any other sender", &stranger, QPointF(0.4, -0.25), 10, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are put back for each case, since the changes would otherwise add up from one
        // case to the next.
        engine->setXRot(10);
        engine->setYRot(20);
        engine->setMouseScale(1);
        navigation->trackingViewChanged(c.sender, QVariant(c.position));
        EXPECT_DOUBLE_EQ(engine->xRot(), c.xRot);
        EXPECT_DOUBLE_EQ(engine->yRot(), c.yRot);
        EXPECT_DOUBLE_EQ(engine->mouseScale(), c.mouseScale);
    }
}

} // namespace VirtualTreeDiagramPaneTestFile
