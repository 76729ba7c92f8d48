/*
 * Turns one table of report options into nibs that can be loaded by name. registerNibs walks the
 * table and gives Platform::Nib a callback per name, which runs build with a NibContext and a copy
 * of the entry. build makes the option rows first, since their view is the parent of the selector,
 * list or diagram that goes below them. It then hands those views to the owner's properties of the
 * same names, where the presenters in ReportOptionsPresenters fill and bind them.
 */
#include "Classes/FunctionPanes/Reports/ReportOptionsNibs.h"

#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/FunctionPanes/OptionsNibRows.h"
#include "Classes/FunctionPanes/Reports/KinshipAnalyzerReportPanePathOptionsView.h"
#include "Classes/FunctionPanes/Tools/HistoryDatabaseCategorySelectorView.h"
#include "Classes/SharedSubViews/EventSelectorView.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QList>

namespace ReportOptionsNibsFile {

using OptionsNibRows::Kind;
using OptionsNibRows::Option;

// What a nib shows below its rows.
enum class Extra { None, EventSelector, EventAndHistorySelectors, AnalyzerList, KinshipDiagram, DataModes };

// One nib to register: its name, its rows and what goes below them. An entry may stop after the
// options, as extra then keeps its default None. MapReportOptionsPresenter does so with an empty
// list, which gives a nib without option rows.
struct OptionsNib {
    const char* name;
    QList<Option> options;
    Extra extra = Extra::None;
};

// The ranges are the generators' own (validatedOptionValue).
const QList<OptionsNib>& nibs()
{
    // Declared before the table because the table's initialisers copy it. The fields of an Option
    // go by position: key, kind, lowest and highest value, label, choice titles. For Kind::Choice
    // the highest value is the number of titles less one, as in the narrative report's
    // numberingSystem with three titles and the range 0 to 2, so a new title needs a higher bound
    // too.
    static const Option textual{"useTextualStyle", Kind::Bool, 0, 1, "_ReportOptions_TextualStyle", {}};
    // Built on the first call and kept from then on. The names must differ: registerNibs passes
    // over a name that is already registered, so a second entry under the same name would have no
    // effect.
    static const QList<OptionsNib> all{
        {"PersonReportOptionsPresenter", {textual}, Extra::EventAndHistorySelectors},
        {"FamilyGroupReportOptionsPresenter", {textual}, Extra::EventSelector},
        {"NarrativeReportOptionsPresenter",
         {{"numberingSystem", Kind::Choice, 0, 2, "_ReportOptions_Numbering",
           {"_ReportOptions_NumberingRegister", "_ReportOptions_NumberingNGSQ", "_ReportOptions_NumberingAhnentafel"}},
          {"numberOfGenerations", Kind::Integer, 1, 99, "_ReportOptions_Generations", {}},
          {"showIndex", Kind::Bool, 0, 1, "_ReportOptions_ShowIndex", {}}}},
        {"AhnentafelReportOptionsPresenter",
         {textual, {"numberOfGenerations", Kind::Integer, 1, 30, "_ReportOptions_Generations", {}}}},
        {"DescendancyReportOptionsPresenter",
         {{"numberOfGenerations", Kind::Integer, 1, 30, "_ReportOptions_Generations", {}},
          {"numberingSystem", Kind::Choice, 0, 3, "_ReportOptions_Numbering",
           {"_ReportOptions_NumberingGenerations", "_ReportOptions_NumberingDAboville", "_ReportOptions_NumberingHenry",
            "_ReportOptions_NumberingHenryModified"}},
          {"showPartners", Kind::Bool, 0, 1, "_ReportOptions_ShowPartners", {}}}},
        {"KinshipAnalyzerReportOptionsPresenter", {textual}, Extra::KinshipDiagram},
        {"MapReportOptionsPresenter", {}},
        {"PlacesReportOptionsPresenter",
         {textual, {"listEvents", Kind::Bool, 0, 1, "_ReportOptions_ListEvents", {}},
          {"includePlacesWithoutEvents", Kind::Bool, 0, 1, "_ReportOptions_PlacesWithoutEvents", {}}},
         Extra::EventSelector},
        {"EventsReportOptionsPresenter",
         {textual, {"fromYear", Kind::Integer, 0, 9999, "_ReportOptions_FromYear", {}},
          {"toYear", Kind::Integer, 0, 9999, "_ReportOptions_ToYear", {}},
          {"includeUndatedEvents", Kind::Bool, 0, 1, "_ReportOptions_UndatedEvents", {}},
          {"sortOrder", Kind::Choice, 0, 2, "_ReportOptions_Order",
           {"_ReportOptions_OrderOldestFirst", "_ReportOptions_OrderNewestFirst", "_ReportOptions_OrderByType"}}},
         Extra::EventSelector},
        {"PlausibilityReportOptionsPresenter",
         {textual, {"minimumParentAge", Kind::Integer, 6, 30, "_ReportOptions_MinimumParentAge", {}},
          {"maximumMotherAge", Kind::Integer, 30, 80, "_ReportOptions_MaximumMotherAge", {}},
          {"maximumFatherAge", Kind::Integer, 40, 120, "_ReportOptions_MaximumFatherAge", {}},
          {"minimumMarriageAge", Kind::Integer, 6, 30, "_ReportOptions_MinimumMarriageAge", {}},
          {"maximumAge", Kind::Integer, 80, 150, "_ReportOptions_MaximumAge", {}},
          {"maximumPartnerAgeGap", Kind::Integer, 5, 80, "_ReportOptions_MaximumPartnerAgeGap", {}}},
         Extra::AnalyzerList},
        {"DistinctivePersonsReportOptionsPresenter",
         {textual, {"entriesPerRecord", Kind::Integer, 1, 20, "_ReportOptions_EntriesPerRecord", {}}}},
        {"AnniversaryReportOptionsPresenter",
         {textual,
          {"period", Kind::Choice, 0, 2, "_ReportOptions_Period",
           {"_ReportOptions_PeriodNextDays", "_ReportOptions_PeriodThisMonth", "_ReportOptions_PeriodMonth"}},
          {"numberOfDays", Kind::Integer, 1, 366, "_ReportOptions_NumberOfDays", {}},
          {"month", Kind::Integer, 1, 12, "_ReportOptions_Month", {}},
          {"onlyLivingPersons", Kind::Bool, 0, 1, "_ReportOptions_OnlyLiving", {}}},
         Extra::EventSelector},
        {"PersonListReportOptionsPresenter",
         {textual,
          {"sortOrder", Kind::Choice, 0, 3, "_ReportOptions_Order",
           {"_ReportOptions_OrderLastName", "_ReportOptions_OrderFirstName", "_ReportOptions_OrderBirth", "_ReportOptions_OrderDeath"}},
          {"groupHeadings", Kind::Bool, 0, 1, "_ReportOptions_GroupHeadings", {}},
          {"showSex", Kind::Bool, 0, 1, "_ReportOptions_ShowSex", {}},
          {"showPlaces", Kind::Bool, 0, 1, "_ReportOptions_ShowPlaces", {}},
          {"showAge", Kind::Bool, 0, 1, "_ReportOptions_ShowAge", {}}}},
        {"MarriageListReportOptionsPresenter",
         {textual,
          {"sortOrder", Kind::Choice, 0, 2, "_ReportOptions_Order",
           {"_ReportOptions_OrderMan", "_ReportOptions_OrderWoman", "_ReportOptions_OrderMarriage"}},
          {"groupHeadings", Kind::Bool, 0, 1, "_ReportOptions_GroupHeadings", {}},
          {"showPlaces", Kind::Bool, 0, 1, "_ReportOptions_ShowPlaces", {}},
          {"showChildren", Kind::Bool, 0, 1, "_ReportOptions_ShowChildren", {}}}},
        {"ToDoReportOptionsPresenter",
         {textual, {"includeClosedToDos", Kind::Bool, 0, 1, "_ReportOptions_ClosedToDos", {}},
          {"showToDoNotes", Kind::Bool, 0, 1, "_ReportOptions_ToDoNotes", {}}}},
        // The data modes' pop-up comes from the generator's catalogue (its
        // presenter fills it); the rows are made here and given as outlets.
        {"PersonAnalysisReportOptionsPresenter",
         {textual, {"dataMode", Kind::PresenterChoice, 0, 0, "_ReportOptions_DataMode", {}},
          {"onlyShowCountOfObjects", Kind::Bool, 0, 1, "_ReportOptions_OnlyCounts", {}},
          {"hidePrivateInfo", Kind::Bool, 0, 1, "_ReportOptions_HidePrivate", {}}},
         Extra::DataModes},
        {"SourcesReportOptionsPresenter",
         {textual, {"showCitations", Kind::Bool, 0, 1, "_ReportOptions_ShowCitations", {}},
          {"showUncitedSources", Kind::Bool, 0, 1, "_ReportOptions_UncitedSources", {}}}},
    };
    return all;
}

constexpr int kWidth = 300;
// These heights are used twice, for the space kept free below the rows and for the frame of the
// view put there, so both follow when a value changes.
constexpr int kEventSelectorHeight = 220;
constexpr int kAnalyzerListHeight = 200;
constexpr int kHistorySelectorHeight = 180;
// The kinship diagram lays its seventeen boxes out once, from this size.
constexpr int kKinshipDiagramWidth = 960;
constexpr int kKinshipDiagramHeight = 250;

// Runs with a fresh NibContext, so a nib loaded twice gets two sets of views. The rows come first,
// because their view is the parent of the rest and its width sets that of the selectors and the
// analyzer list.
void build(Platform::NibContext& nib, const OptionsNib& description)
{
    // The space kept free below the rows: 220 + 180 = 400 for EventAndHistorySelectors, 250 for
    // the kinship diagram. None and DataModes fall through to 0, the latter because its controls
    // are ordinary rows. A new Extra with a view of its own needs a branch here as well as one
    // that makes the view.
    const int extraHeight = description.extra == Extra::EventSelector             ? kEventSelectorHeight
                            : description.extra == Extra::EventAndHistorySelectors ? kEventSelectorHeight + kHistorySelectorHeight
                            : description.extra == Extra::AnalyzerList             ? kAnalyzerListHeight
                            : description.extra == Extra::KinshipDiagram           ? kKinshipDiagramHeight
                                                                                   : 0;
    const bool kinship = description.extra == Extra::KinshipDiagram;
    const OptionsNibRows::Rows rows = OptionsNibRows::build(nib, description.options, QStringLiteral("BaseReportAndDiagramPanes"),
                                                            extraHeight, kinship ? kKinshipDiagramWidth : kWidth);
    // Frames of views count from the bottom: the list fills the lower part,
    // given to the presenter's outlet when it has one.
    // The rows may have widened the view for a long label.
    const qreal width = rows.view->frame().width();
    // Sets an outlet just when the owner has a Qt property of that name, inherited ones included,
    // so the same nib also loads for a presenter without it, or with no owner. A renamed property
    // is passed over without a message, and the view then stays unconnected.
    const auto connect = [&nib](const char* outlet, QObject* view) {
        if (nib.owner() && nib.owner()->metaObject()->indexOfProperty(outlet) >= 0)
            nib.connectOutlet(nib.owner(), QLatin1String(outlet), view);
    };
    if (description.extra == Extra::EventSelector || description.extra == Extra::EventAndHistorySelectors) {
        // The history categories at the bottom, the event types above them.
        const bool history = description.extra == Extra::EventAndHistorySelectors;
        // With history the selector spans y 180 to 400 and the categories 0 to 180; alone it spans
        // 0 to 220.
        EventSelectorView* selector =
            EventSelectorView::create(QRectF(0, history ? kHistorySelectorHeight : 0, width, kEventSelectorHeight), rows.view);
        selector->setAutoresizingMask(Platform::ViewMinYMargin);
        connect("eventSelectorView", static_cast<QObject*>(selector));
        if (history) {
            auto* categories = new HistoryDatabaseCategorySelectorView(QRectF(0, 0, width, kHistorySelectorHeight), rows.view);
            categories->setAutoresizingMask(Platform::ViewMinYMargin);
            connect("historyDatabaseCategorySelectorView", static_cast<QObject*>(categories));
        }
    } else if (description.extra == Extra::AnalyzerList) {
        // Gets no rows here; PlausibilityReportOptionsPresenter fills it from the analyzer
        // catalogue once the nib has loaded.
        auto* list = new CheckBoxSelectionView(QRectF(0, 0, width, kAnalyzerListHeight), rows.view);
        list->setAutoresizingMask(Platform::ViewMinYMargin);
        connect("analyzerClassCheckBoxView", static_cast<QObject*>(list));
    }
    // These outlets are controls of the rows, looked up by option key, and the two names can
    // differ: onlyShowCountOfObjects goes to onlyShowCountsCheckbox. A key renamed in the table
    // has to be renamed here too.
    if (description.extra == Extra::DataModes) {
        connect("dataModePopup", rows.controls.value(QStringLiteral("dataMode")));
        connect("onlyShowCountsCheckbox", rows.controls.value(QStringLiteral("onlyShowCountOfObjects")));
        connect("hidePrivateInfoCheckbox", rows.controls.value(QStringLiteral("hidePrivateInfo")));
    }
    if (kinship) {
        // Made by the nib, which sends it awakeFromNib: it lays itself out then.
        auto* diagram =
            nib.make<KinshipAnalyzerReportPanePathOptionsView>(QRectF(0, 0, kKinshipDiagramWidth, kKinshipDiagramHeight), rows.view);
        diagram->setAutoresizingMask(Platform::ViewMinYMargin);
        // The diagram binds its controls through the presenter's controller,
        // so it learns of the presenter before it lays itself out.
        if (nib.owner()) nib.connectOutlet(diagram, QStringLiteral("kinshipAnalyzerReportOptionsPresenter"), nib.owner());
        // The link back from the presenter to the diagram, which the presenter's destructor needs
        // to call teardown.
        connect("generationsOptionsView", static_cast<QObject*>(diagram));
    }
    OptionsNibRows::connectToOwner(nib, rows);
}

} // namespace ReportOptionsNibsFile

// Goes entry by entry, so a repeated call adds just what is not there yet, and a nib registered
// earlier under one of these names stays in place.
void ReportOptionsNibs::registerNibs()
{
    for (const ReportOptionsNibsFile::OptionsNib& description : ReportOptionsNibsFile::nibs()) {
        const QString name = QLatin1String(description.name);
        if (Platform::Nib::hasNib(name)) continue;
        // The callback outlives this loop, so it holds the entry by value. Copying is cheap, as
        // QList shares its data until one side is changed and the name is a pointer to a literal.
        const ReportOptionsNibsFile::OptionsNib copy = description;
        Platform::Nib::registerNib(name, [copy](Platform::NibContext& nib) { ReportOptionsNibsFile::build(nib, copy); });
    }
}
