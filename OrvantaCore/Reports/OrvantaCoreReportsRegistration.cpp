#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"

#include "OrvantaCore/Reports/AhnentafelReportGenerator.h"
#include "OrvantaCore/Reports/AnniversaryReportGenerator.h"
#include "OrvantaCore/Reports/DescendancyReportGenerator.h"
#include "OrvantaCore/Reports/FamilyGroupReportGenerator.h"
#include "OrvantaCore/Reports/NarrativeReportGenerator.h"
#include "OrvantaCore/Reports/MapReportGenerator.h"
#include "OrvantaCore/Reports/KinshipAnalyzerReportGenerator.h"
#include "OrvantaCore/Reports/PersonReportGenerator.h"
#include "OrvantaCore/Reports/SourcesReportGenerator.h"
#include "OrvantaCore/Reports/ToDoReportGenerator.h"

void registerOrvantaCoreReportsClasses()
{
    // Registering keeps the first class of a name, so calling again is
    // harmless; the books' registry hears of every class again.
    BaseReportGenerator::registerGeneratorClass<PersonReportGenerator>(QStringLiteral("PersonReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<FamilyGroupReportGenerator>(QStringLiteral("FamilyGroupReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<AhnentafelReportGenerator>(QStringLiteral("AhnentafelReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<DescendancyReportGenerator>(QStringLiteral("DescendancyReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<NarrativeReportGenerator>(QStringLiteral("NarrativeReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<MapReportGenerator>(QStringLiteral("MapReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<KinshipAnalyzerReportGenerator>(QStringLiteral("KinshipAnalyzerReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<AnniversaryReportGenerator>(QStringLiteral("AnniversaryReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<ToDoReportGenerator>(QStringLiteral("ToDoReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<SourcesReportGenerator>(QStringLiteral("SourcesReportGenerator"));
}
