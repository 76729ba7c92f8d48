#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"

#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString AncestorDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_AncestorDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QString AncestorDiagramPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    return displayNameForChart(QStringLiteral("_TopLevelList_AncestorDiagramPaneName"), description);
}

QImage AncestorDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("AncestorDiagramMaskIcon"));
}

const DiagramGeneratorClass* AncestorDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}
