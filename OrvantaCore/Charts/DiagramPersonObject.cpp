/*
 * Measures, draws, edits and archives one person box of a chart. Measuring and drawing share one
 * path: the style map becomes a cached BoxStyle, layoutBox places picture, name, event lines and
 * badge, and then either the height is returned or the painter works through the layout. Both
 * passes must agree on the number of lines, or the frame will not fit what is drawn in it. Fonts,
 * word widths and the last style are cached per thread, while the decoded picture belongs to the
 * box and is guarded by a mutex. Archive input goes through validationFailure before it reaches a
 * field.
 */
#include "OrvantaCore/Charts/DiagramPersonObject.h"

#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/UI/GraphicsContext.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <optional>

namespace DiagramPersonObjectDetail {

// Archive limits: a box holds a name, a few lines and a small picture; more
// than this is damage, not a chart.
constexpr int kMaxTextLength = 4096;
constexpr int kMaxInfoLines = 256;
// Counted on the image bytes themselves, so a base64 text may be about a third longer than this.
constexpr qsizetype kMaxPictureBytes = 1024 * 1024;
// The picture is decoded at most this many pixels on its longer side: sharp
// up to a zoom of about four at the default picture size.
constexpr int kPictureDecodeSide = 160;
// Room kept at the right and bottom of the frame for the screen's shadow.
constexpr qreal kShadowMargin = 3;
// Space between the name and the event lines.
constexpr qreal kSectionGap = 3;

// A font with its metrics, made once per font string: measuring thousands
// of boxes asks the same two or three fonts again and again.
struct FontInfo {
    QFont font;
    // Must stay declared before ascent, height and space: members are initialised in declaration
    // order, and those three are computed from it.
    QFontMetricsF metrics;
    qreal ascent;
    qreal height;
    qreal space;
    // Widths of words met so far: the names of a tree repeat (given names,
    // surnames), so most are measured once. Each thread has its own fonts.
    mutable QHash<QString, qreal> words;
    explicit FontInfo(const QFont& f)
        : font(f), metrics(f), ascent(metrics.ascent()), height(metrics.height()),
          space(metrics.horizontalAdvance(QLatin1Char(' ')))
    {
    }
    qreal wordWidth(const QString& word) const
    {
        // The hash is mutable because callers hold the font as const. No lock is needed as long as
        // a FontInfo stays on the thread whose cache made it.
        auto it = words.constFind(word);
        if (it != words.constEnd()) return it.value();
        // Keeps the memory bounded. Dropping every width costs only measuring again, since nothing
        // refers into the hash.
        if (words.size() > 50000) words.clear();
        const qreal w = metrics.horizontalAdvance(word);
        words.insert(word, w);
        return w;
    }
};

// Looks up the font under key in the style, falling back to the person box's default style, and
// returns it with its metrics from a per-thread cache. sizeDelta changes the pixel size and plain
// removes bold and italic; both are applied once, before the metrics are taken.
std::shared_ptr<const FontInfo> fontInfo(const QVariantMap& style, const QString& key, int sizeDelta = 0,
                                         bool plain = false)
{
    thread_local QHash<QString, std::shared_ptr<FontInfo>> cache;
    const QVariant value = style.value(key);
    QString cacheKey = value.typeId() == QMetaType::QFont ? DiagramStyles::fontString(value.value<QFont>())
                                                          : value.toString();
    // Size change and plainness are part of the key, because the same base font is cached both as
    // it is and in the badge's variant, whose key ends in "|-2|1".
    cacheKey += QStringLiteral("|%1|%2").arg(sizeDelta).arg(plain);
    auto it = cache.constFind(cacheKey);
    if (it != cache.constEnd()) return it.value();

    const QVariantMap defaults = DiagramStyles::defaultStyleForKind(QStringLiteral("diagramPersonObject"));
    QFont font = DiagramStyles::fontValue(style, key, DiagramStyles::fontValue(defaults, key));
    font.setHintingPreference(QFont::PreferNoHinting);
    // Qt refuses a pixel size of zero or less, hence the floor of 1. With a delta of -2 a 12 pixel
    // font becomes 10.
    if (sizeDelta) font.setPixelSize(qMax(1, font.pixelSize() + sizeDelta));
    if (plain) {
        font.setBold(false);
        font.setItalic(false);
    }
    // Clears only the cache's own shares: a BoxStyle still holding a font keeps it alive through
    // its shared_ptr.
    if (cache.size() > 64) cache.clear();
    auto info = std::make_shared<FontInfo>(font);
    cache.insert(cacheKey, info);
    return info;
}

// The values of a box style, read once per measuring or drawing.
struct BoxStyle {
    qreal boxWidth;
    qreal minimumHeight;
    qreal cornerRadius;
    qreal borderWidth;
    qreal padding;
    qreal lineSpacing;
    qreal pictureSize;
    bool showPictures;
    bool showNumbers;
    bool shadow;
    std::shared_ptr<const FontInfo> nameFont;
    std::shared_ptr<const FontInfo> baseFont;
    std::shared_ptr<const FontInfo> numberFont;

    // Clamps each number, so layout and drawing can rely on the ranges without checking again: a
    // boxWidth of 10 becomes 40, one of 5000 becomes 2000.
    explicit BoxStyle(const QVariantMap& style)
    {
        using namespace DiagramStyles;
        boxWidth = qBound<qreal>(40, numberValue(style, QStringLiteral("boxWidth"), 170), 2000);
        minimumHeight = qBound<qreal>(0, numberValue(style, QStringLiteral("minimumBoxHeight"), 40), 2000);
        cornerRadius = qBound<qreal>(0, numberValue(style, QStringLiteral("cornerRadius"), 5), 40);
        borderWidth = qBound<qreal>(0, numberValue(style, QStringLiteral("borderWidth"), 0.75), 10);
        padding = qBound<qreal>(0, numberValue(style, QStringLiteral("padding"), 6), 40);
        lineSpacing = qBound<qreal>(0, numberValue(style, QStringLiteral("lineSpacing"), 1.5), 40);
        pictureSize = qBound<qreal>(8, numberValue(style, QStringLiteral("pictureSize"), 36), 400);
        showPictures = boolValue(style, QStringLiteral("showPictures"), true);
        showNumbers = boolValue(style, QStringLiteral("showNumbers"), true);
        shadow = boolValue(style, QStringLiteral("shadow"), false);
        nameFont = fontInfo(style, QStringLiteral("nameFont"));
        baseFont = fontInfo(style, QStringLiteral("baseFont"));
        // The badge has no font entry of its own: it uses the base font two pixels smaller,
        // without bold or italic.
        numberFont = fontInfo(style, QStringLiteral("baseFont"), -2, true);
    }
};

// The box style of a style map, read once per map: the boxes of a chart
// share their kind's map, so measuring thousands of them reads it once.
const BoxStyle& boxStyle(const QVariantMap& style)
{
    // Holding a copy of the map is what makes the identity test below sound. The copy keeps the
    // shared data alive, so its address cannot be reused, and a write to any other copy detaches
    // that one first.
    thread_local QVariantMap last;
    thread_local std::optional<BoxStyle> cached;
    // Compares identity, not content: an equal map built separately is read again, which costs
    // time but gives the same result.
    if (!cached || !style.isSharedWith(last)) {
        cached.emplace(style);
        last = style;
    }
    // The reference is good until the next call on this thread with a different map, which
    // replaces the object in place. Don't keep it beyond one measuring or drawing.
    return *cached;
}

struct DetailLine {
    QString label;
    QString text;
    // A note has no label, and its text is drawn in the label colour.
    bool note = false;
};

// Where everything of a box goes, in the box's own y-down space (the top
// left corner at (0, 0)).
struct BoxLayout {
    // layoutBox leaves the height at 0. Drawing sets it from the actual frame, which may be taller
    // or lower than the box needs.
    QRectF body;          // the box itself (the frame less the shadow's room)
    // Only the horizontal place and the size are final after layoutBox; the top is set while
    // drawing, once the body's height is known.
    QRectF picture;       // empty: none
    qreal columnX = 0;    // the text column
    qreal columnWidth = 0;
    QStringList nameLines;
    // Stays empty when only measuring, where the lines are counted instead. Use contentHeight,
    // which is right in both cases.
    QList<DetailLine> details;
    QRectF badge;         // empty: none
    qreal contentHeight = 0;
    qreal height = 0;     // what the box needs
};

// The name in at most two lines: broken at the last space that lets the
// first line fit, the rest elided.
QStringList wrapName(const QString& name, const FontInfo& font, qreal firstWidth, qreal width, bool measureOnly)
{
    // Collapsing runs of white space guarantees that the split below yields no empty words.
    const QString simplified = name.simplified();
    if (simplified.isEmpty()) return {};
    // The widest run of whole words that fits the first line, summed from
    // word widths (the kerning across a space is far below the padding).
    const QStringList words = simplified.split(QLatin1Char(' '));
    qreal used = 0;
    int fitting = 0;
    for (const QString& word : words) {
        const qreal next = used + (fitting ? font.space : 0) + font.wordWidth(word);
        if (next > firstWidth) break;
        used = next;
        ++fitting;
    }
    if (fitting == words.size()) return {simplified};
    // The whole name then stays on one line, even if more words follow. When measuring, the text
    // is returned unelided, since only the number of lines matters there and it is the same either
    // way.
    if (fitting == 0) {
        // One word wider than the line.
        return {measureOnly ? simplified : font.metrics.elidedText(simplified, Qt::ElideRight, firstWidth)};
    }
    const QString first = words.mid(0, fitting).join(QLatin1Char(' '));
    const QString rest = words.mid(fitting).join(QLatin1Char(' '));
    return {first, measureOnly ? rest : font.metrics.elidedText(rest, Qt::ElideRight, width)};
}

// Turns the dictionaries into drawable lines, events first and notes after them. An entry without
// "enabled" counts as enabled. Any change to what is skipped here must be made in detailLineCount
// too, or boxes are sized for a different number of lines than they draw.
QList<DetailLine> detailLines(const QVariantList& events, const QVariantList& notes)
{
    QList<DetailLine> lines;
    for (const QVariant& entry : events) {
        const QVariantMap info = entry.toMap();
        if (!info.value(QStringLiteral("enabled"), true).toBool()) continue;
        const QString text = info.value(QStringLiteral("text")).toString().simplified();
        const QString label = info.value(QStringLiteral("localizedEventTypeString")).toString().simplified();
        // A label alone still makes a line; only an event with neither label nor text is dropped.
        if (text.isEmpty() && label.isEmpty()) continue;
        lines.append({label, text, false});
    }
    for (const QVariant& entry : notes) {
        const QVariantMap info = entry.toMap();
        if (!info.value(QStringLiteral("enabled"), true).toBool()) continue;
        const QString text = info.value(QStringLiteral("text")).toString().simplified();
        if (!text.isEmpty()) lines.append({QString(), text, true});
    }
    return lines;
}

// How many lines detailLines makes, without making them (measuring).
int detailLineCount(const QVariantList& events, const QVariantList& notes)
{
    static const QString enabledKey = QStringLiteral("enabled");
    static const QString textKey = QStringLiteral("text");
    static const QString labelKey = QStringLiteral("localizedEventTypeString");
    // Gives the same answer as simplified().isEmpty() in detailLines, but stops at the first
    // visible character and builds no new string.
    auto blank = [](const QVariant& v) {
        if (!v.isValid()) return true;
        const QString t = v.toString();
        for (QChar c : t)
            if (!c.isSpace()) return false;
        return true;
    };
    int n = 0;
    for (const QVariant& entry : events) {
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        // Reads the map in place instead of copying it as toMap() would. The cast is valid only
        // because the type was checked just before.
        const QVariantMap& info = *static_cast<const QVariantMap*>(entry.constData());
        const auto enabled = info.constFind(enabledKey);
        if (enabled != info.constEnd() && !enabled->toBool()) continue;
        // Adds 1 unless text and label are both blank, the same condition under which detailLines
        // keeps an event.
        n += !(blank(info.value(textKey)) && blank(info.value(labelKey)));
    }
    for (const QVariant& entry : notes) {
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap& info = *static_cast<const QVariantMap*>(entry.constData());
        const auto enabled = info.constFind(enabledKey);
        if (enabled != info.constEnd() && !enabled->toBool()) continue;
        n += !blank(info.value(textKey));
    }
    return n;
}

// Places the parts of a box for a given width and works out the height it needs. With measureOnly
// the texts are neither elided nor collected, only counted, which keeps sizing a large chart
// cheap. The widths and the height come out the same in both modes.
BoxLayout layoutBox(const BoxStyle& s, qreal width, const QString& name, const QVariantList& events,
                    const QVariantList& notes, const QString& number, bool hasPicture, bool measureOnly)
{
    BoxLayout l;
    const qreal margin = s.shadow ? kShadowMargin : 0;
    l.body = QRectF(0, 0, qMax<qreal>(1, width - margin), 0);
    // With width 170, padding 6, border 0.75, a picture of 36 and no shadow, the picture starts at
    // 6.75, the text column at 48.75, and the column is 170 - 48.75 - 6.75 = 114.5 wide.
    qreal x = s.padding + s.borderWidth;
    if (hasPicture && s.showPictures) {
        l.picture = QRectF(x, 0, s.pictureSize, s.pictureSize);
        x += s.pictureSize + s.padding;
    }
    l.columnX = x;
    // At least 1, so that a narrow box with a large picture doesn't pass a negative width on to
    // wrapping and eliding.
    l.columnWidth = qMax<qreal>(1, l.body.width() - x - s.padding - s.borderWidth);

    qreal firstWidth = l.columnWidth;
    if (s.showNumbers && !number.isEmpty()) {
        const QFontMetricsF& fm = s.numberFont->metrics;
        // A long number may take at most a third of the body; drawing elides what doesn't fit.
        const qreal badgeWidth = qMin(fm.horizontalAdvance(number) + 6, l.body.width() / 3);
        const qreal inset = s.borderWidth + 2.5;
        l.badge = QRectF(l.body.right() - inset - badgeWidth, inset, badgeWidth, s.numberFont->height + 1);
        // The name stays centred: keep clear of the badge on both sides.
        const qreal overlap = l.columnX + l.columnWidth - l.badge.left() + 2;
        // The overlap is taken off twice because the line is centred. In a 170 wide box without
        // picture the column ends at 163.25; a 20 wide badge starts at 146.75, so the overlap with
        // its 2 units of air is 18.5 and the first line gets 156.5 - 37 = 119.5. A third of the
        // column is the least it keeps. The second name line uses the full column.
        if (overlap > 0) firstWidth = qMax<qreal>(l.columnWidth / 3, l.columnWidth - 2 * overlap);
    }
    l.nameLines = wrapName(name, *s.nameFont, firstWidth, l.columnWidth, measureOnly);
    int details = 0;
    if (measureOnly) {
        details = detailLineCount(events, notes);
    } else {
        l.details = detailLines(events, notes);
        details = int(l.details.size());
    }

    // Line spacing goes between lines, not after the last one, hence the subtraction. Two name
    // lines of height 16 at spacing 1.5 take 33.5; three detail lines of 13 add the gap of 4.5 and
    // 42, which makes 80. The drawing code advances y by the same amounts, so change both
    // together.
    qreal content = 0;
    if (!l.nameLines.isEmpty()) content += l.nameLines.size() * (s.nameFont->height + s.lineSpacing) - s.lineSpacing;
    if (details > 0) {
        if (content > 0) content += kSectionGap + s.lineSpacing;
        content += details * (s.baseFont->height + s.lineSpacing) - s.lineSpacing;
    }
    l.contentHeight = content;
    // The content of 80 above, with padding 6 and border 0.75, needs 93.5, which beats a minimum
    // height of 40. A picture can raise this further, as it stands beside the text and not above
    // it.
    qreal needed = qMax(s.minimumHeight, 2 * (s.padding + s.borderWidth) + content);
    if (!l.picture.isEmpty()) needed = qMax(needed, 2 * (s.padding + s.borderWidth) + s.pictureSize);
    // The shadow's room is added last, because drawing takes it off the frame again to get the
    // body.
    l.height = needed + margin;
    return l;
}

// Checks archived properties and returns the reason they are refused, or an empty string when they
// are fine. The lists are appended to, so pass them in empty, and after a failure they may hold
// part of the lines: discard them.
QString validationFailure(const QVariantMap& properties, QVariantList* events, QVariantList* notes,
                          QByteArray* picture)
{
    // A missing value passes, as every property is optional; a value of another type is refused
    // rather than converted. The limit counts UTF-16 units.
    auto textOK = [](const QVariant& value, int limit) {
        return !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().size() <= limit);
    };
    const struct {
        const char* key;
        int limit;
    } texts[] = {{"personIdentifier", 2048}, {"name", kMaxTextLength}, {"numberText", 64}};
    for (const auto& t : texts) {
        if (!textOK(properties.value(QLatin1String(t.key)), t.limit))
            return QStringLiteral("The person box's \"%1\" is not a text of at most %2 characters.")
                .arg(QLatin1String(t.key)).arg(t.limit);
    }
    const QVariant gender = properties.value(QStringLiteral("gender"));
    if (gender.isValid()) {
        bool ok = false;
        const qlonglong g = gender.toLongLong(&ok);
        // Text and bool are refused by type because toLongLong would accept both: "1" and true
        // each convert to 1.
        if (!ok || gender.typeId() == QMetaType::QString || gender.typeId() == QMetaType::Bool || g < 0 || g > 2)
            return QStringLiteral("The person box's gender must be 0, 1 or 2.");
    }
    // Reads one list of line dictionaries into out and returns the failure text, empty on success.
    // A missing list is the same as an empty one.
    auto readLines = [&](const QString& key, const QStringList& textKeys, QVariantList* out) -> QString {
        const QVariant value = properties.value(key);
        if (!value.isValid()) return {};
        if (value.typeId() != QMetaType::QVariantList)
            return QStringLiteral("The person box's \"%1\" is not a list.").arg(key);
        const QVariantList list = value.toList();
        if (list.size() > kMaxInfoLines)
            return QStringLiteral("The person box's \"%1\" has more than %2 lines.").arg(key).arg(kMaxInfoLines);
        for (const QVariant& entry : list) {
            if (entry.typeId() != QMetaType::QVariantMap)
                return QStringLiteral("A line of the person box's \"%1\" is not a dictionary.").arg(key);
            const QVariantMap info = entry.toMap();
            // Copying known keys into a fresh map drops unknown ones, so that what is kept, and
            // later archived again, holds only checked types.
            QVariantMap clean;
            const QVariant enabled = info.value(QStringLiteral("enabled"));
            if (enabled.isValid() && enabled.typeId() != QMetaType::Bool)
                return QStringLiteral("A line of the person box's \"%1\" has an \"enabled\" that is not a "
                                      "true or false value.").arg(key);
            // Written out even when missing, so each line read from an archive states its flag.
            clean.insert(QStringLiteral("enabled"), enabled.isValid() ? enabled.toBool() : true);
            for (const QString& textKey : textKeys) {
                const QVariant text = info.value(textKey);
                if (!textOK(text, kMaxTextLength))
                    return QStringLiteral("A line of the person box's \"%1\" has a \"%2\" that is not a text of "
                                          "at most %3 characters.").arg(key, textKey).arg(kMaxTextLength);
                if (text.isValid()) clean.insert(textKey, text.toString());
            }
            out->append(clean);
        }
        return {};
    };
    // eventType is checked and kept so that it survives saving again; layout and drawing don't
    // read it.
    QString failure = readLines(QStringLiteral("eventInfoDictionaries"),
                                {QStringLiteral("text"), QStringLiteral("localizedEventTypeString"),
                                 QStringLiteral("eventType")},
                                events);
    if (failure.isEmpty()) failure = readLines(QStringLiteral("noteInfoDictionaries"), {QStringLiteral("text")}, notes);
    if (!failure.isEmpty()) return failure;

    const QVariant pictureValue = properties.value(QStringLiteral("pictureData"));
    if (pictureValue.isValid()) {
        QByteArray data;
        if (pictureValue.typeId() == QMetaType::QByteArray) {
            data = pictureValue.toByteArray();
        } else if (pictureValue.typeId() == QMetaType::QString) {
            // Text formats carry bytes as base64.
            const QByteArray text = pictureValue.toString().toLatin1();
            // The standard alphabet is tried first, then the URL variant, which has - and _ in
            // place of + and /. Without the abort flag Qt would skip invalid characters, and
            // damaged text would pass as shorter data.
            auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                decoded = QByteArray::fromBase64Encoding(
                    text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
            }
            if (!decoded) return QStringLiteral("The person box's picture is not readable data.");
            data = *decoded;
        } else {
            return QStringLiteral("The person box's picture is not data.");
        }
        if (data.size() > kMaxPictureBytes)
            return QStringLiteral("The person box's picture is larger than %1 KB.").arg(kMaxPictureBytes / 1024);
        // Looks at the leading bytes only. An image that begins correctly but fails to decode is
        // accepted here and drawn as a plain tinted square. Empty data passes too and means no
        // picture.
        const bool png = data.startsWith("\x89PNG\r\n\x1a\n");
        const bool jpeg = data.startsWith("\xff\xd8\xff");
        if (!data.isEmpty() && !png && !jpeg) return QStringLiteral("The person box's picture is not a PNG or JPEG image.");
        *picture = data;
    }
    return {};
}

} // namespace DiagramPersonObjectDetail

DiagramPersonObject::DiagramPersonObject()
{
    // Gives the box a complete style from the start, so it can be measured before anyone sets
    // another one.
    setStyle(DiagramStyles::defaultStyleForKind(diagramObjectKind()));
}

DiagramPersonObject::~DiagramPersonObject() = default;

Person* DiagramPersonObject::person() const
{
    return person_.get();
}

// Links the box to the person and notes the identifier, which is what the archive stores. Name,
// gender and events are not read from the person; the caller sets them. A null person clears the
// identifier as well.
void DiagramPersonObject::setPerson(Person* person)
{
    person_ = person;
    personIdentifier_ = person ? person->objectIDString() : QString();
}

void DiagramPersonObject::setName(const QString& name)
{
    if (name == name_) return;
    name_ = name;
    objectPropertiesDidChange();
}

void DiagramPersonObject::setGender(int gender)
{
    // Anything outside 0 to 2 becomes 2, drawn with the unknown fill colour. An archive with such
    // a value is refused instead.
    const int g = gender >= 0 && gender <= 2 ? gender : 2;
    if (g == gender_) return;
    gender_ = g;
    objectPropertiesDidChange();
}

void DiagramPersonObject::setEventInfoDictionaries(const QVariantList& infos)
{
    // Stored and announced without comparing, unlike the name or number. The frame keeps its size:
    // call sizeToFit afterwards, or set the list by key, which can adjust the height.
    eventInfos_ = infos;
    objectPropertiesDidChange();
}

void DiagramPersonObject::setNoteInfoDictionaries(const QVariantList& infos)
{
    noteInfos_ = infos;
    objectPropertiesDidChange();
}

void DiagramPersonObject::setNumberText(const QString& text)
{
    if (text == numberText_) return;
    numberText_ = text;
    objectPropertiesDidChange();
}

void DiagramPersonObject::setPictureData(const QByteArray& data)
{
    if (data == pictureData_) return;
    pictureData_ = data;
    // Forgets the decoded image along with its flag; otherwise drawing would go on showing the old
    // picture.
    picture_ = QImage();
    pictureDecoded_ = false;
    objectPropertiesDidChange();
}

QSizeF DiagramPersonObject::preferredSize() const
{
    using namespace DiagramPersonObjectDetail;
    const QVariantMap st = style();
    const BoxStyle& s = boxStyle(st);
    // Measures at the style's width, not the current frame's, so a box widened by hand gets its
    // standard width back from sizeToFit.
    const BoxLayout l = layoutBox(s, s.boxWidth, name_, eventInfos_, noteInfos_, numberText_, !pictureData_.isEmpty(), true);
    return QSizeF(s.boxWidth, std::ceil(l.height));
}

void DiagramPersonObject::sizeToFit()
{
    // With y pointing up, Qt's topLeft() is the corner with the smallest y, the lower left one as
    // seen. That corner stays put and the box grows upwards, whereas fitHeightToLines keeps the
    // upper edge.
    const QRectF f = frame();
    setFrame(QRectF(f.topLeft(), preferredSize()));
}

void DiagramPersonObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    Q_UNUSED(zoomFactor);
    using namespace DiagramPersonObjectDetail;
    QPainter* p = context.painter();
    if (!p) return;
    const QSizeF size = frame().size();
    if (size.width() <= 0 || size.height() <= 0) return;

    const QVariantMap st = style();
    const BoxStyle& s = boxStyle(st);
    // Laid out at the frame's real width, which may differ from the style's boxWidth.
    BoxLayout l = layoutBox(s, size.width(), name_, eventInfos_, noteInfos_, numberText_, !pictureData_.isEmpty(), false);
    const qreal margin = s.shadow ? kShadowMargin : 0;
    l.body.setHeight(qMax<qreal>(1, size.height() - margin));

    p->save();
    // The object's space is y up; lay the box out top down and let the
    // text stand upright: the flip is local to the box.
    p->translate(0, size.height());
    // A layout y of 10 in a 50 high box lands at 40 in the object's space. Everything below uses
    // y-down coordinates until the final restore.
    p->scale(1, -1);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);

    const QColor fill = DiagramStyles::colorValue(
        st, gender_ == 0 ? QStringLiteral("maleFillColor") : gender_ == 1 ? QStringLiteral("femaleFillColor")
                                                                         : QStringLiteral("unknownFillColor"),
        QColor(0xec, 0xeb, 0xe6));
    const QColor border = DiagramStyles::colorValue(st, QStringLiteral("borderColor"), QColor(0x8a, 0x93, 0x9c));
    const QColor textColor = DiagramStyles::colorValue(st, QStringLiteral("textColor"), QColor(0x20, 0x25, 0x2b));
    const QColor labelColor = DiagramStyles::colorValue(st, QStringLiteral("eventLabelColor"), QColor(0x67, 0x71, 0x7b));

    // The border lies inside the frame, so neighbouring boxes and lines
    // meet the frame's edge exactly.
    const qreal bw = s.borderWidth;
    // A pen is centred on its path, so the path moves in by half the border: 0.375 for a width of
    // 0.75.
    const QRectF outline = l.body.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    // Limits the corners to half the shorter side, so they can't run into each other in a low box.
    const qreal radius = qMin(s.cornerRadius, qMin(outline.width(), outline.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(outline, radius, radius);

    // Output mode leaves the shadow out but keeps its room, so the body has the same size and
    // place in both modes.
    if (s.shadow && mode != DiagramDrawingModeOutput) {
        // A soft shadow in the room kept for it: layers of falling alpha.
        p->setPen(Qt::NoPen);
        // All three layers have the same alpha; the soft edge comes from their overlap, as the
        // outermost rim is covered once and the inner part three times.
        for (int i = 3; i >= 1; --i) {
            QPainterPath shadowPath;
            const qreal grow = i * 0.6;
            shadowPath.addRoundedRect(outline.translated(1.5, 2).adjusted(-grow + 1, -grow + 1, grow, grow),
                                      radius + grow, radius + grow);
            p->setBrush(QColor(0, 0, 0, 18));
            p->drawPath(shadowPath);
        }
    }

    if (DiagramStyles::boolValue(st, QStringLiteral("useGradient"), false)) {
        QLinearGradient gradient(outline.topLeft(), outline.bottomLeft());
        gradient.setColorAt(0, fill.lighter(106));
        gradient.setColorAt(1, fill.darker(104));
        p->setBrush(gradient);
    } else {
        p->setBrush(fill);
    }
    // No border needs an explicit NoPen: Qt draws a pen of width 0 as a one pixel line.
    if (bw > 0) p->setPen(QPen(border, bw));
    else p->setPen(Qt::NoPen);
    p->drawPath(path);

    const qreal inner = s.padding + bw;
    if (!l.picture.isEmpty()) {
        // Centres the picture vertically: 36 high in a body of 94, it starts at 29. In a body too
        // low for it, it stays below the top padding and runs over at the bottom instead.
        l.picture.moveTop(l.body.top() + qMax(inner, (l.body.height() - l.picture.height()) / 2));
        // Bitmaps are drawn on several threads at once; the first to need
        // the picture decodes it.
        static QMutex decoding;
        // One mutex serves all boxes, so pictures are decoded one at a time. It covers both the
        // flag and the image.
        QMutexLocker lock(&decoding);
        if (!pictureDecoded_) {
            // Set before reading, so a picture that can't be decoded is tried once and not again
            // at every redraw.
            pictureDecoded_ = true;
            QBuffer buffer;
            buffer.setData(pictureData_);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QSize original = reader.size();
            // Larger images are scaled while being read: 640 by 480 becomes 160 by 120. Smaller
            // ones, and those whose size the reader can't tell, are read as they are.
            if (original.isValid() && qMax(original.width(), original.height()) > kPictureDecodeSide)
                reader.setScaledSize(original.scaled(kPictureDecodeSide, kPictureDecodeSide, Qt::KeepAspectRatio));
            picture_ = reader.read();
        }
        // A cheap copy, as QImage shares its pixels. It lets the drawing below run without the
        // lock, so other threads don't wait for it.
        const QImage picture = picture_;
        lock.unlock();
        QPainterPath frame;
        frame.addRoundedRect(l.picture, 2.5, 2.5);
        if (!picture.isNull()) {
            p->save();
            // Inside its own save and restore, since the clip would otherwise also cut the outline
            // and the texts drawn later.
            p->setClipPath(frame, Qt::IntersectClip);
            // Fill the square, cutting off what stands over (faces stay centred).
            const QSizeF fitted = QSizeF(picture.size()).scaled(l.picture.size(), Qt::KeepAspectRatioByExpanding);
            // Centred on the square: a 160 by 120 image is scaled to 48 by 36 for a 36 wide
            // square, and 6 units are cut off at each side.
            const QRectF target(l.picture.center().x() - fitted.width() / 2,
                                l.picture.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
            p->drawImage(target, picture);
            p->restore();
        } else {
            p->setBrush(fill.darker(108));
            p->setPen(Qt::NoPen);
            p->drawPath(frame);
        }
        // The brush still holds a fill from before; without clearing it, stroking the frame would
        // paint over the picture.
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(QColor(border.red(), border.green(), border.blue(), 140), 0.5));
        p->drawPath(frame);
    }

    // The texts sit as one block in the middle of the box.
    qreal y = l.body.top() + qMax(inner, (l.body.height() - l.contentHeight) / 2);
    const qreal right = l.columnX + l.columnWidth;
    p->setPen(textColor);
    p->setFont(s.nameFont->font);
    for (const QString& line : l.nameLines) {
        const qreal w = s.nameFont->metrics.horizontalAdvance(line);
        // Centred in the text column, not in the box, so a picture shifts the name to the right.
        // drawText takes the baseline, hence the ascent added to y.
        p->drawText(QPointF(l.columnX + qMax<qreal>(0, (l.columnWidth - w) / 2), y + s.nameFont->ascent), line);
        y += s.nameFont->height + s.lineSpacing;
    }
    if (!l.details.isEmpty()) {
        // Only the gap is added, because the last name line already moved y on by the line
        // spacing. Together they make up the distance layoutBox counted.
        if (!l.nameLines.isEmpty()) y += kSectionGap;
        const QFontMetricsF& fm = s.baseFont->metrics;
        p->setFont(s.baseFont->font);
        for (const DetailLine& line : l.details) {
            const qreal baseline = y + s.baseFont->ascent;
            QString label = line.label;
            qreal labelWidth = 0;
            const qreal space = fm.horizontalAdvance(QLatin1Char(' '));
            if (!label.isEmpty()) {
                labelWidth = fm.horizontalAdvance(label);
                // A label may take half the column when a text follows, so a long event name can't
                // push out the date and place. A label standing alone is not shortened.
                if (!line.text.isEmpty() && labelWidth > l.columnWidth / 2) {
                    label = fm.elidedText(label, Qt::ElideRight, l.columnWidth / 2);
                    labelWidth = fm.horizontalAdvance(label);
                }
            }
            const qreal gap = label.isEmpty() || line.text.isEmpty() ? 0 : space;
            // The text gets what label and space leave over, possibly nothing, in which case the
            // label is drawn alone.
            const QString text = fm.elidedText(line.text, Qt::ElideRight, qMax<qreal>(0, l.columnWidth - labelWidth - gap));
            const qreal total = labelWidth + gap + fm.horizontalAdvance(text);
            qreal x = l.columnX + qMax<qreal>(0, (l.columnWidth - total) / 2);
            if (!label.isEmpty()) {
                p->setPen(labelColor);
                p->drawText(QPointF(x, baseline), label);
                x += labelWidth + gap;
            }
            if (!text.isEmpty()) {
                p->setPen(line.note ? labelColor : textColor);
                p->drawText(QPointF(qMin(x, right), baseline), text);
            }
            y += s.baseFont->height + s.lineSpacing;
        }
    }

    if (!l.badge.isEmpty()) {
        const QFontMetricsF& fm = s.numberFont->metrics;
        // layoutBox made the badge 6 wider than the number, so eliding sets in only where the
        // limit of a third of the body applied.
        const QString number = fm.elidedText(numberText_, Qt::ElideRight, l.badge.width() - 4);
        QPainterPath badge;
        badge.addRoundedRect(l.badge, l.badge.height() / 2, l.badge.height() / 2);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(255, 255, 255, 170));
        p->drawPath(badge);
        p->setPen(labelColor);
        p->setFont(s.numberFont->font);
        const qreal w = fm.horizontalAdvance(number);
        // The badge is 1 unit higher than its font, so half a unit above the text centres it.
        p->drawText(QPointF(l.badge.center().x() - w / 2, l.badge.top() + 0.5 + s.numberFont->ascent), number);
    }
    p->restore();
}

// Keys and types must match what validationFailure accepts. The person is saved by identifier
// only, and the picture as its original bytes, not the reduced image used for drawing.
QVariantMap DiagramPersonObject::archiveProperties() const
{
    QVariantMap properties{
        {QStringLiteral("personIdentifier"), personIdentifier_},
        {QStringLiteral("name"), name_},
        {QStringLiteral("gender"), gender_},
        {QStringLiteral("eventInfoDictionaries"), eventInfos_},
        {QStringLiteral("noteInfoDictionaries"), noteInfos_},
        {QStringLiteral("numberText"), numberText_},
    };
    if (!pictureData_.isEmpty()) properties.insert(QStringLiteral("pictureData"), pictureData_);
    return properties;
}

bool DiagramPersonObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    QVariantList events;
    QVariantList notes;
    QByteArray picture;
    // Everything is checked into local variables first, so a refused archive leaves the box
    // exactly as it was. On success the person link is not restored, only its identifier.
    const QString failure = DiagramPersonObjectDetail::validationFailure(properties, &events, &notes, &picture);
    if (!failure.isEmpty()) {
        if (error) *error = Platform::Error(DiagramObjectsContainerErrorDomain, DiagramArchiveDamagedError, failure);
        return false;
    }
    personIdentifier_ = properties.value(QStringLiteral("personIdentifier")).toString();
    name_ = properties.value(QStringLiteral("name")).toString();
    // A missing gender has to be handled apart: toInt() of a missing value is 0, which would
    // select the male fill colour.
    gender_ = properties.contains(QStringLiteral("gender")) ? properties.value(QStringLiteral("gender")).toInt() : 2;
    eventInfos_ = events;
    noteInfos_ = notes;
    numberText_ = properties.value(QStringLiteral("numberText")).toString();
    pictureData_ = picture;
    picture_ = QImage();
    pictureDecoded_ = false;
    objectPropertiesDidChange();
    return true;
}

QVariant DiagramPersonObject::valueForUndefinedKey(const QString& key) const
{
    // The font lives in the style map, not in a field. If the style has no usable one, the default
    // of the box's kind is returned, so the caller gets a font either way.
    if (key == QLatin1String("baseFont")) {
        const QFont fallback = DiagramStyles::fontValue(DiagramStyles::defaultStyleForKind(diagramObjectKind()), key);
        return QVariant::fromValue(DiagramStyles::fontValue(style(), key, fallback));
    }
    if (key == QLatin1String("eventInfoDictionaries")) return eventInfos_;
    if (key == QLatin1String("noteInfoDictionaries")) return noteInfos_;
    if (key == QLatin1String("name")) return name_;
    return BaseDiagramObject::valueForUndefinedKey(key);
}

void DiagramPersonObject::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    if (key == QLatin1String("baseFont")) {
        QVariantMap newStyle = style();
        // Stored as text, the form in which fontInfo can use it as a cache key directly. Values
        // that are neither a font nor text are ignored.
        if (value.typeId() == QMetaType::QFont) newStyle.insert(key, DiagramStyles::fontString(value.value<QFont>()));
        else if (value.typeId() == QMetaType::QString) newStyle.insert(key, value.toString());
        else return;
        setStyle(newStyle);
        return;
    }
    if (key == QLatin1String("eventInfoDictionaries")) {
        setEventInfoDictionaries(value.toList());
        // Lines set by key refit the height at once, which the plain setter doesn't do.
        fitHeightToLines();
        return;
    }
    if (key == QLatin1String("noteInfoDictionaries")) {
        setNoteInfoDictionaries(value.toList());
        fitHeightToLines();
        return;
    }
    if (key == QLatin1String("name")) {
        setName(value.toString());
        return;
    }
    BaseDiagramObject::setValueForUndefinedKey(value, key);
}

// Adjusts the height to the current lines while keeping the frame's width and its upper edge. Does
// nothing if fitting on edit is switched off or the box has no size yet.
void DiagramPersonObject::fitHeightToLines()
{
    using namespace DiagramPersonObjectDetail;
    const QRectF f = frame();
    if (!fitsHeightToLinesWhenEdited() || f.isEmpty()) return;
    // The reference points into the per-thread cache and not into the map passed here, so it
    // outlives this statement.
    const BoxStyle& s = boxStyle(style());
    const BoxLayout l = layoutBox(s, f.width(), name_, eventInfos_, noteInfos_, numberText_, !pictureData_.isEmpty(), true);
    // Rounded up to a whole unit. Example: a frame from y 100 to 150 that now needs 64 becomes 86
    // to 150, so the box grows downwards on the chart.
    const qreal height = std::max<qreal>(editMinimumSize, std::ceil(l.height));
    // y up: the top edge is the frame's bottom() in Qt's terms.
    setFrame(QRectF(f.left(), f.bottom() - height, f.width(), height));
}
