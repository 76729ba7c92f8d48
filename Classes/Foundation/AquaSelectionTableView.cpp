#include "Classes/Foundation/AquaSelectionTableView.h"

#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Classes/Foundation/AquaSelectionTableRowView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

using namespace Platform;
namespace Support = AquaSelectionListSupport;

// ---------------------------------------------------------------------------
// AquaSelectionTableView

AquaSelectionTableView::AquaSelectionTableView(QWidget* parent) : TableView(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    AquaSelectionListSupport::installPlainCellStyle(this);
    clearQtHighlight();
    applyRowHeight();
    observeWindowChanges();
    AquaSelectionTableView::awakeFromNib();
}

AquaSelectionTableView::~AquaSelectionTableView() = default;

void AquaSelectionTableView::awakeFromNib()
{
    if (awakeFromNibAlreadyCalled_) return;
    awakeFromNibAlreadyCalled_ = true;
    useAlternateColorIfNotFirstResponder_ = true;
}

void AquaSelectionTableView::setUseAlternateColorIfNotFirstResponder(bool flag)
{
    useAlternateColorIfNotFirstResponder_ = flag;
    viewport()->update();
}

void AquaSelectionTableView::setRowHeight(qreal height)
{
    rowHeight_ = height > 0 ? height : 1;
    applyRowHeight();
}

void AquaSelectionTableView::setGridStyleMask(unsigned mask)
{
    gridStyleMask_ = mask;
    setShowGrid(mask != 0);
    setGridStyle((mask & 8u) ? Qt::DashLine : Qt::SolidLine);
    applyRowHeight();
}

void AquaSelectionTableView::setUsesAlternatingRowBackgroundColors(bool on)
{
    alternatingRows_ = on;
    viewport()->update();
}

void AquaSelectionTableView::applyRowHeight()
{
    // Grid lines take their 2 points inside Qt's row pitch.
    const int pitch = qRound(rowHeight_ + ((gridStyleMask_ & (2u | 8u)) ? 2 : 0));
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(pitch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void AquaSelectionTableView::clearQtHighlight()
{
    if (clearingPalette_) return;
    clearingPalette_ = true;
    QPalette palette = this->palette();
    if (!property("systemAlternateRowColor").isValid())
        setProperty("systemAlternateRowColor", palette.color(QPalette::Active, QPalette::AlternateBase));
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::AlternateBase, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    setPalette(palette);
    clearingPalette_ = false;
}

void AquaSelectionTableView::observeWindowChanges()
{
    auto repaint = [this](const Notification&) { viewport()->update(); };
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, windowTintColorDidChangeNotificationName, QVariant(), repaint);
    center.addObserver(this, WindowDidBecomeKeyNotification, QVariant(), repaint);
    center.addObserver(this, WindowDidResignKeyNotification, QVariant(), repaint);
}

int AquaSelectionTableView::numberOfRows() const
{
    return model() ? model()->rowCount() : 0;
}

QRectF AquaSelectionTableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows()) return {};
    const QSizeF frame = frameSize();
    return QRectF(0, verticalHeader()->sectionPosition(row), frame.width(), verticalHeader()->sectionSize(row));
}

int AquaSelectionTableView::rowAtPoint(const QPointF& point) const
{
    if (point.y() < 0) return -1;
    const int row = verticalHeader()->logicalIndexAt(int(point.y()) - verticalHeader()->offset());
    return row >= 0 && row < numberOfRows() ? row : -1;
}

QRectF AquaSelectionTableView::visibleRect() const
{
    return QRectF(horizontalOffset(), verticalOffset(), viewport()->width(), viewport()->height());
}

QSizeF AquaSelectionTableView::frameSize() const
{
    const qreal width = std::max<qreal>(viewport()->width(), horizontalHeader()->length());
    const qreal height = std::max<qreal>(viewport()->height(), verticalHeader()->length());
    return QSizeF(width, height);
}

bool AquaSelectionTableView::sendDoubleAction()
{
    if (doubleAction_.isEmpty() || !target_) return false;
    if (!Menu::answersAction(target_, doubleAction_)) return false;
    return Menu::sendAction(doubleAction_, target_, nullptr);
}

void AquaSelectionTableView::keyDown(const Event& event, QKeyEvent* qtEvent)
{
    if (event.keyCode() == KeyCodeReturn && !doubleAction_.isEmpty() && target_) {
        sendDoubleAction();
        if (qtEvent) qtEvent->accept();
        return;
    }
    if (qtEvent) TableView::keyPressEvent(qtEvent);
}

void AquaSelectionTableView::keyPressEvent(QKeyEvent* event)
{
    keyDown(Event::fromKeyEvent(EventType::KeyDown, *event, this), event);
}

void AquaSelectionTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    TableView::mouseDoubleClickEvent(event);
    sendDoubleAction();
}

void AquaSelectionTableView::focusInEvent(QFocusEvent* event)
{
    TableView::focusInEvent(event);
    viewport()->update();
}

void AquaSelectionTableView::focusOutEvent(QFocusEvent* event)
{
    TableView::focusOutEvent(event);
    viewport()->update();
}

void AquaSelectionTableView::changeEvent(QEvent* event)
{
    TableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !clearingPalette_) clearQtHighlight();
}

QColor AquaSelectionTableView::alternateBackgroundColor() const
{
    return Support::alternateBackgroundColor(this);
}

void AquaSelectionTableView::drawBackgroundInClipRect(const QRectF& clip)
{
    const QColor alternate = alternateBackgroundColor();
    Support::RowGeometry rows;
    const QSizeF frame = frameSize();
    rows.boundsX = 0;
    rows.boundsWidth = frame.width();
    rows.numberOfRows = numberOfRows();
    rows.rowHeight = rowHeight_;
    rows.horizontalGrid = gridStyleMask_ & (2u | 8u);
    rows.rectOfRow = [this](int row) { return rectOfRow(row); };
    Support::drawStripedBackground(clip, alternate, alternatingRows_, rows);
}

bool AquaSelectionTableView::isKeyView() const
{
    if (Support::isFirstResponderOfKeyWindow(this)) return true;
    return !useAlternateColorIfNotFirstResponder_;
}

void AquaSelectionTableView::drawRow(int row, const QRectF&)
{
    if (!selectionModel() || !model() || !selectionModel()->isRowSelected(row, QModelIndex())) return;
    AquaSelectionTableRowView::drawSelectionInRect(rectOfRow(row), Support::windowTint(this), isKeyView());
}

void AquaSelectionTableView::paintBackground(QPainter& painter, const QRect& viewportRect)
{
    GraphicsContext context(&painter, true, viewport()->height());
    painter.translate(-horizontalOffset(), -verticalOffset());
    context.setBaseTransformToCurrent();
    const QRectF clip = QRectF(viewportRect).translated(horizontalOffset(), verticalOffset());
    drawBackgroundInClipRect(clip);
    const int first = std::max(0, rowAtPoint(QPointF(0, clip.top())));
    for (int row = first; row < numberOfRows(); ++row) {
        const QRectF rect = rectOfRow(row);
        if (rect.top() >= clip.bottom()) break;
        drawRow(row, clip);
    }
}

void AquaSelectionTableView::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(viewport());
        paintBackground(painter, event->rect());
    }
    TableView::paintEvent(event);
}

QImage AquaSelectionTableView::renderBackgroundForTesting()
{
    QImage image(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBackground(painter, QRect(QPoint(0, 0), viewport()->size()));
    return image;
}

// ---------------------------------------------------------------------------
// AquaSelectionInfoTableView

AquaSelectionInfoTableView::AquaSelectionInfoTableView(QWidget* parent) : AquaSelectionTableView(parent)
{
    AquaSelectionInfoTableView::awakeFromNib();
}

AquaSelectionInfoTableView::~AquaSelectionInfoTableView()
{
    stopCheckTimer();
}

void AquaSelectionInfoTableView::awakeFromNib()
{
    AquaSelectionTableView::awakeFromNib();
    if (awakeFromNibCalled_) return;
    awakeFromNibCalled_ = true;
    // Any table's column resize: the help text is centred in the frame.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { tableViewColumnDidResize(); });
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("NSTableViewColumnDidResizeNotification"),
                                                    QVariant(),
                                                    [this](const Notification&) { tableViewColumnDidResize(); });
    // The setting is read when drawing; follow it live.
    if (UserDefaults* defaults = UserDefaults::standardUserDefaults())
        defaults->addObserver(this, Support::ShowHelpTextInEmptyListKey, 0,
                              [this](KeyValueCoding*, const QString&, const KeyValueChange&) { viewport()->update(); });
    emptyListInformativeString_.clear();
    fontSize_ = 14;
    showEmptyListInformativeString_ = true;
}

bool AquaSelectionInfoTableView::hasPendingCheckTimer() const
{
    return checkTimer_ && checkTimer_->isValid();
}

void AquaSelectionInfoTableView::stopCheckTimer()
{
    if (checkTimer_) checkTimer_->invalidate();
    checkTimer_.reset();
}

void AquaSelectionInfoTableView::startCheckTimer()
{
    if (hasPendingCheckTimer()) return;
    checkTimer_ = RunLoop::main().scheduleTimer(this, 0.5, false, [this](Timer& timer) { checkTimer(timer); });
}

void AquaSelectionInfoTableView::checkTimer(Timer&)
{
    if (numberOfRows() == 0) viewport()->update();
    checkTimer_.reset();
}

bool AquaSelectionInfoTableView::shouldDrawEmptyInformationString() const
{
    if (hasPendingCheckTimer()) return false;
    if (!showEmptyListInformativeString_ || numberOfRows() > 0) return false;
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    if (!defaults || !defaults->boolForKey(Support::ShowHelpTextInEmptyListKey)) return false;
    return !emptyListInformativeString_.isEmpty();
}

void AquaSelectionInfoTableView::tableViewColumnDidResize()
{
    if (shouldDrawEmptyInformationString()) viewport()->update();
}

void AquaSelectionInfoTableView::setEmptyListInformativeString(const QString& string)
{
    emptyListInformativeString_ = string;
    startCheckTimer();
}

void AquaSelectionInfoTableView::setEmptyListInformativeStringFontSize(int points)
{
    fontSize_ = points;
    viewport()->update();
}

void AquaSelectionInfoTableView::setShowEmptyListInformativeString(bool show)
{
    showEmptyListInformativeString_ = show;
    viewport()->update();
}

void AquaSelectionInfoTableView::reloadData()
{
    viewport()->update();
    startCheckTimer();
}

void AquaSelectionInfoTableView::reset()
{
    AquaSelectionTableView::reset();
    reloadData();
}

void AquaSelectionInfoTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    AquaSelectionTableView::rowsAboutToBeRemoved(parent, start, end);
    reloadData();
}

void AquaSelectionInfoTableView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    AquaSelectionTableView::rowsInserted(parent, start, end);
    viewport()->update();
}

void AquaSelectionInfoTableView::drawBackgroundInClipRect(const QRectF& clip)
{
    AquaSelectionTableView::drawBackgroundInClipRect(clip);
    if (!shouldDrawEmptyInformationString()) return;
    Support::drawEmptyListText(emptyListInformativeString_, fontSize_, frameSize(), Support::Family::Table, this);
}

// ---------------------------------------------------------------------------
// AquaSelectionContextualTableView

AquaSelectionContextualTableView::AquaSelectionContextualTableView(QWidget* parent)
    : AquaSelectionInfoTableView(parent)
{
}

ArrayController* AquaSelectionContextualTableView::arrayControllerForContextualMenuSelection() const
{
    return dynamic_cast<ArrayController*>(arrayControllerForContextualMenuSelection_.data());
}

void AquaSelectionContextualTableView::setArrayControllerForContextualMenuSelection(QObject* controller)
{
    arrayControllerForContextualMenuSelection_ = controller;
}

Menu* AquaSelectionContextualTableView::menuForEvent(const Event& event)
{
    if (selectionModel() && selectionModel()->selectedRows().size() < 2) {
        // The event's location is in the window's base space (y up).
        const QWidget* top = window();
        const QPointF inWindow(event.locationInWindow().x(), top->height() - event.locationInWindow().y());
        const QPointF inViewport = viewport()->mapFrom(top, inWindow);
        const int row = rowAtPoint(inViewport + QPointF(horizontalOffset(), verticalOffset()));
        if (row >= 0) selectRow(row);
    }
    if (!Support::answersMenuForSelectedObjects(contextualMenuDelegate_)) return nullptr;
    ArrayController* controller = arrayControllerForContextualMenuSelection();
    const QVariantList selected = controller ? controller->selectedObjects() : QVariantList();
    return Support::menuForSelectedObjects(contextualMenuDelegate_, selected);
}

void AquaSelectionContextualTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const Event rightClick = Event::mouseEvent(EventType::RightMouseDown, Event::baseLocation(viewport(), event->pos()),
                                               Event::modifierFlagsFromQt(event->modifiers()),
                                               RunLoop::main().now(), window(), 1);
    Menu* menu = menuForEvent(rightClick);
    event->accept();
    if (menu) Support::popUpContextualMenu(menu, viewport(), event->pos());
}

void AquaSelectionContextualTableView::keyDown(const Event& event, QKeyEvent* qtEvent)
{
    if (event.keyCode() == KeyCodeDelete && Support::answersPerformDeleteAction(keyboardDelegate_)
        && Support::performDeleteAction(keyboardDelegate_)) {
        if (qtEvent) qtEvent->accept();
        return;
    }
    if (Support::answersKeyPressed(keyboardDelegate_) && Support::keyPressed(keyboardDelegate_, event.characters())) {
        if (qtEvent) qtEvent->accept();
        return;
    }
    AquaSelectionInfoTableView::keyDown(event, qtEvent);
}

bool AquaSelectionContextualTableView::validateMenuItem(MenuItem* item)
{
    if (item && (item->action() == QStringLiteral("delete_:") || item->action() == QStringLiteral("delete:")))
        return Support::answersPerformDeleteAction(keyboardDelegate_);
    return true;
}

void AquaSelectionContextualTableView::delete_(QObject*)
{
    if (Support::answersPerformDeleteAction(keyboardDelegate_)) Support::performDeleteAction(keyboardDelegate_);
}
