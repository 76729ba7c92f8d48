#pragma once

#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"

#include <QPointer>

#include "Classes/SharedSubViews/EventSelectorView.h"

// The chart presenter with an event selector: the options nib's selector
// (outlet "eventSelectorView") is bound to "selection.enabledEventIdentifiers"
// of the presenter's bindings controller before the header and style views
// are appended, and unbound when the presenter goes.
class DiagramOptionsPresenterWithEventSelection : public DiagramOptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(EventSelectorView* eventSelectorView READ eventSelectorView WRITE setEventSelectorView)
public:
    static inline const QString EnabledEventIdentifiersBinding = QStringLiteral("enabledEventIdentifiers");

    DiagramOptionsPresenterWithEventSelection(BaseOptionsController* optionsController, const QString& nibName,
                                              QObject* parent = nullptr);
    ~DiagramOptionsPresenterWithEventSelection() override;

    void nibDidLoad() override;

    EventSelectorView* eventSelectorView() const { return eventSelectorView_.data(); }
    void setEventSelectorView(EventSelectorView* view) { eventSelectorView_ = view; }

private:
    QPointer<EventSelectorView> eventSelectorView_;
};
