#include "Platform/Base/MemoryRelease.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace MemoryReleaseTestFile {

// Resident pages of this process now, in bytes (second field of statm).
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : -1;
}

} // namespace MemoryReleaseTestFile

using namespace MemoryReleaseTestFile;

TEST(MemoryReleaseTest, FreedSmallBlocksGoBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#endif
    // Small blocks, as a tree's objects are: freed, the allocator keeps their
    // pages for reuse until it is asked to let them go.
    constexpr qint64 blocks = 400000, blockSize = 200;
    std::unique_ptr<char[]> last; // keeps the heap's end in use, so nothing trims it by itself
    {
        std::vector<std::unique_ptr<char[]>> held;
        held.reserve(blocks);
        for (qint64 i = 0; i < blocks; ++i) {
            held.emplace_back(new char[blockSize]);
            held.back()[0] = char(i); // touch the page
        }
        last = std::move(held.back());
    }
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(Platform::releaseFreeMemoryToSystem());
    const qint64 after = residentBytes();
    // Most of the 80 MB (some pages stay shared with live blocks).
    EXPECT_LT(after, before - blocks * blockSize / 2) << before << " -> " << after;
}

TEST(MemoryReleaseTest, KeptFreedMemoryStaysUntilTheLastKeeperEnds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#endif
    // Blocks of this size are handed back at once when freed, unless kept:
    // a PDF writer's page buffers are of this kind.
    constexpr size_t blockSize = 48u * 1024 * 1024;
    const auto churn = [] {
        auto* block = static_cast<char*>(malloc(blockSize));
        for (size_t i = 0; i < blockSize; i += 4096) block[i] = char(i);
        free(block);
    };
    churn();
    const qint64 baseline = residentBytes();
    ASSERT_GT(baseline, 0);
    auto outer = std::make_unique<Platform::FreedMemoryKeeper>();
    if (!Platform::FreedMemoryKeeper::isKeeping()) GTEST_SKIP() << "the allocator cannot keep freed memory";
    {
        const Platform::FreedMemoryKeeper inner;
        churn();
    }
    // The inner keeper's end leaves the outer one keeping.
    EXPECT_TRUE(Platform::FreedMemoryKeeper::isKeeping());
    EXPECT_GT(residentBytes(), baseline + qint64(blockSize) / 2);
    churn(); // reuses the kept pages instead of taking more
    EXPECT_LT(residentBytes(), baseline + qint64(blockSize) * 3 / 2);
    outer.reset();
    EXPECT_FALSE(Platform::FreedMemoryKeeper::isKeeping());
    // The allocator's own decay is back, and the kept pages go.
    EXPECT_LT(residentBytes(), baseline + qint64(blockSize) / 2);
}
