#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"

OSMTileLoadingController::OSMTileLoadingController(OSMOpenGLView* view)
    : view_(view)
{
}

void OSMTileLoadingController::prepareForClose()
{
    preparedForClose_ = true;
}
