/*
 * Saves a finished report as a magic prefix followed by one CBOR map, and opens it again. encode
 * puts the version, style, page background and elements into the map, with Writer walking the
 * element tree. decode goes from cheap checks to costly ones: prefix, size, a scan that builds
 * nothing, parsing, version, element count, and only then Reader creates elements. Helpers report
 * bad input by throwing Damaged, which decode turns into an error, so a caller gets a complete
 * controller or none. Writer and Reader share key names, kind names, side order and limits, which
 * have to change together.
 */
#include "OrvantaCore/Reports/ReportArchive.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"
#include "OrvantaCore/Reports/ReportTextLayout.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

using Platform::AttributedString;
using Platform::MutableAttributedString;
using Platform::Ref;
namespace AttributeName = Platform::AttributeName;

namespace ReportArchiveFile {

using namespace ReportArchive;

// What the reader parses at most: CBOR nesting (each element level takes
// two: the element's map and its children's list) and values in all.
constexpr int MaximumCborDepth = 2 * MaximumDepth + 16;
// Checked by scanProblem while it walks the bytes, before any value is created.
constexpr qint64 MaximumCborItems = 20000000;
// Pictures are decoded only up to this many pixels.
constexpr qint64 MaximumImagePixels = 64LL * 1024 * 1024;
// The upper bound for lengths read back, such as paddings, column widths, image sizes and spacer
// heights.
constexpr double MaximumLength = 1e6;
// Caps number lists and link lists, and also serves as the largest column span.
constexpr qsizetype MaximumListLength = 10000;

// Shared by writer and reader; countElements relies on the children key too.
const QString KindKey = QStringLiteral("kind");
const QString ChildrenKey = QStringLiteral("children");

struct KindName {
    ReportElementKind kind;
    const char* name;
};
// The names are part of the stored format: renaming one makes reports saved with the old name
// unreadable. Writer and Reader both use this table, so a new kind needs a row here as well as a
// case in each of their switches.
constexpr KindName KindNames[] = {
    {ReportElementKind::Section, "section"}, {ReportElementKind::Text, "text"},           {ReportElementKind::Table, "table"},
    {ReportElementKind::TableRow, "row"},    {ReportElementKind::TableCell, "cell"},      {ReportElementKind::Image, "image"},
    {ReportElementKind::PageBreak, "pageBreak"}, {ReportElementKind::Spacer, "spacer"}, {ReportElementKind::Rule, "rule"},
};

// A kind without a row gives an empty name, which Reader would refuse as unknown.
QString nameOfKind(ReportElementKind kind)
{
    for (const KindName& entry : KindNames)
        if (entry.kind == kind) return QString::fromLatin1(entry.name);
    return {};
}

// --- writing

QCborValue colorValue(const QColor& color)
{
    // Null stands for "no colour" and keeps its place in a list, so the four border colours stay
    // aligned with their sides; color() turns it back into an invalid colour.
    if (!color.isValid()) return QCborValue(QCborValue::Null);
    // Converted first because a colour may be held in another model, such as HSV. Opaque red is
    // stored as 1, 0, 0, 1.
    const QColor rgb = color.toRgb();
    return QCborArray{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QCborArray numbers(const QList<double>& values)
{
    QCborArray array;
    for (double value : values) array.append(value);
    return array;
}

QCborArray marginsValue(const QMarginsF& margins)
{
    // Stored as top, right, bottom, left, which differs from the argument order of QMarginsF;
    // margins() undoes this.
    return QCborArray{margins.top(), margins.right(), margins.bottom(), margins.left()};
}

// A plain value as CBOR (strings, numbers, booleans, bytes and lists and
// maps of them); undefined for anything else. Colours and pictures, as
// settings may hold them, become a colour name and PNG bytes.
QCborValue plainValue(const QVariant& value, int depth = 0)
{
    // Bounds the recursion through nested lists and maps: depths 0 to 8 are converted, and
    // anything deeper counts as not storable.
    if (depth > 8) return QCborValue();
    switch (value.metaType().id()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        // Infinity and NaN are dropped here because the reading side refuses numbers that are not
        // finite.
        return std::isfinite(value.toDouble()) ? QCborValue(value.toDouble()) : QCborValue();
    case QMetaType::QByteArray: return value.toByteArray();
    case QMetaType::QUrl: return value.toUrl().toString();
    case QMetaType::QColor: return value.value<QColor>().name(QColor::HexArgb);
    case QMetaType::QImage: {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A null picture or a failed PNG save gives undefined, so the caller omits the entry
        // instead of storing empty bytes.
        if (value.value<QImage>().isNull() || !value.value<QImage>().save(&buffer, "PNG")) return QCborValue();
        return png;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QCborArray array;
        // One item that cannot be stored rejects the whole list, since leaving it out would shift
        // the positions of those after it. The map case below drops just the entry, because its
        // other keys keep their meaning.
        for (const QVariant& item : value.toList()) {
            const QCborValue plain = plainValue(item, depth + 1);
            if (plain.isUndefined()) return QCborValue();
            array.append(plain);
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        QCborMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            const QCborValue plain = plainValue(it.value(), depth + 1);
            if (!plain.isUndefined()) map.insert(it.key(), plain);
        }
        return map;
    }
    default: return QCborValue();
    }
}

// Entries whose value cannot be stored are left out silently; the rest of the map is still
// written.
QCborMap plainMap(const QVariantMap& values)
{
    QCborMap map;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QCborValue plain = plainValue(it.value());
        if (!plain.isUndefined()) map.insert(it.key(), plain);
    }
    return map;
}

// Small capitals are the one trait of the styles' fonts that the text's
// stored form does not keep: the archive marks their runs with an attribute
// of its own, which the reader turns back into the font's capitalisation.
const QString SmallCapsAttribute = QStringLiteral("ORVREPT_SMALL_CAPS");

bool isSmallCaps(const QVariantMap& attributes)
{
    // A run without a font yields an invalid variant, whose type differs from QFont, so it counts
    // as not small caps.
    const QVariant font = attributes.value(AttributeName::Font);
    return font.metaType() == QMetaType::fromType<QFont>() && font.value<QFont>().capitalization() == QFont::SmallCaps;
}

// Attributed strings in their own versioned stored form, as a byte string.
QCborValue textValue(const AttributedString& text)
{
    // Most of the work is avoided when no run has small capitals: the text is then stored
    // directly, without copying its runs.
    const QList<AttributedString::Run>& runs = text.runs();
    if (std::none_of(runs.begin(), runs.end(), [](const AttributedString::Run& run) { return isSmallCaps(run.attributes); }))
        return QCborValue(text.dataRepresentation());
    // The marker goes into a copy, so the report's own text is unchanged. The characters stay the
    // same and only run attributes differ, which lets the original string be paired with the
    // marked runs.
    QList<AttributedString::Run> marked = runs;
    for (AttributedString::Run& run : marked)
        if (isSmallCaps(run.attributes)) run.attributes.insert(SmallCapsAttribute, true);
    return QCborValue(AttributedString::attributedStringWithRuns(text.string(), marked).dataRepresentation());
}

// Turns an element and its descendants into nested maps. One instance has to serve the whole
// report, because the element count runs across all top-level elements, and its caller has to test
// ok before using the result.
class Writer {
public:
    bool ok = true;

    QCborMap element(const ReportBaseElement* element, int depth)
    {
        QCborMap map;
        // The limits match those of Reader, so a report that is too large fails when saved and not
        // when opened. Exactly MaximumElements elements still pass. Once ok is false it stays
        // false, and the maps returned from then on are incomplete.
        if (depth > MaximumDepth || ++count_ > MaximumElements) {
            ok = false;
            return map;
        }
        map.insert(KindKey, nameOfKind(element->kind()));
        QCborArray links;
        // Empty link maps carry nothing and are skipped; the key itself is left out when no link
        // remains.
        for (const QVariantMap& link : element->linkAttributes())
            if (!link.isEmpty()) links.append(plainMap(link));
        if (!links.isEmpty()) map.insert(QStringLiteral("links"), links);
        if (!element->anchorName().isEmpty()) map.insert(QStringLiteral("anchor"), element->anchorName());
        // Flags are written only when set, because boolean() reads a missing key as false.
        if (element->keepWithNext()) map.insert(QStringLiteral("keepWithNext"), true);
        if (element->outlineLevel() > 0) map.insert(QStringLiteral("outlineLevel"), element->outlineLevel());

        switch (element->kind()) {
        case ReportElementKind::Section: {
            // The casts in this switch rely on kind() naming the element's real class.
            const auto* section = static_cast<const ReportSectionElement*>(element);
            if (section->backgroundColor().isValid()) map.insert(QStringLiteral("background"), colorValue(section->backgroundColor()));
            map.insert(QStringLiteral("padding"), marginsValue(section->padding()));
            if (section->keepTogether()) map.insert(QStringLiteral("keepTogether"), true);
            if (section->pageBreakBefore()) map.insert(QStringLiteral("pageBreakBefore"), true);
            break;
        }
        case ReportElementKind::Text:
            map.insert(QStringLiteral("text"), textValue(static_cast<const ReportTextElement*>(element)->text()));
            break;
        case ReportElementKind::Table: {
            const auto* table = static_cast<const ReportTableElement*>(element);
            map.insert(QStringLiteral("columnWidths"), numbers(table->columnWidths()));
            map.insert(QStringLiteral("headerRowCount"), table->headerRowCount());
            break;
        }
        case ReportElementKind::TableRow: break;
        case ReportElementKind::TableCell: {
            const auto* cell = static_cast<const ReportTableCellElement*>(element);
            map.insert(QStringLiteral("borderWidths"), numbers(cell->borderWidths()));
            QCborArray colors;
            // The four colours are stored by position, so this order has to stay the same as the
            // sides array in Reader.
            for (ReportSide side : {ReportSide::Top, ReportSide::Right, ReportSide::Bottom, ReportSide::Left})
                colors.append(colorValue(cell->borderColor(side)));
            map.insert(QStringLiteral("borderColors"), colors);
            if (cell->backgroundColor().isValid()) map.insert(QStringLiteral("background"), colorValue(cell->backgroundColor()));
            map.insert(QStringLiteral("padding"), marginsValue(cell->padding()));
            map.insert(QStringLiteral("columnSpan"), cell->columnSpan());
            break;
        }
        case ReportElementKind::Image: {
            const auto* image = static_cast<const ReportImageElement*>(element);
            if (!image->image().isNull()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                // If the picture cannot be saved as PNG, the key is left out and the element is
                // kept, with its size, title and alignment.
                if (image->image().save(&buffer, "PNG")) map.insert(QStringLiteral("image"), png);
            }
            // An empty size is not written, so the reader leaves the size of the new element as it
            // was created.
            if (!image->elementSize().isEmpty())
                map.insert(QStringLiteral("size"), QCborArray{image->elementSize().width(), image->elementSize().height()});
            if (!image->title().isEmpty()) map.insert(QStringLiteral("title"), textValue(image->title()));
            map.insert(QStringLiteral("alignment"), int(image->alignment()));
            break;
        }
        case ReportElementKind::PageBreak: break;
        case ReportElementKind::Spacer:
            map.insert(QStringLiteral("height"), static_cast<const ReportSpacerElement*>(element)->height());
            break;
        case ReportElementKind::Rule: {
            const auto* rule = static_cast<const ReportRuleElement*>(element);
            map.insert(QStringLiteral("lineWidth"), rule->lineWidth());
            map.insert(QStringLiteral("color"), colorValue(rule->color()));
            break;
        }
        }
        // Rows of a table and cells of a row are written through the same children list as the
        // content of a section, so no kind needs its own nesting code.
        const ReportElementList children = element->childElements();
        if (!children.isEmpty()) {
            QCborArray list;
            // Null children are skipped, and each level adds one to the depth that the limit is
            // tested against.
            for (const ReportElementRef& child : children)
                if (child) list.append(this->element(child.get(), depth + 1));
            map.insert(ChildrenKey, list);
        }
        return map;
    }

private:
    qint64 count_ = 0;
};

// --- reading

// Thrown inside the reader only; decode turns it into a Damaged error.
struct Damaged {
    QString reason;
};

// Does not return, so code after a failed test may take the tested value as valid without an else
// branch.
[[noreturn]] void damaged(const QString& reason)
{
    throw Damaged{reason};
}

// The body is walked once without building anything, so that nesting,
// size and well-formedness are known before it is parsed into values.
QString scanProblem(const QByteArray& body)
{
    QCborStreamReader reader(body);
    int depth = 0;
    qint64 items = 0;
    // The test comes last because the root sits at depth 0 and has to be read once before depth
    // says anything. A root that is no container ends the loop after one pass.
    do {
        if (reader.lastError() != QCborError::NoError) return reader.lastError().toString();
        // No next item means the current container is finished. Leaving it moves the reader on to
        // whatever follows, and leaving the root brings depth to 0, which ends the loop.
        if (depth > 0 && !reader.hasNext()) {
            if (!reader.leaveContainer()) return reader.lastError().toString();
            --depth;
            continue;
        }
        // Containers, map keys and map values each count as one: a map with a single number under
        // a single key makes three items.
        if (++items > MaximumCborItems) return QStringLiteral("It holds more than %1 values.").arg(MaximumCborItems);
        if (reader.isArray() || reader.isMap()) {
            // Tested before the container is entered, so the nesting never goes beyond the limit.
            if (++depth > MaximumCborDepth) return QStringLiteral("It is nested more than %1 deep.").arg(MaximumCborDepth);
            if (!reader.enterContainer()) return reader.lastError().toString();
        } else if (reader.isString()) {
            // CBOR strings may come in several chunks, so reading goes on until the status is no
            // longer Ok. That also moves the reader past the string, which is why next() is not
            // called for it; byte strings below work the same way.
            auto chunk = reader.readString();
            while (chunk.status == QCborStreamReader::Ok) chunk = reader.readString();
            if (chunk.status == QCborStreamReader::Error) return reader.lastError().toString();
        } else if (reader.isByteArray()) {
            auto chunk = reader.readByteArray();
            while (chunk.status == QCborStreamReader::Ok) chunk = reader.readByteArray();
            if (chunk.status == QCborStreamReader::Error) return reader.lastError().toString();
        } else if (reader.isTag()) {
            // Tags would let the parser produce extended types such as dates or URLs, which the
            // format does not use.
            return QStringLiteral("It holds a tagged value.");
        } else if (reader.isInvalid()) {
            // Data that ends too early may show up as an invalid item without an error being set,
            // hence the text of its own.
            return reader.lastError() != QCborError::NoError ? reader.lastError().toString() : QStringLiteral("It is cut short.");
        } else if (!reader.next()) {
            return reader.lastError().toString();
        }
    } while (depth > 0);
    if (reader.lastError() != QCborError::NoError) return reader.lastError().toString();
    // The offset now stands just behind the root value. If that ends at byte 90 of a body of 100,
    // the ten left over make the data damaged.
    if (reader.currentOffset() != body.size()) return QStringLiteral("Bytes follow the report.");
    return {};
}

// Names a value in an error message; the text is made only when one is needed.
struct Where {
    const QList<qsizetype>* path = nullptr; // of an element, each index from 1
    const char* name = nullptr;
    QString text() const
    {
        // Without a path the name stands alone. With the path 2, 1, 3 and the name "padding" the
        // result is "Element 2.1.3: padding", meaning the third child of the first child of the
        // second top-level element.
        if (!path) return QString::fromLatin1(name);
        QStringList indices;
        for (qsizetype index : *path) indices.append(QString::number(index));
        const QString element = QStringLiteral("Element ") + indices.join(QLatin1Char('.'));
        return name ? element + QStringLiteral(": ") + QLatin1String(name) : element;
    }
};

double number(const QCborValue& value, const Where& what, double minimum, double maximum)
{
    // Whole numbers are accepted as well as doubles, and both ends of the range are allowed.
    if (!value.isInteger() && !value.isDouble()) damaged(QStringLiteral("%1 is not a number.").arg(what.text()));
    const double result = value.toDouble();
    // NaN needs the separate test, because it compares false with both bounds and would otherwise
    // pass.
    if (!std::isfinite(result) || result < minimum || result > maximum) damaged(QStringLiteral("%1 is out of range.").arg(what.text()));
    return result;
}

qint64 integer(const QCborValue& value, const Where& what, qint64 minimum, qint64 maximum)
{
    // Stricter than number(): a double is refused even when it has no fraction, as with 3.0. The
    // bounds checked below are what make the callers' casts to int and to enums valid.
    if (!value.isInteger()) damaged(QStringLiteral("%1 is not a whole number.").arg(what.text()));
    const qint64 result = value.toInteger();
    if (result < minimum || result > maximum) damaged(QStringLiteral("%1 is out of range.").arg(what.text()));
    return result;
}

bool boolean(const QCborValue& value, const Where& what)
{
    // A missing flag means false, in line with the writer leaving out flags that are not set. A
    // null or a number is an error, though.
    if (value.isUndefined()) return false;
    if (!value.isBool()) damaged(QStringLiteral("%1 is not true or false.").arg(what.text()));
    return value.toBool();
}

QString string(const QCborValue& value, const Where& what)
{
    // A missing key arrives as undefined and fails here, which makes every field read through this
    // function required.
    if (!value.isString()) damaged(QStringLiteral("%1 is not text.").arg(what.text()));
    return value.toString();
}

QColor color(const QCborValue& value, const Where& what)
{
    // Null and a missing key both mean "no colour" and give an invalid QColor.
    if (value.isNull() || value.isUndefined()) return {};
    // For a value that is no array this gives an empty one, so the calls are harmless before the
    // test below.
    const QCborArray parts = value.toArray();
    if (!value.isArray() || parts.size() != 4) damaged(QStringLiteral("%1 is not a colour.").arg(what.text()));
    double channels[4];
    for (int i = 0; i < 4; ++i) channels[i] = number(parts.at(i), what, 0, 1);
    return QColor::fromRgbF(float(channels[0]), float(channels[1]), float(channels[2]), float(channels[3]));
}

QList<double> numberList(const QCborValue& value, const Where& what, qsizetype exactCount, double maximum)
{
    if (!value.isArray()) damaged(QStringLiteral("%1 is not a list of numbers.").arg(what.text()));
    const QCborArray array = value.toArray();
    // A negative exactCount accepts a list of any length up to the maximum, as for column widths;
    // borders, margins and sizes ask for an exact count.
    if ((exactCount >= 0 && array.size() != exactCount) || array.size() > MaximumListLength)
        damaged(QStringLiteral("%1 has %2 numbers.").arg(what.text()).arg(array.size()));
    QList<double> result;
    // The lower bound is 0, so negative widths, paddings and sizes are refused for every list read
    // this way.
    for (const QCborValue& item : array) result.append(number(item, what, 0, maximum));
    return result;
}

QMarginsF margins(const QCborValue& value, const Where& what)
{
    const QList<double> sides = numberList(value, what, 4, MaximumLength);
    // QMarginsF takes left, top, right, bottom. A stored list of 1, 2, 3, 4 therefore becomes left
    // 4, top 1, right 2, bottom 3.
    return QMarginsF(sides.at(3), sides.at(0), sides.at(1), sides.at(2));
}

// Plain values only (what the writer writes), into variants.
QVariantMap plainAttributes(const QCborValue& value, const Where& what)
{
    if (!value.isMap()) damaged(QStringLiteral("%1 is not a map.").arg(what.text()));
    QVariantMap result;
    const QCborMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Keys become names in a QVariantMap, so a key of another type has no equivalent and is
        // refused.
        if (!it.key().isString()) damaged(QStringLiteral("%1 has a key that is not text.").arg(what.text()));
        const QCborValue& v = it.value();
        if (v.isString() || v.isBool() || v.isInteger()) result.insert(it.key().toString(), v.toVariant());
        else if (v.isDouble() && std::isfinite(v.toDouble())) result.insert(it.key().toString(), v.toDouble());
        else damaged(QStringLiteral("%1 holds a value that is not plain.").arg(what.text()));
    }
    return result;
}

QFont font(const QCborValue& value, const Where& what)
{
    if (!value.isMap()) damaged(QStringLiteral("%1 is not a font.").arg(what.text()));
    const QCborMap map = value.toMap();
    // The family is required, since string() refuses a missing value; an overlong name is cut to
    // 200 characters and not treated as an error.
    QFont font(string(map.value(QStringLiteral("family")), what).left(200));
    const double size = number(map.value(QStringLiteral("size")), what, 0.1, 1000);
    // Typographic sizes keep their fraction, while pixel sizes have to be whole and positive. A
    // pixel size of 0.3 rounds to 0 and is raised to 1.
    if (boolean(map.value(QStringLiteral("typographicPoints")), what)) font.setPointSizeF(size);
    else font.setPixelSize(std::max(1, int(std::lround(size))));
    const QCborValue weight = map.value(QStringLiteral("weight"));
    // The range is tested before the cast, so the enum receives a weight from 1 to 1000.
    if (!weight.isUndefined()) font.setWeight(QFont::Weight(integer(weight, what, 1, 1000)));
    font.setItalic(boolean(map.value(QStringLiteral("italic")), what));
    if (boolean(map.value(QStringLiteral("smallCaps")), what)) font.setCapitalization(QFont::SmallCaps);
    return font;
}

// A text as version 1 wrote it: a list of runs of plain values.
AttributedString runsText(const QCborValue& value, const Where& what)
{
    if (!value.isArray()) damaged(QStringLiteral("%1 is not a list of runs.").arg(what.text()));
    // Each stored run adds its string with its own attributes, so the text grows in the order of
    // the list. An empty list gives an empty text.
    MutableAttributedString result;
    for (const QCborValue& runValue : value.toArray()) {
        if (!runValue.isMap()) damaged(QStringLiteral("A run of %1 is not a map.").arg(what.text()));
        const QCborMap run = runValue.toMap();
        QVariantMap attributes;
        const QCborValue others = run.value(QStringLiteral("attributes"));
        // Read first so that the dedicated keys below win: inserting a font or colour replaces an
        // attribute of the same name that came from this map.
        if (!others.isUndefined()) attributes = plainAttributes(others, what);
        const QCborValue fontValue = run.value(QStringLiteral("font"));
        if (!fontValue.isUndefined()) attributes.insert(AttributeName::Font, font(fontValue, what));
        for (const auto& [name, key] : {std::pair{AttributeName::ForegroundColor, "color"}, std::pair{AttributeName::BackgroundColor, "background"}}) {
            const QColor c = color(run.value(QLatin1String(key)), what);
            // A missing or null colour leaves the attribute out, so the run does not carry an
            // invalid colour.
            if (c.isValid()) attributes.insert(name, c);
        }
        const QCborValue paragraph = run.value(QStringLiteral("paragraph"));
        if (!paragraph.isUndefined()) {
            if (!paragraph.isMap()) damaged(QStringLiteral("A paragraph style of %1 is not a map.").arg(what.text()));
            const QCborMap p = paragraph.toMap();
            Platform::ParagraphStyle style;
            // A missing measure becomes 0; one that is present has to lie between 0 and the
            // maximum given.
            const auto optionalNumber = [&](const char* key, double maximum) {
                const QCborValue v = p.value(QLatin1String(key));
                return v.isUndefined() ? 0.0 : number(v, what, 0, maximum);
            };
            const QCborValue alignment = p.value(QStringLiteral("alignment"));
            // When the key is missing, the alignment of a default paragraph style stays. The
            // bounds keep the cast within 0 to 4.
            if (!alignment.isUndefined()) style.alignment = Platform::TextAlignment(integer(alignment, what, 0, 4));
            const QCborValue breakMode = p.value(QStringLiteral("lineBreakMode"));
            if (!breakMode.isUndefined()) style.lineBreakMode = Platform::LineBreakMode(integer(breakMode, what, 0, 5));
            style.lineSpacing = optionalNumber("lineSpacing", 1000);
            style.paragraphSpacing = optionalNumber("paragraphSpacing", 1000);
            style.minimumLineHeight = optionalNumber("minimumLineHeight", 1000);
            style.maximumLineHeight = optionalNumber("maximumLineHeight", 1000);
            attributes.insert(AttributeName::ParagraphStyle, QVariant::fromValue(style));
        }
        for (const auto& [name, key] : {std::pair{AttributeName::Underline, "underline"}, std::pair{AttributeName::StrikethroughStyle, "strikethrough"}}) {
            const QCborValue v = run.value(QLatin1String(key));
            if (!v.isUndefined()) attributes.insert(name, int(integer(v, what, 0, 0xffff)));
        }
        for (const auto& [name, key] : {std::pair{AttributeName::BaselineOffset, "baselineOffset"}, std::pair{AttributeName::Kern, "kern"}}) {
            const QCborValue v = run.value(QLatin1String(key));
            // Unlike the other measures these may be negative, since text can be lowered or set
            // tighter.
            if (!v.isUndefined()) attributes.insert(name, number(v, what, -1000, 1000));
        }
        // Every run needs its string, even an empty one; a missing one makes the report damaged.
        result.append(string(run.value(QStringLiteral("string")), what), attributes);
    }
    return result;
}

// A text in the form its major version wrote: the text's stored form from
// version 2 on, whose errors name the element.
AttributedString text(const QCborValue& value, const Where& what, qint64 major)
{
    // The major version alone chooses the form, because a list of runs and a byte string cannot
    // stand in for each other.
    if (major < 2) return runsText(value, what);
    if (!value.isByteArray()) damaged(QStringLiteral("%1 is not text data.").arg(what.text()));
    Platform::Error error;
    const std::optional<AttributedString> read = AttributedString::fromData(value.toByteArray(), &error);
    if (!read) {
        // The specific reason is preferred, with the general description as the fallback, so the
        // message says something in either case.
        const QString reason = error.localizedFailureReason();
        damaged(QStringLiteral("%1 cannot be read: %2").arg(what.text(), reason.isEmpty() ? error.localizedDescription() : reason));
    }
    const QList<AttributedString::Run>& runs = read->runs();
    // Texts without the marker are returned as read, which spares copying their runs.
    if (std::none_of(runs.begin(), runs.end(), [](const AttributedString::Run& run) { return run.attributes.contains(SmallCapsAttribute); }))
        return *read;
    QList<AttributedString::Run> restored = runs;
    for (AttributedString::Run& run : restored) {
        // Removing the marker and testing for it are one step, so it does not stay in the text. If
        // the run has lost its font there is nothing to set, and the run is kept without small
        // capitals.
        if (!run.attributes.remove(SmallCapsAttribute)) continue;
        const QVariant font = run.attributes.value(AttributeName::Font);
        if (font.metaType() != QMetaType::fromType<QFont>()) continue;
        QFont smallCaps = font.value<QFont>();
        smallCaps.setCapitalization(QFont::SmallCaps);
        run.attributes.insert(AttributeName::Font, smallCaps);
    }
    return AttributedString::attributedStringWithRuns(read->string(), restored);
}

QImage image(const QCborValue& value, const Where& what)
{
    if (!value.isByteArray()) damaged(QStringLiteral("%1 is not PNG data.").arg(what.text()));
    // The buffer reads from this array and the image reader from the buffer, so both have to live
    // until the picture is decoded.
    QByteArray bytes = value.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size comes from the header, so an oversized picture is refused before memory for its
    // pixels is needed.
    const QSize size = reader.size();
    // The product is formed in 64 bits: 70000 by 70000 would overflow an int. A picture of 8192 by
    // 8192 has exactly 67108864 pixels and is still accepted.
    if (!size.isValid() || qint64(size.width()) * size.height() > MaximumImagePixels)
        damaged(QStringLiteral("%1 is not a picture this program reads.").arg(what.text()));
    QImage result = reader.read();
    if (result.isNull()) damaged(QStringLiteral("%1 cannot be read: %2").arg(what.text(), reader.errorString()));
    return result;
}

// Builds elements from parsed values, depth first. One instance serves a whole report, because the
// count and the path that error messages name are kept across calls. After a throw the path is
// left as it was, so the instance cannot be used further.
class Reader {
public:
    explicit Reader(qint64 major) : major_(major) {}

    // The element at index (from 1) of its container's children.
    ReportElementRef element(const QCborValue& value, int depth, qsizetype index)
    {
        // Pushed before any test so that messages name this element; the matching removal stands
        // at the end.
        path_.append(index);
        if (depth > MaximumDepth) damaged(QStringLiteral("The elements are nested more than %1 deep.").arg(MaximumDepth));
        if (++count_ > MaximumElements) damaged(QStringLiteral("The report has more than %1 elements.").arg(MaximumElements));
        // Holds a pointer to the path and not a copy, so its text reflects the path at the moment
        // a message is made.
        const Where what{&path_, nullptr};
        if (!value.isMap()) damaged(QStringLiteral("%1 is not a map.").arg(what.text()));
        const QCborMap map = value.toMap();
        const QString kindName = string(map.value(KindKey), Where{&path_, "kind"});
        // Stays empty when no row of the table matches, which tells an unknown kind apart from the
        // known ones.
        std::optional<ReportElementKind> kind;
        for (const KindName& entry : KindNames)
            if (kindName == QLatin1String(entry.name)) kind = entry.kind;
        if (!kind) damaged(QStringLiteral("%1 is of the unknown kind \u201c%2\u201d.").arg(what.text(), kindName.left(100)));
        // A key that is missing gives undefined; most fields below test for that and then leave
        // the new element's own default in place.
        const auto field = [&](const char* key) { return map.value(QLatin1String(key)); };
        const auto label = [this](const char* key) { return Where{&path_, key}; };

        ReportElementRef element;
        switch (*kind) {
        case ReportElementKind::Section: {
            auto section = ReportSectionElement::create();
            section->setBackgroundColor(color(field("background"), label("background")));
            if (!field("padding").isUndefined()) section->setPadding(margins(field("padding"), label("padding")));
            section->setKeepTogether(boolean(field("keepTogether"), label("keepTogether")));
            section->setPageBreakBefore(boolean(field("pageBreakBefore"), label("pageBreakBefore")));
            element = section;
            break;
        }
        case ReportElementKind::Text: {
            auto textElement = ReportTextElement::create();
            if (!field("text").isUndefined()) textElement->setText(text(field("text"), label("text"), major_));
            element = textElement;
            break;
        }
        case ReportElementKind::Table: {
            auto table = ReportTableElement::create();
            // The number of widths is not compared with the number of cells in the rows.
            if (!field("columnWidths").isUndefined()) table->setColumnWidths(numberList(field("columnWidths"), label("columnWidths"), -1, MaximumLength));
            if (!field("headerRowCount").isUndefined())
                table->setHeaderRowCount(int(integer(field("headerRowCount"), label("headerRowCount"), 0, MaximumElements)));
            element = table;
            break;
        }
        case ReportElementKind::TableRow: element = ReportTableRowElement::create(); break;
        case ReportElementKind::TableCell: {
            auto cell = ReportTableCellElement::create();
            if (!field("borderWidths").isUndefined()) cell->setBorderWidths(numberList(field("borderWidths"), label("borderWidths"), 4, 1000));
            const QCborValue colors = field("borderColors");
            if (!colors.isUndefined()) {
                if (!colors.isArray() || colors.toArray().size() != 4) damaged(QStringLiteral("%1 are not four colours.").arg(label("borderColors").text()));
                // Has to be the order in which the writer stores the colours.
                const ReportSide sides[] = {ReportSide::Top, ReportSide::Right, ReportSide::Bottom, ReportSide::Left};
                for (int i = 0; i < 4; ++i) cell->setBorderColor(sides[i], color(colors.toArray().at(i), label("borderColors")));
            }
            cell->setBackgroundColor(color(field("background"), label("background")));
            if (!field("padding").isUndefined()) cell->setPadding(margins(field("padding"), label("padding")));
            // A span is at least 1, so a cell cannot claim zero columns.
            if (!field("columnSpan").isUndefined()) cell->setColumnSpan(int(integer(field("columnSpan"), label("columnSpan"), 1, MaximumListLength)));
            element = cell;
            break;
        }
        case ReportElementKind::Image: {
            auto picture = ReportImageElement::create();
            if (!field("image").isUndefined()) picture->setImage(image(field("image"), label("image")));
            if (!field("size").isUndefined()) {
                // Exactly two numbers, width and then height.
                const QList<double> size = numberList(field("size"), label("size"), 2, MaximumLength);
                picture->setElementSize(QSizeF(size.at(0), size.at(1)));
            }
            if (!field("title").isUndefined()) picture->setTitle(text(field("title"), label("title"), major_));
            if (!field("alignment").isUndefined()) picture->setAlignment(Platform::TextAlignment(integer(field("alignment"), label("alignment"), 0, 4)));
            element = picture;
            break;
        }
        case ReportElementKind::PageBreak: element = ReportPageBreakElement::create(); break;
        case ReportElementKind::Spacer:
            // The height is passed on creation, with 0 when none is stored.
            element = ReportSpacerElement::create(field("height").isUndefined() ? 0 : number(field("height"), label("height"), 0, MaximumLength));
            break;
        case ReportElementKind::Rule: {
            // A rule without a stored width is 0.5 wide.
            const double lineWidth = field("lineWidth").isUndefined() ? 0.5 : number(field("lineWidth"), label("lineWidth"), 0, 1000);
            element = ReportRuleElement::create(lineWidth, color(field("color"), label("color")));
            break;
        }
        }

        // From here on come the properties that elements of every kind share, so they are read
        // once, after the switch has made the element.
        const QCborValue links = field("links");
        if (!links.isUndefined()) {
            if (!links.isArray() || links.toArray().size() > MaximumListLength) damaged(QStringLiteral("%1 are not a list.").arg(label("links").text()));
            QList<QVariantMap> list;
            for (const QCborValue& link : links.toArray()) list.append(plainAttributes(link, label("links")));
            element->setLinkAttributes(list);
        }
        if (!field("anchor").isUndefined()) element->setAnchorName(string(field("anchor"), label("anchor")));
        element->setKeepWithNext(boolean(field("keepWithNext"), label("keepWithNext")));
        // Level 0 is what the writer leaves out, so a missing key and a stored 0 mean the same to
        // it.
        if (!field("outlineLevel").isUndefined())
            element->setOutlineLevel(int(integer(field("outlineLevel"), label("outlineLevel"), 0, MaximumDepth)));

        const QCborValue children = field("children");
        if (!children.isUndefined()) {
            if (!children.isArray()) damaged(QStringLiteral("%1 are not a list.").arg(label("children").text()));
            const QCborArray list = children.toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                // The child is built completely, with its own descendants, before it is attached.
                // Indices in messages start at 1, hence i + 1.
                const ReportElementRef child = this->element(list.at(i), depth + 1, i + 1);
                // The child has already taken its index off the path, so a message made here names
                // the container and not the child.
                adopt(element.get(), child, what);
            }
        }
        path_.removeLast();
        return element;
    }

private:
    qint64 major_;
    // Children of the kinds their container holds.
    static void adopt(ReportBaseElement* container, const ReportElementRef& child, const Where& what)
    {
        const ReportElementKind kind = child->kind();
        switch (container->kind()) {
        case ReportElementKind::Section:
        case ReportElementKind::TableCell:
            // Leaving the switch with break leads to the error at the end, while a child that fits
            // is added and returns. Rows and cells are refused here because they belong in tables
            // and rows.
            if (kind == ReportElementKind::TableRow || kind == ReportElementKind::TableCell) break;
            static_cast<ReportContainerElement*>(container)->addChild(child);
            return;
        case ReportElementKind::Table:
            if (kind != ReportElementKind::TableRow) break;
            // The cast is valid because the test above has established the child's kind.
            static_cast<ReportTableElement*>(container)->addRow(Ref<ReportTableRowElement>(static_cast<ReportTableRowElement*>(child.get())));
            return;
        case ReportElementKind::TableRow:
            if (kind != ReportElementKind::TableCell) break;
            static_cast<ReportTableRowElement*>(container)->addCell(Ref<ReportTableCellElement>(static_cast<ReportTableCellElement*>(child.get())));
            return;
        // Texts, images, page breaks, spacers and rules hold no children, so any child stored
        // under them is an error.
        default: break;
        }
        damaged(QStringLiteral("%1 holds a %2, which it cannot hold.").arg(what.text(), nameOfKind(kind)));
    }

    QList<qsizetype> path_;
    qint64 count_ = 0;
};

// Elements counted before any is made, so that a report of too many is
// refused without building them; depth is bounded by the scan already.
qint64 countElements(const QCborArray& elements, qint64 limit)
{
    // The limit handed down is what remains, so counting stops early. With a limit of 10 and six
    // elements, the first holding seven children, the inner call gets 4 and returns 7 at once; the
    // total of 13 then ends the outer loop. The result is thus exact only up to the limit.
    qint64 count = elements.size();
    for (qsizetype i = 0; i < elements.size() && count <= limit; ++i) {
        // An entry that is no map counts as one element without children; Reader reports it later.
        const QCborValue children = elements.at(i).toMap().value(ChildrenKey);
        if (children.isArray()) count += countElements(children.toArray(), limit - count);
    }
    return count;
}

Platform::Error makeError(qint64 code, const QString& description, const QString& reason = {})
{
    QVariantMap info;
    // Left out when empty, so that readers of the error do not find a blank reason.
    if (!reason.isEmpty()) info.insert(Platform::LocalizedFailureReasonErrorKey, reason);
    return Platform::Error(ErrorDomain, code, description, {}, info);
}

Platform::Error damagedError(const QString& reason)
{
    // The description is the same for all damage; the reason tells the cases apart.
    return makeError(DamagedError, QStringLiteral("The saved report is damaged and cannot be opened."), reason);
}

} // namespace ReportArchiveFile

namespace ReportArchive {

using namespace ReportArchiveFile;

// Returns empty data when the report exceeds a limit on depth, elements or bytes. No error object
// is filled, so the caller has to test for empty data.
QByteArray encode(const ReportController& controller)
{
    QCborMap root;
    root.insert(QStringLiteral("version"), QCborArray{MajorVersion, MinorVersion});
    // Style and background are optional: a controller without them gives a map without these keys,
    // and decode accepts that.
    if (const BaseReportGeneratorBaseStyle* style = controller.style()) {
        QCborMap map;
        map.insert(QStringLiteral("identifier"), style->identifier());
        map.insert(QStringLiteral("fontScaling"), style->fontScaling());
        root.insert(QStringLiteral("style"), map);
    }
    if (const ReportPageBackgroundRenderer* renderer = controller.pageBackgroundRenderer())
        root.insert(QStringLiteral("background"), plainMap(renderer->settings()));
    Writer writer;
    QCborArray elements;
    for (const ReportElementRef& element : controller.reportElements())
        if (element) elements.append(writer.element(element.get(), 1));
    // Has to be tested after all elements are written, since the maps are incomplete once a limit
    // was passed.
    if (!writer.ok) return {};
    root.insert(QStringLiteral("elements"), elements);
    // The prefix stands outside the CBOR, so foreign data can be recognised without parsing.
    QByteArray data = Magic + QCborValue(root).toCbor();
    if (data.size() > MaximumBytes) return {};
    return data;
}

std::unique_ptr<ReportController> decode(const QByteArray& data, Platform::Error* error)
{
    // Error may be null, so every early return goes through here instead of writing to it
    // directly.
    const auto fail = [error](const Platform::Error& e) -> std::unique_ptr<ReportController> {
        if (error) *error = e;
        return nullptr;
    };
    // Tested before the size, so that a large file of another kind is reported as not being a
    // report and not as damaged.
    if (!data.startsWith(Magic)) return fail(makeError(NotAReportError, QStringLiteral("The data is not a saved report.")));
    if (data.size() > MaximumBytes)
        return fail(damagedError(QStringLiteral("The report is larger than %1 bytes.").arg(MaximumBytes)));
    const QByteArray body = data.mid(Magic.size());
    // Has to come before fromCbor, which builds the values; the scan has then already bounded
    // their nesting and number.
    if (const QString problem = scanProblem(body); !problem.isEmpty())
        return fail(damagedError(QStringLiteral("The report cannot be read: %1").arg(problem)));
    const QCborValue rootValue = QCborValue::fromCbor(body);
    if (!rootValue.isMap()) return fail(damagedError(QStringLiteral("The report is not a map.")));
    const QCborMap root = rootValue.toMap();

    const QCborArray version = root.value(QStringLiteral("version")).toArray();
    // A version that is missing or no array becomes an empty array and fails the size test.
    if (version.size() < 2 || !version.at(0).isInteger() || !version.at(1).isInteger() || version.at(0).toInteger() < 1)
        return fail(damagedError(QStringLiteral("The report has no valid version.")));
    // Only the major number decides. A higher minor number is read as usual, and keys the reader
    // does not ask for are ignored.
    if (version.at(0).toInteger() > MajorVersion)
        return fail(makeError(NewerVersionError,
                              QStringLiteral("The report was saved by a newer version of the application and cannot be opened."),
                              QStringLiteral("Its format is version %1.%2; this version reads version %3.")
                                  .arg(version.at(0).toInteger())
                                  .arg(version.at(1).toInteger())
                                  .arg(MajorVersion)));

    auto controller = std::make_unique<ReportController>();
    try {
        Platform::Ref<BaseReportGeneratorBaseStyle> style;
        const QCborValue styleValue = root.value(QStringLiteral("style"));
        if (!styleValue.isUndefined()) {
            if (!styleValue.isMap()) damaged(QStringLiteral("The style is not a map."));
            const QCborMap map = styleValue.toMap();
            // An unknown style (one this version has not) falls back to the default look.
            const ReportStyleClass* styleClass =
                BaseReportGeneratorBaseStyle::styleClassForIdentifier(string(map.value(QStringLiteral("identifier")), Where{nullptr, "The style"}));
            // May still be null, hence the test before the scaling is applied.
            style = styleClass ? styleClass->create() : BaseReportGeneratorBaseStyle::defaultStyle();
            const QCborValue scaling = map.value(QStringLiteral("fontScaling"));
            // Bounded away from 0, so text cannot be scaled to nothing.
            if (style && !scaling.isUndefined()) style->setFontScaling(number(scaling, Where{nullptr, "The font scaling"}, 0.01, 100));
        }
        Platform::Ref<ReportPageBackgroundRenderer> renderer;
        const QCborValue background = root.value(QStringLiteral("background"));
        if (!background.isUndefined()) {
            if (!background.isMap()) damaged(QStringLiteral("The page background is not a map."));
            renderer = Platform::make<ReportPageBackgroundRenderer>();
            renderer->applySettings(background.toMap().toVariantMap());
        }
        const QCborValue elementsValue = root.value(QStringLiteral("elements"));
        if (!elementsValue.isArray()) damaged(QStringLiteral("The list of elements is missing."));
        // The major version reaches the reader because texts are stored differently before version
        // 2.
        Reader reader(version.at(0).toInteger());
        ReportElementList elements;
        const QCborArray list = elementsValue.toArray();
        // Has to precede the loop below, which starts creating elements at once.
        if (countElements(list, MaximumElements) > MaximumElements)
            damaged(QStringLiteral("The report has more than %1 elements.").arg(MaximumElements));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const ReportElementRef element = reader.element(list.at(i), 1, i + 1);
            // adopt() checks what containers hold, but top-level elements have no container, so
            // stray rows and cells are caught here.
            if (element->kind() == ReportElementKind::TableRow || element->kind() == ReportElementKind::TableCell)
                damaged(QStringLiteral("Element %1 is a %2 outside a table.").arg(i + 1).arg(nameOfKind(element->kind())));
            elements.append(element);
        }
        // The controller is filled only after everything has been read, so a failure above leaves
        // nothing half set.
        controller->setStyle(style);
        controller->setPageBackgroundRenderer(renderer);
        controller->setReportElements(elements);
    } catch (const Damaged& problem) {
        // Only Damaged is caught; other exceptions pass through to the caller. The controller made
        // above is released on return.
        return fail(damagedError(problem.reason));
    }
    return controller;
}

} // namespace ReportArchive
