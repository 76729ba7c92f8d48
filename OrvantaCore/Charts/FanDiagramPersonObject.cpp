/*
 * Draws a person's sector of the fan chart, finds out whether a point lies in it, and writes it to
 * and reads it from an archive. The shape is held as radii, angles and a centre relative to the
 * frame's origin, so setSector() derives the frame from the shape, and path, text and hit test all
 * start from that centre. Text is laid out afresh at each drawing: candidate sets of lines are
 * fitted along the arc and along the radius, and the better fit is drawn, scaled and clipped to
 * the sector. The rotation and direction queries run the same layout, so they agree with what is
 * painted. Angles are degrees counter-clockwise in a y-up space.
 */
#include "OrvantaCore/Charts/FanDiagramPersonObject.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "Platform/UI/GraphicsContext.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace FanDiagramPersonObjectDetail {

constexpr qreal kPi = 3.14159265358979323846;
// Must equal the number of generationFillColor entries in defaultStyle(), because drawing builds
// the style key from a remainder by this number.
constexpr int kGenerationColors = 8;
// Text never shrinks below this many points at zoom 1 (the outer rings of a
// deep fan are read zoomed in or printed large).
constexpr qreal kSmallestScale = 0.2;
// A line at least this tall (points) counts as readable when choosing how
// many lines a sector takes.
constexpr qreal kReadableNameSize = 7;
// Limits on text lines read from an archive. The fan generator stays within the first, with at
// most four lines: given names, last name, years and the repeat note.
constexpr qsizetype kMaximumLines = 8;
constexpr qsizetype kMaximumLineLength = 4096;

qreal radians(qreal degrees)
{
    return degrees * kPi / 180.0;
}

// The point at an angle and distance from the centre. With y pointing up, 0 degrees is to the
// right and 90 straight up.
QPointF polar(const QPointF& center, qreal radius, qreal degrees)
{
    const qreal a = radians(degrees);
    return QPointF(center.x() + radius * std::cos(a), center.y() + radius * std::sin(a));
}

// An angle brought into -180...180.
qreal normalized(qreal degrees)
{
    // fmod keeps the sign and leaves less than a full turn, so a single correction is enough: 330
    // becomes -30, and -180 becomes 180.
    qreal a = std::fmod(degrees, 360.0);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

// Drawing and the two text queries all take their style from here, so they measure with the same
// fonts.
QVariantMap effectiveStyle(const FanDiagramPersonObject& object)
{
    return DiagramStyles::mergedStyle(FanDiagramPersonObject::defaultStyle(), object.style());
}

// The bounding box of a sector: its four corners and every axis direction
// the arc passes.
QRectF sectorBounds(const QPointF& center, qreal inner, qreal outer, qreal start, qreal end)
{
    QList<QPointF> points{polar(center, outer, start), polar(center, outer, end), polar(center, inner, start),
                          polar(center, inner, end)};
    // Only the outer arc can reach beyond the corners, and it does so where it crosses an axis.
    // From 45 to 135 degrees, k starts at ceil(0.5) = 1 and adds the point at 90; the next, 180,
    // is past the end. Without it the box would cut off the top of the arc.
    for (int k = int(std::ceil(start / 90.0)); k * 90.0 <= end; ++k) points.append(polar(center, outer, k * 90.0));
    qreal left = points[0].x(), right = left, bottom = points[0].y(), top = bottom;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    }
    return QRectF(left, bottom, right - left, top - bottom);
}

// The room is in unscaled diagram units; layoutIn() turns it into a font scale.
struct TextPlacement {
    QPointF anchor;    // the middle of the text block, own space
    qreal rotation = 0; // degrees counter-clockwise
    qreal width = 0;   // room along the lines
    qreal height = 0;  // room across them
    bool radial = false;
};

// Where the text of a ring sector stands, along the arc or along the radius;
// the centre's own sector has one level placement whatever is asked.
TextPlacement placement(const FanDiagramPersonObject& object, const QPointF& center, bool radial, bool* single)
{
    TextPlacement p;
    const qreal inner = object.innerRadius();
    const qreal outer = object.outerRadius();
    const qreal span = object.endAngle() - object.startAngle();
    const qreal mid = (object.startAngle() + object.endAngle()) / 2;
    const qreal depth = outer - inner;
    const qreal middleRadius = (inner + outer) / 2;
    // Four units on rings of ordinary depth, less on rings shallower than 50, so that the padding
    // doesn't eat up a thin ring.
    const qreal padding = std::min<qreal>(4, depth * 0.08);
    *single = inner <= 0;
    // The small tolerance lets a full turn that lost a little to rounding still count as full.
    if (inner <= 0 && span >= 359.99) {
        // The person at the centre of a full circle: level text in the disc.
        p.anchor = center;
        p.width = outer * 1.6;
        p.height = outer * 1.2;
        return p;
    }
    if (inner <= 0 && span >= 180) {
        // The centre of a half or three-quarter fan: level text in the
        // slice's broad part.
        p.anchor = polar(center, outer * 0.38, mid);
        p.rotation = normalized(mid - 90);
        p.width = outer * 1.5;
        p.height = outer * 0.62;
        return p;
    }
    if (inner <= 0) {
        // The centre of a narrow fan: across the slice, out where it is wide.
        p.anchor = polar(center, outer * 0.6, mid);
        p.rotation = normalized(mid - 90);
        // The chord of the slice at 0.6 of its radius, less a tenth. With radius 72 and a span of
        // 90 degrees this is 2 * 43.2 * 0.707 * 0.9, about 55.
        p.width = 2 * outer * 0.6 * std::sin(radians(span) / 2) * 0.9;
        p.height = outer * 0.5;
        return p;
    }
    p.radial = radial;
    p.anchor = polar(center, middleRadius, mid);
    if (radial) {
        // Along the radius, reading outwards on the right half and inwards on
        // the left, so it is upright either way.
        p.rotation = normalized(std::cos(radians(mid)) >= -1e-9 ? mid : mid + 180);
        p.width = depth - 2 * padding;
        // Lines stacked across a radial sector have the least room at its inner end, so the height
        // is the arc length there. With radii 288 and 412 and a span of 11.25 degrees it is 292 *
        // 0.196 - 2, about 55.
        p.height = std::max<qreal>(0, (inner + padding) * radians(span) - 2);
    } else {
        // Along the arc: the tops of the letters face outwards above the
        // centre and inwards below it.
        p.rotation = normalized(std::sin(radians(mid)) >= -1e-9 ? mid - 90 : mid + 90);
        // Straight lines of text meet the sides first near the inner edge, so the width is
        // measured a fifth of the way out. With radii 72 and 144 and a span of 90 degrees,
        // innerRoom is 86.4, the chord about 122 and the width about 104.
        const qreal innerRoom = inner + depth * 0.2;
        // Beyond 180 degrees the chord would shrink again although the sector widens, so the span
        // is capped there.
        const qreal chord = 2 * innerRoom * std::sin(radians(std::min<qreal>(span, 180)) / 2);
        p.width = std::max<qreal>(0, std::min(chord, innerRoom * radians(span)) * 0.92 - 2 * padding);
        p.height = std::max<qreal>(0, depth - 2 * padding);
    }
    return p;
}

struct Line {
    QString text;
    bool label = false; // years or a note, in the label colour and base font
};

// The metrics are built from the two fonts, and members are initialised in the order of their
// declaration, so the fonts must stay declared before the metrics.
struct Fonts {
    QFont name;
    QFont base;
    QFontMetricsF nameMetrics;
    QFontMetricsF baseMetrics;
    explicit Fonts(const QVariantMap& style)
        : name(DiagramStyles::fontValue(style, QStringLiteral("nameFont"))),
          base(DiagramStyles::fontValue(style, QStringLiteral("baseFont"))), nameMetrics(name), baseMetrics(base)
    {
    }
    const QFontMetricsF& metrics(const Line& line) const { return line.label ? baseMetrics : nameMetrics; }
};

struct TextLayout {
    TextPlacement place;
    QList<Line> lines;
    qreal scale = 0; // of the fonts; 0: no text
};

// The lines to show in a placement: the fullest set that stays readable in
// the room there is, else the one that comes out largest.
TextLayout layoutIn(const TextPlacement& place, const QStringList& textLines, const Fonts& fonts)
{
    TextLayout layout;
    layout.place = place;
    // Too little room for text: the layout goes back with no lines and scale 0, which textLayout()
    // scores as 0 and drawing skips.
    if (place.width <= 1 || place.height <= 1) return layout;
    QList<QList<Line>> choices;
    // The first two entries are the name's parts and either may be empty; whatever follows is
    // drawn as a label.
    const QString first = textLines.value(0);
    const QString last = textLines.value(1);
    QList<Line> rest;
    for (int i = 2; i < textLines.size(); ++i)
        if (!textLines[i].isEmpty()) rest.append({textLines[i], true});
    const QString both = QStringList{first, last}.join(QLatin1Char(' ')).trimmed();
    QList<Line> full;
    if (!first.isEmpty()) full.append({first, false});
    if (!last.isEmpty()) full.append({last, false});
    // Choices run from fullest to barest, and the loop below depends on that order. For given
    // names, last name and years they are: all three lines; the joined name with the years; the
    // joined name alone; the last name alone.
    choices.append(full + rest);
    if (full.size() > 1) choices.append(QList<Line>{{both, false}} + rest);
    if (!rest.isEmpty() && !both.isEmpty()) choices.append(QList<Line>{{both, false}});
    if (full.size() > 1) choices.append(QList<Line>{{last, false}});
    // With no text at all the only choice is an empty list, whose height of 0 scaleFor() would
    // divide by. Past this point each choice has at least one line.
    if (choices.first().isEmpty()) return layout;
    // The largest scale, up to 1, at which the widest line fits the width and the stacked lines
    // fit the height.
    const auto scaleFor = [&](const QList<Line>& lines) {
        qreal height = 0;
        qreal scale = 1;
        for (const Line& line : lines) {
            height += fonts.metrics(line).height();
            const qreal width = fonts.metrics(line).horizontalAdvance(line.text);
            if (width > 0) scale = std::min(scale, place.width / width);
        }
        return std::min(scale, place.height / height);
    };
    qreal best = -1;
    for (const QList<Line>& lines : std::as_const(choices)) {
        const qreal scale = scaleFor(lines);
        if (scale * fonts.nameMetrics.height() >= kReadableNameSize || scale >= 1) {
            layout.lines = lines;
            layout.scale = std::min<qreal>(scale, 1);
            return layout;
        }
        // Dropping lines must gain more than 15 percent: after a choice at 0.30, one at 0.33 is
        // passed over and one at 0.36 is taken. The start value of -1 lets the first choice in.
        if (scale > best * 1.15) {
            layout.lines = lines;
            best = scale;
        }
    }
    // Raising the scale to the minimum can make the text larger than its room; drawing then elides
    // the lines and clips them to the sector.
    layout.scale = std::max(std::min<qreal>(best, 1), kSmallestScale);
    return layout;
}

// Along the arc or along the radius, whichever shows the text larger; the
// arc where both do about as well.
TextLayout textLayout(const FanDiagramPersonObject& object, const QPointF& center, const Fonts& fonts)
{
    bool single = false;
    const TextLayout arc = layoutIn(placement(object, center, false, &single), object.textLines(), fonts);
    if (single) return arc;
    const TextLayout radial = layoutIn(placement(object, center, true, &single), object.textLines(), fonts);
    // Each line shown adds a fifth to the score, so more text can outweigh larger text. One line
    // at 0.6 along the arc scores 0.72; three lines at 0.5 along the radius score 0.8, above 0.72
    // * 1.1 = 0.792, and win.
    const auto shown = [](const TextLayout& layout) { return layout.scale * (1 + 0.2 * layout.lines.size()); };
    return shown(radial) > shown(arc) * 1.1 ? radial : arc;
}

} // namespace FanDiagramPersonObjectDetail

FanDiagramPersonObject::FanDiagramPersonObject()
{
    setStyle(defaultStyle());
}

QVariantMap FanDiagramPersonObject::defaultStyle()
{
    // Built once and shared. The constructor starts from these values and the generator merges its
    // configured style over the same map.
    static const QVariantMap defaults{
        {QStringLiteral("borderWidth"), 1.0},
        {QStringLiteral("borderColor"), QStringLiteral("#ffffff")},
        {QStringLiteral("maleFillColor"), QStringLiteral("#d4e4f4")},
        {QStringLiteral("femaleFillColor"), QStringLiteral("#f6dce4")},
        {QStringLiteral("unknownFillColor"), QStringLiteral("#e8e6df")},
        {QStringLiteral("emptyFillColor"), QStringLiteral("#f4f3ef")},
        // Soft hues that stay apart from ring to ring and print well.
        {QStringLiteral("generationFillColor1"), QStringLiteral("#efe2c2")},
        {QStringLiteral("generationFillColor2"), QStringLiteral("#d3e4f2")},
        {QStringLiteral("generationFillColor3"), QStringLiteral("#d7ecd3")},
        {QStringLiteral("generationFillColor4"), QStringLiteral("#f5dcc6")},
        {QStringLiteral("generationFillColor5"), QStringLiteral("#e3daf0")},
        {QStringLiteral("generationFillColor6"), QStringLiteral("#f4d7e0")},
        {QStringLiteral("generationFillColor7"), QStringLiteral("#d2ebe7")},
        {QStringLiteral("generationFillColor8"), QStringLiteral("#ece8c6")},
        {QStringLiteral("nameFont"), QStringLiteral("Liberation Sans,12,bold")},
        {QStringLiteral("baseFont"), QStringLiteral("Liberation Sans,10")},
        {QStringLiteral("textColor"), QStringLiteral("#20252b")},
        {QStringLiteral("eventLabelColor"), QStringLiteral("#5d6670")},
    };
    return defaults;
}

// Takes the centre in the same space as the frame. Out-of-range values are adjusted instead of
// refused: the outer radius ends up beyond the inner one and the span between 0.001 and 360
// degrees, so the sector is never empty.
void FanDiagramPersonObject::setSector(const QPointF& center, qreal innerRadius, qreal outerRadius, qreal startAngle,
                                       qreal endAngle)
{
    innerRadius_ = std::max<qreal>(0, innerRadius);
    outerRadius_ = std::max(innerRadius_ + 0.01, outerRadius);
    startAngle_ = startAngle;
    endAngle_ = std::clamp(endAngle, startAngle + 0.001, startAngle + 360);
    const QRectF bounds = FanDiagramPersonObjectDetail::sectorBounds(center, innerRadius_, outerRadius_, startAngle_, endAngle_);
    localCenter_ = center - bounds.topLeft(); // topLeft() of a y-up rect is its bottom left
    // The box can stay the same while the shape changes, as when a half ring gets another inner
    // radius, so the change is then announced directly.
    if (bounds == frame()) objectPropertiesDidChange();
    else setFrame(bounds);
}

// Follows the frame: moving the frame moves the whole sector without touching its stored offset.
QPointF FanDiagramPersonObject::center() const
{
    return frame().topLeft() + localCenter_;
}

void FanDiagramPersonObject::setGeneration(int generation)
{
    // Keeping the generation at 0 or above keeps the remainder that picks the fill colour from
    // going negative.
    generation = std::max(0, generation);
    if (generation == generation_) return;
    generation_ = generation;
    objectPropertiesDidChange();
}

void FanDiagramPersonObject::setColorMode(int mode)
{
    // Every value other than ColorByGender falls back to colouring by generation.
    mode = mode == ColorByGender ? ColorByGender : ColorByGeneration;
    if (mode == colorMode_) return;
    colorMode_ = mode;
    objectPropertiesDidChange();
}

void FanDiagramPersonObject::setTextLines(const QStringList& lines)
{
    if (lines == textLines_) return;
    textLines_ = lines;
    objectPropertiesDidChange();
}

// The outline in the object's own space, where the frame's origin is 0, 0. It serves as fill,
// border and text clip.
QPainterPath FanDiagramPersonObject::sectorPath() const
{
    using namespace FanDiagramPersonObjectDetail;
    // Qt's arcs turn the other way from this y-up space, hence the negated angles.
    const QPointF c = localCenter_;
    const qreal span = endAngle_ - startAngle_;
    const QRectF outerRect(c.x() - outerRadius_, c.y() - outerRadius_, 2 * outerRadius_, 2 * outerRadius_);
    QPainterPath path;
    if (innerRadius_ <= 0) {
        if (span >= 359.99) {
            path.addEllipse(outerRect);
            return path;
        }
        // Starting at the centre makes arcTo() draw the first straight side, and closing the path
        // draws the second.
        path.moveTo(c);
        path.arcTo(outerRect, -startAngle_, -span);
        path.closeSubpath();
        return path;
    }
    const QRectF innerRect(c.x() - innerRadius_, c.y() - innerRadius_, 2 * innerRadius_, 2 * innerRadius_);
    // Under the path's default odd-even fill rule the inner ellipse becomes a hole, with no seam
    // where the turn closes.
    if (span >= 359.99) {
        path.addEllipse(outerRect);
        path.addEllipse(innerRect);
        return path;
    }
    // Moving to the arc's start first avoids a stray line from the origin. The outer arc runs from
    // start to end; the second arcTo() adds the side at the end angle and runs the inner arc back,
    // and closing adds the side at the start.
    path.arcMoveTo(outerRect, -startAngle_);
    path.arcTo(outerRect, -startAngle_, -span);
    path.arcTo(innerRect, -endAngle_, span);
    path.closeSubpath();
    return path;
}

bool FanDiagramPersonObject::containsPointInObjectSpace(const QPointF& point) const
{
    using namespace FanDiagramPersonObjectDetail;
    // A placeholder for an unknown parent can't be hit.
    if (isPlaceholder()) return false;
    const QPointF d = point - center();
    const qreal r = std::hypot(d.x(), d.y());
    if (r < innerRadius_ || r > outerRadius_) return false;
    // At the very centre a point has no direction, so the angle test is skipped there as for a
    // full turn.
    if (endAngle_ - startAngle_ >= 359.99 || r == 0) return true;
    // atan2 gives -180 to 180 while a sector may reach past that, so the angle is moved by whole
    // turns into the turn that begins at startAngle_. For a sector from 90 to 270, a point at -100
    // becomes 260 and is inside.
    qreal a = std::atan2(d.y(), d.x()) * 180.0 / kPi;
    while (a < startAngle_) a += 360;
    while (a >= startAngle_ + 360) a -= 360;
    return a <= endAngle_;
}

bool FanDiagramPersonObject::textIsRadial() const
{
    using namespace FanDiagramPersonObjectDetail;
    return textLayout(*this, localCenter_, Fonts(effectiveStyle(*this))).place.radial;
}

qreal FanDiagramPersonObject::textRotation() const
{
    using namespace FanDiagramPersonObjectDetail;
    return textLayout(*this, localCenter_, Fonts(effectiveStyle(*this))).place.rotation;
}

// Paints fill, border and text in that order, so the border covers the fill's edge and the text
// lies on top. Each of the two save and restore pairs gives the painter back unchanged.
void FanDiagramPersonObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    using namespace FanDiagramPersonObjectDetail;
    Q_UNUSED(mode);
    Q_UNUSED(zoomFactor);
    QPainter* painter = context.painter();
    if (!painter) return;
    const QVariantMap style = effectiveStyle(*this);
    const QPainterPath path = sectorPath();

    QColor fill;
    if (isPlaceholder()) {
        fill = DiagramStyles::colorValue(style, QStringLiteral("emptyFillColor"), Qt::white);
    } else if (colorMode_ == ColorByGender) {
        const QString key = gender() == 0 ? QStringLiteral("maleFillColor")
            : gender() == 1              ? QStringLiteral("femaleFillColor")
                                         : QStringLiteral("unknownFillColor");
        fill = DiagramStyles::colorValue(style, key, Qt::lightGray);
    } else {
        // Colours are numbered from 1 and repeat: generation 0 takes colour 1, generation 7 colour
        // 8 and generation 8 colour 1 again.
        fill = DiagramStyles::colorValue(style, QStringLiteral("generationFillColor%1").arg(generation_ % kGenerationColors + 1),
                                         Qt::lightGray);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawPath(path);
    const qreal borderWidth = std::clamp<qreal>(DiagramStyles::numberValue(style, QStringLiteral("borderWidth"), 1), 0, 20);
    if (borderWidth > 0) {
        QPen pen(DiagramStyles::colorValue(style, QStringLiteral("borderColor"), Qt::white), borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }
    painter->restore();

    if (isPlaceholder()) return;
    const Fonts fonts(style);
    const TextLayout layout = textLayout(*this, localCenter_, fonts);
    if (layout.lines.isEmpty() || layout.scale <= 0) return;
    const TextPlacement& place = layout.place;
    const qreal scale = layout.scale;
    const QList<Line>& lines = layout.lines;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // Intersecting keeps a clip the caller has set in force while adding the sector's outline. It
    // has to come before the transformations below, since the path is in the object's
    // untransformed space.
    painter->setClipPath(path, Qt::IntersectClip);
    painter->translate(place.anchor);
    painter->rotate(place.rotation);
    // Down the page from here, in the fonts' own units.
    painter->scale(scale, -scale);
    qreal total = 0;
    for (const Line& line : lines) total += fonts.metrics(line).height();
    // Half the block lies above the anchor and half below it, so the lines are centred on the
    // anchor whatever their number.
    qreal y = -total / 2;
    // Eliding measures in unscaled font units, so the room is divided by the scale: 104 wide at a
    // scale of 0.5 holds 208.
    const qreal room = place.width / scale;
    const QColor textColor = DiagramStyles::colorValue(style, QStringLiteral("textColor"), Qt::black);
    const QColor labelColor = DiagramStyles::colorValue(style, QStringLiteral("eventLabelColor"), Qt::darkGray);
    for (const Line& line : lines) {
        const QFontMetricsF& m = fonts.metrics(line);
        const QString text = m.elidedText(line.text, Qt::ElideRight, room);
        painter->setFont(line.label ? fonts.base : fonts.name);
        painter->setPen(line.label ? labelColor : textColor);
        // drawText() places the baseline, so the ascent is added to the line's top edge.
        painter->drawText(QPointF(-m.horizontalAdvance(text) / 2, y + m.ascent()), text);
        y += m.height();
    }
    painter->restore();
}

// The centre is stored relative to the frame, and the text layout isn't stored because it is
// worked out again when drawing.
QVariantMap FanDiagramPersonObject::archiveProperties() const
{
    QVariantMap properties = DiagramPersonObject::archiveProperties();
    properties.insert(QStringLiteral("center"), QVariantList{localCenter_.x(), localCenter_.y()});
    properties.insert(QStringLiteral("innerRadius"), innerRadius_);
    properties.insert(QStringLiteral("outerRadius"), outerRadius_);
    properties.insert(QStringLiteral("startAngle"), startAngle_);
    properties.insert(QStringLiteral("endAngle"), endAngle_);
    properties.insert(QStringLiteral("generation"), generation_);
    properties.insert(QStringLiteral("colorMode"), colorMode_);
    properties.insert(QStringLiteral("textLines"), QVariant(textLines_));
    return properties;
}

// Values are checked in locals first, and the sector's own fields change only once the base class
// has read its part too, so a refused archive leaves them as they were.
bool FanDiagramPersonObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    using namespace FanDiagramPersonObjectDetail;
    const auto fail = [error](const QString& reason) {
        if (error) *error = DiagramArchive::damagedError(reason);
        return false;
    };
    const auto number = [&](const char* key, double* out) {
        return DiagramArchive::finiteNumber(properties.value(QLatin1String(key)), out);
    };
    const QVariantList centerValue = properties.value(QStringLiteral("center")).toList();
    double cx = 0, cy = 0, inner = 0, outer = 0, start = 0, end = 0, generation = 0, colorMode = 0;
    if (centerValue.size() != 2 || !DiagramArchive::finiteNumber(centerValue[0], &cx)
        || !DiagramArchive::finiteNumber(centerValue[1], &cy) || std::abs(cx) > DiagramArchive::kMaximumCoordinate
        || std::abs(cy) > DiagramArchive::kMaximumCoordinate)
        return fail(QStringLiteral("a fan sector's centre is not two finite numbers"));
    if (!number("innerRadius", &inner) || !number("outerRadius", &outer) || inner < 0 || outer <= inner
        || outer > DiagramArchive::kMaximumCoordinate)
        return fail(QStringLiteral("a fan sector's radii are not 0 <= inner < outer"));
    // The bound on the start angle also keeps the turn-by-turn loops of the hit test to about ten
    // steps.
    if (!number("startAngle", &start) || !number("endAngle", &end) || std::abs(start) > 3600 || end <= start
        || end - start > 360)
        return fail(QStringLiteral("a fan sector's angles do not make a sector of at most a full turn"));
    // Generation, colour mode and text lines are optional: when absent they become 0, 0 and no
    // lines.
    if (properties.contains(QStringLiteral("generation"))
        && (!number("generation", &generation) || generation != std::floor(generation) || generation < 0 || generation > 1000))
        return fail(QStringLiteral("a fan sector's generation is not a whole number"));
    if (properties.contains(QStringLiteral("colorMode"))
        && (!number("colorMode", &colorMode) || (colorMode != 0 && colorMode != 1)))
        return fail(QStringLiteral("a fan sector's colour mode is not 0 or 1"));
    QStringList lines;
    if (properties.contains(QStringLiteral("textLines"))) {
        const QVariant value = properties.value(QStringLiteral("textLines"));
        // archiveProperties() supplies a QStringList; a QVariantList is accepted as well, and
        // toList() turns either into the list checked below.
        if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
            return fail(QStringLiteral("a fan sector's text lines are not a list"));
        const QVariantList list = value.toList();
        if (list.size() > kMaximumLines) return fail(QStringLiteral("a fan sector has more than %1 text lines").arg(kMaximumLines));
        for (const QVariant& line : list) {
            if (line.typeId() != QMetaType::QString || line.toString().size() > kMaximumLineLength)
                return fail(QStringLiteral("a fan sector's text line is not a text of at most %1 characters").arg(kMaximumLineLength));
            lines.append(line.toString());
        }
    }
    if (!DiagramPersonObject::readArchiveProperties(properties, error)) return false;
    // The frame came from the archive; the sector is placed in it as it was.
    const QRectF savedFrame = frame();
    // Assigned directly and not through setSector(), which would compute a new frame from the
    // shape in place of the archived one.
    innerRadius_ = inner;
    outerRadius_ = outer;
    startAngle_ = start;
    endAngle_ = end;
    localCenter_ = QPointF(cx, cy);
    generation_ = int(generation);
    colorMode_ = int(colorMode);
    textLines_ = lines;
    if (frame() != savedFrame) setFrame(savedFrame);
    // The direct assignments above announce nothing, so a single notice follows once all the
    // fields agree.
    objectPropertiesDidChange();
    return true;
}
