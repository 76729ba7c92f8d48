/*
 * Fills a Qt item view with real child widgets: a TableRowView for each row in or near sight,
 * holding the cell views a delegate answers. Model, header and scroll signals mark content stale
 * or ask for a layout, and such requests merge into one queued pass. The pass probes a still
 * unknown delegate, recycles row views that left the range, then makes, refills and places the
 * others. Recycled views with an identifier wait until makeViewWithIdentifier hands them out
 * again. Presses inside cells pass an event filter, which leaves them to the control or carries
 * them to the viewport.
 */
#include "Platform/UI/TableRowViews.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TableCells.h"
#include "Platform/UI/TextField.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace Platform {

namespace TableRowViewsDetail {

// Rows beyond the visible ones, above and below, that hold views too, so that
// a short scroll finds them made.
constexpr int MarginRows = 2;

// Hands style to a cell view: a TableCellView takes it; any other view that
// has an invokable setBackgroundStyle(int) is called with its number.
void applyBackgroundStyle(View* view, BackgroundStyle style)
{
    if (!view) return;
    if (auto* cell = qobject_cast<TableCellView*>(view)) {
        cell->setBackgroundStyle(style);
        return;
    }
    // indexOfMethod wants the normalized signature and gives -1 when there is no such method.
    // Asking first matters because invokeMethod prints a warning for a method it cannot find.
    const QMetaObject* meta = view->metaObject();
    if (meta->indexOfMethod("setBackgroundStyle(int)") >= 0)
        QMetaObject::invokeMethod(view, "setBackgroundStyle", Q_ARG(int, int(style)));
}

// Whether a press may go to widget (or the control it is part of) by default.
bool takesClicks(QWidget* widget)
{
    // Climbs from the pressed widget towards the row view, so a press on a child inside a button
    // counts as one on the button. A disabled widget met before any control ends the climb with
    // false, as does reaching the row view.
    for (QWidget* w = widget; w && !qobject_cast<TableRowView*>(w); w = w->parentWidget()) {
        if (!w->isEnabled()) return false;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<Button*>(w) || qobject_cast<PopUpButton*>(w))
            return true;
        // A read-only text widget, such as one used as a label, refuses the press, so the click
        // reaches the table. The three text tests end the climb either way.
        if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
        if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
    }
    return false;
}

// Anything but the right button is reported as a left press, the middle button included.
EventType mouseDownType(Qt::MouseButton button)
{
    return button == Qt::RightButton ? EventType::RightMouseDown : EventType::LeftMouseDown;
}

// One running count for the whole process, shared by all tables. Its value alone says nothing
// about one delegate, so readers compare two readings taken around their own questions.
quint64& defaultAnswerCount()
{
    static quint64 count = 0;
    return count;
}

} // namespace TableRowViewsDetail

namespace TableRowViewsDefaults {

// To be called once for each question a default answers. probeDelegate compares the growth of the
// count with the number of its questions, so a second call for one question could hide a real
// answer to another.
void noteDefaultAnswer()
{
    ++TableRowViewsDetail::defaultAnswerCount();
}

quint64 defaultAnswers()
{
    return TableRowViewsDetail::defaultAnswerCount();
}

} // namespace TableRowViewsDefaults

// ================================================================ TableCellView

TableCellView::TableCellView(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

TableCellView::~TableCellView() = default;

// Gives null when no field is set, since qobject_cast passes null through.
TextField* TableCellView::textField() const
{
    return qobject_cast<TextField*>(textField_.data());
}

// Brings the new field to the current style at once, because setBackgroundStyle returns early for
// an unchanged style and would not do it later. A null field just clears the reference; the former
// field keeps the palette it was last given.
void TableCellView::setTextField(TextField* field)
{
    textField_ = field;
    applyStyleToTextField();
}

ImageView* TableCellView::imageView() const
{
    return qobject_cast<ImageView*>(imageView_.data());
}

void TableCellView::setImageView(ImageView* imageView)
{
    imageView_ = imageView;
}

void TableCellView::setBackgroundStyle(BackgroundStyle style)
{
    if (style == backgroundStyle_) return;
    backgroundStyle_ = style;
    applyStyleToTextField();
    setNeedsDisplay(true);
}

void TableCellView::applyStyleToTextField()
{
    QWidget* field = textField_.data();
    if (!field) return;
    // On a dark selection the text is drawn in the selected text colour.
    QPalette palette = field->palette();
    // The colours come from the application's palette for this kind of widget, not from the
    // field's own, which may still hold the colour set here for the previous style. Going from
    // Dark back to Light depends on that.
    const QPalette standard = QApplication::palette(field);
    const QColor text = backgroundStyle_ == BackgroundStyle::Dark ? standard.color(QPalette::HighlightedText)
                                                                  : standard.color(QPalette::Text);
    // Both roles are set because widgets differ in the one they draw with: input fields use Text,
    // labels WindowText.
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    field->setPalette(palette);
}

// ================================================================ TableRowView

TableRowView::TableRowView(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

TableRowView::~TableRowView() = default;

// selected_ has to change before the style is applied, since the style is derived from it. The
// early return keeps repeated calls cheap: placeRowView makes this call for each row it places,
// changed or not.
void TableRowView::setSelected(bool selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    applyInteriorBackgroundStyle();
    setNeedsDisplay(true);
}

void TableRowView::setEmphasized(bool emphasized)
{
    if (emphasized == emphasized_) return;
    emphasized_ = emphasized;
    applyInteriorBackgroundStyle();
    setNeedsDisplay(true);
}

void TableRowView::setGroupRowStyle(bool groupRowStyle)
{
    if (groupRowStyle == groupRowStyle_) return;
    groupRowStyle_ = groupRowStyle;
    applyInteriorBackgroundStyle();
    setNeedsDisplay(true);
}

void TableRowView::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    setNeedsDisplay(true);
}

// Dark needs both flags. A selected row without emphasis is filled with light grey, where text in
// the selected text colour would be hard to read, so it keeps the Light style.
BackgroundStyle TableRowView::interiorBackgroundStyle() const
{
    return selected_ && emphasized_ ? BackgroundStyle::Dark : BackgroundStyle::Light;
}

// A slot can still point at a view that has since been moved to another parent, hence the
// superview check. The spanning view of a group row sits in slot 0, so it is found under column 0
// and not under -1.
View* TableRowView::viewAtColumn(int column) const
{
    if (column < 0 || column >= int(cells_.size())) return nullptr;
    View* view = cells_[size_t(column)].data();
    return view && view->superview() == this ? view : nullptr;
}

void TableRowView::applyInteriorBackgroundStyle()
{
    const BackgroundStyle style = interiorBackgroundStyle();
    for (const QPointer<View>& cell : cells_)
        if (cell && cell->superview() == this) TableRowViewsDetail::applyBackgroundStyle(cell, style);
}

QColor TableRowView::selectionColor(bool emphasized)
{
    // The Active group is named outright, so the emphasized colour does not change with the
    // activation of the window.
    return emphasized ? QApplication::palette().color(QPalette::Active, QPalette::Highlight)
                      : QColor::fromRgbF(0.86f, 0.86f, 0.86f);
}

// Each step paints over the one before: the selection would be covered if the background came
// after it, and the table's classic parts go on top of all. A recycled row view has no table and
// no valid index, so it skips those parts.
void TableRowView::drawRect(const QRectF& dirtyRect)
{
    drawBackgroundInRect(dirtyRect);
    if (selected_) drawSelectionInRect(dirtyRect);
    drawSeparatorInRect(dirtyRect);
    GraphicsContext* context = GraphicsContext::current();
    if (table_ && index_.isValid() && context && context->painter())
        table_->paintClassicParts(context->painter(), this, index_.row());
}

void TableRowView::drawBackgroundInRect(const QRectF& dirtyRect)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    // The group colour takes the place of the row's own colour. An invalid colour, which is what a
    // default QColor is, means no fill.
    const QColor color = groupRowStyle_ ? TableCells::groupRowColor() : backgroundColor_;
    if (color.isValid()) context->painter()->fillRect(dirtyRect & bounds(), color);
}

void TableRowView::drawSelectionInRect(const QRectF& dirtyRect)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    context->painter()->fillRect(dirtyRect & bounds(), selectionColor(emphasized_));
}

void TableRowView::drawSeparatorInRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    GraphicsContext* context = GraphicsContext::current();
    if (!table_ || !context || !context->painter()) return;
    const QColor grid = table_->horizontalGridColor();
    if (!grid.isValid()) return;
    // The line is the lowest unit of the row: with bounds from 0 to 20 it fills 19 to 20. An
    // invalid grid colour has already ended the method, so such a table shows no line.
    const QRectF b = bounds();
    context->painter()->fillRect(QRectF(b.left(), b.bottom() - 1, b.width(), 1), grid);
}

// ================================================================ TableRowViewsSupport

namespace TableRowViewsDetail {

// Watches the widgets inside cell views for presses the table asks about,
// and carries a refused press (and the moves and release after it) to the
// viewport.
class PressFilter : public QObject {
public:
    PressFilter(QAbstractItemView* view, QObject* parent) : QObject(parent), view_(view) {}

    // An event filter sees only what is sent to the objects it is installed on, so each descendant
    // needs it. Watching a widget twice does no harm, because Qt keeps a given filter on an object
    // once.
    void watch(QWidget* widget)
    {
        if (!widget) return;
        widget->installEventFilter(this);
        const QList<QWidget*> inner = widget->findChildren<QWidget*>();
        for (QWidget* child : inner) child->installEventFilter(this);
    }

    // Decides whether the widget keeps the press (true) or the table gets it (false). While it is
    // empty, presses pass untouched.
    std::function<bool(QWidget*, const Event&)> validate;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            // The child may still be inside its constructor here, so it is asked nothing beyond
            // isWidgetType. Children it gains later are reported by their own ChildAdded events,
            // now that it is watched.
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) watch(static_cast<QWidget*>(child));
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* widget = qobject_cast<QWidget*>(watched);
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!widget || !view_ || !validate) return false;
            // A double click is put to the table as a press with a click count of 2, any other
            // press with 1.
            const Event asked = Event::fromMouseEvent(mouseDownType(mouse->button()), *mouse, widget,
                                                      event->type() == QEvent::MouseButtonDblClick ? 2 : 1);
            // The question may run code that destroys the widget or the table. In that case the
            // event is swallowed, as there is nobody left to receive it.
            const QPointer<QWidget> alive(widget);
            if (validate(widget, asked)) return false;
            if (!alive || !view_) return true;
            // The press belongs to the table; a focus the click gave away
            // inside the row comes back to it.
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus != view_ && view_->viewport()->isAncestorOf(focus)) view_->setFocus(Qt::MouseFocusReason);
            // Qt keeps sending the moves and the release to the widget that was pressed, not to
            // the viewport, so that widget is remembered and the rest of the gesture is redirected
            // too. It is set before forwarding because the table's handling may run further
            // events.
            forwarding_ = widget;
            forward(widget, mouse);
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            // Moves and releases that do not follow a refused press belong to the widget and pass
            // through.
            if (!forwarding_ || watched != forwarding_.data()) return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            QWidget* widget = forwarding_.data();
            // Cleared before the release is sent, so that events arising while the table handles
            // it are no longer redirected.
            if (event->type() == QEvent::MouseButtonRelease) forwarding_ = nullptr;
            forward(widget, mouse);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Sends a copy of the event with its position in viewport coordinates: a press at (5, 3) in a
    // widget whose corner lies at (120, 40) arrives as (125, 43). Scene and global positions stay
    // as they are. sendEvent returns after delivery, so the copy can live on the stack.
    void forward(QWidget* from, QMouseEvent* mouse)
    {
        if (!view_) return;
        QWidget* viewport = view_->viewport();
        const QPointF position = from->mapTo(viewport, mouse->position());
        QMouseEvent copy(mouse->type(), position, mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                         mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        copy.setTimestamp(mouse->timestamp());
        QCoreApplication::sendEvent(viewport, &copy);
    }

    QPointer<QAbstractItemView> view_;
    QPointer<QWidget> forwarding_;
};

} // namespace TableRowViewsDetail

struct TableRowViewsSupport::State {
    // Unknown until probeDelegate has asked about the first row, and again after a change of
    // delegate. Classic means that defaults answered all its questions.
    enum class Kind { Unknown, Classic, ViewBased };

    QAbstractItemView* view = nullptr;
    Kind kind = Kind::Unknown;
    // The row views now bound to a row, in no particular order: new ones are appended. Look a row
    // up through index_, not by position. The pointers are guarded because a view may be destroyed
    // elsewhere.
    std::vector<QPointer<TableRowView>> live;
    QPointer<View> pool; // hidden: holds the views waiting for reuse
    QHash<QString, QList<QPointer<View>>> reusable;
    QList<QPointer<TableRowView>> spareRowViews; // the table's own, for reuse
    QList<QPointer<View>> handedOut;             // answered by makeViewWithIdentifier
    TableRowViewsDetail::PressFilter* filter = nullptr;
    QList<QMetaObject::Connection> modelConnections;
    // needsLayout says a pass is owed, posted that a queued call for it is under way, layingOut
    // that one is running. redisplay makes the next pass repaint the rows it keeps as well as new
    // ones.
    bool needsLayout = false;
    bool posted = false;
    bool layingOut = false;
    bool redisplay = false;
    // Depth of nested update blocks; above 0 no pass runs through layoutRowViewsIfNeeded.
    int updates = 0;
};

TableRowViewsSupport::TableRowViewsSupport(QAbstractItemView* view) : d_(std::make_unique<State>())
{
    d_->view = view;
    // Besides filtering presses, this object is the context of the connections and queued calls
    // made here. Their lambdas capture this, so they must end with the filter.
    d_->filter = new TableRowViewsDetail::PressFilter(view, view);
    d_->filter->validate = [this](QWidget* responder, const Event& event) {
        return validateProposedFirstResponder(responder, event);
    };
    // Scrolling moves the row views with the viewport's contents; rows that
    // come into sight need theirs.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, d_->filter,
                     [this] { setNeedsRowViewsLayout(); });
    QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, d_->filter,
                     [this] { setNeedsRowViewsLayout(); });
}

// Row views are children of the viewport and can outlive this object, so their way back to it is
// cut; drawing checks table_ for null. Deleting the filter also drops a layout call still in the
// queue.
TableRowViewsSupport::~TableRowViewsSupport()
{
    for (const QPointer<TableRowView>& rowView : d_->live)
        if (rowView) rowView->table_ = nullptr;
    for (const QMetaObject::Connection& connection : std::as_const(d_->modelConnections)) QObject::disconnect(connection);
    delete d_->filter;
}

bool TableRowViewsSupport::usesViewBasedRows() const
{
    return d_->kind == State::Kind::ViewBased;
}

// Stricter than usesViewBasedRows, which repeats the last probe's result: this also needs a
// delegate that may answer now. Both are false until a probe has run.
bool TableRowViewsSupport::drawsRowsWithRowViews() const
{
    return d_->kind == State::Kind::ViewBased && delegateMayAnswerViews();
}

void TableRowViewsSupport::rowViewsDelegateDidChange()
{
    // Forgets the former verdict, so the next pass probes the delegate again.
    d_->kind = State::Kind::Unknown;
    for (const QPointer<TableRowView>& rowView : d_->live)
        if (rowView) rowView->cellsStale_ = true;
    setNeedsRowViewsLayout();
}

// Rebuilds the connections to the model, the selection model and the header together. The old ones
// go first, as handlers would otherwise run twice or keep listening to a replaced model.
void TableRowViewsSupport::rowViewsModelDidChange()
{
    State& d = *d_;
    for (const QMetaObject::Connection& connection : std::as_const(d.modelConnections)) QObject::disconnect(connection);
    d.modelConnections.clear();
    QAbstractItemModel* model = d.view->model();
    if (model) {
        // Moved rows need no new cells: each row view holds a persistent index that follows its
        // row. After a reset those indexes are invalid, and the next pass recycles their row
        // views.
        const auto structure = [this] {
            d_->redisplay = true;
            setNeedsRowViewsLayout();
        };
        QObject* context = d.filter;
        d.modelConnections << QObject::connect(model, &QAbstractItemModel::rowsInserted, context, structure)
                           << QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, structure)
                           << QObject::connect(model, &QAbstractItemModel::rowsMoved, context, structure)
                           << QObject::connect(model, &QAbstractItemModel::modelReset, context, structure)
                           << QObject::connect(model, &QAbstractItemModel::layoutChanged, context, structure);
        // Cells are stored by column number, so a change of columns makes the slots of each row
        // stale.
        const auto columns = [this] { reloadCellViews({}, {}); };
        d.modelConnections << QObject::connect(model, &QAbstractItemModel::columnsInserted, context, columns)
                           << QObject::connect(model, &QAbstractItemModel::columnsRemoved, context, columns)
                           << QObject::connect(model, &QAbstractItemModel::columnsMoved, context, columns);
        d.modelConnections << QObject::connect(
            model, &QAbstractItemModel::dataChanged, context,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                if (d_->kind == State::Kind::Classic) return;
                // A new height only moves the rows; anything else is new content.
                if (roles.size() == 1 && roles.first() == Qt::SizeHintRole) {
                    d_->redisplay = true;
                    setNeedsRowViewsLayout();
                    return;
                }
                // A change over the full width leaves the list empty, which markStale reads as all
                // columns. With four columns, a change in 0 to 3 gives an empty list and one in 1
                // to 2 gives {1, 2}.
                QList<int> columns;
                if (topLeft.column() > 0 || bottomRight.column() < d_->view->model()->columnCount() - 1)
                    for (int c = topLeft.column(); c <= bottomRight.column(); ++c) columns << c;
                for (const QPointer<TableRowView>& rowView : d_->live) {
                    if (!rowView || !rowView->index_.isValid()) continue;
                    const int row = rowView->index_.row();
                    if (row >= topLeft.row() && row <= bottomRight.row()) markStale(rowView, columns);
                }
                setNeedsRowViewsLayout();
            });
    }
    if (QItemSelectionModel* selection = d.view->selectionModel()) {
        // Selection needs no layout. Each live row is checked against the current selection
        // instead of the reported difference, and setSelected ignores rows that did not change.
        d.modelConnections << QObject::connect(selection, &QItemSelectionModel::selectionChanged, d.filter, [this] {
            for (const QPointer<TableRowView>& rowView : d_->live)
                if (rowView && rowView->index_.isValid()) rowView->setSelected(isRowSelected(rowView->index_.row()));
        });
    }
    if (QHeaderView* header = columnsHeader()) {
        // The header reports hiding a section as a resize, say from 80 to 0, and showing it as one
        // from 0 to 80. A moved section changes places only, since cells are kept by logical
        // column.
        d.modelConnections << QObject::connect(header, &QHeaderView::sectionResized, d.filter,
                                               [this](int, int oldSize, int newSize) {
                                                   // A column shown or hidden gains or loses its views.
                                                   if (oldSize == 0 || newSize == 0) reloadCellViews({}, {});
                                                   else setNeedsRowViewsLayout();
                                               })
                           << QObject::connect(header, &QHeaderView::sectionMoved, d.filter,
                                               [this] { setNeedsRowViewsLayout(); });
    }
    d.redisplay = true;
    setNeedsRowViewsLayout();
}

// Notes that a pass is owed and queues one call for it, however many requests come before it runs.
// Live row views let a request through even with classic rows or no delegate, because the pass
// must then recycle them.
void TableRowViewsSupport::setNeedsRowViewsLayout()
{
    State& d = *d_;
    // Classic rows, or no delegate to ask: nothing to lay out.
    if (d.live.empty() && (d.kind == State::Kind::Classic || !delegateMayAnswerViews())) return;
    d.needsLayout = true;
    // Inside an update block nothing is queued; endRowViewsUpdates runs the owed pass.
    if (d.posted || d.updates > 0) return;
    d.posted = true;
    // Queued, so that the pass runs from the event loop and not in the middle of the model's or
    // header's signal.
    QMetaObject::invokeMethod(
        d.filter,
        [this] {
            // Reset before the layout, so that a request made during it can queue another call.
            d_->posted = false;
            if (d_->updates == 0) layoutRowViewsIfNeeded();
        },
        Qt::QueuedConnection);
}

void TableRowViewsSupport::setNeedsRowViewsDisplay()
{
    d_->redisplay = true;
    setNeedsRowViewsLayout();
}

// May be called directly to get the rows up to date now. The queued call then finds nothing owed
// and does nothing.
void TableRowViewsSupport::layoutRowViewsIfNeeded()
{
    // Inside an update block the rows wait for its end.
    if (d_->needsLayout && d_->updates == 0) layoutRowViews();
}

void TableRowViewsSupport::beginRowViewsUpdates()
{
    ++d_->updates;
}

// Blocks nest: after two begins, the first end lowers the count to 1 and the second runs the
// layout. An end without a begin is ignored, so the count cannot go below 0.
void TableRowViewsSupport::endRowViewsUpdates()
{
    if (d_->updates == 0) return;
    if (--d_->updates == 0) layoutRowViewsIfNeeded();
}

// An empty list of rows stands for all live rows, an empty list of columns for all columns. Cells
// are just marked here; the delegate is asked again in the next pass.
void TableRowViewsSupport::reloadCellViews(const QList<int>& rows, const QList<int>& columns)
{
    for (const QPointer<TableRowView>& rowView : d_->live) {
        if (!rowView || !rowView->index_.isValid()) continue;
        if (!rows.isEmpty() && !rows.contains(rowView->index_.row())) continue;
        markStale(rowView, columns);
    }
    setNeedsRowViewsLayout();
}

void TableRowViewsSupport::markStale(TableRowView* rowView, const QList<int>& columns)
{
    // An empty list of stale columns stands for all of them.
    if (columns.isEmpty()) {
        rowView->staleColumns_.clear();
    } else if (!rowView->cellsStale_) {
        // Columns add up over several calls: {1} and then {3} gives {1, 3}. A row already stale as
        // a whole has an empty list, which must stay empty, or the later call would narrow the
        // refill to its own columns.
        rowView->staleColumns_ = columns;
    } else if (!rowView->staleColumns_.isEmpty()) {
        rowView->staleColumns_ += columns;
    }
    rowView->cellsStale_ = true;
}

void TableRowViewsSupport::rowViewsFocusDidChange()
{
    const bool emphasized = isEmphasized();
    for (const QPointer<TableRowView>& rowView : d_->live)
        if (rowView) rowView->setEmphasized(emphasized);
}

// Asks the window for its focus widget, which it remembers while inactive, so emphasis does not
// depend on the window being active. Focus in a field inside a cell counts as not emphasized.
bool TableRowViewsSupport::isEmphasized() const
{
    QWidget* window = d_->view->window();
    QWidget* focus = window ? window->focusWidget() : nullptr;
    return focus && (focus == d_->view || focus == d_->view->viewport());
}

bool TableRowViewsSupport::isRowSelected(int row) const
{
    const QItemSelectionModel* selection = d_->view->selectionModel();
    QAbstractItemModel* model = d_->view->model();
    // The cell in column 0 stands for the whole row.
    return selection && model && selection->isSelected(model->index(row, 0));
}

// --- views

View* TableRowViewsSupport::makeViewWithIdentifier(const QString& identifier, QObject* owner)
{
    Q_UNUSED(owner);
    auto it = d_->reusable.find(identifier);
    if (it == d_->reusable.end()) return nullptr;
    // Takes the view added last and drops entries whose view has been destroyed in the meantime.
    while (!it->isEmpty()) {
        const QPointer<View> view = it->takeLast();
        if (!view) continue;
        // Remembered until it is placed, so that takeBackUnusedViews can recover a view the
        // delegate asked for but did not use.
        d_->handedOut.append(view);
        return view.data();
    }
    return nullptr;
}

void TableRowViewsSupport::recycleView(View* view)
{
    State& d = *d_;
    if (!view) return;
    // Children of a hidden parent are not shown, so waiting views need no hiding of their own.
    if (!d.pool) {
        d.pool = new View(QRectF(), d.view);
        d.pool->setHidden(true);
    }
    if (view->superview() != d.pool) d.pool->addSubview(view);
    // Deletion is deferred, since the view may be handling an event at this moment.
    if (view->identifier().isEmpty()) {
        // Nothing can ask for it again.
        view->deleteLater();
        return;
    }
    QList<QPointer<View>>& list = d.reusable[view->identifier()];
    // A view listed twice could be handed out for two cells.
    if (!list.contains(view)) list.append(view);
}

void TableRowViewsSupport::takeBackUnusedViews()
{
    // Views a delegate took from the pool and did not use go back to it.
    const QList<QPointer<View>> handedOut = std::exchange(d_->handedOut, {});
    // No superview, or still the pool, means the view was not used. One that the delegate put
    // inside another view has a different superview and is left alone.
    for (const QPointer<View>& view : handedOut)
        if (view && (!view->superview() || view->superview() == d_->pool.data())) recycleView(view);
}

// An empty list stands for all columns. The slots are emptied but cells_ keeps its size. A cell
// that has moved to another parent is forgotten, not recycled, because something else is using it.
void TableRowViewsSupport::recycleCells(TableRowView* rowView, const QList<int>& columns)
{
    for (int c = 0; c < int(rowView->cells_.size()); ++c) {
        if (!columns.isEmpty() && !columns.contains(c)) continue;
        View* cell = rowView->cells_[size_t(c)].data();
        rowView->cells_[size_t(c)] = nullptr;
        if (cell && cell->superview() == rowView) recycleView(cell);
    }
}

// Unbinds a row view from its row and chooses its next place: the spare list if the table made it,
// the reuse list if it has an identifier, deletion otherwise. It does not touch the live list, so
// callers take the row view out of there.
void TableRowViewsSupport::recycleRowView(TableRowView* rowView)
{
    if (!rowView) return;
    // Must come before cells_ is cleared, or the cell views could no longer be found for reuse.
    recycleCells(rowView, {});
    rowView->cells_.clear();
    rowView->table_ = nullptr;
    rowView->index_ = QPersistentModelIndex();
    rowView->cellsStale_ = false;
    rowView->staleColumns_.clear();
    rowView->hide();
    if (rowView->tableMade_) {
        d_->spareRowViews.append(rowView);
    } else if (!rowView->identifier().isEmpty()) {
        QList<QPointer<View>>& list = d_->reusable[rowView->identifier()];
        if (!list.contains(rowView)) list.append(rowView);
    } else {
        rowView->deleteLater();
    }
}

void TableRowViewsSupport::recycleAllRowViews()
{
    const std::vector<QPointer<TableRowView>> live = std::exchange(d_->live, {});
    for (const QPointer<TableRowView>& rowView : live) recycleRowView(rowView);
}

bool TableRowViewsSupport::columnIsHidden(int column) const
{
    const QHeaderView* header = columnsHeader();
    return header && header->isSectionHidden(column);
}

void TableRowViewsSupport::placeCell(TableRowView* rowView, View* cell, int column, int row)
{
    State& d = *d_;
    if (!cell) return;
    // The delegate may answer a view that still waits in a reuse list. It leaves the lists here,
    // so that no other cell can be given the same view.
    d.handedOut.removeAll(cell);
    for (auto it = d.reusable.begin(); it != d.reusable.end(); ++it) it->removeAll(cell);
    // A group row's view spans the row from the first column's place.
    if (column < 0) rowView->spanning_ = true;
    // Column -1, a group row, uses slot 0. The slot is filled before the view is added, and cells_
    // grows when it is too short.
    const size_t slot = size_t(std::max(0, column));
    if (slot >= rowView->cells_.size()) rowView->cells_.resize(slot + 1);
    rowView->cells_[slot] = cell;
    if (cell->superview() != rowView) rowView->addSubview(cell);
    d.filter->watch(cell);
    if (auto* tableCell = qobject_cast<TableCellView*>(cell)) {
        // The data source's value for the cell, when it answers one.
        const QVariant value = d.view->model()->index(row, std::max(0, column)).data(Qt::EditRole);
        if (value.isValid()) tableCell->setObjectValue(value);
    }
    // A reused view may still carry the style of its former row.
    TableRowViewsDetail::applyBackgroundStyle(cell, rowView->interiorBackgroundStyle());
}

void TableRowViewsSupport::fillCells(TableRowView* rowView, int row)
{
    QAbstractItemModel* model = d_->view->model();
    const int columns = model ? model->columnCount() : 0;
    const QList<int> stale = rowView->staleColumns_;
    // Single columns can be refilled only while the slots still match the columns. A spanning view
    // or a changed column count calls for a full refill.
    const bool all = stale.isEmpty() || rowView->spanning_ || int(rowView->cells_.size()) != columns;
    // The old cells are recycled before the delegate is asked, so it can get the same views back
    // by identifier instead of making new ones.
    recycleCells(rowView, all ? QList<int>() : stale);
    // Cleared before the delegate is asked, so that a reload it triggers marks the row again and
    // is not lost. The stale columns were copied above for the same reason.
    rowView->cellsStale_ = false;
    rowView->staleColumns_.clear();
    const bool group = rowIsGroupRow(row);
    rowView->setGroupRowStyle(group);
    if (all) {
        rowView->cells_.assign(size_t(columns), nullptr);
        rowView->spanning_ = false;
        if (group) {
            placeCell(rowView, delegateViewForCell(-1, row), -1, row);
        } else {
            for (int c = 0; c < columns; ++c)
                if (!columnIsHidden(c)) placeCell(rowView, delegateViewForCell(c, row), c, row);
        }
    } else {
        // The range check matters because a column may have been marked stale under another column
        // count.
        for (int c : stale)
            if (c >= 0 && c < columns && !columnIsHidden(c)) placeCell(rowView, delegateViewForCell(c, row), c, row);
    }
    takeBackUnusedViews();
}

// Binds a row view to a row and adds it to the live list. The delegate's answer is used if there
// is one, then a spare one, then a new one. cells_ is cleared without recycling, so the caller has
// to fill it afterwards.
TableRowView* TableRowViewsSupport::adoptRowView(TableRowView* answered, int row)
{
    State& d = *d_;
    TableRowView* rowView = answered;
    while (!rowView && !d.spareRowViews.isEmpty()) rowView = d.spareRowViews.takeLast().data();
    if (!rowView) rowView = new TableRowView();
    // Tells recycleRowView later whether the view goes back to the table's spares or to the
    // delegate's reuse list.
    rowView->tableMade_ = !answered;
    // An answered row view may come from the reuse lists, or may just have been returned there by
    // takeBackUnusedViews. It must leave the lists and the pool, or it could be handed out while
    // in use.
    for (auto it = d.reusable.begin(); it != d.reusable.end(); ++it) it->removeAll(rowView);
    if (rowView->superview()) rowView->removeFromSuperview();
    if (rowView->parentWidget() != d.view->viewport()) rowView->setParent(d.view->viewport());
    rowView->table_ = this;
    // The persistent index follows the row: after two rows are inserted above row 5, this view
    // reports row 7.
    rowView->index_ = QPersistentModelIndex(d.view->model()->index(row, 0));
    rowView->cells_.clear();
    rowView->staleColumns_.clear();
    rowView->cellsStale_ = false;
    rowView->spanning_ = false;
    rowView->setSelected(isRowSelected(row));
    rowView->setEmphasized(isEmphasized());
    d.live.push_back(rowView);
    return rowView;
}

bool TableRowViewsSupport::probeDelegate()
{
    State& d = *d_;
    if (d.kind != State::Kind::Unknown) return d.kind == State::Kind::ViewBased;
    QAbstractItemModel* model = d.view->model();
    // With no rows there is nothing to ask about, so the kind stays Unknown and a later pass tries
    // again.
    if (!model || model->rowCount() == 0 || !delegateMayAnswerViews()) return false;
    // The first row's calls, without laying anything out: when every one is
    // answered by a default, the delegate draws no views. Otherwise its
    // answers make the first row.
    const quint64 before = TableRowViewsDefaults::defaultAnswers();
    int asked = 1;
    TableRowView* answeredRow = delegateRowView(0);
    std::vector<std::pair<int, View*>> answeredCells;
    const bool group = rowIsGroupRow(0);
    if (group) {
        ++asked;
        answeredCells.emplace_back(-1, delegateViewForCell(-1, 0));
    } else {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (columnIsHidden(c)) continue;
            ++asked;
            answeredCells.emplace_back(c, delegateViewForCell(c, 0));
        }
    }
    // One question for the row and one for each visible cell: three visible columns make 4. If the
    // count grew by 4, defaults answered them all; growth of 3 means one real answer, and the
    // table is view based.
    if (TableRowViewsDefaults::defaultAnswers() - before >= quint64(asked)) {
        d.kind = State::Kind::Classic;
        return false;
    }
    d.kind = State::Kind::ViewBased;
    TableRowView* rowView = adoptRowView(answeredRow, 0);
    // One slot for each column, hidden ones included, so that fillCells finds the size it expects.
    rowView->cells_.assign(size_t(model->columnCount()), nullptr);
    rowView->setGroupRowStyle(group);
    for (const auto& [column, cell] : answeredCells) placeCell(rowView, cell, column, 0);
    takeBackUnusedViews();
    return true;
}

TableRowView* TableRowViewsSupport::makeRowView(int row)
{
    QAbstractItemModel* model = d_->view->model();
    if (!model || row < 0 || row >= model->rowCount() || !probeDelegate()) return nullptr;
    // The probe in the condition above may just have made row 0. Making it again would ask the
    // delegate twice and leave two live row views for one row.
    if (TableRowView* probed = liveRowView(row)) {
        // The first row, made by the probe.
        placeRowView(probed, row);
        return probed;
    }
    TableRowView* answered = delegateRowView(row);
    takeBackUnusedViews();
    TableRowView* rowView = adoptRowView(answered, row);
    fillCells(rowView, row);
    placeRowView(rowView, row);
    return rowView;
}

void TableRowViewsSupport::placeRowView(TableRowView* rowView, int row)
{
    const QRect rowRect = rowRectInViewport(row);
    if (rowView->geometry() != rowRect) rowView->setGeometry(rowRect);
    for (int c = 0; c < int(rowView->cells_.size()); ++c) {
        View* cell = rowView->cells_[size_t(c)].data();
        if (!cell || cell->superview() != rowView) continue;
        // Column rectangles come in viewport coordinates and are shifted to the row's: for a row
        // at (0, 40), a cell at (120, 40) lands at (120, 0). The cell takes the full row height
        // and a width of at least 0.
        const QRect cellRect = rowView->spanning_ ? QRect(QPoint(0, 0), rowRect.size())
                                                  : cellRectInViewport(c, row).translated(-rowRect.topLeft());
        const QRectF frame(QPointF(cellRect.x(), 0), QSizeF(std::max(0, cellRect.width()), rowRect.height()));
        if (cell->frame() != frame) cell->setFrame(frame);
    }
    rowView->setSelected(isRowSelected(row));
    rowView->setEmphasized(isEmphasized());
    // isHidden tells whether the widget itself is hidden, not whether it can be seen, so a row in
    // a window not yet shown does not get show() each time.
    if (rowView->QWidget::isHidden()) rowView->show();
}

void TableRowViewsSupport::layoutRowViews()
{
    State& d = *d_;
    d.needsLayout = false;
    // The delegate's answers can lead back here through rowViewAtRow. A nested pass must not run
    // while the live list is being rebuilt.
    if (d.layingOut) return;
    d.layingOut = true;
    QAbstractItemModel* model = d.view->model();
    if (!model || !delegateMayAnswerViews() || !probeDelegate()) {
        recycleAllRowViews();
        d.layingOut = false;
        return;
    }

    // The rows on screen, and a few beyond.
    const int rows = model->rowCount();
    const int height = d.view->viewport()->height();
    int first = 0;
    int last = -1;
    // With rows 20 high and a viewport of 100 at the top of 50 rows, rows 0 to 4 are in sight and
    // the margin makes it 0 to 6. When the rows end above the lower edge, the last row is taken.
    // Without rows or height the range stays empty and the live row views are recycled.
    if (rows > 0 && height > 0) {
        first = std::max(0, rowAtViewportY(0));
        last = rowAtViewportY(height - 1);
        if (last < 0) last = rows - 1;
        first = std::max(0, first - TableRowViewsDetail::MarginRows);
        last = std::min(rows - 1, last + TableRowViewsDetail::MarginRows);
    }

    // Row views of rows that remain in range stay; the others go back.
    QHash<int, TableRowView*> byRow;
    std::vector<QPointer<TableRowView>> kept;
    for (const QPointer<TableRowView>& rowView : std::exchange(d.live, {})) {
        if (!rowView) continue;
        // A removed row, or one of another model, gives -1, which is below any first row, so its
        // view is recycled.
        const int row = rowView->index_.isValid() && rowView->index_.model() == model ? rowView->index_.row() : -1;
        // Two row views can stand for one row, as when the probe adopts one for row 0 while an
        // older one is live. The first in the list stays.
        if (row < first || row > last || byRow.contains(row)) {
            recycleRowView(rowView);
            continue;
        }
        byRow.insert(row, rowView);
        kept.push_back(rowView);
    }
    // Put back before the loop below, because makeRowView searches this list and appends to it.
    d.live = std::move(kept);

    for (int row = first; row <= last; ++row) {
        TableRowView* rowView = byRow.value(row);
        if (!rowView) {
            if ((rowView = makeRowView(row))) rowView->setNeedsDisplay(true);
            continue;
        }
        // Refilled before placing, since new cells have no frame for this row yet.
        if (rowView->cellsStale_) fillCells(rowView, row);
        placeRowView(rowView, row);
        if (d.redisplay) rowView->setNeedsDisplay(true);
    }
    d.redisplay = false;
    d.layingOut = false;
    // Called with the guard already released, so the receiver may ask for row views or a further
    // layout.
    rowViewsDidLayOut();
}

TableRowView* TableRowViewsSupport::liveRowView(int row) const
{
    for (const QPointer<TableRowView>& rowView : d_->live)
        if (rowView && rowView->index_.isValid() && rowView->index_.row() == row) return rowView;
    return nullptr;
}

// Runs an owed pass first, so the answer matches the current rows. With makeIfNecessary a row
// outside the visible range gets a view too; it stays live until the next pass recycles it. A row
// number outside the model gives null.
TableRowView* TableRowViewsSupport::rowViewAtRow(int row, bool makeIfNecessary)
{
    layoutRowViewsIfNeeded();
    if (TableRowView* rowView = liveRowView(row)) return rowView;
    if (!makeIfNecessary || d_->kind == State::Kind::Classic || !delegateMayAnswerViews()) return nullptr;
    return makeRowView(row);
}

View* TableRowViewsSupport::viewAtColumn(int column, int row, bool makeIfNecessary)
{
    TableRowView* rowView = rowViewAtRow(row, makeIfNecessary);
    return rowView ? rowView->viewAtColumn(column) : nullptr;
}

// Climbs to the first row view that belongs to this table. Row views of another table nested in a
// cell are passed over, so the outer row is found. Gives -1 for views outside the rows.
int TableRowViewsSupport::rowForView(const QWidget* view) const
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        const auto* rowView = qobject_cast<const TableRowView*>(w);
        if (rowView && rowView->table_ == this) return rowView->index_.isValid() ? rowView->index_.row() : -1;
        if (w == d_->view) break;
    }
    return -1;
}

// Looks for the ancestor whose parent is the row view and finds its slot. A group row's spanning
// view gives 0; the row view itself, or a child of it that is no cell, gives -1.
int TableRowViewsSupport::columnForView(const QWidget* view) const
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        const auto* rowView = qobject_cast<const TableRowView*>(w->parentWidget());
        if (rowView && rowView->table_ == this) {
            for (int c = 0; c < int(rowView->cells_.size()); ++c)
                if (rowView->cells_[size_t(c)].data() == w) return c;
            return -1;
        }
        if (w == d_->view) break;
    }
    return -1;
}

void TableRowViewsSupport::enumerateAvailableRowViews(const std::function<void(TableRowView*, int)>& body)
{
    layoutRowViewsIfNeeded();
    // Works on a copy because body may cause a layout that changes the live list. The table_ check
    // then skips row views recycled during the walk.
    const std::vector<QPointer<TableRowView>> live = d_->live;
    for (const QPointer<TableRowView>& rowView : live)
        if (rowView && rowView->table_ == this && rowView->index_.isValid()) body(rowView, rowView->index_.row());
}

// The answer the press filter acts on: true leaves the press with the widget, false sends it to
// the table.
bool TableRowViewsSupport::validateProposedFirstResponder(QWidget* responder, const Event& event)
{
    Q_UNUSED(event);
    return TableRowViewsDetail::takesClicks(responder);
}

} // namespace Platform
