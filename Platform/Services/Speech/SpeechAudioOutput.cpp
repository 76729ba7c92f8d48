#include "Platform/Services/Speech/SpeechAudioOutput.h"

#include "Platform/Media/MediaBackend.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>

namespace Platform {

namespace SpeechAudioOutputDetail {

// Seconds after the sound should have ended at which a device that never
// reports it has gone quiet is taken as done.
constexpr double DrainGraceSeconds = 5;

class DeviceOutput final : public SpeechAudioOutput {
public:
    bool start(int sampleRate) override
    {
        MediaBackend::prepare();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || sampleRate <= 0) return false;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        sink_ = std::make_unique<QAudioSink>(device, format);
        io_ = sink_->start();
        if (!io_ || sink_->error() == QAudio::OpenError || sink_->error() == QAudio::FatalError) {
            sink_.reset();
            io_ = nullptr;
            return false;
        }
        bytesPerSecond_ = double(sampleRate) * 2;
        clock_.start();
        return true;
    }

    qint64 write(const char* data, qint64 length) override
    {
        if (!io_) return 0;
        const qint64 room = std::min(length, sink_->bytesFree()) & ~qint64(1);
        if (room <= 0) return 0;
        const qint64 written = io_->write(data, room);
        if (written > 0) written_ += written;
        return std::max<qint64>(written, 0);
    }

    bool isDrained() override
    {
        if (!sink_) return true;
        // The sink turns idle when it runs out of samples; it has then played
        // them all unless it ran dry earlier and has not yet noticed the last
        // ones, so the time they take must have passed as well.
        const double elapsed = clock_.elapsed() / 1000.0;
        const double duration = written_ / bytesPerSecond_;
        if (elapsed > duration + DrainGraceSeconds) return true;
        return sink_->state() != QAudio::ActiveState && elapsed >= duration;
    }

    bool hasFailed() override
    {
        return sink_ && (sink_->error() == QAudio::OpenError || sink_->error() == QAudio::IOError
                         || sink_->error() == QAudio::FatalError);
    }

    void stop() override
    {
        if (sink_) sink_->stop();
        io_ = nullptr;
    }

private:
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr; // the sink's
    QElapsedTimer clock_;
    qint64 written_ = 0;
    double bytesPerSecond_ = 1;
};

} // namespace SpeechAudioOutputDetail

std::unique_ptr<SpeechAudioOutput> SpeechAudioOutput::makeDeviceOutput()
{
    return std::make_unique<SpeechAudioOutputDetail::DeviceOutput>();
}

} // namespace Platform
