#pragma once

#include "Platform/UI/View.h"

#include <QPointer>
#include <QString>

class NSBeginEndSlider;

namespace Platform {
class Button;
class TextField;
}

// The transport row of the audio and video viewers: play and stop buttons,
// the position as time text, a position slider and the length as time text,
// laid out in one row centred in the view's height (the slider takes the
// width the others leave). The view only arranges its controls; the viewer
// owning it targets their actions and fills them.
//
// The slider counts milliseconds, as the system slider's fractional seconds
// become whole steps of a Qt slider; the seconds helpers convert.
//
// Main thread only.
class MediaPlayerControlsView : public Platform::View {
    Q_OBJECT
public:
    static constexpr double rowHeight = 24;
    static constexpr int sliderStepsPerSecond = 1000;

    explicit MediaPlayerControlsView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~MediaPlayerControlsView() override;

    bool isFlipped() const override { return true; }
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

    Platform::Button* playButton() const { return playButton_.data(); }
    Platform::Button* stopButton() const { return stopButton_.data(); }
    NSBeginEndSlider* timeSlider() const { return timeSlider_.data(); }
    Platform::TextField* currentTimeTextField() const { return currentTimeTextField_.data(); }
    Platform::TextField* endTimeTextField() const { return endTimeTextField_.data(); }

    // A time in seconds as "mm:ss": cut to whole seconds towards zero,
    // minutes not wrapped into hours (3725 s read "62:05"); negative times
    // read "00:00".
    static QString timeText(double seconds);
    // The slider's position and maximum in seconds.
    static double sliderSeconds(const NSBeginEndSlider* slider);
    static void setSliderSeconds(NSBeginEndSlider* slider, double seconds);
    static double sliderMaximumSeconds(const NSBeginEndSlider* slider);
    static void setSliderMaximumSeconds(NSBeginEndSlider* slider, double seconds);

private:
    void layoutControls();

    QPointer<Platform::Button> playButton_;
    QPointer<Platform::Button> stopButton_;
    QPointer<NSBeginEndSlider> timeSlider_;
    QPointer<Platform::TextField> currentTimeTextField_;
    QPointer<Platform::TextField> endTimeTextField_;
};
