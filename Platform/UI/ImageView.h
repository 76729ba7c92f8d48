#pragma once

#include "Platform/UI/ControlTypes.h"
#include "Platform/UI/View.h"

#include <QImage>

namespace Platform {

// The frame an image view draws around its image (AppKit's numbers). Every
// style but None draws a thin grey frame and keeps the image 3 points inside it.
enum class ImageFrameStyle : int { None = 0, Photo = 1, GrayBezel = 2, Groove = 3, Button = 4 };

// A view showing one image, scaled and aligned in its bounds.
//
// The image's size in points is its size in pixels. Scaling and alignment
// follow ControlTypes.h; alignment is visual, so Top puts the image against
// the top edge on the screen in a flipped and an unflipped view alike (and an
// unflipped view's top is its max y). The image is drawn upright either way;
// what overflows the bounds (scaling None) is cut off.
//
// The editable flag is kept for callers; the view takes no drops or pastes.
class ImageView : public View {
    Q_OBJECT
public:
    explicit ImageView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    QImage image() const { return image_; }
    // Redraws; a null image leaves the view empty.
    void setImage(const QImage& image);

    ImageScaling imageScaling() const { return scaling_; }
    void setImageScaling(ImageScaling scaling);
    ImageAlignment imageAlignment() const { return alignment_; }
    void setImageAlignment(ImageAlignment alignment);
    ImageFrameStyle imageFrameStyle() const { return frameStyle_; }
    void setImageFrameStyle(ImageFrameStyle style);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }

    // Where the image is drawn, in bounds space; empty without an image.
    QRectF imageRect() const;

    // The rectangle an image of imageSize takes in room (in a space that is
    // flipped or not, which decides where the visual top is) by scaling and
    // alignment. Empty for an empty image size. Buttons place their images
    // with it too.
    static QRectF rectForImageSize(const QSizeF& imageSize, const QRectF& room, ImageScaling scaling,
                                   ImageAlignment alignment, bool flipped);

    void drawRect(const QRectF& dirtyRect) override;

private:
    QRectF imageRoom() const;

    QImage image_;
    ImageScaling scaling_ = ImageScaling::ProportionallyDown;
    ImageAlignment alignment_ = ImageAlignment::Center;
    ImageFrameStyle frameStyle_ = ImageFrameStyle::None;
    bool editable_ = false;
};

} // namespace Platform
