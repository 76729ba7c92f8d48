/*
 * Decides how pins look and builds the coloured arcs between consecutive pins of a person. A line
 * belongs to its later pin: connectionForPin finds its ends, segmentCount divides it, cullingRange
 * narrows the vertex indices to the visible box, and appendConnectionLine computes height and
 * colour for what remains. The clustering pass must have run first, since looks, line ends and the
 * choice of pins read its results. Apart from the output vectors passed in, nothing is modified.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinDrawing.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"

#include <algorithm>
#include <cmath>

namespace OSMPinDrawing {

namespace {

constexpr double kPinDrawingPi = 3.14159265358979323846;

// A segment index from a fraction of the line, kept within [−1, t + 1] so
// that a nearly flat direction cannot overflow the conversion.
double clampedIndex(double value, int t)
{
    // Clamping would let NaN through to the conversion to int. As a start, t + 1 makes the range
    // empty; as an end it is cut back to t.
    if (std::isnan(value)) return t + 1;
    // The one step of room on either side keeps a miss recognisable: with t = 20, a box wholly
    // past the line's end gives start 21 and end 20, an empty range.
    return std::clamp(value, -1.0, double(t) + 1.0);
}

} // namespace

PinSize pinSizeForScale(float scale, float hiDPiScale)
{
    const float height = OSMPinSet::pinHeightForScale(scale, hiDPiScale);
    return {height, 0.5f * height};
}

const char* meshName(PinMesh mesh)
{
    switch (mesh) {
    case PinMesh::Single: return "single_pin";
    case PinMesh::Multiple: return "multiple_pin";
    case PinMesh::SingleSelected: return "single_pin_selected";
    case PinMesh::MultipleSelected: return "multiple_pin_selected";
    }
    return "single_pin";
}

PinLook pinLook(const OSMPin& pin, float pinRadius)
{
    PinLook look;
    float a = 0;
    look.radius = pinRadius;
    if (pin.isSelected()) {
        // Swings between 0 and 0.1 around 0.05. At time 0.25 it is 0.1, so the radius grows by 10
        // % and a cluster's colour becomes 0.9, 0.9, 0.1; a single pin pulses in size only.
        a = float(0.05 + 0.05 * std::sin(2 * kPinDrawingPi * pin.time()));
        look.radius = pinRadius * (1 + a);
    }
    const bool cluster = pin.hasRepresentedPins();
    if (cluster) {
        look.color[0] = 0.8f + a;
        look.color[1] = 0.8f + a;
        look.color[2] = a;
    }
    if (cluster)
        look.mesh = pin.isSelected() ? PinMesh::MultipleSelected : PinMesh::Multiple;
    else
        look.mesh = pin.isSelected() ? PinMesh::SingleSelected : PinMesh::Single;
    return look;
}

bool pinQualifiesForConnectionLine(const OSMPin& pin, int showConnectionLines)
{
    if (showConnectionLines == 1) return true;
    // The line runs from the previous pin to this one, so testing both ends shows the lines into
    // and out of a selected pin.
    if (showConnectionLines == 2) return pin.isSelected() || (pin.prevPin() && pin.prevPin()->isSelected());
    return false;
}

void collectConnectionLinePins(const OSMPinSet& pins, const std::vector<OSMPin*>& representatives,
                               int showConnectionLines, bool intersects, std::vector<const OSMPin*>& out)
{
    out.clear();
    if (showConnectionLines != 1 && showConnectionLines != 2) return;
    if (intersects) {
        for (const auto& pin : pins.pins())
            if (pinQualifiesForConnectionLine(*pin, showConnectionLines)) out.push_back(pin.get());
        return;
    }
    for (const OSMPin* pin : representatives) {
        if (!pinQualifiesForConnectionLine(*pin, showConnectionLines)) continue;
        out.push_back(pin);
        // A line is drawn by its later pin, so the line leaving this pin needs its next pin in the
        // list.
        if (pin->nextPin() && !pin->nextPin()->visibleOnScreen()) out.push_back(pin->nextPin());
        // Folded pins are not tested themselves: the representative's test covers them, as it
        // became selected if one of them was.
        for (const OSMPin* folded : pin->representedPins()) {
            out.push_back(folded);
            if (folded->nextPin()) out.push_back(folded->nextPin());
        }
    }
}

std::optional<Connection> connectionForPin(const OSMPin& pin)
{
    const OSMPin* prev = pin.prevPin();
    if (!prev) return std::nullopt;
    if (prev->representingPin() == &pin || pin.representingPin() == prev) return std::nullopt;
    // The first test is needed because two pins that are not folded both have a null
    // representative, and would otherwise count as being in the same cluster.
    if (prev->representingPin() && prev->representingPin() == pin.representingPin()) return std::nullopt;
    Connection c;
    c.to = pin.representingPin() ? pin.representingPin()->location() : pin.location();
    c.from = prev->representingPin() ? prev->representingPin()->location() : prev->location();
    // Going from longitude 3.0 to −3.0 gives about 0.28 across the 180-degree meridian, not −6.
    c.dPhi = shortestArc(c.from.phi, c.to.phi);
    c.dTheta = c.to.theta - c.from.theta;
    c.arc = std::sqrt(c.dPhi * c.dPhi + c.dTheta * c.dTheta);
    if (c.arc == 0) return std::nullopt;
    return c;
}

int segmentCount(float scale, float arc)
{
    // Scale 1 and an arc of 1 radian give 31 segments, scale 4 gives 127. Limiting the value while
    // it is still a double keeps the conversion to int in range, and the minimum of 20 keeps later
    // divisions by t valid.
    const double segments = std::floor(double(scale) * arc / (2 * kPinDrawingPi) * 200);
    // A huge scale cannot ask for more than a frame can draw.
    return int(std::clamp(segments, 20.0, 100000.0));
}

float lineWidth(float scale, float hiDPiScale)
{
    return hiDPiScale * std::min(2.0f, 2.0f * scale);
}

float arcHeight(int i, int t, float e)
{
    // Halved as a float, so for an odd t the peak falls between the two middle vertices, which get
    // equal heights. For t = 20 and i = 5, d is −5 and the height 0.775 e.
    const float d = float(i) - float(t) / 2;
    return e - 0.9f * e * d * d / (float(t) * float(t) / 4);
}

LineColor lineColor(float B, int year, int prevYear, int firstYear, int lastYear, bool animate, double time, float arc)
{
    // Undated events (year 0) have no place on the ramp: such an end takes
    // the other end's year.
    if (year == 0) year = prevYear;
    if (prevYear == 0) prevYear = year;
    float F = 1;
    if (firstYear != lastYear && year != 0) {
        // Gives prevYear at B = 0 and year at B = 1. Halfway from 1900 to 1950 it is 1925, which
        // on a scale from 1900 to 2000 makes F 0.25: a quarter red, three quarters blue.
        const float Y = float(year) + float(prevYear - year) * (1 - B);
        F = std::clamp((Y - float(firstYear)) / float(lastYear - firstYear), 0.0f, 1.0f);
    }
    LineColor c{F, 0, 1 - F, 1};
    if (animate) {
        // arc × B is the angle covered so far, so on every line the pulses lie 0.05 radians apart
        // and advance 0.05 radians a second, whatever its length. The sum is not limited, so
        // components can reach −0.2 or 1.2.
        const float pulse = float(0.2 * std::sin(2 * kPinDrawingPi * (time - 20.0 * arc * B)));
        c.r += pulse;
        c.g += pulse;
        c.b += pulse;
    }
    return c;
}

IndexRange cullingRange(const Connection& c, int t, const OSMPinBox& box)
{
    const double phi0 = c.from.phi;
    const double theta0 = c.from.theta;
    IndexRange latitude{0, t};
    if (c.dTheta != 0) {
        // Solves theta0 + dTheta × i / t = bound for i. From 0 with dTheta 0.5 and t = 20, a box
        // from 0.11 to 0.24 gives 4.4 and 9.6, rounded outwards to 4 and 10 so that segments
        // crossing an edge are kept. A line running south meets thetaMax first, hence the swap
        // below.
        const double E = clampedIndex((box.thetaMin - theta0) * t / c.dTheta, t);
        const double F = clampedIndex((box.thetaMax - theta0) * t / c.dTheta, t);
        if (c.dTheta > 0)
            latitude = {std::max(0, int(std::floor(E))), std::min(t, int(std::ceil(F)))};
        else
            latitude = {std::max(0, int(std::floor(F))), std::min(t, int(std::ceil(E)))};
    }
    IndexRange longitude{0, t};
    if (c.dPhi != 0) {
        double start;
        double end;
        if (c.dPhi > 0) {
            start = eastwardSpan(float(phi0), box.phiMin) * double(t) / c.dPhi;
            end = eastwardSpan(float(phi0), box.phiMax) * double(t) / c.dPhi;
        } else {
            // For a westward line the box's eastern edge comes first. The minus sign matches the
            // negative dPhi, so the quotient counts indices forward along the line.
            start = -eastwardSpan(box.phiMax, float(phi0)) * double(t) / c.dPhi;
            end = -eastwardSpan(box.phiMin, float(phi0)) * double(t) / c.dPhi;
        }
        longitude.start = std::max(0, int(std::floor(clampedIndex(start, t))));
        longitude.end = std::min(t, int(std::ceil(clampedIndex(end, t))));
        // A line that begins within the box's longitudes is visible there from its first vertex,
        // whatever the distance to the edge gave.
        if (isAngleInRange(c.from.phi, box.phiMin, box.phiMax)) longitude.start = 0;
    }
    if (c.dPhi == 0) return latitude;
    if (c.dTheta == 0) return longitude;
    // Inside the box means inside both ranges at once.
    return {std::max(latitude.start, longitude.start), std::min(latitude.end, longitude.end)};
}

int appendConnectionLine(const OSMPin& pin, const LineStyle& style, const OSMPinBox* cullingBox,
                         std::vector<LineVertex>& out)
{
    const std::optional<Connection> c = connectionForPin(pin);
    if (!c) return 0;
    const int t = segmentCount(style.scale, c->arc);
    IndexRange range{0, t};
    if (cullingBox) range = cullingRange(*c, t, *cullingBox);
    // Covers an empty range as well as a single vertex, which makes no segment.
    if (range.end - range.start < 1) return 0;
    const float R = pin.earthRadius();
    const float e = style.pinRadius + style.pinHeight;
    const int prevYear = pin.prevPin()->year();
    const auto vertex = [&](int i) {
        // Measured against the whole line, not the culled range, so shape, colours and pulses do
        // not shift as the visible part changes.
        const float B = float(i) / float(t);
        const PolarLocation p{R + arcHeight(i, t, e), c->from.phi + c->dPhi * B, c->from.theta + c->dTheta * B};
        const CartesianPoint v = polarToCartesian(p);
        // The years are those of the pin and its previous pin, even where the line ends at the
        // pins representing them.
        const LineColor color = lineColor(B, pin.year(), prevYear, style.firstEventYear, style.lastEventYear,
                                          style.animate, pin.time(), c->arc);
        return LineVertex{v.x, v.y, v.z, color.r, color.g, color.b, color.a};
    };
    LineVertex previous = vertex(range.start);
    for (int i = range.start + 1; i <= range.end; ++i) {
        const LineVertex next = vertex(i);
        // Inner vertices are stored twice, once for each segment they join: 3 segments append 6
        // vertices. Carrying the last one over avoids computing it again.
        out.push_back(previous);
        out.push_back(next);
        previous = next;
    }
    return range.end - range.start;
}

} // namespace OSMPinDrawing
