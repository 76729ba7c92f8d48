#pragma once

#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/FunctionPanes/OptionsPresenter.h"
#include "Classes/FunctionPanes/Reports/KinshipAnalyzerReportPanePathOptionsView.h"
#include "Classes/FunctionPanes/Tools/HistoryDatabaseCategorySelectorView.h"
#include "Classes/SharedSubViews/EventSelectorView.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/PopUpButton.h"

#include <QPointer>

// The presenters of the report options whose controls plain bindings cannot
// express (the panes name them through optionsPresenterClass; book items use
// them too). Each makes its own bindings when the nib has loaded and undoes
// them when it goes.

// A report whose options choose event types: the nib's event selector
// (outlet "eventSelectorView") bound to "selection.enabledEventIdentifiers".
class EventSelectionReportOptionsPresenter : public OptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(EventSelectorView* eventSelectorView READ eventSelectorView WRITE setEventSelectorView)
public:
    static inline const QString EnabledEventIdentifiersBinding = QStringLiteral("enabledEventIdentifiers");

    EventSelectionReportOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent = nullptr);
    ~EventSelectionReportOptionsPresenter() override;
    void nibDidLoad() override;

    EventSelectorView* eventSelectorView() const { return eventSelectorView_.data(); }
    void setEventSelectorView(EventSelectorView* view) { eventSelectorView_ = view; }

protected:
    // The bindings of the event selector, made before the base enables the
    // controller's content.
    void bindEventSelector();

private:
    QPointer<EventSelectorView> eventSelectorView_;
};

class AnniversaryReportOptionsPresenter : public EventSelectionReportOptionsPresenter {
    Q_OBJECT
public:
    using EventSelectionReportOptionsPresenter::EventSelectionReportOptionsPresenter;
};

class EventsReportOptionsPresenter : public EventSelectionReportOptionsPresenter {
    Q_OBJECT
public:
    using EventSelectionReportOptionsPresenter::EventSelectionReportOptionsPresenter;
};

class FamilyGroupReportOptionsPresenter : public EventSelectionReportOptionsPresenter {
    Q_OBJECT
public:
    using EventSelectionReportOptionsPresenter::EventSelectionReportOptionsPresenter;
};

class PlacesReportOptionsPresenter : public EventSelectionReportOptionsPresenter {
    Q_OBJECT
public:
    using EventSelectionReportOptionsPresenter::EventSelectionReportOptionsPresenter;
};

// The person report also chooses the categories of historic events told
// during the life (outlet "historyDatabaseCategorySelectorView", bound to
// "selection.enabledHistoryCategories").
class PersonReportOptionsPresenter : public EventSelectionReportOptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(HistoryDatabaseCategorySelectorView* historyDatabaseCategorySelectorView READ historyDatabaseCategorySelectorView WRITE
                   setHistoryDatabaseCategorySelectorView)
public:
    PersonReportOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent = nullptr);
    ~PersonReportOptionsPresenter() override;
    void nibDidLoad() override;

    HistoryDatabaseCategorySelectorView* historyDatabaseCategorySelectorView() const { return historySelector_.data(); }
    void setHistoryDatabaseCategorySelectorView(HistoryDatabaseCategorySelectorView* view) { historySelector_ = view; }

private:
    QPointer<HistoryDatabaseCategorySelectorView> historySelector_;
};

// The plausibility checks as a list of check boxes (outlet
// "analyzerClassCheckBoxView"), every check of the catalogue listed before
// "checkedIdentifiers" is bound to "selection.enabledAnalyzerClassNames".
class PlausibilityReportOptionsPresenter : public OptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(CheckBoxSelectionView* analyzerClassCheckBoxView READ analyzerClassCheckBoxView WRITE setAnalyzerClassCheckBoxView)
public:
    static inline const QString CheckedIdentifiersBinding = QStringLiteral("checkedIdentifiers");

    PlausibilityReportOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent = nullptr);
    ~PlausibilityReportOptionsPresenter() override;
    void nibDidLoad() override;
    void buildAvailableAnalyzerClasses();

    CheckBoxSelectionView* analyzerClassCheckBoxView() const { return analyzerClassCheckBoxView_.data(); }
    void setAnalyzerClassCheckBoxView(CheckBoxSelectionView* view) { analyzerClassCheckBoxView_ = view; }

private:
    QPointer<CheckBoxSelectionView> analyzerClassCheckBoxView_;
};

// The kinship analyser's diagram of relatives (outlet
// "generationsOptionsView"), which binds its own controls; torn down when
// the presenter goes.
class KinshipAnalyzerReportOptionsPresenter : public OptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(KinshipAnalyzerReportPanePathOptionsView* generationsOptionsView READ generationsOptionsView WRITE setGenerationsOptionsView)
public:
    KinshipAnalyzerReportOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent = nullptr);
    ~KinshipAnalyzerReportOptionsPresenter() override;

    KinshipAnalyzerReportPanePathOptionsView* generationsOptionsView() const { return generationsOptionsView_.data(); }
    void setGenerationsOptionsView(KinshipAnalyzerReportPanePathOptionsView* view) { generationsOptionsView_ = view; }

private:
    QPointer<KinshipAnalyzerReportPanePathOptionsView> generationsOptionsView_;
};

// The person analysis: the data modes in a pop-up (outlet "dataModePopup",
// made from the generator's catalogue, separators included; its tag bound to
// "selection.dataMode"), and the count-only and hide-private check boxes
// (outlets "onlyShowCountsCheckbox", "hidePrivateInfoCheckbox") enabled as
// the chosen mode allows, from the first notification on.
class PersonAnalysisOptionsPresenter : public OptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(Platform::PopUpButton* dataModePopup READ dataModePopup WRITE setDataModePopup)
    Q_PROPERTY(Platform::Button* hidePrivateInfoCheckbox READ hidePrivateInfoCheckbox WRITE setHidePrivateInfoCheckbox)
    Q_PROPERTY(Platform::Button* onlyShowCountsCheckbox READ onlyShowCountsCheckbox WRITE setOnlyShowCountsCheckbox)
public:
    PersonAnalysisOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent = nullptr);
    ~PersonAnalysisOptionsPresenter() override;
    void nibDidLoad() override;

    Platform::PopUpButton* dataModePopup() const { return dataModePopup_.data(); }
    void setDataModePopup(Platform::PopUpButton* popup) { dataModePopup_ = popup; }
    Platform::Button* hidePrivateInfoCheckbox() const { return hidePrivateInfoCheckbox_.data(); }
    void setHidePrivateInfoCheckbox(Platform::Button* button) { hidePrivateInfoCheckbox_ = button; }
    Platform::Button* onlyShowCountsCheckbox() const { return onlyShowCountsCheckbox_.data(); }
    void setOnlyShowCountsCheckbox(Platform::Button* button) { onlyShowCountsCheckbox_ = button; }

private:
    void dataModeDidChange();

    QPointer<Platform::PopUpButton> dataModePopup_;
    QPointer<Platform::Button> hidePrivateInfoCheckbox_;
    QPointer<Platform::Button> onlyShowCountsCheckbox_;
    QPointer<Platform::ObjectController> observed_;
    quint64 observation_ = 0;
};

// Registers the presenter classes by name (idempotent).
void registerReportOptionsPresenters();
// The registered presenter class of that name; null for an unknown one.
const OptionsPresenterClass* reportOptionsPresenterClassNamed(const QString& name);
