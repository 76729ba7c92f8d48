/*
 * Turns persons into finished chart boxes and gives chart generators shared helpers for options,
 * errors, fonts, connecting lines and bulk reading. The builder resolves the enabled events,
 * labels and style once in its constructor, and fillBox then applies them to one person after
 * another, with localized dates cached between boxes. The prefetcher stands apart from the
 * builder: it reads whole entities ahead when a chart is large compared with its tree, first for
 * the walk through relatives and later for the contents of the boxes.
 */
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QBuffer>
#include <QImage>

#include <cmath>

namespace DiagramPersonBoxBuilderDetail {

// The short labels the life events take in a box; every other event is
// labelled with its name.
QString abbreviationKeyForEvent(EventKind kind, qint64 type)
{
    const QString key = EventCatalogue::eventKeyForType(kind, type);
    static const QHash<QString, QString> abbreviations = [] {
        // The words are matched to the events by position, so a change in the order of
        // standardEvents needs the same change here. The map is built once, on the first call.
        const QStringList standard = BaseDiagramGenerator::standardEvents();
        // In the order of standardEvents: birth, christening, death, burial, marriage.
        const char* const words[] = {"b.", "chr.", "d.", "bur.", "m."};
        QHash<QString, QString> map;
        for (int i = 0; i < standard.size() && i < 5; ++i) map.insert(standard[i], QLatin1String(words[i]));
        return map;
    }();
    // Gives an empty string for an event without a short label; the constructor then takes the key
    // itself.
    return abbreviations.value(key);
}

// A picture small enough for a box at twice its size (charts are printed
// and zoomed), as JPEG; empty when the bytes are no picture.
QByteArray smallPicture(const QByteArray& data, qreal boxPictureSize)
{
    QImage image;
    if (data.isEmpty() || !image.loadFromData(data)) return {};
    // Twice the box size, kept from 16 to 512: a box size of 36 gives 72, 5 gives 16 and 400 gives
    // 512. A 720 x 360 picture then becomes 72 x 36; one that already fits is not enlarged.
    const int side = qBound(16, int(boxPictureSize * 2), 512);
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so the image is brought to a format without alpha first.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85);
    return bytes;
}

} // namespace DiagramPersonBoxBuilderDetail

DiagramPersonBoxBuilder::DiagramPersonBoxBuilder(const BaseDiagramGenerator& generator)
    : generator_(generator), style_(generator.styleForKind(QStringLiteral("diagramPersonObject")))
{
    using namespace DiagramPersonBoxBuilderDetail;
    const QStringList keys = generator.valueForKey(QStringLiteral("enabledEventIdentifiers")).toStringList();
    for (const QString& key : keys) {
        EventLine line;
        line.key = key;
        // A negative type means the key is not known for that kind. A key is tried as a person
        // event first, then as a family event, and is left out when it is neither.
        line.type = EventCatalogue::eventTypeForKey(EventKind::Person, key);
        if (line.type < 0) {
            line.family = true;
            line.type = EventCatalogue::eventTypeForKey(EventKind::Family, key);
        }
        if (line.type < 0) continue;
        const QString abbreviation = abbreviationKeyForEvent(line.family ? EventKind::Family : EventKind::Person, line.type);
        line.label = generator.localizedString(abbreviation.isEmpty() ? key : abbreviation);
        // Lets fillBox skip reading a person's events when only family events are enabled.
        needsPersonEvents_ = needsPersonEvents_ || !line.family;
        lines_.append(line);
    }
    showPictures_ = DiagramStyles::boolValue(style_, QStringLiteral("showPictures"), true);
    pictureSize_ = DiagramStyles::numberValue(style_, QStringLiteral("pictureSize"), 36);
    completeLocations_ = Place::showsCompleteLocationString();
    unknownName_ = generator.localizedString(QStringLiteral("Unknown"));
}

QString DiagramPersonBoxBuilder::eventText(const Event* event) const
{
    QString date = event->date().trimmed();
    if (!date.isEmpty()) {
        // The cache is keyed by the trimmed, unlocalized date, so a date shared by many events is
        // localized once. This const method writes to it, so one builder must not be used from two
        // threads at once.
        auto known = localizedDates_.constFind(date);
        if (known == localizedDates_.constEnd()) known = localizedDates_.insert(date, generator_.localizedDateString(date));
        date = known.value();
    }
    const QString place = Place::locationStringForComponents(
        event->stringValue(QStringLiteral("place")), event->stringValue(QStringLiteral("county")),
        event->stringValue(QStringLiteral("state")), event->stringValue(QStringLiteral("country")), completeLocations_);
    // The comma appears only between two parts. With neither date nor place the text is empty,
    // which fillBox takes as an event with nothing to show.
    if (place.isEmpty()) return date;
    return date.isEmpty() ? place : date + QStringLiteral(", ") + place;
}

Platform::Ref<DiagramPersonObject> DiagramPersonBoxBuilder::boxForPerson(Person* person, Family* family,
                                                                         const QString& numberText) const
{
    Platform::Ref<DiagramPersonObject> box = DiagramPersonObject::personObject();
    fillBox(box.get(), person, family, numberText);
    return box;
}

// Sets the content first and calls sizeToFit last, so that the size is worked out from the
// finished content. Without a person the box gets the placeholder name, the number text and the
// style. The family may be null and matters only for the family event lines.
void DiagramPersonBoxBuilder::fillBox(DiagramPersonObject* box, Person* person, Family* family,
                                      const QString& numberText) const
{
    box->setStyle(style_);
    if (person) {
        box->setPerson(person);
        const QString name = person->fullName();
        box->setName(name.isEmpty() ? unknownName_ : name);
        box->setGender(person->isFemale() ? 1 : 0);

        QList<EventRef> personEvents;
        if (needsPersonEvents_) personEvents = PersonDates::events(person);
        QList<EventRef> familyEvents;
        // A flag of its own, because an empty list may also mean a family without events, which
        // should not be read again for the next line. The read waits until a family line needs it.
        bool familyEventsRead = false;
        QVariantList infos;
        // The box shows its events in the order of the enabled keys, not of the person's records,
        // with one entry at most for each key.
        for (const EventLine& line : lines_) {
            const QList<EventRef>* events = &personEvents;
            if (line.family) {
                if (!family) continue;
                if (!familyEventsRead) {
                    familyEvents = FamilyDates::events(family);
                    familyEventsRead = true;
                }
                events = &familyEvents;
            }
            // The first event of the type that says something.
            for (const EventRef& event : *events) {
                if (!event || event->type() != line.type) continue;
                const QString text = eventText(event.get());
                // Goes on to the next event of the same type: if the first birth has no date or
                // place and the second has a date, the second is shown.
                if (text.isEmpty()) continue;
                infos.append(QVariantMap{{QStringLiteral("enabled"), true},
                                         {QStringLiteral("text"), text},
                                         {QStringLiteral("localizedEventTypeString"), line.label},
                                         {QStringLiteral("eventType"), line.key}});
                break;
            }
        }
        box->setEventInfoDictionaries(infos);
        if (showPictures_) {
            if (Platform::Ref<MediaPicture> picture = MediaContainer::findBestMediaPictureRepresentation(person)) {
                QByteArray data = picture->valueForKey(QStringLiteral("thumbnailData")).toByteArray();
                // The full picture is fetched only when there is no thumbnail.
                if (data.isEmpty()) data = picture->pictureData();
                box->setPictureData(DiagramPersonBoxBuilderDetail::smallPicture(data, pictureSize_));
            }
        }
    } else {
        box->setName(unknownName_);
    }
    box->setNumberText(numberText);
    box->sizeToFit();
}

// Answers an invalid QVariant for a refused value, so that a caller can tell it from 0. For a
// range of 1 to 10, 3.0 gives 3, while 3.5 and 11 are refused.
QVariant DiagramGeneratorSupport::integerOption(const QVariant& value, int min, int max)
{
    if (!DiagramStyles::isNumber(value)) return {};
    const double number = value.toDouble();
    // NaN differs from its own floor and infinity fails the range test, so the cast below only
    // sees whole numbers within int's range.
    if (number != std::floor(number) || number < min || number > max) return {};
    return int(number);
}

// Accepts a bool or one of the listed number types, where anything but 0 is true. Other types,
// text such as "true" included, give an invalid QVariant and not false.
QVariant DiagramGeneratorSupport::boolOption(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    default:
        return {};
    }
}

Platform::Error DiagramGeneratorSupport::noPersonError(const BaseDiagramGenerator& generator)
{
    return Platform::Error(DiagramGeneratorErrorDomain, DiagramGeneratorNoPersonError,
                           generator.localizedString(QStringLiteral("No person has been chosen for the chart.")),
                           generator.localizedString(QStringLiteral("Choose a person in the list to see the chart.")));
}

Platform::Error DiagramGeneratorSupport::noTreeError(const BaseDiagramGenerator& generator)
{
    return Platform::Error(DiagramGeneratorErrorDomain, DiagramGeneratorNoTreeError,
                           generator.localizedString(QStringLiteral("There is no family tree to chart.")),
                           generator.localizedString(QStringLiteral("Open a family tree to see the chart.")));
}

QFont DiagramGeneratorSupport::labelFont(const QVariantMap& textStyle, int size, bool bold)
{
    QFont font = DiagramStyles::fontValue(textStyle, QStringLiteral("font"), DiagramStyles::chartFont(size, bold));
    // Size and weight are set after the style's font is read, so the style chooses the typeface
    // but the caller's size and bold win.
    font.setPixelSize(size);
    font.setBold(bold);
    // Hinting fits glyphs to whole pixels at one size; without it text keeps its proportions when
    // the chart is zoomed or printed.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void DiagramGeneratorSupport::addLine(DiagramObjectsContainer* container, const QList<QPointF>& points,
                                      const QVariantMap& style)
{
    // Points on one straight run say nothing more than its ends.
    QList<QPointF> kept;
    for (const QPointF& p : points) {
        if (!kept.isEmpty() && kept.last() == p) continue;
        if (kept.size() >= 2) {
            const QPointF& a = kept[kept.size() - 2];
            const QPointF& b = kept.last();
            // Drops the middle of three points sharing an x or a y: (0,0), (0,5), (0,9), (4,9)
            // becomes (0,0), (0,9), (4,9). Points along a slanted run are kept.
            if ((a.x() == b.x() && b.x() == p.x()) || (a.y() == b.y() && b.y() == p.y())) kept.removeLast();
        }
        kept.append(p);
    }
    // Points that all coincide leave just one, which makes no line.
    if (kept.size() < 2) return;
    Platform::Ref<DiagramLineObject> line = DiagramLineObject::lineThroughPoints(kept);
    line->setStyle(style);
    // Lines added here share z 0, so among themselves they are drawn in the order added.
    line->setZPosition(0);
    container->addDiagramObject(line.get());
}

bool DiagramGeneratorSupport::TreePrefetcher::worthwhile(int boxes)
{
    // Reading a whole tree costs about 8 microseconds a person; reading a
    // box's relatives one by one about 30 (measured by bench-chart), so the
    // whole tree is read only while it has at most four persons a box. Below
    // a few hundred boxes neither matters.
    if (!context_ || boxes < 256) return false;
    // A negative count means not counted yet. The count is asked for only once the chart has 256
    // boxes, and is then reused.
    if (persons_ < 0) persons_ = context_->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    // For 300 boxes a tree of up to 1200 persons is read whole. The product is taken in 64 bits so
    // that it can't overflow.
    return persons_ >= 0 && persons_ <= 4 * qint64(boxes);
}

void DiagramGeneratorSupport::TreePrefetcher::fetch(const QString& entity, const QStringList& prefetchedKeys)
{
    Platform::FetchRequest request(entity);
    request.relationshipKeyPathsForPrefetching = prefetchedKeys;
    // The results are added to kept_ so that they are still held after this call, when the boxes
    // come to use them.
    kept_ += context_->executeFetchRequest(request);
}

void DiagramGeneratorSupport::TreePrefetcher::walkReached(int boxes)
{
    // The flag is set only when the read goes ahead, so a call with too few boxes leaves it open
    // for a later call with more: 100 boxes read nothing, 300 may.
    if (walkRead_ || !worthwhile(boxes)) return;
    walkRead_ = true;
    fetch(QStringLiteral("Person"), {QStringLiteral("familiesAsMan"), QStringLiteral("familiesAsWoman"), QStringLiteral("childRelations")});
    fetch(QStringLiteral("Family"), {QStringLiteral("childRelations"), QStringLiteral("events")});
    fetch(QStringLiteral("ChildRelation"), {});
}

// Reads what fillBox takes from a person, the events and the media, so it helps only when called
// before the boxes are filled. It has its own flag and works whether or not walkReached has read
// anything; the events of families are prefetched there.
void DiagramGeneratorSupport::TreePrefetcher::boxesWillBeFilled(int boxes)
{
    if (boxesRead_ || !worthwhile(boxes)) return;
    boxesRead_ = true;
    fetch(QStringLiteral("Person"), {QStringLiteral("events"), QStringLiteral("mediaRelations")});
    fetch(QStringLiteral("Event"), {});
}
