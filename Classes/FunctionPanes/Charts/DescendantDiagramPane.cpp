#include "Classes/FunctionPanes/Charts/DescendantDiagramPane.h"

#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

QString DescendantDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_DescendantDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QString DescendantDiagramPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    return displayNameForChart(QStringLiteral("_TopLevelList_DescendantDiagramPaneName"), description);
}

QImage DescendantDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("DescendantDiagramMaskIcon"));
}

const DiagramGeneratorClass* DescendantDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}
