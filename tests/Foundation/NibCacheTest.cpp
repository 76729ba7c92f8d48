/*
 * Follows one nib name through the cache, from a failed lookup to registration, a cached hit and
 * instantiation, while a log handler checks that none of it logs a line.
 */
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/Log.h"
#include "support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace Platform;

TEST(NibCache, LoadsANibOnceAndRemembersNoFailure)
{
    // The cache is shared by the whole process, so it is emptied here and again at the end.
    NibCache::removeAllNibs();
    QStringList lines;
    const LogHandler previous = setLogHandler([&](const QString& line) { lines << line; });

    EXPECT_EQ(NibCache::nibNamed(QString()), nullptr);
    EXPECT_EQ(NibCache::nibNamed(QStringLiteral("NibCacheTestLater")), nullptr);

    int built = 0;
    Nib::registerNib(QStringLiteral("NibCacheTestLater"), [&](NibContext& nib) {
        ++built;
        nib.addTopLevelObject(nib.make<QObject>());
    });
    // Registered later: found now, because the failure was not remembered.
    const std::shared_ptr<Nib> first = NibCache::nibNamed(QStringLiteral("NibCacheTestLater"));
    ASSERT_NE(first, nullptr);
    // Re-registering does not reach callers: the cache keeps what it read.
    Nib::registerNib(QStringLiteral("NibCacheTestLater"), [](NibContext&) {});
    EXPECT_EQ(NibCache::nibNamed(QStringLiteral("NibCacheTestLater")), first);

    QList<QObjectPointer> objects;
    ASSERT_TRUE(first->instantiateWithOwner(nullptr, &objects));
    // The empty block registered second would leave this at 0.
    EXPECT_EQ(built, 1);
    EXPECT_EQ(objects.size(), 1);

    // The handler captures the local lines by reference, so the previous one must be back before
    // the test returns.
    setLogHandler(previous);
    EXPECT_TRUE(lines.isEmpty()) << qPrintable(lines.join('\n'));
    Nib::unregisterNib(QStringLiteral("NibCacheTestLater"));
    NibCache::removeAllNibs();
}
