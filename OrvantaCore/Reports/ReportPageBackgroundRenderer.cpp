/*
 * Paints what a report page carries around its content, in a fixed order (watermark, border,
 * ornaments, page number), and turns those choices into a plain map and back. Drawing works in
 * page space with y running down, so a context that is not flipped is first turned over. The
 * ornaments are placed before the border is stroked, because their bounds decide where its lines
 * are interrupted. The setters store whatever they are given while applySettings filters its
 * input, so drawing checks ranges again.
 */
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"

#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Reports/ReportOrnamentDrawings.h"

#include "Platform/Base/Localization.h"
#include "Platform/UI/GraphicsContext.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace PageBackgroundDetail {

// Used as an exclusive limit by both readInteger and the drawing code, so a new kind needs this
// count raised as well as a case in drawBorder.
constexpr int kBorderKindCount = 6;       // 0 none ... 5 corners only
constexpr int kWatermarkPositionCount = 9; // 1 top left ... 9 bottom right
constexpr int kAlignmentCount = 4;        // 0 left, 1 centre, 2 right, 3 outer edge
constexpr int kDefaultWatermarkPosition = 5;
constexpr int kPageNumberFontSize = 9;
// The ornaments' room: a share of the margin's height and of the text width.
constexpr double kOrnamentHeightOfMargin = 0.36;
// With a share of 0.36, a margin of 56 gives an ornament 20.16 of height; this cap takes over from
// margins of about 111.
constexpr double kOrnamentMaximumHeight = 40;
constexpr double kOrnamentWidthOfContent = 0.45;
constexpr double kOrnamentMaximumWidth = 220;
// An ornament that would come out lower than this is left out altogether.
constexpr double kOrnamentMinimumHeight = 3;
// The gap the border leaves around an ornament that sits on its line.
constexpr double kOrnamentGap = 6;

// The field order matters, because marginsFrom fills the struct by position.
struct Margins {
    double top = 0, right = 0, bottom = 0, left = 0;
};

// Accepts a list of any length: missing, negative and non-finite entries become 0, and entries
// after the fourth are ignored. {56, -3} gives a top margin of 56 and 0 for the rest.
Margins marginsFrom(const QList<double>& widths)
{
    auto width = [&](qsizetype i) {
        const double w = i < widths.size() ? widths.at(i) : 0;
        return std::isfinite(w) && w > 0 ? w : 0.0;
    };
    return {width(0), width(1), width(2), width(3)};
}

// The finite test comes first because NaN compares false with both bounds and clamp would not
// catch it. Infinity also becomes 0, not 1.
double clampedUnit(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// ---- reading settings: plain values as the archive and the defaults bring them

bool readNumber(const QVariantMap& settings, const QString& key, double* out)
{
    // As in the other readers here, a missing key or a value of the wrong kind returns false and
    // leaves *out as it was.
    const auto it = settings.constFind(key);
    if (it == settings.constEnd() || !DiagramStyles::isNumber(*it)) return false;
    *out = it->toDouble();
    return true;
}

// A whole number in [minimum, maximum); anything else is ignored.
bool readInteger(const QVariantMap& settings, const QString& key, int minimum, int limit, int* out)
{
    double value = 0;
    // NaN fails the comparison with its own floor, and infinities fail the range test, so the
    // conversion to int sees only values that fit. 2.0 is read as 2, while 2.5 is refused.
    if (!readNumber(settings, key, &value) || value != std::floor(value) || value < minimum || value >= limit) return false;
    *out = int(value);
    return true;
}

bool readString(const QVariantMap& settings, const QString& key, QString* out)
{
    const auto it = settings.constFind(key);
    // The stored type must match exactly; a number is refused although QVariant could turn it into
    // text.
    if (it == settings.constEnd() || it->typeId() != QMetaType::QString) return false;
    *out = it->toString();
    return true;
}

bool readBool(const QVariantMap& settings, const QString& key, bool* out)
{
    const auto it = settings.constFind(key);
    // A 0 or 1 stored as an integer does not count as a flag.
    if (it == settings.constEnd() || it->typeId() != QMetaType::Bool) return false;
    *out = it->toBool();
    return true;
}

// [r, g, b, a] in 0 to 1, as the archive keeps colours.
QVariantList colorToList(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

bool readColor(const QVariantMap& settings, const QString& key, QColor* out)
{
    const auto it = settings.constFind(key);
    if (it == settings.constEnd() || it->typeId() != QMetaType::QVariantList) return false;
    const QVariantList parts = it->toList();
    if (parts.size() != 4) return false;
    // The channels are collected first and *out is written only after all four pass, so one bad
    // entry leaves the old colour whole. Numbers out of range are clamped, not refused: 1.2
    // becomes 1.
    float channels[4];
    for (int i = 0; i < 4; ++i) {
        if (!DiagramStyles::isNumber(parts.at(i))) return false;
        channels[i] = float(clampedUnit(parts.at(i).toDouble()));
    }
    *out = QColor::fromRgbF(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

// ---- drawing

// The border's rectangle: inside the page at half of each margin.
QRectF borderRect(const QSizeF& page, const Margins& m)
{
    // Half of both margins comes off each dimension: a page 595 wide with margins of 56 gives left
    // 28 and width 539, so the right edge is at 567. Margins that add up to more than twice the
    // page make the size negative, which the drawing helpers have to expect.
    return QRectF(m.left / 2, m.top / 2, page.width() - (m.left + m.right) / 2, page.height() - (m.top + m.bottom) / 2);
}

// The size test matters most for the inner lines, whose inset can use up a small frame: a width of
// 6 inset by 3 on both sides leaves 0.
void strokeRect(QPainter& painter, const QRectF& rect, double width, const QColor& color)
{
    if (rect.width() <= 0 || rect.height() <= 0) return;
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

void drawCorners(QPainter& painter, const QRectF& rect, const QColor& color)
{
    // The arms are a tenth of the shorter side, held between 12 and 48: a frame 300 wide gets 30,
    // one 539 wide gets 48 instead of 53.9.
    const double length = std::clamp(std::min(rect.width(), rect.height()) * 0.1, 12.0, 48.0);
    auto corners = [&](const QRectF& r, double arm, double width) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF tl = r.topLeft(), tr = r.topRight(), bl = r.bottomLeft(), br = r.bottomRight();
        // Each bracket is a single polyline through its corner point, so the mitre join makes a
        // sharp corner that two separate lines would not share.
        painter.drawPolyline(QPolygonF{tl + QPointF(0, arm), tl, tl + QPointF(arm, 0)});
        painter.drawPolyline(QPolygonF{tr + QPointF(-arm, 0), tr, tr + QPointF(0, arm)});
        painter.drawPolyline(QPolygonF{br + QPointF(0, -arm), br, br + QPointF(-arm, 0)});
        painter.drawPolyline(QPolygonF{bl + QPointF(arm, 0), bl, bl + QPointF(0, -arm)});
    };
    corners(rect, length, 1.25);
    // A finer bracket inside the first, as on a printer's frame.
    if (rect.width() > 8 && rect.height() > 8) corners(rect.adjusted(3.5, 3.5, -3.5, -3.5), length * 0.6, 0.6);
}

// Leaves its pen and brush set on the painter, so the caller wraps it in save and restore. Kinds
// without a case draw nothing.
void drawBorder(QPainter& painter, int kind, const QRectF& rect, const QColor& color)
{
    switch (kind) {
    case 1: // thin line
        strokeRect(painter, rect, 0.75, color);
        break;
    case 2: // double line
        strokeRect(painter, rect, 0.6, color);
        strokeRect(painter, rect.adjusted(3, 3, -3, -3), 0.6, color);
        break;
    case 3: // thick and thin
        // Half of the thick pen reaches 1.125 inwards and the thin line begins at 3.75 - 0.3 =
        // 3.45, which leaves about 2.3 of white between them.
        strokeRect(painter, rect, 2.25, color);
        strokeRect(painter, rect.adjusted(3.75, 3.75, -3.75, -3.75), 0.6, color);
        break;
    case 4: { // rounded
        if (rect.width() <= 0 || rect.height() <= 0) break;
        // A quarter of the shorter side limits the radius on small frames; the full 12 applies
        // from a side of 48 upwards.
        const double radius = std::min(12.0, std::min(rect.width(), rect.height()) / 4);
        painter.setPen(QPen(color, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect, radius, radius);
        break;
    }
    case 5:
        drawCorners(painter, rect, color);
        break;
    default:
        break;
    }
}

// Where an ornament goes: the path scaled into the room of a margin,
// centred on centre, flipped upside down when asked.
QPainterPath placedOrnament(const QPainterPath& drawing, QPointF centre, double marginHeight, double contentWidth, bool flip)
{
    const QRectF bounds = drawing.boundingRect();
    // An empty result tells the caller that there is nothing to paint and no gap to leave in the
    // border. The size test also protects the divisions below.
    if (drawing.isEmpty() || bounds.width() <= 0 || bounds.height() <= 0) return {};
    const double roomHeight = std::min(marginHeight * kOrnamentHeightOfMargin, kOrnamentMaximumHeight);
    const double roomWidth = std::min(contentWidth * kOrnamentWidthOfContent, kOrnamentMaximumWidth);
    // One scale for both directions keeps the proportions, and the tighter room decides. A drawing
    // of 200 by 40 with a margin of 56 and a content width of 483 has room for 217.35 by 20.16;
    // the height's 0.504 wins and the result is 100.8 by 20.16.
    const double scale = std::min(roomWidth / bounds.width(), roomHeight / bounds.height());
    // Written as a negation so that NaN is refused too. A margin below about 8.3 leaves less than
    // the minimum height, and a zero margin gives a scale of 0.
    if (!(scale > 0) || bounds.height() * scale < kOrnamentMinimumHeight) return {};
    // The calls take effect on a point in reverse order: its drawing's centre moves to the origin,
    // then it is scaled, then moved to the target. Mirroring about the origin is what keeps a
    // flipped ornament in its place.
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.scale(scale, flip ? -scale : scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(drawing);
}

} // namespace PageBackgroundDetail

// ---- the ornament catalogue ---------------------------------------------------

QVariant ReportOrnament::valueForKey(const QString& key) const
{
    if (key == QLatin1String("identifier")) return identifier_;
    if (key == QLatin1String("name")) return name_;
    return Platform::Object::valueForKey(key);
}

QList<Platform::Ref<ReportOrnament>> ReportPageBackgroundRenderer::allAvailableOrnaments()
{
    // Each call builds new objects with their names already looked up, so ornaments are to be
    // compared by identifier and not by pointer.
    QList<Platform::Ref<ReportOrnament>> ornaments;
    for (const auto& entry : ReportOrnamentDrawings::catalogue()) {
        const QString name = Platform::localizedString(entry.nameKey, QStringLiteral("CoreReports"), QStringLiteral("OrvantaCore"));
        ornaments.append(Platform::Ref<ReportOrnament>(new ReportOrnament(entry.identifier, name)));
    }
    return ornaments;
}

// ---- drawing -------------------------------------------------------------------------

QString ReportPageBackgroundRenderer::pageNumberString(int pageNumber) const
{
    // The number is filled in after the lookup, so a translation may put it anywhere but has to
    // contain %1.
    return LocalizationManager::localizedString(QStringLiteral("Page %1"), localizationIdentifier_).arg(pageNumber);
}

void ReportPageBackgroundRenderer::drawBackgroundOfPage(int pageNumber, const QSizeF& pageSize, const QList<double>& borderWidths) const
{
    using namespace PageBackgroundDetail;
    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    if (!context || !context->painter()) return;
    const double width = pageSize.width(), height = pageSize.height();
    // A non-finite size would spread into every position computed below.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return;

    QPainter& painter = *context->painter();
    // Matched by the restore at the very end. The early returns all lie above this line; one added
    // below would leave the caller's painter changed.
    painter.save();
    if (!context->isFlipped()) {
        // The same page on a context with its origin at the bottom left.
        painter.translate(0, height);
        // A page y now lands at height - y, so on a page 842 high the top edge goes to 842. The
        // shift has to come before the scale, which would otherwise reverse its direction.
        painter.scale(1, -1);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Each part multiplies its own opacity by the caller's instead of replacing it: 0.5 on a
    // painter already at 0.5 gives 0.25.
    const double baseOpacity = painter.opacity();
    const Margins m = marginsFrom(borderWidths);
    // Margins wider than the page leave a content area of size 0 rather than a negative one.
    const QRectF content(m.left, m.top, std::max(0.0, width - m.left - m.right), std::max(0.0, height - m.top - m.bottom));
    // The fallback for an invalid colour is 89 of 255, about 0.35, which matches the default
    // border colour.
    const QColor ink = pageBorderColor_.isValid() ? pageBorderColor_ : QColor(0x59, 0x59, 0x59);

    // The watermark lies under everything else.
    if (!watermarkImage_.isNull() && watermarkOpacity_ > 0 && watermarkSize_ > 0) {
        // The picture is fitted into a square whose side is a share of the page's shorter side. At
        // 0.5 on a page of 595 by 842 the side is 297.5, and a picture of 400 by 200 becomes 297.5
        // by 148.75.
        const double side = clampedUnit(watermarkSize_) * std::min(width, height);
        const QSizeF imageSize = QSizeF(watermarkImage_.size()).scaled(side, side, Qt::KeepAspectRatio);
        const int position = watermarkPosition_ >= 1 && watermarkPosition_ <= kWatermarkPositionCount
            ? watermarkPosition_ : kDefaultWatermarkPosition;
        // Positions run row by row: 6 gives column 2 and row 1, the right edge at mid height.
        // Column and row count halves of the free space, so 0, 1 and 2 mean start, middle and end.
        const int column = (position - 1) % 3, row = (position - 1) / 3;
        const QPointF origin(content.left() + column * (content.width() - imageSize.width()) / 2,
                             content.top() + row * (content.height() - imageSize.height()) / 2);
        painter.setOpacity(baseOpacity * clampedUnit(watermarkOpacity_));
        painter.drawImage(QRectF(origin, imageSize), watermarkImage_);
        painter.setOpacity(baseOpacity);
    }

    // The ornaments sit on the border's line, which leaves a gap for them.
    const double centreX = content.center().x();
    QPainterPath top, bottom;
    if (!topOrnament_.isEmpty())
        top = placedOrnament(ReportOrnamentDrawings::pathForIdentifier(topOrnament_), QPointF(centreX, m.top / 2), m.top,
                             content.width(), false);
    // The entry is needed for its turnsAtFoot flag, so an identifier without an entry leaves the
    // bottom path empty.
    if (const auto* entry = ReportOrnamentDrawings::entryForIdentifier(bottomOrnament_))
        bottom = placedOrnament(ReportOrnamentDrawings::pathForIdentifier(bottomOrnament_),
                                QPointF(centreX, height - m.bottom / 2), m.bottom, content.width(), entry->turnsAtFoot);

    if (pageBorder_ > 0 && pageBorder_ < kBorderKindCount) {
        const QRectF frame = borderRect(pageSize, m);
        // A save of its own confines the clip to the border; if it lasted longer, it would cut
        // away the ornaments, which lie exactly in the gaps.
        painter.save();
        // Corner brackets have no line running through the middle, so they need no gap.
        if (pageBorder_ != 5 && (!top.isEmpty() || !bottom.isEmpty())) {
            QPainterPath visible;
            visible.addRect(QRectF(0, 0, width, height));
            auto leaveGap = [&](const QPainterPath& ornament, double lineY) {
                if (ornament.isEmpty()) return;
                QRectF gap = ornament.boundingRect().adjusted(-kOrnamentGap, -kOrnamentGap, kOrnamentGap, kOrnamentGap);
                // Deep enough to part every line of a double or thick-and-thin border.
                gap.setTop(std::min(gap.top(), lineY - 5));
                gap.setBottom(std::max(gap.bottom(), lineY + 5));
                QPainterPath hole;
                hole.addRect(gap);
                visible = visible.subtracted(hole);
            };
            leaveGap(top, frame.top());
            leaveGap(bottom, frame.bottom());
            // Intersecting keeps any clip the caller has set, where replacing it would let the
            // border paint outside.
            painter.setClipPath(visible, Qt::IntersectClip);
        }
        drawBorder(painter, pageBorder_, frame, ink);
        painter.restore();
    }

    // Ornaments are filled shapes without an outline, in the border's colour even when no border
    // is drawn.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    if (!top.isEmpty()) {
        painter.setOpacity(baseOpacity * clampedUnit(topOrnamentOpacity_));
        painter.drawPath(top);
    }
    if (!bottom.isEmpty()) {
        painter.setOpacity(baseOpacity * clampedUnit(bottomOrnamentOpacity_));
        painter.drawPath(bottom);
    }
    painter.setOpacity(baseOpacity);

    // The page number: in the bottom margin, between the text and the
    // border's line, so that neither the border nor a bottom ornament meets it.
    if (showPageNumber_ && pageNumberOpacity_ > 0) {
        const QString text = pageNumberString(pageNumber);
        QFont font(QStringLiteral("Liberation Sans"));
        // A pixel size does not depend on the device's resolution as a point size does, so the
        // text keeps its proportion to the page.
        font.setPixelSize(kPageNumberFontSize);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(text);
        // An alignment out of range falls back to centred.
        int alignment = pageNumberAlignment_ >= 0 && pageNumberAlignment_ < kAlignmentCount ? pageNumberAlignment_ : 1;
        if (alignment == 3) alignment = pageNumber % 2 == 0 ? 0 : 2; // outer edge: left on even pages, right on odd
        double x = centreX - textWidth / 2;
        if (alignment == 0) x = content.left();
        if (alignment == 2) x = content.right() - textWidth;
        // With a bottom margin of 56 on a height of 842 the centre is at 800, midway between the
        // content's end at 786 and the border at 814. In a thin margin the second term wins and
        // keeps the whole text on the page, even if it then reaches into the content.
        const double centreY = height - std::max(m.bottom * 0.75, metrics.height() * 0.75 + 2);
        // drawText places the baseline, not the middle: with an ascent of 8 and a descent of 2 it
        // has to lie 3 below the centre.
        const double baseline = centreY + (metrics.ascent() - metrics.descent()) / 2;
        painter.setOpacity(baseOpacity * clampedUnit(pageNumberOpacity_));
        painter.setFont(font);
        painter.setPen(QColor(0x1C, 0x1E, 0x21));
        painter.drawText(QPointF(x, baseline), text);
    }
    painter.restore();
}

// ---- settings -------------------------------------------------------------------------

QVariantMap ReportPageBackgroundRenderer::settings() const
{
    using namespace PageBackgroundDetail;
    QByteArray png;
    if (!watermarkImage_.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // PNG is lossless, so saving and applying settings repeatedly does not wear the picture
        // down.
        watermarkImage_.save(&buffer, "PNG");
    }
    // Keys and value types have to stay in step with applySettings, whose readers refuse other
    // types: the colour goes out as a list of four numbers and the picture as a byte array.
    return {
        {QStringLiteral("localizationIdentifier"), localizationIdentifier_},
        {QStringLiteral("pageBorder"), pageBorder_},
        {QStringLiteral("pageBorderColor"), colorToList(pageBorderColor_)},
        {QStringLiteral("topOrnamentIdentifier"), topOrnament_},
        {QStringLiteral("bottomOrnamentIdentifier"), bottomOrnament_},
        {QStringLiteral("topOrnamentOpacity"), topOrnamentOpacity_},
        {QStringLiteral("bottomOrnamentOpacity"), bottomOrnamentOpacity_},
        {QStringLiteral("watermarkOpacity"), watermarkOpacity_},
        {QStringLiteral("watermarkSize"), watermarkSize_},
        {QStringLiteral("watermarkPosition"), watermarkPosition_},
        // Empty for none, so that applying these settings removes a watermark.
        {QStringLiteral("watermarkImage"), png},
        {QStringLiteral("showPageNumber"), showPageNumber_},
        {QStringLiteral("pageNumberOpacity"), pageNumberOpacity_},
        {QStringLiteral("pageNumberAlignment"), pageNumberAlignment_},
    };
}

// Each key is handled on its own, so a partial map changes only what it names and one refused
// value does not hold back the others.
void ReportPageBackgroundRenderer::applySettings(const QVariantMap& settings)
{
    using namespace PageBackgroundDetail;
    // Shared by several reads and left unchanged by a failed one, so every assignment has to stay
    // behind its own test.
    QString text;
    if (readString(settings, QStringLiteral("localizationIdentifier"), &text) && !text.isEmpty()) localizationIdentifier_ = text;
    if (readString(settings, QStringLiteral("topOrnamentIdentifier"), &text)) topOrnament_ = text;
    if (readString(settings, QStringLiteral("bottomOrnamentIdentifier"), &text)) bottomOrnament_ = text;

    int integer = 0;
    if (readInteger(settings, QStringLiteral("pageBorder"), 0, kBorderKindCount, &integer)) pageBorder_ = integer;
    // The upper limit is exclusive, hence the + 1 that lets position 9 through.
    if (readInteger(settings, QStringLiteral("watermarkPosition"), 1, kWatermarkPositionCount + 1, &integer))
        watermarkPosition_ = integer;
    if (readInteger(settings, QStringLiteral("pageNumberAlignment"), 0, kAlignmentCount, &integer)) pageNumberAlignment_ = integer;

    double number = 0;
    // Numbers out of range are pulled in rather than refused: 1.7 is stored as 1.
    if (readNumber(settings, QStringLiteral("topOrnamentOpacity"), &number)) topOrnamentOpacity_ = clampedUnit(number);
    if (readNumber(settings, QStringLiteral("bottomOrnamentOpacity"), &number)) bottomOrnamentOpacity_ = clampedUnit(number);
    if (readNumber(settings, QStringLiteral("watermarkOpacity"), &number)) watermarkOpacity_ = clampedUnit(number);
    if (readNumber(settings, QStringLiteral("watermarkSize"), &number)) watermarkSize_ = clampedUnit(number);
    if (readNumber(settings, QStringLiteral("pageNumberOpacity"), &number)) pageNumberOpacity_ = clampedUnit(number);

    bool flag = false;
    if (readBool(settings, QStringLiteral("showPageNumber"), &flag)) showPageNumber_ = flag;

    QColor color;
    if (readColor(settings, QStringLiteral("pageBorderColor"), &color)) pageBorderColor_ = color;

    const auto image = settings.constFind(QStringLiteral("watermarkImage"));
    // A missing key keeps the watermark, while an empty byte array removes it.
    if (image != settings.constEnd() && image->typeId() == QMetaType::QByteArray) {
        const QByteArray png = image->toByteArray();
        if (png.isEmpty()) {
            watermarkImage_ = QImage();
        } else {
            // Damaged picture data keeps the watermark there was.
            QImage decoded;
            // Decoded into a separate image because a failed load would leave the target null.
            if (decoded.loadFromData(png, "PNG")) watermarkImage_ = decoded;
        }
    }
}
