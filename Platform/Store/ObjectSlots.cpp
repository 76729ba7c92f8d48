#include "Platform/Store/ObjectSlots.h"

#include "Platform/Store/StringPool.h"

#include <QDateTime>
#include <cstring>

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
inline quint64& cell(const char* buffer, const Property& p) { return *reinterpret_cast<quint64*>(const_cast<char*>(buffer) + p.offset); }

// The first word: the address of the block of to-many lists (0 until a list
// is not empty) and, in the top 16 bits, how many cells the block has.
constexpr int ListCountShift = 48;
constexpr quint64 ListBlockMask = (quint64(1) << ListCountShift) - 1;
inline quint64& firstWord(const char* buffer) { return *reinterpret_cast<quint64*>(const_cast<char*>(buffer)); }
inline quint64* listBlock(const char* buffer) { return reinterpret_cast<quint64*>(quintptr(firstWord(buffer) & ListBlockMask)); }
// A list's cell, null while the block is not made.
inline quint64* listCell(const char* buffer, const Property& p)
{
    quint64* block = listBlock(buffer);
    return block ? block + p.offset / 8 : nullptr;
}
inline QList<qint64>* listOf(const char* buffer, const Property& p)
{
    const quint64* c = listCell(buffer, p);
    return c ? reinterpret_cast<QList<qint64>*>(quintptr(*c)) : nullptr;
}
// The list's cell, making the block first.
quint64& makeListCell(char* buffer, const Property& p)
{
    quint64& first = firstWord(buffer);
    if (!(first & ListBlockMask)) {
        const size_t cells = size_t(first >> ListCountShift);
        auto* block = static_cast<quint64*>(::operator new(cells * sizeof(quint64)));
        std::memset(block, 0, cells * sizeof(quint64));
        if (quintptr(block) & ~ListBlockMask) qFatal("a block of lists above the 48-bit addresses");
        first |= quintptr(block);
    }
    return listBlock(buffer)[p.offset / 8];
}
// Values kept apart: the cell holds their address (every cell is read and
// written as a 64-bit number only).
template <class T>
inline T* boxed(const char* buffer, const Property& p) { return reinterpret_cast<T*>(quintptr(cell(buffer, p))); }
template <class T>
inline void setBoxed(char* buffer, const Property& p, T* value) { cell(buffer, p) = quintptr(value); }

// A text's cell: 0 for nil, EmptyText for the empty string, otherwise the
// address of the string's shared block (Qt's implicitly shared data) in the
// low 48 bits and its length in the high 16. Texts that cannot be named so
// (65,535 characters or more, an address above 48 bits) are kept in a
// QString of their own, whose address is tagged BoxedText.
constexpr quint64 EmptyText = 1;
constexpr quint64 BoxedText = 2;
constexpr quint64 TagMask = 7;
constexpr int LengthShift = 48;
constexpr quint64 AddressMask = (quint64(1) << LengthShift) - 1;
constexpr qsizetype LongestInCell = 0xFFFE;

using TextData = QTypedArrayData<char16_t>;

inline char16_t* charactersOf(QArrayData* block)
{
    return TextData::dataStart(block, alignof(TextData::AlignmentDummy));
}

// Whether the cell can name s by its block and length: s owns a block (not a
// literal's static characters) and starts at its beginning.
bool fitsCell(const QString& s)
{
    const QString::DataPointer& data = s.data_ptr();
    if (!data.isMutable() || s.size() > LongestInCell) return false;
    QArrayData* block = const_cast<QString::DataPointer&>(data).d_ptr();
    const quintptr address = quintptr(block);
    return (address & ~AddressMask) == 0 && (address & TagMask) == 0 && s.constData() == reinterpret_cast<const QChar*>(charactersOf(block));
}

// The cell of a text that is not null; takes a reference to its block.
quint64 encodeText(QString s)
{
    if (s.isEmpty()) return EmptyText;
    // A literal, a text that does not start its block, or one with much room
    // to spare is copied to a block of its own size.
    if (s.size() <= LongestInCell && (!fitsCell(s) || s.capacity() > 2 * s.size() + 16)) s = QString(s.constData(), s.size());
    if (fitsCell(s)) {
        QArrayData* block = s.data_ptr().d_ptr();
        block->ref();
        return quintptr(block) | (quint64(s.size()) << LengthShift);
    }
    return quintptr(new QString(std::move(s))) | BoxedText;
}

QString decodeText(quint64 c)
{
    if (!c) return QString();
    if (c == EmptyText) return QString(QLatin1String(""));
    if ((c & TagMask) == BoxedText) return *reinterpret_cast<const QString*>(quintptr(c & ~TagMask));
    auto* block = static_cast<TextData*>(reinterpret_cast<QArrayData*>(quintptr(c & AddressMask)));
    block->ref();
    return QString(QString::DataPointer(block, charactersOf(block), qsizetype(c >> LengthShift)));
}

void releaseText(quint64 c)
{
    if (c <= EmptyText) return;
    if ((c & TagMask) == BoxedText) {
        delete reinterpret_cast<QString*>(quintptr(c & ~TagMask));
        return;
    }
    auto* block = static_cast<TextData*>(reinterpret_cast<QArrayData*>(quintptr(c & AddressMask)));
    // A string that takes over the cell's reference and lets it go.
    QString::DataPointer release(block, charactersOf(block), qsizetype(c >> LengthShift));
}

void replaceText(char* buffer, const Property& p, quint64 fresh)
{
    quint64& c = cell(buffer, p);
    const quint64 old = c;
    c = fresh;
    releaseText(old);
}

const QList<qint64>& noIDs()
{
    static const QList<qint64> none;
    return none;
}
} // namespace object_slots_detail

using namespace object_slots_detail;

char* allocate(const EntityDescription* entity)
{
    const int size = entity->slotBufferSize();
    char* buffer = static_cast<char*>(::operator new(size_t(qMax(size, 8))));
    std::memset(buffer, 0, size_t(size));
    // Every scalar starts nil (and every list "not loaded"): the bitmap is
    // made once per entity. Every other cell is nil as 0.
    const QByteArray& nils = entity->initialNilBitmap();
    std::memcpy(buffer, nils.constData(), size_t(nils.size()));
    return buffer;
}

void destroy(const EntityDescription* entity, char* buffer)
{
    if (!buffer) return;
    for (const Property& p : entity->properties()) {
        switch (p.storage) {
        case Storage::String: releaseText(cell(buffer, p)); break;
        case Storage::Bytes: delete boxed<QByteArray>(buffer, p); break;
        case Storage::Variant: delete boxed<QVariant>(buffer, p); break;
        case Storage::ToManyList: delete listOf(buffer, p); break;
        default: break;
        }
    }
    ::operator delete(listBlock(buffer));
    ::operator delete(buffer);
}

QVariant value(const char* buffer, const Property& p)
{
    switch (p.storage) {
    case Storage::String: {
        const quint64 c = cell(buffer, p);
        return c ? QVariant(decodeText(c)) : QVariant();
    }
    case Storage::Bytes: {
        const QByteArray* b = boxed<QByteArray>(buffer, p);
        return b ? QVariant(*b) : QVariant();
    }
    case Storage::Variant: {
        const QVariant* v = boxed<QVariant>(buffer, p);
        return v ? *v : QVariant();
    }
    case Storage::Int64: return nilBit(buffer, p.nullBit) ? QVariant() : QVariant(qint64(cell(buffer, p)));
    case Storage::Double: {
        if (nilBit(buffer, p.nullBit)) return QVariant();
        double d;
        std::memcpy(&d, &cell(buffer, p), sizeof d);
        return QVariant(d);
    }
    case Storage::Bool: return nilBit(buffer, p.nullBit) ? QVariant() : QVariant(nilBit(buffer, p.offset));
    case Storage::DateMs:
        return nilBit(buffer, p.nullBit) ? QVariant() : QVariant(QDateTime::fromMSecsSinceEpoch(qint64(cell(buffer, p)), Qt::UTC));
    case Storage::ToOneID: {
        const qint64 id = qint64(cell(buffer, p));
        return id ? QVariant(id) : QVariant();
    }
    case Storage::ToManyList: return QVariant();
    }
    return QVariant();
}

bool isNil(const char* buffer, const Property& p)
{
    switch (p.storage) {
    case Storage::String:
    case Storage::Bytes:
    case Storage::Variant:
    case Storage::ToOneID: return cell(buffer, p) == 0;
    case Storage::ToManyList: return nilBit(buffer, p.nullBit);
    default: return nilBit(buffer, p.nullBit);
    }
}

void setValue(char* buffer, const Property& p, const QVariant& value, StringPool* pool)
{
    const bool nil = !value.isValid() || value.isNull();
    switch (p.storage) {
    case Storage::String:
        // An empty string is a value: keep it distinct from nil.
        if (nil)
            replaceText(buffer, p, 0);
        else
            setString(buffer, p, value.toString(), pool);
        return;
    case Storage::Bytes: {
        QByteArray* box = boxed<QByteArray>(buffer, p);
        if (nil) {
            setBoxed<QByteArray>(buffer, p, nullptr);
            delete box;
            return;
        }
        QByteArray bytes = value.toByteArray();
        if (bytes.isNull()) bytes = QByteArray("");
        if (box)
            *box = std::move(bytes);
        else
            setBoxed(buffer, p, new QByteArray(std::move(bytes)));
        return;
    }
    case Storage::Variant: {
        QVariant* box = boxed<QVariant>(buffer, p);
        if (!value.isValid()) {
            setBoxed<QVariant>(buffer, p, nullptr);
            delete box;
        } else if (box) {
            *box = value;
        } else {
            setBoxed(buffer, p, new QVariant(value));
        }
        return;
    }
    case Storage::Int64:
    case Storage::Bool: setScalar(buffer, p, nil, nil ? 0 : value.toLongLong()); return;
    case Storage::Double: setDouble(buffer, p, nil, nil ? 0.0 : value.toDouble()); return;
    case Storage::DateMs: setScalar(buffer, p, nil, nil ? 0 : value.toDateTime().toMSecsSinceEpoch()); return;
    case Storage::ToOneID: cell(buffer, p) = nil ? 0 : quint64(value.toLongLong()); return;
    case Storage::ToManyList: return;
    }
}

QString string(const char* buffer, const Property& p)
{
    return decodeText(cell(buffer, p));
}

void setString(char* buffer, const Property& p, const QChar* text, qsizetype length, StringPool* pool)
{
    if (length == 0) {
        replaceText(buffer, p, EmptyText);
        return;
    }
    replaceText(buffer, p, encodeText(pool ? pool->intern(p.attribute, QStringView(text, length)) : QString(text, length)));
}

void setString(char* buffer, const Property& p, const QString& text, StringPool* pool)
{
    if (text.isEmpty()) {
        replaceText(buffer, p, EmptyText);
        return;
    }
    replaceText(buffer, p, encodeText(pool ? pool->intern(p.attribute, text) : text));
}

void setScalar(char* buffer, const Property& p, bool nil, qint64 value)
{
    if (p.storage == Storage::Bool)
        setNilBit(buffer, p.offset, !nil && value != 0); // the value bit
    else
        cell(buffer, p) = nil ? 0 : quint64(value);
    if (p.nullBit >= 0) setNilBit(buffer, p.nullBit, nil);
}

qint64 scalar(const char* buffer, const Property& p)
{
    if (p.storage == Storage::Bool) return nilBit(buffer, p.offset) ? 1 : 0;
    return qint64(cell(buffer, p));
}

void setDouble(char* buffer, const Property& p, bool nil, double value)
{
    if (nil) value = 0.0;
    std::memcpy(&cell(buffer, p), &value, sizeof value);
    setNilBit(buffer, p.nullBit, nil);
}

qint64 toOneID(const char* buffer, const Property& p)
{
    return qint64(cell(buffer, p));
}

void setToOneID(char* buffer, const Property& p, qint64 id)
{
    cell(buffer, p) = quint64(id);
}

bool isToManyLoaded(const char* buffer, const Property& p)
{
    return !nilBit(buffer, p.nullBit);
}

const QList<qint64>& toManyIDs(const char* buffer, const Property& p)
{
    const QList<qint64>* ids = listOf(buffer, p);
    return ids ? *ids : noIDs();
}

QList<qint64>& ensureToMany(char* buffer, const Property& p)
{
    setNilBit(buffer, p.nullBit, false);
    quint64& c = makeListCell(buffer, p);
    if (!c) c = quintptr(new QList<qint64>());
    return *reinterpret_cast<QList<qint64>*>(quintptr(c));
}

void setToMany(char* buffer, const Property& p, QList<qint64> ids)
{
    setNilBit(buffer, p.nullBit, false);
    // Most relationships of most objects are empty: those keep nothing apart.
    if (ids.isEmpty()) {
        if (quint64* c = listCell(buffer, p)) delete reinterpret_cast<QList<qint64>*>(quintptr(std::exchange(*c, 0)));
        return;
    }
    quint64& c = makeListCell(buffer, p);
    if (c)
        *reinterpret_cast<QList<qint64>*>(quintptr(c)) = std::move(ids);
    else
        c = quintptr(new QList<qint64>(std::move(ids)));
}

} // namespace Platform::ObjectSlots
