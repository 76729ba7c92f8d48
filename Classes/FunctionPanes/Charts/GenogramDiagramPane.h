/*
 * Keeps together the names that the genogram's pane is known by and those of the resources it
 * uses, with the class itself as the base template's argument.
 */
#pragma once

#include "Classes/FunctionPanes/Charts/PersonChartPane.h"

// The genogram of the chosen person's family. Its generator is "GenogramDiagramGenerator".
class GenogramDiagramPane : public PersonChartPane<GenogramDiagramPane> {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("GenogramDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("GenogramDiagramGenerator");
    static inline const QString NameKey = QStringLiteral("_TopLevelList_GenogramDiagramPaneName");
    // displayIconWithDescription() repeats this literal, so a renamed icon must be changed in both
    // places.
    static inline const QString IconName = QStringLiteral("GenogramDiagramMaskIcon");
    static inline const QString& OptionsNibName = DiagramOptionsNibs::Genogram;
    static inline const QString& OptionsPresenterName = DiagramOptionsPresenterWithEventSelectionName;

    using PersonChartPane::PersonChartPane;
};
