#pragma once

#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <functional>
#include <QString>
#include <QStringList>
#include <memory>

// Posted by the shared history database around a rebuild (object: the database).
inline const QString HistoryDatabaseWillChangeNotification = QStringLiteral("HistoryDatabaseWillChange");
inline const QString HistoryDatabaseDidChangeNotification = QStringLiteral("HistoryDatabaseDidChange");

// The category word of the user's own events in the custom events file.
inline const QString HistoryDatabaseCustomCategoryName = QStringLiteral("_HDB_Custom");

class HistoryCategory;
class HistoryEvent;
using HistoryCategoryRef = Platform::Ref<HistoryCategory>;
using HistoryEventRef = Platform::Ref<HistoryEvent>;

// A kind of historic event ("war", "science", ...). "name" is the identifier
// callers store in their settings; "localizedName" and "icon" (an image name)
// are computed keys as well.
class HistoryCategory : public Platform::ManagedObject {
public:
    QString name() const { return valueForKey(QStringLiteral("name")).toString(); }
    QString localizedName() const;
    QString icon() const;
    QList<HistoryEventRef> events() const;
};

// One historic event: a title, a date or a date range, a category, a region
// and a short description. Dates are UTC midnight; "dateForSorting" is the
// start. "link" names a Wikipedia article (or is a full http(s) address).
class HistoryEvent : public Platform::ManagedObject {
public:
    QString title() const { return valueForKey(QStringLiteral("title")).toString(); }
    QString localizedTitle() const { return title(); }
    QDateTime startDate() const { return valueForKey(QStringLiteral("startDate")).toDateTime(); }
    QDateTime endDate() const { return valueForKey(QStringLiteral("endDate")).toDateTime(); }
    QDateTime dateForSorting() const { return startDate(); }
    // The last day the event covers: its end, or its start without an end.
    QDateTime lastDate() const;
    QString region() const { return valueForKey(QStringLiteral("region")).toString(); }
    QString eventDescription() const { return valueForKey(QStringLiteral("eventDescription")).toString(); }
    QString link() const { return valueForKey(QStringLiteral("link")).toString(); }
    HistoryCategoryRef historyCategory() const;

    // The date (or range) as the user reads it: full dates in the user's
    // default date format, a month as "MMMM yyyy", a year as the year; a
    // custom event's dates as typed.
    QString dateString() const;
    // Whole years from date to the event's start (negative when the event
    // came first); 0 for an invalid date.
    double ageAtStartSinceDate(const QDateTime& date) const;
    // The age at the event's start as text ("42 years"); empty before date.
    QString ageSinceDateAsString(const QDateTime& date) const;
    // The article's address; an invalid URL without a link.
    QUrl wikiLink() const;
};

// The world-history events shipped with the application
// (Resources/history/HistoryEvents.json) plus the user's own events
// ("Custom History Events.hdbref" in the application-support folder), kept in
// a small store of their own in the cache folder and rebuilt when either file
// changes. Main thread only.
class HistoryDatabase : public QObject {
public:
    // At launch: makes the shared database and brings it up to date.
    static void initializeHistoryDatabase();
    // At termination: closes the shared database's store.
    static void closeHistoryDatabase();
    // The shared database (made on first use when not initialised).
    static HistoryDatabase* sharedHistoryDatabase();

    static QString customEventsFilePath();
    static QString shippedEventsFilePath();
    static std::shared_ptr<const Platform::ManagedObjectModel> historyModel();

    ~HistoryDatabase() override;

    Platform::ManagedObjectContext* managedObjectContext() const { return context_.get(); }

    // Reads both files and rebuilds the store, posting HistoryDatabaseWillChange
    // before and HistoryDatabaseDidChange after. Without force the store is
    // kept when neither file's content changed since it was built. Returns
    // whether it rebuilt.
    bool collectFilesAndRebuildDatabase(bool force);

    // Every category, sorted by name.
    QList<HistoryCategoryRef> categories() const;
    HistoryCategoryRef categoryNamed(const QString& name) const;
    // Events whose period overlaps [startDate, endDate], sorted by their start,
    // in the categories named (an empty list: none).
    QList<HistoryEventRef> eventsBetweenDate(const QDateTime& startDate, const QDateTime& endDate,
                                             const QStringList& categoryIdentifiers) const;
    // The same in the given categories; nullptr: every category.
    QList<HistoryEventRef> eventsBetweenDate(const QDateTime& startDate, const QDateTime& endDate,
                                             const QList<HistoryCategoryRef>* categories) const;
    QList<HistoryEventRef> allEvents() const;

    // What the last rebuild skipped ("<file> line N: reason"), also logged.
    QStringList problemsOfLastRebuild() const { return problems_; }

private:
    HistoryDatabase();
    bool openStore();
    QList<HistoryEventRef> eventsMatching(const QDateTime& startDate, const QDateTime& endDate,
                                          const std::function<bool(const HistoryCategory*)>& accept) const;

    std::unique_ptr<Platform::ManagedObjectContext> context_;
    QStringList problems_;
};
