/*
 * Binds the reports of the category to their generators, icons, option nibs and display names at
 * compile time; the classes hold constants and, in one case, a preferences name. Each class passes
 * itself to the ReportPane template as the first argument, so the template can read the constants
 * from the concrete class without virtual calls. The second argument picks the layout base: person
 * select, family select or full size. A constant declared in a pane hides one of the same name
 * inherited from either base. The strings name things found at run time, so a misspelling still
 * compiles.
 */
#pragma once

#include "Classes/FunctionPanes/Reports/ReportPane.h"

// The report panes of the sidebar's Reports category, each a report
// generator of the framework in one of the three layouts (ReportPane.h);
// the narrative pane, which also reads its report aloud, is in
// NarrativeReportPane.h. Names are looked up in the table given (the
// framework's "OrvantaCore" bundle for the framework's report tables).

class PersonReportPane : public ReportPane<PersonReportPane, BasePersonSelectReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    // An inline static member has one definition however many files include the header.
    // QStringLiteral lays out the characters at compile time, but the QString itself is set up
    // during static initialisation, so static initialisers in other files should not read it.
    static inline const QString PaneName = QStringLiteral("PersonReportPane");
    // Kept apart from PaneName although the two are equal here: AnniversaryReportPane and
    // PersonAnalysisReportPane give different strings for them, so neither can stand in for the
    // other.
    static inline const QString HandoffIdentifier = QStringLiteral("PersonReportPane");
    static inline const QString GeneratorName = QStringLiteral("PersonReportGenerator");
    // Neither a NameTable nor a NameBundle is declared here, so a lookup of this key has only what
    // the bases supply for them. Moving the key to another table means declaring NameTable as
    // well.
    static inline const QString NameKey = QStringLiteral("_PersonReportPaneName");
    static inline const QString IconName = QStringLiteral("PersonReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("PersonReportOptionsPresenter.nib");
    static inline const QString OptionsPresenterName = QStringLiteral("PersonReportOptionsPresenter");

    using ReportPane::ReportPane;
};

// The one pane here on the family select base. ReportPane has to stay first in the list of bases,
// because moc takes the first base to be the one derived from QObject.
class FamilyGroupReportPane : public ReportPane<FamilyGroupReportPane, BaseFamilySelectReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("FamilyGroupReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("FamilyGroupReportPane");
    static inline const QString GeneratorName = QStringLiteral("FamilyGroupReportGenerator");
    static inline const QString NameKey = QStringLiteral("_FamilyGroupReportPaneName");
    static inline const QString IconName = QStringLiteral("FamilyGroupReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("FamilyGroupReportOptionsPresenter.nib");
    static inline const QString OptionsPresenterName = QStringLiteral("FamilyGroupReportOptionsPresenter");

    using ReportPane::ReportPane;
};

// Q_OBJECT is repeated in each concrete pane because moc does not support it in a class template.
// Without it the pane would answer with the meta-object, and so the class name, of its nearest
// base that has one.
class KinshipAnalyzerReportPane : public ReportPane<KinshipAnalyzerReportPane, BasePersonSelectReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("KinshipAnalyzerReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("KinshipAnalyzerReportPane");
    static inline const QString GeneratorName = QStringLiteral("KinshipAnalyzerReportGenerator");
    static inline const QString NameKey = QStringLiteral("_KinshipAnalyzerReportPaneName");
    // Spelt with an s, where the pane, the generator, the key and the nib have a z. The string has
    // to match the name of the table, so it cannot be brought into line here alone.
    static inline const QString NameTable = QStringLiteral("KinshipAnalyserReportPane");
    // Shorter than the pane's name: the icon is called Kinship, not KinshipAnalyzer, so it cannot
    // be formed from PaneName.
    static inline const QString IconName = QStringLiteral("KinshipReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("KinshipAnalyzerReportOptionsPresenter.nib");
    static inline const QString OptionsPresenterName = QStringLiteral("KinshipAnalyzerReportOptionsPresenter");

    using ReportPane::ReportPane;
};

// The using line at the end of the class takes over the base's constructors. ReportPane can stand
// there without template arguments because inside the class it means the very instance the pane
// derives from.
class PlacesReportPane : public ReportPane<PlacesReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("PlacesReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("PlacesReportPane");
    static inline const QString GeneratorName = QStringLiteral("PlacesReportGenerator");
    static inline const QString NameKey = QStringLiteral("_PlacesReportGeneratorTitle");
    static inline const QString NameTable = QStringLiteral("CorePlacesReport");
    // Key, table and bundle work as a set. If the bundle were left out, the table would be sought
    // in whatever bundle the bases name instead of in the framework's.
    static inline const QString NameBundle = QStringLiteral("OrvantaCore");
    static inline const QString IconName = QStringLiteral("PlacesReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("PlacesReportOptionsPresenter.nib");
    static inline const QString OptionsPresenterName = QStringLiteral("PlacesReportOptionsPresenter");

    using ReportPane::ReportPane;
};

class EventsReportPane : public ReportPane<EventsReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EventsReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("EventsReportPane");
    static inline const QString GeneratorName = QStringLiteral("EventsReportGenerator");
    // Ends in Title where the key of PlacesReportPane ends in GeneratorTitle. The keys follow
    // their own tables and have no common pattern, so they are spelt out for each pane.
    static inline const QString NameKey = QStringLiteral("_EventsReportTitle");
    static inline const QString NameTable = QStringLiteral("CoreEventsReport");
    static inline const QString NameBundle = QStringLiteral("OrvantaCore");
    static inline const QString IconName = QStringLiteral("EventsReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("EventsReportOptionsPresenter.nib");
    static inline const QString OptionsPresenterName = QStringLiteral("EventsReportOptionsPresenter");
    // An upper limit for the page when the report runs on as one continuous page.
    // ReportViewGeometry::continuousPageWidth applies such a cap with the margins included: with
    // 1000 available and a cap of 800 the page takes 800, while with 700 available the cap does
    // nothing.
    static constexpr int MaximumContinuousWidth = 800;

    using ReportPane::ReportPane;
};

// Has the same width cap as EventsReportPane but names neither a table nor a bundle: where the
// name comes from and how wide the page may grow are separate choices.
class PlausibilityReportPane : public ReportPane<PlausibilityReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("PlausibilityReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("PlausibilityReportPane");
    static inline const QString GeneratorName = QStringLiteral("PlausibilityReportGenerator");
    static inline const QString NameKey = QStringLiteral("_PlausibilityReportPaneName");
    static inline const QString IconName = QStringLiteral("PlausibilityReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("PlausibilityReportOptionsPresenter.nib");
    static inline const QString OptionsPresenterName = QStringLiteral("PlausibilityReportOptionsPresenter");
    static constexpr int MaximumContinuousWidth = 800;

    using ReportPane::ReportPane;
};

class DistinctivePersonReportPane : public ReportPane<DistinctivePersonReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("DistinctivePersonReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("DistinctivePersonReportPane");
    static inline const QString GeneratorName = QStringLiteral("DistinctivePersonReportGenerator");
    static inline const QString NameKey = QStringLiteral("_DistinctivePersonReportTitle");
    // Plural, as is the options nib below, while the pane, the generator and the key use the
    // singular. Each string follows the resource it names, not the class.
    static inline const QString NameTable = QStringLiteral("CoreDistinctivePersonsReport");
    static inline const QString NameBundle = QStringLiteral("OrvantaCore");
    static inline const QString IconName = QStringLiteral("DistinctiveReportMaskIcon");
    // No OptionsPresenterName follows, so code that reads that constant through this class gets
    // the inherited one. The panes from PersonListReportPane on do the same.
    static inline const QString OptionsNibName = QStringLiteral("DistinctivePersonsReportOptionsPresenter.nib");
    static constexpr int MaximumContinuousWidth = 800;

    using ReportPane::ReportPane;
};

class AnniversaryReportPane : public ReportPane<AnniversaryReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("AnniversaryReportPane");
    // This is the generator's name and not the pane's. Handoff matches an activity by its string,
    // so both ends must use the same one; after a change here, activities begun under the present
    // string would no longer match.
    static inline const QString HandoffIdentifier = QStringLiteral("AnniversaryReportGenerator");
    static inline const QString GeneratorName = QStringLiteral("AnniversaryReportGenerator");
    static inline const QString NameKey = QStringLiteral("_AnniversaryReportGeneratorTitle");
    static inline const QString NameTable = QStringLiteral("CoreAnniversaryReport");
    static inline const QString NameBundle = QStringLiteral("OrvantaCore");
    static inline const QString IconName = QStringLiteral("AnniversaryReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("AnniversaryReportOptionsPresenter.nib");
    static inline const QString OptionsPresenterName = QStringLiteral("AnniversaryReportOptionsPresenter");
    static constexpr int MaximumContinuousWidth = 800;

    using ReportPane::ReportPane;
};

// Built on the full size base in spite of its name; PersonReportPane, by contrast, uses the person
// select one. The base decides the layout, so changing it changes the controls around the report
// and not just its width.
class PersonAnalysisReportPane : public ReportPane<PersonAnalysisReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("PersonAnalysisReportPane");
    // The generator's name again, as in AnniversaryReportPane, and bound by the same need to stay
    // as it is.
    static inline const QString HandoffIdentifier = QStringLiteral("PersonAnalysisReportGenerator");
    static inline const QString GeneratorName = QStringLiteral("PersonAnalysisReportGenerator");
    static inline const QString NameKey = QStringLiteral("_PersonAnalysisReportGeneratorTitle");
    static inline const QString NameTable = QStringLiteral("CorePersonAnalysisReport");
    static inline const QString NameBundle = QStringLiteral("OrvantaCore");
    static inline const QString IconName = QStringLiteral("PersonAnalysisReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("PersonAnalysisReportOptionsPresenter.nib");
    // Lacks the word Report that the nib's name has. Elsewhere in these panes a presenter's name
    // is the nib's name without its extension, so a rule built on that would fail here.
    static inline const QString OptionsPresenterName = QStringLiteral("PersonAnalysisOptionsPresenter");
    static constexpr int MaximumContinuousWidth = 800;

    using ReportPane::ReportPane;
};

// Settings are kept under a name other than PaneName, so values stored under the plain pane name
// are not picked up. The static function at the end hides an inherited one of that name, and is
// chosen only when the call goes through this class and not through a base.
class PersonListReportPane : public ReportPane<PersonListReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("PersonListReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("PersonListReportPane");
    static inline const QString GeneratorName = QStringLiteral("PersonListReportGenerator");
    static inline const QString NameKey = QStringLiteral("_PersonListReportPaneName");
    static inline const QString IconName = QStringLiteral("PersonListReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("PersonListReportOptionsPresenter.nib");
    // Its settings moved to a name of their own when their keys changed.
    static QString nameForSavingPreferences() { return QStringLiteral("PersonListReportPaneV2"); }

    using ReportPane::ReportPane;
};

// Declares neither table, bundle, presenter nor width cap. Code that needs one of these for this
// pane reads the inherited value, so a change to the shared defaults reaches this pane too.
class MarriageListReportPane : public ReportPane<MarriageListReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("MarriageListReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("MarriageListReportPane");
    static inline const QString GeneratorName = QStringLiteral("MarriageListReportGenerator");
    static inline const QString NameKey = QStringLiteral("_MarriageListReportPaneName");
    static inline const QString IconName = QStringLiteral("MarriageListReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("MarriageListReportOptionsPresenter.nib");

    using ReportPane::ReportPane;
};

class MapReportPane : public ReportPane<MapReportPane, BasePersonSelectReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("MapReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("MapReportPane");
    static inline const QString GeneratorName = QStringLiteral("MapReportGenerator");
    static inline const QString NameKey = QStringLiteral("_MapReportPaneName");
    static inline const QString IconName = QStringLiteral("MapReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("MapReportOptionsPresenter.nib");
    // The one pane here that sets this. Being constexpr, it can be tested while the template is
    // compiled for this pane, and it cannot vary between two instances or change at run time.
    static constexpr bool PersonAsBaseObject = true;

    using ReportPane::ReportPane;
};

class ToDoReportPane : public ReportPane<ToDoReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("ToDoReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("ToDoReportPane");
    static inline const QString GeneratorName = QStringLiteral("ToDoReportGenerator");
    static inline const QString NameKey = QStringLiteral("_ToDoReportPaneName");
    static inline const QString IconName = QStringLiteral("ToDoReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("ToDoReportOptionsPresenter.nib");

    using ReportPane::ReportPane;
};

class SourcesReportPane : public ReportPane<SourcesReportPane, BaseFullsizeReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("SourcesReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("SourcesReportPane");
    static inline const QString GeneratorName = QStringLiteral("SourcesReportGenerator");
    // Name taken from the framework, but no width cap and no presenter name: the smallest set for
    // such a pane on the full size base is the common six strings plus table and bundle.
    static inline const QString NameKey = QStringLiteral("_SourcesReportGeneratorTitle");
    static inline const QString NameTable = QStringLiteral("CoreSourcesReport");
    static inline const QString NameBundle = QStringLiteral("OrvantaCore");
    static inline const QString IconName = QStringLiteral("SourcesReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("SourcesReportOptionsPresenter.nib");

    using ReportPane::ReportPane;
};

// Shows that a name from the framework's tables does not call for the full size base: this pane
// takes its name from there and still uses the person select layout.
class AhnentafelReportPane : public ReportPane<AhnentafelReportPane, BasePersonSelectReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("AhnentafelReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("AhnentafelReportPane");
    static inline const QString GeneratorName = QStringLiteral("AhnentafelReportGenerator");
    static inline const QString NameKey = QStringLiteral("_AhnentafelReportGeneratorTitle");
    static inline const QString NameTable = QStringLiteral("CoreAhnentafelReport");
    static inline const QString NameBundle = QStringLiteral("OrvantaCore");
    static inline const QString IconName = QStringLiteral("AhnentafelReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("AhnentafelReportOptionsPresenter.nib");

    using ReportPane::ReportPane;
};

// Declares just the six strings that every pane here has: pane name, handoff identifier,
// generator, name key, icon and nib. A new pane can start from this set and add a constant only
// where it departs from the defaults.
class DescendancyReportPane : public ReportPane<DescendancyReportPane, BasePersonSelectReportFunctionPaneController>, public ReportPaneDefaults {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("DescendancyReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("DescendancyReportPane");
    static inline const QString GeneratorName = QStringLiteral("DescendancyReportGenerator");
    static inline const QString NameKey = QStringLiteral("_DescendancyReportPaneName");
    static inline const QString IconName = QStringLiteral("DescendancyReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("DescendancyReportOptionsPresenter.nib");

    using ReportPane::ReportPane;
};
