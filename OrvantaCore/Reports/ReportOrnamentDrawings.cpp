#include "OrvantaCore/Reports/ReportOrnamentDrawings.h"

#include <QHash>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace ReportOrnamentDrawingsDetail {

constexpr double kPi = 3.14159265358979323846;

// A drawing is made of pieces added to one path filled with the winding
// rule, every closed outline turned the same way first, so that pieces
// overlapping each other stay filled. Only outlines that are no holes are
// added so (a hole is made by addRing). No boolean operations: they flatten
// curves into hundreds of points, which every page of a PDF would carry.
double signedArea(const QPainterPath& subpath)
{
    const QPolygonF polygon = subpath.toFillPolygon();
    double twice = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon.at(i), b = polygon.at((i + 1) % polygon.size());
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return twice / 2;
}

QList<QPainterPath> subpaths(const QPainterPath& path)
{
    QList<QPainterPath> list;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo() || list.isEmpty()) {
            list.append(QPainterPath(QPointF(element)));
        } else if (element.isLineTo()) {
            list.last().lineTo(element);
        } else if (element.isCurveTo() && i + 2 < path.elementCount()) {
            list.last().cubicTo(element, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    return list;
}

QPainterPath sameWay(const QPainterPath& subpath)
{
    return signedArea(subpath) < 0 ? subpath.toReversed() : subpath;
}

void add(QPainterPath& into, const QPainterPath& outline)
{
    into.setFillRule(Qt::WindingFill);
    for (const QPainterPath& subpath : subpaths(outline)) into.addPath(sameWay(subpath));
}

QPainterPath piece(const QPainterPath& outline)
{
    QPainterPath path;
    add(path, outline);
    return path;
}

// The outer outline with the inner one cut out of it.
void addRing(QPainterPath& into, const QPainterPath& outer, const QPainterPath& inner)
{
    into.setFillRule(Qt::WindingFill);
    into.addPath(sameWay(outer));
    into.addPath(sameWay(inner).toReversed());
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

// A smooth curve through the points (a Catmull-Rom spline as cubic
// Béziers): few elements where sampling a formula would give hundreds.
QPainterPath smoothThrough(const QList<QPointF>& points)
{
    QPainterPath path;
    if (points.isEmpty()) return path;
    path.moveTo(points.first());
    const qsizetype last = points.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        const QPointF before = points.at(std::max<qsizetype>(i - 1, 0));
        const QPointF from = points.at(i), to = points.at(i + 1);
        const QPointF after = points.at(std::min(i + 2, last));
        path.cubicTo(from + (to - before) / 6, to - (after - from) / 6, to);
    }
    return path;
}

QPainterPath mirroredX(const QPainterPath& path)
{
    return QTransform::fromScale(-1, 1).map(path);
}

QPainterPath withMirror(const QPainterPath& rightHalf)
{
    QPainterPath both;
    add(both, rightHalf);
    add(both, mirroredX(rightHalf));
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
    QPainterPath right = piece(stroked(scroll, 1.5));
    add(right, stroked(tendril, 1.0));
    add(right, circle(QPointF(36.5, -8.5), 1.3));
    QPainterPath path = withMirror(right);
    add(path, diamond(QPointF(0, 0), 4, 5));
    return path;
}

// A stem waving across the line, a leaf at every crest.
QPainterPath vine()
{
    constexpr double halfWidth = 80;
    constexpr double amplitude = 4.5;
    constexpr double period = 40;
    QList<QPointF> wave;
    for (double x = -halfWidth; x <= halfWidth + 0.01; x += period / 8)
        wave.append(QPointF(x, amplitude * std::sin(2 * kPi * x / period)));
    const QPainterPath stem = smoothThrough(wave);
    QPainterPath path = piece(stroked(stem, 1.2));
    // Crests at x = period / 4 + k * period / 2, alternately above and below.
    for (int k = -4; k < 4; ++k) {
        const double x = period / 4 + k * period / 2;
        const bool up = std::sin(2 * kPi * x / period) < 0;
        const QPointF crest(x, amplitude * std::sin(2 * kPi * x / period));
        add(path, placed(leaf(9, 3.2), crest, up ? -60 : 60));
        add(path, placed(leaf(6, 2.4), crest, up ? -130 : 130));
    }
    add(path, circle(QPointF(-halfWidth, 0), 1.6));
    add(path, circle(QPointF(halfWidth, 0), 1.6));
    return path;
}

// A fine rule broken by a diamond between two beads.
QPainterPath diamondRule()
{
    QPainterPath right = piece(taperedLine(11, 100, 0.9));
    add(right, circle(QPointF(9, 0), 1.4));
    QPainterPath path = withMirror(right);
    addRing(path, diamond(QPointF(0, 0), 5, 5), diamond(QPointF(0, 0), 2.2, 2.2));
    return path;
}

// One lobed oak leaf from its base at the origin along +x, its midrib cut out.
QPainterPath oakLeaf(double length, double width)
{
    constexpr int steps = 36;
    auto halfWidth = [&](double t) {
        // Widest two thirds of the way out, in rounded lobes.
        const double envelope = std::pow(std::sin(kPi * std::pow(t, 0.8)), 0.8);
        return width * envelope * (0.68 + 0.32 * std::abs(std::cos(4.5 * kPi * t)));
    };
    // Each half of the blade runs out along its edge and back along the
    // midrib, which the two halves leave open from the stalk to two thirds
    // of the way out; beyond, they overlap, so no seam shows.
    auto half = [&](double side) {
        QList<QPointF> edge;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            edge.append(QPointF(length * t, side * halfWidth(t)));
        }
        QPainterPath path = smoothThrough(edge);
        const double gap = width * 0.05;
        path.lineTo(length * 0.8, -side * gap);
        path.lineTo(length * 0.68, side * gap);
        path.lineTo(length * 0.02, side * gap);
        path.closeSubpath();
        return path;
    };
    QPainterPath path;
    add(path, half(-1));
    add(path, half(1));
    QPainterPath stalk;
    stalk.moveTo(-length * 0.12, 0);
    stalk.lineTo(length * 0.03, 0);
    add(path, stroked(stalk, width * 0.16));
    return path;
}

// Two oak leaves spreading from an acorn.
QPainterPath oakLeaves()
{
    QPainterPath right = piece(placed(oakLeaf(42, 7.5), QPointF(7, 3), -12));
    QPainterPath path = withMirror(right);
    // The acorn: its cup, and below a thin gap the nut.
    QPainterPath cup;
    cup.moveTo(-4.6, 0.6);
    cup.cubicTo(-4.6, -3.2, 4.6, -3.2, 4.6, 0.6);
    cup.quadTo(0, 2.4, -4.6, 0.6);
    cup.closeSubpath();
    QPainterPath nut;
    nut.moveTo(-3.4, 1.6);
    nut.quadTo(0, 3.6, 3.4, 1.6);
    nut.cubicTo(3.6, 6, 1.5, 9, 0, 9.2);
    nut.cubicTo(-1.5, 9, -3.6, 6, -3.4, 1.6);
    nut.closeSubpath();
    QPainterPath acorn;
    add(acorn, cup);
    add(acorn, nut);
    QPainterPath stalk;
    stalk.moveTo(0, -2.2);
    stalk.quadTo(0.4, -4.5, 1.8, -5.5);
    add(acorn, stroked(stalk, 1.0));
    add(path, acorn);
    return path;
}

// Three stars, the middle one larger, between short rules.
QPainterPath stars()
{
    QPainterPath path = piece(star(QPointF(0, 0), 8, 3.3));
    add(path, star(QPointF(20, 0.8), 5.2, 2.1));
    add(path, star(QPointF(-20, 0.8), 5.2, 2.1));
    add(path, withMirror(taperedLine(29, 60, 0.8)));
    return path;
}

// Two spirals back to back on a short stem.
QPainterPath scrollwork()
{
    constexpr double centreX = 38;
    QList<QPointF> turns = {QPointF(5, 0), QPointF(centreX - 13, 0)};
    constexpr int steps = 42; // 16 to a turn
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double angle = kPi + t * 2.6 * kPi;
        const double radius = 13 - 10 * t;
        turns.append(QPointF(centreX + radius * std::cos(angle), radius * std::sin(angle)));
    }
    QPainterPath spiral;
    spiral.moveTo(turns.at(0));
    spiral.lineTo(turns.at(1));
    spiral.connectPath(smoothThrough(turns.mid(1)));
    QPainterPath right = piece(stroked(spiral, 1.4));
    add(right, circle(QPointF(centreX + 3 * std::cos(3.6 * kPi), 3 * std::sin(3.6 * kPi)), 1.5));
    QPainterPath path = withMirror(right);
    add(path, circle(QPointF(0, 0), 2.6));
    return path;
}

// A fine rule strung with beads, a larger one at the centre.
QPainterPath beadedRule()
{
    QPainterPath right = piece(taperedLine(4, 100, 0.5));
    for (int i = 1; i <= 7; ++i) add(right, circle(QPointF(12.0 * i, 0), 1.9 - 0.15 * i));
    QPainterPath path = withMirror(right);
    add(path, circle(QPointF(0, 0), 3.2));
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
    QPainterPath right = piece(stroked(stem, 1.1));
    for (int i = 0; i < 6; ++i) {
        const double t = 0.12 + i * 0.155;
        const double size = 1.0 - 0.09 * i;
        const double direction = tangentDegrees(t);
        add(right, placed(leaf(11 * size, 3.4 * size), at(t), direction - 38));
        add(right, placed(leaf(11 * size, 3.4 * size), at(t), direction + 38));
    }
    add(right, placed(leaf(9, 2.8), end, tangentDegrees(1)));
    QPainterPath path = withMirror(right);
    add(path, circle(QPointF(0, 5), 2.4));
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
    QPainterPath path = piece(heart);
    add(path, stroked(stalk, 1.1));
    add(path, withMirror(taperedLine(15, 62, 0.8)));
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
