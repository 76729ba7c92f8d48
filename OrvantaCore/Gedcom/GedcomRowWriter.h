#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Store/ManagedObjectModel.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>


#include "Platform/Store/SqliteStore.h"

#include <array>
#include <memory>
#include <vector>

// The rows of a new tree's high-volume records (persons, families, events,
// citations, notes, child relations), written straight to the store without
// managed objects. A row takes its ID from the store's sequence at the moment
// it is made, as an inserted object would, and starts with the attribute
// defaults and, for records, the insertion date; so a tree filled this way
// has the same rows as one filled through objects. Finished rows go to the
// store's writer a few hundred at a time, encoded for binding (one hand-off
// each, not one per row), inside a transaction that the next flush commits
// (the caller flushes before each save of its context, whose transaction must
// not overlap); a row that is still unfinished at a flush stays in memory
// until it is finished. While the store writes on a thread of its own, the
// encoding runs on another thread too, so that the thread filling the rows
// only fills them; batches keep their order, and a flush waits for them
// (flushQueued only until they are queued in the store).
class GedcomRowWriter {
public:
    struct Row {
        const Platform::EntityDescription* entity = nullptr;
        qint64 id = 0;
        char* buffer = nullptr;
        size_t liveIndex = 0;   // its place in the writer's list of unfinished rows
        const Platform::EntityDescription::Property* positioned = nullptr;
        qint64 position = 0;
    };

    GedcomRowWriter(Platform::SqliteStore& store, const Platform::ManagedObjectModel& model);
    ~GedcomRowWriter();
    GedcomRowWriter(const GedcomRowWriter&) = delete;
    GedcomRowWriter& operator=(const GedcomRowWriter&) = delete;

    // Null for an unknown or abstract entity. The ID is taken now; with
    // bufferLater the row's memory is made at its first value (a record made
    // early and filled much later holds no memory in between).
    Row* makeRow(const QString& entityName, bool bufferLater = false);
    // Attributes take the value converted to their type (nil for an invalid
    // or null value); to-one relationships take an object ID (0 for none).
    void setValue(Row* row, const QString& key, const QVariant& value);
    void setToOne(Row* row, const QString& key, qint64 id);
    QVariant value(const Row* row, const QString& key) const;
    // A text attribute as it is (null for nil).
    QString text(const Row* row, const QString& key) const;
    qint64 toOne(const Row* row, const QString& key) const;
    // The row is complete (once): it goes to the store (with the next batch) and is let go.
    void finish(Row* row);
    // The row's place in the ordered list of the object its to-one names
    // (the "o_" column of that to-one), written with the row.
    void setPosition(Row* row, const QString& toOneKey, qint64 position);

    // Commits the rows written since the last flush, with the orders and the
    // ID sequence. False with error set when the store refused a row.
    bool flush(Platform::Error* error);
    // The same, but while the store writes on its own thread the commit is
    // only queued behind the rows: the caller goes on filling while the store
    // catches up, instead of both taking turns. A refusal the store has not
    // come to yet shows at a later flush or when its writing ends, and
    // everything queued after it is skipped (the caller then discards what
    // was saved, as for any failed fill).
    bool flushQueued(Platform::Error* error);
    // Rolls back what was written since the last flush (an abandoned fill).
    void abandon();

private:
    Platform::SqliteStore& store_;
    const Platform::ManagedObjectModel& model_;
    const Platform::EntityDescription* baseObject_ = nullptr;
    // What every new row of an entity starts with, worked out once per entity.
    struct Start {
        QList<QPair<const Platform::EntityDescription::Property*, QVariant>> defaults;
        const Platform::EntityDescription::Property* creationDate = nullptr;
        const Platform::EntityDescription::Property* changeDate = nullptr;
    };
    mutable QHash<const Platform::EntityDescription*, Start> starts_;
    std::vector<Row*> live_;       // made, not yet finished
    // A finished row's slot buffer, waiting to be encoded.
    struct Finished {
        const Platform::EntityDescription* entity;
        qint64 id;
        char* buffer;
        const Platform::EntityDescription::Property* positioned;
        qint64 position;
    };
    std::vector<Finished> finished_;   // finished, handed over a batch at a time
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;   // started at the first batch the store writes in the background
    bool handOver();
    // Encodes a batch, lets its buffers go and hands it to the store.
    bool encodeAndInsert(std::vector<Finished>& batch, Platform::Error* error);
    static void discard(std::vector<Finished>& batch);
    // Waits until the encoder has handed over every batch it took; takes over its failure.
    void drain();
    bool flush(Platform::Error* error, bool waitForStore);
    const Platform::EntityDescription::Property* propertyFor(const Platform::EntityDescription* e, const QString& key) const;
    struct PropertyCacheEntry {
        const Platform::EntityDescription* entity = nullptr;
        QString key;
        const Platform::EntityDescription::Property* property = nullptr;
    };
    mutable std::array<PropertyCacheEntry, 256> propertyCache_;
    char* bufferOf(const Row* row) const;
    void setText(Row* row, const Platform::EntityDescription::Property& p, const QString& text);
    mutable qint64 now_ = 0;       // the insertion time of the rows of this batch; 0: not read yet
    bool inTransaction_ = false;
    bool failed_ = false;
    Platform::Error error_;        // the first failure
};
