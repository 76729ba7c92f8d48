#include "OrvantaCore/Reports/TreeListSupport.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QLocale>

#include <limits>

namespace TreeListSupportDetail {

// The rank of an event type among those that give a place (lower wins), and
// which place it gives; -1 for other types.
struct Rank {
    int begin = -1;
    int end = -1;
};

Rank rankOf(const QString& key)
{
    static const QHash<QString, Rank> ranks{
        {QStringLiteral("_PersonEvent_Birth"), {0, -1}},  {QStringLiteral("_PersonEvent_Christening"), {1, -1}},
        {QStringLiteral("_PersonEvent_Baptism"), {2, -1}}, {QStringLiteral("_PersonEvent_Death"), {-1, 0}},
        {QStringLiteral("_PersonEvent_Burial"), {-1, 1}}, {QStringLiteral("_PersonEvent_Cremation"), {-1, 2}},
    };
    return ranks.value(key);
}

} // namespace TreeListSupportDetail

namespace TreeListSupport {

SortKeys::SortKeys(const QString& localizationIdentifier)
    : collator_(std::make_unique<QCollator>(QLocale(localizationIdentifier.isEmpty() ? QStringLiteral("en") : localizationIdentifier)))
{
    collator_->setCaseSensitivity(Qt::CaseInsensitive);
    collator_->setNumericMode(true);
}

SortKeys::~SortKeys() = default;

QCollatorSortKey SortKeys::key(const QString& text) const
{
    return collator_->sortKey(text);
}

QString initialOf(const QString& text)
{
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.isLetter()) return QString(c.toUpper());
    }
    return QString();
}

qint64 orderOfDate(const QDateTime& date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
}

QString decadeOf(const QDateTime& date)
{
    if (!date.isValid()) return QString();
    const int year = Event::yearOfDate(date);
    const int start = year >= 0 ? year - year % 10 : year - (10 + year % 10) % 10;
    return QString::number(start) + QChar(0x2013) + QString::number(start + 9);
}

bool hasTree(const BaseReportGenerator& generator, const QString& errorKey, Platform::Error* error)
{
    if (generator.managedObjectContext()) return true;
    if (error)
        *error = Platform::Error(ReportGeneratorErrorDomain, ReportGeneratorNothingToShowError, generator.localizedString(errorKey),
                                 QString(), {{GenerateErrorKey, errorKey}});
    return false;
}

bool detailsHidden(const Person* person)
{
    return !person || person->isPrivate() || PersonDates::isLiving(person);
}

QHash<const Platform::ManagedObject*, LifePlaces> personPlaces(Platform::ManagedObjectContext* context)
{
    using namespace TreeListSupportDetail;
    struct Found {
        LifePlaces places;
        int beginRank = 99;
        int endRank = 99;
    };
    QHash<const Platform::ManagedObject*, Found> found;
    if (!context) return {};
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("PersonEvent")))) {
        auto* event = dynamic_cast<PersonEvent*>(object.get());
        if (!event || event->isPrivate()) continue;
        const Rank rank = rankOf(event->eventKey());
        if (rank.begin < 0 && rank.end < 0) continue;
        const BaseObjectRef owner = event->person();
        if (!owner) continue;
        Found& f = found[owner.get()];
        if (!event->date().trimmed().isEmpty()) {
            if (rank.begin == 0) f.places.birthEvent = true;
            if (rank.end == 0) f.places.deathEvent = true;
        }
        const QString place = event->locationString().trimmed();
        if (place.isEmpty()) continue;
        if (rank.begin >= 0 && rank.begin < f.beginRank) {
            f.beginRank = rank.begin;
            f.places.birth = place;
        }
        if (rank.end >= 0 && rank.end < f.endRank) {
            f.endRank = rank.end;
            f.places.death = place;
        }
    }
    QHash<const Platform::ManagedObject*, LifePlaces> places;
    places.reserve(found.size());
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) places.insert(it.key(), it.value().places);
    return places;
}

QHash<const Platform::ManagedObject*, MarriageFacts> familyFacts(Platform::ManagedObjectContext* context)
{
    QHash<const Platform::ManagedObject*, MarriageFacts> facts;
    if (!context) return facts;
    const QString marriage = QStringLiteral("_FamilyEvent_Marriage");
    const QString divorce = QStringLiteral("_FamilyEvent_Divorce");
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("FamilyEvent")))) {
        auto* event = dynamic_cast<FamilyEvent*>(object.get());
        if (!event || event->isPrivate()) continue;
        const QString key = event->eventKey();
        if (key != marriage && key != divorce) continue;
        const BaseObjectRef owner = event->family();
        if (!owner) continue;
        MarriageFacts& f = facts[owner.get()];
        const QString place = event->locationString().trimmed();
        if (key == marriage) {
            if (f.marriagePlace.isEmpty()) f.marriagePlace = place;
        } else if (!f.divorced) {
            // The first divorce the family records, dated or not.
            f.divorced = true;
            f.divorceDate = event->date().trimmed();
            f.divorcePlace = place;
        }
    }
    return facts;
}

QHash<const Platform::ManagedObject*, int> childCounts(Platform::ManagedObjectContext* context)
{
    QHash<const Platform::ManagedObject*, int> counts;
    if (!context) return counts;
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("ChildRelation")))) {
        auto* relation = dynamic_cast<ChildRelation*>(object.get());
        if (!relation || !relation->child()) continue;
        const Platform::ManagedObjectRef family = relation->family();
        if (family) ++counts[family.get()];
    }
    return counts;
}

} // namespace TreeListSupport
