#include "EditSheetFixture.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/EditSheet/EditSheetListPlaceControl.h"
#include "Classes/EditSheet/EditPlaceWidget.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace PlaceWidgetTestFile {

using Platform::Ref;

// Records what the widget reports, with the dictionary at that moment.
class PlaceDelegate : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void editPlaceWidgetDidChangeValue(QObject* widget)
    {
        auto* place = qobject_cast<EditPlaceWidget*>(widget);
        ASSERT_TRUE(place);
        reported.append(place->placeComponentsDictionary());
    }
    Q_INVOKABLE void editPlaceWidgetWantsToOpenEditMode(QObject*) { ++editRequests; }
    QList<QVariantMap> reported;
    int editRequests = 0;
};

// Stands in for the place picker: answers the places it was given.
class FakePicker : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariantList selectedPlaces() const { return places; }
    QVariantList places;
};

class PlaceWidgetTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("AutoCompletitionEnabled"));
        anchor = std::make_unique<Platform::View>(QRectF(0, 0, 200, 24));
        anchor->setGeometry(QRect(100, 100, 200, 24));
        anchor->show();
        // Berlin is unique; Springfield exists twice; Lisbon has no county.
        makePlace("Berlin", "Mitte", "Berlin", "Germany", 52.52, 13.405);
        makePlace("Springfield", "Sangamon", "Illinois", "USA");
        makePlace("Springfield", "Hampden", "Massachusetts", "USA");
        makePlace("Lisbon", "", "", "Portugal");
        makePlace(QString::fromUtf8("Zürich"), "", "Zurich", "Switzerland", 47.3667, 8.55);
    }
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        anchor.reset();
        NibCache::removeAllNibs();
        QLocale::setDefault(QLocale::c());
        TreeFixture::TearDown();
    }
public:
    static void finishEvent()
    {
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Ref<Place> makePlace(const QString& name, const char* county, const char* state, const char* country,
                         double latitude = qQNaN(), double longitude = qQNaN())
    {
        Ref<Place> place(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        place->setPlace(name);
        if (*county) place->setCounty(QString::fromUtf8(county));
        if (*state) place->setState(QString::fromUtf8(state));
        if (*country) place->setCountry(QString::fromUtf8(country));
        if (!qIsNaN(latitude)) {
            Ref<Coordinate> coordinate = place->createCoordinate();
            coordinate->setLatitude(latitude);
            coordinate->setLongitude(longitude);
        }
        return place;
    }
    Ref<Place> makePlace(const char* name, const char* county, const char* state, const char* country,
                         double latitude = qQNaN(), double longitude = qQNaN())
    {
        return makePlace(QString::fromUtf8(name), county, state, country, latitude, longitude);
    }
    QPointer<EditPlaceWidget> open(const QVariantMap& components = {})
    {
        auto* widget = new EditPlaceWidget(components, context.get());
        widget->setEditPlaceWidgetDelegate(&delegate);
        widget->showAttachedToView(anchor.get(), QSizeF(), Platform::RectEdge::MinY);
        widget->release();
        return QPointer<EditPlaceWidget>(widget);
    }
    // Types into a field as the user would and ends with Return.
    static void enter(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        if (text.isEmpty()) Testing::pressKey(field, Qt::Key_Backspace);
        else Testing::typeText(field, text);
        Testing::pressKey(field, Qt::Key_Return);
    }
    static void enterPlace(EditPlaceWidget* widget, const QString& text)
    {
        enter(widget->placeAutoCompletitionComboBox()->lineEdit(), text);
    }
    static QStringList shownNames(EditPlaceWidget* widget)
    {
        return {widget->countyTextField()->stringValue(), widget->stateTextField()->stringValue(),
                widget->countryTextField()->stringValue()};
    }
    static QStringList shownCoordinates(EditPlaceWidget* widget)
    {
        return {widget->latitudeTextField()->stringValue(), widget->longitudeTextField()->stringValue()};
    }

    std::unique_ptr<Platform::View> anchor;
    PlaceDelegate delegate;
};

struct AutofillCase {
    const char* typed;
    QStringList names;       // county, state, country shown afterwards
    bool showsCoordinates;
};

TEST_F(PlaceWidgetTest, APlaceNameOfExactlyOnePlaceFillsTheOtherFieldsAndShowsItsCoordinates)
{
    const AutofillCase cases[] = {
        {"Berlin", {"Mitte", "Berlin", "Germany"}, true},
        {"Zürich", {"", "Zurich", "Switzerland"}, true},
        {"Lisbon", {"", "", "Portugal"}, false},  // no county, no coordinate
        {"berlin", {"", "", ""}, false},          // case counts
        {"Zurich", {"", "", ""}, false},          // so do diacritics
        {"Springfield", {"", "", ""}, false},     // two places: no choice is made
        {"Atlantis", {"", "", ""}, false},
    };
    for (const AutofillCase& c : cases) {
        SCOPED_TRACE(c.typed);
        delegate.reported.clear();
        QPointer<EditPlaceWidget> widget = open();
        ASSERT_TRUE(widget);
        enterPlace(widget, QString::fromUtf8(c.typed));
        EXPECT_EQ(shownNames(widget), c.names);
        EXPECT_EQ(!shownCoordinates(widget).first().isEmpty(), c.showsCoordinates);
        ASSERT_EQ(delegate.reported.size(), 1);
        QVariantMap expected{{QStringLiteral("place"), QString::fromUtf8(c.typed)}};
        const char* keys[] = {"county", "state", "country"};
        for (int i = 0; i < 3; ++i)
            if (!c.names.at(i).isEmpty()) expected.insert(QString::fromLatin1(keys[i]), c.names.at(i));
        EXPECT_EQ(delegate.reported.last(), expected) << "shown coordinates are not stored";
        widget->close();
        finishEvent();
    }
    QPointer<EditPlaceWidget> widget = open();
    enterPlace(widget, QStringLiteral("Berlin"));
    EXPECT_EQ(shownCoordinates(widget),
              QStringList({Coordinate::userReadableLatitude(52.52f), Coordinate::userReadableLongitude(13.405f)}));
    if (qEnvironmentVariableIsSet("ORVANTA_RENDER_DIR") && widget->containerView())
        widget->containerView()->grab().save(
            QDir(qEnvironmentVariable("ORVANTA_RENDER_DIR")).filePath(QStringLiteral("place-widget.png")));
}

TEST_F(PlaceWidgetTest, OnceAnOtherFieldWasEditedOrFilledPlaceNamesNeverFillAgain)
{
    // The user typed a country and removed it again.
    QPointer<EditPlaceWidget> widget = open();
    enter(widget->countryTextField(), QStringLiteral("France"));
    enter(widget->countryTextField(), QString());
    EXPECT_FALSE(widget->autofillTextFieldsOtherThanPlace());
    enterPlace(widget, QStringLiteral("Berlin"));
    EXPECT_EQ(shownNames(widget), QStringList({"", "", ""}));
    widget->close();
    finishEvent();

    // Opened with a state: the place name fills nothing, even after the state is cleared.
    widget = open({{QStringLiteral("state"), QStringLiteral("Bavaria")}});
    enterPlace(widget, QStringLiteral("Berlin"));
    EXPECT_EQ(shownNames(widget), QStringList({"", "Bavaria", ""}));
    widget->stateTextField()->setStringValue(QString());
    widget->textFieldDidChange(nullptr);
    enterPlace(widget, QStringLiteral("Zürich"));
    EXPECT_EQ(shownNames(widget), QStringList({"", "", ""}));
    widget->close();
    finishEvent();

    // Only the place field fills: a change handled for the widget itself does not.
    widget = open();
    widget->placeAutoCompletitionComboBox()->setStringValue(QStringLiteral("Berlin"));
    widget->textFieldDidChange(widget);
    EXPECT_EQ(shownNames(widget), QStringList({"", "", ""}));
    EXPECT_TRUE(widget->autofillTextFieldsOtherThanPlace());
}

TEST_F(PlaceWidgetTest, OnlyAChangedNameIsReportedAndItKeepsTheCoordinatesButDropsTheEventsEntries)
{
    const QVariantMap opened{{QStringLiteral("place"), QStringLiteral("Hamburg")},
                             {QStringLiteral("county"), QStringLiteral("Altona")},
                             {QStringLiteral("latitude"), 0.0},
                             {QStringLiteral("longitude"), 9.99},
                             {QStringLiteral("locationString"), QStringLiteral("Hamburg, Altona")},
                             {QStringLiteral("assignedPlace"), QStringLiteral("x-place")}};
    QPointer<EditPlaceWidget> widget = open(opened);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->placeAutoCompletitionComboBox()->stringValue(), QStringLiteral("Hamburg"));
    EXPECT_EQ(shownCoordinates(widget),
              QStringList({Coordinate::userReadableLatitude(0), Coordinate::userReadableLongitude(9.99f)}));

    // The same text again, or a field left as it was, is no change.
    enterPlace(widget, QStringLiteral("Hamburg"));
    enter(widget->stateTextField(), QString());
    EXPECT_TRUE(delegate.reported.isEmpty());
    EXPECT_EQ(widget->placeComponentsDictionary(), opened);

    enter(widget->countyTextField(), QStringLiteral("Eimsbüttel"));
    ASSERT_EQ(delegate.reported.size(), 1);
    const QVariantMap changed{{QStringLiteral("place"), QStringLiteral("Hamburg")},
                              {QStringLiteral("county"), QStringLiteral("Eimsbüttel")},
                              {QStringLiteral("latitude"), 0.0},
                              {QStringLiteral("longitude"), 9.99}};
    EXPECT_EQ(delegate.reported.last(), changed) << "a latitude of 0 is a coordinate like any other";

    // Closing with nothing new reports nothing.
    widget->close();
    finishEvent();
    EXPECT_EQ(delegate.reported.size(), 1);
}

TEST_F(PlaceWidgetTest, ClosingStoresTheTextStillBeingTyped)
{
    QPointer<EditPlaceWidget> widget = open();
    widget->stateTextField()->setFocus();
    Testing::typeText(widget->stateTextField(), QStringLiteral("Saxony"));
    widget->close();
    finishEvent();
    ASSERT_FALSE(delegate.reported.isEmpty());
    EXPECT_EQ(delegate.reported.last(), QVariantMap({{QStringLiteral("state"), QStringLiteral("Saxony")}}));
}

TEST_F(PlaceWidgetTest, TheEditButtonNeedsANameAndAsksTheDelegate)
{
    QPointer<EditPlaceWidget> widget = open();
    EXPECT_FALSE(widget->editPlaceButton()->isEnabled());
    enter(widget->countryTextField(), QStringLiteral("Chile"));
    EXPECT_TRUE(widget->editPlaceButton()->isEnabled());
    enter(widget->countryTextField(), QString());
    EXPECT_FALSE(widget->editPlaceButton()->isEnabled());
    widget->close();
    finishEvent();

    widget = open({{QStringLiteral("place"), QStringLiteral("Lima")}});
    EXPECT_TRUE(widget->editPlaceButton()->isEnabled());
    widget->editPlace(widget->editPlaceButton());
    EXPECT_EQ(delegate.editRequests, 1);
    // Without a delegate the request goes nowhere.
    widget->setEditPlaceWidgetDelegate(nullptr);
    widget->editPlace(widget->editPlaceButton());
    EXPECT_EQ(delegate.editRequests, 1);
}

TEST_F(PlaceWidgetTest, APickedPlaceReplacesEveryNameAndClosesTheWidgetShortlyAfter)
{
    Ref<Place> lisbon = makePlace("Lisbon", "", "", "Portugal");
    lisbon->setPlace(QStringLiteral("Lisboa"));
    QPointer<EditPlaceWidget> widget =
        open({{QStringLiteral("place"), QStringLiteral("Porto")}, {QStringLiteral("county"), QStringLiteral("Bonfim")}});
    FakePicker picker;
    picker.places = {Platform::toVariant(makePlace("Berlin", "Mitte", "", "Germany")), Platform::toVariant(lisbon)};
    widget->didSelectPlace(&picker);
    EXPECT_EQ(widget->placeAutoCompletitionComboBox()->stringValue(), QStringLiteral("Lisboa"));
    EXPECT_EQ(shownNames(widget), QStringList({"", "", "Portugal"})) << "the county is cleared";
    ASSERT_EQ(delegate.reported.size(), 1);
    EXPECT_EQ(delegate.reported.last(), QVariantMap({{QStringLiteral("place"), QStringLiteral("Lisboa")},
                                                     {QStringLiteral("country"), QStringLiteral("Portugal")}}));
    EXPECT_TRUE(widget->isOpen());
    Testing::advance(0.02);
    finishEvent();
    EXPECT_FALSE(widget && widget->isOpen());
}

TEST_F(PlaceWidgetTest, TabbingOutOfTheCountryFieldClosesTheWidgetAndFocusesTheNextView)
{
    auto* next = new Platform::TextField(anchor.get());
    next->show();
    QPointer<EditPlaceWidget> widget = open();
    widget->setNextKeyViewAfterLastPlaceKeyView(next);
    ASSERT_TRUE(widget->redirectView());
    widget->closeAndSelectNextKeyView(widget->redirectView());
    finishEvent();
    EXPECT_FALSE(widget && widget->isOpen());
    Testing::advance(0.02);
    EXPECT_EQ(next->window()->focusWidget(), next);
}

// ------------------------------------------------------------ coordinate lookup

class PlaceWidgetLookupTest : public PlaceWidgetTest {
protected:
    void SetUp() override
    {
        PlaceWidgetTest::SetUp();
        const QByteArray cities = R"([
            {"name": "Null Island", "country": "GH", "admin1": "Gulf", "admin2": "", "lat": 0, "lng": 0,
             "population": 0},
            {"name": "Valparaiso", "country": "CL", "admin1": "Valparaiso", "admin2": "", "lat": -33.04,
             "lng": -71.61, "population": 282448}
        ])";
        const QString gazetteer = QDir(Testing::testRoot()).filePath(QStringLiteral("cities.sqlite"));
        ASSERT_TRUE(FindCoordinatesWrapper::buildGazetteer(cities, gazetteer));
        Platform::UserDefaults::standardUserDefaults()->setObject(gazetteer, FindCoordinatesWrapper::gazetteerPathKey);
    }
    // Opens the lookup as the widget's button does, on the widget's texts,
    // and waits for its answer.
    static QPointer<CoordinatesSelectionWidget> lookUp(EditPlaceWidget* widget)
    {
        QPointer<CoordinatesSelectionWidget> lookup(new CoordinatesSelectionWidget(
            widget->placeAutoCompletitionComboBox()->stringValue(), widget->countryTextField()->stringValue(),
            widget->stateTextField()->stringValue(), widget->countyTextField()->stringValue(), nullptr));
        lookup->setCommitTarget(widget);
        lookup->setCommitAction(QStringLiteral("lookupCoordinateWidgetDidCommit:"));
        lookup->showAttachedToView(widget->lookupCoordinateButton(), QSizeF(), Platform::RectEdge::MinY);
        lookup->release();
        QElapsedTimer clock;
        clock.start();
        while (lookup && lookup->isSearching() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Platform::RunLoop::main().flushEndOfPass();
        }
        return lookup;
    }
};

TEST_F(PlaceWidgetLookupTest, AChosenResultStoresItsCoordinatesAndNamesWhenOnlyThePlaceWasTyped)
{
    QPointer<EditPlaceWidget> widget = open();
    widget->placeAutoCompletitionComboBox()->setStringValue(QStringLiteral("Null Island"));
    widget->textFieldDidChange(widget);
    delegate.reported.clear();
    QPointer<CoordinatesSelectionWidget> lookup = lookUp(widget);
    ASSERT_TRUE(lookup);
    ASSERT_TRUE(lookup->hasSelectedResult());
    const QString country = lookup->selectedCountryName();
    ASSERT_FALSE(country.isEmpty());
    lookup->commit(nullptr);
    ASSERT_EQ(delegate.reported.size(), 2) << "the names, then the coordinates";
    const QVariantMap stored = delegate.reported.last();
    EXPECT_EQ(stored.value(QStringLiteral("latitude")), QVariant(0.0));
    EXPECT_EQ(stored.value(QStringLiteral("longitude")), QVariant(0.0));
    EXPECT_EQ(stored.value(QStringLiteral("country")).toString(), country);
    EXPECT_EQ(stored.value(QStringLiteral("state")), QVariant(QStringLiteral("Gulf")));
    EXPECT_EQ(shownCoordinates(widget),
              QStringList({Coordinate::userReadableLatitude(0), Coordinate::userReadableLongitude(0)}));
}

TEST_F(PlaceWidgetLookupTest, WithTheCheckBoxOffANameBesideThePlaceKeepsTheTypedNames)
{
    QPointer<EditPlaceWidget> widget = open({{QStringLiteral("place"), QStringLiteral("Valparaiso")},
                                             {QStringLiteral("state"), QStringLiteral("Region V")}});
    QPointer<CoordinatesSelectionWidget> lookup = lookUp(widget);
    ASSERT_TRUE(lookup && lookup->hasSelectedResult());
    ASSERT_FALSE(lookup->shouldAlsoSetPlaceNameComponents());
    const double latitude = lookup->selectedLatitude(), longitude = lookup->selectedLongitude();
    EXPECT_DOUBLE_EQ(latitude, -33.04);
    lookup->commit(nullptr);
    ASSERT_EQ(delegate.reported.size(), 1) << "a change of the coordinates only is reported too";
    EXPECT_EQ(delegate.reported.last(), QVariantMap({{QStringLiteral("place"), QStringLiteral("Valparaiso")},
                                                     {QStringLiteral("state"), QStringLiteral("Region V")},
                                                     {QStringLiteral("latitude"), latitude},
                                                     {QStringLiteral("longitude"), longitude}}));
    EXPECT_EQ(shownNames(widget), QStringList({"", "Region V", ""}));
}

TEST_F(PlaceWidgetLookupTest, ALookupWithoutAResultStoresAndReportsNothing)
{
    const QVariantMap opened{{QStringLiteral("place"), QStringLiteral("Atlantis")},
                             {QStringLiteral("latitude"), 36.4},
                             {QStringLiteral("longitude"), 25.4}};
    QPointer<EditPlaceWidget> widget = open(opened);
    QPointer<CoordinatesSelectionWidget> lookup = lookUp(widget);
    ASSERT_TRUE(lookup);
    ASSERT_FALSE(lookup->hasSelectedResult());
    lookup->commit(nullptr);
    EXPECT_TRUE(delegate.reported.isEmpty());
    EXPECT_EQ(widget->placeComponentsDictionary(), opened);
    EXPECT_EQ(shownCoordinates(widget),
              QStringList({Coordinate::userReadableLatitude(36.4f), Coordinate::userReadableLongitude(25.4f)}));
}


TEST_F(PlaceWidgetLookupTest, TheLookupButtonOpensALookupBesideTheOpenWidget)
{
    QPointer<EditPlaceWidget> widget = open({{QStringLiteral("place"), QStringLiteral("Valparaiso")}});
    const qint64 before = BaseFloatingWidget::visibleWidgetCount();
    widget->lookupCoordinate(widget->lookupCoordinateButton());
    finishEvent();
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), before + 1);
    EXPECT_TRUE(widget && widget->isOpen());
}

// ------------------------------------------------------------ place cell

// One row of an event list whose place column is a place cell; every value
// the list is handed is kept.
struct PlaceCellsModel {
    QVariantMap components;
    QVariantList edits;
    Platform::ManagedObjectContext* context = nullptr;
    // When set, the row is this event: it shows and stores the event's place
    // as the event lists do.
    Platform::Ref<Event> event;
};

PlaceCellsModel& placeCellsModel()
{
    static PlaceCellsModel cells;
    return cells;
}

class PlaceCellsList : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    QString title() const override { return QStringLiteral("Events"); }
    qint64 numberOfRows() const override { return 1; }
    qint64 numberOfColumns() const override { return 1; }
    bool shouldShowHeaders() const override { return false; }
    QVariant representedObjectForRow(qint64) const override { return QStringLiteral("birth"); }
    QString controlClassForRowWithRepresentedObject(const QVariant&, qint64) const override
    {
        return QStringLiteral("EditSheetListPlaceControl");
    }
    float columnWidthPercentageOfColumn(qint64, qint64) const override { return 1.0f; }
    QVariant valueForRowWithRepresentedObject(const QVariant&, qint64) const override
    {
        if (placeCellsModel().event) return placeCellsModel().event->placeComponentsDictionary();
        return placeCellsModel().components;
    }
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant&, qint64) override
    {
        placeCellsModel().edits.append(value);
        if (placeCellsModel().event) placeCellsModel().event->setPlaceComponentsDictionary(value.toMap());
    }
    Platform::ManagedObjectContext* managedObjectContext() const override { return placeCellsModel().context; }
    void bindContentViews() override { reloadData(); }
};

class PlaceCellTest : public EditSheetFixtureDetail::SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        registerModelClasses();
        placeCellsModel() = PlaceCellsModel();
        EditSheetFixtureDetail::registerSection<PlaceCellsList>(QStringLiteral("PlaceCellsList"),
                                                                QStringLiteral("BaseEditSheetListContentSubView"));
        context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                       Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
        placeCellsModel().context = context.get();
        rome = Ref<Place>(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        rome->setPlace(QStringLiteral("Rome"));
        rome->setCountry(QStringLiteral("Italy"));
        placeCellsModel().components = {{QStringLiteral("place"), QStringLiteral("Rome")},
                                        {QStringLiteral("country"), QStringLiteral("Italy")},
                                        {QStringLiteral("locationString"), QStringLiteral("Rome, Italy")},
                                        {QStringLiteral("assignedPlace"), Platform::toVariant(rome)}};
    }
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        PlaceWidgetTest::finishEvent();
        SheetFixture::TearDown();
        placeCellsModel() = PlaceCellsModel();
        rome = Ref<Place>();
        context.reset();
    }
    EditSheetListPlaceControl* showCell()
    {
        delegate->classNames = {QStringLiteral("PlaceCellsList")};
        show(EditSheetFixtureDetail::newRootObject());
        QApplication::setActiveWindow(window.get());
        auto* list = dynamic_cast<PlaceCellsList*>(page()->contentSubViews().value(0));
        if (!list) return nullptr;
        BaseEditSheetListContentSubViewRowView* row = list->findRowForRepresentedObject(QStringLiteral("birth"));
        return row ? qobject_cast<EditSheetListPlaceControl*>(row->controls().value(0)) : nullptr;
    }

    std::unique_ptr<Platform::ManagedObjectContext> context;
    Ref<Place> rome;
};

TEST_F(PlaceCellTest, EveryChangeIsStoredAtOnceAndTheFinalStateAgainOnClose)
{
    EditSheetListPlaceControl* cell = showCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->value().toMap(), placeCellsModel().components);
    EXPECT_EQ(cell->keyView(), cell);
    if (qEnvironmentVariableIsSet("ORVANTA_RENDER_DIR"))
        cell->grab().save(QDir(qEnvironmentVariable("ORVANTA_RENDER_DIR")).filePath(QStringLiteral("place-cell.png")));

    // Opened and closed without a change: the unchanged dictionary is stored once.
    cell->openWidget();
    QPointer<EditPlaceWidget> widget = cell->editPlaceWidget();
    ASSERT_TRUE(widget && widget->isOpen());
    widget->close();
    PlaceWidgetTest::finishEvent();
    EXPECT_FALSE(cell->editPlaceWidget());
    ASSERT_EQ(placeCellsModel().edits.size(), 1);
    EXPECT_EQ(placeCellsModel().edits.last().toMap(), placeCellsModel().components);

    placeCellsModel().edits.clear();
    cell->openWidget();
    widget = cell->editPlaceWidget();
    ASSERT_TRUE(widget);
    PlaceWidgetTest::enter(widget->countyTextField(), QStringLiteral("Lazio"));
    const QVariantMap edited{{QStringLiteral("place"), QStringLiteral("Rome")},
                             {QStringLiteral("county"), QStringLiteral("Lazio")},
                             {QStringLiteral("country"), QStringLiteral("Italy")}};
    ASSERT_EQ(placeCellsModel().edits.size(), 1) << "stored while the widget is still open";
    EXPECT_EQ(placeCellsModel().edits.last().toMap(), edited);
    widget->stateTextField()->setFocus();
    Testing::typeText(widget->stateTextField(), QStringLiteral("Latium"));
    widget->close();
    PlaceWidgetTest::finishEvent();
    QVariantMap closed = edited;
    closed.insert(QStringLiteral("state"), QStringLiteral("Latium"));
    ASSERT_GE(placeCellsModel().edits.size(), 2);
    EXPECT_EQ(placeCellsModel().edits.last().toMap(), closed) << "the text being typed is stored on close";
    EXPECT_EQ(cell->value().toMap(), closed);
}

TEST_F(PlaceCellTest, AnEditMakesOnlyThePlaceOfTheTextKept)
{
    // Each step ends as the user ends an entry: Return, Tab, or closing.
    enum class Step { Place, TabToCountry, Country, Close };
    struct Entry {
        Step step;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* keptPlace;   // the event's place at the end; null: none
        const char* keptCountry;
        int newPlaces;
    };
    const Case cases[] = {
        {"typed on after a Return", {{Step::Place, "Colleville-sur-Mer"}, {Step::Place, "Colleville-sur-Mer, France"}, {Step::Close, ""}},
         "Colleville-sur-Mer, France", nullptr, 1},
        {"tabbed to the country", {{Step::TabToCountry, "Vierville-sur-Mer"}, {Step::Country, "France"}, {Step::Close, ""}},
         "Vierville-sur-Mer", "France", 1},
        {"the country typed and left open until closing", {{Step::TabToCountry, "Saint-Laurent"}, {Step::Close, "France"}},
         "Saint-Laurent", "France", 1},
        {"cleared again", {{Step::Place, "Collevile"}, {Step::Place, ""}, {Step::Close, ""}}, nullptr, nullptr, 0},
        {"an existing place, then a new one", {{Step::Place, "Rome"}, {Step::Place, "Paris"}, {Step::Close, ""}}, "Paris", "Italy", 1},
        {"a new one, then an existing place", {{Step::Place, "Rom"}, {Step::Place, "Rome"}, {Step::Close, ""}}, "Rome", "Italy", 0},
    };
    // Completion would finish one case's names with an earlier case's place.
    Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("AutoCompletitionEnabled"));
    const auto placeCount = [this] { return context->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Place"))); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseFloatingWidget::closeCurrentTopmostWidget();
        PlaceWidgetTest::finishEvent();
        placeCellsModel().event = Ref<Event>(dynamic_cast<Event*>(context->insertNewObject(QStringLiteral("PersonEvent")).get()));
        ASSERT_TRUE(placeCellsModel().event);
        const qint64 before = placeCount();
        EditSheetListPlaceControl* cell = showCell();
        ASSERT_TRUE(cell);
        cell->openWidget();
        QPointer<EditPlaceWidget> widget = cell->editPlaceWidget();
        ASSERT_TRUE(widget);
        QLineEdit* placeField = widget->placeAutoCompletitionComboBox()->lineEdit();
        for (const Entry& entry : c.entries) {
            const QString text = QString::fromUtf8(entry.text);
            switch (entry.step) {
            case Step::Place: PlaceWidgetTest::enter(placeField, text); break;
            case Step::TabToCountry:
                QApplication::setActiveWindow(placeField->window());
                placeField->setFocus();
                placeField->selectAll();
                Testing::typeText(placeField, text);
                Testing::pressKey(placeField, Qt::Key_Tab); // the place field's editing ends
                ASSERT_TRUE(widget->countryTextField()->hasFocus() || widget->countyTextField()->hasFocus());
                break;
            case Step::Country: PlaceWidgetTest::enter(widget->countryTextField(), text); break;
            case Step::Close:
                if (!text.isEmpty()) Testing::typeText(widget->countryTextField(), text);
                widget->close();
                PlaceWidgetTest::finishEvent();
                break;
            }
            PlaceWidgetTest::finishEvent();
        }
        ASSERT_FALSE(cell->editPlaceWidget());
        EXPECT_EQ(placeCount() - before, c.newPlaces) << "no place is left for text given up";
        Platform::Ref<Place> kept = placeCellsModel().event->assignedPlace();
        if (!c.keptPlace) {
            EXPECT_FALSE(kept);
            continue;
        }
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->place(), QString::fromUtf8(c.keptPlace));
        EXPECT_EQ(kept->country(), c.keptCountry ? QString::fromUtf8(c.keptCountry) : QString());
        EXPECT_FALSE(rome->isDeleted()) << "a place the edit did not make stays, used or not";
    }
}

TEST_F(PlaceCellTest, OpeningClosesOtherPopoversAndAClickDoesNotOpenASecondWidget)
{
    EditSheetListPlaceControl* cell = showCell();
    ASSERT_TRUE(cell);
    QPointer<EditPlaceWidget> other = new EditPlaceWidget({}, context.get());
    other->showAttachedToView(cell, QSizeF(), Platform::RectEdge::MinY);
    other->release();
    ASSERT_TRUE(other->isOpen());
    cell->openWidget();
    PlaceWidgetTest::finishEvent();
    EXPECT_FALSE(other && other->isOpen());
    QPointer<EditPlaceWidget> first = cell->editPlaceWidget();
    ASSERT_TRUE(first && first->isOpen());
    cell->mouseDown(Platform::Event());
    EXPECT_EQ(cell->editPlaceWidget(), first.data());
}

TEST_F(PlaceCellTest, CallbacksOfOtherWidgetsAreIgnored)
{
    EditSheetListPlaceControl* cell = showCell();
    ASSERT_TRUE(cell);
    cell->openWidget();
    QPointer<EditPlaceWidget> own = cell->editPlaceWidget();
    ASSERT_TRUE(own);
    EditPlaceWidget stranger({{QStringLiteral("place"), QStringLiteral("Oslo")}}, context.get());
    cell->editPlaceWidgetDidChangeValue(&stranger);
    cell->widgetWillClose(&stranger);
    cell->editPlaceWidgetWantsToOpenEditMode(&stranger);
    cell->editPlaceWidgetDidChangeValue(nullptr);
    EXPECT_TRUE(placeCellsModel().edits.isEmpty());
    EXPECT_TRUE(delegate->editRequests.isEmpty());
    EXPECT_EQ(cell->value().toMap(), placeCellsModel().components);
    EXPECT_EQ(cell->editPlaceWidget(), own.data()) << "a stranger's close does not drop the cell's widget";

    // The cell's own widget asks to edit the assigned place.
    own->editPlace(own->editPlaceButton());
    ASSERT_EQ(delegate->editRequests.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant(delegate->editRequests.first()), rome.get());
}

TEST_F(PlaceCellTest, WithoutAnAssignedPlaceNoEditIsRequestedAndNoTextMeasures24)
{
    placeCellsModel().components = {{QStringLiteral("place"), QStringLiteral("Rome")}};
    EditSheetListPlaceControl* cell = showCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->minimumRequiredHeightForWidth(200), 24);
    cell->openWidget();
    ASSERT_TRUE(cell->editPlaceWidget());
    cell->editPlaceWidget()->editPlace(nullptr);
    EXPECT_TRUE(delegate->editRequests.isEmpty());
}

TEST_F(PlaceCellTest, TabbingIntoTheCellOpensTheWidgetLeadingOnToTheViewAfterTheCell)
{
    EditSheetListPlaceControl* cell = showCell();
    ASSERT_TRUE(cell);
    auto* after = new Platform::TextField(cell->parentWidget());
    Platform::setNextKeyView(cell, after);
    cell->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(cell->editPlaceWidget()) << "focus coming back from a closed popover opens nothing";
    cell->clearFocus();
    cell->setFocus(Qt::TabFocusReason);
    QPointer<EditPlaceWidget> widget = cell->editPlaceWidget();
    ASSERT_TRUE(widget && widget->isOpen());
    EXPECT_EQ(widget->nextKeyViewAfterLastPlaceKeyView(), after);
    EXPECT_TRUE(widget->redirectView());
}

} // namespace PlaceWidgetTestFile

#include "PlaceWidgetTest.moc"
