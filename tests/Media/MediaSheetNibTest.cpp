/*
 * Checks how a nib registered for one class of owner gets built. The test registers the same name
 * twice with lambdas that count their runs, then instantiates the nib for a QTimer, which must run
 * the first lambda alone, and for a plain QObject, which must run neither. The variables those
 * lambdas write to are what the test compares.
 */
#include "Classes/Media/MediaSheetNib.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

namespace MediaSheetNibTestFile {

const QString nibName = QStringLiteral("MediaSheetNibTestSheet");

// Registers the test nib afresh; unregisters it when done.
struct RegisteredNib {
    RegisteredNib() { Platform::Nib::unregisterNib(nibName); }
    ~RegisteredNib() { Platform::Nib::unregisterNib(nibName); }
};

TEST(MediaSheetNibTest, BuildsOnceRegisteredForAnOwnerOfTheSheetsClassOnly)
{
    // Lives to the end of the test, so that the registered lambda, which refers to the test's
    // local variables, does not stay registered for a later test to run.
    RegisteredNib registered;
    int builds = 0;
    QTimer* builtFor = nullptr;
    Platform::View* content = nullptr;
    MediaSheetNib::registerOwnedNib<QTimer>(nibName, [&](Platform::NibContext& nib, QTimer* owner) {
        ++builds;
        builtFor = owner;
        content = MediaSheetNib::makeContentView(nib, 480, 230);
    });
    // A second registration under the name changes nothing.
    int laterBuilds = 0;
    MediaSheetNib::registerOwnedNib<QTimer>(nibName, [&](Platform::NibContext&, QTimer*) { ++laterBuilds; });

    QTimer sheet;
    QList<Platform::QObjectPointer> objects;
    ASSERT_TRUE(Platform::Nib(nibName).instantiateWithOwner(&sheet, &objects));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(laterBuilds, 0);
    EXPECT_EQ(builtFor, &sheet);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->frame(), QRectF(0, 0, 480, 230));
    EXPECT_EQ(content->autoresizingMask(), quint64(Platform::ViewWidthSizable | Platform::ViewHeightSizable));

    // Another class of owner fails the nib before anything is built.
    QObject stranger;
    QList<Platform::QObjectPointer> none;
    EXPECT_FALSE(Platform::Nib(nibName).instantiateWithOwner(&stranger, &none));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(laterBuilds, 0);

}

} // namespace MediaSheetNibTestFile
