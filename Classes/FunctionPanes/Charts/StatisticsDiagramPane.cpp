/*
 * Lets the user pick a statistic from a list and draws it as a chart, with the options
 * controller's stored type as the link between the two. Choosing a row writes the option; in the
 * other direction, the list reads the option and selects the matching row, with a flag that stops
 * this from being written back. Types that come from storage or from Handoff pass through one
 * check, which replaces unknown ones by the first available type. Chart and list are subviews made
 * by the container, so the pane searches for them at each use and has to cope with their absence.
 */
#include "Classes/FunctionPanes/Charts/StatisticsDiagramPane.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "Classes/FunctionPanes/Charts/PersonSelectDiagramFunctionPaneControllerDiagram.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "OrvantaCore/Charts/StatisticsDiagramGenerator.h"
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/View.h"

#include <QEvent>
#include <QHeaderView>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

StatisticsDiagramPane::StatisticsDiagramPane(FunctionPaneDescription* description, QObject* parent)
    : BaseDiagramFunctionPaneController(description, parent)
{
    createContentView();
}

StatisticsDiagramPane::~StatisticsDiagramPane()
{
    // This finds the chart through the container, so it has to run here, while the base class
    // still holds the content view.
    if (DiagramView* view = diagramView()) {
        if (view->delegate() == this) view->setDelegate(nullptr);
        view->setObjectsContainer(nullptr);
    }
}

void StatisticsDiagramPane::registerClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // Each name is registered with the name of its base class. The list uses the same constant
    // here as in the default layout below, so the two must stay in step.
    registry.registerClass<BaseFunctionPaneControllerClassOf<StatisticsDiagramPane>>(PaneName, QStringLiteral("BaseDiagramFunctionPaneController"));
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<StatisticsDiagramPane_StatisticsTypeSelection>>(
        StatisticsDiagramPane_StatisticsTypeSelection::SubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
}

QString StatisticsDiagramPane::displayNameWithDescription(FunctionPaneDescription*)
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_StatisticsDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QImage StatisticsDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("StatisticsDiagramMaskIcon"));
}

QVariant StatisticsDiagramPane::classDefaultValueForKey(const QString& key)
{
    const QString chart = PersonSelectDiagramFunctionPaneControllerDiagram::SubViewName;
    const QString list = StatisticsDiagramPane_StatisticsTypeSelection::SubViewName;
    // Both subviews are available and also open from the start. Each one's place is looked up
    // under its own name followed by "_layoutGridPath".
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames")) return QStringList{chart, list};
    if (key == chart + QLatin1String("_layoutGridPath")) return QStringLiteral("L;0.8;V");
    if (key == list + QLatin1String("_layoutGridPath")) return QStringLiteral("R");
    return BaseDiagramFunctionPaneController::classDefaultValueForKey(key);
}

QVariant StatisticsDiagramPane::defaultValueForKey(const QString& key) const
{
    // The class defaults are static and so not virtual; this override is what makes them count for
    // an instance. The base's instance default is asked only when they give no valid value.
    const QVariant value = classDefaultValueForKey(key);
    return value.isValid() ? value : BaseDiagramFunctionPaneController::defaultValueForKey(key);
}

// Accepts whole numbers only. If 2 is an available type, 2 and 2.0 give 2, while 2.5, the string
// "2" and an invalid value give the first type. The size limit is tested before the conversion to
// int, because converting a double outside int's range is undefined; it also rejects infinity, and
// NaN already fails the comparison with its floor. The list of types must not be empty, since
// first() needs an element.
int StatisticsDiagramPane::availableTypeForValue(const QVariant& value)
{
    const QList<int> types = StatisticsDiagramGenerator::allAvailableTypes();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok && value.typeId() != QMetaType::QString && number == std::floor(number) && std::abs(number) < 1e6 && types.contains(int(number)))
        return int(number);
    return types.first();
}

void StatisticsDiagramPane::createContentView()
{
    // Only the container is made here. It is given its pane before it becomes the content view,
    // because the type list reaches the options through that link.
    if (contentView()) return;
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setFunctionPaneController(this);
    setContentView(content);
}

// Null until the container has a chart subview, so callers have to test the result.
DiagramView* StatisticsDiagramPane::diagramView() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    if (!container) return nullptr;
    for (BaseFunctionPaneContainerSubViewController* sub : container->subViewControllers())
        if (auto* chart = qobject_cast<PersonSelectDiagramFunctionPaneControllerDiagram*>(sub)) return chart->diagramView();
    return nullptr;
}

StatisticsDiagramPane_StatisticsTypeSelection* StatisticsDiagramPane::typeSelection() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    if (!container) return nullptr;
    for (BaseFunctionPaneContainerSubViewController* sub : container->subViewControllers())
        if (auto* list = qobject_cast<StatisticsDiagramPane_StatisticsTypeSelection*>(sub)) return list;
    return nullptr;
}

const DiagramGeneratorClass* StatisticsDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

BaseDiagramGenerator* StatisticsDiagramPane::configuredDiagramGenerator()
{
    BaseDiagramGenerator* generator = BaseDiagramFunctionPaneController::configuredDiagramGenerator();
    // The statistic covers the whole tree, so the generator gets the object context where a chart
    // of one person would get a person.
    if (generator) generator->setManagedObjectContext(managedObjectContext());
    return generator;
}

void StatisticsDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    rebuild();
    // Counted under the fixed pane name, whatever the class of the object.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}

QVariantMap StatisticsDiagramPane::handoffUserInformation() const
{
    // The cast is needed because optionsController() is not const; the options are only read. With
    // no stored type the map still has the key, with an invalid value.
    BaseOptionsController* options = const_cast<StatisticsDiagramPane*>(this)->optionsController();
    const QVariant type = options ? options->valueForKey(TypeKey) : QVariant();
    return QVariantMap{{TypeKey, type.isValid() ? QVariant(availableTypeForValue(type)) : QVariant()}};
}

void StatisticsDiagramPane::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    // Without the key the current choice stays. Otherwise the option is stored before the list is
    // told, because typeDidChange() reads it back from the options. A list that does not exist yet
    // selects the row when it is set up.
    if (!userInfo.contains(TypeKey)) return;
    // Another device may know types this one does not: those show the first.
    if (BaseOptionsController* options = optionsController()) options->setValueForKey(availableTypeForValue(userInfo.value(TypeKey)), TypeKey);
    if (StatisticsDiagramPane_StatisticsTypeSelection* list = typeSelection()) list->typeDidChange();
}

// --- the type list

StatisticsDiagramPane_StatisticsTypeSelection::StatisticsDiagramPane_StatisticsTypeSelection(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

StatisticsDiagramPane_StatisticsTypeSelection::~StatisticsDiagramPane_StatisticsTypeSelection()
{
    // The table can outlive this object, so it must not keep it as data source or event filter. If
    // the table is already gone, the QPointer is null and nothing is left to undo.
    if (AquaSelectionTableView* table = tableView_.data()) {
        table->removeEventFilter(this);
        table->viewport()->removeEventFilter(this);
        table->setDataSource(nullptr);
    }
}

QVariant StatisticsDiagramPane_StatisticsTypeSelection::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(250, 100));
    if (key == QLatin1String("maxFrameSize"))
        return SubViewFrameSizes::stringFromSize(QSizeF(350, std::numeric_limits<float>::max()));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

QString StatisticsDiagramPane_StatisticsTypeSelection::subViewDisplayNameForClass()
{
    return Platform::localizedString(QStringLiteral("_StatisticsDiagramPane_StatisticsTypeSelectionSubViewName"));
}

// The order matters. The base set-up gets the container before typeDidChange() looks for the
// options through it. The types are filled in before the table loads, since they give the row
// count, and the rows have to exist before one can be selected. The event filters come last, so
// resizing during set-up does not trigger row measuring.
void StatisticsDiagramPane_StatisticsTypeSelection::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    auto* content = new Platform::View(QRectF(0, 0, 250, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* table = new AquaSelectionTableView(content);
    table->addTableColumn(Platform::TableColumn(QStringLiteral("type"), QString(), QString()));
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table);
    tableView_ = table;
    setContentView(content);
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);

    // Row n shows statisticTypes_[n]; every conversion between row and type relies on this order.
    statisticTypes_ = StatisticsDiagramGenerator::allAvailableTypes();
    table->setDataSource(this);
    table->reloadData();
    typeDidChange();
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);
}

bool StatisticsDiagramPane_StatisticsTypeSelection::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is watched as well, because a scroll bar can change its width while the table
    // keeps its size. Qt sends the resize event after the new size is set, so the measuring sees
    // the new width. The event is then passed on, not swallowed.
    if (tableView_ && (watched == tableView_.data() || watched == tableView_->viewport()) && event->type() == QEvent::Resize)
        tableViewFrameDidChange();
    return BaseFunctionPaneContainerSubViewController::eventFilter(watched, event);
}

BaseOptionsController* StatisticsDiagramPane_StatisticsTypeSelection::paneOptionsController() const
{
    // Null when there is no container or its pane is not one with options; callers then do
    // nothing.
    FunctionPaneContainerView* container = functionPaneContainerView();
    auto* pane = container ? qobject_cast<BaseOptionsFunctionPaneController*>(container->functionPaneController()) : nullptr;
    return pane ? pane->optionsController() : nullptr;
}

void StatisticsDiagramPane_StatisticsTypeSelection::typeDidChange()
{
    AquaSelectionTableView* table = tableView_.data();
    BaseOptionsController* options = paneOptionsController();
    if (!table || !options) return;
    const QVariant type = options->valueForKey(StatisticsDiagramPane::TypeKey);
    // With no stored type the selection is left untouched.
    if (!type.isValid() || type.isNull()) return;
    const int row = int(statisticTypes_.indexOf(StatisticsDiagramPane::availableTypeForValue(type)));
    // Selecting a row from code can also report a selection change. The flag keeps that from
    // writing the option: if the stored type is 99 and not available, the first row is selected
    // but 99 stays stored until the user chooses.
    selectingType_ = true;
    table->selectRowIndexes({row}, false);
    selectingType_ = false;
}

// Heights are rounded up to whole pixels, so 42.5 becomes 43 and the last line is not cut. The
// qualified call goes straight to QTableView's own setRowHeight, past any version in the classes
// between.
void StatisticsDiagramPane_StatisticsTypeSelection::tableViewFrameDidChange()
{
    AquaSelectionTableView* table = tableView_.data();
    if (!table) return;
    // The table keeps the heights it was given; every row is asked again.
    for (int row = 0; row < statisticTypes_.size(); ++row)
        table->QTableView::setRowHeight(row, int(std::ceil(tableViewHeightOfRow(table, row))));
}

// Used both for the cell's content and for measuring its height, so the two cannot differ. The
// generator is a temporary one that only supplies the texts.
Platform::AttributedString StatisticsDiagramPane_StatisticsTypeSelection::nameAndDescriptionForStatisticsType(int type) const
{
    StatisticsDiagramGenerator generator;
    Platform::MutableAttributedString text;
    text.append(QStringLiteral("%1\r").arg(generator.nameOfStatisticType(type)),
                {{Platform::AttributeName::Font, QVariant(Platform::Fonts::boldSystemFontOfSize(12))}});
    text.append(generator.longDescriptionOfStatisticType(type), {{Platform::AttributeName::Font, QVariant(Platform::Fonts::systemFontOfSize(9))}});
    return text;
}

int StatisticsDiagramPane_StatisticsTypeSelection::numberOfRowsInTableView(Platform::TableView*)
{
    return int(statisticTypes_.size());
}

QVariant StatisticsDiagramPane_StatisticsTypeSelection::tableViewObjectValue(Platform::TableView*, const Platform::TableColumn&, int row)
{
    if (row < 0 || row >= statisticTypes_.size()) return {};
    return QVariant::fromValue(nameAndDescriptionForStatisticsType(statisticTypes_[row]));
}

double StatisticsDiagramPane_StatisticsTypeSelection::tableViewHeightOfRow(Platform::TableView* tableView, int row)
{
    if (row < 0 || row >= statisticTypes_.size() || !tableView) return 0;
    // Leaves 4 pixels of the width free and never goes below 20, so a very narrow list still gives
    // a usable width: a viewport of 300 measures at 296, one of 10 at 20. The result gets 2 more
    // pixels of height.
    const qreal width = std::max<qreal>(20, tableView->viewport()->width() - 4);
    return NSAttributedStringAdditions::heightWhenDrawingWithWidth(nameAndDescriptionForStatisticsType(statisticTypes_[row]), width) + 2;
}

void StatisticsDiagramPane_StatisticsTypeSelection::tableViewSelectionDidChange(Platform::TableView* tableView)
{
    // Changes made by typeDidChange() are ignored. An empty selection gives no valid row, so the
    // option keeps its last type.
    if (selectingType_ || !tableView) return;
    const int row = tableView->selectedRow();
    if (row < 0 || row >= statisticTypes_.size()) return;
    if (BaseOptionsController* options = paneOptionsController()) options->setValueForKey(statisticTypes_[row], StatisticsDiagramPane::TypeKey);
}
