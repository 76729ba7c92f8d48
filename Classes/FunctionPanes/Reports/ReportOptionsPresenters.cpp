/*
 * Ties the special controls of the report options nibs to the options being edited. The nib sets
 * the views as outlets; nibDidLoad then binds them to key paths under "selection" of the
 * presenter's UIBindingsController, and the destructor undoes the bindings. The event, history and
 * analyzer bindings are made before OptionsPresenter::nibDidLoad, the person analysis makes its
 * own after it. The outlets are QPointers, so a view that is missing or already destroyed reads as
 * null and is passed over. The classes are registered by name, and the report panes look them up
 * that way.
 */
#include "Classes/FunctionPanes/Reports/ReportOptionsPresenters.h"

#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/SharedSubViews/EventSelectorView.h"
#include "OrvantaCore/Reports/PersonAnalysisReportGenerator.h"
#include "OrvantaCore/Reports/PlausibilityAnalyzer.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/ObjectController.h"

#include <QImage>

EventSelectionReportOptionsPresenter::EventSelectionReportOptionsPresenter(BaseOptionsController* optionsController,
                                                                           const QString& nibName, QObject* parent)
    : OptionsPresenter(optionsController, nibName, parent)
{
}

EventSelectionReportOptionsPresenter::~EventSelectionReportOptionsPresenter()
{
    if (EventSelectorView* selector = eventSelectorView_.data()) Platform::unbind(selector, EnabledEventIdentifiersBinding);
}

// Shared with PersonReportOptionsPresenter, which has a nibDidLoad of its own. Does nothing when
// the nib has no event selector or there is no controller.
void EventSelectionReportOptionsPresenter::bindEventSelector()
{
    EventSelectorView* selector = eventSelectorView_.data();
    Platform::ObjectController* controller = UIBindingsController();
    if (!selector || !controller) return;
    // Sent by hand, since the nib builder makes the selector with create and not through nib.make;
    // it comes before the binding brings values in.
    selector->awakeFromNib();
    Platform::bind(selector, EnabledEventIdentifiersBinding, controller, QStringLiteral("selection.enabledEventIdentifiers"));
}

void EventSelectionReportOptionsPresenter::nibDidLoad()
{
    bindEventSelector();
    OptionsPresenter::nibDidLoad();
}

PersonReportOptionsPresenter::PersonReportOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName,
                                                           QObject* parent)
    : EventSelectionReportOptionsPresenter(optionsController, nibName, parent)
{
}

PersonReportOptionsPresenter::~PersonReportOptionsPresenter()
{
    if (HistoryDatabaseCategorySelectorView* selector = historySelector_.data())
        Platform::unbind(selector, HistoryDatabaseCategorySelectorView::EnabledHistoryCategoriesBinding);
}

// Calls OptionsPresenter::nibDidLoad directly and leaves out the one of
// EventSelectionReportOptionsPresenter, which would run the base step before the history
// categories are bound. A step added to that method has to be added here too.
void PersonReportOptionsPresenter::nibDidLoad()
{
    bindEventSelector();
    if (HistoryDatabaseCategorySelectorView* selector = historySelector_.data(); selector && UIBindingsController())
        Platform::bind(selector, HistoryDatabaseCategorySelectorView::EnabledHistoryCategoriesBinding, UIBindingsController(),
                       QStringLiteral("selection.enabledHistoryCategories"));
    OptionsPresenter::nibDidLoad();
}

PlausibilityReportOptionsPresenter::PlausibilityReportOptionsPresenter(BaseOptionsController* optionsController,
                                                                       const QString& nibName, QObject* parent)
    : OptionsPresenter(optionsController, nibName, parent)
{
}

PlausibilityReportOptionsPresenter::~PlausibilityReportOptionsPresenter()
{
    if (CheckBoxSelectionView* list = analyzerClassCheckBoxView_.data()) list->unbind(CheckedIdentifiersBinding);
}

// The class name is the row's identifier and is what enabledAnalyzerClassNames is matched against,
// while the display name is the row's text. Rows are added without clearing the list first, so
// call this once per list.
void PlausibilityReportOptionsPresenter::buildAvailableAnalyzerClasses()
{
    CheckBoxSelectionView* list = analyzerClassCheckBoxView_.data();
    if (!list) return;
    for (const PlausibilityAnalyzer* analyzer : PlausibilityAnalyzer::allAnalyzerClasses())
        list->addRowWithIdentifier(analyzer->className(), analyzer->displayName(), QImage(), true);
    list->finishedAdding();
}

void PlausibilityReportOptionsPresenter::nibDidLoad()
{
    // Every check listed first: the binding then ticks those the option names.
    buildAvailableAnalyzerClasses();
    if (CheckBoxSelectionView* list = analyzerClassCheckBoxView_.data(); list && UIBindingsController())
        list->bind(CheckedIdentifiersBinding, static_cast<QObject*>(UIBindingsController()),
                   QStringLiteral("selection.enabledAnalyzerClassNames"));
    OptionsPresenter::nibDidLoad();
}

KinshipAnalyzerReportOptionsPresenter::KinshipAnalyzerReportOptionsPresenter(BaseOptionsController* optionsController,
                                                                             const QString& nibName, QObject* parent)
    : OptionsPresenter(optionsController, nibName, parent)
{
}

// The diagram binds its controls through this presenter's controller, so teardown is called here,
// while the OptionsPresenter part still exists.
KinshipAnalyzerReportOptionsPresenter::~KinshipAnalyzerReportOptionsPresenter()
{
    if (KinshipAnalyzerReportPanePathOptionsView* view = generationsOptionsView_.data()) view->teardown();
}

PersonAnalysisOptionsPresenter::PersonAnalysisOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName,
                                                               QObject* parent)
    : OptionsPresenter(optionsController, nibName, parent)
{
}

PersonAnalysisOptionsPresenter::~PersonAnalysisOptionsPresenter()
{
    // The callback holds a bare this, so it must be gone before the presenter is. observation_ is
    // 0 until nibDidLoad has registered it, and observed_ turns null if the controller went first.
    if (observed_ && observation_) observed_->removeObserver(observation_);
    if (Platform::PopUpButton* popup = dataModePopup_.data()) Platform::unbind(popup, Platform::SelectedTagBinding);
}

void PersonAnalysisOptionsPresenter::nibDidLoad()
{
    // The controller holds the options first, so the binding shows the mode.
    OptionsPresenter::nibDidLoad();
    Platform::PopUpButton* popup = dataModePopup_.data();
    Platform::ObjectController* controller = UIBindingsController();
    if (!popup || !controller) return;
    auto* menu = new Platform::Menu(QString(), popup);
    // A null entry stands for a separator. The tag is the mode and not the position: entries 3,
    // null, 5 would give an item tagged 3, a separator and an item tagged 5.
    for (const QVariant& entry : PersonAnalysisReportGenerator::allDataModes()) {
        if (entry.isNull()) {
            menu->addItem(Platform::MenuItem::separatorItem());
            continue;
        }
        const int mode = entry.toInt();
        Platform::MenuItem* item = menu->addItemWithTitle(PersonAnalysisReportGenerator::titleOfDataMode(mode));
        item->setTag(mode);
    }
    popup->setMenu(menu);
    // Bound after the menu is set, so the item for the current mode exists when the tag arrives.
    Platform::bind(popup, Platform::SelectedTagBinding, controller, QStringLiteral("selection.dataMode"));
    observed_ = controller;
    // The initial option calls back at once, which sets the check boxes for the mode already
    // chosen. That call reads the pop-up, so the binding has to be made before it.
    observation_ = controller->addObserver(this, QStringLiteral("selection.dataMode"), Platform::KeyValueObservingOptionInitial,
                                           [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                               dataModeDidChange();
                                           });
}

// Takes the mode from the pop-up's tag rather than from the change, and asks the generator about
// each box separately. A box the nib did not supply is skipped.
void PersonAnalysisOptionsPresenter::dataModeDidChange()
{
    // What the pop-up shows is the mode; the boxes keep their values.
    const Platform::PopUpButton* popup = dataModePopup_.data();
    if (!popup) return;
    const int mode = int(popup->selectedTag());
    if (Platform::Button* counts = onlyShowCountsCheckbox_.data())
        counts->setEnabled(PersonAnalysisReportGenerator::canOnlyShowCountOfObjectsForDataMode(mode));
    if (Platform::Button* privacy = hidePrivateInfoCheckbox_.data())
        privacy->setEnabled(PersonAnalysisReportGenerator::canHidePrivateInfoForDataMode(mode));
}

void registerReportOptionsPresenters()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    const QString base = QStringLiteral("OptionsPresenter");
    const QString events = QStringLiteral("EventSelectionReportOptionsPresenter");
    // This class is registered first below, so its presence stands for the whole set. A new
    // presenter class goes after this check, and after the class it names as its parent.
    if (registry.classNamed(events)) return;
    registry.registerClass<OptionsPresenterClassOf<EventSelectionReportOptionsPresenter>>(events, base);
    registry.registerClass<OptionsPresenterClassOf<AnniversaryReportOptionsPresenter>>(QStringLiteral("AnniversaryReportOptionsPresenter"), events);
    registry.registerClass<OptionsPresenterClassOf<EventsReportOptionsPresenter>>(QStringLiteral("EventsReportOptionsPresenter"), events);
    registry.registerClass<OptionsPresenterClassOf<FamilyGroupReportOptionsPresenter>>(QStringLiteral("FamilyGroupReportOptionsPresenter"), events);
    registry.registerClass<OptionsPresenterClassOf<PlacesReportOptionsPresenter>>(QStringLiteral("PlacesReportOptionsPresenter"), events);
    registry.registerClass<OptionsPresenterClassOf<PersonReportOptionsPresenter>>(QStringLiteral("PersonReportOptionsPresenter"), events);
    registry.registerClass<OptionsPresenterClassOf<PlausibilityReportOptionsPresenter>>(QStringLiteral("PlausibilityReportOptionsPresenter"), base);
    registry.registerClass<OptionsPresenterClassOf<PersonAnalysisOptionsPresenter>>(QStringLiteral("PersonAnalysisOptionsPresenter"), base);
    registry.registerClass<OptionsPresenterClassOf<KinshipAnalyzerReportOptionsPresenter>>(
        QStringLiteral("KinshipAnalyzerReportOptionsPresenter"), base);
}

// Registers on demand, so callers need no setup. A registered class that is not an
// OptionsPresenterClass gives null as well, and ReportPane then falls back to its layout's
// presenter class.
const OptionsPresenterClass* reportOptionsPresenterClassNamed(const QString& name)
{
    registerReportOptionsPresenters();
    return dynamic_cast<const OptionsPresenterClass*>(Platform::ClassRegistry::shared().classNamed(name));
}
