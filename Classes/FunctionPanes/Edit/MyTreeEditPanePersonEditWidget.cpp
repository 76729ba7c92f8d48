/*
 * Ties the person editor to the FamilySearch login of the tree's document. The coordinator is
 * reached from the pane through its path container to the document, and a gap in that chain counts
 * as not logged in. The constructor settles once whether there is a status controller, while the
 * button depends on the login at the time the bottom buttons are built. The click handler
 * therefore checks the controller itself before it opens the status view.
 */
#include "Classes/FunctionPanes/Edit/MyTreeEditPanePersonEditWidget.h"

#include "Classes/Application/MyDocument.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/Services/FamilySearchPersonStatusController.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Fonts.h"

#include <QPushButton>

namespace MyTreeEditPanePersonEditWidgetFile {

FamilySearchCoordinator* coordinatorOf(MyTreeEditPane* pane)
{
    PathPaneContainerController* path = pane ? pane->pathPaneContainerController() : nullptr;
    auto* document = path ? qobject_cast<MyDocument*>(path->document()) : nullptr;
    return document ? document->familySearchCoordinator() : nullptr;
}

} // namespace MyTreeEditPanePersonEditWidgetFile

MyTreeEditPanePersonEditWidget::MyTreeEditPanePersonEditWidget(Person* person, PersonContextViewLocalPerson* element,
                                                               MyTreeEditPane* pane, QObject* parent)
    : PersonEditWidget(person, parent), pane_(pane), element_(element)
{
    // A login made later creates no controller for this widget, so code that uses
    // statusController_ has to allow for null.
    FamilySearchCoordinator* coordinator = MyTreeEditPanePersonEditWidgetFile::coordinatorOf(pane);
    if (!coordinator || !coordinator->isLoggedIn() || !element || !element->person()) return;
    statusController_ = std::make_unique<FamilySearchPersonStatusController>(element->person(), coordinator);
    // What the tree view matched and already fetched goes in as a strong match.
    QList<FamilySearchMatchPersonJobResult> matches;
    PersonContextView* view = element->personContextView();
    PersonContextViewFamilySearchInterface* familySearch = view ? view->familySearchInterface() : nullptr;
    // Only string candidates can be looked up as FamilySearch IDs. Of three candidates, one not a
    // string and one without a valid entry, a single match remains, with the score 10.
    for (const QVariant& candidate : element->possibleMatchingPersons()) {
        if (candidate.typeId() != QMetaType::QString || !familySearch) continue;
        const QVariant entry = familySearch->familySearchEntryForFamilySearchID(candidate.toString());
        if (entry.isValid()) matches.append(FamilySearchMatchPersonJobResult(entry, treeMatchScore));
    }
    if (!matches.isEmpty()) statusController_->setAdditionalMatchQueryResults(matches);
    // Starts last, so the check has the tree's matches from the beginning.
    statusController_->start();
}

MyTreeEditPanePersonEditWidget::~MyTreeEditPanePersonEditWidget()
{
    // Stopped here because the controller itself is destroyed only after this body has run.
    if (statusController_) statusController_->stop();
}

MyTreeEditPane* MyTreeEditPanePersonEditWidget::myTreeEditPane() const { return pane_.data(); }

// An object of another class clears the pane, since the cast then gives null.
void MyTreeEditPanePersonEditWidget::setMyTreeEditPane(QObject* pane) { pane_ = qobject_cast<MyTreeEditPane*>(pane); }

bool MyTreeEditPanePersonEditWidget::isLoggedInToFamilySearch() const
{
    FamilySearchCoordinator* coordinator = MyTreeEditPanePersonEditWidgetFile::coordinatorOf(pane_.data());
    return coordinator && coordinator->isLoggedIn();
}

void MyTreeEditPanePersonEditWidget::addBottomButtons()
{
    PersonEditWidget::addBottomButtons();
    if (!isLoggedInToFamilySearch()) return;
    Platform::View* view = makeBottomButton(
        Platform::localizedString(QStringLiteral("_MyTreeEditPanePersonEditWidget_FamilySearchButton"), MyTreeEditPane::StringsTable),
        this, QStringLiteral("openFamilySearchStatusWidget:"));
    // The font is set before sizeToFit, as the fitting size depends on it.
    if (auto* button = qobject_cast<FloatingWidgetBottomButton*>(view)) {
        button->button()->setFont(Platform::Fonts::systemFontOfSize(10));
        button->sizeToFit();
    }
    familySearchButton_ = view;
    addBottomButton(view);
}

void MyTreeEditPanePersonEditWidget::nibForTabViewsDidLoad() { PersonEditWidget::nibForTabViewsDidLoad(); }

void MyTreeEditPanePersonEditWidget::openFamilySearchStatusWidget(QObject* sender)
{
    const auto* widgetClass = Platform::ClassRegistry::shared().classNamed<FamilySearchPersonStatusViewWidgetClass>(
        QStringLiteral("FamilySearchPersonStatusViewWidget"));
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // Without the status view class, a controller or a view to attach to, the click does nothing.
    if (!widgetClass || !statusController_ || !anchor) return;
    BaseFloatingWidget* widget =
        widgetClass->createWithStatusController(statusController_.get(), pane_ ? pane_->paneWindow() : nullptr);
    if (!widget) return;
    widget->showAttachedToView(anchor, QSizeF(), Platform::RectEdge::MinY);
    // Gives up the creator's hold, as this object keeps no pointer to the status view.
    widget->release();
}

#include "moc_MyTreeEditPanePersonEditWidget.cpp"
