#pragma once

#include "Classes/FunctionPanes/Charts/SinglePersonDiagramPane.h"

#include <QImage>
#include <QString>

// The descendant chart of the description's person ("DescendantDiagramGenerator").
class DescendantDiagramPane : public SinglePersonDiagramPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("DescendantDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("DescendantDiagramGenerator");

    using SinglePersonDiagramPane::SinglePersonDiagramPane;

    static QString displayNameOfChart();
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    const DiagramGeneratorClass* generatorClass() const override;
};
