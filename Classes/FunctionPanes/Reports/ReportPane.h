#pragma once

#include "Classes/FunctionPanes/Reports/BaseFamilySelectReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BaseFullsizeReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BasePersonSelectReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/ReportOptionsPresenters.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

#include <QImage>
#include <QString>

#include <type_traits>

// What the report panes answer alike, from the constants of each pane
// (Pane): PaneName (its class name and usage key), HandoffIdentifier,
// GeneratorName, NameKey with NameTable and NameBundle (empty: the main
// bundle's default table), IconName, OptionsNibName, OptionsPresenterName
// (empty: the plain presenter) and
// MaximumContinuousWidth (0: no cap). Layout is one of the three layouts: a
// person-select pane gives the generator its person (or, with
// Pane::PersonAsBaseObject, the person as its only base object), a
// family-select pane its family, a full-size pane nothing. A pane derives
// from ReportPane<itself, its layout> and adds only what it does differently.
template <class Pane, class Layout>
class ReportPane : public Layout {
public:
    using Layout::Layout;

    static constexpr bool IsPersonSelect = std::is_same_v<Layout, BasePersonSelectReportFunctionPaneController>;
    static constexpr bool IsFamilySelect = std::is_same_v<Layout, BaseFamilySelectReportFunctionPaneController>;

    static QString reportPaneName() { return Platform::localizedString(Pane::NameKey, Pane::NameTable, Pane::NameBundle); }
    // The name, and for a person or family report the description's person
    // or family after a blank.
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        if constexpr (IsPersonSelect || IsFamilySelect) return Layout::displayNameWithReportName(reportPaneName(), description);
        else return reportPaneName();
    }
    static QImage displayIconWithDescription(FunctionPaneDescription*) { return Platform::Images::imageNamed(Pane::IconName); }
    static QString handoffFunctionPaneIdentifier() { return Pane::HandoffIdentifier; }

    const ReportGeneratorClass* reportGeneratorClass() const override
    {
        return BaseReportGenerator::generatorClassNamed(Pane::GeneratorName);
    }
    QString optionsNibName() const override { return Pane::OptionsNibName; }
    // The pane's presenter; the plain one for a pane that names none (or one
    // not registered).
    const OptionsPresenterClass* optionsPresenterClass() const override
    {
        if (!Pane::OptionsPresenterName.isEmpty())
            if (const OptionsPresenterClass* presenter = reportOptionsPresenterClassNamed(Pane::OptionsPresenterName)) return presenter;
        return Layout::optionsPresenterClass();
    }
    int maximumReportViewPageWidthForContinousPage() const override { return Pane::MaximumContinuousWidth; }

    BaseReportGenerator* configuredReportGenerator() override
    {
        BaseReportGenerator* generator = Layout::configuredReportGenerator();
        if (!generator) return generator;
        if constexpr (IsPersonSelect) {
            Person* person = this->selectedPerson();
            if constexpr (Pane::PersonAsBaseObject) {
                if (person) generator->setBaseObjects({Platform::ObjectRef(person)});
                else generator->setBaseObjects({});
            } else {
                generator->setPerson(person);
            }
        } else if constexpr (IsFamilySelect) {
            generator->setFamily(this->selectedFamily());
        }
        return generator;
    }

    void pathPaneContainerControllerDidFinishAddingPane() override
    {
        Layout::pathPaneContainerControllerDidFinishAddingPane();
        VelmoraStats::sharedStats()->incrementCounterForStatsKey(Pane::PaneName);
    }
};

// The defaults of the constants most panes share.
struct ReportPaneDefaults {
    static inline const QString NameTable = QString();
    static inline const QString NameBundle = QString();
    static inline const QString OptionsPresenterName = QString();
    static constexpr int MaximumContinuousWidth = 0;
    static constexpr bool PersonAsBaseObject = false;
};
