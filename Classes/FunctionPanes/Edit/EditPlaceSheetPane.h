#pragma once

#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/Edit/BaseRecordListSheetPane.h"
#include "Classes/SharedSubViews/LargePlacesListWidget.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPlaceList.h"

#include <QPointer>

class BaseFunctionPaneContainerSubViewController;
class ButtonBarButton;
class Place;

namespace Platform {
class TextField;
class View;
class Window;
}

// What the class object of the place map sub-view answers besides being a
// sub-view class: whether a map can be shown on this system. The pane lays the
// map out only while a class "EditPlaceSheetPane_MapSubView" is registered and
// answers yes.
class EditPlaceSheetPaneMapSubViewClassInterface {
public:
    virtual ~EditPlaceSheetPaneMapSubViewClassInterface() = default;
    virtual bool isMapSubViewAvailable() const = 0;
};

// The pane in which the user cleans up the places of the tree: an edit sheet
// of the selected place (title, names, coordinate, media, labels, the events
// at the place, notes, sources, to-dos) beside the sectioned list of every
// place, filtered by the bar's search field, and a map when one is available.
//
// The bar looks up the coordinate of the selected place, looks up missing
// coordinates of all places (only while a class
// "FindMissingCoordinatesForPlacesSheet" is registered), merges places into
// the selected one, removes it and opens the large places list.
//
// A lookup stores a coordinate only for a chosen result (0 is a real latitude
// and longitude), updates the place's coordinate rather than adding a second
// one, and takes over only the name parts the result has.
//
// Deleting asks first unless "SuppressDeletePlaceAlert" is on; the alert's
// check box is stored whichever button ends it, so a tick with Cancel keeps the
// place and asks no more. Handoff information is taken only when it holds the
// ID of a place of this tree.
//
// Main thread only.
class EditPlaceSheetPane : public BaseRecordListSheetPane,
                           public EditSheetViewDelegate,
                           public SharedSubView_SectionedPlaceListProtocol,
                           public LargePlacesListWidgetDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditPlaceSheetPane");
    static inline const QString StringsTable = QStringLiteral("EditPlaceSheetPane");
    static inline const QString PlaceAttribute = QStringLiteral("placeObject");
    static inline const QString HandoffIDKey = QStringLiteral("placeID");
    static inline const QString SuppressDeleteAlertKey = QStringLiteral("SuppressDeletePlaceAlert");
    static inline const QString MapSubViewName = QStringLiteral("EditPlaceSheetPane_MapSubView");
    static inline const QString FindMissingCoordinatesSheetClassName = QStringLiteral("FindMissingCoordinatesForPlacesSheet");

    explicit EditPlaceSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditPlaceSheetPane() override;

    // The pane's nib: the container of its sub-views.
    static void registerNib();

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);
    // Only for a description whose "placeObject" is a live place.
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("EditPlacePane"); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    // The place of context whose ID string userInfo holds under "placeID":
    // null (logged) for a malformed ID, an ID of another store, of a record
    // that is no place, or of a deleted one.
    static Place* placeForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);
    // Whether the map sub-view's class is registered and can show a map.
    static bool isMapSubViewAvailable();

    // --- sub-views
    SharedSubView_SectionedPlaceList* placeList() const;
    // Null while the layout has no map.
    BaseFunctionPaneContainerSubViewController* mapView() const;
    Place* selectedPlace() const;
    // The place the sheet was last rebuilt with.
    Place* currentPlace() const;

    // --- bar controls (null before the bar is filled; the all-places lookup
    // also while its sheet's class is not registered)
    ButtonBarButton* findMissingCoordinatesButton() const { return findMissingCoordinatesButton_.data(); }
    ButtonBarButton* findMissingCoordinatesForAllPlacesButton() const { return findMissingCoordinatesForAllPlacesButton_.data(); }
    ButtonBarButton* mergePlacesButton() const { return mergePlacesButton_.data(); }
    ButtonBarButton* removeButton() const { return removeButton_.data(); }
    ButtonBarButton* showLargePlacesListButton() const { return showLargePlacesListButton_.data(); }

    // --- BaseFunctionPaneController
    QString nibName() const override { return QStringLiteral("EditPlaceSheetPane.nib"); }
    qint64 pathPaneBackgroundMode() const override { return 0; }
    Q_INVOKABLE bool showAvailableSubViewsPopUpButtonIfAvailable() const { return false; }
    // No add-to-do button: the base's part of the bar is left out.
    void populateBottomButtonBar(ButtonBar* bar) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // --- EditSheetViewDelegate
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    Q_INVOKABLE float overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64 width);
    // Only while the tree has no place at all (the sheet owns the view).
    Q_INVOKABLE Platform::View* placeholderViewForNoRootObject();

    // --- place list
    void sectionedPlaceList(SharedSubView_SectionedPlaceList* list, Place* place) override;
    Q_INVOKABLE QVariant placeToSelectInitiallyForSectionedPlaceList(QObject* list);
    Q_INVOKABLE bool placeListAllowsDeletition() { return true; }
    Q_INVOKABLE void deletePlaceFromPlaceList(Platform::ObjectRef place);

    // --- large list
    void largePlacesListWidget(LargePlacesListWidget* widget, Place* place) override;

    // --- commands (the sender is the clicked button, when there is one)
    Q_INVOKABLE void findMissingCoordinatesForCurrentPlaceButton(QObject* sender = nullptr);
    // (No default sender: without one the name reads the bar button.)
    Q_INVOKABLE void findMissingCoordinatesForAllPlacesButton(QObject* sender);
    Q_INVOKABLE void mergePlaces(QObject* sender = nullptr);
    Q_INVOKABLE void removePlace(QObject* sender = nullptr);
    Q_INVOKABLE void openLargePlacesListWidget(QObject* sender = nullptr);
    // Deletes after the question (at once while it is suppressed).
    void deletePlaceWithSafetyQuestion(Place* place);

    // --- widget completions
    // Stores the chosen result on the place the lookup was opened for.
    Q_INVOKABLE void findMissingCoordinatesForCurrentPlaceButtonWidgetDidCommit(QObject* widget);
    // Merges the chosen places into the current place.
    Q_INVOKABLE void mergeWidgetDidSelectPlace(QObject* widget);

    // The floating widgets the pane showed last (null once closed).
    CoordinatesSelectionWidget* coordinatesWidgetShown() const { return coordinatesWidget_.data(); }
    PlaceSelectionWidget* mergeWidgetShown() const { return mergeWidget_.data(); }
    LargePlacesListWidget* largePlacesListWidgetShown() const { return largeListWidget_.data(); }

private:
    // --- BaseRecordListSheetPane
    QString paneName() const override { return PaneName; }
    QString handoffIDKey() const override { return HandoffIDKey; }
    BaseObject* selectedRecord() const override;
    void selectRecordInList(BaseObject* record) override;
    BaseObject* handoffRecordForUserInformation(const QVariantMap& userInfo) const override;

    // The place a coordinate lookup was opened for (null: none).
    Platform::ManagedObjectRef coordinateLookupPlace_;
    QPointer<ButtonBarButton> showLargePlacesListButton_;
    QPointer<ButtonBarButton> findMissingCoordinatesForAllPlacesButton_;
    QPointer<ButtonBarButton> findMissingCoordinatesButton_;
    QPointer<ButtonBarButton> mergePlacesButton_;
    QPointer<ButtonBarButton> removeButton_;
    QPointer<CoordinatesSelectionWidget> coordinatesWidget_;
    QPointer<PlaceSelectionWidget> mergeWidget_;
    QPointer<LargePlacesListWidget> largeListWidget_;
};
