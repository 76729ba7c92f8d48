#pragma once

#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/TableModels.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <memory>

namespace Platform {
class Menu;
class MenuItem;
class Timer;
} // namespace Platform

// The application's table: the selection painted in the window's tint
// (darker while it is the focused list of the key window), white rows
// alternating with a light tint also below the last row, and Return firing
// the double action.
//
// Coordinates follow the classic flipped table: y down from the top of the
// first row, in the list's content (not the scrolled viewport). Qt's own
// selection highlight and stripes are switched off (transparent Highlight and
// AlternateBase in the palette) so that cells draw plainly over this look.
class AquaSelectionTableView : public Platform::TableView {
    Q_OBJECT
public:
    // The view's set-up, then awakeFromNib(), so lists made in code and in
    // nibs look the same.
    explicit AquaSelectionTableView(QWidget* parent = nullptr);
    ~AquaSelectionTableView() override;

    // Once only: the paler selection while not focused.
    virtual void awakeFromNib();

    bool useAlternateColorIfNotFirstResponder() const { return useAlternateColorIfNotFirstResponder_; }
    void setUseAlternateColorIfNotFirstResponder(bool flag);

    // The double action (TableView's target and doubleAction) is also sent
    // by Return, to the target with a null argument.

    // The row height without grid lines and the grid style mask (2 solid
    // horizontal lines, 8 dashed horizontal lines); a horizontal grid adds 2
    // points to the pitch of the rows.
    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal height);
    unsigned gridStyleMask() const { return gridStyleMask_; }
    void setGridStyleMask(unsigned mask);
    bool usesAlternatingRowBackgroundColors() const { return alternatingRows_; }
    void setUsesAlternatingRowBackgroundColors(bool on);

    int numberOfRows() const;
    // A row's rectangle in content coordinates; null outside the rows.
    QRectF rectOfRow(int row) const;
    // The row at a content point, or -1.
    int rowAtPoint(const QPointF& point) const;
    // The visible content rectangle.
    QRectF visibleRect() const;
    // The list's frame: as wide and tall as its content, at least its viewport.
    QSizeF frameSize() const;

    // Handles a key as the list does: Return fires the double action when the
    // list has a double action and a target; anything else goes to Qt's table.
    virtual void keyDown(const Platform::Event& event, QKeyEvent* qtEvent = nullptr);

    QColor alternateBackgroundColor() const;
    // The background of clip (content coordinates) on the current context.
    virtual void drawBackgroundInClipRect(const QRectF& clip);
    // The selection of a selected row on the current context.
    virtual void drawRow(int row, const QRectF& clip);
    // Whether the selection takes the dark, focused look.
    bool isKeyView() const;

    // Renders the list's look (background and selection, no cells) into an
    // image of the viewport's size.
    QImage renderBackgroundForTesting();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Paints the list's look under the cells.
    void paintBackground(QPainter& painter, const QRect& viewportRect);
    bool sendDoubleAction();

private:
    void clearQtHighlight();
    void applyRowHeight();
    void observeWindowChanges();

    bool useAlternateColorIfNotFirstResponder_ = false;
    bool awakeFromNibAlreadyCalled_ = false;
    qreal rowHeight_ = 20;
    unsigned gridStyleMask_ = 0;
    bool alternatingRows_ = true;
    bool clearingPalette_ = false;
};

// A table that shows a centred help text while it is empty ("showHelpTextInEmptyList").
class AquaSelectionInfoTableView : public AquaSelectionTableView, public AquaSelectionListSupport::EmptyListInfo {
    Q_OBJECT
public:
    explicit AquaSelectionInfoTableView(QWidget* parent = nullptr);
    ~AquaSelectionInfoTableView() override;

    void awakeFromNib() override;

    // The view's reload, then startCheckTimer(). Model resets and removed
    // rows reload too, as they replace the list's data.
    void reloadData();
    void drawBackgroundInClipRect(const QRectF& clip) override;

protected:
    void reset() override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    bool listHasRows() const override;
    int recountRows() override;
};

// A table with a contextual menu for its selected objects and a keyboard
// delegate for Delete and typed characters.
//
// contextualMenuDelegate: `Q_INVOKABLE Platform::Menu* menuForSelectedObjects(QVariantList)`
// (the list shows the menu and leaves it to the delegate); keyboardDelegate:
// `Q_INVOKABLE bool aquaSelectionContextualTableViewPerformDeleteAction()` and
// `Q_INVOKABLE bool keyPressed(QString characters)`. Each is called only when
// the delegate has it. The outlets are connected by the nib (held weakly).
class AquaSelectionContextualTableView : public AquaSelectionInfoTableView {
    Q_OBJECT
public:
    explicit AquaSelectionContextualTableView(QWidget* parent = nullptr);

    QObject* contextualMenuDelegate() const { return contextualMenuDelegate_.data(); }
    Q_INVOKABLE void setContextualMenuDelegate(QObject* delegate) { contextualMenuDelegate_ = delegate; }
    QObject* keyboardDelegate() const { return keyboardDelegate_.data(); }
    Q_INVOKABLE void setKeyboardDelegate(QObject* delegate) { keyboardDelegate_ = delegate; }
    Platform::ArrayController* arrayControllerForContextualMenuSelection() const;
    Q_INVOKABLE void setArrayControllerForContextualMenuSelection(QObject* controller);

    // Selects the row under a right click (when fewer than two rows are
    // selected) and answers the delegate's menu for the selected objects;
    // null for none. The menu belongs to the delegate.
    Platform::Menu* menuForEvent(const Platform::Event& event);
    void keyDown(const Platform::Event& event, QKeyEvent* qtEvent = nullptr) override;
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);
    // The Delete command (action "delete_:").
    Q_INVOKABLE void delete_(QObject* sender);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<QObject> contextualMenuDelegate_;
    QPointer<QObject> keyboardDelegate_;
    QPointer<QObject> arrayControllerForContextualMenuSelection_;
};
