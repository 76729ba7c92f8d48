/*
 * Supplies the large heading of the person sheet: the name, and below it the relation to the
 * person shown before, followed by the age. initWithEditSheetView takes the person and observes
 * it, and a change merely asks for a redraw. No text is kept here, so title and subTitle read the
 * model afresh on each call. The relation is worked out in subTitleForPersons from its two
 * arguments alone.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_TitleContentView.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"

#include <QStringList>

#include <algorithm>

namespace EditPersonSheetPane_TitleContentViewDetail {

const QString table = QStringLiteral("EditPersonSheetPane");

// Properties of the person that the title or subtitle is built from. The families are not among
// them, so a change there does not by itself ask for a redraw.
const QStringList& observedKeys()
{
    static const QStringList keys{QStringLiteral("fullNameWithMarriedNameAndKekule"), QStringLiteral("isFemale"),
                                  QStringLiteral("kekule"), QStringLiteral("displayPersonAge")};
    return keys;
}

// An empty reference matches nothing, so a family without a man or woman is never taken for a
// relation.
bool isSame(const Platform::ManagedObjectRef& a, const Platform::ManagedObject* b)
{
    return a && a.get() == b;
}

// The relation text of key for previous.
QString relationText(const char* key, const Person* previous)
{
    // The name of the previous person fills the placeholder in the translated text, so previous
    // must not be null.
    return Platform::format(Platform::localizedString(QString::fromLatin1(key), table), previous->fullName());
}

} // namespace EditPersonSheetPane_TitleContentViewDetail

EditPersonSheetPane_TitleContentView::EditPersonSheetPane_TitleContentView() = default;

EditPersonSheetPane_TitleContentView::~EditPersonSheetPane_TitleContentView()
{
    // The observers capture this view, and the person may live longer than the view. Without the
    // removal a later change would call into a deleted object.
    if (person_) person_->removeObserver(this);
}

void EditPersonSheetPane_TitleContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                 EditSheetViewContentView* contentView)
{
    // Set before the base initialiser runs, so that title() and subTitle() can already answer
    // should they be asked during it.
    if (contentView) person_ = Platform::Ref<Person>(Platform::objectFromVariant<Person>(contentView->rootObject()));
    BaseLargeTitleContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (!person_) return;
    for (const QString& key : EditPersonSheetPane_TitleContentViewDetail::observedKeys())
        person_->addObserver(this, key, Platform::KeyValueObservingOptionNew,
                             [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { setNeedsDisplay(true); });
}

QString EditPersonSheetPane_TitleContentView::title() const
{
    return person_ ? person_->fullNameWithMarriedNameAndKekule() : QString();
}

QString EditPersonSheetPane_TitleContentView::subTitle() const
{
    const EditSheetView* sheet = editSheetView();
    if (!person_ || !sheet) return QString();
    return subTitleForPersons(person_.get(), sheet->previousRootObject());
}

BaseObjectRef EditPersonSheetPane_TitleContentView::objectToBookmark() const
{
    return BaseObjectRef(person_.get());
}

BaseObjectRef EditPersonSheetPane_TitleContentView::objectForMedia() const
{
    return BaseObjectRef(person_.get());
}

QString EditPersonSheetPane_TitleContentView::subTitleForPersons(const Person* person, const QVariant& previous)
{
    using namespace EditPersonSheetPane_TitleContentViewDetail;
    if (!person) return QString();
    QString relation;
    const auto* p = Platform::objectFromVariant<Person>(previous);
    // Without a previous person, or when it is this same person, there is no relation and only the
    // age can appear.
    if (p && p != person) {
        const bool personIsFemale = person->isFemale();
        const bool previousIsFemale = p->isFemale();
        const QList<FamilyRef> personAsChild = PersonRelatives::familiesWithPersonAsChild(person);
        // Previous is a parent of the person.
        for (const FamilyRef& family : personAsChild) {
            // The wording follows the sex of the person shown: if p is the man in a family where a
            // female person is a child, the daughter text is used with p's name. Each later match
            // overwrites an earlier one, so the order of the loops sets the priority.
            if (isSame(family->man(), p))
                relation = relationText(personIsFemale ? "_PreviousPerson_FromFather_Daugther" : "_PreviousPerson_FromFather_Son", p);
            if (isSame(family->woman(), p))
                relation = relationText(personIsFemale ? "_PreviousPerson_FromMother_Daugther" : "_PreviousPerson_FromMother_Son", p);
        }
        // Previous is a child of the person.
        for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsChild(p)) {
            // The roles are swapped here: the person is the parent, so the sex of the previous
            // person chooses between daughter and son.
            if (isSame(family->man(), person))
                relation = relationText(previousIsFemale ? "_PreviousPerson_FromDaughter_Father" : "_PreviousPerson_FromSon_Father", p);
            if (isSame(family->woman(), person))
                relation = relationText(previousIsFemale ? "_PreviousPerson_FromDaughter_Mother" : "_PreviousPerson_FromSon_Mother", p);
        }
        // Previous is a partner of the person.
        for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(person)) {
            // The place in the family decides the partner's wording, not isFemale().
            if (isSame(family->man(), p)) relation = relationText("_PreviousPerson_MalePartner", p);
            if (isSame(family->woman(), p)) relation = relationText("_PreviousPerson_FemalePartner", p);
        }
        // Previous is a sibling; applied last, so it wins over a partner.
        for (const FamilyRef& family : personAsChild) {
            const QList<Platform::ManagedObjectRef> children = family->allChildsInFamily();
            // The list also holds the person, but p was checked above to be somebody else, so a
            // match is a real sibling.
            const bool isSibling = std::any_of(children.begin(), children.end(),
                                               [p](const Platform::ManagedObjectRef& child) { return child.get() == p; });
            if (isSibling)
                relation = relationText(personIsFemale ? "_PreviousPerson_SisterOf" : "_PreviousPerson_BrotherOf", p);
        }
    }

    const QString age = PersonDates::displayPersonAge(person);
    if (age.isEmpty()) return relation;
    QString result = relation;
    // The dash appears only between two parts. With a relation R, a label L and the age 40 the
    // result is "R - L 40"; without a relation it is "L 40", and without an age just "R".
    if (!result.isEmpty()) result += QStringLiteral(" - ");
    result += Platform::localizedString(QStringLiteral("_AgeDisplayString"), table) + QLatin1Char(' ') + age;
    return result;
}

#include "moc_EditPersonSheetPane_TitleContentView.cpp"
