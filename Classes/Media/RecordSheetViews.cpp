/*
 * Draws the two live displays of the recording sheets: countdown, recording light and spinner in
 * one view, the sound level in the other. Each is driven by a repeating run-loop timer whose tick
 * updates a value and asks for a redraw; drawRect only reads that state. In the status view one
 * signed time runs through zero, positive while counting down and negative while recording. The
 * timer pointer doubles as the running flag, so it is reset when the ticking stops.
 */
#include "Classes/Media/RecordSheetViews.h"

#include "Classes/Media/RecordSheetDevices.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/ProgressIndicator.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace RecordSheetViewsDetail {

QColor blended(const QColor& color, double fraction, const QColor& towards)
{
    const double f = std::clamp(fraction, 0.0, 1.0);
    return QColor::fromRgbF(float(color.redF() + (towards.redF() - color.redF()) * f),
                            float(color.greenF() + (towards.greenF() - color.greenF()) * f),
                            float(color.blueF() + (towards.blueF() - color.blueF()) * f), color.alphaF());
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QPainter* currentPainter()
{
    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    return context ? context->painter() : nullptr;
}

} // namespace RecordSheetViewsDetail

// MARK: - Status view

RecordStatusView::RecordStatusView(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

RecordStatusView::~RecordStatusView()
{
    if (timer_) timer_->invalidate();
}

void RecordStatusView::setTextFieldToShowRecordingTime(QLabel* field)
{
    textField_ = field;
}

QLabel* RecordStatusView::textFieldToShowRecordingTime() const
{
    return textField_.data();
}

int RecordStatusView::countdownDigit(float timeLeft)
{
    return int(std::ceil(timeLeft));
}

// Falls from 1 to just above 0 within each digit, then jumps back: 2.99 gives 0.99, 2.25 gives
// 0.25, 2.0 gives 1.
double RecordStatusView::countdownPhase(float timeLeft)
{
    return 1.0 - (double(countdownDigit(timeLeft)) - double(timeLeft));
}

// The light changes about every 0.32 s (1 / 3.1): from 0 to -0.32 it is lit, -0.4 gives
// ceil(-1.24) = -1 and is dark. The remainder of a negative odd number is -1, so the test compares
// with 0.
bool RecordStatusView::recordingLightIsOn(float timeLeft)
{
    return int(std::ceil(double(timeLeft) * 3.1)) % 2 == 0;
}

// Time left is negative while recording, so -65.4 becomes 65 s and "01:05"; a positive time is
// held at 0. Two digits are a minimum, so 100 minutes read "100:00".
QString RecordStatusView::elapsedText(float timeLeft)
{
    const int seconds = std::max(0, int(std::floor(-double(timeLeft))));
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void RecordStatusView::startTimerAndCallDelegateWhenReady()
{
    hideIntermediateProgressIndicator();
    if (timer_) timer_->invalidate();
    QPointer<RecordStatusView> self(this);
    timer_ = Platform::RunLoop::main().scheduleTimer(this, tickInterval, true, [self](Platform::Timer&) {
        if (self) self->tick();
    });
    timeLeft_ = countdownSeconds;
    // With no earlier date the first tick takes nothing off, so the countdown starts at its full
    // length.
    lastFireDate_.reset();
    elapsedSent_ = false;
    if (textField_) textField_->clear();
}

void RecordStatusView::tick()
{
    if (textField_) textField_->setText(timeLeft_ <= 0 ? elapsedText(timeLeft_) : QString());
    const float before = timeLeft_;
    const double now = Platform::RunLoop::main().now();
    // Time is measured between ticks, not counted per tick, so a late tick takes off what really
    // passed.
    if (lastFireDate_) timeLeft_ -= float(now - *lastFireDate_);
    lastFireDate_ = now;
    setNeedsDisplay(true);
    // True on the tick that crosses zero; elapsedSent_ keeps it to one call per start. The
    // delegate is called last, so it can stop or restart the timer without tick() overwriting that
    // state afterwards.
    if (before >= 0 && timeLeft_ <= 0 && !elapsedSent_) {
        elapsedSent_ = true;
        if (delegate_) delegate_->timeElapsed();
    }
}

void RecordStatusView::stopTimer()
{
    if (timer_) timer_->invalidate();
    // The empty pointer makes isTimerRunning() false and leaves drawRect blank; timeLeft_ keeps
    // its value until the next start.
    timer_.reset();
    lastFireDate_.reset();
    setNeedsDisplay(true);
    if (textField_) textField_->clear();
}

void RecordStatusView::stopAndDisplayIntermediateProgressIndicator()
{
    if (spinner_) {
        spinner_->removeFromSuperview();
        spinner_->deleteLater();
    }
    stopTimer();
    const QSizeF size = bounds().size();
    auto* spinner = new Platform::ProgressIndicator(QRectF(size.width() / 2 - 16, size.height() / 2 - 16, 32, 32));
    spinner->setStyle(Platform::ProgressIndicatorStyle::Spinning);
    spinner->setUsesThreadedAnimation(true);
    addSubview(spinner);
    spinner->startAnimation();
    spinner_ = spinner;
    display();
}

void RecordStatusView::hideIntermediateProgressIndicator()
{
    if (spinner_) {
        spinner_->removeFromSuperview();
        spinner_->deleteLater();
    }
    // deleteLater() deletes only once the event loop gets to it, so the guarded pointer would
    // still be set for now; it is cleared by hand because drawRect draws nothing while it is set.
    spinner_ = nullptr;
    if (textField_) textField_->clear();
}

void RecordStatusView::drawRect(const QRectF&)
{
    using namespace RecordSheetViewsDetail;
    QPainter* painter = currentPainter();
    if (!painter || !timer_ || spinner_) return;
    const QRectF rect = bounds();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (timeLeft_ > 0) {
        const int digit = countdownDigit(timeLeft_);
        const double phase = countdownPhase(timeLeft_);
        QFont font(QStringLiteral("Helvetica"));
        font.setBold(true);
        font.setPixelSize(std::max(1, int(rect.height() - 10)));
        QPainterPath path;
        path.addText(0, 0, font, QString::number(digit));
        const QRectF glyphs = path.boundingRect();
        // The phase runs from 1 to 0, so the digit slides from 10 right of centre to 10 left while
        // the same phase fades it out.
        const double offset = 20 * phase - 10;
        path.translate(rect.center().x() - glyphs.center().x() + offset, rect.center().y() - glyphs.center().y());
        QLinearGradient gradient(0, path.boundingRect().top(), 0, path.boundingRect().bottom());
        gradient.setColorAt(0, withOpacity(QColor::fromRgbF(0.6f, 0, 0), phase));
        gradient.setColorAt(1, withOpacity(QColor::fromRgbF(1.0f, 0.5f, 0.5f), phase));
        painter->fillPath(path, gradient);
    } else {
        const QString name = recordingLightIsOn(timeLeft_) ? QStringLiteral("RecordingLightOn")
                                                           : QStringLiteral("RecordingLightOff");
        const double side = std::min(rect.width(), rect.height());
        const QRectF fitted(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        const QImage image = Platform::Images::imageNamed(name, fitted.size());
        painter->setOpacity(std::clamp(-double(timeLeft_), 0.0, 1.0));
        painter->drawImage(fitted, image);
    }
    painter->restore();
}

// MARK: - Level meter

RecordLevelMeter::RecordLevelMeter(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

RecordLevelMeter::~RecordLevelMeter()
{
    if (timer_) timer_->invalidate();
}

void RecordLevelMeter::setConnectionToMonitor(RecordCamera* camera)
{
    connection_ = camera;
    updateTimer();
}

void RecordLevelMeter::setAudioRecorderToMonitor(RecordMicrophone* microphone)
{
    recorder_ = microphone;
    updateTimer();
}

// Starts a timer only when none runs, so switching or repeating a source never doubles the ticks.
void RecordLevelMeter::updateTimer()
{
    const bool source = connection_ || recorder_;
    if (source && !timer_) {
        QPointer<RecordLevelMeter> self(this);
        timer_ = Platform::RunLoop::main().scheduleTimer(this, tickInterval, true, [self](Platform::Timer&) {
            if (self) self->tick();
        });
    } else if (!source && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void RecordLevelMeter::tick()
{
    // The camera wins when both sources are set. Adding 70 moves the scale's low end to 0: -30 dB
    // becomes level 40.
    if (connection_) setCurrentLevel(float(connection_->averagePower() + 70.0));
    else if (recorder_) setCurrentLevel(float(recorder_->averagePower() + 70.0));
    else updateTimer(); // the source went away
}

void RecordLevelMeter::setCurrentLevel(float level)
{
    currentLevel_ = level;
    setNeedsDisplay(true);
}

void RecordLevelMeter::setMaxLevel(int level)
{
    maxLevel_ = level;
    setNeedsDisplay(true);
}

double RecordLevelMeter::segmentHighlight(int i) const
{
    if (maxLevel_ <= 0) return 0;
    // Level 40 of 50 over 12 segments is 9.6: segments 0 to 8 are full, segment 9 is lit 0.6 and
    // the rest stay dark. The clamp also absorbs levels below 0 or above the maximum.
    return std::clamp(double(currentLevel_) / maxLevel_ * segments_ - i, 0.0, 1.0);
}

QColor RecordLevelMeter::segmentColor(int i) const
{
    // With 12 segments, 0 to 3 are red, 4 to 7 yellow (4/12 is just over 0.33) and 8 to 11 green.
    const double position = double(i) / segments_;
    if (position < 0.33) return Qt::red;
    if (position < 0.66) return Qt::yellow;
    return Qt::green;
}

void RecordLevelMeter::drawRect(const QRectF&)
{
    using namespace RecordSheetViewsDetail;
    QPainter* painter = currentPainter();
    if (!painter || segments_ <= 0) return;
    const QRectF rect = bounds();
    const int w = int(rect.width() / segments_);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < segments_; ++i) {
        const QRectF segment(rect.left() + 5 + i * w, rect.top(), w - 10, rect.height());
        // Five units of space on each side leave w - 10: a view 300 wide gives w = 25 and segments
        // 15 wide. At w = 12 or less no segment is drawn.
        if (segment.width() <= 2 || segment.height() <= 2) continue;
        const double highlight = segmentHighlight(i);
        const QColor base = blended(segmentColor(i), (1 - highlight) * 0.85, Qt::black);
        const QSizeF inner(segment.width() - 2, segment.height() - 2);
        auto shape = [&](QPointF offset) {
            QPainterPath path;
            path.addRoundedRect(QRectF(segment.topLeft() + offset, inner), 8, 8);
            return path;
        };
        painter->fillPath(shape({1.5, 2}), withOpacity(Qt::white, 0.9));
        painter->fillPath(shape({0, 0}), withOpacity(Qt::black, 0.4));
        const QPainterPath body = shape({1, 1});
        QLinearGradient vertical(0, segment.top(), 0, segment.bottom());
        vertical.setColorAt(0, blended(base, 0.6, Qt::white));
        vertical.setColorAt(1, blended(base, 0.3, Qt::black));
        painter->fillPath(body, vertical);
        // The inner save ends the clip with this segment; without it the next segments would be
        // clipped away.
        painter->save();
        painter->setClipPath(body);
        QLinearGradient across(segment.left(), 0, segment.right(), 0);
        across.setColorAt(0, Qt::transparent);
        across.setColorAt(1, withOpacity(Qt::black, 0.15));
        painter->fillPath(body, across);
        // The gloss: an oval three segments wide over the upper part.
        painter->setBrush(withOpacity(Qt::white, 0.2));
        painter->drawEllipse(QRectF(segment.x() - segment.width(), segment.y() - segment.height(), segment.width() * 3,
                                    segment.height() * 1.5));
        painter->restore();
    }
    painter->restore();
}

#include "moc_RecordSheetViews.cpp"
