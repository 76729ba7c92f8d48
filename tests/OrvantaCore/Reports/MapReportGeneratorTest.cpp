// The map report: its events numbered in date order across its base
// objects, the table of them, what it says without a subject, and the map
// itself drawn on served tiles, on the plain grid when none can be had, and
// without waiting on a server that does not answer.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/MapReportGenerator.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Tiles/TileLoader.h"

#include "PlatformMaps/TileServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace MapReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

// Johann's events are in the file out of their order; Anna's undated death
// follows her emigration; the couple married in Bremen. Bremen and Hamburg
// lie on nearly one latitude, Milwaukee is where both died.
const char* const kTree = R"(0 HEAD
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Johann /Meyer/
1 SEX M
1 DEAT
2 DATE 3 MAY 1910
2 PLAC Milwaukee
3 MAP
4 LATI N43.0389
4 LONG W87.9065
1 BIRT
2 DATE 12 MAR 1850
2 PLAC Bremen
3 MAP
4 LATI N53.0793
4 LONG E8.8017
1 OCCU Carpenter
2 DATE 1872
1 RESI
2 DATE 1875
2 PLAC Altona
1 FAMS @F1@
0 @I2@ INDI
1 NAME Anna /Schmidt/
1 SEX F
1 BIRT
2 DATE 1852
2 PLAC Verden
3 MAP
4 LATI N52.9235
4 LONG E9.2350
1 EMIG
2 DATE 1881
2 PLAC Hamburg
3 MAP
4 LATI N53.5511
4 LONG E9.9937
1 DEAT
2 PLAC Milwaukee
1 FAMS @F1@
0 @I3@ INDI
1 NAME Karl /Weber/
1 SEX M
1 BIRT
2 DATE 1 JAN 1900
2 PLAC Ostende
3 MAP
4 LATI N51.2000
4 LONG E2.0000
1 DEAT
2 DATE 1 JAN 1960
2 PLAC Eastbourne
3 MAP
4 LATI N51.2000
4 LONG E0.0000
0 @F1@ FAM
1 HUSB @I1@
1 WIFE @I2@
1 MARR
2 DATE 1874
2 PLAC Bremen
0 TRLR
)";

class MapReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        importTree(kTree);
    }

    Platform::Ref<MapReportGenerator> generatorFor(const QList<Platform::ObjectRef>& objects)
    {
        Platform::Ref<MapReportGenerator> g(new MapReportGenerator(context.get()));
        g->setLocalizationIdentifier(QStringLiteral("en"));
        g->setShouldReformatAllDatesToLocalized(true);
        g->setBaseObjects(objects);
        return g;
    }

    static Platform::ObjectRef object(const Platform::Ref<Person>& p) { return Platform::ObjectRef(p.get()); }

    // The map picture of the last report.
    const ReportImageElement* map() const
    {
        for (const ReportElementRef& element : elements) {
            if (auto* image = dynamic_cast<const ReportImageElement*>(element.get())) return image;
        }
        return nullptr;
    }

    // The picture's colour at a point of the map (in points).
    QColor pixel(const QPointF& point) const
    {
        const QImage image = map()->image();
        const double scale = image.devicePixelRatio();
        return image.pixelColor(int(point.x() * scale), int(point.y() * scale));
    }
};

// The grid's sheet, where nothing else is drawn.
const QColor kPlainSheet(0xf4, 0xf2, 0xec);

TEST_F(MapReportGeneratorTest, EventsAreNumberedInDateOrderAcrossTheBaseObjects)
{
    // One person: the events with a place in the order of the life, those
    // without a coordinate unnumbered; an occupation without place is left out.
    QStringList rows = linesContaining(report(*generatorFor({object(person("I1"))})), QStringLiteral("row: "));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("row: # | Event | Date | Place"),
                                 QStringLiteral("row: 1 | Birth | 12 March 1850 | Bremen"),
                                 QStringLiteral("row: – | Residence | 1875 | Altona / no coordinates"),
                                 QStringLiteral("row: 2 | Death | 3 May 1910 | Milwaukee")}));
    ASSERT_NE(map(), nullptr);
    EXPECT_EQ(map()->elementSize(), MapReportGenerator::mapSize());
    EXPECT_EQ(map()->image().size(), (MapReportGenerator::mapSize() * MapReportGenerator::MapScale).toSize());

    // Two persons and their family: one numbering over all, by date; an
    // undated death keeps its place after the event before it; whose event
    // it is in a column of its own. The place Milwaukee of Anna's death has
    // its coordinate from Johann's.
    Platform::Ref<Family> family = findFamily(*context, QStringLiteral("@I1@"));
    ASSERT_NE(family, nullptr);
    rows = linesContaining(report(*generatorFor({object(person("I1")), object(person("I2")), Platform::ObjectRef(family.get())})),
                           QStringLiteral("row: "));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("row: # | Event | Date | Place | Name"),
                                 QStringLiteral("row: 1 | Birth | 12 March 1850 | Bremen | Johann Meyer"),
                                 QStringLiteral("row: 2 | Birth | 1852 | Verden | Anna Schmidt"),
                                 QStringLiteral("row: 3 | Marriage | 1874 | Bremen | ") + family->familyName(),
                                 QStringLiteral("row: – | Residence | 1875 | Altona / no coordinates | Johann Meyer"),
                                 QStringLiteral("row: 4 | Emigration | 1881 | Hamburg | Anna Schmidt"),
                                 QStringLiteral("row: 5 | Death |  | Milwaukee | Anna Schmidt"),
                                 QStringLiteral("row: 6 | Death | 3 May 1910 | Milwaukee | Johann Meyer")}));
    // The names and places link to their records.
    for (const char* text : {"Anna Schmidt", "Verden"}) {
        const QList<QVariantMap> runs = runsWithText(elements, QLatin1String(text));
        ASSERT_FALSE(runs.isEmpty()) << text;
        EXPECT_FALSE(runs.first().value(ReportControllerObjectIDAttribute).toString().isEmpty()) << text;
    }
}

TEST_F(MapReportGeneratorTest, WithoutALiveBaseObjectThereIsNoReport)
{
    const ReportGeneratorClass* cls = BaseReportGenerator::generatorClassNamed(QStringLiteral("MapReportGenerator"));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->reportName(), QStringLiteral("Map Report"));
    EXPECT_EQ(cls->entityNamesOfSupportedBaseObjects(), (QStringList{QStringLiteral("Person"), QStringLiteral("Family")}));
    EXPECT_TRUE(cls->subjectEntityName().isEmpty()); // a report of a list: the books' objects-based sections
    EXPECT_NE(Platform::ClassRegistry::shared().classNamed(QStringLiteral("MapReportGenerator")), nullptr);

    Platform::Ref<Person> doomed = person("I3");
    Platform::Ref<Person> kept = person("I2");
    context->deleteObject(doomed.get());
    const struct {
        QList<Platform::ObjectRef> objects;
        qint64 code; // 0: a report
    } cases[] = {
        {{}, ReportGeneratorNothingToShowError},
        {{object(doomed)}, ReportGeneratorObjectGoneError},
        {{object(doomed), object(kept)}, 0},
    };
    for (const auto& c : cases) {
        Platform::Error error;
        const ReportElementList made = generatorFor(c.objects)->generateReportElementsWithError(&error);
        EXPECT_EQ(error.code(), c.code) << c.objects.size();
        EXPECT_EQ(made.isEmpty(), c.code != 0) << c.objects.size();
        if (c.code == ReportGeneratorNothingToShowError)
            EXPECT_EQ(error.userInfo().value(GenerateErrorKey).toString(), QStringLiteral("_Report_Error_NoPerson"));
        if (c.code == 0)
            EXPECT_EQ(linesContaining(describe(made), QStringLiteral("row: ")).size(), 4) << "Anna's three events and the header";
    }
}

TEST_F(MapReportGeneratorTest, OfflineThePinsAndTheLineStandOnAPlainGridWithANote)
{
    // The tests' tile address is a closed port: no tile comes.
    Platform::Ref<MapReportGenerator> g = generatorFor({object(person("I3"))});
    report(*g);
    ASSERT_NE(map(), nullptr);
    EXPECT_FALSE(g->lastMapHadTiles());
    EXPECT_TRUE(map()->title().string().contains(QStringLiteral("No map could be loaded"))) << map()->title().string().toStdString();

    // Two places on one latitude: the wider side fits the picture with an
    // eighth of room each side, so the pins stand 193.5 points either side
    // of the middle, the line between them.
    const QSizeF size = MapReportGenerator::mapSize();
    const QColor pin = g->style()->colorWithKey(AccentColorKey);
    const double y = size.height() / 2;
    EXPECT_EQ(pixel({size.width() / 2 - 193.5 - 5, y}), pin); // Eastbourne, its number's left
    EXPECT_EQ(pixel({size.width() / 2 + 193.5 + 5, y}), pin); // Ostende
    EXPECT_NE(pixel({size.width() / 2, y}), kPlainSheet);     // the line
    EXPECT_EQ(pixel({size.width() / 2 + 20, y - 40}), kPlainSheet); // clear of the grid's lines
}

// A tile server the standard tile set points at, and a loader caching in the
// test's folder.
struct ServedTiles {
    Testing::TileServer server;
    std::unique_ptr<Platform::TileLoader> loader;
    ServedTiles()
    {
        Platform::UserDefaults::standardUserDefaults()->setObject(QStringList{server.urlTemplate()},
                                                                  QStringLiteral("MapTilesStandardURLTemplates"));
        Platform::TileLoader::Configuration configuration;
        configuration.cacheDirectory = Testing::testRoot() + QStringLiteral("/MapTiles");
        loader = std::make_unique<Platform::TileLoader>(configuration);
    }
};

TEST_F(MapReportGeneratorTest, ServedTilesAreTheMapUnderThePins)
{
    ServedTiles tiles;
    Platform::Ref<MapReportGenerator> g = generatorFor({object(person("I3"))});
    g->setTileLoader(tiles.loader.get());
    report(*g);
    ASSERT_NE(map(), nullptr);
    EXPECT_TRUE(g->lastMapHadTiles());
    EXPECT_FALSE(map()->title().string().contains(QStringLiteral("No map could be loaded")));
    EXPECT_GT(tiles.server.totalRequests(), 0);

    // Away from the pins and the line: a served tile's colour.
    QSet<QRgb> served;
    static const QRegularExpression path(QStringLiteral(R"(^/(\d+)/(\d+)/(\d+)\.png$)"));
    for (const Testing::TileServer::Request& request : tiles.server.requests()) {
        const QRegularExpressionMatch m = path.match(request.path);
        if (m.hasMatch())
            served.insert(Testing::TileServer::tileImage(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                              .pixel(10, 10));
    }
    EXPECT_TRUE(served.contains(pixel({20, 40}).rgb())) << pixel({20, 40}).name().toStdString();
    const QSizeF size = MapReportGenerator::mapSize();
    EXPECT_EQ(pixel({size.width() / 2 + 193.5 + 5, size.height() / 2}), g->style()->colorWithKey(AccentColorKey));
}

TEST_F(MapReportGeneratorTest, AServerThatDoesNotAnswerDoesNotHoldTheReport)
{
    ServedTiles tiles;
    tiles.server.setDelayMs(120000);
    Platform::Ref<MapReportGenerator> g = generatorFor({object(person("I3"))});
    g->setTileLoader(tiles.loader.get());
    g->setMapTileTimeout(0.5);
    QElapsedTimer clock;
    clock.start();
    report(*g);
    // It gave up long before the server would have answered.
    EXPECT_LT(clock.elapsed(), 60000);
    ASSERT_NE(map(), nullptr);
    EXPECT_FALSE(g->lastMapHadTiles());
    EXPECT_TRUE(map()->title().string().contains(QStringLiteral("No map could be loaded")));
}

} // namespace MapReportGeneratorTestFile
