#pragma once

#include "Classes/Foundation/NibLoadingView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "OrvantaCore/Maps/MapsController.h"
#include "Platform/UI/TableDataSource.h"

#include <QFont>
#include <QPointer>
#include <QString>

class AquaSelectionOutlineView;

// One row of the maps chart's event selection list: the data source's image
// in a 56-point column at the left, its name in bold above its explanation.
// Background style 1 (a selected row's dark selection) draws the texts white.
class MapsDiagramPane_EventSelectionViewCellView : public FlippedNSView {
    Q_OBJECT
public:
    MapsDiagramPane_EventSelectionViewCellView(BaseMapsControllerDataSource* dataSource, const QRectF& frame);
    ~MapsDiagramPane_EventSelectionViewCellView() override;

    static QFont displayNameFont();        // bold system font, 13 points
    static QFont displayExplanationFont(); // system font, 11 points
    // The row height the texts need in a column width points wide.
    static qint64 requiredHeightForWidth(qint64 width, BaseMapsControllerDataSource* dataSource);

    BaseMapsControllerDataSource* dataSource() const { return dataSource_.data(); }
    int backgroundStyle() const { return backgroundStyle_; }
    void setBackgroundStyle(int style);
    QColor textColor() const;

    // Where drawRect puts the image (null rect without one), the name and
    // the explanation.
    QRectF imageRect() const;
    QRectF nameRect() const;
    QRectF explanationRect() const;

    void drawRect(const QRectF& dirtyRect) override;

private:
    QPointer<BaseMapsControllerDataSource> dataSource_;
    QImage image_;
    int backgroundStyle_ = 0;
};

// The right side of the maps chart: the maps controller's event selections
// (its data sources) as a flat list. Choosing a row makes that selection the
// controller's current one; when the controller changes it by itself, the
// list follows. Rows are as high as their wrapped texts need, so the list
// re-flows when its width changes.
class MapsDiagramPane_EventSelectionView : public BaseFunctionPaneContainerSubViewController,
                                           public Platform::OutlineViewDataSource {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("MapsDiagramPane_EventSelectionView");

    explicit MapsDiagramPane_EventSelectionView(QObject* parent = nullptr);
    ~MapsDiagramPane_EventSelectionView() override;

    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // "minFrameSize" {175, 20}, "maxFrameSize" {261, 10000}.
    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass();
    QString nibName() const override { return QString(); }
    bool showHeaderTab() const override { return true; }
    // Takes the pane's controller, fills the list and follows the
    // controller's current data source.
    void pathPaneContainerControllerDidFinishAddingPane() override;

    // The controller followed (the pane's, or one given before the pane
    // is added by a host that is not a maps chart pane).
    MapsController* mapsController() const { return mapsController_.data(); }
    void setMapsController(MapsController* controller);
    AquaSelectionOutlineView* outlineView() const;
    // The cell of a row (null when the row has none).
    MapsDiagramPane_EventSelectionViewCellView* cellViewAtRow(int row) const;
    // The content view's width changed: row heights follow.
    void viewFrameDidChange();

    // --- outline data source and delegate
    int outlineViewNumberOfChildrenOfItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    QVariant outlineViewChild(Platform::OutlineView* outlineView, int index, const QVariant& item) override;
    bool outlineViewIsItemExpandable(Platform::OutlineView* outlineView, const QVariant& item) override;
    QVariant outlineViewObjectValue(Platform::OutlineView* outlineView, const Platform::TableColumn& column,
                                    const QVariant& item) override;
    double outlineViewHeightOfRowByItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    bool outlineViewRowsHaveUniformHeight(Platform::OutlineView* outlineView) override { Q_UNUSED(outlineView); return false; }
    bool outlineViewShouldShowOutlineCellForItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    void outlineViewSelectionDidChange(Platform::OutlineView* outlineView) override;

private:
    void stopObserving();
    void reloadOutline();
    void installCellViews();
    void updateCellBackgroundStyles();
    void selectCurrentDataSource();
    QList<BaseMapsControllerDataSource*> dataSources() const;
    qint64 columnWidth() const;

    QPointer<MapsController> mapsController_;
    QPointer<AquaSelectionOutlineView> outlineView_;
    quint64 observationToken_ = 0;
    bool isInitialReloadData_ = false;
    qreal lastWidth_ = -1;
};
