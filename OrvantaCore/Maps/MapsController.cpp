
/*
 * Shows a family tree's events on a map, as one pin per place and, for some selections, lines
 * between places. The controller reads the tree into one snapshot of records; each data source
 * picks its share by index, keeps it ordered by year and reads it anew the first time its values
 * are asked for after a re-read. A change of selection, year range or tree, or a slideshow step,
 * ends in one update that compares the wanted pins and lines with those on the map, changes the
 * differences and renews the legend. Indexes into the snapshot hold until it is replaced, so a
 * source has to load before its items are used again. The delegate hears of ranges and finished
 * rebuilds along the way.
 */
#include "OrvantaCore/Maps/MapsController.h"

#include "OrvantaCore/Maps/MapsControllerRecords.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPainter>

#include <QFontMetricsF>

#include <algorithm>
#include <bit>
#include <limits>

namespace MapsControllerDetail {

// The key must be Latin-1; it is looked up in the MapsController table of the OrvantaCore bundle
// name.
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("MapsController"), QStringLiteral("OrvantaCore"));
}

// "3 events, 1850–1901"; the years only where the events have some.
struct SubtitleTexts {
    // The four patterns are looked up whenever an object of this type is made, which is why the
    // annotation caches the finished subtitle instead of building it at each call.
    QString one = text("_MapsController_OneEvent");
    QString several = text("_MapsController_SeveralEvents");
    QString inYear = text("_MapsController_EventsInYear");
    QString inYears = text("_MapsController_EventsInYears");

    // A negative firstYear means that no event has a year. The event text goes in before the
    // years, so the patterns must number their places in that order: 3 events from 1850 to 1850
    // take the one-year pattern, from 1850 to 1901 the two-year one.
    QString subtitle(qint64 count, qint64 firstYear, qint64 lastYear) const
    {
        // The singular text is used as it stands, without a place for the number.
        const QString events = count == 1 ? one : several.arg(count);
        if (firstYear < 0) return events;
        if (firstYear == lastYear) return inYear.arg(events).arg(firstYear);
        return inYears.arg(events).arg(firstYear).arg(lastYear);
    }
};

} // namespace MapsControllerDetail

// --- BaseMapsControllerDataSource --------------------------------------------

struct BaseMapsControllerDataSource::Private {
    MapsController* controller = nullptr;
    // All four years are -1 while the selection has no dated event. Otherwise minYear <= fromYear
    // <= toYear <= maxYear, which the setters below keep by clamping.
    qint64 minYear = -1;
    qint64 maxYear = -1;
    qint64 fromYear = -1;
    qint64 toYear = -1;
    // Holds a reference, so a legend handed over as a plain pointer lives as long as it is the
    // current one.
    Platform::Ref<BaseMapsControllerLegendLayer> legendLayer;
};

BaseMapsControllerDataSource::BaseMapsControllerDataSource(MapsController* controller)
    : QObject(controller), d(std::make_unique<Private>())
{
    d->controller = controller;
}

BaseMapsControllerDataSource::~BaseMapsControllerDataSource() = default;

MapsController* BaseMapsControllerDataSource::mapsController() const { return d->controller; }
// Like the other getters, it first gives the subclass the chance to load through willReadValues,
// so even a const read may replace the years and the legend.
qint64 BaseMapsControllerDataSource::minYear() const
{
    willReadValues();
    return d->minYear;
}

qint64 BaseMapsControllerDataSource::maxYear() const
{
    willReadValues();
    return d->maxYear;
}

qint64 BaseMapsControllerDataSource::fromYear() const
{
    willReadValues();
    return d->fromYear;
}

qint64 BaseMapsControllerDataSource::toYear() const
{
    willReadValues();
    return d->toYear;
}

// Moves the lower end alone and has the controller redraw. The year is clamped between minYear and
// toYear, so the ends can't cross: with 1800 as the minimum and 1900 as toYear, 1950 becomes 1900.
void BaseMapsControllerDataSource::setFromYear(qint64 year)
{
    willReadValues();
    // Without dated events there is no range to clamp to, and the call does nothing.
    if (d->minYear < 0) return;
    year = std::clamp(year, d->minYear, std::max(d->minYear, d->toYear));
    if (year == d->fromYear) return;
    changeValueForKey(QStringLiteral("fromYear"), [&] { d->fromYear = year; });
    if (d->controller) d->controller->rangeOfDataSourceDidChange(this);
}

// The counterpart for the upper end, clamped between fromYear and maxYear: with fromYear 1850 and
// a maximum of 1901, 1820 becomes 1850 and 1950 becomes 1901.
void BaseMapsControllerDataSource::setToYear(qint64 year)
{
    willReadValues();
    if (d->minYear < 0) return;
    year = std::clamp(year, std::min(d->fromYear, d->maxYear), d->maxYear);
    if (year == d->toYear) return;
    changeValueForKey(QStringLiteral("toYear"), [&] { d->toYear = year; });
    if (d->controller) d->controller->rangeOfDataSourceDidChange(this);
}

BaseMapsControllerLegendLayer* BaseMapsControllerDataSource::legendLayer() const
{
    willReadValues();
    return d->legendLayer.get();
}

// Passing the current layer again notifies nobody; null clears the legend.
void BaseMapsControllerDataSource::setLegendLayer(BaseMapsControllerLegendLayer* layer)
{
    if (layer == d->legendLayer.get()) return;
    changeValueForKey(QStringLiteral("legendLayer"), [&] { d->legendLayer = layer; });
}

// Sets new limits and widens the range to all of them. A narrower range has to be put back
// afterwards, as reload() does. The controller isn't told.
void BaseMapsControllerDataSource::setYearRange(qint64 minYear, qint64 maxYear)
{
    if (minYear != d->minYear) changeValueForKey(QStringLiteral("minYear"), [&] { d->minYear = minYear; });
    if (maxYear != d->maxYear) changeValueForKey(QStringLiteral("maxYear"), [&] { d->maxYear = maxYear; });
    setFromAndToYear(minYear, maxYear);
}

// Sets both ends without clamping and without calling the controller, unlike setFromYear and
// setToYear. The caller must pass an ordered pair within the limits and update the map itself; in
// return both ends change with a single redraw.
void BaseMapsControllerDataSource::setFromAndToYear(qint64 fromYear, qint64 toYear)
{
    if (fromYear != d->fromYear) changeValueForKey(QStringLiteral("fromYear"), [&] { d->fromYear = fromYear; });
    if (toYear != d->toYear) changeValueForKey(QStringLiteral("toYear"), [&] { d->toYear = toYear; });
}

// Serves the keys under which the changes above are announced, along with the descriptive texts;
// other keys go to the base class.
QVariant BaseMapsControllerDataSource::valueForKey(const QString& key) const
{
    if (key == QLatin1String("minYear")) return minYear();
    if (key == QLatin1String("maxYear")) return maxYear();
    if (key == QLatin1String("fromYear")) return fromYear();
    if (key == QLatin1String("toYear")) return toYear();
    if (key == QLatin1String("legendLayer")) return Platform::toVariant(Platform::Ref<BaseMapsControllerLegendLayer>(legendLayer()));
    if (key == QLatin1String("dataSourceIdentifier")) return dataSourceIdentifier();
    if (key == QLatin1String("displayName")) return displayName();
    if (key == QLatin1String("displayExplanation")) return displayExplanation();
    return KeyValueCoding::valueForKey(key);
}

// --- Annotations ---------------------------------------------------------------

MapsControllerAnnotation::MapsControllerAnnotation(Place* place)
    : place_(place)
{
}

// Read from the place at the first call and then kept. A null cache means "not read yet", which is
// different from an empty text; placeDidChange() sets it back to null.
QString MapsControllerAnnotation::title() const
{
    if (titleCache_.isNull() && place_) titleCache_ = place_->locationString();
    return titleCache_;
}

// Built on demand from the event count and years of the last setEvents(), which clears the cache
// when one of them differs.
QString MapsControllerAnnotation::subtitle() const
{
    if (subtitleCache_.isNull()) subtitleCache_ = MapsControllerDetail::SubtitleTexts().subtitle(events_.size(), firstYear_, lastYear_);
    return subtitleCache_;
}

QVariant MapsControllerAnnotation::valueForKey(const QString& key) const
{
    if (key == QLatin1String("title")) return title();
    if (key == QLatin1String("subtitle")) return subtitle();
    return MapPointAnnotation::valueForKey(key);
}

// Takes the events and their snapshot indexes, which must run in the same order. The subtitle
// depends on the count and the two years alone, so three events replaced by three others of the
// same years change the lists but announce nothing.
void MapsControllerAnnotation::setEvents(QList<EventRef> events, QList<qint64> indexes, qint64 firstYear, qint64 lastYear)
{
    // Has to be worked out before events_ is overwritten, since it compares the old count with the
    // new one.
    const bool textChanges = events.size() != events_.size() || firstYear != firstYear_ || lastYear != lastYear_;
    events_ = std::move(events);
    eventIndexes_ = std::move(indexes);
    if (!textChanges) return;
    const QString key = QStringLiteral("subtitle");
    // With observers the change is bracketed by will and did calls around the assignments; without
    // them only the map is told.
    const bool notify = hasObservers();
    if (notify) willChangeValueForKey(key);
    firstYear_ = firstYear;
    lastYear_ = lastYear;
    subtitleCache_ = QString();
    if (notify) didChangeValueForKey(key);
    else announceChangeToMaps(key);
}

// Drops the cached title when the place's text differs from it. A title nobody has read yet needs
// no notice, because the first read will fetch the new text.
void MapsControllerAnnotation::placeDidChange()
{
    if (titleCache_.isNull() || (place_ && titleCache_ == place_->locationString())) return;
    const QString key = QStringLiteral("title");
    const bool notify = hasObservers();
    if (notify) willChangeValueForKey(key);
    titleCache_ = QString();
    if (notify) didChangeValueForKey(key);
    else announceChangeToMaps(key);
}

namespace MapsControllerDetail {

// A pin in its selection's colour; the pins with the most and the fewest
// events of the range become discs with their count instead.
class PinView : public Platform::MapPinAnnotationView {
public:
    using MapPinAnnotationView::MapPinAnnotationView;
    static constexpr qreal BadgeDiameter = 24;

    // The cast is unchecked: a PinView must be made for a MapsControllerAnnotation only.
    // viewForAnnotation() tests the type before it makes one.
    const MapsControllerAnnotation* pin() const { return static_cast<const MapsControllerAnnotation*>(annotation()); }
    QSizeF markerSize() const override
    {
        return pin()->badgeCount() > 0 ? QSizeF(BadgeDiameter, BadgeDiameter) : MapPinAnnotationView::markerSize();
    }
    // A disc is centred on its place, at 12, 12 of its 24 points, whereas a pin keeps the base
    // class's anchor. This has to agree with markerSize() and with drawMarker(), which draws the
    // disc around the origin.
    QPointF anchorInMarker() const override
    {
        return pin()->badgeCount() > 0 ? QPointF(BadgeDiameter / 2, BadgeDiameter / 2) : MapPinAnnotationView::anchorInMarker();
    }
    void drawMarker(QPainter& painter) const override
    {
        if (pin()->badgeCount() <= 0) {
            MapPinAnnotationView::drawMarker(painter);
            return;
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal r = BadgeDiameter / 2;
        // A yellow ring marks a place with the most events, a white one a place with the fewest.
        painter.setPen(QPen(pin()->isMaximal() ? QColor(235, 180, 20) : QColor(255, 255, 255), 2.5));
        painter.setBrush(pin()->tintColor());
        // The radius is 12 - 1.5 = 10.5; half the 2.5 wide ring adds 1.25, so the disc ends at
        // 11.75 and stays inside the 24 point marker.
        painter.drawEllipse(QPointF(0, 0), r - 1.5, r - 1.5);
        QFont font = painter.font();
        font.setBold(true);
        // Three digits and more need the smaller type to fit the disc.
        font.setPixelSize(pin()->badgeCount() > 99 ? 8 : 11);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(-r, -r, BadgeDiameter, BadgeDiameter), Qt::AlignCenter, QString::number(pin()->badgeCount()));
        painter.restore();
    }
};

// Draws top-down in the layer's bounds whichever way the context runs.
class TopDownPainter {
public:
    // Saves the painter's state here and restores it in the destructor, so pens, fonts and the
    // flip last only as long as this object.
    TopDownPainter(Platform::GraphicsContext& context, const QRectF& bounds)
        : painter_(context.painter())
    {
        painter_->save();
        if (!context.isFlipped()) {
            // In a context that runs upwards, y becomes top + bottom - y: with bounds from 0 to
            // 100, a point at 10 is drawn at 90. The translation has to come before the scale, as
            // the painter applies the later call to the points first.
            painter_->translate(0, bounds.top() + bounds.bottom());
            painter_->scale(1, -1);
        }
        painter_->setRenderHint(QPainter::Antialiasing);
    }
    ~TopDownPainter() { painter_->restore(); }
    QPainter* operator->() const { return painter_; }

private:
    QPainter* painter_;
};

// Layout and drawing both take the font from here; measuring with another one would make the texts
// miss their rectangles.
QFont legendFont() { return Platform::Fonts::systemFontOfSize(11); }
QFont legendBoldFont() { return Platform::Fonts::boldSystemFontOfSize(12); }

// The dot's 9 points are twice the radius of 4.5 used when drawing; a line sample is longer so
// that it reads as a line.
constexpr qreal legendMarkWidth(bool isLine) { return isLine ? 16 : 9; }
constexpr qreal legendMarkGap = 5;
constexpr qreal legendItemGap = 16;

} // namespace MapsControllerDetail

// --- Legends -------------------------------------------------------------------

MapsControllerDataSourceLegendLayer::MapsControllerDataSourceLegendLayer(const QList<Item>& items)
    : items_(items)
{
    // The rows break according to the width, so a new size needs a new drawing.
    setNeedsDisplayOnBoundsChange(true);
}

// Flows the items from left to right and starts a new row when the next one doesn't fit. With a
// width of 200 and items 90, 90 and 60 wide, the second starts at 106 and ends at 196; the third
// would start at 212 and goes to the next row. Gives one rectangle per item, relative to the
// layer's corner.
QList<QRectF> MapsControllerDataSourceLegendLayer::layoutForWidth(qreal width) const
{
    using namespace MapsControllerDetail;
    QList<QRectF> rects;
    const QFontMetricsF metrics(legendFont());
    qreal x = 0;
    qreal y = 0;
    for (const Item& item : items_) {
        const qreal w = std::ceil(legendMarkWidth(item.isLine) + legendMarkGap + metrics.horizontalAdvance(item.text));
        // An item at the start of a row is never moved down, so one wider than the layer takes a
        // row to itself instead of leaving an empty one above.
        if (x > 0 && x + w > width) {
            x = 0;
            y += RowHeight;
        }
        rects.append(QRectF(x, y, w, RowHeight));
        x += w + legendItemGap;
    }
    return rects;
}

// The items are laid out row by row, so the last rectangle is also the lowest. An empty legend
// must be caught first, as it has no last rectangle.
qint64 MapsControllerDataSourceLegendLayer::requiredHeightForWidth(qint64 width) const
{
    if (items_.isEmpty()) return 0;
    return qint64(layoutForWidth(qreal(width)).constLast().bottom());
}

// A legend whose items all count 0 has entries to draw but says nothing about the range.
bool MapsControllerDataSourceLegendLayer::hasAnyInformation() const
{
    return std::any_of(items_.begin(), items_.end(), [](const Item& item) { return item.count > 0; });
}

// True when the layer is lower than its rows need at the present width, so that a larger one would
// reveal more.
bool MapsControllerDataSourceLegendLayer::canShowMoreInformationForCurrentBounds() const
{
    return qint64(bounds().height()) < requiredHeightForWidth(qint64(bounds().width()));
}

void MapsControllerDataSourceLegendLayer::drawInContext(Platform::GraphicsContext& context)
{
    using namespace MapsControllerDetail;
    const QRectF b = bounds();
    if (items_.isEmpty() || b.isEmpty()) return;
    TopDownPainter painter(context, b);
    painter->setFont(legendFont());
    // Uses the same layout as requiredHeightForWidth(), so that the height asked for and the rows
    // drawn agree.
    const QList<QRectF> rects = layoutForWidth(b.width());
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const QRectF r = rects[i].translated(b.topLeft());
        // Rows that begin below the bounds are left out; the rectangles run downwards, so none
        // after this one can be visible.
        if (r.top() >= b.bottom()) break;
        const Item& item = items_[i];
        const qreal midY = r.center().y();
        if (item.isLine) {
            painter->setPen(QPen(item.color, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(r.left() + 1, midY), QPointF(r.left() + legendMarkWidth(true) - 1, midY));
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(item.color);
            painter->drawEllipse(QPointF(r.left() + 4.5, midY), 4.5, 4.5);
        }
        painter->setPen(QColor(40, 40, 40));
        const qreal textX = r.left() + legendMarkWidth(item.isLine) + legendMarkGap;
        // The rectangle gets one point more than the measured text.
        painter->drawText(QRectF(textX, r.top(), r.right() - textX + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          item.text);
    }
}

MapsControllerAnnotationLegendLayer::MapsControllerAnnotationLegendLayer(const QString& title, const QList<Row>& rows)
    : title_(title), rows_(rows)
{
    setNeedsDisplayOnBoundsChange(true);
}

// The 8 points are the margins, 4 above the title and 4 below the last row; drawInContext() starts
// its title and rows accordingly. The width plays no part because long texts are shortened, not
// wrapped.
qint64 MapsControllerAnnotationLegendLayer::requiredHeightForWidth(qint64 width) const
{
    Q_UNUSED(width);
    return 8 + TitleHeight + RowHeight * rows_.size();
}

bool MapsControllerAnnotationLegendLayer::canShowMoreInformationForCurrentBounds() const
{
    return qint64(bounds().height()) < requiredHeightForWidth(qint64(bounds().width()));
}

// Draws the title and one line per event in three columns: date, type, and the owner's name in
// what is left. Text too long for its column ends in an ellipsis.
void MapsControllerAnnotationLegendLayer::drawInContext(Platform::GraphicsContext& context)
{
    using namespace MapsControllerDetail;
    const QRectF b = bounds();
    if (b.isEmpty()) return;
    TopDownPainter painter(context, b);
    const qreal left = b.left() + 8;
    const qreal width = b.width() - 16;
    painter->setFont(legendBoldFont());
    painter->setPen(QColor(20, 20, 20));
    const QFontMetricsF boldMetrics(legendBoldFont());
    painter->drawText(QRectF(left, b.top() + 4, width, TitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(title_, Qt::ElideRight, width));
    painter->setFont(legendFont());
    const QFontMetricsF metrics(legendFont());
    // Dates and types in columns as wide as their longest entry, within reason.
    qreal dateWidth = 0;
    qreal typeWidth = 0;
    for (const Row& row : rows_) {
        dateWidth = std::max(dateWidth, metrics.horizontalAdvance(row.date));
        typeWidth = std::max(typeWidth, metrics.horizontalAdvance(row.type));
    }
    // The 10 points added are the gap to the next column. Each of the two columns stops at 30
    // percent of the width, so with 300 points they take 90 each at most and leave the name 300 -
    // 12 - 90 - 90 = 108.
    dateWidth = std::min(std::ceil(dateWidth) + 10, width * 0.3);
    typeWidth = std::min(std::ceil(typeWidth) + 10, width * 0.3);
    qreal y = b.top() + 4 + TitleHeight;
    for (const Row& row : rows_) {
        // Rows that start below the bounds are skipped; canShowMoreInformationForCurrentBounds()
        // tells that some don't fit.
        if (y >= b.bottom()) break;
        painter->setPen(Qt::NoPen);
        painter->setBrush(row.color);
        painter->drawEllipse(QPointF(left + 4, y + RowHeight / 2.0), 3.5, 3.5);
        painter->setPen(QColor(40, 40, 40));
        qreal x = left + 12;
        // In a very narrow layer the 12 points for the dot can use up the rest, so the width is
        // kept from going negative.
        const qreal nameWidth = std::max<qreal>(0, left + width - (x + dateWidth + typeWidth));
        // The text is shortened 6 points before the column's end. As the column was made 10 wider
        // than the longest entry, only a column held at the 30 percent limit shortens anything.
        painter->drawText(QRectF(x, y, dateWidth, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(row.date, Qt::ElideRight, dateWidth - 6));
        x += dateWidth;
        painter->drawText(QRectF(x, y, typeWidth, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(row.type, Qt::ElideRight, typeWidth - 6));
        x += typeWidth;
        painter->drawText(QRectF(x, y, nameWidth, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(row.name, Qt::ElideRight, nameWidth));
        y += RowHeight;
    }
}

// --- Data sources --------------------------------------------------------------

namespace MapsControllerDetail {

using Platform::CLLocationCoordinate2D;

// One colour per group of events, shared by pins, legends and icons. A group without a case of its
// own gets the default, and groupNameKey() must treat the same groups alike.
QColor groupColor(int group)
{
    switch (group) {
    case BirthGroup: return QColor(46, 160, 67);
    case DeathGroup: return QColor(60, 60, 70);
    case UnionGroup: return QColor(214, 48, 72);
    case ResidenceGroup: return QColor(34, 110, 210);
    case OtherPersonGroup: return QColor(236, 140, 24);
    default: return QColor(140, 80, 200);
    }
}

// For pins whose events are of several groups, and for the selection of all events.
QColor neutralColor() { return QColor(150, 150, 150); }

const char* groupNameKey(int group)
{
    switch (group) {
    case BirthGroup: return "_MapsController_Kind_Births";
    case DeathGroup: return "_MapsController_Kind_Deaths";
    case UnionGroup: return "_MapsController_Kind_Marriages";
    case ResidenceGroup: return "_MapsController_Kind_Residences";
    case OtherPersonGroup: return "_MapsController_Kind_OtherPersonEvents";
    default: return "_MapsController_Kind_OtherFamilyEvents";
    }
}

// What a selection shows and how it looks.
struct Spec {
    QString identifier;
    // The texts are kept as keys and looked up when asked for; the pointers must refer to text
    // that outlives the selection, such as the literals in specs().
    const char* nameKey;
    const char* explanationKey;
    QColor color;
    Lines lines = Lines::None;
    unsigned groups = 0; // bit per group, for the plain selections
};

// Draws the selection's icon: a line with three stops for selections with lines, three coloured
// pins for all events, otherwise one pin in the selection's colour.
QImage iconFor(const Spec& spec)
{
    QImage image(QSize(80, 80), QImage::Format_ARGB32_Premultiplied);
    // 80 pixels at a ratio of 2 give a drawing area of 40 by 40 points, and the coordinates below
    // are in those points.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Draws a stick upwards from the tip and a head around its upper end. For a tip at 20, 37 and
    // size 24 the head's centre is at y 13 with a radius of 10.8, so it reaches up to 2.2 and
    // stays within the image.
    auto pin = [&](const QPointF& tip, const QColor& color, qreal size) {
        painter.setPen(QPen(QColor(90, 90, 90), 1.5));
        painter.drawLine(tip, tip - QPointF(0, size));
        painter.setPen(QPen(color.darker(140), 1));
        painter.setBrush(color);
        painter.drawEllipse(tip - QPointF(0, size), size * 0.45, size * 0.45);
    };
    // Has to be tested before the groups, since the selections with lines carry all the group bits
    // as well.
    if (spec.lines != Lines::None) {
        const QList<QPointF> points = {QPointF(7, 31), QPointF(17, 14), QPointF(33, 22)};
        painter.setPen(QPen(spec.color, 2.5, spec.lines == Lines::Migrations ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap));
        painter.drawPolyline(points.data(), int(points.size()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(spec.color);
        for (const QPointF& point : points) painter.drawEllipse(point, 4, 4);
    } else if (spec.groups == (1u << GroupCount) - 1) {
        pin(QPointF(11, 36), groupColor(BirthGroup), 16);
        pin(QPointF(20, 30), groupColor(UnionGroup), 16);
        pin(QPointF(29, 36), groupColor(ResidenceGroup), 16);
    } else {
        pin(QPointF(20, 37), spec.color, 24);
    }
    return image;
}

// Answers the tree's records; with owners, once the persons and families
// are read as well.
using SnapshotSource = std::function<const Snapshot&(bool withOwners)>;

// One selection of the map, such as births or life paths. It holds indexes into the controller's
// snapshot, filters them by the year range and turns them into legends; the controller makes the
// pins and lines from them and stores those here.
class EventsDataSource : public BaseMapsControllerDataSource {
public:
    // The icon is drawn from spec_, not from the argument, which has been moved from by then. This
    // needs spec_ to be declared before icon_, as members are initialized in the order of their
    // declaration.
    EventsDataSource(MapsController* controller, Spec spec, SnapshotSource snapshot)
        : BaseMapsControllerDataSource(controller), spec_(std::move(spec)), icon_(iconFor(spec_)),
          snapshot_(std::move(snapshot))
    {
    }

    // The tree was read again: this selection reads it when next asked.
    void markStale() { stale_ = true; }
    // Loads on the first read after a change of the tree, so selections nobody looks at cost
    // nothing. The cast is needed because the getters that arrive here are const.
    void willReadValues() const override
    {
        if (stale_) const_cast<EventsDataSource*>(this)->load();
    }
    void load()
    {
        // Cleared before anything else: reload() calls fromYear() and its like, which come back to
        // willReadValues() and would start the loading again without end.
        stale_ = false;
        // Only selections with lines need to know which person or family an event belongs to, so
        // the plain ones spare the reading of owners.
        reload(snapshot_(spec_.lines != Lines::None));
        // The shown selection's legend follows its pins; the others' is made here.
        if (mapsController()->currentDataSource() != this) updateLegend();
    }

    QString dataSourceIdentifier() const override { return spec_.identifier; }
    QString displayName() const override { return text(spec_.nameKey); }
    QString displayExplanation() const override { return text(spec_.explanationKey); }
    QImage displayPlatformImage() const override { return icon_; }
    QColor displayColor() const override { return spec_.color; }
    const Spec& spec() const { return spec_; }

    // Lists a pin's events in the pin's own order, with the names read at this moment.
    BaseMapsControllerLegendLayerRef legendLayerForAnnotation(Platform::MapAnnotation* annotation) override
    {
        auto* pin = dynamic_cast<MapsControllerAnnotation*>(annotation);
        // Null for annotations of other kinds and for a pin that is no longer the one held for its
        // place, such as one taken off when the selection changed.
        if (!pin || annotations.value(pin->place()).get() != pin) return nullptr;
        QList<MapsControllerAnnotationLegendLayer::Row> rows;
        for (const EventRef& event : pin->events()) {
            // Stays null when the event is of neither kind or has no owner; the name column is
            // then empty.
            BaseObjectRef owner;
            if (auto* personEvent = dynamic_cast<PersonEvent*>(event.get())) owner = personEvent->person();
            else if (auto* familyEvent = dynamic_cast<FamilyEvent*>(event.get())) owner = familyEvent->family();
            rows.append({event->date(), event->localizedEventTypeString(), owner ? owner->objectDescription() : QString(),
                         colorOfGroup(groupOfEvent(event.get()))});
        }
        return Platform::make<MapsControllerAnnotationLegendLayer>(pin->place()->locationString(), rows);
    }

    // Reads the selection's events and lines out of the tree's records.
    void reload(const Snapshot& snapshot)
    {
        // Everything held here is an index into the former records, so it all goes before the new
        // ones are read.
        items_.clear();
        undated_.clear();
        paths_.clear();
        const QList<Record>& records = snapshot.records;
        // The kind each record is shown as here; -1: not shown.
        std::vector<int> kindOf(records.size(), -1);
        // The first kind given to a record stays, so an event reached from several persons or
        // families is shown once and under one kind.
        auto take = [&](int record, int kind) {
            if (kindOf[record] < 0) kindOf[record] = kind;
        };
        switch (spec_.lines) {
        case Lines::None:
            for (int i = 0; i < records.size(); ++i)
                if (spec_.groups & (1u << records[i].group)) kindOf[i] = records[i].group;
            break;
        case Lines::LifePaths:
            // A person's events all become kind 0 and get pins, but only the dated ones can take
            // their place in a path. Three events of which one is undated give three pins and a
            // path of two stops.
            for (auto it = snapshot.eventsOfPerson.constBegin(); it != snapshot.eventsOfPerson.constEnd(); ++it) {
                Path path;
                for (int record : it.value()) {
                    take(record, 0);
                    if (records[record].year >= 0) path.middle.append(record);
                }
                sortByDate(path.middle, records);
                if (path.middle.size() >= 2) paths_.append(path);
            }
            break;
        case Lines::Migrations:
            // A family's path runs from the partners' births through the family's own events to
            // the children's births. Births are kind 0 and family events kind 1; a partner or
            // child without a recorded birth is left out.
            for (const FamilyRecords& family : snapshot.families) {
                Path path;
                for (qint64 partner : {family.man, family.woman})
                    if (int birth = snapshot.birthOfPerson.value(partner, -1); birth >= 0) path.starts.append(birth);
                path.middle = family.events;
                for (qint64 child : family.children)
                    if (int birth = snapshot.birthOfPerson.value(child, -1); birth >= 0) path.ends.append(birth);
                sortByDate(path.middle, records);
                // The kinds are given before the undated records are removed below, so those still
                // get their pins although no line can use them.
                for (int record : path.starts) take(record, 0);
                for (int record : path.middle) take(record, 1);
                for (int record : path.ends) take(record, 0);
                auto dated = [&](QList<int>& list) {
                    list.erase(std::remove_if(list.begin(), list.end(), [&](int r) { return records[r].year < 0; }), list.end());
                };
                dated(path.starts);
                dated(path.middle);
                dated(path.ends);
                // One dated record alone can't make a line. Two of any part are kept here;
                // linesInRange() decides what they connect.
                if (path.starts.size() + path.middle.size() + path.ends.size() >= 2) paths_.append(path);
            }
            break;
        }
        // Walking byYear instead of the records puts items_ in its order. The minimum and maximum
        // below and the searches in datedRange() need the years to ascend.
        for (int record : snapshot.byYear) {
            const int kind = kindOf[record];
            if (kind < 0) continue;
            const qint64 year = records[record].year;
            if (year >= 0) items_.append({record, kind, year});
            else undated_.append({record, kind, -1});
        }
        records_ = &snapshot.records;
        const qint64 minYear = items_.isEmpty() ? -1 : items_.constFirst().year;
        const qint64 maxYear = items_.isEmpty() ? -1 : items_.constLast().year;
        // Compared before setYearRange() overwrites the years. At the first load all four are -1,
        // which counts as showing everything, so the full range is the starting point.
        const bool showedAll = fromYear() == this->minYear() && toYear() == this->maxYear();
        const qint64 oldFrom = fromYear();
        const qint64 oldTo = toYear();
        setYearRange(minYear, maxYear);
        // Keep a narrower range the user chose while it still fits.
        if (!showedAll && minYear >= 0 && oldFrom >= 0) {
            // A range of 1850 to 1900 becomes 1870 to 1900 when the tree now spans 1870 to 1950.
            // If it spans 1910 to 1950, both ends land on 1910.
            const qint64 from = std::clamp(oldFrom, minYear, maxYear);
            setFromAndToYear(from, std::clamp(oldTo, from, maxYear));
        }
    }

    // Looks at the lists as last loaded and doesn't load by itself, so a getter of the years must
    // have been called before.
    bool hasEvents() const { return !items_.isEmpty() || !undated_.isEmpty(); }

    // The events of the range: the dated ones between from and to, then every undated one.
    template <class F>
    void forEachShownItem(F&& f) const
    {
        // The years are read before items_ is touched, because reading them may load and replace
        // the list. With no dated events both are -1 and just the undated ones follow.
        const auto [first, last] = datedRange(fromYear(), toYear());
        for (qsizetype i = first; i < last; ++i) f(items_[i]);
        for (const Item& item : undated_) f(item);
    }
    // Undated events don't count here; the slideshow uses it to find out whether a span of years
    // has something to show.
    qsizetype datedCount(qint64 from, qint64 to) const
    {
        const auto [first, last] = datedRange(from, to);
        return last - first;
    }

    // The lines of the range, each as its records in order.
    QList<QList<int>> linesInRange() const
    {
        QList<QList<int>> lines;
        if (spec_.lines == Lines::None) return lines;
        // Comes before records_ is read, as this call may load and set the pointer.
        const qint64 from = fromYear();
        const qint64 to = toYear();
        const QList<Record>& records = *records_;
        auto inRange = [&](const QList<int>& list) {
            QList<int> result;
            for (int r : list)
                if (records[r].year >= from && records[r].year <= to) result.append(r);
            return result;
        };
        auto add = [&](QList<int> line) {
            // A line needs two places; staying at one place draws nothing.
            line.erase(std::unique(line.begin(), line.end(),
                                   [&](int a, int b) { return records[a].place == records[b].place; }),
                       line.end());
            // Consecutive records at one place have been merged by now, so stops at A, A, B, A
            // become A, B, A, while A, A becomes a single stop and is dropped.
            if (line.size() >= 2) lines.append(line);
        };
        for (const Path& path : paths_) {
            const QList<int> starts = inRange(path.starts);
            const QList<int> middle = inRange(path.middle);
            const QList<int> ends = inRange(path.ends);
            // With family events in the range, each partner's birth leads to the first of them and
            // the last leads to each child's birth: 2 partners and 3 children give up to 2 + 1 + 3
            // = 6 lines. A life path has neither starts nor ends and yields the middle alone.
            if (!middle.isEmpty()) {
                for (int start : starts) add({start, middle.constFirst()});
                add(middle);
                for (int end : ends) add({middle.constLast(), end});
            } else {
                // Without family events each partner's birth is joined to each child's directly,
                // so 2 partners and 3 children give up to 6 lines.
                for (int start : starts)
                    for (int end : ends) add({start, end});
            }
        }
        return lines;
    }

    // Where all groups are selected each keeps its own colour. The selections with lines also
    // carry all the bits, so the events in their pin legends are coloured by group although the
    // pins are not.
    QColor colorOfGroup(int group) const
    {
        if (spec_.groups == (1u << GroupCount) - 1) return groupColor(group);
        return spec_.color;
    }
    int groupOfEvent(const Event* event) const { return groupForType(event->eventKind(), event->type()); }

    // The kinds the legend lists (index = Item::kind) and their colours.
    QList<QPair<QString, QColor>> kinds() const
    {
        QList<QPair<QString, QColor>> list;
        switch (spec_.lines) {
        case Lines::None:
            // Groups outside the selection stay in as entries without a name, so that a group's
            // number still finds its own place; updateLegend() leaves them out.
            for (int group = 0; group < GroupCount; ++group)
                list.append({(spec_.groups & (1u << group)) ? text(groupNameKey(group)) : QString(), colorOfGroup(group)});
            break;
        case Lines::LifePaths: list.append({text("_MapsController_Kind_Events"), spec_.color}); break;
        case Lines::Migrations:
            list.append({text("_MapsController_Kind_BirthPlaces"), groupColor(BirthGroup)});
            list.append({text("_MapsController_Kind_FamilyEvents"), spec_.color});
            break;
        }
        return list;
    }
    // The colour of a pin whose events are all of this kind; must give the same colours as
    // kinds(), or the pins won't match their legend.
    QColor colorOfKind(int kind) const
    {
        if (spec_.lines == Lines::Migrations) return kind == 0 ? groupColor(BirthGroup) : spec_.color;
        return spec_.lines == Lines::None ? colorOfGroup(kind) : spec_.color;
    }

    // Replaces the legend with the counts of the range.
    // lineCount -1: counted here.
    void updateLegend(qsizetype lineCount = -1)
    {
        if (lineCount < 0) lineCount = spec_.lines == Lines::None ? 0 : linesInRange().size();
        const QList<QPair<QString, QColor>> kindList = kinds();
        QList<qint64> counts(kindList.size(), 0);
        forEachShownItem([&](const Item& item) { ++counts[item.kind]; });
        QList<MapsControllerDataSourceLegendLayer::Item> legend;
        for (qsizetype kind = 0; kind < kindList.size(); ++kind) {
            if (kindList[kind].first.isEmpty()) continue;
            // All events lists only the kinds it has.
            if (spec_.lines == Lines::None && spec_.groups == (1u << GroupCount) - 1 && counts[kind] == 0) continue;
            legend.append({kindList[kind].second, text("_MapsController_LegendItem").arg(kindList[kind].first).arg(counts[kind]),
                           counts[kind], false});
        }
        if (spec_.lines != Lines::None) {
            const char* key = spec_.lines == Lines::LifePaths ? "_MapsController_Kind_LifePaths" : "_MapsController_Kind_Migrations";
            legend.append({spec_.color, text("_MapsController_LegendItem").arg(text(key)).arg(lineCount), qint64(lineCount), true});
        }
        // The temporary reference lives until the call returns, and by then the data source holds
        // one of its own.
        setLegendLayer(Platform::make<MapsControllerDataSourceLegendLayer>(legend).get());
    }

    // What the map shows of this selection, one pin per place. Filled by the controller's
    // updateShown() and emptied by clearShown() when another selection takes over.
    QHash<Place*, MapsControllerAnnotationRef> annotations;
    // The lines on the map by the key updateLines() forms from their events' object IDs.
    QHash<QString, Platform::Ref<Platform::MapPolyline>> lines;

private:
    struct Item {
        // An index into the snapshot's records, valid until the snapshot is replaced and this
        // source reloaded.
        int record;
        int kind;
        qint64 year;
    };
    struct Path {
        QList<int> starts;
        QList<int> middle;
        QList<int> ends;
    };

    // The sort is stable, so records that neither precede one another keep the order they were
    // read in.
    static void sortByDate(QList<int>& list, const QList<Record>& records)
    {
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return recordPrecedes(records[a], records[b]); });
    }

    // Finds the half-open span of items_ between two years, both included. For items of 1850,
    // 1850, 1870 and 1901, the range 1850 to 1870 gives 0 and 3. A negative or reversed range
    // gives an empty span.
    std::pair<qsizetype, qsizetype> datedRange(qint64 from, qint64 to) const
    {
        if (from < 0 || to < 0 || from > to) return {0, 0};
        const auto first = std::lower_bound(items_.begin(), items_.end(), from, [](const Item& item, qint64 y) { return item.year < y; });
        const auto last = std::upper_bound(first, items_.end(), to, [](qint64 y, const Item& item) { return y < item.year; });
        return {first - items_.begin(), last - items_.begin()};
    }

    Spec spec_;
    QImage icon_;
    SnapshotSource snapshot_;
    bool stale_ = true;
    QList<Item> items_;   // dated, by year
    QList<Item> undated_; // shown whatever the range
    QList<Path> paths_;
    // Points at the controller's snapshot, which is assigned in place, so the address stays while
    // the contents change; load() has to run before the indexes are used with new contents.
    const QList<Record>* records_ = nullptr;
};

// The selections in the order they are offered. The first is the one shown at the start unless the
// delegate names another.
QList<Spec> specs()
{
    const unsigned all = (1u << GroupCount) - 1;
    return {
        {QStringLiteral("births"), "_MapsController_Births", "_MapsController_Births_Explanation", groupColor(BirthGroup),
         Lines::None, 1u << BirthGroup},
        {QStringLiteral("deaths"), "_MapsController_Deaths", "_MapsController_Deaths_Explanation", groupColor(DeathGroup),
         Lines::None, 1u << DeathGroup},
        {QStringLiteral("marriages"), "_MapsController_Marriages", "_MapsController_Marriages_Explanation",
         groupColor(UnionGroup), Lines::None, 1u << UnionGroup},
        {QStringLiteral("residences"), "_MapsController_Residences", "_MapsController_Residences_Explanation",
         groupColor(ResidenceGroup), Lines::None, 1u << ResidenceGroup},
        {QStringLiteral("allEvents"), "_MapsController_AllEvents", "_MapsController_AllEvents_Explanation", neutralColor(),
         Lines::None, all},
        {QStringLiteral("lifePaths"), "_MapsController_LifePaths", "_MapsController_LifePaths_Explanation",
         QColor(0, 145, 150), Lines::LifePaths, all},
        {QStringLiteral("familyMigrations"), "_MapsController_Migrations", "_MapsController_Migrations_Explanation",
         QColor(196, 92, 20), Lines::Migrations, all},
    };
}

} // namespace MapsControllerDetail

// --- MapsController ------------------------------------------------------------

struct MapsController::Private : public Platform::MapViewDelegate {
    MapsController* q = nullptr;
    // Guarded pointers: the context and the map may be deleted by others first, so both are tested
    // before use.
    QPointer<Platform::ManagedObjectContext> context;
    QList<quint64> entityObservers;
    MapsControllerDelegate* delegate = nullptr;
    QPointer<Platform::MapView> mapView;
    MapsControllerDetail::Snapshot snapshot;
    QList<MapsControllerDetail::EventsDataSource*> dataSources;
    QPointer<MapsControllerDetail::EventsDataSource> current;
    bool started = false;
    // Set once the map has been brought to some region. Until then a new selection is fitted even
    // when alwaysSizeToFit is off.
    bool fittedOnce = false;
    // The last announced value of slideshowPossible, kept so that updatePossible() can tell a
    // change.
    bool possible = false;

    // Settings.
    qint64 yearStep = 9;
    // Seconds between two steps.
    double stepDelay = 4.0;
    bool displayLines = true;
    bool alwaysSizeToFit = false;
    bool markExtremes = false;
    bool jumpOverEmptyYears = true;
    bool onlyIncreaseToYear = true;
    bool sizeToFitEachStep = true;
    bool startAtFromYear = false;

    bool slideshowRunning = false;
    std::shared_ptr<Platform::Timer> slideshowTimer;

    MapsControllerDetail::EventsDataSource* currentSource() const { return current.data(); }

    // --- MapViewDelegate
    Platform::MapAnnotationViewRef viewForAnnotation(Platform::MapView*, Platform::MapAnnotation* annotation) override
    {
        auto* pin = dynamic_cast<MapsControllerAnnotation*>(annotation);
        if (!pin) return nullptr;
        auto view = Platform::make<MapsControllerDetail::PinView>(annotation, QStringLiteral("MapsControllerPin"));
        view->setPinTintColor(pin->tintColor());
        view->setCanShowCallout(true);
        Platform::Ref<Place> place(pin->place());
        // The callout button can outlive the controller, so the closure guards that pointer, while
        // it holds the place by reference to keep it for the edit request.
        QPointer<MapsController> controller(q);
        view->setRightCalloutAccessory([controller, place] {
            if (controller && controller->d->delegate)
                controller->d->delegate->mapsControllerRequestsEditForObject(controller, place.get());
        });
        return view;
    }

    void didSelectAnnotationView(Platform::MapView*, Platform::MapAnnotationView* view) override
    {
        if (delegate && view) delegate->mapsControllerDidSelectAnnotation(q, view->annotation(), view);
    }

    // --- Pins and lines

    // Brings the map to the current data source's range: pins per place,
    // kept where their place stays, and the lines of the range. refresh:
    // the tree was read again, so kept pins take their place's name and
    // coordinate anew.
    void updateShown(bool refresh = false)
    {
        using namespace MapsControllerDetail;
        // Nothing happens before start() or once the map is gone, so the setters may call this at
        // any time.
        EventsDataSource* source = currentSource();
        if (!source || !mapView) return;
        const QList<Record>& records = snapshot.records;

        struct PlaceEvents {
            QList<qint64> records;
            unsigned groups = 0;
            qint64 firstYear = -1;
            qint64 lastYear = -1;
        };
        QHash<Place*, PlaceEvents> byPlace;
        byPlace.reserve(source->annotations.size() + 16);
        // Gathers the shown records by place: their indexes, the kinds met as bits, and the first
        // and last year. The years stay -1 where all events are undated.
        source->forEachShownItem([&](const auto& item) {
            const Record& record = records[item.record];
            PlaceEvents& entry = byPlace[record.place.get()];
            entry.records.append(item.record);
            // Kinds of the selections with lines are shifted by 8, so their kind 0 is bit 8 and
            // kind 1 bit 9; the tint below takes the 8 off again.
            entry.groups |= 1u << (source->spec().lines == Lines::None ? item.kind : item.kind + 8);
            if (record.year >= 0) {
                if (entry.firstYear < 0 || record.year < entry.firstYear) entry.firstYear = record.year;
                entry.lastYear = std::max(entry.lastYear, record.year);
            }
        });

        // The most and the fewest events, when asked to mark them.
        qsizetype most = 0;
        qsizetype fewest = 0;
        // With a single place there is nothing to compare, so no pin is marked.
        if (markExtremes && byPlace.size() >= 2) {
            fewest = std::numeric_limits<qsizetype>::max();
            for (const PlaceEvents& entry : std::as_const(byPlace)) {
                most = std::max(most, entry.records.size());
                fewest = std::min(fewest, entry.records.size());
            }
            // When every place has the same number, none stands out, and 0 switches the marking
            // off.
            if (most == fewest) most = fewest = 0;
        }

        QList<Platform::MapAnnotationRef> removed;
        // Pins whose place has no event left in the range are collected for removal; the others
        // stay the same objects.
        for (auto it = source->annotations.begin(); it != source->annotations.end();) {
            if (byPlace.contains(it.key())) {
                ++it;
                continue;
            }
            removed.append(it.value());
            it = source->annotations.erase(it);
        }
        QList<Platform::MapAnnotationRef> added;
        for (auto it = byPlace.begin(); it != byPlace.end(); ++it) {
            PlaceEvents& entry = it.value();
            // Creates an empty entry for a place without a pin, which is how a new one is
            // recognised.
            MapsControllerAnnotationRef& pin = source->annotations[it.key()];
            const bool isNew = !pin;
            if (isNew) {
                pin = Platform::make<MapsControllerAnnotation>(it.key());
                // Records of one place share its coordinate here, so the first stands for all.
                const Record& record = records[entry.records.constFirst()];
                pin->setCoordinate(record.coordinate);
                added.append(pin);
            } else if (refresh) {
                const Record& record = records[entry.records.constFirst()];
                if (!(pin->coordinate() == record.coordinate)) pin->setCoordinate(record.coordinate);
                pin->placeDidChange();
            }
            const unsigned groups = entry.groups;
            // Clearing the lowest bit leaves nothing when only one kind is present: 4 & 3 is 0,
            // but 6 & 5 is 4, so a place with kinds 1 and 2 gets the mixed colour. The position of
            // the single bit is the kind.
            const bool single = (groups & (groups - 1)) == 0;
            QColor tint = source->spec().lines == Lines::None
                              ? (single ? source->colorOfKind(std::countr_zero(groups)) : neutralColor())
                              : (single ? source->colorOfKind(std::countr_zero(groups) - 8) : source->displayColor());
            const qint64 count = entry.records.size();
            const qint64 badge = (most > 0 && (count == most || count == fewest)) ? count : 0;
            // Compared before the fields are assigned. Whether the pin is the largest matters only
            // while it shows a count.
            const bool visualChange = tint != pin->tintColor_ || badge != pin->badgeCount_ || (badge && pin->maximal_ != (count == most));
            pin->tintColor_ = tint;
            pin->badgeCount_ = badge;
            pin->maximal_ = badge && count == most;
            // The stored indexes are in date order while the gathered ones have the undated last,
            // so a difference here may be one of order alone. It is sorted and compared again
            // below, and the pin is touched only if the events really differ.
            if (pin->eventIndexes_ != entry.records || isNew) {
                if (entry.records.size() > 1)
                    std::sort(entry.records.begin(), entry.records.end(),
                          [&](qint64 a, qint64 b) { return recordPrecedes(records[a], records[b]); });
                if (pin->eventIndexes_ != entry.records || isNew) {
                    QList<EventRef> events;
                    events.reserve(entry.records.size());
                    for (qint64 r : std::as_const(entry.records)) events.append(records[r].event);
                    pin->setEvents(std::move(events), entry.records, entry.firstYear, entry.lastYear);
                }
            }
            // A new pin isn't on the map yet and gets its colour when its view is made; a kept one
            // may already have a view that must be recoloured.
            if (visualChange && !isNew) {
                if (auto* view = dynamic_cast<Platform::MapPinAnnotationView*>(mapView->viewForAnnotation(pin.get())))
                    view->setPinTintColor(tint);
                mapView->update();
            }
        }
        // The map is changed only now, when each pin has its colour, count and events, so views
        // made in response find them complete.
        if (!removed.isEmpty()) mapView->removeAnnotations(removed);
        if (!added.isEmpty()) mapView->addAnnotations(added);
        updateLines();
        // Must follow updateLines(), which has just brought source->lines up to date.
        source->updateLegend(source->lines.size());
    }

    // Compares the wanted lines with those on the map and exchanges only the differences. With
    // lines switched off the wanted set is empty, so all of them are removed.
    void updateLines()
    {
        using namespace MapsControllerDetail;
        EventsDataSource* source = currentSource();
        if (!source || !mapView) return;
        QHash<QString, Platform::Ref<Platform::MapPolyline>> lines;
        if (displayLines) {
            const QList<Record>& records = snapshot.records;
            for (const QList<int>& line : source->linesInRange()) {
                QString key;
                QList<Platform::CLLocationCoordinate2D> coordinates;
                for (int r : line) {
                    // The key is the run of event IDs, such as 12/40/. The slash keeps 1, 23 apart
                    // from 12, 3. Lines over the same events share one entry and are drawn once.
                    key += QString::number(records[r].event->objectID()) + QLatin1Char('/');
                    coordinates.append(records[r].coordinate);
                }
                // A line already on the map is carried over as the same object and so is neither
                // removed nor added.
                if (auto existing = source->lines.value(key)) {
                    lines.insert(key, existing);
                    continue;
                }
                auto polyline = Platform::make<Platform::MapPolyline>(coordinates);
                QColor color = source->displayColor();
                color.setAlpha(200);
                polyline->setStrokeColor(color);
                polyline->setLineWidth(2.5);
                polyline->setShowsArrows(source->spec().lines == Lines::Migrations);
                lines.insert(key, polyline);
            }
        }
        QList<Platform::MapOverlayRef> removed;
        for (auto it = source->lines.constBegin(); it != source->lines.constEnd(); ++it)
            if (!lines.contains(it.key())) removed.append(it.value());
        QList<Platform::MapOverlayRef> added;
        for (auto it = lines.constBegin(); it != lines.constEnd(); ++it)
            if (!source->lines.contains(it.key())) added.append(it.value());
        source->lines = lines;
        if (!removed.isEmpty()) mapView->removeOverlays(removed);
        if (!added.isEmpty()) mapView->addOverlays(added);
    }

    // Takes the pins and lines of a data source off the map.
    void clearShown(MapsControllerDetail::EventsDataSource* source)
    {
        // Null at the first show(), when no selection precedes the new one.
        if (!source) return;
        if (mapView) {
            QList<Platform::MapAnnotationRef> pins;
            for (const auto& pin : std::as_const(source->annotations)) pins.append(pin);
            QList<Platform::MapOverlayRef> lines;
            for (const auto& line : std::as_const(source->lines)) lines.append(line);
            if (!pins.isEmpty()) mapView->removeAnnotations(pins);
            if (!lines.isEmpty()) mapView->removeOverlays(lines);
        }
        // Emptied even without a map, so that the selection starts with new pins when it is chosen
        // again.
        source->annotations.clear();
        source->lines.clear();
    }

    // Sends an empty text when the selection has events, so that a notice sent for an earlier one
    // doesn't remain.
    void sendMessage()
    {
        if (!delegate || !currentSource()) return;
        delegate->mapsControllerDisplayMessage(
            q, currentSource()->hasEvents() ? QString() : MapsControllerDetail::text("_MapsController_NoGeolocatedEvents"));
    }

    void fit(bool animated)
    {
        if (!mapView || !currentSource()) return;
        QList<Platform::MapAnnotationRef> pins;
        for (const auto& pin : std::as_const(currentSource()->annotations)) pins.append(pin);
        // Without pins the map keeps its region.
        if (!pins.isEmpty()) mapView->showAnnotations(pins, animated);
    }

    void updatePossible()
    {
        // A slideshow needs at least two different years. Asking for the years also loads the
        // selection if the tree was read since.
        const bool now = currentSource() && currentSource()->minYear() >= 0 && currentSource()->minYear() < currentSource()->maxYear();
        if (now == possible) return;
        q->willChangeValueForKey(QStringLiteral("slideshowPossible"));
        possible = now;
        q->didChangeValueForKey(QStringLiteral("slideshowPossible"));
    }

    void setRunning(bool running)
    {
        if (running == slideshowRunning) return;
        q->willChangeValueForKey(QStringLiteral("slideshowRunning"));
        slideshowRunning = running;
        q->didChangeValueForKey(QStringLiteral("slideshowRunning"));
    }

    // Shows a range of the current data source and tells the delegate.
    void showRange(qint64 from, qint64 to)
    {
        auto* source = currentSource();
        if (!source) return;
        source->setFromAndToYear(from, to);
        updateShown();
        if (delegate) delegate->mapsControllerDidFromAndToYearForDataSource(q, source);
        if (delegate) delegate->mapsControllerDidFinishRebuildForDataSource(q, source);
    }

    // Makes a data source the shown one (initial: the first time, from start()).
    void show(MapsControllerDetail::EventsDataSource* source, bool initial)
    {
        // Ends the slideshow while the old selection is still current, so that the delegate hears
        // of the stop before the change.
        q->stopSlideshow();
        if (current != source) {
            // The old pins go while their source is still the current one; afterwards nothing
            // would lead back to them.
            clearShown(currentSource());
            q->willChangeValueForKey(QStringLiteral("currentDataSource"));
            current = source;
            q->didChangeValueForKey(QStringLiteral("currentDataSource"));
        }
        // The first read of the years in here, after current was set: load() then leaves the
        // legend to updateShown() below instead of making it twice.
        updatePossible();
        if (delegate) {
            delegate->mapsControllerDidChangeCurrentDataSourceTo(q, source);
            delegate->mapsControllerDidMinAndMaxYearForDataSource(q, source);
            delegate->mapsControllerDidFromAndToYearForDataSource(q, source);
        }
        updateShown();
        sendMessage();
        if (initial) {
            // At the start the delegate may name the region to show, such as a remembered one; a
            // null rectangle means fitting to the pins.
            const QRectF rect = delegate ? delegate->mapsControllerRequestsMapRectToDisplayFirst(q) : QRectF();
            if (!Platform::MKMapRectIsNull(rect) && mapView) mapView->setVisibleMapRect(rect);
            else fit(false);
            fittedOnce = true;
        } else if (alwaysSizeToFit || !fittedOnce) {
            fit(true);
            fittedOnce = true;
        }
        if (delegate && initial) delegate->mapsControllerDidFinishInitialRebuildForDataSource(q, source);
        if (delegate) delegate->mapsControllerDidFinishRebuildForDataSource(q, source);
    }

    // Reads the tree's records; each selection takes its share when first asked.
    void reloadAll()
    {
        snapshot = MapsControllerDetail::readSnapshot(context);
        for (auto* source : std::as_const(dataSources)) source->markStale();
    }

    const MapsControllerDetail::Snapshot& snapshotFor(bool withOwners)
    {
        // The owners are added to the same snapshot, so the references handed out before stay
        // good.
        if (withOwners) MapsControllerDetail::readOwners(snapshot, context);
        return snapshot;
    }

    // The tree changed: read it again, keep the selection and its range.
    void rebuildFromTree()
    {
        if (!started) return;
        auto* source = currentSource();
        // Read before reloadAll(), since afterwards the getters would load and answer with the new
        // limits.
        const qint64 oldMin = source ? source->minYear() : -1;
        const qint64 oldMax = source ? source->maxYear() : -1;
        reloadAll();
        if (!source) return;
        // Loaded here at once rather than at the next read, as updateShown() walks the items
        // against the new records.
        source->load();
        // The new tree may have shrunk to one year or lost its dated events, and then no step is
        // left to take.
        if (slideshowRunning && !(source->minYear() < source->maxYear())) q->stopSlideshow();
        updatePossible();
        // Identity of the pins: events are read again, so compare them afresh.
        for (auto& pin : source->annotations) pin->eventIndexes_.clear();
        updateShown(true);
        if (delegate) {
            if (oldMin != source->minYear() || oldMax != source->maxYear())
                delegate->mapsControllerDidMinAndMaxYearForDataSource(q, source);
            delegate->mapsControllerDidFromAndToYearForDataSource(q, source);
        }
        sendMessage();
        if (delegate) delegate->mapsControllerDidFinishRebuildForDataSource(q, source);
    }

    void observeTree()
    {
        if (!context) return;
        // The rebuild is put off to the run loop instead of running within the change notice. The
        // request's name must match the one that rebuildDataSourcesNow() cancels.
        auto changed = [this](const Platform::EntityChanges&) {
            Platform::RunLoop::main().performAfterDelay(q, QStringLiteral("rebuildDataSources"), 0.0, [this] { rebuildFromTree(); });
        };
        // The attributes and relations that decide where and when an event is shown and whom it
        // belongs to. A new dependency of the snapshot needs its key here, or the map won't follow
        // the change.
        const QList<QPair<QString, QStringList>> observed = {
            {QStringLiteral("Event"), {"type", "date", "assignedPlace", "person", "family"}},
            {QStringLiteral("Place"), {"place", "county", "state", "country", "coordinate", "events"}},
            {QStringLiteral("Coordinate"), {"latitude", "longitude", "place"}},
            // Names are read when a pin's legend is made, so renaming reads nothing again.
            {QStringLiteral("Person"), {"events", "childRelations"}},
            {QStringLiteral("Family"), {"man", "woman", "events", "childRelations"}},
            {QStringLiteral("ChildRelation"), {"child", "family"}},
        };
        for (const auto& [entity, keys] : observed) entityObservers << context->addEntityObserver(q, entity, keys, changed);
    }

    // --- Slideshow
    void scheduleSteps()
    {
        // Stops the former timer first; otherwise both would go on stepping.
        if (slideshowTimer) slideshowTimer->invalidate();
        // The lower limit of 0.01 seconds keeps a delay of zero or less from firing without pause.
        slideshowTimer = Platform::RunLoop::main().scheduleTimer(q, std::max(0.01, stepDelay), true,
                                                                 [this](Platform::Timer&) { slideshowStep(); });
    }

    // Moves the range on by one step. With a step of 9 and a range of 1850 to 1858, the next is
    // 1850 to 1867 when only toYear grows, and 1859 to 1867 when both ends move.
    void slideshowStep()
    {
        auto* source = currentSource();
        if (!source || !slideshowRunning) return;
        const qint64 maxYear = source->maxYear();
        qint64 from = source->fromYear();
        qint64 to = source->toYear();
        // Reached when the range was moved to the end between two steps; there is nothing left to
        // show.
        if (to >= maxYear) {
            q->stopSlideshow();
            return;
        }
        const qint64 step = std::max<qint64>(1, yearStep);
        // Repeats the step in memory until it brings events, and only then updates the map. It
        // ends because toYear grows by at least 1 each time and stops at maxYear.
        for (;;) {
            const qint64 oldTo = to;
            to = std::min(maxYear, to + step);
            if (!onlyIncreaseToYear) from = std::min(to, from + step);
            // The last step is shown even when it brings nothing, so that the slideshow ends on
            // the full span.
            if (!jumpOverEmptyYears || to >= maxYear) break;
            // Skip steps that would show nothing new.
            const bool hasEvents = onlyIncreaseToYear ? source->datedCount(oldTo + 1, to) > 0 : source->datedCount(from, to) > 0;
            if (hasEvents) break;
        }
        showRange(from, to);
        if (sizeToFitEachStep) fit(true);
        // Stops right after the last step instead of waiting one more delay.
        if (to >= maxYear) q->stopSlideshow();
    }
};

MapsController::MapsController(Platform::ManagedObjectContext* context, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->context = context;
    // Made without a parent and with a provisional size; whoever shows it may put it into a view,
    // and the destructor deletes it if it still exists.
    d->mapView = new Platform::MapView(QRectF(0, 0, 600, 400));
    d->mapView->setDelegate(d.get());
}

MapsController::~MapsController()
{
    // The timer and the observers call back into the private data, so both are cut off before it
    // goes.
    if (d->slideshowTimer) d->slideshowTimer->invalidate();
    if (d->context)
        for (quint64 token : std::as_const(d->entityObservers)) d->context->removeEntityObserver(token);
    // The pane may have put the map into its view; it goes with the controller.
    if (d->mapView) {
        // Detached first, so that the map can't call its delegate while it is being deleted.
        d->mapView->setDelegate(nullptr);
        delete d->mapView.data();
    }
}

Platform::ManagedObjectContext* MapsController::managedObjectContext() const { return d->context; }
MapsControllerDelegate* MapsController::delegate() const { return d->delegate; }
void MapsController::setDelegate(MapsControllerDelegate* delegate) { d->delegate = delegate; }

// Makes the selections, reads the tree and shows the first selection. A second call does nothing.
// The delegate should be set before, as it is asked here for the first selection and region.
void MapsController::start()
{
    if (d->started) return;
    d->started = true;
    // The sources come before reloadAll(), which marks them, and the records before the delegate
    // is asked, since it may read a source's years to choose.
    for (const MapsControllerDetail::Spec& spec : MapsControllerDetail::specs())
        d->dataSources.append(new MapsControllerDetail::EventsDataSource(
            this, spec, [this](bool withOwners) -> const MapsControllerDetail::Snapshot& { return d->snapshotFor(withOwners); }));
    d->reloadAll();
    d->observeTree();
    BaseMapsControllerDataSource* first = d->delegate ? d->delegate->mapsControllerRequestsDataSourceToSelectFirst(this) : nullptr;
    auto* source = dynamic_cast<MapsControllerDetail::EventsDataSource*>(first);
    // A choice that is null or not one of this controller's own sources falls back to the first.
    if (!source || !d->dataSources.contains(source)) source = d->dataSources.constFirst();
    d->show(source, true);
}

Platform::MapView* MapsController::mapView() const { return d->mapView.data(); }

// Empty until start() has made them. The pointers remain the controller's.
QList<BaseMapsControllerDataSource*> MapsController::availableDataSources() const
{
    QList<BaseMapsControllerDataSource*> list;
    for (auto* source : d->dataSources) list.append(source);
    return list;
}

BaseMapsControllerDataSource* MapsController::dataSourceForIdentifier(const QString& identifier) const
{
    for (BaseMapsControllerDataSource* dataSource : d->dataSources)
        if (dataSource->dataSourceIdentifier() == identifier) return dataSource;
    return nullptr;
}

BaseMapsControllerDataSource* MapsController::currentDataSource() const { return d->current.data(); }

// Ignored before start(), for a source of another controller and for the one already shown.
void MapsController::setCurrentDataSource(BaseMapsControllerDataSource* dataSource)
{
    auto* source = dynamic_cast<MapsControllerDetail::EventsDataSource*>(dataSource);
    if (!d->started || !source || !d->dataSources.contains(source) || source == d->current) return;
    d->show(source, false);
}

// Called by a source's setFromYear() and setToYear(). A source that isn't shown just gets its
// legend counted again; the shown one has its pins and lines updated and the delegate told.
void MapsController::rangeOfDataSourceDidChange(BaseMapsControllerDataSource* dataSource)
{
    auto* source = dynamic_cast<MapsControllerDetail::EventsDataSource*>(dataSource);
    if (!source) return;
    if (source != d->current) {
        source->updateLegend();
        return;
    }
    d->updateShown();
    if (d->delegate) d->delegate->mapsControllerDidFromAndToYearForDataSource(this, source);
    if (d->delegate) d->delegate->mapsControllerDidFinishRebuildForDataSource(this, source);
}

bool MapsController::slideshowRunning() const { return d->slideshowRunning; }
bool MapsController::slideshowPossible() const { return d->possible; }

// Shows the first window at once and leaves the following ones to the timer. Does nothing while
// one is running or when the years allow no step.
void MapsController::startSlideshow()
{
    auto* source = d->currentSource();
    if (d->slideshowRunning || !source || !d->possible) return;
    const qint64 start = d->startAtFromYear ? source->fromYear() : source->minYear();
    // The first window counts its starting year: from 1850 with a step of 9 it ends in 1858. It is
    // cut at maxYear when the range is shorter than a step.
    const qint64 to = std::clamp(start + std::max<qint64>(1, d->yearStep) - 1, start, source->maxYear());
    // Set before the first range is shown, so that observers and the delegate know of the
    // slideshow when the pins change.
    d->setRunning(true);
    if (d->delegate) d->delegate->mapsControllerDidStartSlideshow(this);
    d->showRange(start, to);
    if (d->sizeToFitEachStep) d->fit(true);
    d->scheduleSteps();
}

// Does nothing when none is running, so callers needn't check. The range stays where the slideshow
// left it.
void MapsController::stopSlideshow()
{
    if (!d->slideshowRunning) return;
    // The timer is gone before anyone is notified, so a slideshow started again in response isn't
    // affected by the old one.
    if (d->slideshowTimer) d->slideshowTimer->invalidate();
    d->slideshowTimer.reset();
    d->setRunning(false);
    if (d->delegate) d->delegate->mapsControllerDidStopSlideshow(this);
}

// Goes back to the full range of the selection; when it is shown already, the delegate hears
// nothing.
void MapsController::showAllYears()
{
    auto* source = d->currentSource();
    if (!source || (source->fromYear() == source->minYear() && source->toYear() == source->maxYear())) return;
    d->showRange(source->minYear(), source->maxYear());
}

void MapsController::sizeToFit() { d->fit(true); }

// A step below 1 would never reach the end, so it is raised to 1. A running slideshow uses the new
// value from its next step.
void MapsController::setSlideshowYearStep(qint64 years) { d->yearStep = std::max<qint64>(1, years); }
void MapsController::setSlideshowStepDelay(double seconds)
{
    if (seconds == d->stepDelay) return;
    d->stepDelay = seconds;
    // A running slideshow takes the new pace from now on.
    if (d->slideshowRunning) d->scheduleSteps();
}
void MapsController::setShowUserPosition(bool show)
{
    if (d->mapView) d->mapView->setShowsUserLocation(show);
}

void MapsController::setDisplayConnectionLinesIfPresent(bool display)
{
    if (display == d->displayLines) return;
    d->displayLines = display;
    // Only the lines change, so the pins needn't be gathered again.
    d->updateLines();
}

void MapsController::setAlwaysSizeToFitForNewDatasource(bool sizeToFit) { d->alwaysSizeToFit = sizeToFit; }

void MapsController::setDisplayMinimalOrMaximalValuesIfPresent(bool display)
{
    if (display == d->markExtremes) return;
    d->markExtremes = display;
    // The marks are part of the pins' state, so the pins are gone through again; before start()
    // this has no effect beyond the setting.
    d->updateShown();
}

void MapsController::setSlideshowJumpOverYearsWithoutEvents(bool jump) { d->jumpOverEmptyYears = jump; }
void MapsController::setSlideshowOnlyIncreaseToYear(bool onlyIncrease) { d->onlyIncreaseToYear = onlyIncrease; }
void MapsController::setSlideshowSizeToFitWithEachStep(bool sizeToFit) { d->sizeToFitEachStep = sizeToFit; }
void MapsController::setSlideshowAlwaysStartsAtCurrentFromYear(bool startAtFromYear) { d->startAtFromYear = startAtFromYear; }

qint64 MapsController::slideshowYearStep() const { return d->yearStep; }
double MapsController::slideshowStepDelay() const { return d->stepDelay; }
bool MapsController::showUserPosition() const { return d->mapView && d->mapView->showsUserLocation(); }
bool MapsController::displayConnectionLinesIfPresent() const { return d->displayLines; }
bool MapsController::alwaysSizeToFitForNewDatasource() const { return d->alwaysSizeToFit; }
bool MapsController::displayMinimalOrMaximalValuesIfPresent() const { return d->markExtremes; }
bool MapsController::slideshowJumpOverYearsWithoutEvents() const { return d->jumpOverEmptyYears; }
bool MapsController::slideshowOnlyIncreaseToYear() const { return d->onlyIncreaseToYear; }
bool MapsController::slideshowSizeToFitWithEachStep() const { return d->sizeToFitEachStep; }
bool MapsController::slideshowAlwaysStartsAtCurrentFromYear() const { return d->startAtFromYear; }

// Plain pointers to pins the selection holds; an update of the map may drop them, so they aren't
// for keeping. The order is that of a hash and may vary.
QList<MapsControllerAnnotation*> MapsController::shownAnnotations() const
{
    QList<MapsControllerAnnotation*> list;
    if (auto* source = d->currentSource())
        for (const auto& pin : std::as_const(source->annotations)) list.append(pin.get());
    return list;
}

QList<Platform::MapPolyline*> MapsController::shownConnectionLines() const
{
    QList<Platform::MapPolyline*> list;
    if (auto* source = d->currentSource())
        for (const auto& line : std::as_const(source->lines)) list.append(line.get());
    return list;
}

void MapsController::rebuildDataSourcesNow()
{
    // Withdraws a rebuild still waiting in the run loop, which would otherwise read the same tree
    // a second time.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this, QStringLiteral("rebuildDataSources"));
    d->rebuildFromTree();
}

QVariant MapsController::valueForKey(const QString& key) const
{
    if (key == QLatin1String("slideshowRunning")) return slideshowRunning();
    if (key == QLatin1String("slideshowPossible")) return slideshowPossible();
    if (key == QLatin1String("currentDataSource"))
        return d->current ? QVariant::fromValue(static_cast<QObject*>(d->current.data())) : QVariant();
    return KeyValueCoding::valueForKey(key);
}

// False for the three keys whose changes setRunning(), updatePossible() and show() announce by
// their own will and did calls.
bool MapsController::automaticallyNotifiesObserversForKey(const QString& key) const
{
    if (key == QLatin1String("slideshowRunning") || key == QLatin1String("slideshowPossible")
        || key == QLatin1String("currentDataSource"))
        return false;
    return KeyValueCoding::automaticallyNotifiesObserversForKey(key);
}

#include "moc_MapsController.cpp"
