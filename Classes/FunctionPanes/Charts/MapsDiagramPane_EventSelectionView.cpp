/*
 * Shows the maps controller's data sources as a flat, one-column list of cells with picture, name
 * and explanation, and keeps the selected row and the controller's current data source in step
 * both ways. The view controller serves as the outline's data source: a reload asks it for row
 * count, items and heights, then it puts a fresh cell on every row. A row the user picks goes to
 * the controller; a change in the controller comes back through an observer and selects the row.
 * Row heights depend on the column width, so a new width rebuilds the rows.
 */
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_EventSelectionView.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"

#include <QHeaderView>

#include <cmath>
#include <functional>

namespace MapsDiagramPane_EventSelectionViewFile {

constexpr qreal SideInset = 4;
// The picture box starts 4 points in and is 40 wide, so 12 points stay free before the text.
constexpr qreal ImageColumn = 56;
constexpr qreal TextLimit = 1000;
const QString ColumnIdentifier = QStringLiteral("dataSource");

// Fills itself with the outline and reports width changes.
class ContentView : public FlippedNSView {
public:
    using FlippedNSView::FlippedNSView;
    QPointer<QWidget> outline;
    std::function<void()> widthDidChange;
    // No real width is -1, so the first resize counts as a change unless a width was set before
    // it, as initWithFunctionPaneContainerView does.
    qreal width = -1;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        FlippedNSView::resizeEvent(event);
        const QSizeF size = bounds().size();
        // The outline takes its new size before the callback runs, because the callback fits the
        // column to the outline and measures rows with it. A change of height alone skips the
        // callback, as wrapping depends on the width.
        if (outline) outline->setGeometry(QRect(0, 0, int(size.width()), int(size.height())));
        if (size.width() != width) {
            width = size.width();
            if (widthDidChange) widthDidChange();
        }
    }
};

qreal measuredHeight(const QString& text, const QFont& font, qreal width)
{
    // An empty text adds nothing, so a source without an explanation gets a lower row.
    if (text.isEmpty()) return 0;
    return VLDrawing_StringDrawingHelper::sizeOfString(text, font, QSizeF(width, TextLimit)).height();
}

BaseMapsControllerDataSource* dataSourceOfItem(const QVariant& item)
{
    // An invalid item or an object of another class gives null, which callers have to expect.
    return qobject_cast<BaseMapsControllerDataSource*>(item.value<QObject*>());
}

} // namespace MapsDiagramPane_EventSelectionViewFile

// --- MapsDiagramPane_EventSelectionViewCellView ---------------------------------

MapsDiagramPane_EventSelectionViewCellView::MapsDiagramPane_EventSelectionViewCellView(
    BaseMapsControllerDataSource* dataSource, const QRectF& frame)
    : FlippedNSView(frame), dataSource_(dataSource)
{
    // The picture is taken once, while name and explanation are read again at each drawing; a new
    // picture shows only after the cells are rebuilt.
    if (dataSource) image_ = dataSource->displayPlatformImage().copy();
    // Clicks belong to the list's row below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

MapsDiagramPane_EventSelectionViewCellView::~MapsDiagramPane_EventSelectionViewCellView() = default;

QFont MapsDiagramPane_EventSelectionViewCellView::displayNameFont() { return Platform::Fonts::boldSystemFontOfSize(13); }

QFont MapsDiagramPane_EventSelectionViewCellView::displayExplanationFont() { return Platform::Fonts::systemFontOfSize(11); }

qint64 MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(qint64 width, BaseMapsControllerDataSource* dataSource)
{
    using namespace MapsDiagramPane_EventSelectionViewFile;
    if (!dataSource) return 12;
    // Has to use the same widths and gaps as nameRect and explanationRect, or the text would not
    // fit its row. The 12 is 4 above the name, 4 between the texts and 4 below: heights of 16 and
    // 28 give a row of 56, with the name at 4 to 20 and the explanation at 24 to 52.
    const qreal textWidth = qreal(width) - 2 * SideInset - ImageColumn;
    const qint64 name = qint64(measuredHeight(dataSource->displayName(), displayNameFont(), textWidth));
    const qint64 explanation = qint64(measuredHeight(dataSource->displayExplanation(), displayExplanationFont(), textWidth));
    return name + explanation + 12;
}

void MapsDiagramPane_EventSelectionViewCellView::setBackgroundStyle(int style)
{
    // updateCellBackgroundStyles calls this for each row that has a cell, so the test limits
    // repainting to the cells whose state changed.
    if (style == backgroundStyle_) return;
    backgroundStyle_ = style;
    setNeedsDisplay(true);
}

QColor MapsDiagramPane_EventSelectionViewCellView::textColor() const
{
    return backgroundStyle_ == 1 ? QColor(Qt::white) : QColor(Qt::black);
}

QRectF MapsDiagramPane_EventSelectionViewCellView::nameRect() const
{
    using namespace MapsDiagramPane_EventSelectionViewFile;
    const QRectF r = bounds().adjusted(SideInset, 0, -SideInset, 0);
    const QString name = dataSource_ ? dataSource_->displayName() : QString();
    const qreal width = r.width() - ImageColumn;
    return QRectF(r.x() + ImageColumn, r.y() + 4, width, measuredHeight(name, displayNameFont(), width));
}

QRectF MapsDiagramPane_EventSelectionViewCellView::explanationRect() const
{
    using namespace MapsDiagramPane_EventSelectionViewFile;
    const QRectF r = bounds().adjusted(SideInset, 0, -SideInset, 0);
    const QString explanation = dataSource_ ? dataSource_->displayExplanation() : QString();
    const qreal width = r.width() - ImageColumn;
    // The explanation starts lower when the name wraps to more lines; the 8 below is the 4 above
    // the name plus a gap of 4.
    const QRectF name = nameRect();
    return QRectF(r.x() + ImageColumn, r.y() + name.height() + 8, width,
                  measuredHeight(explanation, displayExplanationFont(), width));
}

QRectF MapsDiagramPane_EventSelectionViewCellView::imageRect() const
{
    using namespace MapsDiagramPane_EventSelectionViewFile;
    if (image_.isNull()) return QRectF();
    const QRectF r = bounds().adjusted(SideInset, 0, -SideInset, 0);
    const QSizeF size = image_.deviceIndependentSize();
    const QRectF fitted = VLDrawing_GeometryHelper::fittedRectInBounds(QRectF(r.x() + 4, r.y() + 3, 40, r.height() - 6), size);
    // Rounded to whole points, since a picture placed at a fraction of a point would look soft.
    return QRectF(std::round(fitted.x()), std::round(fitted.y()), std::round(fitted.width()), std::round(fitted.height()));
}

void MapsDiagramPane_EventSelectionViewCellView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    if (!dataSource_) return;
    const QColor color = textColor();
    const QString name = dataSource_->displayName();
    if (!name.isEmpty())
        VLDrawing_StringDrawingHelper::drawString(name, nameRect(), displayNameFont(), color, 0, 0, 0);
    const QString explanation = dataSource_->displayExplanation();
    if (!explanation.isEmpty())
        VLDrawing_StringDrawingHelper::drawString(explanation, explanationRect(), displayExplanationFont(), color, 0, 0, 0);
    if (!image_.isNull())
        Platform::Images::drawInRect(image_, imageRect(), QRectF(), Platform::CompositingOperation::SourceOver, 1.0, true);
}

// --- MapsDiagramPane_EventSelectionView -----------------------------------------

MapsDiagramPane_EventSelectionView::MapsDiagramPane_EventSelectionView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

MapsDiagramPane_EventSelectionView::~MapsDiagramPane_EventSelectionView()
{
    stopObserving();
    // The callback captures this, so it is cleared in case the content view is resized after this
    // object is gone.
    if (auto* content = dynamic_cast<MapsDiagramPane_EventSelectionViewFile::ContentView*>(contentView()))
        content->widthDidChange = nullptr;
    // The outline must not ask a half-destroyed data source while it goes.
    if (outlineView_) outlineView_->setDataSource(nullptr);
}

void MapsDiagramPane_EventSelectionView::stopObserving()
{
    // The token goes back to 0 even when the controller is already gone, so calling this again
    // does nothing.
    if (mapsController_ && observationToken_) mapsController_->removeObserver(observationToken_);
    observationToken_ = 0;
}

// Only stores the controller. The rows and the observation are set up in
// pathPaneContainerControllerDidFinishAddingPane, which takes the pane's controller when none was
// given here.
void MapsDiagramPane_EventSelectionView::setMapsController(MapsController* controller) { mapsController_ = controller; }

AquaSelectionOutlineView* MapsDiagramPane_EventSelectionView::outlineView() const { return outlineView_.data(); }

void MapsDiagramPane_EventSelectionView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    using namespace MapsDiagramPane_EventSelectionViewFile;
    auto* content = new ContentView(QRectF(0, 0, 200, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    auto* outline = new AquaSelectionOutlineView(content);
    Platform::TableColumn column(ColumnIdentifier, QString(), QString());
    column.width = 200;
    column.minWidth = 20;
    outline->addTableColumn(column);
    outline->header()->hide();
    outline->setIndentationPerLevel(0);
    outline->setRootIsDecorated(false);
    outline->setAllowsMultipleSelection(false);
    outline->setUsesAlternatingRowBackgroundColors(false);
    outline->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outline->setGeometry(QRect(0, 0, 200, 300));
    content->outline = outline;
    // Set before the callback, so a first layout at 200 points is not reported as a change.
    // Reports that come before the outline has a data source are ignored by viewFrameDidChange.
    content->width = 200;
    content->widthDidChange = [this] { viewFrameDidChange(); };
    outlineView_ = outline;
    setContentView(content);
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
}

QVariant MapsDiagramPane_EventSelectionView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(175, 20));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(261, 10000));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

QString MapsDiagramPane_EventSelectionView::subViewDisplayNameForClass()
{
    return Platform::localizedString(QStringLiteral("MapsDiagramPane_EventSelectionViewSubViewName"));
}

void MapsDiagramPane_EventSelectionView::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneContainerSubViewController::pathPaneContainerControllerDidFinishAddingPane();
    if (!mapsController_) {
        if (auto* pane = qobject_cast<MapsDiagramPane*>(functionPane())) mapsController_ = pane->mapsController();
    }
    AquaSelectionOutlineView* outline = outlineView_.data();
    if (!outline) return;
    // The column is fitted first because the reload measures row heights against its width.
    outline->sizeLastColumnToFit();
    // The selection the first reload makes is not the user's choice.
    isInitialReloadData_ = true;
    if (!outline->dataSource())
        outline->setDataSource(this);
    reloadOutline();
    isInitialReloadData_ = false;
    outline->expandItem(QVariant(), true);

    // Drops an earlier observation, so a second call of this method does not leave two of them
    // registered.
    stopObserving();
    if (MapsController* controller = mapsController_.data()) {
        // The initial option runs the callback once on registration, so the row of the current
        // data source is selected without waiting for a change. This comes after the reload, since
        // the row can be found only once it is loaded.
        observationToken_ = controller->addObserver(this, QStringLiteral("currentDataSource"), Platform::KeyValueObservingOptionInitial,
                                                    [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                                        selectCurrentDataSource();
                                                    });
    }
}

QList<BaseMapsControllerDataSource*> MapsDiagramPane_EventSelectionView::dataSources() const
{
    return mapsController_ ? mapsController_->availableDataSources() : QList<BaseMapsControllerDataSource*>();
}

qint64 MapsDiagramPane_EventSelectionView::columnWidth() const
{
    AquaSelectionOutlineView* outline = outlineView_.data();
    if (!outline || outline->numberOfColumns() == 0) return 0;
    return qint64(outline->columnWidth(outline->numberOfColumns() - 1));
}

void MapsDiagramPane_EventSelectionView::reloadOutline()
{
    AquaSelectionOutlineView* outline = outlineView_.data();
    if (!outline || !outline->dataSource()) return;
    // The cells were made for the old rows and heights: the view does not drop
    // them when its rows are reloaded, so they would stay beside the new ones.
    for (int row = 0; row < outline->numberOfRows(); ++row) {
        const QModelIndex index = outline->indexOfRow(row);
        if (QWidget* cell = outline->indexWidget(index)) {
            outline->setIndexWidget(index, nullptr);
            // deleteLater waits for the event loop, so the cell is hidden now; otherwise it could
            // still show over the new rows.
            cell->hide();
            cell->deleteLater();
        }
    }
    // The old cells have to be off by now: after the reload, row numbers lead to the new indexes,
    // not to the ones those cells were set on.
    outline->reloadData();
    installCellViews();
}

void MapsDiagramPane_EventSelectionView::installCellViews()
{
    AquaSelectionOutlineView* outline = outlineView_.data();
    if (!outline) return;
    const qreal width = qreal(columnWidth());
    for (int row = 0; row < outline->numberOfRows(); ++row) {
        const QModelIndex index = outline->indexOfRow(row);
        // The outline takes ownership of the cell and fits it to its row, so the height of 100 is
        // only a start value.
        auto* cell = new MapsDiagramPane_EventSelectionViewCellView(
            MapsDiagramPane_EventSelectionViewFile::dataSourceOfItem(outline->itemAtRow(row)), QRectF(0, 0, width, 100));
        outline->setIndexWidget(index, cell);
    }
    // Fresh cells have not been told of the selection, so it is passed on to them here.
    updateCellBackgroundStyles();
}

MapsDiagramPane_EventSelectionViewCellView* MapsDiagramPane_EventSelectionView::cellViewAtRow(int row) const
{
    AquaSelectionOutlineView* outline = outlineView_.data();
    if (!outline || row < 0 || row >= outline->numberOfRows()) return nullptr;
    return qobject_cast<MapsDiagramPane_EventSelectionViewCellView*>(outline->indexWidget(outline->indexOfRow(row)));
}

void MapsDiagramPane_EventSelectionView::updateCellBackgroundStyles()
{
    AquaSelectionOutlineView* outline = outlineView_.data();
    if (!outline) return;
    // A negative row means no selection; it matches no cell, so all of them go back to style 0.
    const int selected = outline->selectedRow();
    for (int row = 0; row < outline->numberOfRows(); ++row)
        if (MapsDiagramPane_EventSelectionViewCellView* cell = cellViewAtRow(row)) cell->setBackgroundStyle(row == selected ? 1 : 0);
}

void MapsDiagramPane_EventSelectionView::selectCurrentDataSource()
{
    AquaSelectionOutlineView* outline = outlineView_.data();
    MapsController* controller = mapsController_.data();
    if (!outline || !controller) return;
    BaseMapsControllerDataSource* current = controller->currentDataSource();
    if (!current) return;
    // The item is wrapped as outlineViewChild wraps it, so that the outline can match the two. A
    // source that is not in the list gives a negative row and leaves the selection as it is.
    const int row = outline->rowForItem(QVariant::fromValue<QObject*>(current));
    if (row < 0) return;
    outline->selectRowIndexes({row}, false);
    outline->scrollRowToVisible(row);
    updateCellBackgroundStyles();
}

void MapsDiagramPane_EventSelectionView::viewFrameDidChange()
{
    AquaSelectionOutlineView* outline = outlineView_.data();
    if (!outline || !outline->dataSource()) return;
    // The order matters: the reload measures against the newly fitted column and may lose the
    // selection, which is noted before it. The row number is enough to restore it, since a new
    // width does not reorder the sources.
    outline->sizeLastColumnToFit();
    const int selected = outline->selectedRow();
    reloadOutline();
    if (selected >= 0 && selected < outline->numberOfRows() && outline->selectedRow() != selected) {
        outline->selectRowIndexes({selected}, false);
        updateCellBackgroundStyles();
    }
}

int MapsDiagramPane_EventSelectionView::outlineViewNumberOfChildrenOfItem(Platform::OutlineView*, const QVariant& item)
{
    // An invalid item stands for the root, whose children are the data sources; a data source has
    // none.
    return item.isValid() ? 0 : int(dataSources().size());
}

QVariant MapsDiagramPane_EventSelectionView::outlineViewChild(Platform::OutlineView*, int index, const QVariant& item)
{
    const QList<BaseMapsControllerDataSource*> sources = dataSources();
    // An index outside the list gives an invalid item, for example when the list has shrunk since
    // the count was asked for.
    if (item.isValid() || index < 0 || index >= sources.size()) return QVariant();
    return QVariant::fromValue<QObject*>(sources.at(index));
}

bool MapsDiagramPane_EventSelectionView::outlineViewIsItemExpandable(Platform::OutlineView*, const QVariant&) { return false; }

QVariant MapsDiagramPane_EventSelectionView::outlineViewObjectValue(Platform::OutlineView*, const Platform::TableColumn&,
                                                                    const QVariant&)
{
    // The cell view draws the row.
    return QVariant();
}

double MapsDiagramPane_EventSelectionView::outlineViewHeightOfRowByItem(Platform::OutlineView*, const QVariant& item)
{
    // installCellViews gives the cells this same column width, so the height measured here fits
    // the text as they wrap it.
    return double(MapsDiagramPane_EventSelectionViewCellView::requiredHeightForWidth(
        columnWidth(), MapsDiagramPane_EventSelectionViewFile::dataSourceOfItem(item)));
}

bool MapsDiagramPane_EventSelectionView::outlineViewShouldShowOutlineCellForItem(Platform::OutlineView*, const QVariant&)
{
    return false;
}

void MapsDiagramPane_EventSelectionView::outlineViewSelectionDidChange(Platform::OutlineView*)
{
    // Runs before the tests below, as the highlight has to follow the selection even when it is
    // not passed on, such as during the first reload.
    updateCellBackgroundStyles();
    AquaSelectionOutlineView* outline = outlineView_.data();
    MapsController* controller = mapsController_.data();
    if (!outline || !controller || isInitialReloadData_) return;
    const int row = outline->selectedRow();
    // An empty selection is no choice and leaves the controller's data source as it is.
    if (row < 0) return;
    BaseMapsControllerDataSource* chosen = MapsDiagramPane_EventSelectionViewFile::dataSourceOfItem(outline->itemAtRow(row));
    // Following the controller selects its row too; that is no new choice.
    if (chosen && chosen != controller->currentDataSource()) controller->setCurrentDataSource(chosen);
}
