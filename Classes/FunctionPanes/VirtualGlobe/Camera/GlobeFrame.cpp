#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeFrame.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"

// Placeholder bodies: the frame's rules replace them.
namespace GlobeFrame {

float texelsPerPixelForViewBounds(const GlobeProjection&, const QRectF&, float, int, float)
{
    return 1;
}
void applyLevelOfDetail(GlobeCamera&, float, float) {}
bool mapBoundsForViewBounds(GlobeCamera&, const GlobeProjection&, const QRectF&)
{
    return false;
}
void capZoomLevelWhenNotIntersecting(GlobeCamera&) {}
TileRange visibleTileRange(const GlobeCamera&, const GlobeProjection&, const QRectF&)
{
    return {};
}
PolarLocation sunDirectionForDate(const QDateTime&, float*)
{
    return {1, 0, 0};
}
PolarLocation sunDirectionFollowingCamera(float, float)
{
    return {1, 0, 0};
}
bool viewCurrentTimeForFrame(bool showLights, int zoomLevel)
{
    return showLights && zoomLevel < 6;
}
float advanceStarfieldRotation(float rotationDegrees, double)
{
    return rotationDegrees;
}
const std::vector<FrameVertex>& starfieldQuads()
{
    static const std::vector<FrameVertex> none;
    return none;
}
std::vector<FrameVertex> atmosphereQuads(const CartesianPoint&, float, float, float, float)
{
    return {};
}

} // namespace GlobeFrame
