#include "Platform/Services/Tiles/TileLoader.h"

#include "Platform/Base/UserDefaults.h"

#include <QHashFunctions>

namespace Platform {

namespace TileLoaderDetail {

const char* const satelliteTemplate = "https://tiles.maps.eox.at/wmts/1.0.0/s2cloudless_3857/default/g/{z}/{y}/{x}.jpg";
const char* const satelliteAttribution =
    "Sentinel-2 cloudless by EOX IT Services GmbH (contains modified Copernicus Sentinel data 2016)";

// The built-in tile sets, free to use with their attribution. The test harness
// replaces every template with one of its own through the environment, so
// that no test can reach a real server whatever it does to the settings.
TileSet builtInTileSet(int mapType)
{
    TileSet set;
    switch (mapType) {
    case 1:
        set = {QStringLiteral("Satellite"), {QLatin1String(satelliteTemplate)}, QLatin1String(satelliteAttribution), 14};
        break;
    case 2:
        set = {QStringLiteral("Hybrid"),
               {QLatin1String(satelliteTemplate),
                QStringLiteral("https://tiles.maps.eox.at/wmts/1.0.0/overlay_bright_3857/default/g/{z}/{y}/{x}.png")},
               QLatin1String(satelliteAttribution) + QStringLiteral("; labels © OpenStreetMap contributors, rendering EOX"),
               14};
        break;
    default:
        set = {QStringLiteral("Standard"), {QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png")},
               QStringLiteral("© OpenStreetMap contributors"), 19};
        break;
    }
    const QString testTemplate = qEnvironmentVariable(testTemplateVariable);
    if (!testTemplate.isEmpty()) set.urlTemplates = QStringList(set.urlTemplates.size(), testTemplate);
    return set;
}

} // namespace TileLoaderDetail

TileSet tileSetForMapType(int mapType)
{
    TileSet set = TileLoaderDetail::builtInTileSet(mapType);
    const UserDefaults* defaults = UserDefaults::standardUserDefaults();
    const QString prefix = QStringLiteral("MapTiles") + set.identifier;
    const QStringList templates = defaults->stringArrayForKey(prefix + QStringLiteral("URLTemplates"));
    if (!templates.isEmpty()) set.urlTemplates = templates;
    const QVariant attribution = defaults->objectForKey(prefix + QStringLiteral("Attribution"));
    if (attribution.typeId() == QMetaType::QString) set.attribution = attribution.toString();
    const QVariant maxZoom = defaults->objectForKey(prefix + QStringLiteral("MaxZoom"));
    if (maxZoom.isValid()) {
        bool ok = false;
        const qint64 level = maxZoom.toLongLong(&ok);
        if (ok && level >= 0 && level <= 30) set.maxZoom = int(level);
    }
    return set;
}

QString TileAddress::url() const
{
    QString url = urlTemplate;
    url.replace(QStringLiteral("{z}"), QString::number(z));
    url.replace(QStringLiteral("{x}"), QString::number(x));
    url.replace(QStringLiteral("{y}"), QString::number(y));
    return url;
}

size_t qHash(const TileAddress& address, size_t seed)
{
    return qHashMulti(seed, address.urlTemplate, address.z, address.x, address.y);
}

struct TileLoader::Private {
    Configuration configuration;
};

TileLoader& TileLoader::shared()
{
    static TileLoader* loader = new TileLoader(Configuration());
    return *loader;
}

TileLoader::TileLoader(const Configuration& configuration, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->configuration = configuration;
}

TileLoader::~TileLoader() = default;

const TileLoader::Configuration& TileLoader::configuration() const { return d->configuration; }
QImage TileLoader::tile(const TileAddress&) { return {}; }
QImage TileLoader::cachedTile(const TileAddress&) { return {}; }
bool TileLoader::isOffline() const { return false; }
void TileLoader::storeTile(const TileAddress&, const QByteArray&, const QDateTime&) {}
void TileLoader::clearMemoryCache() {}

} // namespace Platform

#include "moc_TileLoader.cpp"
