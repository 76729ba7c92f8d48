/*
 * Keeps a graph of managed objects in one SQLite file, with a table for each concrete entity and
 * join tables for many-to-many relationships. Opening a file creates or loads it, and both ways
 * end in a migration that adds what the model has and the file lacks. Writes run at once on the
 * caller's thread or, while a background writer exists, go through a bounded queue to one thread
 * that performs them in order. Reads first wait until that thread is idle, because both threads
 * share one connection and one cache of prepared statements. Object IDs combine an entity's code
 * with a sequence number saved in the metadata.
 */
#include "Platform/Store/SqliteStore.h"

#include "Platform/Base/PropertyList.h"
#include "Platform/Base/ValueTransformer.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PredicateSql.h"
#include "Platform/Store/TextFolding.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <QVarLengthArray>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace Platform {

namespace sqlite_store_detail {

// The reading queries in load() and readMetadata() spell these two table names out in their SQL,
// so a change here has to be made there as well.
const QString MetadataTable = QStringLiteral("orvanta_metadata");
const QString EntitiesTable = QStringLiteral("orvanta_entities");
// These three keys belong to the store itself. writeMetadata() puts them in after the caller's
// values, so a caller's entry under one of them is overwritten.
const QString IdentifierKey = QStringLiteral("_storeIdentifier");
const QString ModelVersionKey = QStringLiteral("_modelVersion");
const QString SequenceKey = QStringLiteral("_nextSequence");

// Quoting lets an entity or attribute be named like an SQL keyword, such as order. Nothing inside
// the name is escaped, so the name must not contain a double quote itself.
QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// The type matters when a column is created. migrate() compares columns by name alone, so an
// attribute whose type changes in the model keeps the column type that the file already has.
QString columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::String: return QStringLiteral("TEXT");
    case AttributeType::Integer:
    case AttributeType::Boolean:
    case AttributeType::Date: return QStringLiteral("INTEGER");
    case AttributeType::Double: return QStringLiteral("REAL");
    case AttributeType::Binary:
    case AttributeType::Transformable: return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

// Texts go in as UTF-8, the file's own encoding: Qt's conversion is much
// cheaper than the one SQLite would make from UTF-16.
bool bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    // The bytes are gone when this function returns, while the statement runs later, so SQLite has
    // to take its own copy (SQLITE_TRANSIENT).
    const QByteArray bytes = text.toUtf8();
    return sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// How a variant of each type goes into a column: integers (flags and dates
// as well), reals, blobs; everything else as text.
enum class ColumnKind { Integer, Real, Blob, Date, Text };
// Used by bindValue() and encodeVariant() alike, so that a value gets the same storage class
// whether it is bound directly or travels in an encoded batch. A type not listed becomes text: a
// QDateTime is stored as an integer, but a QDate as its string.
ColumnKind columnKindOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char: return ColumnKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return ColumnKind::Real;
    case QMetaType::QByteArray: return ColumnKind::Blob;
    case QMetaType::QDateTime: return ColumnKind::Date;
    default: return ColumnKind::Text;
    }
}

// Binds one value to the parameter with this index, counted from 1. An invalid or null variant
// becomes SQL NULL. Dates go in as milliseconds since the epoch, which is the form that
// columnValue() gives them too.
bool bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (columnKindOf(value)) {
    case ColumnKind::Integer: return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case ColumnKind::Real: return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case ColumnKind::Blob: {
        const QByteArray b = value.toByteArray();
        return sqlite3_bind_blob(statement, index, b.constData(), int(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case ColumnKind::Date: return sqlite3_bind_int64(statement, index, value.toDateTime().toMSecsSinceEpoch()) == SQLITE_OK;
    case ColumnKind::Text: break;
    }
    return bindText(statement, index, value.toString());
}

// Parameter numbers start at 1 while the list starts at 0: with first = 1, values[0] goes to
// parameter 1 and values[2] to parameter 3. Binding stops at the first value that fails, which
// leaves the later parameters as they were.
bool bindAll(sqlite3_stmt* statement, const QVariantList& values, int first = 1)
{
    for (int i = 0; i < values.size(); ++i)
        if (!bindValue(statement, first + i, values[i])) return false;
    return true;
}

// The storage class of the value in this row decides, not the declared type of the column, since
// SQLite lets the two differ. Flags and dates therefore come back as plain integers until
// attributeValue() converts them, and NULL comes back as an invalid variant.
QVariant readColumn(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        // The text has to be fetched before its length: this call converts the value to UTF-16,
        // and the length then counts that form. "abc" gives 6 bytes, so 3 characters. The QString
        // takes a copy, as SQLite's buffer lasts no longer than the next step or reset.
        const void* text = sqlite3_column_text16(statement, column);
        const int bytes = sqlite3_column_bytes16(statement, column);
        return QString(reinterpret_cast<const QChar*>(text), bytes / 2);
    }
    case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(statement, column);
        return QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(statement, column));
    }
    default: return QVariant();
    }
}

// Statement use: reset and clear bindings at the end of every use.
struct StatementUse {
    sqlite3_stmt* statement;
    explicit StatementUse(sqlite3_stmt* s) : statement(s) {}
    ~StatementUse()
    {
        // Cached statements are used again and again. One that is left in mid-run would keep its
        // read open on the connection, and a reset alone does not drop the bindings, so copies of
        // large texts and blobs would stay in memory until the next use.
        if (statement) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    }
};

// Before the library's first use: its allocation statistics take a global
// lock on every allocation of every connection, and nothing here reads them.
void configureLibrary()
{
    // SQLite accepts this setting only before it is initialised, so both ways of opening a
    // connection call this function first. The static makes it run once, even with several
    // threads; were the library already in use, the call would fail and the statistics would stay
    // on.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(configured);
}

} // namespace sqlite_store_detail

using namespace sqlite_store_detail;

// ---------------------------------------------------------------- reading from outside

sqlite3* SqliteStore::openConnectionForReading(const QString& path)
{
    // Opens a second, read-only connection that does not belong to any SqliteStore. The caller
    // owns it and has to close it. A null result means failure; success does not yet prove that
    // the file is a database, because SQLite reads the content at the first query.
    configureLibrary();
    // With immutable=1 SQLite takes no locks and makes no files beside the database, but it also
    // ignores a write-ahead log. That form is chosen only when no log is there; otherwise commits
    // that still stand in the log would be missing from what is read.
    const bool hasLog = QFileInfo::exists(path + QStringLiteral("-wal"));
    // Going through QUrl escapes the characters that mean something in a URI. A file named "a?b"
    // becomes "a%3Fb"; unescaped, SQLite would take everything after the question mark for
    // parameters.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(hasLog ? QStringLiteral("mode=ro") : QStringLiteral("mode=ro&immutable=1"));
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and that one has to be
        // closed too. Closing a null pointer does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

// ---------------------------------------------------------------- values

QVariant SqliteStore::columnValue(const AttributeDescription& attribute, const QVariant& value)
{
    // This function and attributeValue() are a pair: what one writes, the other must be able to
    // read. A change to the form of an attribute type has to be made in both, and rows already on
    // file still hold the old form.
    if (!value.isValid() || value.isNull()) {
        // An empty string is a value, not nil.
        if (attribute.type == AttributeType::String && value.metaType().id() == QMetaType::QString && !value.toString().isNull())
            return QString(QLatin1String(""));
        return QVariant();
    }
    switch (attribute.type) {
    case AttributeType::String: return value.toString();
    case AttributeType::Integer: return value.toLongLong();
    case AttributeType::Double: return value.toDouble();
    case AttributeType::Boolean: return qint64(value.toBool() ? 1 : 0);
    // Milliseconds since 1970-01-01 UTC: one second past the epoch is stored as 1000. The time
    // zone of the value is not kept, so the date reads back as the same moment expressed in UTC.
    case AttributeType::Date: return qint64(value.toDateTime().toMSecsSinceEpoch());
    case AttributeType::Binary: return value.toByteArray();
    case AttributeType::Transformable: {
        // An attribute that names no transformer uses the JSON property list. A name for which no
        // transformer is found gives an invalid variant, and so NULL in the column.
        // attributeValue() has to fall back to the same name, or it could not decode what is
        // written here.
        const QString name = attribute.valueTransformerName.isEmpty() ? QStringLiteral("PropertyListJSONTransformer")
                                                                      : attribute.valueTransformerName;
        ValueTransformer* transformer = ValueTransformer::valueTransformerForName(name);
        return transformer ? transformer->transformedValue(value) : QVariant();
    }
    }
    return QVariant();
}

// Turns a raw value from readColumn() into the type that the attribute promises. NULL arrives as
// an invalid variant and stays one, so a missing number is told apart from 0 and a missing text
// from an empty one.
QVariant SqliteStore::attributeValue(const AttributeDescription& attribute, const QVariant& column)
{
    if (!column.isValid()) return QVariant();
    switch (attribute.type) {
    case AttributeType::String: return column.toString();
    case AttributeType::Integer: return column.toLongLong();
    case AttributeType::Double: return column.toDouble();
    case AttributeType::Boolean: return column.toLongLong() != 0;
    case AttributeType::Date: return QDateTime::fromMSecsSinceEpoch(column.toLongLong(), QTimeZone::utc());
    case AttributeType::Binary: return column.toByteArray();
    case AttributeType::Transformable: {
        const QString name = attribute.valueTransformerName.isEmpty() ? QStringLiteral("PropertyListJSONTransformer")
                                                                      : attribute.valueTransformerName;
        ValueTransformer* transformer = ValueTransformer::valueTransformerForName(name);
        // A transformer that works one way only can write a value but not restore it. Such an
        // attribute reads as nil, although the column holds bytes.
        return transformer && transformer->allowsReverseTransformation() ? transformer->reverseTransformedValue(column.toByteArray())
                                                                         : QVariant();
    }
    }
    return QVariant();
}

// ---------------------------------------------------------------- opening

std::unique_ptr<SqliteStore> SqliteStore::open(const QString& path, std::shared_ptr<const ManagedObjectModel> model,
                                               bool createIfMissing, Error* error)
{
    // The store object is made before any check so that fail() can be called on it. Each early
    // return destroys it, and its destructor closes the connection if one was opened by then.
    configureLibrary();
    std::unique_ptr<SqliteStore> store(new SqliteStore);
    store->path_ = path;
    store->model_ = std::move(model);
    const QFileInfo info(path);
    const bool exists = info.exists();
    if (!exists && !createIfMissing) {
        store->fail(error, StoreMissingError, QStringLiteral("There is no store at %1.").arg(path));
        return nullptr;
    }
    if (exists && !info.isFile()) {
        store->fail(error, StoreNotAStoreError, QStringLiteral("%1 is not a store file.").arg(path));
        return nullptr;
    }
    // A file of zero bytes counts as new only when the caller allows creation. Without that
    // permission it goes to load(), which looks for the application's mark and the metadata
    // tables.
    const bool isNew = !exists || (info.size() == 0 && createIfMissing);
    // NOMUTEX means that SQLite does not guard the connection against use by two threads at once.
    // The store sees to that itself: the caller's thread waits for the background writer to be
    // idle before it touches the connection.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    // The flag is left out for a file that was found, so that a file which disappears between the
    // check and the opening gives an error instead of a new, empty database.
    if (!exists) flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &store->db_, flags, nullptr) != SQLITE_OK) {
        store->fail(error, StoreIOError, QStringLiteral("The store %1 could not be opened.").arg(path));
        return nullptr;
    }
    sqlite3_extended_result_codes(store->db_, 1);
    sqlite3_busy_timeout(store->db_, BusyTimeout);
    // Has to come before create() and load(): both run migrate(), whose SQL calls orvanta_fold(),
    // and SQLite has no such function of its own.
    registerPredicateSqlFunctions(store->db_);
    if (isNew ? !store->create(error) : !store->load(error)) return nullptr;
    return store;
}

// ---------------------------------------------------------------- writing on a thread

// One queued write: what the writing call was given, rows as copies of the
// object's slots, so that the object may change or go while it waits.
struct SqliteStore::QueuedWrite {
    enum class Kind { Begin, Commit, Rollback, Insert, InsertRows, Update, Delete, JoinRows, Order, Metadata };
    Kind kind = Kind::Begin;
    // Both descriptions are borrowed, not owned. They have to stay alive until the writer has
    // performed the write and the entry is destroyed.
    const EntityDescription* entity = nullptr;
    const EntityDescription::Property* property = nullptr;
    qint64 id = 0;
    // Owned by this entry: copyRow() allocates the slots and the destructor frees them. Freeing
    // needs the entity's layout, so a write that has a row must have its entity set as well.
    char* row = nullptr;
    EncodedRows rows;           // InsertRows
    QList<qint64> ids;
    QVariantMap metadata;

    QueuedWrite() = default;
    explicit QueuedWrite(Kind k) : kind(k) {}
    // The pointer to the slots is taken out of the source, so that only one of the two entries
    // frees them. Clearing the source's rows puts it into a known, empty state, which a plain move
    // does not promise.
    QueuedWrite(QueuedWrite&& other) noexcept
        : kind(other.kind), entity(other.entity), property(other.property), id(other.id), row(std::exchange(other.row, nullptr)),
          rows(std::move(other.rows)), ids(std::move(other.ids)), metadata(std::move(other.metadata))
    {
        other.rows.clear();
    }
    QueuedWrite& operator=(QueuedWrite&&) = delete;
    QueuedWrite(const QueuedWrite&) = delete;
    ~QueuedWrite()
    {
        if (row) ObjectSlots::destroy(entity, row);
    }
    // What it counts for against the bound of the queue.
    size_t weight() const { return kind == Kind::InsertRows ? std::max<size_t>(rows.size(), 1) : 1; }
};

// The mutex guards the queue, its weight, both flags and the error. `failed` is atomic because the
// writer looks at it between two writes without taking the lock.
struct SqliteStore::BackgroundWriter {
    // Enough to keep the thread busy and to ride out its pauses (a
    // checkpoint of the log takes tens of milliseconds) without holding the
    // caller back, little enough to stay a few megabytes (in rows: a batch of
    // rows counts for each of them).
    static constexpr size_t MaximumQueued = 32768;

    std::mutex mutex;
    std::condition_variable work;   // the writer waits for writes
    std::condition_variable room;   // the caller waits for room, or for the writer to be idle
    std::deque<QueuedWrite> queue;
    size_t queuedWeight = 0;
    // True while the writer works through a batch that it has already taken out of the queue. An
    // empty queue alone therefore does not mean that the writes are done.
    bool busy = false;
    // A request to finish, not to break off: the writer leaves its loop once the queue is empty as
    // well.
    bool stop = false;
    // Stays true for the rest of this writer's life, so that nothing is written after a gap. A new
    // start of background writing makes a new writer without the failure.
    std::atomic<bool> failed{false};
    Error error;                    // the first failure
    std::thread thread;
};

namespace sqlite_store_detail {
// Copies attributes and to-one references, the parts of an object that have columns in its own
// row. To-many lists are left out, because they are written separately by rewriteJoinRows() and
// rewriteOrder(). The caller owns the result and has to free it with the same entity.
char* copyRow(const EntityDescription* e, const char* from)
{
    char* row = ObjectSlots::allocate(e);
    for (const auto& p : e->properties()) {
        if (p.kind == EntityDescription::PropertyKind::Attribute) ObjectSlots::setValue(row, p, ObjectSlots::value(from, p));
        else if (p.kind == EntityDescription::PropertyKind::ToOne) ObjectSlots::setToOneID(row, p, ObjectSlots::toOneID(from, p));
    }
    return row;
}
} // namespace sqlite_store_detail

SqliteStore::SqliteStore() = default;

// From this call until endBackgroundWriting(), the writing methods only put their work into the
// queue, and their success means no more than that it was accepted. A failure shows in a later
// writing call, in finishQueuedWrites() or at the end. A second call while a writer exists changes
// nothing.
void SqliteStore::beginBackgroundWriting()
{
    if (writer_) return;
    writer_ = std::make_unique<BackgroundWriter>();
    BackgroundWriter* w = writer_.get();
    w->thread = std::thread([this, w] {
        // Linux allows thread names of at most 15 characters; this one has 12.
        pthread_setname_np(pthread_self(), "store-writer");
        std::deque<QueuedWrite> batch;
        std::unique_lock lock(w->mutex);
        for (;;) {
            w->work.wait(lock, [w] { return w->stop || !w->queue.empty(); });
            // The wait ends for a stop or for work. An empty queue at this point means a stop with
            // nothing left to do, so whatever was queued before the stop is still performed.
            if (w->queue.empty()) break;
            // The whole queue is taken in one move, and the lock is then free while SQLite works.
            // Since the weight goes back to 0 here, the caller can fill a new queue meanwhile, so
            // up to about twice MaximumQueued rows may be in memory.
            batch.swap(w->queue);
            w->queuedWeight = 0;
            w->busy = true;
            lock.unlock();
            w->room.notify_all();
            for (QueuedWrite& write : batch) {
                // After a failure the rest of the batch and all later batches are dropped, commits
                // included. What was committed before the failure stays in the file.
                if (w->failed.load(std::memory_order_relaxed)) break;
                Error error;
                bool ok = true;
                perform(write, &error, &ok);
                if (!ok) {
                    // Nothing of the open transaction stays; everything after it is skipped.
                    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                    // The error is stored before `failed` is set, and under the lock, so that
                    // whoever sees the flag and then takes the lock finds the complete error.
                    std::lock_guard guard(w->mutex);
                    w->error = error;
                    w->failed.store(true);
                }
            }
            // The row copies are freed here without the lock, so the caller can go on queueing
            // meanwhile. It also has to happen before `busy` goes back to false: a caller released
            // by waitForWrites() may then count on no entry of the batch being left.
            batch.clear();
            lock.lock();
            w->busy = false;
            w->room.notify_all();
        }
    });
}

// Lets the writer finish its queue, joins it and reports the first failure of its whole life. It
// does not commit: a transaction that was begun but not committed stays open on the connection.
// Without a writer there is nothing to report, and the result is true.
bool SqliteStore::endBackgroundWriting(Error* error)
{
    if (!writer_) return true;
    {
        std::lock_guard lock(writer_->mutex);
        // Set under the lock so that the writer cannot check its condition, miss the flag and then
        // sleep through the notification.
        writer_->stop = true;
    }
    writer_->work.notify_all();
    writer_->thread.join();
    // After the join no other thread is left, so the error can be read without the mutex.
    const bool ok = !writer_->failed.load();
    if (!ok && error) *error = writer_->error;
    writer_.reset();
    return ok;
}

// Has to come before any use of the connection or the statement cache on the caller's thread while
// a writer exists. It says nothing about success: after a failure the writer still empties the
// queue, by dropping the writes, so the wait ends then too.
void SqliteStore::waitForWrites()
{
    if (!writer_) return;
    std::unique_lock lock(writer_->mutex);
    writer_->room.wait(lock, [this] { return writer_->queue.empty() && !writer_->busy; });
}

// Waits for what is queued and reports a failure, but keeps the writer running for more work. The
// failure is not cleared, so further calls report the same first error until background writing
// ends.
bool SqliteStore::finishQueuedWrites(Error* error)
{
    if (!writer_) return true;
    waitForWrites();
    if (!writer_->failed.load()) return true;
    std::lock_guard lock(writer_->mutex);
    if (error) *error = writer_->error;
    return false;
}

// Hands a write to the writer's thread and blocks while the queue is full. A false result concerns
// an earlier write that failed; the one given here is then not queued.
bool SqliteStore::enqueue(QueuedWrite&& write, Error* error)
{
    BackgroundWriter* w = writer_.get();
    std::unique_lock lock(w->mutex);
    // The bound is checked before the new weight is added, so one write may go past it: with 32767
    // rows queued, a batch of 500 is still taken and makes 33267. A batch larger than the bound
    // can thus get in as well. A failure also ends the wait.
    w->room.wait(lock, [w] { return w->queuedWeight < BackgroundWriter::MaximumQueued || w->failed.load(); });
    if (w->failed.load()) {
        if (error) *error = w->error;
        return false;
    }
    // Kept to see whether this write crosses a multiple of 256. Going from 250 to 260 changes the
    // quotient from 0 to 1 and notifies the writer; going from 260 to 270 leaves it at 1. A
    // skipped notification loses nothing, as the first write in the queue already gave one.
    const size_t before = w->queuedWeight;
    w->queuedWeight += write.weight();
    w->queue.push_back(std::move(write));
    // The writer hears of the first write and then every few hundred rows.
    if (w->queue.size() == 1 || before / 256 != w->queuedWeight / 256) w->work.notify_one();
    return true;
}

// Runs on the writer's thread and calls the same ...Now methods that the direct path uses. The
// caller sets *ok to true beforehand. A rollback leaves it so, because a rollback that finds no
// open transaction is not a failure of the queue.
void SqliteStore::perform(QueuedWrite& write, Error* error, bool* ok)
{
    using Kind = QueuedWrite::Kind;
    switch (write.kind) {
    // IMMEDIATE takes the write lock at the beginning, so a database that someone else is writing
    // to shows up here and not in the middle of the transaction.
    case Kind::Begin: *ok = exec(QStringLiteral("BEGIN IMMEDIATE"), error); break;
    case Kind::Commit:
        *ok = exec(QStringLiteral("COMMIT"), error);
        // A load that writes without the log: what it committed starts on its way to the disk.
        if (*ok && exclusiveLoad_) startWritingBack();
        break;
    case Kind::Rollback: sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); break;
    case Kind::Insert: *ok = insertRowNow(write.entity, write.id, write.row, error); break;
    case Kind::InsertRows: *ok = insertEncodedRowsNow(write.rows, error); break;
    case Kind::Update: *ok = updateRowNow(write.entity, write.id, write.row, error); break;
    case Kind::Delete: *ok = deleteRowNow(write.id, error); break;
    case Kind::JoinRows: *ok = rewriteJoinRowsNow(*write.property, write.id, write.ids, error); break;
    case Kind::Order: *ok = rewriteOrderNow(*write.property, write.ids, error); break;
    case Kind::Metadata: *ok = writeMetadataRows(write.metadata, error); break;
    }
}

// The order matters: the writer has to be gone before its statements are finalized, and the
// statements before the connection is closed. insertStatements_ and updateStatements_ hold
// pointers into the same cache, so they need no finalizing of their own. A failure of queued
// writes is lost here; whoever needs it calls endBackgroundWriting() first.
SqliteStore::~SqliteStore()
{
    endBackgroundWriting(nullptr);
    for (sqlite3_stmt* s : std::as_const(statements_)) sqlite3_finalize(s);
    if (db_) sqlite3_close_v2(db_);
}

// Builds the error from the given text and from what the connection last reported. It has to be
// called before another call on the connection replaces that report. It returns false in every
// case, so that callers can end with "return fail(...)".
bool SqliteStore::fail(Error* error, int code, const QString& what)
{
    QString detail;
    if (db_ && sqlite3_errcode(db_) != SQLITE_OK) detail = QString::fromUtf8(sqlite3_errmsg(db_));
    // The low byte of an extended code is the primary one: 267 (damage found in a virtual table) &
    // 0xff gives 11, which is SQLITE_CORRUPT. Damage and "not a database" then replace the
    // caller's code, because they say more than the step that ran into them.
    int primary = db_ ? (sqlite3_extended_errcode(db_) & 0xff) : SQLITE_OK;
    if (primary == SQLITE_CORRUPT) code = StoreDamagedError;
    if (primary == SQLITE_NOTADB) code = StoreNotAStoreError;
    if (error) {
        QString description = what;
        if (code == StoreDamagedError) description = QStringLiteral("The store %1 is damaged.").arg(path_);
        if (code == StoreNotAStoreError && primary == SQLITE_NOTADB) description = QStringLiteral("%1 is not a store file.").arg(path_);
        *error = Error(StoreErrorDomain, code, description, detail);
    }
    return false;
}

// Runs one or more statements separated by semicolons and stops at the first that fails, leaving
// the earlier ones done. Rows that a statement returns are ignored.
bool SqliteStore::exec(const QString& sql, Error* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message can go at once, because the connection keeps the same text and fail() reads
        // it from there.
        sqlite3_free(message);
        return fail(error, StoreIOError, QStringLiteral("A store command failed."));
    }
    return true;
}

// Gives back the same statement for the same SQL text, owned by the store and finalized in its
// destructor. Callers reset it after use and must not finalize it. Code that runs while a
// statement is being stepped must not ask for the same text, or it would disturb the outer read.
// Values belong in bindings, as each different text adds an entry that stays.
sqlite3_stmt* SqliteStore::prepare(const QString& sql, Error* error)
{
    auto it = statements_.constFind(sql);
    if (it != statements_.constEnd()) return it.value();
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        fail(error, StoreIOError, QStringLiteral("A store query could not be prepared."));
        return nullptr;
    }
    statements_.insert(sql, statement);
    return statement;
}

bool SqliteStore::create(Error* error)
{
    // Pages of 16 KiB (set before anything is written): a large tree has
    // shallower b-trees and fewer pages to write and to index; files made
    // with other sizes read the same.
    if (!exec(QStringLiteral("PRAGMA page_size=16384; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-8192;"), error))
        return false;
    // The settings above stand outside the transaction because SQLite does not change the journal
    // mode within one. From here on everything is one transaction, so an interrupted creation
    // leaves no half-made set of tables.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"), error)) return false;
    bool ok = exec(QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2;").arg(ApplicationID).arg(FormatVersion), error)
        && exec(QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY, value BLOB)").arg(MetadataTable), error)
        && exec(QStringLiteral("CREATE TABLE %1 (name TEXT PRIMARY KEY, code INTEGER UNIQUE NOT NULL)").arg(EntitiesTable), error);
    identifier_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    storedModelVersion_ = model_->version();
    metadata_.insert(IdentifierKey, identifier_);
    metadata_.insert(ModelVersionKey, qint64(storedModelVersion_));
    metadata_.insert(SequenceKey, qint64(1));
    // An empty map is enough: writeMetadata() adds the identifier, the model version and the
    // sequence from the members, which is why they are set before this line.
    ok = ok && migrate(error) && writeMetadata({}, error);
    if (!ok) {
        // No error object is passed, so the error that caused the rollback is kept.
        exec(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return exec(QStringLiteral("COMMIT"), error);
}

// Checks the file from the outside in: the application's mark, the metadata, the model version and
// the entity codes. Only after that does it change settings and migrate, in one transaction.
bool SqliteStore::load(Error* error)
{
    // Read-only checks first: nothing is written to a file that is not ours.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &statement, nullptr) != SQLITE_OK)
        return fail(error, StoreNotAStoreError, QStringLiteral("%1 is not a store file.").arg(path_));
    int applicationID = 0;
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) applicationID = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW) return fail(error, StoreNotAStoreError, QStringLiteral("%1 is not a store file.").arg(path_));
    if (applicationID != ApplicationID)
        return fail(error, StoreNotAStoreError, QStringLiteral("%1 is not a store of this application.").arg(path_));

    if (!readMetadata(&metadata_)) return fail(error, StoreDamagedError, QStringLiteral("The store %1 is damaged.").arg(path_));
    identifier_ = metadata_.value(IdentifierKey).toString();
    storedModelVersion_ = int(metadata_.value(ModelVersionKey).toLongLong());
    // A missing entry reads as 0 and becomes 1, so that sequence numbers start at 1. Nothing has
    // been handed out yet, hence the saved number is the same as the next one.
    nextSequence_ = savedSequence_ = qMax<qint64>(1, metadata_.value(SequenceKey).toLongLong());
    if (identifier_.isEmpty() || storedModelVersion_ <= 0)
        return fail(error, StoreDamagedError, QStringLiteral("The store %1 is damaged.").arg(path_));
    // A file from a newer model may hold entities and columns that this model does not know, so it
    // is refused before anything is written to it.
    if (storedModelVersion_ > model_->version()) {
        if (error)
            *error = Error(StoreErrorDomain, StoreNewerModelError,
                           QStringLiteral("The store %1 was made by a newer version of the application.").arg(path_));
        return false;
    }

    // The code of an entity is part of the ID of each of its objects. It therefore has to stay the
    // same for as long as the file exists, whatever the order of the entities in the model.
    if (sqlite3_prepare_v2(db_, "SELECT name, code FROM orvanta_entities", -1, &statement, nullptr) != SQLITE_OK)
        return fail(error, StoreDamagedError, QStringLiteral("The store %1 is damaged.").arg(path_));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const QString name = readColumn(statement, 0).toString();
        const quint16 code = quint16(sqlite3_column_int(statement, 1));
        if (const EntityDescription* e = model_->entity(name)) {
            codes_.insert(e, code);
            entitiesByCode_.insert(code, e);
        } else {
            entitiesByCode_.insert(code, nullptr); // an entity this model no longer has keeps its code
        }
    }
    sqlite3_finalize(statement);
    // A read that broke off would leave some codes unknown, and migrate() would then treat their
    // entities as new and could hand out codes that are in use.
    if (rc != SQLITE_DONE) return fail(error, StoreDamagedError, QStringLiteral("The store %1 is damaged.").arg(path_));

    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-8192;"), error)) return false;
    // Additive changes of the model: new tables, columns and indexes.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"), error)) return false;
    // The metadata is rewritten only for a higher model version, but migrate() runs at each
    // opening. That brings back indexes and triggers that a bulk load removed and did not restore.
    const bool upgraded = storedModelVersion_ < model_->version();
    if (upgraded) {
        storedModelVersion_ = model_->version();
        metadata_.insert(ModelVersionKey, qint64(storedModelVersion_));
    }
    if (!migrate(error) || (upgraded && !writeMetadata({}, error))) {
        exec(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return exec(QStringLiteral("COMMIT"), error);
}

// Adds to the file whatever the model needs: entity codes, tables, columns, indexes and join
// tables. It removes no table or column, and running it again on a complete file makes nothing
// new. The caller has to hold a transaction open, so that a failure halfway can be rolled back.
bool SqliteStore::migrate(Error* error)
{
    // New codes follow the highest one in the file, including codes of entities that the model no
    // longer has: with 1, 2 and 5 taken, the next is 6. Filling the gap would give old IDs a new
    // meaning.
    quint16 nextCode = 1;
    for (auto it = entitiesByCode_.constBegin(); it != entitiesByCode_.constEnd(); ++it) nextCode = qMax<quint16>(nextCode, it.key() + 1);
    for (const EntityDescription* e : model_->entities()) {
        if (codes_.contains(e)) continue;
        sqlite3_stmt* insert = prepare(QStringLiteral("INSERT INTO %1 (name, code) VALUES (?, ?)").arg(EntitiesTable), error);
        if (!insert) return false;
        StatementUse use(insert);
        bindAll(insert, {e->name(), qint64(nextCode)});
        if (sqlite3_step(insert) != SQLITE_DONE) return fail(error, StoreIOError, QStringLiteral("The store could not be upgraded."));
        codes_.insert(e, nextCode);
        entitiesByCode_.insert(nextCode, e);
        ++nextCode;
    }
    // SQLite returns no rows for a table that does not exist, so an empty set stands for "no such
    // table" below.
    auto existingColumns = [this](const QString& table) {
        QSet<QString> columns;
        sqlite3_stmt* s = nullptr;
        const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)).toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) columns.insert(readColumn(s, 1).toString());
        sqlite3_finalize(s);
        return columns;
    };
    for (const EntityDescription* e : model_->concreteEntities()) {
        // Name and type are kept in one string and split at the first space later on, so property
        // names must not contain a space.
        QStringList wanted;   // "name TYPE"
        QStringList indexes;  // column names to index
        for (const auto& p : e->properties()) {
            if (p.kind == EntityDescription::PropertyKind::Attribute) {
                wanted << QStringLiteral("a_") + p.attribute->name + QLatin1Char(' ') + columnType(p.attribute->type);
                if (p.attribute->searchable) wanted << QStringLiteral("f_") + p.attribute->name + QStringLiteral(" TEXT");
                if (p.attribute->indexed) indexes << QStringLiteral("a_") + p.attribute->name;
            } else if (p.kind == EntityDescription::PropertyKind::ToOne) {
                // A to-one reference gets an index in any case, because the other side of the
                // relationship is read by searching this column for the owner's ID.
                wanted << QStringLiteral("r_") + p.relationship->name + QStringLiteral(" INTEGER");
                indexes << QStringLiteral("r_") + p.relationship->name;
                // The position of this row in its owner's ordered list. It is filled by
                // rewriteOrder() or together with an encoded row, and updateRow() leaves it alone.
                if (p.storesInverseOrder) wanted << QStringLiteral("o_") + p.relationship->name + QStringLiteral(" INTEGER");
            }
        }
        const QSet<QString> columns = existingColumns(e->tableName());
        if (columns.isEmpty()) {
            QStringList definitions{QStringLiteral("id INTEGER PRIMARY KEY")};
            for (const QString& w : wanted) definitions << quoted(w.section(QLatin1Char(' '), 0, 0)) + QLatin1Char(' ') + w.section(QLatin1Char(' '), 1);
            if (!exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(e->tableName()), definitions.join(QStringLiteral(", "))), error))
                return false;
        } else {
            // Existing rows get NULL in an added column, which reads as nil. Columns that the
            // model no longer has stay where they are.
            for (const QString& w : wanted) {
                const QString name = w.section(QLatin1Char(' '), 0, 0);
                if (columns.contains(name)) continue;
                if (!exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(e->tableName()), quoted(name), w.section(QLatin1Char(' '), 1)), error))
                    return false;
                // A string that became searchable: the folded copy of what the rows hold.
                if (name.startsWith(QLatin1String("f_")) && columns.contains(QStringLiteral("a_") + name.mid(2))
                    && !exec(QStringLiteral("UPDATE %1 SET %2 = orvanta_fold(%3, %4) WHERE %3 IS NOT NULL")
                                 .arg(quoted(e->tableName()), quoted(name), quoted(QStringLiteral("a_") + name.mid(2)))
                                 .arg(int(FoldAll)),
                             error))
                    return false;
            }
        }
        // Comes after the columns, because a text index reads the folded f_ column, which may have
        // been added just above.
        if (!migrateTextIndexes(e, error)) return false;
        for (const QString& column : indexes) {
            if (!exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                          .arg(quoted(QStringLiteral("i_") + e->name() + QLatin1Char('_') + column), quoted(e->tableName()), quoted(column)),
                      error))
                return false;
        }
    }
    // Join tables of many-to-many (and one-sided to-many) relationships, once per declaring entity.
    QSet<QString> made;
    for (const EntityDescription* e : model_->entities()) {
        for (const auto& p : e->properties()) {
            // Subentities list a relationship again among their own properties, and several of
            // them lead to the same table, so the names already dealt with are remembered.
            if (p.kind != EntityDescription::PropertyKind::ToMany || !p.ownsJoinTable) continue;
            const QString table = joinTable(p);
            if (made.contains(table)) continue;
            made.insert(table);
            // Column a holds the owning side, b the other side and pos the place in the owner's
            // list. No pair is declared unique, so a list may contain the same object twice. Both
            // columns have an index, as the table is searched from either side.
            if (!exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (a INTEGER NOT NULL, b INTEGER NOT NULL, pos INTEGER NOT NULL)").arg(quoted(table)), error)
                || !exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (a)").arg(quoted(table + QStringLiteral("_a")), quoted(table)), error)
                || !exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (b)").arg(quoted(table + QStringLiteral("_b")), quoted(table)), error))
                return false;
        }
    }
    return true;
}

// The one place where the name is formed, for example "s_Person_name" for the attribute name of
// Person. The migration, the bulk load and the predicate resolver all use it and so mean the same
// table.
QString SqliteStore::textIndexTable(const EntityDescription* concrete, const AttributeDescription& attribute)
{
    return QStringLiteral("s_") + concrete->name() + QLatin1Char('_') + attribute.name;
}

// An attribute listed here has to be searchable too, since the index reads the f_ column and
// migrate() makes that for searchable attributes only. The order is that of the properties; it
// goes into the text of the triggers, so another order makes them anew.
QList<const AttributeDescription*> SqliteStore::textIndexedAttributes(const EntityDescription* concrete)
{
    QList<const AttributeDescription*> attributes;
    for (const EntityDescription::Property& p : concrete->properties())
        if (p.kind == EntityDescription::PropertyKind::Attribute && p.attribute->textIndexed) attributes << p.attribute;
    return attributes;
}

// For Person the triggers are named "t_Person_text_insert", and likewise with "delete" and
// "update". setBulkLoading() recognises the triggers to drop by this prefix.
QString SqliteStore::textTriggerPrefix(const EntityDescription* concrete)
{
    return QStringLiteral("t_%1_text_").arg(concrete->name());
}

// Returns name and SQL of each trigger on the table. The SQL serves two purposes:
// migrateTextIndexes() compares it with what it would create, and setBulkLoading() runs it again
// after a load. The whole list is read before it is returned, so callers may drop triggers while
// they go through it.
QList<QPair<QString, QString>> SqliteStore::triggersOn(const QString& table) const
{
    QList<QPair<QString, QString>> triggers;
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?", -1, &list, nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(list, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(list) == SQLITE_ROW) triggers.append({readColumn(list, 0).toString(), readColumn(list, 1).toString()});
    }
    sqlite3_finalize(list);
    return triggers;
}

// The trigram index of a text-indexed attribute is a full-text table over the
// folded column of the entity's table (it keeps no copy of the text), kept in
// step by triggers on that table: every insert, update and delete of a row,
// whichever path writes it (a save, an undo, a bulk load), updates the index
// in the same transaction. A missing index is made and filled from the rows.
bool SqliteStore::migrateTextIndexes(const EntityDescription* e, Error* error)
{
    const QList<const AttributeDescription*> indexed = textIndexedAttributes(e);
    if (indexed.isEmpty()) return true;
    for (const AttributeDescription* attribute : indexed) {
        const QString table = textIndexTable(e, *attribute);
        const QString column = QStringLiteral("f_") + attribute->name;
        sqlite3_stmt* probe = nullptr;
        const QByteArray exists = QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = '%1'").arg(table).toUtf8();
        const bool missing = sqlite3_prepare_v2(db_, exists.constData(), -1, &probe, nullptr) != SQLITE_OK
                             || sqlite3_step(probe) != SQLITE_ROW;
        sqlite3_finalize(probe);
        if (!missing) continue;
        // Folded text is compared as it is (case_sensitive); detail=none and
        // columnsize=0 keep only which rows hold a trigram, the smallest
        // form: a search asks for every trigram of the needle and checks the
        // rows it finds.
        if (!exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content=%3, content_rowid=id, "
                                 "tokenize='trigram case_sensitive 1', detail=none, columnsize=0)")
                      .arg(quoted(table), quoted(column), quoted(e->tableName())),
                  error)
            || !exec(QStringLiteral("INSERT INTO %1(%1) VALUES ('rebuild')").arg(quoted(table)), error))
            return false;
    }
    // The triggers name every index of the entity; made again when the set changes.
    const QString name = e->tableName();
    QStringList inserts, deletes, changed, quotedColumns;
    for (const AttributeDescription* attribute : indexed) {
        const QString table = quoted(textIndexTable(e, *attribute));
        const QString column = quoted(QStringLiteral("f_") + attribute->name);
        quotedColumns << column;
        // The row's id is the rowid of the index entry, which is how a match leads back to the
        // row. Rows without a text get no entry.
        inserts << QStringLiteral("INSERT INTO %1(rowid, %2) SELECT new.id, new.%2 WHERE new.%2 IS NOT NULL;").arg(table, column);
        // The index keeps no copy of the text, so it has to be told which text to take out. That
        // must be exactly the text that was put in, hence the old value of the row; any other text
        // would leave entries behind.
        deletes << QStringLiteral("INSERT INTO %1(%1, rowid, %2) SELECT 'delete', old.id, old.%2 WHERE old.%2 IS NOT NULL;").arg(table, column);
        // IS NOT also works with NULL. With <> a change from NULL to a text would compare as NULL,
        // the trigger would not run, and the new text would be missing from the index.
        changed << QStringLiteral("old.%1 IS NOT new.%1").arg(column);
    }
    struct Trigger {
        QString name;
        QString sql;
    };
    const QString prefix = textTriggerPrefix(e);
    // The update trigger takes the old entries out before it puts the new ones in. When one of two
    // indexed columns changes, both are removed and added again, because the two lists of
    // statements name all indexed columns.
    const QList<Trigger> triggers = {
        {prefix + QStringLiteral("insert"),
         QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
             .arg(quoted(prefix + QStringLiteral("insert")), quoted(name), inserts.join(QLatin1Char(' ')))},
        {prefix + QStringLiteral("delete"),
         QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
             .arg(quoted(prefix + QStringLiteral("delete")), quoted(name), deletes.join(QLatin1Char(' ')))},
        // Saves write whole rows: only a change of a folded value touches the index.
        {prefix + QStringLiteral("update"),
         QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5 %6 END")
             .arg(quoted(prefix + QStringLiteral("update")), quotedColumns.join(QStringLiteral(", ")), quoted(name),
                  changed.join(QStringLiteral(" OR ")), deletes.join(QLatin1Char(' ')), inserts.join(QLatin1Char(' ')))},
    };
    QHash<QString, QString> existing; // trigger name -> its SQL
    for (const auto& [triggerName, sql] : triggersOn(name)) existing.insert(triggerName, sql);
    // Triggers that went missing (a bulk load that never ended) leave
    // indexes that may lack rows: those are built again from the rows.
    const bool rebuild = !existing.contains(triggers.first().name);
    for (const Trigger& t : std::as_const(triggers)) {
        // The whole SQL text is compared, so any change to the wording above makes the triggers
        // anew in files that have the older wording. Where the text is the same, opening the store
        // writes nothing.
        if (existing.value(t.name) == t.sql) {
            existing.remove(t.name);
            continue;
        }
        if (existing.contains(t.name) && !exec(QStringLiteral("DROP TRIGGER %1").arg(quoted(t.name)), error)) return false;
        existing.remove(t.name);
        if (!exec(t.sql, error)) return false;
    }
    if (rebuild)
        for (const AttributeDescription* attribute : indexed)
            if (!exec(QStringLiteral("INSERT INTO %1(%1) VALUES ('rebuild')").arg(quoted(textIndexTable(e, *attribute))), error))
                return false;
    return true;
}

QString SqliteStore::joinTable(const EntityDescription::Property& property) const
{
    // Named after the owning side, whichever side asks.
    const RelationshipDescription* owner = property.ownsJoinTable || !property.inverse ? property.relationship : property.inverse;
    // Both sides of a relationship have to arrive at the same table. If Person.tags is the owning
    // side and Tag.people its inverse, either property gives "j_Person_tags". A relationship
    // without an inverse uses its own name.
    return QStringLiteral("j_") + owner->entityName + QLatin1Char('_') + owner->name;
}

// The result is null for 0 and negative IDs, for a code the file does not know, and for an entity
// that the model no longer has. Callers have to check for it.
const EntityDescription* SqliteStore::entityForID(qint64 id) const
{
    return id > 0 ? entitiesByCode_.value(codeOfID(id)) : nullptr;
}

// One sequence serves all entities, so a higher number means a later object whatever its entity;
// deleteRowsFromSequence() relies on that. The number advances in memory only and reaches the file
// with the next writeMetadata().
qint64 SqliteStore::allocateID(const EntityDescription* entity)
{
    return makeID(codes_.value(entity), nextSequence_++);
}

// ---------------------------------------------------------------- reading

QString SqliteStore::selectColumns(const EntityDescription* concrete) const
{
    // Row::fill() reads the columns by position, so the order here is a contract: the id first,
    // then attributes and to-one references as the properties come. Folded texts and positions are
    // not selected, as objects do not hold them.
    QStringList columns{QStringLiteral("id")};
    for (const auto& p : concrete->properties()) {
        if (p.kind == EntityDescription::PropertyKind::Attribute)
            columns << quoted(QStringLiteral("a_") + p.attribute->name);
        else if (p.kind == EntityDescription::PropertyKind::ToOne)
            columns << quoted(QStringLiteral("r_") + p.relationship->name);
    }
    return columns.join(QStringLiteral(", "));
}

namespace sqlite_store_detail {
bool isAsciiUtf8(const char* text, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}
} // namespace sqlite_store_detail

// Moves the current row of the statement straight into an object's slots, without a QVariant for
// the common types. The buffer has to be laid out for the same entity that selectColumns() was
// asked for.
void SqliteStore::Row::fill(char* buffer, StringPool* pool) const
{
    using Storage = EntityDescription::Storage;
    // Column 0 is the id. To-many properties have no column, so they are skipped before the
    // counter moves; otherwise each later property would read its neighbour's value.
    int column = 1;
    for (const auto& p : entity_->properties()) {
        if (p.kind == EntityDescription::PropertyKind::ToMany) continue;
        const int c = column++;
        // Asked before any value is read, because SQLite no longer vouches for the type once a
        // read has converted the value.
        const bool null = sqlite3_column_type(statement_, c) == SQLITE_NULL;
        switch (p.storage) {
        case Storage::String:
            if (null) {
                ObjectSlots::setValue(buffer, p, QVariant());
            } else {
                // The file holds UTF-8: ASCII (most names, dates and IDs) is
                // widened here, without the library's converted copy.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, c));
                const int bytes = sqlite3_column_bytes(statement_, c);
                if (isAsciiUtf8(text, bytes)) {
                    // Texts of up to 128 characters are widened on the stack; longer ones take a
                    // heap block. One byte of ASCII is one character, so the byte count is also
                    // the length.
                    QVarLengthArray<QChar, 128> wide(bytes);
                    for (int i = 0; i < bytes; ++i) wide[i] = QChar(char16_t(text[i]));
                    ObjectSlots::setString(buffer, p, wide.constData(), bytes, pool);
                } else {
                    ObjectSlots::setString(buffer, p, QString::fromUtf8(text, bytes), pool);
                }
            }
            break;
        case Storage::Int64:
        case Storage::Bool:
        case Storage::DateMs:
        case Storage::ToOneID:
            // SQLite gives 0 for a NULL integer, so the flag is what tells nil from a real 0. For
            // a to-one reference 0 means that there is no object.
            ObjectSlots::setScalar(buffer, p, null, sqlite3_column_int64(statement_, c));
            break;
        case Storage::Double:
            ObjectSlots::setDouble(buffer, p, null, sqlite3_column_double(statement_, c));
            break;
        default:
            ObjectSlots::setValue(buffer, p, attributeValue(*p.attribute, readColumn(statement_, c)));
            break;
        }
    }
}

// Reads the rows with the given IDs. They arrive in the database's order, not in that of the list.
// An ID without a row is passed over without an error, and one that occurs twice in a batch is
// reported once.
bool SqliteStore::loadRows(const EntityDescription* concrete, const QList<qint64>& ids, const RowHandler& handler, Error* error)
{
    waitForWrites();
    // Full batches share one cached statement per entity, and a remainder uses one for its own
    // size: 150 IDs are read as 64, 64 and 22. This keeps both the length of a query and the
    // number of cached texts bounded.
    const int batch = 64;
    for (int start = 0; start < ids.size(); start += batch) {
        const int n = qMin(batch, int(ids.size()) - start);
        QStringList marks;
        for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
        sqlite3_stmt* statement = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE id IN (%3)")
                                              .arg(selectColumns(concrete), quoted(concrete->tableName()), marks.join(QLatin1Char(','))),
                                          error);
        if (!statement) return false;
        StatementUse use(statement);
        for (int i = 0; i < n; ++i) sqlite3_bind_int64(statement, i + 1, ids[start + i]);
        int rc;
        // The row is a view of the statement and changes with each step, so a handler has to take
        // what it needs before it returns.
        const Row row(statement, concrete);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) handler(sqlite3_column_int64(statement, 0), row);
        if (rc != SQLITE_DONE) return fail(error, StoreFetchFailedError, QStringLiteral("Objects could not be read from the store."));
    }
    return true;
}

// The condition becomes part of the SQL text, and so of the key of the statement cache; its values
// come through the bindings, in the order of the question marks. The same waiting and the same
// rules for the handler apply as in loadRows().
bool SqliteStore::selectRows(const EntityDescription* concrete, const QString& where, const QVariantList& bindings,
                             const RowHandler& handler, Error* error)
{
    waitForWrites();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectColumns(concrete), quoted(concrete->tableName()));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sqlite3_stmt* statement = prepare(sql, error);
    if (!statement) return false;
    StatementUse use(statement);
    if (!bindAll(statement, bindings)) return fail(error, StoreFetchFailedError, QStringLiteral("A fetch could not be prepared."));
    const Row row(statement, concrete);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) handler(sqlite3_column_int64(statement, 0), row);
    // The handler may already have received some rows by now, so a caller that gets false has to
    // discard what it collected.
    if (rc != SQLITE_DONE) return fail(error, StoreFetchFailedError, QStringLiteral("Objects could not be read from the store."));
    return true;
}

// Adds to the list without clearing it, so the IDs of several entities can be gathered by calls in
// a row. No order is asked for unless the condition text brings one along.
bool SqliteStore::selectIDs(const EntityDescription* concrete, const QString& where, const QVariantList& bindings,
                            QList<qint64>* ids, Error* error)
{
    waitForWrites();
    QString sql = QStringLiteral("SELECT id FROM %1").arg(quoted(concrete->tableName()));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sqlite3_stmt* statement = prepare(sql, error);
    if (!statement) return false;
    StatementUse use(statement);
    if (!bindAll(statement, bindings)) return fail(error, StoreFetchFailedError, QStringLiteral("A fetch could not be prepared."));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) ids->append(sqlite3_column_int64(statement, 0));
    if (rc != SQLITE_DONE) return fail(error, StoreFetchFailedError, QStringLiteral("Objects could not be read from the store."));
    return true;
}

// Returns -1 on failure, which callers have to tell apart from 0, the count when no row matches.
qint64 SqliteStore::countRows(const EntityDescription* concrete, const QString& where, const QVariantList& bindings, Error* error)
{
    waitForWrites();
    QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoted(concrete->tableName()));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sqlite3_stmt* statement = prepare(sql, error);
    if (!statement) return -1;
    StatementUse use(statement);
    if (!bindAll(statement, bindings) || sqlite3_step(statement) != SQLITE_ROW) {
        fail(error, StoreFetchFailedError, QStringLiteral("Objects could not be counted."));
        return -1;
    }
    return sqlite3_column_int64(statement, 0);
}

bool SqliteStore::selectDistinct(const EntityDescription* concrete, const QString& attribute, const QString& where,
                                 const QVariantList& bindings, QVariantList* values, Error* error)
{
    waitForWrites();
    // The name is checked against the model before it goes into the SQL, since a column name
    // cannot be bound as a value.
    const EntityDescription::Property* p = concrete->property(attribute);
    if (!p || p->kind != EntityDescription::PropertyKind::Attribute)
        return fail(error, StoreFetchFailedError, QStringLiteral("%1 is not an attribute of %2.").arg(attribute, concrete->name()));
    // SQL treats all NULLs as one value here, so rows without a value add a single nil to the
    // result. Values count as different when their stored forms differ.
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(quoted(QStringLiteral("a_") + attribute), quoted(concrete->tableName()));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sqlite3_stmt* statement = prepare(sql, error);
    if (!statement) return false;
    StatementUse use(statement);
    if (!bindAll(statement, bindings)) return fail(error, StoreFetchFailedError, QStringLiteral("A fetch could not be prepared."));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) values->append(attributeValue(*p->attribute, readColumn(statement, 0)));
    if (rc != SQLITE_DONE) return fail(error, StoreFetchFailedError, QStringLiteral("Values could not be read from the store."));
    return true;
}

// An error while asking counts as "no such row". Abstract entities have no table of their own, so
// an ID of one has no row either.
bool SqliteStore::rowExists(qint64 id)
{
    waitForWrites();
    const EntityDescription* e = entityForID(id);
    if (!e || e->isAbstract()) return false;
    sqlite3_stmt* statement = prepare(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(quoted(e->tableName())), nullptr);
    if (!statement) return false;
    StatementUse use(statement);
    sqlite3_bind_int64(statement, 1, id);
    return sqlite3_step(statement) == SQLITE_ROW;
}

// An owner without members gives an empty list and still true; false means that the read failed,
// and then nothing is added to the list.
bool SqliteStore::toManyIDs(const EntityDescription::Property& property, qint64 owner, QList<qint64>* ids, Error* error)
{
    QHash<qint64, QList<qint64>> byOwner;
    if (!readToMany(property, &owner, &byOwner, error)) return false;
    ids->append(byOwner.value(owner));
    return true;
}

// Reads the relationship for all owners in one pass instead of one query each. An owner without
// members has no entry in the result.
bool SqliteStore::allToManyIDs(const EntityDescription::Property& property, QHash<qint64, QList<qint64>>* byOwner, Error* error)
{
    return readToMany(property, nullptr, byOwner, error);
}

bool SqliteStore::readToMany(const EntityDescription::Property& property, const qint64* owner,
                             QHash<qint64, QList<qint64>>* byOwner, Error* error)
{
    waitForWrites();
    // Expects the owner in column 0, the member in column 1 and, for ordered relationships, the
    // position in column 2. Without an owner the query has no parameter to bind, and `positions`
    // may be null as long as `ordered` is false.
    auto run = [&](const QString& sql, bool ordered, QHash<qint64, qint64>* positions) {
        sqlite3_stmt* statement = prepare(sql, error);
        if (!statement) return false;
        StatementUse use(statement);
        if (owner) sqlite3_bind_int64(statement, 1, *owner);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const qint64 member = sqlite3_column_int64(statement, 1);
            (*byOwner)[sqlite3_column_int64(statement, 0)].append(member);
            if (ordered) positions->insert(member, sqlite3_column_int64(statement, 2));
        }
        return rc == SQLITE_DONE || fail(error, StoreFetchFailedError, QStringLiteral("A relationship could not be read."));
    };
    if (property.ownsJoinTable || (property.inverse && property.inverse->toMany)) {
        // The join table's owner keeps the positions; the other side reads in ID order.
        const bool ownerSide = property.ownsJoinTable;
        // For the owning side the owner is in column a, so that Person.tags selects a and b
        // ordered by pos. The inverse Tag.people swaps the columns and orders by a, because pos is
        // the place in the owner's list and means nothing to the other side.
        const QString self = ownerSide ? QStringLiteral("a") : QStringLiteral("b");
        const QString other = ownerSide ? QStringLiteral("b") : QStringLiteral("a");
        const QString order = ownerSide ? QStringLiteral("pos") : QStringLiteral("a");
        const QString where = owner ? QStringLiteral(" WHERE %1 = ?").arg(self) : QString();
        return run(QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %1, %5").arg(self, other, quoted(joinTable(property)), where, order),
                   false, nullptr);
    }
    // A relationship with neither a join table nor an inverse has no place in the file where it
    // could be stored, so the result stays empty.
    if (!property.inverse) return true;
    // One-to-many: the members' rows point at their owner; ordered ones carry their position.
    const bool ordered = property.relationship->ordered;
    const QString fk = quoted(QStringLiteral("r_") + property.inverse->name);
    const QString orderColumn = ordered ? quoted(QStringLiteral("o_") + property.inverse->name) : QStringLiteral("0");
    const QString where = owner ? fk + QStringLiteral(" = ?") : fk + QStringLiteral(" IS NOT NULL");
    QHash<qint64, qint64> positions;
    // The members may be of several entities and so lie in several tables. Each query appends its
    // rows by ID, which leaves the list sorted within a table but not across tables.
    for (const EntityDescription* d : property.destination->selfAndSubentities()) {
        if (d->isAbstract()) continue;
        if (!run(QStringLiteral("SELECT %1, id, %2 FROM %3 WHERE %4 ORDER BY id").arg(fk, orderColumn, quoted(d->tableName()), where),
                 ordered, &positions))
            return false;
    }
    // Positions count across all tables, so the lists are sorted after the last query. A member
    // without a position reads as 0 and comes to the front; members with equal positions keep the
    // order in which they were read.
    if (ordered)
        for (auto& list : *byOwner)
            std::stable_sort(list.begin(), list.end(), [&](qint64 a, qint64 b) { return positions.value(a) < positions.value(b); });
    return true;
}

// ---------------------------------------------------------------- writing

bool SqliteStore::begin(Error* error)
{
    // With a writer, true means that the begin is queued, not that the transaction has started.
    if (writer_) return enqueue(QueuedWrite(QueuedWrite::Kind::Begin), error);
    return exec(QStringLiteral("BEGIN IMMEDIATE"), error);
}

// Turns the settings for a bulk load on, and with `on` false back to normal, building what was put
// off. It must not be called within a transaction, because SQLite changes neither the journal mode
// nor the sync setting there. A negative cache size counts KiB: 65536 is 64 MiB, and the usual
// 8192 is 8 MiB.
void SqliteStore::setBulkLoading(bool on, bool deferIndexes)
{
    waitForWrites();
    if (on) sqlite3_exec(db_, "PRAGMA cache_size=-65536;", nullptr, nullptr, nullptr);
    if (on && !exclusiveLoad_ && holdsNoRows()) {
        // A store that holds nothing yet and that no one else has open: its
        // pages go once, straight into the file, instead of into the log
        // and from there into the file. A rollback still works (from a
        // journal in memory); a crash during the load may damage the store,
        // which held nothing and which the caller discards.
        sqlite3_busy_timeout(db_, 0);
        // This only sets the mode. Leaving the log is the step that needs the file for this
        // connection alone, and with a busy timeout of 0 it gives up at once when another
        // connection is there.
        sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr);
        sqlite3_stmt* mode = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=MEMORY", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW)
            exclusiveLoad_ = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "memory") == 0;
        sqlite3_finalize(mode);
        // Another connection has it open: the log stays.
        if (!exclusiveLoad_) sqlite3_exec(db_, "PRAGMA locking_mode=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(db_, BusyTimeout);
    }
    // Commits do not wait for the disk. With the log, its copies into the
    // file do (they may run at any commit, and a copy that was not synced
    // would not be copied again at the end); without it, the end syncs.
    if (on) sqlite3_exec(db_, exclusiveLoad_ ? "PRAGMA synchronous=OFF;" : "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    // The empty list is part of the condition so that turning bulk loading on twice does not
    // collect a second time and lose what the first call put off.
    if (on && deferIndexes && deferredIndexes_.isEmpty()) {
        // Indexes of empty tables are built once at the end, from sorted
        // keys, instead of row by row. (Opening the store makes any that are
        // missing, should the end not come.)
        sqlite3_stmt* list = nullptr;
        // Runs parallel to deferredIndexes_: entry i of one belongs to entry i of the other until
        // the list is cut down to `keep`. Indexes that SQLite makes for its own constraints have
        // no SQL and are not listed.
        QList<QPair<QString, QString>> candidates; // index name, table
        if (sqlite3_prepare_v2(db_, "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1, &list, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(list) == SQLITE_ROW) {
                candidates.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))),
                                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)))});
                deferredIndexes_.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 2))));
            }
        }
        // The list is finished before anything is dropped, since dropping changes the very table
        // that this statement reads.
        sqlite3_finalize(list);
        QStringList keep;
        QHash<QString, bool> empty;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const QString& table = candidates.at(i).second;
            if (!empty.contains(table)) empty.insert(table, tableIsEmpty(table));
            const QByteArray drop = QStringLiteral("DROP INDEX %1").arg(quoted(candidates.at(i).first)).toUtf8();
            // Only an index that was really dropped is remembered. One on a table with rows stays
            // in place, as does one whose drop failed, and neither is created again at the end.
            if (empty.value(table) && sqlite3_exec(db_, drop.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) keep << deferredIndexes_.at(i);
        }
        deferredIndexes_ = keep;
        // The text indexes of empty tables likewise: their triggers go for
        // the load, and each index is built once at its end from the rows.
        for (const EntityDescription* e : model_->concreteEntities()) {
            const QList<const AttributeDescription*> indexed = textIndexedAttributes(e);
            if (indexed.isEmpty() || !tableIsEmpty(e->tableName())) continue;
            const QString prefix = textTriggerPrefix(e);
            for (const auto& [name, create] : triggersOn(e->tableName())) {
                if (!name.startsWith(prefix)) continue;
                const QByteArray drop = QStringLiteral("DROP TRIGGER %1").arg(quoted(name)).toUtf8();
                // The triggers come before the rebuild commands in the list, and the list is run
                // in order. At the end the rebuild therefore reads all loaded rows, and rows
                // written later go through the triggers.
                if (sqlite3_exec(db_, drop.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) deferredIndexes_ << create;
            }
            for (const AttributeDescription* attribute : indexed)
                deferredIndexes_ << QStringLiteral("INSERT INTO %1(%1) VALUES ('rebuild')").arg(quoted(textIndexTable(e, *attribute)));
        }
    } else if (!on) {
        // Each index reads its whole table: mapped, not copied page by page;
        // all in one transaction, still with the bulk load's large cache.
        if (!deferredIndexes_.isEmpty()) {
            // Without the log, the tables' pages start on their way to the
            // disk meanwhile, so that the sync at the end finds little left.
            if (exclusiveLoad_) startWritingBack();
            // Allows up to 4 GiB of the file to be mapped while the indexes are built; the mapping
            // is switched off again right after the commit.
            sqlite3_exec(db_, "PRAGMA mmap_size=4294967296; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
            // A statement that fails here is passed over. The table's rows are not affected, and
            // migrate() makes missing indexes and triggers when the store is next opened.
            for (const QString& create : std::as_const(deferredIndexes_)) sqlite3_exec(db_, create.toUtf8().constData(), nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "COMMIT; PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
        }
        deferredIndexes_.clear();
    }
    if (!on) {
        // What the load wrote without waiting for the disk reaches it now.
        sqlite3_exec(db_, "PRAGMA synchronous=FULL; PRAGMA cache_size=-8192;", nullptr, nullptr, nullptr);
        // Normal locking has to be set before the log is turned on: a connection that enters the
        // log mode under exclusive locking keeps its exclusive lock until it leaves that mode
        // again.
        if (exclusiveLoad_) {
            // Back to the log and to locks others share. Turning the log on
            // rewrites the file's header in a transaction that syncs the file.
            sqlite3_exec(db_, "PRAGMA locking_mode=NORMAL; PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
            exclusiveLoad_ = false;
        } else {
            // A checkpoint that syncs copies the rest of the log into the
            // file and syncs the file, before any later commit may reuse the log.
            sqlite3_exec(db_, "PRAGMA wal_checkpoint(PASSIVE);", nullptr, nullptr, nullptr);
        }
    }
}

void SqliteStore::startWritingBack() const
{
    // Only a request: it neither waits for the disk nor promises anything.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened is no error, since this is only a head start for a sync that
    // happens at the end anyway. In the call below, offset 0 and length 0 mean the whole file.
    if (fd < 0) return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// True only if the query ran and found no row. A table that cannot be read counts as not empty, so
// in doubt no index is dropped and the log is kept.
bool SqliteStore::tableIsEmpty(const QString& table) const
{
    sqlite3_stmt* probe = nullptr;
    const QByteArray sql = QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoted(table)).toUtf8();
    const bool empty = sqlite3_prepare_v2(db_, sql.constData(), -1, &probe, nullptr) == SQLITE_OK && sqlite3_step(probe) == SQLITE_DONE;
    sqlite3_finalize(probe);
    return empty;
}

bool SqliteStore::holdsNoRows() const
{
    for (const EntityDescription* e : model_->entities())
        if (!e->tableName().isEmpty() && !tableIsEmpty(e->tableName())) return false;
    return true;
}

// With a writer the sequence counts as saved as soon as the commit is queued; if the commit fails
// later, that shows in the next writing call or in finishQueuedWrites().
bool SqliteStore::commit(Error* error)
{
    if (writer_) {
        if (!enqueue(QueuedWrite(QueuedWrite::Kind::Commit), error)) return false;
        savedSequence_ = nextSequence_;
        return true;
    }
    if (!exec(QStringLiteral("COMMIT"), error)) {
        // A commit that fails, for example because the database is busy, can leave the transaction
        // open. Without the rollback the next begin would fail.
        rollbackTransaction();
        return false;
    }
    savedSequence_ = nextSequence_;
    return true;
}

// After a failure in the background the rollback is not queued any more, and none is needed: the
// writer rolled the transaction back itself.
void SqliteStore::rollbackTransaction()
{
    if (writer_) {
        enqueue(QueuedWrite(QueuedWrite::Kind::Rollback), nullptr);
        return;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace sqlite_store_detail {
// The order is a contract with bindRow() and EncodedRows::append(), which write values by
// position. A searchable name and an ordered reference team give a_name, f_name, r_team, o_team.
// Updates leave the o_ columns out; with them, each save of a member would erase its place in the
// owner's list.
QStringList rowColumns(const EntityDescription* e, bool withOrder)
{
    QStringList columns;
    for (const auto& p : e->properties()) {
        if (p.kind == EntityDescription::PropertyKind::Attribute) {
            columns << quoted(QStringLiteral("a_") + p.attribute->name);
            if (p.attribute->searchable) columns << quoted(QStringLiteral("f_") + p.attribute->name);
        } else if (p.kind == EntityDescription::PropertyKind::ToOne) {
            columns << quoted(QStringLiteral("r_") + p.relationship->name);
            if (p.storesInverseOrder && withOrder) columns << quoted(QStringLiteral("o_") + p.relationship->name);
        }
    }
    return columns;
}

// Binds an object's row in the order of rowColumns(); returns the next index.
int bindRow(sqlite3_stmt* statement, const EntityDescription* e, const char* buffer, int index, bool withOrder, bool* ok)
{
    for (const auto& p : e->properties()) {
        if (p.kind == EntityDescription::PropertyKind::Attribute) {
            if (ObjectSlots::isNil(buffer, p)) {
                // Most attributes of most rows: nothing to convert.
                sqlite3_bind_null(statement, index++);
                // The folded column has a parameter of its own, which has to be passed over
                // together with the attribute's, or all later values would move up by one.
                if (p.attribute->searchable) sqlite3_bind_null(statement, index++);
                continue;
            }
            const QVariant value = ObjectSlots::value(buffer, p);
            if (p.attribute->type == AttributeType::String) {
                // The common case without conversions.
                if (value.isValid() && !value.isNull()) {
                    const QString s = value.toString();
                    *ok &= bindText(statement, index++, s);
                    // The folded copy is written together with the text, so that searches on the
                    // f_ column find what the a_ column holds.
                    if (p.attribute->searchable) *ok &= bindText(statement, index++, foldString(s, FoldAll));
                } else {
                    sqlite3_bind_null(statement, index++);
                    if (p.attribute->searchable) sqlite3_bind_null(statement, index++);
                }
                continue;
            }
            *ok &= bindValue(statement, index++, SqliteStore::columnValue(*p.attribute, value));
        } else if (p.kind == EntityDescription::PropertyKind::ToOne) {
            const qint64 id = ObjectSlots::toOneID(buffer, p);
            // An ID of 0 stands for no object and is stored as NULL. The one-to-many queries
            // select rows by IS NOT NULL, so a stored 0 would show up there as an owner.
            if (id)
                sqlite3_bind_int64(statement, index++, id);
            else
                sqlite3_bind_null(statement, index++);
            if (p.storesInverseOrder && withOrder) sqlite3_bind_null(statement, index++); // written by the owner's list
        }
    }
    return index;
}
} // namespace sqlite_store_detail

bool SqliteStore::insertRow(const ManagedObject* object, Error* error)
{
    if (writer_) {
        QueuedWrite write(QueuedWrite::Kind::Insert);
        write.entity = object->entity();
        write.id = object->objectID();
        write.row = copyRow(write.entity, object->slots_);
        return enqueue(std::move(write), error);
    }
    // Without a writer the object's own slots are bound directly, and no copy is made.
    return insertRowNow(object->entity(), object->objectID(), object->slots_, error);
}

// ---- encoded rows ----------------------------------------------------------------

namespace sqlite_store_detail {

// One column of an encoded row: a kind byte, then the value (native-endian,
// unaligned); texts and blobs with a 32-bit length.
enum EncodedKind : char { EncodedNull = 'n', EncodedInteger = 'i', EncodedReal = 'd', EncodedText = 't', EncodedBlob = 'b' };

// Takes 9 bytes, the kind and the 8 bytes of the value. The machine's own byte order will do,
// because the bytes stay in memory between append() and insertEncodedRowsNow() and are never
// written to the file in this form.
void encodeInteger(std::string& out, qint64 value)
{
    out.push_back(EncodedInteger);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The length is stored in 32 bits and later handed to SQLite as an int, so a single value has to
// stay below 2 GiB. "abc" takes 8 bytes: the kind, 4 for the length and 3 for the text.
void encodeBytes(std::string& out, EncodedKind kind, const char* data, size_t size)
{
    const quint32 length = quint32(size);
    out.push_back(kind);
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out.append(data, size);
}

// UTF-8 as QString::toUtf8 gives it; plain ASCII (most names and places)
// without a temporary, folded on the way when asked (ASCII folds by case
// only). The loops have no early exits, so that the compiler can do them
// many characters at a time.
void encodeText(std::string& out, const QString& text, bool fold)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    char16_t all = 0;
    // Combining all characters with OR leaves a value of 0x80 or more exactly when at least one of
    // them is not ASCII, so one comparison after the loop is enough.
    for (qsizetype i = 0; i < n; ++i) all |= p[i];
    if (all >= 0x80) {
        const QByteArray utf8 = (fold ? foldString(text, FoldAll) : text).toUtf8();
        encodeBytes(out, EncodedText, utf8.constData(), size_t(utf8.size()));
        return;
    }
    const quint32 length = quint32(n);
    out.push_back(EncodedText);
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    const size_t at = out.size();
    out.resize(at + size_t(n));
    // Taken after the resize, which may have moved the buffer.
    char* o = out.data() + at;
    if (fold) {
        for (qsizetype j = 0; j < n; ++j) {
            const char16_t c = p[j];
            // The cast makes the subtraction wrap, so one comparison covers both ends of the
            // range. G is 71: 71 - 65 = 6 is below 26, and adding 32 gives 103, g. The digit 0 is
            // 48 and wraps to 65519, so it stays. The result has to equal foldString() with
            // FoldAll, which bindRow() uses for the same column.
            o[j] = char(c + (char16_t(c - u'A') < 26 ? 32 : 0));
        }
    } else {
        for (qsizetype j = 0; j < n; ++j) o[j] = char(p[j]);
    }
}

// A converted column value, as bindValue binds it.
void encodeVariant(std::string& out, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        out.push_back(EncodedNull);
        return;
    }
    switch (columnKindOf(value)) {
    case ColumnKind::Integer: encodeInteger(out, value.toLongLong()); return;
    case ColumnKind::Real: {
        const double d = value.toDouble();
        out.push_back(EncodedReal);
        out.append(reinterpret_cast<const char*>(&d), sizeof d);
        return;
    }
    case ColumnKind::Blob: {
        const QByteArray b = value.toByteArray();
        encodeBytes(out, EncodedBlob, b.constData(), size_t(b.size()));
        return;
    }
    case ColumnKind::Date: encodeInteger(out, value.toDateTime().toMSecsSinceEpoch()); return;
    case ColumnKind::Text: encodeText(out, value.toString(), false); return;
    }
}

template <class T>
T readEncoded(const char*& p)
{
    T value;
    // Values follow one another without padding and so may start at any address; memcpy reads them
    // where a cast pointer would need alignment. T has to be the type that was written, because
    // nothing in the bytes would reveal a mismatch.
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

} // namespace sqlite_store_detail

// Encodes an object's row right away, so that the object may change or go afterwards. `positioned`
// names the one to-one property whose place in the owner's list is already known; its position is
// then stored with the row and needs no later update.
void SqliteStore::EncodedRows::append(const EntityDescription* e, qint64 id, const char* buffer, const EntityDescription::Property* positioned,
                                      qint64 position)
{
    using Storage = EntityDescription::Storage;
    // Batches are a few hundred rows: room for them at once, not doubling after every few.
    if (bytes_.capacity() < 64 * 1024) bytes_.reserve(64 * 1024);
    // The start of the row is kept as an offset and not as a pointer, because the buffer may move
    // as it grows.
    rows_.push_back({e, id, bytes_.size()});
    std::string& out = bytes_;
    // The columns of rowColumns(e, true), in its order.
    for (const auto& p : e->properties()) {
        if (p.kind == EntityDescription::PropertyKind::ToOne) {
            const qint64 destination = ObjectSlots::toOneID(buffer, p);
            if (destination) encodeInteger(out, destination);
            else out.push_back(EncodedNull);
            if (p.storesInverseOrder) {
                // Compared by address, so the caller has to pass the property from this entity's
                // own list; a copy of it would not match, and the position would be stored as
                // NULL.
                if (&p == positioned) encodeInteger(out, position);
                else out.push_back(EncodedNull); // written by the owner's list
            }
            continue;
        }
        if (p.kind != EntityDescription::PropertyKind::Attribute) continue;
        const bool searchable = p.attribute->searchable;
        if (ObjectSlots::isNil(buffer, p)) {
            out.push_back(EncodedNull);
            if (searchable) out.push_back(EncodedNull);
            continue;
        }
        switch (p.storage) {
        case Storage::String: {
            const QString text = ObjectSlots::string(buffer, p);
            encodeText(out, text, false);
            if (searchable) encodeText(out, text, true);
            // Leaves the switch and goes to the next property, past the line below that writes
            // NULL for a missing folded value. A text has just written its own.
            continue;
        }
        case Storage::Int64:
        case Storage::DateMs:
        case Storage::Bool: encodeInteger(out, ObjectSlots::scalar(buffer, p)); break;
        default: encodeVariant(out, SqliteStore::columnValue(*p.attribute, ObjectSlots::value(buffer, p))); break;
        }
        if (searchable) out.push_back(EncodedNull); // only texts are folded
    }
}

void SqliteStore::EncodedRows::clear()
{
    rows_.clear();
    bytes_.clear();
}

// Leaves the batch empty in every case, on failure as well, so that the caller can fill it again.
// A queued batch counts against the bound of the queue with the number of its rows.
bool SqliteStore::insertEncodedRows(EncodedRows&& rows, Error* error)
{
    if (rows.empty()) return true;
    if (writer_) {
        QueuedWrite write(QueuedWrite::Kind::InsertRows);
        write.rows = std::move(rows);
        rows.clear();
        return enqueue(std::move(write), error);
    }
    const bool ok = insertEncodedRowsNow(rows, error);
    rows.clear();
    return ok;
}

bool SqliteStore::insertEncodedRowsNow(const EncodedRows& rows, Error* error)
{
    // Rows of a few entities take turns: their statements are kept at hand,
    // and their bindings (which point into the batch) cleared once at the end.
    std::vector<std::pair<const EntityDescription*, sqlite3_stmt*>> used;
    auto clearUsed = [&] {
        // The texts and blobs were bound without a copy and point into the batch. The statements
        // live on in the cache, so the pointers have to be gone before the batch is.
        for (const auto& [e, s] : used) sqlite3_clear_bindings(s);
    };
    const EntityDescription* entity = nullptr;
    sqlite3_stmt* statement = nullptr;
    for (const EncodedRows::Row& row : rows.rows_) {
        // Rows of one entity usually follow each other, and then nothing is looked up. After a
        // change of entity the short list of those already used is searched.
        if (row.entity != entity) {
            entity = row.entity;
            const auto known = std::find_if(used.begin(), used.end(), [&](const auto& u) { return u.first == entity; });
            if (known != used.end()) {
                statement = known->second;
            } else {
                if (!(statement = insertStatement(entity, error))) {
                    clearUsed();
                    return false;
                }
                used.emplace_back(entity, statement);
            }
        }
        sqlite3_bind_int64(statement, 1, row.id);
        const char* p = rows.bytes_.data() + row.offset;
        // One parameter is the id, the others are the columns. Nothing marks the end of a row, so
        // append() must have written exactly one encoded value for each parameter from the second
        // on; one too few would make the loop read into the next row.
        const int columns = sqlite3_bind_parameter_count(statement);
        // The bytes live until the batch is done: bound without a copy.
        for (int index = 2; index <= columns; ++index) {
            switch (*p++) {
            case EncodedNull: sqlite3_bind_null(statement, index); break;
            case EncodedInteger: sqlite3_bind_int64(statement, index, readEncoded<qint64>(p)); break;
            case EncodedReal: sqlite3_bind_double(statement, index, readEncoded<double>(p)); break;
            case EncodedText: {
                const quint32 length = readEncoded<quint32>(p);
                sqlite3_bind_text(statement, index, p, int(length), SQLITE_STATIC);
                p += length;
                break;
            }
            case EncodedBlob: {
                const quint32 length = readEncoded<quint32>(p);
                sqlite3_bind_blob(statement, index, p, int(length), SQLITE_STATIC);
                p += length;
                break;
            }
            }
        }
        const int result = sqlite3_step(statement);
        // Comes before the result is looked at, because SQLite refuses to bind values to a
        // statement that has been stepped and not reset.
        sqlite3_reset(statement);
        if (result != SQLITE_DONE) {
            clearUsed();
            return fail(error, StoreSaveFailedError, QStringLiteral("An object could not be saved."));
        }
    }
    clearUsed();
    return true;
}

// Looks the statement up by entity first, which saves putting the SQL text together for each row.
// The pointer also stands in the store's statement cache, which is the one that finalizes it.
sqlite3_stmt* SqliteStore::insertStatement(const EntityDescription* e, Error* error)
{
    sqlite3_stmt* statement = insertStatements_.value(e);
    if (statement) return statement;
    const QStringList columns = rowColumns(e, true);
    QStringList marks;
    // The loop runs once more than there are columns, for the id: three columns need four question
    // marks.
    for (int i = 0; i <= columns.size(); ++i) marks << QStringLiteral("?");
    statement = prepare(QStringLiteral("INSERT INTO %1 (id%2%3) VALUES (%4)")
                            .arg(quoted(e->tableName()), columns.isEmpty() ? QString() : QStringLiteral(", "),
                                 columns.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))),
                        error);
    if (statement) insertStatements_.insert(e, statement);
    return statement;
}

bool SqliteStore::insertRowNow(const EntityDescription* e, qint64 id, const char* row, Error* error)
{
    sqlite3_stmt* statement = insertStatement(e, error);
    if (!statement) return false;
    StatementUse use(statement);
    sqlite3_bind_int64(statement, 1, id);
    bool ok = true;
    // The id has parameter 1, so the columns start at 2. The positions take part in an insert, as
    // NULL, because the statement lists them.
    bindRow(statement, e, row, 2, true, &ok);
    if (!ok || sqlite3_step(statement) != SQLITE_DONE)
        return fail(error, StoreSaveFailedError, QStringLiteral("An object could not be saved."));
    return true;
}

bool SqliteStore::updateRow(const ManagedObject* object, Error* error)
{
    if (writer_) {
        QueuedWrite write(QueuedWrite::Kind::Update);
        write.entity = object->entity();
        write.id = object->objectID();
        write.row = copyRow(write.entity, object->slots_);
        return enqueue(std::move(write), error);
    }
    return updateRowNow(object->entity(), object->objectID(), object->slots_, error);
}

// Writes all columns of the row except the positions, whichever of them changed. A row that does
// not exist is no error: the statement then changes nothing and succeeds.
bool SqliteStore::updateRowNow(const EntityDescription* e, qint64 id, const char* row, Error* error)
{
    sqlite3_stmt* statement = updateStatements_.value(e);
    if (!statement) {
        QStringList assignments;
        for (const QString& c : rowColumns(e, false)) assignments << c + QStringLiteral(" = ?");
        // An entity without any columns has nothing to update, and an UPDATE without assignments
        // would not be valid SQL.
        if (assignments.isEmpty()) return true;
        statement = prepare(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(quoted(e->tableName()), assignments.join(QStringLiteral(", "))),
                            error);
        if (!statement) return false;
        updateStatements_.insert(e, statement);
    }
    StatementUse use(statement);
    bool ok = true;
    // bindRow() returns the first free parameter, which is the one in the WHERE clause: three
    // columns take 1 to 3, and the id becomes 4.
    const int last = bindRow(statement, e, row, 1, false, &ok);
    sqlite3_bind_int64(statement, last, id);
    if (!ok || sqlite3_step(statement) != SQLITE_DONE)
        return fail(error, StoreSaveFailedError, QStringLiteral("An object could not be saved."));
    return true;
}

bool SqliteStore::deleteRow(qint64 id, Error* error)
{
    if (writer_) {
        QueuedWrite write(QueuedWrite::Kind::Delete);
        write.id = id;
        return enqueue(std::move(write), error);
    }
    return deleteRowNow(id, error);
}

// The ID alone is enough, as it contains the entity's code. An ID that leads to no table counts as
// deleted already. References to the object in the r_ columns of other rows are not touched here.
bool SqliteStore::deleteRowNow(qint64 id, Error* error)
{
    const EntityDescription* e = entityForID(id);
    if (!e || e->isAbstract()) return true;
    sqlite3_stmt* statement = prepare(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoted(e->tableName())), error);
    if (!statement) return false;
    StatementUse use(statement);
    sqlite3_bind_int64(statement, 1, id);
    if (sqlite3_step(statement) != SQLITE_DONE) return fail(error, StoreSaveFailedError, QStringLiteral("An object could not be deleted."));
    // Join rows on either side go with it.
    QSet<QString> tables;
    // The entity may be the owner in one join table and the member in another, so the tables of
    // both kinds are collected, each once.
    for (const auto& p : e->properties())
        if (p.kind == EntityDescription::PropertyKind::ToMany && (p.ownsJoinTable || (p.inverse && p.inverse->toMany)))
            tables.insert(joinTable(p));
    for (const QString& table : std::as_const(tables)) {
        // The object may stand on either side, and in a relationship between objects of the same
        // entity on both. Asking for either column hits no foreign rows, because IDs of different
        // entities differ in their code.
        sqlite3_stmt* s = prepare(QStringLiteral("DELETE FROM %1 WHERE a = ? OR b = ?").arg(quoted(table)), error);
        if (!s) return false;
        StatementUse u(s);
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int64(s, 2, id);
        if (sqlite3_step(s) != SQLITE_DONE) return fail(error, StoreSaveFailedError, QStringLiteral("An object could not be deleted."));
    }
    return true;
}

// Removes all objects whose sequence number is firstSequence or higher, whatever their entity,
// along with the references and join rows that lead to them. With 100 given, the object numbered
// 99 stays and 100 goes. All of it happens in one transaction. Background writing ends here, so
// the statements run directly.
bool SqliteStore::deleteRowsFromSequence(qint64 firstSequence, Error* error)
{
    // What a failed background write left open was rolled back already.
    endBackgroundWriting(nullptr);
    // Has the lowest SequenceBits bits set and cuts the entity code off an ID, leaving the
    // sequence number. With 4 bits, for instance, it would be 16 - 1 = 15.
    const qint64 mask = (qint64(1) << SequenceBits) - 1;
    QStringList statements;
    QSet<QString> joinTables;
    for (const EntityDescription* e : model_->entities()) {
        for (const auto& p : e->properties())
            if (p.kind == EntityDescription::PropertyKind::ToMany && (p.ownsJoinTable || (p.inverse && p.inverse->toMany)))
                joinTables.insert(joinTable(p));
        // Join tables are collected before this line because an abstract entity can have
        // relationships of its own, though it has no table of rows.
        if (e->isAbstract()) continue;
        const QString table = quoted(e->tableName());
        statements << QStringLiteral("DELETE FROM %1 WHERE (id & %2) >= %3").arg(table).arg(mask).arg(firstSequence);
        for (const auto& p : e->properties()) {
            if (p.kind != EntityDescription::PropertyKind::ToOne) continue;
            const QString column = quoted(QStringLiteral("r_") + p.relationship->name);
            // Rows that stay may point to rows that go. Their reference becomes NULL, which reads
            // as no object.
            statements << QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 IS NOT NULL AND (%2 & %3) >= %4").arg(table, column).arg(mask).arg(firstSequence);
        }
    }
    for (const QString& table : std::as_const(joinTables))
        statements << QStringLiteral("DELETE FROM %1 WHERE (a & %2) >= %3 OR (b & %2) >= %3").arg(quoted(table)).arg(mask).arg(firstSequence);
    if (!begin(error)) return false;
    for (const QString& sql : std::as_const(statements)) {
        if (!exec(sql, error)) {
            rollbackTransaction();
            return false;
        }
    }
    return commit(error);
}

bool SqliteStore::rewriteJoinRows(const EntityDescription::Property& property, qint64 owner, const QList<qint64>& destinations, Error* error)
{
    if (writer_) {
        QueuedWrite write(QueuedWrite::Kind::JoinRows);
        // The queue keeps the address, so the property has to be one that lives as long as the
        // model does, not a temporary copy.
        write.property = &property;
        write.id = owner;
        write.ids = destinations;
        return enqueue(std::move(write), error);
    }
    return rewriteJoinRowsNow(property, owner, destinations, error);
}

// Replaces the whole list of one owner: its rows are deleted and then written anew, numbered from
// 0. An empty list leaves no rows. The property has to be the owning side, since the owner goes
// into column a. The caller keeps a transaction open, or a failure in between would leave the list
// incomplete.
bool SqliteStore::rewriteJoinRowsNow(const EntityDescription::Property& property, qint64 owner, const QList<qint64>& destinations,
                                     Error* error)
{
    const QString table = quoted(joinTable(property));
    sqlite3_stmt* remove = prepare(QStringLiteral("DELETE FROM %1 WHERE a = ?").arg(table), error);
    if (!remove) return false;
    {
        // The inner block ends this use, and so resets the statement, before the inserts into the
        // same table begin.
        StatementUse use(remove);
        sqlite3_bind_int64(remove, 1, owner);
        if (sqlite3_step(remove) != SQLITE_DONE) return fail(error, StoreSaveFailedError, QStringLiteral("A relationship could not be saved."));
    }
    sqlite3_stmt* insert = prepare(QStringLiteral("INSERT INTO %1 (a, b, pos) VALUES (?, ?, ?)").arg(table), error);
    if (!insert) return false;
    for (int i = 0; i < destinations.size(); ++i) {
        StatementUse use(insert);
        sqlite3_bind_int64(insert, 1, owner);
        sqlite3_bind_int64(insert, 2, destinations[i]);
        sqlite3_bind_int64(insert, 3, i);
        if (sqlite3_step(insert) != SQLITE_DONE) return fail(error, StoreSaveFailedError, QStringLiteral("A relationship could not be saved."));
    }
    return true;
}

bool SqliteStore::rewriteOrder(const EntityDescription::Property& orderedProperty, const QList<qint64>& members, Error* error)
{
    if (writer_) {
        QueuedWrite write(QueuedWrite::Kind::Order);
        write.property = &orderedProperty;
        write.ids = members;
        return enqueue(std::move(write), error);
    }
    return rewriteOrderNow(orderedProperty, members, error);
}

// Stores each member's index in the list in the member's own row, as one-to-many relationships
// have no join table. Rows that are not in the list keep the position they have.
bool SqliteStore::rewriteOrderNow(const EntityDescription::Property& orderedProperty, const QList<qint64>& members, Error* error)
{
    if (!orderedProperty.inverse) return true;
    const QString column = quoted(QStringLiteral("o_") + orderedProperty.inverse->name);
    // Members are mostly of one entity: its statement is looked up once.
    const EntityDescription* entity = nullptr;
    sqlite3_stmt* statement = nullptr;
    for (int i = 0; i < members.size(); ++i) {
        const EntityDescription* e = entityForID(members[i]);
        // A member whose entity has no table is passed over, but the index still counts it. The
        // gap does no harm, as positions are only compared with each other.
        if (!e || e->isAbstract()) continue;
        if (e != entity) {
            entity = e;
            statement = prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(quoted(e->tableName()), column), error);
        }
        if (!statement) return false;
        StatementUse use(statement);
        // Position 0 is the first member; readToMany() sorts by this number.
        sqlite3_bind_int64(statement, 1, i);
        sqlite3_bind_int64(statement, 2, members[i]);
        if (sqlite3_step(statement) != SQLITE_DONE) return fail(error, StoreSaveFailedError, QStringLiteral("An order could not be saved."));
    }
    return true;
}

// Adds to the given map and removes nothing from it, and a read that breaks off may have filled it
// in part. Callers that need an exact picture pass an empty map and look at the result.
bool SqliteStore::readMetadata(QVariantMap* metadata) const
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM orvanta_metadata", -1, &statement, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const QString key = sqlite_store_detail::readColumn(statement, 0).toString();
        metadata->insert(key, PropertyList::decodeDocument(sqlite_store_detail::readColumn(statement, 1).toByteArray()));
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

bool SqliteStore::reloadMetadata(Error* error)
{
    waitForWrites();
    // Read into a fresh map, so that keys deleted by another connection disappear and a failed
    // read leaves the metadata in memory as it was.
    QVariantMap metadata;
    if (!readMetadata(&metadata)) return fail(error, StoreDamagedError, QStringLiteral("The store %1 is damaged.").arg(path_));
    metadata_ = metadata;
    const qint64 persisted = metadata_.value(SequenceKey).toLongLong();
    // The sequence does not go back, because IDs may have been handed out since the last save.
    // With 120 in memory and 100 on file it stays 120; with 150 on file it becomes 150.
    nextSequence_ = qMax(nextSequence_, persisted);
    savedSequence_ = qMax(savedSequence_, persisted);
    return true;
}

// Writes the given values and the store's own three entries. Keys that are not given keep their
// values, on file and in memory, so this cannot remove an entry. It belongs inside a transaction:
// the write lock keeps other connections from moving the sequence between the read and the write.
bool SqliteStore::writeMetadata(const QVariantMap& values, Error* error)
{
    // Another connection may have taken IDs since this one read the file:
    // the sequence written never goes below what the file holds. (Writing
    // in the background is for a store no other connection writes to.)
    QVariantMap onFile;
    // With a writer the file is not read here, also because its thread may be using the connection
    // at this moment.
    if (!writer_ && readMetadata(&onFile)) nextSequence_ = qMax(nextSequence_, onFile.value(SequenceKey).toLongLong());
    QVariantMap all = values;
    all.insert(SequenceKey, nextSequence_);
    all.insert(IdentifierKey, identifier_);
    all.insert(ModelVersionKey, qint64(storedModelVersion_));
    if (writer_) {
        QueuedWrite write(QueuedWrite::Kind::Metadata);
        write.metadata = all;
        if (!enqueue(std::move(write), error)) return false;
    } else if (!writeMetadataRows(all, error)) {
        return false;
    }
    // Reached once the rows are written or queued. The copy in memory therefore runs ahead of the
    // file while a write is still waiting.
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) metadata_.insert(it.key(), it.value());
    return true;
}

// The key is the table's primary key, so an existing entry is replaced and not doubled. Each value
// is encoded as a document of its own, which is what readMetadata() decodes.
bool SqliteStore::writeMetadataRows(const QVariantMap& all, Error* error)
{
    sqlite3_stmt* statement = prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)").arg(MetadataTable), error);
    if (!statement) return false;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        StatementUse use(statement);
        const QByteArray encoded = PropertyList::encodeDocument(it.value());
        bindAll(statement, {it.key(), encoded});
        if (sqlite3_step(statement) != SQLITE_DONE) return fail(error, StoreSaveFailedError, QStringLiteral("The store's metadata could not be saved."));
    }
    return true;
}

// ---------------------------------------------------------------- predicates

namespace sqlite_store_detail {
// Tells the predicate translation which column or subquery stands for a property of one concrete
// entity. An empty answer means that the property cannot be expressed in SQL here. The store and
// the entity are borrowed, so a resolver must not outlive them.
class EntityResolver : public SqlColumnResolver {
public:
    EntityResolver(const SqliteStore* store, const EntityDescription* e) : store_(store), entity_(e) {}
    std::optional<SqlColumn> columnForKeyPath(const QString& keyPath) const override
    {
        const EntityDescription::Property* p = entity_->property(keyPath);
        if (!p) return std::nullopt;
        SqlColumn column;
        if (p->kind == EntityDescription::PropertyKind::Attribute) {
            column.expression = quoted(QStringLiteral("a_") + p->attribute->name);
            // Set for searchable attributes only; for the others the folded expression stays
            // empty, as their table has no f_ column.
            if (p->attribute->searchable) column.foldedExpression = quoted(QStringLiteral("f_") + p->attribute->name);
            if (p->attribute->textIndexed) column.textIndex = quoted(SqliteStore::textIndexTable(entity_, *p->attribute));
            switch (p->attribute->type) {
            case AttributeType::String: column.kind = SqlColumn::Text; break;
            case AttributeType::Integer: column.kind = SqlColumn::Integer; break;
            case AttributeType::Double: column.kind = SqlColumn::Real; break;
            case AttributeType::Boolean: column.kind = SqlColumn::Boolean; break;
            case AttributeType::Date: column.kind = SqlColumn::Date; break;
            default: return std::nullopt; // binary and transformable values are compared in memory
            }
            return column;
        }
        if (p->kind == EntityDescription::PropertyKind::ToOne) {
            column.expression = quoted(QStringLiteral("r_") + p->relationship->name);
            // Compared by object ID. objectIDForValue() supplies the matching number for a managed
            // object in the predicate.
            column.kind = SqlColumn::ObjectID;
            return column;
        }
        return std::nullopt;
    }
    std::optional<qint64> objectIDForValue(const QVariant& value) const override
    {
        if (auto* m = objectFromVariant<ManagedObject>(value)) return m->objectID();
        return std::nullopt;
    }
    // Gives one entry for each concrete entity that the relationship can lead to, since each has
    // its own table. Each entry brings a resolver for that table, so that a condition on the
    // related objects finds their columns.
    QList<SqlRelatedRows> relatedRowsForToMany(const QString& relationship) const override
    {
        const EntityDescription::Property* p = entity_->property(relationship);
        if (!p || p->kind != EntityDescription::PropertyKind::ToMany || !p->destination) return {};
        QList<SqlRelatedRows> rows;
        // The same test as in readToMany(); the two have to agree, or a predicate would look for
        // members in another place than the relationship itself.
        const bool joined = p->ownsJoinTable || (p->inverse && p->inverse->toMany);
        if (!joined && !p->inverse) return {};
        for (const EntityDescription* d : p->destination->selfAndSubentities()) {
            if (d->isAbstract()) continue;
            const QString table = quoted(d->tableName());
            SqlRelatedRows related;
            related.destination = std::make_shared<EntityResolver>(store_, d);
            if (joined) {
                // The join table's owner side is column a, the other side b.
                const QString self = p->ownsJoinTable ? QStringLiteral("a") : QStringLiteral("b");
                const QString other = p->ownsJoinTable ? QStringLiteral("b") : QStringLiteral("a");
                // The text ends in WHERE, so a condition on the related table has to be added to
                // make it a query. For Person.tags and a table Tag it reads: select j.a from
                // j_Person_tags j, joined with Tag on its id = j.b.
                related.selectOwnerIDs = QStringLiteral("SELECT j.%1 FROM %2 j JOIN %3 ON %3.id = j.%4 WHERE ")
                                             .arg(self, quoted(store_->joinTable(*p)), table, other);
            } else {
                // One-to-many: the related rows point at their owner.
                const QString fk = quoted(QStringLiteral("r_") + p->inverse->name);
                // NULL owners are left out because of how SQL treats them in a list: with a NULL
                // among the IDs, a NOT IN test would not come out true for any row.
                related.selectOwnerIDs = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL AND ").arg(fk, table);
            }
            rows << related;
        }
        return rows;
    }

private:
    const SqliteStore* store_;
    const EntityDescription* entity_;
};
} // namespace sqlite_store_detail

// The result holds plain pointers to this store and the entity and has to be gone before either of
// them is.
std::unique_ptr<SqlColumnResolver> SqliteStore::resolverForEntity(const EntityDescription* concrete) const
{
    return std::make_unique<EntityResolver>(this, concrete);
}

} // namespace Platform
