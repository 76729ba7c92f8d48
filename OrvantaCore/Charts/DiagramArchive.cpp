/*
 * Turns a diagram's objects container into a checksummed byte array and back. encode builds a CBOR
 * map of page setup, switches and objects, then wrapBody puts the header in front. decode walks
 * the same path backwards, from header to body to one object at a time, and stops at the first
 * thing that does not fit. Both directions speak of an object only by its kind string, which
 * makeObjectOfKind turns into an instance. Kinds beyond the three built in come from one shared
 * table of makers, so they must be registered before an archive using them is decoded.
 */
#include "OrvantaCore/Charts/DiagramArchive.h"

#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QHash>
#include <QtEndian>

#include <array>
#include <cmath>

namespace DiagramArchiveDetail {

using Maker = std::function<Platform::Ref<BaseDiagramObject>()>;

// A function-local static, built at the first call, so registration also works while other static
// objects are still being constructed. The table has no lock of its own.
QHash<QString, Maker>& registeredMakers()
{
    static QHash<QString, Maker> makers;
    return makers;
}

// The usual reflected CRC-32: the register starts with all bits set and is inverted at the end.
// The static table is computed once and holds the remainder of each possible byte, so the loop
// handles a byte per step instead of a bit. Changing any constant here makes existing archives
// fail the checksum test in decode.
quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Big-endian on every platform, so archives can move between machines. readUInt32 is the
// counterpart and must use the same order.
void appendUInt32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Does no bounds check: the caller must have made sure that offset + 4 bytes exist.
quint32 readUInt32(const QByteArray& data, qsizetype offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

// The reason is put into the info map only when there is one, so an error without a reason carries
// no empty entry.
Platform::Error error(qint64 code, const QString& description, const QString& reason = {})
{
    QVariantMap info;
    if (!reason.isEmpty()) info.insert(Platform::LocalizedFailureReasonErrorKey, reason);
    return Platform::Error(DiagramObjectsContainerErrorDomain, code, description, {}, info);
}

// A style is a flat map of plain values: strings, numbers, booleans, or
// short lists of them.
bool isPlainStyleValue(const QCborValue& value, bool allowList = true)
{
    if (value.isString() || value.isInteger() || value.isBool()) return true;
    if (value.isDouble()) return std::isfinite(value.toDouble());
    if (allowList && value.isArray()) {
        const QCborArray list = value.toArray();
        if (list.size() > 1000) return false;
        for (const QCborValue& item : list)
            if (!isPlainStyleValue(item, false)) return false;
        return true;
    }
    return false;
}

// Expects [x, y, width, height], as frameArray writes it. Position may be negative, size may not,
// though a size of 0 passes: [-5, 0, 10, 0] is valid and [0, 0, -1, 10] is not. frame is written
// only on success.
bool readFrame(const QCborValue& value, QRectF* frame)
{
    if (!value.isArray()) return false;
    const QCborArray parts = value.toArray();
    if (parts.size() != 4) return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const QCborValue part = parts.at(i);
        // CBOR keeps integers and doubles apart, so a whole number such as 10 has to be accepted
        // in either form.
        if (!part.isInteger() && !part.isDouble()) return false;
        v[i] = part.toDouble();
        if (!std::isfinite(v[i]) || std::abs(v[i]) > DiagramArchive::kMaximumCoordinate) return false;
    }
    if (v[2] < 0 || v[3] < 0) return false;
    *frame = QRectF(v[0], v[1], v[2], v[3]);
    return true;
}

QCborArray frameArray(const QRectF& frame)
{
    return QCborArray{frame.x(), frame.y(), frame.width(), frame.height()};
}

} // namespace DiagramArchiveDetail

namespace DiagramArchive {

Platform::Error damagedError(const QString& reason)
{
    return DiagramArchiveDetail::error(DiagramArchiveDamagedError,
                                       QStringLiteral("The saved chart is damaged and cannot be opened."), reason);
}

// On false, out keeps its old value. It may be null when only the answer matters.
bool finiteNumber(const QVariant& value, double* out)
{
    if (!DiagramStyles::isNumber(value)) return false;
    if (out) *out = value.toDouble();
    return true;
}

// The built-in kinds are compared first, so a maker registered under one of their names is never
// reached. An unknown kind and an empty maker both give null, which decode reports as damage.
Platform::Ref<BaseDiagramObject> makeObjectOfKind(const QString& kind)
{
    if (kind == QLatin1String("diagramPersonObject")) return DiagramPersonObject::personObject();
    if (kind == QLatin1String("diagramLineObject")) return DiagramLineObject::lineObject();
    if (kind == QLatin1String("diagramTextObject")) return Platform::make<DiagramTextObject>();
    const auto& makers = DiagramArchiveDetail::registeredMakers();
    const auto found = makers.constFind(kind);
    return found != makers.constEnd() && *found ? (*found)() : Platform::Ref<BaseDiagramObject>();
}

// Registering a kind again replaces its earlier maker.
void registerObjectKind(const QString& kind, std::function<Platform::Ref<BaseDiagramObject>()> maker)
{
    DiagramArchiveDetail::registeredMakers().insert(kind, std::move(maker));
}

// The fields lie at fixed offsets that decode relies on: magic at 0, version at 8, body length at
// 12, checksum at 16, body from 20. A body of 100 bytes gives an archive of 120. The checksum
// covers the body alone, not the header.
QByteArray wrapBody(const QByteArray& body, quint32 version)
{
    QByteArray out;
    out.reserve(kHeaderSize + body.size());
    out.append(kMagic);
    DiagramArchiveDetail::appendUInt32(out, version);
    DiagramArchiveDetail::appendUInt32(out, quint32(body.size()));
    DiagramArchiveDetail::appendUInt32(out, DiagramArchiveDetail::crc32(body));
    out.append(body);
    return out;
}

QByteArray encode(const DiagramObjectsContainer& container)
{
    using namespace DiagramArchiveDetail;
    QCborArray objects;
    // The array keeps the container's order, and decode adds the objects in that same order.
    for (const Platform::Ref<BaseDiagramObject>& object : container.objects()) {
        QCborMap entry;
        entry.insert(QStringLiteral("kind"), object->diagramObjectKind());
        entry.insert(QStringLiteral("frame"), frameArray(object->frame()));
        entry.insert(QStringLiteral("z"), object->zPosition());
        entry.insert(QStringLiteral("style"), QCborMap::fromVariantMap(object->style()));
        const QVariantMap properties = object->archiveProperties();
        // Left out when empty; decode then hands the object an empty map.
        if (!properties.isEmpty()) entry.insert(QStringLiteral("properties"), QCborMap::fromVariantMap(properties));
        objects.append(entry);
    }
    QCborMap body;
    body.insert(QStringLiteral("printInfo"), QCborMap::fromVariantMap(container.printInfo().dictionary()));
    body.insert(QStringLiteral("printToMultiplePages"), container.printToMultiplePages());
    body.insert(QStringLiteral("objects"), objects);
    return wrapBody(QCborValue(body).toCbor());
}

bool decode(const QByteArray& data, DiagramObjectsContainer& container, Platform::Error* error)
{
    using namespace DiagramArchiveDetail;
    const auto fail = [error](const Platform::Error& e) {
        if (error) *error = e;
        return false;
    };
    const auto damaged = [&fail](const QString& reason) { return fail(damagedError(reason)); };

    // Only magic and version are needed at this point, 12 bytes in all. The version is judged
    // before the rest of the header, so a newer format is reported as newer even if its header
    // differs after that field.
    if (data.size() < kMagic.size() + 4 || !data.startsWith(kMagic))
        return fail(DiagramArchiveDetail::error(DiagramArchiveNotAChartError,
                                                QStringLiteral("The data is not a saved chart.")));
    const quint32 version = readUInt32(data, kMagic.size());
    if (version > kCurrentVersion)
        return fail(DiagramArchiveDetail::error(
            DiagramArchiveNewerVersionError,
            QStringLiteral("The chart was saved by a newer version of the application and cannot be opened."),
            QStringLiteral("Its format is version %1; this version reads up to version %2.")
                .arg(version)
                .arg(kCurrentVersion)));
    if (version == 0) return damaged(QStringLiteral("The format version is 0."));
    if (data.size() > kMaximumBytes)
        return damaged(QStringLiteral("The chart is larger than %1 bytes.").arg(kMaximumBytes));
    if (data.size() < kHeaderSize) return damaged(QStringLiteral("The header is cut short."));
    const quint32 length = readUInt32(data, 12);
    // The length must match exactly, so both a cut file and one with something appended are
    // refused. With 120 bytes of data the field must say 100.
    if (qsizetype(length) != data.size() - kHeaderSize)
        return damaged(QStringLiteral("The body is %1 bytes long instead of %2.").arg(data.size() - kHeaderSize).arg(length));
    const QByteArray body = data.mid(kHeaderSize);
    // Checked before parsing, so accidental damage is named as such and not as some odd CBOR
    // error.
    if (crc32(body) != readUInt32(data, 16)) return damaged(QStringLiteral("The checksum does not match."));

    QCborStreamReader reader(body);
    const QCborValue root = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        return damaged(QStringLiteral("The body cannot be read: %1.").arg(reader.lastError().toString()));
    // One value and nothing after it: trailing bytes mean a damaged writer.
    if (reader.currentOffset() != body.size()) return damaged(QStringLiteral("Bytes follow the body."));
    if (!root.isMap()) return damaged(QStringLiteral("The body is not a map."));
    const QCborMap map = root.toMap();

    const QCborValue printInfo = map.value(QStringLiteral("printInfo"));
    // A missing page setup or switch is no error: the container keeps the value it had. Only a
    // value of the wrong type is refused.
    if (!printInfo.isUndefined()) {
        if (!printInfo.isMap()) return damaged(QStringLiteral("The page setup is not a map."));
        container.setPrintInfo(Platform::PrintInfo::fromDictionary(printInfo.toMap().toVariantMap()));
    }
    const QCborValue multiple = map.value(QStringLiteral("printToMultiplePages"));
    if (!multiple.isUndefined()) {
        if (!multiple.isBool()) return damaged(QStringLiteral("The multiple-pages switch is not a boolean."));
        container.setPrintToMultiplePages(multiple.toBool());
    }

    const QCborValue objectsValue = map.value(QStringLiteral("objects"));
    if (!objectsValue.isArray()) return damaged(QStringLiteral("The list of objects is missing."));
    const QCborArray objects = objectsValue.toArray();
    if (objects.size() > kMaximumObjects)
        return damaged(QStringLiteral("The chart has %1 objects, more than %2.").arg(objects.size()).arg(kMaximumObjects));

    // Each entry is checked whole before its object joins the container. Messages count from 1, so
    // index 0 is reported as object 1.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QCborValue entryValue = objects.at(i);
        if (!entryValue.isMap()) return damaged(QStringLiteral("Object %1 is not a map.").arg(i + 1));
        const QCborMap entry = entryValue.toMap();
        const QCborValue kindValue = entry.value(QStringLiteral("kind"));
        if (!kindValue.isString()) return damaged(QStringLiteral("Object %1 has no kind.").arg(i + 1));
        const QString kind = kindValue.toString();
        Platform::Ref<BaseDiagramObject> object = makeObjectOfKind(kind);
        if (!object) return damaged(QStringLiteral("Object %1 is of the unknown kind \u201c%2\u201d.").arg(i + 1).arg(kind.left(100)));

        QRectF frame;
        if (!readFrame(entry.value(QStringLiteral("frame")), &frame))
            return damaged(QStringLiteral("Object %1 has no valid frame.").arg(i + 1));
        const QCborValue z = entry.value(QStringLiteral("z"));
        // An object without a z lies at 0.
        double zPosition = 0;
        if (!z.isUndefined()) {
            if (!z.isInteger() && !z.isDouble()) return damaged(QStringLiteral("Object %1 has a z that is not a number.").arg(i + 1));
            zPosition = z.toDouble();
            if (!std::isfinite(zPosition) || std::abs(zPosition) > 1e12)
                return damaged(QStringLiteral("Object %1 has an impossible z.").arg(i + 1));
        }
        QVariantMap style;
        const QCborValue styleValue = entry.value(QStringLiteral("style"));
        if (!styleValue.isUndefined()) {
            if (!styleValue.isMap()) return damaged(QStringLiteral("The style of object %1 is not a map.").arg(i + 1));
            const QCborMap styleMap = styleValue.toMap();
            for (auto it = styleMap.constBegin(); it != styleMap.constEnd(); ++it) {
                if (!it.key().isString() || !isPlainStyleValue(it.value()))
                    return damaged(QStringLiteral("The style of object %1 holds a value that is not plain.").arg(i + 1));
            }
            style = styleMap.toVariantMap();
        }
        QVariantMap properties;
        const QCborValue propertiesValue = entry.value(QStringLiteral("properties"));
        if (!propertiesValue.isUndefined()) {
            if (!propertiesValue.isMap()) return damaged(QStringLiteral("The values of object %1 are not a map.").arg(i + 1));
            // Unlike the style, these values are not screened here. Each kind has to check its own
            // in readArchiveProperties.
            properties = propertiesValue.toMap().toVariantMap();
        }

        // The common values are set before readArchiveProperties, so an object can already rely on
        // its style and frame while reading its own.
        object->setStyle(style);
        object->setFrame(frame);
        object->setZPosition(zPosition);
        Platform::Error objectError;
        if (!object->readArchiveProperties(properties, &objectError)) {
            // Prefers the failure reason, since damagedError puts the specific text there and uses
            // the same general sentence as description for each error.
            const QString reason = objectError.localizedFailureReason().isEmpty() ? objectError.localizedDescription()
                                                                                  : objectError.localizedFailureReason();
            return damaged(QStringLiteral("Object %1 (%2): %3").arg(i + 1).arg(kind, reason));
        }
        container.addDiagramObject(object.get());
    }
    return true;
}

} // namespace DiagramArchive
