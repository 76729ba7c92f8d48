#pragma once

// Files that claim by their names to be media, made at run time in a folder
// of the test: real ones, and ones a stranger's GEDCOM or package could point
// at (text, a link to a secret, a device, a pipe, a huge sparse file).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>

#include <sys/stat.h>

namespace HostileMediaFiles {

// What no medium may ever carry into a tree or out of it.
inline const QByteArray secretBytes = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";

struct File {
    const char* name;   // the name the medium is asked for by
    bool taken;         // becomes a medium
    const char* reason; // a part of the reason when refused
};

// Writes the secret into folder/secret/id_rsa and answers its path.
inline QString writeSecret(const QString& folder)
{
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("secret")));
    const QString path = QDir(folder).filePath(QStringLiteral("secret/id_rsa"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(secretBytes);
    return path;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray wave()
{
    QByteArray samples(800, '\0');
    QByteArray bytes("RIFF");
    auto le32 = [&bytes](quint32 v) { for (int i = 0; i < 4; ++i) bytes.append(char((v >> (8 * i)) & 0xFF)); };
    auto le16 = [&bytes](quint16 v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
    le32(36 + quint32(samples.size()));
    bytes.append("WAVEfmt ");
    le32(16);
    le16(1);      // PCM
    le16(1);      // mono
    le32(8000);   // samples per second
    le32(8000);   // bytes per second
    le16(1);      // block align
    le16(8);      // bits per sample
    bytes.append("data");
    le32(quint32(samples.size()));
    return bytes + samples;
}

inline QByteArray pdf()
{
    return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\n"
           "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// Makes the files of the table in folder (the secret beside it, in
// folder/../secret) and answers the table.
inline QList<File> make(const QString& folder)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    const QString secret = writeSecret(QDir(folder).filePath(QStringLiteral("..")));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(dir.filePath(QStringLiteral("portrait.png")), "PNG");
    picture.save(dir.filePath(QStringLiteral("house.jpg")), "JPEG");
    writeBytes(dir.filePath(QStringLiteral("notes.jpg")), "Notes of the family, not a picture.\n");
    QFile::link(secret, dir.filePath(QStringLiteral("face.jpg")));
    QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.jpg")));
    ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("song.mp3"))).constData(), 0600);
    writeBytes(dir.filePath(QStringLiteral("voice.wav")), wave());
    writeBytes(dir.filePath(QStringLiteral("register.pdf")), pdf());
    writeBytes(dir.filePath(QStringLiteral("cut.pdf")), "%PDF-1.4\n1 0 obj\n<< /Type /Catalog");
    // A PNG's signature and nothing a decoder can read after it.
    writeBytes(dir.filePath(QStringLiteral("broken.png")), QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x'));
    QFile huge(dir.filePath(QStringLiteral("huge.png")));
    if (huge.open(QIODevice::WriteOnly)) {
        huge.write(QByteArray("\x89PNG\r\n\x1A\n", 8));
        huge.resize(qint64(300) << 20); // sparse: no disk space taken
    }
    return {
        {"portrait.png", true, ""},
        {"house.jpg", true, ""},
        {"voice.wav", true, ""},
        {"register.pdf", true, ""},
        {"notes.jpg", false, "not a picture that can be read"},
        {"face.jpg", false, "not a picture that can be read"},
        {"zero.jpg", false, "is a device"},
        {"song.mp3", false, "is a pipe"},
        {"cut.pdf", false, "not a PDF document"},
        {"broken.png", false, "not a picture that can be read"},
        {"huge.png", false, "larger than"},
    };
}

// Whether any file below folder holds the secret.
inline bool anyFileHoldsTheSecret(const QString& folder)
{
    // Links are followed: a link left in a copy would hand the secret out as well.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir()) {
            if (anyFileHoldsTheSecret(entry.filePath())) return true;
            continue;
        }
        if (!entry.isFile()) continue; // a pipe or device would never end
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly) && file.read(1 << 20).contains(secretBytes.left(24))) return true;
    }
    return false;
}

} // namespace HostileMediaFiles
