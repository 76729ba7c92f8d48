/*
 * Fills a titled section with a grid of controls and keeps them laid out. A rebuild asks the data
 * source hooks for the counts and for each cell's control, then stores the controls row by row in
 * one flat list of guarded pointers and binds them. Controls join the section as children during
 * layout, not during the rebuild. Layout, height and cell lookup work from the counts stored by
 * the last rebuild, so a change in the number of rows or columns takes effect only through another
 * one. The grid disposes of its controls by deferred deletion.
 */
#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"

#include "Classes/Foundation/LightBorderedControls.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/Menu.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>

#include <cmath>
#include <vector>

using namespace Platform;

namespace BaseEditSheetControlMatrixContentSubViewDetail {

// The meta-object lists slots and Q_INVOKABLE methods, inherited ones included. A plain C++
// sizeToFit is not found, and its control counts as having no natural size.
bool answersSizeToFit(const QObject* object)
{
    return object->metaObject()->indexOfMethod("sizeToFit()") >= 0;
}

QSizeF controlSize(const QWidget* control)
{
    // A View is measured by its own frame, any other widget by its Qt size in whole numbers.
    if (const auto* view = qobject_cast<const View*>(control)) return view->frame().size();
    return QSizeF(control->size());
}

// Joins control to section, unless it is there already; a plain Qt control
// that its owner hid stays hidden.
void addControl(View* section, QWidget* control)
{
    if (auto* view = qobject_cast<View*>(control)) {
        if (view->superview() != section) section->addSubview(view);
        return;
    }
    if (control->parentWidget() == section) return;
    // Read before setParent, which itself hides the widget. A widget that was never shown is
    // hidden too, so the explicit show/hide attribute is what tells an owner's hide from that
    // initial state.
    const bool hidden = control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->isHidden();
    control->setParent(section);
    if (!hidden) control->show();
}

// The section is flipped: a frame in its bounds is a Qt rect less the bounds origin.
void setControlFrame(const View* section, QWidget* control, const QRectF& frame)
{
    if (auto* view = qobject_cast<View*>(control)) {
        view->setFrame(frame);
        return;
    }
    const QRectF b = section->bounds();
    control->setGeometry(QRectF(frame.x() - b.x(), frame.y() - b.y(), frame.width(), frame.height()).toRect());
}

// Shares come as 32-bit floats, whose products carry noise of a few
// millionths (0.3 × 400 is 120.0000076): an edge that close to a whole point
// is that point, so that the whole-point frame does not grow by one.
qreal snapped(qreal value)
{
    const qreal whole = std::round(value);
    return std::abs(value - whole) < 0.001 ? whole : value;
}

QRectF snappedRect(const QRectF& rect)
{
    // Snaps the edges and derives the size from them: left 10 and right 130.0000076 give a width
    // of exactly 120.
    const qreal left = snapped(rect.left()), top = snapped(rect.top());
    return QRectF(left, top, snapped(rect.right()) - left, snapped(rect.bottom()) - top);
}

} // namespace BaseEditSheetControlMatrixContentSubViewDetail

// ---------------------------------------------------------------- ControlMatrixLabelTextField

ControlMatrixLabelTextField::ControlMatrixLabelTextField(const QString& label, QWidget* parent) : TextField(parent)
{
    setStringValue(label);
    setReadOnly(true);
    setFrame(false);
    // Without tab focus a label stays out of the key view loop and is passed over by the focus
    // search, although it is a line edit by class.
    setFocusPolicy(Qt::NoFocus);
    setFont(Fonts::systemFontOfSize(0));
    // Clicks on a label go to the section beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ControlMatrixLabelTextField::sizeToFit()
{
    const QFont font = QLineEdit::font();
    // The 4 extra points are the 2-point insets paintEvent takes on each side, so the two must
    // change together. An advance of 50.3 gives 51 + 4 = 55, which leaves 51 for the text and
    // nothing is elided.
    const qreal width = std::ceil(QFontMetricsF(font).horizontalAdvance(stringValue())) + 4;
    const qreal height = std::ceil(Fonts::lineHeight(font)) + 1;
    resize(int(width), int(height));
}

void ControlMatrixLabelTextField::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(QLineEdit::font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRectF textRect = QRectF(rect()).adjusted(2, 0, -2, 0);
    // In a cell narrower than the text the middle is cut out, so both the start and the end of the
    // label stay readable.
    const QString shown = QFontMetricsF(QLineEdit::font()).elidedText(stringValue(), Qt::ElideMiddle, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---------------------------------------------------------------- BaseEditSheetControlMatrixContentSubView

BaseEditSheetControlMatrixContentSubView::BaseEditSheetControlMatrixContentSubView() = default;

BaseEditSheetControlMatrixContentSubView::~BaseEditSheetControlMatrixContentSubView()
{
    // During destruction a virtual call no longer reaches subclass overrides, so the unbindControl
    // run from here is this class's empty one.
    releaseAllControls();
}

// ---- standard controls

ControlMatrixLabelTextField* BaseEditSheetControlMatrixContentSubView::standardLabelTextFieldWithLabel(const QString& label)
{
    return new ControlMatrixLabelTextField(label);
}

LightBorderedTextField* BaseEditSheetControlMatrixContentSubView::standardTextField()
{
    // The empty rect is a placeholder; layout sets the real frame.
    return new LightBorderedTextField(QRectF());
}

QRectF BaseEditSheetControlMatrixContentSubView::sizeToFitStandardTextFieldLabel(QWidget* label, const QRectF& bounds)
{
    using namespace BaseEditSheetControlMatrixContentSubViewDetail;
    if (!label) return QRectF(bounds.x(), bounds.y(), 0, 0);
    // The direct call resizes the label before its size is read below.
    if (answersSizeToFit(label)) QMetaObject::invokeMethod(label, "sizeToFit", Qt::DirectConnection);
    const QSizeF size = controlSize(label);
    // Keeps the label's natural size at the left edge, centred vertically: a label 17 high in a
    // cell 22 high starts 11 - 8.5 = 2.5 below the cell's top. Without a label the result is an
    // empty rect at the cell's origin.
    return QRectF(bounds.x(), bounds.y() + bounds.height() / 2 - size.height() / 2, size.width(), size.height());
}

LightBorderedPopUpButton* BaseEditSheetControlMatrixContentSubView::standardPopUpButtonWithMenu(Menu* menu)
{
    auto* button = new LightBorderedPopUpButton(QRectF(), false);
    button->setFont(Fonts::systemFontOfSize(12));
    button->setMenu(menu);
    return button;
}

bool BaseEditSheetControlMatrixContentSubView::controlAcceptsFirstResponder(const QWidget* control)
{
    // Tests the tab bit, so a control that takes focus by click alone does not count.
    return control && (control->focusPolicy() & Qt::TabFocus) != 0;
}

// ---- the grid

void BaseEditSheetControlMatrixContentSubView::dropAllControls(bool remove)
{
    // Makes a second call harmless: the flag is cleared before any hook runs, so a nested call
    // returns here too.
    if (!hasControlMatrix_) return;
    // Taken first: an unbind hook that asks for the grid finds it empty.
    const QList<QPointer<QWidget>> controls = std::exchange(controlPointers_, {});
    hasControlMatrix_ = false;
    const qint64 columns = numberOfColumns_;
    for (qsizetype index = 0; index < controls.size(); ++index) {
        QWidget* control = controls.at(index).data();
        // The cell was left empty, or its control has been deleted elsewhere in the meantime.
        if (!control) continue;
        // Turns the flat index back into a cell: with 3 columns, index 7 is row 2, column 1.
        // numberOfColumns_ must therefore still be the count the list was filled with.
        if (columns > 0) unbindControl(control, index / columns, index % columns);
        if (remove) {
            // Takes the control out of the section at once; otherwise it would stay visible beside
            // its replacement until the deferred deletion runs.
            if (auto* view = qobject_cast<View*>(control)) view->removeFromSuperview();
            else if (control->parentWidget() == this) control->setParent(nullptr);
        }
        // Deferred: the user may be typing in the control whose action rebuilds the form.
        control->deleteLater();
    }
}

void BaseEditSheetControlMatrixContentSubView::removeAllControls()
{
    dropAllControls(true);
}

void BaseEditSheetControlMatrixContentSubView::releaseAllControls()
{
    dropAllControls(false);
}

void BaseEditSheetControlMatrixContentSubView::initializeControlMatrix()
{
    releaseAllControls();
    // Negative counts from the hooks are treated as 0, which gives an empty but valid grid.
    const qint64 count = std::max<qint64>(0, numberOfRows_) * std::max<qint64>(0, numberOfColumns_);
    controlPointers_ = QList<QPointer<QWidget>>(count);
    hasControlMatrix_ = true;
}

QWidget* BaseEditSheetControlMatrixContentSubView::getControlAtRow(qint64 row, qint64 column) const
{
    const qint64 index = indexOf(row, column);
    // The column needs its own upper check: in a grid of 3 columns, row 0 column 3 would otherwise
    // land on index 3, the first cell of row 1.
    if (row < 0 || column < 0 || column >= numberOfColumns_ || index >= controlPointers_.size()) return nullptr;
    return controlPointers_.at(index).data();
}

void BaseEditSheetControlMatrixContentSubView::setControl(QWidget* control, qint64 row, qint64 column)
{
    const qint64 index = indexOf(row, column);
    // Outside the grid nothing is stored, and the control stays the caller's to delete.
    if (row < 0 || column < 0 || column >= numberOfColumns_ || index >= controlPointers_.size()) return;
    QWidget* old = controlPointers_.at(index).data();
    // Storing the same control again must not schedule its deletion.
    if (old == control) return;
    controlPointers_[index] = control;
    if (old) old->deleteLater();
}

qint64 BaseEditSheetControlMatrixContentSubView::optimalWidthOfColumn(qint64 column)
{
    // Stays -1 when no control in the column reports a width of at least 1; widths of -1, 40 and
    // 62 give 62.
    qint64 widest = -1;
    for (qint64 row = 0; row < numberOfRows_; ++row) {
        QWidget* control = getControlAtRow(row, column);
        if (!control) continue;
        const qint64 width = optimalWidthOfControl(control, row, column);
        if (width >= 1 && width > widest) widest = width;
    }
    return widest;
}

// ---- data source defaults

QWidget* BaseEditSheetControlMatrixContentSubView::controlForRow(qint64 /*row*/, qint64 /*column*/)
{
    return nullptr;
}

void BaseEditSheetControlMatrixContentSubView::bindControl(QWidget* /*control*/, qint64 /*row*/, qint64 /*column*/) {}

void BaseEditSheetControlMatrixContentSubView::unbindControl(QWidget* /*control*/, qint64 /*row*/, qint64 /*column*/) {}

qint64 BaseEditSheetControlMatrixContentSubView::heightOfRow(qint64 /*row*/) const
{
    return 22;
}

float BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(qint64 /*column*/, qint64 /*width*/)
{
    // Shares are used as given, without scaling them to a total of 1. Half each fills the width
    // with two columns; for another number of columns this needs an override.
    return 0.5f;
}

QRectF BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(QWidget* /*control*/, const QRectF& bounds,
                                                                      qint64 /*row*/, qint64 /*column*/)
{
    return bounds;
}

qint64 BaseEditSheetControlMatrixContentSubView::optimalWidthOfControl(QWidget* control, qint64 /*row*/, qint64 /*column*/)
{
    using namespace BaseEditSheetControlMatrixContentSubViewDetail;
    // -1 stands for no natural width, and optimalWidthOfColumn skips it.
    if (!control || !answersSizeToFit(control)) return -1;
    // Measuring really resizes the control. Layout asks for the column shares before it sets any
    // frame, so an override of percentageWidthOfColumn may measure this way.
    QMetaObject::invokeMethod(control, "sizeToFit", Qt::DirectConnection);
    return qint64(controlSize(control).width());
}

// ---- building

void BaseEditSheetControlMatrixContentSubView::rebuildControlsInitially(bool initially)
{
    // Must come before the new counts are read, because unbinding works out each control's row and
    // column from the old column count.
    removeAllControls();
    numberOfColumns_ = numberOfControlColumns();
    numberOfRows_ = numberOfControlRows();
    initializeControlMatrix();
    for (qint64 row = 0; row < numberOfRows_; ++row) {
        for (qint64 column = 0; column < numberOfColumns_; ++column) {
            QWidget* control = controlForRow(row, column);
            // Stored before binding, so that a bind hook can already look up this control and the
            // earlier ones by cell.
            setControl(control, row, column);
            // Runs for empty cells as well, so an override must accept a null control;
            // unbindControl, by contrast, is not called for them.
            bindControl(control, row, column);
        }
    }
    finishedAddingControlsToControlMatrix();
    // On the first build the section is still being initialised; the page lays it out when it sets
    // the frame.
    if (initially) return;
    layoutContentViews();
    requiredHeightDidChange();
}

void BaseEditSheetControlMatrixContentSubView::buildContentViews()
{
    BaseEditSheetTitledContentSubView::buildContentViews();
    rebuildControlsInitially(true);
}

// ---- layout

void BaseEditSheetControlMatrixContentSubView::layoutContentViews()
{
    using namespace BaseEditSheetControlMatrixContentSubViewDetail;
    BaseEditSheetTitledContentSubView::layoutContentViews();
    if (numberOfRows_ <= 0 || numberOfColumns_ <= 0 || !hasControlMatrix_) return;

    const qreal border = qreal(controlBorderSpacing());
    const QRectF r = rectForContent().adjusted(border, border, -border, -border);
    qint64 y = qint64(r.y());
    const float columnSpacing = float(controlColumnSpacing());
    // The gaps come off first, and the shares divide the rest: 410 points with two columns and a
    // spacing of 10 leave 400, so a share of 0.3 is 120 points.
    const float width = float(r.width()) - columnSpacing * float(numberOfColumns_ - 1);
    std::vector<float> shares(static_cast<size_t>(numberOfColumns_));
    // Asked once per column, before the rows, so every row uses the same column edges.
    for (qint64 column = 0; column < numberOfColumns_; ++column)
        shares[size_t(column)] = percentageWidthOfColumn(column, qint64(width));

    QWidget* previous = nullptr;
    for (qint64 row = 0; row < numberOfRows_; ++row) {
        float x = float(r.x());
        const qint64 height = heightOfRow(row);
        for (qint64 column = 0; column < numberOfColumns_; ++column) {
            const float columnWidth = shares[size_t(column)] * width;
            if (QWidget* control = getControlAtRow(row, column)) {
                const QRectF cell = snappedRect(QRectF(qreal(x), qreal(y), qreal(columnWidth), qreal(height)));
                // Snapped a second time because the hook may return edges of its own that carry
                // the same float noise.
                const QRectF frame =
                    Drawing::integralRect(snappedRect(controlFrameOfControl(control, cell, row, column)));
                addControl(this, control);
                setControlFrame(this, control, frame);
                if (controlAcceptsFirstResponder(control)) {
                    // Links the focusable controls row by row, left to right, across row ends. The
                    // last one is not linked back to the first here.
                    if (previous) Platform::setNextKeyView(previous, control);
                    previous = control;
                }
            }
            // Advances for an empty cell too, so the controls after it keep their columns.
            x = x + columnWidth + columnSpacing;
        }
        y = y + height + controlRowSpacing();
    }
}

qint64 BaseEditSheetControlMatrixContentSubView::requiredHeightForWidth(qint64 width) const
{
    qint64 height = BaseEditSheetTitledContentSubView::requiredHeightForWidth(width);
    for (qint64 row = 0; row < numberOfRows_; ++row) height += heightOfRow(row);
    // Spacing is counted after the last row as well, as layout advances: 3 rows of 22 with spacing
    // 4 and border 5 add 66 + 12 + 10 = 88 to the base's height.
    return height + controlRowSpacing() * numberOfRows_ + 2 * controlBorderSpacing();
}

// ---- focus

QWidget* BaseEditSheetControlMatrixContentSubView::firstTextFieldScanning(bool forwards) const
{
    // Goes column by column, unlike the tab order. With text fields at row 0 column 1 and row 1
    // column 0, the forward search answers the latter, while the key view chain starts with the
    // former.
    for (qint64 c = 0; c < numberOfColumns_; ++c) {
        const qint64 column = forwards ? c : numberOfColumns_ - 1 - c;
        for (qint64 r = 0; r < numberOfRows_; ++r) {
            const qint64 row = forwards ? r : numberOfRows_ - 1 - r;
            QWidget* control = getControlAtRow(row, column);
            if (qobject_cast<QLineEdit*>(control) && controlAcceptsFirstResponder(control)) return control;
        }
    }
    return nullptr;
}

QWidget* BaseEditSheetControlMatrixContentSubView::firstRespondsView() const
{
    return firstTextFieldScanning(true);
}

QWidget* BaseEditSheetControlMatrixContentSubView::lastResponderView() const
{
    // The backward search starts at the bottom of the last column; with a single text field it
    // gives the same one as firstRespondsView.
    return firstTextFieldScanning(false);
}

#include "moc_BaseEditSheetControlMatrixContentSubView.cpp"
