#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariantMap>

#include <functional>

class BaseDiagramObject;

// The tree chart: the whole family around a person. The person's relatives
// (parents, children and partners, and theirs in turn, as far as
// "numberOfGenerations" generations above and below the person and at most
// "maximumPersons" persons, the nearest first) are drawn as several tidy
// trees of descendants ("branches"), each from a top ancestor down, with
// partners beside the persons and children hanging from their couple.
// Branches stand side by side, generation rows level across the chart, and
// are packed row by row as close as their boxes and lines allow.
//
// Every family is drawn once. A person the chart reaches a second time (a
// partner who is also someone's child elsewhere, a cousin marriage) is drawn
// again where the second branch needs them, and both boxes carry a
// numbered badge (TreeDiagramBranchLinkNumberBadge) naming the other.
class TreeDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    TreeDiagramGenerator();

    QStringList optionKeys() const override;
    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};

// Registers the tree chart and genogram generators and their object kinds
// with the archive.
void registerTreeAndGenogramCharts();

// Descendant trees of "units" (a person with their partners beside them),
// shared by the tree chart and the genogram: placing several such trees side
// by side on common generation rows, and drawing their lines.
namespace TreeDiagramUnits {

struct Partner {
    int person = -1;
    int family = -1;
    int side = 1;  // 1 right of the person, -1 left
    int order = 0; // 0 next to the person, 1 the next one out, ...
    BaseDiagramObject* box = nullptr;
};

struct Connector {
    int family = -1;
    int partner = -1;    // index into the unit's partners; -1: children hang from the person
    QList<int> children; // units of the same branch
    QPointF point;       // where the children's lines start
    QPointF barFrom;     // the couple's bar (equal points: none)
    QPointF barTo;
    int bus = 0;
};

struct Unit {
    int person = -1;
    int parent = -1;    // unit of the same branch
    int connector = -1; // the parent's connector this unit hangs from
    int generation = 0;
    QList<Partner> partners;
    QList<Connector> connectors; // left to right
    BaseDiagramObject* box = nullptr;
};

using Branch = QList<Unit>;

struct Geometry {
    qreal siblingGap = 14;
    qreal subtreeGap = 28;
    qreal levelGap = 48;
    qreal partnerGap = 28;
    qreal branchGap = 56;
    // The part of an object lines meet (a box's frame, a symbol's shape).
    std::function<QRectF(const BaseDiagramObject*)> anchor;
};

struct Rows {
    QHash<int, qreal> top;
    QHash<int, qreal> height;
    qreal bottom(int generation) const { return top.value(generation) - height.value(generation); }
};

// Orders each unit's connectors (partners alternately right and left,
// outwards) from partners already listed with their families.
void arrangePartners(Unit& unit, const QList<Connector>& byFamily);
// Places every box of the branches (frames set), the first branch's root
// near x = 0, and answers the rows. Later branches are packed to the right
// of earlier ones, generation row by row.
Rows placeBranches(QList<Branch>& branches, const Geometry& geometry);
// Couple bars and the lines from couples to their children.
void drawLines(QList<Branch>& branches, const Rows& rows, const Geometry& geometry, DiagramObjectsContainer* container,
               const QVariantMap& lineStyle);

} // namespace TreeDiagramUnits
