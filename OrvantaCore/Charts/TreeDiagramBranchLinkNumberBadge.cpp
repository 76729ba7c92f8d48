/*
 * Draws a numbered badge and keeps its two-way link to the badge at the other end. The links are
 * plain pointers, so pairing anew and destruction both clear the pointer at the far end. Following
 * a link goes from the badge to its pair and from there to that badge's box. The archive holds the
 * number alone, so a badge read back has neither pair nor box until they are set again. Measuring
 * and drawing use the same font and have to change together.
 */
#include "OrvantaCore/Charts/TreeDiagramBranchLinkNumberBadge.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/TreeDiagramBox.h"
#include "Platform/UI/GraphicsContext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

TreeDiagramBranchLinkNumberBadge::TreeDiagramBranchLinkNumberBadge()
{
    setZPosition(kZPosition);
}

TreeDiagramBranchLinkNumberBadge::~TreeDiagramBranchLinkNumberBadge()
{
    if (paired_ && paired_->paired_ == this) paired_->paired_ = nullptr;
}

void TreeDiagramBranchLinkNumberBadge::setNumberText(const QString& text)
{
    if (text == numberText_) return;
    numberText_ = text;
    objectPropertiesDidChange();
}

TreeDiagramBox* TreeDiagramBranchLinkNumberBadge::nextBoxToFocus() const
{
    return paired_ ? paired_->ownerBox() : nullptr;
}

void TreeDiagramBranchLinkNumberBadge::pair(TreeDiagramBranchLinkNumberBadge* a, TreeDiagramBranchLinkNumberBadge* b)
{
    if (!a || !b || a == b) return;
    for (TreeDiagramBranchLinkNumberBadge* badge : {a, b}) {
        // Frees the earlier counterpart first; otherwise it would go on pointing at a badge that
        // no longer points back and so would not clear the pointer when destroyed.
        if (badge->paired_ && badge->paired_->paired_ == badge) badge->paired_->paired_ = nullptr;
    }
    a->paired_ = b;
    b->paired_ = a;
}

QRectF TreeDiagramBranchLinkNumberBadge::frameForNumber(const QString& text, const QPointF& centre)
{
    // A disc for one or two digits, a pill for more.
    const qreal textWidth = QFontMetricsF(DiagramStyles::chartFont(10, true)).horizontalAdvance(text);
    // Text up to 10 wide keeps the 18 wide disc; text 17.3 wide gives 18 + 8 = 26, a pill around
    // the same centre.
    const qreal width = std::max(kDiameter, std::ceil(textWidth) + 8);
    return QRectF(centre.x() - width / 2, centre.y() - kDiameter / 2, width, kDiameter);
}

void TreeDiagramBranchLinkNumberBadge::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    Q_UNUSED(mode);
    Q_UNUSED(zoomFactor);
    QPainter* p = context.painter();
    if (!p) return;
    const QSizeF size = frame().size();
    if (size.width() <= 0 || size.height() <= 0) return;
    const QVariantMap st = style();
    p->save();
    // The chart's y axis points up, so the drawing is flipped within the frame to keep the text
    // upright.
    p->translate(0, size.height());
    p->scale(1, -1);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    // Inset by half the 1.5 pen, so the border stays inside the frame.
    const QRectF outline = QRectF(QPointF(0, 0), size).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal radius = outline.height() / 2;
    p->setPen(QPen(DiagramStyles::colorValue(st, QStringLiteral("borderColor"), Qt::white), 1.5));
    p->setBrush(DiagramStyles::colorValue(st, QStringLiteral("fillColor"), QColor(0xc0, 0x4e, 0x2f)));
    p->drawRoundedRect(outline, radius, radius);
    p->setFont(DiagramStyles::chartFont(10, true));
    p->setPen(DiagramStyles::colorValue(st, QStringLiteral("textColor"), Qt::white));
    p->drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, numberText_);
    p->restore();
}

QVariantMap TreeDiagramBranchLinkNumberBadge::archiveProperties() const
{
    return QVariantMap{{QStringLiteral("number"), numberText_}};
}

bool TreeDiagramBranchLinkNumberBadge::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    const QVariant number = properties.value(QStringLiteral("number"));
    // A missing number is accepted and leaves the text empty; a wrong type or more than 32
    // characters fails before numberText_ is touched.
    if (number.isValid() && (number.typeId() != QMetaType::QString || number.toString().size() > 32)) {
        if (error) *error = DiagramArchive::damagedError(QStringLiteral("A branch link badge has a number that is not a short text."));
        return false;
    }
    numberText_ = number.toString();
    return true;
}

QVariantMap TreeDiagramBranchLinkNumberBadge::styleDefaults() const
{
    // The colours the drawing falls back to.
    return {
        {QStringLiteral("fillColor"), QStringLiteral("#c04e2f")},
        {QStringLiteral("borderColor"), QStringLiteral("#ffffff")},
        {QStringLiteral("textColor"), QStringLiteral("#ffffff")},
    };
}
