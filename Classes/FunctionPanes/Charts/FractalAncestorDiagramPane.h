/*
 * Holds the names by which the H-tree chart's pane finds its title, icon, generator and options,
 * and passes the class itself to the base template.
 */
#pragma once

#include "Classes/FunctionPanes/Charts/PersonChartPane.h"

// The ancestors of the chosen person as an H-tree. Its generator is "FractalAncestorDiagramGenerator".
class FractalAncestorDiagramPane : public PersonChartPane<FractalAncestorDiagramPane> {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("FractalAncestorDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("FractalAncestorDiagramGenerator");
    static inline const QString NameKey = QStringLiteral("_TopLevelList_FractalAncestorDiagramPaneName");
    static inline const QString IconName = QStringLiteral("FractalAncestorDiagramMaskIcon");
    static inline const QString& OptionsNibName = DiagramOptionsNibs::FractalAncestor;
    // The fan pane names a different presenter here, so the two charts do not share their options
    // handling.
    static inline const QString& OptionsPresenterName = DiagramOptionsPresenterWithEventSelectionName;

    using PersonChartPane::PersonChartPane;
};
