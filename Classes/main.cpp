#include "Classes/Application/ApplicationMain.h"
#include "Classes/FunctionPanes/Charts/ClassesChartsRegistration.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/SharedSubViews/QuickAccess/ClassesQuickAccessRegistration.h"

int main(int argc, char* argv[])
{
    // The libraries above the application shell register after it.
    return orvantaMain(argc, argv, [] {
        registerClassesToolsClasses();
        registerClassesEditClasses();
        registerClassesChartsClasses();
        registerClassesQuickAccessClasses();
    });
}
