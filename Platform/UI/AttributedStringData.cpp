// The stored form of attributed strings. The layout and every limit are
// written down in docs/ui-text.md; keep the two in step.

#include "Platform/UI/AttributedString.h"

#include "Platform/Base/Error.h"
#include "Platform/UI/Fonts.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QDateTime>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <zlib.h>

namespace Platform {

namespace AttributedStringDataFile {

// Every stored text starts with these eight bytes, so the version numbers begin at offset 8.
// fromData reports data without them as not stored text rather than as damaged.
const QByteArray kMagic = QByteArrayLiteral("ORVATEXT");
// The header is 8 bytes of magic, 2 of major version, 2 of minor version, 4 of body length and 4
// of checksum, with each number big-endian. The fixed offsets 12 and 16 in fromData depend on this
// layout.
constexpr qsizetype kHeaderSize = 20;
// A reader refuses a major version above this one, and also 0. A higher minor version is still
// read, so only a change that old readers can skip fits under the same major version.
constexpr quint16 kMajorVersion = 1;
constexpr quint16 kMinorVersion = 0;

// This limit counts the whole data, header included.
constexpr qsizetype kMaximumBytes = 32 * 1024 * 1024;
constexpr qsizetype kMaximumTextLength = 10'000'000;
constexpr qsizetype kMaximumAttributeSets = 100'000;
constexpr qsizetype kMaximumTables = 10'000;
constexpr qsizetype kMaximumTextBlocks = 64;
// Applied with both signs where a value may be negative, such as a kern, and from 0 up where it
// may not, such as a width.
constexpr double kMaximumDistance = 1.0e7; // points, any length or offset
constexpr double kMaximumFontSize = 10'000;
constexpr int kMaximumImageSide = 16'384;
// The writer and the reader count depth the same way, with the outermost value at 0. A value at
// depth 32 passes and one at 33 does not, so what plainValue writes is never too deep for
// Reader::plain.
constexpr int kMaximumPlainDepth = 32;

// Body keys.
const QString kText = QStringLiteral("text");
const QString kAttributes = QStringLiteral("attributes");
const QString kRuns = QStringLiteral("runs");
const QString kTables = QStringLiteral("tables");
// Unlike the keys above, this one sits inside an attribute set. It holds a nested map of the
// attributes that have no kind of their own in the form.
const QString kUser = QStringLiteral("user");

// Goes by the stored type and not by whether a conversion would work, so the text "12" or a
// boolean does not count as a number.
bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

bool isIntegerValue(const QVariant& value)
{
    return isNumber(value) && value.metaType().id() != QMetaType::Double && value.metaType().id() != QMetaType::Float;
}

quint32 checksum(const QByteArray& bytes)
{
    // The inner call yields zlib's starting value for a CRC-32 and the outer one runs over the
    // bytes. Writer and reader both come through here, so a change of algorithm makes data already
    // stored fail its check.
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// MARK: - Writing

QCborValue colorValue(const QColor& color)
{
    // Null stands for an invalid colour, and Reader::color turns it back into one. That keeps "no
    // colour" distinct from an absent key, which leaves the reader's default in place.
    if (!color.isValid()) return QCborValue(nullptr);
    // Extended RGB is kept as it is because its components may lie outside 0 to 1, which plain RGB
    // cannot hold. Colours of other kinds, such as HSV, are converted so that one set of four
    // components serves them all.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    return QCborArray{double(rgb.redF()), double(rgb.greenF()), double(rgb.blueF()), double(rgb.alphaF())};
}

QCborArray numbers(std::initializer_list<double> values)
{
    QCborArray array;
    for (double value : values) array.append(value);
    return array;
}

// Family and size are written every time because Reader::font demands them. Weight and italic are
// left out when normal, which is what the reader assumes for a missing key.
QCborMap fontValue(const QFont& font)
{
    QCborMap map;
    map.insert(QStringLiteral("family"), font.family());
    map.insert(QStringLiteral("size"), Fonts::pointSize(font));
    if (font.weight() != QFont::Normal) map.insert(QStringLiteral("weight"), int(font.weight()));
    if (font.italic()) map.insert(QStringLiteral("italic"), true);
    return map;
}

// Tables are written once and named by their index, so that blocks of one
// table come back sharing it.
struct TableIndex {
    // Keyed by address, since tables are the same by identity and not by column count. The runs
    // being written hold shared pointers to the tables, so an address cannot be reused while the
    // index lives.
    std::map<const TextTable*, qsizetype> index;
    QCborArray tables;

    // Answers the position of the table in the stored list, adding it on first sight: the first
    // table gets 0, the next different one 1, and a repeat gets its old number. Blocks with a null
    // table are all filed under the null pointer, as one table of one column.
    qsizetype indexOf(const std::shared_ptr<TextTable>& table)
    {
        const auto found = index.find(table.get());
        if (found != index.end()) return found->second;
        QCborMap map;
        map.insert(QStringLiteral("columns"), table ? table->numberOfColumns : 1);
        tables.append(map);
        index.emplace(table.get(), tables.size() - 1);
        return tables.size() - 1;
    }
};

// Writes only what differs from a default style; Reader::paragraphStyle starts from the same
// defaults and fills in what it finds. Changing a default in ParagraphStyle or TextTableBlock
// therefore changes the meaning of data already stored without that key.
QCborMap paragraphStyleValue(const ParagraphStyle& style, TableIndex& tables)
{
    const ParagraphStyle defaults;
    QCborMap map;
    if (style.alignment != defaults.alignment) map.insert(QStringLiteral("alignment"), int(style.alignment));
    if (style.lineBreakMode != defaults.lineBreakMode) map.insert(QStringLiteral("lineBreakMode"), int(style.lineBreakMode));
    if (style.lineSpacing != 0) map.insert(QStringLiteral("lineSpacing"), style.lineSpacing);
    if (style.paragraphSpacing != 0) map.insert(QStringLiteral("paragraphSpacing"), style.paragraphSpacing);
    if (style.minimumLineHeight != 0) map.insert(QStringLiteral("minimumLineHeight"), style.minimumLineHeight);
    if (style.maximumLineHeight != 0) map.insert(QStringLiteral("maximumLineHeight"), style.maximumLineHeight);
    if (!style.textBlocks.isEmpty()) {
        QCborArray blocks;
        // Supplies the defaults that are not zero. A padding of 1 is left out, while a padding of
        // 0 has to be written, because a missing key reads back as 1.
        const TextTableBlock standard;
        for (const TextTableBlock& block : style.textBlocks) {
            QCborMap entry;
            // Looking the index up also registers the table, so the table list is complete only
            // once every run has been converted.
            entry.insert(QStringLiteral("table"), tables.indexOf(block.table));
            entry.insert(QStringLiteral("row"), block.startingRow);
            entry.insert(QStringLiteral("column"), block.startingColumn);
            if (block.rowSpan != 1) entry.insert(QStringLiteral("rowSpan"), block.rowSpan);
            if (block.columnSpan != 1) entry.insert(QStringLiteral("columnSpan"), block.columnSpan);
            if (block.width != 0) entry.insert(QStringLiteral("width"), block.width);
            if (block.padding != standard.padding) entry.insert(QStringLiteral("padding"), block.padding);
            if (block.borderWidth != 0) entry.insert(QStringLiteral("borderWidth"), block.borderWidth);
            // An invalid border colour differs from the default black and is written as null. Left
            // out, it would come back as black.
            if (block.borderColor != standard.borderColor)
                entry.insert(QStringLiteral("borderColor"), colorValue(block.borderColor));
            // The default background is already invalid, so here a missing key is enough to say
            // "none".
            if (block.backgroundColor.isValid())
                entry.insert(QStringLiteral("backgroundColor"), colorValue(block.backgroundColor));
            blocks.append(entry);
        }
        map.insert(QStringLiteral("textBlocks"), blocks);
    }
    return map;
}

// All three keys are written even at their defaults, though Reader::shadow accepts a map that
// lacks any of them.
QCborMap shadowValue(const TextShadow& shadow)
{
    QCborMap map;
    map.insert(QStringLiteral("offset"), numbers({shadow.offset.width(), shadow.offset.height()}));
    map.insert(QStringLiteral("blurRadius"), shadow.blurRadius);
    map.insert(QStringLiteral("color"), colorValue(shadow.color));
    return map;
}

QCborMap attachmentValue(const TextAttachment& attachment)
{
    QCborMap map;
    // A picture is stored as PNG, which is lossless, whatever it was loaded from. If encoding
    // fails only the image key is missing; bounds, name and contents are still kept.
    if (!attachment.image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (writer.write(attachment.image)) map.insert(QStringLiteral("image"), png);
    }
    // A rectangle of zero width and zero height counts as null whatever its origin, and is left
    // out. TextAttachment::size() goes by the image in that case anyway.
    if (!attachment.bounds.isNull())
        map.insert(QStringLiteral("bounds"), numbers({attachment.bounds.x(), attachment.bounds.y(),
                                                      attachment.bounds.width(), attachment.bounds.height()}));
    if (!attachment.fileName.isEmpty()) map.insert(QStringLiteral("fileName"), attachment.fileName);
    if (!attachment.fileContents.isEmpty()) map.insert(QStringLiteral("fileContents"), attachment.fileContents);
    return map;
}

// Plain values (for attributes the form has no kind for): text, numbers,
// booleans, bytes, addresses, dates, lists and maps of them. Anything else
// answers undefined and is left out.
QCborValue plainValue(const QVariant& value, int depth = 0)
{
    // Undefined is the answer for "cannot be stored" throughout this function, and callers test
    // for it. The depth limit also bounds the recursion on nested lists and maps.
    if (depth > kMaximumPlainDepth) return QCborValue();
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::QString: return value.toString();
    case QMetaType::QByteArray: return value.toByteArray();
    // Stored as a CBOR address and not as text, so that the reader can hand back a QUrl instead of
    // a QString.
    case QMetaType::QUrl: return QCborValue(value.toUrl());
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? QCborValue(date) : QCborValue();
    }
    // A float is widened to double and comes back as a double.
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // CBOR integers are held here as signed 64-bit numbers. A larger unsigned value is left
        // out, since the cast below would turn it negative.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return QCborValue();
        return qint64(value.toULongLong());
    // Both list types are stored as the same array, so a QStringList comes back as a QVariantList
    // of strings.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QCborArray array;
        for (const QVariant& item : value.toList()) {
            const QCborValue plain = plainValue(item, depth + 1);
            // One item that cannot be stored drops the whole list. Skipping only that item would
            // shift the ones after it and give back a list that looks complete but is not.
            if (plain.isUndefined()) return QCborValue();
            array.append(plain);
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        QCborMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it) {
            const QCborValue plain = plainValue(it.value(), depth + 1);
            // As with lists, a single unstorable entry drops the whole map, and at the outermost
            // level the attribute with it.
            if (plain.isUndefined()) return QCborValue();
            map.insert(it.key(), plain);
        }
        return map;
    }
    default:
        // Reached by the integer types without a case of their own, such as int, short and long
        // long, all of which fit a signed 64-bit number.
        if (isIntegerValue(value)) return value.toLongLong();
        return QCborValue();
    }
}

// Converts one run's attributes. A known name is stored only when its value has the expected type
// and is silently skipped otherwise, because the reader would refuse the whole text over a wrong
// kind. Tables met on the way are added to the index shared by all runs.
QCborMap attributesValue(const QVariantMap& attributes, TableIndex& tables)
{
    QCborMap map;
    QCborMap user;
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        const QString& key = it.key();
        const QVariant& value = it.value();
        const QMetaType meta = value.metaType();
        if (key == AttributeName::Font) {
            if (meta == QMetaType::fromType<QFont>()) map.insert(key, fontValue(value.value<QFont>()));
        } else if (key == AttributeName::ForegroundColor || key == AttributeName::BackgroundColor) {
            if (meta == QMetaType::fromType<QColor>()) map.insert(key, colorValue(value.value<QColor>()));
        } else if (key == AttributeName::ParagraphStyle) {
            if (meta == QMetaType::fromType<ParagraphStyle>())
                map.insert(key, paragraphStyleValue(value.value<ParagraphStyle>(), tables));
        } else if (key == AttributeName::BaselineOffset || key == AttributeName::Kern) {
            // Whole and fractional numbers stay apart in the stored form, and Reader::attributes
            // uses that difference to choose between int and double.
            if (isIntegerValue(value)) map.insert(key, value.toLongLong());
            else if (isNumber(value)) map.insert(key, value.toDouble());
        } else if (key == AttributeName::Underline || key == AttributeName::StrikethroughStyle) {
            // Reduced to an int because the reader accepts only whole numbers in the int range for
            // line styles.
            if (isNumber(value)) map.insert(key, qint64(value.toInt()));
        } else if (key == AttributeName::Link) {
            if (meta == QMetaType::fromType<QUrl>()) map.insert(key, QCborValue(value.toUrl()));
            else if (meta == QMetaType::fromType<QString>()) map.insert(key, value.toString());
        } else if (key == AttributeName::Shadow) {
            if (meta == QMetaType::fromType<TextShadow>()) map.insert(key, shadowValue(value.value<TextShadow>()));
        } else if (key == AttributeName::Attachment) {
            if (meta == QMetaType::fromType<TextAttachment>())
                map.insert(key, attachmentValue(value.value<TextAttachment>()));
        } else if (key != kUser) {
            // Nesting these names apart from the known kinds lets a reader tell an application's
            // own attribute, which it restores, from a kind added by a later version, which it
            // skips. An attribute itself named "user" does not get here and is not stored.
            const QCborValue plain = plainValue(value);
            if (!plain.isUndefined()) user.insert(key, plain);
        }
    }
    // Leaving out an empty map means that a set with nothing storable stays empty, which is how
    // dataRepresentation knows to drop the run.
    if (!user.isEmpty()) map.insert(kUser, user);
    return map;
}

// MARK: - Reading

Error makeError(qint64 code, const QString& description, const QString& reason = {})
{
    // The description is the general message and the reason the detail, which goes into the info
    // map only when there is one.
    QVariantMap info;
    if (!reason.isEmpty()) info.insert(LocalizedFailureReasonErrorKey, reason);
    return Error(AttributedStringDataErrorDomain, code, description, {}, info);
}

Error damagedError(const QString& reason)
{
    return makeError(AttributedStringDataDamagedError, QStringLiteral("The stored text is damaged and cannot be read."),
                     reason);
}

// Reads one body; each step answers false with the reason kept.
class Reader {
public:
    // Holds the latest failure only and is not cleared by a success, so it means something only
    // right after a method has answered false.
    QString reason;

    bool fail(const QString& why)
    {
        reason = why;
        return false;
    }

    // Accepts whole and fractional numbers, both limits included. On failure the target keeps its
    // old value.
    bool number(const QCborValue& value, double low, double high, double* out, const QString& what)
    {
        if (!value.isInteger() && !value.isDouble()) return fail(QStringLiteral("%1 is not a number.").arg(what));
        const double v = value.toDouble();
        // The finite test is needed besides the range: a NaN compares false with both limits and
        // would otherwise pass.
        if (!std::isfinite(v) || v < low || v > high)
            return fail(QStringLiteral("%1 is out of range.").arg(what));
        *out = v;
        return true;
    }

    // A missing key succeeds and leaves the target alone, so the caller must put the default there
    // beforehand. A null is not a missing key and fails as not being a number.
    bool optionalNumber(const QCborMap& map, const QString& key, double low, double high, qreal* out, const QString& what)
    {
        const QCborValue value = map.value(key);
        if (value.isUndefined()) return true;
        double v = 0;
        if (!number(value, low, high, &v, what)) return false;
        *out = v;
        return true;
    }

    // A range whose upper limit lies below its lower one refuses every number. Callers rely on
    // this for an index into an empty list, where the range is 0 to -1.
    bool integer(const QCborValue& value, qint64 low, qint64 high, qint64* out, const QString& what)
    {
        if (!value.isInteger()) return fail(QStringLiteral("%1 is not a whole number.").arg(what));
        const qint64 v = value.toInteger();
        if (v < low || v > high) return fail(QStringLiteral("%1 is out of range.").arg(what));
        *out = v;
        return true;
    }

    // The value is narrowed to int after the check, so the limits passed in must themselves fit an
    // int.
    bool optionalInteger(const QCborMap& map, const QString& key, qint64 low, qint64 high, int* out, const QString& what)
    {
        const QCborValue value = map.value(key);
        if (value.isUndefined()) return true;
        qint64 v = 0;
        if (!integer(value, low, high, &v, what)) return false;
        *out = int(v);
        return true;
    }

    // Several methods below name a local variable map as well, which hides this one; hence their
    // calls through this.
    bool map(const QCborValue& value, QCborMap* out, const QString& what)
    {
        if (!value.isMap()) return fail(QStringLiteral("%1 is not a map.").arg(what));
        *out = value.toMap();
        return true;
    }

    bool color(const QCborValue& value, QColor* out, const QString& what)
    {
        if (value.isNull()) {
            *out = QColor();
            return true;
        }
        if (!value.isArray() || value.toArray().size() != 4)
            return fail(QStringLiteral("%1 is not four colour components.").arg(what));
        const QCborArray parts = value.toArray();
        double c[4];
        // Red, green and blue may lie far outside 0 to 1, as extended RGB allows. Alpha passes the
        // same wide check first and is then held to 0 to 1, since QColor gives an invalid colour
        // for any other alpha.
        for (int i = 0; i < 4; ++i)
            if (!number(parts.at(i), -1000, 1000, &c[i], what)) return false;
        if (c[3] < 0 || c[3] > 1) return fail(QStringLiteral("%1 has an alpha outside 0 to 1.").arg(what));
        *out = QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
        return true;
    }

    bool font(const QCborValue& value, QVariant* out)
    {
        const QString what = QStringLiteral("The font");
        QCborMap map;
        if (!this->map(value, &map, what)) return false;
        // The limit on the length applies to the name as stored, before it is passed on to build
        // the font.
        const QCborValue family = map.value(QStringLiteral("family"));
        if (!family.isString() || family.toString().isEmpty() || family.toString().size() > 1000)
            return fail(QStringLiteral("The font has no family."));
        double size = 0;
        // Size has no default: for a missing key the lookup gives undefined, which number refuses.
        if (!number(map.value(QStringLiteral("size")), 0.01, kMaximumFontSize, &size, QStringLiteral("The font size")))
            return false;
        int weight = QFont::Normal;
        if (!optionalInteger(map, QStringLiteral("weight"), 1, 1000, &weight, QStringLiteral("The font weight")))
            return false;
        // A missing italic passes this test and then converts to false.
        const QCborValue italic = map.value(QStringLiteral("italic"));
        if (!italic.isUndefined() && !italic.isBool()) return fail(QStringLiteral("The font's italic is not a boolean."));
        *out = Fonts::fontWithFamily(family.toString(), size, weight, italic.toBool());
        return true;
    }

    bool paragraphStyle(const QCborValue& value, QVariant* out)
    {
        QCborMap map;
        if (!this->map(value, &map, QStringLiteral("The paragraph style"))) return false;
        ParagraphStyle style;
        // The enums are read by way of ints that start at the defaults, so a missing key leaves
        // the default alignment and line break mode standing.
        int alignment = int(style.alignment);
        int mode = int(style.lineBreakMode);
        // The ranges 0 to 4 and 0 to 5 are the numbers of TextAlignment and LineBreakMode. They
        // are what makes the casts below yield a named value, so a new enumerator needs its limit
        // raised here. The chain stops at the first failure, which keeps that reason.
        if (!optionalInteger(map, QStringLiteral("alignment"), 0, 4, &alignment, QStringLiteral("The alignment"))
            || !optionalInteger(map, QStringLiteral("lineBreakMode"), 0, 5, &mode, QStringLiteral("The line break mode"))
            || !optionalNumber(map, QStringLiteral("lineSpacing"), -kMaximumDistance, kMaximumDistance, &style.lineSpacing,
                               QStringLiteral("The line spacing"))
            || !optionalNumber(map, QStringLiteral("paragraphSpacing"), -kMaximumDistance, kMaximumDistance,
                               &style.paragraphSpacing, QStringLiteral("The paragraph spacing"))
            || !optionalNumber(map, QStringLiteral("minimumLineHeight"), 0, kMaximumDistance, &style.minimumLineHeight,
                               QStringLiteral("The minimum line height"))
            || !optionalNumber(map, QStringLiteral("maximumLineHeight"), 0, kMaximumDistance, &style.maximumLineHeight,
                               QStringLiteral("The maximum line height")))
            return false;
        style.alignment = TextAlignment(alignment);
        style.lineBreakMode = LineBreakMode(mode);
        const QCborValue blocks = map.value(QStringLiteral("textBlocks"));
        if (!blocks.isUndefined()) {
            if (!blocks.isArray()) return fail(QStringLiteral("The text blocks are not a list."));
            // The count is checked before any block is converted, so an overlong list costs no
            // further work.
            if (blocks.toArray().size() > kMaximumTextBlocks)
                return fail(QStringLiteral("A paragraph is nested in more than %1 text blocks.").arg(kMaximumTextBlocks));
            for (const QCborValue& entryValue : blocks.toArray()) {
                QCborMap entry;
                if (!this->map(entryValue, &entry, QStringLiteral("A text block"))) return false;
                TextTableBlock block;
                qint64 table = 0;
                // Needs readTables to have run. With two tables the index may be 0 or 1; with none
                // the upper limit is -1 and any block is refused.
                if (!integer(entry.value(QStringLiteral("table")), 0, qint64(tables.size()) - 1, &table,
                             QStringLiteral("A text block's table")))
                    return false;
                // Copies the shared pointer and not the table, so blocks naming the same index
                // share one table and the comparison by identity in TextTableBlock holds after
                // reading.
                block.table = tables[size_t(table)];
                const qint64 maxCell = 100'000;
                if (!optionalInteger(entry, QStringLiteral("row"), 0, maxCell, &block.startingRow, QStringLiteral("A block's row"))
                    || !optionalInteger(entry, QStringLiteral("column"), 0, maxCell, &block.startingColumn,
                                        QStringLiteral("A block's column"))
                    || !optionalInteger(entry, QStringLiteral("rowSpan"), 1, maxCell, &block.rowSpan,
                                        QStringLiteral("A block's row span"))
                    || !optionalInteger(entry, QStringLiteral("columnSpan"), 1, maxCell, &block.columnSpan,
                                        QStringLiteral("A block's column span"))
                    || !optionalNumber(entry, QStringLiteral("width"), 0, kMaximumDistance, &block.width,
                                       QStringLiteral("A block's width"))
                    || !optionalNumber(entry, QStringLiteral("padding"), 0, kMaximumDistance, &block.padding,
                                       QStringLiteral("A block's padding"))
                    || !optionalNumber(entry, QStringLiteral("borderWidth"), 0, kMaximumDistance, &block.borderWidth,
                                       QStringLiteral("A block's border width")))
                    return false;
                // Pairs each key with the field it fills. A missing key keeps the block's default,
                // black for the border and none for the background, while a null makes either one
                // invalid.
                for (const auto& [key, target] : {std::pair{QStringLiteral("borderColor"), &block.borderColor},
                                                  std::pair{QStringLiteral("backgroundColor"), &block.backgroundColor}}) {
                    const QCborValue color = entry.value(key);
                    if (!color.isUndefined() && !this->color(color, target, QStringLiteral("A block's colour")))
                        return false;
                }
                style.textBlocks.append(block);
            }
        }
        *out = QVariant::fromValue(style);
        return true;
    }

    bool shadow(const QCborValue& value, QVariant* out)
    {
        QCborMap map;
        if (!this->map(value, &map, QStringLiteral("The shadow"))) return false;
        TextShadow shadow;
        const QCborValue offset = map.value(QStringLiteral("offset"));
        // A missing offset leaves the default of TextShadow; one that is present must have exactly
        // two numbers, width first.
        if (!offset.isUndefined()) {
            if (!offset.isArray() || offset.toArray().size() != 2)
                return fail(QStringLiteral("The shadow's offset is not two numbers."));
            double w = 0, h = 0;
            if (!number(offset.toArray().at(0), -kMaximumDistance, kMaximumDistance, &w, QStringLiteral("The shadow's offset"))
                || !number(offset.toArray().at(1), -kMaximumDistance, kMaximumDistance, &h,
                           QStringLiteral("The shadow's offset")))
                return false;
            shadow.offset = QSizeF(w, h);
        }
        // The offset may be negative but the blur may not.
        if (!optionalNumber(map, QStringLiteral("blurRadius"), 0, kMaximumDistance, &shadow.blurRadius,
                            QStringLiteral("The shadow's blur")))
            return false;
        const QCborValue color = map.value(QStringLiteral("color"));
        if (!color.isUndefined() && !this->color(color, &shadow.color, QStringLiteral("The shadow's colour"))) return false;
        *out = QVariant::fromValue(shadow);
        return true;
    }

    bool attachment(const QCborValue& value, QVariant* out)
    {
        QCborMap map;
        if (!this->map(value, &map, QStringLiteral("The attachment"))) return false;
        TextAttachment attachment;
        const QCborValue image = map.value(QStringLiteral("image"));
        if (!image.isUndefined()) {
            if (!image.isByteArray()) return fail(QStringLiteral("The attachment's image is not bytes."));
            // The buffer below reads straight from this array, so it has to outlive the image
            // reader.
            QByteArray png = image.toByteArray();
            // The signature is checked first and the format then named outright, so bytes of
            // another picture format are never tried.
            if (!png.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
                return fail(QStringLiteral("The attachment's image is not a PNG picture."));
            QBuffer buffer(&png);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "png");
            // The size comes from the picture's header, before any pixels are decoded. A side of
            // 16384 passes, while one of 16385 is refused without memory being taken for the
            // image.
            const QSize size = reader.size();
            if (!size.isValid() || size.width() > kMaximumImageSide || size.height() > kMaximumImageSide)
                return fail(QStringLiteral("The attachment's image is not a picture of a sensible size."));
            if (!reader.read(&attachment.image)) return fail(QStringLiteral("The attachment's image cannot be read."));
        }
        const QCborValue bounds = map.value(QStringLiteral("bounds"));
        if (!bounds.isUndefined()) {
            if (!bounds.isArray() || bounds.toArray().size() != 4)
                return fail(QStringLiteral("The attachment's bounds are not four numbers."));
            double v[4];
            // The first two numbers are the origin and may be negative; the last two are width and
            // height and may not.
            for (int i = 0; i < 4; ++i)
                if (!number(bounds.toArray().at(i), i < 2 ? -kMaximumDistance : 0, kMaximumDistance, &v[i],
                            QStringLiteral("The attachment's bounds")))
                    return false;
            attachment.bounds = QRectF(v[0], v[1], v[2], v[3]);
        }
        const QCborValue name = map.value(QStringLiteral("fileName"));
        if (!name.isUndefined() && !name.isString()) return fail(QStringLiteral("The attachment's file name is not text."));
        // A missing name gives an empty string, which is how TextAttachment says that there is no
        // file. The contents below work the same way.
        attachment.fileName = name.toString();
        const QCborValue contents = map.value(QStringLiteral("fileContents"));
        if (!contents.isUndefined() && !contents.isByteArray())
            return fail(QStringLiteral("The attachment's file contents are not bytes."));
        attachment.fileContents = contents.toByteArray();
        *out = QVariant::fromValue(attachment);
        return true;
    }

    // The counterpart of plainValue, recursive with the same depth limit. Where the writer quietly
    // leaves out what it cannot store, this fails, and with it the reading of the whole text.
    bool plain(const QCborValue& value, QVariant* out, int depth = 0)
    {
        if (depth > kMaximumPlainDepth) return fail(QStringLiteral("A value is nested too deeply."));
        if (value.isBool() || value.isString() || value.isByteArray() || value.isDouble() || value.isInteger()
            || value.isUrl()) {
            *out = value.toVariant();
            // Whole numbers come back in the smallest type that holds them.
            if (value.isInteger() && value.toInteger() >= std::numeric_limits<int>::min()
                && value.toInteger() <= std::numeric_limits<int>::max())
                *out = int(value.toInteger());
            return true;
        }
        if (value.isDateTime()) {
            if (!value.toDateTime().isValid()) return fail(QStringLiteral("A date is not valid."));
            *out = value.toDateTime();
            return true;
        }
        if (value.isArray()) {
            QVariantList list;
            for (const QCborValue& item : value.toArray()) {
                QVariant converted;
                if (!plain(item, &converted, depth + 1)) return false;
                list.append(converted);
            }
            *out = list;
            return true;
        }
        if (value.isMap()) {
            QVariantMap map;
            const QCborMap source = value.toMap();
            for (auto it = source.begin(); it != source.end(); ++it) {
                // A CBOR map may have keys of any type, but a QVariantMap only has text keys.
                // Other keys are refused, not converted, as two different ones could end up as the
                // same text.
                if (!it.key().isString()) return fail(QStringLiteral("A map has a key that is not text."));
                QVariant converted;
                if (!plain(it.value(), &converted, depth + 1)) return false;
                map.insert(it.key().toString(), converted);
            }
            *out = map;
            return true;
        }
        // Reached for null and undefined, among others, which plainValue never puts into a list or
        // map.
        return fail(QStringLiteral("A value is not a plain value."));
    }

    // Rebuilds one attribute set, with nested user attributes and known kinds side by side in one
    // flat map again. The output is assigned only at the end, so a failure leaves it as it was.
    bool attributes(const QCborValue& value, QVariantMap* out)
    {
        QCborMap map;
        if (!this->map(value, &map, QStringLiteral("An attribute set"))) return false;
        QVariantMap attributes;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it.key().isString()) return fail(QStringLiteral("An attribute name is not text."));
            const QString key = it.key().toString();
            const QCborValue v = it.value();
            QVariant converted;
            if (key == AttributeName::Font) {
                if (!font(v, &converted)) return false;
            } else if (key == AttributeName::ForegroundColor || key == AttributeName::BackgroundColor) {
                QColor color;
                if (!this->color(v, &color, QStringLiteral("A text colour"))) return false;
                converted = color;
            } else if (key == AttributeName::ParagraphStyle) {
                if (!paragraphStyle(v, &converted)) return false;
            } else if (key == AttributeName::BaselineOffset || key == AttributeName::Kern) {
                double n = 0;
                if (!number(v, -kMaximumDistance, kMaximumDistance, &n, key)) return false;
                // The cast to int cannot overflow, as the number has just been held to ten million
                // either way.
                converted = v.isInteger() ? QVariant(int(n)) : QVariant(n);
            } else if (key == AttributeName::Underline || key == AttributeName::StrikethroughStyle) {
                qint64 n = 0;
                if (!integer(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &n, key)) return false;
                converted = int(n);
            } else if (key == AttributeName::Link) {
                if (v.isUrl()) converted = v.toUrl();
                else if (v.isString()) converted = v.toString();
                else return fail(QStringLiteral("A link is neither an address nor text."));
            } else if (key == AttributeName::Shadow) {
                if (!shadow(v, &converted)) return false;
            } else if (key == AttributeName::Attachment) {
                if (!attachment(v, &converted)) return false;
            } else if (key == kUser) {
                QCborMap user;
                if (!this->map(v, &user, QStringLiteral("The other attributes"))) return false;
                for (auto u = user.begin(); u != user.end(); ++u) {
                    if (!u.key().isString()) return fail(QStringLiteral("An attribute name is not text."));
                    QVariant plainValue;
                    if (!plain(u.value(), &plainValue)) return false;
                    attributes.insert(u.key().toString(), plainValue);
                }
                // The entries have already been merged one by one. Going on to the insert below
                // would add an empty value under the name "user" as well.
                continue;
            } else {
                continue; // a kind of attribute of a later version
            }
            attributes.insert(key, converted);
        }
        *out = attributes;
        return true;
    }

    // Has to run before any attribute set is read, because text blocks name their tables by
    // position in this list. A missing list is valid and means that no table is used.
    bool readTables(const QCborValue& value)
    {
        if (value.isUndefined()) return true;
        if (!value.isArray()) return fail(QStringLiteral("The tables are not a list."));
        const QCborArray list = value.toArray();
        if (list.size() > kMaximumTables) return fail(QStringLiteral("There are more than %1 tables.").arg(kMaximumTables));
        for (const QCborValue& entryValue : list) {
            QCborMap entry;
            if (!map(entryValue, &entry, QStringLiteral("A table"))) return false;
            // One shared object for each entry, in stored order, so positions here match the
            // numbers given out by TableIndex::indexOf.
            auto table = std::make_shared<TextTable>();
            if (!optionalInteger(entry, QStringLiteral("columns"), 1, 100'000, &table->numberOfColumns,
                                 QStringLiteral("A table's number of columns")))
                return false;
            tables.push_back(table);
        }
        return true;
    }

    // Blocks take their own shared pointers from here, so the tables live on after the reader is
    // gone.
    std::vector<std::shared_ptr<TextTable>> tables;
};

} // namespace AttributedStringDataFile

// Converts the runs first, collecting the distinct attribute sets and the tables, then encodes the
// body and puts the header in front. For "abcd" with a link on the first two characters the body
// has one set and one run, 0, 2, 0: start, length and index of the set.
QByteArray AttributedString::dataRepresentation() const
{
    using namespace AttributedStringDataFile;
    // One index serves the whole string, since the cells of a table are usually spread over
    // several runs.
    TableIndex tables;
    QCborArray sets;
    // Finds a set by its encoded bytes. Attributes come out of their QVariantMap sorted by name,
    // so equal sets are built in the same order and give the same bytes.
    QHash<QByteArray, qsizetype> setIndex;
    QCborArray runs;
    for (const Run& run : runs_) {
        const QCborMap attributes = attributesValue(run.attributes, tables);
        // Nothing is lost by dropping this run: on reading, characters that no run covers have no
        // attributes.
        if (attributes.isEmpty()) continue;
        const QByteArray key = QCborValue(attributes).toCbor();
        auto found = setIndex.constFind(key);
        if (found == setIndex.constEnd()) {
            sets.append(attributes);
            // Leaves the iterator on the new entry, so the run below takes its index the same way
            // whether the set was new or known.
            found = setIndex.insert(key, sets.size() - 1);
        }
        runs.append(QCborArray{run.start, run.length, *found});
    }
    QCborMap body;
    body.insert(kText, string_);
    // Empty lists are left out and the reader takes a missing key as an empty one, so unattributed
    // text has a body of just its text.
    if (!sets.isEmpty()) body.insert(kAttributes, sets);
    if (!runs.isEmpty()) body.insert(kRuns, runs);
    if (!tables.tables.isEmpty()) body.insert(kTables, tables.tables);
    // The options store a fraction in a shorter form when that loses nothing: 0.5 takes 3 bytes
    // instead of 9, while 0.1 stays a full double.
    const QByteArray bodyBytes =
        QCborValue(body).toCbor(QCborValue::EncodingOptions(QCborValue::UseFloat | QCborValue::UseFloat16));

    QByteArray out;
    out.reserve(kHeaderSize + bodyBytes.size());
    out.append(kMagic);
    char word[4];
    // The same four bytes are used in turn for the two versions, the length and the checksum, each
    // appended before the next overwrites it.
    qToBigEndian(kMajorVersion, word);
    qToBigEndian(kMinorVersion, word + 2);
    out.append(word, 4);
    // Counts the body alone. A body of 300 bytes is stored as 00 00 01 2C and makes data of 320
    // bytes.
    qToBigEndian(quint32(bodyBytes.size()), word);
    out.append(word, 4);
    // Covers the body only; the header fields are checked one by one on reading.
    qToBigEndian(checksum(bodyBytes), word);
    out.append(word, 4);
    out.append(bodyBytes);
    return out;
}

// Checks from the outside in: magic, version, sizes, checksum, CBOR, and then the text, tables,
// sets and runs, each relying on the ones before. The first failure ends the reading, and no
// partly read string is returned. The error is written only on failure and may be null.
std::optional<AttributedString> AttributedString::fromData(const QByteArray& data, Error* error)
{
    using namespace AttributedStringDataFile;
    const auto fail = [error](const Error& e) -> std::optional<AttributedString> {
        if (error) *error = e;
        return std::nullopt;
    };
    const auto damaged = [&fail](const QString& reason) { return fail(damagedError(reason)); };

    // Only the first 12 bytes, magic and versions, are needed at this point. Data that ends
    // between there and byte 20 is reported as damaged further down.
    if (data.size() < kMagic.size() + 4 || !data.startsWith(kMagic))
        return fail(makeError(AttributedStringDataNotTextError, QStringLiteral("The data is not stored text.")));
    const quint16 major = qFromBigEndian<quint16>(data.constData() + kMagic.size());
    const quint16 minor = qFromBigEndian<quint16>(data.constData() + kMagic.size() + 2);
    // Comes before the size, length and checksum tests because a newer format may lay out the rest
    // differently, and would then be called damaged instead of newer. Version 1.3 would be read
    // here, version 2.0 refused.
    if (major > kMajorVersion)
        return fail(makeError(AttributedStringDataNewerVersionError,
                              QStringLiteral("The text was stored by a newer version of the application and cannot be read."),
                              QStringLiteral("Its format is version %1.%2; this version reads version %3.")
                                  .arg(major)
                                  .arg(minor)
                                  .arg(kMajorVersion)));
    if (major == 0) return damaged(QStringLiteral("The format version is 0."));
    if (data.size() > kMaximumBytes) return damaged(QStringLiteral("The data is larger than %1 bytes.").arg(kMaximumBytes));
    if (data.size() < kHeaderSize) return damaged(QStringLiteral("The header is cut short."));
    const quint32 length = qFromBigEndian<quint32>(data.constData() + 12);
    // The length must match exactly, so both data cut short and data with something appended are
    // caught before the checksum is computed.
    if (qsizetype(length) != data.size() - kHeaderSize)
        return damaged(
            QStringLiteral("The body is %1 bytes long instead of %2.").arg(data.size() - kHeaderSize).arg(length));
    const QByteArray bodyBytes = data.mid(kHeaderSize);
    if (checksum(bodyBytes) != qFromBigEndian<quint32>(data.constData() + 16))
        return damaged(QStringLiteral("The checksum does not match."));

    // Going through a stream reader makes the error and the end position available. Decoding stops
    // after one complete value, so bytes left inside the body show up only in the offset test
    // below.
    QCborStreamReader stream(bodyBytes);
    const QCborValue root = QCborValue::fromCbor(stream);
    if (stream.lastError() != QCborError::NoError)
        return damaged(QStringLiteral("The body cannot be read: %1.").arg(stream.lastError().toString()));
    if (stream.currentOffset() != bodyBytes.size()) return damaged(QStringLiteral("Bytes follow the body."));
    if (!root.isMap()) return damaged(QStringLiteral("The body is not a map."));
    const QCborMap body = root.toMap();

    // The text must be present but may be empty.
    const QCborValue textValue = body.value(kText);
    if (!textValue.isString()) return damaged(QStringLiteral("The text is missing."));
    const QString text = textValue.toString();
    if (text.size() > kMaximumTextLength)
        return damaged(QStringLiteral("The text is longer than %1 characters.").arg(kMaximumTextLength));

    // The same reader serves the tables and all the sets, as it carries the tables from one step
    // to the next.
    Reader reader;
    if (!reader.readTables(body.value(kTables))) return damaged(reader.reason);

    const QCborValue setsValue = body.value(kAttributes);
    QList<QVariantMap> sets;
    if (!setsValue.isUndefined()) {
        if (!setsValue.isArray()) return damaged(QStringLiteral("The attribute sets are not a list."));
        if (setsValue.toArray().size() > kMaximumAttributeSets)
            return damaged(QStringLiteral("There are more than %1 attribute sets.").arg(kMaximumAttributeSets));
        for (const QCborValue& set : setsValue.toArray()) {
            QVariantMap attributes;
            // The message counts sets from 1, and the size of the list is the number already read,
            // hence the added 1. Runs refer to sets from 0.
            if (!reader.attributes(set, &attributes))
                return damaged(QStringLiteral("Attribute set %1: %2").arg(sets.size() + 1).arg(reader.reason));
            sets.append(attributes);
        }
    }

    QList<Run> runs;
    const QCborValue runsValue = body.value(kRuns);
    // The end of the previous run, and so the lowest start allowed for the next. This keeps the
    // runs in order and apart, as attributedStringWithRuns requires.
    qint64 end = 0;
    if (!runsValue.isUndefined()) {
        if (!runsValue.isArray()) return damaged(QStringLiteral("The runs are not a list."));
        const QCborArray list = runsValue.toArray();
        // Each run covers at least one character, so a longer list cannot be valid and is refused
        // before the loop.
        if (list.size() > text.size()) return damaged(QStringLiteral("There are more runs than characters."));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QCborValue runValue = list.at(i);
            if (!runValue.isArray() || runValue.toArray().size() != 3)
                return damaged(QStringLiteral("Run %1 is not three numbers.").arg(i + 1));
            const QCborArray run = runValue.toArray();
            qint64 start = 0, count = 0, set = 0;
            // In a text of 10 characters, a run of start 0 and length 4 puts the end at 4; the
            // next may start from 4 to 10 and be no longer than what remains. A start of 10 passes
            // the first check but leaves the length a range of 1 to 0, so it is refused. The order
            // matters, as the second check uses the start read by the first.
            if (!reader.integer(run.at(0), end, text.size(), &start, QStringLiteral("Its start"))
                || !reader.integer(run.at(1), 1, text.size() - start, &count, QStringLiteral("Its length"))
                || !reader.integer(run.at(2), 0, sets.size() - 1, &set, QStringLiteral("Its attribute set")))
                return damaged(QStringLiteral("Run %1 lies outside the text or overlaps another: %2")
                                   .arg(i + 1)
                                   .arg(reader.reason));
            runs.append(Run{start, count, sets.at(set)});
            end = start + count;
        }
    }
    // Joins neighbouring runs with equal attributes, so the result has maximal runs even if the
    // data split them, and leaves the gaps between runs without attributes.
    return attributedStringWithRuns(text, runs);
}

} // namespace Platform
