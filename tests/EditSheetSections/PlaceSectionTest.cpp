/*
 * Runs the place section alone in an edit sheet window and drives it against an event created for
 * a new person. SetUp prepares the sheet and the event; a test then calls show() to build the
 * section, works its combo boxes, buttons and handlers, and reads the outcome from the event, the
 * assigned place or the edit requests gathered by the pane. Floating widgets are fetched through
 * the topmost widget that BaseFloatingWidget reports, so a widget has to be opened before it is
 * asked for. The commit handlers are called directly with the open widget, in place of the user's
 * confirmation.
 */
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/CoordinateWidgets.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_PlaceContentView.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"

namespace PlaceSectionTestFile {

using Section = SharedEditSheetContentSubView_PlaceContentView;
// Given to the pane as the sheet's section list and to show() as the lookup name, so both sides
// use the same string.
const QString sectionClass = QStringLiteral("SharedEditSheetContentSubView_PlaceContentView");

using SectionTestSupport::SheetInWindow;

class PlaceSectionTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The person and the event are inserted into the inherited context, so the base fixture is
        // set up before anything else.
        TreeFixture::SetUp();
        // The pane hands the sheet class names and not objects, so the classes are registered
        // before a page is built from those names.
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        home = std::make_unique<SheetInWindow>(&pane, QSizeF(800, 500));
        BaseObjectRef person(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
        event = PersonDates::createNewPersonEvent(person.get());
    }

    void TearDown() override
    {
        // Taken down from the outside in: the open widget, the window with the sheet, the event
        // reference, and last the context that holds the objects the others refer to.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        home.reset();
        event = nullptr;
        context.reset();
    }

    // Inserts a place without assigning it to the event, so a test decides when and by which path
    // the assignment happens.
    Platform::Ref<Place> place(const QString& name)
    {
        Platform::Ref<Place> made(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        made->setPlace(name);
        return made;
    }

    // Rebuilds the page and waits out the rebuild delay, so an assignment made before the call is
    // already there when the section is built.
    Section* show() { return home->show<Section>(event.get(), sectionClass); }
    static void settle() { Testing::advance(0.05); }

    // Opens the lookup from the section and answers it with results (the best,
    // the first, selected); none leaves nothing selected.
    static CoordinatesSelectionWidget* lookUp(Section* section, const QVariantList& results, bool takeNames)
    {
        section->lookupCoordinate(section->lookupCoordinateButton());
        // The section does not hand the widget back, so it is taken from the top; the cast gives
        // null when a widget of another kind is there.
        auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
        // An EXPECT, because gtest's ASSERT macros need a function returning void; the null result
        // lets the caller stop instead.
        EXPECT_NE(lookup, nullptr);
        if (!lookup) return nullptr;
        lookup->foundCoordinates(results, QString(), QString(), false);
        // Ticked only on request; otherwise the box keeps its initial state, on which the check
        // that names are kept depends.
        if (takeNames) lookup->shouldAlsoAssignPlaceNameComponentsCheckBox()->setState(1);
        return lookup;
    }

    // Declared before home: members are destroyed in reverse order, so the pane outlives the sheet
    // that has it as delegate.
    SectionTestSupport::SectionPane pane{{sectionClass}};
    std::unique_ptr<SheetInWindow> home;
    EventRef event;
};

// Each combo box writes its key of the event at every keystroke.
TEST_F(PlaceSectionTest, ComboBoxesWriteTheEventsKeysAsTheUserTypes)
{
    Section* section = show();
    ASSERT_NE(section, nullptr);
    // Key and box come from the same row number, so text that lands under another row's key fails
    // the check.
    for (qint64 row = 0; row < 4; ++row) {
        const QString key = Section::keyOfRow(row);
        SCOPED_TRACE(key.toStdString());
        LightBorderedAutoCompletitionComboBox* box = section->comboBoxAtRow(row);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->lineEdit(), nullptr);
        box->lineEdit()->setFocus();
        Testing::typeText(box->lineEdit(), QStringLiteral("Os"));
        // Neither Return nor a change of focus comes after the typing, so the value was written by
        // the keystrokes alone.
        EXPECT_EQ(event->valueForKey(key).toString(), QStringLiteral("Os")) << "before Return";
    }
    // The row after the last one has no key; a null and an empty QString compare equal here.
    EXPECT_EQ(Section::keyOfRow(4), QString());
}

// The coordinates show only with an assigned place, and the edit and lookup
// buttons work only then; picking a place assigns it and edit opens it.
TEST_F(PlaceSectionTest, TheAssignedPlaceShowsItsCoordinatesAndOpens)
{
    Section* section = show();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->latitudeControlView()->isHidden());
    EXPECT_TRUE(section->longitudeLabel()->isHidden());
    EXPECT_FALSE(section->editPlaceButton()->isEnabled());
    EXPECT_FALSE(section->lookupCoordinateButton()->isEnabled());
    // Called past the disabled button, so the method itself has to cope with an event that has no
    // place.
    section->editPlace(nullptr);
    EXPECT_TRUE(pane.editRequests.isEmpty()) << "no place to open";

    const Platform::Ref<Place> oslo = place(QStringLiteral("Oslo"));
    section->selectExistingPlace(section->editPlaceButton());
    auto* picker = qobject_cast<PlaceSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->arrayController(), nullptr);
    ASSERT_TRUE(picker->arrayController()->setSelectedObjects({Platform::toVariant(oslo)}));
    section->placeWidgetDidCommit(picker);
    // The addresses are compared, so a second place with the same name would not do. The event has
    // the place at once; the controls are looked at after settle().
    EXPECT_EQ(event->assignedPlace().get(), oslo.get());
    settle();
    EXPECT_FALSE(section->latitudeControlView()->isHidden());
    EXPECT_FALSE(section->longitudeLabel()->isHidden());
    EXPECT_EQ(section->latitudeControlView()->place(), oslo.get());
    EXPECT_EQ(section->longitudeControlView()->place(), oslo.get());
    EXPECT_TRUE(section->editPlaceButton()->isEnabled());
    EXPECT_TRUE(section->lookupCoordinateButton()->isEnabled());
    section->editPlace(section->editPlaceButton());
    // Asserted because first() must not be called on an empty list.
    ASSERT_EQ(pane.editRequests.size(), 1);
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.first(), Platform::toVariant(oslo)));
}

// A looked-up coordinate is stored whenever a result was selected, also on
// the equator or the prime meridian; a lookup without a result stores nothing.
TEST_F(PlaceSectionTest, LookedUpCoordinatesAreStoredWheneverAResultWasChosen)
{
    struct Case {
        const char* what;
        QVariantList results;
        bool stored;
        double latitude;
        double longitude;
    };
    // The result carries a name of its own, "Found", so a stored coordinate can be told apart from
    // a name taken over by mistake.
    const auto result = [](double latitude, double longitude) {
        return QVariantMap{{FindCoordinatesKeys::place, QStringLiteral("Found")}, {FindCoordinatesKeys::latitude, latitude},
                           {FindCoordinatesKeys::longitude, longitude}};
    };
    // The zeros matter: result(51.48, 0) has longitude 0 and still has to be stored, and result(0,
    // 0) is a real point too. What decides is whether a result was selected, so the empty list is
    // the one case without a coordinate.
    const QList<Case> cases{
        {"a result", {result(59.91, 10.75)}, true, 59.91, 10.75},
        {"on the prime meridian", {result(51.48, 0)}, true, 51.48, 0},
        {"on the equator", {result(0, 32.5)}, true, 0, 32.5},
        {"where both meet", {result(0, 0)}, true, 0, 0},
        {"no result", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new place for every case, so a coordinate left by the case before cannot satisfy this
        // one.
        const Platform::Ref<Place> assigned = place(QStringLiteral("Somewhere"));
        event->setAssignedPlace(assigned.get());
        Section* section = show();
        ASSERT_NE(section, nullptr);
        CoordinatesSelectionWidget* lookup = lookUp(section, c.results, false);
        ASSERT_NE(lookup, nullptr);
        section->coordinatesWidgetDidCommit(lookup);
        BaseFloatingWidget::closeCurrentTopmostWidget();
        const Platform::Ref<Coordinate> coordinate = assigned->coordinate();
        // Asserted so that a missing coordinate is not dereferenced below; where none is expected,
        // the loop moves on.
        ASSERT_EQ(bool(coordinate), c.stored);
        if (!coordinate) continue;
        EXPECT_DOUBLE_EQ(coordinate->latitude(), c.latitude);
        EXPECT_DOUBLE_EQ(coordinate->longitude(), c.longitude);
        EXPECT_EQ(assigned->place(), QStringLiteral("Somewhere")) << "names kept unless asked";
    }
}

// Asked to, the lookup's names replace the place's.
TEST_F(PlaceSectionTest, ALookupCanAlsoTakeOverTheNames)
{
    // The old name differs from the "Oslo" of the result, so the later check proves a replacement.
    const Platform::Ref<Place> assigned = place(QStringLiteral("Kristiania"));
    event->setAssignedPlace(assigned.get());
    Section* section = show();
    ASSERT_NE(section, nullptr);
    CoordinatesSelectionWidget* lookup = lookUp(
        section,
        {QVariantMap{{FindCoordinatesKeys::place, QStringLiteral("Oslo")}, {FindCoordinatesKeys::county, QStringLiteral("Oslo")},
                     {FindCoordinatesKeys::state, QStringLiteral("Oslo fylke")},
                     {FindCoordinatesKeys::country, QStringLiteral("Norway")}, {FindCoordinatesKeys::latitude, 59.91},
                     {FindCoordinatesKeys::longitude, 10.75}}},
        true);
    ASSERT_NE(lookup, nullptr);
    section->coordinatesWidgetDidCommit(lookup);
    EXPECT_EQ(assigned->place(), QStringLiteral("Oslo"));
    EXPECT_EQ(assigned->state(), QStringLiteral("Oslo fylke"));
    EXPECT_EQ(assigned->country(), QStringLiteral("Norway"));
    ASSERT_TRUE(assigned->coordinate());
}

} // namespace PlaceSectionTestFile
