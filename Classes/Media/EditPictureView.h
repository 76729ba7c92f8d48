#pragma once

#include "Classes/Media/PictureEditGeometry.h"
#include "Platform/UI/View.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <memory>

namespace Platform {
class Timer;
} // namespace Platform

// The working area of the picture editor: the picture with the adjustments
// applied, everything outside the crop rectangle dimmed, the crop rectangle
// as a marching dashed line with a round handle at each corner. The corners
// and the whole rectangle are dragged with the mouse; the rectangle stays
// inside the picture and at least 32 pixels on a side (or the picture's
// side, when the picture is smaller).
//
// Unflipped (y up). The crop rectangle is kept in picture pixels with the
// origin at the picture's lower left.
//
// The adjustments are applied only when drawing and in croppedImage(); what
// is drawn comes from a reduced copy of the picture (no larger than the
// view shows it), so moving a slider stays quick on a large picture.
class EditPictureView : public Platform::View {
    Q_OBJECT
public:
    explicit EditPictureView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~EditPictureView() override;

    // The picture to edit, at full resolution; a null image shows none and
    // stops the crop line's timer. Starts a new edit: no turn, the crop
    // rectangle the whole picture. The adjustments stay as they are.
    void setImage(const QImage& image);
    // The picture as turned so far (full resolution, no adjustments).
    QImage image() const { return image_; }

    Q_INVOKABLE void rotateLeft(QObject* sender = nullptr);
    Q_INVOKABLE void rotateRight(QObject* sender = nullptr);

    // Each stores the value (clamped to its filter's range) and redraws.
    float hueAngle() const { return hueAngle_; }
    void setHueAngle(float radians);
    // The gamma power: 1 leaves the picture as it is, less brightens.
    float brightness() const { return brightness_; }
    void setBrightness(float power);
    float sharpness() const { return sharpness_; }
    void setSharpness(float sharpness);
    float noiseReduction() const { return noiseReduction_; }
    void setNoiseReduction(float level);
    // All four at their starting values.
    bool hasNeutralAdjustments() const;

    // The crop rectangle in picture pixels (origin lower left). Setting keeps
    // it inside the picture and at the minimum size.
    QRectF rectToCrop() const { return rectToCrop_; }
    void setRectToCrop(const QRectF& rect);

    // The kept part of the picture with the adjustments applied at full
    // resolution: exactly the crop rectangle's size in pixels. Null without
    // a picture.
    QImage croppedImage() const;
    // Whether committing would change the picture: a net turn, a crop smaller
    // than the picture or an adjustment away from its start.
    bool pictureHasBeenAltered() const;
    // Turns and crop relative to the picture given to setImage; the crop in
    // the whole pixels croppedImage() keeps.
    PictureEdit pictureEdit() const;

    // --- Geometry (view points)
    // The picture fitted proportionally into the bounds inset by 20 points.
    QRectF rectForImage() const;
    // View points per picture pixel.
    double imageScaling() const;
    // The crop rectangle in view points.
    QRectF cropRectInView() const;
    // The 32-point square around a corner of the crop rectangle (0 lower
    // left, 1 lower right, 2 upper right, 3 upper left); empty for others.
    QRectF rectForSector(int corner) const;

    // --- State for the crop line and the mouse
    int clickedSector() const { return clickedSector_; }
    int selectionPhase() const { return selectionPhase_; }
    bool isAnimatingSelection() const;
    // The reduced, adjusted picture the view draws (made on demand): at most
    // as many pixels as the view shows of the picture, half as many on each
    // side while an adjustment is being moved (until 0.15 s after the last
    // change).
    QImage previewImage() const;
    // The adjustments applied to any picture (used for the preview and the
    // result alike).
    QImage filteredImage(const QImage& image) const;

    // --- View
    void drawRect(const QRectF& dirtyRect) override;
    bool isOpaque() const override { return true; }
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

private:
    void takeImage(const QImage& image);
    void turn(bool clockwise);
    void redraw();
    void adjustmentsChanged();
    void drawBackground() const;
    void drawImage();
    void drawSelection() const;
    QPointF pointForEvent(const Platform::Event& event) const;
    QSize previewPixelSize() const;

    std::shared_ptr<Platform::Timer> redrawTimer_;
    int selectionPhase_ = 0;
    int clickedSector_ = PictureEditGeometry::NoSector;
    QPointF clickDelta_;
    QImage image_;
    QRectF rectToCrop_;
    float hueAngle_ = 0.0f;
    float brightness_ = 1.0f;
    float sharpness_ = 0.0f;
    float noiseReduction_ = 0.0f;

    // What the edit started from, for the edit's geometry.
    QSize originalSize_;
    int quarterTurnsClockwise_ = 0;

    // A reduced copy of image_ made once per picture (the source of every
    // preview), and the adjusted copy at the size last drawn.
    QImage reducedImage_;
    mutable QImage preview_;
    mutable QSize previewRequestedSize_;
    mutable bool previewIsCurrent_ = false;
    // An adjustment moved within the last moments: the preview is coarser.
    bool adjustingPreview_ = false;
};
