/*
 * Shows a fact's description as the large title of its sheet and keeps it current. The fact is
 * taken from the page when the section is initialised, held by reference, and observed until the
 * destructor runs.
 */
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane_TitleContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"

EditPersonFactSheetPane_TitleContentView::EditPersonFactSheetPane_TitleContentView() = default;

EditPersonFactSheetPane_TitleContentView::~EditPersonFactSheetPane_TitleContentView()
{
    // The observer's block holds a bare this, so it must be gone before the section is.
    if (personFact_) personFact_->removeObserver(this);
}

void EditPersonFactSheetPane_TitleContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                     EditSheetViewContentView* contentView)
{
    // Kept before the base builds the media header, which asks for it.
    if (contentView) personFact_ = Platform::Ref<PersonFact>(Platform::objectFromVariant<PersonFact>(contentView->rootObject()));
    BaseLargeTitleContentSubView::initWithEditSheetView(editSheetView, contentView);
    // A page whose root is not a fact leaves an empty title and nothing to observe.
    if (!personFact_) return;
    personFact_->addObserver(this, QStringLiteral("type"), Platform::KeyValueObservingOptionNew,
                             [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                 ++observedChanges_;
                                 // No text is stored: title() asks the fact for its description
                                 // again.
                                 setNeedsDisplay(true);
                             });
}

QString EditPersonFactSheetPane_TitleContentView::title() const
{
    // A deleted fact is on its way out with its page.
    return personFact_ && !personFact_->isDeleted() ? personFact_->objectDescription() : QString();
}

BaseObjectRef EditPersonFactSheetPane_TitleContentView::objectForMedia() const
{
    return BaseObjectRef(personFact_.get());
}

#include "moc_EditPersonFactSheetPane_TitleContentView.cpp"
