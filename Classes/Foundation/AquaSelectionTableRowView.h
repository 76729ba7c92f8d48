#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QAbstractItemView;

// The selection look shared by every list: the window's tint (blue without
// one), darker for the focused list of the key window, paler otherwise.
//
// As a widget it stands for one row of a view-based list: it paints the
// selection over its bounds while selected. Custom-drawn lists call the class
// operation drawSelectionInRect(rect, baseColor, keyView) directly.
class AquaSelectionTableRowView : public QWidget {
    Q_OBJECT
public:
    explicit AquaSelectionTableRowView(QWidget* parent = nullptr);

    // The fill colour of a selection: base (blue when invalid) blended 0.4
    // toward dark grey for a key view, else 0.6 toward calibrated white 0.85.
    static QColor selectionColor(const QColor& baseColor, bool keyView);
    // Fills rect of the current graphics context with that colour.
    static void drawSelectionInRect(const QRectF& rect, const QColor& baseColor, bool keyView);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isEmphasized() const { return emphasized_; }
    void setEmphasized(bool emphasized);

    // Paints the selection over rect with the window's tint and the row's emphasis.
    void drawSelectionInRect(const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
    bool emphasized_ = false;
};
