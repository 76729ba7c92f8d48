/*
 * Feeds the large title from the to-do and redraws it when the title changes. Setup stores the
 * to-do, lets the base class initialise and then registers an observer whose callback uses this
 * view.
 */
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_TitleContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"

EditToDoSheetPane_TitleContentView::EditToDoSheetPane_TitleContentView() = default;

EditToDoSheetPane_TitleContentView::~EditToDoSheetPane_TitleContentView()
{
    if (toDo_) toDo_->removeObserver(this);
}

void EditToDoSheetPane_TitleContentView::initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView)
{
    if (contentView) toDo_ = Platform::Ref<ToDo>(Platform::objectFromVariant<ToDo>(contentView->rootObject()));
    BaseLargeTitleContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (!toDo_) return;
    toDo_->addObserver(this, QStringLiteral("title"), Platform::KeyValueObservingOptionNew,
                       [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                           ++observedChanges_;
                           setNeedsDisplay(true);
                       });
}

QString EditToDoSheetPane_TitleContentView::title() const
{
    // A deleted to-do is on its way out with its page.
    if (!toDo_ || toDo_->isDeleted()) return QString();
    // The to-do supplies its own substitute text when it has no title.
    return toDo_->titleOrUnnamedString();
}

#include "moc_EditToDoSheetPane_TitleContentView.cpp"
