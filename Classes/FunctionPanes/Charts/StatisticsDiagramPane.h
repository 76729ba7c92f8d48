#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/TableDataSource.h"

#include <QImage>
#include <QList>
#include <QPointer>

class AquaSelectionTableView;
class StatisticsDiagramPane_StatisticsTypeSelection;

// One statistic of the whole tree ("StatisticsDiagramGenerator"): a
// multi-view pane with the chart at the left
// ("PersonSelectDiagramFunctionPaneControllerDiagram" at "L;0.8;V") and the
// list of statistic types at the right
// ("StatisticsDiagramPane_StatisticsTypeSelection" at "R"). The chosen type
// is the option "type"; a type that is not available (a damaged setting,
// another device's Handoff) reads as the first one.
//
// Handoff carries the type under "type".
class StatisticsDiagramPane : public BaseDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("StatisticsDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("StatisticsDiagramGenerator");
    static inline const QString TypeKey = QStringLiteral("type");

    explicit StatisticsDiagramPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~StatisticsDiagramPane() override;
    // The pane and its type list by name.
    static void registerClasses();

    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return PaneName; }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap&, QObject*) { return true; }
    static QVariant classDefaultValueForKey(const QString& key);
    // The type a stored or handed-over value stands for: the value when it
    // is one of allAvailableTypes, else the first type.
    static int availableTypeForValue(const QVariant& value);

    void createContentView() override;
    DiagramView* diagramView() const override;
    bool outerScrollViewForPane() const override { return false; }
    const DiagramGeneratorClass* generatorClass() const override;
    BaseDiagramGenerator* configuredDiagramGenerator() override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    int zoomFittingMode() const override { return 0; }
    float minimumZoomFactor() override { return 0.1f; }
    float maximumZoomFactor() override { return 2.0f; }
    QVariant defaultValueForKey(const QString& key) const override;
    QVariantMap handoffUserInformation() const override;
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override;

    // The type list, once the container has made it.
    StatisticsDiagramPane_StatisticsTypeSelection* typeSelection() const;
};

// The list of statistic types beside the chart: one row a type with its
// name (bold, 12 points) over its description (9 points), rows as high as
// their text wrapped at the list's width. Choosing a row sets the pane's
// option "type", which rebuilds the chart.
class StatisticsDiagramPane_StatisticsTypeSelection : public BaseFunctionPaneContainerSubViewController,
                                                      public Platform::TableViewDataSource {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("StatisticsDiagramPane_StatisticsTypeSelection");

    explicit StatisticsDiagramPane_StatisticsTypeSelection(QObject* parent = nullptr);
    ~StatisticsDiagramPane_StatisticsTypeSelection() override;

    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;
    // "minFrameSize" {250, 100}, "maxFrameSize" 350 wide and unlimited high.
    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass();

    AquaSelectionTableView* tableView() const { return tableView_.data(); }
    const QList<int>& statisticTypes() const { return statisticTypes_; }

    // Selects the row of the options controller's current type (none when
    // it has no type).
    void typeDidChange();
    // Every row's height is asked again, so the descriptions re-wrap.
    void tableViewFrameDidChange();
    Platform::AttributedString nameAndDescriptionForStatisticsType(int type) const;

    int numberOfRowsInTableView(Platform::TableView* tableView) override;
    QVariant tableViewObjectValue(Platform::TableView* tableView, const Platform::TableColumn& column, int row) override;
    double tableViewHeightOfRow(Platform::TableView* tableView, int row) override;
    void tableViewSelectionDidChange(Platform::TableView* tableView) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BaseOptionsController* paneOptionsController() const;

    QPointer<AquaSelectionTableView> tableView_;
    QList<int> statisticTypes_;
    bool selectingType_ = false;
};
