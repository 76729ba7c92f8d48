#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>

class QWidget;

namespace Platform {

// A cell: an object that draws one value into a frame of the view that
// shows it, without being a widget of its own. Outlines ask their data
// source for one per item and column (OutlineViewDataSource::
// outlineViewDataCellForTableColumn) and draw it at the cell's frame, so a
// list of many thousand rows costs nothing per row beyond the rows on screen.
//
// Drawing goes to the current GraphicsContext, in the coordinates of the view
// (an outline's are flipped: y grows downwards from the top of its first row).
// drawWithFrame draws the whole cell; by default it draws the interior, which
// by default draws the object value as one line of text (black, or white when
// highlighted) in font(). Subclasses override either.
class Cell {
public:
    Cell() = default;
    explicit Cell(const QVariant& objectValue) : objectValue_(objectValue) {}
    virtual ~Cell();
    Cell(const Cell&) = default;
    Cell& operator=(const Cell&) = default;

    // What the cell shows (the outline sets its column's value for the item).
    QVariant objectValue() const { return objectValue_; }
    void setObjectValue(const QVariant& value) { objectValue_ = value; }
    // The object value as text (empty for values that have none).
    QString stringValue() const;

    // Whether the cell draws as part of a selected row.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    // The font of the default text drawing (the system font of 13 points
    // unless set).
    QFont font() const;
    void setFont(const QFont& font) { font_ = font; }

    virtual void drawWithFrame(const QRectF& cellFrame, QWidget* controlView);
    virtual void drawInteriorWithFrame(const QRectF& cellFrame, QWidget* controlView);
    // The colour a highlighted cell wants behind it; invalid for none (the
    // view's selection shows).
    virtual QColor highlightColorWithFrame(const QRectF& cellFrame, QWidget* controlView) const;
    // Where the whole value would show when it does not fit its frame; the
    // empty rectangle (the default) when the cell wants no expansion tool tip.
    virtual QRectF expansionFrameWithFrame(const QRectF& cellFrame, QWidget* controlView) const;

private:
    QVariant objectValue_;
    QFont font_;
    bool fontSet_ = false;
    bool highlighted_ = false;
};

// A cell that shows an image, and its alternate image while its state is on:
// the disclosure triangle of an outline row is one (state on while the row
// is expanded). Without images it draws nothing, and the view that owns it
// draws its standard look instead.
class ButtonCell : public Cell {
public:
    ButtonCell() = default;

    QImage image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }
    QImage alternateImage() const { return alternateImage_; }
    void setAlternateImage(const QImage& image) { alternateImage_ = image; }
    // 0 off, 1 on (AppKit's control state values).
    int state() const { return state_; }
    void setState(int state) { state_ = state; }

    // The image drawn for the present state: the alternate one while on,
    // when there is one; otherwise the image (null for none).
    QImage imageForState() const;
    // Draws imageForState() centred in the frame, scaled down to fit.
    void drawInteriorWithFrame(const QRectF& cellFrame, QWidget* controlView) override;

private:
    QImage image_;
    QImage alternateImage_;
    int state_ = 0;
};

} // namespace Platform
