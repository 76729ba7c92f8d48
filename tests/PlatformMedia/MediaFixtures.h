#pragma once

// Media files written by the tests themselves (nothing binary is kept in the
// tree): a sine tone as 16-bit PCM WAVE, and a film of solid-colour frames as
// an uncompressed AVI, which every decoder reads without an encoder.

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

namespace MediaFixtures {

inline void putU16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff)).append(char(v >> 8));
}

inline void putU32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}

inline void putTag(QByteArray& out, const char* tag)
{
    out.append(tag, 4);
}

inline void setU32(QByteArray& out, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xff);
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A mono tone of the given length at amplitude (0…1 of full scale).
inline QByteArray toneWav(double seconds, double frequency = 440.0, double amplitude = 0.5, int rate = 8000)
{
    const quint32 frames = quint32(std::lround(seconds * rate));
    QByteArray out;
    putTag(out, "RIFF");
    putU32(out, 36 + frames * 2);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);
    putU16(out, 1); // PCM
    putU16(out, 1); // mono
    putU32(out, quint32(rate));
    putU32(out, quint32(rate) * 2);
    putU16(out, 2);
    putU16(out, 16);
    putTag(out, "data");
    putU32(out, frames * 2);
    for (quint32 i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * M_PI * frequency * i / rate);
        putU16(out, quint16(qint16(std::lround(v * 32767))));
    }
    return out;
}

// Uncompressed 32-bit AVI: frames.size() frames at fps, each of one colour.
inline QByteArray solidColourAvi(const QList<QColor>& frames, int fps, int width, int height)
{
    const int rowBytes = width * 4;
    const quint32 frameBytes = quint32(rowBytes * height);
    QByteArray out;
    putTag(out, "RIFF");
    const qsizetype riffSize = out.size();
    putU32(out, 0);
    putTag(out, "AVI ");

    putTag(out, "LIST");
    const qsizetype hdrlSize = out.size();
    putU32(out, 0);
    putTag(out, "hdrl");
    putTag(out, "avih");
    putU32(out, 56);
    putU32(out, quint32(1000000 / fps));
    putU32(out, frameBytes * quint32(fps));
    putU32(out, 0);
    putU32(out, 0x10); // has index
    putU32(out, quint32(frames.size()));
    putU32(out, 0);
    putU32(out, 1);
    putU32(out, frameBytes);
    putU32(out, quint32(width));
    putU32(out, quint32(height));
    for (int i = 0; i < 4; ++i) putU32(out, 0);

    putTag(out, "LIST");
    const qsizetype strlSize = out.size();
    putU32(out, 0);
    putTag(out, "strl");
    putTag(out, "strh");
    putU32(out, 56);
    putTag(out, "vids");
    putTag(out, "DIB ");
    putU32(out, 0);
    putU16(out, 0);
    putU16(out, 0);
    putU32(out, 0);
    putU32(out, 1);             // scale
    putU32(out, quint32(fps));  // rate
    putU32(out, 0);
    putU32(out, quint32(frames.size()));
    putU32(out, frameBytes);
    putU32(out, 0xffffffff);
    putU32(out, 0);
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, quint16(width));
    putU16(out, quint16(height));
    putTag(out, "strf");
    putU32(out, 40);
    putU32(out, 40);
    putU32(out, quint32(width));
    putU32(out, quint32(height)); // bottom-up rows
    putU16(out, 1);
    putU16(out, 32);
    putU32(out, 0); // uncompressed
    putU32(out, frameBytes);
    putU32(out, 2835);
    putU32(out, 2835);
    putU32(out, 0);
    putU32(out, 0);
    setU32(out, strlSize, quint32(out.size() - strlSize - 4));
    setU32(out, hdrlSize, quint32(out.size() - hdrlSize - 4));

    putTag(out, "LIST");
    const qsizetype moviSize = out.size();
    putU32(out, 0);
    const qsizetype moviStart = out.size();
    putTag(out, "movi");
    QList<quint32> offsets;
    for (const QColor& colour : frames) {
        offsets.append(quint32(out.size() - moviStart));
        putTag(out, "00db");
        putU32(out, frameBytes);
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            row[x * 4] = char(colour.blue());
            row[x * 4 + 1] = char(colour.green());
            row[x * 4 + 2] = char(colour.red());
            row[x * 4 + 3] = char(0xff);
        }
        for (int y = 0; y < height; ++y) out.append(row);
    }
    setU32(out, moviSize, quint32(out.size() - moviSize - 4));

    putTag(out, "idx1");
    putU32(out, quint32(frames.size() * 16));
    for (quint32 offset : offsets) {
        putTag(out, "00db");
        putU32(out, 0x10); // key frame
        putU32(out, offset);
        putU32(out, frameBytes);
    }
    setU32(out, riffSize, quint32(out.size() - 8));
    return out;
}

// Runs the real event loop until done() or timeout (media backends work in
// real time, beside the tests' virtual run loop clock).
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Every emission of signal, with its arguments, while sender lives.
template <typename Sender, typename... Args>
std::shared_ptr<QList<std::tuple<std::decay_t<Args>...>>> record(Sender* sender, void (Sender::*signal)(Args...))
{
    auto log = std::make_shared<QList<std::tuple<std::decay_t<Args>...>>>();
    QObject::connect(sender, signal, sender, [log](Args... args) { log->append(std::make_tuple(args...)); });
    return log;
}

} // namespace MediaFixtures
