/*
 * Keeps a record list, an edit sheet and the pane's description on the same record. The
 * description holds the record under the attribute named at construction; a new description or a
 * handoff is resolved to a record, which is then selected in the list. beginShowingRecord carries
 * a record the other way, into the description, the path's display-name observation and the sheet,
 * and finishShowingRecord then refreshes the handoff state. Records can be deleted while the pane
 * still refers to them, so several steps test for a live record before using one.
 */
#include "Classes/FunctionPanes/Edit/BaseRecordListSheetPane.h"

#include "Classes/FunctionPanes/Edit/EditPaneSupport.h"

#include "Classes/Application/MyDocumentController.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/SharedSubView_EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/DeleteQuestion.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"


BaseRecordListSheetPane::BaseRecordListSheetPane(FunctionPaneDescription* description, const QString& recordAttribute, QObject* parent)
    : BaseFunctionPaneController(description, parent), recordAttribute_(recordAttribute)
{
}

BaseRecordListSheetPane::~BaseRecordListSheetPane()
{
    // The field can outlive the pane and would keep a pointer to a destroyed delegate. A field
    // that has since been given another delegate keeps that one.
    if (searchField_ && searchField_->delegate() == this) searchField_->setDelegate(nullptr);
}

void BaseRecordListSheetPane::registerPaneNib(const QString& name, std::function<void(Platform::NibContext&)> more)
{
    EditPaneSupport::registerPaneNib(name, std::move(more));
}

// Doesn't test whether the record is still live; canUpdateWithFunctionPaneDescription adds that
// test itself.
BaseObject* BaseRecordListSheetPane::describedRecord(FunctionPaneDescription* description, const QString& attribute)
{
    return description ? Platform::objectFromVariant<BaseObject>(description->localFunctionPaneAttributes().value(attribute)) : nullptr;
}

// Accepts null. A record that has no context counts as not live even when it isn't marked deleted.
bool BaseRecordListSheetPane::isLiveRecord(const BaseObject* record)
{
    return record && !record->isDeleted() && record->managedObjectContext();
}

BaseObject* BaseRecordListSheetPane::handoffRecord(const QVariantMap& userInfo, const QString& idKey,
                                                   Platform::ManagedObjectContext* context, const char* what,
                                                   bool (*isWanted)(BaseObject*))
{
    const QVariant value = userInfo.value(idKey);
    // Only a real text counts as an ID: toString alone would turn a number such as 42 into "42",
    // while here it gives an empty ID and the handoff is ignored.
    const QString id = value.typeId() == QMetaType::QString ? value.toString() : QString();
    // objectForID answers null for malformed IDs, IDs of another store and
    // unknown objects; isWanted refuses records of another kind.
    auto* record = context && !id.isEmpty() ? dynamic_cast<BaseObject*>(context->objectForID(id).get()) : nullptr;
    // The live test comes first so that isWanted is never called with null, which is also what a
    // missing context or an empty ID leads to.
    if (!isLiveRecord(record) || !isWanted(record) || record->managedObjectContext() != context) {
        EditPaneSupport::logIgnoredHandoff(id, what);
        return nullptr;
    }
    return record;
}

// ---------------------------------------------------------------- sub-views

BaseFunctionPaneContainerSubViewController* BaseRecordListSheetPane::subViewControllerNamed(const QString& name) const
{
    return EditPaneSupport::subViewControllerNamed(this, name);
}

// Null while the pane has no such sub-view, so callers test the result.
EditSheetView* BaseRecordListSheetPane::editSheetView() const
{
    auto* host = dynamic_cast<SharedSubView_EditSheetView*>(subViewControllerNamed(QStringLiteral("SharedSubView_EditSheetView")));
    return host ? host->editSheetView() : nullptr;
}

Platform::Window* BaseRecordListSheetPane::paneWindow() const { return EditPaneSupport::paneWindow(this); }

void BaseRecordListSheetPane::editSheetViewRequestsEditForObject(QObject*, QVariant object)
{
    const FunctionPaneDescriptionRef description =
        ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(Platform::objectFromVariant<BaseObject>(object));
    if (description && pathPaneContainerController()) pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

BaseObject* BaseRecordListSheetPane::currentRecord() const { return dynamic_cast<BaseObject*>(currentRecord_.get()); }

// ---------------------------------------------------------------- pane framework

bool BaseRecordListSheetPane::canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
{
    if (!description || description->functionPaneName() != paneName()) return false;
    return isLiveRecord(describedRecord(description, recordAttribute_));
}

void BaseRecordListSheetPane::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    // beginShowingRecord reads this flag: a record shown while the two calls below run adds no
    // history step.
    isCurrentlyUpdatingFunctionPaneDescription_ = true;
    BaseFunctionPaneController::updateWithFunctionPaneDescription(description);
    selectRecordInList(describedRecord(description, recordAttribute_));
    isCurrentlyUpdatingFunctionPaneDescription_ = false;
}

// Empty when nothing is selected. The ID is stored as text, the only type handoffRecord accepts.
QVariantMap BaseRecordListSheetPane::handoffUserInformation() const
{
    QVariantMap info;
    if (BaseObject* record = selectedRecord()) info.insert(handoffIDKey(), record->objectIDString());
    return info;
}

void BaseRecordListSheetPane::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    // A refused handoff leaves the selection as it is. The updating flag isn't set here, so moving
    // from one record to another this way can add a history step.
    if (BaseObject* record = handoffRecordForUserInformation(userInfo)) selectRecordInList(record);
}

// Answers from the description rather than currentRecord_, because beginShowingRecord adds the
// observer when the description already has the new record but currentRecord_ is still the old
// one.
QVariant BaseRecordListSheetPane::objectToObserveForDisplayNameChange() const
{
    BaseObject* record = describedRecord(functionPaneDescription(), recordAttribute_);
    return record ? Platform::toVariant(record) : QVariant();
}

// ---------------------------------------------------------------- shared steps

void BaseRecordListSheetPane::beginShowingRecord(BaseObject* record, bool onlyAfterLiveRecord)
{
    EditSheetView* sheet = editSheetView();
    PathPaneContainerController* path = pathPaneContainerController();
    // Back returns to the record shown before; following a description (back
    // itself, or a request from elsewhere) adds no step, and neither does the
    // first record the pane shows.
    const QVariant shown = sheet ? sheet->currentRootObject() : QVariant();
    // The two tests differ when the sheet still shows a record that has been deleted: its variant
    // is valid, so it counts by default, but not with onlyAfterLiveRecord.
    const bool hadRecord = onlyAfterLiveRecord ? isLiveRecord(Platform::objectFromVariant<BaseObject>(shown)) : shown.isValid();
    // Must come before the attribute changes below, or the snapshot would hold the new record
    // instead of the one to go back to.
    if (!isCurrentlyUpdatingFunctionPaneDescription_ && hadRecord && path && path->functionPaneDescriptionContainer())
        path->functionPaneDescriptionContainer()->takeHistorySnapshotOfCurrentFunctionPaneDescriptions();
    // Removed while the description still names the old record, since
    // objectToObserveForDisplayNameChange finds the observed object through it.
    if (path) path->removeObserverForDisplayNameForPane(this);
    if (functionPaneDescription())
        functionPaneDescription()->setLocalFunctionPaneAttribute(recordAttribute_, record ? Platform::toVariant(record) : QVariant());
    if (path) {
        path->addObserverForDisplayNameForPane(this);
        path->manualUpdateForDisplayNameChange();
    }
    // Set before the sheet is rebuilt, so that code run by the rebuild gets the new record from
    // currentRecord.
    currentRecord_ = Platform::ManagedObjectRef(record);
    if (sheet) sheet->rebuildWithRootObject(record ? Platform::toVariant(record) : QVariant());
}

// Belongs after beginShowingRecord, once selectedRecord answers the new record, because
// handoffUserInformation is built from the selection.
void BaseRecordListSheetPane::finishShowingRecord()
{
    if (auto* controller = qobject_cast<MyDocumentController*>(Platform::DocumentController::sharedDocumentController()))
        controller->updateHandoffState();
}

Platform::TextField* BaseRecordListSheetPane::addSearchFieldToBar(ButtonBar* bar, qint64 width)
{
    searchField_ = EditPaneSupport::addSearchFieldToBar(bar, width);
    return searchField_.data();
}

void BaseRecordListSheetPane::deleteRecordAfterQuestion(BaseObject* record, const QString& message, const QString& suppressKey,
                                                        std::function<void(Platform::ManagedObjectContext&, BaseObject*)> remove)
{
    if (!isLiveRecord(record)) return;
    // The reference keeps the object while the question is open. The record may be deleted in the
    // meantime, so the context and the deleted mark are tested again when the answer arrives.
    auto deleteIt = [this, held = Platform::ManagedObjectRef(record), remove = std::move(remove)] {
        Platform::ManagedObjectContext* context = held->managedObjectContext();
        if (!context || held->isDeleted()) return;
        // The sheet is told before the removal, while the record still exists, and only if the
        // record is the selected one.
        if (held.get() == selectedRecord())
            if (EditSheetView* sheet = editSheetView()) sheet->currentRootObjectHasBecomeInvalid();
        remove(*context, dynamic_cast<BaseObject*>(held.get()));
    };
    askDeleteQuestion(this, paneWindow(), message, suppressKey, std::move(deleteIt));
}

QSizeF BaseRecordListSheetPane::largeListWidgetSize() const { return EditPaneSupport::largeListWidgetSize(this); }

// Tries the anchors in order and uses the first that is a view; null entries are skipped. For
// example, with null, a menu item and a button, the widget opens at the button.
void BaseRecordListSheetPane::showAttached(BaseFloatingWidget* widget, std::initializer_list<QObject*> anchors, const QSizeF& size)
{
    for (QObject* candidate : anchors)
        if (auto* anchor = qobject_cast<Platform::View*>(candidate)) {
            widget->showAttachedToView(anchor, size, Platform::RectEdge::MinY);
            return;
        }
}

void BaseRecordListSheetPane::selectAddedRecord(BaseObject* record)
{
    // The list hears of the insertion only once the context has processed it.
    if (Platform::ManagedObjectContext* context = managedObjectContext()) context->processPendingChanges();
    selectRecordInList(record);
}

void BaseRecordListSheetPane::countPaneUse() const { EditPaneSupport::countPaneUse(this); }

#include "moc_BaseRecordListSheetPane.cpp"
