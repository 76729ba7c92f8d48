#include "Classes/FunctionPanes/Edit/EditToDoSheetPane.h"

#include "Classes/FunctionPanes/Edit/EditToDoSheetPaneNoToDoPlaceholderView.h"

// MyDocument.h reaches MainWindowFunctionsList.h, whose inline code needs the whole MainWindow.
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/DeleteQuestion.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace EditToDoSheetPaneFile {

QString text(const QString& key) { return Platform::localizedString(key, EditToDoSheetPane::StringsTable); }

const QString editSheetSubView = QStringLiteral("SharedSubView_EditSheetView");
const QString toDoListSubView = QStringLiteral("SharedSubView_ToDoList");

ToDo* toDoOf(const QVariant& value) { return Platform::objectFromVariant<ToDo>(value); }

// Accepts null, which isn't live. A to-do that has lost its context counts as gone even if it
// isn't marked as deleted.
bool isLiveToDo(const ToDo* toDo) { return toDo && !toDo->isDeleted() && toDo->managedObjectContext(); }

// The order must match the statuses array in FilterOptionsView, where box i takes its label from
// the status and its key from this list. Index 1, for example, is waiting in both.
const QStringList& statusKeys()
{
    static const QStringList keys = {EditToDoSheetPane::ShowOpenToDosKey, EditToDoSheetPane::ShowWaitingToDosKey,
                                     EditToDoSheetPane::ShowInProgressToDosKey, EditToDoSheetPane::ShowClosedToDosKey};
    return keys;
}

// The status filter: one check box per status, each storing its pane setting
// as it is clicked and showing the stored value whenever the popover opens.
class FilterOptionsView : public Platform::View {
public:
    explicit FilterOptionsView(EditToDoSheetPane* pane) : Platform::View(QRectF(0, 0, 180, 112)), pane_(pane)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        const qint64 statuses[] = {ToDo::StatusOpen, ToDo::StatusWaiting, ToDo::StatusInProgress, ToDo::StatusClosed};
        for (int i = 0; i < 4; ++i) {
            const QString key = statusKeys().at(i);
            auto* box = new QCheckBox(ToDo::localizedToDoStatusForStatus(statuses[i]), this);
            // The object name carries the setting's key, which refresh reads back to find the
            // value for each box.
            box->setObjectName(key);
            // The signal also fires when refresh changes a box with setChecked; the flag keeps
            // that from being written back to the settings as if the user had clicked.
            QObject::connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
                if (!refreshing_ && pane_) pane_->setValueForKey(on, key);
            });
            column->addWidget(box);
            boxes_.append(box);
        }
    }

    void refresh()
    {
        refreshing_ = true;
        for (QCheckBox* box : std::as_const(boxes_))
            if (pane_) box->setChecked(pane_->valueForKey(box->objectName()).toBool());
        refreshing_ = false;
    }

private:
    // Becomes null once the pane is gone, so the click handler and refresh both test it before
    // use.
    QPointer<EditToDoSheetPane> pane_;
    QList<QCheckBox*> boxes_;
    bool refreshing_ = false;
};

} // namespace EditToDoSheetPaneFile

EditToDoSheetPane::EditToDoSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseRecordListSheetPane(description, ToDoAttribute, parent)
{
}

EditToDoSheetPane::~EditToDoSheetPane()
{
    // The widget shows the filter view, so it is closed and released before that view is deleted
    // below.
    if (filterWidget_) {
        filterWidget_->close();
        filterWidget_->release();
    }
    // The popover only borrowed the filter view; the pane owns it.
    delete filterOptionsView_.data();
}

void EditToDoSheetPane::registerNib()
{
    // The block makes the filter view for the pane that owns the nib and hands it over as an
    // outlet. Without that view openFilterOptionsWidget does nothing.
    registerPaneNib(PaneName, [](Platform::NibContext& nib) {
        if (auto* pane = qobject_cast<EditToDoSheetPane*>(nib.owner()))
            nib.connectOutlet(pane, QStringLiteral("filterOptionsView"), new EditToDoSheetPaneFile::FilterOptionsView(pane));
    });
}

// ---------------------------------------------------------------- class operations

QString EditToDoSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    // A to-do titled "Call the archive" gives the localized pane name, a space and that title.
    // Without a description, a to-do or a title, the pane name stands alone.
    QString name = EditToDoSheetPaneFile::text(QStringLiteral("_EditToDoSheetPane"));
    if (description)
        if (ToDo* toDo = EditToDoSheetPaneFile::toDoOf(description->localFunctionPaneAttributes().value(ToDoAttribute)))
            if (const QString title = toDo->title(); !title.isEmpty()) name += QLatin1Char(' ') + title;
    return name;
}

QImage EditToDoSheetPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("EditToDoMaskIcon"));
}

QVariant EditToDoSheetPane::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{EditToDoSheetPaneFile::editSheetSubView, EditToDoSheetPaneFile::toDoListSubView};
    if (key == QLatin1String("SharedSubView_EditSheetView_layoutGridPath")) return QStringLiteral("L;0.8;V");
    if (key == QLatin1String("SharedSubView_ToDoList_layoutGridPath")) return QStringLiteral("R");
    // All four status settings default to true, so a pane with no stored choice shows to-dos of
    // each of these statuses.
    if (EditToDoSheetPaneFile::statusKeys().contains(key)) return true;
    return BaseFunctionPaneController::classDefaultValueForKey(key);
}

ToDo* EditToDoSheetPane::toDoForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context)
{
    return handoffObject<ToDo>(userInfo, HandoffIDKey, context, "to-do");
}

bool EditToDoSheetPane::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
{
    // An object that is no MyDocument is refused; otherwise the answer depends on whether the ID
    // leads to a to-do through that document's context.
    auto* myDocument = qobject_cast<MyDocument*>(document);
    return myDocument && toDoForHandoffUserInformation(userInfo, myDocument->managedObjectContext());
}

// ---------------------------------------------------------------- sub-views

SharedSubView_ToDoList* EditToDoSheetPane::toDoList() const
{
    // Can be null, so selectedToDo, selectRecordInList and applyStatusFilterToList test the list
    // before they use it.
    return dynamic_cast<SharedSubView_ToDoList*>(subViewControllerNamed(EditToDoSheetPaneFile::toDoListSubView));
}

ToDo* EditToDoSheetPane::selectedToDo() const
{
    SharedSubView_ToDoList* list = toDoList();
    return list ? list->selectedToDo() : nullptr;
}

BaseObject* EditToDoSheetPane::selectedRecord() const { return selectedToDo(); }

void EditToDoSheetPane::selectRecordInList(BaseObject* record)
{
    // A record that is no to-do becomes null in the cast, so the list is then told to select
    // nothing.
    if (SharedSubView_ToDoList* list = toDoList()) list->setSelectedToDo(dynamic_cast<ToDo*>(record));
}

BaseObject* EditToDoSheetPane::handoffRecordForUserInformation(const QVariantMap& userInfo) const
{
    return toDoForHandoffUserInformation(userInfo, managedObjectContext());
}

QStringList EditToDoSheetPane::keysForObjectToObserveForDisplayNameChange() const { return {QStringLiteral("title")}; }

// ---------------------------------------------------------------- bottom bar

void EditToDoSheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar) return;
    // Each button has the pane as its target and names its command as a string, so "addToDo:" must
    // keep matching the method addToDo; renaming a method means changing its string here as well.
    auto button = [this, bar](const char* image, const char* label, const char* action, int position) {
        auto* b = new ButtonBarButton(Platform::Images::imageNamed(QLatin1String(image)),
                                      EditToDoSheetPaneFile::text(QLatin1String(label)), QString(), this, QLatin1String(action));
        bar->addView(b, true, position);
        return b;
    };
    addButton_ = button("LargeAddButton", "_AddButton", "addToDo:", int(ButtonBarPositionCenter));
    removeButton_ = button("LargeRemoveButton", "_RemoveButton", "removeToDo:", int(ButtonBarPositionCenter));
    // The wizard button is made only when a sheet class is registered under this name. openWizard
    // looks the class up again and uses the same name.
    if (Platform::ClassRegistry::shared().classNamed<ContextSheetClass>(QStringLiteral("ToDoWizardSheet")))
        wizardButton_ = button("WizardButton", "_WizardButton", "openWizard:", int(ButtonBarPositionCenter));

    showLargeToDoListButton_ = button("OpenLargePersonsListWidget", "_OpenLargeToDoListWidget", "openLargeToDoListWidget:",
                                      int(ButtonBarPositionRight));
    // The search field is added between the large-list and the filter button; moving this call
    // changes the order in which the bar receives its views.
    addSearchFieldToBar(bar, 140);
    filterOptionsButton_ = button("PaneOptionsButton", "_OpenFilterOptionsWidget", "openFilterOptionsWidget:",
                                  int(ButtonBarPositionRight));
    removeButton_->setEnabled(currentToDo() != nullptr);
}

// ---------------------------------------------------------------- pane framework

void EditToDoSheetPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // The pane stays the field's delegate and hands its text on.
    handSearchFieldToList(toDoList(), true);
    // Gives the list the stored settings once the pane has been added;
    // preferenceValueForKeyHasBeenChanged covers the changes after that.
    applyStatusFilterToList();
    countPaneUse();
}

// Sets the four flags first and calls updateFilterPredicate once after them, so the predicate
// takes in the whole combination. With only the closed setting off, the list gets true, false,
// true, true in the order of the calls.
void EditToDoSheetPane::applyStatusFilterToList()
{
    SharedSubView_ToDoList* list = toDoList();
    if (!list) return;
    list->setShowOpenToDos(valueForKey(ShowOpenToDosKey).toBool());
    list->setShowClosedToDos(valueForKey(ShowClosedToDosKey).toBool());
    list->setShowWaitingToDos(valueForKey(ShowWaitingToDosKey).toBool());
    list->setShowInProgressToDos(valueForKey(ShowInProgressToDosKey).toBool());
    list->updateFilterPredicate();
}

void EditToDoSheetPane::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    // A change to one status setting sends all four to the list again; the base is told of the
    // change whatever the key is.
    if (EditToDoSheetPaneFile::statusKeys().contains(key)) applyStatusFilterToList();
    BaseFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

// ---------------------------------------------------------------- the sheet's delegate

QStringList EditToDoSheetPane::contentSubViewClassNamesForEditSheetView(EditSheetView*)
{
    return {QStringLiteral("EditToDoSheetPane_TitleContentView"), QStringLiteral("EditToDoSheetPane_InformationContentView"),
            QStringLiteral("EditToDoSheetPane_ToDoObjectsContentView"),
            QStringLiteral("SharedEditSheetContentSubView_TextContentView")};
}

Platform::View* EditToDoSheetPane::placeholderViewForNoRootObject()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    // In a tree that has to-dos an empty selection needs no placeholder, so the result is null. A
    // count of 0 brings up the view with its add button, and so does a pane without a context.
    if (context && ContextAdditions::toDoCountInContext(*context) > 0) return nullptr;
    return new EditToDoSheetPaneNoToDoPlaceholderView(this, QStringLiteral("addToDo:"),
                                                     EditToDoSheetPaneFile::text(QStringLiteral("_EditToDoSheet_CreateToDoButton")));
}

// ---------------------------------------------------------------- selection

QVariant EditToDoSheetPane::toDoToSelectInitially()
{
    // Takes the to-do from the description's attributes, so a pane made from a description that
    // holds one starts with that record. Without a description the variant is invalid.
    return functionPaneDescription() ? functionPaneDescription()->localFunctionPaneAttributes().value(ToDoAttribute) : QVariant();
}

void EditToDoSheetPane::toDoListDidSelectToDo(ToDo* toDo)
{
    beginShowingRecord(toDo, false);
    // A null to-do means an empty selection and turns the button off. The button itself is null
    // until the bar is filled, and populateBottomButtonBar then sets its state.
    if (removeButton_) removeButton_->setEnabled(toDo != nullptr);
    finishShowingRecord();
}

void EditToDoSheetPane::deleteToDoFromToDoList(Platform::ObjectRef toDo)
{
    // A reference to an object of another class becomes null in the cast, and the method called
    // here drops it.
    deleteToDoWithSafetyQuestion(dynamic_cast<ToDo*>(toDo.get()));
}

void EditToDoSheetPane::largeToDoListWidget(LargeToDoListWidget*, ToDo* toDo)
{
    // An empty choice in the large list is ignored, so the pane's own list keeps its selection.
    if (!toDo) return;
    if (SharedSubView_ToDoList* list = toDoList()) list->setSelectedToDo(toDo);
}

void EditToDoSheetPane::controlTextDidChange(QObject* notification)
{
    searchListWithField(toDoList(), notification);
}

// ---------------------------------------------------------------- commands

void EditToDoSheetPane::addToDo(QObject*)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // The reference holds the new to-do while selectAddedRecord works with the plain pointer.
    BaseObjectRef toDo = ContextAdditions::createNewToDo(*context);
    selectAddedRecord(toDo.get());
}

void EditToDoSheetPane::removeToDo(QObject*) { deleteToDoWithSafetyQuestion(currentToDo()); }

void EditToDoSheetPane::deleteToDoWithSafetyQuestion(ToDo* toDo)
{
    // Turns away null, a deleted to-do and one without a context, so the callers can pass on
    // whatever they have.
    if (!EditToDoSheetPaneFile::isLiveToDo(toDo)) return;
    deleteRecordAfterQuestion(toDo,
                              EditToDoSheetPaneFile::text(QStringLiteral("_DeleteToDoAlertMessage"))
                                  .replace(QLatin1String("%@"), toDo->titleOrUnnamedString()),
                              SuppressDeleteAlertKey, [](Platform::ManagedObjectContext& context, BaseObject* held) {
                                  ContextAdditions::removeToDo(context, held);
                              });
}

void EditToDoSheetPane::openWizard(QObject*)
{
    const auto* sheetClass = Platform::ClassRegistry::shared().classNamed<ContextSheetClass>(QStringLiteral("ToDoWizardSheet"));
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!sheetClass || !context) return;
    if (std::shared_ptr<BaseSheet> sheet = sheetClass->createWithManagedObjectContext(context))
        sheet->openAsSheetModalForWindow(paneWindow());
}

void EditToDoSheetPane::openLargeToDoListWidget(QObject* sender)
{
    // Runs before the context is tested, so the topmost floating widget closes even when no list
    // can be opened.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    auto* widget = new LargeToDoListWidget(context, selectedToDo(), paneWindow());
    widget->setLargeToDoListWidgetDelegate(this);
    largeListWidget_ = widget;
    // The clicked button comes first among the views to attach to; when the command is called
    // without a sender, the large-list button takes its place.
    showAttached(widget, {sender ? sender : showLargeToDoListButton_.data(), filterOptionsButton_.data()}, largeListWidgetSize());
    // Gives up the hold that came with creating the widget, since each opening makes a new one.
    // The filter popover is kept instead and released in the destructor.
    widget->release();
}

void EditToDoSheetPane::openFilterOptionsWidget(QObject* sender)
{
    if (!filterOptionsView_) return;
    if (auto* options = dynamic_cast<EditToDoSheetPaneFile::FilterOptionsView*>(filterOptionsView_.data())) options->refresh();
    // Made at the first opening and used again later, which is why the boxes have to be refreshed
    // before each showing.
    if (!filterWidget_) filterWidget_ = new ExternalViewWidget(filterOptionsView_.data(), this);
    showAttached(filterWidget_.data(), {sender, filterOptionsButton_.data()}, QSizeF());
}

#include "moc_EditToDoSheetPane.cpp"
