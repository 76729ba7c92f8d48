#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"

#include "OrvantaCore/Charts/AncestorDiagramGenerator.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DescendantDiagramGenerator.h"

void registerOrvantaCoreChartsClasses()
{
    // Registering keeps the first class of a name, so calling again is harmless.
    BaseDiagramGenerator::registerGeneratorClass<AncestorDiagramGenerator>(QStringLiteral("AncestorDiagramGenerator"));
    BaseDiagramGenerator::registerGeneratorClass<DescendantDiagramGenerator>(QStringLiteral("DescendantDiagramGenerator"));
}
