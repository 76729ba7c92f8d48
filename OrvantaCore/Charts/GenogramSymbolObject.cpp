/*
 * Draws one person of a genogram as a shape with the name and years beneath it, and saves and
 * restores what is drawn. The setters store plain values and report real changes; drawing reads
 * only those values, the style and the frame, never the person. Frames have y growing upwards,
 * while drawing turns the space over to work top down. symbolRect and the drawing work out the
 * symbol's place separately and must agree, since it tells callers where the symbol lies within
 * the frame.
 */
#include "OrvantaCore/Charts/GenogramSymbolObject.h"

#include "OrvantaCore/Charts/DiagramStyles.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/UI/GraphicsContext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace GenogramSymbolObjectDetail {

// The shape of a symbol in a square (top-down coordinates).
QPainterPath shape(int gender, const QRectF& square)
{
    QPainterPath path;
    if (gender == 0) {
        path.addRect(square);
    } else if (gender == 1) {
        path.addEllipse(square);
    } else {
        // The corners are the middles of the square's sides: a square from 0 to 40 gives (20, 0),
        // (40, 20), (20, 40) and (0, 20).
        const QPointF c = square.center();
        path.moveTo(c.x(), square.top());
        path.lineTo(square.right(), c.y());
        path.lineTo(c.x(), square.bottom());
        path.lineTo(square.left(), c.y());
        path.closeSubpath();
    }
    return path;
}

} // namespace GenogramSymbolObjectDetail

GenogramSymbolObject::GenogramSymbolObject()
{
    // Gives a new symbol a usable size, so a layout can read its width and height before placing
    // it.
    setFrame(QRectF(0, 0, kWidth, kHeight));
}

GenogramSymbolObject::~GenogramSymbolObject() = default;

Person* GenogramSymbolObject::person() const
{
    return person_.get();
}

// Reports no change, because nothing drawn is taken from the person: name, years, gender and marks
// are set separately.
void GenogramSymbolObject::setPerson(Person* person)
{
    person_ = person;
}

void GenogramSymbolObject::setName(const QString& name)
{
    if (name == name_) return;
    name_ = name;
    objectPropertiesDidChange();
}

void GenogramSymbolObject::setYearsText(const QString& text)
{
    if (text == yearsText_) return;
    yearsText_ = text;
    objectPropertiesDidChange();
}

void GenogramSymbolObject::setGender(int gender)
{
    // Any other value becomes 2, the diamond. This comes before the comparison, so setting 7 on a
    // symbol that already has 2 is no change.
    gender = gender == 0 || gender == 1 ? gender : 2;
    if (gender == gender_) return;
    gender_ = gender;
    objectPropertiesDidChange();
}

void GenogramSymbolObject::setDeceased(bool deceased)
{
    if (deceased == deceased_) return;
    deceased_ = deceased;
    objectPropertiesDidChange();
}

void GenogramSymbolObject::setIndexPerson(bool index)
{
    if (index == indexPerson_) return;
    indexPerson_ = index;
    objectPropertiesDidChange();
}

// The symbol is centred across the frame and sits at its upper end, shrinking when the frame is
// smaller than it. For a frame at (10, 100), 90 wide and 80 high, a size of 40 gives a square at
// (35, 140).
QRectF GenogramSymbolObject::symbolRect() const
{
    const QRectF f = frame();
    const qreal size = std::min<qreal>(kSymbolSize, std::min(f.width(), f.height()));
    return QRectF(f.center().x() - size / 2, f.y() + f.height() - size, size, size);
}

void GenogramSymbolObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    using namespace GenogramSymbolObjectDetail;
    Q_UNUSED(mode);
    Q_UNUSED(zoomFactor);
    QPainter* p = context.painter();
    if (!p) return;
    const QSizeF size = frame().size();
    if (size.width() <= 0 || size.height() <= 0) return;
    const QVariantMap st = style();
    const QColor ink = DiagramStyles::colorValue(st, QStringLiteral("symbolColor"), QColor(0x22, 0x26, 0x2b));
    const QColor fill = DiagramStyles::colorValue(st, QStringLiteral("fillColor"), Qt::white);
    const QColor textColor = DiagramStyles::colorValue(st, QStringLiteral("textColor"), QColor(0x22, 0x26, 0x2b));

    p->save();
    // Top down inside the object, so the text stands upright.
    p->translate(0, size.height());
    // Together with the shift, a drawn y lands at height - y, so 0 is the upper edge. Scaling
    // first would turn the shift over as well and put the drawing outside the frame.
    p->scale(1, -1);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);

    // The same size rule as in symbolRect; change both together, or lines will no longer meet the
    // shape.
    const qreal symbol = std::min<qreal>(kSymbolSize, std::min(size.width(), size.height()));
    const QRectF square((size.width() - symbol) / 2, 0, symbol, symbol);
    // Half of this, 0.8, is taken off each side below, so the stroke's outer edge falls on the
    // square's edge instead of spilling over it.
    const qreal pen = 1.6;
    // The index person's second outline lies inside the first.
    const QRectF outer = square.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p->setPen(QPen(ink, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p->setBrush(fill);
    p->drawPath(shape(gender_, outer));
    // An inset of 4 less the pen's 1.6 leaves 2.4 clear between the two outlines of a square.
    const QRectF inner = outer.adjusted(4, 4, -4, -4);
    if (indexPerson_) {
        p->setBrush(Qt::NoBrush);
        p->drawPath(shape(gender_, inner));
    }
    // A square's cross can run almost into the corners. On a circle the diagonals meet the outline
    // about 0.146 of the width in from the corners of its bounding square, so 0.16 ends them just
    // inside.
    if (deceased_) {
        // A cross through the symbol, inside its outline.
        const QRectF cross = gender_ == 0 ? outer.adjusted(2, 2, -2, -2)
                                          : outer.adjusted(outer.width() * 0.16, outer.height() * 0.16,
                                                           -outer.width() * 0.16, -outer.height() * 0.16);
        p->setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(cross.topLeft(), cross.bottomRight());
        p->drawLine(cross.topRight(), cross.bottomLeft());
    }

    // The name, up to two lines, and the years under it.
    const QFont nameFont = DiagramStyles::chartFont(10, true);
    const QFont yearsFont = DiagramStyles::chartFont(9);
    const QRectF nameRect(0, symbol + 3, size.width(), 2 * QFontMetricsF(nameFont).height() + 1);
    p->setPen(textColor);
    p->setFont(nameFont);
    // Measures the wrapped name, which may be shorter or taller than the two lines allowed. The
    // years then follow a one-line name closely, and the minimum further down stops them at the
    // two-line limit when the name is longer.
    const QRectF used = QFontMetricsF(nameFont).boundingRect(nameRect, Qt::TextWordWrap | Qt::AlignHCenter, name_);
    // The clip cuts off a third line; the inner save and restore lift it again before the years
    // are drawn below that area.
    p->save();
    p->setClipRect(nameRect);
    p->drawText(nameRect, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, name_);
    p->restore();
    if (!yearsText_.isEmpty()) {
        p->setFont(yearsFont);
        p->setPen(textColor.lighter(170));
        const qreal y = std::min(used.bottom(), nameRect.bottom()) + 1;
        p->drawText(QRectF(0, y, size.width(), size.height() - y), Qt::AlignHCenter | Qt::AlignTop, yearsText_);
    }
    p->restore();
}

QVariantMap GenogramSymbolObject::archiveProperties() const
{
    return QVariantMap{{QStringLiteral("name"), name_},
                       {QStringLiteral("years"), yearsText_},
                       {QStringLiteral("gender"), gender_},
                       {QStringLiteral("deceased"), deceased_},
                       {QStringLiteral("indexPerson"), indexPerson_}};
}

// Everything is read into locals and stored only once all checks have passed, so a damaged archive
// leaves the symbol as it was. A missing key is no error: it gives empty text, an unset mark or
// gender 2.
bool GenogramSymbolObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    const auto fail = [error](const QString& what) {
        if (error) *error = DiagramArchive::damagedError(QStringLiteral("A genogram symbol has %1.").arg(what));
        return false;
    };
    const auto text = [&](const QString& key, QString* out) {
        const QVariant value = properties.value(key);
        if (!value.isValid()) return true;
        // Text over 10000 characters is refused as well, with the same message as a value of the
        // wrong type.
        if (value.typeId() != QMetaType::QString || value.toString().size() > 10000) return false;
        *out = value.toString();
        return true;
    };
    const auto flag = [&](const QString& key, bool* out) {
        const QVariant value = properties.value(key);
        if (!value.isValid()) return true;
        // Only a real boolean passes; a number 1 or the text "true" is refused.
        if (value.typeId() != QMetaType::Bool) return false;
        *out = value.toBool();
        return true;
    };
    QString name, years;
    bool deceased = false, index = false;
    if (!text(QStringLiteral("name"), &name)) return fail(QStringLiteral("a name that is not text"));
    if (!text(QStringLiteral("years"), &years)) return fail(QStringLiteral("years that are not text"));
    if (!flag(QStringLiteral("deceased"), &deceased)) return fail(QStringLiteral("a deceased mark that is not a flag"));
    if (!flag(QStringLiteral("indexPerson"), &index)) return fail(QStringLiteral("an index mark that is not a flag"));
    int gender = 2;
    const QVariant genderValue = properties.value(QStringLiteral("gender"));
    if (genderValue.isValid()) {
        double number = -1;
        // Compared as a double before the conversion, so 1.5 is refused instead of being cut to 1.
        if (!DiagramArchive::finiteNumber(genderValue, &number) || (number != 0 && number != 1 && number != 2))
            return fail(QStringLiteral("a gender other than 0, 1 or 2"));
        gender = int(number);
    }
    name_ = name;
    yearsText_ = years;
    gender_ = gender;
    deceased_ = deceased;
    indexPerson_ = index;
    return true;
}

// Each colour is written a second time as a fallback in drawObjectWithMode, so a change here
// belongs there too.
QVariantMap GenogramSymbolObject::styleDefaults() const
{
    // The colours the drawing falls back to.
    return {
        {QStringLiteral("symbolColor"), QStringLiteral("#22262b")},
        {QStringLiteral("fillColor"), QStringLiteral("#ffffff")},
        {QStringLiteral("textColor"), QStringLiteral("#22262b")},
    };
}
