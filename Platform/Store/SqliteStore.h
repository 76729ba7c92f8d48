#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Store/ManagedObjectModel.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Platform {

class ManagedObject;
class StringPool;
class SqlColumnResolver;

// The SQLite file of a store: one table per concrete entity ("e_<Entity>",
// columns "a_<attribute>", "f_<attribute>" for the folded copy of searchable
// text, "r_<to-one>", "o_<to-one>" for the position in an ordered inverse),
// one join table per many-to-many relationship ("j_<Entity>_<relationship>"),
// the entity codes and the metadata. Every statement is built from the model
// and takes its values as bound parameters.
class SqliteStore {
public:
    static constexpr int ApplicationID = 0x4F52565A; // "ORVZ"
    static constexpr int FormatVersion = 1;          // PRAGMA user_version of the layout above

    static std::unique_ptr<SqliteStore> open(const QString& path, std::shared_ptr<const ManagedObjectModel> model,
                                             bool createIfMissing, Error* error);
    ~SqliteStore();

    // A read-only connection to the store file at path that leaves nothing
    // beside it: a store nobody has open (no "-wal" file) is read as
    // immutable, an open or crashed one through its write-ahead log so that
    // its last saved state is seen. Null when it cannot be opened; the caller
    // closes it.
    static sqlite3* openConnectionForReading(const QString& path);

    const QString& path() const { return path_; }
    const QString& identifier() const { return identifier_; }
    int storedModelVersion() const { return storedModelVersion_; }
    sqlite3* db() const { return db_; }

    // Object IDs: the entity's code in the top bits, one sequence per store below.
    static constexpr int SequenceBits = 40;
    static qint64 makeID(quint16 code, qint64 sequence) { return (qint64(code) << SequenceBits) | sequence; }
    static quint16 codeOfID(qint64 id) { return quint16(quint64(id) >> SequenceBits); }
    static qint64 sequenceOfID(qint64 id) { return id & ((qint64(1) << SequenceBits) - 1); }
    const EntityDescription* entityForID(qint64 id) const;
    quint16 codeForEntity(const EntityDescription* entity) const { return codes_.value(entity); }
    qint64 allocateID(const EntityDescription* entity);

    // --- reading: the handler gets each row's ID and can fill an object's slot
    // buffer from it (attributes and to-one IDs), straight from the columns.
    class Row {
    public:
        Row(sqlite3_stmt* statement, const EntityDescription* entity) : statement_(statement), entity_(entity) {}
        // Texts are shared through pool where one is given.
        void fill(char* buffer, StringPool* pool = nullptr) const;
    private:
        sqlite3_stmt* statement_;
        const EntityDescription* entity_;
    };
    using RowHandler = std::function<void(qint64 id, const Row& row)>;
    bool loadRows(const EntityDescription* concrete, const QList<qint64>& ids, const RowHandler& handler, Error* error);
    bool selectRows(const EntityDescription* concrete, const QString& where, const QVariantList& bindings,
                    const RowHandler& handler, Error* error);
    bool selectIDs(const EntityDescription* concrete, const QString& where, const QVariantList& bindings, QList<qint64>* ids,
                   Error* error);
    qint64 countRows(const EntityDescription* concrete, const QString& where, const QVariantList& bindings, Error* error);
    bool selectDistinct(const EntityDescription* concrete, const QString& attribute, const QString& where,
                        const QVariantList& bindings, QVariantList* values, Error* error);
    bool rowExists(qint64 id);
    // The IDs of a to-many relationship of one owner, or of every owner (prefetching).
    bool toManyIDs(const EntityDescription::Property& property, qint64 owner, QList<qint64>* ids, Error* error);
    bool allToManyIDs(const EntityDescription::Property& property, QHash<qint64, QList<qint64>>* byOwner, Error* error);

    // Column names for the predicate translator.
    std::unique_ptr<SqlColumnResolver> resolverForEntity(const EntityDescription* concrete) const;
    // The table of a many-to-many relationship, named after its owning side.
    QString joinTable(const EntityDescription::Property& property) const;
    // The trigram index of a text-indexed attribute's folded column.
    static QString textIndexTable(const EntityDescription* concrete, const AttributeDescription& attribute);

    // --- writing (inside begin/commit)
    // Reads the metadata again after another connection wrote to the file (a
    // worker that filled a new tree); the ID sequence never goes back.
    bool reloadMetadata(Error* error);

    // The sequence the next ID will take.
    qint64 nextSequence() const { return nextSequence_; }
    // Removes, in one transaction, every row made from the given sequence on
    // (with their join rows and the references other rows hold to them):
    // undoes a bulk fill that saved as it went and was then abandoned.
    bool deleteRowsFromSequence(qint64 firstSequence, Error* error);

    // For filling a store no one else writes to (a new tree being imported):
    // commits do not wait for the disk (copies of the log into the file do)
    // and the page cache is larger. A crash may then lose the last commits,
    // never corrupt earlier ones; the caller discards such a store on
    // failure. A store that holds no rows yet and that no other connection
    // has open is loaded without its log, holding the file to itself: every
    // page is written once, straight into the file (and its write-back
    // starts at each commit); rollbacks still work, and a crash during the
    // load may damage this store that held nothing. With deferIndexes (for
    // loads of many rows; a small load keeps them cheaper than making them
    // again) the indexes of tables that are empty when it begins are made
    // once at its end. Off restores the usual settings (the log, shared
    // locks) and syncs what the load wrote.
    void setBulkLoading(bool on, bool deferIndexes = true);

    // Writing on a thread of the store while the caller goes on building (a
    // bulk fill): from begin on, the writing calls below queue their work,
    // with copies of the rows, and return at once; the reading calls wait
    // until everything queued is written. The queue is bounded, so a writer
    // that falls behind holds the caller back instead of growing. A failure
    // rolls the open transaction back, shows in every later writing call and
    // in endBackgroundWriting, which waits for the queue and stops the thread.
    void beginBackgroundWriting();
    bool endBackgroundWriting(Error* error);
    bool isWritingInBackground() const { return bool(writer_); }
    // Waits until everything queued is written; false with the writer's
    // error when a queued write failed. True at once without a writer.
    bool finishQueuedWrites(Error* error);

    bool begin(Error* error);
    bool commit(Error* error);
    void rollbackTransaction();
    bool insertRow(const ManagedObject* object, Error* error);
    // Rows of a bulk fill made without objects, kept in the form they are
    // bound in: encoding reads only the model and a slot buffer, so it runs
    // on the thread that built the row, and the writing thread only binds
    // (texts are UTF-8 already, searchable ones folded). A batch goes to the
    // store in one hand-off (one turn of the writer's lock, not one per row).
    class EncodedRows {
    public:
        // The row of a slot buffer (ObjectSlots::allocate) as insertRow writes
        // it; with `positioned`, a to-one whose inverse is ordered, the row
        // also takes its place in that list (as rewriteOrder would write it).
        void append(const EntityDescription* entity, qint64 id, const char* slots, const EntityDescription::Property* positioned = nullptr,
                    qint64 position = 0);
        size_t size() const { return rows_.size(); }
        bool empty() const { return rows_.empty(); }
        void clear();

    private:
        friend class SqliteStore;
        struct Row {
            const EntityDescription* entity;
            qint64 id;
            size_t offset;
        };
        std::vector<Row> rows_;
        std::string bytes_;
    };
    // Takes the rows over and empties them.
    bool insertEncodedRows(EncodedRows&& rows, Error* error);
    bool updateRow(const ManagedObject* object, Error* error);
    bool deleteRow(qint64 id, Error* error);
    bool rewriteJoinRows(const EntityDescription::Property& property, qint64 owner, const QList<qint64>& destinations, Error* error);
    bool rewriteOrder(const EntityDescription::Property& orderedProperty, const QList<qint64>& members, Error* error);
    bool writeMetadata(const QVariantMap& values, Error* error);   // also the ID sequence

    QVariant metadataValue(const QString& key) const { return metadata_.value(key); }
    QVariantMap metadata() const { return metadata_; }

    // Values to and from columns.
    static QVariant columnValue(const AttributeDescription& attribute, const QVariant& value);
    static QVariant attributeValue(const AttributeDescription& attribute, const QVariant& column);

private:
    static constexpr int BusyTimeout = 2000; // milliseconds another connection's lock is waited for
    struct BackgroundWriter;
    struct QueuedWrite;

    SqliteStore();
    void waitForWrites();
    bool enqueue(QueuedWrite&& write, Error* error);
    void perform(QueuedWrite& write, Error* error, bool* ok);
    bool insertRowNow(const EntityDescription* e, qint64 id, const char* row, Error* error);
    bool insertEncodedRowsNow(const EncodedRows& rows, Error* error);
    sqlite3_stmt* insertStatement(const EntityDescription* e, Error* error);
    bool updateRowNow(const EntityDescription* e, qint64 id, const char* row, Error* error);
    bool deleteRowNow(qint64 id, Error* error);
    bool rewriteJoinRowsNow(const EntityDescription::Property& property, qint64 owner, const QList<qint64>& destinations, Error* error);
    bool rewriteOrderNow(const EntityDescription::Property& orderedProperty, const QList<qint64>& members, Error* error);
    bool writeMetadataRows(const QVariantMap& all, Error* error);
    bool tableIsEmpty(const QString& table) const; // false also where it cannot be read
    void startWritingBack() const;   // asks the system to start writing the file's changed pages
    bool holdsNoRows() const;
    bool create(Error* error);
    bool load(Error* error);
    bool migrate(Error* error);
    bool migrateTextIndexes(const EntityDescription* concrete, Error* error);
    // The attributes of an entity that have a trigram index, in property order.
    static QList<const AttributeDescription*> textIndexedAttributes(const EntityDescription* concrete);
    // The names of the triggers that keep an entity's trigram indexes begin with this.
    static QString textTriggerPrefix(const EntityDescription* concrete);
    // The triggers on a table: name and the statement that made it.
    QList<QPair<QString, QString>> triggersOn(const QString& table) const;
    bool exec(const QString& sql, Error* error);
    bool readMetadata(QVariantMap* metadata) const;
    sqlite3_stmt* prepare(const QString& sql, Error* error);    // cached
    bool fail(Error* error, int code, const QString& what);
    // A to-many relationship's members per owner: of one owner, or of all when owner is null.
    bool readToMany(const EntityDescription::Property& property, const qint64* owner, QHash<qint64, QList<qint64>>* byOwner,
                    Error* error);
    QString selectColumns(const EntityDescription* concrete) const;

    QString path_;
    QString identifier_;
    std::shared_ptr<const ManagedObjectModel> model_;
    sqlite3* db_ = nullptr;
    int storedModelVersion_ = 0;
    qint64 nextSequence_ = 1;
    qint64 savedSequence_ = 1;
    QHash<const EntityDescription*, quint16> codes_;
    QHash<quint16, const EntityDescription*> entitiesByCode_;
    QVariantMap metadata_;
    QHash<QString, sqlite3_stmt*> statements_;
    QHash<const EntityDescription*, sqlite3_stmt*> insertStatements_;
    QHash<const EntityDescription*, sqlite3_stmt*> updateStatements_;
    std::unique_ptr<BackgroundWriter> writer_;
    QStringList deferredIndexes_;   // indexes and text-index triggers dropped for a bulk load, made again at its end (SQL)
    bool exclusiveLoad_ = false;    // a bulk load without the log (see setBulkLoading)
};

} // namespace Platform
