/*
 * Offers two ways to attach records to a to-do: fill in fields for a new one, or pick one from a
 * list. Construction registers a builder for the interface unless there is one already; that
 * builder makes the controls and stores them in the owner's outlets, and nibDidLoad then fills
 * them from the context and the records. Context and records therefore have to be set before the
 * interface loads. The two actions read the outlets, write to the to-do and finish with commit.
 */
#include "Classes/SharedSubViews/AddToDoWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/SharedSubViews/ToDoMenus.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TextField.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace AddToDoWidgetDetail {

const QString nibBaseName = QStringLiteral("AddToDoWidget");

// Looks the key up in the RecordWidgets table. The empty-list text in nibDidLoad is fetched
// without naming a table, so it does not come through here.
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("RecordWidgets"));
}

QLabel* makeLabel(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setFont(Platform::Fonts::systemFontOfSize(11));
    return label;
}

} // namespace AddToDoWidgetDetail

AddToDoWidget::AddToDoWidget(QObject* parent)
    : BaseFloatingWidget(parent)
{
    registerNib();
}

AddToDoWidget::AddToDoWidget(Platform::ManagedObjectContext* context, const QList<Platform::ManagedObjectRef>& objectsForToDo,
                             QObject* parent)
    : BaseFloatingWidget(parent), context_(context), objectsForToDo_(objectsForToDo)
{
    registerNib();
}

AddToDoWidget::~AddToDoWidget() = default;

void AddToDoWidget::setUpWithManagedObjectContext(QObject* context, QVariantList objects)
{
    // A QObject of another type gives a null context, which leaves the list unprepared and makes
    // addNewToDo return at once.
    context_ = dynamic_cast<Platform::ManagedObjectContext*>(context);
    objectsForToDo_.clear();
    for (const QVariant& value : objects) {
        if (auto* object = Platform::objectFromVariant<Platform::ManagedObject>(value)) objectsForToDo_.append(Platform::ManagedObjectRef(object));
    }
}

void AddToDoWidget::addNewToDo(QObject*)
{
    // The context is a QPointer, so this also catches one that was destroyed while the popover was
    // open.
    if (!context_) return;
    BaseObjectRef made = ContextAdditions::createNewToDo(*context_);
    auto* toDo = dynamic_cast<ToDo*>(made.get());
    if (!toDo) return;
    toDo->addObjectsToToDo(objectsForToDo_);
    // An empty field still writes its empty text, whereas a missing outlet leaves that value as
    // createNewToDo made it.
    if (titleTextField_) toDo->setValueForKey(titleTextField_->stringValue(), QStringLiteral("title"));
    if (dateTextField_) toDo->setValueForKey(dateTextField_->stringValue(), QStringLiteral("dueDate"));
    if (noteTextView_) toDo->setValueForKey(noteTextView_->stringValue(), QStringLiteral("note"));
    // An untouched pop-up has its first item (tag 0) selected; none at all counts as 0 too.
    const auto tagOf = [](const Platform::PopUpButton* popUp) { return popUp ? qMax<qint64>(popUp->selectedTag(), 0) : 0; };
    // A selected tag of 2 is stored as 2, while a tag of -1 or a missing pop-up is stored as 0.
    toDo->setValueForKey(tagOf(priorityPopUpButton_.data()), QStringLiteral("priority"));
    toDo->setValueForKey(tagOf(typePopUpButton_.data()), QStringLiteral("type"));
    commit(this);
}

void AddToDoWidget::addExistingToDo(QObject*)
{
    if (!toDosArrayController_) return;
    const QVariantList selected = toDosArrayController_->selectedObjects();
    if (selected.isEmpty()) return;
    if (auto* toDo = Platform::objectFromVariant<ToDo>(selected.last())) toDo->addObjectsToToDo(objectsForToDo_);
    commit(this);
}

QString AddToDoWidget::nibName() const
{
    // The builder is registered under nibBaseName, the same name without the extension, so the two
    // have to be changed together.
    return QStringLiteral("AddToDoWidget.nib");
}

void AddToDoWidget::nibDidLoad()
{
    if (toDosArrayController_ && context_) {
        toDosArrayController_->setEntityName(QStringLiteral("ToDo"));
        toDosArrayController_->setManagedObjectContext(context_.data());
        toDosArrayController_->prepareContent();
    }
    if (toDosTableView_) {
        toDosTableView_->setTarget(this);
        // The action is given by name, so renaming addExistingToDo means changing this string too,
        // or the double-click no longer reaches it. The button calls the method directly.
        toDosTableView_->setDoubleAction(QStringLiteral("addExistingToDo:"));
        toDosTableView_->setEmptyListInformativeString(Platform::localizedString(QStringLiteral("_AddToDoWidget_NoExistingToDosFound")));
        toDosTableView_->resizeColumnsToContents();
        toDosTableView_->horizontalHeader()->setStretchLastSection(true);
    }
    // The item tags of these two menus are what addNewToDo stores as priority and type, so
    // changing a tag changes the stored value.
    if (priorityPopUpButton_) priorityPopUpButton_->setMenu(ToDoMenus::localizedPriorityMenu());
    if (typePopUpButton_) typePopUpButton_->setMenu(ToDoMenus::localizedTypeMenu());
    if (titleTextField_ && !objectsForToDo_.isEmpty()) {
        // With records A, B and C the title starts as the description of C. A last record that is
        // not a BaseObject leaves the field as it was built.
        if (const auto* last = dynamic_cast<const BaseObject*>(objectsForToDo_.last().get()))
            titleTextField_->setStringValue(last->objectDescription());
    }
}

void AddToDoWidget::registerNib()
{
    // Every constructor comes through here, so the check keeps later widgets from registering the
    // same name again.
    if (Platform::Nib::hasNib(AddToDoWidgetDetail::nibBaseName)) return;
    // The builder captures nothing and finds its widget through nib.owner(), which lets one
    // registration serve all instances.
    Platform::Nib::registerNib(AddToDoWidgetDetail::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<AddToDoWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no AddToDoWidget"));
            return;
        }
        // The controls below are made as children of this view, so they go away with it and the
        // owner's QPointer outlets turn null by themselves.
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 420, 430));
        content->setObjectName(QStringLiteral("AddToDoWidgetContent"));
        nib.addTopLevelObject(content);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);

        auto* heading = AddToDoWidgetDetail::makeLabel(AddToDoWidgetDetail::text("_AddToDoWidget_NewToDoTitle"), content);
        heading->setFont(Platform::Fonts::boldSystemFontOfSize(12));
        layout->addWidget(heading);
        // Four columns: label, field, label, field. Title, due date and note span columns 1 to 3,
        // while priority and type share row 2; columns 1 and 3 split the spare width equally.
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(4);
        auto* titleField = new Platform::TextField(content);
        auto* dateField = new Platform::TextField(content);
        auto* priority = new Platform::PopUpButton(QRectF(0, 0, 140, 22), false, content);
        auto* type = new Platform::PopUpButton(QRectF(0, 0, 140, 22), false, content);
        auto* note = new Platform::MultiLineTextField(QRectF(0, 0, 300, 60), content);
        note->setMinimumHeight(60);
        note->setBordered(true);
        grid->addWidget(AddToDoWidgetDetail::makeLabel(AddToDoWidgetDetail::text("_AddToDoWidget_TitleLabel"), content), 0, 0);
        grid->addWidget(titleField, 0, 1, 1, 3);
        grid->addWidget(AddToDoWidgetDetail::makeLabel(AddToDoWidgetDetail::text("_AddToDoWidget_DueDateLabel"), content), 1, 0);
        grid->addWidget(dateField, 1, 1, 1, 3);
        grid->addWidget(AddToDoWidgetDetail::makeLabel(AddToDoWidgetDetail::text("_AddToDoWidget_PriorityLabel"), content), 2, 0);
        grid->addWidget(priority, 2, 1);
        grid->addWidget(AddToDoWidgetDetail::makeLabel(AddToDoWidgetDetail::text("_AddToDoWidget_TypeLabel"), content), 2, 2);
        grid->addWidget(type, 2, 3);
        grid->addWidget(AddToDoWidgetDetail::makeLabel(AddToDoWidgetDetail::text("_AddToDoWidget_NoteLabel"), content), 3, 0, Qt::AlignTop);
        grid->addWidget(note, 3, 1, 1, 3);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        layout->addLayout(grid);
        auto* addNew = new QPushButton(AddToDoWidgetDetail::text("_AddToDoWidget_AddNewToDoButton"), content);
        // The owner is the connection's context object, so Qt drops the connection when the widget
        // is destroyed and the captured pointer is not used after that.
        QObject::connect(addNew, &QPushButton::clicked, owner, [owner] { owner->addNewToDo(nullptr); });
        layout->addWidget(addNew, 0, Qt::AlignRight);

        auto* existingHeading = AddToDoWidgetDetail::makeLabel(AddToDoWidgetDetail::text("_AddToDoWidget_ExistingToDosTitle"), content);
        existingHeading->setFont(Platform::Fonts::boldSystemFontOfSize(12));
        layout->addWidget(existingHeading);
        auto* controller = new Platform::ArrayController(QVariantList(), content);
        // The list may have no selected row, which is why addExistingToDo checks for an empty
        // selection.
        controller->setAvoidsEmptySelection(false);
        controller->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("title"), true)});
        nib.add(controller);
        Platform::TableColumn status(QStringLiteral("statusIcon"), AddToDoWidgetDetail::text("_AddToDoWidget_StatusColumn"), QStringLiteral("statusIcon"));
        status.dataCellKind = Platform::TableCellKind::Image;
        status.headerImageName = QStringLiteral("ToDoStatusTableHeader");
        status.width = 24;
        Platform::TableColumn priorityColumn(QStringLiteral("priorityIcon"), AddToDoWidgetDetail::text("_AddToDoWidget_PriorityColumn"),
                                   QStringLiteral("priorityIcon"));
        priorityColumn.dataCellKind = Platform::TableCellKind::Image;
        priorityColumn.headerImageName = QStringLiteral("ToDoPriorityTableHeader");
        priorityColumn.width = 24;
        // The cells show titleOrUnnamedString while the controller sorts by title, so the
        // displayed text and the row order come from different keys.
        Platform::TableColumn title(QStringLiteral("title"), AddToDoWidgetDetail::text("_AddToDoWidget_TitleColumn"),
                          QStringLiteral("titleOrUnnamedString"));
        Platform::TableColumn due(QStringLiteral("dueDate"), AddToDoWidgetDetail::text("_AddToDoWidget_DueDateColumn"), QStringLiteral("dueDate"));
        auto* table = new AquaSelectionInfoTableView(content);
        nib.add(table);
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, {status, priorityColumn, title, due}, table));
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setMinimumHeight(130);
        // The table is the one entry with a stretch factor, so it takes the extra height when the
        // content grows.
        layout->addWidget(table, 1);
        auto* addExisting = new QPushButton(AddToDoWidgetDetail::text("_AddToDoWidget_AddToExistingToDoButton"), content);
        QObject::connect(addExisting, &QPushButton::clicked, owner, [owner] { owner->addExistingToDo(nullptr); });
        layout->addWidget(addExisting, 0, Qt::AlignRight);

        // The lambda is written inside a static member, so it may set the private outlets. They
        // are set at the end, once all controls exist; nibDidLoad and both actions test them for
        // null before use.
        owner->setContentView(content);
        owner->titleTextField_ = titleField;
        owner->dateTextField_ = dateField;
        owner->priorityPopUpButton_ = priority;
        owner->typePopUpButton_ = type;
        owner->noteTextView_ = note;
        owner->toDosTableView_ = table;
        owner->toDosArrayController_ = controller;
        owner->addNewButton_ = addNew;
        owner->addExistingButton_ = addExisting;
    });
}

#include "moc_AddToDoWidget.cpp"
