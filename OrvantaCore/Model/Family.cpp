/*
 * Links persons into families and answers who is related to whom. A family refers to its partners
 * directly and to its children through ChildRelation objects; the PersonRelatives functions walk
 * those links from the person's side and build children, partners and parents on top of the two
 * basic family lists. Results are computed on each call, so observers depend on notices: the
 * change hooks of Family and ChildRelation collect the persons affected before and after a change
 * and announce the relatives keys on each of them. registerFamilyClasses makes the same answers
 * available by key, and the Person class must already be registered for the relatives keys to be
 * added.
 */
#include "OrvantaCore/Model/Family.h"

#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QSet>
#include <algorithm>

using Platform::ManagedObject;
using Platform::ManagedObjectRef;

namespace FamilyModel {

const QString manKey = QStringLiteral("man");
const QString womanKey = QStringLiteral("woman");
const QString childRelationsKey = QStringLiteral("childRelations");
const QString childKey = QStringLiteral("child");
const QString familyKey = QStringLiteral("family");
const QString typeKey = QStringLiteral("type");
const QString eventsKey = QStringLiteral("events");
const QString lastNameKey = QStringLiteral("lastName");
const QString fullNameKey = QStringLiteral("fullName");
const QString familiesAsManKey = QStringLiteral("familiesAsMan");
const QString familiesAsWomanKey = QStringLiteral("familiesAsWoman");
const QString marriageDateKey = QStringLiteral("cached_marriageDateAsDate");

// Asks the model instead of the C++ type, so entities derived from Person count as well. Null and
// objects without an entity give false.
bool isPerson(const ManagedObject* object)
{
    if (!object || !object->entity()) return false;
    const Platform::EntityDescription* person = orvantaModel()->entity(QStringLiteral("Person"));
    return person && object->entity()->isKindOfEntity(person);
}

// An empty reference equals nothing, not even a null person, so an unfilled partner slot is not
// taken for a match.
bool samePerson(const ManagedObjectRef& a, const ManagedObject* b) { return a && a.get() == b; }

// Appends the objects not yet in list, keeping the first occurrence.
void appendUnique(QList<ManagedObjectRef>& list, QSet<const ManagedObject*>& seen, const ManagedObjectRef& object)
{
    // The set holds bare addresses. They stay valid because the list keeps a reference to each
    // object entered; dropping an object from the list while the set is in use would break that.
    if (!object || seen.contains(object.get())) return;
    seen.insert(object.get());
    list.append(object);
}

QVariant objectList(const QList<ManagedObjectRef>& objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (const ManagedObjectRef& o : objects) list.append(Platform::toVariant(o));
    return list;
}

QVariant familyList(const QList<FamilyRef>& families)
{
    QVariantList list;
    list.reserve(families.size());
    for (const FamilyRef& f : families) list.append(Platform::toVariant(f));
    return list;
}

const ManagedObject* asManaged(const Platform::KeyValueCoding* object)
{
    return dynamic_cast<const ManagedObject*>(object);
}

const Family* asFamily(const Platform::KeyValueCoding* object) { return dynamic_cast<const Family*>(object); }

// Gives an empty reference when the object is null or not a Family; callers test for that.
FamilyRef familyRef(const ManagedObjectRef& object) { return FamilyRef(dynamic_cast<Family*>(object.get())); }

// Tells observers of the persons' relatives keys that they changed. Per-object
// key paths stop at to-many links, so the family side reaches the persons.
void notifyRelatives(const QList<ManagedObjectRef>& persons)
{
    // Callers pass lists with repeats, for instance a child that is named by its relation and
    // again by its family. Each person is announced once.
    QSet<const ManagedObject*> seen;
    for (const ManagedObjectRef& p : persons) {
        if (!p || seen.contains(p.get())) continue;
        seen.insert(p.get());
        // The change is already done when this runs, so both notices follow each other directly.
        // Observers learn that they must read the key again; they cannot obtain the former value
        // from the first notice.
        for (const QString& key : PersonRelatives::relativesKeys()) {
            p->willChangeValueForKey(key);
            p->didChangeValueForKey(key);
        }
    }
}

// Collects everyone whose relatives may depend on this relation: the child, and both partners and
// all children of the family. The child usually occurs twice, which notifyRelatives sorts out.
QList<ManagedObjectRef> personsOfRelation(const ManagedObject* relation)
{
    QList<ManagedObjectRef> persons;
    if (ManagedObjectRef c = relation->objectForKey(childKey)) persons.append(c);
    // Held while used: the store keeps the family only while someone holds it.
    const ManagedObjectRef family = relation->objectForKey(familyKey);
    if (auto* f = dynamic_cast<Family*>(family.get())) persons += f->allPersonsInFamily();
    return persons;
}

} // namespace FamilyModel

// ---- ChildRelation ------------------------------------------------------------

void ChildRelation::setType(qint64 type)
{
    // A number outside the known range is ignored and the old type stays. addChildToFamily treats
    // such a number differently and falls back to biological.
    if (type < ChildRelationTypeBiological || type > ChildRelationTypeFoster) return;
    setValueForKey(type, FamilyModel::typeKey);
}

QVariant ChildRelation::childBirthDateAsDate() const
{
    // Without a child the result is an invalid QVariant, the same as for an unknown date as far as
    // toDateTime is concerned.
    ManagedObjectRef c = child();
    return c ? c->valueForKey(QStringLiteral("cached_birthDateAsDate")) : QVariant();
}

QString ChildRelation::keyForType(qint64 type)
{
    switch (type) {
    case ChildRelationTypeAdopted: return QStringLiteral("_ChildRelationType_Adopted");
    case ChildRelationTypeStep: return QStringLiteral("_ChildRelationType_Step");
    case ChildRelationTypeFoster: return QStringLiteral("_ChildRelationType_Foster");
    // Biological also stands in for numbers outside the range, so the caller gets a usable key in
    // every case.
    default: return QStringLiteral("_ChildRelationType_Biological");
    }
}

// Runs after the link has changed, so the relation itself only leads to the new child and family.
// The former ones are reachable through oldDestination alone and are added by hand, otherwise they
// would go on showing outdated relatives.
void ChildRelation::toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination)
{
    ManagedObject::toOneRelationshipDidChange(key, oldDestination, newDestination);
    QList<ManagedObjectRef> persons = FamilyModel::personsOfRelation(this);
    if (key == FamilyModel::childKey && oldDestination) {
        persons.append(ManagedObjectRef(oldDestination));
    } else if (key == FamilyModel::familyKey) {
        if (auto* oldFamily = dynamic_cast<Family*>(oldDestination)) persons += oldFamily->allPersonsInFamily();
    } else if (key != FamilyModel::childKey) {
        // Other relationships do not affect who is related to whom. A child key without a former
        // child does not end here; it goes on to the notification with the persons found above.
        return;
    }
    FamilyModel::notifyRelatives(persons);
}

// ---- Family -----------------------------------------------------------------

void Family::toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination)
{
    BaseObject::toOneRelationshipDidChange(key, oldDestination, newDestination);
    if (key != FamilyModel::manKey && key != FamilyModel::womanKey) return;
    // By now the family contains the new partner but no longer the old one, who is therefore added
    // from oldDestination. Children are included because their parents have changed.
    QList<ManagedObjectRef> persons = allPersonsInFamily();
    if (oldDestination) persons.append(ManagedObjectRef(oldDestination));
    FamilyModel::notifyRelatives(persons);
}

// The marriage date cache is written without applyValueForKey; its notices
// reach the partners, whose families as parent are ordered by it.
void Family::willChangeValueForKey(const QString& key)
{
    BaseObject::willChangeValueForKey(key);
    // Gathers the persons before the change; didChangeValueForKey adds those present afterwards.
    // The two calls have to come in pairs, since the list is kept in the member in between.
    if (key == FamilyModel::marriageDateKey) personsToNotify_ += allPersonsInFamily();
}

void Family::didChangeValueForKey(const QString& key)
{
    BaseObject::didChangeValueForKey(key);
    if (key != FamilyModel::marriageDateKey) return;
    // The member is emptied before anyone is notified, so a further change of the date set off by
    // an observer starts with a list of its own.
    QList<ManagedObjectRef> persons = std::move(personsToNotify_);
    personsToNotify_.clear();
    persons += allPersonsInFamily();
    FamilyModel::notifyRelatives(persons);
}

// Empty in two cases: the person is not a partner in this family, or is one but the other place is
// vacant. Children of the family get an empty result too.
ManagedObjectRef Family::partnerForPerson(const ManagedObject* person) const
{
    if (!person) return {};
    ManagedObjectRef m = man();
    ManagedObjectRef w = woman();
    if (FamilyModel::samePerson(m, person)) return w;
    if (FamilyModel::samePerson(w, person)) return m;
    return {};
}

QList<ManagedObjectRef> Family::allChildsInFamily() const
{
    QList<ManagedObjectRef> children;
    for (const ManagedObjectRef& relation : childRelations()) {
        // A relation whose child is not set is passed over, so the list can be shorter than
        // childRelations.
        if (ManagedObjectRef c = relation->objectForKey(FamilyModel::childKey)) children.append(c);
    }
    return children;
}

// The man comes before the woman; allParents and allPersonsInFamily inherit this order.
QList<ManagedObjectRef> Family::allParentsInFamily() const
{
    QList<ManagedObjectRef> parents;
    if (ManagedObjectRef m = man()) parents.append(m);
    if (ManagedObjectRef w = woman()) parents.append(w);
    return parents;
}

// Partners first, then children, each person once even when linked in more than one role.
QList<ManagedObjectRef> Family::allPersonsInFamily() const
{
    QList<ManagedObjectRef> persons;
    QSet<const ManagedObject*> seen;
    for (const ManagedObjectRef& p : allParentsInFamily()) FamilyModel::appendUnique(persons, seen, p);
    for (const ManagedObjectRef& c : allChildsInFamily()) FamilyModel::appendUnique(persons, seen, c);
    return persons;
}

// Returns the relation that joins the person to this family, or an empty reference when the person
// is unsuitable. Adding someone who is already a child creates nothing and hands back the existing
// relation with its type unchanged.
ChildRelationRef Family::addChildToFamily(ManagedObject* person, qint64 type)
{
    // Both objects must live in the same context, because the new relation is inserted there and
    // points to both.
    if (!FamilyModel::isPerson(person) || person->isDeleted() || !managedObjectContext()
        || person->managedObjectContext() != managedObjectContext())
        return {};
    // A partner cannot be a child of the same family.
    if (FamilyModel::samePerson(man(), person) || FamilyModel::samePerson(woman(), person)) return {};
    if (ChildRelationRef existing = childRelationForChild(person)) return existing;
    if (type < ChildRelationTypeBiological || type > ChildRelationTypeFoster) type = ChildRelationTypeBiological;

    ManagedObjectRef object = managedObjectContext()->insertNewObject(QStringLiteral("ChildRelation"));
    ChildRelationRef relation(dynamic_cast<ChildRelation*>(object.get()));
    if (!relation) return {};
    relation->setValueForKey(type, FamilyModel::typeKey);
    relation->setObjectForKey(person, FamilyModel::childKey);
    // The family is linked last. When this fires the relation's change hook, type and child are
    // already in place, so the notice reaches the child together with the whole family.
    relation->setObjectForKey(this, FamilyModel::familyKey);
    return relation;
}

ChildRelationRef Family::childRelationForChild(const ManagedObject* person) const
{
    if (!person) return {};
    for (const ManagedObjectRef& relation : childRelations()) {
        if (FamilyModel::samePerson(relation->objectForKey(FamilyModel::childKey), person))
            return ChildRelationRef(dynamic_cast<ChildRelation*>(relation.get()));
    }
    return {};
}

// False when the person is not a child here, the family has no context, or the deletion is
// refused.
bool Family::removeChild(const ManagedObject* person)
{
    ChildRelationRef relation = childRelationForChild(person);
    if (!relation || !managedObjectContext()) return false;
    // Collected before the deletion, because afterwards the family no longer leads to the removed
    // child, who must be told as well.
    QList<ManagedObjectRef> persons = allPersonsInFamily();
    if (!managedObjectContext()->deleteObject(relation.get())) return false;
    FamilyModel::notifyRelatives(persons);
    return true;
}

// Checks all three roles instead of stopping at the first hit. The result is true if at least one
// link was removed; the person object itself is not deleted.
bool Family::removePersonFromFamily(const ManagedObject* person)
{
    if (!person) return false;
    bool removed = false;
    if (FamilyModel::samePerson(man(), person)) {
        setMan(nullptr);
        removed = true;
    }
    if (FamilyModel::samePerson(woman(), person)) {
        setWoman(nullptr);
        removed = true;
    }
    if (removeChild(person)) removed = true;
    return removed;
}

// Smith and Jones give "Smith & Jones", Smith and Smith give "Smith", and a single known name
// stands alone. With no last name at all the result is empty. The names are trimmed before they
// are compared.
QString Family::familyName() const
{
    ManagedObjectRef m = man();
    ManagedObjectRef w = woman();
    const QString manName = m ? m->valueForKey(FamilyModel::lastNameKey).toString().trimmed() : QString();
    const QString womanName = w ? w->valueForKey(FamilyModel::lastNameKey).toString().trimmed() : QString();
    if (manName.isEmpty()) return womanName;
    if (womanName.isEmpty() || womanName == manName) return manName;
    return manName + QStringLiteral(" & ") + womanName;
}

// One name only: the man's, or the woman's when his is missing or blank.
QString Family::familyLastName() const
{
    ManagedObjectRef m = man();
    const QString manName = m ? m->valueForKey(FamilyModel::lastNameKey).toString().trimmed() : QString();
    if (!manName.isEmpty()) return manName;
    ManagedObjectRef w = woman();
    return w ? w->valueForKey(FamilyModel::lastNameKey).toString().trimmed() : QString();
}

QString Family::stringWithAllChildNames() const
{
    QStringList names;
    for (const ManagedObjectRef& c : allChildsInFamily()) {
        const QString name = c->valueForKey(FamilyModel::fullNameKey).toString();
        // Children without a name are skipped so that no stray ", " appears.
        if (!name.isEmpty()) names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

bool Family::hasEventOfTypes(std::initializer_list<qint64> types) const
{
    for (const ManagedObjectRef& event : objectsForKey(FamilyModel::eventsKey)) {
        const QVariant type = event->valueForKey(FamilyModel::typeKey);
        // An invalid value would convert to 0 and could be mistaken for an event of type 0.
        if (!type.isValid()) continue;
        if (std::find(types.begin(), types.end(), type.toLongLong()) != types.end()) return true;
    }
    return false;
}

namespace FamilyModel {

qint64 familyEventType(const char* key)
{
    const EventTypeInfo* info = EventCatalogue::eventTypeInfoForKey(EventKind::Family, QString::fromLatin1(key));
    // The catalogue uses -1 for an unknown type. Answering -2 for a missing key keeps an event
    // stored with -1 from counting as a marriage or divorce.
    return info ? info->type : -2;
}

} // namespace FamilyModel

bool Family::isMarried() const
{
    // Looked up once, at the first call; this is possible because type numbers are fixed. The
    // catalogue must be usable by then.
    static const qint64 marriage = FamilyModel::familyEventType("_FamilyEvent_Marriage");
    return hasEventOfTypes({marriage});
}

// An annulment counts like a divorce. The answer is independent of isMarried, so a family with a
// marriage and a divorce event answers true to both.
bool Family::isDivorced() const
{
    static const qint64 divorce = FamilyModel::familyEventType("_FamilyEvent_Divorce");
    static const qint64 annulment = FamilyModel::familyEventType("_FamilyEvent_Annulment");
    return hasEventOfTypes({divorce, annulment});
}

// Any partner, child relation, event, note, medium or citation makes the family non-empty.
// Relations are counted as such, so one without a child still counts.
bool Family::isEmpty() const
{
    return !man() && !woman() && countForKey(FamilyModel::childRelationsKey) == 0
        && countForKey(FamilyModel::eventsKey) == 0 && !hasNotesMediaOrCitations();
}

// The man, else the woman, else the first child; empty for a family without persons.
ManagedObjectRef Family::representativePerson() const
{
    if (ManagedObjectRef m = man()) return m;
    if (ManagedObjectRef w = woman()) return w;
    const QList<ManagedObjectRef> children = allChildsInFamily();
    return children.isEmpty() ? ManagedObjectRef() : children.first();
}

QString Family::objectDescription() const
{
    // The family name serves as description; only when neither partner has a last name does the
    // general one of the base class apply.
    const QString name = familyName();
    return name.isEmpty() ? BaseObject::objectDescription() : name;
}

// ---- Relatives of persons -----------------------------------------------------

namespace PersonRelatives {

// Lists each family once, ordered by the object IDs of the person's relations and not by those of
// the families. Null or a non-person gives an empty list.
QList<FamilyRef> familiesWithPersonAsChild(const ManagedObject* person)
{
    if (!FamilyModel::isPerson(person)) return {};
    QList<ManagedObjectRef> relations = person->objectsForKey(FamilyModel::childRelationsKey);
    // The person became a child of each family in the order its relations were made.
    std::sort(relations.begin(), relations.end(),
              [](const ManagedObjectRef& a, const ManagedObjectRef& b) { return a->objectID() < b->objectID(); });
    QList<FamilyRef> families;
    QSet<const ManagedObject*> seen;
    for (const ManagedObjectRef& relation : relations) {
        FamilyRef family = FamilyModel::familyRef(relation->objectForKey(FamilyModel::familyKey));
        // Relations not yet attached to a family are skipped, as are further relations to a family
        // already listed.
        if (!family || seen.contains(family.get())) continue;
        seen.insert(family.get());
        families.append(family);
    }
    return families;
}

// Gathers the families from both partner roles, then orders them by marriage date. The other
// functions take over this order, so it also decides the order of partners and children.
QList<FamilyRef> familiesWithPersonAsParent(const ManagedObject* person)
{
    if (!FamilyModel::isPerson(person)) return {};
    QList<FamilyRef> families;
    QSet<const ManagedObject*> seen;
    for (const QString& key : {FamilyModel::familiesAsManKey, FamilyModel::familiesAsWomanKey}) {
        for (const ManagedObjectRef& object : person->objectsForKey(key)) {
            FamilyRef family = FamilyModel::familyRef(object);
            if (!family || seen.contains(family.get())) continue;
            seen.insert(family.get());
            families.append(family);
        }
    }
    struct Keyed {
        QDateTime date;
        FamilyRef family;
    };
    QList<Keyed> keyed;
    keyed.reserve(families.size());
    // Each date is read once here rather than on every comparison during sorting.
    for (const FamilyRef& f : families) keyed.append({f->valueForKey(FamilyModel::marriageDateKey).toDateTime(), f});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const bool aDated = a.date.isValid();
        const bool bDated = b.date.isValid();
        // Dated families precede undated ones, then the earlier date wins, and the object ID
        // settles the rest. Family 4 married in 1935, family 7 without a date and family 9 married
        // in 1920 come out as 9, 4, 7.
        if (aDated != bDated) return aDated;
        if (aDated && a.date != b.date) return a.date < b.date;
        // Comparing IDs last makes the order the same on every call, whichever role list a family
        // came from.
        return a.family->objectID() < b.family->objectID();
    });
    families.clear();
    for (const Keyed& k : keyed) families.append(k.family);
    return families;
}

// Families as partner come first, then those as child that are not already listed.
QList<FamilyRef> familiesWithPerson(const ManagedObject* person)
{
    QList<FamilyRef> families = familiesWithPersonAsParent(person);
    for (const FamilyRef& f : familiesWithPersonAsChild(person)) {
        if (!families.contains(f)) families.append(f);
    }
    return families;
}

// The earliest dated family as partner if there is one, otherwise the first as child. Empty for a
// person without families.
FamilyRef representativeFamily(const ManagedObject* person)
{
    QList<FamilyRef> families = familiesWithPersonAsParent(person);
    if (families.isEmpty()) families = familiesWithPersonAsChild(person);
    return families.isEmpty() ? FamilyRef() : families.first();
}

// Children from all of the person's families, family by family in marriage order. Half-siblings
// are thus included, and a child linked to two of the families appears once.
QList<ManagedObjectRef> allChildren(const ManagedObject* person)
{
    QList<ManagedObjectRef> children;
    QSet<const ManagedObject*> seen;
    for (const FamilyRef& f : familiesWithPersonAsParent(person)) {
        for (const ManagedObjectRef& c : f->allChildsInFamily()) FamilyModel::appendUnique(children, seen, c);
    }
    return children;
}

QList<ManagedObjectRef> allPartners(const ManagedObject* person)
{
    QList<ManagedObjectRef> partners;
    QSet<const ManagedObject*> seen;
    for (const FamilyRef& f : familiesWithPersonAsParent(person))
        FamilyModel::appendUnique(partners, seen, f->partnerForPerson(person));
    return partners;
}

// The type of the child relation is not looked at, so adoptive, step and foster parents are listed
// alongside biological ones.
QList<ManagedObjectRef> allParents(const ManagedObject* person)
{
    QList<ManagedObjectRef> parents;
    QSet<const ManagedObject*> seen;
    for (const FamilyRef& f : familiesWithPersonAsChild(person)) {
        for (const ManagedObjectRef& p : f->allParentsInFamily()) FamilyModel::appendUnique(parents, seen, p);
    }
    return parents;
}

QList<ManagedObjectRef> allDirectlyRelatedPersons(const ManagedObject* person)
{
    QList<ManagedObjectRef> related;
    QSet<const ManagedObject*> seen;
    // Entering the person beforehand keeps them out of their own list, whatever the links say.
    if (person) seen.insert(person);
    // Someone related in several ways stays at the first position found: parents, then partners,
    // then children. Siblings are not part of the result.
    for (const ManagedObjectRef& p : allParents(person)) FamilyModel::appendUnique(related, seen, p);
    for (const ManagedObjectRef& p : allPartners(person)) FamilyModel::appendUnique(related, seen, p);
    for (const ManagedObjectRef& c : allChildren(person)) FamilyModel::appendUnique(related, seen, c);
    return related;
}

// The keys notifyRelatives announces. They must match the computed keys registerFamilyClasses adds
// to Person: a key added there but not here would miss the notices sent from the family side.
const QStringList& relativesKeys()
{
    static const QStringList keys{QStringLiteral("familiesWithPersonAsChild"),
                                  QStringLiteral("familiesWithPersonAsParent"),
                                  QStringLiteral("familiesWithPerson"),
                                  QStringLiteral("representativeFamily"),
                                  QStringLiteral("allChildren"),
                                  QStringLiteral("allPartners"),
                                  QStringLiteral("allParents"),
                                  QStringLiteral("allDirectlyRelatedPersons")};
    return keys;
}

} // namespace PersonRelatives

// ---- Registration -------------------------------------------------------------

void registerFamilyClasses()
{
    using namespace FamilyModel;
    using Platform::KeyValueCoding;

    Platform::ClassObject* relation = registerModelClass<ChildRelation>(QStringLiteral("ChildRelation"));
    // The third argument names the key paths the value is computed from, here the child's cached
    // birth date. A computed key needs every path its function reads that should lead to a notice.
    relation->addComputedKey(
        QStringLiteral("childBirthDateAsDate"),
        [](const KeyValueCoding* o) -> QVariant {
            auto* r = dynamic_cast<const ChildRelation*>(o);
            return r ? r->childBirthDateAsDate() : QVariant();
        },
        {QStringLiteral("child.cached_birthDateAsDate")});

    Platform::ClassObject* family = registerModelClass<Family>(QStringLiteral("Family"));
    const QStringList partnerNames{QStringLiteral("man.lastName"), QStringLiteral("woman.lastName")};
    const QStringList children{QStringLiteral("childRelations"), QStringLiteral("childRelations.child")};
    const QStringList partners{manKey, womanKey};
    QStringList everyone = partners + children;
    const QStringList eventTypes{eventsKey, QStringLiteral("events.type")};

    // These three helpers wrap a Family method as a getter and differ only in its return type. An
    // object that is not a Family yields an invalid QVariant instead of a call through a null
    // pointer.
    auto string = [](QString (Family::*method)() const) {
        return [method](const KeyValueCoding* o) -> QVariant {
            const Family* f = asFamily(o);
            return f ? QVariant((f->*method)()) : QVariant();
        };
    };
    auto flag = [](bool (Family::*method)() const) {
        return [method](const KeyValueCoding* o) -> QVariant {
            const Family* f = asFamily(o);
            return f ? QVariant((f->*method)()) : QVariant();
        };
    };
    auto persons = [](QList<ManagedObjectRef> (Family::*method)() const) {
        return [method](const KeyValueCoding* o) -> QVariant {
            const Family* f = asFamily(o);
            return f ? objectList((f->*method)()) : QVariant();
        };
    };

    family->addComputedKey(QStringLiteral("familyName"), string(&Family::familyName), partners + partnerNames);
    family->addComputedKey(QStringLiteral("familyLastName"), string(&Family::familyLastName), partners + partnerNames);
    family->addComputedKey(QStringLiteral("stringWithAllChildNames"), string(&Family::stringWithAllChildNames),
                           children + QStringList{QStringLiteral("childRelations.child.fullName")});
    family->addComputedKey(QStringLiteral("isMarried"), flag(&Family::isMarried), eventTypes);
    family->addComputedKey(QStringLiteral("isDivorced"), flag(&Family::isDivorced), eventTypes);
    family->addComputedKey(QStringLiteral("isEmpty"), flag(&Family::isEmpty), everyone + QStringList{eventsKey});
    family->addComputedKey(QStringLiteral("allChildsInFamily"), persons(&Family::allChildsInFamily), children);
    family->addComputedKey(QStringLiteral("allParentsInFamily"), persons(&Family::allParentsInFamily), partners);
    family->addComputedKey(QStringLiteral("allPersonsInFamily"), persons(&Family::allPersonsInFamily), everyone);
    family->addComputedKey(
        QStringLiteral("representativePerson"),
        [](const KeyValueCoding* o) -> QVariant {
            const Family* f = asFamily(o);
            return f ? Platform::toVariant(f->representativePerson()) : QVariant();
        },
        everyone);
    // Only dependencies are declared here, no getter: objectDescription follows familyName, so it
    // changes with the partners and their last names.
    family->setKeyPathsForValuesAffectingKey(QStringLiteral("objectDescription"), partners + partnerNames);

    // Relatives of persons, reachable by key and observable.
    Platform::ClassObject* person = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("Person"));
    // The family keys above are in place by now, but without a registered Person class the
    // relatives keys are not added.
    if (!person) return;
    // The marriage dates belong here because they determine the order of the families, not just
    // which ones there are.
    const QStringList asParent{familiesAsManKey, familiesAsWomanKey, QStringLiteral("familiesAsMan.") + marriageDateKey,
                               QStringLiteral("familiesAsWoman.") + marriageDateKey};
    const QStringList asChild{childRelationsKey, QStringLiteral("childRelations.family")};
    const QStringList childrenOfFamilies{QStringLiteral("familiesAsMan.childRelations"),
                                         QStringLiteral("familiesAsMan.childRelations.child"),
                                         QStringLiteral("familiesAsWoman.childRelations"),
                                         QStringLiteral("familiesAsWoman.childRelations.child")};
    // The roles are crossed: in families where the person is the man the partner is the woman, and
    // the other way round.
    const QStringList partnersOfFamilies{QStringLiteral("familiesAsMan.woman"), QStringLiteral("familiesAsWoman.man")};
    const QStringList parentsOfFamilies{QStringLiteral("childRelations.family.man"),
                                        QStringLiteral("childRelations.family.woman")};

    auto families = [](QList<FamilyRef> (*fn)(const ManagedObject*)) {
        // asManaged gives null for a foreign object, and the PersonRelatives functions answer null
        // with an empty list, so no check is needed here.
        return [fn](const KeyValueCoding* o) -> QVariant { return familyList(fn(asManaged(o))); };
    };
    auto relatives = [](QList<ManagedObjectRef> (*fn)(const ManagedObject*)) {
        return [fn](const KeyValueCoding* o) -> QVariant { return objectList(fn(asManaged(o))); };
    };

    person->addComputedKey(QStringLiteral("familiesWithPersonAsChild"),
                           families(&PersonRelatives::familiesWithPersonAsChild), asChild);
    person->addComputedKey(QStringLiteral("familiesWithPersonAsParent"),
                           families(&PersonRelatives::familiesWithPersonAsParent), asParent);
    person->addComputedKey(QStringLiteral("familiesWithPerson"), families(&PersonRelatives::familiesWithPerson),
                           asParent + asChild);
    // Registered without the families helper because it returns a single family, not a list.
    person->addComputedKey(
        QStringLiteral("representativeFamily"),
        [](const KeyValueCoding* o) -> QVariant {
            return Platform::toVariant(PersonRelatives::representativeFamily(asManaged(o)));
        },
        asParent + asChild);
    person->addComputedKey(QStringLiteral("allChildren"), relatives(&PersonRelatives::allChildren),
                           asParent + childrenOfFamilies);
    person->addComputedKey(QStringLiteral("allPartners"), relatives(&PersonRelatives::allPartners),
                           asParent + partnersOfFamilies);
    person->addComputedKey(QStringLiteral("allParents"), relatives(&PersonRelatives::allParents),
                           asChild + parentsOfFamilies);
    // Combines parents, partners and children, and therefore depends on the paths of all three.
    person->addComputedKey(QStringLiteral("allDirectlyRelatedPersons"),
                           relatives(&PersonRelatives::allDirectlyRelatedPersons),
                           asParent + asChild + childrenOfFamilies + partnersOfFamilies + parentsOfFamilies);
}
