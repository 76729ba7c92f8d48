/*
 * Runs a pane that shows one source record beside a list of sources. The list holds the selection:
 * selectedSource() reads it, while hand-offs, the large list widget and requests from the edit
 * sheet set it. A new selection comes back through sourceListDidSelectSource, which shows the
 * record and switches the buttons that need one. Both ways of deleting meet in
 * deleteSourceWithSafetyQuestion, which asks before anything is removed. List and buttons may be
 * absent for a while, so the code that uses them allows for null.
 */
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane.h"

#include "Classes/FunctionPanes/Edit/EditSourceSheetPaneNoSourcePlaceholderView.h"

// MyDocument.h reaches MainWindowFunctionsList.h, whose inline code needs the whole MainWindow.
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/DeleteQuestion.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <algorithm>

namespace EditSourceSheetPaneFile {

// Looks the key up in the pane's own strings table, so new labels for this pane belong there.
QString text(const QString& key) { return Platform::localizedString(key, EditSourceSheetPane::StringsTable); }

// These two names serve both as the class defaults and, for the list, as the lookup name in
// sourceList(); the layout keys in classDefaultValueForKey repeat them as prefixes and must change
// with them.
const QString editSheetSubView = QStringLiteral("SharedSubView_EditSheetView");
const QString sourceListSubView = QStringLiteral("SharedSubView_SourceList");
// Shared by the section list and the width override, which compares strings; if the two differed,
// the override would silently stop applying.
const QString mediaSection = QStringLiteral("SharedEditSheetContentSubView_MediaContentView");

Source* sourceOf(const QVariant& value) { return Platform::objectFromVariant<Source>(value); }

// Accepts null. A source that has been deleted, or that no longer belongs to a context, does not
// count as live.
bool isLiveSource(const Source* source) { return source && !source->isDeleted() && source->managedObjectContext(); }

// Null when the description leads to no record or to one of another class. Whether the source is
// still live is not tested here; callers that depend on it add isLiveSource.
Source* describedSource(FunctionPaneDescription* description)
{
    return dynamic_cast<Source*>(BaseRecordListSheetPane::describedRecord(description, EditSourceSheetPane::SourceAttribute));
}

} // namespace EditSourceSheetPaneFile

// Passes on the same attribute that describedSource reads, so the base class and the static
// functions find the same record in a description.
EditSourceSheetPane::EditSourceSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseRecordListSheetPane(description, SourceAttribute, parent)
{
}

EditSourceSheetPane::~EditSourceSheetPane()
{
}

void EditSourceSheetPane::registerNib() { registerPaneNib(PaneName); }

// ---------------------------------------------------------------- class operations

QString EditSourceSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    // A source titled "Parish book" gives the localized pane name, a blank and "Parish book"; with
    // no source or an empty title the name stays bare, without a trailing blank.
    QString name = EditSourceSheetPaneFile::text(QStringLiteral("_EditSourceSheetPane"));
    if (Source* source = EditSourceSheetPaneFile::describedSource(description))
        if (const QString title = source->title(); !title.isEmpty()) name += QLatin1Char(' ') + title;
    return name;
}

QImage EditSourceSheetPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("EditSourceMaskIcon"));
}

// Available and open panes share one default, so both sub-views start out open. Keys not handled
// here go to the base class, which keeps its own defaults working.
QVariant EditSourceSheetPane::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{EditSourceSheetPaneFile::editSheetSubView, EditSourceSheetPaneFile::sourceListSubView};
    if (key == QLatin1String("SharedSubView_EditSheetView_layoutGridPath")) return QStringLiteral("L;0.8;V");
    if (key == QLatin1String("SharedSubView_SourceList_layoutGridPath")) return QStringLiteral("R");
    return BaseFunctionPaneController::classDefaultValueForKey(key);
}

// False for a missing, deleted or detached source, so a description that outlived its record is
// turned down.
bool EditSourceSheetPane::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    return EditSourceSheetPaneFile::isLiveSource(EditSourceSheetPaneFile::describedSource(description));
}

Source* EditSourceSheetPane::sourceForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context)
{
    return handoffObject<Source>(userInfo, HandoffIDKey, context, "source");
}

// The document's type is checked first because the lookup needs its context; a source found there
// is enough for a yes.
bool EditSourceSheetPane::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
{
    auto* myDocument = qobject_cast<MyDocument*>(document);
    return myDocument && sourceForHandoffUserInformation(userInfo, myDocument->managedObjectContext());
}

// ---------------------------------------------------------------- sub-views

SharedSubView_SourceList* EditSourceSheetPane::sourceList() const
{
    // Looked up on every call instead of being stored, so a list that is added or replaced later
    // is found. The cast gives null for an absent sub-view or one of another class.
    return dynamic_cast<SharedSubView_SourceList*>(subViewControllerNamed(EditSourceSheetPaneFile::sourceListSubView));
}

Source* EditSourceSheetPane::selectedSource() const
{
    SharedSubView_SourceList* list = sourceList();
    return list ? list->selectedSource() : nullptr;
}

BaseObject* EditSourceSheetPane::selectedRecord() const { return selectedSource(); }

// A record that is not a Source becomes null in the cast and reaches the list as an empty
// selection.
void EditSourceSheetPane::selectRecordInList(BaseObject* record)
{
    if (SharedSubView_SourceList* list = sourceList()) list->setSelectedSource(dynamic_cast<Source*>(record));
}

// Searches the pane's own context, so that the record found belongs to the same context as the
// list that will select it.
BaseObject* EditSourceSheetPane::handoffRecordForUserInformation(const QVariantMap& userInfo) const
{
    return sourceForHandoffUserInformation(userInfo, managedObjectContext());
}

// Null while the pane sits in no container, or when the container's document is not a MyDocument.
FamilySearchCoordinator* EditSourceSheetPane::familySearchCoordinator() const
{
    auto* document = pathPaneContainerController() ? qobject_cast<MyDocument*>(pathPaneContainerController()->document()) : nullptr;
    return document ? document->familySearchCoordinator() : nullptr;
}

// The title is watched because displayNameWithDescription puts it into the pane's name.
QStringList EditSourceSheetPane::keysForObjectToObserveForDisplayNameChange() const { return {QStringLiteral("title")}; }

QList<Platform::ManagedObjectRef> EditSourceSheetPane::objectsToAddToToDo() const
{
    if (Source* source = selectedSource()) return {Platform::ManagedObjectRef(source)};
    return {};
}

// ---------------------------------------------------------------- bottom bar

ButtonBarButton* EditSourceSheetPane::makeFamilySearchButton()
{
    FamilySearchCoordinator* coordinator = familySearchCoordinator();
    // All three conditions are needed for a button; the null test must stay first because the
    // other two call the coordinator. A null result means the bar gets no such button.
    if (!coordinator || !coordinator->isLoggedIn() || !coordinator->supportsUploadingOfInformation()) return nullptr;
    return new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("FamilySearchButton")),
                               EditSourceSheetPaneFile::text(QStringLiteral("_ManageFamilySearchSourcesButton")), QString(), this,
                               QStringLiteral("familySearchButtonClicked:"));
}

// The base class fills its part first, and does so even when bar is null; the pane's own buttons
// need a real bar.
void EditSourceSheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar) return;
    // Makes a button, adds it to the bar and returns it, so the caller can keep it for enabling
    // later.
    auto button = [this, bar](const char* image, const char* label, const char* action, int position) {
        auto* b = new ButtonBarButton(Platform::Images::imageNamed(QLatin1String(image)),
                                      EditSourceSheetPaneFile::text(QLatin1String(label)), QString(), this, QLatin1String(action));
        bar->addView(b, true, position);
        return b;
    };
    // The action strings name this pane's methods with a colon added, so renaming addSource or
    // removeSource means changing the string as well.
    addButton_ = button("LargeAddButton", "_AddButton", "addSource:", int(ButtonBarPositionCenter));
    removeButton_ = button("LargeRemoveButton", "_RemoveButton", "removeSource:", int(ButtonBarPositionCenter));
    showLargeSourcesListButton_ = button("OpenLargePersonsListWidget", "_OpenLargeSourcesListWidget", "openLargeSourcesListWidget:",
                                         int(ButtonBarPositionRight));
    addSearchFieldToBar(bar, 140);
    // Decided once: a log-in later shows the button the next time the bar is filled.
    familySearchButton_ = makeFamilySearchButton();
    if (familySearchButton_) bar->addView(familySearchButton_.data(), true, int(ButtonBarPositionLeft));
    // Sets the starting state for a bar filled while a source is already shown; later changes
    // arrive through sourceListDidSelectSource.
    removeButton_->setEnabled(currentSource() != nullptr);
    if (ButtonBarButton* toDo = toDoButtonForBottomBar()) toDo->setEnabled(currentSource() != nullptr);
}

// ---------------------------------------------------------------- pane framework

void EditSourceSheetPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // The pane stays the field's delegate and hands its text on.
    handSearchFieldToList(sourceList(), true);
    countPaneUse();
}

// ---------------------------------------------------------------- the sheet's delegate

QStringList EditSourceSheetPane::contentSubViewClassNamesForEditSheetView(EditSheetView*)
{
    return {QStringLiteral("EditSourceSheetPane_TitleContentView"),
            QStringLiteral("EditSourceSheetPane_InformationContentView"),
            QStringLiteral("SharedEditSheetContentSubView_TextContentView"),
            QStringLiteral("SourceObjectsContentView_SourceObjectsContentView"),
            EditSourceSheetPaneFile::mediaSection,
            QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
            QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"),
            QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")};
}

// Only the media section gets a share of its own, 0.6; the others get -1, which cannot be a real
// width.
float EditSourceSheetPane::overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64)
{
    return sectionClassName == EditSourceSheetPaneFile::mediaSection ? 0.6f : -1.0f;
}

// Offered only when the context holds no source at all: a count of 0 gives the placeholder with
// its create button, a count of 1 gives null even if nothing is selected.
Platform::View* EditSourceSheetPane::placeholderViewForNoRootObject()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || ContextAdditions::sourceCountInContext(*context) > 0) return nullptr;
    return new EditSourceSheetPaneNoSourcePlaceholderView(this, QStringLiteral("addSource:"),
                                                         EditSourceSheetPaneFile::text(QStringLiteral("_EditSourceSheet_CreateSourceButton")));
}

void EditSourceSheetPane::editSheetViewRequestsSelectionOfObjct(QObject*, QVariant object)
{
    Source* source = EditSourceSheetPaneFile::sourceOf(object);
    // The live test comes first because it also rules out null before the context is read. A
    // source from another context is ignored, since this list belongs to the pane's own.
    if (!EditSourceSheetPaneFile::isLiveSource(source) || source->managedObjectContext() != managedObjectContext()) return;
    if (SharedSubView_SourceList* list = sourceList()) list->setSelectedSource(source);
}

// ---------------------------------------------------------------- selection

QVariant EditSourceSheetPane::sourceToSelectInitially()
{
    Source* source = EditSourceSheetPaneFile::describedSource(functionPaneDescription());
    // A source that is gone yields an invalid QVariant, not a variant wrapping a null pointer.
    return EditSourceSheetPaneFile::isLiveSource(source) ? Platform::toVariant(source) : QVariant();
}

// Called with null when nothing is selected, which disables both buttons. The button updates sit
// between beginShowingRecord and finishShowingRecord, and removeButton_ is tested because a
// selection can arrive before the bar is filled.
void EditSourceSheetPane::sourceListDidSelectSource(Source* source)
{
    beginShowingRecord(source, false);
    if (removeButton_) removeButton_->setEnabled(source != nullptr);
    // The framework adds this very button after the pane's own, perhaps only later.
    if (ButtonBarButton* toDo = toDoButtonForBottomBar()) toDo->setEnabled(source != nullptr);
    finishShowingRecord();
}

void EditSourceSheetPane::deleteSourceFromSourceList(Platform::ObjectRef source)
{
    // An object of another class turns into null here, and the called method drops it without
    // asking.
    deleteSourceWithSafetyQuestion(dynamic_cast<Source*>(source.get()));
}

void EditSourceSheetPane::largeSourcesListWidget(LargeSourcesListWidget*, Source* source)
{
    // Having no choice in the widget leaves the selection in the pane's list as it was.
    if (!source) return;
    if (SharedSubView_SourceList* list = sourceList()) list->setSelectedSource(source);
}

// The pane remains the search field's delegate, so typed text arrives here and has to be passed on
// for the list to follow it.
void EditSourceSheetPane::controlTextDidChange(QObject* notification)
{
    searchListWithField(sourceList(), notification);
}

// ---------------------------------------------------------------- commands

void EditSourceSheetPane::addSource(QObject*)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // The reference stays in scope until selectAddedRecord returns, so the plain pointer handed
    // over remains valid during that call.
    BaseObjectRef source = ContextAdditions::createNewSource(*context);
    selectAddedRecord(source.get());
}

void EditSourceSheetPane::removeSource(QObject*) { deleteSourceWithSafetyQuestion(selectedSource()); }

void EditSourceSheetPane::deleteSourceWithSafetyQuestion(Source* source)
{
    // Covers an empty selection as well, so removeSource can pass on whatever selectedSource()
    // returns.
    if (!EditSourceSheetPaneFile::isLiveSource(source)) return;
    // The source's description replaces "%@" in the localized message: "Delete %@?" would become
    // "Delete Parish book?". The removal itself captures neither the pane nor the source; it works
    // on the context and the object the helper hands it, so it does not lean on pointers from
    // before the question.
    deleteRecordAfterQuestion(source,
                              EditSourceSheetPaneFile::text(QStringLiteral("_DeleteSourceAlertMessage"))
                                  .replace(QLatin1String("%@"), source->objectDescription()),
                              SuppressDeleteAlertKey, [](Platform::ManagedObjectContext& context, BaseObject* held) {
                                  ContextAdditions::removeSource(context, held);
                              });
}

void EditSourceSheetPane::openLargeSourcesListWidget(QObject* sender)
{
    // Happens before the context is checked, so an open widget closes even when no new one can
    // follow.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    auto* widget = new LargeSourcesListWidget(context, selectedSource(), paneWindow());
    // Set before the widget is shown, so that a choice made in it reaches largeSourcesListWidget
    // and from there the pane's list.
    widget->setLargeSourcesListWidgetDelegate(this);
    largeListWidget_ = widget;
    showAttached(widget, {sender, showLargeSourcesListButton_.data()}, largeListWidgetSize());
    // Gives back the reference that came with new. It has to be the last step because widget is a
    // plain pointer still used by the line above.
    widget->release();
}

void EditSourceSheetPane::familySearchButtonClicked(QObject*)
{
    // The sheet is found by its registered name, so a program in which that class is not
    // registered only logs the fact and opens nothing.
    const auto* sheetClass = Platform::ClassRegistry::shared().classNamed<FamilySearchManageSourcesViewSheetClass>(FamilySearchSheetClassName);
    if (!sheetClass) {
        Platform::log(QStringLiteral("No FamilySearch sources sheet is available"));
        return;
    }
    // The shared pointer ends with this statement; once opened, the sheet keeps itself alive. A
    // null sheet is skipped.
    if (std::shared_ptr<BaseSheet> sheet = sheetClass->createWithFamilySearchCoordinator(familySearchCoordinator()))
        sheet->openAsSheetModalForWindow(paneWindow());
}

#include "moc_EditSourceSheetPane.cpp"
