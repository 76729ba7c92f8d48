/*
 * Shows a report about one object beside the list it is chosen from, and keeps the two in step. A
 * choice in the list ends in listDidSelectObject(), which stores the object in the pane's
 * description and starts a rebuild; a new description travels the other way, through
 * selectObjectInList(). The search field is made with the button bar and handed to the list once
 * the pane has been added. From then on a changed search leads to a rebuild only when it starts or
 * stops finding nothing, a state that adjustGeneratedReport() records for each generated report.
 */
#include "Classes/FunctionPanes/Reports/BaseObjectSelectReportFunctionPaneController.h"

#include "Classes/Application/MyDocumentController.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/Reports/PersonSelectReportFunctionPaneControllerDiagram.h"
#include "Classes/SharedSubViews/SectionedFetchController.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedObjectList.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

BaseObjectSelectReportFunctionPaneController::BaseObjectSelectReportFunctionPaneController(FunctionPaneDescription* description,
                                                                                           QObject* parent)
    : BaseReportFunctionPaneController(description, parent)
{
    // During construction this runs the version in this class, so createContentView() must not use
    // the layout's answers such as listSubViewName(), which are still pure virtual here.
    createContentView();
}

BaseObjectSelectReportFunctionPaneController::~BaseObjectSelectReportFunctionPaneController()
{
    // The base's destructor can no longer reach the view through reportView().
    if (ReportView* view = reportView(); view && view->reportViewDelegate() == this) view->setReportViewDelegate(nullptr);
}

// Answers only for the settings of the two sub-views; for example, a listName of
// "SharedSubView_SectionedPersonList" turns the key
// "SharedSubView_SectionedPersonList_layoutGridPath" into "R". Other keys give an invalid value,
// which tells the caller to ask further up.
QVariant BaseObjectSelectReportFunctionPaneController::layoutDefaultValueForKey(const QString& key, const QString& listName)
{
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{ReportSubViewName, listName};
    if (key == ReportSubViewName + QLatin1String("_layoutGridPath")) return QStringLiteral("L;0.8;V");
    if (key == listName + QLatin1String("_layoutGridPath")) return QStringLiteral("R");
    return QVariant();
}

// ---------------------------------------------------------------- content

void BaseObjectSelectReportFunctionPaneController::createContentView()
{
    if (contentView()) return;
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setFunctionPaneController(this);
    setContentView(content);
}

// Looked up by name on each call and not kept, so a sub-view that is closed or replaced leaves no
// stale pointer. The name is a constant and not a layout answer, which lets the destructor use
// this after the concrete class is gone.
PersonSelectReportFunctionPaneControllerDiagram* BaseObjectSelectReportFunctionPaneController::reportSubView() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? dynamic_cast<PersonSelectReportFunctionPaneControllerDiagram*>(
                           container->functionPaneSubViewControllerWithName(ReportSubViewName))
                     : nullptr;
}

ReportView* BaseObjectSelectReportFunctionPaneController::reportView() const
{
    PersonSelectReportFunctionPaneControllerDiagram* sub = reportSubView();
    return sub ? sub->reportView() : nullptr;
}

SharedSubView_SectionedObjectList* BaseObjectSelectReportFunctionPaneController::objectList() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? dynamic_cast<SharedSubView_SectionedObjectList*>(container->functionPaneSubViewControllerWithName(listSubViewName()))
                     : nullptr;
}

Platform::ManagedObject* BaseObjectSelectReportFunctionPaneController::selectedObjectOfList() const
{
    SharedSubView_SectionedObjectList* list = objectList();
    SectionedFetchController* controller = list ? list->sectionedFetchController() : nullptr;
    return controller ? controller->selectedObject().get() : nullptr;
}

// ---------------------------------------------------------------- the report view's texts

QString BaseObjectSelectReportFunctionPaneController::errorStringForReportView(ReportView*)
{
    if (!searchField_ || searchField_->stringValue().isEmpty()) return QString();
    return Platform::localizedString(noObjectForSearchFoundKey(), StringsTable);
}

bool BaseObjectSelectReportFunctionPaneController::searchFindsNobody() const
{
    // A field holding only blanks counts as no search.
    if (!searchField_ || searchField_->stringValue().trimmed().isEmpty()) return false;
    SharedSubView_SectionedObjectList* list = objectList();
    SectionedFetchController* controller = list ? list->sectionedFetchController() : nullptr;
    // The predicate is checked as well as the count: a list that is empty without a search has
    // nothing to do with the search text, and its report must not be replaced by the "nothing
    // found" badge.
    return controller && !controller->searchPredicate().isNull() && controller->numberOfObjects() == 0;
}

void BaseObjectSelectReportFunctionPaneController::adjustGeneratedReport(ReportElementList& elements, Platform::Error& error)
{
    // Remembers what this report shows, so that searchDidChange() can tell whether a later search
    // makes a difference.
    showsNothingFound_ = searchFindsNobody();
    if (!showsNothingFound_) return;
    elements.clear();
    error = Platform::Error(ErrorDomain, NoObjectForSearchFoundErrorCode, errorStringForReportView(reportView()));
}

void BaseObjectSelectReportFunctionPaneController::searchDidChange()
{
    // Going from 5 hits to 2 leaves both sides false and the report stands. Going from 2 to 0
    // makes them differ and rebuilds with the badge, and a further search with 0 hits does nothing
    // again.
    if (searchFindsNobody() != showsNothingFound_) startRebuild();
}

// ---------------------------------------------------------------- selection

void BaseObjectSelectReportFunctionPaneController::listDidSelectObject(Platform::ManagedObject* object)
{
    FunctionPaneDescription* description = functionPaneDescription();
    PathPaneContainerController* path = pathPaneContainerController();
    ReportView* view = reportView();
    // Replacing a shown report keeps the old one reachable by Back.
    if (!isCurrentlyUpdatingFunctionPaneDescription_ && object && view && !view->reportElementsToDisplay().isEmpty()
        && subjectOfDescription(description) && path && path->functionPaneDescriptionContainer())
        path->functionPaneDescriptionContainer()->takeHistorySnapshotOfCurrentFunctionPaneDescriptions();
    // objectToObserveForDisplayNameChange() reads the subject from the description. The observer
    // therefore comes off while the old object is still stored and goes back on after the new one
    // is, or it would be removed from the wrong object.
    if (path) path->removeObserverForDisplayNameForPane(this);
    // This overwrites the old subject, so the history snapshot has to be taken before it. A null
    // object stores an invalid value.
    if (description)
        description->setLocalFunctionPaneAttribute(subjectAttributeKey(), object ? Platform::toVariant(object) : QVariant());
    if (path) {
        path->addObserverForDisplayNameForPane(this);
        // Swapping the object changes none of the observed keys, so the title has to be refreshed
        // by hand.
        path->manualUpdateForDisplayNameChange();
    }
    // A position restored from the description wins over the top.
    if (view && view->getRectToScrollToVisibleAfterNextRelayout().isNull()) view->scrollToTopAfterNextRelayout();
    startRebuild();
    if (auto* controller = qobject_cast<MyDocumentController*>(Platform::DocumentController::sharedDocumentController()))
        controller->updateHandoffState();
}

// ---------------------------------------------------------------- pane framework

bool BaseObjectSelectReportFunctionPaneController::canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
{
    // An update in place needs the same kind of pane and a live subject in the new description;
    // otherwise the answer is no.
    FunctionPaneDescription* own = functionPaneDescription();
    if (!description || !own || description->functionPaneName() != own->functionPaneName()) return false;
    return ObjectSelectPaneSupport::isLiveObject(subjectOfDescription(description));
}

void BaseObjectSelectReportFunctionPaneController::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    // Selecting the subject below can lead straight back into listDidSelectObject(). The flag
    // keeps that from taking a history snapshot, since here the change comes from a description
    // and not from the user.
    isCurrentlyUpdatingFunctionPaneDescription_ = true;
    BaseReportFunctionPaneController::updateWithFunctionPaneDescription(description);
    ReportView* view = reportView();
    // The stored position is set before the selection changes, because listDidSelectObject()
    // scrolls to the top when it finds no position waiting.
    const QVariant rect = description ? description->localFunctionPaneAttributes().value(LastVisibleRectAttribute) : QVariant();
    if (view && rect.isValid()) view->scrollRectToVisibleAfterNextRelayout(rect.toRectF());
    Platform::ManagedObject* subject = subjectOfDescription(description);
    if (view && subject && subject == selectedObjectOfList())
        view->adjustPageFormatAndRelayout(); // the same report: only its position comes back
    else
        selectObjectInList(subject);
    isCurrentlyUpdatingFunctionPaneDescription_ = false;
}

void BaseObjectSelectReportFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseReportFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    SharedSubView_SectionedObjectList* list = objectList();
    if (!list) return;
    // The field exists only after populateBottomButtonBar() has run with a bar; before that the
    // list would be given null.
    list->setExternalProvidedSearchField(searchField_.data());
    // The list fetches after announcing a new search, so the count is read
    // once the run loop comes round (and once for a burst of keystrokes).
    if (SectionedFetchController* controller = list->sectionedFetchController())
        controller->addObserver(this, QStringLiteral("searchPredicate"), 0, [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
            Platform::RunLoop::main().performAfterDelay(this, QStringLiteral("searchDidChange"), 0, [this] { searchDidChange(); });
        });
}

// Adds the large list button, the optional spacer and the search field before the base adds its
// own part. The base is called for a null bar too, while the button and field pointers then stay
// as they were.
void BaseObjectSelectReportFunctionPaneController::populateBottomButtonBar(ButtonBar* bar)
{
    if (bar) {
        largeListButton_ = newLargeListButton();
        if (largeListButton_) bar->addView(largeListButton_.data(), true, int(ButtonBarPositionRight));
        if (hasSpacerAfterLargeListButton()) bar->addSpacerWithWidth(16, int(ButtonBarPositionRight));
        searchField_ = ObjectSelectPaneSupport::addSearchFieldToBar(bar, 140);
    }
    BaseReportFunctionPaneController::populateBottomButtonBar(bar);
}

QVariant BaseObjectSelectReportFunctionPaneController::objectToObserveForDisplayNameChange() const
{
    Platform::ManagedObject* subject = subjectOfDescription(functionPaneDescription());
    return subject ? Platform::toVariant(subject) : QVariant();
}

void BaseObjectSelectReportFunctionPaneController::openLargeListWidgetFrom(QObject* sender)
{
    // Done before the checks, so an open widget closes even when no new one can be shown.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    if (!managedObjectContext()) return;
    BaseFloatingWidget* widget = newLargeListWidget();
    if (!widget) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A sender that is not a view, or is null, falls back to the bar's button. If that is gone
    // too, the widget is not shown and the release() below just gives up the reference held here.
    if (!anchor) anchor = largeListButton_.data();
    if (anchor) widget->showAttachedToView(anchor, ObjectSelectPaneSupport::largeListWidgetSize(this), Platform::RectEdge::MinY);
    // The widget keeps itself alive while shown.
    widget->release();
}
