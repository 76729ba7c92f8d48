/*
 * Opens a small tree in a document, pushes the globe pane onto its path and checks that the person
 * list, the globe view, the pins and the stored settings agree. A test with a tree calls
 * openGlobeTree() first, then pushPane(), and asks the returned pane for its main view and person
 * selection. Choices run from the outline's selected rows to the pin controller and the camera,
 * and a click on a pin runs back the other way into the outline. The settings live in the shared
 * user defaults, so the fixture clears them before and after a test to keep one from changing the
 * next.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/ClassesVirtualGlobeRegistration.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPersonSelectionCells.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_MainView.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_PersonSelection.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Classes/FunctionPanes/OptionsPresenter.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Window.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"

#include <QLabel>
#include <QSet>

#include <QDate>
#include <QMouseEvent>

namespace VirtualGlobePaneTestFile {

// Takes the place of the person editor: registerPanes() registers it under the editor's pane name,
// so the double-click test can open that pane by name with just a plain nib behind it.
class EditStandInPane : public BaseFunctionPaneController {
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Must stay the same text as the nib name given to registerPlainPaneNib() in registerPanes().
    QString nibName() const override { return QStringLiteral("VirtualGlobeEditStandInPane"); }
};

// A double click as the window system delivers it, in the middle of the
// outline's row.
void doubleClickRow(Platform::OutlineView* outline, int row)
{
    // The row's rectangle is taken in viewport coordinates: the same point serves as the event's
    // local position and, mapped through the viewport, as its global one.
    const QPointF at = outline->rectOfRow(row).center();
    const QPoint global = outline->viewport()->mapToGlobal(at.toPoint());
    // The button that caused the event is the left one in all four events, while the second
    // argument is the state of the buttons after it: left held after a press, none after a
    // release. sendEvent() delivers at once, so the event may live on the stack.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(outline->viewport(), &event);
    };
    // Qt reports the second press of a double click as MouseButtonDblClick instead of another
    // MouseButtonPress, so the order is press, release, double click, release.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

} // namespace VirtualGlobePaneTestFile

using namespace VirtualGlobePaneTestFile;

// Gives the tests a document with the globe's classes registered, two persons with dated events at
// places, and settings at their defaults.
class VirtualGlobePaneTest : public TreeDocumentFixture {
protected:
    // These keys are cleared around a test, and the options test also requires the popover to
    // offer exactly this set. A new setting therefore belongs both here and in that test's rows.
    static inline const QStringList kSettingKeys{
        "showLights", "showStars", "showConnectionLines", "animateConnectionLines", "mapLanguage",
        "minYearString", "maxYearString", "onlyShowEventsInTimeFrame"};

    void registerPanes(Platform::ClassRegistry& registry) override
    {
        registerAllClasses();
        registerClassesVirtualGlobeClasses();
        const QString base = QStringLiteral("BaseFunctionPaneController");
        registry.registerClass<BaseFunctionPaneControllerClassOf<EditStandInPane>>(QStringLiteral("EditPersonSheetPane"), base);
        registerPlainPaneNib(QStringLiteral("VirtualGlobeEditStandInPane"));
    }

    void SetUp() override
    {
        // The base's set-up has to come first, as the controller is used straight after it. The
        // settings are cleared last, so that a value left behind by an interrupted run cannot
        // override the defaults the tests count on, such as the time frame being off.
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        forgetSettings();
    }

    void TearDown() override
    {
        // Clearing after the base's tear-down also removes settings written while that runs.
        TreeDocumentFixture::TearDown();
        forgetSettings();
    }

    static void forgetSettings()
    {
        // A setting is stored under the pane's name, an underscore and its key, so showStars is
        // found at PaneName + "_showStars". Removing the stored value brings the class default
        // back into force.
        for (const QString& key : kSettingKeys)
            Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(VirtualGlobePane::PaneName + QLatin1Char('_') + key);
    }

    // Anna born 1900 in Berlin and dead 1990 in Rome; Ben born 1200 in Rome.
    // With acrossTheDateLine, Anna's places lie at 170° and Ben's at −160°.
    MyDocument* openGlobeTree(const QString& name, bool acrossTheDateLine = false)
    {
        // A tree that does not open gives null, with anna and ben left as they were; the tests
        // assert the document before they use it.
        MyDocument* document = openTree(name, {QStringLiteral("Anna"), QStringLiteral("Ben")});
        if (!document) return nullptr;
        Platform::ManagedObjectContext* context = document->managedObjectContext();
        // Takes the longitude before the latitude, so Berlin is written 13.4, 52.5. The name goes
        // in by key, and the coordinate is an object of its own made by the place.
        const auto place = [&](const char* name, double longitude, double latitude) {
            Platform::Ref<Place> made(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
            made->setValueForKey(QString::fromLatin1(name), QStringLiteral("place"));
            Platform::Ref<Coordinate> coordinate = made->createCoordinate();
            coordinate->setLatitude(latitude);
            coordinate->setLongitude(longitude);
            return made;
        };
        // Makes the event by entity name, so no event class is needed here. Type 0 is a birth and
        // 3 a death; the person and the place are relationships and go through setObjectForKey,
        // unlike the plain values.
        const auto event = [&](Person* person, qint64 type, const char* date, Place* at) {
            Platform::ManagedObjectRef made = context->insertNewObject(QStringLiteral("PersonEvent"));
            made->setValueForKey(type, QStringLiteral("type"));
            made->setValueForKey(QString::fromLatin1(date), QStringLiteral("date"));
            made->setObjectForKey(person, QStringLiteral("person"));
            made->setObjectForKey(at, QStringLiteral("assignedPlace"));
        };
        // The variable names fit the default tree. Across the date line the first holds Fiji at
        // 170°, −17° and the second Samoa at −160°, −13°, and Anna's death moves to Tonga at 170°,
        // −21°, so that both persons together span 30° of longitude and 8° of latitude.
        Platform::Ref<Place> berlin = acrossTheDateLine ? place("Fiji", 170, -17) : place("Berlin", 13.4, 52.5);
        Platform::Ref<Place> rome = acrossTheDateLine ? place("Samoa", -160, -13) : place("Rome", 12.5, 41.9);
        Platform::Ref<Place> tonga = place("Tonga", 170, -21);
        // Looked up by first name after openTree() has made them; a name that is not found leaves
        // null, which the tests that use the persons check for.
        anna = personNamed(document, QStringLiteral("Anna"));
        ben = personNamed(document, QStringLiteral("Ben"));
        event(anna, 0, "1900", berlin.get());
        event(anna, 3, "1990", acrossTheDateLine ? tonga.get() : rome.get());
        event(ben, 0, "1200", rome.get());
        // Settles the inserted objects and their relationships before a pane reads the context.
        context->processPendingChanges();
        return document;
    }

    static Person* personNamed(MyDocument* document, const QString& firstName)
    {
        // Returns the first match, or null if there is none. The pointer is borrowed: the object
        // belongs to the document's context, not to the caller.
        for (const auto& object : document->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))))
            if (auto* person = dynamic_cast<Person*>(object.get()); person && person->firstName() == firstName) return person;
        return nullptr;
    }

    VirtualGlobePane* pushPane(MyDocument* document)
    {
        // The description names the pane to open and carries the context it works on; the path
        // container makes the pane controller from it.
        FunctionPaneDescriptionRef description =
            FunctionPaneDescription::create(VirtualGlobePane::PaneName, document->managedObjectContext());
        document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        // The pane asks for a loading screen before it opens, so time has to pass before the
        // path's current controller is this pane. If another kind of pane is current, the cast
        // gives null and the caller's assertion stops the test.
        Testing::advance(0.5);
        return qobject_cast<VirtualGlobePane*>(document->pathPaneContainerController()->currentPaneController());
    }

    // Borrowed from the document's context, and null until openGlobeTree() has run.
    Person* anna = nullptr;
    Person* ben = nullptr;
};

// Asks the classes themselves, without a document or an open pane, for the values that hold while
// nothing is stored.
TEST_F(VirtualGlobePaneTest, SettingsDefaultAsTheGlobeExpects)
{
    // The upper end of the time frame moves with the calendar: in a run during 2030 it is "2031".
    // Both years are kept as text, not as numbers.
    const QString nextYear = QString::number(QDate::currentDate().year() + 1);
    const std::pair<const char*, QVariant> defaults[] = {
        {"showLights", false},
        {"showStars", true},
        {"showConnectionLines", 1},
        {"animateConnectionLines", true},
        {"mapLanguage", 0},
        {"minYearString", QStringLiteral("1500")},
        {"maxYearString", nextYear},
        {"onlyShowEventsInTimeFrame", false},
        {"openFunctionPaneNames", QStringList{"VirtualGlobePane_MainView", "VirtualGlobePane_PersonSelection"}},
        {"availableFunctionPaneNames", QStringList{"VirtualGlobePane_MainView", "VirtualGlobePane_PersonSelection"}},
        {"VirtualGlobePane_MainView_layoutGridPath", QStringLiteral("L;0.99;V")},
        {"VirtualGlobePane_PersonSelection_layoutGridPath", QStringLiteral("R")},
    };
    for (const auto& [key, value] : defaults) {
        SCOPED_TRACE(key);
        EXPECT_EQ(VirtualGlobePane::classDefaultValueForKey(QLatin1String(key)), value);
    }
    // The expected sizes go through stringFromSize(), so the test does not depend on how a size is
    // written. The list may only vary between 250 and 300 in width, while the globe may go from 20
    // to 10000.
    EXPECT_EQ(VirtualGlobePane_PersonSelection::classDefaultValueForKey(QStringLiteral("minFrameSize")),
              SubViewFrameSizes::stringFromSize(QSizeF(250, 300)));
    EXPECT_EQ(VirtualGlobePane_PersonSelection::classDefaultValueForKey(QStringLiteral("maxFrameSize")),
              SubViewFrameSizes::stringFromSize(QSizeF(300, 5000)));
    EXPECT_EQ(VirtualGlobePane_MainView::classDefaultValueForKey(QStringLiteral("minFrameSize")),
              SubViewFrameSizes::stringFromSize(QSizeF(20, 20)));
    EXPECT_EQ(VirtualGlobePane_MainView::classDefaultValueForKey(QStringLiteral("maxFrameSize")),
              SubViewFrameSizes::stringFromSize(QSizeF(10000, 10000)));
    EXPECT_TRUE(VirtualGlobePane::displayLoadingScreenPriorToOpen());
    EXPECT_FALSE(VirtualGlobePane::supportsLayerBackedView());
    EXPECT_EQ(VirtualGlobePane::displayNameWithDescription(nullptr), QStringLiteral("Virtual Globe"));
}

// Follows the pane from its opening state through the zoom buttons' actions to a change of the
// time frame.
TEST_F(VirtualGlobePaneTest, OpensWithTheGlobeTheListAndTheZoomButtons)
{
    MyDocument* document = openGlobeTree(QStringLiteral("GlobeOpen"));
    ASSERT_TRUE(document && anna && ben);
    VirtualGlobePane* pane = pushPane(document);
    ASSERT_NE(pane, nullptr);
    VirtualGlobePane_MainView* main = pane->mainView();
    VirtualGlobePane_PersonSelection* list = pane->personSelection();
    ASSERT_TRUE(main && list);
    ASSERT_NE(main->openGLView(), nullptr);
    EXPECT_EQ(main->openGLView()->mainView(), main);
    // Both sub views must refer to one and the same globe, because the list turns it and hands it
    // the chosen persons.
    EXPECT_EQ(list->openGLView(), main->openGLView());
    // The globe reads the pane's settings through the main view.
    EXPECT_EQ(main->openGLView()->functionPaneSettingForKey(QStringLiteral("showStars")), QVariant(true));
    ASSERT_NE(list->personOutlineView(), nullptr);
    // Three rows are the all-persons row, Anna and Ben, all still closed. Row 0 is selected from
    // the start, and it hands both persons to the globe, hence the two dictionaries below.
    EXPECT_EQ(list->personOutlineView()->numberOfRows(), 3);
    EXPECT_EQ(list->personOutlineView()->selectedRowIndexes(), QList<int>{0});
    ASSERT_TRUE(list->givenPersonDicts());
    EXPECT_EQ(list->givenPersonDicts()->size(), 2u);
    ASSERT_NE(pane->zoomInButton(), nullptr);
    ASSERT_NE(pane->zoomOutButton(), nullptr);
    EXPECT_EQ(pane->zoomInButton()->toolTip(), QStringLiteral("Zooms into the globe"));

    // Zooming goes to the globe: towards twice or half the present scale.
    const float scale = main->openGLView()->scale();
    // scaleT() is the scale the camera is heading for, scale() the one it has now, so the target
    // can be checked without waiting for the animation.
    pane->zoomIn();
    EXPECT_FLOAT_EQ(main->openGLView()->camera().scaleT(), scale * 2);
    // No time has passed since zooming in, so the present scale is still the first one and zooming
    // out aims at half of that. Working from the target instead would give scale * 2 * 0.5, the
    // first scale again.
    pane->zoomOut();
    EXPECT_FLOAT_EQ(main->openGLView()->camera().scaleT(), scale * 0.5f);

    // The time frame rebuilds the list: Ben's one event of 1200 leaves it.
    pane->setValueForKey(true, QStringLiteral("onlyShowEventsInTimeFrame"));
    // The outline counts the all-persons row and personDicts() does not: with Ben gone there are
    // two rows but one dictionary.
    EXPECT_EQ(list->personOutlineView()->numberOfRows(), 2);
    EXPECT_EQ(list->personDicts().size(), 1);
    // Switching the frame off must bring Ben back, which shows that the list is built anew from
    // the tree rather than cut down for good.
    pane->setValueForKey(false, QStringLiteral("onlyShowEventsInTimeFrame"));
    EXPECT_EQ(list->personDicts().size(), 2);
}

// Sends double clicks to three kinds of row; only a person's row may add a pane to the path.
TEST_F(VirtualGlobePaneTest, DoubleClickingAPersonRowOpensItsEditPane)
{
    MyDocument* document = openGlobeTree(QStringLiteral("GlobeEdit"));
    ASSERT_TRUE(document && anna);
    VirtualGlobePane* pane = pushPane(document);
    ASSERT_NE(pane, nullptr);
    VirtualGlobePane_PersonSelection* list = pane->personSelection();
    ASSERT_TRUE(list && list->personOutlineView());
    Platform::OutlineView* outline = list->personOutlineView();
    PathPaneContainerController* path = document->pathPaneContainerController();
    // The globe's own description is already among these, so the test compares with this count
    // instead of with zero.
    const int shownBefore = path->functionPaneDescriptionContainer()->functionPaneDescriptions().size();

    // The all-persons row and an event: nothing (the row does not open to
    // every event of the tree either).
    doubleClickRow(outline, 0);
    EXPECT_FALSE(outline->isItemExpanded(outline->itemAtRow(0)));
    // With Anna open the rows are 0 all persons, 1 Anna, 2 and 3 her events, 4 Ben, so row 2 is an
    // event.
    outline->expandItem(Platform::toVariant(list->personDicts().first()));
    doubleClickRow(outline, 2);
    // Gives a pane opened by mistake the time to show up before the count is compared.
    Testing::advance(0.5);
    EXPECT_EQ(path->functionPaneDescriptionContainer()->functionPaneDescriptions().size(), shownBefore);
    EXPECT_EQ(path->currentPaneController(), pane);

    // Anna's row: her edit pane.
    doubleClickRow(outline, outline->rowForItem(Platform::toVariant(list->personDicts().first())));
    Testing::advance(0.5);
    const auto& shown = path->functionPaneDescriptionContainer()->functionPaneDescriptions();
    ASSERT_FALSE(shown.isEmpty());
    // The new pane is the last of the path. The person travels in its attributes under
    // personObject, and must be the tree's own object, not merely one with the same name.
    EXPECT_EQ(shown.last()->functionPaneName(), QStringLiteral("EditPersonSheetPane"));
    EXPECT_EQ(Platform::objectFromVariant<Person>(shown.last()->localFunctionPaneAttributes().value(QStringLiteral("personObject"))),
              anna);
}

// The camera's rotation and scale are kept in the pane's description, where they can be read after
// the globe view has gone.
TEST_F(VirtualGlobePaneTest, LeavingThePaneStoresTheCameraInItsDescription)
{
    MyDocument* document = openGlobeTree(QStringLiteral("GlobeCamera"));
    ASSERT_TRUE(document);
    VirtualGlobePane* pane = pushPane(document);
    ASSERT_NE(pane, nullptr);
    // Holds its own reference, so the description can still be read after the removal call.
    FunctionPaneDescriptionRef description(pane->functionPaneDescription());
    OSMOpenGLView* view = pane->mainView()->openGLView();
    ASSERT_NE(view, nullptr);
    // Read before the removal, so that the stored values are compared with the camera as it was
    // when the pane was left.
    const float xRot = view->xRot(), yRot = view->yRot(), scale = view->scale();
    // Called directly as the notice that the sub view is about to go; the pane itself is not taken
    // off the path.
    pane->mainView()->subViewWillBeRemoved();
    const QVariantMap stored = description->localFunctionPaneAttributes();
    EXPECT_FLOAT_EQ(stored.value(QStringLiteral("rotationX")).toFloat(), xRot);
    EXPECT_FLOAT_EQ(stored.value(QStringLiteral("rotationY")).toFloat(), yRot);
    EXPECT_FLOAT_EQ(stored.value(QStringLiteral("scale")).toFloat(), scale);
    EXPECT_EQ(pane->mainView()->localFunctionPaneAttributes().value(QStringLiteral("scale")).toFloat(), scale);
}

// The options popover offers every setting of the pane under a label of its
// table; a change there reaches the setting and the list.
TEST_F(VirtualGlobePaneTest, TheOptionsPopoverOffersEverySettingAndRebuildsOnTheTimeFrame)
{
    MyDocument* document = openGlobeTree(QStringLiteral("GlobeOptions"));
    ASSERT_TRUE(document);
    VirtualGlobePane* pane = pushPane(document);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->optionsNibName(), QStringLiteral("VirtualGlobeOptionsPresenter.nib"));
    // Builds the popover's content from the pane's own controller and nib name, without showing a
    // popover.
    OptionsPresenter presenter(pane->optionsController(), pane->optionsNibName());
    Platform::View* view = presenter.optionsView();
    ASSERT_NE(view, nullptr);

    struct Row {
        const char* key;
        const char* label;
        int choices; // 0: a check box, -1: a number
    };
    // The order is that of the controls in the nib: row i has its label at child 2 * i and its
    // control at 2 * i + 1. The click further down also counts on the time frame's switch being
    // row 5.
    const Row rows[] = {
        {"showLights", "_VirtualGlobePane_Options_ShowLights", 0},
        {"showStars", "_VirtualGlobePane_Options_ShowStars", 0},
        {"showConnectionLines", "_VirtualGlobePane_Options_ShowConnectionLines", 3},
        {"animateConnectionLines", "_VirtualGlobePane_Options_AnimateConnectionLines", 0},
        {"mapLanguage", "_VirtualGlobePane_Options_MapLanguage", 2},
        {"onlyShowEventsInTimeFrame", "_VirtualGlobePane_Options_OnlyShowEventsInTimeFrame", 0},
        {"minYearString", "_VirtualGlobePane_Options_MinYear", -1},
        {"maxYearString", "_VirtualGlobePane_Options_MaxYear", -1},
    };
    // Keeps just the widgets, since the view's children may include other objects that would shift
    // the pairs. Eight rows give 16 widgets.
    QList<QWidget*> widgets;
    for (QObject* child : view->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) widgets << widget;
    ASSERT_EQ(widgets.size(), 2 * int(std::size(rows)));
    QSet<QString> keys;
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.key);
        keys.insert(QLatin1String(row.key));
        auto* label = qobject_cast<QLabel*>(widgets[2 * i]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), Platform::localizedString(QLatin1String(row.label), VirtualGlobePane::StringsTable));
        EXPECT_NE(label->text(), QLatin1String(row.label)) << "the table has the text";
        // The whole label shows, left of its control, within the popover.
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_LE(label->geometry().right(), widgets[2 * i + 1]->geometry().left());
        EXPECT_LE(widgets[2 * i + 1]->geometry().right(), int(view->frame().width()));
        if (row.choices > 0) {
            auto* popup = qobject_cast<Platform::PopUpButton*>(widgets[2 * i + 1]);
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->numberOfItems(), row.choices);
            // The setting's value is itself the index of the menu item: showConnectionLines is 1
            // by default, so the second of its three items is selected. Reordering a menu would
            // change what stored values mean.
            EXPECT_EQ(popup->indexOfSelectedItem(), pane->valueForKey(QLatin1String(row.key)).toLongLong());
        } else if (row.choices == 0) {
            auto* check = qobject_cast<Platform::Button*>(widgets[2 * i + 1]);
            ASSERT_NE(check, nullptr);
            // The state is compared as a number, 1 for on and 0 for off, so showStars starts at 1
            // and showLights at 0.
            EXPECT_EQ(check->state(), int(pane->valueForKey(QLatin1String(row.key)).toBool()));
        }
    }
    // A key listed twice would make the set smaller, so equal sizes together with the containment
    // check mean that the rows and kSettingKeys name the same settings.
    EXPECT_EQ(keys.size(), kSettingKeys.size());
    for (const QString& key : kSettingKeys) EXPECT_TRUE(keys.contains(key)) << key.toStdString();

    // The time frame's switch in the popover: the setting, then the list (Ben's
    // one event of 1200 leaves it).
    VirtualGlobePane_PersonSelection* list = pane->personSelection();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->personDicts().size(), 2);
    // Child 2 * 5 + 1 = 11 is the control of row 5, onlyShowEventsInTimeFrame. The loop above has
    // already asserted that it is a button, so the cast cannot give null here.
    qobject_cast<Platform::Button*>(widgets[2 * 5 + 1])->performClick();
    Testing::advance(0.1);
    // Read from the user defaults under the full key rather than through the pane, to show that
    // the click reached the stored setting.
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults()
                    ->objectForKey(VirtualGlobePane::PaneName + QStringLiteral("_onlyShowEventsInTimeFrame"))
                    .toBool());
    EXPECT_EQ(list->personDicts().size(), 1);
    // After the rebuild the all-persons row is selected, as it is when the pane opens.
    EXPECT_EQ(list->personOutlineView()->selectedRowIndexes(), QList<int>{0});
}

// Choosing turns the globe: one event to its place, two persons to the middle
// of their events, across the 180° meridian when that is the short way.
TEST_F(VirtualGlobePaneTest, ChoosingAnEventOrPersonsTurnsTheGlobe)
{
    MyDocument* document = openGlobeTree(QStringLiteral("GlobeTurn"), true);
    ASSERT_TRUE(document);
    VirtualGlobePane* pane = pushPane(document);
    ASSERT_NE(pane, nullptr);
    VirtualGlobePane_PersonSelection* list = pane->personSelection();
    OSMOpenGLView* view = pane->mainView()->openGLView();
    ASSERT_TRUE(list && view && list->personOutlineView());
    Platform::OutlineView* outline = list->personOutlineView();
    // The two raw pointers below are borrowed from the list and hold only as long as it keeps
    // these dictionaries, so the test changes no setting that would rebuild them.
    ASSERT_EQ(list->personDicts().size(), 2);
    VirtualGlobePersonDict* annaRow = list->personDicts()[0].get();
    VirtualGlobePersonDict* benRow = list->personDicts()[1].get();

    // Ben's birth at −160°, −13°: the camera turns to it (the rotation is the
    // place's longitude and latitude turned under the viewer).
    outline->expandItem(Platform::toVariant(benRow));
    // Ben has to be expanded first, as an event has no row while its person is closed. The false
    // replaces the selection instead of adding to it.
    outline->selectRowIndexes({outline->rowForItem(Platform::toVariant(benRow->eventObjects.first()))}, false);
    // These are the camera's target angles, so nothing has to be waited for. They are the place's
    // coordinates with the sign turned: −160° becomes 160 and −13° becomes 13.
    EXPECT_NEAR(view->camera().xRotT(), 160, 1e-3);
    EXPECT_NEAR(view->camera().yRotT(), 13, 1e-3);
    // The globe's pins show Ben's events with his birth selected.
    ASSERT_NE(view->pinController(), nullptr);
    // Compares the pointers: the pins must hold the very list that was handed out, not an equal
    // copy. Choosing one event hands over its person alone, hence the size of 1.
    EXPECT_EQ(view->pinController()->personDicts(), list->givenPersonDicts());
    ASSERT_EQ(view->pinController()->personDicts()->size(), 1u);
    EXPECT_EQ(view->pinController()->selectedEventObject().get(), benRow->eventObjects.first()->eventObject.get());

    // Both persons: events at 170° and −160° centre on −175°, latitude between −21° and −13°.
    outline->collapseItem(Platform::toVariant(benRow));
    outline->selectRowIndexes({outline->rowForItem(Platform::toVariant(annaRow)), outline->rowForItem(Platform::toVariant(benRow))},
                              false);
    ASSERT_TRUE(list->givenPersonDicts());
    EXPECT_EQ(list->givenPersonDicts()->size(), 2u);
    // Going east, 170° to −160° is 170° to 200°, with its middle at 185°, that is −175°, so the
    // rotation is 175. A plain average of 170 and −160 would be 5°, on the far side of the globe.
    // The latitudes −21° to −13° have their middle at −17°.
    EXPECT_NEAR(view->camera().xRotT(), 175, 1e-3);
    EXPECT_NEAR(view->camera().yRotT(), 17, 1e-3);
    EXPECT_EQ(view->pinController()->personDicts(), list->givenPersonDicts());
    // With persons chosen there is no single event to mark, so the one selected before has to be
    // cleared.
    EXPECT_FALSE(view->pinController()->selectedEventObject());
}

// The globe closed and opened again in the pane (its layout's menu) is a new
// view: it shows what the list has chosen, and follows its next choice.
TEST_F(VirtualGlobePaneTest, AGlobeOpenedAgainShowsTheListsChoice)
{
    MyDocument* document = openGlobeTree(QStringLiteral("GlobeReopen"), true);
    ASSERT_TRUE(document);
    VirtualGlobePane* pane = pushPane(document);
    ASSERT_NE(pane, nullptr);
    VirtualGlobePane_PersonSelection* list = pane->personSelection();
    ASSERT_TRUE(list && list->personOutlineView());
    Platform::OutlineView* outline = list->personOutlineView();
    outline->selectRowIndexes({outline->rowForItem(Platform::toVariant(list->personDicts()[1]))}, false);
    // Keeps the handed-out list itself, so that the new globe can be checked for holding the same
    // object.
    const std::shared_ptr<const OSMPersonDicts> chosen = list->givenPersonDicts();
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 1u);

    auto* container = qobject_cast<FunctionPaneContainerView*>(pane->contentView());
    ASSERT_NE(container, nullptr);
    container->closeFunctionPaneWithName(VirtualGlobePane_MainView::SubViewName);
    Testing::advance(0.2);
    // The pane drops its main view on closing, so the view and its globe have to be fetched again
    // after the reopening; pointers from before must not be used.
    EXPECT_EQ(pane->mainView(), nullptr);
    container->openFunctionPaneWithName(VirtualGlobePane_MainView::SubViewName, false);
    Testing::advance(0.2);
    ASSERT_TRUE(pane->mainView());
    OSMOpenGLView* view = pane->mainView()->openGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pinController()->personDicts(), chosen);

    // Back to the all-persons row: the new globe must follow a later choice too, not just take
    // over the one it found when it opened.
    outline->selectRowIndexes({0}, false);
    EXPECT_EQ(view->pinController()->personDicts(), list->givenPersonDicts());
    EXPECT_EQ(list->givenPersonDicts()->size(), 2u);
}

// A click on a hovered pin selects the pin's event in the person list, through
// the pane's container.
TEST_F(VirtualGlobePaneTest, ClickingAPinSelectsItsEventInTheList)
{
    MyDocument* document = openGlobeTree(QStringLiteral("GlobeClick"));
    ASSERT_TRUE(document);
    VirtualGlobePane* pane = pushPane(document);
    ASSERT_NE(pane, nullptr);
    VirtualGlobePane_PersonSelection* list = pane->personSelection();
    OSMOpenGLView* view = pane->mainView()->openGLView();
    ASSERT_TRUE(list && view && list->personOutlineView());
    Platform::OutlineView* outline = list->personOutlineView();
    ASSERT_TRUE(list->givenPersonDicts());
    ASSERT_EQ(list->givenPersonDicts()->size(), 2u) << "all persons' pins";

    OSMPin* benBirth = nullptr;
    // Ben has a single event, so the one pin that belongs to him is his birth. The pointer is
    // borrowed from the pin controller.
    for (const auto& pin : view->pinController()->pins())
        if (pin->relatedPersonObject()->modelObject() == ben) benBirth = pin.get();
    ASSERT_NE(benBirth, nullptr);
    // A reference of its own, because choosing the event hands the pins a new list, and the event
    // has to be compared after that.
    const OSMCoreDataObjectRef event = benBirth->relatedEventObject();
    auto* window = qobject_cast<Platform::Window*>(view->QWidget::window());
    ASSERT_NE(window, nullptr);
    // The middle of the view in the window's coordinates, which a null target view stands for. The
    // point does not decide which pin is hit; setPinUnderMouse() does that below.
    const QPointF inWindow = view->convertPointToView(QPointF(view->bounds().width() / 2, view->bounds().height() / 2), nullptr);
    const auto mouse = [&](Platform::EventType type, double time) {
        return Platform::Event::mouseEvent(type, inWindow, 0, time, window, 1);
    };
    // The event of the selected row, or null if the selection is not exactly one row or that row
    // is not an event. At the start the all-persons row is selected, so it gives null.
    const auto selectedEvent = [&]() -> const OSMCoreDataObject* {
        const QList<int> rows = outline->selectedRowIndexes();
        if (rows.size() != 1) return nullptr;
        auto* item = Platform::objectFromVariant<VirtualGlobeEventItem>(outline->itemAtRow(rows.first()));
        return item ? item->eventObject.get() : nullptr;
    };
    ASSERT_EQ(selectedEvent(), nullptr);

    // Sets the hovered pin by hand in place of a mouse move over it. Press and release then come
    // at one point, 0.05 apart in time, so they make a click and not a drag.
    view->setPinUnderMouse(benBirth);
    view->mouseDown(mouse(Platform::EventType::LeftMouseDown, 50));
    view->mouseUp(mouse(Platform::EventType::LeftMouseUp, 50.05));
    // Compares handles, not the stored events behind them. The all-persons events and the persons'
    // own rows have separate handles, so a row for the same event under the other parent would not
    // match.
    EXPECT_EQ(selectedEvent(), event.get());
    EXPECT_EQ(view->pinController()->selectedEventObject().get(), event.get());
    // ...and the globe turns to it (the release's stop of the animations
    // comes first).
    EXPECT_TRUE(view->camera().animatingXRot() || view->camera().animatingYRot());
}
