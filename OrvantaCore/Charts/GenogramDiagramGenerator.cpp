/*
 * Builds the chart in two passes over one growing set of symbols. The first walks a tree of units
 * breadth first, from the parents' couple or from the index person alone, and hands it to the
 * shared tree layout for places and lines. The second sets the grandparents, uncles and aunts by
 * hand around the finished top row, so it must run after the layout. The lists of symbols and
 * persons grow in step and families are referred to by index, so the order of appends matters
 * throughout. Lines go into the container as they are made, the symbols at the very end.
 */
#include "OrvantaCore/Charts/GenogramDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/TreeDiagramGenerator.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QSet>

#include <algorithm>

namespace GenogramDiagramGeneratorDetail {

const QString kAncestorGenerations = QStringLiteral("numberOfAncestorGenerations");
const QString kDescendantGenerations = QStringLiteral("numberOfDescendantGenerations");

// Gives null both for a null object and for one that is not a Person, so callers test the result
// instead of the argument.
Platform::Ref<Person> asPerson(const Platform::ManagedObjectRef& object)
{
    return Platform::Ref<Person>(dynamic_cast<Person*>(object.get()));
}

// Frames have y growing upwards, so the upper edge is y plus height; QRectF's own top() would give
// the lower one.
qreal top(const QRectF& r)
{
    return r.y() + r.height();
}

// The family a person is a child of, the biological one first; null when
// it has no parent.
FamilyRef parentsFamily(const Person* person)
{
    // Remembers the first family with a known parent, used only if no biological one turns up.
    // With an adoptive family listed first and the biological second, the second is returned; with
    // two adoptive families, the first.
    FamilyRef fallback;
    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsChild(person)) {
        // A family with neither man nor woman has nobody to draw above the child, so it counts as
        // no parents at all.
        if (!family->man() && !family->woman()) continue;
        const ChildRelationRef relation = family->childRelationForChild(person);
        if (relation && relation->type() == ChildRelationTypeBiological) return family;
        if (!fallback) fallback = family;
    }
    return fallback;
}

// 2 divorced or annulled, 1 separated (a divorce filed), 0 neither.
int separation(const Family* family)
{
    if (!family) return 0;
    // Tested before the events, so a couple with both a filed and a completed divorce gets 2, not
    // 1.
    if (family->isDivorced()) return 2;
    // Looked up once, on the first call that gets this far, and kept for all later calls.
    static const qint64 filed = EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_FamilyEvent_DivorceFiled"));
    for (const EventRef& event : FamilyDates::events(family)) {
        if (event && event->type() == filed) return 1;
    }
    return 0;
}

// A death date or the cached mark of a death event settles it. Otherwise a valid birth date is
// required before isLiving is asked, so a person with no dates at all is drawn without the cross.
bool isDeceased(const Person* person)
{
    if (!PersonDates::deathDate(person).isEmpty() || person->valueForKey(QStringLiteral("cached_hasDeathEvent")).toBool())
        return true;
    // Born longer ago than anyone lives.
    return PersonDates::birthDateAsDate(person).isValid() && !PersonDates::isLiving(person);
}

} // namespace GenogramDiagramGeneratorDetail

GenogramDiagramGenerator::GenogramDiagramGenerator()
{
    // Stored directly, without passing through validatedOptionValue, so these defaults must stay
    // inside the ranges given there.
    optionValues().insert(GenogramDiagramGeneratorDetail::kAncestorGenerations, 2);
    optionValues().insert(GenogramDiagramGeneratorDetail::kDescendantGenerations, 2);
}

QStringList GenogramDiagramGenerator::optionKeys() const
{
    using namespace GenogramDiagramGeneratorDetail;
    return BaseDiagramGenerator::optionKeys() + QStringList{kAncestorGenerations, kDescendantGenerations};
}

QVariant GenogramDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace GenogramDiagramGeneratorDetail;
    // The build only asks whether this is at least 1 and at least 2, so a higher number would add
    // nothing.
    if (key == kAncestorGenerations) return DiagramGeneratorSupport::integerOption(value, 0, 2);
    if (key == kDescendantGenerations) return DiagramGeneratorSupport::integerOption(value, 0, 10);
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString GenogramDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Genogram"));
}

// A year of 0 means unknown. The generator is passed in because a static method has no
// localizedString of its own, and the two prefixes are translated.
QString GenogramDiagramGenerator::yearsText(int birthYear, int deathYear, const BaseDiagramGenerator& generator)
{
    if (birthYear && deathYear) return QStringLiteral("%1\u2013%2").arg(birthYear).arg(deathYear);
    if (birthYear) return generator.localizedString(QStringLiteral("b.")) + QLatin1Char(' ') + QString::number(birthYear);
    if (deathYear) return generator.localizedString(QStringLiteral("d.")) + QLatin1Char(' ') + QString::number(deathYear);
    return {};
}

Platform::Error GenogramDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace GenogramDiagramGeneratorDetail;
    using namespace TreeDiagramUnits;
    // Cleared before the early returns, so a build that stops there leaves no root object from an
    // earlier one.
    setRootObject(nullptr);
    Person* subject = person();
    if (!subject) return DiagramGeneratorSupport::noPersonError(*this);
    if (!container) return {};
    const int ancestors = optionValues().value(kAncestorGenerations).toInt();
    const int descendants = optionValues().value(kDescendantGenerations).toInt();

    const QVariantMap symbolStyle = styleForKind(GenogramSymbolObject::kind());
    const QVariantMap lineStyle = styleForKind(QStringLiteral("diagramLineObject"));
    const QString unknownName = localizedString(QStringLiteral("Unknown"));
    // Owns the symbols while the chart is built: units, partners and sides hold plain pointers
    // into it until the container is filled at the end.
    QList<Platform::Ref<GenogramSymbolObject>> symbols;
    QList<Platform::Ref<Person>> persons; // by unit and partner index
    QList<FamilyRef> families;
    // Makes one more symbol for a person and appends to symbols and persons together, so an index
    // is good for both lists. Nothing is looked up first: a person reached twice gets two symbols.
    // The symbol comes with its default frame size, which the grandparent code below relies on
    // when it reads widths.
    const auto symbolFor = [&](const Platform::Ref<Person>& person) {
        Platform::Ref<GenogramSymbolObject> symbol = GenogramSymbolObject::symbol();
        symbol->setStyle(symbolStyle);
        symbol->setPerson(person.get());
        const QString name = person->fullName();
        symbol->setName(name.isEmpty() ? unknownName : name);
        symbol->setGender(person->isFemale() ? 1 : 0);
        symbol->setDeceased(isDeceased(person.get()));
        symbol->setYearsText(yearsText(Event::yearOfDate(PersonDates::birthDateAsDate(person.get())),
                                       Event::yearOfDate(PersonDates::deathDateAsDate(person.get())), *this));
        // Every symbol of the subject gets the mark, not just the first.
        symbol->setIndexPerson(person.get() == subject);
        symbol->setZPosition(1);
        symbols.append(symbol);
        persons.append(person);
        return symbol.get();
    };

    // The parents' couple heads the one tree of the chart when it is shown.
    const FamilyRef parents = ancestors >= 1 ? parentsFamily(subject) : FamilyRef();
    Platform::Ref<Person> rootPerson(subject);
    int rootGeneration = 0;
    // parentsFamily passes over families without either parent, so the woman is there to head the
    // tree when the man is not. Starting at -1 keeps the index person at generation 0: with 2
    // descendant generations the rows are -1, 0, 1 and 2.
    if (parents) {
        rootPerson = asPerson(parents->man());
        if (!rootPerson) rootPerson = asPerson(parents->woman());
        rootGeneration = -1;
    }

    Branch branch;
    Unit first;
    first.generation = rootGeneration;
    branch.append(first);
    // Runs parallel to branch: entry u is the person of unit u, so both must be appended to
    // together.
    QList<Platform::Ref<Person>> unitPersons{rootPerson};
    QSet<const Family*> followed;
    QSet<const Person*> expanded;
    // The branch is its own work queue: children are appended while it is walked, and the size is
    // read anew on each turn. Units are reached by index, not by a held reference, because an
    // append may move the storage.
    for (int u = 0; u < branch.size(); ++u) {
        const Platform::Ref<Person> p = unitPersons[u];
        branch[u].box = symbolFor(p);
        branch[u].person = int(persons.size()) - 1;
        if (expanded.contains(p.get())) continue; // met again (relatives who married): drawn, not followed
        expanded.insert(p.get());
        QList<FamilyRef> own = PersonRelatives::familiesWithPersonAsParent(p.get());
        // Taking the family out before putting it first keeps it from being listed twice.
        if (u == 0 && parents) {
            // The index person's parents stand next to each other.
            own.removeAll(parents);
            own.prepend(parents);
        }
        QList<Connector> byFamily;
        for (const FamilyRef& family : own) {
            // A family hangs from whichever partner is reached first. When two cousins in the tree
            // marry, the second one's unit finds the family already followed and does not draw the
            // couple and their children again.
            if (followed.contains(family.get())) continue;
            followed.insert(family.get());
            Connector connector;
            connector.family = int(families.size());
            families.append(family);
            if (Platform::Ref<Person> partner = asPerson(family->partnerForPerson(p.get()))) {
                Partner entry;
                // The index is taken before symbolFor appends the partner; for the unit itself
                // above it is taken afterwards, hence the minus one there.
                entry.person = int(persons.size());
                entry.box = symbolFor(partner);
                entry.family = connector.family;
                connector.partner = int(branch[u].partners.size());
                branch[u].partners.append(entry);
            }
            byFamily.append(connector);
        }
        // Has to come before the children are added, as the loop below reads the unit's connectors
        // and stores each child under one of them.
        arrangePartners(branch[u], byFamily);
        // Partners are already in place here, so the last generation shows them but no children.
        // With a limit of 2, a unit of generation 1 still gets children (2 > 2 is false) and one
        // of generation 2 does not.
        if (branch[u].generation + 1 > descendants) continue;
        for (int c = 0; c < branch[u].connectors.size(); ++c) {
            for (const Platform::ManagedObjectRef& object : families[branch[u].connectors[c].family]->allChildsInFamily()) {
                Platform::Ref<Person> child = asPerson(object);
                if (!child) continue;
                Unit unit;
                unit.parent = u;
                unit.connector = c;
                unit.generation = branch[u].generation + 1;
                // The size before the append is the index the new unit is about to get.
                branch[u].connectors[c].children.append(int(branch.size()));
                branch.append(unit);
                unitPersons.append(child);
            }
        }
    }
    // Children of a couple shown above the index person come whatever the
    // number of descendant generations: they are the index person's brothers and sisters.
    Geometry geometry;
    geometry.siblingGap = 18;
    geometry.subtreeGap = 32;
    geometry.partnerGap = 30;
    geometry.levelGap = 44;
    // Lines are to meet the drawn symbol, not the frame, which also holds the name and years below
    // it.
    geometry.anchor = [](const BaseDiagramObject* object) {
        const auto* symbol = dynamic_cast<const GenogramSymbolObject*>(object);
        return symbol ? symbol->symbolRect() : object->frame();
    };
    // The list takes a copy of the branch, so from here on the connectors with their bars are read
    // from branches.first(); the boxes are pointers and are shared by both.
    QList<Branch> branches{branch};
    const Rows rows = placeBranches(branches, geometry);
    drawLines(branches, rows, geometry, container, lineStyle);
    // Slashes start at 30 percent of the bar, left of the middle where the children's line leaves,
    // and follow at steps of 6. On a bar from x 100 to 160 the first is centred at 118 and the
    // second at 124, each 8 wide and 14 high.
    const auto addSlashes = [&](const QPointF& from, const QPointF& to, int count) {
        const qreal x = from.x() + (to.x() - from.x()) * 0.3;
        for (int i = 0; i < count; ++i) {
            const qreal sx = x + i * 6;
            DiagramGeneratorSupport::addLine(container, {QPointF(sx - 4, from.y() - 7), QPointF(sx + 4, from.y() + 7)}, lineStyle);
        }
    };
    for (const Unit& unit : branches.first()) {
        for (const Connector& connector : unit.connectors) {
            // A parent without a known partner has no bar to mark.
            if (connector.partner < 0) continue;
            if (const int marks = separation(families[connector.family].get())) addSlashes(connector.barFrom, connector.barTo, marks);
        }
    }

    // Grandparents: each parent's brothers and sisters beside the parents'
    // couple (the father's to the left, the mother's to the right), their
    // parents above them.
    if (parents && ancestors >= 2) {
        // The root is the only unit of generation -1, so its box and its partners' boxes span the
        // whole row. Brothers and sisters are added outside this span, which also clears further
        // partners of the parents.
        const Unit& root = branches.first().first();
        qreal rowLeft = root.box->frame().x();
        qreal rowRight = root.box->frame().right();
        for (const Partner& partner : root.partners) {
            rowLeft = std::min(rowLeft, partner.box->frame().x());
            rowRight = std::max(rowRight, partner.box->frame().right());
        }
        const qreal parentsTop = rows.top.value(-1);
        const qreal grandparentsTop = parentsTop + GenogramSymbolObject::kHeight + geometry.levelGap;
        struct Side {
            BaseDiagramObject* parentBox = nullptr;
            FamilyRef family;
            QList<BaseDiagramObject*> sibship; // left to right, the parent included
            QList<GenogramSymbolObject*> couple;
            qreal shift = 0;
        };
        QList<Side> sides;
        for (int s = 0; s < 2; ++s) {
            const Platform::Ref<Person> parent = asPerson(s == 0 ? parents->man() : parents->woman());
            if (!parent) continue;
            Side side;
            // A person can have several symbols, so the one wanted is the one standing in the root
            // unit, as its head or as a partner.
            for (int i = 0; i < persons.size(); ++i) {
                if (persons[i] == parent && (symbols[i].get() == root.box || !root.partners.isEmpty())) {
                    const bool isRoot = symbols[i].get() == root.box;
                    bool isRootPartner = false;
                    for (const Partner& partner : root.partners) isRootPartner |= partner.box == symbols[i].get();
                    if (isRoot || isRootPartner) {
                        side.parentBox = symbols[i].get();
                        break;
                    }
                }
            }
            side.family = parentsFamily(parent.get());
            if (!side.parentBox || !side.family) continue;
            QList<Platform::Ref<Person>> siblings;
            for (const Platform::ManagedObjectRef& object : side.family->allChildsInFamily()) {
                Platform::Ref<Person> sibling = asPerson(object);
                if (sibling && sibling != parent) siblings.append(sibling);
            }
            const bool leftSide = side.parentBox->frame().center().x() <= root.box->frame().center().x() && s == 0;
            if (leftSide) {
                // Goes outwards from the row, last sibling first, and prepends each, so the
                // sibship still reads left to right in family order. With rowLeft 0 and frames 90
                // wide, the last sibling starts at -108 and the one before at -216.
                qreal x = rowLeft;
                for (int i = int(siblings.size()) - 1; i >= 0; --i) {
                    GenogramSymbolObject* symbol = symbolFor(siblings[i]);
                    x -= geometry.siblingGap + symbol->frame().width();
                    symbol->setFrame(QRectF(x, parentsTop - symbol->frame().height(), symbol->frame().width(), symbol->frame().height()));
                    side.sibship.prepend(symbol);
                }
                rowLeft = x;
                side.sibship.append(side.parentBox);
            } else {
                side.sibship.append(side.parentBox);
                qreal x = rowRight;
                for (const Platform::Ref<Person>& sibling : siblings) {
                    GenogramSymbolObject* symbol = symbolFor(sibling);
                    x += geometry.siblingGap;
                    symbol->setFrame(QRectF(x, parentsTop - symbol->frame().height(), symbol->frame().width(), symbol->frame().height()));
                    x += symbol->frame().width();
                    side.sibship.append(symbol);
                }
                rowRight = x;
            }
            // The man comes first and so stands on the left.
            for (const Platform::ManagedObjectRef& object : {side.family->man(), side.family->woman()}) {
                if (Platform::Ref<Person> grandparent = asPerson(object)) side.couple.append(symbolFor(grandparent));
            }
            if (side.couple.isEmpty()) continue;
            // The couple centred over the parent's brothers and sisters.
            const qreal centre = (geometry.anchor(side.sibship.first()).center().x()
                                  + geometry.anchor(side.sibship.last()).center().x()) / 2;
            // Starts one gap short so that n symbols count n - 1 gaps: two frames 90 wide give -30
            // + 120 + 120 = 210.
            qreal width = -geometry.partnerGap;
            for (GenogramSymbolObject* symbol : side.couple) width += symbol->frame().width() + geometry.partnerGap;
            qreal x = centre - width / 2;
            for (GenogramSymbolObject* symbol : side.couple) {
                symbol->setFrame(QRectF(x, grandparentsTop - symbol->frame().height(), symbol->frame().width(), symbol->frame().height()));
                x += symbol->frame().width() + geometry.partnerGap;
            }
            sides.append(side);
        }
        // Two couples too close move apart evenly.
        if (sides.size() == 2) {
            // Positive when less than subtreeGap lies between the couples; an overlap of 40 moves
            // each by 20. This must precede the lines below, which are taken from the final
            // frames.
            const qreal overlap = sides[0].couple.last()->frame().right() + geometry.subtreeGap - sides[1].couple.first()->frame().x();
            if (overlap > 0) {
                for (GenogramSymbolObject* symbol : sides[0].couple) symbol->moveBy(-overlap / 2, 0);
                for (GenogramSymbolObject* symbol : sides[1].couple) symbol->moveBy(overlap / 2, 0);
            }
        }
        // The height of the horizontal runs, halfway up the gap between the parents' row and the
        // grandparents'.
        const qreal bus = parentsTop + geometry.levelGap / 2;
        for (const Side& side : sides) {
            QPointF point;
            // Two grandparents are joined by a bar and the children's lines leave from its middle.
            // A single one has no bar, so the lines leave from the lower edge of the frame, below
            // the text.
            if (side.couple.size() == 2) {
                const QRectF a = side.couple[0]->symbolRect();
                const QRectF b = side.couple[1]->symbolRect();
                const qreal y = a.center().y();
                DiagramGeneratorSupport::addLine(container, {QPointF(a.right(), y), QPointF(b.x(), y)}, lineStyle);
                point = QPointF((a.right() + b.x()) / 2, y);
                if (const int marks = separation(side.family.get())) addSlashes(QPointF(a.right(), y), QPointF(b.x(), y), marks);
            } else {
                point = QPointF(side.couple[0]->frame().center().x(), side.couple[0]->frame().y());
            }
            // Each child gets a full path from the couple, so the paths of one sibship share their
            // first stretch. The parent is in the sibship and is joined up here too.
            for (BaseDiagramObject* child : side.sibship) {
                const QRectF anchor = geometry.anchor(child);
                DiagramGeneratorSupport::addLine(container,
                                                 {point, QPointF(point.x(), bus), QPointF(anchor.center().x(), bus),
                                                  QPointF(anchor.center().x(), top(anchor))},
                                                 lineStyle);
            }
        }
    }

    for (const Platform::Ref<GenogramSymbolObject>& symbol : symbols) container->addDiagramObject(symbol.get());
    // The index person may have been drawn more than once; the first symbol made becomes the root
    // object.
    for (const Platform::Ref<GenogramSymbolObject>& symbol : symbols) {
        if (symbol->isIndexPerson()) {
            setRootObject(symbol.get());
            break;
        }
    }
    return {};
}
