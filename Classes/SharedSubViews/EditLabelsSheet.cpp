#include "Classes/SharedSubViews/EditLabelsSheet.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace EditLabelsSheetDetail {

const QString nibBaseName = QStringLiteral("EditLabelsSheet");
const QString titleKey = QStringLiteral("title");
const QString iconKey = QStringLiteral("icon");

QString text(const QString& key)
{
    return Platform::localizedString(key);
}

// The names the icon pop-up shows for the offered icons.
QString iconTitle(const QString& iconName)
{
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
    return iconName;
}

Platform::Menu* iconMenu()
{
    auto* menu = new Platform::Menu;
    for (const QString& name : Label::availableIconNames()) {
        Platform::MenuItem* item = menu->addItemWithTitle(iconTitle(name));
        item->setImage(Platform::Images::imageNamed(name, QSizeF(16, 16)));
        item->setRepresentedObject(name);
    }
    return menu;
}

} // namespace EditLabelsSheetDetail

EditLabelsSheet::EditLabelsSheet(Platform::ManagedObjectContext* context) : context_(context)
{
    registerNib();
}

EditLabelsSheet::~EditLabelsSheet()
{
    if (labelsArrayController_) labelsArrayController_->removeObserver(this);
}

std::shared_ptr<EditLabelsSheet> EditLabelsSheet::openForContext(Platform::ManagedObjectContext* context,
                                                                 Platform::Window* window)
{
    if (!context || !window) return nullptr;
    std::shared_ptr<EditLabelsSheet> sheet = BaseSheet::create<EditLabelsSheet>(context);
    sheet->openAsSheetModalForWindow(window);
    return sheet;
}

Platform::UndoManager* EditLabelsSheet::windowWillReturnUndoManager(QObject*) const
{
    return context_ ? context_->undoManager() : nullptr;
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
    Platform::ArrayController* controller = labelsArrayController_.data();
    if (!controller) return;
    controller->setManagedObjectContext(context_.data());
    controller->setSortDescriptors({Platform::SortDescriptor(EditLabelsSheetDetail::titleKey, true,
                                                             Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
    controller->prepareContent();
    QPointer<EditLabelsSheet> self(this);
    const auto follow = [self](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
        if (self) self->updateIconControls();
    };
    controller->addObserver(this, QStringLiteral("selectionIndexes"), 0, follow);
    controller->addObserver(this, QStringLiteral("arrangedObjects"), 0, follow);
    if (auto* table = dynamic_cast<Platform::TableView*>(labelsTableView_.data())) table->sizeLastColumnToFit();
    updateIconControls();
}

void EditLabelsSheet::sheetWillAppear()
{
    Platform::Window* window = sheet();
    if (!window) return;
    // Edits in the sheet are undone with the tree.
    window->setDelegate(this);
    if (!watchingSheetWindow_) {
        window->installEventFilter(this);
        watchingSheetWindow_ = true;
    }
}

void EditLabelsSheet::updateIconControls()
{
    Platform::ArrayController* controller = labelsArrayController_.data();
    const QVariantList selected = controller ? controller->selectedObjects() : QVariantList();
    if (removeButton_) removeButton_->setEnabled(!selected.isEmpty());
    Platform::PopUpButton* popUp = iconPopUpButton_.data();
    if (!popUp) return;
    popUp->setEnabled(!selected.isEmpty());
    const auto* label = selected.isEmpty() ? nullptr : Platform::objectFromVariant<Label>(selected.first());
    if (!label) return;
    const qint64 index = Label::availableIconNames().indexOf(label->icon());
    if (index >= 0) popUp->selectItemAtIndex(index);
}

void EditLabelsSheet::postLabelsChanged()
{
    Platform::NotificationCenter::defaultCenter().postNotificationName(LabelsChangedNotification);
}

void EditLabelsSheet::add(QObject* sender)
{
    if (!labelsArrayController_ || !context_) return;
    labelsArrayController_->add(sender);
    // The new row is the selection: let the user name it at once.
    if (auto* table = dynamic_cast<Platform::TableView*>(labelsTableView_.data())) {
        const int row = table->selectedRow();
        const int column = table->columnsModel() ? table->columnsModel()->columnForIdentifier(EditLabelsSheetDetail::titleKey) : -1;
        if (row >= 0 && column >= 0 && table->isVisible()) table->edit(table->model()->index(row, column));
    }
    postLabelsChanged();
}

void EditLabelsSheet::remove(QObject* sender)
{
    if (!labelsArrayController_ || labelsArrayController_->selectedObjects().isEmpty()) return;
    labelsArrayController_->remove(sender);
    postLabelsChanged();
}

void EditLabelsSheet::chooseIcon(QObject*)
{
    if (!iconPopUpButton_ || !labelsArrayController_) return;
    const Platform::MenuItem* item = iconPopUpButton_->selectedItem();
    if (!item) return;
    const QString name = item->representedObject().toString();
    for (const QVariant& object : labelsArrayController_->selectedObjects()) {
        if (auto* label = Platform::objectFromVariant<Label>(object); label && label->icon() != name)
            label->setIcon(name);
    }
}

void EditLabelsSheet::close(QObject* sender)
{
    if (closing_) return;
    closing_ = true;
    const bool wasOpen = isOpen();
    if (wasOpen) postLabelsChanged();
    BaseSheet::close(sender);
    closing_ = false;
}

bool EditLabelsSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != sheet() || !isOpen()) return BaseSheet::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close(nullptr);
            return true;
        }
        break;
    case QEvent::Close:
        // The sheet ends through its parent, not by closing on its own.
        event->ignore();
        close(nullptr);
        return true;
    case QEvent::Hide:
        // Ended from outside (the parent window closed): still tell everyone.
        if (!closing_) close(nullptr);
        break;
    default:
        break;
    }
    return BaseSheet::eventFilter(watched, event);
}

void EditLabelsSheet::registerNib()
{
    if (Platform::Nib::hasNib(EditLabelsSheetDetail::nibBaseName)) return;
    Platform::Nib::registerNib(EditLabelsSheetDetail::nibBaseName, [](Platform::NibContext& nib) {
        using namespace EditLabelsSheetDetail;
        auto* owner = qobject_cast<EditLabelsSheet*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no EditLabelsSheet"));
            return;
        }
        const qreal width = 360;

        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, width, 280));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(16, 12, 16, 8);
        layout->setSpacing(6);

        auto* controller = new Platform::ArrayController(QVariantList(), content);
        controller->setEntityName(QStringLiteral("Label"));
        controller->setAvoidsEmptySelection(false);
        nib.add(controller);

        Platform::TableColumn icon(iconKey, text(QStringLiteral("_EditLabelsSheet_IconColumn")), iconKey);
        icon.dataCellKind = Platform::TableCellKind::Image;
        icon.headerImageName = QStringLiteral("LabelTableHeader");
        icon.width = 28;
        icon.minWidth = 28;
        icon.maxWidth = 28;
        icon.resizingMask = Platform::TableColumnNoResizing;
        Platform::TableColumn title(titleKey, text(QStringLiteral("_EditLabelsSheet_TitleColumn")), titleKey, titleKey,
                                    Platform::SortDescriptor::LocalizedCaseInsensitiveCompare);
        title.editable = true;
        auto* table = new AquaSelectionTableView(content);
        table->setObjectName(QStringLiteral("labelsTableView"));
        nib.add(table);
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, {icon, title}, table));
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::SelectedClicked);
        table->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(table, 1);

        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* addButton = new QPushButton(text(QStringLiteral("_EditLabelsSheet_AddButton")), content);
        auto* removeButton = new QPushButton(text(QStringLiteral("_EditLabelsSheet_RemoveButton")), content);
        for (QPushButton* button : {addButton, removeButton}) {
            button->setAutoDefault(false);
            row->addWidget(button);
        }
        row->addStretch(1);
        auto* iconLabel = new QLabel(text(QStringLiteral("_EditLabelsSheet_IconLabel")), content);
        row->addWidget(iconLabel);
        auto* popUp = new Platform::PopUpButton(QRectF(0, 0, 130, 22), false, content);
        popUp->setMenu(iconMenu());
        popUp->setControlSize(Platform::ControlSize::Small);
        popUp->setMinimumSize(130, 22);
        popUp->setTarget(owner);
        popUp->setAction(QStringLiteral("chooseIcon:"));
        row->addWidget(popUp);
        layout->addLayout(row);


        nib.addTopLevelObject(content);
        BaseSheet::addDoneBottomBar(nib, owner, width);
        nib.connectOutlet(owner, QStringLiteral("contentView"), content);
        owner->labelsTableView_ = table;
        owner->labelsArrayController_ = controller;
        owner->iconPopUpButton_ = popUp;
        owner->addButton_ = addButton;
        owner->removeButton_ = removeButton;
        QPointer<EditLabelsSheet> guarded(owner);
        QObject::connect(addButton, &QPushButton::clicked, owner, [guarded, addButton] {
            if (guarded) guarded->add(addButton);
        });
        QObject::connect(removeButton, &QPushButton::clicked, owner, [guarded, removeButton] {
            if (guarded) guarded->remove(removeButton);
        });
    });
}

#include "moc_EditLabelsSheet.cpp"
