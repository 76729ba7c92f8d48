#include "Platform/Services/Tiles/TileLoader.h"

#include <QHashFunctions>

namespace Platform {

TileSet tileSetForMapType(int mapType)
{
    TileSet set;
    set.identifier = mapType == 1 ? QStringLiteral("Satellite") : mapType == 2 ? QStringLiteral("Hybrid") : QStringLiteral("Standard");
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
