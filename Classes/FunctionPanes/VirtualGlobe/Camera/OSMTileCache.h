#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class OSMQuadTreeNode;

// A tile's texture as the cache keeps it. The OpenGL side implements it; the
// cache and the quadtree only hold and hand it on, so they need no context.
class OSMTileTexture {
public:
    virtual ~OSMTileTexture() = default;
    // The OpenGL name (0 for none).
    virtual unsigned glName() const = 0;
};

// Column, row and zoom level of a tile.
struct TileKeyStruct {
    int x = 0;
    int y = 0;
    int z = 0;
    bool operator==(const TileKeyStruct& other) const = default;
};

// One cached tile of the globe: its key, its decoded picture until the
// texture holds it, its texture, the quadtree node using it and its links in
// the cache's least-recently-used list. Owned by the OSMTileCache.
class OSMTileCacheObject {
public:
    OSMTileCacheObject(QString tileKey, TileKeyStruct tile);
    // Detaches its node: the node loses its tileCacheObject, its texture and
    // textureLoaded.
    ~OSMTileCacheObject();
    OSMTileCacheObject(const OSMTileCacheObject&) = delete;
    OSMTileCacheObject& operator=(const OSMTileCacheObject&) = delete;

    const QString& tileKey() const { return tileKey_; }
    TileKeyStruct tile() const { return tile_; }

    // The decoded picture (premultiplied RGBA) between decoding and upload;
    // released once its texture holds it, so the cache costs its textures only.
    const QImage& imageData() const { return imageData_; }
    void setImageData(QImage image);
    void releaseImageData() { imageData_ = QImage(); }
    // Whether a picture was ever decoded for it (stays true after the pixels
    // are released): a node connecting to the entry then has its texture.
    bool hasDecodedData() const { return hasDecodedData_; }
    void setHasDecodedData(bool decoded) { hasDecodedData_ = decoded; }

    const std::shared_ptr<OSMTileTexture>& texture() const { return texture_; }
    void setTexture(std::shared_ptr<OSMTileTexture> texture) { texture_ = std::move(texture); }

    // The node using the tile (not owned); null when none.
    OSMQuadTreeNode* node() const { return node_; }
    void setNode(OSMQuadTreeNode* node) { node_ = node; }

    OSMTileCacheObject* prevObject() const { return prev_; }
    OSMTileCacheObject* nextObject() const { return next_; }
    // Locked entries (the resource tiles) are never evicted.
    bool locked() const { return locked_; }
    void setLocked(bool locked) { locked_ = locked; }

private:
    friend class OSMTileCache;
    QString tileKey_;
    TileKeyStruct tile_;
    QImage imageData_;
    bool hasDecodedData_ = false;
    std::shared_ptr<OSMTileTexture> texture_;
    OSMQuadTreeNode* node_ = nullptr;
    OSMTileCacheObject* prev_ = nullptr;
    OSMTileCacheObject* next_ = nullptr;
    bool locked_ = false;
};

// The globe's tile cache: entries by key in a doubly linked list from the
// least (first) to the most (last) recently used, at most maxTileCacheSize
// of them after an eviction, and the tiles that could not be had. Main
// thread only; no OpenGL (an entry's texture goes with the entry).
class OSMTileCache {
public:
    static constexpr int kDefaultMaxTileCacheSize = 600;

    // "x;y;z" (for column 5, row 3, zoom 4: "5;3;4").
    static QString tileKeyForX(int x, int y, int z);
    // The three numbers of a key; {0, 0, 0} for a key that is not one.
    static TileKeyStruct tileKeyStructFromTileKey(const QString& key);

    OSMTileCache();
    ~OSMTileCache();
    OSMTileCache(const OSMTileCache&) = delete;
    OSMTileCache& operator=(const OSMTileCache&) = delete;

    int tileCacheSize() const { return size_; }
    int maxTileCacheSize() const { return maxSize_; }
    void setMaxTileCacheSize(int size) { maxSize_ = size; }

    OSMTileCacheObject* objectForKey(const QString& key) const;
    OSMTileCacheObject* firstTileCacheObject() const { return first_; }
    OSMTileCacheObject* lastTileCacheObject() const { return last_; }
    // The keys from the least to the most recently used.
    QStringList keysInOrder() const;

    // A new entry (unlocked, no data, no texture) for node at the most
    // recently used end; the node's tileCacheObject becomes it.
    OSMTileCacheObject* addObject(const QString& key, TileKeyStruct tile, OSMQuadTreeNode* node);
    // Makes the entry the most recently used (the last entry, also of a
    // one-entry cache, stays where it is).
    void touch(OSMTileCacheObject* entry);
    // Evicts the least recently used unlocked entry other than keep (the
    // entry being uploaded): locked entries met first move to the end. False
    // when no entry could be evicted.
    bool removeFirstTileCacheObject(const OSMTileCacheObject* keep = nullptr);
    // Removes one entry now (its node detaches).
    void removeObject(OSMTileCacheObject* entry);
    // Every entry and every failure mark go.
    void clear();

    // Tiles that could not be had: never asked for again until the cache is
    // emptied, except those that failed for want of a connection, which
    // forgetConnectionFailures() lets go when the connection is back.
    enum class Failure { Refused, NoConnection };
    void markNotAvailable(const QString& key, Failure reason);
    bool isNotAvailable(const QString& key) const;
    int notAvailableCount() const { return int(refused_.size() + noConnection_.size()); }
    // Unmarks the tiles that failed for want of a connection and removes
    // their entries still without data, so their nodes ask for them again.
    // Answers how many tiles were unmarked.
    int forgetConnectionFailures();

private:
    void unlink(OSMTileCacheObject* entry);
    void append(OSMTileCacheObject* entry);

    QHash<QString, OSMTileCacheObject*> entries_; // owned
    OSMTileCacheObject* first_ = nullptr;
    OSMTileCacheObject* last_ = nullptr;
    int size_ = 0;
    int maxSize_ = kDefaultMaxTileCacheSize;
    QSet<QString> refused_;
    QSet<QString> noConnection_;
};
