/*
 * Shows the source's title in large type and redraws when it changes. The initialiser stores the
 * source first, lets the base build the headers, and only then observes "title"; the destructor
 * takes the observer away again.
 */
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane_TitleContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"

EditSourceSheetPane_TitleContentView::EditSourceSheetPane_TitleContentView() = default;

EditSourceSheetPane_TitleContentView::~EditSourceSheetPane_TitleContentView()
{
    // The observer's block captures this, so it mustn't outlive the section.
    if (source_) source_->removeObserver(this);
}

void EditSourceSheetPane_TitleContentView::initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView)
{
    if (contentView) source_ = SourceRef(Platform::objectFromVariant<Source>(contentView->rootObject()));
    BaseLargeTitleContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (!source_) return;
    source_->addObserver(this, QStringLiteral("title"), Platform::KeyValueObservingOptionNew,
                         [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                             // title() reads the source anew at each call, so the callback only
                             // asks for a redraw and needn't pass on the new value.
                             ++observedChanges_;
                             setNeedsDisplay(true);
                         });
}

QString EditSourceSheetPane_TitleContentView::title() const
{
    // A deleted source is on its way out with its page.
    if (!source_ || source_->isDeleted()) return QString();
    const QString title = source_->title();
    return title.isEmpty() ? source_->objectDescription() : title;
}

#include "moc_EditSourceSheetPane_TitleContentView.cpp"
