/*
 * Makes the chart generators known to BaseDiagramGenerator under string names, and the backdrop
 * object as an object kind, all through one function. Some generator classes are handed over here
 * together with their name, while the others are reached through a static function or helper that
 * does the registering itself. The function returns nothing and takes no arguments, so a caller
 * learns nothing about names that were already taken.
 */
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"

#include "OrvantaCore/Charts/AncestorDiagramGenerator.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DescendantDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramBackdropObject.h"
#include "OrvantaCore/Charts/TreeDiagramGenerator.h"
#include "OrvantaCore/Charts/FanDiagramGenerator.h"
#include "OrvantaCore/Charts/NameDistributionDiagramGenerator.h"
#include "OrvantaCore/Charts/DoubleAncestorDiagramGenerator.h"
#include "OrvantaCore/Charts/FractalAncestorDiagramGenerator.h"
#include "OrvantaCore/Charts/HourglassDiagramGenerator.h"
#include "OrvantaCore/Charts/StatisticsDiagramGenerator.h"
#include "OrvantaCore/Charts/TimelineDiagramGenerator.h"
#include "OrvantaCore/Charts/RelationshipDiagramGenerator.h"

void registerOrvantaCoreChartsClasses()
{
    // Registering keeps the first class of a name, so calling again is harmless.
    BaseDiagramGenerator::registerGeneratorClass<AncestorDiagramGenerator>(QStringLiteral("AncestorDiagramGenerator"));
    // The name is a literal beside the template argument, so renaming the class leaves the
    // registered name as it was until the string is changed too.
    BaseDiagramGenerator::registerGeneratorClass<DescendantDiagramGenerator>(QStringLiteral("DescendantDiagramGenerator"));
    registerTreeAndGenogramCharts();
    BaseDiagramGenerator::registerGeneratorClass<DoubleAncestorDiagramGenerator>(QStringLiteral("DoubleAncestorDiagramGenerator"));
    BaseDiagramGenerator::registerGeneratorClass<HourglassDiagramGenerator>(QStringLiteral("HourglassDiagramGenerator"));
    BaseDiagramGenerator::registerGeneratorClass<FractalAncestorDiagramGenerator>(QStringLiteral("FractalAncestorDiagramGenerator"));
    // From here on the classes bring their own registration, which lets one call cover more than
    // the class name.
    FanDiagramGenerator::registerClass();
    NameDistributionDiagramGenerator::registerClass();
    StatisticsDiagramGenerator::registerClass();
    TimelineDiagramGenerator::registerClass();
    RelationshipDiagramGenerator::registerClass();
    DiagramBackdropObject::registerObjectKind();
}
