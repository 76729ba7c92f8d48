/*
 * Describes the ancestor chart through static names, which PersonChartPane can read from the class
 * passed to it as template argument.
 */
#pragma once

#include "Classes/FunctionPanes/Charts/PersonChartPane.h"

// The ancestor chart of the chosen person. Its generator is "AncestorDiagramGenerator".
class AncestorDiagramPane : public PersonChartPane<AncestorDiagramPane> {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("AncestorDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("AncestorDiagramGenerator");
    static inline const QString NameKey = QStringLiteral("_TopLevelList_AncestorDiagramPaneName");
    static inline const QString IconName = QStringLiteral("AncestorDiagramMaskIcon");
    // A reference, like the one below: nothing is copied, so it does not depend on the shared
    // constant being constructed first.
    static inline const QString& OptionsNibName = DiagramOptionsNibs::Ancestor;
    static inline const QString& OptionsPresenterName = DiagramOptionsPresenterWithEventSelectionName;

    using PersonChartPane::PersonChartPane;
};
