#include "tests/FunctionPanes/VirtualGlobeCamera/FakeTileTexture.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace OSMTileCacheTestFile {

using FakeTexture = FakeTileTexture;

// A cache whose entries belong to nodes (not in a tree: the cache only
// needs somebody to detach).
class OSMTileCacheTest : public ::testing::Test {
protected:
    OSMTileCacheObject* add(int x, int y = 0, int z = 5)
    {
        nodes.push_back(std::make_unique<OSMQuadTreeNode>(x, y, z, z, 0, 0, 0, 0, nullptr, nullptr));
        OSMQuadTreeNode* node = nodes.back().get();
        OSMTileCacheObject* entry = cache.addObject(OSMTileCache::tileKeyForX(x, y, z), {x, y, z}, node);
        entry->setTexture(std::make_shared<FakeTexture>(100 + x));
        node->setTexture(entry->texture().get());
        node->setTextureLoaded(true);
        return entry;
    }
    OSMQuadTreeNode* nodeOf(int index) const { return nodes[size_t(index)].get(); }

    // The list walked both ways agrees with the key order and the size.
    void expectListConsistent() const
    {
        const QStringList keys = cache.keysInOrder();
        ASSERT_EQ(keys.size(), cache.tileCacheSize());
        QStringList backwards;
        for (const OSMTileCacheObject* e = cache.lastTileCacheObject(); e; e = e->prevObject())
            backwards.prepend(e->tileKey());
        EXPECT_EQ(backwards, keys);
        if (keys.isEmpty()) {
            EXPECT_EQ(cache.firstTileCacheObject(), nullptr);
            EXPECT_EQ(cache.lastTileCacheObject(), nullptr);
        } else {
            EXPECT_EQ(cache.firstTileCacheObject()->prevObject(), nullptr);
            EXPECT_EQ(cache.lastTileCacheObject()->nextObject(), nullptr);
        }
        for (const QString& key : keys) EXPECT_NE(cache.objectForKey(key), nullptr) << key.toStdString();
    }

    static QString key(int x, int y = 0, int z = 5) { return OSMTileCache::tileKeyForX(x, y, z); }
    static QStringList keys(std::initializer_list<int> columns)
    {
        QStringList list;
        for (int x : columns) list << key(x);
        return list;
    }

    // Nodes outlive the cache (declared first, destroyed last).
    std::vector<std::unique_ptr<OSMQuadTreeNode>> nodes;
    OSMTileCache cache;
};

TEST(OSMTileCacheKeyTest, KeysAndTheirNumbers)
{
    EXPECT_EQ(OSMTileCache::tileKeyForX(5, 3, 4), QStringLiteral("5;3;4"));
    EXPECT_EQ(OSMTileCache::tileKeyForX(4095, 0, 12), QStringLiteral("4095;0;12"));
    const struct {
        const char* key;
        TileKeyStruct expected;
    } cases[] = {
        {"5;3;4", {5, 3, 4}},
        {"0;0;0", {0, 0, 0}},
        {"4095;4095;12", {4095, 4095, 12}},
        // Not keys: nothing of them is taken.
        {"", {0, 0, 0}},
        {"5;3", {0, 0, 0}},
        {"5;3;4;1", {0, 0, 0}},
        {"5;x;4", {0, 0, 0}},
        {"5,3,4", {0, 0, 0}},
        {"5;3;", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const TileKeyStruct tile = OSMTileCache::tileKeyStructFromTileKey(QString::fromLatin1(c.key));
        EXPECT_EQ(tile, c.expected) << c.key;
    }
    // Every key makes its way back.
    for (const TileKeyStruct tile : {TileKeyStruct{7, 2, 3}, TileKeyStruct{1, 4095, 12}})
        EXPECT_EQ(OSMTileCache::tileKeyStructFromTileKey(OSMTileCache::tileKeyForX(tile.x, tile.y, tile.z)), tile);
}

TEST_F(OSMTileCacheTest, AddingGivesTheNodeItsEntryAtTheRecentEnd)
{
    OSMTileCacheObject* a = add(1);
    OSMTileCacheObject* b = add(2);
    EXPECT_EQ(nodeOf(0)->tileCacheObject(), a);
    EXPECT_EQ(a->node(), nodeOf(0));
    EXPECT_EQ(b->tile(), (TileKeyStruct{2, 0, 5}));
    EXPECT_FALSE(b->hasDecodedData());
    EXPECT_FALSE(b->locked());
    EXPECT_EQ(cache.keysInOrder(), keys({1, 2}));
    EXPECT_EQ(cache.objectForKey(key(2)), b);
    EXPECT_EQ(cache.objectForKey(key(3)), nullptr);
    expectListConsistent();
}

TEST_F(OSMTileCacheTest, TouchMakesAnEntryTheMostRecentlyUsed)
{
    // One entry: stays the only one, first and last.
    OSMTileCacheObject* only = add(0);
    cache.touch(only);
    EXPECT_EQ(cache.firstTileCacheObject(), only);
    EXPECT_EQ(cache.lastTileCacheObject(), only);
    EXPECT_EQ(only->prevObject(), nullptr);
    EXPECT_EQ(only->nextObject(), nullptr);
    expectListConsistent();

    OSMTileCacheObject* one = add(1);
    OSMTileCacheObject* two = add(2);
    add(3);
    // The last entry stays where it is.
    cache.touch(cache.lastTileCacheObject());
    EXPECT_EQ(cache.keysInOrder(), keys({0, 1, 2, 3}));
    expectListConsistent();
    // A middle one moves to the end, its neighbours close up.
    cache.touch(two);
    EXPECT_EQ(cache.keysInOrder(), keys({0, 1, 3, 2}));
    EXPECT_EQ(one->nextObject()->tileKey(), key(3));
    expectListConsistent();
    // The first one.
    cache.touch(only);
    EXPECT_EQ(cache.keysInOrder(), keys({1, 3, 2, 0}));
    EXPECT_EQ(cache.firstTileCacheObject(), one);
    expectListConsistent();
    cache.touch(nullptr);
    EXPECT_EQ(cache.keysInOrder(), keys({1, 3, 2, 0}));
}

TEST_F(OSMTileCacheTest, EvictionAt601EntriesMovesALockedFirstEntryToTheEnd)
{
    for (int x = 0; x < 601; ++x) add(x);
    cache.firstTileCacheObject()->setLocked(true);
    ASSERT_GT(cache.tileCacheSize(), cache.maxTileCacheSize());

    EXPECT_TRUE(cache.removeFirstTileCacheObject());
    EXPECT_EQ(cache.tileCacheSize(), 600);
    // The locked tile was passed over and is now the most recent; the next
    // least recently used went, and its node lost the tile.
    EXPECT_EQ(cache.lastTileCacheObject()->tileKey(), key(0));
    EXPECT_EQ(cache.firstTileCacheObject()->tileKey(), key(2));
    EXPECT_EQ(cache.objectForKey(key(1)), nullptr);
    EXPECT_EQ(nodeOf(1)->tileCacheObject(), nullptr);
    EXPECT_EQ(nodeOf(1)->texture(), nullptr);
    EXPECT_FALSE(nodeOf(1)->textureLoaded());
    // The others keep theirs.
    EXPECT_TRUE(nodeOf(0)->textureLoaded());
    EXPECT_TRUE(nodeOf(2)->textureLoaded());
    expectListConsistent();
}

TEST_F(OSMTileCacheTest, TheEntryBeingUploadedIsNeverEvicted)
{
    OSMTileCacheObject* uploading = add(0);
    add(1);
    add(2);
    EXPECT_TRUE(cache.removeFirstTileCacheObject(uploading));
    EXPECT_NE(cache.objectForKey(key(0)), nullptr);
    EXPECT_EQ(cache.keysInOrder(), keys({2, 0}));
    EXPECT_TRUE(nodeOf(0)->textureLoaded());
    expectListConsistent();

    // Nothing but locked entries and the one being uploaded: nothing goes.
    cache.objectForKey(key(2))->setLocked(true);
    EXPECT_FALSE(cache.removeFirstTileCacheObject(uploading));
    EXPECT_EQ(cache.tileCacheSize(), 2);
    expectListConsistent();
    // Without keep the unlocked one is evictable again.
    EXPECT_TRUE(cache.removeFirstTileCacheObject());
    EXPECT_EQ(cache.keysInOrder(), keys({2}));
    EXPECT_EQ(nodeOf(0)->tileCacheObject(), nullptr);

    OSMTileCache empty;
    EXPECT_FALSE(empty.removeFirstTileCacheObject());
}

TEST_F(OSMTileCacheTest, RemovingAnEntryDetachesItsNodeAndANodeGoingDetachesItsEntry)
{
    OSMTileCacheObject* a = add(0);
    add(1);
    cache.removeObject(a);
    EXPECT_EQ(nodeOf(0)->tileCacheObject(), nullptr);
    EXPECT_FALSE(nodeOf(0)->textureLoaded());
    EXPECT_EQ(cache.keysInOrder(), keys({1}));

    // The node goes first: the entry stays cached without a node.
    OSMTileCacheObject* b = cache.objectForKey(key(1));
    nodes[1].reset();
    EXPECT_EQ(b->node(), nullptr);
    EXPECT_EQ(cache.tileCacheSize(), 1);
    cache.removeObject(b);
    EXPECT_EQ(cache.tileCacheSize(), 0);
    expectListConsistent();
}

TEST_F(OSMTileCacheTest, AddingAKeyAgainReplacesItsEntry)
{
    OSMTileCacheObject* first = add(0);
    first->setHasDecodedData(true);
    add(1);
    OSMQuadTreeNode other(0, 0, 5, 5, 0, 0, 0, 0, nullptr, nullptr);
    OSMTileCacheObject* second = cache.addObject(key(0), {0, 0, 5}, &other);
    EXPECT_EQ(cache.tileCacheSize(), 2);
    EXPECT_EQ(cache.objectForKey(key(0)), second);
    EXPECT_FALSE(second->hasDecodedData());
    EXPECT_EQ(cache.keysInOrder(), keys({1, 0}));
    EXPECT_EQ(nodeOf(0)->tileCacheObject(), nullptr);
    EXPECT_EQ(other.tileCacheObject(), second);
    cache.removeObject(second);
}

TEST_F(OSMTileCacheTest, ANodeTakingANewEntryLeavesTheOldOneWithoutIt)
{
    // A node whose tile is added again under another key (a new tile set)
    // must not be detached later by the entry it left behind.
    OSMTileCacheObject* old = add(0);
    OSMTileCacheObject* fresh = cache.addObject(QStringLiteral("other"), {0, 0, 5}, nodeOf(0));
    EXPECT_EQ(old->node(), nullptr);
    EXPECT_EQ(nodeOf(0)->tileCacheObject(), fresh);
    cache.removeObject(old);
    EXPECT_EQ(nodeOf(0)->tileCacheObject(), fresh);
}

TEST_F(OSMTileCacheTest, ClearEmptiesEntriesAndMarks)
{
    add(0)->setLocked(true);
    add(1);
    cache.markNotAvailable(key(7), OSMTileCache::Failure::Refused);
    cache.markNotAvailable(key(8), OSMTileCache::Failure::NoConnection);
    cache.clear();
    EXPECT_EQ(cache.tileCacheSize(), 0);
    EXPECT_EQ(cache.objectForKey(key(0)), nullptr);
    EXPECT_EQ(cache.notAvailableCount(), 0);
    EXPECT_FALSE(cache.isNotAvailable(key(7)));
    EXPECT_FALSE(cache.isNotAvailable(key(8)));
    EXPECT_EQ(nodeOf(0)->tileCacheObject(), nullptr);
    EXPECT_EQ(nodeOf(1)->tileCacheObject(), nullptr);
    EXPECT_FALSE(nodeOf(0)->textureLoaded());
    expectListConsistent();
    // Usable again.
    add(2);
    EXPECT_EQ(cache.keysInOrder(), keys({2}));
}

TEST_F(OSMTileCacheTest, FailureMarks)
{
    using Failure = OSMTileCache::Failure;
    cache.markNotAvailable(key(1), Failure::NoConnection);
    cache.markNotAvailable(key(1), Failure::Refused);
    // A refusal is not made a connection failure again.
    cache.markNotAvailable(key(2), Failure::Refused);
    cache.markNotAvailable(key(2), Failure::NoConnection);
    cache.markNotAvailable(key(3), Failure::NoConnection);
    cache.markNotAvailable(key(3), Failure::NoConnection);
    EXPECT_EQ(cache.notAvailableCount(), 3);
    EXPECT_TRUE(cache.isNotAvailable(key(1)));
    EXPECT_TRUE(cache.isNotAvailable(key(3)));
    EXPECT_FALSE(cache.isNotAvailable(key(4)));

    EXPECT_EQ(cache.forgetConnectionFailures(), 1);
    EXPECT_TRUE(cache.isNotAvailable(key(1)));
    EXPECT_TRUE(cache.isNotAvailable(key(2)));
    EXPECT_FALSE(cache.isNotAvailable(key(3)));
    EXPECT_EQ(cache.forgetConnectionFailures(), 0);
}

TEST_F(OSMTileCacheTest, ForgettingConnectionFailuresDropsTheirEntriesWithoutData)
{
    using Failure = OSMTileCache::Failure;
    add(0); // failed for want of a connection, no data: goes
    add(1)->setHasDecodedData(true); // failed later but has its picture: stays
    add(2); // refused: stays, and stays marked
    add(3); // fine
    nodeOf(0)->setTextureLoaded(false);
    nodeOf(2)->setTextureLoaded(false);
    cache.markNotAvailable(key(0), Failure::NoConnection);
    cache.markNotAvailable(key(1), Failure::NoConnection);
    cache.markNotAvailable(key(2), Failure::Refused);
    cache.markNotAvailable(key(9), Failure::NoConnection); // no entry at all

    EXPECT_EQ(cache.forgetConnectionFailures(), 3);
    EXPECT_EQ(cache.keysInOrder(), keys({1, 2, 3}));
    // Its node has no entry now, so it asks for the tile again.
    EXPECT_EQ(nodeOf(0)->tileCacheObject(), nullptr);
    EXPECT_NE(nodeOf(1)->tileCacheObject(), nullptr);
    EXPECT_NE(nodeOf(2)->tileCacheObject(), nullptr);
    EXPECT_FALSE(cache.isNotAvailable(key(0)));
    EXPECT_FALSE(cache.isNotAvailable(key(1)));
    EXPECT_FALSE(cache.isNotAvailable(key(9)));
    EXPECT_TRUE(cache.isNotAvailable(key(2)));
    EXPECT_EQ(cache.notAvailableCount(), 1);
    expectListConsistent();
}

TEST_F(OSMTileCacheTest, DecodedDataIsReleasedButRemembered)
{
    OSMTileCacheObject* entry = add(0);
    QImage picture(256, 256, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::red);
    entry->setImageData(picture);
    EXPECT_TRUE(entry->hasDecodedData());
    EXPECT_EQ(entry->imageData().size(), QSize(256, 256));
    entry->releaseImageData();
    EXPECT_TRUE(entry->imageData().isNull());
    EXPECT_TRUE(entry->hasDecodedData());
    // A null picture is no data.
    OSMTileCacheObject* other = add(1);
    other->setImageData(QImage());
    EXPECT_FALSE(other->hasDecodedData());
}

} // namespace OSMTileCacheTestFile
