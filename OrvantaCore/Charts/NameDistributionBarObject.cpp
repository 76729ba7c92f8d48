/*
 * A bar that carries a name, a count and a flag for the remaining names, and that can be drawn,
 * archived and read back. The setters announce a change when the value differs from the stored
 * one. Drawing fills the frame and does not look at the count, so whoever lays out the bar must
 * give the frame its length. Reading checks all three values before setting the first, so damaged
 * data leaves the bar unchanged.
 */
#include "OrvantaCore/Charts/NameDistributionBarObject.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace NameDistributionBarObjectDetail {
constexpr qsizetype kMaximumNameLength = 4096;
} // namespace NameDistributionBarObjectDetail

NameDistributionBarObject::NameDistributionBarObject()
{
    setStyle(defaultStyle());
}

QVariantMap NameDistributionBarObject::defaultStyle()
{
    static const QVariantMap defaults{
        {QStringLiteral("fillColor"), QStringLiteral("#5b8fc7")},
        {QStringLiteral("otherFillColor"), QStringLiteral("#b9c0c8")},
        {QStringLiteral("cornerRadius"), 2.0},
    };
    return defaults;
}

void NameDistributionBarObject::setName(const QString& name)
{
    if (name == name_) return;
    name_ = name;
    objectPropertiesDidChange();
}

void NameDistributionBarObject::setCount(qint64 count)
{
    // Raised to 0 before the comparison, so setting -5 on a bar that counts 0 is no change.
    count = std::max<qint64>(0, count);
    if (count == count_) return;
    count_ = count;
    objectPropertiesDidChange();
}

void NameDistributionBarObject::setIsOther(bool other)
{
    if (other == isOther_) return;
    isOther_ = other;
    objectPropertiesDidChange();
}

void NameDistributionBarObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    Q_UNUSED(mode);
    Q_UNUSED(zoomFactor);
    QPainter* painter = context.painter();
    if (!painter) return;
    const QVariantMap style = DiagramStyles::mergedStyle(defaultStyle(), this->style());
    // Drawn in the object's own coordinates: the frame gives the size, not the position.
    const QRectF own(QPointF(0, 0), frame().size());
    if (own.width() <= 0 || own.height() <= 0) return;
    // At most half the shorter side, so a bar 1 wide and 15 high gets a radius of 0.5 instead of
    // 2. The return above for an empty frame keeps the upper limit above 0, as clamp needs.
    const qreal radius = std::clamp<qreal>(DiagramStyles::numberValue(style, QStringLiteral("cornerRadius"), 2), 0,
                                           std::min(own.width(), own.height()) / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(DiagramStyles::colorValue(style, isOther_ ? QStringLiteral("otherFillColor") : QStringLiteral("fillColor"),
                                                Qt::gray));
    painter->drawRoundedRect(own, radius, radius);
    painter->restore();
}

QVariantMap NameDistributionBarObject::archiveProperties() const
{
    // readArchiveProperties looks these keys up by the same spelling; change them together.
    return QVariantMap{{QStringLiteral("name"), name_}, {QStringLiteral("count"), count_}, {QStringLiteral("isOther"), isOther_}};
}

bool NameDistributionBarObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    const auto fail = [error](const QString& reason) {
        if (error) *error = DiagramArchive::damagedError(reason);
        return false;
    };
    const QVariant name = properties.value(QStringLiteral("name"));
    if (name.typeId() != QMetaType::QString || name.toString().size() > NameDistributionBarObjectDetail::kMaximumNameLength)
        return fail(QStringLiteral("a bar's name is not a text of at most %1 characters").arg(NameDistributionBarObjectDetail::kMaximumNameLength));
    double count = 0;
    // The number arrives as a double. Up to 1e15 a double holds whole numbers exactly, so the
    // later conversion to qint64 loses nothing; 2.5 fails the floor test.
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("count")), &count) || count < 0 || count > 1e15
        || count != std::floor(count))
        return fail(QStringLiteral("a bar's count is not a whole number of at least 0"));
    // A missing flag reads as false, while a missing name or count is an error.
    const QVariant other = properties.value(QStringLiteral("isOther"), false);
    if (other.typeId() != QMetaType::Bool) return fail(QStringLiteral("a bar's other flag is not true or false"));
    setName(name.toString());
    setCount(qint64(count));
    setIsOther(other.toBool());
    return true;
}
