/*
 * Lets the user add, remove, rename and recolour the labels of a context in a table sheet. The nib
 * is a builder function registered under a name; when it runs, it makes the table and an icon
 * pop-up and stores the pop-up in the sheet. After that, updateControls carries the selected
 * label's icon to the pop-up, and chooseIcon carries the pop-up's choice back to the selected
 * labels. Both directions rely on the menu being built from Label::availableIconNames.
 */
#include "Classes/SharedSubViews/EditLabelsSheet.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TableModels.h"

#include <QLabel>

namespace EditLabelsSheetDetail {

// Registration uses the name without a suffix, while nibName answers it with ".nib"; the two have
// to change together.
const QString nibBaseName = QStringLiteral("EditLabelsSheet");
// Serves as the column's identifier, its value key and its sort key, and add uses it to find the
// cell to edit.
const QString titleKey = QStringLiteral("title");
const QString iconKey = QStringLiteral("icon");

QString text(const QString& key)
{
    return Platform::localizedString(key);
}

// The names the icon pop-up shows for the offered icons.
QString iconTitle(const QString& iconName)
{
    // Holds localisation keys, not translated texts, so the translation is looked up at each call
    // although the list is built once.
    static const QList<QPair<QString, QString>> titles{
        {QStringLiteral("LabelIcon_Red"), QStringLiteral("_EditLabelsSheet_Icon_Red")},
        {QStringLiteral("LabelIcon_Orange"), QStringLiteral("_EditLabelsSheet_Icon_Orange")},
        {QStringLiteral("LabelIcon_Yellow"), QStringLiteral("_EditLabelsSheet_Icon_Yellow")},
        {QStringLiteral("LabelIcon_Green"), QStringLiteral("_EditLabelsSheet_Icon_Green")},
        {QStringLiteral("LabelIcon_Blue"), QStringLiteral("_EditLabelsSheet_Icon_Blue")},
        {QStringLiteral("LabelIcon_Purple"), QStringLiteral("_EditLabelsSheet_Icon_Purple")},
        {QStringLiteral("LabelIcon_Gray"), QStringLiteral("_EditLabelsSheet_Icon_Gray")},
    };
    for (const auto& [name, key] : titles)
        if (name == iconName) return text(key);
    // An icon without an entry above still appears in the menu, under its raw name.
    return iconName;
}

Platform::Menu* iconMenu()
{
    auto* menu = new Platform::Menu;
    // The items keep the order of availableIconNames, because updateControls selects an item by
    // its index in that list.
    for (const QString& name : Label::availableIconNames()) {
        Platform::MenuItem* item = menu->addItemWithTitle(iconTitle(name));
        item->setImage(Platform::Images::imageNamed(name, QSizeF(16, 16)));
        // The title is translated and can't identify the icon, so the item carries the name itself
        // for chooseIcon to read.
        item->setRepresentedObject(name);
    }
    return menu;
}

} // namespace EditLabelsSheetDetail

EditLabelsSheet::EditLabelsSheet(Platform::ManagedObjectContext* context)
    : EditTableSheet(context, LabelsChangedNotification)
{
    // Makes the nib available even if the general registration has not run; a repeated call
    // returns at once.
    registerNib();
}

std::shared_ptr<EditLabelsSheet> EditLabelsSheet::openForContext(Platform::ManagedObjectContext* context,
                                                                 Platform::Window* window)
{
    // Without a context or a window no sheet is made and the caller gets null. Otherwise the sheet
    // has already been opened when it is returned.
    if (!context || !window) return nullptr;
    std::shared_ptr<EditLabelsSheet> sheet = BaseSheet::create<EditLabelsSheet>(context);
    sheet->openAsSheetModalForWindow(window);
    return sheet;
}

QString EditLabelsSheet::nibName() const
{
    return QStringLiteral("EditLabelsSheet.nib");
}

QString EditLabelsSheet::titleForHeader() const
{
    return EditLabelsSheetDetail::text(QStringLiteral("_EditLabelsSheet_HeaderTitle"));
}

void EditLabelsSheet::nibDidLoad()
{
    if (!arrayController_) return;
    prepareArrayController(EditLabelsSheetDetail::titleKey, {QStringLiteral("selectionIndexes"), QStringLiteral("arrangedObjects")});
    if (tableView_) tableView_->sizeLastColumnToFit();
    // Sets the controls once for the initial selection, before the user has changed anything.
    updateControls();
}

void EditLabelsSheet::updateControls()
{
    EditTableSheet::updateControls();
    Platform::ArrayController* controller = arrayController_.data();
    const QVariantList selected = controller ? controller->selectedObjects() : QVariantList();
    Platform::PopUpButton* popUp = iconPopUpButton_.data();
    if (!popUp) return;
    popUp->setEnabled(!selected.isEmpty());
    // With several labels selected, the pop-up shows the icon of the first one.
    const auto* label = selected.isEmpty() ? nullptr : Platform::objectFromVariant<Label>(selected.first());
    if (!label) return;
    const qint64 index = Label::availableIconNames().indexOf(label->icon());
    // An icon that is not offered gives -1 and leaves the pop-up's choice as it was. The third
    // name in the list gives index 2 and selects the menu's third item.
    if (index >= 0) popUp->selectItemAtIndex(index);
}

void EditLabelsSheet::add(QObject* sender)
{
    if (!arrayController_ || !context_) return;
    arrayController_->add(sender);
    // The new row is the selection: let the user name it at once.
    if (tableView_) editCell(tableView_->selectedRow(), EditLabelsSheetDetail::titleKey);
    postChangedNotification();
}

void EditLabelsSheet::remove(QObject* sender)
{
    // Leaves before the notification, so listeners are not told of a change when nothing was
    // selected to remove.
    if (!arrayController_ || arrayController_->selectedObjects().isEmpty()) return;
    arrayController_->remove(sender);
    postChangedNotification();
}

void EditLabelsSheet::chooseIcon(QObject*)
{
    if (!iconPopUpButton_ || !arrayController_) return;
    const Platform::MenuItem* item = iconPopUpButton_->selectedItem();
    if (!item) return;
    const QString name = item->representedObject().toString();
    for (const QVariant& object : arrayController_->selectedObjects()) {
        // Labels that already have the icon are skipped, so they are not modified needlessly: with
        // three selected and one already matching, two are written.
        if (auto* label = Platform::objectFromVariant<Label>(object); label && label->icon() != name)
            label->setIcon(name);
    }
}

void EditLabelsSheet::registerNib()
{
    // Both the library's registration and each sheet's constructor come here; only the first call
    // registers the builder.
    if (Platform::Nib::hasNib(EditLabelsSheetDetail::nibBaseName)) return;
    Platform::Nib::registerNib(EditLabelsSheetDetail::nibBaseName, [](Platform::NibContext& nib) {
        using namespace EditLabelsSheetDetail;
        // The builder runs for each sheet that loads the nib and needs the concrete type to set
        // the pop-up's target and store the pointer. Any other owner fails the load before a view
        // is made.
        auto* owner = qobject_cast<EditLabelsSheet*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no EditLabelsSheet"));
            return;
        }
        const qreal width = 360;
        TableNibParts parts = makeTableNibContent(nib, QSizeF(width, 280), QStringLiteral("Label"));

        Platform::TableColumn icon(iconKey, text(QStringLiteral("_EditLabelsSheet_IconColumn")), iconKey);
        icon.dataCellKind = Platform::TableCellKind::Image;
        icon.headerImageName = QStringLiteral("LabelTableHeader");
        // Equal width, minimum and maximum, together with the no-resizing mask, fix this column at
        // 28 points, so that sizeLastColumnToFit gives the remaining space to the title.
        icon.width = 28;
        icon.minWidth = 28;
        icon.maxWidth = 28;
        icon.resizingMask = Platform::TableColumnNoResizing;
        Platform::TableColumn title(titleKey, text(QStringLiteral("_EditLabelsSheet_TitleColumn")), titleKey, titleKey,
                                    Platform::SortDescriptor::LocalizedCaseInsensitiveCompare);
        // Titles are typed straight into the table; add depends on this when it opens the new
        // row's cell.
        title.editable = true;
        addTable(nib, parts, new AquaSelectionTableView(parts.content), QStringLiteral("labelsTableView"), {icon, title});

        // Comes before the icon label and pop-up, which are placed in the same parts.buttonRow.
        addButtonRow(parts, text(QStringLiteral("_EditLabelsSheet_AddButton")),
                     text(QStringLiteral("_EditLabelsSheet_RemoveButton")));
        auto* iconLabel = new QLabel(text(QStringLiteral("_EditLabelsSheet_IconLabel")), parts.content);
        parts.buttonRow->addWidget(iconLabel);
        auto* popUp = new Platform::PopUpButton(QRectF(0, 0, 130, 22), false, parts.content);
        popUp->setMenu(iconMenu());
        popUp->setControlSize(Platform::ControlSize::Small);
        popUp->setMinimumSize(130, 22);
        popUp->setTarget(owner);
        // The action is found by its text, so renaming chooseIcon means changing this string too.
        popUp->setAction(QStringLiteral("chooseIcon:"));
        parts.buttonRow->addWidget(popUp);

        finishTableNib(nib, owner, parts, width);
        // Until this is set, updateControls and chooseIcon find no pop-up and leave the icons
        // alone.
        owner->iconPopUpButton_ = popUp;
    });
}

#include "moc_EditLabelsSheet.cpp"
