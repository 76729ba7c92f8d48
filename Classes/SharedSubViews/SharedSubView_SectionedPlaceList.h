#pragma once

#include "Classes/SharedSubViews/SharedSubView_SectionedObjectList.h"

class Place;
class SharedSubView_SectionedPlaceList;

// What a pane that embeds the place list adopts (by deriving from it) to hear
// of the selection. Its optional callbacks are Q_INVOKABLEs of the pane, asked
// only when the pane has them; a missing one means no:
//   Platform::ObjectRef placeToSelectInitiallyForSectionedPlaceList(QObject* list)
//       once, when the list is set up;
//   void deletePlaceFromPlaceList(Platform::ObjectRef place)
//       the pane deletes; the list never does;
//   bool placeListAllowsDeletition()
//       whether the delete item exists and deleting works.
class SharedSubView_SectionedPlaceListProtocol {
public:
    virtual ~SharedSubView_SectionedPlaceListProtocol() = default;
    // After every change of the selected place (null: none).
    virtual void sectionedPlaceList(SharedSubView_SectionedPlaceList* list, Place* place) = 0;
};

// The list of all places of a tree that the place pane embeds as the sub-view
// "SharedSubView_SectionedPlaceList": coordinate and media marks, the
// location grouped by country (case-insensitively), labels; a search by
// place, county, state and country; a labels menu and a delete item and the
// Delete key that leave deleting to the pane.
class SharedSubView_SectionedPlaceList : public SharedSubView_SectionedObjectList {
    Q_OBJECT
public:
    explicit SharedSubView_SectionedPlaceList(QObject* parent = nullptr);
    ~SharedSubView_SectionedPlaceList() override;

    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // Through the fetch controller: a place already selected or any other
    // object changes nothing.
    Place* selectedPlace() const;
    void setSelectedPlace(Place* place);

    Q_INVOKABLE void deletePlace(QObject* sender);

    QString nibName() const override { return QStringLiteral("SharedSubView_SectionedPlaceList.nib"); }
    static QString subViewDisplayNameForClass() { return QStringLiteral("Places"); }
    static QVariant classDefaultValueForKey(const QString& key)
    {
        return SharedSubView_SectionedObjectList::classDefaultValueForKey(key);
    }
    static void registerNib();

protected:
    QString entityName() const override { return QStringLiteral("Place"); }
    QString listKey() const override { return QStringLiteral("SharedSubView_SectionedPlaceList"); }
    QList<SectionedFetchController::ColumnInformation> makeColumnInformation() const override;
    int defaultColumnIndex() const override { return 1; }
    void configureColumns() override;
    void configureFetchController(SectionedFetchController& controller) override;
    Platform::ManagedObjectRef objectToSelectInitiallyFromPane() override;
    void selectedObjectDidChange(Platform::ManagedObject* object) override;
    void performDelete() override { deletePlace(nullptr); }
    Platform::Menu* buildMenuForSelectedObjects(const QList<Platform::ManagedObjectRef>& objects) override;
};
