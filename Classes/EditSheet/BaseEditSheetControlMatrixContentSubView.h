#pragma once

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Platform/UI/TextField.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

class LightBorderedPopUpButton;
class LightBorderedTextField;
class QWidget;

namespace Platform {
class Menu;
}

// The label of a form: a text field that shows its string and nothing else.
// Not editable, not selectable, no border, no background, never takes the
// focus; a string too long for the field loses its middle ("Johann … Maria").
// sizeToFit makes it as wide as its string plus 2 points on each side and as
// high as a line of its font plus 1.
class ControlMatrixLabelTextField : public Platform::TextField {
    Q_OBJECT
public:
    explicit ControlMatrixLabelTextField(const QString& label = QString(), QWidget* parent = nullptr);
    Q_INVOKABLE void sizeToFit();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A titled section whose content is a form: a grid of controls (labels, text
// fields, pop-up buttons, check boxes) in rows and columns, each usually
// bound to a key of the root object. Subclasses describe the grid through the
// data-source hooks below; the base creates, keeps, binds, lays out, chains
// and releases the controls.
//
// The grid. Rows and columns count from 0; cell (row, column) lies at index
// row × numberOfColumns + column of a flat array. It is replaced as a whole
// by rebuildControls (never resized in place); the cell accessors take only
// cells inside the current grid. A cell may be empty (no control).
//
// Building (rebuildControlsInitially): every control is unbound and removed,
// then the columns and the rows are asked (in this order), and for each row
// and in it each column the control is made (controlForRow), stored and
// offered to bindControl (also when it is null). finishedAddingControlsToControlMatrix
// follows. An initial build (while the section is made, inside
// buildContentViews, so before bindContentViews) stops there; a later one
// lays the form out and asks the page to resize. The controls join the
// section only at layout.
//
// Layout: R = rectForContent inset by controlBorderSpacing. The columns share
// Wc = R.width − controlColumnSpacing × (columns − 1) by
// percentageWidthOfColumn (taken as given, not normalised); a row is
// heightOfRow high and rows are controlRowSpacing apart. A control's frame is
// the whole-point rect around controlFrameOfControl of its cell (the cell
// itself by default). So the defaults give a two-column form columns of
// (W − 12) / 2, 12 apart, rows of 22, 4 apart.
//
// Key views: each layout links the controls that take the focus into a chain
// row by row, left to right (labels and empty cells are skipped), so that Tab
// walks the form as it reads; the first text field in column order
// (firstRespondsView) takes the focus when the page is shown.
//
// Ownership: the section owns its controls; a rebuild or the section's end
// unbinds and deletes them (deferred, so a control may rebuild its own form
// from its action). The section's destructor cannot reach a subclass's
// unbindControl (C++ calls no overrides from a base destructor): bindings
// made with Platform::bind end with their control anyway; a subclass whose
// unbindControl does more calls releaseAllControls in its own destructor.
//
// The inherited unbindContentViews does nothing: the cells stay bound while
// the page goes and until the section is destroyed with it. Main thread only.
class BaseEditSheetControlMatrixContentSubView : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    BaseEditSheetControlMatrixContentSubView();
    ~BaseEditSheetControlMatrixContentSubView() override;

    // --- Standard controls (new, parentless, zero frame) ---------------------
    // A label showing label (see ControlMatrixLabelTextField).
    static ControlMatrixLabelTextField* standardLabelTextFieldWithLabel(const QString& label);
    static LightBorderedTextField* standardTextField();
    // Fits label (sizeToFit when it answers it) and answers its frame at the
    // cell's left edge, centred vertically: {x, y + h/2 − lh/2, lw, lh}.
    static QRectF sizeToFitStandardTextFieldLabel(QWidget* label, const QRectF& bounds);
    // A pop-up (not pull-down) in the system font of 12 with menu (null: an
    // empty menu of its own).
    static LightBorderedPopUpButton* standardPopUpButtonWithMenu(Platform::Menu* menu);
    // Whether a control takes the focus (the key-view chain and the first
    // responder look for these): it accepts the focus by Tab.
    static bool controlAcceptsFirstResponder(const QWidget* control);

    // --- The grid ----------------------------------------------------------------
    qint64 numberOfRows() const { return numberOfRows_; }
    qint64 numberOfColumns() const { return numberOfColumns_; }
    // Whether a grid has been built (none before the first build and after
    // removeAllControls or releaseAllControls).
    bool hasControlMatrix() const { return hasControlMatrix_; }
    // For every control: unbindControl, removal from the section, deletion;
    // then the grid is forgotten.
    void removeAllControls();
    // The same without removing the controls from the section.
    void releaseAllControls();
    // releaseAllControls, then an empty grid of numberOfRows × numberOfColumns.
    void initializeControlMatrix();
    QWidget* getControlAtRow(qint64 row, qint64 column) const;
    // Deletes the cell's former control (unless it is control) and keeps control.
    void setControl(QWidget* control, qint64 row, qint64 column);
    // The largest positive optimalWidthOfControl of the column's controls; −1
    // when none gives a width of at least 1. Fits the controls as it asks.
    qint64 optimalWidthOfColumn(qint64 column);

    // --- Data source (subclasses override) ------------------------------------------
    virtual qint64 numberOfControlRows() const { return 0; }
    virtual qint64 numberOfControlColumns() const { return 0; }
    // A new control for the cell (the section takes it), or null for an empty cell.
    virtual QWidget* controlForRow(qint64 row, qint64 column);
    // Binds the cell's control (possibly null) to the root object.
    virtual void bindControl(QWidget* control, qint64 row, qint64 column);
    // Removes what bindControl made (called for non-null controls only).
    virtual void unbindControl(QWidget* control, qint64 row, qint64 column);
    virtual qint64 heightOfRow(qint64 row) const;
    // The column's share of width (the columns' width without spacing).
    virtual float percentageWidthOfColumn(qint64 column, qint64 width);
    virtual qint64 controlRowSpacing() const { return 4; }
    virtual qint64 controlColumnSpacing() const { return 12; }
    virtual qint64 controlBorderSpacing() const { return 0; }
    // Where the control goes inside its cell (the cell itself by default).
    virtual QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column);
    // A control that answers sizeToFit is fitted and its whole width
    // answered; −1 for others.
    virtual qint64 optimalWidthOfControl(QWidget* control, qint64 row, qint64 column);
    // After every cell of a build is filled and bound.
    virtual void finishedAddingControlsToControlMatrix() {}

    // --- Rebuilding ----------------------------------------------------------------
    // A rebuild after the form's shape changed (a row came or went).
    void rebuildControls() { rebuildControlsInitially(false); }
    void rebuildControlsInitially(bool initially);

    // --- Section hooks ---------------------------------------------------------------
    void buildContentViews() override;
    void layoutContentViews() override;
    // The titled height plus the rows' heights, a row spacing per row and
    // twice the border spacing; the width does not enter the form's part.
    qint64 requiredHeightForWidth(qint64 width) const override;
    // The first control in column order (columns left to right, in each the
    // rows top to bottom) that is a text field and takes the focus.
    QWidget* firstRespondsView() const override;
    // The same, columns right to left and rows bottom to top.
    QWidget* lastResponderView() const override;

private:
    // Unbinds and deletes every control; removing also takes them out of the section.
    void dropAllControls(bool remove);
    QWidget* firstTextFieldScanning(bool forwards) const;
    qint64 indexOf(qint64 row, qint64 column) const { return row * numberOfColumns_ + column; }

    QList<QPointer<QWidget>> controlPointers_;
    qint64 numberOfRows_ = 0;
    qint64 numberOfColumns_ = 0;
    bool hasControlMatrix_ = false;
};
