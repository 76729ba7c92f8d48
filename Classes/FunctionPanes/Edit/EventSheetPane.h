#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "OrvantaCore/Model/Event.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class ButtonBarButton;
class ButtonBarPopUpButton;
class FunctionPaneDescription;
class LightBorderedPopUpButton;

namespace Platform {
class ManagedObject;
}

// What tells the person event pane from the family event pane: the names,
// the tables, the catalogue whose menus the form shows and the owner that
// removes the event. Everything else of the two panes is one implementation.
struct EventSheetPaneTraits {
    QString paneName;              // the pane's class name, also its settings' and the use counter's name
    QString eventAttribute;        // the description attribute holding the event
    QString entityName;            // the event's entity
    QString stringsTable;          // the form's labels, the bar's texts
    QString displayNameKey;        // the pane's name in the path bar ...
    QString displayNameTable;      // ... and its table (empty: the default table)
    QString titleSectionClass;
    QString propertiesSectionClass;
    QString propertiesTitleKey;
    EventKind kind = EventKind::Person;
    // The event's owner (a person or a family), null when it has none.
    BaseObjectRef (*ownerOfEvent)(Event* event) = nullptr;
    // Takes the event from its owner and deletes it; false when the owner is not the event's.
    bool (*removeEventFromOwner)(BaseObject* owner, Platform::ManagedObject* event) = nullptr;
};

// The pane that edits one event: an edit sheet whose root is the event (the
// title, the properties form, then the shared sections: labels beside the
// form, place, media, notes, sources, change dates and to-dos), a bottom bar
// with the further-actions pop-up (delete) and the add-to-do button.
//
// The event is read from the description whenever it is needed; the pane is
// valid only while it is live (not deleted, still in a context), so going
// back in the history to a deleted event's pane skips it. The path's title is
// the pane's name followed by the event's type and follows the type.
//
// Deleting asks nothing: the pane leaves the path first (the pane below shows
// again), then the owner loses the event, as one undo step, so one undo
// brings the event back. The map widget is not available on this system, so
// there is no map button.
//
// Subclasses name the classes (traits); the class operations are theirs,
// forwarding to the helpers below. Main thread only.
class BaseEventSheetPane : public BaseFunctionPaneController, public EditSheetViewDelegate {
    Q_OBJECT
public:
    static inline const QString EditSheetSubViewName = QStringLiteral("SharedSubView_EditSheetView");

    explicit BaseEventSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseEventSheetPane() override;

    virtual const EventSheetPaneTraits& traits() const = 0;

    // The event under the traits' attribute of the description; null when none.
    Event* event() const;
    EditSheetView* editSheetView() const;
    ButtonBarPopUpButton* furtherActionsButton() const;
    // Always null here: the map widget is not offered.
    ButtonBarButton* showMapWidgetButton() const;

    // --- commands
    Q_INVOKABLE void deleteEvent(QObject* sender);
    Q_INVOKABLE void openMapWidget(QObject* sender);

    // --- BaseFunctionPaneController
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void populateBottomButtonBar(ButtonBar* bar) override;
    qint64 pathPaneBackgroundMode() const override { return 0; }
    Q_INVOKABLE bool showAvailableSubViewsPopUpButtonIfAvailable() const { return false; }
    QVariant objectToObserveForDisplayNameChange() const override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override { return {QStringLiteral("type")}; }
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;
    bool shouldShowAddToDoButtonInBottomBar() const override { return true; }

    // --- EditSheetViewDelegate
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Opens the object's own edit pane; an object without one is ignored.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject* sheet, QVariant object);

protected:
    // --- the class operations' bodies
    static Event* eventOfDescription(const EventSheetPaneTraits& traits, FunctionPaneDescription* description);
    // The pane's name, followed by " <type>" when the description holds an event.
    static QString displayNameFor(const EventSheetPaneTraits& traits, FunctionPaneDescription* description);
    static QImage displayIconFor(const EventSheetPaneTraits& traits, FunctionPaneDescription* description);
    // The sheet fills the pane; it is the only sub-view.
    static QVariant classDefaultFor(const QString& key);
    static bool isPaneValidFor(const EventSheetPaneTraits& traits, FunctionPaneDescription* description);

private:
    QPointer<ButtonBarPopUpButton> furtherActionsButton_;
    QPointer<ButtonBarButton> showMapWidgetButton_;
};

// The large title of an event's sheet: the event's description ("Birth (12
// May 1900)") with the media header of the event and no bookmark header. It
// redraws when the event's type or date changes.
class BaseEventSheetPane_TitleContentView : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    BaseEventSheetPane_TitleContentView();
    ~BaseEventSheetPane_TitleContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Event* event() const { return event_.get(); }
    QString title() const override;
    BaseObjectRef objectForMedia() const override;
    // Redraws counted, so one can see the title follows its event.
    int observedChanges() const { return observedChanges_; }

private:
    EventRef event_;
    int observedChanges_ = 0;
};

// The properties form of an event's sheet, 0.6 of the sheet wide beside the
// labels: a label and a control per row, bound continuously (every keystroke
// reaches the event):
//   0 type (pop-up of the catalogue's types, tag = type), 1 date (date field),
//   2 description, 3 address, 4 agency, 5 cause;
// and for an LDS ordinance two more rows, bound without options:
//   6 temple (pop-up, tag = "templeCodeIndex", -1 no temple),
//   7 status (pop-up of the statuses of the event's key, tag = "ldsStatus").
// A change of the type rebuilds the whole form at the end of that pass (the
// type pop-up's binding is still writing when it hears of it), so the LDS
// rows come and go and the status menu follows the new key. The label column is as wide as
// its widest label. Main thread only.
class BaseEventSheetPane_EventPropertiesContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    enum Row : qint64 { TypeRow, DateRow, DescriptionRow, AddressRow, AgencyRow, CauseRow, TempleRow, StatusRow };
    static constexpr qint64 rowsWithoutLDS = 6;
    static constexpr qint64 rowsWithLDS = 8;

    BaseEventSheetPane_EventPropertiesContentView();
    ~BaseEventSheetPane_EventPropertiesContentView() override;

    virtual const EventSheetPaneTraits& traits() const = 0;

    // Keeps the page's root object as the event before the base builds the form.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;
    Event* event() const { return event_.get(); }
    // The event's key a row edits (empty outside the rows, and for the date
    // row's inner field "date").
    static QString keyOfRow(qint64 row);

    QString title() const override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override { Q_UNUSED(contentWidth); return 0.6f; }
    qint64 numberOfControlRows() const override;
    qint64 numberOfControlColumns() const override { return 2; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;
    float percentageWidthOfColumn(qint64 column, qint64 width) override;

    // The control of a row (column 1); null outside the form.
    QWidget* controlOfRow(qint64 row) const;
    LightBorderedPopUpButton* popUpOfRow(qint64 row) const;

private:
    EventRef event_;
};
