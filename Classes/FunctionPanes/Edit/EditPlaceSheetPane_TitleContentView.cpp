/*
 * Supplies a sheet's large title from a place and keeps it current by key-value observation. The
 * place is taken first, the base is set up next, and the observer is registered last, so a change
 * can ask for a redraw only after the base is ready. The text is not cached: title() reads the
 * place on each call.
 */
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_TitleContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Platform/Base/Localization.h"

EditPlaceSheetPane_TitleContentView::EditPlaceSheetPane_TitleContentView() = default;

EditPlaceSheetPane_TitleContentView::~EditPlaceSheetPane_TitleContentView()
{
    // The observer captures this, and the place can outlive the section through other references,
    // so the registration has to end here.
    if (place_) place_->removeObserver(this);
}

void EditPlaceSheetPane_TitleContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                EditSheetViewContentView* contentView)
{
    if (contentView) place_ = Platform::Ref<Place>(Platform::objectFromVariant<Place>(contentView->rootObject()));
    BaseLargeTitleContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Nothing is registered without a place, which matches the check in the destructor.
    if (!place_) return;
    place_->addObserver(this, QStringLiteral("locationString"), Platform::KeyValueObservingOptionNew,
                        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                            ++observedChanges_;
                            setNeedsDisplay(true);
                        });
}

QString EditPlaceSheetPane_TitleContentView::title() const
{
    // A deleted place is on its way out with its page.
    if (!place_ || place_->isDeleted()) return QString();
    const QString location = place_->locationString();
    return location.isEmpty() ? Platform::localizedString(QStringLiteral("_UnnamedPlace"), StringsTable) : location;
}

#include "moc_EditPlaceSheetPane_TitleContentView.cpp"
