#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMCoreDataObject.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/TableDataSource.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class BaseObject;
class OSMOpenGLView;

namespace Platform {
class ManagedObjectContext;
class Notification;
class OutlineView;
}

// The globe's handle on a person or an event of the tree: what the pins read
// (date, coordinate, sort name) is taken once when the list is built, so the
// pins never touch the store while drawing. The list rebuilds when a
// coordinate changes, which is the only edit that moves a pin.
class VirtualGlobeCoreDataObject : public OSMCoreDataObject {
public:
    VirtualGlobeCoreDataObject(Platform::Ref<BaseObject> object, std::optional<QDate> date,
                               std::optional<OSMCoordinate> coordinate, QString sortName);
    ~VirtualGlobeCoreDataObject() override;

    BaseObject* managedObject() const { return managedObject_.get(); }

    std::optional<QDate> dateAsDate() const override { return date_; }
    std::optional<OSMCoordinate> coordinate() const override { return coordinate_; }
    QString cachedFullNameForSorting() const override { return sortName_; }
    QString description() const override;
    Platform::Object* modelObject() const override;

private:
    Platform::Ref<BaseObject> managedObject_;
    std::optional<QDate> date_;
    std::optional<OSMCoordinate> coordinate_;
    QString sortName_;
};

using VirtualGlobeCoreDataObjectRef = std::shared_ptr<VirtualGlobeCoreDataObject>;

// An event row of the list: it carries the event's handle, which is what goes
// to the pins, so a picked pin leads back to its row by identity.
class VirtualGlobeEventItem : public Platform::Object {
public:
    explicit VirtualGlobeEventItem(VirtualGlobeCoreDataObjectRef event) : eventObject(std::move(event)) {}
    const VirtualGlobeCoreDataObjectRef eventObject;
    // The row's height at the column width it was measured for (measuring
    // text is the cost of expanding the all-persons row of a large tree).
    double measuredWidth = -1;
    double measuredHeight = 0;
};

// A person dictionary ("PersonObjectKey", "EventObjectsKey"): the all-persons
// row has no person.
class VirtualGlobePersonDict : public Platform::Object {
public:
    VirtualGlobeCoreDataObjectRef personObject;
    QList<Platform::Ref<VirtualGlobeEventItem>> eventObjects;

    bool isAllPersons() const { return !personObject; }
    // The same dictionary as the pins take it (the same handles).
    OSMPersonDict pinDict() const;
};

// The person list of the globe pane: one row for all persons and one per
// person with listed events, each expandable to those events. The user can
// select the all-persons row alone, one or more persons, or exactly one
// event; the pins show the chosen persons' events and the selected event.
class VirtualGlobePane_PersonSelection : public BaseFunctionPaneContainerSubViewController,
                                         public Platform::OutlineViewDataSource {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("VirtualGlobePane_PersonSelection");
    static inline const QString NibName = QStringLiteral("VirtualGlobePane_PersonSelection.nib");
    static inline const QString PersonColumn = QStringLiteral("Person");

    // --- the list model, built without the view (see setupDataSource)
    // Both ends are instants and both are inside the frame.
    struct TimeFrame {
        QDateTime minDate;
        QDateTime maxDate;
        bool onlyShowEventsInTimeFrame = false;
        bool contains(const QDateTime& date) const { return date.isValid() && minDate <= date && date <= maxDate; }
    };
    // The frame of the settings: the first instant of 1 January of each year
    // (read as integers; unreadable text counts as 0, and years are kept
    // within 1 ... 9999).
    static TimeFrame timeFrameFromSettings(const QString& minYearString, const QString& maxYearString,
                                           bool onlyShowEventsInTimeFrame);
    struct DataSource {
        QList<Platform::Ref<VirtualGlobePersonDict>> personDicts;
        QList<Platform::Ref<VirtualGlobePersonDict>> allPersonDicts;
        Platform::Ref<VirtualGlobePersonDict> allEventObjectsDict;
        // allPersonDicts as the pins take them, made once per build, so
        // giving them again is the same list.
        std::shared_ptr<const OSMPersonDicts> allPinPersonDicts;
    };
    // Every person with located events listed (sorted by sort name), each
    // with its own events and those of the families where it is a partner,
    // in date order (undated first). Reads the store in a few bulk fetches.
    static DataSource dataSourceForContext(Platform::ManagedObjectContext* context, const TimeFrame& frame);

    // What a row of the list holds, for the selection rules.
    enum class RowKind { AllPersons, Person, Event, None };
    // The selection a user's change ends in (selected: the rows selected now;
    // proposed: the rows the change would select).
    static QList<int> selectionForProposedSelection(const std::function<RowKind(int)>& kindOfRow,
                                                    const QList<int>& selected, const QList<int>& proposed);

    // Where the globe turns to show the events in box (radians): the box's
    // middle (across the 180° meridian when east lies below west), and a
    // smaller scale when the box does not fit the visible area (none when it
    // fits or the globe does not fill the view).
    struct Framing {
        float longitude = 0;
        float latitude = 0;
        std::optional<float> scale;
    };
    static Framing framingForBox(const OSMPinBox& box, bool intersects, const OSMPinBox& visible, float scale);

    explicit VirtualGlobePane_PersonSelection(QObject* parent = nullptr);
    ~VirtualGlobePane_PersonSelection() override;

    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass() { return QString(); }
    QString nibName() const override { return NibName; }
    bool showHeaderTab() const override { return false; }
    void subViewDidAddToContainerView() override;
    void subViewWillBeRemoved() override;

    // The tree the list shows: the pane's, unless one was set (a list used
    // on its own, as the tests use it).
    Platform::ManagedObjectContext* context() const;
    void setManagedObjectContext(Platform::ManagedObjectContext* context);

    // --- outlets
    Platform::OutlineView* personOutlineView() const { return personOutlineView_.data(); }
    Q_INVOKABLE void setPersonOutlineView(QObject* view);
    OSMOpenGLView* openGLView() const;
    void setOpenGLView(OSMOpenGLView* view);

    // --- the list
    // Takes the globe view from the main sub-view, sets up the list and the
    // outline, and follows coordinate edits.
    void awakeFromNib();
    // Builds the list, selects the all-persons row and gives its pins.
    void setup();
    void setupDataSource();
    void rebuild() { setup(); }
    const QList<Platform::Ref<VirtualGlobePersonDict>>& personDicts() const { return dataSource_.personDicts; }
    const QList<Platform::Ref<VirtualGlobePersonDict>>& allPersonDicts() const { return dataSource_.allPersonDicts; }
    VirtualGlobePersonDict* allEventObjectsDict() const { return dataSource_.allEventObjectsDict.get(); }
    VirtualGlobePersonDict* lastSelectedPersonDict() const { return lastSelectedPersonDict_.get(); }
    // The time frame the settings of the pane give now.
    TimeFrame timeFrame() const;

    // What the pins were last given (the list and the selected event).
    const std::shared_ptr<const OSMPersonDicts>& givenPersonDicts() const { return givenPersonDicts_; }
    const OSMCoreDataObjectRef& givenSelectedEventObject() const { return givenSelectedEventObject_; }

    // --- from the globe
    // A picked pin or timeline event: expands the person's row and selects
    // the event's row alone.
    void selectEvent(const OSMCoreDataObjectRef& eventObject, const OSMCoreDataObjectRef& personObject);
    VirtualGlobePersonDict* dictionaryForPerson(const OSMCoreDataObject* personObject) const;
    void handleSingleEventSelectionForEventObject(VirtualGlobeEventItem* event);
    void handleMultiplePersonSelection();
    Q_INVOKABLE void doubleClickedPersonSelection(QObject* sender);
    void objectsDidChange(const Platform::Notification& notification);
    // The rows of these events measure their height again when next asked.
    void remeasureEventRows(const QSet<const BaseObject*>& events);

    // --- outline data source and delegate
    int outlineViewNumberOfChildrenOfItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    QVariant outlineViewChild(Platform::OutlineView* outlineView, int index, const QVariant& item) override;
    bool outlineViewIsItemExpandable(Platform::OutlineView* outlineView, const QVariant& item) override;
    QVariant outlineViewObjectValue(Platform::OutlineView* outlineView, const Platform::TableColumn& column,
                                    const QVariant& item) override;
    bool outlineViewShouldEditTableColumn(Platform::OutlineView*, const Platform::TableColumn&, const QVariant&) override
    {
        return false;
    }
    QList<int> outlineViewSelectionIndexesForProposedSelection(Platform::OutlineView* outlineView,
                                                               const QList<int>& proposedSelectionIndexes) override;
    void outlineViewSelectionDidChange(Platform::OutlineView* outlineView) override;
    double outlineViewHeightOfRowByItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    std::shared_ptr<Platform::Cell> outlineViewDataCellForTableColumn(Platform::OutlineView* outlineView,
                                                                      const Platform::TableColumn& column,
                                                                      const QVariant& item) override;
    void outlineViewWillDisplayOutlineCell(Platform::OutlineView* outlineView, Platform::ButtonCell& cell,
                                           const Platform::TableColumn& column, const QVariant& item) override;
    QString outlineViewToolTipForCell(Platform::OutlineView* outlineView, Platform::Cell& cell, QRectF& rect,
                                      const Platform::TableColumn& column, const QVariant& item,
                                      const QPointF& mouseLocation) override;

    static void registerNib();

private:
    RowKind kindOfRow(int row) const;
    // The pins' side: the person dictionaries to show and the selected event.
    void givePersonDictsToPins(std::shared_ptr<const OSMPersonDicts> dicts);
    void giveSelectedEventToPins(OSMCoreDataObjectRef event);

    DataSource dataSource_;
    Platform::Ref<VirtualGlobePersonDict> lastSelectedPersonDict_;
    QPointer<Platform::OutlineView> personOutlineView_;
    QPointer<QObject> openGLView_;
    QPointer<Platform::ManagedObjectContext> context_;
    std::shared_ptr<const OSMPersonDicts> givenPersonDicts_;
    OSMCoreDataObjectRef givenSelectedEventObject_;
    quint64 contextObserverToken_ = 0;
    bool settingUp_ = false;
};
