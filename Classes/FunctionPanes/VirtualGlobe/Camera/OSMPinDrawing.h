#pragma once

// What the pin drawing computes without OpenGL: the pins' size for the
// camera's scale, each pin's colour, pulse and mesh, which pins draw a
// connection line in a frame, and each line's vertices (segments, the arc
// above the surface, the colour by year, the pulses and the part that can
// fall inside the visible box). The globe view's pin controller hands the
// results to the fixed-function subset.

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"

#include <optional>
#include <vector>

class OSMPin;

namespace OSMPinDrawing {

// The pins' height above the globe and their radius, in model units.
struct PinSize {
    float height = 0;
    float radius = 0;
};
// hiDPiScale × 0.12 below scale 1, divided by the scale from 1 on; the
// radius is half of it.
PinSize pinSizeForScale(float scale, float hiDPiScale);

// The four meshes.
enum class PinMesh { Single, Multiple, SingleSelected, MultipleSelected };
const char* meshName(PinMesh mesh);

// How one pin is drawn: its mesh, its material colour and its radius with
// the pulse of a selected pin (one pulse a second, up to 10 % larger).
struct PinLook {
    PinMesh mesh = PinMesh::Single;
    float color[4] = {0.8f, 0.8f, 0, 1};
    float radius = 0;
};
PinLook pinLook(const OSMPin& pin, float pinRadius);

// "showConnectionLines": 0 none, 1 at every pin, 2 at the selected pins
// (a pin whose own or previous pin is selected).
bool pinQualifiesForConnectionLine(const OSMPin& pin, int showConnectionLines);

// The pins whose line is drawn this frame, in order. With a known visible
// box (intersects) every qualifying pin of the set; otherwise every
// qualifying representative of the clustering pass, its next pin when that
// one is not visible, and every pin folded into it with its next pin.
void collectConnectionLinePins(const OSMPinSet& pins, const std::vector<OSMPin*>& representatives,
                               int showConnectionLines, bool intersects, std::vector<const OSMPin*>& out);

// The line from a pin's previous pin to the pin, between the pins that
// represent them; none when there is no previous pin, when either is folded
// into the other or both into the same pin, or when they are at one place.
struct Connection {
    PolarLocation from;
    PolarLocation to;
    float dPhi = 0; // the shortest way round, signed
    float dTheta = 0;
    float arc = 0; // √(Δφ² + Δθ²)
};
std::optional<Connection> connectionForPin(const OSMPin& pin);

// max(20, ⌊scale × arc / 2π × 200⌋).
int segmentCount(float scale, float arc);
// hiDPiScale × min(2, 2 × scale): 2 pixels a point from scale 1 on.
float lineWidth(float scale, float hiDPiScale);
// The height above the globe at index i of t: e − 0.9 e (i − t/2)² / (t²/4),
// so 0.1 e at both ends and e in the middle.
float arcHeight(int i, int t, float e);

// The colour along a line at B (0 at the previous pin, 1 at this one), from
// blue (firstYear) to red (lastYear); all red for a single year. An
// undated end takes the other end's year, and a line without any year is
// red. With animation, pulses of ±0.2 run from the earlier event to the
// later one at the pin's clock.
struct LineColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
};
LineColor lineColor(float B, int year, int prevYear, int firstYear, int lastYear, bool animate, double time, float arc);

// The indices [start, end] of the segments' vertices that can fall inside the
// box; start beyond end: none.
struct IndexRange {
    int start = 0;
    int end = 0;
    bool isEmpty() const { return start > end; }
};
IndexRange cullingRange(const Connection& connection, int t, const OSMPinBox& box);

// One vertex of a line: model position and colour.
struct LineVertex {
    float x, y, z;
    float r, g, b, a;
};

// What a frame's lines read of the controller and the view.
struct LineStyle {
    float scale = 1;
    float pinRadius = 0;
    float pinHeight = 0;
    int firstEventYear = 0;
    int lastEventYear = 0;
    bool animate = true;
};

// Appends the line of pin as pairs of vertices (one pair per segment), the
// part inside box when one is given; answers how many segments it added.
int appendConnectionLine(const OSMPin& pin, const LineStyle& style, const OSMPinBox* cullingBox,
                         std::vector<LineVertex>& out);

} // namespace OSMPinDrawing
