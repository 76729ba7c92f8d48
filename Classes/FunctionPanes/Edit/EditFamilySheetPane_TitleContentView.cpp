/*
 * Takes the page's root object as a family once, at initialisation, and answers the title,
 * bookmark and media requests from that stored reference. Observers on the partners' names are
 * added after the base set-up and only ask for a redraw. The destructor ends the observing while
 * the reference is still held.
 */
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_TitleContentView.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"

EditFamilySheetPane_TitleContentView::EditFamilySheetPane_TitleContentView() = default;

EditFamilySheetPane_TitleContentView::~EditFamilySheetPane_TitleContentView()
{
    // The callbacks capture this, so they must be removed before the section goes. family_ is
    // still valid here, because members are destroyed after the destructor body.
    if (family_) family_->removeObserver(this);
}

void EditFamilySheetPane_TitleContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                 EditSheetViewContentView* contentView)
{
    // A null contentView leaves family_ empty, which skips the observing below and makes title()
    // return an empty string.
    if (contentView) family_ = FamilyRef(Platform::objectFromVariant<Family>(contentView->rootObject()));
    BaseLargeTitleContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (!family_) return;
    // Both paths share one callback that ignores the new value: title() reads the name afresh
    // whenever it is asked, so there is no cached text to update.
    for (const QString& keyPath : {QStringLiteral("man.fullName"), QStringLiteral("woman.fullName")})
        family_->addObserver(this, keyPath, Platform::KeyValueObservingOptionNew,
                             [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                 // A deleted family is on its way out with its page.
                                 if (family_ && !family_->isDeleted() && family_->managedObjectContext()) setNeedsDisplay(true);
                             });
}

QString EditFamilySheetPane_TitleContentView::title() const
{
    if (!family_) return QString();
    const QString name = family_->familyName();
    return name.isEmpty() ? family_->objectDescription() : name;
}

BaseObjectRef EditFamilySheetPane_TitleContentView::objectToBookmark() const
{
    return BaseObjectRef(family_.get());
}

BaseObjectRef EditFamilySheetPane_TitleContentView::objectForMedia() const
{
    return BaseObjectRef(family_.get());
}

#include "moc_EditFamilySheetPane_TitleContentView.cpp"
