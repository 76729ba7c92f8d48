/*
 * Keeps historic events in a small SQLite store built from a shipped JSON file and the user's own
 * tab-separated file, and answers queries by period and category. A rebuild reads both files and
 * hashes their bytes, and stops there if the hash kept in the store agrees. Otherwise the two
 * readers fill plain structs, the old objects are deleted, and new ones are inserted, linked and
 * saved between a "will change" and a "did change" notification. Entries that fail a check are
 * skipped and reported as text, so one bad line does not stop the build. Queries fetch the events
 * afresh and filter them in memory. The shared instance opens its store when it is made, but reads
 * the files only when a rebuild is requested.
 */
#include "OrvantaCore/Services/HistoryDatabase.h"

#include "OrvantaCore/Model/DateParser.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/NotificationCenter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

// User-visible texts of this file live in the "CoreServices" table.
namespace HistoryDatabaseTexts {
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}
} // namespace HistoryDatabaseTexts

namespace HistoryDatabaseFile {

// Bumped whenever the store's layout or the way files are read changes, so a
// cached store built the old way is rebuilt.
constexpr int historyModelVersion = 1;
// Store metadata key for the hash of everything the store was built from; a store without it
// counts as out of date.
const QString fingerprintKey = QStringLiteral("sourcesFingerprint");

// Owns the one database. It is filled on first use and emptied by closeHistoryDatabase, without
// any locking.
std::unique_ptr<HistoryDatabase> sharedInstance;

// Ties the entity names of the model to the C++ classes and adds their computed keys. HistoryEvent
// is registered last, so finding it means both classes are done; this lets the database be closed
// and made again without registering twice.
void registerHistoryClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    if (registry.classNamed(QStringLiteral("HistoryEvent"))) return;
    Platform::ClassObject* category =
        registry.registerClass<Platform::ObjectClass<HistoryCategory>>(QStringLiteral("HistoryCategory"), QString());
    category->addComputedKey(QStringLiteral("localizedName"), [](const Platform::KeyValueCoding* o) -> QVariant {
        // An object of another class casts to null and gives an invalid QVariant instead of a
        // crash; the other getters here do the same.
        const auto* c = dynamic_cast<const HistoryCategory*>(o);
        return c ? QVariant(c->localizedName()) : QVariant();
    });
    category->addComputedKey(QStringLiteral("icon"), [](const Platform::KeyValueCoding* o) -> QVariant {
        const auto* c = dynamic_cast<const HistoryCategory*>(o);
        return c ? QVariant(c->icon()) : QVariant();
    });
    Platform::ClassObject* event =
        registry.registerClass<Platform::ObjectClass<HistoryEvent>>(QStringLiteral("HistoryEvent"), QString());
    // The list after each getter names the stored keys its value is derived from. Keep it in step
    // with the method, as dateString reads both startText and endText.
    event->addComputedKey(QStringLiteral("localizedTitle"), [](const Platform::KeyValueCoding* o) -> QVariant {
        const auto* e = dynamic_cast<const HistoryEvent*>(o);
        return e ? QVariant(e->localizedTitle()) : QVariant();
    }, {QStringLiteral("title")});
    event->addComputedKey(QStringLiteral("dateString"), [](const Platform::KeyValueCoding* o) -> QVariant {
        const auto* e = dynamic_cast<const HistoryEvent*>(o);
        return e ? QVariant(e->dateString()) : QVariant();
    }, {QStringLiteral("startText"), QStringLiteral("endText")});
    event->addComputedKey(QStringLiteral("dateForSorting"), [](const Platform::KeyValueCoding* o) -> QVariant {
        const auto* e = dynamic_cast<const HistoryEvent*>(o);
        return e ? QVariant(e->dateForSorting()) : QVariant();
    }, {QStringLiteral("startDate")});
    event->addComputedKey(QStringLiteral("wikiLink"), [](const Platform::KeyValueCoding* o) -> QVariant {
        const auto* e = dynamic_cast<const HistoryEvent*>(o);
        return e ? QVariant(e->wikiLink()) : QVariant();
    }, {QStringLiteral("link")});
}

// "yyyy", "yyyy-MM" or "yyyy-MM-dd" (the shipped file's dates): the first day
// they cover, UTC midnight; invalid for anything else.
QDateTime dateFromIsoText(const QString& text, int* precision = nullptr)
{
    // The year may have one to four digits, but month and day need exactly two, and a day needs a
    // month: "476" and "1066-10" match, "1066-1" does not.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})(?:-(\\d{2})(?:-(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return {};
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    const int day = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    // The pattern checks digits alone, so QDate rejects impossible days such as "2023-02-30".
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid()) return {};
    // Precision is 1 for a full date, 2 for a month and 3 for a year. It is left untouched on
    // failure, so callers must test the returned date first.
    if (precision) *precision = m.captured(3).isEmpty() ? (m.captured(2).isEmpty() ? 3 : 2) : 1;
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

// The last day an ISO text covers: a year's 31 December, a month's last day.
QDateTime lastDayOfIsoText(const QString& text)
{
    int precision = 0;
    const QDateTime first = dateFromIsoText(text, &precision);
    if (!first.isValid()) return {};
    // Steps to the start of the next period and back one day: "1914" goes from 1914-01-01 to
    // 1915-01-01 to 1914-12-31. For a month this also copes with leap years, as "2024-02" ends on
    // 2024-02-29.
    if (precision == 3) return first.addYears(1).addDays(-1);
    if (precision == 2) return first.addMonths(1).addDays(-1);
    return first;
}

// Formats a text only as precisely as it was written, so "1914" shows as a year and not as 1
// January. Text in no ISO form comes back trimmed, which keeps dates typed in the user's own
// format; empty text stays empty, and dateString relies on that.
QString displayTextForDateText(const QString& text)
{
    int precision = 0;
    const QDateTime date = dateFromIsoText(text, &precision);
    if (!date.isValid()) return text.trimmed();
    switch (precision) {
    case 1: return DateParser::stringFromDateInDefaultFormat(date);
    case 2: return DateParser::stringFromDate(date, HistoryDatabaseTexts::text("_HistoryEvent_MonthYearDateFormat"));
    default: return QString::number(date.date().year());
    }
}

struct ParsedCategory {
    QString name, title, icon;
};
// Carries each date twice: the text keeps its precision for display, while start and end serve
// sorting and filtering. An invalid end means the event has none.
struct ParsedEvent {
    QString title, startText, endText, category, region, description, link;
    QDateTime start, end;
};

// Appends the usable entries to the lists and one problem per rejected entry, numbered from 1. If
// the bytes are no JSON object of the expected format, which includes the empty bytes of an absent
// file, it reports that and leaves both lists alone.
void readShippedFile(const QByteArray& bytes, const QString& fileName, QList<ParsedCategory>* categories, QList<ParsedEvent>* events,
                     QStringList* problems)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || document.object().value(QStringLiteral("format")).toString() != QLatin1String("orvanta-history-events")) {
        problems->append(QStringLiteral("%1: not a history events file (%2)")
                             .arg(fileName, parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                          : QStringLiteral("wrong format")));
        return;
    }
    const QJsonObject root = document.object();
    // Names accepted so far. It catches duplicates and later checks the events' categories, so the
    // categories have to be read before the events.
    QSet<QString> known;
    const QJsonArray categoryArray = root.value(QStringLiteral("categories")).toArray();
    for (qsizetype i = 0; i < categoryArray.size(); ++i) {
        const QJsonObject o = categoryArray.at(i).toObject();
        ParsedCategory c{o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("title")).toString(),
                   o.value(QStringLiteral("icon")).toString()};
        // The first category with a name wins; a later one is dropped, and events using that name
        // belong to the first.
        if (c.name.isEmpty() || known.contains(c.name)) {
            problems->append(QStringLiteral("%1: category %2 has no name or a name used before").arg(fileName).arg(i + 1));
            continue;
        }
        known.insert(c.name);
        categories->append(c);
    }
    const QJsonArray eventArray = root.value(QStringLiteral("events")).toArray();
    for (qsizetype i = 0; i < eventArray.size(); ++i) {
        const QJsonObject o = eventArray.at(i).toObject();
        ParsedEvent e;
        e.title = o.value(QStringLiteral("title")).toString().trimmed();
        e.startText = o.value(QStringLiteral("start")).toString();
        e.endText = o.value(QStringLiteral("end")).toString();
        e.category = o.value(QStringLiteral("category")).toString();
        e.region = o.value(QStringLiteral("region")).toString();
        e.description = o.value(QStringLiteral("description")).toString();
        e.link = o.value(QStringLiteral("link")).toString();
        e.start = dateFromIsoText(e.startText);
        // The end is widened to the last day its text covers, while the start is the first day:
        // "1914" to "1918" becomes 1914-01-01 to 1918-12-31.
        e.end = e.endText.isEmpty() ? QDateTime() : lastDayOfIsoText(e.endText);
        QString reason;
        // Only the first reason found is reported. Both dates are known to be readable before they
        // are compared, and an empty end text is allowed.
        if (e.title.isEmpty()) reason = QStringLiteral("no title");
        else if (!e.start.isValid()) reason = QStringLiteral("unreadable start date \"%1\"").arg(e.startText);
        else if (!e.endText.isEmpty() && !e.end.isValid()) reason = QStringLiteral("unreadable end date \"%1\"").arg(e.endText);
        else if (e.end.isValid() && e.end < e.start) reason = QStringLiteral("ends before it starts");
        else if (!known.contains(e.category)) reason = QStringLiteral("unknown category \"%1\"").arg(e.category);
        if (!reason.isEmpty()) {
            problems->append(QStringLiteral("%1: event %2: %3").arg(fileName).arg(i + 1).arg(reason));
            continue;
        }
        // A full date has 10 characters, so a start and end on the same day become an event
        // without an end. The length test matters for "1914" to "1914": that end is 1914-12-31,
        // and dropping it would shrink the event to 1 January.
        if (e.end.isValid() && e.endText == e.startText && e.startText.size() == 10) e.end = QDateTime();
        events->append(e);
    }
}

// The user's file: one event per line, five tab-separated fields (start date,
// end date, title, the category word, link); dates as the user typed them.
void readCustomFile(const QByteArray& bytes, const QString& fileName, QList<ParsedEvent>* events, QStringList* problems)
{
    // Splitting keeps empty pieces, so the index plus one is the line number an editor shows.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Handles files with Windows line ends. Without it a blank line would still hold a
        // carriage return and be reported as having 1 field instead of being skipped.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty()) continue; // the piece after the last line feed, or a blank line
        const QStringList fields = line.split(QLatin1Char('\t'));
        const QString where = QStringLiteral("%1 line %2: ").arg(fileName).arg(i + 1);
        // An event without an end or link still needs all four tabs, since the empty fields are
        // counted.
        if (fields.size() != 5) {
            problems->append(where + QStringLiteral("%1 fields instead of 5").arg(fields.size()));
            continue;
        }
        ParsedEvent e;
        e.startText = fields.at(0).trimmed();
        e.endText = fields.at(1).trimmed();
        e.title = fields.at(2).trimmed();
        // The fourth field is counted but not read; every event from this file goes into the
        // custom category, whatever word stands there.
        e.category = HistoryDatabaseCustomCategoryName;
        e.link = fields.at(4).trimmed();
        // The user's date formats are tried first and the ISO forms second. An empty start stays
        // invalid through both steps and is reported as unreadable.
        e.start = e.startText.isEmpty() ? QDateTime() : DateParser::dateFromString(e.startText);
        if (!e.start.isValid()) e.start = dateFromIsoText(e.startText);
        // The order is the reverse of the start's: ISO comes first, so that "1945" is taken as
        // 1945-12-31 before DateParser can read it in its own way.
        if (!e.endText.isEmpty()) {
            // A year (or year and month) as end means its last day.
            e.end = lastDayOfIsoText(e.endText);
            if (!e.end.isValid()) e.end = DateParser::dateFromString(e.endText);
        }
        QString reason;
        // The date order is tested last, as it needs two readable dates. There is no category
        // check, because the category is fixed above.
        if (e.title.isEmpty()) reason = QStringLiteral("no title");
        else if (!e.start.isValid()) reason = QStringLiteral("unreadable start date \"%1\"").arg(e.startText);
        else if (!e.endText.isEmpty() && !e.end.isValid()) reason = QStringLiteral("unreadable end date \"%1\"").arg(e.endText);
        else if (e.end.isValid() && e.end < e.start) reason = QStringLiteral("ends before it starts");
        if (!reason.isEmpty()) {
            problems->append(where + reason);
            continue;
        }
        events->append(e);
    }
}

// Returns empty bytes both for an absent and for an unreadable file; present and problem tell them
// apart. A symbolic link whose target is gone counts as present, so it is reported as unreadable
// and not taken for a missing file. An absent file sets no problem, leaving the caller to decide
// whether that matters. On success problem is not cleared.
QByteArray readFileIfPresent(const QString& path, bool* present, QString* problem)
{
    *present = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (!*present) return {};
    // A list of events, far below this; anything but a plain file is refused, never waited on.
    constexpr qint64 maxEventsFileBytes = 32 * 1024 * 1024;
    bool ok = false;
    QString why;
    const QByteArray bytes = Platform::SafeFile::read(path, {maxEventsFileBytes, QString(), true}, &ok, &why);
    if (!ok) {
        *problem = QStringLiteral("%1: cannot be read (%2)").arg(QFileInfo(path).fileName(), why);
        return {};
    }
    return bytes;
}

// SQLite keeps its write-ahead log and shared memory beside the database. They must go with it, or
// a leftover log could be applied to the new file. Removing a file that does not exist merely
// returns false.
void removeStoreFiles(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(path + suffix);
}

} // namespace HistoryDatabaseFile

// ---------------------------------------------------------------- HistoryCategory

QString HistoryCategory::localizedName() const
{
    // A lookup that returns the key itself counts as untranslated, and then the stored title is
    // used, and after that the name. The custom category's key is "_HDB_Category__HDB_Custom",
    // with both underscores.
    const QString key = QStringLiteral("_HDB_Category_") + name();
    const QString text = Platform::localizedString(key, QStringLiteral("CoreHistory"), QStringLiteral("OrvantaCore"));
    if (text != key) return text;
    const QString title = valueForKey(QStringLiteral("title")).toString();
    return title.isEmpty() ? name() : title;
}

QString HistoryCategory::icon() const
{
    // The stored attribute is "iconName"; "icon" is the computed key that calls this method.
    return valueForKey(QStringLiteral("iconName")).toString();
}

QList<HistoryEventRef> HistoryCategory::events() const
{
    // The events come in the order the relationship gives them, not sorted by date as in
    // allEvents.
    QList<HistoryEventRef> result;
    for (const Platform::ManagedObjectRef& o : objectsForKey(QStringLiteral("events")))
        if (auto* e = dynamic_cast<HistoryEvent*>(o.get())) result.append(HistoryEventRef(e));
    return result;
}

// ---------------------------------------------------------------- HistoryEvent

QDateTime HistoryEvent::lastDate() const
{
    const QDateTime end = endDate();
    return end.isValid() ? end : startDate();
}

HistoryCategoryRef HistoryEvent::historyCategory() const
{
    // A missing object casts to null, so the result can be an empty reference and callers have to
    // check it.
    return HistoryCategoryRef(dynamic_cast<HistoryCategory*>(objectForKey(QStringLiteral("historyCategory")).get()));
}

QString HistoryEvent::dateString() const
{
    using namespace HistoryDatabaseFile;
    // Works from the texts, as the stored dates have lost their precision: "1914" and "1914-01-01"
    // share one start date. The comparison is made on the displayed texts, so a year event with
    // start and end "1914" shows just "1914".
    const QString start = displayTextForDateText(valueForKey(QStringLiteral("startText")).toString());
    const QString end = displayTextForDateText(valueForKey(QStringLiteral("endText")).toString());
    if (end.isEmpty() || end == start) return start;
    return Platform::format(HistoryDatabaseTexts::text("_HistoryEvent_DateRange"), start, end);
}

double HistoryEvent::ageAtStartSinceDate(const QDateTime& date) const
{
    const QDate from = date.toUTC().date();
    const QDate to = startDate().toUTC().date();
    if (!from.isValid() || !to.isValid()) return 0;
    // The earlier date is always put first and the sign added at the end, so partial years are
    // dropped toward zero in both directions. From 1950-06-01 back to 1945-09-01 the difference is
    // 5, less one as June comes before September, giving -4.
    const bool backwards = to < from;
    const QDate a = backwards ? to : from, b = backwards ? from : to;
    int years = b.year() - a.year();
    // Takes one year off if the anniversary has not been reached: 1900-06-15 to 1942-03-01 is 42
    // by the year numbers but 41 whole years.
    if (b.month() < a.month() || (b.month() == a.month() && b.day() < a.day())) --years;
    return backwards ? -years : years;
}

QString HistoryEvent::ageSinceDateAsString(const QDateTime& date) const
{
    const QDateTime start = startDate();
    // An event on the date itself passes and gives an age of 0; only earlier ones give an empty
    // text.
    if (!date.isValid() || !start.isValid() || start < date) return QString();
    // Whole years by the calendar; under a year, the fraction gives months or days.
    const double years = ageAtStartSinceDate(date);
    // 365.2425 is the mean length of a Gregorian year. Dividing days is not good enough for whole
    // years: 2001-01-01 to 2002-01-01 is 365 days, or 0.9993, though a full year has passed.
    return DateParser::stringFromAge(float(years >= 1 ? years : date.daysTo(start) / 365.2425));
}

QUrl HistoryEvent::wikiLink() const
{
    const QString text = link().trimmed();
    if (text.isEmpty()) return {};
    const QUrl direct(text, QUrl::StrictMode);
    // Other schemes and plain text fall through and are treated as article names.
    if (direct.isValid() && (direct.scheme() == QLatin1String("http") || direct.scheme() == QLatin1String("https")))
        return direct;
    QString article = text;
    article.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The listed characters stay readable in the address; others outside the unreserved set are
    // percent-encoded as UTF-8. That includes "/", "?" and "#", which would otherwise split the
    // address. "Battle of Hastings" becomes "Battle_of_Hastings".
    return QUrl(QStringLiteral("https://en.wikipedia.org/wiki/")
                + QString::fromUtf8(QUrl::toPercentEncoding(article, QByteArrayLiteral("_()'-,.:"))));
}

// ---------------------------------------------------------------- HistoryDatabase

std::shared_ptr<const Platform::ManagedObjectModel> HistoryDatabase::historyModel()
{
    // Built once and then shared by every database instance made in this process.
    static std::shared_ptr<const Platform::ManagedObjectModel> model = [] {
        using Platform::AttributeType;
        auto m = std::make_shared<Platform::ManagedObjectModel>(HistoryDatabaseFile::historyModelVersion);
        // The two relationships name each other as inverse. A rebuild sets only the event's side,
        // while HistoryCategory::events reads the category's side.
        m->addEntity(QStringLiteral("HistoryCategory"))
            .addAttribute(QStringLiteral("name"), AttributeType::String)
            .addAttribute(QStringLiteral("title"), AttributeType::String)
            .addAttribute(QStringLiteral("iconName"), AttributeType::String)
            .addToMany(QStringLiteral("events"), QStringLiteral("HistoryEvent"), QStringLiteral("historyCategory"),
                       Platform::DeleteRule::Cascade);
        m->addEntity(QStringLiteral("HistoryEvent"))
            .addAttribute(QStringLiteral("title"), AttributeType::String, QVariant(), true)
            .addAttribute(QStringLiteral("startText"), AttributeType::String)
            .addAttribute(QStringLiteral("endText"), AttributeType::String)
            .addAttribute(QStringLiteral("startDate"), AttributeType::Date)
            .addAttribute(QStringLiteral("endDate"), AttributeType::Date)
            .addAttribute(QStringLiteral("region"), AttributeType::String)
            .addAttribute(QStringLiteral("eventDescription"), AttributeType::String)
            .addAttribute(QStringLiteral("link"), AttributeType::String)
            .addToOne(QStringLiteral("historyCategory"), QStringLiteral("HistoryCategory"), QStringLiteral("events"));
        QString problem;
        // A model error is logged and the model is still returned, so a mistake in an attribute or
        // relationship name shows up in the log first.
        if (!m->finalize(&problem)) Platform::log(QStringLiteral("HistoryDatabase: model error: ") + problem);
        return std::shared_ptr<const Platform::ManagedObjectModel>(m);
    }();
    return model;
}

QString HistoryDatabase::customEventsFilePath()
{
    return QDir(Platform::AppPaths::applicationSupportDirectory()).filePath(QStringLiteral("Custom History Events.hdbref"));
}

QString HistoryDatabase::shippedEventsFilePath()
{
    return QDir(Platform::AppPaths::resourcesDirectory()).filePath(QStringLiteral("history/HistoryEvents.json"));
}

void HistoryDatabase::initializeHistoryDatabase()
{
    // Without force, a launch with unchanged files costs reading and hashing them, but no rebuild.
    sharedHistoryDatabase()->collectFilesAndRebuildDatabase(false);
}

void HistoryDatabase::closeHistoryDatabase()
{
    // Destroys the database and its context, so pointers obtained from sharedHistoryDatabase are
    // dangling afterwards. A later call to that method makes a new instance.
    HistoryDatabaseFile::sharedInstance.reset();
}

HistoryDatabase* HistoryDatabase::sharedHistoryDatabase()
{
    // Making the instance opens the store but does not compare it with the files; that takes
    // collectFilesAndRebuildDatabase.
    if (!HistoryDatabaseFile::sharedInstance) HistoryDatabaseFile::sharedInstance.reset(new HistoryDatabase);
    return HistoryDatabaseFile::sharedInstance.get();
}

HistoryDatabase::HistoryDatabase()
{
    // The classes must be known before any object is made or fetched, since the queries cast the
    // results to them. A failed openStore is not fatal here, as the next rebuild tries again.
    HistoryDatabaseFile::registerHistoryClasses();
    context_ = std::make_unique<Platform::ManagedObjectContext>(historyModel());
    openStore();
}

HistoryDatabase::~HistoryDatabase()
{
    if (context_) context_->closeStore();
}

bool HistoryDatabase::openStore()
{
    const QString folder = Platform::AppPaths::ensureDirectory(Platform::AppPaths::cacheDirectory());
    if (folder.isEmpty()) return false;
    const QString path = QDir(folder).filePath(QStringLiteral("HistoryEvents.sqlite"));
    Platform::Error error;
    if (context_->openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing, &error)) return true;
    // The store is only a cache of the two files: a damaged or foreign one is
    // made again.
    Platform::log(QStringLiteral("HistoryDatabase: making the history store again: ") + error.localizedDescription());
    // Nothing is lost by deleting the store: the new one has no fingerprint, so the next
    // collectFilesAndRebuildDatabase fills it from the files.
    HistoryDatabaseFile::removeStoreFiles(path);
    if (context_->openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing, &error)) return true;
    Platform::log(QStringLiteral("HistoryDatabase: the history store cannot be opened: ") + error.localizedDescription());
    return false;
}

bool HistoryDatabase::collectFilesAndRebuildDatabase(bool force)
{
    using namespace HistoryDatabaseFile;
    // False means "nothing rebuilt", which covers a store that cannot be opened as well as
    // unchanged files.
    if (!context_->hasStore() && !openStore()) return false;

    QStringList problems;
    bool shippedPresent = false, customPresent = false;
    QString problem;
    const QByteArray shipped = readFileIfPresent(shippedEventsFilePath(), &shippedPresent, &problem);
    // The shipped file is expected to exist, so its absence is a problem; an absent custom file
    // simply means the user has no events.
    if (!shippedPresent) problem = QStringLiteral("%1: missing").arg(shippedEventsFilePath());
    if (!problem.isEmpty()) problems.append(problem);
    // readFileIfPresent leaves the text alone on success, so without this a problem with the
    // shipped file would be listed twice.
    problem.clear();
    const QByteArray custom = readFileIfPresent(customEventsFilePath(), &customPresent, &problem);
    if (!problem.isEmpty()) problems.append(problem);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(historyModelVersion));
    // The size marks where the shipped bytes end. Without it "ab" followed by "c" and "a" followed
    // by "bc" would hash alike, and moving bytes from one file to the other would go unnoticed.
    hash.addData(QByteArray::number(shipped.size()));
    hash.addData(shipped);
    hash.addData(custom);
    // Custom dates are read in the user's date formats, so those count too.
    hash.addData(DateParser::dateFormatStrings().join(QLatin1Char('\n')).toUtf8());
    const QString fingerprint = QString::fromLatin1(hash.result().toHex());
    // Leaving here keeps problems_ from the last rebuild and posts no notification.
    if (!force && context_->metadataValueForKey(fingerprintKey).toString() == fingerprint) return false;

    QList<ParsedCategory> categories;
    QList<ParsedEvent> events;
    readShippedFile(shipped, QFileInfo(shippedEventsFilePath()).fileName(), &categories, &events, &problems);
    QList<ParsedEvent> customEvents;
    readCustomFile(custom, QFileInfo(customEventsFilePath()).fileName(), &customEvents, &problems);
    // The custom category exists only if at least one of the user's events was accepted, so an
    // empty one is never offered.
    if (!customEvents.isEmpty()) {
        categories.append(ParsedCategory{HistoryDatabaseCustomCategoryName, HistoryDatabaseTexts::text("_HistoryDatabase_CustomCategoryTitle"),
                                   QStringLiteral("HistoryCategory_Custom")});
        events += customEvents;
    }

    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
    // From here on there is no early return, so each "will change" is followed by its "did
    // change".
    center.postNotificationName(HistoryDatabaseWillChangeNotification, QVariant::fromValue<QObject*>(this));

    // The content is replaced and not merged. References held from before this point are to
    // deleted objects, and callers have to fetch again.
    for (const Platform::ManagedObjectRef& o : context_->executeFetchRequest(Platform::FetchRequest(QStringLiteral("HistoryEvent"))))
        context_->deleteObject(o.get());
    for (const Platform::ManagedObjectRef& o : context_->executeFetchRequest(Platform::FetchRequest(QStringLiteral("HistoryCategory"))))
        context_->deleteObject(o.get());

    // Finds the category object for each event. Every accepted event has an entry: the shipped
    // reader checks the name against its categories, and the custom category was added along with
    // the custom events.
    QHash<QString, Platform::ManagedObjectRef> byName;
    for (const ParsedCategory& c : std::as_const(categories)) {
        Platform::ManagedObjectRef o = context_->insertNewObject(QStringLiteral("HistoryCategory"));
        o->setValueForKey(c.name, QStringLiteral("name"));
        o->setValueForKey(c.title, QStringLiteral("title"));
        o->setValueForKey(c.icon, QStringLiteral("iconName"));
        byName.insert(c.name, o);
    }
    for (const ParsedEvent& e : std::as_const(events)) {
        Platform::ManagedObjectRef o = context_->insertNewObject(QStringLiteral("HistoryEvent"));
        o->setValueForKey(e.title, QStringLiteral("title"));
        o->setValueForKey(e.startText, QStringLiteral("startText"));
        // Absent values are left unset, so the getters return an empty string or an invalid date,
        // and lastDate falls back to the start.
        if (!e.endText.isEmpty()) o->setValueForKey(e.endText, QStringLiteral("endText"));
        o->setValueForKey(e.start, QStringLiteral("startDate"));
        if (e.end.isValid()) o->setValueForKey(e.end, QStringLiteral("endDate"));
        if (!e.region.isEmpty()) o->setValueForKey(e.region, QStringLiteral("region"));
        if (!e.description.isEmpty()) o->setValueForKey(e.description, QStringLiteral("eventDescription"));
        if (!e.link.isEmpty()) o->setValueForKey(e.link, QStringLiteral("link"));
        o->setObjectForKey(byName.value(e.category).get(), QStringLiteral("historyCategory"));
    }
    // Set before saving, so that the fingerprint is part of the same save as the events it
    // describes.
    context_->setMetadataValueForKey(fingerprint, fingerprintKey);
    Platform::Error error;
    if (!context_->save(&error)) {
        // The objects stay in the context, so callers still see this build.
        problems.append(QStringLiteral("the history store could not be saved: ") + error.localizedDescription());
    }
    context_->processPendingChanges();

    // Replaced before the notification, so observers can already read the problems of this build.
    problems_ = problems;
    for (const QString& p : std::as_const(problems_)) Platform::log(QStringLiteral("HistoryDatabase: ") + p);
    center.postNotificationName(HistoryDatabaseDidChangeNotification, QVariant::fromValue<QObject*>(this));
    return true;
}

QList<HistoryCategoryRef> HistoryDatabase::categories() const
{
    QList<HistoryCategoryRef> result;
    // Sorted by the identifier, not by localizedName, so a list shown to the user may look
    // unordered.
    const Platform::FetchRequest request(QStringLiteral("HistoryCategory"), Platform::Predicate(),
                                         {Platform::SortDescriptor(QStringLiteral("name"), true)});
    for (const Platform::ManagedObjectRef& o : context_->executeFetchRequest(request))
        if (auto* c = dynamic_cast<HistoryCategory*>(o.get())) result.append(HistoryCategoryRef(c));
    return result;
}

HistoryCategoryRef HistoryDatabase::categoryNamed(const QString& name) const
{
    // Fetches and walks all categories on each call; an unknown name gives an empty reference.
    for (const HistoryCategoryRef& c : categories())
        if (c->name() == name) return c;
    return {};
}

QList<HistoryEventRef> HistoryDatabase::allEvents() const
{
    QList<HistoryEventRef> result;
    for (const Platform::ManagedObjectRef& o : context_->executeFetchRequest(Platform::FetchRequest(QStringLiteral("HistoryEvent"))))
        if (auto* e = dynamic_cast<HistoryEvent*>(o.get())) result.append(HistoryEventRef(e));
    // Stable, so events with the same start keep the order they were fetched in. "1914" and
    // "1914-01-01" tie in this way.
    std::stable_sort(result.begin(), result.end(), [](const HistoryEventRef& a, const HistoryEventRef& b) {
        return a->startDate() < b->startDate();
    });
    return result;
}

QList<HistoryEventRef> HistoryDatabase::eventsMatching(const QDateTime& startDate, const QDateTime& endDate,
                                                       const std::function<bool(const HistoryCategory*)>& accept) const
{
    QList<HistoryEventRef> result;
    if (!startDate.isValid() || !endDate.isValid()) return result;
    for (const HistoryEventRef& e : allEvents()) {
        // Both ends are inclusive. An event from 1914-01-01 to 1918-12-31 matches a period
        // starting on 1918-12-31, but not one starting on 1919-01-01.
        if (e->startDate() > endDate || e->lastDate() < startDate) continue;
        const HistoryCategoryRef category = e->historyCategory();
        // The category may be null here, so each accept function has to cope with that.
        if (accept(category.get())) result.append(e);
    }
    return result;
}

QList<HistoryEventRef> HistoryDatabase::eventsBetweenDate(const QDateTime& startDate, const QDateTime& endDate,
                                                          const QStringList& categoryIdentifiers) const
{
    const QSet<QString> names(categoryIdentifiers.begin(), categoryIdentifiers.end());
    // An event without a category never matches, and names that no category has are simply
    // ignored.
    return eventsMatching(startDate, endDate, [&](const HistoryCategory* c) { return c && names.contains(c->name()); });
}

QList<HistoryEventRef> HistoryDatabase::eventsBetweenDate(const QDateTime& startDate, const QDateTime& endDate,
                                                          const QList<HistoryCategoryRef>* categories) const
{
    // nullptr also lets through events without a category, unlike an empty list, which matches
    // nothing.
    if (!categories) return eventsMatching(startDate, endDate, [](const HistoryCategory*) { return true; });
    QSet<const HistoryCategory*> accepted;
    // Categories are compared by address, so the references must have been fetched since the last
    // rebuild. Names stay usable across rebuilds, which suits stored settings better.
    for (const HistoryCategoryRef& c : *categories) accepted.insert(c.get());
    return eventsMatching(startDate, endDate, [&](const HistoryCategory* c) { return accepted.contains(c); });
}
