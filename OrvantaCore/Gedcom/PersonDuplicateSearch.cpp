/*
 * Finds likely duplicate persons in a tree by comparing only persons that share a coarse key, then
 * scoring each such pair from names, dates, birth place and parents. The helpers fold names into
 * words, turn words into sound codes and rate how alike two names are. search reads the persons
 * into PersonInfo records, files their indexes in blocks by key, and has scorePair judge the pairs
 * inside a block. Events and families are read late, for pairs whose score can still reach the
 * minimum. The sorted pairs can then be grouped by matched person, with progress sent to a
 * delegate that can also cancel the run.
 */
#include "OrvantaCore/Gedcom/PersonDuplicateSearch.h"

#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/TextFolding.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace PersonDuplicateSearchFile {

using Platform::ManagedObjectRef;

// Rewording a reason in scorePair also changes its lookup key, so the text table has to change
// with it.
QString reasonText(const char* english)
{
    return Platform::localizedString(QString::fromUtf8(english), QStringLiteral("CoreDuplicateSearch"),
                                     QStringLiteral("OrvantaCore"));
}

// Folded name split into words of letters only ("Anna-Maria" is two words).
QStringList nameWords(const QString& text)
{
    const QString folded = Platform::foldString(text);
    QStringList words;
    QString word;
    for (QChar c : folded) {
        // Every character that is not a letter ends the current word, digits included. Empty words
        // are not stored, so callers may take the first character of any word they get from here.
        if (c.isLetter()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty()) words.append(word);
    return words;
}

// Particles that do not tell families apart ("van Dijk" and "Dijk" are kept together).
bool isSurnameParticle(const QString& w)
{
    // The words are compared after folding, so entries have to be in folded form. The single
    // letters d and l can be left over when a name is split at an apostrophe.
    static const QSet<QString> particles{
        QStringLiteral("van"), QStringLiteral("von"), QStringLiteral("vom"), QStringLiteral("de"),
        QStringLiteral("der"), QStringLiteral("den"), QStringLiteral("des"), QStringLiteral("du"),
        QStringLiteral("la"),  QStringLiteral("le"),  QStringLiteral("di"),  QStringLiteral("da"),
        QStringLiteral("del"), QStringLiteral("della"), QStringLiteral("dos"), QStringLiteral("ten"),
        QStringLiteral("ter"), QStringLiteral("zu"),  QStringLiteral("zur"), QStringLiteral("d"),
        QStringLiteral("l")};
    return particles.contains(w);
}

// A last name as one folded word without particles.
QString surnameKeyText(const QString& lastName)
{
    QStringList words = nameWords(lastName);
    QStringList kept;
    for (const QString& w : words)
        if (!isSurnameParticle(w)) kept.append(w);
    // A name made only of particles keeps all its words, so "De La" becomes "dela" instead of an
    // empty key that would count as no last name.
    if (kept.isEmpty()) kept = words;
    return kept.join(QString());
}

// Spelling rules applied before coding: letter groups that sound as one.
QString normalisedForSound(const QString& word)
{
    QString s;
    s.reserve(word.size());
    for (QChar c : word)
        if (c.isLetter()) s.append(c.toLower());
    struct Rule { const char* from; const char* to; };
    // The rules run in this order over the whole word. sch has to come before ch, or it would end
    // as sk. "schmidt" goes through "smidt" to "smit", and "smith" also becomes "smit".
    static const Rule rules[] = {{"sch", "s"}, {"ph", "f"}, {"th", "t"}, {"dt", "t"},
                                 {"ck", "k"}, {"tz", "z"}, {"qu", "k"}, {"gh", "g"}, {"ch", "k"},
                                 {"sz", "s"}, {"cz", "c"}, {"x", "ks"}};
    for (const Rule& r : rules) s.replace(QLatin1String(r.from), QLatin1String(r.to));
    return s;
}

// Precondition: s is not empty, as its first character is read unchecked. Letters that can start
// the same sound become one, so "carl" and "karl" both give k, while "cecil" gives s. All vowels
// give a, so a differing first vowel does not part two names.
QChar firstSoundLetter(const QString& s)
{
    const QChar c = s.at(0);
    switch (c.unicode()) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y': return QLatin1Char('a');
    case 'c':
        if (s.size() > 1 && QStringLiteral("eiy").contains(s.at(1))) return QLatin1Char('s');
        return QLatin1Char('k');
    case 'q': return QLatin1Char('k');
    case 'v': return QLatin1Char('f');
    case 'z': return QLatin1Char('s');
    default: return c;
    }
}

// 0: a vowel (separates equal codes), -1: silent (does not separate), else the class.
int soundClass(QChar c)
{
    switch (c.unicode()) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y': return 0;
    case 'h': return -1;
    case 'b': case 'p': case 'f': case 'v': case 'w': return 1;
    case 'c': case 'g': case 'j': case 'k': case 'q': case 's': case 'x': case 'z': return 2;
    case 'd': case 't': return 3;
    case 'l': return 4;
    case 'm': case 'n': return 5;
    case 'r': return 6;
    // All of a to z is handled above, so class 7 is left for letters outside that range. Anything
    // else is silent like h.
    default: return c.isLetter() ? 7 : -1;
    }
}

// Builds the first sound letter in upper case plus up to four class digits. "maier" and "mayer"
// both give M6, as vowels add no digit. The result is empty only for a word without letters.
QString soundCode(const QString& word)
{
    const QString s = normalisedForSound(word);
    if (s.isEmpty()) return QString();
    QString code(firstSoundLetter(s).toUpper());
    // The first letter's class counts as already coded, so a following letter of the same class
    // adds nothing: "pfeiffer" gives P16, with no digit for its first f.
    int previous = soundClass(s.at(0));
    for (qsizetype i = 1; i < s.size() && code.size() < 5; ++i) {
        const int cls = soundClass(s.at(i));
        // A silent letter leaves previous alone, so equal classes on both sides of an h still
        // merge. A vowel resets it, so the second n of "nan" is coded again and the result is N5.
        if (cls < 0) continue;
        if (cls == 0) { previous = 0; continue; }
        if (cls != previous) code.append(QChar(u'0' + cls));
        previous = cls;
    }
    return code;
}

// Edit distance (insert, delete, replace, each costing 1) turned into a ratio of the longer
// length. "maier" and "mayer" differ by one replacement in five letters, which gives 0.8. An empty
// text is like nothing, not even another empty one.
double editRatio(const QString& a, const QString& b)
{
    const qsizetype n = a.size(), m = b.size();
    if (n == 0 || m == 0) return 0.0;
    QVector<qsizetype> row(m + 1);
    for (qsizetype j = 0; j <= m; ++j) row[j] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        // One row of the distance table is enough. diag keeps the value up and to the left, which
        // the write to row[j - 1] has already replaced, and up saves row[j] before it is
        // overwritten for the next column.
        qsizetype diag = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= m; ++j) {
            const qsizetype up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diag = up;
        }
    }
    return 1.0 - double(row[m]) / double(std::max(n, m));
}

double surnameSimilarity(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty()) return 0.0;
    if (a == b) return 1.0;
    if (soundCode(a) == soundCode(b)) return 0.8;
    if (editRatio(a, b) >= 0.8) return 0.7;
    return 0.0;
}

// Given names of a person as folded words: first names, then middle names.
double givenWordsSimilarity(const QStringList& a, const QStringList& b)
{
    // Missing names on both sides are neutral, and 0.5 just passes the limit in scorePair. Missing
    // on one side gives 0.3, which makes scorePair drop the pair.
    if (a.isEmpty() && b.isEmpty()) return 0.5;
    if (a.isEmpty() || b.isEmpty()) return 0.3;
    if (a == b) return 1.0;
    QStringList sa = a, sb = b;
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    if (sa == sb) return 0.9; // the same names in another order
    double first = PersonDuplicateSearch::givenNameSimilarity(a.first(), b.first());
    // Second names lower the result only when both persons have one and the two are wholly unlike.
    // A missing middle name costs nothing.
    if (a.size() > 1 && b.size() > 1 && PersonDuplicateSearch::givenNameSimilarity(a.at(1), b.at(1)) == 0.0)
        first *= 0.9;
    double cross = 0.0;
    for (const QString& x : a)
        for (const QString& y : b) cross = std::max(cross, PersonDuplicateSearch::givenNameSimilarity(x, y));
    // A name may match at any position, at three quarters of its value. "Anna Maria" against
    // "Maria" has unlike first words but reaches 0.75 through the shared one. A mere initial found
    // this way gives 0.6 * 0.75 = 0.45, too little for scorePair.
    return std::max(first, cross * 0.75);
}

// What parentScore needs of a father or mother. The pointer is only compared for identity; an
// empty text means the name part is unknown.
struct ParentInfo {
    const Platform::ManagedObject* object = nullptr;
    QString firstWord;
    QString surname;
};

// A snapshot of one person, so that the many comparisons of a search do not go back to the store
// for names and dates. The records stay in one vector during the search, and blocks refer to them
// by index.
struct PersonInfo {
    ManagedObjectRef object;
    bool female = false;
    bool emptyName = false;
    QStringList given;         // folded words
    QStringList surnames;      // folded; own last name first, then married and additional ones
    QStringList surnameCodes;  // phonetic codes of surnames
    int birthYear = 0, deathYear = 0; // 0: unknown
    QDate birth, death;
    bool toMatch = false, excluded = false;
    int order = 0; // position for ties and the once-per-pair rule
    // Lazily read (they need the person's events and families).
    bool extrasRead = false;
    QString birthPlace, birthPlaceFirst;
    std::optional<ParentInfo> father, mother;
};

void addSurname(PersonInfo& info, const QString& lastName)
{
    const QString key = surnameKeyText(lastName);
    // Duplicates are left out, so a married name equal to the own last name adds no second entry.
    // The two lists grow together and stay parallel.
    if (key.isEmpty() || info.surnames.contains(key)) return;
    info.surnames.append(key);
    info.surnameCodes.append(soundCode(key));
}

// Precondition: object is a Person, as the cast is not checked here. search tests this before it
// calls.
PersonInfo readPerson(const ManagedObjectRef& object)
{
    PersonInfo info;
    info.object = object;
    auto* person = dynamic_cast<Person*>(object.get());
    info.female = person->isFemale();
    info.given = nameWords(person->firstName()) + nameWords(person->nameMiddle());
    addSurname(info, person->lastName());
    addSurname(info, person->marriedName());
    if (person->countForKey(QStringLiteral("additionalNames")) > 0) {
        for (const ManagedObjectRef& name : person->objectsForKey(QStringLiteral("additionalNames")))
            addSurname(info, name->valueForKey(QStringLiteral("lastName")).toString());
    }
    // Only given names and the own last name count here. A person known just by a married name is
    // therefore treated as nameless.
    info.emptyName = info.given.isEmpty() && nameWords(person->lastName()).isEmpty();
    const QDateTime birth = PersonDates::birthDateAsDate(person);
    const QDateTime death = PersonDates::deathDateAsDate(person);
    // The year stays 0 when there is no valid date. scorePair tests the year before it uses the
    // date, so the two have to be set together.
    if (birth.isValid()) { info.birth = birth.toUTC().date(); info.birthYear = info.birth.year(); }
    if (death.isValid()) { info.death = death.toUTC().date(); info.deathYear = info.death.year(); }
    return info;
}

ParentInfo parentInfo(const ManagedObjectRef& parent)
{
    ParentInfo p;
    p.object = parent.get();
    auto* person = dynamic_cast<Person*>(parent.get());
    if (!person) return p;
    const QStringList words = nameWords(person->firstName());
    if (!words.isEmpty()) p.firstWord = words.first();
    p.surname = surnameKeyText(person->lastName());
    return p;
}

void readExtras(PersonInfo& info)
{
    // The flag makes repeated calls free, as one person can turn up in many pairs of a search.
    if (info.extrasRead) return;
    info.extrasRead = true;
    auto* person = dynamic_cast<BaseObject*>(info.object.get());
    const QString place = PersonDates::birthPlace(person);
    info.birthPlace = Platform::foldString(place).simplified();
    // The part before the first comma allows a weaker match: "Ulm, Baden" and "Ulm" differ as
    // whole places but share "ulm".
    info.birthPlaceFirst = info.birthPlace.section(QLatin1Char(','), 0, 0).trimmed();
    for (const ManagedObjectRef& parent : PersonRelatives::allParents(info.object.get())) {
        auto* p = dynamic_cast<Person*>(parent.get());
        if (!p) continue;
        // Parents are sorted into the two slots by sex, and the first one found for a slot stays.
        // Further parents of that sex are not compared.
        std::optional<ParentInfo>& slot = p->isFemale() ? info.mother : info.father;
        if (!slot) slot = parentInfo(parent);
    }
}

// +5 for a parent that is the same or alike, -5 for one clearly different.
int parentScore(const std::optional<ParentInfo>& a, const std::optional<ParentInfo>& b)
{
    if (!a || !b) return 0;
    if (a->object == b->object) return 5;
    // An unknown name part counts as 0.5, which is neither alike (0.7 or more) nor different
    // (exactly 0), so missing data alone cannot bring a score or a penalty.
    const double first = (a->firstWord.isEmpty() || b->firstWord.isEmpty())
                             ? 0.5
                             : PersonDuplicateSearch::givenNameSimilarity(a->firstWord, b->firstWord);
    const double last = (a->surname.isEmpty() || b->surname.isEmpty()) ? 0.5 : surnameSimilarity(a->surname, b->surname);
    if (first >= 0.7 && last >= 0.7) return 5;
    if (first == 0.0 && last == 0.0) return -5;
    // Clearly different first names with a last name that is alike or unknown cost less than a
    // parent unlike in both parts, since that last name gives no evidence against the match.
    if (first == 0.0 && !a->firstWord.isEmpty() && !b->firstWord.isEmpty()) return -3;
    return 0;
}

// The score of a pair, or nothing when the pair is excluded or too unlike.
std::optional<PersonDuplicatePair> scorePair(PersonInfo& a, PersonInfo& b, qint64 minimumScore)
{
    if (a.female != b.female) return std::nullopt;
    // Dates first: they exclude cheaply.
    if (a.birthYear && b.birthYear && std::abs(a.birthYear - b.birthYear) > 10) return std::nullopt;
    if (a.deathYear && b.deathYear && std::abs(a.deathYear - b.deathYear) > 10) return std::nullopt;
    // One year of tolerance: a death in 1849 and a birth in 1850 may still belong together, a
    // death in 1848 may not. The next line tests the same with the roles exchanged.
    if (a.deathYear && b.birthYear && a.deathYear < b.birthYear - 1) return std::nullopt;
    if (b.deathYear && a.birthYear && b.deathYear < a.birthYear - 1) return std::nullopt;

    PersonDuplicatePair pair;
    double score = 0;
    QStringList& reasons = pair.reasons;

    if (a.emptyName && b.emptyName) {
        score += 30;
        reasons.append(reasonText("both without a name"));
    } else {
        if (a.emptyName || b.emptyName) return std::nullopt;
        // Last names: the own ones count fully, married and additional ones a little less.
        double last = 0;
        bool viaOtherName = false;
        for (qsizetype i = 0; i < a.surnames.size(); ++i) {
            for (qsizetype j = 0; j < b.surnames.size(); ++j) {
                double s = surnameSimilarity(a.surnames.at(i), b.surnames.at(j));
                // Any match involving a name after the first in either list is reduced. Even the
                // weakest, 0.7 * 0.9 = 0.63, stays above the 0.5 needed below.
                if (i > 0 || j > 0) s *= 0.9;
                if (s > last) { last = s; viaOtherName = i > 0 || j > 0; }
            }
        }
        // Last names missing on both sides are neutral. When only one side has any, last stays 0
        // and the pair is dropped below.
        if (a.surnames.isEmpty() && b.surnames.isEmpty()) last = 0.5;
        const double given = givenWordsSimilarity(a.given, b.given);
        if (last < 0.5 || given < 0.5) return std::nullopt;
        // Names give at most 60. Sound-alike last names and given names, such as Jon Maier and
        // John Mayer, give 30 * 0.8 twice, so 48.
        score += 30 * last + 30 * given;
        if (viaOtherName) reasons.append(reasonText("last name matches a married or other name"));
        else if (last >= 1.0) reasons.append(reasonText("same last name"));
        else reasons.append(reasonText("similar last name"));
        if (given >= 1.0) reasons.append(reasonText("same given names"));
        else if (given >= 0.9) reasons.append(reasonText("same given names in another order"));
        else reasons.append(reasonText("similar given names"));
    }

    if (a.birthYear && b.birthYear) {
        const int apart = std::abs(a.birthYear - b.birthYear);
        if (a.birth == b.birth) { score += 20; reasons.append(reasonText("same birth date")); }
        else if (apart == 0) { score += 15; reasons.append(reasonText("same birth year")); }
        else if (apart <= 2) { score += 12 - 3 * apart; reasons.append(reasonText("birth years close")); }
        else if (apart <= 5) { score += 2; reasons.append(reasonText("birth years a few years apart")); }
        else { score -= 10; reasons.append(reasonText("birth years far apart")); }
    }
    if (a.deathYear && b.deathYear) {
        const int apart = std::abs(a.deathYear - b.deathYear);
        if (a.death == b.death) { score += 10; reasons.append(reasonText("same death date")); }
        else if (apart == 0) { score += 8; reasons.append(reasonText("same death year")); }
        else if (apart <= 2) { score += 5; reasons.append(reasonText("death years close")); }
        else if (apart > 5) { score -= 10; reasons.append(reasonText("death years far apart")); }
    }
    // Only read events and families for pairs that may still make it.
    if (score + 20 < double(minimumScore)) return std::nullopt;
    readExtras(a);
    readExtras(b);
    if (!a.birthPlace.isEmpty() && !b.birthPlace.isEmpty()) {
        if (a.birthPlace == b.birthPlace) { score += 10; reasons.append(reasonText("same birth place")); }
        else if (a.birthPlaceFirst == b.birthPlaceFirst) { score += 7; reasons.append(reasonText("same birth place")); }
        else { score -= 5; reasons.append(reasonText("different birth places")); }
    }
    const int parents = parentScore(a.father, b.father) + parentScore(a.mother, b.mother);
    if (parents > 0) reasons.append(reasonText("parents with the same names"));
    else if (parents < 0) reasons.append(reasonText("different parents"));
    score += parents;

    // Rounds to the nearest whole number. The clamp is needed because full matches everywhere add
    // up to 110 and penalties can lower a weak score.
    pair.score = std::clamp(qint64(score + 0.5), qint64(0), qint64(100));
    if (pair.score < minimumScore) return std::nullopt;
    pair.personA = a.object;
    pair.personB = b.object;
    return pair;
}

// Two persons are scored only if they share one of these keys, so a looser rule in scorePair
// cannot bring up pairs whose keys differ. A female Anna Meyer gets "fM6|a". Sex is part of the
// key because scorePair rejects mixed pairs anyway.
QStringList blockingKeys(const PersonInfo& info)
{
    QStringList keys;
    const QString sex = info.female ? QStringLiteral("f") : QStringLiteral("m");
    if (info.emptyName) {
        // Without a name only the birth year is left to group by, so nameless persons meet just
        // those of the same year, or each other when both years are unknown (year 0).
        keys.append(sex + QStringLiteral("~") + QString::number(info.birthYear));
        return keys;
    }
    QStringList initials;
    // Only the first three given words are used, which limits the number of keys per person. Each
    // word has its own key, so "Anna Maria" and "Maria" meet under m.
    for (const QString& g : info.given.mid(0, 3)) {
        const QString initial(firstSoundLetter(normalisedForSound(g).isEmpty() ? g : normalisedForSound(g)));
        if (!initials.contains(initial)) initials.append(initial);
    }
    if (initials.isEmpty()) initials.append(QString());
    QStringList codes = info.surnameCodes;
    // An empty code or initial still makes a key, so persons lacking that part are compared with
    // one another.
    if (codes.isEmpty()) codes.append(QString());
    for (const QString& code : codes)
        for (const QString& initial : initials) {
            const QString key = sex + code + QLatin1Char('|') + initial;
            if (!keys.contains(key)) keys.append(key);
        }
    return keys;
}

} // namespace PersonDuplicateSearchFile

using namespace PersonDuplicateSearchFile;

PersonDuplicateSearch::PersonDuplicateSearch(Platform::ManagedObjectContext& context) : context_(&context) {}

PersonDuplicateSearch::~PersonDuplicateSearch() = default;

void PersonDuplicateSearch::setMinimumScore(qint64 score)
{
    minimumScore_ = std::clamp(score, qint64(0), qint64(100));
}

void PersonDuplicateSearch::setMaximumBlockSize(qint64 size)
{
    // The window in search reaches half this size to each side. With a size of 1 that half would
    // be 0 and a person would meet nobody in a large block.
    maximumBlockSize_ = std::max(size, qint64(2));
}

bool PersonDuplicateSearch::takesLongerThanFewSeconds() const
{
    // Counts the persons to match, not the whole tree, when a list has been set.
    const qint64 count = personsToMatch_.isEmpty() ? ContextAdditions::personCountInContext(*context_)
                                                   : qint64(personsToMatch_.size());
    return count > 5000;
}

QString PersonDuplicateSearch::phoneticCode(const QString& name)
{
    return soundCode(surnameKeyText(name));
}

double PersonDuplicateSearch::givenNameSimilarity(const QString& a, const QString& b)
{
    // The words are joined, so "Anna-Maria" and "Annamaria" compare as equal.
    const QString x = nameWords(a).join(QString());
    const QString y = nameWords(b).join(QString());
    if (x.isEmpty() || y.isEmpty()) return 0.0;
    if (x == y) return 1.0;
    const QString& shorter = x.size() <= y.size() ? x : y;
    const QString& longer = x.size() <= y.size() ? y : x;
    // The tests run from strong to weak and the first that fits decides. Single letters have to be
    // settled here, and prefixes need three letters, so that very short names do not match by
    // chance.
    if (shorter.size() == 1) return longer.startsWith(shorter) ? 0.6 : 0.0; // an initial
    if (shorter.size() >= 3 && longer.startsWith(shorter)) return 0.85;    // "Fred", "Frederick"
    if (soundCode(x) == soundCode(y)) return 0.8;                          // "Jon", "John", "Johann"
    qsizetype common = 0;
    while (common < shorter.size() && shorter.at(common) == longer.at(common)) ++common;
    if (common >= 3) return 0.7;
    // One edit in four letters is enough for given names: "Nina" and "Lina" differ in sound code
    // and share no prefix, but reach 0.75.
    if (editRatio(x, y) >= 0.75) return 0.65;
    return 0.0;
}

QList<PersonDuplicatePair> PersonDuplicateSearch::search()
{
    // Clears the flag of an earlier run, so cancel() works only on a search that has started.
    // After a cancelled run it stays set for wasCancelled().
    cancelled_ = false;
    pairs_.clear();
    comparisons_ = 0;

    // Who takes part: persons to match, and persons that may be candidates.
    QSet<const Platform::ManagedObject*> matchSet, excludeSet;
    for (const ManagedObjectRef& p : personsToMatch_) matchSet.insert(p.get());
    for (const ManagedObjectRef& p : personsToExclude_) excludeSet.insert(p.get());
    // Decided from the list as given. If it holds only objects that are not in the tree, nobody is
    // matched, rather than everybody.
    const bool matchAll = matchSet.isEmpty();

    QList<ManagedObjectRef> all = ContextAdditions::allPersonsInContext(*context_);
    // Sorting by object ID makes the order, and with it the handling of ties, independent of how
    // the context lists the persons.
    std::sort(all.begin(), all.end(), [](const ManagedObjectRef& x, const ManagedObjectRef& y) {
        return x->objectID() < y->objectID();
    });
    // Persons to match keep their given order first, so that ties follow it.
    QList<ManagedObjectRef> ordered;
    QSet<const Platform::ManagedObject*> inTree;
    for (const ManagedObjectRef& p : all) inTree.insert(p.get());
    if (!matchAll) {
        QSet<const Platform::ManagedObject*> taken;
        for (const ManagedObjectRef& p : personsToMatch_) {
            // Skips persons outside this context and repeated entries, so each person gets one
            // record at most.
            if (!inTree.contains(p.get()) || taken.contains(p.get())) continue;
            taken.insert(p.get());
            ordered.append(p);
        }
    }
    for (const ManagedObjectRef& p : all)
        if (matchAll || !matchSet.contains(p.get())) ordered.append(p);

    std::vector<PersonInfo> infos;
    infos.reserve(size_t(ordered.size()));
    qint64 totalToMatch = 0;
    for (const ManagedObjectRef& p : ordered) {
        if (!dynamic_cast<Person*>(p.get()) || p->isDeleted()) continue;
        const bool toMatch = matchAll || matchSet.contains(p.get());
        const bool excluded = excludeSet.contains(p.get());
        // Such a person could be neither side of a pair. An excluded person that is to be matched
        // is kept, since exclusion only bars it as a candidate.
        if (!toMatch && excluded) continue;
        PersonInfo info = readPerson(p);
        if (info.emptyName && !includeEmptyMatches_) continue;
        info.toMatch = toMatch;
        info.excluded = excluded;
        // Taken before push_back, so order is always the record's own index in infos.
        info.order = int(infos.size());
        if (toMatch) ++totalToMatch;
        infos.push_back(std::move(info));
    }

    // Blocks, each ordered by birth year (unknown last), with every person's
    // place in each of its blocks.
    QHash<QString, int> blockIndex;
    std::vector<std::vector<int>> blocks;
    std::vector<QStringList> keysOf(infos.size());
    for (size_t i = 0; i < infos.size(); ++i) {
        keysOf[i] = blockingKeys(infos[i]);
        for (const QString& key : keysOf[i]) {
            auto it = blockIndex.find(key);
            if (it == blockIndex.end()) {
                it = blockIndex.insert(key, int(blocks.size()));
                blocks.emplace_back();
            }
            blocks[size_t(*it)].push_back(int(i));
        }
    }
    const size_t cap = size_t(maximumBlockSize_);
    std::vector<std::vector<std::pair<int, int>>> placesOf(infos.size()); // (block, position)
    for (size_t b = 0; b < blocks.size(); ++b) {
        std::vector<int>& block = blocks[b];
        if (block.size() > cap) {
            std::stable_sort(block.begin(), block.end(), [&](int x, int y) {
                // An unknown year is replaced by a value larger than any real year to sort last.
                // Left as 0 it would sort first.
                const int yx = infos[size_t(x)].birthYear ? infos[size_t(x)].birthYear : 1 << 30;
                const int yy = infos[size_t(y)].birthYear ? infos[size_t(y)].birthYear : 1 << 30;
                return yx < yy;
            });
        }
        // Positions are recorded after the sort, because the window below is counted from them.
        for (size_t pos = 0; pos < block.size(); ++pos) placesOf[size_t(block[pos])].emplace_back(int(b), int(pos));
    }

    // Not symmetric: x has to be a person to match, and y must not be excluded as a candidate.
    // When old persons are both matched and excluded, only old against new passes.
    auto eligible = [&](const PersonInfo& x, const PersonInfo& y) { return x.toMatch && !y.excluded; };

    QList<PersonDuplicatePair> found;
    QSet<int> seen;
    qint64 checked = 0;
    for (size_t i = 0; i < infos.size(); ++i) {
        PersonInfo& a = infos[i];
        if (!a.toMatch) continue;
        seen.clear();
        for (const auto& [b, pos] : placesOf[i]) {
            const std::vector<int>& block = blocks[size_t(b)];
            size_t from = 0, to = block.size();
            if (block.size() > cap) {
                // The window reaches equally far to both sides, so if j lies in the window of i,
                // then i lies in that of j. The once-per-pair rule below depends on this. With a
                // cap of 100, position 200 covers 150 to 250, and near an end the window is simply
                // shorter.
                from = size_t(std::max(0, pos - int(cap / 2)));
                to = std::min(block.size(), size_t(pos) + cap / 2 + 1);
            }
            for (size_t k = from; k < to; ++k) {
                const int j = block[k];
                if (j == int(i)) continue;
                PersonInfo& other = infos[size_t(j)];
                if (!eligible(a, other)) continue;
                // The pair is handled once: by the earlier person when both could.
                if (eligible(other, a) && j < int(i)) continue;
                // Two persons can share several keys, for example two given names, and would
                // otherwise be scored once per shared block.
                if (seen.contains(j)) continue;
                seen.insert(j);
                ++comparisons_;
                if (auto pair = scorePair(a, other, minimumScore_)) found.append(std::move(*pair));
            }
        }
        ++checked;
        // Reports every 64 persons and at the last one, so the final call has checked equal to
        // total.
        if (delegate_ && (checked % 64 == 0 || checked == totalToMatch))
            delegate_->personDuplicateSearch(this, checked, totalToMatch);
        // Tested after the delegate call, so a cancel from the delegate takes effect at once.
        // pairs_ was emptied at the start and is filled only at the end, so it stays empty too.
        if (cancelled_) return {};
    }

    // Ties are sorted by the position in infos, which puts the given list first.
    QHash<const Platform::ManagedObject*, int> orderOf;
    for (const PersonInfo& info : infos) orderOf.insert(info.object.get(), info.order);
    std::stable_sort(found.begin(), found.end(), [&](const PersonDuplicatePair& x, const PersonDuplicatePair& y) {
        if (x.score != y.score) return x.score > y.score;
        const int xa = orderOf.value(x.personA.get()), ya = orderOf.value(y.personA.get());
        if (xa != ya) return xa < ya;
        return orderOf.value(x.personB.get()) < orderOf.value(y.personB.get());
    });
    pairs_ = found;
    return found;
}

QList<PersonDuplicateSearchResult> PersonDuplicateSearch::resultsFromPairs(const QList<PersonDuplicatePair>& pairs)
{
    // Pairs come best first, so results and candidates do too.
    QList<PersonDuplicateSearchResult> results;
    QHash<const Platform::ManagedObject*, qsizetype> indexOf;
    for (const PersonDuplicatePair& pair : pairs) {
        // Stores an index, not a reference, because results may move its elements while it grows.
        // Grouping is by personA only, so a person that appears just as a candidate gets no result
        // of its own.
        auto it = indexOf.find(pair.personA.get());
        if (it == indexOf.end()) {
            it = indexOf.insert(pair.personA.get(), results.size());
            results.append(PersonDuplicateSearchResult{pair.personA, {}});
        }
        results[*it].candidates.append(PersonDuplicateCandidate{pair.personB, pair.score, pair.reasons});
    }
    return results;
}

QList<PersonDuplicateSearchResult> PersonDuplicateSearch::generateResults()
{
    return resultsFromPairs(search());
}

namespace PersonDuplicateSearchFile {

// Forwards progress to a window, then to the caller's own delegate.
class ProgressForwarder : public PersonDuplicateSearchDelegateProtocol {
public:
    ProgressForwarder(ProgressWindowProtocol* window, PersonDuplicateSearchDelegateProtocol* next)
        : window_(window), next_(next) {}
    void personDuplicateSearch(PersonDuplicateSearch* search, qint64 checked, qint64 total) override
    {
        // Turns the counts into a percentage, so 64 of 256 gives 25. The test avoids a division by
        // zero.
        if (total > 0) window_->setProgress(float(double(checked) / double(total) * 100.0));
        if (next_) next_->personDuplicateSearch(search, checked, total);
    }

private:
    ProgressWindowProtocol* window_;
    PersonDuplicateSearchDelegateProtocol* next_;
};

} // namespace PersonDuplicateSearchFile

QList<PersonDuplicateSearchResult> PersonDuplicateSearch::generateResults(ProgressWindowProtocol* window)
{
    if (!window) return generateResults();
    PersonDuplicateSearchDelegateProtocol* own = delegate_;
    // The forwarder lives in this call only, so delegate_ has to be set back before returning. The
    // caller's own delegate is passed on and still gets each report.
    ProgressForwarder forwarder(window, own);
    delegate_ = &forwarder;
    window->setProgress(0);
    window->setCancelAction([this] { cancel(); });
    window->open();
    QList<PersonDuplicateSearchResult> results = generateResults();
    // Removes the action that holds this, so the window cannot call the search through it once the
    // run is over.
    window->setCancelAction({});
    window->close();
    delegate_ = own;
    return results;
}
