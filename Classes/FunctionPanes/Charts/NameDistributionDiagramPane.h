#pragma once

#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/BaseFullsizeDiagramFunctionPaneController.h"

#include <QImage>
#include <QString>

// How the tree's names are distributed ("NameDistributionDiagramGenerator"):
// a chart of the whole tree, for which the generator gets the document's
// context and nothing else.
class NameDistributionDiagramPane : public BaseFullsizeDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("NameDistributionDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("NameDistributionDiagramGenerator");

    using BaseFullsizeDiagramFunctionPaneController::BaseFullsizeDiagramFunctionPaneController;

    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QString handoffFunctionPaneIdentifier() { return PaneName; }

    const DiagramGeneratorClass* generatorClass() const override;
    QString optionsNibName() const override { return DiagramOptionsNibs::NameDistribution; }
    BaseDiagramGenerator* configuredDiagramGenerator() override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
};
