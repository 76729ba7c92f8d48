/*
 * Lays out a row of playback controls and converts between seconds and the whole milliseconds its
 * slider counts. The constructor creates the controls as children of the view, and each resize
 * places them again from the current bounds. The static helpers hold no state; they accept a null
 * slider and guard against values an int can't hold. Set the maximum before the position, since a
 * Qt slider clips its value to its range.
 */
#include "Classes/FunctionPanes/Edit/MediaPlayerControlsView.h"

#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TextField.h"

#include <QFontMetricsF>

#include <cmath>
#include <limits>

namespace MediaPlayerControlsViewDetail {

constexpr double margin = 8;
constexpr double spacing = 6;
constexpr double buttonWidth = 28;

Platform::Button* playerButton(const char* image, MediaPlayerControlsView* parent)
{
    auto* button = new Platform::Button(QRectF(0, 0, buttonWidth, MediaPlayerControlsView::rowHeight), parent);
    button->setImage(Platform::Images::imageNamed(QLatin1String(image)));
    button->setImagePosition(Platform::CellImagePosition::ImageOnly);
    button->setImageScaling(Platform::ImageScaling::ProportionallyDown);
    button->setBezelStyle(Platform::BezelStyle::TexturedSquare);
    return button;
}

// Makes a text field that only displays: it can't be edited, takes no focus, lets mouse events
// through and shows the view's background.
Platform::TextField* makeTimeField(Qt::Alignment alignment, QWidget* parent)
{
    auto* field = new Platform::TextField(parent);
    field->setStringValue(MediaPlayerControlsView::timeText(0));
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(alignment | Qt::AlignVCenter);
    field->setFont(Platform::Fonts::systemFontOfSize(0));
    field->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

} // namespace MediaPlayerControlsViewDetail

MediaPlayerControlsView::MediaPlayerControlsView(const QRectF& frame, QWidget* parent)
    : Platform::View(frame, parent)
{
    using namespace MediaPlayerControlsViewDetail;
    playButton_ = playerButton("BottomBarPlayButton", this);
    stopButton_ = playerButton("BottomBarStopButton", this);
    currentTimeTextField_ = makeTimeField(Qt::AlignLeft, this);
    endTimeTextField_ = makeTimeField(Qt::AlignRight, this);
    timeSlider_ = new NSBeginEndSlider(Qt::Horizontal, this);
    // An empty range until a length is known, so the slider stays at zero.
    timeSlider_->setRange(0, 0);
    layoutControls();
}

MediaPlayerControlsView::~MediaPlayerControlsView() = default;

void MediaPlayerControlsView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    Platform::View::resizeSubviewsWithOldSize(oldSize);
    layoutControls();
}

void MediaPlayerControlsView::layoutControls()
{
    using namespace MediaPlayerControlsViewDetail;
    const QSizeF size = bounds().size();
    // Rounded down to keep the row on whole pixels: a height of 33 gives (33 - 24) / 2 = 4.5, so
    // top is 4.
    const double top = std::floor((size.height() - rowHeight) / 2);
    // Measured on a fixed sample with three digits of minutes, so the fields keep their width
    // while the time runs, up to 999:59.
    const double fieldWidth =
        std::ceil(QFontMetricsF(Platform::Fonts::systemFontOfSize(0)).horizontalAdvance(QStringLiteral("000:00"))) + 8;
    double x = margin;
    playButton_->setFrame(QRectF(x, top, buttonWidth, rowHeight));
    x += buttonWidth + 2;
    stopButton_->setFrame(QRectF(x, top, buttonWidth, rowHeight));
    x += buttonWidth + spacing;
    currentTimeTextField_->setGeometry(int(x), int(top), int(fieldWidth), int(rowHeight));
    x += fieldWidth + spacing;
    // In a narrow view the end field stops at x instead of sliding over the current time, and the
    // slider's width falls to 0 rather than below it.
    const double endX = std::max(x, size.width() - margin - fieldWidth);
    endTimeTextField_->setGeometry(int(endX), int(top), int(fieldWidth), int(rowHeight));
    timeSlider_->setGeometry(int(x), int(top), int(std::max(0.0, endX - spacing - x)), int(rowHeight));
}

QString MediaPlayerControlsView::timeText(double seconds)
{
    // NaN, infinite and negative times become 0 before the cast, which is undefined for NaN and
    // infinity.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

double MediaPlayerControlsView::sliderSeconds(const NSBeginEndSlider* slider)
{
    return slider ? double(slider->value()) / sliderStepsPerSecond : 0.0;
}

// A time that isn't finite leaves the position as it was. The limit is the integer quotient
// 2147483 s, which gives 2147483000 steps and still fits an int; 1.5 s gives 1500.
void MediaPlayerControlsView::setSliderSeconds(NSBeginEndSlider* slider, double seconds)
{
    if (!slider || !std::isfinite(seconds)) return;
    slider->setValue(int(std::lround(std::clamp(seconds, 0.0, double(std::numeric_limits<int>::max() / sliderStepsPerSecond)) *
                                     sliderStepsPerSecond)));
}

double MediaPlayerControlsView::sliderMaximumSeconds(const NSBeginEndSlider* slider)
{
    return slider ? double(slider->maximum()) / sliderStepsPerSecond : 0.0;
}

// Unlike the position, a length that isn't finite is stored, as 0, so an unknown length empties
// the range and moves the position back to 0.
void MediaPlayerControlsView::setSliderMaximumSeconds(NSBeginEndSlider* slider, double seconds)
{
    if (!slider) return;
    const double limited = std::isfinite(seconds) ? std::clamp(seconds, 0.0, double(std::numeric_limits<int>::max() / sliderStepsPerSecond)) : 0.0;
    slider->setRange(0, int(std::lround(limited * sliderStepsPerSecond)));
}

#include "moc_MediaPlayerControlsView.cpp"
