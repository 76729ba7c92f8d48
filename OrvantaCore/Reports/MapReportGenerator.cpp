#include "OrvantaCore/Reports/MapReportGenerator.h"

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Maps/MapSnapshotter.h"
#include "Platform/Services/Tiles/TileLoader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

using Platform::AttributedString;
using Platform::CLLocationCoordinate2D;
using Platform::MutableAttributedString;

namespace MapReportGeneratorDetail {

using namespace GenealogyReportText;

const QString kEnabledEvents = QStringLiteral("enabledEventIdentifiers");

// A map shows where a life went: every type of event may belong on it.
QStringList allEventKeys()
{
    QStringList keys;
    for (EventKind kind : {EventKind::Person, EventKind::Family}) {
        for (const EventTypeInfo& info : EventCatalogue::eventTypes(kind)) {
            if (!info.eventKey.isEmpty() && !keys.contains(info.eventKey)) keys.append(info.eventKey);
        }
    }
    return keys;
}

// One event of the report: whose it is (index of the base object), where it
// lies and its number on the map (0: it has no pin).
struct Entry {
    EventRef event;
    int owner = 0;
    std::optional<CLLocationCoordinate2D> coordinate;
    QDateTime sortDate; // its own date, else the one of the owner's event before it
    int number = 0;
};

// A pin: one place, and the numbers of the events there.
struct Stop {
    CLLocationCoordinate2D coordinate;
    QList<int> numbers;
    int owner = 0;
};

std::optional<CLLocationCoordinate2D> coordinateOf(const Event* event)
{
    const Platform::Ref<Place> place = event->assignedPlace();
    if (!place || !place->hasCoordinate()) return std::nullopt;
    const Platform::Ref<Coordinate> coordinate = place->coordinate();
    if (!coordinate || coordinate->isEmpty()) return std::nullopt;
    const CLLocationCoordinate2D value{coordinate->latitude(), coordinate->longitude()};
    if (!Platform::CLLocationCoordinate2DIsValid(value)) return std::nullopt;
    return value;
}

bool hasPlace(const Event* event)
{
    return event->assignedPlace() || !event->locationString().simplified().isEmpty();
}

// The events of every base object with a place, in date order across them
// all. Each object's own events come in the order of a life (undated births
// first, an undated death before a dated burial); an undated event keeps its
// place after the dated one before it.
QList<Entry> entriesOf(const QList<Platform::ManagedObject*>& owners, const QStringList& enabled)
{
    QList<Entry> entries;
    for (int i = 0; i < owners.size(); ++i) {
        QList<EventRef> events;
        if (auto* person = dynamic_cast<Person*>(owners.at(i)))
            events = personEvents(person, enabled);
        else if (auto* family = dynamic_cast<Family*>(owners.at(i)))
            events = familyEvents(family, enabled);
        QDateTime carried;
        for (const EventRef& e : events) {
            const QDateTime date = e->dateAsDate();
            if (date.isValid()) carried = date;
            if (!hasPlace(e.get())) continue;
            entries.append({e, i, coordinateOf(e.get()), carried, 0});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.sortDate.isValid() != b.sortDate.isValid()) return !a.sortDate.isValid();
        return a.sortDate.isValid() && a.sortDate < b.sortDate;
    });
    int number = 0;
    for (Entry& entry : entries) {
        if (entry.coordinate) entry.number = ++number;
    }
    return entries;
}

// Events at the same place share one pin (a birth and a christening in one
// village), in the order of their first numbers.
QList<Stop> stopsOf(const QList<Entry>& entries)
{
    QList<Stop> stops;
    for (const Entry& entry : entries) {
        if (!entry.coordinate) continue;
        auto same = std::find_if(stops.begin(), stops.end(), [&](const Stop& stop) {
            return std::abs(stop.coordinate.latitude - entry.coordinate->latitude) < 1e-6
                && std::abs(stop.coordinate.longitude - entry.coordinate->longitude) < 1e-6;
        });
        if (same != stops.end())
            same->numbers.append(entry.number);
        else
            stops.append({*entry.coordinate, {entry.number}, entry.owner});
    }
    return stops;
}

// The map rectangle to show: every pin with room around it, and at least
// about half a degree each way, so that a single village is not shown
// street by street.
QRectF regionFor(const QList<Stop>& stops)
{
    QList<CLLocationCoordinate2D> coordinates;
    for (const Stop& stop : stops) coordinates.append(stop.coordinate);
    QRectF rect = Platform::mapRectForCoordinates(coordinates);
    const double pad = std::max(rect.width(), rect.height()) * 0.12;
    rect.adjust(-pad, -pad, pad, pad);
    const double least = Platform::MKMapSizeWorld * 0.5 / 360;
    const QPointF centre = rect.center();
    const QSizeF size(std::max(rect.width(), least), std::max(rect.height(), least));
    rect = QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
    // The square world ends north and south.
    if (rect.top() < 0) rect.moveTop(0);
    if (rect.bottom() > Platform::MKMapSizeWorld) rect.moveBottom(Platform::MKMapSizeWorld);
    return rect;
}

// The colour of a base object's pins and line: the style's accent for the
// first, then colours that stay apart from it and from each other.
QColor ownerColour(const BaseReportGeneratorBaseStyle& style, int owner)
{
    static const QColor others[] = {QColor(0x2f, 0x6f, 0xa8), QColor(0x5a, 0x8f, 0x29), QColor(0x8e, 0x44, 0x9a),
                                    QColor(0xc0, 0x7a, 0x12), QColor(0x44, 0x44, 0x44)};
    if (owner == 0) {
        const QColor accent = style.colorWithKey(AccentColorKey);
        return accent.isValid() && accent != Qt::black ? accent : QColor(0xb0, 0x3a, 0x2e);
    }
    return others[(owner - 1) % int(std::size(others))];
}

QString degrees(double value, bool latitude, double step)
{
    const int decimals = step < 1 ? 1 : 0;
    const double shown = latitude ? value : std::remainder(value, 360.0);
    if (std::abs(shown) < 1e-9) return QStringLiteral("0°");
    const QString hemisphere = latitude ? (shown > 0 ? QStringLiteral("N") : QStringLiteral("S"))
                                        : (shown > 0 ? QStringLiteral("E") : QStringLiteral("W"));
    return QString::number(std::abs(shown), 'f', decimals) + QStringLiteral("°") + hemisphere;
}

// Without tiles: a plain sheet with the lines of latitude and longitude, so
// that the pins still stand in their places relative to each other and to
// the degrees.
void drawGrid(QPainter& painter, const QRectF& visible, const QSizeF& size)
{
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor(0xf4, 0xf2, 0xec));
    if (visible.width() <= 0 || visible.height() <= 0) return;
    const double scale = size.width() / visible.width();
    const double west = visible.left() / Platform::MKMapSizeWorld * 360 - 180;
    const double east = visible.right() / Platform::MKMapSizeWorld * 360 - 180;
    const double north = Platform::MKCoordinateForMapPoint(QPointF(visible.center().x(), std::max(0.0, visible.top()))).latitude;
    const double south =
        Platform::MKCoordinateForMapPoint(QPointF(visible.center().x(), std::min(Platform::MKMapSizeWorld, visible.bottom()))).latitude;
    static const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 45, 90};
    const double wanted = std::max(east - west, north - south) / 6;
    double step = steps[std::size(steps) - 1];
    for (double s : steps) {
        if (s >= wanted) {
            step = s;
            break;
        }
    }
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(8);
    painter.setFont(font);
    const QPen line(QColor(0xd2, 0xcd, 0xc0), 0.6);
    const QColor label(0x8a, 0x84, 0x76);
    for (double lon = std::ceil(west / step) * step; lon <= east; lon += step) {
        const double x = ((lon + 180) / 360 * Platform::MKMapSizeWorld - visible.left()) * scale;
        painter.setPen(line);
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
        painter.setPen(label);
        painter.drawText(QPointF(x + 2, size.height() - 3), degrees(lon, false, step));
    }
    for (double lat = std::ceil(south / step) * step; lat <= north; lat += step) {
        const double y = (Platform::MKMapPointForCoordinate({lat, 0}).y() - visible.top()) * scale;
        painter.setPen(line);
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
        painter.setPen(label);
        painter.drawText(QPointF(3, y - 2), degrees(lat, true, step));
    }
}

// The line from place to place in date order, one per base object, under a
// light halo so that it reads on any map.
void drawRoutes(QPainter& painter, const QList<Entry>& entries, const Platform::MapSnapshotter& snapshotter,
                const BaseReportGeneratorBaseStyle& style, int owners)
{
    for (int owner = 0; owner < owners; ++owner) {
        QPolygonF route;
        for (const Entry& entry : entries) {
            if (entry.owner != owner || !entry.coordinate) continue;
            const QPointF point = snapshotter.pointForCoordinate(*entry.coordinate);
            if (route.isEmpty() || QLineF(route.last(), point).length() > 0.01) route.append(point);
        }
        if (route.size() < 2) continue;
        QColor colour = ownerColour(style, owner);
        painter.setPen(QPen(QColor(255, 255, 255, 170), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(route);
        colour.setAlpha(220);
        painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(route);
    }
}

// Numbered pins: a rounded mark with white numbers on the owner's colour,
// centred on its place. Where marks would cover each other (a village
// next to the town, seen from across an ocean) a later one moves aside,
// to the first free spot around its place, and a thin line leads from a
// dot on the place to it. Earlier events are drawn last, so they stay
// readable.
void drawPins(QPainter& painter, const QList<Stop>& stops, const Platform::MapSnapshotter& snapshotter,
              const BaseReportGeneratorBaseStyle& style, const QSizeF& size)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    constexpr double height = 16;
    constexpr double dot = 3;
    constexpr qsizetype MaximumPinsMovedAside = 300;

    struct Pin {
        QPointF place;
        QRectF mark;
        QString label;
        QColor colour;
    };
    QList<Pin> pins;
    for (const Stop& stop : stops) {
        QStringList numbers;
        for (int n : stop.numbers) numbers.append(QString::number(n));
        const QString label = numbers.join(QLatin1Char(','));
        const QPointF place = snapshotter.pointForCoordinate(stop.coordinate);
        const double width = std::max(height, metrics.horizontalAdvance(label) + 9);
        pins.append({place, QRectF(place.x() - width / 2, place.y() - height / 2, width, height), label, ownerColour(style, stop.owner)});
    }

    // Places first: no mark may hide another's place.
    const QRectF inside = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
    QList<QRectF> taken;
    for (qsizetype i = 0; i < pins.size(); ++i) {
        Pin& pin = pins[i];
        auto isFree = [&](const QRectF& mark) {
            if (!inside.contains(mark)) return false;
            for (const QRectF& other : taken) {
                if (other.adjusted(-1, -1, 1, 1).intersects(mark)) return false;
            }
            for (qsizetype j = 0; j < pins.size(); ++j) {
                if (j == i) continue;
                const QPointF p = pins.at(j).place;
                if (mark.adjusted(-dot, -dot, dot, dot).contains(p)) return false;
            }
            return true;
        };
        QRectF chosen = pin.mark;
        // Past a few hundred pins the map is full anyway; finding spots
        // would cost more than it shows.
        if (pins.size() <= MaximumPinsMovedAside && !isFree(chosen)) {
            bool found = false;
            static const QPointF directions[] = {{0.7, -0.7}, {1, 0}, {0.7, 0.7}, {0, 1}, {-0.7, 0.7}, {-1, 0}, {-0.7, -0.7}, {0, -1}};
            for (double distance : {20.0, 32.0, 46.0, 62.0}) {
                for (const QPointF& direction : directions) {
                    const QRectF moved = pin.mark.translated(direction.x() * (distance + pin.mark.width() / 2 - height / 2),
                                                             direction.y() * distance);
                    if (isFree(moved)) {
                        chosen = moved;
                        found = true;
                        break;
                    }
                }
                if (found) break;
            }
        }
        pin.mark = chosen;
        taken.append(chosen);
    }

    for (const Pin& pin : pins) {
        if (pin.mark.contains(pin.place)) continue;
        painter.setPen(QPen(pin.colour, 1));
        painter.drawLine(pin.place, pin.mark.center());
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(pin.colour);
        painter.drawEllipse(pin.place, dot, dot);
    }
    for (qsizetype i = pins.size() - 1; i >= 0; --i) {
        const Pin& pin = pins.at(i);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(pin.colour);
        painter.drawRoundedRect(pin.mark, height / 2, height / 2);
        painter.setPen(Qt::white);
        painter.drawText(pin.mark, Qt::AlignCenter, pin.label);
    }
    painter.setBrush(Qt::NoBrush);
}

// Waits for the snapshot's tiles: at most timeout seconds of real time,
// with the user's input held back and the run loop's default-mode calls
// deferred, as in a modal session (the snapshotter's own calls run in the
// common mode). The report is made synchronously, so this is the one place
// it may wait; a loader that is offline answers at once.
bool waitForTiles(Platform::MapSnapshotter& snapshotter, double timeout)
{
    if (!(timeout > 0) || !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    bool finished = false;
    bool complete = false;
    QEventLoop loop;
    snapshotter.setTimeout(timeout);
    snapshotter.startWithCompletionHandler([&](const Platform::MapSnapshot& snapshot, const Platform::Error& error) {
        finished = true;
        complete = error.isNull() && snapshot.isComplete();
        loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(int(std::min(timeout, 600.0) * 1000));
    Platform::RunLoop::main().enterModal();
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    Platform::RunLoop::main().leaveModal();
    snapshotter.cancel();
    return complete;
}

} // namespace MapReportGeneratorDetail

MapReportGenerator::MapReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    optionValues().insert(MapReportGeneratorDetail::kEnabledEvents, MapReportGeneratorDetail::allEventKeys());
}

QString MapReportGenerator::reportName()
{
    return localizedStringInLanguage(QStringLiteral("MapReport_Name"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList MapReportGenerator::optionKeys() const
{
    return BaseReportGenerator::optionKeys() << MapReportGeneratorDetail::kEnabledEvents;
}

QStringList MapReportGenerator::enabledEventIdentifiers() const
{
    return optionValues().value(MapReportGeneratorDetail::kEnabledEvents).toStringList();
}

void MapReportGenerator::setEnabledEventIdentifiers(const QStringList& identifiers)
{
    setValueForKey(identifiers, MapReportGeneratorDetail::kEnabledEvents);
}

// The first base object still in the tree; else the first one (so that a
// report of deleted objects says so).
Platform::ManagedObject* MapReportGenerator::subjectObject() const
{
    Platform::ManagedObject* first = nullptr;
    for (const Platform::ObjectRef& object : baseObjects()) {
        auto* managed = dynamic_cast<Platform::ManagedObject*>(object.get());
        if (!managed) continue;
        if (!managed->isDeleted() && managed->managedObjectContext()) return managed;
        if (!first) first = managed;
    }
    return first;
}

QString MapReportGenerator::missingSubjectErrorKey() const
{
    return QStringLiteral("_Report_Error_NoPerson");
}

ReportElementList MapReportGenerator::generateElements(Platform::Error* error)
{
    using namespace MapReportGeneratorDetail;
    Q_UNUSED(error);
    lastMapHadTiles_ = false;
    ReportBuilder b(*this);

    QList<Platform::ManagedObject*> owners;
    for (const Platform::ObjectRef& object : baseObjects()) {
        auto* managed = dynamic_cast<Platform::ManagedObject*>(object.get());
        if (!managed || managed->isDeleted() || !managed->managedObjectContext()) continue;
        if (!dynamic_cast<Person*>(managed) && !dynamic_cast<Family*>(managed)) continue;
        if (!owners.contains(managed)) owners.append(managed);
    }

    auto ownerName = [&](Platform::ManagedObject* owner, ReportTextRole role) -> AttributedString {
        if (auto* person = dynamic_cast<Person*>(owner)) return personName(b, person, false, role);
        auto* family = static_cast<Family*>(owner);
        return b.link(family->familyName(), family, role);
    };

    ReportElementList out;
    MutableAttributedString title;
    if (owners.size() == 1) {
        title = ownerName(owners.first(), ReportTextRole::Title);
    } else if (owners.size() <= 3) {
        QList<AttributedString> names;
        for (Platform::ManagedObject* owner : owners) names.append(ownerName(owner, ReportTextRole::Title));
        title = b.joined(names, ReportTextRole::Title);
    } else {
        title = b.plain(b.text(QStringLiteral("MapReport_Title_Many")).arg(owners.size()), ReportTextRole::Title);
    }
    out.append(b.titleBlock(title, b.text(QStringLiteral("MapReport_Name"))));

    const bool allPrivate = std::all_of(owners.begin(), owners.end(), [](Platform::ManagedObject* owner) {
        auto* record = dynamic_cast<BaseObject*>(owner);
        return record && record->isPrivate();
    });
    if (!owners.isEmpty() && allPrivate) {
        out.append(b.paragraph(b.plain(b.text(owners.size() == 1 && dynamic_cast<Person*>(owners.first())
                                                  ? QStringLiteral("_Report_PrivatePerson")
                                                  : QStringLiteral("MapReport_AllPrivate")),
                                       ReportTextRole::Small)));
        return out;
    }

    const QList<Entry> entries = entriesOf(owners, enabledEventIdentifiers());
    const QList<Stop> stops = stopsOf(entries);

    if (entries.isEmpty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("MapReport_NoEvents")))));
        return out;
    }

    if (stops.isEmpty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("MapReport_NoCoordinates")))));
    } else {
        const QSizeF size = mapSize();
        Platform::MapSnapshotOptions options;
        options.setMapRect(regionFor(stops));
        options.setSize(size);
        options.setScale(MapScale);
        Platform::MapSnapshotter snapshotter(options, tileLoader_);
        bool tiles = waitForTiles(snapshotter, mapTileTimeout_);

        QImage picture(QSize(int(size.width() * MapScale), int(size.height() * MapScale)), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(MapScale);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (tiles)
            tiles = snapshotter.drawInPainter(painter);
        if (!tiles) drawGrid(painter, snapshotter.visibleMapRect(), size);
        snapshotter.cancel();
        drawRoutes(painter, entries, snapshotter, b.style(), int(owners.size()));
        drawPins(painter, stops, snapshotter, b.style(), size);
        painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0.75));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(QPointF(0.375, 0.375), size - QSizeF(0.75, 0.75)));
        painter.end();
        lastMapHadTiles_ = tiles;

        QString caption = b.text(QStringLiteral("MapReport_Caption"));
        if (!tiles) caption += QLatin1Char('\n') + b.text(QStringLiteral("MapReport_NoTilesNote"));
        Platform::Ref<ReportImageElement> map = ReportImageElement::create(picture, size);
        map->setTitle(b.plain(caption, ReportTextRole::Caption));
        out.append(map);
    }

    const bool several = owners.size() > 1;
    QList<ReportBuilder::Row> rows;
    for (const Entry& entry : entries) {
        const Event* e = entry.event.get();
        ReportBuilder::Row row;
        MutableAttributedString when(b.plain(b.date(e->date()), ReportTextRole::TableBody));
        b.appendCitationMarks(when, e, ReportTextRole::TableBody);
        row.cells = {b.bold(entry.number > 0 ? QString::number(entry.number) : QStringLiteral("–"), ReportTextRole::TableBody),
                     b.plain(eventName(b, e), ReportTextRole::TableBody), when, place(b, e, ReportTextRole::TableBody)};
        row.cellLines = {{}, {}, {}, {}};
        if (!entry.coordinate) row.cellLines[3].append(b.plain(b.text(QStringLiteral("MapReport_NoCoordinate")), ReportTextRole::Small));
        if (several) {
            row.cells.append(ownerName(owners.at(entry.owner), ReportTextRole::TableBody));
            row.cellLines.append(QList<AttributedString>());
        }
        rows.append(row);
    }
    QList<ReportBuilder::Column> columns{{QStringLiteral("#"), 0.06},
                                         {b.text(QStringLiteral("_Report_Column_Event")), 0.22},
                                         {b.text(QStringLiteral("_Report_Column_Date")), 0.19},
                                         {b.text(QStringLiteral("_Report_Column_Place")), 0}};
    if (several) columns.append({b.text(QStringLiteral("_Report_Column_Name")), 0.24});
    out.append(b.spacer());
    out.append(b.heading(b.text(stops.isEmpty() ? QStringLiteral("MapReport_Heading_EventsWithoutMap")
                                                 : QStringLiteral("MapReport_Heading_Events")),
                         2));
    out.append(b.factTable(columns, rows));

    if (ReportElementRef notes = b.endnotes()) {
        out.append(b.spacer());
        out.append(notes);
    }
    return out;
}
