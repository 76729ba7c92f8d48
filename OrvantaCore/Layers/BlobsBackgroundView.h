#pragma once

#include "OrvantaCore/Layers/BaseCALayerNSView.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>

// An animated background: a linear gradient between two anchor points under
// a number of soft, translucent round blobs of one tint that drift slowly to
// new places and sizes. Each blob's drift is a chain of explicit animations,
// the end of one leg starting the next from the run loop. Nothing runs while
// the view is hidden or has no superview and no window of its own, or after
// removeAllBlobsAndStopAnimation.
class BlobsBackgroundView : public BaseCALayerNSView {
    Q_OBJECT

public:
    // How long a leg of a blob's drift lasts, in seconds.
    static constexpr double kMinimumLegDuration = 6;
    static constexpr double kMaximumLegDuration = 14;

    BlobsBackgroundView(const QColor& blobTintColor, const QRectF& frame, QWidget* parent = nullptr);
    ~BlobsBackgroundView() override;

    QColor blobTintColor() const { return tint_; }
    // At most this many blobs (20 by default); a generation makes between
    // half of it and all of it, at least one.
    qint64 maximumBlobsCount() const { return maximumBlobsCount_; }
    void setMaximumBlobsCount(qint64 count);
    // A blob's diameter is at most the view's width times this (0.3 by default).
    double maxWidthBlobSizeFactor() const { return maxWidthBlobSizeFactor_; }
    void setMaxWidthBlobSizeFactor(double factor);
    // Scales every blob's opacity (0.5 by default).
    double opacityFactor() const { return opacityFactor_; }
    void setOpacityFactor(double factor);
    // Unit points of the bounds (y up) the gradient runs between; (0, 0) and
    // (0, 1) by default, the first colour at the bottom.
    QPointF backgroundGradientAnchorPoint1() const { return anchor1_; }
    void setBackgroundGradientAnchorPoint1(const QPointF& point);
    QPointF backgroundGradientAnchorPoint2() const { return anchor2_; }
    void setBackgroundGradientAnchorPoint2(const QPointF& point);
    // Evenly spaced from anchor 1 to anchor 2; none: no background.
    QList<QColor> backgroundColors() const { return backgroundColors_; }
    void setBackgroundColors(const QList<QColor>& colors);

    // Makes blobs when there are none and (re)starts every blob's drift.
    void restartAnimations();
    // Makes blobs and starts them drifting when there are none.
    void forceGenerateBlobsIfNoBlobsPresent();
    // Removes every blob and stops everything until restarted.
    void removeAllBlobsAndStopAnimation();

    // The blob layers (for tests and subclasses).
    QList<Platform::Layer*> blobLayers() const;
    // Whether the blobs drift (legs running or about to start).
    bool isAnimating() const { return running_; }
    // Makes the generated sizes, places and durations repeatable.
    void setRandomSeed(quint32 seed) { random_.seed(seed); }

    // The delegate of the legs: a finished leg queues the next one.
    Q_INVOKABLE void animationDidStop(Platform::Animation* animation, bool finished);

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;

private:
    bool mayAnimate() const;
    void generateBlobs();
    void startAllLegs();
    void stopAllLegs();
    void startLeg(Platform::Layer* blob);
    void scheduleNextLeg(Platform::Layer* blob, double delay);
    void updateRunning();
    double randomBetween(double low, double high);
    QRectF randomBlobFrame();

    QColor tint_;
    qint64 maximumBlobsCount_ = 20;
    double maxWidthBlobSizeFactor_ = 0.3;
    double opacityFactor_ = 0.5;
    QPointF anchor1_{0, 0};
    QPointF anchor2_{0, 1};
    QList<QColor> backgroundColors_;

    Platform::Ref<Platform::Layer> gradientLayer_;
    Platform::Ref<Platform::Layer> blobsLayer_;
    QList<Platform::Ref<Platform::Layer>> blobs_;
    // The running leg of each blob; while one is being added (it may finish
    // at once) addingLegTo_ names its blob.
    QHash<Platform::Animation*, Platform::Layer*> legs_;
    Platform::Layer* addingLegTo_ = nullptr;
    double addingLegDuration_ = 0;
    bool stopped_ = true;
    bool running_ = false;
    QRandomGenerator random_;
};
