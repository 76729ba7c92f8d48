/*
 * Lays out a two-column grid of labels and editors for six attributes of the page's root object:
 * five name parts in auto-completing combo boxes and the gender in a pop-up menu. One static table
 * drives it, a row's index giving both the label text and the attribute key. controlForRow makes
 * an editor without a value; bindControl then ties it to the root object, and unbindControl must
 * get the same row to name the same binding. The label column is never bound.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_NameContentView.h"

#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

namespace EditPersonSheetPane_NameContentViewDetail {

const QString table = QStringLiteral("EditPersonSheetPane");

struct Row {
    const char* labelKey;
    const char* key;
};

// The index here is the row number, so the isFemale entry must sit at genderRow. It also has to
// come after the names: comboBoxAtRow takes every row below genderRow for a combo box.
constexpr Row rows[] = {
    {"_FirstNameTextField", "firstName"},   {"_LastNameTextField", "lastName"},
    {"_NameMiddleTextField", "nameMiddle"}, {"_NamePrefixTextField", "namePrefix"},
    {"_NameSuffixTextField", "nameSuffix"}, {"_GenderPopupButton", "isFemale"},
};
constexpr qint64 rowCount = qint64(std::size(rows));

// The pop-up menu holds its value as the tag of the selected item, the combo boxes as their own
// value, so the gender row needs a different binding.
QString bindingOfRow(qint64 row)
{
    return row == EditPersonSheetPane_NameContentView::genderRow ? Platform::SelectedTagBinding : Platform::ValueBinding;
}

// An item of the gender menu: its title and the gender's icon at 16 × 16.
Platform::MenuItem* genderItem(qint64 tag, const char* titleKey)
{
    auto* item = new Platform::MenuItem(Platform::localizedString(QString::fromLatin1(titleKey), table));
    // The tag is the value bound to isFemale, so 0 has to stay the male item and 1 the female one.
    item->setTag(tag);
    item->setImage(Platform::Images::scaledImageWithSize(Platform::Images::imageNamed(Person::genderIconForGender(tag)), QSizeF(16, 16)));
    return item;
}

} // namespace EditPersonSheetPane_NameContentViewDetail

EditPersonSheetPane_NameContentView::EditPersonSheetPane_NameContentView() = default;

// The bindings end with their controls, which the base deletes.
EditPersonSheetPane_NameContentView::~EditPersonSheetPane_NameContentView() = default;

// An index outside the table, such as -1 or 6, gives an empty key, which bindControl and
// unbindControl take as the sign to do nothing.
QString EditPersonSheetPane_NameContentView::keyOfRow(qint64 row)
{
    using namespace EditPersonSheetPane_NameContentViewDetail;
    return row >= 0 && row < rowCount ? QString::fromLatin1(rows[row].key) : QString();
}

QString EditPersonSheetPane_NameContentView::title() const
{
    return Platform::localizedString(QStringLiteral("_NameContentView_Title"), EditPersonSheetPane_NameContentViewDetail::table);
}

float EditPersonSheetPane_NameContentView::percentageOfContentViewWidth(qint64 /*contentWidth*/) const
{
    return 0.5f;
}

QWidget* EditPersonSheetPane_NameContentView::controlForRow(qint64 row, qint64 column)
{
    using namespace EditPersonSheetPane_NameContentViewDetail;
    if (row < 0 || row >= rowCount) return nullptr;
    if (column == 0) return standardLabelTextFieldWithLabel(Platform::localizedString(QString::fromLatin1(rows[row].labelKey), table));
    if (column != 1) return nullptr;
    if (row == genderRow) {
        auto* menu = new Platform::Menu();
        menu->addItem(genderItem(0, "_GenderPopupButtonMale"));
        menu->addItem(genderItem(1, "_GenderPopupButtonFemale"));
        return standardPopUpButtonWithMenu(menu);
    }
    auto* box = new LightBorderedAutoCompletitionComboBox(QRectF(0, 0, 100, 24));
    // Without a page, or with a root object that isn't a managed object, the box is still made but
    // gets a null context.
    const EditSheetViewContentView* page = editSheetViewContentView();
    const auto* person = page ? Platform::objectFromVariant<Platform::ManagedObject>(page->rootObject()) : nullptr;
    box->setName(QStringLiteral("Person"), keyOfRow(row), person ? person->managedObjectContext() : nullptr);
    return box;
}

void EditPersonSheetPane_NameContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    const EditSheetViewContentView* page = editSheetViewContentView();
    if (!control || column != 1 || keyOfRow(row).isEmpty() || !page) return;
    Platform::bind(control, EditPersonSheetPane_NameContentViewDetail::bindingOfRow(row), page->rootObject(), keyOfRow(row));
}

void EditPersonSheetPane_NameContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    // No page is required here, unlike in bindControl: the control and the binding's name are
    // enough, so a binding can be ended after the page is gone.
    if (!control || column != 1 || keyOfRow(row).isEmpty()) return;
    Platform::unbind(control, EditPersonSheetPane_NameContentViewDetail::bindingOfRow(row));
}

QRectF EditPersonSheetPane_NameContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row,
                                                                  qint64 column)
{
    if (column == 0) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

float EditPersonSheetPane_NameContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    if (column != 0 && column != 1) return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    // Without a width (or a label) the labels get nothing and the editors everything.
    const float labels = width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(0))) / float(width) : 0.0f;
    // The two shares add up to 1: with a width of 400 and an optimal label width of 100, the
    // labels get 0.25 and the editors 0.75.
    return column == 0 ? labels : 1.0f - labels;
}

QWidget* EditPersonSheetPane_NameContentView::firstRespondsView() const
{
    return comboBoxAtRow(0);
}

// The last name field ends the chain, so the gender menu after it is left out.
QWidget* EditPersonSheetPane_NameContentView::lastResponderView() const
{
    return comboBoxAtRow(genderRow - 1);
}

LightBorderedAutoCompletitionComboBox* EditPersonSheetPane_NameContentView::comboBoxAtRow(qint64 row) const
{
    // The matrix must exist before a control is fetched from it, so callers get null until then.
    if (!hasControlMatrix() || row < 0 || row >= genderRow) return nullptr;
    return qobject_cast<LightBorderedAutoCompletitionComboBox*>(getControlAtRow(row, 1));
}

LightBorderedPopUpButton* EditPersonSheetPane_NameContentView::genderPopUpButton() const
{
    return hasControlMatrix() ? qobject_cast<LightBorderedPopUpButton*>(getControlAtRow(genderRow, 1)) : nullptr;
}

#include "moc_EditPersonSheetPane_NameContentView.cpp"
