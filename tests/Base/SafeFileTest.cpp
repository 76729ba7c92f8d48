/*
 * Checks how the SafeFile functions refuse paths that are not regular files, are too large, or
 * resolve outside an allowed folder. SetUp() builds a temporary tree, and the tests call read(),
 * refusal(), isInside() or copy() on names from it. Several refusals are matched by a piece of
 * their message, so rewording a reason can break these tests.
 */
#include "Platform/Base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace SafeFileTestFile {

// Must stay void: ASSERT_TRUE returns from this helper alone, and the caller carries on after a
// failure.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A folder with the shapes a stranger's file can take: a plain file, a link
// to it, a link out of the folder, a device, a FIFO, a folder.
class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        inside_ = dir_.filePath(QStringLiteral("inside"));
        ASSERT_TRUE(QDir().mkpath(inside_));
        write(path("secret"), "private key");
        write(in("plain.jpg"), "0123456789");
        ASSERT_TRUE(QFile::link(in("plain.jpg"), in("near.jpg")));
        ASSERT_TRUE(QFile::link(path("secret"), in("far.jpg")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), in("zero.json")));
        // Opening a FIFO for reading normally blocks until a writer appears, so a read that
        // skipped the type check could hang here; /dev/zero above would never reach an end.
        ASSERT_EQ(::mkfifo(QFile::encodeName(in("pipe.json")).constData(), 0600), 0);
        ASSERT_TRUE(QDir().mkpath(in("folder.jpg")));
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QString in(const char* name) const { return QDir(inside_).filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir_;
    QString inside_;
};

} // namespace SafeFileTestFile

using namespace SafeFileTestFile;
using Platform::SafeFile::Rules;

TEST_F(SafeFileTest, ReadsOnlyRegularFilesWithinTheirBoundAndFolder)
{
    struct Case {
        const char* name;
        Rules rules;
        bool readable;
        const char* why; // part of the refusal
    };
    // In order: the size bound in bytes, the folder, and whether links may be followed. An empty
    // folder skips the folder check, as the far.jpg row with default rules shows. The bound is
    // inclusive: the 10-byte file passes a bound of 10 and fails one of 9.
    const Rules inFolder{-1, inside_, true};
    const Case cases[] = {
        {"plain.jpg", {}, true, ""},
        {"plain.jpg", {10, {}, true}, true, ""},
        {"plain.jpg", {9, {}, true}, false, "larger than the 9 bytes"},
        {"near.jpg", inFolder, true, ""},
        {"near.jpg", {-1, {}, false}, false, "is a link"},
        {"far.jpg", inFolder, false, "outside the folder"},
        {"far.jpg", {}, true, ""},
        {"zero.json", {}, false, "a device"},
        {"pipe.json", {}, false, "a pipe"},
        {"folder.jpg", {}, false, "a folder"},
        {"missing.jpg", {}, false, "does not exist"},
    };
    for (const Case& c : cases) {
        const QString file = in(c.name);
        // refusal() and read() have to give the same verdict on each row, and for a refused file
        // both must name the expected reason.
        const QString refusal = Platform::SafeFile::refusal(file, c.rules);
        bool ok = false;
        QString why;
        const QByteArray bytes = Platform::SafeFile::read(file, c.rules, &ok, &why);
        EXPECT_EQ(ok, c.readable) << c.name << ": " << why.toStdString();
        EXPECT_EQ(refusal.isEmpty(), c.readable) << c.name << ": " << refusal.toStdString();
        if (c.readable) {
            EXPECT_FALSE(bytes.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.name << ": " << why.toStdString();
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.why))) << c.name << ": " << refusal.toStdString();
        }
    }
}

TEST_F(SafeFileTest, InsideMeansBelowTheRealFolderNotBesideIt)
{
    using Platform::SafeFile::isInside;
    EXPECT_TRUE(isInside(in("plain.jpg"), inside_));
    // This path leaves the folder and comes back, so it has to be resolved before it is compared.
    EXPECT_TRUE(isInside(inside_ + QStringLiteral("/../inside/plain.jpg"), inside_));
    // The link itself lies in the folder; its target, which decides, does not.
    EXPECT_FALSE(isInside(in("far.jpg"), inside_));
    EXPECT_FALSE(isInside(inside_, inside_));
    // A sibling whose name starts with the folder's.
    write(path("inside2"), "x");
    EXPECT_FALSE(isInside(path("inside2"), inside_));
}

TEST_F(SafeFileTest, CopyNeverReplacesAndLeavesNothingWhenRefused)
{
    using Platform::SafeFile::copy;
    QString why;
    const QString target = path("copy.jpg");
    ASSERT_TRUE(copy(in("plain.jpg"), target, {}, &why)) << why.toStdString();
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("0123456789"));
    EXPECT_EQ(copied.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    EXPECT_FALSE(copy(in("plain.jpg"), target, {}, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("exists already")));

    for (const char* refused : {"zero.json", "pipe.json", "far.jpg"}) {
        const QString to = path("refused");
        // far.jpg breaks two rules here: it leads outside inside_, and its target's 11 bytes
        // exceed the bound of 5.
        EXPECT_FALSE(copy(in(refused), to, {5, inside_, true}, &why)) << refused;
        EXPECT_FALSE(QFileInfo::exists(to)) << refused;
    }
    // Too large: refused before a byte is written, and no partial file stays.
    EXPECT_FALSE(copy(in("plain.jpg"), path("small"), {4, {}, true}, &why));
    // Lists files only, so the inside folder is not counted; "small" and "refused" must both be
    // absent.
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files);
    EXPECT_EQ(left, (QStringList{QStringLiteral("copy.jpg"), QStringLiteral("secret")}));
}
