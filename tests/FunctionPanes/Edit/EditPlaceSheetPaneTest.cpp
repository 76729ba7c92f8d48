/*
 * Drives the place editing pane inside real tree documents and checks its layout, button bar,
 * history, deletion, merging, coordinate lookup, placeholder and handoff. A test opens a tree with
 * known places, opens the pane, acts through its list, buttons or delegate methods, and then
 * compares the list's selection, the edit sheet's root object, the pane's description and the
 * stored records. Reactions to an action may come later, so checks usually follow a call that
 * advances the time. The class registry and the user defaults are shared state, so tests set or
 * reset what they depend on.
 */
#include "Application/TreeDocumentFixture.h"
#include "FunctionPanes/Edit/RecordListSheetPaneTestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/TextField.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace EditPlaceSheetPaneTestFile {

namespace Support = RecordListSheetPaneTestSupport;
using Support::pathOf;

using Platform::AlertFirstButtonReturn;
using Platform::AlertSecondButtonReturn;
using Platform::ClassRegistry;
using Platform::FetchRequest;
using Platform::ManagedObjectContext;
using Platform::ManagedObjectRef;
using Platform::Ref;
using Platform::UserDefaults;
using Platform::objectFromVariant;

// The name parts of a place: place, county, state, country.
struct Names {
    QString place, county, state, country;
    // Compares all four parts at once. QString treats a null string and an empty one as equal, so
    // a part that was never set matches one set to "".
    bool operator==(const Names&) const = default;
};

// GoogleTest uses this to print both sides of a failed comparison. The separators keep empty parts
// visible: Lund without a county prints as [Lund||Skåne|Sweden]. It sits in the namespace of Names
// so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Names& n)
{
    return out << '[' << n.place.toStdString() << '|' << n.county.toStdString() << '|' << n.state.toStdString() << '|'
               << n.country.toStdString() << ']';
}

// Reads the parts in the order of the fields of Names, because the braces fill them by position.
// The place must not be null.
Names namesOf(const Place* place) { return {place->place(), place->county(), place->state(), place->country()}; }

// Opens trees with known places and gives the tests short ways to reach the pane, its sheet's root
// and the stored records. Places found by name stay referenced until TearDown, so their pointers
// can still be compared after a delete or a merge.
class EditPlaceSheetPaneTest : public TreeDocumentFixture {
protected:
    void registerPanes(ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    // The base has to run first, since the controller used on the next line comes from it.
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // User defaults outlast a single test. Without these two resets, a box ticked in an
        // earlier test could suppress the delete question here or make a lookup overwrite names.
        UserDefaults::standardUserDefaults()->removeObjectForKey(EditPlaceSheetPane::SuppressDeleteAlertKey);
        UserDefaults::standardUserDefaults()->removeObjectForKey(CoordinatesSelectionWidget::shouldAlsoAssignPlaceNameComponentsKey);
        // A prompt that no test announced becomes a test failure that carries the prompt's text.
        // Tests that expect silence, such as removing without a place, rely on this.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }
    // Releases the held places before the base tears the documents down, so that no reference
    // outlives the context it came from. The topmost widget is closed next and gets half a second
    // to finish while its document still exists; the base comes last.
    void TearDown() override
    {
        held.clear();
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Testing::advance(0.5);
        TreeDocumentFixture::TearDown();
    }

    // A tree with these places, opened, with nothing to undo.
    MyDocument* openTreeWithPlaces(const QString& name, const QList<Names>& places)
    {
        MyDocument* document = openTree(name);
        // Callers check for null themselves with ASSERT_TRUE, because a fatal assertion cannot be
        // used in a function that returns a value.
        if (!document) return nullptr;
        ManagedObjectContext* context = document->managedObjectContext();
        for (const Names& names : places) {
            auto* place = dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get());
            place->setPlace(names.place);
            place->setCounty(names.county);
            place->setState(names.state);
            place->setCountry(names.country);
        }
        // The inserts are processed and saved first and only then dropped from the undo manager.
        // Otherwise an undo in a test could take back the setup instead of the action under test.
        context->processPendingChanges();
        EXPECT_TRUE(context->save());
        if (document->undoManager()) document->undoManager()->removeAllActions();
        return document;
    }

    // The three places differ only in their first name, and the county is empty. Titles therefore
    // also show that an empty part is skipped: "Lund, Skåne, Sweden".
    MyDocument* openThreePlaces(const QString& name)
    {
        return openTreeWithPlaces(name, {{"Lund", "", "Skåne", "Sweden"},
                                         {"Malmö", "", "Skåne", "Sweden"},
                                         {"Ystad", "", "Skåne", "Sweden"}});
    }

    static EditPlaceSheetPane* openPane(MyDocument* document)
    {
        return Support::openPaneFromFunctionsList<EditPlaceSheetPane>(document, QStringLiteral("EditPlaceSheet"));
    }

    static EditPlaceSheetPane* currentPane(MyDocument* document) { return Support::currentPaneOf<EditPlaceSheetPane>(document); }

    // The place of that name, kept alive for the test (the context keeps
    // only the objects it needs).
    Place* placeNamed(MyDocument* document, const QString& name)
    {
        // The whole name must match, so "Lund" does not find "Lund (Skåne)". The result is null
        // when no place has the name, which some tests use to ask whether a place is there at all.
        // Asking twice for the same place merely adds a second reference.
        Place* place = Support::firstRecord<Place>(document, QStringLiteral("Place"), [&](Place* p) { return p->place() == name; });
        if (place) held.append(Ref<Place>(place));
        return place;
    }

    // The object the edit sheet is showing. It is checked apart from the list's selection, because
    // the sheet has to follow that selection and let go of a place that is deleted.
    static Place* rootOf(EditPlaceSheetPane* pane) { return Support::sheetRootOf<Place>(pane->editSheetView()); }

    // The place recorded in the pane's description. The history keeps descriptions, so this is
    // what a step back has to restore; the result is null when no place is recorded.
    static Place* describedPlace(EditPlaceSheetPane* pane)
    {
        return objectFromVariant<Place>(pane->functionPaneDescription()->localFunctionPaneAttributes().value(EditPlaceSheetPane::PlaceAttribute));
    }

    static qint64 placeCount(MyDocument* document) { return ContextAdditions::placeCountInContext(*document->managedObjectContext()); }

    // Counts every Coordinate in the context, whether or not a place refers to it, so a leftover
    // object shows up even when all places look right.
    static qsizetype coordinateCount(MyDocument* document)
    {
        return document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Coordinate"))).size();
    }

    // Selects through the list and then lets time pass, so that the sheet, the description and the
    // history have caught up when it returns. A null place clears the selection.
    static void select(EditPlaceSheetPane* pane, Place* place)
    {
        pane->placeList()->setSelectedPlace(place);
        Testing::advance(0.5);
    }

    // Strong references to the places the tests look at. They keep calls such as isDeleted() valid
    // on a place that has already been removed from its context.
    QList<Ref<Place>> held;

    // The localized name that begins the pane's title. With a place, a space and its location
    // follow; without one, the name stands alone.
    static QString paneName() { return Platform::localizedString(QStringLiteral("_EditPlaceSheetPane"), EditPlaceSheetPane::StringsTable); }
};

// The map sub-view's class as the pane asks it: registered, and able to show a map or not.
class MapClass : public Platform::ClassObject, public EditPlaceSheetPaneMapSubViewClassInterface {
public:
    // Registers under the name the pane looks for, with the same superclass name as the plain
    // class object in the layout test, so only the answer about availability differs.
    MapClass(bool available) : Platform::ClassObject(EditPlaceSheetPane::MapSubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController")), available_(available) {}
    bool isMapSubViewAvailable() const override { return available_; }

private:
    bool available_;
};

// The sheet that looks up the coordinates of all places, counting its openings.
class CoordinatesSheetClass : public ContextSheetClass {
public:
    using ContextSheetClass::ContextSheetClass;
    // Notes the context and returns no sheet, so a click can be counted and matched to its tree
    // without a sheet opening.
    std::shared_ptr<BaseSheet> createWithManagedObjectContext(ManagedObjectContext* context) const override
    {
        contexts.append(context);
        return nullptr;
    }
    // One entry for each opening, in order. It is mutable because the creating method is const,
    // and the pointers own nothing.
    mutable QList<ManagedObjectContext*> contexts;
};

// The geocoder of the lookup searches the tree and a local gazetteer; the
// tests wait for that search to end and then hand in results of their own.
bool waitForLookup(CoordinatesSelectionWidget* widget)
{
    // Limits the wait to ten seconds of real time, so that a search that never ends makes the
    // caller's assertion fail instead of hanging the run.
    QElapsedTimer clock;
    clock.start();
    while (widget->isSearching() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Work queued for the end of a run loop pass is flushed in each round too, so it moves on
        // together with Qt's events, which get up to 20 ms a round.
        Platform::RunLoop::main().flushEndOfPass();
    }
    return !widget->isSearching();
}

// Builds a result in the form the lookup widget takes. All six keys are present even when a name
// is empty: lookupResult({}, 0, 8.5) carries four empty names, which stand for parts the result
// does not know.
QVariantMap lookupResult(const Names& names, double latitude, double longitude)
{
    return {{QStringLiteral("place"), names.place},   {QStringLiteral("county"), names.county},
            {QStringLiteral("state"), names.state},   {QStringLiteral("country"), names.country},
            {QStringLiteral("latitude"), latitude},   {QStringLiteral("longitude"), longitude}};
}

} // namespace EditPlaceSheetPaneTestFile

using namespace EditPlaceSheetPaneTestFile;

// Asks for the class defaults again after each change of the registry, which shows that the pane
// works out its sub-view names when asked and does not keep an earlier answer.
TEST_F(EditPlaceSheetPaneTest, TheLayoutNamesTheMapOnlyWhileItsClassCanShowOne)
{
    // The lists are compared in order: the sheet comes first, then the place list, and the map,
    // when there is one, is added at the end.
    const QStringList sheetAndList = {QStringLiteral("SharedSubView_EditSheetView"), QStringLiteral("SharedSubView_SectionedPlaceList")};
    // A class of that name that does not say whether it can show a map is no map.
    ClassRegistry::shared().registerClass<Platform::ClassObject>(EditPlaceSheetPane::MapSubViewName,
                                                                 QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    EXPECT_EQ(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("availableFunctionPaneNames")).toStringList(), sheetAndList);
    EXPECT_EQ(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(), sheetAndList);
    EXPECT_EQ(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("SharedSubView_EditSheetView_layoutGridPath")).toString(),
              QStringLiteral("L;0.8;V"));
    EXPECT_EQ(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("SharedSubView_SectionedPlaceList_layoutGridPath")).toString(),
              QStringLiteral("R"));
    // The map's place in the grid is given even now, while the lists leave the map out; only the
    // names depend on the class.
    EXPECT_EQ(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("EditPlaceSheetPane_MapSubView_layoutGridPath")).toString(),
              QStringLiteral("L/R;0.6;H"));

    // Registering the same name again replaces the earlier class, so the three states follow each
    // other: no answer, cannot show a map, can show one.
    ClassRegistry::shared().registerClass<MapClass>(false);
    EXPECT_EQ(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(), sheetAndList)
        << "a map class that cannot show a map is left out";
    ClassRegistry::shared().registerClass<MapClass>(true);
    EXPECT_EQ(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("availableFunctionPaneNames")).toStringList(),
              sheetAndList + QStringList{EditPlaceSheetPane::MapSubViewName});
    EXPECT_EQ(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(),
              sheetAndList + QStringList{EditPlaceSheetPane::MapSubViewName});
    // Goes back to a map that is not available before a pane is opened, so the pane below is built
    // without one and the shared registry does not keep a map that exists only for this test.
    ClassRegistry::shared().registerClass<MapClass>(false);

    // Without a map the pane works with its sheet and its list.
    MyDocument* document = openThreePlaces(QStringLiteral("NoMap"));
    ASSERT_TRUE(document);
    EditPlaceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->editSheetView());
    EXPECT_TRUE(pane->placeList());
    EXPECT_EQ(pane->mapView(), nullptr);
}

// Uses two trees, one whose pane is built before the sheet's class is registered and one after,
// because the button is present only in a pane built with that class.
TEST_F(EditPlaceSheetPaneTest, TheBarOffersTheAllPlacesLookupOnlyWithItsSheetsClass)
{
    MyDocument* document = openThreePlaces(QStringLiteral("Bar"));
    ASSERT_TRUE(document);
    EditPlaceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->findMissingCoordinatesButton() && pane->mergePlacesButton() && pane->removeButton() &&
                pane->showLargePlacesListButton() && pane->searchField());
    EXPECT_EQ(pane->findMissingCoordinatesForAllPlacesButton(), nullptr) << "no sheet class registered";
    pane->findMissingCoordinatesForAllPlacesButton(nullptr); // nothing to open, nothing happens

    // The returned class object is kept so that the openings it records can be read after the
    // click.
    auto* sheetClass = ClassRegistry::shared().registerClass<CoordinatesSheetClass>(
        EditPlaceSheetPane::FindMissingCoordinatesSheetClassName, QStringLiteral("BaseSheet"));
    MyDocument* other = openThreePlaces(QStringLiteral("BarWithSheet"));
    ASSERT_TRUE(other);
    EditPlaceSheetPane* withSheet = openPane(other);
    ASSERT_TRUE(withSheet);
    ASSERT_TRUE(withSheet->findMissingCoordinatesForAllPlacesButton());
    withSheet->findMissingCoordinatesForAllPlacesButton(withSheet->findMissingCoordinatesForAllPlacesButton());
    // Comparing the whole list proves two things: the sheet was asked for exactly once, and with
    // the context of the second tree, not the first.
    EXPECT_EQ(sheetClass->contexts, QList<ManagedObjectContext*>{other->managedObjectContext()});
    // Later tests see no such sheet again.
    ClassRegistry::shared().ensureClass(EditPlaceSheetPane::FindMissingCoordinatesSheetClassName, QStringLiteral("BaseSheet"));

    // The bar's field searches the list; the large list picks a place for it.
    Testing::typeText(withSheet->searchField(), QStringLiteral("ystad"));
    Testing::advance(0.5);
    EXPECT_EQ(withSheet->placeList()->sectionedFetchController()->numberOfObjects(), 1);
    // Empties the field and sends the empty text through typing as well, so the filter for
    // "ystad", which left one row, is gone before Malmö is to be selected.
    withSheet->searchField()->setStringValue(QString());
    Testing::typeText(withSheet->searchField(), QString());
    Testing::advance(0.5);
    withSheet->openLargePlacesListWidget(withSheet->showLargePlacesListButton());
    LargePlacesListWidget* large = withSheet->largePlacesListWidgetShown();
    ASSERT_TRUE(large);
    EXPECT_EQ(large->largePlacesListWidgetDelegate(), withSheet);
    Place* malmo = placeNamed(other, QStringLiteral("Malmö"));
    // Calls the delegate method by hand with Malmö, in place of a choice made in the widget. Both
    // the list's selection and the sheet must follow.
    withSheet->largePlacesListWidget(large, malmo);
    Testing::advance(0.5);
    EXPECT_EQ(withSheet->selectedPlace(), malmo);
    EXPECT_EQ(rootOf(withSheet), malmo);
}

// Selects Lund, Malmö and Ystad in turn, steps back twice, and then changes and deletes places to
// see what becomes of the titles and of descriptions already made.
TEST_F(EditPlaceSheetPaneTest, SelectingOneAfterAnotherBuildsAHistoryThatBackStepsThrough)
{
    MyDocument* document = openThreePlaces(QStringLiteral("History"));
    ASSERT_TRUE(document);
    EditPlaceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    Place* lund = placeNamed(document, QStringLiteral("Lund"));
    Place* malmo = placeNamed(document, QStringLiteral("Malmö"));
    Place* ystad = placeNamed(document, QStringLiteral("Ystad"));
    select(pane, lund);
    ASSERT_EQ(rootOf(pane), lund);
    EXPECT_EQ(describedPlace(pane), lund);
    EXPECT_EQ(pane->currentPlace(), lund);
    // The county is empty, so the location goes straight from the place to the state with a single
    // comma.
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName() + QStringLiteral(" Lund, Skåne, Sweden"));
    EXPECT_EQ(pane->handoffUserInformation(), (QVariantMap{{EditPlaceSheetPane::HandoffIDKey, lund->objectIDString()}}));
    EXPECT_TRUE(pane->mergePlacesButton()->isEnabled());
    EXPECT_TRUE(pane->removeButton()->isEnabled());

    // Measured with Lund already shown. Moving on to Malmö and then to Ystad leaves two more
    // entries, one for each change from one place to another.
    const qsizetype start = pathOf(document)->functionPaneDescriptionsHistory().size();
    select(pane, malmo);
    select(pane, ystad);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), start + 2);

    // Back updates the same pane in place and takes no snapshot of its own.
    qsizetype afterFirstBack = -1;
    struct Back {
        Place* shown;
        const char* location;
    };
    // The pane shows Ystad at this point, so the steps arrive at the earlier places in reverse
    // order: Malmö, then Lund.
    for (const Back& step : {Back{malmo, "Malmö, Skåne, Sweden"}, Back{lund, "Lund, Skåne, Sweden"}}) {
        SCOPED_TRACE(step.location);
        ASSERT_TRUE(Support::goBackInPlace(document, pane));
        EXPECT_EQ(pane->selectedPlace(), step.shown);
        EXPECT_EQ(rootOf(pane), step.shown);
        EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName() + QLatin1Char(' ') + QString::fromUtf8(step.location));
        // The first step back keeps the newest path for forward; the pane's
        // own selection that follows adds nothing.
        if (afterFirstBack < 0) afterFirstBack = pathOf(document)->functionPaneDescriptionsHistory().size();
        EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), afterFirstBack);
    }
    EXPECT_TRUE(pathOf(document)->canGoForwardInHistory());

    // Renaming the place renames the pane; a place without any name shows the pane's name alone.
    lund->setPlace(QStringLiteral("Lunda"));
    Testing::advance(0.5);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName() + QStringLiteral(" Lunda, Skåne, Sweden"));
    // The county was empty from the start, so clearing these three parts leaves the place with no
    // name at all, and the title must not keep a trailing space or comma.
    lund->setPlace(QString());
    lund->setState(QString());
    lund->setCountry(QString());
    Testing::advance(0.5);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName());

    // A description naming a deleted place is neither valid nor taken in place.
    FunctionPaneDescriptionRef stale = FunctionPaneDescription::create(EditPlaceSheetPane::PaneName, document->managedObjectContext());
    stale->setLocalFunctionPaneAttribute(EditPlaceSheetPane::PlaceAttribute, Platform::toVariant(ystad));
    EXPECT_TRUE(pane->canUpdateWithFunctionPaneDescription(stale.get()));
    EXPECT_TRUE(EditPlaceSheetPane::isPaneValidForFunctionPaneDescription(stale.get()));
    ContextAdditions::removePlace(*document->managedObjectContext(), ystad);
    // Completes the deletion in the context before the same description is asked about again. The
    // test still holds Ystad, so the pointer inside the description stays usable.
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(pane->canUpdateWithFunctionPaneDescription(stale.get()));
    EXPECT_FALSE(EditPlaceSheetPane::isPaneValidForFunctionPaneDescription(stale.get()));
    stale->setLocalFunctionPaneAttribute(EditPlaceSheetPane::PlaceAttribute, QVariant());
    EXPECT_FALSE(EditPlaceSheetPane::isPaneValidForFunctionPaneDescription(stale.get())) << "no place, no pane";
}

// Opens the pane through a place's own edit description instead of the functions list, so the
// place is known before the user has selected anything.
TEST_F(EditPlaceSheetPaneTest, APlaceOpenedFromElsewhereIsShownFirstAndTakesNoHistoryStep)
{
    MyDocument* document = openThreePlaces(QStringLiteral("Opened"));
    ASSERT_TRUE(document);
    Place* malmo = placeNamed(document, QStringLiteral("Malmö"));
    PathPaneContainerController* path = document->pathPaneContainerController();
    path->appendFunctionPaneWithFunctionPaneDescription(ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(malmo));
    Testing::advance(0.5);
    EditPlaceSheetPane* pane = currentPane(document);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->selectedPlace(), malmo);
    EXPECT_EQ(rootOf(pane), malmo);
    // Taken after the pane has opened and settled, so only steps added by the update below would
    // change it.
    const qsizetype history = pathOf(document)->functionPaneDescriptionsHistory().size();

    // Another place's description updates this pane in place, without a step of its own.
    Place* ystad = placeNamed(document, QStringLiteral("Ystad"));
    FunctionPaneDescriptionRef next = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(ystad);
    ASSERT_TRUE(pane->canUpdateWithFunctionPaneDescription(next.get()));
    pane->updateWithFunctionPaneDescription(next.get());
    Testing::advance(0.5);
    // The same pointer as before proves that the pane was updated and not replaced by a new one;
    // the unchanged history size proves that its own selection added no step.
    EXPECT_EQ(currentPane(document), pane);
    EXPECT_EQ(rootOf(pane), ystad);
    EXPECT_EQ(describedPlace(pane), ystad);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), history);
}

// Runs the shared question cases one after another on the same tree. Each case names the record it
// works on, so the four places must carry the names used there, and a place deleted in one case is
// gone for the next.
TEST_F(EditPlaceSheetPaneTest, DeletingAsksUnlessSuppressedAndEveryAnswerStoresTheBox)
{
    MyDocument* document = openTreeWithPlaces(QStringLiteral("Deleting"), {{"Alpha", "", "", "Norway"},
                                                                           {"Bravo", "", "", "Norway"},
                                                                           {"Charlie", "", "", "Norway"},
                                                                           {"Delta", "", "", "Norway"}});
    ASSERT_TRUE(document);
    EditPlaceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    for (const Support::DeleteQuestionCase& c : Support::deleteQuestionCases) {
        SCOPED_TRACE(c.what);
        Place* place = placeNamed(document, QLatin1String(c.record));
        ASSERT_TRUE(place);
        select(pane, place);
        // The question names the place by its location.
        Support::runDeleteQuestionCase(c, EditPlaceSheetPane::SuppressDeleteAlertKey, place->locationString(),
                                       [&] { return placeCount(document); }, [&] { clickWithMouse(pane->removeButton()); });
        if (c.deleted) {
            // A deleted place may still be marked as deleted or may already have lost its context,
            // depending on how far the change has been processed. Either counts as gone.
            EXPECT_TRUE(place->isDeleted() || !place->managedObjectContext());
            EXPECT_NE(rootOf(pane), place) << "the sheet let go of the deleted place";
            EXPECT_NE(describedPlace(pane), place);
            EXPECT_EQ(pane->editSheetView()->currentPlaceholderView(), nullptr) << "the tree still has places";
        } else {
            EXPECT_EQ(rootOf(pane), place);
        }
    }

    // The list's delete command asks as well; the last delete is undone.
    UserDefaults::standardUserDefaults()->setBool(false, EditPlaceSheetPane::SuppressDeleteAlertKey);
    Place* delta = placeNamed(document, QStringLiteral("Delta"));
    select(pane, delta);
    // The second button declines: Delta must still be there afterwards. The check for zero pending
    // expectations shows that the question was really asked.
    Testing::answerer().expectAlert(AlertSecondButtonReturn, QStringLiteral("Delta"), false);
    pane->placeList()->deletePlace(nullptr);
    Testing::advance(0.5);
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_EQ(placeNamed(document, QStringLiteral("Delta")), delta);
    // Declining deleted nothing, so this undo reaches back to the last real deletion and returns
    // Charlie.
    document->undoManager()->undo();
    Testing::advance(0.5);
    EXPECT_TRUE(placeNamed(document, QStringLiteral("Charlie")));
}

// Merges two of three other places into the selected one and leaves the fourth alone as a control.
// The kept place has no state while "Lund (Skåne)" has one, which shows that a missing part is
// filled from a merged place.
TEST_F(EditPlaceSheetPaneTest, MergingMovesEveryEventCitationAndMediumToTheCurrentPlaceAndOneUndoBringsThemBack)
{
    MyDocument* document = openTreeWithPlaces(QStringLiteral("Merging"), {{"Lund", "", "", "Sweden"},
                                                                          {"Lund (Skåne)", "", "Skåne", ""},
                                                                          {"Lunda", "", "", ""},
                                                                          {"Malmö", "", "", "Sweden"}});
    ASSERT_TRUE(document);
    ManagedObjectContext* context = document->managedObjectContext();
    Place* kept = placeNamed(document, QStringLiteral("Lund"));
    Place* skane = placeNamed(document, QStringLiteral("Lund (Skåne)"));
    Place* lunda = placeNamed(document, QStringLiteral("Lunda"));
    Place* malmo = placeNamed(document, QStringLiteral("Malmö"));
    // Each place has an event, a citation and a medium of its own.
    const Ref<Source> source(dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get()));
    source->setTitle(QStringLiteral("Parish register"));
    // Keyed by the place each record started with, so that both the move and its undo can be
    // checked record by record. The values are references and keep the records alive throughout.
    QHash<Place*, ManagedObjectRef> eventOf, citationOf;
    QHash<Place*, BaseMediaRef> mediumOf;
    for (Place* place : {kept, skane, lunda, malmo}) {
        ManagedObjectRef event = context->insertNewObject(QStringLiteral("PersonEvent"));
        event->setObjectForKey(place, QStringLiteral("assignedPlace"));
        event->setValueForKey(place->place(), QStringLiteral("place"));
        eventOf.insert(place, event);
        citationOf.insert(place, ManagedObjectRef(source->addObjectToSource(place).get()));
        BaseMediaRef medium(dynamic_cast<BaseMedia*>(context->insertNewObject(QStringLiteral("MediaURL")).get()));
        medium->setValueForKey(place->place(), QStringLiteral("title"));
        ASSERT_TRUE(MediaContainer::addMedia(place, medium.get()));
        mediumOf.insert(place, medium);
    }
    // Saved and cleared once all records exist, so the single undo further down covers the merge
    // and nothing of the setup.
    ASSERT_TRUE(context->save());
    document->undoManager()->removeAllActions();

    EditPlaceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    select(pane, kept);
    // Opens the merge widget anew for each attempt, because a commit finishes the one before. It
    // is used for an empty choice, for a real merge and for a merge without a current place.
    const auto picker = [&] {
        pane->mergePlaces(pane->mergePlacesButton());
        Testing::advance(0.5);
        return pane->mergeWidgetShown();
    };
    PlaceSelectionWidget* widget = picker();
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->supportsMultiselection());
    EXPECT_EQ(widget->commitButtonTitle(), Platform::localizedString(QStringLiteral("_MergeWidgetButton"), EditPlaceSheetPane::StringsTable));
    ASSERT_EQ(widget->placesToExclude().size(), 1);
    EXPECT_EQ(objectFromVariant<Place>(widget->placesToExclude().first()), kept) << "the current place is not offered";
    // A commit without a chosen place merges nothing.
    widget->setSelectedPlaces({});
    widget->commit();
    Testing::advance(0.5);
    EXPECT_EQ(placeCount(document), 4);

    widget = picker();
    ASSERT_TRUE(widget);
    widget->setSelectedPlaces({Platform::toVariant(skane), Platform::toVariant(lunda)});
    ASSERT_EQ(widget->selectedPlaces().size(), 2);
    widget->commit();
    Testing::advance(0.5);

    // Four places less the two merged ones leave Lund and Malmö.
    EXPECT_EQ(placeCount(document), 2);
    EXPECT_TRUE(skane->isDeleted() || !skane->managedObjectContext());
    EXPECT_TRUE(lunda->isDeleted() || !lunda->managedObjectContext());
    EXPECT_EQ(pane->selectedPlace(), kept) << "the current place is kept";
    EXPECT_EQ(rootOf(pane), kept);
    // Lund is in the loop too: its own event and citation must stay where they were while the
    // others arrive.
    for (Place* from : {kept, skane, lunda}) {
        EXPECT_EQ(eventOf.value(from)->objectForKey(QStringLiteral("assignedPlace")).get(), kept);
        EXPECT_EQ(citationOf.value(from)->objectForKey(QStringLiteral("sourceContainer")).get(), kept);
    }
    // One record of its own plus one from each of the two merged places makes three, for events,
    // citations and media alike.
    EXPECT_EQ(kept->events().size(), 3);
    EXPECT_EQ(kept->objectsForKey(QStringLiteral("sourceRelations")).size(), 3);
    EXPECT_EQ(MediaContainer::allMedia(kept).size(), 3);
    EXPECT_EQ(kept->state(), QStringLiteral("Skåne")) << "a part the kept place lacked is filled in";
    EXPECT_EQ(malmo->events().size(), 1) << "a place not chosen keeps its own";

    // One undo brings both places back with their own records.
    document->undoManager()->undo();
    Testing::advance(0.5);
    EXPECT_EQ(placeCount(document), 4);
    for (Place* place : {kept, skane, lunda}) {
        SCOPED_TRACE(place->place().toStdString());
        EXPECT_FALSE(place->isDeleted());
        EXPECT_EQ(eventOf.value(place)->objectForKey(QStringLiteral("assignedPlace")).get(), place);
        EXPECT_EQ(citationOf.value(place)->objectForKey(QStringLiteral("sourceContainer")).get(), place);
        const QList<BaseMediaRef> media = MediaContainer::allMedia(place);
        ASSERT_EQ(media.size(), 1);
        // Comparing the objects and not just their number shows that each medium went back to the
        // place it came from.
        EXPECT_EQ(media.first().get(), mediumOf.value(place).get());
    }
    // The state taken over from "Lund (Skåne)" is part of the same undo step and goes away with
    // it.
    EXPECT_TRUE(kept->state().isEmpty());

    // Without a current place a commit merges nothing.
    widget = picker();
    ASSERT_TRUE(widget);
    widget->setSelectedPlaces({Platform::toVariant(lunda)});
    select(pane, nullptr);
    ASSERT_EQ(pane->currentPlace(), nullptr);
    EXPECT_FALSE(pane->mergePlacesButton()->isEnabled());
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    EXPECT_EQ(rootOf(pane), nullptr);
    EXPECT_EQ(pane->editSheetView()->currentPlaceholderView(), nullptr) << "the tree has places: an empty sheet";
    widget->commit();
    Testing::advance(0.5);
    EXPECT_EQ(placeCount(document), 4);
}

// Runs each row of the table on a tree of its own, from opening the lookup to committing it and,
// where something was stored, undoing it.
TEST_F(EditPlaceSheetPaneTest, ALookupStoresAChosenResultOnItsPlaceAndNeverWipesANamePart)
{
    // The misspelt place makes it visible whether a result's "Greenwich" was taken over, and the
    // empty state gives a result a part to fill in.
    const Names typed = {"Grenwich", "Greenwich", "", "England"};
    struct Case {
        const char* what;
        bool hadCoordinate;   // (10, 20) before the lookup
        bool selected;        // a place selected when the lookup opened
        QVariantList results; // the first is chosen; none: nothing is chosen
        // The state of the box that lets the names be taken over along with the coordinate; it is
        // set through the user defaults.
        bool takeNames;
        // Whether the commit is expected to write the result. It also decides whether the
        // coordinate count grows and whether there is something to undo.
        bool stored;
        // The values expected afterwards. They are compared only if the place should have a
        // coordinate then; in the other rows the zeros are mere filler.
        double latitude, longitude;
        // The names expected afterwards. A result with only "Greenwich" and "Greater London" as
        // place and state changes those two, while the county "Greenwich" and the country
        // "England" stay, because an empty part never overwrites a name.
        Names names;
    };
    // Zero is a real latitude and a real longitude, so the first rows make sure it is not mistaken
    // for a missing value, not even when both are zero.
    const Case cases[] = {
        {"latitude 0 is stored", false, true, {lookupResult({}, 0, 8.5)}, false, true, 0, 8.5, typed},
        {"longitude 0 is stored", false, true, {lookupResult({}, 51.48, 0)}, false, true, 51.48, 0, typed},
        {"a chosen 0, 0 is stored", false, true, {lookupResult({}, 0, 0)}, false, true, 0, 0, typed},
        {"no result chosen stores nothing", false, true, {}, true, false, 0, 0, typed},
        {"no result chosen keeps the coordinate", true, true, {}, false, false, 10, 20, typed},
        {"no place selected stores nothing", false, false, {lookupResult({"Greenwich"}, 51.48, 0)}, true, false, 0, 0, typed},
        {"an existing coordinate is updated", true, true, {lookupResult({}, 51.48, -0.01)}, false, true, 51.48, -0.01, typed},
        {"names are not taken without the box", false, true, {lookupResult({"Greenwich", "London", "", "United Kingdom"}, 51.48, 0)},
         false, true, 51.48, 0, typed},
        {"only the result's parts are taken", false, true, {lookupResult({"Greenwich", "", "Greater London", ""}, 51.48, 0)},
         true, true, 51.48, 0, {"Greenwich", "Greenwich", "Greater London", "England"}},
        {"every part the result has is taken", true, true, {lookupResult({"Greenwich", "London", "England", "United Kingdom"}, 51.48, 0)},
         true, true, 51.48, 0, {"Greenwich", "London", "England", "United Kingdom"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each round its own tree name, Lookup0 to Lookup9. The place "Other" is
        // never selected and must come out without a coordinate in every row.
        MyDocument* document = openTreeWithPlaces(QStringLiteral("Lookup%1").arg(round++), {typed, {"Other", "", "", ""}});
        ASSERT_TRUE(document);
        Place* place = placeNamed(document, typed.place);
        if (c.hadCoordinate) {
            ASSERT_TRUE(place->createCoordinate()->setLatitude(10));
            ASSERT_TRUE(place->coordinate()->setLongitude(20));
        }
        // Holding a reference makes the later pointer comparison meaningful, since the old
        // coordinate cannot be freed and its address used again. It is null in rows that start
        // without one.
        const Ref<Coordinate> before = place->coordinate();
        const qsizetype coordinatesBefore = coordinateCount(document);
        EditPlaceSheetPane* pane = openPane(document);
        ASSERT_TRUE(pane);
        select(pane, place);
        // Has to be set before the lookup opens, as the test reads the box back from the widget
        // without ever clicking it.
        UserDefaults::standardUserDefaults()->setBool(c.takeNames, CoordinatesSelectionWidget::shouldAlsoAssignPlaceNameComponentsKey);
        // The place is selected first and then cleared, so the row also shows that the pane does
        // not fall back on the place it showed before.
        if (!c.selected) {
            select(pane, nullptr);
            ASSERT_EQ(pane->selectedPlace(), nullptr);
        }
        pane->findMissingCoordinatesForCurrentPlaceButton(pane->findMissingCoordinatesButton());
        Testing::advance(0.1);
        // A commit can close the widget, and a QPointer turns null when its object is destroyed
        // instead of dangling.
        QPointer<CoordinatesSelectionWidget> lookup = pane->coordinatesWidgetShown();
        ASSERT_TRUE(lookup);
        if (c.selected) {
            // The lookup searches the place's own names, each in its field.
            EXPECT_EQ(lookup->searchedPlaceName(), typed.place);
            EXPECT_EQ(lookup->searchedCountyName(), typed.county);
            EXPECT_EQ(lookup->searchedStateName(), typed.state);
            EXPECT_EQ(lookup->searchedCountryName(), typed.country);
        }
        // The widget's own search must be over before results are handed in, or its late answer
        // could replace them.
        ASSERT_TRUE(waitForLookup(lookup));
        lookup->foundCoordinates(c.results, QString(), QString(), false);
        // Handing in results selects the first one; an empty list leaves nothing selected, which
        // is how the rows without a choice come about.
        ASSERT_EQ(lookup->hasSelectedResult(), !c.results.isEmpty());
        ASSERT_EQ(lookup->shouldAlsoSetPlaceNameComponents(), c.takeNames);
        lookup->commit();
        Testing::advance(0.5);

        EXPECT_EQ(namesOf(place), c.names);
        // A coordinate is expected when the commit stored one or when one was there before. The
        // row that keeps (10, 20) takes this branch although nothing was stored.
        if (c.stored || c.hadCoordinate) {
            ASSERT_TRUE(place->coordinate());
            EXPECT_DOUBLE_EQ(place->coordinate()->latitude(), c.latitude);
            EXPECT_DOUBLE_EQ(place->coordinate()->longitude(), c.longitude);
        } else {
            EXPECT_FALSE(place->hasCoordinate());
        }
        if (c.hadCoordinate) EXPECT_EQ(place->coordinate().get(), before.get()) << "the place keeps its one coordinate";
        // Only a store on a place without a coordinate may add an object: the row for latitude 0
        // expects one more, while the row that updates (10, 20) expects the same number.
        EXPECT_EQ(coordinateCount(document), coordinatesBefore + (c.stored && !c.hadCoordinate ? 1 : 0));
        EXPECT_FALSE(placeNamed(document, QStringLiteral("Other"))->hasCoordinate());

        // One undo takes the whole lookup back.
        if (c.stored) {
            document->undoManager()->undo();
            Testing::advance(0.5);
            EXPECT_EQ(namesOf(place), typed);
            // Undo removes a coordinate the lookup created, but leaves one that was there before
            // the lookup.
            EXPECT_EQ(place->hasCoordinate(), c.hadCoordinate);
        }
        // The references go before the document closes, in the same order as in TearDown, and no
        // place pointer of this round is used after this.
        held.clear();
        document->close();
        Testing::advance(0.5);
    }
}

// Starts with no places at all and adds one later, so that the same pane is seen with and without
// its placeholder.
TEST_F(EditPlaceSheetPaneTest, ATreeWithoutPlacesShowsThePlaceholderWithoutAButton)
{
    MyDocument* document = openTreeWithPlaces(QStringLiteral("Empty"), {});
    ASSERT_TRUE(document);
    EditPlaceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->selectedPlace(), nullptr);
    EXPECT_EQ(pane->currentPlace(), nullptr);
    EXPECT_TRUE(pane->handoffUserInformation().isEmpty());
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    EXPECT_FALSE(pane->mergePlacesButton()->isEnabled());
    // These two do not depend on a current place and stay enabled, unlike remove and merge.
    EXPECT_TRUE(pane->findMissingCoordinatesButton()->isEnabled());
    EXPECT_TRUE(pane->showLargePlacesListButton()->isEnabled());
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName());
    auto* placeholder = qobject_cast<BaseEditSheetViewPlaceholderView*>(pane->editSheetView()->currentPlaceholderView());
    ASSERT_TRUE(placeholder) << "the sheet shows the pane's placeholder";
    EXPECT_EQ(placeholder->placeholderText(),
              Platform::localizedString(QStringLiteral("_EditPlaceSheet_NoPlacePresentMessage"), EditPlaceSheetPane::StringsTable));
    // Rules out that both sides of the check above are just the bare key, which would let it pass
    // without any translated text.
    EXPECT_NE(placeholder->placeholderText(), QStringLiteral("_EditPlaceSheet_NoPlacePresentMessage")) << "the text is there";
    EXPECT_EQ(placeholder->button(), nullptr);

    // Remove and merge have nothing to work on.
    pane->removePlace(pane->removeButton());
    pane->mergeWidgetDidSelectPlace(nullptr);
    Testing::advance(0.5);

    // A tree with a place shows no placeholder, selected or not.
    auto* place = dynamic_cast<Place*>(document->managedObjectContext()->insertNewObject(QStringLiteral("Place")).get());
    held.append(Ref<Place>(place));
    place->setPlace(QStringLiteral("Visby"));
    // The new place is not saved; processing the insert is enough for the pane to see that the
    // tree is no longer empty.
    document->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(pane->placeholderViewForNoRootObject(), nullptr);
    select(pane, place);
    EXPECT_EQ(rootOf(pane), place);
    EXPECT_EQ(pane->editSheetView()->currentPlaceholderView(), nullptr);
}

// Needs two trees, because a place's ID has to be refused by a tree that does not own it even
// though that tree may have a place with the same number.
TEST_F(EditPlaceSheetPaneTest, HandoffIsTakenOnlyForAPlaceOfThisTree)
{
    MyDocument* document = openTreeWithPlaces(QStringLiteral("Handoff"), {{"Alpha", "", "", ""}, {"Bravo", "", "", ""}});
    MyDocument* elsewhere = openTreeWithPlaces(QStringLiteral("Elsewhere"), {{"Zulu", "", "", ""}});
    ASSERT_TRUE(document && elsewhere);
    EditPlaceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    Place* bravo = placeNamed(document, QStringLiteral("Bravo"));
    Place* zulu = placeNamed(elsewhere, QStringLiteral("Zulu"));
    // value(0) gives a null reference when the tree has no person, which the assertion below
    // catches. The named reference also keeps the person alive while the raw pointer is used.
    const ManagedObjectRef personRef =
        document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Person"))).value(0);
    auto* person = dynamic_cast<Person*>(personRef.get());
    ASSERT_TRUE(bravo && zulu && person);
    // Zulu has Alpha's number in its tree: only the store in the ID tells them apart.
    const QString foreignID = zulu->objectIDString();
    // Both IDs are copied as text up front, so Bravo's can still be offered after Bravo has been
    // deleted.
    const QString bravoID = bravo->objectIDString();

    Support::expectHandoffCases<EditPlaceSheetPane>(Support::recordHandoffCases(bravoID, foreignID, person->objectIDString()),
                                                    EditPlaceSheetPane::HandoffIDKey, document);
    // Without a document there is no tree to look the ID up in, so even a good ID is refused.
    EXPECT_FALSE(EditPlaceSheetPane::canUpdateWithHandoffUserInformation({{EditPlaceSheetPane::HandoffIDKey, bravoID}}, nullptr));
    EXPECT_EQ(EditPlaceSheetPane::handoffFunctionPaneIdentifier(), QStringLiteral("EditPlacePane"));

    pane->updateWithHandoffUserInformation({{EditPlaceSheetPane::HandoffIDKey, bravoID}});
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedPlace(), bravo);
    EXPECT_EQ(rootOf(pane), bravo);
    // Neither the foreign place nor the person may disturb the pane: after both attempts Bravo is
    // still selected and is still what the pane hands off.
    pane->updateWithHandoffUserInformation({{EditPlaceSheetPane::HandoffIDKey, foreignID}});
    pane->updateWithHandoffUserInformation({{EditPlaceSheetPane::HandoffIDKey, person->objectIDString()}});
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedPlace(), bravo);
    EXPECT_EQ(pane->handoffUserInformation(), (QVariantMap{{EditPlaceSheetPane::HandoffIDKey, bravoID}}));

    // A deleted place is refused as well; the other tree takes its own place.
    ContextAdditions::removePlace(*document->managedObjectContext(), bravo);
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(EditPlaceSheetPane::canUpdateWithHandoffUserInformation({{EditPlaceSheetPane::HandoffIDKey, bravoID}}, document));
    // The same ID that left the first tree's pane unchanged is accepted by the tree it belongs to,
    // so the refusal depends on the tree and not on the form of the ID.
    EXPECT_TRUE(EditPlaceSheetPane::canUpdateWithHandoffUserInformation({{EditPlaceSheetPane::HandoffIDKey, foreignID}}, elsewhere));
}
