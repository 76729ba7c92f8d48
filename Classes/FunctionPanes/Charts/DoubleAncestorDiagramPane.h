#pragma once

#include "Classes/FunctionPanes/Charts/PersonChartPane.h"

// The ancestors of the chosen person and of their partner, side by side. Its generator is "DoubleAncestorDiagramGenerator".
class DoubleAncestorDiagramPane : public PersonChartPane<DoubleAncestorDiagramPane> {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("DoubleAncestorDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("DoubleAncestorDiagramGenerator");
    static inline const QString NameKey = QStringLiteral("_TopLevelList_DoubleAncestorDiagramPaneName");
    static inline const QString IconName = QStringLiteral("DoubleAncestorDiagramMaskIcon");
    static inline const QString& OptionsNibName = DiagramOptionsNibs::DoubleAncestor;
    static inline const QString& OptionsPresenterName = DiagramOptionsPresenterWithEventSelectionName;

    using PersonChartPane::PersonChartPane;
};
