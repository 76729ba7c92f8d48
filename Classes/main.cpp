#include "Classes/Application/ApplicationMain.h"
#include "Classes/FunctionPanes/Charts/ClassesChartsRegistration.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/FunctionPanes/VirtualGlobe/ClassesVirtualGlobeRegistration.h"
#include "Classes/Media/ScanPictureSheet.h"
#include "Classes/SharedSubViews/QuickAccess/ClassesQuickAccessRegistration.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"

#include <QCoreApplication>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // The application runs on the C library's allocator (the web engine of
    // the web-address pane cannot live beside jemalloc). Large trees make
    // millions of small objects: the heaps grow and shrink in large steps, so
    // an import does not pay a page fault per 4 KiB page (docs/memory.md).
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Web views need shared contexts, set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The libraries above the application shell register after it.
    return orvantaMain(argc, argv, [] {
        registerClassesToolsClasses();
        registerClassesEditClasses();
        registerClassesChartsClasses();
        registerClassesVirtualGlobeClasses();
        registerClassesQuickAccessClasses();
        // Books list and make report generators by name from launch on.
        registerOrvantaCoreReportsClasses();
        registerClassesReportsClasses();
        // The add-media chooser offers scanning once a scanner is found; the
        // search runs in the background from launch on.
        ScanPictureSheet::startScannerSearch();
    });
}
