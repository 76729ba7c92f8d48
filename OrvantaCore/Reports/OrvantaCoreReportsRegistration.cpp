/*
 * Ties each report generator class to a text name in the registry held by BaseReportGenerator, so
 * that a class can be known by a string at run time. The work is one flat run of calls with no
 * branches and no state of its own; what is registered lives behind the base class. Nothing here
 * runs at start-up by itself: the names exist only once the function has been called.
 */
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"

#include "OrvantaCore/Reports/AhnentafelReportGenerator.h"
#include "OrvantaCore/Reports/AnniversaryReportGenerator.h"
#include "OrvantaCore/Reports/DescendancyReportGenerator.h"
#include "OrvantaCore/Reports/EventsReportGenerator.h"
#include "OrvantaCore/Reports/DistinctivePersonReportGenerator.h"
#include "OrvantaCore/Reports/FamilyGroupReportGenerator.h"
#include "OrvantaCore/Reports/MarriageListReportGenerator.h"
#include "OrvantaCore/Reports/NarrativeReportGenerator.h"
#include "OrvantaCore/Reports/MapReportGenerator.h"
#include "OrvantaCore/Reports/KinshipAnalyzerReportGenerator.h"
#include "OrvantaCore/Reports/PersonAnalysisReportGenerator.h"
#include "OrvantaCore/Reports/PersonListReportGenerator.h"
#include "OrvantaCore/Reports/PersonReportGenerator.h"
#include "OrvantaCore/Reports/PlacesReportGenerator.h"
#include "OrvantaCore/Reports/PlausibilityReportGenerator.h"
#include "OrvantaCore/Reports/SourcesReportGenerator.h"
#include "OrvantaCore/Reports/ToDoReportGenerator.h"

// Call this before anything relies on a generator's name being registered. It returns nothing and
// checks no result, so a caller gets no sign of a name that was already taken.
void registerOrvantaCoreReportsClasses()
{
    // Registering keeps the first class of a name, so calling again is
    // harmless; the books' registry hears of every class again.
    BaseReportGenerator::registerGeneratorClass<PersonReportGenerator>(QStringLiteral("PersonReportGenerator"));
    // The class and its name are given separately, and the compiler does not compare them. A
    // misspelt string still builds and registers the class under the wrong name.
    BaseReportGenerator::registerGeneratorClass<FamilyGroupReportGenerator>(QStringLiteral("FamilyGroupReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<AhnentafelReportGenerator>(QStringLiteral("AhnentafelReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<DescendancyReportGenerator>(QStringLiteral("DescendancyReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<NarrativeReportGenerator>(QStringLiteral("NarrativeReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<MapReportGenerator>(QStringLiteral("MapReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<KinshipAnalyzerReportGenerator>(QStringLiteral("KinshipAnalyzerReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<PlacesReportGenerator>(QStringLiteral("PlacesReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<EventsReportGenerator>(QStringLiteral("EventsReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<PlausibilityReportGenerator>(QStringLiteral("PlausibilityReportGenerator"));
    // Names must differ as whole strings. Were this line to pass "PersonReportGenerator", the
    // class registered first under that name would stay, and PersonListReportGenerator would be
    // missing under its own.
    BaseReportGenerator::registerGeneratorClass<PersonListReportGenerator>(QStringLiteral("PersonListReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<MarriageListReportGenerator>(QStringLiteral("MarriageListReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<DistinctivePersonReportGenerator>(QStringLiteral("DistinctivePersonReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<AnniversaryReportGenerator>(QStringLiteral("AnniversaryReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<ToDoReportGenerator>(QStringLiteral("ToDoReportGenerator"));
    BaseReportGenerator::registerGeneratorClass<SourcesReportGenerator>(QStringLiteral("SourcesReportGenerator"));
    // A further generator needs its header included above and its own call here, with a name not
    // used by the 17 calls so far.
    BaseReportGenerator::registerGeneratorClass<PersonAnalysisReportGenerator>(QStringLiteral("PersonAnalysisReportGenerator"));
}
