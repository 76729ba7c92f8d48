#pragma once

#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/UI/FullScreenWindow.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace Platform {
class Animation;
class Timer;
} // namespace Platform

class SlideshowBackgroundLayer;
class SlideshowControllerLayer;
class SlideshowInformationLayer;
class SlideshowPictureLayer;

// The borderless full-screen window of a slideshow: it can become key and
// main, and closing it only hides it (the slideshow view drops it).
class SlideshowViewFullscreenWindow : public Platform::FullScreenWindow {
    Q_OBJECT
public:
    using Platform::FullScreenWindow::FullScreenWindow;
    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return true; }
};

// A list of media shown one after another: each picture framed on a white
// mat and slightly tilted, the previous one fading away beneath it, a
// caption at the top left and a control box at the bottom that hides after
// 5 seconds without pointer movement. It advances on a timer, pauses at the
// last picture, and follows the arrow keys and Escape.
//
// Made by the slideshow configuration sheet, which sets the options and the
// objects and opens it in full screen. In full screen the window owns the
// view; leaving full screen deletes both at the end of the event. The
// screens fade to black around entering and leaving, and always fade back,
// also when something fails while they are dark.
class SlideshowView : public BaseCALayerNSView {
    Q_OBJECT
public:
    enum SortingOrder { SortByDate = 0, SortByDescription = 1, SortRandomly = 2 };
    enum Background { BackgroundDarkGrey = 0, BackgroundBlack = 1, BackgroundWhite = 2 };

    // Seconds of the screens' fades, the reservation they run under, and
    // the pause between the window showing and the fade back.
    static constexpr double kFadeSeconds = 0.5;
    static constexpr double kFadeReservationSeconds = 10;
    static constexpr double kFullscreenSettleSeconds = 0.1;
    static constexpr double kHideControllerSeconds = 5;
    static constexpr double kHideControllerAnimationSeconds = 2;
    static constexpr double kRemoveAnimationSeconds = 2;
    static constexpr double kEntryAnimationSeconds = 1.5;
    static constexpr double kPictureInset = 50;

    explicit SlideshowView(const QRectF& frame = QRectF(0, 0, 1000, 1000), QWidget* parent = nullptr);
    ~SlideshowView() override;

    // Orders the media by sortingOrder (any value but 0, 1 and 2 keeps the
    // given order), shows the first and starts playing.
    void setObjects(const QList<BaseMediaRef>& objects);
    const QList<BaseMediaRef>& objects() const { return objects_; }
    int currentObjectIndex() const { return currentObjectIndex_; }

    // Options; setting one changes nothing already shown.
    double secondsToNextObject() const { return secondsToNextObject_; }
    void setSecondsToNextObject(double seconds) { secondsToNextObject_ = seconds; }
    bool animateSlideshow() const { return animateSlideshow_; }
    void setAnimateSlideshow(bool animate) { animateSlideshow_ = animate; }
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }
    bool showNarrativeReportInDescription() const { return showNarrativeReportInDescription_; }
    void setShowNarrativeReportInDescription(bool show) { showNarrativeReportInDescription_ = show; }
    bool upscaleImages() const { return upscaleImages_; }
    void setUpscaleImages(bool upscale) { upscaleImages_ = upscale; }
    int background() const { return background_; }
    void setBackground(int background) { background_ = background; }

    bool canShowNextObject() const { return currentObjectIndex_ + 1 < objects_.size(); }
    bool canShowPreviousObject() const { return currentObjectIndex_ > 0; }
    bool isPaused() const { return !nextObjectTimer_; }

    // Stepping. At the end showNextObject pauses on the last picture; a
    // running timer restarts, so the full interval follows each step.
    void showNextObject();
    void showPreviousObject();
    void showFirstObject();
    // Shows the object (null: nothing new, the picture on screen stays) and
    // answers whether it showed one.
    bool showObject(BaseMedia* object);
    // The object at the index; an index past either end is brought back to
    // the nearest end and nothing is answered.
    BaseMedia* objectForCurrentIndex();

    void startNextObjectTimer();
    void stopNextObjectTimer();
    void resetTimeToHideControllerLayerTimer();
    void stopTimeToHideControllerLayerTimer();
    bool isTimeToHideControllerLayerTimerRunning() const { return bool(hideControllerCall_); }
    // Whether the control box is hidden (or fading out to hidden).
    bool isControllerLayerHidden() const { return controllerHidden_; }

    // Answers whether the window is up. A failure while the screens are dark
    // is logged, and the screens fade back all the same.
    bool openInFullscreenWindow();
    void closeFullscreenWindow();
    SlideshowViewFullscreenWindow* windowForFullScreen() const { return windowForFullScreen_.data(); }

    SlideshowBackgroundLayer* backgroundLayer() const;
    SlideshowControllerLayer* controllerLayer() const;
    SlideshowInformationLayer* informationLayer() const;
    Platform::Layer* slideshowLayerContainer() const { return container_.get(); }
    SlideshowPictureLayer* currentLayer() const;
    // Picture layers fading out, oldest first.
    QList<SlideshowPictureLayer*> layersCurrentlyRemoving() const;

    void keyDown(const Platform::Event& event) override;
    void mouseMoved(const Platform::Event& event) override;

    // Layer and animation delegate.
    Q_INVOKABLE QVariant actionForLayer(Platform::Layer* layer, QString key);
    Q_INVOKABLE void animationDidStop(Platform::Animation* animation, bool finished);

protected:
    // The picture layers follow the container by bounds and position:
    // resizing a tilted layer by its frame would stretch it.
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;
    // Runs while the screens are black, after the window is made on the way
    // in (entering true) and before it goes on the way out. A failure here
    // (thrown) is what the fade guard is for.
    virtual void fullscreenTransitionWhileFaded(bool entering) { Q_UNUSED(entering); }

private:
    void build();
    void hideControllerLayer();
    void showControllerLayer();
    void updateControllerLayer();
    void dropFullscreenWindow();
    void restartRunningTimer();

    QList<BaseMediaRef> objects_;
    int currentObjectIndex_ = -1;
    double secondsToNextObject_ = 4.0;
    bool animateSlideshow_ = true;
    int sortingOrder_ = SortByDate;
    bool showNarrativeReportInDescription_ = false;
    bool upscaleImages_ = true;
    int background_ = BackgroundDarkGrey;

    Platform::Ref<SlideshowBackgroundLayer> backgroundLayer_;
    Platform::Ref<SlideshowControllerLayer> controllerLayer_;
    Platform::Ref<SlideshowInformationLayer> informationLayer_;
    Platform::Ref<Platform::Layer> container_;
    Platform::Ref<SlideshowPictureLayer> currentLayer_;
    QList<Platform::Ref<SlideshowPictureLayer>> layersCurrentlyRemoving_;

    QPointer<SlideshowViewFullscreenWindow> windowForFullScreen_;
    std::shared_ptr<Platform::Timer> nextObjectTimer_;
    quint64 hideControllerCall_ = 0;
    bool controllerHidden_ = false;
    quint64 controllerVisibilityGeneration_ = 0;
};
