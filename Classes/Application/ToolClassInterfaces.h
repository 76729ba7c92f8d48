#pragma once

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Store/ManagedObject.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class BaseFloatingWidget;
class BaseSheet;
class FamilySearchCoordinator;
class PersonContextViewFamilySearchPerson;
class FamilySearchPersonStatusController;
class Family;
class MyDocument;
class GedcomImporter;
class MapKitWidget;
class Person;
class Place;
class PersonDuplicateSearch;
class QWidget;

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class Window;
}

// The application shell reaches the search, research and maintenance tools
// (a library built on top of it) by class name. These are the shapes it
// asks of them; the tools' classes implement them and register class
// objects of these types.

// The warnings of a GEDCOM import into a new tree, shown over the new
// document's window once it is up.
class GedcomImporterWarningSheetInterface {
public:
    virtual ~GedcomImporterWarningSheetInterface() = default;
    virtual void prepareOpenWithManagedObjectContext(Platform::ManagedObjectContext* context) = 0;
    virtual void setWindowForSheet(Platform::Window* window) = 0;
    // Opens only when there is something to show; answers whether it opened.
    // An open sheet keeps itself alive until it closes.
    virtual bool openSheetIfNeccessary() = 0;
};

// Class "GedcomImporterWarningSheet".
class GedcomImporterWarningSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    // Takes the importer (its dropped lines and invalid dates are shown).
    virtual std::shared_ptr<GedcomImporterWarningSheetInterface> createWithGedcomImporter(
        std::shared_ptr<GedcomImporter> importer, Platform::Window* windowForSheet) const = 0;
};

// Ancestor numbers of a tree (the persons' "kekule").
class KekuleNumberGeneratorInterface {
public:
    virtual ~KekuleNumberGeneratorInterface() = default;
    virtual void resetKekuleNumbers() = 0;
    virtual void generateKekuleNumberForPerson(Person* person) = 0;
    virtual void generateKekuleNumberForFamily(Family* family) = 0;
};

// Class "KekuleNumberGenerator".
class KekuleNumberGeneratorClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual std::unique_ptr<KekuleNumberGeneratorInterface> createWithManagedObjectContext(
        Platform::ManagedObjectContext* context) const = 0;
};

// The tree dialogs of later subsystems are reached by class name; these
// are the class objects the document asks of them. Each dialog is opened as a
// sheet and keeps itself alive while shown.

// "AdressBookImportDialog", "EditLabelsSheet", "FindMissingCoordinatesForPlacesSheet",
// "DatabaseMaintenanceSearchAndReplace", "EditSourceRepositoriesSheet", "ToDoWizardSheet",
// "SlideshowConfigurationSheet": a dialog on the tree's context (not retained).
class ContextSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual std::shared_ptr<BaseSheet> createWithManagedObjectContext(Platform::ManagedObjectContext* context) const = 0;
};

// "PersonDuplicateSearchSheet": runs a prepared search and lists candidate pairs.
class PersonDuplicateSearchSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual std::shared_ptr<BaseSheet> createWithPersonDuplicateSearch(std::shared_ptr<PersonDuplicateSearch> search) const = 0;
};

// "PersonMergeSheet": merges two persons of one tree.
class PersonMergeSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual std::shared_ptr<BaseSheet> createWithPersons(Person* person1, Person* person2) const = 0;
};

// "HistoryWidget": a person's or family's life against historic events, ages
// counted from start to end (either may be invalid). The caller shows the
// widget and releases it (BaseFloatingWidget's ownership).
class HistoryWidgetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual BaseFloatingWidget* createWithObjectForHistory(Platform::ManagedObject* object, const QDateTime& referenceStart,
                                                          const QDateTime& referenceEnd, QObject* functionPane) const = 0;
};

// Told which place the user chose on the map places widget (the callout
// button of a pin that stands for a place).
class MapKitWidgetDelegate {
public:
    virtual ~MapKitWidgetDelegate() = default;
    virtual void mapKitWidget(MapKitWidget* widget, Place* place) = 0;
};

// "MapKitWidget": a popover map with a pin for every geolocated place of the
// objects given (persons, families, events, places, pictures). Callers offer
// it only while isMapKitWidgetAvailable() answers true. The context must
// outlive the widget; the delegate is not held. The caller shows the widget
// and releases it (BaseFloatingWidget's ownership).
class MapKitWidgetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual bool isMapKitWidgetAvailable() const = 0;
    virtual BaseFloatingWidget* createWithObjectsForPlaces(const QList<Platform::ManagedObjectRef>& objectsForPlaces,
                                                          Platform::ManagedObjectContext* context,
                                                          MapKitWidgetDelegate* delegate) const = 0;
};

// "FamilySearchPersonStatusViewWidget": the FamilySearch status of one person
// (a running status controller; its error sheets go to the window).
class FamilySearchPersonStatusViewWidgetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual BaseFloatingWidget* createWithStatusController(FamilySearchPersonStatusController* controller,
                                                          Platform::Window* windowForSheets) const = 0;
};

// "MyTreeEditPaneFamilySearchPersonEditWidget": the interactive tree's widget
// for a FamilySearch person of the tree (the tree element, the document's
// coordinator and the tree pane are handed in). The caller shows the widget
// and releases it (BaseFloatingWidget's ownership).
class MyTreeEditPaneFamilySearchPersonEditWidgetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual BaseFloatingWidget* createWithFamilySearchID(const QString& familySearchID, PersonContextViewFamilySearchPerson* element,
                                                        FamilySearchCoordinator* coordinator, QObject* pane) const = 0;
};

// "QuickAccessController" and "LabelsQuickAccessController": the bookmarks
// and labels menus of one tree (answering menuForQuickAccessController() and
// menuForLabelsQuickAccessController()), made by each document with itself.
class DocumentQuickAccessControllerClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    // A new controller that keeps the document without owning it; the
    // document owns the controller.
    virtual QObject* createWithDocument(MyDocument* document) const = 0;
};
