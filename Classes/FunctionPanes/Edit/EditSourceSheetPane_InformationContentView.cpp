/*
 * Builds the source form from parallel tables of labels and keys, one entry per row, and ties each
 * text or date editor to the source with a binding. keyOfCell decides for both binding and
 * unbinding which cells take part, so the two stay in step. The repository pop-up stands outside
 * this scheme: it writes the source through its action, and its menu is rebuilt when the control
 * is made, when the repositories notification arrives and when the edit item is chosen. The source
 * has to be stored before the base initialiser runs, because making and binding the controls need
 * it.
 */
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane_InformationContentView.h"

#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/Foundation/LightBorderedDateCheckTextField.h"
#include "Classes/SharedSubViews/SourceRepositoryMenus.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <algorithm>

namespace EditSourceSheetPane_InformationContentViewDetail {

const QString table = QStringLiteral("EditSourceSheetPane");

QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), table); }

// Must match numberOfControlRows in the header and the length of each table below; keyOfCell and
// controlForRow check a row against it before they index the tables.
constexpr qint64 rowCount = 5;
constexpr qint64 leftEditorColumn = 1;
constexpr qint64 rightEditorColumn = 4;
// Both special cells lie in the last row, the date on the left and the pop-up on the right, so the
// row alone can't tell them apart and the column has to be tested too.
constexpr qint64 dateRow = 4;
constexpr qint64 repositoryRow = 4;

// By row: the labels and keys of the left and right halves (the right half's
// last row is the repository pop-up, which has no key).
constexpr const char* leftLabels[] = {"_SourceTitle", "_SourceAuthor", "_SourcePublication", "_SourceAbbreviation", "_SourceDate"};
constexpr const char* leftKeys[] = {"title", "author", "publication", "abbreviation", "date"};
constexpr const char* rightLabels[] = {"_SourcePlace", "_SourceAgency", "_SourceReferenceNumber", "_SourceReferenceType",
                                       "_SourceRepository"};
// The null marks the repository cell: keyOfCell turns it into an empty key, which keeps
// bindControl and unbindControl away from the pop-up.
constexpr const char* rightKeys[] = {"place", "agency", "referenceNumber", "referenceType", nullptr};

} // namespace EditSourceSheetPane_InformationContentViewDetail

EditSourceSheetPane_InformationContentView::EditSourceSheetPane_InformationContentView() = default;

// The bindings end with their controls, which the base deletes.
EditSourceSheetPane_InformationContentView::~EditSourceSheetPane_InformationContentView()
{
    // The observer's block captures this, so it has to go before the section does. The token is
    // still 0 if initWithEditSheetView never ran.
    if (notificationToken_) Platform::NotificationCenter::defaultCenter().removeObserver(notificationToken_);
}

void EditSourceSheetPane_InformationContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                       EditSheetViewContentView* contentView)
{
    // If this yields no source, the form is still built, but bindControl leaves its fields unbound
    // and the pop-up gets no menu.
    if (contentView) source_ = SourceRef(Platform::objectFromVariant<Source>(contentView->rootObject()));
    BaseEditSheetControlMatrixContentSubView::initWithEditSheetView(editSheetView, contentView);
    // A notification that comes while there is no pop-up is simply ignored, since
    // updateSourceRepositoryButton returns at once without a button.
    notificationToken_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, SourceRepositoriesChangedNotification, QVariant(),
        [this](const Platform::Notification&) { updateSourceRepositoryButton(); });
}

// Row 2, column 4 gives "referenceNumber"; row 4, column 4 gives an empty string because its table
// entry is null, and so do columns 0, 2 and 3 in any row.
QString EditSourceSheetPane_InformationContentView::keyOfCell(qint64 row, qint64 column)
{
    using namespace EditSourceSheetPane_InformationContentViewDetail;
    if (row < 0 || row >= rowCount) return QString();
    if (column == leftEditorColumn) return QString::fromLatin1(leftKeys[row]);
    if (column == rightEditorColumn && rightKeys[row]) return QString::fromLatin1(rightKeys[row]);
    return QString();
}

QString EditSourceSheetPane_InformationContentView::title() const
{
    return EditSourceSheetPane_InformationContentViewDetail::text("_InformationContentViewTitle");
}

QWidget* EditSourceSheetPane_InformationContentView::controlForRow(qint64 row, qint64 column)
{
    using namespace EditSourceSheetPane_InformationContentViewDetail;
    if (row < 0 || row >= rowCount) return nullptr;
    switch (column) {
    case 0: return standardLabelTextFieldWithLabel(text(leftLabels[row]));
    case leftEditorColumn:
        if (row == dateRow) return new LightBorderedDateCheckTextField(QRectF(0, 0, 200, 24));
        return standardTextField();
    case 3: return standardLabelTextFieldWithLabel(text(rightLabels[row]));
    case rightEditorColumn:
        if (row == repositoryRow) {
            LightBorderedPopUpButton* button = standardPopUpButtonWithMenu(nullptr);
            button->setTarget(this);
            button->setAction(QStringLiteral("sourceRepositoryDidChange:"));
            // Stored before the update, because updateSourceRepositoryButton works on this pointer
            // and would leave the new button without a menu while it is null.
            sourceRepositoriesButton_ = button;
            updateSourceRepositoryButton();
            return button;
        }
        return standardTextField();
    default: return nullptr;
    }
}

void EditSourceSheetPane_InformationContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    using namespace EditSourceSheetPane_InformationContentViewDetail;
    const QString key = keyOfCell(row, column);
    if (!control || key.isEmpty() || !source_) return;
    const QVariant source = Platform::toVariant(source_);
    // The date control wraps a text field, and that inner field takes the binding; unbindControl
    // has to reach for the same inner field.
    if (column == leftEditorColumn && row == dateRow) {
        // The date is read as it is typed (its check mark follows each keystroke).
        if (auto* date = qobject_cast<LightBorderedDateCheckTextField*>(control))
            Platform::bind(date->textFieldForBindings(), Platform::ValueBinding, source, key,
                           {{Platform::ContinuouslyUpdatesValueBindingOption, true}});
    } else {
        Platform::bind(control, Platform::ValueBinding, source, key);
    }
}

void EditSourceSheetPane_InformationContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    using namespace EditSourceSheetPane_InformationContentViewDetail;
    // source_ isn't tested here: the cell alone decides, so this also runs for a control that
    // bindControl passed over for want of a source.
    if (!control || keyOfCell(row, column).isEmpty()) return;
    if (column == leftEditorColumn && row == dateRow) {
        if (auto* date = qobject_cast<LightBorderedDateCheckTextField*>(control))
            Platform::unbind(date->textFieldForBindings(), Platform::ValueBinding);
    } else {
        Platform::unbind(control, Platform::ValueBinding);
    }
}

QRectF EditSourceSheetPane_InformationContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row,
                                                                         qint64 column)
{
    if (column == 0 || column == 3) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

// Each editor gives up what its label takes, so the halves stay at 0.45 and 0.5 while the labels
// vary with the language. With a width of 600 and labels of 90 and 120, the shares are 0.15, 0.30,
// 0.05, 0.20 and 0.30, which add up to 1.
float EditSourceSheetPane_InformationContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    // Without a width (or a label) a label column gets nothing.
    const auto labelShare = [this, width](qint64 labelColumn) {
        return width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(labelColumn))) / float(width) : 0.0f;
    };
    switch (column) {
    case 0:
    case 3: return labelShare(column);
    case 1: return 0.45f - labelShare(0);
    case 2: return 0.05f;
    case 4: return 0.5f - labelShare(3);
    default: return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    }
}

LightBorderedTextField* EditSourceSheetPane_InformationContentView::textFieldAtRow(qint64 row, qint64 column) const
{
    // The limits come from the matrix as built, and the cast gives null for a cell that is empty
    // or holds a control of another class.
    if (!hasControlMatrix() || row < 0 || row >= numberOfRows() || column < 0 || column >= numberOfColumns()) return nullptr;
    return qobject_cast<LightBorderedTextField*>(getControlAtRow(row, column));
}

LightBorderedDateCheckTextField* EditSourceSheetPane_InformationContentView::dateField() const
{
    using namespace EditSourceSheetPane_InformationContentViewDetail;
    return hasControlMatrix() ? qobject_cast<LightBorderedDateCheckTextField*>(getControlAtRow(dateRow, leftEditorColumn)) : nullptr;
}

// ---------------------------------------------------------------- the repository pop-up

void EditSourceSheetPane_InformationContentView::updateSourceRepositoryButton()
{
    LightBorderedPopUpButton* button = sourceRepositoriesButton_.data();
    if (!button) return;
    // A deleted source, or one without a context, leaves the present menu as it is, since there is
    // no context to list repositories from.
    Platform::ManagedObjectContext* context = source_ && !source_->isDeleted() ? source_->managedObjectContext() : nullptr;
    if (!context) return;
    Platform::Menu* menu = SourceRepositoryMenus::allSourceRepositoriesInContext(*context, this, QStringLiteral("editSourceRepositories:"),
                                                                                 true);
    // The section keeps the menus: the old one may be the sender of the
    // action that asked for this rebuild, so it goes once that has returned.
    menu->setParent(this);
    QPointer<Platform::Menu> old = repositoriesMenu_;
    repositoriesMenu_ = menu;
    button->setMenu(menu);
    // Scheduled only after the button has its new menu, so the pop-up isn't left showing a menu
    // that is about to go.
    if (old) old->deleteLater();

    const Platform::ManagedObjectRef repository = source_->sourceRepository();
    // Index 0 is the none item, kept when the source has no repository or the menu doesn't hold
    // it. In a menu that starts with none, A and B, a source with repository B ends at index 2.
    qint64 index = 0;
    if (repository)
        for (qint64 i = 0; i < menu->numberOfItems(); ++i)
            if (Platform::objectFromVariant<SourceRepository>(menu->itemAtIndex(i)->representedObject()) == repository.get()) {
                index = i;
                break;
            }
    button->selectItemAtIndex(index);
}

void EditSourceSheetPane_InformationContentView::sourceRepositoryDidChange(QObject*)
{
    if (!source_ || source_->isDeleted() || !sourceRepositoriesButton_) return;
    Platform::MenuItem* item = sourceRepositoriesButton_->selectedItem();
    // The none item has no represented object: the source loses its repository.
    source_->setSourceRepository(item ? Platform::objectFromVariant<SourceRepository>(item->representedObject()) : nullptr);
}

void EditSourceSheetPane_InformationContentView::editSourceRepositories(QObject*)
{
    // The pop-up selected the edit item; it shows the repository again.
    updateSourceRepositoryButton();
    Platform::ManagedObjectContext* context = source_ && !source_->isDeleted() ? source_->managedObjectContext() : nullptr;
    // The sheet is found by its registered name at run time. Without such a class the item only
    // logs, after the pop-up has already gone back to the source's repository.
    const auto* sheetClass = Platform::ClassRegistry::shared().classNamed<ContextSheetClass>(RepositoriesSheetClassName);
    if (!context || !sheetClass) {
        if (!sheetClass) Platform::log(QStringLiteral("No source repositories sheet is available"));
        return;
    }
    if (std::shared_ptr<BaseSheet> sheet = sheetClass->createWithManagedObjectContext(context))
        sheet->openAsSheetModalForWindow(qobject_cast<Platform::Window*>(window()));
}

#include "moc_EditSourceSheetPane_InformationContentView.cpp"
