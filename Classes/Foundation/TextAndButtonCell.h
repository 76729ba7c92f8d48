#pragma once

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Events.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QVariant>

#include <optional>

namespace Platform { class View; }

// What a cell's hit test answers (AppKit's bits).
enum CellHitResult : quint64 {
    CellHitNone = 0,
    CellHitContentArea = 1 << 0,
    CellHitEditableTextArea = 1 << 1,
    CellHitTrackableArea = 1 << 2,
};

// A one-line text cell for table columns with a 16-point icon button at its
// right end. A click on the button strip sends the button action to the
// button target (the cell as sender) and is swallowed: the row is neither
// selected nor edited. The text never runs under the strip, with or without
// an icon.
//
// Use: draw it with drawWithFrame while a GraphicsContext is current (a
// View's drawRect), and give mouse-downs to hitTestForEvent; in a Qt item
// view install a TextAndButtonCellDelegate built on a prototype cell.
class TextAndButtonCell : public QObject {
    Q_OBJECT
public:
    explicit TextAndButtonCell(const QString& text = QString(), QObject* parent = nullptr);
    ~TextAndButtonCell() override;

    // --- The text cell ------------------------------------------------------
    QVariant objectValue() const { return objectValue_; }
    void setObjectValue(const QVariant& value) { objectValue_ = value; }
    QString stringValue() const { return objectValue_.toString(); }
    void setStringValue(const QString& text) { objectValue_ = text; }
    // The system font of the standard size unless set.
    QFont font() const;
    void setFont(const QFont& font) { font_ = font; }
    // Black (the control text colour) unless set.
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color) { textColor_ = color; }
    Platform::TextAlignment alignment() const { return alignment_; }
    void setAlignment(Platform::TextAlignment alignment) { alignment_ = alignment; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }

    // --- The button -----------------------------------------------------------
    // A null image draws no button (the strip stays empty).
    void setButtonIcon(const QImage& icon);
    QImage buttonIcon() const { return buttonIcon_; }
    // The 16-point strip at the right end of the cell frame.
    QRectF buttonRectForCellFrame(const QRectF& cellFrame) const;
    QObject* buttonTarget() const { return buttonTarget_.data(); }
    void setButtonTarget(QObject* target) { buttonTarget_ = target; }
    // A selector: "rowButtonClicked:" calls rowButtonClicked(TextAndButtonCell*)
    // (or (QObject*)) on the target.
    QString buttonAction() const { return buttonAction_; }
    void setButtonAction(const QString& action) { buttonAction_ = action; }

    // --- Drawing and events -------------------------------------------------
    // Draws on the current GraphicsContext, frame in its space; view may be
    // null (the context's flippedness rules either way).
    void drawWithFrame(const QRectF& cellFrame, Platform::View* view) const;
    // The standard text drawing: one line, tail-truncated, 2 points in from
    // the sides, centred vertically.
    void drawInteriorWithFrame(const QRectF& cellFrame, Platform::View* view) const;
    // CellHitResult bits. The event's window location is converted into view
    // (a null view: the point is taken as it stands).
    quint64 hitTestForEvent(const Platform::Event& event, const QRectF& cellFrame, Platform::View* view);
    // The same for a point already in the space of cellFrame.
    quint64 hitTestAtPoint(const QPointF& point, Platform::EventType type, const QRectF& cellFrame);

    // A new cell with the same text values, its own copy of the icon and the
    // same button target and action; the caller owns it.
    TextAndButtonCell* copy() const;

private:
    QVariant objectValue_;
    std::optional<QFont> font_;
    QColor textColor_ = Qt::black;
    Platform::TextAlignment alignment_ = Platform::TextAlignment::Natural;
    bool editable_ = false;
    QImage buttonIcon_;
    QPointer<QObject> buttonTarget_;
    QString buttonAction_;
};

// Shows a column of an item view through a TextAndButtonCell: every row is
// drawn by a copy of the prototype (as table views copy their cells) holding
// the row's display text, and a press on a row's button strip sends the
// button action with that copy as sender; clickedIndex() names the row while
// the action runs. Presses on the strip never select or edit the row.
class TextAndButtonCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Takes the prototype (parents it).
    explicit TextAndButtonCellDelegate(TextAndButtonCell* prototype, QObject* parent = nullptr);

    TextAndButtonCell* cell() const { return prototype_; }
    QModelIndex clickedIndex() const { return clickedIndex_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    TextAndButtonCell* cellForIndex(const QModelIndex& index) const;

    TextAndButtonCell* prototype_;
    QPersistentModelIndex clickedIndex_;
};
