#pragma once

#include "Classes/FunctionPanes/Charts/SinglePersonDiagramPane.h"

#include <QImage>
#include <QString>

// The ancestor chart of the description's person ("AncestorDiagramGenerator").
class AncestorDiagramPane : public SinglePersonDiagramPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("AncestorDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("AncestorDiagramGenerator");

    using SinglePersonDiagramPane::SinglePersonDiagramPane;

    static QString displayNameOfChart();
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    const DiagramGeneratorClass* generatorClass() const override;
};
