/*
 * Drives the title, name, coordinate and events sections of the place sheet through a real
 * EditSheetView in a window, checking what they show and what they write into the tree. SetUp
 * prepares the window and one place; a test then calls show() to build the page and fetches its
 * sections by class name. Sections, lookup widget and tests share one managed object context, so a
 * change on one side can be read back on the other. Requests to open an owner end in the pane
 * delegate, which records them. Changes to the listed events need settle() before the list is
 * read, and sections are fetched anew after each show().
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/CoordinateWidgets.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_CoordinateContentView.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_EventsContentView.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_NameContentView.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_TitleContentView.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace PlaceSheetSectionsTestFile {

// Expected texts are looked up in this table by key instead of being written out, so the
// expectations do not depend on the wording of a translation.
const QString table = QStringLiteral("EditPlaceSheetPane");
// The sheet is told its sections by these names, and section() finds them again by the same
// strings. A name therefore has to match both the registered class and the type that section()
// casts to.
const QString titleClass = QStringLiteral("EditPlaceSheetPane_TitleContentView");
const QString nameClass = QStringLiteral("EditPlaceSheetPane_NameContentView");
const QString coordinateClass = QStringLiteral("EditPlaceSheetPane_CoordinateContentView");
const QString eventsClass = QStringLiteral("EditPlaceSheetPane_EventsContentView");

using Title = EditPlaceSheetPane_TitleContentView;
using Names = EditPlaceSheetPane_NameContentView;
using Coordinates = EditPlaceSheetPane_CoordinateContentView;
using Events = EditPlaceSheetPane_EventsContentView;

QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), table); }

// The Type and Date headers of the events list come from the shared table in OrvantaCore, not from
// the pane's own table, so they need a lookup of their own.
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// The place pane's part the sections need: their class names, no bars, and
// a record of the edit requests.
class PlacePane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override
    {
        return {titleClass, nameClass, coordinateClass, eventsClass};
    }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Not an override: Q_INVOKABLE makes it callable by name through Qt's meta-object system,
    // which needs the Q_OBJECT above and the moc include at the end. Requests are appended as they
    // arrive, so both their number and their order can be checked.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }

    // Grows until a test clears it. The tests compare its exact size, so it has to be emptied
    // between two phases of one test.
    QVariantList editRequests;
};

// A geocoder answer as the lookup lists it; empty parts are left out.
QVariantMap result(double latitude, double longitude, const QString& place = QString(), const QString& county = QString(),
                   const QString& state = QString(), const QString& country = QString())
{
    // Both positions are put in even when they are 0, so a point on the equator reaches the lookup
    // as a value and not as a missing key.
    QVariantMap found{{FindCoordinatesKeys::latitude, latitude}, {FindCoordinatesKeys::longitude, longitude}};
    const std::pair<QString, QString> parts[] = {{FindCoordinatesKeys::place, place},
                                                 {FindCoordinatesKeys::county, county},
                                                 {FindCoordinatesKeys::state, state},
                                                 {FindCoordinatesKeys::country, country}};
    // For example, a result with the place "Bergen kommune", the country "Noreg" and nothing else
    // gets four keys: latitude, longitude, place and country. The tests rely on a missing key
    // leaving that part of the place as it was.
    for (const auto& [key, value] : parts)
        if (!value.isEmpty()) found.insert(key, value);
    return found;
}

// Presses (and releases) the left button at point, in the view's bounds.
void pressAt(Platform::View* view, const QPointF& point)
{
    // Qt's mouse events carry widget coordinates while callers pass a point in the view's bounds,
    // so it is converted first and the global position is derived from the converted one.
    const QPointF at = view->widgetPointFromBounds(point);
    QMouseEvent down(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &down);
    // Qt reports the buttons held after the event: the press lists the left button as down, the
    // release lists none. sendEvent delivers before it returns, so events on the stack are enough.
    QMouseEvent up(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &up);
}

// Every test starts with an open sheet that shows no object yet, the place Bergen and an empty
// undo stack. Bergen has no county, so the checks on names and title also cover a part that is
// empty in the middle.
class PlaceSheetSectionsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        // The sheet gets its sections as class names, so the classes have to be registered before
        // show() has a page built from those names.
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        // Without animations the new page is in place once the rebuild delay has passed, which is
        // all the time that show() grants.
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        context->setUndoManager(&undo);
        window = std::make_unique<Platform::Window>(QSizeF(900, 700));
        sheet = new EditSheetView(QRectF(0, 0, 900, 700));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        sheet->setEditSheetViewDelegate(&pane);
        bergen = makePlace(QStringLiteral("Bergen"), QString(), QStringLiteral("Hordaland"), QStringLiteral("Norway"));
        // Processing the pending changes first lets the insertion of Bergen reach the undo manager
        // before its stack is emptied. The other way round it could turn up later as an undo step
        // of the test.
        context->processPendingChanges();
        undo.removeAllActions();
    }

    void TearDown() override
    {
        // A failed ASSERT in lookUpAndCommit returns before the lookup is closed, so a widget may
        // still be open here. It is closed while the window still exists.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Platform::Menu::setChooserForTesting({});
        // The order runs from the user to the used: first the window with its sections, then the
        // fixture's reference to the place, and last the context that both work on.
        window.reset();
        bergen = nullptr;
        // The undo manager is a member of this fixture. It is detached before the context is
        // released, so the context does not keep pointing to it while going away.
        context->setUndoManager(nullptr);
        context.reset();
    }

    // The new place is neither shown nor saved. A test that checks undo steps has to process the
    // pending changes and empty the undo stack afterwards, as SetUp does for Bergen.
    Platform::Ref<Place> makePlace(const QString& place, const QString& county, const QString& state, const QString& country)
    {
        Platform::Ref<Place> made(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        made->setPlace(place);
        made->setCounty(county);
        made->setState(state);
        made->setCountry(country);
        return made;
    }

    // Returned as a BaseObjectRef so that persons and families can be handed to eventAt() in the
    // same way.
    BaseObjectRef person(const QString& firstName)
    {
        BaseObjectRef made(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
        dynamic_cast<Person*>(made.get())->setFirstName(firstName);
        return made;
    }

    // An event of the owner (a person or a family) at the place.
    EventRef eventAt(const Platform::Ref<Place>& place, const BaseObjectRef& owner, const char* eventKey, const QString& date)
    {
        // The owner's entity name selects how the event is created. Only "Family" leads to a
        // family event; an owner of any other entity is treated as a person.
        const bool family = owner->entity()->name() == QStringLiteral("Family");
        EventRef event = family ? FamilyDates::createNewFamilyEvent(owner.get()) : PersonDates::createNewPersonEvent(owner.get());
        event->setEventKey(QString::fromLatin1(eventKey));
        event->setDate(date);
        // This link is what brings the event into the place's list. An event of the same owner at
        // another place stays out of it.
        event->setAssignedPlace(place.get());
        return event;
    }

    void show(const Platform::Ref<Place>& shown)
    {
        // A null reference is passed on as an empty QVariant, meaning no root object. The sheet
        // rebuilds after a delay, so time is advanced by that delay; read earlier, the sections
        // would still be those of the page before, or none.
        sheet->rebuildWithRootObject(shown ? Platform::toVariant(shown) : QVariant());
        Testing::advance(EditSheetView::rebuildDelay);
    }

    template <class T>
    T* section(const QString& className) const
    {
        // The page is asked for at each call, so the result belongs to the page shown now and
        // should not be kept across a show(). It is null without a page, without a section of that
        // name, or when the section has another type.
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<T*>(page->subViewWithClass(className)) : nullptr;
    }
    Title* titleSection() const { return section<Title>(titleClass); }
    Names* names() const { return section<Names>(nameClass); }
    Coordinates* coordinates() const { return section<Coordinates>(coordinateClass); }
    Events* events() const { return section<Events>(eventsClass); }

    // The watchers' call, 0.01 s after a change.
    static void settle() { Testing::advance(0.05); }

    qint64 coordinateCount() const
    {
        // Counts the coordinates of the whole context, not those of one place. A coordinate that
        // was replaced or unlinked but not deleted would therefore still be noticed.
        return context->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Coordinate")));
    }

    // Opens the lookup from the section and answers it with results (the
    // best, the first, selected; none leaves nothing selected), then commits.
    void lookUpAndCommit(const QVariantList& results, bool takeNames)
    {
        Coordinates* form = coordinates();
        // A failed ASSERT in a helper ends only the helper. The test is marked as failed, but the
        // caller goes on with its own checks.
        ASSERT_NE(form, nullptr);
        form->lookupCoordinate(form->lookupCoordinateButton());
        auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
        ASSERT_NE(lookup, nullptr);
        // The results are handed to the widget directly, so the commit works on known positions
        // and not on the answer of a search.
        lookup->foundCoordinates(results, QString(), QString(), false);
        lookup->shouldAlsoAssignPlaceNameComponentsCheckBox()->setState(takeNames ? 1 : 0);
        // If setting the box did not reach the widget's own answer, takeNames would have no effect
        // and the cases about names would prove nothing.
        ASSERT_EQ(lookup->shouldAlsoSetPlaceNameComponents(), takeNames);
        // The form reads the selection from the widget it is given, so the commit has to come
        // before the widget is closed.
        form->coordinatesWidgetDidCommit(lookup);
        BaseFloatingWidget::closeCurrentTopmostWidget();
    }

    Platform::MenuItem* rowMenuItem(const EventRef& event, const char* key, int* itemCount = nullptr) const
    {
        // Null can mean a missing row, a number of buttons other than one, a button of another
        // type or without a menu, or no item with that title. To prove that an item is absent, a
        // test first finds the other item in the same row. itemCount is written once the menu is
        // found, even if the item is not, and otherwise keeps its value.
        BaseEditSheetListContentSubViewRowView* row = events()->findRowForRepresentedObject(Platform::toVariant(event));
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        if (!button || !button->menu()) return nullptr;
        if (itemCount) *itemCount = int(button->menu()->items().size());
        return button->menu()->itemWithTitle(text(key));
    }

    Platform::UndoManager undo;
    PlacePane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;   // the window's content
    Platform::Ref<Place> bergen;
};

// The title is the location string and follows it as the name parts change,
// typed into the name form included, without a rebuild; a place without any
// name part is the unnamed place. No bookmark note, no media header.
TEST_F(PlaceSheetSectionsTest, TitleFollowsTheLocationString)
{
    show(bergen);
    Title* title = titleSection();
    ASSERT_NE(title, nullptr);
    EditSheetViewContentView* page = sheet->currentContentView();
    // The empty county is skipped together with its separator: three parts, two commas.
    EXPECT_EQ(title->title(), QStringLiteral("Bergen, Hordaland, Norway"));
    EXPECT_TRUE(title->subTitle().isEmpty());
    EXPECT_TRUE(title->leftSideHeaderViews().isEmpty() && title->rightSideHeaderViews().isEmpty());

    // The counter shows that the section noticed the change, which title() alone would not prove
    // if it worked out its text at each call. Only growth is asked for, since one change may be
    // reported more than once.
    const int before = title->observedChanges();
    bergen->setCountry(QString());
    EXPECT_EQ(title->title(), QStringLiteral("Bergen, Hordaland"));
    EXPECT_GT(title->observedChanges(), before);

    QWidget* placeField = names()->editorAtRow(0);
    ASSERT_NE(placeField, nullptr);
    auto* field = qobject_cast<QLineEdit*>(placeField);
    ASSERT_NE(field, nullptr);
    window->makeFirstResponder(field);
    field->clear();
    // The typing reaches the title by way of the place, which the form writes and the title
    // observes. The country was emptied above, so the expected text has two parts.
    Testing::typeText(field, QStringLiteral("Voss"));
    EXPECT_EQ(title->title(), QStringLiteral("Voss, Hordaland")) << "the title follows the typing";

    for (const char* key : {"place", "county", "state", "country"}) bergen->setValueForKey(QString(), QString::fromLatin1(key));
    EXPECT_EQ(title->title(), text("_UnnamedPlace"));
    EXPECT_FALSE(title->title().isEmpty());
    // The same page object means that the titles above came from one section that updated itself,
    // not from a new one.
    EXPECT_EQ(sheet->currentContentView(), page);

    // A place made without names is unnamed from the start.
    const Platform::Ref<Place> blank = makePlace(QString(), QString(), QString(), QString());
    show(blank);
    ASSERT_NE(titleSection(), nullptr);
    EXPECT_EQ(titleSection()->title(), text("_UnnamedPlace"));
}

// The name form: a label and an editor per name part, the parts beyond the
// place name completing from the tree's places; each editor writes into the
// place at every keystroke. Labels take their widest width, editors the rest,
// and the form takes half the sheet.
TEST_F(PlaceSheetSectionsTest, NameFormWritesThePlaceAtEveryKeystroke)
{
    show(bergen);
    Names* form = names();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), text("_NameContentView_Title"));
    EXPECT_FLOAT_EQ(form->percentageOfContentViewWidth(900), 0.5f);
    ASSERT_EQ(form->numberOfRows(), 4);
    ASSERT_EQ(form->numberOfColumns(), 2);

    struct Row {
        const char* label;
        const char* key;
        bool completes;
        const char* shown;
    };
    // The index in this array is the row in the form, so the order matters. Each entry holds the
    // label's text key, the model key, whether the editor completes, and the text shown before
    // anything is typed.
    const Row rows[] = {
        {"_PlaceTextField", "place", false, "Bergen"},
        {"_CountyTextField", "county", true, ""},
        {"_StateTextField", "state", true, "Hordaland"},
        {"_CountryTextField", "country", true, "Norway"},
    };
    for (qint64 row = 0; row < 4; ++row) {
        const Row& r = rows[row];
        SCOPED_TRACE(r.key);
        auto* label = qobject_cast<ControlMatrixLabelTextField*>(form->getControlAtRow(row, 0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->stringValue(), text(r.label));
        EXPECT_EQ(Names::keyOfRow(row), QString::fromLatin1(r.key));

        QLineEdit* editor = nullptr;
        if (r.completes) {
            // The box is set up with the entity, the row's own key and the place's context, so a
            // county is completed from the counties in this tree and not from its states or
            // countries.
            LightBorderedAutoCompletitionComboBox* box = form->comboBoxAtRow(row);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->name(), QStringLiteral("Place"));
            EXPECT_EQ(box->key(), QString::fromLatin1(r.key));
            EXPECT_EQ(box->context(), context.get());
            editor = box->lineEdit();
        } else {
            // The place name has a plain text field, so asking for its combo box gives null. Its
            // editor is only reachable through editorAtRow().
            EXPECT_EQ(form->comboBoxAtRow(row), nullptr);
            editor = qobject_cast<LightBorderedTextField*>(form->editorAtRow(row));
        }
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString::fromLatin1(r.shown));
        window->makeFirstResponder(editor);
        editor->clear();
        Testing::typeText(editor, QStringLiteral("Os"));
        EXPECT_EQ(bergen->valueForKey(QString::fromLatin1(r.key)).toString(), QStringLiteral("Os")) << "before Return";
    }
    // One row past the end gives an empty key.
    EXPECT_EQ(Names::keyOfRow(4), QString());

    // Changes made elsewhere show in the form.
    bergen->setCountry(QStringLiteral("Sweden"));
    // The loop left the keyboard focus in this very editor, so the change also has to show while
    // the user is in the field.
    EXPECT_EQ(form->comboBoxAtRow(3)->lineEdit()->text(), QStringLiteral("Sweden"));

    // The label column keeps its width in points, so its share shrinks as the form grows. Labels
    // 90 wide would take 0.3 of 300 and leave 0.7, but take 0.2 of 450 and leave 0.8.
    for (const qint64 width : {300, 450}) {
        SCOPED_TRACE(width);
        const qint64 labels = form->optimalWidthOfColumn(0);
        ASSERT_GT(labels, 0);
        EXPECT_FLOAT_EQ(form->percentageWidthOfColumn(0, width), float(labels) / float(width));
        EXPECT_FLOAT_EQ(form->percentageWidthOfColumn(1, width), 1.0f - float(labels) / float(width));
    }
}

// The lookup's commit, case by case: the coordinate of a selected result is
// stored, also on the equator or the prime meridian; without a selected
// result nothing changes; an existing coordinate is updated, never doubled;
// asked to, the names take over only the parts the result has. Each commit is
// one undo step.
TEST_F(PlaceSheetSectionsTest, LookupCommitRules)
{
    // Grouping by event would put all changes of one event into one undo step by itself. With it
    // off, the single undo further down shows that the commit forms its own group.
    undo.setGroupsByEvent(false);
    struct Case {
        const char* what;
        bool hadCoordinate;     // the place has (60, 5) before the lookup
        QVariantList results;   // the first one is selected
        bool takeNames;
        bool stored;            // the result's position is the place's afterwards
        // The position expected afterwards. Where the place ends without a coordinate, as in "no
        // result", the zeros are only fillers and are not compared.
        double latitude, longitude;
        QStringList names;      // place, county, state, country afterwards
    };
    const QStringList kept{QStringLiteral("Bergen"), QString(), QStringLiteral("Hordaland"), QStringLiteral("Norway")};
    // Four of the cases without an earlier coordinate differ in where a 0 stands: nowhere, in the
    // longitude, in the latitude, in both. A test for "not 0" in place of a test for a selected
    // result would lose three of them.
    const QList<Case> cases{
        {"a result", false, {result(60.39, 5.32)}, false, true, 60.39, 5.32, kept},
        {"on the prime meridian", false, {result(51.48, 0)}, false, true, 51.48, 0, kept},
        {"on the equator", false, {result(0, 32.58)}, false, true, 0, 32.58, kept},
        {"where both meet", false, {result(0, 0)}, false, true, 0, 0, kept},
        {"no result", false, {}, false, false, 0, 0, kept},
        {"no result, names asked for", false, {}, true, false, 0, 0, kept},
        {"update of a coordinate", true, {result(60.39, 5.32)}, false, true, 60.39, 5.32, kept},
        {"update to the equator", true, {result(0, 5.32)}, false, true, 0, 5.32, kept},
        {"no result keeps a coordinate", true, {}, false, false, 60, 5, kept},
        {"all names taken over", false,
         {result(60.63, 6.42, QStringLiteral("Voss"), QStringLiteral("Voss herad"), QStringLiteral("Vestland"), QStringLiteral("Noreg"))},
         true, true, 60.63, 6.42,
         {QStringLiteral("Voss"), QStringLiteral("Voss herad"), QStringLiteral("Vestland"), QStringLiteral("Noreg")}},
        {"a result without state and county", false,
         {result(60.39, 5.32, QStringLiteral("Bergen kommune"), QString(), QString(), QStringLiteral("Noreg"))}, true, true,
         60.39, 5.32, {QStringLiteral("Bergen kommune"), QString(), QStringLiteral("Hordaland"), QStringLiteral("Noreg")}},
        {"a result with a place name only", true, {result(60.39, 5.32, QStringLiteral("Bjørgvin"))}, true, true, 60.39,
         5.32, {QStringLiteral("Bjørgvin"), QString(), QStringLiteral("Hordaland"), QStringLiteral("Norway")}},
        {"names not asked for", false,
         {result(60.63, 6.42, QStringLiteral("Voss"), QString(), QStringLiteral("Vestland"), QStringLiteral("Noreg"))}, false,
         true, 60.63, 6.42, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a place of its own, so names and coordinates of one case do not reach the
        // next.
        const Platform::Ref<Place> place =
            makePlace(QStringLiteral("Bergen"), QString(), QStringLiteral("Hordaland"), QStringLiteral("Norway"));
        Platform::Ref<Coordinate> before;
        if (c.hadCoordinate) {
            before = place->createCoordinate();
            before->setLatitude(60);
            before->setLongitude(5);
        }
        context->processPendingChanges();
        undo.removeAllActions();
        // Coordinates of earlier cases stay in the context, so the count is compared with this
        // value and not with a fixed number.
        const qint64 coordinatesBefore = coordinateCount();
        show(place);

        lookUpAndCommit(c.results, c.takeNames);

        const Platform::Ref<Coordinate> after = place->coordinate();
        // A coordinate is expected if the lookup stored one or if there was one before. In "no
        // result keeps a coordinate" stored is false, yet (60, 5) must still be there.
        ASSERT_EQ(bool(after), c.stored || c.hadCoordinate);
        if (after) {
            EXPECT_DOUBLE_EQ(after->latitude(), c.latitude);
            EXPECT_DOUBLE_EQ(after->longitude(), c.longitude);
        }
        if (c.hadCoordinate) {
            EXPECT_EQ(after.get(), before.get()) << "the same coordinate, updated";
        }
        // Only a first coordinate raises the count. An update to (0, 5.32) leaves it unchanged, so
        // replacing the old object with a new one and leaving the old behind would show.
        EXPECT_EQ(coordinateCount(), coordinatesBefore + (c.stored && !c.hadCoordinate ? 1 : 0));
        // The outer parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_EQ((QStringList{place->place(), place->county(), place->state(), place->country()}), c.names);

        // One undo takes the whole lookup back.
        EXPECT_EQ(undo.canUndo(), c.stored);
        if (!c.stored) continue;
        undo.undo();
        context->processPendingChanges();
        // Undoing a first lookup removes the coordinate, while undoing an update keeps it and
        // brings (60, 5) back.
        EXPECT_EQ(place->hasCoordinate(), c.hadCoordinate);
        if (c.hadCoordinate) {
            EXPECT_DOUBLE_EQ(place->coordinate()->latitude(), 60);
            EXPECT_DOUBLE_EQ(place->coordinate()->longitude(), 5);
        }
        EXPECT_EQ((QStringList{place->place(), place->county(), place->state(), place->country()}), kept);
    }
}

// A damaged geocoder answer (a position off the globe) stores nothing, not
// even an empty coordinate, and says why.
TEST_F(PlaceSheetSectionsTest, LookupWithAnImpossiblePositionStoresNothing)
{
    show(bergen);
    // Latitude ends at 90 and longitude at -180, so 91 and -180.5 are just outside. NaN needs its
    // own round because every ordered comparison with it is false: a check that only asks whether
    // a value is too large or too small would let it through.
    for (const QVariantMap& damaged : {result(91, 5), result(60, -180.5), result(qQNaN(), 5)}) {
        // Cleared in each round, so a message from the round before cannot satisfy the check
        // below.
        Testing::clearCapturedLog();
        lookUpAndCommit({damaged}, true);
        EXPECT_FALSE(bergen->hasCoordinate());
        // No coordinate is made elsewhere in this test, so the total can be compared with 0. As
        // nothing is stored, each round starts from the same place.
        EXPECT_EQ(coordinateCount(), 0);
        EXPECT_EQ(bergen->place(), QStringLiteral("Bergen"));
        EXPECT_TRUE(Testing::logContains(QStringLiteral("nothing stored")));
    }
}

// The coordinate form shows both axes of the place, opens the lookup for the
// place's names, and offers remove only while the place has a coordinate.
TEST_F(PlaceSheetSectionsTest, CoordinateFormAndRemoveButton)
{
    show(bergen);
    Coordinates* form = coordinates();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), text("_CoordinateContentView_Title"));
    EXPECT_FLOAT_EQ(form->percentageOfContentViewWidth(900), 0.5f);
    ASSERT_EQ(form->numberOfRows(), 2);
    ASSERT_EQ(form->numberOfColumns(), 2);
    for (qint64 row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        auto* label = qobject_cast<ControlMatrixLabelTextField*>(form->getControlAtRow(row, 0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->stringValue(), text(row == 0 ? "_LatitudeLabel" : "_LongitudeLabel"));
        CoordinateControlView* cell = form->coordinateControlViewAtRow(row);
        ASSERT_NE(cell, nullptr);
        // The mode doubles as the row number: 0 is the latitude and 1 the longitude, matching the
        // labels.
        EXPECT_EQ(cell->mode(), row);
        EXPECT_EQ(cell->place(), bergen.get());
        EXPECT_TRUE(cell->displayedText().isEmpty());
    }

    // The buttons, the lookup first; the lookup searches the place's names.
    ASSERT_EQ(form->buttons().size(), 2);
    ASSERT_NE(form->lookupCoordinateButton(), nullptr);
    ASSERT_NE(form->deleteCoordinateButton(), nullptr);
    EXPECT_EQ(form->buttons().at(0), form->lookupCoordinateButton());
    EXPECT_EQ(form->lookupCoordinateButton()->title(), text("_LookupCoordinate"));
    EXPECT_EQ(form->deleteCoordinateButton()->title(), text("_RemoveCoordinate"));
    // The county is set after the page was built, so the lookup has to read the names when it is
    // opened and not when the form is made.
    bergen->setCounty(QStringLiteral("Bergenhus"));
    form->lookupCoordinateButton()->performClick();
    auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->searchedPlaceName(), QStringLiteral("Bergen"));
    EXPECT_EQ(lookup->searchedCountyName(), QStringLiteral("Bergenhus"));
    EXPECT_EQ(lookup->searchedStateName(), QStringLiteral("Hordaland"));
    EXPECT_EQ(lookup->searchedCountryName(), QStringLiteral("Norway"));
    EXPECT_EQ(lookup->commitTarget(), form);
    // The colon ends the name of a message with one argument, the widget itself. lookUpAndCommit()
    // calls the same method directly.
    EXPECT_EQ(lookup->commitAction(), QStringLiteral("coordinatesWidgetDidCommit:"));
    BaseFloatingWidget::closeCurrentTopmostWidget();

    // Without a coordinate remove is off, and does nothing when sent anyway.
    form->revealButtons();
    EXPECT_FALSE(form->deleteCoordinateButton()->isEnabled());
    // A direct call goes past the disabled button, so the method itself has to cope with a place
    // that has no coordinate.
    form->deleteCoordinate(form->deleteCoordinateButton());
    EXPECT_FALSE(bergen->hasCoordinate());

    // A lookup adds one and turns remove on at once; the cells show it.
    lookUpAndCommit({result(60.39, 5.32)}, false);
    ASSERT_TRUE(bergen->hasCoordinate());
    EXPECT_TRUE(form->deleteCoordinateButton()->isEnabled());
    EXPECT_FALSE(form->coordinateControlViewAtRow(0)->displayedText().isEmpty());
    EXPECT_FALSE(form->coordinateControlViewAtRow(1)->displayedText().isEmpty());

    // Remove takes it away, and goes off again.
    form->deleteCoordinateButton()->performClick();
    EXPECT_FALSE(bergen->hasCoordinate());
    // The coordinate has to be deleted, not just unlinked from the place; hasCoordinate() alone
    // could not tell the two apart.
    EXPECT_EQ(coordinateCount(), 0);
    EXPECT_FALSE(form->deleteCoordinateButton()->isEnabled());
    EXPECT_TRUE(form->coordinateControlViewAtRow(0)->displayedText().isEmpty());

    // A coordinate made elsewhere turns remove on when the buttons show next.
    bergen->createCoordinate()->setLatitude(60.39);
    // The buttons are already showing, so they are hidden first to make the next call a real
    // reveal, which is when their state is brought up to date.
    form->hideButtons();
    form->revealButtons();
    EXPECT_TRUE(form->deleteCoordinateButton()->isEnabled());
}

// The events list: five read-only columns (label, note and media marks,
// description with its type's icon, date) of every person and family event at
// the place, sorted by date until the user sorts otherwise; the count badge
// counts them. A place without events shows an empty list and no count.
TEST_F(PlaceSheetSectionsTest, EventsListColumnsAndDateSort)
{
    const BaseObjectRef anna = person(QStringLiteral("Anna"));
    const BaseObjectRef olav = person(QStringLiteral("Olav"));
    const BaseObjectRef family(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
    const EventRef death = eventAt(bergen, anna, "_PersonEvent_Death", QStringLiteral("3 APR 1921"));
    const EventRef birth = eventAt(bergen, olav, "_PersonEvent_Birth", QStringLiteral("ABT 1850"));
    const EventRef marriage = eventAt(bergen, family, "_FamilyEvent_Marriage", QStringLiteral("12 MAY 1875"));
    const Platform::Ref<Place> oslo = makePlace(QStringLiteral("Oslo"), QString(), QString(), QStringLiteral("Norway"));
    // The same person has an event elsewhere, so the list must select by place and not by the
    // persons who have an event there.
    eventAt(oslo, anna, "_PersonEvent_Birth", QStringLiteral("1 JAN 1890"));

    show(bergen);
    Events* list = events();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), text("_EventsContentView_Title"));
    ASSERT_EQ(list->numberOfColumns(), 5);
    ASSERT_EQ(list->numberOfRows(), 3) << "Oslo's event is not Bergen's";
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("3"));
    EXPECT_EQ(list->spaceForRowButtonsAtRight(), 28);

    // Headers, cells and widths.
    for (qint64 column = 0; column < 3; ++column) {
        EXPECT_FALSE(list->headerImageForColumn(column).isNull()) << column;
        EXPECT_EQ(list->controlClassForRowWithRepresentedObject(Platform::toVariant(birth), column),
                  QStringLiteral("EditSheetListImageControl"));
    }
    EXPECT_EQ(list->headerTitleForColumn(3), commonText("_Common_Type"));
    EXPECT_EQ(list->headerTitleForColumn(4), commonText("_Common_Date"));
    EXPECT_EQ(list->controlClassForRowWithRepresentedObject(Platform::toVariant(birth), 3), QStringLiteral("EditSheetListLabelControl"));
    EXPECT_EQ(list->controlClassForRowWithRepresentedObject(Platform::toVariant(birth), 4), QStringLiteral("EditSheetListLabelControl"));
    for (const qint64 width : {400, 700}) {
        SCOPED_TRACE(width);
        const float w = float(width);
        float sum = 0;
        for (qint64 column = 0; column < 3; ++column) {
            EXPECT_FLOAT_EQ(list->columnWidthPercentageOfColumn(column, width), 24.0f / w);
            sum += list->columnWidthPercentageOfColumn(column, width);
        }
        // The three marks take 24 points each and the date a fifth, so the description gets what
        // is left. At a width of 400 that is 0.8 - 72/400 = 0.62, and 3 * 0.06 + 0.62 + 0.2 gives
        // 1.
        EXPECT_FLOAT_EQ(list->columnWidthPercentageOfColumn(3, width), 0.8f - 72.0f / w);
        EXPECT_FLOAT_EQ(list->columnWidthPercentageOfColumn(4, width), 0.2f);
        sum += list->columnWidthPercentageOfColumn(3, width) + list->columnWidthPercentageOfColumn(4, width);
        // Five rounded float shares are added up, so the sum is compared with a tolerance.
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    const QVariantMap type = list->valueForRowWithRepresentedObject(Platform::toVariant(marriage), 3).toMap();
    EXPECT_EQ(type.value(QStringLiteral("label")).toString(), marriage->objectDescription());
    EXPECT_FALSE(type.value(QStringLiteral("icon")).value<QImage>().isNull());
    EXPECT_EQ(list->valueForRowWithRepresentedObject(Platform::toVariant(marriage), 4).toString(), QStringLiteral("12 MAY 1875"));
    // An invalid value stands for an empty cell, as opposed to an image that is null.
    EXPECT_FALSE(list->valueForRowWithRepresentedObject(Platform::toVariant(marriage), 1).isValid()) << "no note, no mark";
    // A row that is no event has no values at all.
    for (qint64 column = 0; column < 5; ++column) {
        EXPECT_FALSE(list->valueForRowWithRepresentedObject(Platform::toVariant(anna), column).isValid()) << column;
        EXPECT_FALSE(list->sortingValueForRowWithRepresentedObject(Platform::toVariant(anna), column).isValid()) << column;
    }
    auto* typeCell = qobject_cast<EditSheetListLabelControl*>(
        list->findRowForRepresentedObject(Platform::toVariant(marriage))->controls().at(3));
    ASSERT_NE(typeCell, nullptr);
    EXPECT_EQ(typeCell->lineBreakMode(), Platform::LineBreakMode::WordWrapping);

    // Sorted by the dates the texts mean, not by the texts.
    EXPECT_EQ(list->sortedByColumn(), Events::dateColumn);
    // Reads the rows as they stand at each call, so it can be used again after the list has
    // changed.
    const auto order = [list] {
        QList<Platform::ManagedObject*> shown;
        for (BaseEditSheetListContentSubViewRowView* row : list->sortedRowViews())
            shown.append(Platform::objectFromVariant<Platform::ManagedObject>(row->representedObject()));
        return shown;
    };
    // By date the order is 1850, 1875, 1921. Compared as texts it would be "12 MAY 1875", "3 APR
    // 1921", "ABT 1850", which puts the birth last instead of first.
    EXPECT_EQ(order(), (QList<Platform::ManagedObject*>{birth.get(), marriage.get(), death.get()}));

    // The list follows the place's events and their dates without a rebuild.
    EditSheetViewContentView* page = sheet->currentContentView();
    const EventRef burial = eventAt(bergen, anna, "_PersonEvent_Burial", QStringLiteral("1800"));
    // The list is updated shortly after the change and not within it, so the rows are read only
    // after this wait.
    settle();
    EXPECT_EQ(list->numberOfRows(), 4);
    EXPECT_EQ(list->countDisplayString(), QStringLiteral("4"));
    EXPECT_EQ(order().first(), burial.get());
    // Moves the burial from the first row to the last. It now falls in the same month as the death
    // on 3 April, so the day has to count in the sort too.
    burial->setDate(QStringLiteral("8 APR 1921"));
    settle();
    EXPECT_EQ(order().last(), burial.get());
    EXPECT_EQ(sheet->currentContentView(), page);

    // A user's sort is kept; another list of this class starts with it.
    list->sortByColumn(3, true);
    show(oslo);
    ASSERT_NE(events(), nullptr);
    // This list belongs to a new page, so the chosen column must have been kept somewhere other
    // than in the old list object.
    EXPECT_EQ(events()->sortedByColumn(), 3);

    // A place without events.
    const Platform::Ref<Place> empty = makePlace(QStringLiteral("Odda"), QString(), QString(), QString());
    show(empty);
    ASSERT_NE(events(), nullptr);
    EXPECT_EQ(events()->numberOfRows(), 0);
    // The badge text is empty and not "0" when there is nothing to count.
    EXPECT_TRUE(events()->countDisplayString().isEmpty());
}

// Each row's menu offers the one owner the event has; it and a double click
// ask the pane to open the person of a person event or the family of a
// family event.
TEST_F(PlaceSheetSectionsTest, RowsOpenThePersonOrTheFamily)
{
    const BaseObjectRef anna = person(QStringLiteral("Anna"));
    const BaseObjectRef family(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
    const EventRef birth = eventAt(bergen, anna, "_PersonEvent_Birth", QStringLiteral("1850"));
    const EventRef marriage = eventAt(bergen, family, "_FamilyEvent_Marriage", QStringLiteral("1875"));
    show(bergen);
    Events* list = events();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numberOfRows(), 2);

    int items = 0;
    ASSERT_NE(rowMenuItem(birth, "_EditPersonButton", &items), nullptr);
    EXPECT_EQ(items, 1);
    EXPECT_EQ(rowMenuItem(birth, "_EditFamilyButton"), nullptr);
    ASSERT_NE(rowMenuItem(marriage, "_EditFamilyButton", &items), nullptr);
    EXPECT_EQ(items, 1);
    EXPECT_EQ(rowMenuItem(marriage, "_EditPersonButton"), nullptr);

    // The birth is opened first, then the marriage, and the requests are expected in that order.
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(birth, "_EditPersonButton")));
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(marriage, "_EditFamilyButton")));
    ASSERT_EQ(pane.editRequests.size(), 2);
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.at(0), Platform::toVariant(anna)));
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.at(1), Platform::toVariant(family)));

    // A real double click on each row, on its date.
    pane.editRequests.clear();
    // The rows are taken in the opposite order to the menu actions above, so the expected owners
    // change places as well.
    for (const EventRef& event : {marriage, birth}) {
        BaseEditSheetListContentSubViewRowView* row = list->findRowForRepresentedObject(Platform::toVariant(event));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->controls().at(4));
        const QRectF date = row->controls().at(4)->frame();
        // Two full clicks follow each other at one point, with no time advanced between them and
        // no double-click event sent; the row has to recognise the pair from the presses. The
        // cell's frame is used as a position inside the row.
        pressAt(row, date.center());
        pressAt(row, date.center());
    }
    // Four clicks give two requests. The first click on the second row must not pair up with the
    // last one on the first row.
    ASSERT_EQ(pane.editRequests.size(), 2);
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.at(0), Platform::toVariant(family)));
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.at(1), Platform::toVariant(anna)));

    // Rows that are no events, or events that lost their owner, open nothing.
    pane.editRequests.clear();
    // Called directly, because the list holds no such rows that could be clicked.
    list->rowWithRepresentedObjectHasBeenDoubleClicked(Platform::toVariant(anna));
    list->rowWithRepresentedObjectHasBeenDoubleClicked(QVariant());
    EXPECT_TRUE(pane.editRequests.isEmpty());
}

} // namespace PlaceSheetSectionsTestFile

#include "PlaceSheetSectionsTest.moc"
