/*
 * Turns persons, families, events and notes into localized text pieces that a report generator
 * puts into its elements. Event lists pass through one filter and one ordering step, and the
 * sentence functions then fill language patterns with the subject, date, place and age made by the
 * smaller functions here. Missing data comes back as an empty string, list or attributed string,
 * so a caller tests for emptiness and not for an error. Nothing is kept between calls except
 * constant lookup tables; the builder supplies the language, the links and the citation marks.
 */
#include "OrvantaCore/Reports/GenealogyReportText.h"

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"

#include <algorithm>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace GenealogyReportTextDetail {

// A sentence whose words follow the person's gender.
struct GenderedKey {
    const char* male;
    const char* female;
    // The parameter hides the member of the same name, so the member has to be reached through
    // this.
    QString of(bool female) const { return QLatin1String(female ? this->female : male); }
};

const GenderedKey bornKey{"_Report_Sentence_Born_Male", "_Report_Sentence_Born_Female"};
const GenderedKey christenedKey{"_Report_Sentence_Christened_Male", "_Report_Sentence_Christened_Female"};
const GenderedKey diedKey{"_Report_Sentence_Died_Male", "_Report_Sentence_Died_Female"};
const GenderedKey buriedKey{"_Report_Sentence_Buried_Male", "_Report_Sentence_Buried_Female"};
const GenderedKey crematedKey{"_Report_Sentence_Cremated_Male", "_Report_Sentence_Cremated_Female"};
const GenderedKey occupationKey{"_Report_Sentence_Occupation_Male", "_Report_Sentence_Occupation_Female"};
const GenderedKey residenceKey{"_Report_Sentence_Residence_Male", "_Report_Sentence_Residence_Female"};
const GenderedKey childOfBothKey{"_Report_Sentence_ChildOfBoth_Male", "_Report_Sentence_ChildOfBoth_Female"};
const GenderedKey childOfOneKey{"_Report_Sentence_ChildOfOne_Male", "_Report_Sentence_ChildOfOne_Female"};

// The sentence of an event type; null for the types told in the generic
// form ("Emigration on 3 May 1880 in Hamburg.").
const GenderedKey* sentenceKeyFor(const QString& eventKey)
{
    // The table stores addresses of the constants above, which live as long as the program.
    // eventSentence relies on that identity when it compares the result with &occupationKey.
    static const QHash<QString, const GenderedKey*> keys{
        {QStringLiteral("_PersonEvent_Birth"), &bornKey},
        {QStringLiteral("_PersonEvent_Christening"), &christenedKey},
        {QStringLiteral("_PersonEvent_Baptism"), &christenedKey},
        {QStringLiteral("_PersonEvent_AdultChristening"), &christenedKey},
        {QStringLiteral("_PersonEvent_Death"), &diedKey},
        {QStringLiteral("_PersonEvent_Burial"), &buriedKey},
        {QStringLiteral("_PersonEvent_Cremation"), &crematedKey},
        {QStringLiteral("_PersonEvent_Occupation"), &occupationKey},
        {QStringLiteral("_PersonEvent_Residence"), &residenceKey},
    };
    return keys.value(eventKey, nullptr);
}

// Where an undated event stands in a life told in date order.
enum class Band { UndatedStart = 0, Dated = 1, UndatedMiddle = 2, UndatedEnd = 3 };

// With dated false this tells which band the event type itself belongs to, even for an event that
// has a date. inDateOrder uses it that way to recognise a dated death or burial.
Band bandOf(const Event* event, bool dated)
{
    if (dated) return Band::Dated;
    static const QStringList start{QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                                   QStringLiteral("_PersonEvent_Baptism")};
    static const QStringList end{QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial"),
                                 QStringLiteral("_PersonEvent_Cremation"), QStringLiteral("_PersonEvent_Probate")};
    const QString key = event->eventKey();
    if (start.contains(key)) return Band::UndatedStart;
    if (end.contains(key)) return Band::UndatedEnd;
    return Band::UndatedMiddle;
}

// Sorts by band, date and natural order, then moves undated events in front of dated ends of life.
// With a burial dated 1910, an undated death and an undated occupation, the sort gives burial,
// occupation, death; the second step gives occupation, death, burial, provided the burial's
// natural order is above the death's. Entries must not be null, which enabledEvents sees to.
QList<EventRef> inDateOrder(const QList<EventRef>& events)
{
    struct Entry {
        EventRef event;
        Band band;
        QDateTime date;
        int natural;
    };
    QList<Entry> entries;
    entries.reserve(events.size());
    for (const EventRef& e : events) {
        const QDateTime date = e->dateAsDate();
        entries.append({e, bandOf(e.get(), date.isValid()), date, e->naturalSortingOrder()});
    }
    // Dates are compared within the dated band alone, since the other bands hold invalid dates.
    // Equal dates fall back to the natural order, and the stable sort keeps the incoming order for
    // what is still equal.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.band != b.band) return a.band < b.band;
        if (a.band == Band::Dated && a.date != b.date) return a.date < b.date;
        return a.natural < b.natural;
    });
    // A dated burial must not tell of a life's end before its undated death
    // or an undated occupation: the undated events of the middle go before
    // the first dated end of the life, an undated end before the first
    // dated end that follows it (a death before its burial).
    QList<Entry> placed;
    placed.reserve(entries.size());
    QList<Entry> undated;
    for (const Entry& entry : std::as_const(entries))
        (entry.band == Band::UndatedMiddle || entry.band == Band::UndatedEnd ? undated : placed).append(entry);
    for (const Entry& entry : std::as_const(undated)) {
        // Without a fitting dated end the event goes to the back. Several undated events placed
        // before the same dated end keep their sorted order, because each is inserted directly in
        // front of that end and so behind those inserted earlier.
        qsizetype at = placed.size();
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const Entry& other = placed.at(i);
            if (other.band != Band::Dated || bandOf(other.event.get(), false) != Band::UndatedEnd) continue;
            if (entry.band == Band::UndatedMiddle || other.natural > entry.natural) {
                at = i;
                break;
            }
        }
        placed.insert(at, entry);
    }
    QList<EventRef> sorted;
    sorted.reserve(placed.size());
    for (const Entry& entry : std::as_const(placed)) sorted.append(entry.event);
    return sorted;
}

QList<EventRef> enabledEvents(const QList<EventRef>& events, const QStringList& enabledKeys)
{
    QList<EventRef> kept;
    for (const EventRef& e : events) {
        // The null test must come first, and it has to happen here: the ordering step dereferences
        // each entry without asking again.
        if (!e || e->isDeleted() || e->isPrivate()) continue;
        if (enabledKeys.contains(e->eventKey())) kept.append(e);
    }
    return inDateOrder(kept);
}

QString yearOf(const QDateTime& date)
{
    // An invalid date gives an empty string rather than a year, which lets lifeYears leave one
    // side of the dash open.
    return date.isValid() ? QString::number(Event::yearOfDate(date)) : QString();
}

} // namespace GenealogyReportTextDetail

namespace GenealogyReportText {

using namespace GenealogyReportTextDetail;

QStringList standardEvents()
{
    return BaseDiagramGenerator::standardEvents();
}

QString lifeYears(const Person* person)
{
    if (!person || person->isPrivate()) return QString();
    const QString born = yearOf(PersonDates::birthDateAsDate(person));
    const QString died = yearOf(PersonDates::deathDateAsDate(person));
    if (born.isEmpty() && died.isEmpty()) return QString();
    return born + QChar(0x2013) + died;
}

QString fullName(const ReportBuilder& builder, const Person* person)
{
    // A name made of blanks alone becomes empty when simplified and is therefore shown as unknown,
    // just like a null person.
    const QString name = person ? person->fullName().simplified() : QString();
    return name.isEmpty() ? builder.text(QStringLiteral("_Report_UnknownName")) : name;
}

AttributedString personName(const ReportBuilder& builder, const Person* person, bool withYears, ReportTextRole role)
{
    // The link covers the name; the years are appended as plain text in the same role, so they
    // look alike but are no part of the link.
    MutableAttributedString text(builder.link(fullName(builder, person), person, role));
    const QString years = withYears ? lifeYears(person) : QString();
    if (!years.isEmpty()) text.appendAttributedString(builder.plain(QStringLiteral(" (") + years + QLatin1Char(')'), role));
    return text;
}

QList<EventRef> personEvents(const Person* person, const QStringList& enabledKeys)
{
    // Privacy of the owner is tested before the events are read; enabledEvents looks at the
    // privacy of the events themselves and knows nothing of the owner.
    if (!person || person->isPrivate()) return {};
    return enabledEvents(PersonDates::events(person), enabledKeys);
}

QList<EventRef> familyEvents(const Family* family, const QStringList& enabledKeys)
{
    if (!family || family->isPrivate()) return {};
    return enabledEvents(FamilyDates::events(family), enabledKeys);
}

EventRef firstOfType(const QList<EventRef>& events, const QString& eventKey)
{
    // Expects a list without null entries, as personEvents and familyEvents return it. In such a
    // list the first match is also the first one in life order.
    for (const EventRef& e : events) {
        if (e->eventKey() == eventKey) return e;
    }
    return {};
}

bool beginsLife(const Event* event)
{
    // The same three types that bandOf puts at the undated start. An adult christening is not
    // among them, although its sentence uses the christening words.
    static const QStringList keys{QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                                  QStringLiteral("_PersonEvent_Baptism")};
    return event && keys.contains(event->eventKey());
}

QString eventDescription(const Event* event)
{
    return event ? event->stringValue(QStringLiteral("userDescription")).simplified() : QString();
}

QString eventName(const ReportBuilder& builder, const Event* event)
{
    if (!event) return QString();
    const QString name = builder.text(event->eventKey());
    const QString description = eventDescription(event);
    if (description.isEmpty()) return name;
    return name + QStringLiteral(" (") + description + QLatin1Char(')');
}

AttributedString place(const ReportBuilder& builder, const Event* event, ReportTextRole role)
{
    // The words shown come from the event's own location string; the assigned place record serves
    // as the link's target.
    const QString location = event ? event->locationString().simplified() : QString();
    if (location.isEmpty()) return {};
    const Platform::Ref<Place> assigned = event->assignedPlace();
    return builder.link(location, assigned.get(), role);
}

AttributedString placePhrase(const ReportBuilder& builder, const Event* event)
{
    const AttributedString where = place(builder, event);
    // Leaving early keeps the pattern's own words, such as an "in", from standing alone in a
    // sentence without a place.
    if (where.isEmpty()) return {};
    return builder.filled(builder.text(QStringLiteral("_Report_Place")), {where});
}

QString ageAtEvent(const Event* event, bool* approximate)
{
    if (!event || event->eventKind() != EventKind::Person || event->eventKey() == QLatin1String("_PersonEvent_Birth"))
        return QString();
    const double age = event->ageOfPersonAtEvent();
    // Written as a negation so that a NaN counts as unknown too; "age < 1" would be false for it
    // and let it through.
    if (!(age >= 1)) return QString();
    // The flag is written only when an age is returned, so a caller has to set its own starting
    // value, as eventSentence does with false.
    if (approximate) {
        const auto* personEvent = dynamic_cast<const PersonEvent*>(event);
        const BaseObjectRef owner = personEvent ? personEvent->person() : BaseObjectRef();
        *approximate = !ReportBuilder::isExactDay(event->date()) || !ReportBuilder::isExactDay(PersonDates::birthDate(owner.get()));
    }
    return ReportBuilder::ageText(age);
}

// Collects the parts first and fills one pattern with them; a part that is unknown is passed on
// empty. The builder is taken non-const here because the citation marks are added through it.
AttributedString eventSentence(ReportBuilder& builder, const AttributedString& subject, bool female, const Event* event,
                               bool withAge)
{
    if (!event) return {};
    const AttributedString date = builder.plain(builder.datePhrase(event->date()));
    const AttributedString where = placePhrase(builder, event);
    AttributedString age;
    if (withAge) {
        bool approximate = false;
        const QString years = ageAtEvent(event, &approximate);
        if (!years.isEmpty()) {
            // The approximate form is tested first and wins over the singular: an age of "1"
            // reckoned from a birth known by its year alone takes the "about" pattern, not the one
            // for exactly one year.
            const QString key = approximate                      ? QStringLiteral("_Report_AgePhrase_About")
                                : years == QLatin1String("1") ? QStringLiteral("_Report_AgePhrase_One")
                                                                 : QStringLiteral("_Report_AgePhrase");
            age = builder.plain(builder.text(key).arg(years));
        }
    }
    const QString description = eventDescription(event);
    const GenderedKey* key = sentenceKeyFor(event->eventKey());
    // An occupation without a description says no more than the generic form.
    if (key == &occupationKey && description.isEmpty()) key = nullptr;
    QString pattern;
    // The generic pattern is the fallback for event types without a gendered sentence.
    if (key) pattern = builder.text(key->of(female));
    else pattern = builder.text(QStringLiteral("_Report_Sentence_Event"));
    // The order of this list is a contract with the translated patterns: subject, date, place,
    // age, description, event name. A new argument belongs at the end, or the existing patterns
    // would pick up the wrong parts.
    MutableAttributedString sentence(builder.sentence(
        pattern, {subject, date, where, age, builder.plain(description), builder.plain(eventName(builder, event))}));
    // Added after the pattern is filled, so that the marks follow the finished sentence with its
    // closing punctuation.
    builder.appendCitationMarks(sentence, event);
    return sentence;
}

// Takes the first family in which the person is a child and ignores further ones; objects that are
// no Person are dropped. The result can hold none, one or more persons, and their order is the one
// the family gives.
QList<Platform::Ref<Person>> parents(const Person* person)
{
    QList<Platform::Ref<Person>> found;
    if (!person) return found;
    const QList<FamilyRef> asChild = PersonRelatives::familiesWithPersonAsChild(person);
    if (asChild.isEmpty()) return found;
    for (const Platform::ManagedObjectRef& parent : asChild.first()->allParentsInFamily()) {
        if (auto* p = dynamic_cast<Person*>(parent.get())) found.append(Platform::Ref<Person>(p));
    }
    return found;
}

AttributedString parentsSentence(const ReportBuilder& builder, const Person* person, const AttributedString& subject)
{
    const QList<Platform::Ref<Person>> both = parents(person);
    const bool female = person && person->isFemale();
    // Two known parents and a single one need different patterns, because a pattern for both would
    // leave a gap in the sentence. Parents past the second are not named.
    if (both.size() >= 2)
        return builder.sentence(builder.text(childOfBothKey.of(female)),
                                {subject, personName(builder, both.at(0).get(), true), personName(builder, both.at(1).get(), true)});
    if (both.size() == 1)
        return builder.sentence(builder.text(childOfOneKey.of(female)), {subject, personName(builder, both.at(0).get(), true)});
    return {};
}

QString sex(const ReportBuilder& builder, const Person* person, bool shortForm)
{
    // A null person gets the male word, as does everyone for whom isFemale is false.
    const bool female = person && person->isFemale();
    if (shortForm) return builder.text(female ? QStringLiteral("_Report_SexFemaleShort") : QStringLiteral("_Report_SexMaleShort"));
    return builder.text(female ? QStringLiteral("_Report_SexFemale") : QStringLiteral("_Report_SexMale"));
}

QList<QPair<QString, QString>> otherNames(const ReportBuilder& builder, const Person* person)
{
    QList<QPair<QString, QString>> names;
    if (!person || person->isPrivate()) return names;
    const QString married = person->marriedName().simplified();
    // A married name equal to the last name would merely repeat the full name. Both sides are
    // simplified, so a difference in spacing does not count as a different name.
    if (!married.isEmpty() && married != person->lastName().simplified())
        names.append({builder.text(QStringLiteral("_AdditionalName_Type_MarriedName")), married});
    const QList<CatalogueEntry>& types = EventCatalogue::additionalNameTypes();
    for (const Platform::ManagedObjectRef& object : person->objectsForKey(QStringLiteral("additionalNames"))) {
        auto* name = dynamic_cast<AdditionalName*>(object.get());
        if (!name || name->isDeleted() || name->isPrivate()) continue;
        const QString text = name->fullAdditionalName().simplified();
        if (text.isEmpty()) continue;
        // Stays empty when the catalogue has no entry for the type; the name is still listed,
        // without a label.
        QString type;
        for (const CatalogueEntry& entry : types) {
            if (entry.type == name->type()) type = builder.text(entry.key);
        }
        names.append({type, text});
    }
    return names;
}

QStringList notes(const BaseObject* record)
{
    QStringList texts;
    if (!record) return texts;
    for (const Platform::ManagedObjectRef& note : record->notes()) {
        auto* n = dynamic_cast<BaseObject*>(note.get());
        if (!n || n->isDeleted() || n->isPrivate()) continue;
        // Trimmed and not simplified as names are: simplifying would turn the line breaks into
        // blanks, and addNoteParagraphs splits the text at them.
        const QString text = n->stringValue(QStringLiteral("text")).trimmed();
        if (!text.isEmpty()) texts.append(text);
    }
    return texts;
}

void addNoteParagraphs(const ReportBuilder& builder, ReportContainerElement* into, const QStringList& texts)
{
    for (const QString& text : texts) {
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // SkipEmptyParts drops lines of length zero; this test also drops lines of blanks or a
            // lone carriage return.
            if (!line.trimmed().isEmpty()) into->addChild(builder.paragraph(builder.plain(line.trimmed())));
        }
    }
}

} // namespace GenealogyReportText
