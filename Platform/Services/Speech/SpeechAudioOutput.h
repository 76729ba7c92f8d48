#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace Platform {

// Where a synthesiser's sound goes: mono, signed 16-bit samples in the
// machine's byte order. The synthesiser feeds it on the main thread as the
// samples are made and asks it again every few milliseconds until all is
// heard. The default one plays on the system's default audio output; tests
// put in one that takes the samples without a sound card.
class SpeechAudioOutput {
public:
    virtual ~SpeechAudioOutput() = default;

    // Opens the output for samples at sampleRate per second; false when
    // nothing can play them (no audio device).
    virtual bool start(int sampleRate) = 0;
    // Takes what it can of the bytes now (whole samples) and answers how
    // many it took; the rest is offered again later.
    virtual qint64 write(const char* data, qint64 length) = 0;
    // Asked once everything has been written: whether it has all been heard.
    virtual bool isDrained() = 0;
    // Whether playing stopped for good by itself (a device gone).
    virtual bool hasFailed() { return false; }
    // Stops at once; what was not heard yet is dropped.
    virtual void stop() = 0;

    // An output on the system's default audio device.
    static std::unique_ptr<SpeechAudioOutput> makeDeviceOutput();
};

using SpeechAudioOutputFactory = std::function<std::unique_ptr<SpeechAudioOutput>()>;

} // namespace Platform
