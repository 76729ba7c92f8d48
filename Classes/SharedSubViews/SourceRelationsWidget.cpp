/*
 * Shows a record's citations in a three-column table and commits on a double-click. The
 * constructor registers a builder under the nib name; when the nib is loaded, the builder creates
 * the view, the controllers and the table and stores them in the owner's outlets. nibDidLoad then
 * sets the double-click action and hands the record and its citations to the controllers. The
 * table reads its rows from the array controller, and selectedSourceRelation asks the same
 * controller for the selection.
 */
#include "Classes/SharedSubViews/SourceRelationsWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TableModels.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace SourceRelationsWidgetDetail {

const QString nibBaseName = QStringLiteral("SourceRelationsWidget");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("RecordWidgets"));
}

} // namespace SourceRelationsWidgetDetail

SourceRelationsWidget::SourceRelationsWidget(Platform::ManagedObject* sourceContainer, QObject* parent)
    : BaseFloatingWidget(parent), sourceContainer_(sourceContainer)
{
    registerNib();
}

SourceRelationsWidget::~SourceRelationsWidget() = default;

Platform::ManagedObject* SourceRelationsWidget::selectedSourceRelation() const
{
    // Without a loaded nib there is no controller, so the answer is null rather than a crash.
    if (!sourceRelationArrayController_) return nullptr;
    const QVariantList selected = sourceRelationArrayController_->selectedObjects();
    return selected.isEmpty() ? nullptr : Platform::objectFromVariant<Platform::ManagedObject>(selected.last());
}

void SourceRelationsWidget::tableViewDoubleClicked(QObject*)
{
    if (selectedSourceRelation()) commit(this);
}

QString SourceRelationsWidget::nibName() const
{
    return QStringLiteral("SourceRelationsWidget.nib");
}

void SourceRelationsWidget::nibDidLoad()
{
    if (tableView_) {
        tableView_->setTarget(this);
        tableView_->setDoubleAction(QStringLiteral("tableViewDoubleClicked:"));
    }
    if (sourceContainerObjectController_)
        sourceContainerObjectController_->setContent(sourceContainer_ ? Platform::toVariant(sourceContainer_) : QVariant());
    // The citations are collected into a list once, at load. Nothing else in this class refills
    // the controller.
    if (sourceRelationArrayController_ && sourceContainer_) {
        QVariantList citations;
        for (const Platform::ManagedObjectRef& citation : sourceContainer_->objectsForKey(QStringLiteral("sourceRelations")))
            citations.append(Platform::toVariant(citation));
        sourceRelationArrayController_->setContent(citations);
    }
}

void SourceRelationsWidget::registerNib()
{
    // Every constructor call comes through here, so only the first one registers the builder.
    if (Platform::Nib::hasNib(SourceRelationsWidgetDetail::nibBaseName)) return;
    // The builder captures nothing and takes its widget from nib.owner(), so one registration
    // serves every instance.
    Platform::Nib::registerNib(SourceRelationsWidgetDetail::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<SourceRelationsWidget*>(nib.owner());
        // An owner of another class fails the load before any view is made, since the outlets set
        // below exist only in this class.
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no SourceRelationsWidget"));
            return;
        }
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 440, 180));
        nib.addTopLevelObject(content);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        // The content view is passed as parent to both controllers and the table, which ties their
        // lifetime to it. The outlets are QPointers and turn null once the objects are gone.
        auto* containerController = new Platform::ObjectController(QVariant(), content);
        nib.add(containerController);
        auto* citations = new Platform::ArrayController(QVariantList(), content);
        // An empty selection is allowed, which is why selectedSourceRelation has to handle an
        // empty list.
        citations->setAvoidsEmptySelection(false);
        // Sorts by the same key the source column displays, so the rows appear in the order of
        // their visible text.
        citations->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("objectDescription"), true)});
        nib.add(citations);
        Platform::TableColumn source(QStringLiteral("source"), SourceRelationsWidgetDetail::text("_SourceRelationsWidget_SourceColumn"),
                                     QStringLiteral("objectDescription"));
        source.width = 170;
        Platform::TableColumn page(QStringLiteral("page"), SourceRelationsWidgetDetail::text("_SourceRelationsWidget_PageColumn"),
                                   QStringLiteral("page"));
        page.width = 70;
        Platform::TableColumn certainty(QStringLiteral("certainty"),
                                        SourceRelationsWidgetDetail::text("_SourceRelationsWidget_CertaintyColumn"),
                                        QStringLiteral("localizedCertaintyDescription"));
        auto* table = new AquaSelectionTableView(content);
        nib.add(table);
        table->setTableModel(new Platform::ArrayControllerTableModel(citations, {source, page, certainty}, table));
        // The certainty column has no width of its own and takes what is left: of 440, the other
        // two use 170 + 70, leaving about 200.
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        // With editing off, a double-click cannot open a cell editor and is left to the commit
        // action.
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        layout->addWidget(table);
        owner->sourceContainerObjectController_ = containerController;
        owner->sourceRelationArrayController_ = citations;
        owner->tableView_ = table;
        owner->setContentView(content);
    });
}

#include "moc_SourceRelationsWidget.cpp"
