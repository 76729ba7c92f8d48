/*
 * Runs a floating edit widget whose tabs show one record's events, notes and media. Loading the
 * widget's nib empties the tab view and loads a second nib with the tabs; the static build
 * functions make the shared ones and store their controls in the owner. prepareRecordTabs then
 * sorts, binds, fills and observes them, so it has to run after the tabs are built. The reload
 * methods copy the record's relations into array controllers, from which tables, fields and the
 * images viewer draw; the actions change the record and reload. Windows and full editing are asked
 * of a delegate by method name.
 */
#include "Classes/FunctionPanes/Edit/BaseTabbedEditWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/ButtonsOptionsWidget.h"
#include "Classes/Media/AddMediaController.h"
#include "Classes/SharedSubViews/MediaSelectionWidget.h"
#include "Classes/SharedSubViews/AddToDoWidget.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TabView.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace BaseTabbedEditWidgetDetail {

// The size of the shared tabs' views when they are added (the widget takes
// it plus the margin when the tab is selected).
const QSizeF recordTabSize(380, 260);
// The size assignPlaceToEvent passes when it shows the place picker.
const QSizeF placePickerSize(350, 350);

// The button belongs to parent, so the caller places it in a layout but does not delete it.
QPushButton* makeSmallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(Platform::Fonts::systemFontOfSize(11));
    // In a dialog an auto-default button can be pressed by the Return key; switched off, Return in
    // a field does not add or remove something by accident.
    button->setAutoDefault(false);
    return button;
}

// The table belongs to parent and its model to the table, so both go with the tab's view. The
// controller is merely referred to and has to be made first.
AquaSelectionInfoTableView* makeTable(Platform::NibContext& nib, Platform::ArrayController* controller,
                                      const QList<Platform::TableColumn>& columns, QWidget* parent)
{
    auto* table = new AquaSelectionInfoTableView(parent);
    nib.add(table);
    table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns, table));
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Cells are not edited in place: events change through the pop-up and date field below the
    // list, notes through the text view, all bound to the controller's selection.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// Keeps the order of objects; an empty list gives an empty one, which clears a controller when set
// as its content.
QVariantList variantsOf(const QList<Platform::ManagedObjectRef>& objects)
{
    QVariantList list;
    for (const Platform::ManagedObjectRef& object : objects) list.append(Platform::toVariant(object));
    return list;
}

// The same for lists of typed references such as events and media relations, which are a different
// list type from the untyped one above.
template <class T>
QVariantList variantsOfRefs(const QList<Platform::Ref<T>>& objects)
{
    QVariantList list;
    for (const Platform::Ref<T>& object : objects) list.append(Platform::toVariant(object));
    return list;
}

// The list shows the controller's selection: a selection made in the same
// pass as a new arrangement can reach the view before its rows do.
void showSelection(AquaSelectionInfoTableView* table, Platform::ArrayController* controller)
{
    // A row the view does not have yet is left alone: rows count from 0, so index 3 in a table of
    // three rows selects nothing, and neither does a negative index.
    if (!table || !controller || !table->selectionModel()) return;
    const qint64 index = controller->selectionIndex();
    if (index < 0 || index >= table->model()->rowCount()) return;
    table->selectRow(int(index));
}

// Null for a null sender and for one that is no Platform::View. The tabs' own buttons are plain
// QPushButtons, so for them the callers fall back to the content view as anchor.
Platform::View* viewOf(QObject* sender)
{
    return qobject_cast<Platform::View*>(sender);
}

} // namespace BaseTabbedEditWidgetDetail

// The key registerNib registers under and nibName answers; both have to use the same one for the
// widget to load.
const QString BaseTabbedEditWidget::NibName = QStringLiteral("BaseTabbedEditWidget.nib");
const QString BaseTabbedEditWidget::StringsTable = QStringLiteral("BaseTabbedEditWidgets");

// Registering here makes sure the nib is known before a widget can be asked to load it; from the
// second widget on, registerNib returns at once.
BaseTabbedEditWidget::BaseTabbedEditWidget(Platform::ManagedObjectContext* context, QObject* parent)
    : BaseFloatingWidget(parent), context_(context)
{
    registerNib();
}

// Cuts the ties that lead back to this widget before its members go: the viewer's binding and data
// source, and the tab view's delegate. Otherwise a viewer or tab view that lives a little longer
// would call a destroyed object.
BaseTabbedEditWidget::~BaseTabbedEditWidget()
{
    // The viewer may outlive the widget for a moment (its popover goes later).
    if (imagesViewer_) {
        Platform::unbind(imagesViewer_.data(), QStringLiteral("numberOfPictures"));
        imagesViewer_->setDataSource(nullptr);
    }
    if (tabView_) tabView_->setDelegate(nullptr);
    // Deleting null does nothing, so this also holds when addNewMedia never ran.
    delete addMediaController_.data();
    // The tabs nib's objects go one by one (a view taken over by the tab view
    // belongs to it already).
    while (!topLevelObjectsForTabViewsNib_.isEmpty()) topLevelObjectsForTabViewsNib_.removeLast();
}

Platform::ManagedObjectContext* BaseTabbedEditWidget::context() const
{
    return context_.data();
}

// Looks key up in this widget's own strings table. The static build functions have no widget to
// call it on and use a local tr instead.
QString BaseTabbedEditWidget::text(const char* key) const
{
    return Platform::localizedString(QString::fromLatin1(key), StringsTable);
}

// --- Delegate ------------------------------------------------------------

QObject* BaseTabbedEditWidget::baseTabbedEditWidgetDelegate() const
{
    return baseTabbedEditWidgetDelegate_.data();
}

void BaseTabbedEditWidget::setBaseTabbedEditWidgetDelegate(QObject* delegate)
{
    baseTabbedEditWidgetDelegate_ = delegate;
}

// Lets a caller find out beforehand whether the delegate has the method; argumentCount includes
// the widget itself, which goes first in the messages sent here.
bool BaseTabbedEditWidget::delegateAnswers(const char* method, int argumentCount) const
{
    return Platform::respondsToInformalMethod(baseTabbedEditWidgetDelegate_.data(), method, argumentCount);
}

// Null without a delegate, when the delegate lacks the method, or when its answer is no window.
// filesNamesDropped then runs its alert without a sheet.
Platform::Window* BaseTabbedEditWidget::windowForSheet() const
{
    QObject* delegate = baseTabbedEditWidgetDelegate_.data();
    if (!delegate) return nullptr;
    QVariant answer;
    // The message carries the sender as a plain QObject pointer, which a const method can't give
    // without the cast; nothing is changed through it here.
    auto* self = const_cast<BaseTabbedEditWidget*>(this);
    if (!Platform::callInformalMethod(delegate, "baseTabbedEditWidgetRequestsWindowForSheet",
                                      {QVariant::fromValue(static_cast<QObject*>(self))}, &answer))
        return nullptr;
    return qobject_cast<Platform::Window*>(answer.value<QObject*>());
}

// The delegate's method is found by this name with two arguments, the widget and the object.
// imageAtIndexDoubleClicked asks for the same name and count, so the two strings have to change
// together.
bool BaseTabbedEditWidget::requestEditForObject(const QVariant& object)
{
    return Platform::callInformalMethod(baseTabbedEditWidgetDelegate_.data(), "baseTabbedEditWidgetRequestsEditForObject",
                                        {QVariant::fromValue(static_cast<QObject*>(this)), object});
}

void BaseTabbedEditWidget::tellDelegateDidDeleteObject(const QVariant& object)
{
    Platform::callInformalMethod(baseTabbedEditWidgetDelegate_.data(), "baseTabbedEditWidgetDidDeleteObject",
                                 {QVariant::fromValue(static_cast<QObject*>(this)), object});
}

// --- To-dos --------------------------------------------------------------

void BaseTabbedEditWidget::addToDo(QObject* sender)
{
    // The new to-do starts with the records objectsToAddToToDo answers.
    auto* widget = new AddToDoWidget(context_.data(), objectsToAddToToDo());
    Platform::View* anchor = BaseTabbedEditWidgetDetail::viewOf(sender);
    if (!anchor) anchor = contentView();
    if (anchor) widget->showAttachedToView(anchor, QSizeF(), Platform::RectEdge::MaxY);
    // The widget is let go of last, since showing it still needs the pointer; nothing here uses it
    // afterwards.
    widget->release();
}

QList<Platform::ManagedObjectRef> BaseTabbedEditWidget::objectsToAddToToDo() const
{
    // The base has no records to offer, so its to-dos start without any.
    return {};
}

// --- Tabs ----------------------------------------------------------------

void BaseTabbedEditWidget::setTabView(Platform::TabView* tabView)
{
    tabView_ = tabView;
}

void BaseTabbedEditWidget::addViewToTabView(Platform::View* view, const QString& displayName)
{
    // Sizes and tabs are kept in step: each added tab appends one size, and
    // tabViewWillSelectTabViewItem uses the tab's index to find it. A tab put into the tab view by
    // another way would shift the two against each other.
    if (!tabView_ || !view) return;
    // Taken before the view goes into the tab, because the tab view may then resize it to its own
    // frame.
    tabViewItemOriginalSizes_.append(view->frameSize());
    auto* item = new Platform::TabViewItem(displayName);
    item->setLabel(displayName);
    item->setView(view);
    tabView_->addTabViewItem(item);
}

void BaseTabbedEditWidget::tabViewWillSelectTabViewItem(Platform::TabView* tabView, Platform::TabViewItem* item)
{
    // Without recorded sizes there is nothing to resize to; this also covers a selection reported
    // while the placeholder tab is the sole one.
    if (!tabView || !item || tabViewItemOriginalSizes_.isEmpty()) return;
    const qint64 index = tabView->indexOfTabViewItem(item);
    if (index < 0 || index >= tabViewItemOriginalSizes_.size()) return;
    // Comes before the resize, so the view can be prepared before the widget takes its size.
    willDisplayView(item->view());
    const QSizeF size = tabViewItemOriginalSizes_.at(index);
    // A tab added at 380 by 260 makes the widget 380 + tabSizeMargin wide and 260 + tabSizeMargin
    // high. The recorded size is used, not the current one, so switching back and forth does not
    // make the widget grow.
    resizeToSize(QSizeF(size.width() + tabSizeMargin, size.height() + tabSizeMargin));
}

QString BaseTabbedEditWidget::nibNameForTabViews() const
{
    return QString();
}

QString BaseTabbedEditWidget::nibName() const
{
    // The nib of the frame with the empty tab view; the tabs come from the one nibNameForTabViews
    // names.
    return NibName;
}

void BaseTabbedEditWidget::nibDidLoad()
{
    // The placeholder has to go before the real tabs come: left at index 0, it would give the
    // first real tab index 1 and with it the second tab's size. The loop walks a copy of the list
    // backwards, so removing items does not disturb it.
    if (tabView_) {
        const QList<Platform::TabViewItem*> items = tabView_->tabViewItems();
        for (auto it = items.crbegin(); it != items.crend(); ++it) {
            tabView_->removeTabViewItem(*it);
            (*it)->deleteLater();
        }
    }
    const QString name = nibNameForTabViews();
    const std::shared_ptr<Platform::Nib> nib = NibCache::nibNamed(name);
    QList<Platform::QObjectPointer> objects;
    // Without the tabs nib the widget stays with an empty tab view, and nibForTabViewsDidLoad is
    // not called.
    if (!nib || !nib->instantiateWithOwner(this, &objects)) {
        Platform::logf(QStringLiteral("Tab View NIB %@ not found"), name);
        return;
    }
    // Keeps the nib's objects until the destructor drops them, last one first.
    topLevelObjectsForTabViewsNib_.append(objects);
    nibForTabViewsDidLoad();
    // Calls the delegate method by hand for the first tab, so that the widget opens in that tab's
    // size without waiting for a selection. It follows nibForTabViewsDidLoad so that tabs added
    // there count.
    if (tabView_ && tabView_->numberOfTabViewItems() > 0)
        tabViewWillSelectTabViewItem(tabView_.data(), tabView_->tabViewItemAtIndex(0));
}

void BaseTabbedEditWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
    // The user types at once into the field the nib names.
    if (QWidget* view = viewToMakeFirstResponder_.data()) view->setFocus(Qt::OtherFocusReason);
}

// One registration serves all widgets of this class, so the builder captures none and takes the
// widget to fill from the nib's owner.
void BaseTabbedEditWidget::registerNib()
{
    if (Platform::Nib::hasNib(NibName)) return;
    Platform::Nib::registerNib(NibName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<BaseTabbedEditWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no BaseTabbedEditWidget"));
            return;
        }
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 400, 300));
        content->setObjectName(QStringLiteral("BaseTabbedEditWidgetContent"));
        nib.addTopLevelObject(content);
        content->setAutoresizesSubviews(true);
        auto* tabView = new Platform::TabView(content->bounds(), content);
        nib.add(tabView);
        // The tab view follows the content view in both directions, which is what makes
        // resizeToSize reach the selected tab.
        tabView->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        tabView->setFont(Platform::Fonts::systemFontOfSize(11));
        // A placeholder tab, as a designed frame would have; the widget removes it.
        auto* placeholder = new Platform::TabViewItem(QStringLiteral("Tab"));
        placeholder->setView(new Platform::View(QRectF(0, 0, 100, 100)));
        tabView->addTabViewItem(placeholder);
        nib.connectOutlet(owner, QStringLiteral("contentView"), content);
        nib.connectOutlet(owner, QStringLiteral("tabView"), tabView);
        // Makes the widget the tab view's delegate, so that it hears of a coming tab selection;
        // the destructor takes this back.
        nib.connectOutlet(tabView, QStringLiteral("delegate"), owner);
    });
}

// --- Shared tabs: building -----------------------------------------------

Platform::View* BaseTabbedEditWidget::buildEventsView(Platform::NibContext& nib, BaseTabbedEditWidget* owner, EventKind kind)
{
    using namespace BaseTabbedEditWidgetDetail;
    // Builds the tab and stores its controls in owner, which must not be null. Nothing is filled
    // or bound yet: the list is empty and the pop-up has no menu until prepareRecordTabs runs.
    Platform::View* view = nib.make<Platform::View>(QRectF(QPointF(), recordTabSize));
    view->setObjectName(QStringLiteral("eventsView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* controller = new Platform::ArrayController(QVariantList(), view);
    // An empty selection is allowed, so no event need be selected; removeEvent and editEvent then
    // do nothing.
    controller->setAvoidsEmptySelection(false);
    nib.add(controller);
    const QString table = StringsTable;
    const auto tr = [&table](const char* key) { return Platform::localizedString(QString::fromLatin1(key), table); };
    Platform::TableColumn type(QStringLiteral("type"), tr("_BaseTabbedEditWidget_EventTypeColumn"), QStringLiteral("localizedEventTypeString"));
    type.width = 130;
    Platform::TableColumn date(QStringLiteral("date"), tr("_BaseTabbedEditWidget_EventDateColumn"), QStringLiteral("date"));
    date.width = 100;
    // Has no width of its own because the last column stretches. In a view 380 wide, margins of 8
    // on each side leave 364; type and date take 230, so about 134 remain for the place, less the
    // table's frame.
    Platform::TableColumn place(QStringLiteral("place"), tr("_BaseTabbedEditWidget_EventPlaceColumn"), QStringLiteral("place"));
    AquaSelectionInfoTableView* list = makeTable(nib, controller, {type, date, place}, view);
    layout->addWidget(list, 1);

    auto* typeRow = new QHBoxLayout();
    auto* typeLabel = new QLabel(tr("_BaseTabbedEditWidget_EventTypeLabel"), view);
    auto* typePopUp = new Platform::PopUpButton(QRectF(0, 0, 180, 22), false, view);
    typePopUp->setFont(Platform::Fonts::systemFontOfSize(11));
    typePopUp->setMinimumSize(180, 22);
    typeLabel->setFont(Platform::Fonts::systemFontOfSize(11));
    auto* dateLabel = new QLabel(tr("_BaseTabbedEditWidget_EventDateLabel"), view);
    dateLabel->setFont(Platform::Fonts::systemFontOfSize(11));
    auto* dateField = new Platform::TextField(view);
    dateField->setMinimumWidth(100);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(typePopUp, 1);
    typeRow->addSpacing(8);
    typeRow->addWidget(dateLabel);
    typeRow->addWidget(dateField, 1);
    layout->addLayout(typeRow);

    auto* buttons = new QHBoxLayout();
    QPushButton* add = makeSmallButton(tr("_BaseTabbedEditWidget_AddEventButton"), view);
    QPushButton* remove = makeSmallButton(tr("_BaseTabbedEditWidget_RemoveEventButton"), view);
    QPushButton* edit = makeSmallButton(tr("_BaseTabbedEditWidget_EditEventButton"), view);
    QPushButton* assign = makeSmallButton(tr("_BaseTabbedEditWidget_AssignPlaceButton"), view);
    add->setObjectName(QStringLiteral("addEventButton"));
    remove->setObjectName(QStringLiteral("removeEventButton"));
    edit->setObjectName(QStringLiteral("editEventButton"));
    assign->setObjectName(QStringLiteral("assignPlaceButton"));
    // With owner as the connection's context Qt drops the connections when the widget goes, and
    // the weak pointer guards the call as well. The button passes itself as the sender.
    QPointer<BaseTabbedEditWidget> widget(owner);
    QObject::connect(add, &QPushButton::clicked, owner, [widget, add] { if (widget) widget->addEvent(add); });
    QObject::connect(remove, &QPushButton::clicked, owner, [widget, remove] { if (widget) widget->removeEvent(remove); });
    QObject::connect(edit, &QPushButton::clicked, owner, [widget, edit] { if (widget) widget->editEvent(edit); });
    QObject::connect(assign, &QPushButton::clicked, owner, [widget, assign] { if (widget) widget->assignPlaceToEvent(assign); });
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(assign);
    buttons->addWidget(edit);
    layout->addLayout(buttons);

    // reloadEvents, addEvent and removeEvent go by this member to choose between person and family
    // events; prepareRecordTabs sets it again with its own kind.
    owner->eventKind_ = kind;
    owner->eventsArrayController_ = controller;
    owner->eventsTableView_ = list;
    owner->eventsTypePopUp_ = typePopUp;
    owner->eventsDateField_ = dateField;
    return view;
}

Platform::View* BaseTabbedEditWidget::buildNotesView(Platform::NibContext& nib, BaseTabbedEditWidget* owner)
{
    using namespace BaseTabbedEditWidgetDetail;
    // Built like the events tab: the list shows the notes, the text view below edits the selected
    // one, and the link between them is made in prepareRecordTabs. owner must not be null.
    Platform::View* view = nib.make<Platform::View>(QRectF(QPointF(), recordTabSize));
    view->setObjectName(QStringLiteral("notesView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* controller = new Platform::ArrayController(QVariantList(), view);
    controller->setAvoidsEmptySelection(false);
    nib.add(controller);
    const QString table = StringsTable;
    const auto tr = [&table](const char* key) { return Platform::localizedString(QString::fromLatin1(key), table); };
    Platform::TableColumn column(QStringLiteral("text"), tr("_BaseTabbedEditWidget_NoteColumn"), QStringLiteral("text"));
    AquaSelectionInfoTableView* list = makeTable(nib, controller, {column}, view);
    // With a single column the title would add nothing; the column still needs one for the model.
    list->horizontalHeader()->hide();
    layout->addWidget(list, 1);
    auto* textView = new Platform::MultiLineTextField(QRectF(0, 0, recordTabSize.width() - 16, 90), view);
    textView->setBordered(true);
    textView->setMinimumHeight(90);
    layout->addWidget(textView);
    auto* buttons = new QHBoxLayout();
    QPushButton* add = makeSmallButton(tr("_BaseTabbedEditWidget_AddNoteButton"), view);
    QPushButton* remove = makeSmallButton(tr("_BaseTabbedEditWidget_RemoveNoteButton"), view);
    QPointer<BaseTabbedEditWidget> widget(owner);
    QObject::connect(add, &QPushButton::clicked, owner, [widget, add] { if (widget) widget->addNote(add); });
    QObject::connect(remove, &QPushButton::clicked, owner, [widget, remove] { if (widget) widget->removeNote(remove); });
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    owner->notesArrayController_ = controller;
    owner->notesTableView_ = list;
    owner->noteTextView_ = textView;
    return view;
}

Platform::View* BaseTabbedEditWidget::buildMediaView(Platform::NibContext& nib, BaseTabbedEditWidget* owner)
{
    using namespace BaseTabbedEditWidgetDetail;
    // This tab has no table. The controller holds the media relations in order, and the viewer's
    // picture indexes are positions in its arranged objects. owner must not be null.
    Platform::View* view = nib.make<Platform::View>(QRectF(QPointF(), recordTabSize));
    view->setObjectName(QStringLiteral("mediaView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* controller = new Platform::ArrayController(QVariantList(), view);
    controller->setAvoidsEmptySelection(false);
    nib.add(controller);
    // A starting frame of 364 by 210 (380 - 16 by 260 - 50), which leaves room for the button row;
    // the layout sets the real size.
    auto* viewer = new ImagesViewer(QRectF(0, 0, recordTabSize.width() - 16, recordTabSize.height() - 50), view);
    nib.add(viewer);
    layout->addWidget(viewer, 1);
    const QString table = StringsTable;
    const auto tr = [&table](const char* key) { return Platform::localizedString(QString::fromLatin1(key), table); };
    auto* buttons = new QHBoxLayout();
    QPushButton* add = makeSmallButton(tr("_BaseTabbedEditWidget_AddMediaButton"), view);
    QPushButton* remove = makeSmallButton(tr("_BaseTabbedEditWidget_RemoveMediaButton"), view);
    QPointer<BaseTabbedEditWidget> widget(owner);
    QObject::connect(add, &QPushButton::clicked, owner, [widget, add] { if (widget) widget->addNewMedia(add); });
    QObject::connect(remove, &QPushButton::clicked, owner, [widget, remove] { if (widget) widget->removeMedia(remove); });
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    owner->mediaRelationsArrayController_ = controller;
    owner->imagesViewer_ = viewer;
    return view;
}

// --- Shared tabs: contents -----------------------------------------------

void BaseTabbedEditWidget::prepareRecordTabs(EventKind kind)
{
    // Each part is skipped when its tab was not built, so a widget may use just some of the shared
    // tabs. Sorting and bindings are set before the first reload, so the contents arrive in order
    // and reach the controls at once.
    eventKind_ = kind;
    if (eventsArrayController_) {
        eventsArrayController_->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("naturalSortingOrder"), true)});
        eventsArrayController_->setAutomaticallyRearrangesObjects(true);
    }
    if (eventsTableView_) {
        eventsTableView_->setTarget(this);
        // A double click on a row does the same as the edit button; the text names the method and
        // has to change with it.
        eventsTableView_->setDoubleAction(QStringLiteral("editEvent:"));
        eventsTableView_->setEmptyListInformativeString(text("_BaseTabbedEditWidget_NoEvents"));
    }
    if (eventsTypePopUp_) {
        // The menu goes in before the binding, which picks the item whose tag is the selected
        // event's type and needs the items to be there.
        eventsTypePopUp_->setMenu(EventMenus::eventMenu(kind));
        if (eventsArrayController_)
            Platform::bind(eventsTypePopUp_.data(), Platform::SelectedTagBinding, eventsArrayController_.data(),
                           QStringLiteral("selection.type"));
    }
    if (eventsDateField_ && eventsArrayController_)
        Platform::bind(eventsDateField_.data(), Platform::ValueBinding, eventsArrayController_.data(), QStringLiteral("selection.date"));
    // This order also decides which medium a picture index means, in the viewer's data source
    // methods and in removeMedia.
    if (mediaRelationsArrayController_)
        mediaRelationsArrayController_->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("order"), true)});
    if (imagesViewer_) {
        imagesViewer_->setDataSource(this);
        // The viewer learns the number of pictures from the controller, which is why reloadMedia
        // sets the controller's content and does not call the viewer.
        if (mediaRelationsArrayController_)
            Platform::bind(imagesViewer_.data(), QStringLiteral("numberOfPictures"), mediaRelationsArrayController_.data(),
                           QStringLiteral("arrangedObjects.@count"));
    }
    if (notesArrayController_)
        notesArrayController_->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("creationDate"), true)});
    if (notesTableView_) notesTableView_->setEmptyListInformativeString(text("_BaseTabbedEditWidget_NoNotes"));
    // The text goes to the selected note while it is typed. The date field is bound without this
    // option, and addEvent commits a pending edit there itself.
    if (noteTextView_ && notesArrayController_)
        Platform::bind(noteTextView_.data(), Platform::ValueBinding, notesArrayController_.data(), QStringLiteral("selection.text"),
                       {{Platform::ContinuouslyUpdatesValueBindingOption, true}});

    reloadEvents();
    reloadNotes();
    reloadMedia();
    // Changes made elsewhere (undo, the full edit pane) show here too.
    BaseObject* object = editedObject();
    // The flag keeps a second call from adding the observers twice, which would reload each tab
    // twice per change. Without a record it stays off, so a later call can still add them.
    if (object && !observingRecord_) {
        observingRecord_ = true;
        QPointer<BaseTabbedEditWidget> self(this);
        // The block holds a weak pointer because the record may outlive the widget; a change
        // reported after that does nothing.
        const auto observe = [this, object, self](const QString& key, void (BaseTabbedEditWidget::*reload)()) {
            object->addObserver(this, key, 0, [self, reload](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                if (self) (self.data()->*reload)();
            });
        };
        observe(QStringLiteral("events"), &BaseTabbedEditWidget::reloadEvents);
        observe(QStringLiteral("notes"), &BaseTabbedEditWidget::reloadNotes);
        observe(QStringLiteral("mediaRelations"), &BaseTabbedEditWidget::reloadMedia);
    }
}

void BaseTabbedEditWidget::reloadEvents()
{
    // Setting new content can lose the selection, so it is read before and put back after. Without
    // a record the list is emptied.
    if (!eventsArrayController_) return;
    const QVariantList selected = eventsArrayController_->selectedObjects();
    const BaseObject* object = editedObject();
    QVariantList events;
    if (object)
        events = BaseTabbedEditWidgetDetail::variantsOfRefs(eventKind_ == EventKind::Person ? PersonDates::events(object)
                                                                                              : FamilyDates::events(object));
    eventsArrayController_->setContent(events);
    eventsArrayController_->setSelectedObjects(selected);
}

void BaseTabbedEditWidget::reloadNotes()
{
    // Works like reloadEvents: the selected notes are remembered around the change of content, so
    // the text view stays on the note being edited.
    if (!notesArrayController_) return;
    const QVariantList selected = notesArrayController_->selectedObjects();
    const BaseObject* object = editedObject();
    notesArrayController_->setContent(object ? BaseTabbedEditWidgetDetail::variantsOf(object->notes()) : QVariantList());
    notesArrayController_->setSelectedObjects(selected);
}

void BaseTabbedEditWidget::reloadMedia()
{
    // No selection is kept here, because the media tab acts on the viewer's front picture and not
    // on the controller's selection.
    if (!mediaRelationsArrayController_) return;
    const BaseObject* object = editedObject();
    mediaRelationsArrayController_->setContent(
        object ? BaseTabbedEditWidgetDetail::variantsOfRefs(MediaContainer::mediaRelations(object)) : QVariantList());
}

QVariantList BaseTabbedEditWidget::selectedEvents() const
{
    // Empty without a controller, so callers can loop over it without a check of their own.
    return eventsArrayController_ ? eventsArrayController_->selectedObjects() : QVariantList();
}

// --- Shared tabs: actions ------------------------------------------------

void BaseTabbedEditWidget::addEvent(QObject*)
{
    // Creates the event, then makes it the selected one, so that the pop-up and date field below
    // the list edit it at once.
    BaseObject* object = editedObject();
    if (!object || !eventsArrayController_) return;
    // A field still being edited keeps its text, and no field keeps the focus.
    if (contentView()) {
        Platform::commitEditingForAllBindings(contentView());
        if (auto* window = qobject_cast<Platform::Window*>(contentView()->window())) window->makeFirstResponder(nullptr);
    }
    const EventRef event = eventKind_ == EventKind::Person
                               ? PersonDates::createNewPersonEventAndSetDefaultTypeFromPrefs(object, true)
                               : FamilyDates::createNewFamilyEventAndSetDefaultTypeFromPrefs(object, true);
    if (!event) return;
    // Lets the context take note of the insertion before the record's events are read again. Then
    // the order matters: the reload brings the event in, the rearranging gives it its row, and
    // after that it can be selected.
    if (context_) context_->processPendingChanges();
    reloadEvents();
    eventsArrayController_->rearrangeObjects();
    eventsArrayController_->setSelectedObjects({Platform::toVariant(event)});
    BaseTabbedEditWidgetDetail::showSelection(eventsTableView_.data(), eventsArrayController_.data());
}

void BaseTabbedEditWidget::removeEvent(QObject*)
{
    BaseObject* object = editedObject();
    // A copy taken before the loop: removing an event can set off the observer of the record's
    // events, which reloads the controller while the loop still runs.
    const QVariantList selected = selectedEvents();
    if (!object || selected.isEmpty()) return;
    for (const QVariant& value : selected) {
        auto* event = Platform::objectFromVariant<Platform::ManagedObject>(value);
        if (eventKind_ == EventKind::Person)
            PersonDates::removePersonEvent(object, event);
        else
            FamilyDates::removeFamilyEvent(object, event);
    }
    reloadEvents();
}

void BaseTabbedEditWidget::editEvent(QObject*)
{
    // Each selected event is requested separately, so three selected events make three requests to
    // the delegate.
    for (const QVariant& event : selectedEvents()) requestEditForObject(event);
}

void BaseTabbedEditWidget::assignPlaceToEvent(QObject* sender)
{
    // The picker starts with the place of the last selected event, or with none if that event has
    // no place. With events A and B selected it shows B's place, but a commit assigns the chosen
    // place to both.
    auto* picker = new PlaceSelectionWidget(context_.data());
    placeSelectionWidget_ = picker;
    picker->setCommitTarget(this);
    // The picker calls placeSelectionWidgetDidCommit by this name; the colon stands for its one
    // argument, the picker itself.
    picker->setCommitAction(QStringLiteral("placeSelectionWidgetDidCommit:"));
    const QVariantList selected = selectedEvents();
    if (!selected.isEmpty()) {
        auto* event = Platform::objectFromVariant<Event>(selected.last());
        const Platform::Ref<Place> place = event ? event->assignedPlace() : Platform::Ref<Place>();
        picker->setSelectedPlaces(place ? QVariantList{Platform::toVariant(place)} : QVariantList());
    }
    Platform::View* anchor = BaseTabbedEditWidgetDetail::viewOf(sender);
    if (!anchor) anchor = contentView();
    if (anchor) picker->showAttachedToView(anchor, BaseTabbedEditWidgetDetail::placePickerSize, Platform::RectEdge::MaxY);
    picker->release();
}

void BaseTabbedEditWidget::placeSelectionWidgetDidCommit(QObject* widget)
{
    // Takes the last of the chosen places. Choosing none leaves the events as they are, so a
    // commit can't clear a place here.
    auto* picker = qobject_cast<PlaceSelectionWidget*>(widget);
    if (!picker) return;
    const QVariantList places = picker->selectedPlaces();
    if (places.isEmpty()) return;
    auto* place = Platform::objectFromVariant<Place>(places.last());
    if (!place) return;
    // The events are those selected at the time of the commit, not those selected when the picker
    // opened.
    for (const QVariant& value : selectedEvents()) {
        if (auto* event = Platform::objectFromVariant<Event>(value)) event->setAssignedPlace(place);
    }
}

void BaseTabbedEditWidget::addNote(QObject*)
{
    // Follows the steps of addEvent: create, process the insertion, reload, rearrange, select.
    BaseObject* object = editedObject();
    if (!object || !notesArrayController_) return;
    const BaseObjectRef note = object->createNote();
    if (!note) return;
    if (context_) context_->processPendingChanges();
    reloadNotes();
    notesArrayController_->rearrangeObjects();
    notesArrayController_->setSelectedObjects({Platform::toVariant(note)});
    BaseTabbedEditWidgetDetail::showSelection(notesTableView_.data(), notesArrayController_.data());
}

void BaseTabbedEditWidget::removeNote(QObject*)
{
    BaseObject* object = editedObject();
    if (!object || !notesArrayController_) return;
    const QVariantList selected = notesArrayController_->selectedObjects();
    if (selected.isEmpty()) return;
    // Removes just the last of the selected notes, unlike removeEvent, which removes all selected
    // events: with two notes selected, one stays.
    object->removeNote(Platform::objectFromVariant<Platform::ManagedObject>(selected.last()));
    reloadNotes();
}

void BaseTabbedEditWidget::addNewMedia(QObject* sender)
{
    BaseObject* object = editedObject();
    if (!object) return;
    Platform::View* anchor = BaseTabbedEditWidgetDetail::viewOf(sender);
    if (!anchor) anchor = contentView();
    // An existing controller is opened again, so the record, window and anchor it was given when
    // made are not passed anew. There is no reload here; a change of the record's mediaRelations
    // reaches the tab through the observer.
    if (!addMediaController_)
        addMediaController_ = new AddMediaController(object, windowForSheet(), context_.data(), anchor);
    addMediaController_->open();
}

void BaseTabbedEditWidget::removeMedia(QObject*)
{
    BaseObject* object = editedObject();
    if (!object || !imagesViewer_ || !mediaRelationsArrayController_) return;
    const QVariantList relations = mediaRelationsArrayController_->arrangedObjects();
    // The picture in front is the one to remove. Its index is checked against the arranged
    // relations because it comes from the viewer and may be negative or past the end.
    const int index = imagesViewer_->frontPictureIndex();
    if (index < 0 || index >= relations.size()) return;
    auto* relation = Platform::objectFromVariant<MediaRelation>(relations.at(index));
    if (!relation || !relation->baseMedia()) return;
    // The record drops the medium the relation points to; the reload then renews the controller,
    // and with it the viewer's count of pictures.
    MediaContainer::removeMedia(object, relation->baseMedia().get());
    reloadMedia();
}

// --- Images viewer data source -------------------------------------------

QImage BaseTabbedEditWidget::imageForIndex(int index)
{
    // A null image for an index outside the list, a relation without a medium, or a missing
    // controller.
    if (!mediaRelationsArrayController_) return {};
    const QVariantList relations = mediaRelationsArrayController_->arrangedObjects();
    if (index < 0 || index >= relations.size()) return {};
    auto* relation = Platform::objectFromVariant<MediaRelation>(relations.at(index));
    const BaseMediaRef medium = relation ? relation->baseMedia() : BaseMediaRef();
    if (!medium) return {};
    const QImage thumbnail = medium->thumbnail();
    // The smaller thumbnail is preferred; the full picture is loaded just when there is none.
    return thumbnail.isNull() ? medium->picture() : thumbnail;
}

std::optional<QString> BaseTabbedEditWidget::labelForImageAtIndex(int index)
{
    // A negative index means that no picture is shown, and gets a text of its own. No value, in
    // contrast, means that there is no label for this index.
    if (index < 0)
        return Platform::localizedString(QStringLiteral("_SharedSubViews_Media_NoMediaFound"), QStringLiteral("SharedSubViews"));
    if (!mediaRelationsArrayController_) return std::nullopt;
    const QVariantList relations = mediaRelationsArrayController_->arrangedObjects();
    if (index >= relations.size()) return std::nullopt;
    auto* relation = Platform::objectFromVariant<MediaRelation>(relations.at(index));
    const BaseMediaRef medium = relation ? relation->baseMedia() : BaseMediaRef();
    if (!medium) return std::nullopt;
    return medium->title();
}

Platform::Ref<Platform::Layer> BaseTabbedEditWidget::noImagesPresentSplashLayer()
{
    Platform::Ref<ImageLayer> layer = ImageLayer::layer();
    // Has the icon drawn again when the layer's size changes, instead of the old drawing being
    // scaled.
    layer->setNeedsDisplayOnBoundsChange(true);
    layer->setImage(Platform::Images::imageNamed(QStringLiteral("NoPictureIcon")));
    return Platform::Ref<Platform::Layer>(layer.get());
}

bool BaseTabbedEditWidget::imageAtIndexDoubleClicked(int index)
{
    // False leaves the double click unhandled and the widget open, as for an index outside the
    // list. Past that check the widget closes and answers true, whether or not an edit was
    // requested.
    if (!mediaRelationsArrayController_) return false;
    const QVariantList relations = mediaRelationsArrayController_->arrangedObjects();
    if (index < 0 || index >= relations.size()) return false;
    auto* relation = Platform::objectFromVariant<MediaRelation>(relations.at(index));
    const BaseMediaRef medium = relation ? relation->baseMedia() : BaseMediaRef();
    if (medium && delegateAnswers("baseTabbedEditWidgetRequestsEditForObject", 2)) requestEditForObject(Platform::toVariant(medium));
    // Closing comes after the request, which still passes this widget to the delegate as its
    // sender.
    close();
    return true;
}

QStringList BaseTabbedEditWidget::fileTypesForDragDropOnImagesViewer(ImagesViewer*)
{
    // The viewer takes dropped files by their names; filesNamesDropped receives the paths.
    return {Platform::Pasteboard::FilenamesPboardType};
}

bool BaseTabbedEditWidget::filesNamesDropped(const QStringList& paths, ImagesViewer*)
{
    // Tries each path by itself, so one refused file does not stop the others. Of three files with
    // one refused, two are added, the tab reloads once, a single alert names the third, and the
    // answer is true.
    BaseObject* object = editedObject();
    if (!object) return false;
    bool addedAny = false;
    QStringList refusals;
    for (const QString& path : paths) {
        QString reason;
        if (MediaContainer::createNewMediaWithPath(object, path, &reason)) {
            addedAny = true;
            continue;
        }
        // One line per refused file, with its name without the folder and the reason, or a general
        // text when none was given.
        refusals.append(Platform::format(text("_BaseTabbedEditWidget_MediaNotAddedReason"), QFileInfo(path).fileName(),
                                         reason.isEmpty() ? text("_BaseTabbedEditWidget_MediaNotAddedUnknownReason") : reason));
    }
    if (addedAny) reloadMedia();
    if (!refusals.isEmpty()) {
        for (const QString& refusal : refusals) Platform::log(QStringLiteral("A dropped file was not added: %1").arg(refusal));
        auto* alert = new Platform::Alert;
        alert->setAlertStyle(Platform::AlertStyleWarning);
        // One refusal gets the singular message, two or more the plural one; the lines with names
        // and reasons follow below it.
        alert->setMessageText(text(refusals.size() == 1 ? "_BaseTabbedEditWidget_MediaNotAddedMessage"
                                                        : "_BaseTabbedEditWidget_SeveralMediaNotAddedMessage"));
        alert->setInformativeText(refusals.join(QLatin1Char('\n')));
        alert->addButtonWithTitle(Platform::localizedString(QStringLiteral("_Common_OKButton"), QStringLiteral("CoreCommon"),
                                                            QStringLiteral("OrvantaCore")));
        // A sheet on the delegate's window when there is one; otherwise the alert runs modally and
        // this method waits for it before it returns.
        if (Platform::Window* window = windowForSheet())
            alert->beginSheetModalForWindow(window, [](int) {});
        else
            alert->runModal();
    }
    return addedAny;
}

// --- Outlets ------------------------------------------------------------

Platform::TabView* BaseTabbedEditWidget::tabView() const
{
    return tabView_.data();
}

Platform::ArrayController* BaseTabbedEditWidget::eventsArrayController() const
{
    // Null until buildEventsView has run for this widget, like the other controls of that tab; the
    // methods above test for this before they use them.
    return eventsArrayController_.data();
}

AquaSelectionInfoTableView* BaseTabbedEditWidget::eventsTableView() const
{
    return eventsTableView_.data();
}

Platform::PopUpButton* BaseTabbedEditWidget::eventsTypePopUp() const
{
    return eventsTypePopUp_.data();
}

Platform::ArrayController* BaseTabbedEditWidget::notesArrayController() const
{
    return notesArrayController_.data();
}

AquaSelectionInfoTableView* BaseTabbedEditWidget::notesTableView() const
{
    return notesTableView_.data();
}

Platform::ArrayController* BaseTabbedEditWidget::mediaRelationsArrayController() const
{
    return mediaRelationsArrayController_.data();
}

ImagesViewer* BaseTabbedEditWidget::imagesViewer() const
{
    return imagesViewer_.data();
}

AddMediaController* BaseTabbedEditWidget::addMediaController() const
{
    // Null until addNewMedia has run for the first time.
    return addMediaController_.data();
}

Platform::TextField* BaseTabbedEditWidget::eventsDateField() const
{
    return eventsDateField_.data();
}

PlaceSelectionWidget* BaseTabbedEditWidget::placeSelectionWidget() const
{
    // The picker assignPlaceToEvent made last; null before the first one.
    return placeSelectionWidget_.data();
}

#include "moc_BaseTabbedEditWidget.cpp"
