// orvanta-globe-tiles OUT [COUNTRIES.json]: draws the globe's resource tiles,
// the 85 tiles of zoom levels 0 to 3 of both tile sets, as
// OUT/<set>/<z>/<y>/<x>.png (set 0 national, 1 international; zoom, row from
// the north, column from the antimeridian), 256 x 256 pixels in Web Mercator.
//
// With COUNTRIES.json (the countries of Natural Earth in TopoJSON, as the
// world-atlas package ships them) the tiles show water, land and country
// borders in the colours of the standard OpenStreetMap style, so that the
// step to the server's tiles at zoom level 4 does not jump; the international
// set also names the countries in English at zoom levels 2 and 3. Without it
// both sets are plain water with a graticule. Writes OUT/README and, last,
// OUT/tiles.stamp ("data" or "fallback").

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kTileSize = 256;
constexpr int kDeepestZoom = 3;
constexpr double kMaxLatitude = 85.0511287798066;

// The standard OpenStreetMap style's colours at low zoom levels.
const QColor kWater(0xaa, 0xd3, 0xdf);
const QColor kLand(0xf2, 0xef, 0xe9);
const QColor kBorder(0x8d, 0x61, 0x8b);
const QColor kLabel(0x6d, 0x4a, 0x6b);
const QColor kGraticule(0x8e, 0xb9, 0xc7);

// Border widths and opacity per zoom level: thin at the whole world, nearly
// the server's 1.2 pixels at zoom level 3.
constexpr double kBorderWidth[kDeepestZoom + 1] = {0.5, 0.6, 0.8, 1.0};
constexpr double kBorderOpacity[kDeepestZoom + 1] = {0.4, 0.5, 0.6, 0.65};

// Label sizes in pixels per zoom level, tried in order: the larger where the
// country has room for it.
const std::vector<int> kLabelSizes[kDeepestZoom + 1] = {{}, {}, {11, 10}, {13, 11, 10}};

struct Failure {
    QString message;
};

// A point in the Web Mercator square, both coordinates 0 to 1 (x east from
// the antimeridian, y south from about 85.05 degrees north).
QPointF mercator(double longitude, double latitude)
{
    // A little past the square's edge, so that polygons reaching the poles
    // (Antarctica) fill the tiles to their edge.
    const double clamped = std::clamp(latitude, -kMaxLatitude - 0.5, kMaxLatitude + 0.5);
    const double phi = clamped * M_PI / 180.0;
    const double y = (1.0 - std::log(std::tan(M_PI / 4.0 + phi / 2.0)) / M_PI) / 2.0;
    return {(longitude + 180.0) / 360.0, y};
}

using Ring = std::vector<int>; // arc indices; ~i is arc i reversed
struct Polygon {
    std::vector<Ring> rings; // the outer ring first, then the holes
};
struct Country {
    QString name;
    std::vector<Polygon> polygons;
};

struct Topology {
    std::vector<std::vector<QPointF>> arcs; // in the Mercator square
    std::vector<Country> countries;
    std::vector<Polygon> land; // the land as one, when the file has it
};

double number(const QJsonValue& value, const QString& where)
{
    if (!value.isDouble()) throw Failure{QStringLiteral("%1 is not a number").arg(where)};
    return value.toDouble();
}

QJsonArray array(const QJsonValue& value, const QString& where)
{
    if (!value.isArray()) throw Failure{QStringLiteral("%1 is not an array").arg(where)};
    return value.toArray();
}

Ring readRing(const QJsonValue& value, int arcCount, const QString& where)
{
    Ring ring;
    for (const QJsonValue& index : array(value, where)) {
        const double raw = number(index, where + QStringLiteral(": an arc index"));
        const int arc = static_cast<int>(raw);
        const int actual = arc < 0 ? ~arc : arc;
        if (raw != arc || actual >= arcCount)
            throw Failure{QStringLiteral("%1: arc index %2 is outside the %3 arcs").arg(where).arg(raw).arg(arcCount)};
        ring.push_back(arc);
    }
    if (ring.empty()) throw Failure{QStringLiteral("%1: a ring without arcs").arg(where)};
    return ring;
}

// The polygons of a Polygon or MultiPolygon geometry; none for the others
// (points, lines, null geometries carry no area).
std::vector<Polygon> readPolygons(const QJsonObject& geometry, int arcCount, const QString& where)
{
    const QString type = geometry.value(QStringLiteral("type")).toString();
    std::vector<Polygon> polygons;
    const auto readPolygon = [&](const QJsonValue& value, const QString& at) {
        Polygon polygon;
        for (const QJsonValue& ring : array(value, at)) polygon.rings.push_back(readRing(ring, arcCount, at));
        if (!polygon.rings.empty()) polygons.push_back(std::move(polygon));
    };
    if (type == QLatin1String("Polygon")) {
        readPolygon(geometry.value(QStringLiteral("arcs")), where);
    } else if (type == QLatin1String("MultiPolygon")) {
        for (const QJsonValue& polygon : array(geometry.value(QStringLiteral("arcs")), where))
            readPolygon(polygon, where);
    } else if (type == QLatin1String("GeometryCollection")) {
        const QJsonArray members = array(geometry.value(QStringLiteral("geometries")), where + QStringLiteral(".geometries"));
        for (int i = 0; i < members.size(); ++i) {
            const std::vector<Polygon> inner = readPolygons(members.at(i).toObject(), arcCount,
                                                            QStringLiteral("%1.geometries[%2]").arg(where).arg(i));
            polygons.insert(polygons.end(), inner.begin(), inner.end());
        }
    }
    return polygons;
}

Topology readTopology(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Failure{QStringLiteral("%1 is not JSON: %2 at offset %3").arg(path, parseError.errorString()).arg(parseError.offset)};
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("type")).toString() != QLatin1String("Topology"))
        throw Failure{QStringLiteral("%1 is not a TopoJSON topology (no \"type\": \"Topology\")").arg(path)};

    // Quantized topologies keep their positions as integer deltas, scaled
    // and moved by the transform; the others keep plain positions.
    bool quantized = false;
    double scale[2] = {1, 1}, translate[2] = {0, 0};
    if (root.contains(QStringLiteral("transform"))) {
        const QJsonObject transform = root.value(QStringLiteral("transform")).toObject();
        const QJsonArray s = array(transform.value(QStringLiteral("scale")), QStringLiteral("transform.scale"));
        const QJsonArray t = array(transform.value(QStringLiteral("translate")), QStringLiteral("transform.translate"));
        if (s.size() != 2 || t.size() != 2)
            throw Failure{QStringLiteral("transform: scale and translate need two numbers each")};
        for (int i = 0; i < 2; ++i) {
            scale[i] = number(s.at(i), QStringLiteral("transform.scale"));
            translate[i] = number(t.at(i), QStringLiteral("transform.translate"));
        }
        quantized = true;
    }

    Topology topology;
    const QJsonArray arcs = array(root.value(QStringLiteral("arcs")), QStringLiteral("arcs"));
    topology.arcs.reserve(arcs.size());
    for (int i = 0; i < arcs.size(); ++i) {
        const QString where = QStringLiteral("arcs[%1]").arg(i);
        std::vector<QPointF> points;
        double x = 0, y = 0;
        for (const QJsonValue& position : array(arcs.at(i), where)) {
            const QJsonArray pair = array(position, where);
            if (pair.size() < 2) throw Failure{QStringLiteral("%1: a position without two numbers").arg(where)};
            const double a = number(pair.at(0), where), b = number(pair.at(1), where);
            if (quantized) {
                x += a;
                y += b;
                points.push_back(mercator(x * scale[0] + translate[0], y * scale[1] + translate[1]));
            } else {
                points.push_back(mercator(a, b));
            }
        }
        if (points.size() < 2) throw Failure{QStringLiteral("%1: an arc needs two positions").arg(where)};
        topology.arcs.push_back(std::move(points));
    }

    const QJsonObject objects = root.value(QStringLiteral("objects")).toObject();
    const QJsonObject countries = objects.value(QStringLiteral("countries")).toObject();
    if (countries.isEmpty()) throw Failure{QStringLiteral("%1 has no \"countries\" object").arg(path)};
    const QJsonArray geometries = array(countries.value(QStringLiteral("geometries")), QStringLiteral("countries.geometries"));
    const int arcCount = static_cast<int>(topology.arcs.size());
    for (int i = 0; i < geometries.size(); ++i) {
        const QJsonObject geometry = geometries.at(i).toObject();
        Country country;
        country.name = geometry.value(QStringLiteral("properties")).toObject().value(QStringLiteral("name")).toString().trimmed();
        country.polygons = readPolygons(geometry, arcCount, QStringLiteral("countries.geometries[%1]").arg(i));
        topology.countries.push_back(std::move(country));
    }
    if (objects.contains(QStringLiteral("land")))
        topology.land = readPolygons(objects.value(QStringLiteral("land")).toObject(), arcCount, QStringLiteral("land"));
    return topology;
}

// The arc's points as far apart as a fraction of a pixel at the zoom level
// (the ends always kept, so that rings sharing an arc still meet).
std::vector<QPointF> simplified(const std::vector<QPointF>& arc, double tolerance)
{
    std::vector<QPointF> kept{arc.front()};
    for (size_t i = 1; i + 1 < arc.size(); ++i) {
        const QPointF d = arc[i] - kept.back();
        if (std::abs(d.x()) > tolerance || std::abs(d.y()) > tolerance) kept.push_back(arc[i]);
    }
    kept.push_back(arc.back());
    return kept;
}

// The ring's points in the Mercator square, continued across the
// antimeridian instead of jumping back (Russia runs on east of x = 1), and a
// ring around a pole (Antarctica) closed along that pole.
std::vector<QPointF> ringPoints(const Ring& ring, const std::vector<std::vector<QPointF>>& arcs, bool closed = true)
{
    std::vector<QPointF> points;
    for (int index : ring) {
        const std::vector<QPointF>& arc = arcs[index < 0 ? ~index : index];
        const int n = static_cast<int>(arc.size());
        // Each arc after the first starts where the last one ended.
        for (int k = points.empty() ? 0 : 1; k < n; ++k) points.push_back(arc[index < 0 ? n - 1 - k : k]);
    }
    double shift = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const double step = points[i].x() + shift - points[i - 1].x();
        if (step > 0.5) shift -= 1;
        else if (step < -0.5) shift += 1;
        points[i].rx() += shift;
    }
    if (closed && points.size() > 1 && std::abs(points.back().x() - points.front().x()) > 0.5) {
        double meanY = 0;
        for (const QPointF& p : points) meanY += p.y();
        const double pole = mercator(0, meanY / points.size() > 0.5 ? -90 : 90).y();
        points.emplace_back(points.back().x(), pole);
        points.emplace_back(points.front().x(), pole);
    }
    return points;
}

void addPoints(QPainterPath* path, const std::vector<QPointF>& points, double dx, double scale, bool closed)
{
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p((points[i].x() + dx) * scale, points[i].y() * scale);
        if (i == 0) path->moveTo(p);
        else path->lineTo(p);
    }
    if (closed) path->closeSubpath();
}

// The copies one west and one east of the square the points reach into.
std::vector<int> copiesFor(const std::vector<QPointF>& points)
{
    double low = 1e9, high = -1e9;
    for (const QPointF& p : points) low = std::min(low, p.x()), high = std::max(high, p.x());
    std::vector<int> shifts;
    for (int dx : {-1, 0, 1})
        if (low + dx < 1 && high + dx > 0) shifts.push_back(dx);
    return shifts;
}

// The polygons, scaled, in three paths: as they are, and the parts beyond
// the antimeridian moved one world west or east. Filled one by one, so that
// no two copies of a polygon cancel each other out.
struct PolygonPaths {
    QPainterPath copies[3]; // one west, as they are, one east
};

PolygonPaths polygonsPaths(const std::vector<Polygon>& polygons, const std::vector<std::vector<QPointF>>& arcs, double scale)
{
    PolygonPaths paths;
    for (QPainterPath& path : paths.copies) path.setFillRule(Qt::OddEvenFill);
    for (const Polygon& polygon : polygons) {
        std::vector<std::vector<QPointF>> rings;
        for (const Ring& ring : polygon.rings) rings.push_back(ringPoints(ring, arcs));
        // All rings decide: Antarctica's outer ring is a sliver around the
        // pole and its coast a hole in it.
        std::vector<QPointF> all;
        for (const auto& points : rings) all.insert(all.end(), points.begin(), points.end());
        for (int dx : copiesFor(all))
            for (const auto& points : rings) addPoints(&paths.copies[dx + 1], points, dx, scale, true);
    }
    return paths;
}

QPainterPath polygonsPath(const std::vector<Polygon>& polygons, const std::vector<std::vector<QPointF>>& arcs, double scale)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const Polygon& polygon : polygons)
        for (const Ring& ring : polygon.rings) addPoints(&path, ringPoints(ring, arcs), 0, scale, true);
    return path;
}

// The arcs two different countries share: their borders, and not the coasts.
std::vector<int> borderArcs(const Topology& topology)
{
    std::vector<int> owner(topology.arcs.size(), -1);
    std::vector<bool> shared(topology.arcs.size(), false);
    for (int c = 0; c < static_cast<int>(topology.countries.size()); ++c)
        for (const Polygon& polygon : topology.countries[c].polygons)
            for (const Ring& ring : polygon.rings)
                for (int index : ring) {
                    const int arc = index < 0 ? ~index : index;
                    if (owner[arc] == -1) owner[arc] = c;
                    else if (owner[arc] != c) shared[arc] = true;
                }
    std::vector<int> borders;
    for (int i = 0; i < static_cast<int>(shared.size()); ++i)
        if (shared[i]) borders.push_back(i);
    return borders;
}

struct Label {
    QString text; // may hold a line break
    int pixelSize;
    QRectF rect; // in the zoom level's world pixels
};

double ringArea(const Ring& ring, const std::vector<std::vector<QPointF>>& arcs)
{
    const std::vector<QPointF> points = ringPoints(ring, arcs);
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF a = points[i], b = points[(i + 1) % points.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(area) / 2.0;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a, ap = p - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = ap - ab * t;
    return std::hypot(d.x(), d.y());
}

// The ways to write a name: on one line, or broken at the space nearest its
// middle.
QStringList labelForms(const QString& name)
{
    QStringList forms{name};
    int best = -1;
    for (int i = 0; i < name.size(); ++i)
        if (name.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - name.size() / 2) < std::abs(best - name.size() / 2)))
            best = i;
    if (best > 0) forms << name.left(best) + QLatin1Char('\n') + name.mid(best + 1);
    return forms;
}

QFont labelFont(int pixelSize)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// Where the countries' names go at the zoom level: in the largest polygon of
// each country, at the first of its deepest inner points where the name fits
// inside the polygon, the larger countries first, no two names overlapping.
std::vector<Label> placeLabels(const Topology& topology, int zoom)
{
    const double world = kTileSize * std::pow(2.0, zoom);
    struct Candidate {
        const Country* country;
        const Polygon* polygon;
        double area;
    };
    std::vector<Candidate> candidates;
    for (const Country& country : topology.countries) {
        if (country.name.isEmpty()) continue;
        const Polygon* largest = nullptr;
        double largestArea = 0;
        for (const Polygon& polygon : country.polygons) {
            // The largest ring's area: Antarctica's outer ring is a sliver
            // around the pole, its land the "hole" of the coast.
            double area = 0;
            for (const Ring& ring : polygon.rings) area = std::max(area, ringArea(ring, topology.arcs));
            if (area > largestArea) largest = &polygon, largestArea = area;
        }
        if (largest) candidates.push_back({&country, largest, largestArea});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.area > b.area; });

    std::vector<Label> placed;
    for (const Candidate& candidate : candidates) {
        std::vector<Polygon> one{*candidate.polygon};
        const QPainterPath shape = polygonsPath(one, topology.arcs, world);
        const QRectF bounds = shape.boundingRect();
        if (bounds.width() < 12 || bounds.height() < 8) continue; // too small for any name
        // Inner points on a grid, deepest first.
        std::vector<std::pair<double, QPointF>> anchors;
        constexpr int kGrid = 24;
        for (int i = 0; i <= kGrid; ++i)
            for (int j = 0; j <= kGrid; ++j) {
                const QPointF p(bounds.left() + bounds.width() * (i + 0.5) / (kGrid + 1),
                                bounds.top() + bounds.height() * (j + 0.5) / (kGrid + 1));
                // Only inside the square of the map (Antarctica reaches far below it).
                if (p.y() < 10 || p.y() > world - 10 || !shape.contains(p)) continue;
                double depth = std::numeric_limits<double>::max();
                for (int k = 0; k < shape.elementCount(); ++k) {
                    const QPainterPath::Element a = shape.elementAt(k);
                    if (k + 1 >= shape.elementCount() || shape.elementAt(k + 1).isMoveTo()) continue;
                    depth = std::min(depth, distanceToSegment(p, a, shape.elementAt(k + 1)));
                }
                anchors.emplace_back(depth, p);
            }
        std::sort(anchors.begin(), anchors.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (anchors.size() > 12) anchors.resize(12);

        std::optional<Label> chosen;
        for (int size : kLabelSizes[zoom]) {
            const QFontMetricsF metrics(labelFont(size));
            for (const QString& form : labelForms(candidate.country->name)) {
                const QRectF text = metrics.boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignCenter, form);
                for (const auto& anchor : anchors) {
                    QRectF rect(QPointF(0, 0), text.size());
                    rect.moveCenter(anchor.second);
                    // The halo inside the country too, and a gap to the others.
                    if (rect.top() < 4 || rect.bottom() > world - 4 || !shape.contains(rect.adjusted(-2, -1, 2, 1))) continue;
                    const QRectF spaced = rect.adjusted(-4, -3, 4, 3);
                    if (std::any_of(placed.begin(), placed.end(), [&](const Label& l) { return l.rect.intersects(spaced); }))
                        continue;
                    chosen = Label{form, size, rect};
                    break;
                }
                if (chosen) break;
            }
            if (chosen) break;
        }
        if (chosen) placed.push_back(*chosen);
    }
    return placed;
}

void drawLabel(QPainter* painter, const Label& label)
{
    const QFont font = labelFont(label.pixelSize);
    const QFontMetricsF metrics(font);
    QPainterPath text;
    const QStringList lines = label.text.split(QLatin1Char('\n'));
    double y = label.rect.top() + metrics.ascent();
    for (const QString& line : lines) {
        const double width = metrics.horizontalAdvance(line);
        text.addText(QPointF(label.rect.center().x() - width / 2, y), font, line);
        y += metrics.lineSpacing();
    }
    painter->strokePath(text, QPen(QColor(255, 255, 255, 190), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->fillPath(text, kLabel);
}

// The names on the tile, those across the antimeridian on both its sides.
void drawLabels(QPainter* painter, const std::vector<Label>& labels, const QRectF& tile, double world)
{
    for (const Label& label : labels)
        for (double dx : {-world, 0.0, world}) {
            const Label copy{label.text, label.pixelSize, label.rect.translated(dx, 0)};
            if (copy.rect.adjusted(-3, -3, 3, 3).intersects(tile)) drawLabel(painter, copy);
        }
}

void drawGraticule(QPainter* painter, int zoom)
{
    const double world = kTileSize * std::pow(2.0, zoom);
    const int step = zoom < 2 ? 30 : 15;
    painter->setPen(QPen(kGraticule, zoom < 2 ? 0.6 : 0.8));
    painter->setBrush(Qt::NoBrush);
    for (int longitude = -180 + step; longitude < 180; longitude += step) {
        const double x = mercator(longitude, 0).x() * world;
        painter->drawLine(QPointF(x, 0), QPointF(x, world));
    }
    for (int latitude = -90 + step; latitude < 90; latitude += step) {
        if (std::abs(latitude) > kMaxLatitude) continue;
        const double y = mercator(0, latitude).y() * world;
        painter->drawLine(QPointF(0, y), QPointF(world, y));
    }
}

void save(const QImage& image, const QString& out, int set, int zoom, int row, int column)
{
    const QString folder = QStringLiteral("%1/%2/%3/%4").arg(out).arg(set).arg(zoom).arg(row);
    if (!QDir().mkpath(folder)) throw Failure{QStringLiteral("cannot make the folder %1").arg(folder)};
    const QString path = QStringLiteral("%1/%2.png").arg(folder).arg(column);
    if (!image.save(path, "PNG")) throw Failure{QStringLiteral("cannot write %1").arg(path)};
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw Failure{QStringLiteral("cannot write %1").arg(path)};
}

int drawTiles(const QString& out, const QString& countriesPath)
{
    std::optional<Topology> topology;
    if (!countriesPath.isEmpty()) topology = readTopology(countriesPath);
    if (!QDir().mkpath(out)) throw Failure{QStringLiteral("cannot make the folder %1").arg(out)};
    // An older stamp goes first: a run that stops half way is redrawn.
    QFile::remove(QDir(out).filePath(QStringLiteral("tiles.stamp")));

    std::vector<int> borders;
    if (topology) borders = borderArcs(*topology);
    int written = 0;
    for (int zoom = 0; zoom <= kDeepestZoom; ++zoom) {
        const int count = 1 << zoom;
        const double world = kTileSize * double(count);
        PolygonPaths land;
        QPainterPath borderLines;
        std::vector<Label> labels;
        if (topology) {
            std::vector<std::vector<QPointF>> arcs;
            arcs.reserve(topology->arcs.size());
            for (const auto& arc : topology->arcs) arcs.push_back(simplified(arc, 0.3 / world));
            land = polygonsPaths(topology->land.empty() ? [&] {
                std::vector<Polygon> all;
                for (const Country& c : topology->countries) all.insert(all.end(), c.polygons.begin(), c.polygons.end());
                return all;
            }() : topology->land, arcs, world);
            for (int arc : borders) {
                const std::vector<QPointF> points = ringPoints(Ring{arc}, arcs, false);
                for (int dx : copiesFor(points)) addPoints(&borderLines, points, dx, world, false);
            }
            if (!kLabelSizes[zoom].empty()) labels = placeLabels(*topology, zoom);
        }
        for (int row = 0; row < count; ++row)
            for (int column = 0; column < count; ++column) {
                QImage base(kTileSize, kTileSize, QImage::Format_RGB32);
                base.fill(kWater);
                const QRectF tile(column * kTileSize, row * kTileSize, kTileSize, kTileSize);
                {
                    QPainter painter(&base);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.translate(-tile.topLeft());
                    if (topology) {
                        for (const QPainterPath& copy : land.copies) painter.fillPath(copy, kLand);
                        QColor border = kBorder;
                        border.setAlphaF(kBorderOpacity[zoom]);
                        painter.strokePath(borderLines, QPen(border, kBorderWidth[zoom], Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    } else {
                        drawGraticule(&painter, zoom);
                    }
                }
                save(base, out, 0, zoom, row, column);
                QImage international = base;
                if (!labels.empty()) {
                    QPainter painter(&international);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.translate(-tile.topLeft());
                    drawLabels(&painter, labels, tile, world);
                }
                save(international, out, 1, zoom, row, column);
                written += 2;
            }
    }

    const QByteArray readme = topology
        ? QByteArrayLiteral(
              "The globe's resource tiles: set 0 national, set 1 international (country names in English),\n"
              "<set>/<zoom>/<row>/<column>.png, zoom levels 0 to 3, 256 x 256 pixels, Web Mercator.\n"
              "Drawn by orvanta-globe-tiles from Natural Earth (https://www.naturalearthdata.com), public domain,\n"
              "by way of the world-atlas package (ISC licence), in the colours of the OpenStreetMap style.\n")
        : QByteArrayLiteral(
              "The globe's resource tiles: set 0 national, set 1 international,\n"
              "<set>/<zoom>/<row>/<column>.png, zoom levels 0 to 3, 256 x 256 pixels, Web Mercator.\n"
              "Drawn by orvanta-globe-tiles without map data (scripts/setup fetches it): water and a graticule.\n");
    writeText(QDir(out).filePath(QStringLiteral("README")), readme);
    writeText(QDir(out).filePath(QStringLiteral("tiles.stamp")), topology ? "data\n" : "fallback\n");
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: orvanta-globe-tiles OUT [COUNTRIES.json]\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const int written = drawTiles(arguments.at(1), arguments.size() == 3 ? arguments.at(2) : QString());
        std::printf("globe-tiles: %d\nglobe-tiles-ms: %lld\n", written, static_cast<long long>(timer.elapsed()));
        return 0;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "orvanta-globe-tiles: %s\n", qPrintable(failure.message));
        return 1;
    }
}
