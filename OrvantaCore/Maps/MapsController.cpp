#include "OrvantaCore/Maps/MapsController.h"

#include "Platform/Store/ManagedObjectContext.h"

#include <QPainter>

// --- BaseMapsControllerDataSource --------------------------------------------

struct BaseMapsControllerDataSource::Private {
    MapsController* controller = nullptr;
    qint64 minYear = -1;
    qint64 maxYear = -1;
    qint64 fromYear = -1;
    qint64 toYear = -1;
    Platform::Ref<BaseMapsControllerLegendLayer> legendLayer;
};

BaseMapsControllerDataSource::BaseMapsControllerDataSource(MapsController* controller)
    : QObject(controller), d(std::make_unique<Private>())
{
    d->controller = controller;
}

BaseMapsControllerDataSource::~BaseMapsControllerDataSource() = default;

MapsController* BaseMapsControllerDataSource::mapsController() const { return d->controller; }
qint64 BaseMapsControllerDataSource::minYear() const { return d->minYear; }
qint64 BaseMapsControllerDataSource::maxYear() const { return d->maxYear; }
qint64 BaseMapsControllerDataSource::fromYear() const { return d->fromYear; }
qint64 BaseMapsControllerDataSource::toYear() const { return d->toYear; }

void BaseMapsControllerDataSource::setFromYear(qint64 year)
{
    if (d->minYear < 0) return;
    year = std::clamp(year, d->minYear, d->toYear);
    changeValueForKey(QStringLiteral("fromYear"), [&] { d->fromYear = year; });
}

void BaseMapsControllerDataSource::setToYear(qint64 year)
{
    if (d->minYear < 0) return;
    year = std::clamp(year, d->fromYear, d->maxYear);
    changeValueForKey(QStringLiteral("toYear"), [&] { d->toYear = year; });
}

BaseMapsControllerLegendLayer* BaseMapsControllerDataSource::legendLayer() const { return d->legendLayer.get(); }

void BaseMapsControllerDataSource::setLegendLayer(BaseMapsControllerLegendLayer* layer)
{
    changeValueForKey(QStringLiteral("legendLayer"), [&] { d->legendLayer = layer; });
}

void BaseMapsControllerDataSource::setYearRange(qint64 minYear, qint64 maxYear)
{
    d->minYear = minYear;
    d->maxYear = maxYear;
    d->fromYear = minYear;
    d->toYear = maxYear;
}

QVariant BaseMapsControllerDataSource::valueForKey(const QString& key) const
{
    if (key == QLatin1String("minYear")) return d->minYear;
    if (key == QLatin1String("maxYear")) return d->maxYear;
    if (key == QLatin1String("fromYear")) return d->fromYear;
    if (key == QLatin1String("toYear")) return d->toYear;
    if (key == QLatin1String("legendLayer")) return Platform::toVariant(d->legendLayer);
    if (key == QLatin1String("dataSourceIdentifier")) return dataSourceIdentifier();
    if (key == QLatin1String("displayName")) return displayName();
    if (key == QLatin1String("displayExplanation")) return displayExplanation();
    return KeyValueCoding::valueForKey(key);
}

// --- Data sources --------------------------------------------------------------

namespace MapsControllerDetail {

class EmptyLegendLayer : public BaseMapsControllerLegendLayer {
public:
    qint64 requiredHeightForWidth(qint64) const override { return 0; }
    bool hasAnyInformation() const override { return false; }
    bool canShowMoreInformationForCurrentBounds() const override { return false; }
};

class EventsDataSource : public BaseMapsControllerDataSource {
public:
    using BaseMapsControllerDataSource::BaseMapsControllerDataSource;
    QString dataSourceIdentifier() const override { return QStringLiteral("births"); }
    QString displayName() const override { return QStringLiteral("Births"); }
    QString displayExplanation() const override { return QString(); }
    QImage displayPlatformImage() const override { return QImage(); }
    BaseMapsControllerLegendLayerRef legendLayerForAnnotation(Platform::MapAnnotation*) override { return nullptr; }
    void reload() { setLegendLayer(Platform::make<EmptyLegendLayer>().get()); }
};

} // namespace MapsControllerDetail

// --- MapsController ------------------------------------------------------------

struct MapsController::Private {
    Platform::ManagedObjectContext* context = nullptr;
    MapsControllerDelegate* delegate = nullptr;
    std::unique_ptr<Platform::MapView> mapView;
    QList<BaseMapsControllerDataSource*> dataSources;
    QPointer<BaseMapsControllerDataSource> current;
    bool slideshowRunning = false;
};

MapsController::MapsController(Platform::ManagedObjectContext* context, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->context = context;
    d->mapView = std::make_unique<Platform::MapView>(QRectF(0, 0, 400, 300));
}

MapsController::~MapsController() = default;

Platform::ManagedObjectContext* MapsController::managedObjectContext() const { return d->context; }
MapsControllerDelegate* MapsController::delegate() const { return d->delegate; }
void MapsController::setDelegate(MapsControllerDelegate* delegate) { d->delegate = delegate; }

void MapsController::start()
{
    auto* births = new MapsControllerDetail::EventsDataSource(this);
    births->reload();
    d->dataSources = {births};
    setCurrentDataSource(births);
}

Platform::MapView* MapsController::mapView() const { return d->mapView.get(); }
QList<BaseMapsControllerDataSource*> MapsController::availableDataSources() const { return d->dataSources; }

BaseMapsControllerDataSource* MapsController::dataSourceForIdentifier(const QString& identifier) const
{
    for (BaseMapsControllerDataSource* dataSource : d->dataSources)
        if (dataSource->dataSourceIdentifier() == identifier) return dataSource;
    return nullptr;
}

BaseMapsControllerDataSource* MapsController::currentDataSource() const { return d->current; }

void MapsController::setCurrentDataSource(BaseMapsControllerDataSource* dataSource)
{
    if (!dataSource || dataSource == d->current) return;
    changeValueForKey(QStringLiteral("currentDataSource"), [&] { d->current = dataSource; });
    if (d->delegate) d->delegate->mapsControllerDidChangeCurrentDataSourceTo(this, dataSource);
}

bool MapsController::slideshowRunning() const { return d->slideshowRunning; }
bool MapsController::slideshowPossible() const
{
    return d->current && d->current->minYear() >= 0 && d->current->minYear() < d->current->maxYear();
}
void MapsController::startSlideshow() {}
void MapsController::stopSlideshow() {}
void MapsController::showAllYears() {}
void MapsController::sizeToFit() {}
void MapsController::setSlideshowYearStep(qint64) {}
void MapsController::setSlideshowStepDelay(double) {}
void MapsController::setShowUserPosition(bool show) { d->mapView->setShowsUserLocation(show); }
void MapsController::setDisplayConnectionLinesIfPresent(bool) {}
void MapsController::setAlwaysSizeToFitForNewDatasource(bool) {}
void MapsController::setDisplayMinimalOrMaximalValuesIfPresent(bool) {}
void MapsController::setSlideshowJumpOverYearsWithoutEvents(bool) {}
void MapsController::setSlideshowOnlyIncreaseToYear(bool) {}
void MapsController::setSlideshowSizeToFitWithEachStep(bool) {}
void MapsController::setSlideshowAlwaysStartsAtCurrentFromYear(bool) {}

QVariant MapsController::valueForKey(const QString& key) const
{
    if (key == QLatin1String("slideshowRunning")) return slideshowRunning();
    if (key == QLatin1String("slideshowPossible")) return slideshowPossible();
    if (key == QLatin1String("currentDataSource"))
        return d->current ? QVariant::fromValue(static_cast<QObject*>(d->current.data())) : QVariant();
    return KeyValueCoding::valueForKey(key);
}

#include "moc_MapsController.cpp"
