#pragma once

#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/TableModels.h"

#include <QColor>
#include <QModelIndexList>
#include <QPointer>
#include <QString>

#include <memory>

namespace Platform {
class Menu;
class MenuItem;
class Timer;
} // namespace Platform

// The outline counterpart of AquaSelectionTableView: the same selection look,
// stripes and Return handling over Platform::OutlineView. Rows are the
// visible (expanded) rows from the top, in content coordinates (y down).
class AquaSelectionOutlineView : public Platform::OutlineView {
    Q_OBJECT
public:
    explicit AquaSelectionOutlineView(QWidget* parent = nullptr);
    ~AquaSelectionOutlineView() override;

    virtual void awakeFromNib();

    bool useAlternateColorIfNotFirstResponder() const { return useAlternateColorIfNotFirstResponder_; }
    void setUseAlternateColorIfNotFirstResponder(bool flag);

    // The double action (OutlineView's target and doubleAction) is also sent
    // by Return, to the target with a null argument.
    // The outline's own delegate: it may answer
    // `Q_INVOKABLE bool outlineViewShouldSelectItem(QTreeView*, QVariant item)`.
    QObject* delegate() const { return delegate_.data(); }
    Q_INVOKABLE void setDelegate(QObject* delegate) { delegate_ = delegate; }

    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal height);
    bool usesAlternatingRowBackgroundColors() const { return alternatingRows_; }
    void setUsesAlternatingRowBackgroundColors(bool on);

    // The visible rows from the top (the outline's own).
    using OutlineView::indexOfRow;
    using OutlineView::numberOfRows;
    using OutlineView::rowForIndex;
    // The object of a row (invalid when the row has none).
    QVariant itemAtRow(int row) const;
    QRectF rectOfRow(int row) const;
    int rowAtPoint(const QPointF& point) const;
    QSizeF frameSize() const;
    // The wider of the viewport and the columns.
    qreal contentWidth() const;

    virtual void keyDown(const Platform::Event& event, QKeyEvent* qtEvent = nullptr);

    QColor alternateBackgroundColor() const;
    virtual void drawBackgroundInClipRect(const QRectF& clip);
    virtual void drawRow(int row, const QRectF& clip);
    bool isKeyView() const;

    QImage renderBackgroundForTesting();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintBackground(QPainter& painter, const QRect& viewportRect);
    bool sendDoubleAction();

private:
    void clearQtHighlight();
    void observeChanges();
    int uniformRowHeight() const;

    bool useAlternateColorIfNotFirstResponder_ = false;
    bool awakeFromNibAlreadyCalled_ = false;
    QPointer<QObject> delegate_;
    qreal rowHeight_ = 20;
    bool alternatingRows_ = true;
    bool clearingPalette_ = false;
};

// An outline that shows a centred help text while it is empty.
class AquaSelectionInfoOutlineView : public AquaSelectionOutlineView, public AquaSelectionListSupport::EmptyListInfo {
    Q_OBJECT
public:
    explicit AquaSelectionInfoOutlineView(QWidget* parent = nullptr);
    ~AquaSelectionInfoOutlineView() override;

    void awakeFromNib() override;

    void reloadData();
    void drawBackgroundInClipRect(const QRectF& clip) override;

protected:
    void reset() override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    bool listHasRows() const override;
    int recountRows() override;
};

// An outline with a contextual menu for the items of its selected rows and a
// keyboard delegate (the same selectors as AquaSelectionContextualTableView).
class AquaSelectionContextualOutlineView : public AquaSelectionInfoOutlineView {
    Q_OBJECT
public:
    explicit AquaSelectionContextualOutlineView(QWidget* parent = nullptr);

    QObject* contextualMenuDelegate() const { return contextualMenuDelegate_.data(); }
    Q_INVOKABLE void setContextualMenuDelegate(QObject* delegate) { contextualMenuDelegate_ = delegate; }
    QObject* keyboardDelegate() const { return keyboardDelegate_.data(); }
    Q_INVOKABLE void setKeyboardDelegate(QObject* delegate) { keyboardDelegate_ = delegate; }

    Platform::Menu* menuForEvent(const Platform::Event& event);
    void keyDown(const Platform::Event& event, QKeyEvent* qtEvent = nullptr) override;
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);
    Q_INVOKABLE void delete_(QObject* sender);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<QObject> contextualMenuDelegate_;
    QPointer<QObject> keyboardDelegate_;
};
