/*
 * Describes the descendant chart pane through named constants, on top of a PersonChartPane that
 * takes the class itself as template argument and can therefore read them without virtual calls.
 */
#pragma once

#include "Classes/FunctionPanes/Charts/PersonChartPane.h"

// The descendant chart of the chosen person. Its generator is "DescendantDiagramGenerator".
class DescendantDiagramPane : public PersonChartPane<DescendantDiagramPane> {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("DescendantDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("DescendantDiagramGenerator");
    static inline const QString NameKey = QStringLiteral("_TopLevelList_DescendantDiagramPaneName");
    static inline const QString IconName = QStringLiteral("DescendantDiagramMaskIcon");
    // A reference rather than a string of its own, so binding it does not depend on which constant
    // is initialized first.
    static inline const QString& OptionsNibName = DiagramOptionsNibs::Descendant;
    static inline const QString& OptionsPresenterName = DiagramOptionsPresenterWithEventSelectionName;

    using PersonChartPane::PersonChartPane;
};
