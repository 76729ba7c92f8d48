#pragma once

#include "Platform/UI/View.h"

// A split view (its subviews side by side when vertical, stacked top to
// bottom otherwise, with a divider between neighbours that the pointer drags)
// whose 6-point divider is bevelled: a white-to-grey gradient between two
// dark lines, with eight grip dots in the middle.
class BeveledSplitView : public Platform::View {
    Q_OBJECT

public:
    explicit BeveledSplitView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    bool isFlipped() const override { return true; }
    // Vertical: the dividers are vertical and the subviews stand side by side.
    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical);

    virtual qreal dividerThickness() const { return 6.0; }
    virtual void drawDividerInRect(const QRectF& rect);

    // The divider after subview index (0-based), in the view's bounds.
    QRectF dividerRect(qsizetype index) const;
    // Shares the space among the subviews in the ratio of their present sizes.
    void adjustSubviews();
    // Moves divider index to position (its leading edge), within its neighbours.
    void setPositionOfDivider(qreal position, qsizetype index);

    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

protected:
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    qreal along(const QRectF& rect) const { return vertical_ ? rect.width() : rect.height(); }
    qreal start(const QRectF& rect) const { return vertical_ ? rect.x() : rect.y(); }

    bool vertical_ = true;
    qsizetype dragged_ = -1;
    qreal grabOffset_ = 0;
};
