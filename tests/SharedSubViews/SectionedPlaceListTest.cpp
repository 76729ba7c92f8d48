/*
 * Drives a sectioned list of places inside a real pane and window, and checks its grouping, its
 * search and its deleting. The fixture fills a store with four places, builds a pane that stands
 * in for the list's owner, shows it and picks the list controller out of the container. The pane
 * records what the list tells or asks it, so the tests compare those records together with the
 * rows read back from the outline view. The pane has to know its initial place before it is shown,
 * because the list settles its first selection while it is being added.
 */
#include "SharedSubViews/SectionedRows.h"
#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPlaceList.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>

#include "PaneInWindow.h"

using namespace Platform;

namespace SectionedPlaceListTestFile {

QString placeName(const ManagedObject* place)
{
    return place ? place->valueForKey(QStringLiteral("place")).toString() : QStringLiteral("<none>");
}

// A place pane that adopts the protocol and deletes when asked.
class PlacePane : public BaseFunctionPaneController, public SharedSubView_SectionedPlaceListProtocol {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QVariant classDefaultValueForKey(const QString& key)
    {
        // Opens the list together with the pane; SetUp relies on this when it asks the container
        // for the sub view by the same name.
        if (key == QLatin1String("openFunctionPaneNames")) return QStringList{QStringLiteral("SharedSubView_SectionedPlaceList")};
        return QVariant();
    }
    void sectionedPlaceList(SharedSubView_SectionedPlaceList*, Place* place) override { heard << placeName(place); }
    // Q_INVOKABLE makes this and the two methods below callable by name through the meta-object,
    // unlike the protocol override above, so their spelling and signatures are part of the
    // contract.
    Q_INVOKABLE bool placeListAllowsDeletition() { return allowsDeleting; }
    // Only notes the request and leaves the record alone. That is how a test can tell whether the
    // list itself deleted anything.
    Q_INVOKABLE void deletePlaceFromPlaceList(Platform::ObjectRef place) { asked << placeName(dynamic_cast<ManagedObject*>(place.get())); }
    Q_INVOKABLE Platform::ObjectRef placeToSelectInitiallyForSectionedPlaceList(QObject*) { return initial; }

    // heard collects the places reported as selected, asked the places the list wanted deleted,
    // both in order of arrival.
    QStringList heard, asked;
    bool allowsDeleting = true;
    Platform::ObjectRef initial;
};

class SectionedPlaceListTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The settings every launch writes (sections on, among others).
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesFunctionPanesClasses();
        registerClassesSharedSubViewsClasses();
        // The description made below names the pane class by string, so the class must be
        // registered under that very name first.
        ClassRegistry::shared().registerClass<BaseFunctionPaneControllerClassOf<PlacePane>>(
            QStringLiteral("PlacePane"), QStringLiteral("BaseFunctionPaneController"));
        NibCache::removeAllNibs();
        // Berlin and Bonn in Germany (spelt two ways), Paris in France, Atlantis nowhere.
        for (const auto& [name, country] : {std::pair{"Bonn", "germany"}, std::pair{"Paris", "France"},
                                             std::pair{"Berlin", "Germany"}, std::pair{"Atlantis", ""}}) {
            auto* place = dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get());
            place->setPlace(QString::fromLatin1(name));
            place->setCountry(QString::fromLatin1(country));
            if (QLatin1String(name) == QLatin1String("Paris")) place->setState(QStringLiteral("Ile-de-France"));
            places.insert(QString::fromLatin1(name), ManagedObjectRef(place));
        }
        context->processPendingChanges();
        pane = new PlacePane(FunctionPaneDescription::create(QStringLiteral("PlacePane"), context.get()).get());
        paneOwner.reset(pane);
        // Must come before the pane is shown, or the list would have no place to select at the
        // start.
        pane->initial = ObjectRef(places.value(QStringLiteral("Paris")).get());
        FunctionPaneContainerView* container = showPaneInWindow(pane, window, QSizeF(500, 400), QRectF(), false);
        list = dynamic_cast<SharedSubView_SectionedPlaceList*>(
            container->functionPaneSubViewControllerWithName(QStringLiteral("SharedSubView_SectionedPlaceList")));
        // A fatal failure here keeps the test body from running, so the tests use the list pointer
        // without checking it again.
        ASSERT_NE(list, nullptr);
        container->pathPaneContainerControllerDidFinishAddingPane();
        Testing::advance(0.02);
    }
    void TearDown() override
    {
        // The window goes before the pane it shows, and deletions that either has put off are then
        // carried out at once, not during the next test.
        window.reset();
        paneOwner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads the outline afresh on every call, so it can be compared before and after a change.
    QStringList rows() const { return sectionedRows(list->outlineView(), placeName); }

    QMap<QString, ManagedObjectRef> places;
    PlacePane* pane = nullptr;
    // Owns the pane; the plain pointer above is the same object with its test type, for reaching
    // heard, asked and allowsDeleting.
    std::unique_ptr<BaseFunctionPaneController> paneOwner;
    std::unique_ptr<Window> window;
    SharedSubView_SectionedPlaceList* list = nullptr;
};

} // namespace SectionedPlaceListTestFile

using namespace SectionedPlaceListTestFile;

TEST_F(SectionedPlaceListTest, PlacesAreGroupedByCountryIgnoringCaseUntilSectionsAreTurnedOff)
{
    QStringList identifiers;
    for (const TableColumn& column : list->outlineView()->tableColumns()) identifiers << column.identifier;
    EXPECT_EQ(identifiers, (QStringList{"hasCoordinateImage", "locationString", "hasMediaIcon", "labelImage"}));
    // A place without a country stands before the sections and gets no header. "germany" and
    // "Germany" share one section, shown in a single spelling, and Berlin precedes Bonn inside it
    // although it was inserted later.
    EXPECT_EQ(rows(), (QStringList{"Atlantis", "[France]", "Paris", "[germany]", "Berlin", "Bonn"}));
    // The initial selection reaches the pane exactly once.
    EXPECT_EQ(pane->heard, QStringList{"Paris"});
    EXPECT_EQ(placeName(list->selectedPlace()), QStringLiteral("Paris"));

    // Nothing here asks the list to reload: it has to follow the setting by itself, in both
    // directions. Without sections the four places form one run sorted by name.
    UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("SharedSubView_SectionedPlaceList_UsesSections"));
    EXPECT_EQ(rows(), (QStringList{"Atlantis", "Berlin", "Bonn", "Paris"}));
    UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("SharedSubView_SectionedPlaceList_UsesSections"));
    EXPECT_EQ(rows(), (QStringList{"Atlantis", "[France]", "Paris", "[germany]", "Berlin", "Bonn"}));
}

TEST_F(SectionedPlaceListTest, SearchFieldMatchesEveryWordInAnyPartOfTheLocation)
{
    TextField field;
    list->setExternalProvidedSearchField(&field);
    struct Case {
        const char* typed;
        QStringList rows;
    };
    // Each typed word must occur somewhere in the same place, not necessarily in the same field.
    // "b germany" keeps Berlin and Bonn, with "b" found in the name and "germany" in the country
    // whatever its case. "ber bonn" keeps nothing, because no single place has both words. A
    // section whose places are all filtered out loses its header too.
    const Case cases[] = {
        {"GERM", {"[germany]", "Berlin", "Bonn"}},
        {"b germany", {"[germany]", "Berlin", "Bonn"}},
        {"ile paris", {"[France]", "Paris"}}, // the state
        {"ber bonn", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field.setStringValue(QString::fromLatin1(c.typed));
        // The text was set by code, so the test passes on the change notification itself.
        list->controlTextDidChange(&field);
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(SectionedPlaceListTest, MenuAndDeleteKeyLeaveDeletingToThePane)
{
    const QString label = localizedString(QStringLiteral("_Common_ContextualMenu_ChangeLabel"), QStringLiteral("CoreCommon"),
                                          QStringLiteral("com.velmora.orvanta7core"));
    const QString deleteTitle = localizedString(QStringLiteral("_SharedSubView_PlaceList_DeletePlace"), QStringLiteral("SharedSubViews"));
    const QVariantList paris = {toVariant(places.value(QStringLiteral("Paris")).get())};
    std::unique_ptr<Menu> menu(list->menuForSelectedObjects(paris));
    auto titles = [](Menu* m) {
        QStringList result;
        for (MenuItem* item : m->items()) result << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
        return result;
    };
    // The separator belongs to the delete item: when the pane forbids deleting, both disappear and
    // only the label item is left.
    EXPECT_EQ(titles(menu.get()), (QStringList{label, "-", deleteTitle}));
    EXPECT_TRUE(Menu::performActionForItem(menu->itemWithTitle(deleteTitle)));
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    // One entry comes from the menu item and one from the delete key action. Paris is still in the
    // store, since this pane only takes notes.
    EXPECT_EQ(pane->asked, (QStringList{"Paris", "Paris"}));
    EXPECT_FALSE(places.value(QStringLiteral("Paris"))->isDeleted());

    pane->allowsDeleting = false;
    menu.reset(list->menuForSelectedObjects(paris));
    EXPECT_EQ(titles(menu.get()), QStringList{label});
    // The key action still answers true when deleting is forbidden, but the pane is not asked
    // again: the list of requests stays at two.
    EXPECT_TRUE(list->aquaSelectionContextualTableViewPerformDeleteAction());
    EXPECT_EQ(pane->asked, (QStringList{"Paris", "Paris"}));
}

#include "SectionedPlaceListTest.moc"
