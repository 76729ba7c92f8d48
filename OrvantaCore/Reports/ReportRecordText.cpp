/*
 * Gives a record of the tree a display name and a sort text, choosing by its class with
 * dynamic_cast and ending with a general description. Events and facts are named through their
 * owner, so both functions look the owner up first and put it in front. Privacy works in two
 * steps: a private owner holds back the record altogether, a private record only its date or
 * value.
 */
#include "OrvantaCore/Reports/ReportRecordText.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace ReportRecordTextDetail {

// A null pointer or an object of another class gives null, which familyName treats as a missing
// partner.
Person* asPerson(const Platform::ManagedObjectRef& object)
{
    return dynamic_cast<Person*>(object.get());
}

AttributedString familyName(const ReportBuilder& b, const Family* family, ReportTextRole role)
{
    using GenealogyReportText::personName;
    Person* man = asPerson(family->man());
    Person* woman = asPerson(family->woman());
    if (man && woman)
        return b.filled(b.text(QStringLiteral("_Report_CoupleTitle")), {personName(b, man, false, role), personName(b, woman, false, role)}, role);
    // One known partner stands for the family; only with neither does the text link to the family
    // itself.
    if (man || woman) return personName(b, man ? man : woman, false, role);
    return b.link(b.text(QStringLiteral("_Report_UnknownFamily")), family, role);
}

// The owner of an event or fact, and whether it keeps its details private.
const BaseObject* ownerOf(const Platform::ManagedObject* record)
{
    // Other kinds of record give null, which sends sortKey on to its later branches.
    if (auto* event = dynamic_cast<const PersonEvent*>(record)) return event->person().get();
    if (auto* event = dynamic_cast<const FamilyEvent*>(record)) return event->family().get();
    if (auto* fact = dynamic_cast<const PersonFact*>(record)) return fact->person().get();
    return nullptr;
}

AttributedString ownerName(const ReportBuilder& b, const BaseObject* owner, ReportTextRole role)
{
    if (auto* person = dynamic_cast<const Person*>(owner)) return GenealogyReportText::personName(b, person, false, role);
    if (auto* family = dynamic_cast<const Family*>(owner)) return familyName(b, family, role);
    return {};
}

} // namespace ReportRecordTextDetail

namespace ReportRecordText {

AttributedString recordName(const ReportBuilder& b, const Platform::ManagedObject* record, ReportTextRole role)
{
    using namespace ReportRecordTextDetail;
    if (!record) return {};
    if (auto* person = dynamic_cast<const Person*>(record)) return GenealogyReportText::personName(b, person, true, role);
    if (auto* family = dynamic_cast<const Family*>(record)) return familyName(b, family, role);
    if (dynamic_cast<const Event*>(record) || dynamic_cast<const PersonFact*>(record)) {
        const BaseObject* owner = ownerOf(record);
        MutableAttributedString text(ownerName(b, owner, role));
        // Returning before the event or fact is read keeps even its type out of the text.
        if (owner && owner->isPrivate()) return text;
        QString what;
        if (auto* event = dynamic_cast<const Event*>(record)) {
            what = GenealogyReportText::eventName(b, event);
            if (!event->isPrivate() && !event->date().trimmed().isEmpty()) what += QStringLiteral(", ") + b.date(event->date());
        } else {
            // No check is needed: the outer test lets in only events and facts, and events were
            // taken above.
            auto* fact = static_cast<const PersonFact*>(record);
            what = b.text(fact->factKey());
            if (!fact->isPrivate() && !fact->value().trimmed().isEmpty()) what += QStringLiteral(": ") + fact->value().simplified();
        }
        // Without an owner's name the pattern would have an empty first place, so the record
        // stands alone.
        if (text.isEmpty()) return b.plain(what, role);
        return b.filled(b.text(QStringLiteral("RecordText_OwnerAndRecord")), {text, b.plain(what, role)}, role);
    }
    if (auto* place = dynamic_cast<const Place*>(record)) return b.link(place->locationString().simplified(), place, role);
    auto* base = dynamic_cast<const BaseObject*>(record);
    return b.link(base ? base->objectDescription().simplified() : QString(), record, role);
}

QString sortKey(const Platform::ManagedObject* record)
{
    using namespace ReportRecordTextDetail;
    if (auto* person = dynamic_cast<const Person*>(record)) return person->fullNameForSorting();
    if (auto* family = dynamic_cast<const Family*>(record)) return family->familyName();
    if (const BaseObject* owner = ownerOf(record)) {
        // The call to itself sorts the record by the same text as its owner, which keeps the two
        // together.
        const QString first = sortKey(owner);
        // Character 1 puts an owner's events before its facts, which get 2. Padding with zeros
        // makes the text order follow the number: 00000009 comes before 00000012, where "9" would
        // come after "12".
        if (auto* event = dynamic_cast<const Event*>(record))
            return first + QChar(1) + QString::number(event->naturalSortingOrder()).rightJustified(8, QLatin1Char('0'));
        return first + QChar(2);
    }
    if (auto* place = dynamic_cast<const Place*>(record)) return place->locationString();
    auto* base = dynamic_cast<const BaseObject*>(record);
    return base ? base->objectDescription() : QString();
}

} // namespace ReportRecordText
