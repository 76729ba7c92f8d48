#pragma once

#include "Platform/UI/ControlTypes.h"
#include "Platform/UI/View.h"

#include <QImage>
#include <QPointer>
#include <QString>

namespace Platform {

class MenuItem;
class Pasteboard;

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
// Editable (off by default): the view takes an image dropped on it (image
// data, or an image file from a file manager) or pasted ("paste:"), gives it
// to "copy:", and lets "cut:", "delete_:" and the Delete and Forward Delete
// keys clear it; every change the user makes shows at once and sends the
// action to the target (along the responder chain without one), the view as
// sender. Data that decodes to no image is refused: nothing changes and no
// action is sent. An editable view takes the focus by a click or Tab, so the
// Edit menu's commands and the keys reach it. Not editable, it takes no drops
// and only copies.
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
    void setEditable(bool editable);

    // --- Target and action ---------------------------------------------------
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    // Sends the action as a change by the user does; false when there is
    // none or nobody took it.
    bool sendAction();

    // --- Edit commands (answered along the responder chain) -------------------
    Q_INVOKABLE void copy(QObject* sender);
    Q_INVOKABLE void cut(QObject* sender);
    Q_INVOKABLE void paste(QObject* sender);
    Q_INVOKABLE void delete_(QObject* sender);
    // Copy needs an image; cut and delete an image in an editable view;
    // paste an editable view and an image on the general pasteboard.
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);

    // The first image pasteboard carries that decodes: image data of any
    // kind, else the first image file among its file names; null when none.
    static QImage imageFromPasteboard(const Pasteboard& pasteboard);

    // Where the image is drawn, in bounds space; empty without an image.
    QRectF imageRect() const;

    // The rectangle an image of imageSize takes in room (in a space that is
    // flipped or not, which decides where the visual top is) by scaling and
    // alignment. Empty for an empty image size. Buttons place their images
    // with it too.
    static QRectF rectForImageSize(const QSizeF& imageSize, const QRectF& room, ImageScaling scaling,
                                   ImageAlignment alignment, bool flipped);

    void drawRect(const QRectF& dirtyRect) override;
    void keyDown(const Event& event) override;
    void mouseDown(const Event& event) override;

    // Drops (an editable view registers for image data and file names).
    DragOperation draggingEntered(DraggingInfo& info) override;
    DragOperation draggingUpdated(DraggingInfo& info) override;
    bool performDragOperation(DraggingInfo& info) override;

private:
    QRectF imageRoom() const;
    // The user's change: shows image and sends the action.
    void takeImageFromUser(const QImage& image);

    QImage image_;
    ImageScaling scaling_ = ImageScaling::ProportionallyDown;
    ImageAlignment alignment_ = ImageAlignment::Center;
    ImageFrameStyle frameStyle_ = ImageFrameStyle::None;
    bool editable_ = false;
    QPointer<QObject> target_;
    QString action_;
    DragOperation dropOperation_ = DragOperationNone; // the answer for the drag over the view
};

} // namespace Platform
