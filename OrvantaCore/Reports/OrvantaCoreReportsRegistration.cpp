#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"

#include "OrvantaCore/Reports/FamilyGroupReportGenerator.h"
#include "OrvantaCore/Reports/KinshipAnalyzerReportGenerator.h"
#include "OrvantaCore/Reports/PersonReportGenerator.h"

void registerOrvantaCoreReportsClasses()
{
    // Registering keeps the first class of a name, so calling again is
    // harmless; the books' registry hears of every class again.
    BaseReportGenerator::registerGeneratorClass<PersonReportGenerator>(QStringLiteral("PersonReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<FamilyGroupReportGenerator>(QStringLiteral("FamilyGroupReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<KinshipAnalyzerReportGenerator>(QStringLiteral("KinshipAnalyzerReportGenerator"));
}
