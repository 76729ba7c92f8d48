/*
 * Finds the cheapest chain of relatives between two persons and draws it as a row of boxes joined
 * by elbow lines. shortestPath yields the persons, relationshipPathForPersons turns each pair of
 * neighbours into a step, and RelationshipNamer puts the steps into words. The build uses those
 * steps twice: to move boxes up or down a row, and, on ever longer prefixes of the chain, to label
 * each box. Sizes must be known before anything is placed, so boxes and labels are made first,
 * then positioned, then joined by lines, and the summary comes last.
 */
#include "OrvantaCore/Charts/RelationshipDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <queue>
#include <vector>

namespace RelationshipDiagramGeneratorDetail {

// Costs of a step: a partner costs a little more, so of two equally long
// chains the one by blood is found.
constexpr int kKinStepCost = 4;
// Parent then child costs 8 and beats parent then partner at 9, yet that 9 still beats a chain of
// three kin steps at 12.
constexpr int kPartnerStepCost = 5;

// Room between the columns of the chain (the elbows of the lines run in it)
// and between a box and the text under it.
constexpr qreal kColumnGap = 56;
constexpr qreal kLabelGap = 4;
constexpr qreal kRowGap = 24;
constexpr qreal kSummaryGap = 28;

// Answers null for an empty reference and for an object that is no Person; the search skips both.
Person* asPerson(const Platform::ManagedObjectRef& object)
{
    return dynamic_cast<Person*>(object.get());
}

// Whether two persons share a family as its children.
bool inOneFamilyAsChildren(const Person* a, const Person* b)
{
    // Goes through the families a was born or taken into as a child and looks for b by address. A
    // shared parent is not enough: children of one parent from two families give false.
    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsChild(a)) {
        for (const Platform::ManagedObjectRef& child : family->allChildsInFamily()) {
            if (child.get() == b) return true;
        }
    }
    return false;
}

// A text style of the generator's kind, at size points and not bold.
QVariantMap textStyle(const QVariantMap& style, int size)
{
    // The font entry is a comma-separated string with the family first. Only the family is kept,
    // so "Arial,18,bold" at size 12 becomes "Arial,12". Splitting an empty string gives one empty
    // part, hence the test of the first part; without a family the style goes back unchanged.
    QVariantMap out = style;
    QStringList font = style.value(QStringLiteral("font")).toString().split(QLatin1Char(','));
    if (font.isEmpty() || font.first().isEmpty()) return out;
    out.insert(QStringLiteral("font"), font.first() + QLatin1Char(',') + QString::number(size));
    return out;
}

} // namespace RelationshipDiagramGeneratorDetail

RelationshipDiagramGenerator::RelationshipDiagramGenerator() = default;

void RelationshipDiagramGenerator::registerClass()
{
    BaseDiagramGenerator::registerGeneratorClass<RelationshipDiagramGenerator>(QStringLiteral("RelationshipDiagramGenerator"));
}

QString RelationshipDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Relationship Chart"));
}

// Dijkstra's search over parents, children and partners. The first time the target leaves the
// queue its cost is final, and the chain is read back through the previous links.
QList<Person*> RelationshipDiagramGenerator::shortestPath(Person* start, Person* target)
{
    using namespace RelationshipDiagramGeneratorDetail;
    if (!start || !target) return {};
    if (start == target) return {start};
    // Cheapest first over the tree's links; each person is settled once.
    struct Node {
        Platform::Ref<Person> person; // held: the context keeps objects only while someone does
        int previous = -1;
        int cost = 0;
    };
    // Nodes refer to each other by index, as a growing vector moves its elements and pointers to
    // them would go stale.
    std::vector<Node> nodes;
    QHash<const Person*, int> indexOf;
    QSet<const Person*> settled;
    using Entry = std::pair<int, int>; // cost, node
    // With std::greater the smallest pair is on top: lowest cost first, and at equal cost the node
    // that was found earlier.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    nodes.push_back(Node{Platform::Ref<Person>(start), -1, 0});
    indexOf.insert(start, 0);
    open.push({0, 0});
    // A search that spreads over much of the tree reads it in bulk.
    DiagramGeneratorSupport::TreePrefetcher prefetcher(start->managedObjectContext());
    while (!open.empty()) {
        prefetcher.walkReached(int(settled.size()));
        // Copied out before pop, which destroys the entry that top refers to.
        const auto [cost, index] = open.top();
        open.pop();
        Person* person = nodes[size_t(index)].person.get();
        // The queue cannot lower the cost of an entry, so a cheaper way to a person is pushed as a
        // second one. The dearer entry that stays behind is dropped here.
        if (settled.contains(person) || cost > nodes[size_t(index)].cost) continue;
        settled.insert(person);
        // Tested when the person is taken out, not when first found: a target met through a
        // parent's partner at 9 may still be reached as another parent's child at 8.
        if (person == target) {
            QList<Person*> path;
            // The start node has previous -1, which ends the walk; prepending puts the start
            // person first.
            for (int i = index; i >= 0; i = nodes[size_t(i)].previous) path.prepend(nodes[size_t(i)].person.get());
            return path;
        }
        const auto visit = [&](const QList<Platform::ManagedObjectRef>& relatives, int stepCost) {
            for (const Platform::ManagedObjectRef& object : relatives) {
                Person* relative = asPerson(object);
                if (!relative || settled.contains(relative)) continue;
                const int newCost = cost + stepCost;
                const auto found = indexOf.constFind(relative);
                if (found != indexOf.constEnd()) {
                    Node& node = nodes[size_t(found.value())];
                    // At equal cost the chain found first stays, so the order of the three visits
                    // below can decide between ties.
                    if (node.cost <= newCost) continue;
                    node.cost = newCost;
                    node.previous = index;
                    open.push({newCost, found.value()});
                    continue;
                }
                const int added = int(nodes.size());
                nodes.push_back(Node{Platform::Ref<Person>(relative), index, newCost});
                indexOf.insert(relative, added);
                open.push({newCost, added});
            }
        };
        visit(PersonRelatives::allParents(person), kKinStepCost);
        visit(PersonRelatives::allChildren(person), kKinStepCost);
        visit(PersonRelatives::allPartners(person), kPartnerStepCost);
    }
    return {};
}

// Expects neighbours in the list to be linked, as shortestPath leaves them. Each step is looked up
// again, as parent first, then child; whatever is neither counts as a partner without a check. A
// list of n persons gives n - 1 steps, where steps[i - 1] leads from persons[i - 1] to persons[i].
RelationshipPath RelationshipDiagramGenerator::relationshipPathForPersons(const QList<Person*>& persons)
{
    using namespace RelationshipDiagramGeneratorDetail;
    RelationshipPath path;
    if (persons.isEmpty()) return path;
    // The sex belongs to the last person in the list, so a prefix of a chain describes the person
    // it ends with.
    path.targetIsFemale = persons.last()->isFemale();
    for (int i = 1; i < persons.size(); ++i) {
        const QList<Platform::ManagedObjectRef> parents = PersonRelatives::allParents(persons[i - 1]);
        const bool isParent = std::any_of(parents.begin(), parents.end(),
                                          [&](const Platform::ManagedObjectRef& p) { return p.get() == persons[i]; });
        if (isParent) {
            path.steps.append(RelationshipPath::ToParent);
            continue;
        }
        const QList<Platform::ManagedObjectRef> children = PersonRelatives::allChildren(persons[i - 1]);
        const bool isChild = std::any_of(children.begin(), children.end(),
                                         [&](const Platform::ManagedObjectRef& c) { return c.get() == persons[i]; });
        path.steps.append(isChild ? RelationshipPath::ToChild : RelationshipPath::ToPartner);
    }
    // Up and straight down again through one parent: brothers and sisters
    // by one parent only when no family holds both as children.
    for (int i = 1; i < path.steps.size(); ++i) {
        // For A, parent P, child B the steps at i = 1 are ToParent and ToChild, and the two
        // compared are persons[0] and persons[2]. The index i + 1 stays in range because there is
        // one person more than there are steps.
        if (path.steps[i - 1] == RelationshipPath::ToParent && path.steps[i] == RelationshipPath::ToChild
            && !inOneFamilyAsChildren(persons[i - 1], persons[i + 1]))
            path.halfBlood = true;
    }
    return path;
}

QString RelationshipDiagramGenerator::relationshipDescription() const
{
    const QList<Person*> persons = shortestPath(startPerson(), targetPerson());
    // A missing start or target also gives an empty chain, so both persons exist below this line.
    if (persons.isEmpty()) return {};
    const RelationshipNamer namer(localizationIdentifier());
    const QString name = namer.name(RelationshipNamer::kinshipForPath(relationshipPathForPersons(persons)));
    // Start and target are the same person: the path has no steps and is named by the text for
    // "self".
    if (persons.size() == 1) return persons.first()->fullName() + QStringLiteral(": ") + name;
    // In the sentence %1 stands for the target, %2 for the start person and %3 for the
    // relationship, so a translation may put them in any order.
    QString sentence = localizedString(QStringLiteral("Relationship.summary"));
    // One pass, so a name holding "%2" stays as it is.
    const QString target = targetPerson()->fullName();
    const QString start = startPerson()->fullName();
    QString out;
    for (int i = 0; i < sentence.size(); ++i) {
        // A percent sign at the very end, or before any other character, is copied as it is.
        if (sentence[i] == QLatin1Char('%') && i + 1 < sentence.size()) {
            const QChar c = sentence[i + 1];
            if (c == QLatin1Char('1') || c == QLatin1Char('2') || c == QLatin1Char('3')) {
                out += c == QLatin1Char('1') ? target : c == QLatin1Char('2') ? start : name;
                ++i;
                continue;
            }
        }
        out += sentence[i];
    }
    return out;
}

Platform::Error RelationshipDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace RelationshipDiagramGeneratorDetail;
    // Cleared first, so that a build which ends early does not keep the root box of the one
    // before.
    setRootObject(nullptr);
    Person* start = startPerson();
    Person* target = targetPerson();
    if (!start || !target) {
        return Platform::Error(DiagramGeneratorErrorDomain, DiagramGeneratorNoPersonError,
                               localizedString(QStringLiteral("No person has been chosen for the chart.")),
                               localizedString(QStringLiteral("Choose a start person and a target person to see how they are related.")));
    }
    const QList<Person*> persons = shortestPath(start, target);
    if (persons.isEmpty()) {
        return Platform::Error(DiagramGeneratorErrorDomain, DiagramGeneratorNoRelationError,
                               localizedString(QStringLiteral("No relationship was found between %1 and %2."))
                                   .arg(start->fullName(), target->fullName()),
                               localizedString(QStringLiteral("The tree links these persons through no parents, children or partners.")));
    }
    // Without a container the checks above have still run, so the caller gets their errors but no
    // drawing.
    if (!container) return {};
    const RelationshipPath path = relationshipPathForPersons(persons);

    // A column for each person; a row for each generation (y up: a parent
    // sits a row above).
    const DiagramPersonBoxBuilder builder(*this);
    const QVariantMap baseTextStyle = styleForKind(QStringLiteral("diagramTextObject"));
    const QVariantMap labelStyle = textStyle(baseTextStyle, 12);
    const RelationshipNamer namer(localizationIdentifier());
    QList<Platform::Ref<DiagramPersonObject>> boxes;
    QList<Platform::Ref<DiagramTextObject>> labels;
    // Rows relative to the start person, who is at 0. A step to a partner leaves the row
    // unchanged.
    QList<int> generations;
    qreal rowHeight = 0;
    int generation = 0;
    for (int i = 0; i < persons.size(); ++i) {
        if (i > 0) {
            if (path.steps[i - 1] == RelationshipPath::ToParent) ++generation;
            if (path.steps[i - 1] == RelationshipPath::ToChild) --generation;
        }
        generations.append(generation);
        Platform::Ref<DiagramPersonObject> box = builder.boxForPerson(persons[i], nullptr, QString());
        Platform::Ref<DiagramTextObject> label;
        qreal height = box->frame().height();
        if (i > 0) {
            // The chain up to and including this person, so the label says what they are to the
            // start person and not to their neighbour.
            RelationshipPath prefix = relationshipPathForPersons(persons.mid(0, i + 1));
            label = DiagramTextObject::textObject(namer.name(RelationshipNamer::kinshipForPath(prefix)),
                                                  QRectF(0, 0, box->frame().width(), 20));
            label->setStyle(labelStyle);
            label->setAlignment(1);
            // The height depends on the style and the width, so both are set before; the 20 above
            // is only a provisional height.
            label->sizeToFitHeight();
            height += kLabelGap + label->frame().height();
        }
        // One height for all rows, taken from the tallest box together with its label, keeps a row
        // from reaching into the next.
        rowHeight = std::max(rowHeight, height);
        boxes.append(box);
        // The start person's label is null but is appended all the same, so that boxes, labels and
        // generations share their indexes.
        labels.append(label);
    }
    const qreal rowStep = rowHeight + kRowGap;
    qreal x = 0;
    for (int i = 0; i < boxes.size(); ++i) {
        // Boxes hang from their row's top edge; the label sits under the box.
        const QSizeF size = boxes[i]->frame().size();
        // With a rowHeight of 100 the step is 124, so the top edges lie at 100 for generation 0,
        // at 224 for generation 1 and at -24 for generation -1.
        const qreal rowTop = generations[i] * rowStep + rowHeight;
        boxes[i]->setFrame(QRectF(x, rowTop - size.height(), size.width(), size.height()));
        if (labels[i]) {
            const QSizeF labelSize = labels[i]->frame().size();
            // With y going up, a frame's y is its lower edge. The label therefore goes down by the
            // box height, the gap and its own height.
            labels[i]->setFrame(QRectF(x, rowTop - size.height() - kLabelGap - labelSize.height(), size.width(), labelSize.height()));
        }
        // Each column is as wide as its own box, so boxes of different widths keep the same gap.
        x += size.width() + kColumnGap;
    }

    // The lines between neighbours: from one box's side to the next one's,
    // turning in the gap between their columns.
    const QVariantMap lineStyle = styleForKind(QStringLiteral("diagramLineObject"));
    for (int i = 1; i < boxes.size(); ++i) {
        const QRectF from = boxes[i - 1]->frame();
        const QRectF to = boxes[i]->frame();
        const qreal fromX = from.x() + from.width();
        const qreal fromY = from.center().y();
        const qreal toY = to.center().y();
        // Halfway through the gap, so the upright part of the line touches neither box. Two boxes
        // with centres at the same height get a straight line.
        const qreal middle = (fromX + to.x()) / 2;
        DiagramGeneratorSupport::addLine(container, {QPointF(fromX, fromY), QPointF(middle, fromY), QPointF(middle, toY), QPointF(to.x(), toY)},
                                         lineStyle);
    }
    for (int i = 0; i < boxes.size(); ++i) {
        container->addDiagramObject(boxes[i].get());
        if (labels[i]) container->addDiagramObject(labels[i].get());
    }

    // The whole relationship, over the chain and under the chart's title.
    const QRectF bounds = container->boundsForAllObjects();
    // A chain of one or two narrow boxes would squeeze the sentence into many lines, so it gets at
    // least 320 and may stick out on both sides.
    const qreal width = std::max<qreal>(bounds.width(), 320);
    Platform::Ref<DiagramTextObject> summary = DiagramTextObject::textObject(relationshipDescription(), QRectF(0, 0, width, 20));
    summary->setStyle(textStyle(baseTextStyle, 16));
    summary->setAlignment(1);
    summary->sizeToFitHeight();
    // Placed once its height is known; the upper edge of the bounds is y plus height here.
    summary->setFrame(QRectF(bounds.center().x() - width / 2, bounds.y() + bounds.height() + kSummaryGap, width, summary->frame().height()));
    container->addDiagramObject(summary.get());
    // The first box is the start person's. There is one, as an empty chain has returned above.
    setRootObject(boxes.first().get());
    return {};
}
