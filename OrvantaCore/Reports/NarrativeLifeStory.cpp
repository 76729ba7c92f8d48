#include "OrvantaCore/Reports/NarrativeLifeStory.h"

#include "OrvantaCore/Charts/DateTextShape.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace NarrativeLifeStoryDetail {

// The languages the charts are drawn in; the narrative offers the same ones.
// (The chart catalogue lives above this library, so the list is repeated.)
const QStringList& languages()
{
    static const QStringList list{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")};
    return list;
}

// Person event types of the catalogue the narrative tells.
constexpr qint64 birthEventType = 0;
constexpr qint64 christeningEventType = 1;
constexpr qint64 baptismEventType = 2;
constexpr qint64 deathEventType = 3;
constexpr qint64 burialEventType = 4;
constexpr qint64 cremationEventType = 5;
constexpr qint64 occupationEventType = 18;
constexpr qint64 residenceEventType = 19;
constexpr qint64 familyMarriageType = 0;
constexpr qint64 familyDivorceType = 6;
constexpr qint64 familyAnnulmentType = 8;

// How precise a date is: the form its words take ("on 12 March", "in March").
using Granularity = DateParser::Granularity;

// A date phrase's kinds, each with one text per granularity.
struct DateForm {
    const char* keys[3];
};
const DateForm onForm{{"_Narrative_On_Day", "_Narrative_On_Month", "_Narrative_On_Year"}};
const DateForm aboutForm{{"_Narrative_About_Day", "_Narrative_About_Month", "_Narrative_About_Year"}};
const DateForm beforeForm{{"_Narrative_Before_Day", "_Narrative_Before_Month", "_Narrative_Before_Year"}};
const DateForm afterForm{{"_Narrative_After_Day", "_Narrative_After_Month", "_Narrative_After_Year"}};
const DateForm fromForm{{"_Narrative_From_Day", "_Narrative_From_Month", "_Narrative_From_Year"}};
const DateForm untilForm{{"_Narrative_Until_Day", "_Narrative_Until_Month", "_Narrative_Until_Year"}};
const DateForm rangeFromForm{{"_Narrative_RangeFrom_Day", "_Narrative_RangeFrom_Month", "_Narrative_RangeFrom_Year"}};
const DateForm rangeToForm{{"_Narrative_RangeTo_Day", "_Narrative_RangeTo_Month", "_Narrative_RangeTo_Year"}};
const DateForm betweenSideForm{{"_Narrative_BetweenSide_Day", "_Narrative_BetweenSide_Month", "_Narrative_BetweenSide_Year"}};

// A sentence whose words follow the person's gender.
struct GenderedKey {
    const char* male;
    const char* female;
};
const GenderedKey bornKey{"_Narrative_Born_Male", "_Narrative_Born_Female"};
const GenderedKey christenedKey{"_Narrative_Christened_Male", "_Narrative_Christened_Female"};
const GenderedKey diedKey{"_Narrative_Died_Male", "_Narrative_Died_Female"};
const GenderedKey buriedKey{"_Narrative_Buried_Male", "_Narrative_Buried_Female"};
const GenderedKey crematedKey{"_Narrative_Cremated_Male", "_Narrative_Cremated_Female"};
const GenderedKey childOfBothKey{"_Narrative_ChildOfBoth_Male", "_Narrative_ChildOfBoth_Female"};
const GenderedKey childOfOneKey{"_Narrative_ChildOfOne_Male", "_Narrative_ChildOfOne_Female"};
const GenderedKey occupationKey{"_Narrative_Occupation_Male", "_Narrative_Occupation_Female"};
const GenderedKey residenceKey{"_Narrative_Residence_Male", "_Narrative_Residence_Female"};
const GenderedKey marriedKey{"_Narrative_Married_Male", "_Narrative_Married_Female"};
const GenderedKey marriedWithoutPartnerKey{"_Narrative_MarriedWithoutPartner_Male",
                                           "_Narrative_MarriedWithoutPartner_Female"};
const GenderedKey partnerKey{"_Narrative_Partner_Male", "_Narrative_Partner_Female"};
const GenderedKey pronounKey{"_Narrative_He", "_Narrative_She"};
// A single child, by the child's gender.
const GenderedKey theyHadOneChildKey{"_Narrative_TheyHadSon", "_Narrative_TheyHadDaughter"};
const GenderedKey hadOneChildKey{"_Narrative_HadSon", "_Narrative_HadDaughter"};

const char* const monthKeys[12] = {"_Narrative_January", "_Narrative_February", "_Narrative_March",
                                   "_Narrative_April",   "_Narrative_May",      "_Narrative_June",
                                   "_Narrative_July",    "_Narrative_August",   "_Narrative_September",
                                   "_Narrative_October", "_Narrative_November", "_Narrative_December"};

const QString& bundle()
{
    static const QString name = QStringLiteral("OrvantaCore");
    return name;
}

// The texts of one language, English where the language lacks one.
class Texts {
public:
    explicit Texts(const QString& language)
        : table_(QStringLiteral("NarrativeTexts_") + language), english_(language == QLatin1String("en"))
    {
    }

    QString text(const char* key) const
    {
        const QString k = QLatin1String(key);
        const QString found = Platform::localizedString(k, table_, bundle());
        if (found != k || english_) return found;
        return Platform::localizedString(k, QStringLiteral("NarrativeTexts_en"), bundle());
    }
    QString text(const GenderedKey& key, bool female) const { return text(female ? key.female : key.male); }

private:
    QString table_;
    bool english_;
};

// One date in the language's words, with its granularity; false when the
// date formats do not read the text.
bool readDate(const QString& text, const Texts& texts, QString* words, Granularity* granularity)
{
    QString pattern;
    const QDateTime date = DateParser::dateFromString(text, false, &pattern);
    if (!date.isValid()) return false;
    const QDate day = date.toUTC().date();
    const QString year = QString::number(day.year());
    const QString month = texts.text(monthKeys[day.month() - 1]);
    *granularity = DateParser::granularityOfPattern(pattern);
    switch (*granularity) {
    case Granularity::Year:
        *words = year;
        break;
    case Granularity::Month:
        *words = texts.text("_Narrative_MonthYear").arg(month, year);
        break;
    case Granularity::Day: {
        const QString dayText = day.day() == 1 ? texts.text("_Narrative_FirstDayOfMonth") : QString::number(day.day());
        *words = texts.text("_Narrative_DayMonthYear").arg(dayText, month, year);
        break;
    }
    }
    return true;
}

// A piece of a date phrase: the date in a form ("before 1850"). A text the
// formats do not read keeps its words, in the form of a year.
QString formed(const QString& text, const DateForm& form, const Texts& texts)
{
    QString words;
    Granularity granularity = Granularity::Year;
    if (!readDate(text, texts, &words, &granularity)) words = text.trimmed();
    return texts.text(form.keys[int(granularity)]).arg(words);
}

// The qualifier of a date's first word ("ABT", "before", "ca."); null when
// the word is none.
const DateForm* qualifierForm(const QString& word)
{
    QString folded = word.toLower();
    if (folded.endsWith(QLatin1Char('.'))) folded.chop(1);
    static const QHash<QString, const DateForm*> forms = [] {
        QHash<QString, const DateForm*> f;
        // Estimated and calculated dates read as "about" a date.
        for (const char* w : {"abt", "about", "ca", "circa", "c", "est", "estimated", "cal", "calculated"})
            f.insert(QLatin1String(w), &aboutForm);
        for (const char* w : {"bef", "before"}) f.insert(QLatin1String(w), &beforeForm);
        for (const char* w : {"aft", "after"}) f.insert(QLatin1String(w), &afterForm);
        return f;
    }();
    return forms.value(folded, nullptr);
}

// The whole date phrase of an event's date text ("on 12 March 1850",
// "about 1850", "between 1850 and 1852"); empty for an empty text. A text
// the formats do not read at all stands as typed.
QString datePhrase(const QString& dateText, const Texts& texts)
{
    const DateTextShape shape = DateTextShape::of(dateText);
    const QString& text = shape.text;
    switch (shape.kind) {
    case DateTextShape::Kind::Empty:
        return QString();
    case DateTextShape::Kind::Between:
        return texts.text("_Narrative_Between")
            .arg(formed(shape.first, betweenSideForm, texts), formed(shape.second, betweenSideForm, texts));
    case DateTextShape::Kind::FromTo:
        return formed(shape.first, rangeFromForm, texts) + QLatin1Char(' ') + formed(shape.second, rangeToForm, texts);
    case DateTextShape::Kind::From:
    case DateTextShape::Kind::To: {
        // Only before a date: "To be confirmed" is no range.
        QString words;
        Granularity granularity = Granularity::Year;
        if (readDate(shape.first, texts, &words, &granularity))
            return texts.text((shape.kind == DateTextShape::Kind::From ? fromForm : untilForm).keys[int(granularity)]).arg(words);
        return text;
    }
    case DateTextShape::Kind::Single:
        break;
    }

    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space > 0) {
        if (const DateForm* form = qualifierForm(text.left(space))) return formed(text.mid(space + 1), *form, texts);
    }
    QString words;
    Granularity granularity = Granularity::Year;
    if (readDate(text, texts, &words, &granularity)) return texts.text(onForm.keys[int(granularity)]).arg(words);
    return text;
}

QString placePhrase(const Event* event, const Texts& texts)
{
    const QString location = event->locationString().trimmed();
    return location.isEmpty() ? QString() : texts.text("_Narrative_Place").arg(location);
}

QString nameOf(const Platform::ManagedObject* object, const Texts& texts)
{
    const auto* person = dynamic_cast<const Person*>(object);
    const QString name = person ? person->fullName().trimmed() : QString();
    return name.isEmpty() ? texts.text("_Narrative_UnknownName") : name;
}

// "A, B and C".
QString joinedNames(const QStringList& names, const Texts& texts)
{
    if (names.size() < 2) return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + texts.text("_Narrative_LastSeparator")
        + names.last();
}

// A sentence after its slots are filled: one space between words, none
// before a full stop or comma (a slot left empty), one full stop at the end, a capital first letter
// (a language without subject pronouns starts with the verb), in French
// "de" elided before a vowel, in Spanish "y" before the sound i as "e".
QString finishedSentence(QString sentence, const QString& language)
{
    sentence = sentence.simplified();
    static const QRegularExpression spaceBeforeStop(QStringLiteral(R"(\s+([.,]))"));
    sentence.replace(spaceBeforeStop, QStringLiteral("\\1"));
    // A name ending in a full stop ("N.N.") ends the sentence with it.
    if (sentence.endsWith(QLatin1String(".."))) sentence.chop(1);
    if (language == QLatin1String("fr")) {
        static const QRegularExpression elision(QStringLiteral(R"(\bde ([aeiouyhàâéèêîôûAEIOUYHÀÂÉÈÊÎÔÛ]))"));
        sentence.replace(elision, QStringLiteral("d'\\1"));
    }
    if (language == QLatin1String("es")) {
        // "y" becomes "e" before the sound i ("Juan e Isabel", "e Hilda";
        // not before "hie", "hia", ... where the i is a consonant).
        static const QRegularExpression iSound(QStringLiteral(R"(\by ([hH]?[iIíÍ])(?![aeoáéóAEOÁÉÓ]))"));
        sentence.replace(iSound, QStringLiteral("e \\1"));
    }
    if (!sentence.isEmpty()) sentence[0] = sentence.at(0).toUpper();
    return sentence;
}

bool isFemale(const Platform::ManagedObject* object)
{
    const auto* person = dynamic_cast<const Person*>(object);
    return person && person->isFemale();
}

// The events of the person with something to tell (a date or a place; an
// occupation also its description), private ones left out, in the order of
// their dates (undated ones last, in the person's order).
struct TellableEvents {
    QList<EventRef> byType(qint64 type) const
    {
        QList<EventRef> found;
        for (const EventRef& e : events)
            if (e->type() == type) found.append(e);
        return found;
    }
    EventRef first(qint64 type) const
    {
        for (const EventRef& e : events)
            if (e->type() == type) return e;
        return {};
    }
    QList<EventRef> events;
};

bool hasDateOrPlace(const Event* event)
{
    return !event->date().trimmed().isEmpty() || !event->locationString().trimmed().isEmpty();
}

QList<EventRef> datedOrder(QList<EventRef> events)
{
    std::stable_sort(events.begin(), events.end(), [](const EventRef& a, const EventRef& b) {
        const QDateTime da = a->dateAsDate();
        const QDateTime db = b->dateAsDate();
        if (da.isValid() != db.isValid()) return da.isValid();
        return da.isValid() && da < db;
    });
    return events;
}

} // namespace NarrativeLifeStoryDetail

namespace NarrativeLifeStory {

bool isLanguage(const QString& identifier)
{
    return NarrativeLifeStoryDetail::languages().contains(identifier);
}

QString tell(Person* person, const QString& languageIdentifier)
{
    using namespace NarrativeLifeStoryDetail;
    const QString language_ = isLanguage(languageIdentifier) ? languageIdentifier : QStringLiteral("en");
    // A person deleted since it was set has nothing left to tell.
    if (!person || person->isDeleted()) return QString();

    const Texts texts(language_);
    const QString name = nameOf(person, texts);
    if (person->isPrivate() || PersonDates::isLiving(person)) return name;

    const bool female = person->isFemale();
    QStringList sentences;
    // The first sentence names the person, the ones after it say he or she.
    auto subject = [&]() { return sentences.isEmpty() ? name : texts.text(pronounKey, female); };
    auto add = [&](const QString& sentence) { sentences.append(finishedSentence(sentence, language_)); };
    auto addEventSentence = [&](const GenderedKey& key, const EventRef& event) {
        if (!event) return;
        add(texts.text(key, female).arg(subject(), datePhrase(event->date(), texts), placePhrase(event.get(), texts)));
    };

    TellableEvents personEvents;
    for (const EventRef& e : datedOrder(PersonDates::events(person))) {
        if (e->isPrivate()) continue;
        const bool described = e->type() == occupationEventType && !e->stringValue(QStringLiteral("userDescription")).trimmed().isEmpty();
        if (hasDateOrPlace(e.get()) || described) personEvents.events.append(e);
    }

    addEventSentence(bornKey, personEvents.first(birthEventType));
    EventRef christening = personEvents.first(christeningEventType);
    if (!christening) christening = personEvents.first(baptismEventType);
    addEventSentence(christenedKey, christening);

    // The parents of the first family the person is a child of.
    if (const QList<FamilyRef> asChild = PersonRelatives::familiesWithPersonAsChild(person); !asChild.isEmpty()) {
        QStringList parents;
        for (const Platform::ManagedObjectRef& parent : asChild.first()->allParentsInFamily())
            parents.append(nameOf(parent.get(), texts));
        if (parents.size() == 2)
            add(texts.text(childOfBothKey, female).arg(subject(), parents.at(0), parents.at(1)));
        else if (parents.size() == 1)
            add(texts.text(childOfOneKey, female).arg(subject(), parents.at(0)));
    }

    for (const EventRef& e : personEvents.byType(occupationEventType)) {
        const QString job = e->stringValue(QStringLiteral("userDescription")).simplified();
        if (job.isEmpty()) continue;
        add(texts.text(occupationKey, female)
                .arg(subject(), job, datePhrase(e->date(), texts), placePhrase(e.get(), texts)));
    }
    for (const EventRef& e : personEvents.byType(residenceEventType)) {
        // Where matters for a residence; a date alone says little.
        if (e->locationString().trimmed().isEmpty()) continue;
        addEventSentence(residenceKey, e);
    }

    auto tellChildren = [&](const Platform::ManagedObjectRef& partner, const QList<Platform::ManagedObjectRef>& children) {
        if (children.isEmpty()) return;
        if (children.size() == 1) {
            const bool daughter = isFemale(children.first().get());
            const QString child = nameOf(children.first().get(), texts);
            if (partner)
                add(texts.text(theyHadOneChildKey, daughter).arg(child));
            else
                add(texts.text(hadOneChildKey, daughter).arg(subject(), child));
            return;
        }
        QStringList names;
        for (const Platform::ManagedObjectRef& child : children) names.append(nameOf(child.get(), texts));
        const QString count = QString::number(children.size());
        if (partner)
            add(texts.text("_Narrative_TheyHadChildren").arg(joinedNames(names, texts), count));
        else
            add(texts.text("_Narrative_HadChildren").arg(subject(), joinedNames(names, texts), count));
    };

    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(person)) {
        const Platform::ManagedObjectRef partner = family->partnerForPerson(person);
        // A private family keeps its dates and places to itself.
        EventRef marriage;
        EventRef divorce;
        if (!family->isPrivate()) {
            for (const EventRef& e : FamilyDates::events(family.get())) {
                if (e->isPrivate() || !hasDateOrPlace(e.get())) continue;
                if (e->type() == familyMarriageType && !marriage) marriage = e;
                if ((e->type() == familyDivorceType || e->type() == familyAnnulmentType) && !divorce) divorce = e;
            }
        }
        const bool married = family->isMarried();
        const QString date = marriage ? datePhrase(marriage->date(), texts) : QString();
        const QString place = marriage ? placePhrase(marriage.get(), texts) : QString();
        if (partner && married)
            add(texts.text(marriedKey, female).arg(subject(), nameOf(partner.get(), texts), date, place));
        else if (partner)
            add(texts.text(partnerKey, female).arg(subject(), nameOf(partner.get(), texts)));
        else if (marriage)
            add(texts.text(marriedWithoutPartnerKey, female).arg(subject(), date, place));

        // The children come before a divorce: most were born in the marriage.
        const QList<Platform::ManagedObjectRef> children = family->allChildsInFamily();
        tellChildren(partner, children);
        if (partner && divorce)
            add(texts.text("_Narrative_TheyDivorced").arg(datePhrase(divorce->date(), texts), placePhrase(divorce.get(), texts)));
    }

    addEventSentence(diedKey, personEvents.first(deathEventType));
    if (const EventRef burial = personEvents.first(burialEventType))
        addEventSentence(buriedKey, burial);
    else
        addEventSentence(crematedKey, personEvents.first(cremationEventType));

    return sentences.isEmpty() ? name : sentences.join(QLatin1Char(' '));
}

} // namespace NarrativeLifeStory
