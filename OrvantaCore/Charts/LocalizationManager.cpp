#include "OrvantaCore/Charts/LocalizationManager.h"

#include "OrvantaCore/Charts/DateTextShape.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Base/Localization.h"

#include <QDateTime>
#include <QLocale>

namespace LocalizationManagerDetail {

const QString& bundle()
{
    static const QString name = QStringLiteral("OrvantaCore");
    return name;
}

QString tableForIdentifier(const QString& identifier)
{
    return QStringLiteral("ChartTexts_") + identifier;
}

QString knownIdentifier(const QString& identifier)
{
    return LocalizationManager::allAvailableLocalizationsIdentifiers().contains(identifier) ? identifier
                                                                                          : QStringLiteral("en");
}

using Granularity = DateParser::Granularity;

// One date of the text in the language's long form; the text itself when
// the date formats do not read it.
QString formattedDate(const QString& text, const QString& identifier, bool* readable)
{
    QString pattern;
    const QDateTime date = DateParser::dateFromString(text, false, &pattern);
    *readable = date.isValid();
    if (!date.isValid()) return text;
    const QDate day = date.toUTC().date();
    const QString year = QString::number(day.year());
    static const char* const monthKeys[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
    const QString month = LocalizationManager::localizedString(QLatin1String(monthKeys[day.month() - 1]), identifier);
    switch (DateParser::granularityOfPattern(pattern)) {
    case Granularity::Year:
        return year;
    case Granularity::Month:
        return LocalizationManager::localizedString(QStringLiteral("MonthYear"), identifier).arg(month, year);
    case Granularity::Day: {
        const QString dayText = day.day() == 1
            ? LocalizationManager::localizedString(QStringLiteral("FirstDayOfMonth"), identifier)
            : QString::number(day.day());
        return LocalizationManager::localizedString(QStringLiteral("DayMonthYear"), identifier).arg(dayText, month, year);
    }
    }
    return text;
}

// The chart text of a qualifier word of the tree's dates ("ABT", "Before",
// "bef."); empty for any other word.
QString qualifierKey(const QString& word)
{
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> k;
        for (const char* w : {"abt", "about", "ca", "circa"}) k.insert(QLatin1String(w), QStringLiteral("abt."));
        for (const char* w : {"est", "estimated"}) k.insert(QLatin1String(w), QStringLiteral("est."));
        for (const char* w : {"cal", "calculated"}) k.insert(QLatin1String(w), QStringLiteral("cal."));
        for (const char* w : {"bef", "before"}) k.insert(QLatin1String(w), QStringLiteral("bef."));
        for (const char* w : {"aft", "after"}) k.insert(QLatin1String(w), QStringLiteral("aft."));
        return k;
    }();
    QString folded = word.toLower();
    if (folded.endsWith(QLatin1Char('.'))) folded.chop(1);
    return keys.value(folded);
}

} // namespace LocalizationManagerDetail

QStringList LocalizationManager::allAvailableLocalizationsIdentifiers()
{
    return {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")};
}

QString LocalizationManager::localizationNameForIdentifier(const QString& identifier)
{
    // Each language by its own name, so a reader finds theirs whatever the
    // application's language is.
    if (identifier == QLatin1String("en")) return QStringLiteral("English");
    if (identifier == QLatin1String("de")) return QStringLiteral("Deutsch");
    if (identifier == QLatin1String("fr")) return QStringLiteral("Français");
    if (identifier == QLatin1String("es")) return QStringLiteral("Español");
    return identifier;
}

QString LocalizationManager::defaultLocalizationIdentifier()
{
    const QString system = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    return allAvailableLocalizationsIdentifiers().contains(system) ? system : QStringLiteral("en");
}

QString LocalizationManager::localizedString(const QString& key, const QString& identifier)
{
    using namespace LocalizationManagerDetail;
    const QString language = knownIdentifier(identifier);
    // A text equal to its key is no proof of a missing one ("b." is "b."),
    // so only a text that differs ends the search early.
    const QString text = Platform::localizedString(key, tableForIdentifier(language), bundle());
    if (text != key) return text;
    if (language != QLatin1String("en")) {
        const QString english = Platform::localizedString(key, tableForIdentifier(QStringLiteral("en")), bundle());
        if (english != key) return english;
    }
    // An event added to the catalogue after the chart tables still gets its
    // catalogue name.
    for (EventKind kind : {EventKind::Person, EventKind::Family}) {
        if (EventCatalogue::eventTypeForKey(kind, key) >= 0) return EventCatalogue::localizedStringForEventKey(kind, key);
    }
    return key;
}

QString LocalizationManager::localizedDateString(const QString& dateText, const QString& identifier)
{
    using namespace LocalizationManagerDetail;
    const QString text = dateText.trimmed();
    if (text.isEmpty()) return dateText;
    const QString language = knownIdentifier(identifier);
    auto word = [&](const char* key) { return localizedString(QLatin1String(key), language); };

    // Ranges: "BET x AND y", "FROM x TO y", "FROM x", "TO y"; only texts
    // starting with their first letters are matched against them, as a
    // chart of thousands reads mostly plain dates.
    const QChar first = text.front().toLower();
    if (first == QLatin1Char('b') || first == QLatin1Char('f') || first == QLatin1Char('t')) {
        const DateTextShape shape = DateTextShape::of(text);
        bool readable = false;
        bool second = false;
        switch (shape.kind) {
        case DateTextShape::Kind::Between:
            return word("bet.") + QLatin1Char(' ') + formattedDate(shape.first, language, &readable) + QLatin1Char(' ')
                + word("and") + QLatin1Char(' ') + formattedDate(shape.second, language, &second);
        case DateTextShape::Kind::FromTo:
            return word("from") + QLatin1Char(' ') + formattedDate(shape.first, language, &readable) + QLatin1Char(' ')
                + word("to") + QLatin1Char(' ') + formattedDate(shape.second, language, &second);
        case DateTextShape::Kind::From:
        case DateTextShape::Kind::To: {
            // Only before a date: "To be confirmed" is no range.
            const QString date = formattedDate(shape.first, language, &readable);
            return readable ? word(shape.kind == DateTextShape::Kind::From ? "from" : "to") + QLatin1Char(' ') + date : dateText;
        }
        case DateTextShape::Kind::Empty:
        case DateTextShape::Kind::Single:
            break;
        }
    }

    // A leading qualifier, then one date.
    bool readable = false;
    if (first.isLetter()) {
        qsizetype space = 0;
        while (space < text.size() && !text.at(space).isSpace()) ++space;
        if (space < text.size()) {
            const QString key = qualifierKey(text.left(space));
            if (!key.isEmpty())
                return localizedString(key, language) + QLatin1Char(' ')
                    + formattedDate(text.mid(space).trimmed(), language, &readable);
        }
    }
    const QString date = formattedDate(text, language, &readable);
    return readable ? date : dateText;
}
