#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"

OSMPinController::OSMPinController(OSMOpenGLView* view)
    : view_(view)
{
}

std::array<float, 4> OSMPinController::boxForPersons(const QVariantList&) const
{
    return {0, 0, 0, 0};
}

void OSMPinController::handle(float)
{
    // No pins, nothing to animate.
}

void OSMPinController::prepareForClose()
{
    preparedForClose_ = true;
}
