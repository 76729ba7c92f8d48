/*
 * Turns the persons of the managed object context into a chart of lifetimes. A build first resets
 * what the last one left, then lives() fetches, dates and sorts the persons, rememberSpan() keeps
 * the earliest start and latest end, and those two dates fix the decades the grid covers. Each
 * life then becomes a row object whose bar is positioned by asking the grid for the x of a year,
 * so the grid has to be configured before the rows. The caption is added last and becomes the root
 * object.
 */
#include "OrvantaCore/Charts/TimelineDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramGridObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Charts/NameDistributionDiagramGenerator.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace TimelineDiagramGeneratorDetail {

// Bounds of the name margin left of the years. A name too long for the upper bound is elided when
// its row is drawn.
constexpr qreal kMinimumLabelSpace = 120;
constexpr qreal kMaximumLabelSpace = 260;
constexpr qreal kLabelGap = 10;

// The date as years with the part of its year elapsed (UTC, as dates are parsed).
double fractionalYear(const QDateTime& date)
{
    const QDate day = date.toUTC().date();
    // The first day of a year adds 0 and the last stays below 1: 1 July 1900, day 182 of 365,
    // gives 1900 + 181/365, about 1900.5. An invalid date has 0 days in its year; the max keeps
    // the division defined.
    return Event::yearOfDate(date) + double(day.dayOfYear() - 1) / double(std::max(1, day.daysInYear()));
}

int floorToDecade(double year)
{
    // Floor and not integer division, which rounds towards zero: 1987.4 gives 1980, and -5 gives
    // -10 where truncation would give 0.
    return int(std::floor(year / 10.0)) * 10;
}

} // namespace TimelineDiagramGeneratorDetail

TimelineDiagramGenerator::TimelineDiagramGenerator()
{
    // This is a local copy, so it has to be set back for the two added kinds to take effect. The
    // build looks the styles up again under the same kind() keys.
    QVariantMap configurations = diagramObjectConfigurationDictionaries();
    configurations.insert(DiagramGridObject::kind(), DiagramGridObject::defaultStyle());
    configurations.insert(TimelineDiagramPersonObject::kind(), TimelineDiagramPersonObject::defaultStyle());
    setDiagramObjectConfigurationDictionaries(configurations);
}

void TimelineDiagramGenerator::registerClass()
{
    BaseDiagramGenerator::registerGeneratorClass<TimelineDiagramGenerator>(QStringLiteral("TimelineDiagramGenerator"));
    DiagramArchive::registerObjectKind(DiagramGridObject::kind(),
                                       [] { return Platform::Ref<BaseDiagramObject>(DiagramGridObject::gridObject()); });
    DiagramArchive::registerObjectKind(TimelineDiagramPersonObject::kind(), [] {
        return Platform::Ref<BaseDiagramObject>(TimelineDiagramPersonObject::personObject());
    });
}

QString TimelineDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Timeline"));
}

QList<TimelineDiagramGenerator::Life> TimelineDiagramGenerator::lives(qint64* unplaced, Platform::Error* error) const
{
    using EndKind = TimelineDiagramPersonObject::EndKind;
    QList<Life> result;
    // Reset before the early returns, so the caller gets 0 and not an old count when nothing can
    // be read.
    if (unplaced) *unplaced = 0;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return result;
    Platform::Error fetchError;
    const QList<Platform::ManagedObjectRef> persons =
        context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")), &fetchError);
    if (!fetchError.isNull()) {
        if (error) *error = fetchError;
        return result;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    result.reserve(persons.size());
    for (const Platform::ManagedObjectRef& object : persons) {
        auto* person = dynamic_cast<Person*>(object.get());
        if (!person) continue;
        Life life;
        life.start = PersonDates::birthDateAsDate(person);
        // Without a start there is no place on the axis, so the person is only counted; the build
        // puts the number in the caption.
        if (!life.start.isValid()) {
            if (unplaced) ++*unplaced;
            continue;
        }
        life.end = PersonDates::deathDateAsDate(person);
        if (!life.end.isValid()) {
            if (PersonDates::isLiving(person)) {
                life.end = now;
                life.endKind = EndKind::Living;
            } else {
                // The projection can lie ahead of today, so it is capped: with a birth 30 years
                // ago and a projected age of 100 the bar ends today, not 70 years on.
                life.end = std::min(PersonDates::projectedDeathDateAsDate(person, false), now);
                life.endKind = EndKind::Estimated;
            }
        }
        // A death before the birth draws as a point, not backwards.
        if (!life.end.isValid() || life.end < life.start) life.end = life.start;
        life.person = person;
        life.name = person->fullName();
        life.isFemale = person->isFemale();
        result.append(life);
    }
    std::sort(result.begin(), result.end(), [](const Life& a, const Life& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return result;
}

void TimelineDiagramGenerator::rememberSpan(const QList<Life>& lives)
{
    // Set even for an empty list, so that after a build without lives the getters answer an
    // invalid date instead of fetching again.
    spanKnown_ = true;
    start_ = QDateTime();
    end_ = QDateTime();
    for (const Life& life : lives) {
        if (!start_.isValid() || life.start < start_) start_ = life.start;
        // The list is sorted by start, so the latest end can sit in any row and the whole list has
        // to be scanned.
        if (!end_.isValid() || life.end > end_) end_ = life.end;
    }
}

QDateTime TimelineDiagramGenerator::startingDateOfPersons() const
{
    if (spanKnown_) return start_;
    QDateTime first;
    for (const Life& life : lives())
        if (!first.isValid() || life.start < first) first = life.start;
    return first;
}

QDateTime TimelineDiagramGenerator::endingDateOfPersons() const
{
    if (spanKnown_) return end_;
    QDateTime last;
    for (const Life& life : lives())
        if (!last.isValid() || life.end > last) last = life.end;
    return last;
}

Platform::Error TimelineDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace TimelineDiagramGeneratorDetail;
    using EndKind = TimelineDiagramPersonObject::EndKind;
    setRootObject(nullptr);
    grid_ = nullptr;
    // Cleared before the checks that can return early: after a failed build the getters read the
    // tree rather than answer the previous span.
    spanKnown_ = false;
    if (!managedObjectContext())
        return DiagramGeneratorSupport::noTreeError(*this);
    if (!container) return {};
    qint64 unplaced = 0;
    Platform::Error error;
    const QList<Life> shown = lives(&unplaced, &error);
    if (!error.isNull()) return error;
    rememberSpan(shown);

    const QVariantMap textStyle = styleForKind(QStringLiteral("diagramTextObject"));
    QFont captionFont = DiagramStyles::fontValue(textStyle, QStringLiteral("font"));
    captionFont.setPixelSize(14);
    captionFont.setHintingPreference(QFont::PreferNoHinting);
    QVariantMap captionStyle = textStyle;
    captionStyle.insert(QStringLiteral("font"), DiagramStyles::fontString(captionFont));
    // Shared by the empty-chart message and the closing caption. Style comes before
    // sizeToFitHeight(), since the height needed depends on the font.
    const auto addCaption = [&](const QString& text, const QRectF& rect) {
        Platform::Ref<DiagramTextObject> caption = DiagramTextObject::textObject(text, rect);
        caption->setStyle(captionStyle);
        caption->setAlignment(0);
        caption->sizeToFitHeight();
        caption->setZPosition(1);
        container->addDiagramObject(caption.get());
        return caption;
    };
    if (shown.isEmpty()) {
        Platform::Ref<DiagramTextObject> message =
            addCaption(localizedString(QStringLiteral("No person of the tree has a birth date to place on the timeline.")),
                       QRectF(0, 0, 520, 24));
        setRootObject(message.get());
        return {};
    }

    const QVariantMap personStyle = DiagramStyles::mergedStyle(
        TimelineDiagramPersonObject::defaultStyle(),
        diagramObjectConfigurationDictionaries().value(TimelineDiagramPersonObject::kind()).toMap());
    const QVariantMap gridStyle = DiagramStyles::mergedStyle(
        DiagramGridObject::defaultStyle(), diagramObjectConfigurationDictionaries().value(DiagramGridObject::kind()).toMap());

    // The name margin is as wide as the longest name needs, within limits.
    QFont nameFont = DiagramStyles::fontValue(personStyle, QStringLiteral("font"));
    nameFont.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(nameFont);
    qreal longestName = 0;
    for (const Life& life : shown) {
        longestName = std::max(longestName, metrics.horizontalAdvance(life.name));
        // Once the maximum is reached the clamp below yields the same margin whatever follows, so
        // the other names need no measuring.
        if (longestName >= kMaximumLabelSpace) break;
    }
    // A longest name of 150.2 gives 151 + 20 = 171; one of 80 gives 100 and is raised to 120; one
    // of 245 gives 265 and is cut to 260.
    const qreal leftSpace = std::clamp(std::ceil(longestName) + 2 * kLabelGap, kMinimumLabelSpace, kMaximumLabelSpace);

    const int firstYear = floorToDecade(fractionalYear(start_));
    // Takes in the whole decade of the last end: an end in 1999 gives 2000, one in 2000 gives
    // 2010, so the last bar stays within the grid's years.
    const int lastYear = floorToDecade(fractionalYear(end_)) + 10;
    // Half a row is left free under the last life: three lives take 3 * 20 + 10 = 70.
    const qreal rowsHeight = rowPitch * shown.size() + rowPitch / 2;

    grid_ = DiagramGridObject::gridObject();
    grid_->setStyle(gridStyle);
    // Years, scale and label margin go in before requiredWidth() and xForYear() are asked for,
    // because the width and the bar positions rest on them.
    grid_->setYears(firstYear, lastYear);
    grid_->setPointsPerYear(pointsPerYear);
    grid_->setLeftSpaceForLabels(leftSpace);
    grid_->setCurrentYear(Event::yearOfDate(QDateTime::currentDateTimeUtc()));
    // The line y = 0 parts the header above from the rows below, so adding lives lets the frame
    // grow downwards and leaves the header in place.
    grid_->setFrame(QRectF(0, -rowsHeight, grid_->requiredWidth(), rowsHeight + DiagramGridObject::headerHeight));
    grid_->setZPosition(0);
    container->addDiagramObject(grid_.get());

    for (int row = 0; row < shown.size(); ++row) {
        const Life& life = shown[row];
        const qreal barStart = grid_->xForYear(fractionalYear(life.start));
        // Keeps a life of no length, such as a death on the day of birth, visible as a bar 2 wide.
        const qreal barEnd = std::max(grid_->xForYear(fractionalYear(life.end)), barStart + 2);
        const QString born = QString::number(Event::yearOfDate(life.start));
        QString years;
        // Gives "1850–1920" for a known end, "1950–" for a living person and "1850–?" for an
        // estimate, whose year is not written out.
        switch (life.endKind) {
        case EndKind::Known: years = born + QChar(0x2013) + QString::number(Event::yearOfDate(life.end)); break;
        case EndKind::Living: years = born + QChar(0x2013); break;
        case EndKind::Estimated: years = born + QChar(0x2013) + QLatin1Char('?'); break;
        }
        Platform::Ref<TimelineDiagramPersonObject> object = TimelineDiagramPersonObject::personObject();
        object->setStyle(personStyle);
        object->setPerson(life.person.get());
        object->setName(life.name);
        object->setYearsText(years);
        object->setEndKind(life.endKind);
        object->setIsFemale(life.isFemale);
        object->setLabelWidth(leftSpace - kLabelGap);
        object->setBarStart(barStart);
        // Row 0 covers y from -20 to 0, row 1 from -40 to -20. The frame starts at x = 0, so its
        // width equals the bar's end and the row object can derive the bar's length from width and
        // barStart.
        object->setFrame(QRectF(0, -(row + 1) * rowPitch, barEnd, rowPitch));
        object->setZPosition(1);
        container->addDiagramObject(object.get());
    }

    QString caption = localizedString(QStringLiteral("%1 lives from %2 to %3"))
                          .arg(QString::number(shown.size()), QString::number(Event::yearOfDate(start_)),
                               QString::number(Event::yearOfDate(end_)));
    if (unplaced > 0)
        caption += QStringLiteral("; ") + localizedString(QStringLiteral("not shown for want of a birth date: %1"))
                                              .arg(QString::number(unplaced));
    caption += QLatin1Char('.');
    if (std::any_of(shown.begin(), shown.end(), [](const Life& life) { return life.endKind == EndKind::Estimated; }))
        caption += QLatin1Char(' ') + localizedString(QStringLiteral("An end marked ? is estimated."));
    Platform::Ref<DiagramTextObject> captionObject =
        addCaption(caption, QRectF(0, DiagramGridObject::headerHeight + 6, std::max<qreal>(520, grid_->requiredWidth()), 24));
    // The caption stands in for a root person, as this chart does not start from one.
    setRootObject(captionObject.get());
    return {};
}
