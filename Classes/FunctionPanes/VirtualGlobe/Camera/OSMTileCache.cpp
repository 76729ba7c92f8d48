/*
 * Holds tile entries in a hash for lookup by key and in a linked list ordered by use, and keeps
 * both in step with size_. Added and touched entries go to the last end, while eviction starts at
 * the first. Deleting an entry writes to its quadtree node, so a node must clear the entry's
 * reference before it goes away itself. Two sets of keys remember the tiles that could not be had,
 * apart from the entries.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"

#include <QStringList>

OSMTileCacheObject::OSMTileCacheObject(QString tileKey, TileKeyStruct tile)
    : tileKey_(std::move(tileKey))
    , tile_(tile)
{
}

OSMTileCacheObject::~OSMTileCacheObject()
{
    // The node holds a bare pointer to the texture this entry keeps, so it has to let go of it
    // before the entry's members are destroyed.
    if (node_) {
        node_->setTileCacheObject(nullptr);
        node_->setTexture(nullptr);
        node_->setTextureLoaded(false);
    }
}

void OSMTileCacheObject::setImageData(QImage image)
{
    imageData_ = std::move(image);
    // A null image leaves the flag as it was, so it never undoes an earlier successful decode.
    if (!imageData_.isNull()) hasDecodedData_ = true;
}

QString OSMTileCache::tileKeyForX(int x, int y, int z)
{
    return QStringLiteral("%1;%2;%3").arg(x).arg(y).arg(z);
}

TileKeyStruct OSMTileCache::tileKeyStructFromTileKey(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char(';'));
    // Both "5;3" (two parts) and "5;a;4" (no number) give {0, 0, 0}, the same result as the valid
    // key "0;0;0".
    if (parts.size() != 3) return {};
    bool okX = false;
    bool okY = false;
    bool okZ = false;
    const TileKeyStruct tile{parts[0].toInt(&okX), parts[1].toInt(&okY), parts[2].toInt(&okZ)};
    if (!okX || !okY || !okZ) return {};
    return tile;
}

OSMTileCache::OSMTileCache() = default;

OSMTileCache::~OSMTileCache()
{
    clear();
}

OSMTileCacheObject* OSMTileCache::objectForKey(const QString& key) const
{
    return entries_.value(key, nullptr);
}

QStringList OSMTileCache::keysInOrder() const
{
    QStringList keys;
    for (const OSMTileCacheObject* entry = first_; entry; entry = entry->next_) keys << entry->tileKey_;
    return keys;
}

void OSMTileCache::unlink(OSMTileCacheObject* entry)
{
    // A missing neighbour means the entry is that end of the list, so first_ or last_ moves on.
    // The entry must be linked: for a loose one both ends would become null and the list would be
    // lost.
    if (entry->prev_) entry->prev_->next_ = entry->next_;
    else first_ = entry->next_;
    if (entry->next_) entry->next_->prev_ = entry->prev_;
    else last_ = entry->prev_;
    entry->prev_ = nullptr;
    entry->next_ = nullptr;
}

void OSMTileCache::append(OSMTileCacheObject* entry)
{
    entry->prev_ = last_;
    entry->next_ = nullptr;
    if (last_) last_->next_ = entry;
    else first_ = entry;
    last_ = entry;
}

OSMTileCacheObject* OSMTileCache::addObject(const QString& key, TileKeyStruct tile, OSMQuadTreeNode* node)
{
    // Inserting over an existing key would replace the hash's pointer but leave the old entry in
    // the list. Removing it first also clears the tileCacheObject of the node it refers to, which
    // may be the node passed in.
    if (OSMTileCacheObject* existing = entries_.value(key, nullptr)) removeObject(existing);
    auto* entry = new OSMTileCacheObject(key, tile);
    entry->node_ = node;
    if (node) {
        // A node has one entry: the one it leaves must not detach it later
        // (its eviction would take the node's new tile and texture).
        if (OSMTileCacheObject* previous = node->tileCacheObject()) previous->node_ = nullptr;
        node->setTileCacheObject(entry);
    }
    append(entry);
    entries_.insert(key, entry);
    ++size_;
    return entry;
}

void OSMTileCache::touch(OSMTileCacheObject* entry)
{
    if (!entry || entry == last_) return;
    unlink(entry);
    append(entry);
}

bool OSMTileCache::removeFirstTileCacheObject(const OSMTileCacheObject* keep)
{
    // Each entry is looked at once at most: locked ones (and keep) go to the
    // end, so a cache of nothing but those ends the walk.
    int looked = 0;
    // With three locked entries A, B, C, each moves to the end once, the order is A, B, C again
    // after three looks, and the answer is false.
    while (first_ && looked < size_) {
        OSMTileCacheObject* entry = first_;
        ++looked;
        if (entry->locked_ || entry == keep) {
            touch(entry);
            continue;
        }
        removeObject(entry);
        return true;
    }
    return false;
}

void OSMTileCache::removeObject(OSMTileCacheObject* entry)
{
    if (!entry) return;
    // The links and the key are read from the entry, so the delete comes last; the destructor then
    // detaches the node.
    unlink(entry);
    entries_.remove(entry->tileKey_);
    --size_;
    delete entry;
}

void OSMTileCache::clear()
{
    OSMTileCacheObject* entry = first_;
    first_ = nullptr;
    last_ = nullptr;
    while (entry) {
        // The link is read before the delete because it lives in the entry. The hash still holds
        // the freed pointers until it is cleared below.
        OSMTileCacheObject* next = entry->next_;
        delete entry;
        entry = next;
    }
    entries_.clear();
    size_ = 0;
    refused_.clear();
    noConnection_.clear();
}

void OSMTileCache::markNotAvailable(const QString& key, Failure reason)
{
    // A refusal outranks a lost connection, and a key stands in one set at most, so
    // notAvailableCount() counts no tile twice.
    if (reason == Failure::Refused) {
        noConnection_.remove(key);
        refused_.insert(key);
    } else if (!refused_.contains(key)) {
        noConnection_.insert(key);
    }
}

bool OSMTileCache::isNotAvailable(const QString& key) const
{
    return refused_.contains(key) || noConnection_.contains(key);
}

int OSMTileCache::forgetConnectionFailures()
{
    const int count = int(noConnection_.size());
    // removeObject() leaves noConnection_ alone, so the set can be walked while entries go.
    for (const QString& key : std::as_const(noConnection_)) {
        OSMTileCacheObject* entry = entries_.value(key, nullptr);
        if (entry && !entry->hasDecodedData_) removeObject(entry);
    }
    noConnection_.clear();
    return count;
}
