/*
 * Lists the names that link the hourglass chart's pane to its title, icon, generator and options,
 * and gives the base template the class itself.
 */
#pragma once

#include "Classes/FunctionPanes/Charts/PersonChartPane.h"

// The chosen person's ancestors above and descendants below. Its generator is "HourglassDiagramGenerator".
class HourglassDiagramPane : public PersonChartPane<HourglassDiagramPane> {
    Q_OBJECT
public:
    // Also the key of the usage counter, so a new name here moves the count to another key.
    static inline const QString PaneName = QStringLiteral("HourglassDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("HourglassDiagramGenerator");
    static inline const QString NameKey = QStringLiteral("_TopLevelList_HourglassDiagramPaneName");
    static inline const QString IconName = QStringLiteral("HourglassDiagramMaskIcon");
    static inline const QString& OptionsNibName = DiagramOptionsNibs::Hourglass;
    static inline const QString& OptionsPresenterName = DiagramOptionsPresenterWithEventSelectionName;

    using PersonChartPane::PersonChartPane;
};
