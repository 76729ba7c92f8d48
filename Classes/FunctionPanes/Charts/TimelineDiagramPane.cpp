/*
 * Puts a timeline chart view into a full-size diagram pane and keeps the two linked while both
 * live. The constructor swaps the view the base built for a TimelineDiagramView, and from then on
 * view_ is what diagramView() hands out. The pane names the generator and gives it the managed
 * object context. Scroll notices come back through the delegate link and may close an open history
 * list.
 */
#include "Classes/FunctionPanes/Charts/TimelineDiagramPane.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/FunctionPanes/Charts/TimelineDiagramView.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/View.h"

TimelineDiagramPane::TimelineDiagramPane(FunctionPaneDescription* description, QObject* parent)
    : BaseFullsizeDiagramFunctionPaneController(description, parent)
{
    // The base made its content while this class was not yet constructed, so
    // with a plain chart view: put the timeline's own view in its place.
    DiagramView* plain = BaseFullsizeDiagramFunctionPaneController::diagramView();
    Platform::View* content = contentView();
    // A virtual call in a constructor stops at the class being constructed, so this reaches
    // TimelineDiagramPane::newDiagramView and the static_cast holds. The frame is read here,
    // before the old view is deleted below.
    auto* view = static_cast<TimelineDiagramView*>(newDiagramView(plain ? plain->frame() : QRectF(0, 0, 400, 400)));
    view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    // The links are cleared before the delete, so the old view no longer points at this pane while
    // it is being destroyed.
    if (plain) {
        plain->setDelegate(nullptr);
        plain->setObjectsContainer(nullptr);
        plain->removeFromSuperview();
        delete plain;
    }
    if (content) content->addSubview(view);
    view->setDelegate(this);
    view->setObjectsContainer(objectsContainer());
    view->setTimelineDiagramPane(this);
    // Until this line diagramView() of this class returns null, so the plain view could only be
    // fetched through the base's qualified version.
    view_ = view;
}

TimelineDiagramPane::~TimelineDiagramPane()
{
    // view_ is a QPointer and reads null if the view was destroyed first. The delegate is cleared
    // only while it is still this pane; one set by somebody else stays.
    if (TimelineDiagramView* view = view_.data()) {
        if (view->delegate() == this) view->setDelegate(nullptr);
        view->setTimelineDiagramPane(nullptr);
        view->setObjectsContainer(nullptr);
    }
}

QString TimelineDiagramPane::displayNameWithDescription(FunctionPaneDescription*)
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_TimelineDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QImage TimelineDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("TimelineDiagramMaskIcon"));
}

DiagramView* TimelineDiagramPane::diagramView() const
{
    return view_.data();
}

DiagramView* TimelineDiagramPane::newDiagramView(const QRectF& frame) const
{
    return new TimelineDiagramView(frame);
}

const DiagramGeneratorClass* TimelineDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

BaseDiagramGenerator* TimelineDiagramPane::configuredDiagramGenerator()
{
    BaseDiagramGenerator* generator = BaseFullsizeDiagramFunctionPaneController::configuredDiagramGenerator();
    // The context is set on each call, so the generator follows the pane's present one. A null
    // generator goes back to the caller as it is.
    if (generator) generator->setManagedObjectContext(managedObjectContext());
    return generator;
}

void TimelineDiagramPane::diagramViewDidScroll(DiagramView* view)
{
    Q_UNUSED(view);
    // Only a history list goes (this view's or any other); another widget on top stays.
    BaseFloatingWidget* topmost = BaseFloatingWidget::currentTopmostWidget();
    if (!topmost) return;
    const bool ownList = view_ && topmost == view_->historyEventsWidget();
    // inherits() compares meta-object class names, so the list's class need not be known here, and
    // its subclasses match too.
    if (ownList || topmost->inherits(TimelineDiagramView::HistoryEventsWidgetClassName.toLatin1().constData()))
        BaseFloatingWidget::closeCurrentTopmostWidget();
}

void TimelineDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFullsizeDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}
