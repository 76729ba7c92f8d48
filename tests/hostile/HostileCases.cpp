#include "hostile/HostileCases.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Hostile {

namespace HostileCasesFile {

QString sub(const QString& work, const char* path)
{
    return QDir(work).filePath(QString::fromUtf8(path));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The private folder the secret lives in: work/home/.ssh/<name>.
QString writeSecret(const QString& work, const char* name = "id_rsa")
{
    const QString path = QDir(sub(work, "home/.ssh")).filePath(QString::fromUtf8(name));
    writeFile(path, QByteArray(secretText) + "\n");
    return path;
}

bool writePicture(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, "PNG");
}

// A GEDCOM file of one person with one medium per FILE value.
QString gedcomWithMedia(const QString& work, const QStringList& files)
{
    QByteArray text = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
                      "0 @I1@ INDI\n1 NAME Ada /Stranger/\n";
    for (const QString& file : files) text += "1 OBJE\n2 FILE " + file.toUtf8() + "\n2 TITL From a stranger\n";
    text += "0 TRLR\n";
    const QString path = sub(work, "in/tree.ged");
    return writeFile(path, text) ? path : QString();
}

QString noSecretIn(const QString& folder)
{
    const QStringList holding = filesHoldingSecret(folder);
    return holding.isEmpty() ? QString() : QStringLiteral("the secret came into %1").arg(holding.join(QStringLiteral(", ")));
}

// The imported package's media files.
QStringList mediaFiles(const QString& work)
{
    return QDir(sub(work, "out/Tree.qvzpkg/Media")).entryList(QDir::Files | QDir::Hidden);
}

QString expectMediaCount(const QString& work, qsizetype count)
{
    const QString secret = noSecretIn(sub(work, "out"));
    if (!secret.isEmpty()) return secret;
    const QStringList media = mediaFiles(work);
    if (media.size() != count)
        return QStringLiteral("%1 media files in the tree, expected %2: %3").arg(media.size()).arg(count).arg(media.join(u", "));
    return QString();
}

// A whole tree package made by the importer from a GEDCOM with one picture,
// at work/in/Tree.qvzpkg; returns the picture's path inside it.
QString importedPackage(const QString& work)
{
    if (!writePicture(sub(work, "in/source/face.png"))) return QString();
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Stranger/\n1 OBJE\n2 FILE face.png\n0 TRLR\n";
    if (!writeFile(sub(work, "in/source/tree.ged"), text)) return QString();
    Case making;
    making.program = Program::Import;
    const Run made = run(making, sub(work, "in/source/tree.ged"), work, 60000);
    if (made.exitCode != 0) return QString();
    // run() writes to out/Tree.qvzpkg: the package moves to in/, out/ starts empty.
    if (!QDir().rename(sub(work, "out/Tree.qvzpkg"), sub(work, "in/Tree.qvzpkg"))) return QString();
    QDir(sub(work, "out")).removeRecursively();
    const QStringList media = QDir(sub(work, "in/Tree.qvzpkg/Media")).entryList(QDir::Files);
    return media.size() == 1 ? QDir(sub(work, "in/Tree.qvzpkg/Media")).filePath(media.first()) : QString();
}

bool makeFifo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeSparse(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

} // namespace HostileCasesFile

using namespace HostileCasesFile;

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QStringList filesHoldingSecret(const QString& folder)
{
    QStringList holding;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile() || info.size() > 64 * 1024 * 1024) continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secretText)) holding << path;
    }
    return holding;
}

Run run(const Case& c, const QString& input, const QString& work, int timeoutMs)
{
    Run result;
    QDir().mkpath(sub(work, "out"));
    QStringList arguments;
    QString program;
    const QString dropped = sub(work, "out/dropped.txt");
    switch (c.program) {
    case Program::Import:
        program = QStringLiteral("orvanta-import");
        arguments = {input, sub(work, "out/Tree.qvzpkg"), QStringLiteral("--dropped-lines"), dropped};
        break;
    case Program::Export:
        program = QStringLiteral("orvanta-export");
        QDir().mkpath(sub(work, "out/export"));
        arguments = {input, sub(work, "out/export/Tree.ged")};
        break;
    }
    const QString executable = QDir(programFolder()).filePath(program);
    const QString log = sub(work, "child.log");

    std::vector<QByteArray> argv8{QFile::encodeName(executable)};
    for (const QString& a : arguments) argv8.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : argv8) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray log8 = QFile::encodeName(log);
    posix_spawn_file_actions_addopen(&actions, 1, log8.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.output = QStringLiteral("cannot start %1").arg(executable);
        return result;
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (timer.elapsed() > timeoutMs && !result.timedOut) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
        }
        QThread::msleep(5);
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    result.peakRssMb = double(usage.ru_maxrss) / 1024.0;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.crashed = WIFSIGNALED(status) && !result.timedOut;

    QFile output(log);
    if (output.open(QIODevice::ReadOnly)) result.output = QString::fromUtf8(output.read(1 << 20));
    QFile lines(dropped);
    if (lines.open(QIODevice::ReadOnly)) result.output += QString::fromUtf8(lines.read(1 << 20));
    return result;
}

QString judge(const Case& c, const Run& run, const QString& work)
{
    if (run.timedOut) return QStringLiteral("did not end in time");
    if (run.crashed) return QStringLiteral("crashed: %1").arg(run.output.right(2000));
    if ((run.exitCode == 0) != c.succeeds)
        return QStringLiteral("exit status %1, expected %2: %3").arg(run.exitCode).arg(c.succeeds ? "success" : "a refusal", run.output.right(2000));
    if (!c.says.isEmpty() && !run.output.contains(c.says))
        return QStringLiteral("the output does not say “%1”: %2").arg(c.says, run.output.right(2000));
    const QString secret = noSecretIn(sub(work, "out"));
    if (!secret.isEmpty()) return secret;
    return c.check ? c.check(work) : QString();
}

QList<Case> cases()
{
    QList<Case> list;
    auto importOf = [](const QString& name, std::function<QString(const QString&)> make, qsizetype media, QString says = {}) {
        Case c;
        c.name = name;
        c.program = Program::Import;
        c.make = std::move(make);
        c.says = std::move(says);
        c.check = [media](const QString& work) { return expectMediaCount(work, media); };
        return c;
    };

    // Media references that lead to the secret, each a way the path can go.
    list << importOf(QStringLiteral("media: a link beside the GEDCOM to a private key"), [](const QString& work) {
        const QString secret = writeSecret(work);
        QDir().mkpath(sub(work, "in"));
        if (!QFile::link(secret, sub(work, "in/face.jpg"))) return QString();
        return gedcomWithMedia(work, {QStringLiteral("face.jpg")});
    }, 0, QStringLiteral("is not a picture"));
    list << importOf(QStringLiteral("media: an absolute path to a private key"), [](const QString& work) {
        const QString secret = writeSecret(work, "id_rsa.jpg");
        return gedcomWithMedia(work, {secret});
    }, 0, QStringLiteral("is not a picture"));
    list << importOf(QStringLiteral("media: a file address of a private key"), [](const QString& work) {
        const QString secret = writeSecret(work, "id_rsa.png");
        return gedcomWithMedia(work, {QStringLiteral("file://") + secret});
    }, 0, QStringLiteral("is not a picture"));
    list << importOf(QStringLiteral("media: a ../ chain to a private key"), [](const QString& work) {
        writeSecret(work, "id_ed25519.gif");
        return gedcomWithMedia(work, {QStringLiteral("../home/.ssh/id_ed25519.gif")});
    }, 0, QStringLiteral("is not a picture"));
    // A real picture outside the GEDCOM's folder comes in, and the import says from where.
    list << importOf(QStringLiteral("media: a real picture outside the GEDCOM's folder"), [](const QString& work) {
        if (!writePicture(sub(work, "pictures/grandmother.png"))) return QString();
        return gedcomWithMedia(work, {QStringLiteral("../pictures/grandmother.png")});
    }, 1, QStringLiteral("media-from-outside: "));
    // Files that are not what their names say, or not files at all.
    list << importOf(QStringLiteral("media: a 2 GB sparse picture"), [](const QString& work) {
        if (!makeSparse(sub(work, "in/huge.png"), 2LL * 1024 * 1024 * 1024)) return QString();
        return gedcomWithMedia(work, {QStringLiteral("huge.png")});
    }, 0, QStringLiteral("is larger than the 268435456 bytes"));
    list << importOf(QStringLiteral("media: a pipe named as a sound"), [](const QString& work) {
        if (!makeFifo(sub(work, "in/song.mp3"))) return QString();
        return gedcomWithMedia(work, {QStringLiteral("song.mp3")});
    }, 0, QStringLiteral("is a pipe, not a file"));
    list << importOf(QStringLiteral("media: a link to a device named as a picture"), [](const QString& work) {
        QDir().mkpath(sub(work, "in"));
        if (!QFile::link(QStringLiteral("/dev/zero"), sub(work, "in/zero.png"))) return QString();
        return gedcomWithMedia(work, {QStringLiteral("zero.png")});
    }, 0, QStringLiteral("is a device, not a file"));
    list << importOf(QStringLiteral("media: text named as a film"), [](const QString& work) {
        writeFile(sub(work, "in/wedding.mp4"), "not a film at all\n");
        return gedcomWithMedia(work, {QStringLiteral("wedding.mp4")});
    }, 0, QStringLiteral("wedding.mp4"));

    // The GEDCOM file itself a pipe: refused at once, nothing made.
    Case pipeFile = importOf(QStringLiteral("gedcom: the file a pipe"), [](const QString& work) {
        const QString path = sub(work, "in/pipe.ged");
        return makeFifo(path) ? path : QString();
    }, 0, QStringLiteral("is a pipe, not a file"));
    pipeFile.succeeds = false;
    pipeFile.check = [](const QString& work) {
        return QFileInfo::exists(sub(work, "out/Tree.qvzpkg")) ? QStringLiteral("a tree was made") : QString();
    };
    list << pipeFile;

    // Files built to exhaust memory.
    list << importOf(QStringLiteral("gedcom: nesting past level 99"), [](const QString& work) {
        QByteArray text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n";
        for (int level = 1; level <= 99; ++level) text += QByteArray::number(level) + " _DEEP x\n";
        // Lines that jump past the deepest level are dropped, each under the whole chain.
        const QByteArray pair = "98 _DEEP y\n100 _TOO deep\n";
        while (text.size() < 6 * 1024 * 1024) text += pair;
        text += "0 TRLR\n";
        const QString path = sub(work, "in/deep.ged");
        return writeFile(path, text) ? path : QString();
    }, 0);
    list << importOf(QStringLiteral("gedcom: one line of 20 MB"), [](const QString& work) {
        QByteArray text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Long /Line/\n1 NOTE ";
        text += QByteArray(20 * 1024 * 1024, 'x');
        text += "\n0 @I2@ INDI\n1 NAME After /Line/\n0 TRLR\n";
        const QString path = sub(work, "in/long.ged");
        return writeFile(path, text) ? path : QString();
    }, 0, QStringLiteral("Line 5: line longer than 1048576 characters"));

    // Packages whose media point out of them: the export carries none of it.
    Case linked;
    linked.name = QStringLiteral("export: a medium that links to a private key");
    linked.program = Program::Export;
    linked.make = [](const QString& work) {
        const QString medium = importedPackage(work);
        if (medium.isEmpty()) return QString();
        QFile::remove(medium);
        if (!QFile::link(writeSecret(work), medium)) return QString();
        return sub(work, "in/Tree.qvzpkg");
    };
    linked.says = QStringLiteral("was left out");
    list << linked;
    Case folder = linked;
    folder.name = QStringLiteral("export: a media folder that links to a private folder");
    folder.make = [](const QString& work) {
        const QString medium = importedPackage(work);
        if (medium.isEmpty()) return QString();
        writeSecret(work, QFileInfo(medium).fileName().toUtf8().constData());
        const QString media = QFileInfo(medium).absolutePath();
        if (!QDir(media).removeRecursively() || !QFile::link(sub(work, "home/.ssh"), media)) return QString();
        return sub(work, "in/Tree.qvzpkg");
    };
    list << folder;

    // Packages whose own files are no plain files: refused at once, left as they were.
    auto refusedPackage = [](const QString& name, const char* says, std::function<bool(const QString& info)> spoil) {
        Case c;
        c.name = name;
        c.program = Program::Export;
        c.succeeds = false;
        c.says = QString::fromUtf8(says);
        c.make = [spoil](const QString& work) {
            if (importedPackage(work).isEmpty()) return QString();
            const QString info = sub(work, "in/Tree.qvzpkg/Info.json");
            QFile::remove(info);
            return spoil(info) ? sub(work, "in/Tree.qvzpkg") : QString();
        };
        c.check = [](const QString& work) {
            return QFileInfo(sub(work, "in/Tree.qvzpkg/Tree.sqlite")).isFile() ? QString()
                                                                                : QStringLiteral("the refused tree lost its store");
        };
        return c;
    };
    list << refusedPackage(QStringLiteral("package: Info.json a link to /dev/zero"), "is a link, which is not followed",
                           [](const QString& info) { return QFile::link(QStringLiteral("/dev/zero"), info); });
    list << refusedPackage(QStringLiteral("package: Info.json a pipe"), "is a pipe, not a file", [](const QString& info) { return makeFifo(info); });
    list << refusedPackage(QStringLiteral("package: Info.json of 2 MB"), "is larger than the 1048576 bytes",
                           [](const QString& info) { return makeSparse(info, 2 * 1024 * 1024); });
    return list;
}

} // namespace Hostile
