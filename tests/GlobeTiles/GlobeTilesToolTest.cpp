// orvanta-globe-tiles, run as the build runs it: the tiles it draws from a
// small hand-written world in TopoJSON (water, land, borders, a country across
// the antimeridian, names only where they fit), the fallback without data,
// and broken input refused with a clear message and the tiles kept.

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>

namespace GlobeTilesToolTestFile {

// Westland (40 W to 5 E) and Eastland (5 E to 40 E) between 20 S and 20 N,
// sharing the border at 5 E; Dateland across the antimeridian (160 E to
// 160 W, 35 N to 55 N, jumping from 180 to -180 as the data do); Tiny, a one-degree island with a name far too long
// for it. Quantized to hundredths of a degree, delta-encoded; Eastland runs
// along the border backwards (~0). The land object joins them.
constexpr const char* kWorld = R"({
  "type": "Topology",
  "transform": {"scale": [0.01, 0.01], "translate": [-180, -90]},
  "arcs": [
    [[18500, 11000], [0, -4000]],
    [[18500, 7000], [-4500, 0], [0, 4000], [4500, 0]],
    [[18500, 11000], [3500, 0], [0, -4000], [-3500, 0]],
    [[34000, 12500], [-32000, 0], [0, 2000], [32000, 0], [0, -2000]],
    [[28000, 9000], [100, 0], [0, 100], [-100, 0], [0, -100]]
  ],
  "objects": {
    "countries": {"type": "GeometryCollection", "geometries": [
      {"type": "Polygon", "arcs": [[1, 0]], "properties": {"name": "Westland"}},
      {"type": "Polygon", "arcs": [[2, -1]], "properties": {"name": "Eastland"}},
      {"type": "MultiPolygon", "arcs": [[[3]]], "properties": {"name": "Dateland"}},
      {"type": "Polygon", "arcs": [[4]], "properties": {"name": "The Most Serene Republic of Tiny"}}
    ]},
    "land": {"type": "GeometryCollection", "geometries": [
      {"type": "MultiPolygon", "arcs": [[[1, 2]], [[3]], [[4]]]}
    ]}
  }
})";

QString toolPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvanta-globe-tiles"));
}

struct ToolRun {
    bool exitedNormally = false;
    int exitCode = -1;
    QString errors;
};

ToolRun runTool(const QStringList& arguments)
{
    QProcess process;
    process.start(toolPath(), arguments);
    ToolRun run;
    if (!process.waitForStarted() || !process.waitForFinished(120000)) return run;
    run.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString writeFile(const QString& name, const QByteArray& text)
{
    const QString path = QDir(Testing::testRoot()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
}

// Draws the tiles of the world (or, with no world, the fallback) into a
// folder of its own.
QString drawTiles(const char* world, const QString& name)
{
    const QString out = QDir(Testing::testRoot()).filePath(name);
    QStringList arguments{out};
    if (world) arguments << writeFile(name + QStringLiteral(".json"), world);
    const ToolRun run = runTool(arguments);
    EXPECT_TRUE(run.exitedNormally);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return out;
}

QString tilePath(const QString& out, int set, int zoom, int row, int column)
{
    return QStringLiteral("%1/%2/%3/%4/%5.png").arg(out).arg(set).arg(zoom).arg(row).arg(column);
}

// The pixel at a place in Web Mercator at the zoom level.
QColor pixelAt(const QString& out, int set, int zoom, double longitude, double latitude, int dx = 0)
{
    const double world = 256.0 * (1 << zoom);
    const double phi = latitude * M_PI / 180.0;
    const int x = int(std::floor((longitude + 180.0) / 360.0 * world)) + dx;
    const int y = int(std::floor((1.0 - std::log(std::tan(M_PI / 4 + phi / 2)) / M_PI) / 2.0 * world));
    const QImage tile(tilePath(out, set, zoom, y / 256, x / 256));
    EXPECT_FALSE(tile.isNull()) << "no tile at " << longitude << ", " << latitude;
    return tile.isNull() ? QColor() : tile.pixelColor(x % 256, y % 256);
}

bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

const QColor kWater(0xaa, 0xd3, 0xdf);
const QColor kLand(0xf2, 0xef, 0xe9);

// Every set holds the 85 tiles of zoom levels 0 to 3, 256 x 256, and nothing
// else.
void expectFullSets(const QString& out)
{
    for (int set = 0; set < 2; ++set) {
        int files = 0;
        QDirIterator it(QStringLiteral("%1/%2").arg(out).arg(set), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++files;
        }
        EXPECT_EQ(files, 85) << "set " << set;
        for (int zoom = 0; zoom <= 3; ++zoom)
            for (int row = 0; row < (1 << zoom); ++row)
                for (int column = 0; column < (1 << zoom); ++column) {
                    const QImage tile(tilePath(out, set, zoom, row, column));
                    EXPECT_EQ(tile.size(), QSize(256, 256)) << qPrintable(tilePath(out, set, zoom, row, column));
                }
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(GlobeTilesToolTest, DrawsWaterLandAndBordersOfBothSetsAtEveryZoomLevel)
{
    const QString out = drawTiles(kWorld, QStringLiteral("world"));
    expectFullSets(out);
    EXPECT_EQ(readAll(out + QStringLiteral("/tiles.stamp")), "data\n");
    EXPECT_TRUE(readAll(out + QStringLiteral("/README")).contains("Natural Earth"));

    struct Place {
        const char* what;
        double longitude, latitude;
        QColor colour;
    };
    const Place places[] = {
        {"inside Westland", -35, -15, kLand},
        {"inside Eastland", 35, 15, kLand},
        {"the open ocean", -100, -40, kWater},
        {"Dateland west of the antimeridian", 165, 38, kLand},
        {"Dateland east of the antimeridian", -165, 38, kLand},
        {"the latitude of Dateland far from it", -60, 45, kWater},
        {"north of everything", 0, 70, kWater},
    };
    for (const Place& place : places)
        for (int set = 0; set < 2; ++set)
            for (int zoom = 0; zoom <= 3; ++zoom) {
                const QColor actual = pixelAt(out, set, zoom, place.longitude, place.latitude);
                EXPECT_TRUE(near(actual, place.colour))
                    << place.what << ", set " << set << ", zoom " << zoom << ": " << qPrintable(actual.name());
            }

    // A border shows as a purple line; a coast does not.
    const auto darkest = [&](int set, int zoom, double longitude, double latitude) {
        QColor darkest = Qt::white;
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor pixel = pixelAt(out, set, zoom, longitude, latitude, dx);
            if (pixel.green() < darkest.green()) darkest = pixel;
        }
        return darkest;
    };
    for (int set = 0; set < 2; ++set)
        for (int zoom = 2; zoom <= 3; ++zoom) {
            const QColor border = darkest(set, zoom, 5, -10);
            EXPECT_LT(border.green(), 200) << "the border, set " << set << ", zoom " << zoom;
            // Land is yellowish (blue under green), the border's purple not.
            EXPECT_GT(border.red(), border.green() + 10) << "purple, set " << set << ", zoom " << zoom;
            EXPECT_GT(border.blue(), border.green()) << "purple, set " << set << ", zoom " << zoom;
            EXPECT_GE(darkest(set, zoom, -40, -10).green(), 205) << "Westland's coast, set " << set << ", zoom " << zoom;
        }
}

TEST(GlobeTilesToolTest, NamesCountriesInTheInternationalSetOnlyWhereTheNameFits)
{
    const QString out = drawTiles(kWorld, QStringLiteral("names"));
    const auto sameTile = [&](int zoom, int row, int column) {
        return QImage(tilePath(out, 0, zoom, row, column)) == QImage(tilePath(out, 1, zoom, row, column));
    };
    // No names at the whole world's zoom levels.
    EXPECT_TRUE(sameTile(0, 0, 0));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) EXPECT_TRUE(sameTile(1, row, column));
    // Westland's name at zoom level 3 (the tile of 20 W at the equator, rows
    // 3 and 4 meet there).
    EXPECT_FALSE(sameTile(3, 3, 3) && sameTile(3, 4, 3));
    // Dateland's name across the antimeridian, on both sides (zoom level 2,
    // row 1, the first and the last column).
    EXPECT_FALSE(sameTile(2, 1, 0));
    EXPECT_FALSE(sameTile(2, 1, 3));
    // Tiny (100 E, 0 N: row 3, column 6) has no room for its name.
    EXPECT_TRUE(sameTile(3, 3, 6));
}

TEST(GlobeTilesToolTest, DrawsWaterWithAGraticuleWithoutData)
{
    const QString out = drawTiles(nullptr, QStringLiteral("fallback"));
    expectFullSets(out);
    EXPECT_EQ(readAll(out + QStringLiteral("/tiles.stamp")), "fallback\n");
    for (int set = 0; set < 2; ++set)
        for (int zoom = 0; zoom <= 3; ++zoom) {
            EXPECT_TRUE(near(pixelAt(out, set, zoom, -37, -18), kWater)) << "set " << set << ", zoom " << zoom;
            // The 30th meridian east: a line darker than the water.
            int green = 255;
            for (int dx = -2; dx <= 2; ++dx) green = std::min(green, pixelAt(out, set, zoom, 30, 10, dx).green());
            EXPECT_LT(green, kWater.green() - 10) << "set " << set << ", zoom " << zoom;
        }
}

TEST(GlobeTilesToolTest, RefusesBrokenDataWithAClearMessageAndKeepsTheTiles)
{
    const QString out = drawTiles(kWorld, QStringLiteral("kept"));
    const QByteArray before = readAll(tilePath(out, 1, 3, 3, 3));
    ASSERT_FALSE(before.isEmpty());

    struct Case {
        const char* what;
        QByteArray json;
        const char* message;
    };
    const Case cases[] = {
        {"cut short", QByteArray(kWorld).left(200), "is not JSON"},
        {"not a topology", R"({"type": "FeatureCollection", "features": []})", "not a TopoJSON topology"},
        {"no countries", R"({"type": "Topology", "arcs": [], "objects": {}})", "no \"countries\" object"},
        {"an arc index past the arcs",
         R"({"type": "Topology", "arcs": [[[0, 0], [1, 1]]], "objects": {"countries": {"type": "GeometryCollection",
            "geometries": [{"type": "Polygon", "arcs": [[0, 7]]}]}}})",
         "arc index 7 is outside the 1 arcs"},
        {"a reversed arc index past the arcs",
         R"({"type": "Topology", "arcs": [[[0, 0], [1, 1]]], "objects": {"countries": {"type": "GeometryCollection",
            "geometries": [{"type": "Polygon", "arcs": [[-3]]}]}}})",
         "outside the 1 arcs"},
        {"a position of text",
         R"({"type": "Topology", "arcs": [[[0, "north"], [1, 1]]], "objects": {"countries": {"type": "GeometryCollection",
            "geometries": []}}})",
         "arcs[0] is not a number"},
        {"a transform of one number",
         R"({"type": "Topology", "transform": {"scale": [1], "translate": [0, 0]}, "arcs": [], "objects": {}})",
         "scale and translate need two numbers"},
    };
    for (const Case& broken : cases) {
        const ToolRun run = runTool({out, writeFile(QStringLiteral("broken.json"), broken.json)});
        EXPECT_TRUE(run.exitedNormally) << broken.what;
        EXPECT_EQ(run.exitCode, 1) << broken.what;
        EXPECT_TRUE(run.errors.contains(QLatin1String(broken.message))) << broken.what << ": " << run.errors.toStdString();
        EXPECT_EQ(readAll(out + QStringLiteral("/tiles.stamp")), "data\n") << broken.what;
        EXPECT_EQ(readAll(tilePath(out, 1, 3, 3, 3)), before) << broken.what;
    }

    const ToolRun missing = runTool({out, QDir(Testing::testRoot()).filePath(QStringLiteral("absent.json"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.contains(QLatin1String("cannot read"))) << missing.errors.toStdString();
}

} // namespace GlobeTilesToolTestFile
