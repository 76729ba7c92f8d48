/*
 * Makes the import warning sheet and the Kekule number generator known to the shared class
 * registry, then registers the nibs of the warning sheet and the category selector view, in one
 * call.
 */
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"

#include "Classes/FunctionPanes/Tools/GedcomImporterWarningSheet.h"
#include "Classes/FunctionPanes/Tools/HistoryDatabaseCategorySelectorView.h"
#include "Classes/FunctionPanes/Tools/KekuleNumberGenerator.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesToolsClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<GedcomImporterWarningSheetClassImpl>();
    registry.registerClass<KekuleNumberGeneratorClassImpl>();
    GedcomImporterWarningSheet::registerNib();
    HistoryDatabaseCategorySelectorView::registerNib();
}
