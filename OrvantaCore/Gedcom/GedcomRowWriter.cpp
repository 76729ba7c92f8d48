#include "OrvantaCore/Gedcom/GedcomRowWriter.h"

#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Store/ObjectSlots.h"
#include "Platform/Store/SqliteStore.h"

#include <QDateTime>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace GedcomRowWriterDetail {

using Platform::AttributeType;

// The stored form of a value, as a managed object keeps it: nil stays nil,
// everything else takes the attribute's type.
QVariant storedValue(const Platform::AttributeDescription& attribute, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QVariant();
    switch (attribute.type) {
    case AttributeType::String: return value.metaType().id() == QMetaType::QString ? value : QVariant(value.toString());
    case AttributeType::Integer: return QVariant(value.toLongLong());
    case AttributeType::Double: return QVariant(value.toDouble());
    case AttributeType::Boolean: return QVariant(value.toBool());
    case AttributeType::Date: {
        const QDateTime d = value.toDateTime();
        return d.isValid() ? QVariant(d.toUTC()) : QVariant();
    }
    case AttributeType::Binary: return QVariant(value.toByteArray());
    case AttributeType::Transformable: return value;
    }
    return value;
}

// A text slot as it is, without conversions; a null text is a value too
// (the empty one), as for objects.
void setText(char* buffer, const Platform::EntityDescription::Property& p, const QString& text)
{
    Platform::ObjectSlots::setString(buffer, p, text);
}

} // namespace GedcomRowWriterDetail

using Platform::EntityDescription;

struct GedcomRowWriter::Encoder {
    // A few dozen batches ahead of the store's writer at most: the filling
    // thread waits rather than let finished rows pile up in memory.
    static constexpr size_t MaximumQueued = 32;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable room;
    std::deque<std::vector<Finished>> queue;
    bool busy = false;
    bool stop = false;
    bool failed = false;
    Platform::Error error;   // the first failure
};

GedcomRowWriter::GedcomRowWriter(Platform::SqliteStore& store, const Platform::ManagedObjectModel& model)
    : store_(store), model_(model), baseObject_(model.entity(QStringLiteral("BaseObject")))
{
}

GedcomRowWriter::~GedcomRowWriter()
{
    if (encoder_) {
        // Batches not flushed are let go, not written: the store may have
        // moved on (a caller that keeps them flushes first).
        std::deque<std::vector<Finished>> unwritten;
        {
            std::lock_guard lock(encoder_->mutex);
            unwritten.swap(encoder_->queue);
            encoder_->stop = true;
        }
        encoder_->work.notify_all();
        encoder_->thread.join();
        for (std::vector<Finished>& batch : unwritten) discard(batch);
    }
    discard(finished_);
    for (Row* row : live_) {
        Platform::ObjectSlots::destroy(row->entity, row->buffer);
        delete row;
    }
}

GedcomRowWriter::Row* GedcomRowWriter::makeRow(const QString& entityName, bool bufferLater)
{
    const EntityDescription* e = model_.entity(entityName);
    if (!e || e->isAbstract()) return nullptr;
    auto* row = new Row;
    row->entity = e;
    row->id = store_.allocateID(e);
    if (!bufferLater) bufferOf(row);
    row->liveIndex = live_.size();
    live_.push_back(row);
    return row;
}

char* GedcomRowWriter::bufferOf(const Row* constRow) const
{
    auto* row = const_cast<Row*>(constRow);
    if (row->buffer) return row->buffer;
    const EntityDescription* e = row->entity;
    auto found = starts_.constFind(e);
    if (found == starts_.cend()) {
        Start start;
        for (const auto& p : e->properties())
            if (p.kind == EntityDescription::PropertyKind::Attribute && p.attribute->defaultValue.isValid()) {
                QVariant value = GedcomRowWriterDetail::storedValue(*p.attribute, p.attribute->defaultValue);
                // Scalars in the form their slots keep: milliseconds for dates, 0 or 1 for flags.
                if (p.storage == EntityDescription::Storage::DateMs) value = value.toDateTime().toMSecsSinceEpoch();
                else if (p.storage == EntityDescription::Storage::Bool) value = qint64(value.toBool() ? 1 : 0);
                else if (p.storage == EntityDescription::Storage::String && value.toString().isNull()) value = QString(QLatin1String(""));
                if (value.isValid()) start.defaults.append({&p, value});
            }
        if (baseObject_ && e->isKindOfEntity(baseObject_)) {
            start.creationDate = e->property(QStringLiteral("creationDate"));
            start.changeDate = e->property(QStringLiteral("changeDate"));
        }
        found = starts_.insert(e, start);
    }
    row->buffer = Platform::ObjectSlots::allocate(e);
    for (const auto& [property, value] : found.value().defaults) {
        // Typed where it is plain (most defaults are numbers and flags): no conversions per row.
        switch (property->storage) {
        case EntityDescription::Storage::Int64:
        case EntityDescription::Storage::Bool:
        case EntityDescription::Storage::DateMs:
            Platform::ObjectSlots::setScalar(row->buffer, *property, false, value.toLongLong());
            break;
        case EntityDescription::Storage::String: GedcomRowWriterDetail::setText(row->buffer, *property, value.toString()); break;
        default: Platform::ObjectSlots::setValue(row->buffer, *property, value); break;
        }
    }
    if (found.value().creationDate && found.value().changeDate) {
        // What an inserted record takes (BaseObject::insertionDate), without a date object per row;
        // the clock is read once per batch of rows, not for each.
        if (!now_) now_ = QDateTime::currentMSecsSinceEpoch();
        const qint64 now = now_;
        Platform::ObjectSlots::setScalar(row->buffer, *found.value().creationDate, false, now);
        Platform::ObjectSlots::setScalar(row->buffer, *found.value().changeDate, false, now);
    }
    return row->buffer;
}

const EntityDescription::Property* GedcomRowWriter::propertyFor(const EntityDescription* e, const QString& key) const
{
    // Keys are mostly literals: found by where their text lives instead of
    // hashing it, for every value of every row. The entry holds the key, so
    // no other text can come to live at its address.
    const quintptr h = (quintptr(e) >> 4) ^ (quintptr(key.constData()) >> 1);
    PropertyCacheEntry& entry = propertyCache_[(h ^ (h >> 8)) % propertyCache_.size()];
    if (entry.entity == e && entry.key.constData() == key.constData() && entry.key.size() == key.size()) return entry.property;
    entry = {e, key, e->property(key)};
    return entry.property;
}

void GedcomRowWriter::setValue(Row* row, const QString& key, const QVariant& value)
{
    const EntityDescription::Property* p = row ? propertyFor(row->entity, key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::Attribute) return;
    if (p->storage == EntityDescription::Storage::String && value.metaType().id() == QMetaType::QString) {
        // Most values are texts: no conversion.
        const QString& text = *static_cast<const QString*>(value.constData());
        setText(row, *p, text);
        return;
    }
    Platform::ObjectSlots::setValue(bufferOf(row), *p, GedcomRowWriterDetail::storedValue(*p->attribute, value));
}

void GedcomRowWriter::setText(Row* row, const EntityDescription::Property& p, const QString& text)
{
    GedcomRowWriterDetail::setText(bufferOf(row), p, text);
}

void GedcomRowWriter::setToOne(Row* row, const QString& key, qint64 id)
{
    const EntityDescription::Property* p = row ? propertyFor(row->entity, key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToOne) return;
    Platform::ObjectSlots::setToOneID(bufferOf(row), *p, id);
}

QVariant GedcomRowWriter::value(const Row* row, const QString& key) const
{
    const EntityDescription::Property* p = row ? propertyFor(row->entity, key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::Attribute) return QVariant();
    return Platform::ObjectSlots::value(bufferOf(row), *p);
}

QString GedcomRowWriter::text(const Row* row, const QString& key) const
{
    const EntityDescription::Property* p = row ? propertyFor(row->entity, key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::Attribute) return QString();
    if (p->storage == EntityDescription::Storage::String) return Platform::ObjectSlots::string(bufferOf(row), *p);
    return Platform::ObjectSlots::value(bufferOf(row), *p).toString();
}

qint64 GedcomRowWriter::toOne(const Row* row, const QString& key) const
{
    const EntityDescription::Property* p = row ? propertyFor(row->entity, key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToOne) return 0;
    return Platform::ObjectSlots::toOneID(bufferOf(row), *p);
}

void GedcomRowWriter::finish(Row* row)
{
    if (!row || row->liveIndex >= live_.size() || live_[row->liveIndex] != row) return;
    // Out of the list in constant time: the last row takes its place.
    live_[row->liveIndex] = live_.back();
    live_[row->liveIndex]->liveIndex = row->liveIndex;
    live_.pop_back();
    bufferOf(row);
    char* buffer = std::exchange(row->buffer, nullptr);
    const Platform::EntityDescription* entity = row->entity;
    const qint64 id = row->id;
    const EntityDescription::Property* positioned = row->positioned;
    const qint64 position = row->position;
    delete row;
    if (!failed_ && !inTransaction_) {
        if (store_.begin(&error_)) inTransaction_ = true;
        else failed_ = true;
    }
    if (failed_) Platform::ObjectSlots::destroy(entity, buffer);
    else finished_.push_back({entity, id, buffer, positioned, position});
    if (finished_.size() >= 256) handOver();
}

void GedcomRowWriter::discard(std::vector<Finished>& batch)
{
    for (const Finished& row : batch) Platform::ObjectSlots::destroy(row.entity, row.buffer);
    batch.clear();
}

bool GedcomRowWriter::encodeAndInsert(std::vector<Finished>& batch, Platform::Error* error)
{
    Platform::SqliteStore::EncodedRows rows;
    for (const Finished& row : batch) {
        rows.append(row.entity, row.id, row.buffer, row.positioned, row.position);
        Platform::ObjectSlots::destroy(row.entity, row.buffer);
    }
    batch.clear();
    return store_.insertEncodedRows(std::move(rows), error);
}

bool GedcomRowWriter::handOver()
{
    now_ = 0;
    if (finished_.empty() || failed_) {
        discard(finished_);
        return !failed_;
    }
    if (!store_.isWritingInBackground()) {
        // On this thread, after whatever the encoder still holds.
        drain();
        if (!failed_ && !encodeAndInsert(finished_, &error_)) failed_ = true;
        discard(finished_);
        return !failed_;
    }
    if (!encoder_) {
        encoder_ = std::make_unique<Encoder>();
        Encoder* e = encoder_.get();
        e->thread = std::thread([this, e] {
            pthread_setname_np(pthread_self(), "row-encoder");
            std::unique_lock lock(e->mutex);
            for (;;) {
                e->work.wait(lock, [e] { return e->stop || !e->queue.empty(); });
                if (e->queue.empty()) break;
                std::vector<Finished> batch = std::move(e->queue.front());
                e->queue.pop_front();
                e->busy = true;
                const bool skip = e->failed;
                lock.unlock();
                e->room.notify_all();
                Platform::Error error;
                const bool ok = skip || encodeAndInsert(batch, &error);
                discard(batch);
                lock.lock();
                if (!ok) {
                    e->failed = true;
                    e->error = error;
                }
                e->busy = false;
                e->room.notify_all();
            }
        });
    }
    Encoder* e = encoder_.get();
    {
        std::unique_lock lock(e->mutex);
        e->room.wait(lock, [e] { return e->queue.size() < Encoder::MaximumQueued; });
        e->queue.push_back(std::move(finished_));
    }
    e->work.notify_one();
    finished_.clear();
    finished_.reserve(256);
    return !failed_;
}

void GedcomRowWriter::drain()
{
    if (!encoder_) return;
    Encoder* e = encoder_.get();
    std::unique_lock lock(e->mutex);
    e->room.wait(lock, [e] { return e->queue.empty() && !e->busy; });
    if (e->failed && !failed_) {
        failed_ = true;
        error_ = e->error;
    }
}

void GedcomRowWriter::setPosition(Row* row, const QString& toOneKey, qint64 position)
{
    const EntityDescription::Property* p = row ? propertyFor(row->entity, toOneKey) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToOne || !p->storesInverseOrder) return;
    row->positioned = p;
    row->position = position;
}

void GedcomRowWriter::abandon()
{
    drain();
    discard(finished_);
    if (inTransaction_) store_.rollbackTransaction();
    inTransaction_ = false;
}

bool GedcomRowWriter::flush(Platform::Error* error)
{
    return flush(error, true);
}

bool GedcomRowWriter::flushQueued(Platform::Error* error)
{
    return flush(error, false);
}

bool GedcomRowWriter::flush(Platform::Error* error, bool waitForStore)
{
    handOver();
    drain();
    if (failed_) {
        if (error) *error = error_;
        if (inTransaction_) store_.rollbackTransaction();
        inTransaction_ = false;
        return false;
    }
    if (!inTransaction_) return true;
    inTransaction_ = false;
    // The IDs taken so far are spoken for, whatever the context saves next.
    // The store's error is kept even for a caller that does not ask for it,
    // so that later flushes report it.
    Platform::Error storeError;
    bool ok = store_.writeMetadata(QVariantMap(), &storeError);
    if (ok) ok = store_.commit(&storeError);
    else store_.rollbackTransaction();
    // Written in the background, the commit is only queued: the answer
    // waits until the store has really taken the rows (or refused them),
    // unless the caller learns of a refusal later.
    if (ok && waitForStore) ok = store_.finishQueuedWrites(&storeError);
    if (!ok) {
        failed_ = true;
        error_ = storeError;
        if (error) *error = storeError;
    }
    return ok;
}
