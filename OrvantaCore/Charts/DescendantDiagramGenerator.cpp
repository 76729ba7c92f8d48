#include "OrvantaCore/Charts/DescendantDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/TidyTreeLayout.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace DescendantDiagramGeneratorDetail {

const QString kNumberOfGenerations = QStringLiteral("numberOfGenerations");
const QString kShowPartners = QStringLiteral("showPartners");

// Room between a person and a partner: the family's bar and the start of
// its drop line sit in it.
constexpr qreal kPartnerGap = 28;
// Vertical steps between bars routed under the boxes, and between buses of
// one row that would otherwise run into each other.
constexpr qreal kRouteStep = 6;

// Where a family's children hang from: a partner's box beside the person
// (with the bar between them), or the person's own box.
struct Connector {
    Platform::Ref<Family> family;
    int partner = -1;     // index into the unit's partners, -1: from the person's box
    QList<int> children;  // units
    QPointF point;        // where the drop lines start
    int bus = 0;          // level of the bus the drops run along
};

struct Partner {
    Platform::Ref<Person> person;
    Platform::Ref<Family> family;
    int side = 1;  // 1 right of the person, -1 left
    int order = 0; // 0 next to the person, 1 the next one out, ...
    Platform::Ref<DiagramPersonObject> box;
};

// One node of the layout: a person with their partners beside them.
struct Unit {
    Platform::Ref<Person> person;
    Platform::Ref<Family> family; // the family whose events the person's box shows
    int parent = -1;
    int connector = -1; // the parent unit's connector this unit hangs from
    int depth = 0;
    QList<Partner> partners;
    QList<Connector> connectors; // left to right
    Platform::Ref<DiagramPersonObject> box;
};

// A reference, not a pointer: the context keeps an object read from the
// file only while someone holds it, and a relationship's answer may be the
// only holder.
Platform::Ref<Person> asPerson(const Platform::ManagedObjectRef& object)
{
    return Platform::Ref<Person>(dynamic_cast<Person*>(object.get()));
}

qreal top(const QRectF& r)
{
    return r.y() + r.height();
}

} // namespace DescendantDiagramGeneratorDetail

DescendantDiagramGenerator::DescendantDiagramGenerator()
{
    optionValues().insert(DescendantDiagramGeneratorDetail::kNumberOfGenerations, 4);
    optionValues().insert(DescendantDiagramGeneratorDetail::kShowPartners, true);
}

QStringList DescendantDiagramGenerator::optionKeys() const
{
    using namespace DescendantDiagramGeneratorDetail;
    return BaseDiagramGenerator::optionKeys() + QStringList{kNumberOfGenerations, kShowPartners};
}

QVariant DescendantDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace DescendantDiagramGeneratorDetail;
    if (key == kNumberOfGenerations) return DiagramGeneratorSupport::integerOption(value, 1, 30);
    if (key == kShowPartners) return DiagramGeneratorSupport::boolOption(value);
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString DescendantDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Descendant Chart"));
}

Platform::Error DescendantDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace DescendantDiagramGeneratorDetail;
    setRootObject(nullptr);
    Person* subject = person();
    if (!subject) return DiagramGeneratorSupport::noPersonError(*this);
    if (!container) return {};
    const int generations = optionValues().value(kNumberOfGenerations).toInt();
    const bool showPartners = optionValues().value(kShowPartners).toBool();

    // Breadth first: a unit's children are appended when it is reached, in
    // the left-to-right order of the connectors they hang from.
    QList<Unit> units;
    units.append(Unit{});
    units[0].person = subject;
    QSet<const Person*> followedPersons;
    QSet<const Family*> followedFamilies;
    DiagramGeneratorSupport::TreePrefetcher prefetcher(subject->managedObjectContext());
    for (int u = 0; u < units.size(); ++u) {
        prefetcher.walkReached(int(units.size()));
        Person* p = units[u].person.get();
        if (followedPersons.contains(p)) continue; // met again: drawn, not followed
        followedPersons.insert(p);
        const QList<FamilyRef> families = PersonRelatives::familiesWithPersonAsParent(p);
        const bool childrenShown = units[u].depth + 1 < generations;

        QList<Connector> connectors;
        if (showPartners) {
            int partnered = 0;
            QList<Connector> left, middle, right;
            for (const FamilyRef& family : families) {
                Connector connector;
                connector.family = family;
                if (Platform::Ref<Person> partner = asPerson(family->partnerForPerson(p))) {
                    Partner entry;
                    entry.person = partner;
                    entry.family = family;
                    // The first partner to the right, the second to the left, and outwards.
                    entry.side = partnered % 2 == 0 ? 1 : -1;
                    entry.order = partnered / 2;
                    ++partnered;
                    connector.partner = int(units[u].partners.size());
                    units[u].partners.append(entry);
                    (entry.side > 0 ? right : left).append(connector);
                } else {
                    middle.append(connector);
                }
            }
            std::reverse(left.begin(), left.end()); // the outermost first
            connectors = left + middle + right;
            units[u].family = families.size() == 1 ? families.first() : FamilyRef();
        } else {
            Connector connector; // every family's children from the person's box
            connectors.append(connector);
            units[u].family = families.value(0);
        }

        QSet<const Person*> childrenHere;
        for (int c = 0; c < connectors.size(); ++c) {
            QList<FamilyRef> sources;
            if (connectors[c].family)
                sources.append(connectors[c].family);
            else if (!showPartners)
                sources = families;
            for (const FamilyRef& family : sources) {
                // A family reached twice shows its children once.
                if (!childrenShown || followedFamilies.contains(family.get())) continue;
                followedFamilies.insert(family.get());
                for (const Platform::ManagedObjectRef& object : family->allChildsInFamily()) {
                    Platform::Ref<Person> child = asPerson(object);
                    if (!child || childrenHere.contains(child.get())) continue;
                    childrenHere.insert(child.get());
                    Unit unit;
                    unit.person = child;
                    unit.parent = u;
                    unit.connector = c;
                    unit.depth = units[u].depth + 1;
                    connectors[c].children.append(int(units.size()));
                    units.append(unit);
                }
            }
        }
        units[u].connectors = connectors;
    }

    // Boxes, then the layout of the units (a unit as wide as its boxes and gaps).
    int boxCount = 0;
    for (const Unit& unit : units) boxCount += 1 + int(unit.partners.size());
    prefetcher.boxesWillBeFilled(boxCount);
    const DiagramPersonBoxBuilder builder(*this);
    const QVariantMap lineStyle = styleForKind(QStringLiteral("diagramLineObject"));
    TidyTreeLayout::Options options;
    options.direction = TidyTreeLayout::Direction::Down;
    options.siblingGap = 14;
    options.subtreeGap = 28;
    options.levelGap = 48;
    TidyTreeLayout layout(options);
    layout.reserve(int(units.size()));
    for (Unit& unit : units) {
        unit.box = builder.boxForPerson(unit.person.get(), unit.family.get(), QString());
        qreal width = unit.box->frame().width();
        qreal height = unit.box->frame().height();
        for (Partner& partner : unit.partners) {
            partner.box = builder.boxForPerson(partner.person.get(), partner.family.get(), QString());
            width += kPartnerGap + partner.box->frame().width();
            height = std::max(height, partner.box->frame().height());
        }
        const int group = unit.parent < 0 ? 0 : unit.connector;
        layout.addNode(width, height, unit.parent, group);
    }
    layout.layout();

    // Boxes hang from their row's top: left partners (outermost first), the
    // person, right partners.
    for (int u = 0; u < units.size(); ++u) {
        Unit& unit = units[u];
        const qreal rowTop = layout.rowTop(unit.depth);
        QList<DiagramPersonObject*> order;
        QList<const Partner*> lefts, rights;
        for (const Partner& partner : unit.partners) (partner.side < 0 ? lefts : rights).append(&partner);
        std::sort(lefts.begin(), lefts.end(), [](const Partner* a, const Partner* b) { return a->order > b->order; });
        std::sort(rights.begin(), rights.end(), [](const Partner* a, const Partner* b) { return a->order < b->order; });
        for (const Partner* partner : lefts) order.append(partner->box.get());
        order.append(unit.box.get());
        for (const Partner* partner : rights) order.append(partner->box.get());
        qreal x = layout.frameOfNode(u).x();
        for (DiagramPersonObject* box : order) {
            const QSizeF size = box->frame().size();
            box->setFrame(QRectF(x, rowTop - size.height(), size.width(), size.height()));
            x += size.width() + kPartnerGap;
        }
    }

    // Bars between each person and their partners, and the connectors' points.
    for (Unit& unit : units) {
        const QRectF self = unit.box->frame();
        for (Connector& connector : unit.connectors) {
            if (connector.partner < 0) {
                connector.point = QPointF(self.center().x(), self.y());
                continue;
            }
            const Partner& partner = unit.partners[connector.partner];
            const QRectF other = partner.box->frame();
            const bool onRight = partner.side > 0;
            if (partner.order == 0) {
                // Next to the person: a bar across the gap at the smaller box's middle.
                const qreal y = top(self) - std::min(self.height(), other.height()) / 2;
                const qreal from = onRight ? self.x() + self.width() : self.x();
                const qreal to = onRight ? other.x() : other.x() + other.width();
                DiagramGeneratorSupport::addLine(container, {QPointF(from, y), QPointF(to, y)}, lineStyle);
                connector.point = QPointF((from + to) / 2, y);
            } else {
                // Further out: under the boxes between, from a port of the
                // person's bottom edge set apart for each order.
                const qreal rowBottom = layout.rowBottom(unit.depth);
                const qreal y = rowBottom - std::min(options.levelGap / 2 - kRouteStep, kRouteStep * partner.order);
                const qreal port = self.center().x() + (onRight ? 1 : -1) * std::min(self.width() / 2 - 4, 8.0 * partner.order);
                DiagramGeneratorSupport::addLine(container,
                                                 {QPointF(port, self.y()), QPointF(port, y), QPointF(other.center().x(), y),
                                                  QPointF(other.center().x(), other.y())}, lineStyle);
                connector.point = QPointF((port + other.center().x()) / 2, y);
            }
        }
    }

    // Buses: each connector's drops run along a horizontal line halfway
    // between the rows; connectors whose spans would meet on that line get
    // lines of their own a step lower.
    struct Span {
        qreal left;
        qreal right;
        int unit;
        int connector;
    };
    QHash<int, QList<Span>> spansByRow;
    for (int u = 0; u < units.size(); ++u) {
        for (int c = 0; c < units[u].connectors.size(); ++c) {
            const Connector& connector = units[u].connectors[c];
            if (connector.children.isEmpty()) continue;
            qreal left = connector.point.x();
            qreal right = left;
            for (int child : connector.children) {
                const qreal x = units[child].box->frame().center().x();
                left = std::min(left, x);
                right = std::max(right, x);
            }
            spansByRow[units[u].depth].append({left, right, u, c});
        }
    }
    for (auto it = spansByRow.begin(); it != spansByRow.end(); ++it) {
        QList<Span>& spans = it.value();
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
        QList<qreal> levelEnds; // the right end of the last span on each level
        for (const Span& span : spans) {
            int level = 0;
            while (level < levelEnds.size() && levelEnds[level] >= span.left - 4) ++level;
            if (level == levelEnds.size()) levelEnds.append(span.right);
            levelEnds[level] = span.right;
            units[span.unit].connectors[span.connector].bus = level;
        }
    }
    for (const Unit& unit : units) {
        const qreal rowBottom = layout.rowBottom(unit.depth);
        for (const Connector& connector : unit.connectors) {
            const qreal bus = rowBottom - options.levelGap / 2
                - std::min<qreal>(connector.bus * kRouteStep, options.levelGap / 2 - kRouteStep);
            for (int child : connector.children) {
                const QRectF box = units[child].box->frame();
                DiagramGeneratorSupport::addLine(container,
                                                 {connector.point, QPointF(connector.point.x(), bus),
                                                  QPointF(box.center().x(), bus), QPointF(box.center().x(), top(box))}, lineStyle);
            }
        }
    }

    for (const Unit& unit : units) {
        unit.box->setZPosition(1);
        container->addDiagramObject(unit.box.get());
        for (const Partner& partner : unit.partners) {
            partner.box->setZPosition(1);
            container->addDiagramObject(partner.box.get());
        }
    }
    setRootObject(units.first().box.get());
    return {};
}
