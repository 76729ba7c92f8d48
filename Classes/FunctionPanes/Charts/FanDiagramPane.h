/*
 * Gathers the names that tie the fan chart to its title, icon, generator and options; the class
 * hands itself to the base template as the argument.
 */
#pragma once

#include "Classes/FunctionPanes/Charts/PersonChartPane.h"

// The ancestors of the chosen person as a fan. Its generator is "FanDiagramGenerator".
class FanDiagramPane : public PersonChartPane<FanDiagramPane> {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("FanDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("FanDiagramGenerator");
    // displayNameOfChart() spells this key out again, so the two must change together.
    static inline const QString NameKey = QStringLiteral("_TopLevelList_FanDiagramPaneName");
    static inline const QString IconName = QStringLiteral("FanDiagramMaskIcon");
    static inline const QString& OptionsNibName = DiagramOptionsNibs::Fan;
    static inline const QString& OptionsPresenterName = DiagramOptionsPresenterName;

    using PersonChartPane::PersonChartPane;
};
