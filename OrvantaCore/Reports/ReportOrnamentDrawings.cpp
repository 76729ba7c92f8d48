#include "OrvantaCore/Reports/ReportOrnamentDrawings.h"

#include <QHash>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace ReportOrnamentDrawingsDetail {

constexpr double kPi = 3.14159265358979323846;

// Boolean operations flatten curves to a tolerance in the path's units; the
// drawings are small in theirs and printed large, so they are combined at
// eight times their size.
constexpr double kPrecision = 8;

QPainterPath combined(const QPainterPath& a, const QPainterPath& b, bool subtract)
{
    const QTransform up = QTransform::fromScale(kPrecision, kPrecision);
    const QTransform down = QTransform::fromScale(1 / kPrecision, 1 / kPrecision);
    const QPainterPath large = up.map(a);
    return down.map(subtract ? large.subtracted(up.map(b)) : large.united(up.map(b)));
}

// Adds other to into; overlaps stay filled whatever the directions of their outlines.
void unite(QPainterPath& into, const QPainterPath& other)
{
    into = into.isEmpty() ? other : combined(into, other, false);
}

QPainterPath without(const QPainterPath& path, const QPainterPath& hole)
{
    return combined(path, hole, true);
}

// A line as the outline of its stroke, so that every drawing is one path to fill.
QPainterPath stroked(const QPainterPath& line, double width)
{
    QPainterPathStroker stroker;
    stroker.setCurveThreshold(0.02);
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

QPainterPath mirroredX(const QPainterPath& path)
{
    return QTransform::fromScale(-1, 1).map(path);
}

QPainterPath withMirror(const QPainterPath& rightHalf)
{
    QPainterPath both = rightHalf;
    unite(both, mirroredX(rightHalf));
    return both;
}

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath diamond(QPointF centre, double halfWidth, double halfHeight)
{
    QPainterPath path;
    path.moveTo(centre.x(), centre.y() - halfHeight);
    path.lineTo(centre.x() + halfWidth, centre.y());
    path.lineTo(centre.x(), centre.y() + halfHeight);
    path.lineTo(centre.x() - halfWidth, centre.y());
    path.closeSubpath();
    return path;
}

// An almond leaf from its base at the origin along +x.
QPainterPath leaf(double length, double width)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(length * 0.3, -width, length * 0.75, -width * 0.8, length, 0);
    path.cubicTo(length * 0.75, width * 0.8, length * 0.3, width, 0, 0);
    path.closeSubpath();
    return path;
}

QPainterPath placed(const QPainterPath& path, QPointF at, double degrees)
{
    QTransform transform;
    transform.translate(at.x(), at.y());
    transform.rotate(degrees);
    return transform.map(path);
}

// A taper of the line from a point to a point: thin at both ends.
QPainterPath taperedLine(double fromX, double toX, double thickness)
{
    QPainterPath path;
    const double middle = (fromX + toX) / 2;
    path.moveTo(fromX, 0);
    path.quadTo(middle, -thickness, toX, 0);
    path.quadTo(middle, thickness, fromX, 0);
    path.closeSubpath();
    return path;
}

QPainterPath star(QPointF centre, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -kPi / 2 + i * kPi / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// Two scrolls curling away from a diamond, with a tendril above each.
QPainterPath flourish()
{
    QPainterPath scroll;
    scroll.moveTo(6, 0);
    scroll.cubicTo(20, -9, 34, -9, 44, 0);
    scroll.cubicTo(52, 7, 62, 7, 66, 1);
    scroll.cubicTo(69, -4, 63, -8, 60, -4);
    scroll.cubicTo(58, -1, 61, 1, 63, 0);
    QPainterPath tendril;
    tendril.moveTo(27, -6.7);
    tendril.cubicTo(28, -12, 35, -13, 36, -9);
    QPainterPath right = stroked(scroll, 1.5);
    unite(right, stroked(tendril, 1.0));
    unite(right, circle(QPointF(36.5, -8.5), 1.3));
    QPainterPath path = withMirror(right);
    unite(path, diamond(QPointF(0, 0), 4, 5));
    return path;
}

// A stem waving across the line, a leaf at every crest.
QPainterPath vine()
{
    constexpr double halfWidth = 80;
    constexpr double amplitude = 4.5;
    constexpr double period = 40;
    QPainterPath stem;
    for (int i = 0; i <= 160; ++i) {
        const double x = -halfWidth + i;
        const QPointF point(x, amplitude * std::sin(2 * kPi * x / period));
        if (i == 0)
            stem.moveTo(point);
        else
            stem.lineTo(point);
    }
    QPainterPath path = stroked(stem, 1.2);
    // Crests at x = period / 4 + k * period / 2, alternately above and below.
    for (int k = -4; k < 4; ++k) {
        const double x = period / 4 + k * period / 2;
        const bool up = std::sin(2 * kPi * x / period) < 0;
        const QPointF crest(x, amplitude * std::sin(2 * kPi * x / period));
        unite(path, placed(leaf(9, 3.2), crest, up ? -60 : 60));
        unite(path, placed(leaf(6, 2.4), crest, up ? -130 : 130));
    }
    unite(path, circle(QPointF(-halfWidth, 0), 1.6));
    unite(path, circle(QPointF(halfWidth, 0), 1.6));
    return path;
}

// A fine rule broken by a diamond between two beads.
QPainterPath diamondRule()
{
    QPainterPath right = taperedLine(11, 100, 0.9);
    unite(right, circle(QPointF(9, 0), 1.4));
    QPainterPath path = withMirror(right);
    unite(path, diamond(QPointF(0, 0), 5, 5));
    QPainterPath hollow = diamond(QPointF(0, 0), 2.2, 2.2);
    return without(path, hollow);
}

// One lobed oak leaf from its base at the origin along +x, its midrib cut out.
QPainterPath oakLeaf(double length, double width)
{
    QPolygonF outline;
    constexpr int steps = 72;
    auto halfWidth = [&](double t) {
        // Widest two thirds of the way out, in rounded lobes.
        const double envelope = std::pow(std::sin(kPi * std::pow(t, 0.8)), 0.8);
        return width * envelope * (0.68 + 0.32 * std::abs(std::cos(4.5 * kPi * t)));
    };
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        outline << QPointF(length * t, -halfWidth(t));
    }
    for (int i = steps; i >= 0; --i) {
        const double t = double(i) / steps;
        outline << QPointF(length * t, halfWidth(t));
    }
    QPainterPath blade;
    blade.addPolygon(outline);
    blade.closeSubpath();
    QPainterPath rib;
    rib.moveTo(length * 0.08, 0);
    rib.quadTo(length * 0.4, -width * 0.08, length * 0.72, 0);
    QPainterPath path = without(blade, stroked(rib, width * 0.08));
    QPainterPath stalk;
    stalk.moveTo(-length * 0.12, 0);
    stalk.lineTo(length * 0.06, 0);
    unite(path, stroked(stalk, width * 0.16));
    return path;
}

// Two oak leaves spreading from an acorn.
QPainterPath oakLeaves()
{
    QPainterPath right = placed(oakLeaf(42, 7.5), QPointF(7, 3), -12);
    QPainterPath path = withMirror(right);
    QPainterPath nut;
    nut.addEllipse(QPointF(0, 4), 3.6, 4.8);
    QPainterPath cup;
    cup.addEllipse(QPointF(0, 0), 4.6, 2.6);
    QPainterPath acorn = nut.united(cup);
    // A thin line between cup and nut keeps them told apart when filled.
    QPainterPath seam;
    seam.moveTo(-4.5, 1.6);
    seam.quadTo(0, 3.2, 4.5, 1.6);
    acorn = without(acorn, stroked(seam, 0.7));
    QPainterPath stalk;
    stalk.moveTo(0, -2.2);
    stalk.quadTo(0.4, -4.5, 1.8, -5.5);
    unite(acorn, stroked(stalk, 1.0));
    unite(path, acorn);
    return path;
}

// Three stars, the middle one larger, between short rules.
QPainterPath stars()
{
    QPainterPath path = star(QPointF(0, 0), 8, 3.3);
    unite(path, star(QPointF(20, 0.8), 5.2, 2.1));
    unite(path, star(QPointF(-20, 0.8), 5.2, 2.1));
    unite(path, withMirror(taperedLine(29, 60, 0.8)));
    return path;
}

// Two spirals back to back on a short stem.
QPainterPath scrollwork()
{
    constexpr double centreX = 38;
    QPainterPath spiral;
    spiral.moveTo(5, 0);
    spiral.lineTo(centreX - 13, 0);
    constexpr int steps = 120;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double angle = kPi + t * 2.6 * kPi;
        const double radius = 13 - 10 * t;
        spiral.lineTo(centreX + radius * std::cos(angle), radius * std::sin(angle));
    }
    QPainterPath right = stroked(spiral, 1.4);
    unite(right, circle(QPointF(centreX + 3 * std::cos(3.6 * kPi), 3 * std::sin(3.6 * kPi)), 1.5));
    QPainterPath path = withMirror(right);
    unite(path, circle(QPointF(0, 0), 2.6));
    return path;
}

// A fine rule strung with beads, a larger one at the centre.
QPainterPath beadedRule()
{
    QPainterPath right = taperedLine(4, 100, 0.5);
    for (int i = 1; i <= 7; ++i) unite(right, circle(QPointF(12.0 * i, 0), 1.9 - 0.15 * i));
    QPainterPath path = withMirror(right);
    unite(path, circle(QPointF(0, 0), 3.2));
    return path;
}

// Two laurel branches curving out and up, their leaves smaller toward the tips.
QPainterPath laurel()
{
    const QPointF start(3, 5), control(32, 9), end(58, -5);
    auto at = [&](double t) {
        return (1 - t) * (1 - t) * start + 2 * (1 - t) * t * control + t * t * end;
    };
    auto tangentDegrees = [&](double t) {
        const QPointF d = 2 * (1 - t) * (control - start) + 2 * t * (end - control);
        return std::atan2(d.y(), d.x()) * 180 / kPi;
    };
    QPainterPath stem;
    stem.moveTo(start);
    stem.quadTo(control, end);
    QPainterPath right = stroked(stem, 1.1);
    for (int i = 0; i < 6; ++i) {
        const double t = 0.12 + i * 0.155;
        const double size = 1.0 - 0.09 * i;
        const double direction = tangentDegrees(t);
        unite(right, placed(leaf(11 * size, 3.4 * size), at(t), direction - 38));
        unite(right, placed(leaf(11 * size, 3.4 * size), at(t), direction + 38));
    }
    unite(right, placed(leaf(9, 2.8), end, tangentDegrees(1)));
    QPainterPath path = withMirror(right);
    unite(path, circle(QPointF(0, 5), 2.4));
    return path;
}

// A heart-shaped ivy leaf on its curled stalk between two rules.
QPainterPath hedera()
{
    QPainterPath heart;
    heart.moveTo(0, 8);
    heart.cubicTo(-10, 0, -9, -9, -3, -8);
    heart.cubicTo(-1, -7.7, 0, -6, 0, -5);
    heart.cubicTo(0, -6, 1, -7.7, 3, -8);
    heart.cubicTo(9, -9, 10, 0, 0, 8);
    heart.closeSubpath();
    QPainterPath stalk;
    stalk.moveTo(0, -5.5);
    stalk.cubicTo(1.5, -10.5, 6.5, -12, 9, -9);
    QPainterPath path = heart;
    unite(path, stroked(stalk, 1.1));
    unite(path, withMirror(taperedLine(15, 62, 0.8)));
    return path;
}

struct Drawing {
    ReportOrnamentDrawings::Entry entry;
    QPainterPath (*build)();
};

const QList<Drawing>& drawings()
{
    static const QList<Drawing> list = {
        {{QStringLiteral("flourish"), QStringLiteral("_ReportOrnament_Flourish")}, flourish},
        {{QStringLiteral("vine"), QStringLiteral("_ReportOrnament_Vine")}, vine},
        {{QStringLiteral("diamondRule"), QStringLiteral("_ReportOrnament_DiamondRule")}, diamondRule},
        {{QStringLiteral("oakLeaves"), QStringLiteral("_ReportOrnament_OakLeaves")}, oakLeaves},
        {{QStringLiteral("stars"), QStringLiteral("_ReportOrnament_Stars"), false}, stars},
        {{QStringLiteral("scrollwork"), QStringLiteral("_ReportOrnament_Scrollwork")}, scrollwork},
        {{QStringLiteral("beadedRule"), QStringLiteral("_ReportOrnament_BeadedRule")}, beadedRule},
        {{QStringLiteral("laurel"), QStringLiteral("_ReportOrnament_Laurel")}, laurel},
        {{QStringLiteral("hedera"), QStringLiteral("_ReportOrnament_Hedera")}, hedera},
    };
    return list;
}

} // namespace ReportOrnamentDrawingsDetail

namespace ReportOrnamentDrawings {

const Entry* entryForIdentifier(const QString& identifier)
{
    for (const Entry& entry : catalogue()) {
        if (entry.identifier == identifier) return &entry;
    }
    return nullptr;
}

const QList<Entry>& catalogue()
{
    static const QList<Entry> entries = [] {
        QList<Entry> list;
        for (const auto& drawing : ReportOrnamentDrawingsDetail::drawings()) list.append(drawing.entry);
        return list;
    }();
    return entries;
}

QPainterPath pathForIdentifier(const QString& identifier)
{
    // Built once: the outlines of strokes and the cut-outs cost more than
    // filling, and every page of a report draws the same two.
    static const QHash<QString, QPainterPath> paths = [] {
        QHash<QString, QPainterPath> built;
        for (const auto& drawing : ReportOrnamentDrawingsDetail::drawings()) {
            built.insert(drawing.entry.identifier, drawing.build());
        }
        return built;
    }();
    return paths.value(identifier);
}

} // namespace ReportOrnamentDrawings
