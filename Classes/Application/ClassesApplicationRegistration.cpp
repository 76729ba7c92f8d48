#include "Classes/Application/ClassesApplicationRegistration.h"

#include "Classes/Application/BackupManagerSheet.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Application/PreferencePaneNibs.h"
#include "Classes/Application/PreferencePaneNibs2.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Application/VLPreferenceWindowController.h"
#include "Classes/Application/iCloudConflictsSheet.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesApplicationClasses()
{
    // The pane framework first: the shell's windows and panes build on it.
    registerClassesFunctionPanesClasses();
    // The document's window, pane windows and the start-up window.
    MainWindow::registerDocumentNib();
    PathPaneDeferedWindowController::registerNib();
    StartupWindowController::registerNib();
    BackupManagerSheet::registerNib();
    iCloudConflictsSheet::registerNib();
    // The preferences window makes its panes by class name.
    VLPreferenceWindowController::registerPreferencePaneClasses();
    registerPreferencePane2Classes();
    registerPreferencePaneNibs();
    registerPreferencePaneNibs2();
}
