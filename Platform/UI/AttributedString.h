#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class Error;

// Attribute names, as AppKit spells them.
namespace AttributeName {
inline const QString Font = QStringLiteral("NSFont");                        // QFont
inline const QString ForegroundColor = QStringLiteral("NSColor");            // QColor
inline const QString BackgroundColor = QStringLiteral("NSBackgroundColor");  // QColor
inline const QString ParagraphStyle = QStringLiteral("NSParagraphStyle");    // Platform::ParagraphStyle
inline const QString BaselineOffset = QStringLiteral("NSBaselineOffset");    // number (points, up)
inline const QString Kern = QStringLiteral("NSKern");                        // number (points)
inline const QString Attachment = QStringLiteral("NSAttachment");            // Platform::TextAttachment
inline const QString Shadow = QStringLiteral("NSShadow");                    // Platform::TextShadow
inline const QString Link = QStringLiteral("NSLink");                        // QUrl or QString
inline const QString Underline = QStringLiteral("NSUnderline");              // number (0 none)
inline const QString StrikethroughStyle = QStringLiteral("NSStrikethrough"); // number (0 none)
} // namespace AttributeName

inline const QString AttributedStringDataErrorDomain = QStringLiteral("AttributedStringDataErrorDomain");
// Codes of AttributedStringDataErrorDomain.
enum AttributedStringDataError : qint64 {
    AttributedStringDataNotTextError = 1,     // empty or foreign data (no magic)
    AttributedStringDataNewerVersionError = 2, // a major version this build does not read
    AttributedStringDataDamagedError = 3,     // anything else wrong, oversized included
};

// NSTextAlignment numbers.
enum class TextAlignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

// NSLineBreakMode numbers.
enum class LineBreakMode {
    WordWrapping = 0,
    CharWrapping = 1,
    Clipping = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

// The character standing for an attachment in the text.
inline constexpr char16_t kAttachmentCharacter = 0xFFFC;
// The truncation mark of the truncating line-break modes.
inline constexpr char16_t kEllipsis = 0x2026;

// A table of text blocks (NSTextTable): cells are paragraphs whose
// paragraph style names a block of the table. Shared by its blocks.
struct TextTable {
    int numberOfColumns = 1;
};

// One cell of a table (NSTextTableBlock).
struct TextTableBlock {
    std::shared_ptr<TextTable> table;
    int startingRow = 0;
    int rowSpan = 1;
    int startingColumn = 0;
    int columnSpan = 1;
    qreal width = 0;        // points; 0 = shared out of the free width
    qreal padding = 1.0;    // points on every side
    qreal borderWidth = 0;  // points
    QColor borderColor = Qt::black;
    QColor backgroundColor; // invalid = none
    // The same cell of the same table (the table by identity, as blocks share it).
    bool operator==(const TextTableBlock& other) const = default;
};

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
    qreal lineSpacing = 0;        // added between the lines of a paragraph
    qreal paragraphSpacing = 0;   // added after a paragraph
    qreal minimumLineHeight = 0;  // 0 = none
    qreal maximumLineHeight = 0;  // 0 = none
    QList<TextTableBlock> textBlocks;
    // Equal styles make equal runs (and adjacent runs with equal styles one run).
    bool operator==(const ParagraphStyle& other) const = default;
};

// An inline image (NSTextAttachment): drawn on the baseline (plus the
// baseline offset), sized by bounds or, when that is empty, by the image.
struct TextAttachment {
    QImage image;
    QRectF bounds;
    // The file the attachment was made from (NSFileWrapper), kept for copying
    // the text out: its preferred name and its contents; empty when none.
    QString fileName;
    QByteArray fileContents;
    QSizeF size() const { return bounds.isEmpty() ? QSizeF(image.size()) : bounds.size(); }
    // Equal attachments make equal attributed strings.
    bool operator==(const TextAttachment& other) const = default;
};

// A shadow under text (NSShadow). Offset as AppKit: positive height moves
// the shadow up in an unflipped space. Blur is not rendered.
struct TextShadow {
    QSizeF offset;
    qreal blurRadius = 0;
    QColor color = QColor(0, 0, 0, 85);
    bool operator==(const TextShadow& other) const = default;
};

// NSStringDrawingOptions.
enum StringDrawingOption : unsigned {
    UsesLineFragmentOrigin = 1u << 0,
    UsesFontLeading = 1u << 1,
    UsesDeviceMetrics = 1u << 3,
    TruncatesLastVisibleLine = 1u << 5,
};

// Text with runs of attributes (NSAttributedString). A copy is a value.
class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(const QString& string, const QVariantMap& attributes = {});
    // A string holding one attachment character.
    static AttributedString attributedStringWithAttachment(const TextAttachment& attachment);

    const QString& string() const { return string_; }
    qint64 length() const { return string_.size(); }
    bool isEmpty() const { return string_.isEmpty(); }

    // Attributes at index (which must be < length); effectiveStart/Length,
    // when given, receive the run's range.
    QVariantMap attributesAtIndex(qint64 index, qint64* effectiveStart = nullptr,
                                  qint64* effectiveLength = nullptr) const;
    QVariant attribute(const QString& name, qint64 index) const;
    AttributedString attributedSubstring(qint64 start, qint64 length) const;

    struct Run {
        qint64 start = 0;
        qint64 length = 0;
        QVariantMap attributes;
    };
    // Maximal runs of equal attributes covering the string in order.
    const QList<Run>& runs() const { return runs_; }
    // The string with these runs, which must be in order and not overlap;
    // they are clipped to the string, characters no run covers have no
    // attributes, and neighbours with equal attributes become one run.
    static AttributedString attributedStringWithRuns(const QString& string, const QList<Run>& runs);

    bool operator==(const AttributedString& other) const;

    // The stored form that reports and books keep (docs/ui-text.md): a
    // header with magic and version, then a CBOR body of the text, the
    // distinct attribute sets and the runs. Attributes whose values the form
    // cannot hold are left out (see the page).
    QByteArray dataRepresentation() const;
    // The string such data holds, or nothing with error set (of
    // AttributedStringDataErrorDomain) for empty, foreign, newer, damaged or
    // oversized data. Never changes anything else.
    static std::optional<AttributedString> fromData(const QByteArray& data, Error* error = nullptr);

    // Measuring and drawing, as for plain strings (see StringDrawing.h).
    QSizeF size() const;
    QRectF boundingRectWithSize(const QSizeF& size, unsigned options) const;
    void drawAtPoint(const QPointF& point) const;
    void drawInRect(const QRectF& rect) const;
    void drawWithRect(const QRectF& rect, unsigned options) const;

protected:
    void normalise();
    QString string_;
    QList<Run> runs_;
};

class MutableAttributedString : public AttributedString {
public:
    MutableAttributedString() = default;
    explicit MutableAttributedString(const QString& string, const QVariantMap& attributes = {});
    MutableAttributedString(const AttributedString& other) : AttributedString(other) {}

    void appendAttributedString(const AttributedString& other);
    void append(const QString& string, const QVariantMap& attributes = {});
    void replaceCharacters(qint64 start, qint64 length, const AttributedString& replacement);
    void deleteCharacters(qint64 start, qint64 length);
    void insertAttributedString(const AttributedString& other, qint64 index);

    // Out-of-range ranges are clipped to the string.
    void setAttributes(const QVariantMap& attributes, qint64 start, qint64 length);
    void addAttributes(const QVariantMap& attributes, qint64 start, qint64 length);
    void addAttribute(const QString& name, const QVariant& value, qint64 start, qint64 length);
    void removeAttribute(const QString& name, qint64 start, qint64 length);

private:
    // Replaces the attributes of every run part inside the range by what change makes of them.
    void changeAttributes(qint64 start, qint64 count, const std::function<QVariantMap(const QVariantMap&)>& change);
};

namespace TextLayout {
// The line of text that fits width for the mode, with "…" in place of what
// is cut (head, middle or tail); the text itself when it fits or when the
// mode does not truncate.
AttributedString truncated(const AttributedString& text, qreal width, LineBreakMode mode);
// The width of text laid out on one line (each paragraph on its own line).
qreal naturalWidth(const AttributedString& text);
// The number of lines text takes when laid out for width (0 = unlimited).
int lineCount(const AttributedString& text, qreal width);
} // namespace TextLayout

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ParagraphStyle)
Q_DECLARE_METATYPE(Platform::TextAttachment)
Q_DECLARE_METATYPE(Platform::TextShadow)
