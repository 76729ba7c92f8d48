#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Media/ImagesViewer.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Base/Object.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

class BaseObject;
class AddMediaController;
class AquaSelectionInfoTableView;
class PlaceSelectionWidget;
namespace Platform {
class ArrayController;
class ManagedObjectContext;
class MultiLineTextField;
class NibContext;
class PopUpButton;
class TabView;
class TextField;
class TabViewItem;
class Window;
} // namespace Platform

// The base of the floating quick-edit widgets with tabs. Its own nib
// ("BaseTabbedEditWidget.nib") brings a tab view; on first show the tabs the
// frame nib came with are removed and the subclass's tabs nib
// (nibNameForTabViews) is loaded with the widget as owner. The subclass adds
// its tabs in nibForTabViewsDidLoad with addViewToTabView, which records each
// view's size at that moment; selecting a tab resizes the widget to that
// recorded size plus tabSizeMargin in each direction. A missing tabs nib is
// logged as "Tab View NIB <name> not found" and leaves the widget without tabs.
//
// The widgets edit their object directly; there is no apply or cancel step.
// The person and family widgets share the events, notes and media tabs and
// their actions, which live here and work on editedObject(); without those
// tabs (or without an edited object) the actions do nothing.
//
// The delegate (held weakly) may answer, as public Q_INVOKABLEs, each optional:
//   void baseTabbedEditWidgetRequestsEditForObject(BaseTabbedEditWidget*, QVariant object)
//   void baseTabbedEditWidgetDidDeleteObject(BaseTabbedEditWidget*, QVariant object)
//   Platform::Window* baseTabbedEditWidgetRequestsWindowForSheet(BaseTabbedEditWidget*)
// Model objects travel as QVariant (Platform::toVariant).
class BaseTabbedEditWidget : public BaseFloatingWidget, public ImagesViewerProtocol {
    Q_OBJECT
public:
    static constexpr double tabSizeMargin = 16;
    static const QString NibName;
    // The localisation table of the tabbed widgets.
    static const QString StringsTable;

    explicit BaseTabbedEditWidget(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    ~BaseTabbedEditWidget() override;

    Platform::ManagedObjectContext* context() const;

    QObject* baseTabbedEditWidgetDelegate() const;          // weak
    void setBaseTabbedEditWidgetDelegate(QObject* delegate);
    // The delegate's answer, else null.
    Platform::Window* windowForSheet() const;

    // Opens an AddToDoWidget for objectsToAddToToDo, attached to the sender
    // when it is a view (else to the content view), keeping its own size.
    Q_INVOKABLE void addToDo(QObject* sender = nullptr);

    // --- Tabs
    Platform::TabView* tabView() const;
    // The frame nib's outlet.
    Q_INVOKABLE void setTabView(Platform::TabView* tabView);
    // Records the view's frame size, then adds a tab whose identifier and
    // label are displayName. Nothing without a tab view or a view.
    void addViewToTabView(Platform::View* view, const QString& displayName);
    // One size per added tab, in tab order.
    const QList<QSizeF>& tabViewItemOriginalSizes() const { return tabViewItemOriginalSizes_; }
    // Tab view delegate: before a tab shows, willDisplayView and the widget
    // takes the tab's recorded size plus the margin. Nothing for an item
    // without a recorded size.
    Q_INVOKABLE void tabViewWillSelectTabViewItem(Platform::TabView* tabView, Platform::TabViewItem* item);

    // The field that has the keyboard when the widget opens (an outlet of
    // the tabs nib); none leaves the focus where it is.
    QWidget* viewToMakeFirstResponder() const { return viewToMakeFirstResponder_.data(); }
    void setViewToMakeFirstResponder(QWidget* view) { viewToMakeFirstResponder_ = view; }

    // --- Hooks
    // The records a new to-do gets; none by default.
    virtual QList<Platform::ManagedObjectRef> objectsToAddToToDo() const;
    // Before a tab's view is shown.
    virtual void willDisplayView(Platform::View* view) { (void)view; }
    // The nib holding the tabs' views; none by default.
    virtual QString nibNameForTabViews() const;
    virtual void nibForTabViewsDidLoad() {}
    // The person or family the shared tabs edit; none by default.
    virtual BaseObject* editedObject() const { return nullptr; }

    QString nibName() const override;
    void nibDidLoad() override;
    void widgetDidOpen() override;

    // --- Events, notes and media (shared by the person and family widgets)
    // A new event of the edited object (its type from the settings), selected alone.
    Q_INVOKABLE void addEvent(QObject* sender = nullptr);
    // Removes every selected event; nothing without a selection.
    Q_INVOKABLE void removeEvent(QObject* sender = nullptr);
    // The events list's double action: asks the delegate to edit each
    // selected event (nothing without a selection).
    Q_INVOKABLE virtual void editEvent(QObject* sender = nullptr);
    // Opens a place picker (350 × 350) attached to the sender, the last
    // selected event's place preselected; it commits to placeSelectionWidgetDidCommit.
    Q_INVOKABLE void assignPlaceToEvent(QObject* sender = nullptr);
    // The picker's last selected place becomes the place of every selected
    // event; no place chosen or no event selected changes nothing.
    Q_INVOKABLE void placeSelectionWidgetDidCommit(QObject* widget);
    // A new note of the edited object, selected alone.
    Q_INVOKABLE void addNote(QObject* sender = nullptr);
    // Removes the last selected note; nothing without a selection.
    Q_INVOKABLE void removeNote(QObject* sender = nullptr);
    // Opens the add-media chooser (made on first use) attached to the sender.
    Q_INVOKABLE void addNewMedia(QObject* sender = nullptr);
    // Removes the medium the viewer shows in front; nothing without pictures.
    Q_INVOKABLE void removeMedia(QObject* sender = nullptr);

    // --- Images viewer data source
    QImage imageForIndex(int index) override;
    std::optional<QString> labelForImageAtIndex(int index) override;
    Platform::Ref<Platform::Layer> noImagesPresentSplashLayer() override;
    // Asks the delegate to edit the medium, then closes.
    bool imageAtIndexDoubleClicked(int index) override;
    QStringList fileTypesForDragDropOnImagesViewer(ImagesViewer* viewer) override;
    // Makes a medium of each path in order through the checked creation; a
    // path that gives no medium is skipped and named, with the reason, in one
    // alert after the others went in. Answers whether any medium was made.
    bool filesNamesDropped(const QStringList& paths, ImagesViewer* viewer) override;

    // --- Outlets of the shared tabs (null before the first show or without them)
    Platform::ArrayController* eventsArrayController() const;
    AquaSelectionInfoTableView* eventsTableView() const;
    Platform::PopUpButton* eventsTypePopUp() const;
    // The selected event's date.
    Platform::TextField* eventsDateField() const;
    Platform::ArrayController* notesArrayController() const;
    AquaSelectionInfoTableView* notesTableView() const;
    Platform::ArrayController* mediaRelationsArrayController() const;
    ImagesViewer* imagesViewer() const;
    AddMediaController* addMediaController() const;
    // The place picker assignPlaceToEvent opened, while it exists.
    PlaceSelectionWidget* placeSelectionWidget() const;

    // The builder of the frame nib; the constructor calls it.
    static void registerNib();

protected:
    // Asks the delegate to edit object, when it answers; answers whether it did.
    bool requestEditForObject(const QVariant& object);
    // Tells the delegate object was deleted, when it answers.
    void tellDelegateDidDeleteObject(const QVariant& object);
    bool delegateAnswers(const char* method, int argumentCount) const;
    const QList<Platform::QObjectPointer>& topLevelObjectsForTabViewsNib() const { return topLevelObjectsForTabViewsNib_; }

    // Builders of the shared tabs' views, for the subclasses' tabs nibs: each
    // makes a view of its recorded size and connects the owner's outlets.
    static Platform::View* buildEventsView(Platform::NibContext& nib, BaseTabbedEditWidget* owner, EventKind kind);
    static Platform::View* buildNotesView(Platform::NibContext& nib, BaseTabbedEditWidget* owner);
    static Platform::View* buildMediaView(Platform::NibContext& nib, BaseTabbedEditWidget* owner);
    // Sorting, menus, content and the observers that keep the lists current;
    // from nibForTabViewsDidLoad.
    void prepareRecordTabs(EventKind kind);
    QString text(const char* key) const;

private:
    void reloadEvents();
    void reloadNotes();
    void reloadMedia();
    QVariantList selectedEvents() const;

    QPointer<Platform::ManagedObjectContext> context_;
    QPointer<Platform::TabView> tabView_;
    QList<QSizeF> tabViewItemOriginalSizes_;
    QList<Platform::QObjectPointer> topLevelObjectsForTabViewsNib_;
    QPointer<QWidget> viewToMakeFirstResponder_;
    QPointer<QObject> baseTabbedEditWidgetDelegate_;

    EventKind eventKind_ = EventKind::Person;
    QPointer<Platform::ArrayController> eventsArrayController_;
    QPointer<AquaSelectionInfoTableView> eventsTableView_;
    QPointer<Platform::PopUpButton> eventsTypePopUp_;
    QPointer<Platform::TextField> eventsDateField_;
    QPointer<Platform::ArrayController> notesArrayController_;
    QPointer<AquaSelectionInfoTableView> notesTableView_;
    QPointer<Platform::MultiLineTextField> noteTextView_;
    QPointer<Platform::ArrayController> mediaRelationsArrayController_;
    QPointer<ImagesViewer> imagesViewer_;
    QPointer<AddMediaController> addMediaController_;
    QPointer<PlaceSelectionWidget> placeSelectionWidget_;
    bool observingRecord_ = false;
};
