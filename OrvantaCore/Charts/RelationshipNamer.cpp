/*
 * Turns a chain of steps between two persons into a word for what the last is to the first.
 * kinshipForPath reduces the steps to generations up, generations down and the place of a partner,
 * and name picks the wording from that, building on bloodName for the part without the partner.
 * The words come from language tables through text, which caches them. Patterns with %1 are nested
 * by wrap, so "half", "step" or "removed" can enclose another name.
 */
#include "OrvantaCore/Charts/RelationshipNamer.h"

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "Platform/Base/Localization.h"

#include <algorithm>
#include <cstdlib>

namespace RelationshipNamerDetail {

// The text of key in the language's table of names, else the English one;
// empty when neither has it.
QString lookUp(const QString& key, const QString& language)
{
    static const QString bundle = QStringLiteral("OrvantaCore");
    const QString text = Platform::localizedString(key, QStringLiteral("RelationshipNames_") + language, bundle);
    // A lookup that fails hands back the key itself, so a text equal to its key counts as missing.
    if (text != key) return text;
    if (language == QLatin1String("en")) return {};
    const QString english = Platform::localizedString(key, QStringLiteral("RelationshipNames_en"), bundle);
    return english != key ? english : QString();
}

QString sexSuffix(Kinship::Sex sex)
{
    switch (sex) {
    case Kinship::Sex::Male: return QStringLiteral("_m");
    case Kinship::Sex::Female: return QStringLiteral("_f");
    case Kinship::Sex::Unknown: break;
    }
    // Unknown leaves the switch and shares this neutral suffix.
    return QStringLiteral("_u");
}

} // namespace RelationshipNamerDetail

// An identifier that is not among the available localizations falls back to English.
RelationshipNamer::RelationshipNamer(const QString& localizationIdentifier)
    : language_(LocalizationManager::allAvailableLocalizationsIdentifiers().contains(localizationIdentifier)
                    ? localizationIdentifier
                    : QStringLiteral("en"))
{
}

QString RelationshipNamer::text(const QString& key) const
{
    // Missing texts are cached as empty strings too, so counted can try for a special name again
    // and again without a new lookup.
    const auto found = texts_.constFind(key);
    if (found != texts_.constEnd()) return found.value();
    const QString value = RelationshipNamerDetail::lookUp(QStringLiteral("Relationship_") + key, language_);
    texts_.insert(key, value);
    return value;
}

QString RelationshipNamer::ordinal(int n, Kinship::Sex sex) const
{
    const QString number = QString::number(n);
    // Only the first two letters count, so regional variants of a language share its rules.
    // Languages not handled below get the English endings.
    const QString language = language_.left(2);
    if (language == QLatin1String("de")) return number + QLatin1Char('.');
    if (language == QLatin1String("fr")) {
        if (n == 1) return number + (sex == Kinship::Sex::Female ? QStringLiteral("re") : QStringLiteral("er"));
        return number + QLatin1Char('e');
    }
    if (language == QLatin1String("es")) {
        if (sex == Kinship::Sex::Female) return number + QStringLiteral(".ª");
        // Shortened before a noun: "1.er grado", "3.er grado".
        const bool shortened = (n % 10 == 1 || n % 10 == 3) && n % 100 != 11 && n % 100 != 13;
        return number + (shortened ? QStringLiteral(".er") : QStringLiteral(".º"));
    }
    // 11, 12 and 13 take "th" in spite of their last digit, also as 111, while 21 becomes "21st".
    const int lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 13) return number + QStringLiteral("th");
    switch (n % 10) {
    case 1: return number + QStringLiteral("st");
    case 2: return number + QStringLiteral("nd");
    case 3: return number + QStringLiteral("rd");
    default: return number + QStringLiteral("th");
    }
}

// Tries a name made for this very count first, such as the key "parent_5_f". Failing that, the
// "_n" pattern gets an ordinal: for 5 generations with greatsFrom 2 that is the 3rd.
QString RelationshipNamer::counted(const QString& name, int count, int greatsFrom, Kinship::Sex sex) const
{
    using namespace RelationshipNamerDetail;
    const QString own = text(name + QLatin1Char('_') + QString::number(count) + sexSuffix(sex));
    if (!own.isEmpty()) return own;
    // The ordinal stands before "grado", "degré", "Grades": masculine.
    return text(name + QStringLiteral("_n") + sexSuffix(sex))
        .replace(QStringLiteral("%1"), ordinal(count - greatsFrom, Kinship::Sex::Male));
}

QString RelationshipNamer::term(const QString& name, Kinship::Sex sex) const
{
    return text(name + RelationshipNamerDetail::sexSuffix(sex));
}

// Puts what in place of the first %1 only and does not search the inserted text again. A pattern
// without %1 is returned alone and what is dropped. "Stief%1" with "Großvater" gives
// "Stiefgroßvater".
QString RelationshipNamer::wrap(const QString& pattern, const QString& what)
{
    const qsizetype at = pattern.indexOf(QStringLiteral("%1"));
    if (at < 0) return pattern;
    QString inserted = what;
    // Straight after a letter: one compound word.
    if (at > 0 && pattern.at(at - 1).isLetter() && !inserted.isEmpty()) inserted[0] = inserted.at(0).toLower();
    return pattern.left(at) + inserted + pattern.mid(at + 2);
}

// up counts the steps to the common ancestor and down those from there to the person. Direct
// ancestors and descendants return before halved is used, so half matters only for side lines.
QString RelationshipNamer::bloodName(int up, int down, bool half, Kinship::Sex sex) const
{
    if (up <= 0 && down <= 0) return text(QStringLiteral("self"));
    if (down <= 0) return counted(QStringLiteral("parent"), up, 2, sex);
    if (up <= 0) return counted(QStringLiteral("child"), down, 2, sex);
    const auto halved = [&](const QString& name) { return half ? wrap(term(QStringLiteral("half"), sex), name) : name; };
    if (up == 1 && down == 1) return halved(term(QStringLiteral("sibling"), sex));
    if (down == 1) return halved(counted(QStringLiteral("uncle"), up, 2, sex));
    if (up == 1) return halved(counted(QStringLiteral("nephew"), down, 2, sex));
    // Up 3 and down 2 give degree 1 and removed 1, a first cousin once removed. Both are at least
    // 2 here, so the degree is never below 1.
    const int degree = std::min(up, down) - 1;
    const int removed = std::abs(up - down);
    const QString cousin = halved(counted(QStringLiteral("cousin"), degree, 0, sex));
    if (removed == 0) return cousin;
    QString pattern = text(QStringLiteral("removed_") + QString::number(removed));
    // Only %2, the number of removes, is filled in here; %1 stays for wrap to put the cousin in.
    if (pattern.isEmpty()) pattern = text(QStringLiteral("removed_n")).replace(QStringLiteral("%2"), QString::number(removed));
    return wrap(pattern, cousin);
}

QString RelationshipNamer::name(const Kinship& k) const
{
    const Kinship::Sex sex = k.sex;
    switch (k.via) {
    case Kinship::Via::Blood:
        return bloodName(k.up, k.down, k.half, sex);
    case Kinship::Via::Partner:
        return term(k.married ? QStringLiteral("spouse") : QStringLiteral("partner"), sex);
    // Here up and down are counted from the partner, not from the start person.
    case Kinship::Via::PartnersRelative:
        if (k.up <= 0 && k.down <= 0) return term(QStringLiteral("spouse"), sex);
        if (k.up == 1 && k.down == 0) return term(QStringLiteral("parentInLaw"), sex);
        if (k.up == 1 && k.down == 1) return term(QStringLiteral("siblingInLaw"), sex);
        // The partner's child who is not also one's own: for an own child the search finds the
        // direct step at 4 before this chain at 9.
        if (k.up == 0 && k.down == 1) return term(QStringLiteral("stepchild"), sex);
        // The partner's grandchild by another: a step-grandchild.
        if (k.up <= 0) return wrap(term(QStringLiteral("step"), sex), bloodName(k.up, k.down, false, sex));
        return wrap(term(QStringLiteral("inLaw"), sex), bloodName(k.up, k.down, false, sex));
    // Here up and down lead to the relative, and the person named is that relative's partner.
    case Kinship::Via::RelativesPartner:
        if (k.up <= 0 && k.down <= 0) return term(QStringLiteral("spouse"), sex);
        if (k.up == 1 && k.down == 0) return term(QStringLiteral("stepparent"), sex);
        if (k.up == 0 && k.down == 1) return term(QStringLiteral("childInLaw"), sex);
        if (k.up == 1 && k.down == 1) return term(QStringLiteral("siblingInLaw"), sex);
        // A grandparent's partner who is no grandparent: a step-grandparent.
        if (k.down <= 0) return wrap(term(QStringLiteral("step"), sex), bloodName(k.up, k.down, false, sex));
        // Partners of descendants and of nephews and nieces are in-laws
        // ("granddaughter-in-law", "niece-in-law"); of uncles and cousins,
        // relatives by marriage ("aunt by marriage").
        if (k.up <= 1) return wrap(term(QStringLiteral("inLaw"), sex), bloodName(k.up, k.down, false, sex));
        return wrap(term(QStringLiteral("byMarriage"), sex), bloodName(k.up, k.down, false, sex));
    case Kinship::Via::Other:
        break;
    }
    return text(QStringLiteral("relatedByMarriage"));
}

// Takes a partner step off either end and reads the rest as steps up followed by steps down.
// Parent, parent, child gives up 2 and down 1, an uncle or aunt; partner, parent gives up 1 and
// down 0 on the partner's side, a parent-in-law.
Kinship RelationshipNamer::kinshipForPath(const RelationshipPath& path)
{
    Kinship k;
    k.sex = path.targetIsFemale ? Kinship::Sex::Female : Kinship::Sex::Male;
    k.half = path.halfBlood;
    QList<RelationshipPath::Step> core = path.steps;
    // Handled before the ends are cut off, as a lone partner step would leave nothing and look
    // like a partner's relative with no steps.
    if (core.size() == 1 && core.first() == RelationshipPath::ToPartner) {
        k.via = Kinship::Via::Partner;
        return k;
    }
    const bool partnerFirst = !core.isEmpty() && core.first() == RelationshipPath::ToPartner;
    if (partnerFirst) core.removeFirst();
    // Looks at what is left after the first cut, so one partner step is not counted at both ends.
    const bool partnerLast = !core.isEmpty() && core.last() == RelationshipPath::ToPartner;
    if (partnerLast) core.removeLast();
    int up = 0;
    while (up < core.size() && core[up] == RelationshipPath::ToParent) ++up;
    int down = 0;
    while (up + down < core.size() && core[up + down] == RelationshipPath::ToChild) ++down;
    k.up = up;
    k.down = down;
    // Steps are left over when the chain goes down and then up again, or has a partner in the
    // middle. Such chains, and those with a partner at both ends, get only the general wording.
    if (up + down != core.size() || (partnerFirst && partnerLast)) k.via = Kinship::Via::Other;
    else if (partnerFirst) k.via = Kinship::Via::PartnersRelative;
    else if (partnerLast) k.via = Kinship::Via::RelativesPartner;
    // Names through a partner have no half form: a half-sister's husband is named like a full
    // sister's.
    if (k.via != Kinship::Via::Blood) k.half = false;
    return k;
}
