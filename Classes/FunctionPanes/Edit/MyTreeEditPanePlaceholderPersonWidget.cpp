/*
 * Builds the widget's content in code, registers it as a nib and fills it once that nib has
 * loaded. The builder sets the owner's outlets directly, and nibDidLoad then puts the name and the
 * families into them. The two actions read the table's selection or the placeholder and pass the
 * result to the pane. A cast to PersonContextViewLocalPerson tells local persons from others, and
 * what needs a local person is skipped when it fails.
 */
#include "Classes/FunctionPanes/Edit/MyTreeEditPanePlaceholderPersonWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TextField.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>

namespace MyTreeEditPanePlaceholderPersonWidgetFile {

// The registry is asked by this name, without the ".nib" that nibName() carries.
const QString nibBaseName = QStringLiteral("MyTreeEditPanePlaceholderPersonWidget");

QString text(const char* key) { return Platform::localizedString(QLatin1String(key), MyTreeEditPane::StringsTable); }

// A text field that behaves as a label: it cannot be edited, shows neither frame nor background
// and takes no focus by click or tab.
Platform::TextField* label(QWidget* parent, double fontSize, bool bold)
{
    auto* field = new Platform::TextField(parent);
    QFont font = Platform::Fonts::systemFontOfSize(fontSize);
    font.setBold(bold);
    field->setFont(font);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFocusPolicy(Qt::NoFocus);
    field->setStyleSheet(QStringLiteral("background: transparent;"));
    return field;
}

} // namespace MyTreeEditPanePlaceholderPersonWidgetFile

MyTreeEditPanePlaceholderPersonWidget::MyTreeEditPanePlaceholderPersonWidget(
    PersonContextViewDuplicatePlaceholderPerson* placeholder, MyTreeEditPane* pane, QObject* parent)
    : BaseFloatingWidget(parent), placeholder_(placeholder), pane_(pane)
{
    // Done in the constructor so that the nib is known before the first show needs it.
    registerNib();
}

MyTreeEditPanePlaceholderPersonWidget::~MyTreeEditPanePlaceholderPersonWidget() = default;

MyTreeEditPane* MyTreeEditPanePlaceholderPersonWidget::myTreeEditPane() const { return pane_.data(); }

void MyTreeEditPanePlaceholderPersonWidget::setMyTreeEditPane(QObject* pane) { pane_ = qobject_cast<MyTreeEditPane*>(pane); }

Person* MyTreeEditPanePlaceholderPersonWidget::standsForPerson() const
{
    // The placeholder points to another box of the tree, not to a person, hence the two steps. A
    // box that is not local gives null.
    auto* local = placeholder_ ? dynamic_cast<PersonContextViewLocalPerson*>(placeholder_->placeholderForPerson()) : nullptr;
    return local ? local->person() : nullptr;
}

void MyTreeEditPanePlaceholderPersonWidget::registerNib()
{
    using namespace MyTreeEditPanePlaceholderPersonWidgetFile;
    if (Platform::Nib::hasNib(nibBaseName)) return;
    // The builder captures nothing and takes its widget from nib.owner(), so one registration
    // serves each instance.
    Platform::Nib::registerNib(nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<MyTreeEditPanePlaceholderPersonWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no MyTreeEditPanePlaceholderPersonWidget"));
            return;
        }
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 300, 220));
        nib.addTopLevelObject(content);
        // Row 0 holds the name, row 1 the description, row 2 the table and row 3 the two buttons.
        // The upper three span both columns.
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(4);

        owner->nameTextField_ = label(content, 13, true);
        owner->descriptionTextField_ = label(content, 11, false);
        owner->descriptionTextField_->setText(text("_MyTreeEditPanePlaceholderPersonWidget_Description"));
        grid->addWidget(owner->nameTextField_, 0, 0, 1, 2);
        grid->addWidget(owner->descriptionTextField_, 1, 0, 1, 2);

        auto* controller = new Platform::ArrayController({}, content);
        nib.add(controller);
        owner->familiesArrayController_ = controller;
        const QList<Platform::TableColumn> columns = {Platform::TableColumn(
            QStringLiteral("objectDescription"), text("_MyTreeEditPanePlaceholderPersonWidget_FamiliesColumn"),
            QStringLiteral("objectDescription"))};
        auto* table = new AquaSelectionTableView(content);
        nib.add(table);
        // The table reads its rows from the controller, so nibDidLoad only has to set the
        // controller's content.
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns, table));
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // With single selection, the last selected family in showSelectedFamily is the only one.
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setTarget(owner);
        // A double click runs the same action as the left button. The colon stands for the sender
        // argument.
        table->setDoubleAction(QStringLiteral("showSelectedFamily:"));
        owner->familiesTableView_ = table;
        grid->addWidget(table, 2, 0, 1, 2);
        // Only the table's row stretches, so extra height goes to the families.
        grid->setRowStretch(2, 1);

        // Two buttons of at least 140 take 280 of the content's initial width of 300.
        auto button = [&](const char* titleKey, const char* action) {
            Platform::View* view = makeBottomButton(text(titleKey), owner, QLatin1String(action));
            view->setParent(content);
            view->setMinimumSize(140, 22);
            return view;
        };
        owner->showSelectedFamilyButton_ = button("_MyTreeEditPanePlaceholderPersonWidget_ShowFamilyButton", "showSelectedFamily:");
        owner->showPersonButton_ = button("_MyTreeEditPanePlaceholderPersonWidget_ShowPersonButton", "showPerson:");
        grid->addWidget(owner->showSelectedFamilyButton_, 3, 0);
        grid->addWidget(owner->showPersonButton_, 3, 1);
        owner->setContentView(content);
    });
}

void MyTreeEditPanePlaceholderPersonWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    const PersonContextViewPerson* original = placeholder_ ? placeholder_->placeholderForPerson() : nullptr;
    // The name is shown for local and other persons alike, and is empty without an original.
    if (nameTextField_) nameTextField_->setStringValue(original ? original->personFullName() : QString());
    auto* local = dynamic_cast<const PersonContextViewLocalPerson*>(original);
    // Without a local person the controller keeps its empty content, so the table stays empty.
    if (!local || !familiesArrayController_) return;
    QVariantList families;
    for (const Platform::Ref<Family>& family : local->associatedLocalFamilies()) families.append(Platform::toVariant(family.get()));
    familiesArrayController_->setContent(families);
}

void MyTreeEditPanePlaceholderPersonWidget::showSelectedFamily(QObject*)
{
    if (!familiesArrayController_ || !pane_) return;
    const QVariantList selected = familiesArrayController_->selectedObjects();
    // An empty selection gives no family, and then no edit pane is added.
    Family* family = selected.isEmpty() ? nullptr : Platform::objectFromVariant<Family>(selected.last());
    if (family) pane_->appendEditPaneForObject(family);
}

void MyTreeEditPanePlaceholderPersonWidget::showPerson(QObject*)
{
    Person* person = standsForPerson();
    if (!person || !pane_) return;
    // The tree is not told directly: selecting in the pane's list keeps list and tree on the same
    // person. The call comes last because it can close this widget.
    if (SharedSubView_SectionedPersonList* list = pane_->sectionedPersonList()) list->setSelectedPerson(person);
}

#include "moc_MyTreeEditPanePlaceholderPersonWidget.cpp"
