#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/Predicate.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/Store/SqliteStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVarLengthArray>
#include <functional>
#include <memory>
#include <unordered_set>

namespace Platform {

class UndoManager;

inline const QString ManagedObjectContextObjectsDidChangeNotification = QStringLiteral("NSManagedObjectContextObjectsDidChangeNotification");
inline const QString ManagedObjectContextDidSaveNotification = QStringLiteral("NSManagedObjectContextDidSaveNotification");
// User-info keys of both notifications: lists of objects (Ref<Object>).
inline const QString InsertedObjectsKey = QStringLiteral("inserted");
inline const QString UpdatedObjectsKey = QStringLiteral("updated");
inline const QString DeletedObjectsKey = QStringLiteral("deleted");

inline const QString StoreErrorDomain = QStringLiteral("OrvantaStoreErrorDomain");
enum StoreErrorCode {
    StoreNotAStoreError = 1,        // the file is not a store of this application
    StoreNewerModelError = 2,       // written by a newer model version
    StoreDamagedError = 3,          // SQLite reports damage
    StoreSaveFailedError = 4,
    StoreDeleteDeniedError = 5,     // a deny delete rule refused
    StoreIOError = 6,
    StoreFetchFailedError = 7,
    StoreMissingError = 8,          // opening an existing store that is not there
    StoreForeignObjectError = 9,    // an object of another context
};

struct FetchRequest {
    QString entityName;
    Predicate predicate;                       // null: every object
    QList<SortDescriptor> sortDescriptors;
    qint64 fetchLimit = 0;                     // 0: no limit
    qint64 fetchOffset = 0;
    bool includesSubentities = true;
    QStringList relationshipKeyPathsForPrefetching; // to-many keys of the entity, loaded in bulk

    FetchRequest() = default;
    explicit FetchRequest(QString entity, Predicate p = Predicate(), QList<SortDescriptor> sort = {})
        : entityName(std::move(entity)), predicate(std::move(p)), sortDescriptors(std::move(sort)) {}
};

// Changes of observed keys of the objects of one entity, delivered once per
// pass. allObjects: a setting changed the keys of every object.
struct EntityChanges {
    QString entityName;
    QList<ManagedObjectRef> objects;
    QList<QSet<QString>> keys;       // per object, the observed keys that changed
    bool allObjects = false;
    QSet<QString> allObjectsKeys;
};
using EntityObserver = std::function<void(const EntityChanges&)>;

// The objects of one store, their changes, undo and notifications. Belongs to
// the thread that made it and owns its own SQLite connection.
class StringPool;

class ManagedObjectContext : public QObject {
public:
    explicit ManagedObjectContext(std::shared_ptr<const ManagedObjectModel> model, QObject* parent = nullptr);
    ~ManagedObjectContext() override;

    enum class OpenMode { CreateIfMissing, OpenExisting };
    // Opens (or makes) the SQLite store at path. A file that is not a store, a
    // store of a newer model or a damaged store is refused and left as it was.
    bool openStore(const QString& path, OpenMode mode, Error* error = nullptr);
    void closeStore();
    bool hasStore() const { return bool(store_); }
    SqliteStore* store() const { return store_.get(); }
    QString storePath() const;
    QString storeIdentifier() const;
    const ManagedObjectModel* model() const { return model_.get(); }
    const EntityDescription* entity(const QString& name) const { return model_->entity(name); }

    UndoManager* undoManager() const { return undoManager_; }
    void setUndoManager(UndoManager* undoManager) { undoManager_ = undoManager; }

    // --- objects
    ManagedObjectRef insertNewObject(const QString& entityName);
    // Applies the delete rules; false (and nothing changed) when a deny rule refuses.
    bool deleteObject(ManagedObject* object, Error* error = nullptr);
    // The object with the ID: the registered one, or a fault (not checked against the store).
    ManagedObjectRef objectWithID(qint64 id);
    // The object with the ID if it exists (registered, or a row in the store), else null.
    ManagedObjectRef existingObjectWithID(qint64 id);
    // From the string form of an object ID; null for malformed or foreign IDs and deleted objects.
    ManagedObjectRef objectForID(const QString& objectIDString);
    QString objectIDString(qint64 id) const;
    const EntityDescription* entityForObjectID(qint64 id) const;
    // IDs are permanent from the insert on, so there is nothing to obtain:
    // this checks that every object belongs to this context and answers true;
    // a null object or one of another context answers false with an error.
    bool obtainPermanentIDsForObjects(const QList<ManagedObjectRef>& objects, Error* error = nullptr) const;
    int registeredObjectCount() const { return int(registered_.size()); }
    // Every object the context holds now (checks of the whole graph).
    QList<ManagedObjectRef> registeredObjects() const;

    // --- fetching
    QList<ManagedObjectRef> executeFetchRequest(const FetchRequest& request, Error* error = nullptr);
    qint64 countForFetchRequest(const FetchRequest& request, Error* error = nullptr);
    // The distinct values of an attribute among the objects matching the predicate.
    QVariantList distinctValuesForKey(const QString& entityName, const QString& key, const Predicate& predicate = Predicate(),
                                      Error* error = nullptr);

    // --- changes
    bool hasChanges() const;
    QList<ManagedObjectRef> insertedObjects() const;
    QList<ManagedObjectRef> updatedObjects() const;
    QList<ManagedObjectRef> deletedObjects() const;
    // One transaction. On failure the file stays as it was and the changes stay here.
    bool save(Error* error = nullptr);
    // Forgets every unsaved change.
    void rollback();
    // Posts the objects-did-change notification and the entity observers'
    // changes gathered since the last call; runs at the end of every pass.
    void processPendingChanges();

    // Free metadata kept in the store, written with the next save.
    QVariant metadataValueForKey(const QString& key) const;
    void setMetadataValueForKey(const QVariant& value, const QString& key);

    // --- observation of every object of an entity
    quint64 addEntityObserver(QObject* owner, const QString& entityName, const QStringList& keys, EntityObserver observer);
    void removeEntityObserver(quint64 token);

private:
    friend class ManagedObject;
    StringPool* stringPool() const { return strings_.get(); }
    friend class SqliteStore;
    struct EntityObservation;
    struct Pending;

    // Called by ManagedObject.
    void registerObject(ManagedObject* object);
    void unregisterObject(ManagedObject* object);
    void retireObject(ManagedObject* object);
    void releaseRegisteredObjects();
    void loadValues(ManagedObject* object);
    void fillFromRow(ManagedObject* object, const SqliteStore::Row& row);
    void loadToMany(ManagedObject* object, const EntityDescription::Property& property);
    void objectWillChange(ManagedObject* object);
    void noteKeyChanged(ManagedObject* object, const QString& key);
    // The store's resolver for a fetch, which says nothing of to-many
    // relationships whose destination has unsaved changes (the store's rows
    // are not what the objects hold).
    std::unique_ptr<SqlColumnResolver> resolverForFetch(const EntityDescription* concrete) const;
    bool hasUnsavedChangesOfEntity(const EntityDescription* entity) const;
    // notifySelf: send the object's own will/did notices (not needed when
    // setValueForKey already wraps the change).
    void setToOne(ManagedObject* object, const EntityDescription::Property& property, ManagedObject* destination,
                  bool notifySelf = false);
    void changeToMany(ManagedObject* object, const EntityDescription::Property& property, ManagedObject* other, bool add,
                      qint64 index = -1);
    void markToManyDirty(ManagedObject* object, int slot);
    void registerUndo(ManagedObject* target, std::function<void()> action);
    // Changes of an object inserted in the innermost open undo group need no
    // undo of their own: undoing the group removes the object, and redoing it
    // brings the object back with its values.
    bool undoIsImpliedByInsertion(const ManagedObject* object) const;
    void scheduleProcessing();
    ManagedObjectRef makeObject(const EntityDescription* entity, qint64 id);
    void undelete(const ManagedObjectRef& object, bool wasInserted);
    void reinsert(const ManagedObjectRef& object);
    void settingChanged(const QString& settingsKey);

    // Declared first, so destroyed last: once a context that held a large
    // tree has let go of its objects and its store, the freed pages go back
    // to the system instead of lingering under the next tree's.
    struct ReleaseMemoryWhenDestroyed {
        bool armed = false;
        ~ReleaseMemoryWhenDestroyed();
    } releaseMemoryWhenDestroyed_;
    qsizetype mostRegistered_ = 0;
    std::shared_ptr<const ManagedObjectModel> model_;
    std::unique_ptr<SqliteStore> store_;
    // The texts its objects share (ObjectSlots); cleared when the store closes.
    std::unique_ptr<StringPool> strings_;
    QPointer<UndoManager> undoManager_;
    // The identity map, holding a reference to each object (taken in
    // registerObject, given back when the context closes): an object handed
    // out lives until then. docs/object-store.md has the rule.
    QHash<qint64, ManagedObject*> registered_;
    // Objects that left the map (saved deletions, rolled-back inserts), kept
    // until the context closes for whoever still points at them.
    std::unordered_set<ManagedObjectRef> retired_;
    QHash<const EntityDescription*, QSet<qint64>> faults_;   // registered objects not read yet, per entity
    QHash<qint64, ManagedObjectRef> inserted_, updated_, deleted_;
    // Owner id → to-many slots whose join rows or order changed. An owner has
    // one or two such slots, so they sit inline: a set per owner cost about
    // 190 bytes each, 19 MB for an import-sized batch of 100,000 persons.
    QHash<qint64, QVarLengthArray<int, 2>> dirtyToMany_;
    QVariantMap pendingMetadata_;
    std::unique_ptr<Pending> pending_;
    QHash<quint64, std::shared_ptr<EntityObservation>> entityObservers_;
    quint64 lastEntityObserverToken_ = 0;
    // Inserts one after another in the same undo group share one undo action.
    std::shared_ptr<QList<ManagedObjectRef>> insertBatch_;
    quint64 insertBatchGroup_ = 0;
    quint64 insertBatchRegistration_ = 0;
    bool processingScheduled_ = false;
    bool undoing_ = false;
};

} // namespace Platform
