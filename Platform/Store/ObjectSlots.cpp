#include "Platform/Store/ObjectSlots.h"

#include <QDateTime>
#include <cstring>
#include <new>

namespace Platform::ObjectSlots {

using Storage = EntityDescription::Storage;

namespace object_slots_detail {
inline bool nilBit(const char* buffer, int bit) { return buffer[bit >> 3] & (1 << (bit & 7)); }
inline void setNilBit(char* buffer, int bit, bool nil)
{
    if (nil)
        buffer[bit >> 3] = char(buffer[bit >> 3] | (1 << (bit & 7)));
    else
        buffer[bit >> 3] = char(buffer[bit >> 3] & ~(1 << (bit & 7)));
}
template <class T>
inline T* at(const char* buffer, const Property& p) { return reinterpret_cast<T*>(const_cast<char*>(buffer) + p.offset); }
} // namespace object_slots_detail

using namespace object_slots_detail;

char* allocate(const EntityDescription* entity)
{
    const int size = entity->slotBufferSize();
    char* buffer = static_cast<char*>(::operator new(size_t(qMax(size, 8))));
    std::memset(buffer, 0, size_t(size));
    // Every scalar starts nil (and every list "not loaded"): the bitmap is made once per entity.
    const QByteArray& nils = entity->initialNilBitmap();
    std::memcpy(buffer, nils.constData(), size_t(nils.size()));
    for (const Property& p : entity->properties()) {
        switch (p.storage) {
        case Storage::String: new (at<QString>(buffer, p)) QString(); break;
        case Storage::Bytes: new (at<QByteArray>(buffer, p)) QByteArray(); break;
        case Storage::Variant: new (at<QVariant>(buffer, p)) QVariant(); break;
        case Storage::ToManyList: new (at<QList<qint64>>(buffer, p)) QList<qint64>(); break;
        default: break; // scalars: 0, and nil by the bitmap; to-ones: 0
        }
    }
    return buffer;
}

void destroy(const EntityDescription* entity, char* buffer)
{
    if (!buffer) return;
    for (const Property& p : entity->properties()) {
        switch (p.storage) {
        case Storage::String: at<QString>(buffer, p)->~QString(); break;
        case Storage::Bytes: at<QByteArray>(buffer, p)->~QByteArray(); break;
        case Storage::Variant: at<QVariant>(buffer, p)->~QVariant(); break;
        case Storage::ToManyList: at<QList<qint64>>(buffer, p)->~QList<qint64>(); break;
        default: break;
        }
    }
    ::operator delete(buffer);
}

QVariant value(const char* buffer, const Property& p)
{
    switch (p.storage) {
    case Storage::String: {
        const QString& s = *at<QString>(buffer, p);
        return s.isNull() ? QVariant() : QVariant(s);
    }
    case Storage::Bytes: {
        const QByteArray& b = *at<QByteArray>(buffer, p);
        return b.isNull() ? QVariant() : QVariant(b);
    }
    case Storage::Variant: return *at<QVariant>(buffer, p);
    case Storage::Int64: return nilBit(buffer, p.nullBit) ? QVariant() : QVariant(*at<qint64>(buffer, p));
    case Storage::Double: return nilBit(buffer, p.nullBit) ? QVariant() : QVariant(*at<double>(buffer, p));
    case Storage::Bool: return nilBit(buffer, p.nullBit) ? QVariant() : QVariant(*at<qint64>(buffer, p) != 0);
    case Storage::DateMs:
        return nilBit(buffer, p.nullBit) ? QVariant() : QVariant(QDateTime::fromMSecsSinceEpoch(*at<qint64>(buffer, p), Qt::UTC));
    case Storage::ToOneID: {
        const qint64 id = *at<qint64>(buffer, p);
        return id ? QVariant(id) : QVariant();
    }
    case Storage::ToManyList: return QVariant();
    }
    return QVariant();
}

bool isNil(const char* buffer, const Property& p)
{
    switch (p.storage) {
    case Storage::String: return at<QString>(buffer, p)->isNull();
    case Storage::Bytes: return at<QByteArray>(buffer, p)->isNull();
    case Storage::Variant: return !at<QVariant>(buffer, p)->isValid();
    case Storage::ToOneID: return *at<qint64>(buffer, p) == 0;
    case Storage::ToManyList: return nilBit(buffer, p.nullBit);
    default: return nilBit(buffer, p.nullBit);
    }
}

void setValue(char* buffer, const Property& p, const QVariant& value)
{
    const bool nil = !value.isValid() || value.isNull();
    switch (p.storage) {
    case Storage::String:
        // An empty string is a value: keep it distinct from nil.
        *at<QString>(buffer, p) = nil ? QString() : (value.toString().isNull() ? QString(QLatin1String("")) : value.toString());
        if (!nil && at<QString>(buffer, p)->isNull()) *at<QString>(buffer, p) = QString(QLatin1String(""));
        return;
    case Storage::Bytes: {
        QByteArray bytes = nil ? QByteArray() : value.toByteArray();
        if (!nil && bytes.isNull()) bytes = QByteArray("");
        *at<QByteArray>(buffer, p) = bytes;
        return;
    }
    case Storage::Variant: *at<QVariant>(buffer, p) = value; return;
    case Storage::Int64:
    case Storage::Bool: *at<qint64>(buffer, p) = nil ? 0 : value.toLongLong(); setNilBit(buffer, p.nullBit, nil); return;
    case Storage::Double: *at<double>(buffer, p) = nil ? 0.0 : value.toDouble(); setNilBit(buffer, p.nullBit, nil); return;
    case Storage::DateMs:
        *at<qint64>(buffer, p) = nil ? 0 : value.toDateTime().toMSecsSinceEpoch();
        setNilBit(buffer, p.nullBit, nil);
        return;
    case Storage::ToOneID: *at<qint64>(buffer, p) = nil ? 0 : value.toLongLong(); return;
    case Storage::ToManyList: return;
    }
}

void setString(char* buffer, const Property& p, const QChar* text, qsizetype length)
{
    QString& target = *at<QString>(buffer, p);
    if (length == 0)
        target = QString(QLatin1String(""));
    else
        target = QString(text, length);
}

void setScalar(char* buffer, const Property& p, bool nil, qint64 value)
{
    *at<qint64>(buffer, p) = nil ? 0 : value;
    if (p.nullBit >= 0) setNilBit(buffer, p.nullBit, nil);
}

void setDouble(char* buffer, const Property& p, bool nil, double value)
{
    *at<double>(buffer, p) = nil ? 0.0 : value;
    setNilBit(buffer, p.nullBit, nil);
}

qint64 toOneID(const char* buffer, const Property& p)
{
    return *at<qint64>(buffer, p);
}

void setToOneID(char* buffer, const Property& p, qint64 id)
{
    *at<qint64>(buffer, p) = id;
}

QList<qint64>* toMany(const char* buffer, const Property& p)
{
    return nilBit(buffer, p.nullBit) ? nullptr : at<QList<qint64>>(buffer, p);
}

QList<qint64>& ensureToMany(char* buffer, const Property& p)
{
    setNilBit(buffer, p.nullBit, false);
    return *at<QList<qint64>>(buffer, p);
}

void setToMany(char* buffer, const Property& p, QList<qint64> ids)
{
    ensureToMany(buffer, p) = std::move(ids);
}

} // namespace Platform::ObjectSlots
