/*
 * Hooks the chart's event selector up to the presenter's bindings controller while the options nib
 * loads, and takes the binding down in the destructor.
 */
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenterWithEventSelection.h"

#include "Classes/SharedSubViews/EventSelectorView.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/ObjectController.h"

DiagramOptionsPresenterWithEventSelection::DiagramOptionsPresenterWithEventSelection(BaseOptionsController* optionsController,
                                                                                     const QString& nibName, QObject* parent)
    : DiagramOptionsPresenter(optionsController, nibName, parent)
{
}

DiagramOptionsPresenterWithEventSelection::~DiagramOptionsPresenterWithEventSelection()
{
    // The guarded pointer is null once the selector has been destroyed, so unbinding touches only
    // a selector that still exists.
    if (EventSelectorView* selector = eventSelectorView_.data()) Platform::unbind(selector, EnabledEventIdentifiersBinding);
}

void DiagramOptionsPresenterWithEventSelection::nibDidLoad()
{
    EventSelectorView* selector = eventSelectorView_.data();
    Platform::ObjectController* controller = UIBindingsController();
    // An options nib without a selector or controller merely skips the binding; the base class
    // still loads the rest.
    if (selector && controller) {
        // The bindings controller gets its content with the bindings; the
        // selector then shows the chart's events.
        selector->awakeFromNib();
        Platform::bind(selector, EnabledEventIdentifiersBinding, controller, QStringLiteral("selection.enabledEventIdentifiers"));
    }
    // Comes last, as the base class ends by enabling the bindings, which should find the selector
    // bound.
    DiagramOptionsPresenter::nibDidLoad();
}

#include "moc_DiagramOptionsPresenterWithEventSelection.cpp"
