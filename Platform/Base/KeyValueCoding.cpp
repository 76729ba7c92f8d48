/*
 * Reads and writes values by string key or dotted path, and tells observers when a value along a
 * path changes. An observation is a record with one link per key; each link that reaches an object
 * registers an entry there, and willChange and didChange pass those entries' notices to the
 * record's prior and post. After a change, post rebinds the links below it before reading the new
 * value. Dependent keys use internal records that turn a dependency's change into notices of their
 * own. One shared center owns the records, while each observed object carries its own bookkeeping,
 * made on demand and deleted when empty.
 */
#include "Platform/Base/KeyValueCoding.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Object.h"
#if __has_include("Platform/Base/Log.h")
#include "Platform/Base/Log.h"
#define KVC_HAVE_LOG 1
#endif
#if __has_include("Platform/Base/UserDefaults.h")
#include "Platform/Base/UserDefaults.h"
#define KVC_HAVE_DEFAULTS 1
#endif

#include <QObject>
#include <QPointer>
#include <QSequentialIterable>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Platform {

namespace kvo_detail {

struct Record;

// One observer of one key on one object: a link of a record's key path.
struct Entry {
    // Entry and record refer to each other through the link, so neither is freed until unbind
    // resets this pointer.
    std::shared_ptr<Record> record;
    int linkIndex = 0;
    // Set by unbind. A pending change may still list the entry, and the loops that notify skip it
    // by this flag.
    bool removed = false;
};

// One step of a key path: the object observed for the key of the same index, and the entry
// registered on it. Both are null beyond the point where the path stops reaching an object.
struct Link {
    KeyValueCoding* target = nullptr;
    std::shared_ptr<Entry> entry;
    // The value that led to target, held while bound: an object reached only
    // through a computed or faulting key (a model object the store makes on
    // demand) would otherwise die as soon as the path was read.
    QVariant holder;
};

// One observation: an external observer of a key path, or an internal one
// that turns a dependency's change into will/did notices of a dependent key.
struct Record : std::enable_shared_from_this<Record> {
    quint64 token = 0;
    KeyValueCoding* root = nullptr;        // values are computed from here
    KeyValueCoding* firstTarget = nullptr; // link 0's object (root, or the settings)
    QString keyPath;
    QStringList linkKeys;                  // the keys observed, up to the first operator
    unsigned options = 0;
    KeyValueObserver callback;
    std::function<void(bool prior)> internal;
    QObject* owner = nullptr;
    std::vector<Link> links;
    // Works as a stack: prior appends one value per notice and post takes the last, so nested
    // changes of the same path pair up innermost first.
    QList<QVariant> oldValues;
    bool removed = false;

    void bind(int from);
    void unbind(int from);
    void prior(int linkIndex, KeyValueChangeKind kind, const QList<qint64>& indexes);
    void post(int linkIndex, KeyValueChangeKind kind, const QList<qint64>& indexes);
};

// The entries told that a key will change. The matching didChange notifies these and no others, so
// an observer added in between gets no notice without its first half.
struct PendingChange {
    QString key;
    QList<std::shared_ptr<Entry>> entries;
};

} // namespace kvo_detail

// The bookkeeping of one observed object. byKey lists the entries of paths that pass through or
// end at it, while rootedRecords lists the observations that start from it, internal ones
// included.
struct ObservationInfo {
    QHash<QString, QList<std::shared_ptr<kvo_detail::Entry>>> byKey;
    QHash<QString, QList<quint64>> dependencyTokens; // key → internal records installed for it
    QList<quint64> rootedRecords;
    QList<kvo_detail::PendingChange> pending;
};

// Owns every observation record and the owner bookkeeping.
class KeyValueObservationCenter : public QObject {
public:
    // Created on first use and never deleted, so objects destroyed while the program exits can
    // still reach it.
    static KeyValueObservationCenter& shared()
    {
        static KeyValueObservationCenter* center = new KeyValueObservationCenter;
        return *center;
    }

    quint64 add(KeyValueCoding* root, KeyValueCoding* firstTarget, const QString& keyPath, unsigned options,
                KeyValueObserver callback, std::function<void(bool)> internal, QObject* owner)
    {
        auto record = std::make_shared<kvo_detail::Record>();
        // Counting starts at 1, so 0 never names an observation.
        record->token = ++lastToken_;
        record->root = root;
        record->firstTarget = firstTarget;
        record->keyPath = keyPath;
        const QStringList keys = keyPath.split(QLatin1Char('.'));
        for (const QString& k : keys) {
            if (k.startsWith(QLatin1Char('@'))) break;
            record->linkKeys.append(k);
        }
        record->options = options;
        record->callback = std::move(callback);
        record->internal = std::move(internal);
        record->owner = owner;
        record->links.resize(record->linkKeys.size());
        records_.insert(record->token, record);
        infoFor(root)->rootedRecords.append(record->token);
        if (owner) {
            auto it = byOwner_.find(owner);
            if (it == byOwner_.end()) {
                it = byOwner_.insert(owner, {});
                // One connection serves all of an owner's records; remove drops it along with the
                // last token.
                connect(owner, &QObject::destroyed, this, [this, owner] { removeOwner(owner, QString()); });
            }
            it->append(record->token);
        }
        // Comes last because it reads values along the path and, through registerEntry, may call
        // add again for dependencies.
        record->bind(0);
        return record->token;
    }

    // An unknown token does nothing, so removing an observation twice has no effect.
    void remove(quint64 token)
    {
        auto it = records_.find(token);
        if (it == records_.end()) return;
        // Keeps the record alive to the end of this method, as the table's reference goes here and
        // the entries' references go in unbind.
        std::shared_ptr<kvo_detail::Record> record = it.value();
        records_.erase(it);
        // bind, prior and post check this flag, so a record removed from within a callback is
        // neither notified nor bound again.
        record->removed = true;
        record->unbind(0);
        if (record->root && record->root->observationInfo_)
            record->root->observationInfo_->rootedRecords.removeOne(token);
        if (record->owner) {
            auto o = byOwner_.find(record->owner);
            if (o != byOwner_.end()) {
                o->removeOne(token);
                if (o->isEmpty()) {
                    disconnect(record->owner, &QObject::destroyed, this, nullptr);
                    byOwner_.erase(o);
                }
            }
        }
        releaseInfoIfEmpty(record->root);
    }

    // An empty keyPath matches every path and a null root every object. The loop runs over a copy
    // of the tokens because remove edits the owner's list, and it looks each one up again because
    // an earlier removal may have taken it along.
    void removeOwner(QObject* owner, const QString& keyPath, KeyValueCoding* root = nullptr)
    {
        const QList<quint64> tokens = byOwner_.value(owner);
        for (quint64 token : tokens) {
            auto r = records_.value(token);
            if (!r) continue;
            if (root && r->root != root) continue;
            if (!keyPath.isEmpty() && r->keyPath != keyPath) continue;
            remove(token);
        }
    }

    kvo_detail::Record* record(quint64 token) const { return records_.value(token).get(); }

    static ObservationInfo* infoFor(KeyValueCoding* object)
    {
        if (!object->observationInfo_) object->observationInfo_ = new ObservationInfo;
        return object->observationInfo_;
    }

    // The pending test keeps the bookkeeping alive between willChange and didChange. Dependency
    // records need no test of their own, since they are rooted in the same object and so appear in
    // rootedRecords.
    static void releaseInfoIfEmpty(KeyValueCoding* object)
    {
        ObservationInfo* info = object ? object->observationInfo_ : nullptr;
        if (info && info->byKey.isEmpty() && info->rootedRecords.isEmpty() && info->pending.isEmpty()) {
            delete info;
            object->observationInfo_ = nullptr;
        }
    }

    // The first entry for a key installs the records for its dependencies, and later entries share
    // them; unregisterEntry takes them away with the last one.
    void registerEntry(KeyValueCoding* target, const QString& key, const std::shared_ptr<kvo_detail::Entry>& entry)
    {
        ObservationInfo* info = infoFor(target);
        auto& list = info->byKey[key];
        list.append(entry);
        // Must stay the last use of list: installing dependencies can register more keys on the
        // same object, and the growing hash would invalidate the reference.
        if (list.size() == 1) installDependencies(target, key);
    }

    void unregisterEntry(KeyValueCoding* target, const QString& key, const std::shared_ptr<kvo_detail::Entry>& entry)
    {
        ObservationInfo* info = target->observationInfo_;
        if (!info) return;
        auto it = info->byKey.find(key);
        if (it == info->byKey.end()) return;
        it->removeOne(entry);
        if (it->isEmpty()) {
            // Erased before the dependencies go, because removing those can change byKey again and
            // invalidate the iterator.
            info->byKey.erase(it);
            uninstallDependencies(target, key);
        }
        // Starts from the object rather than from info, which the removals above may already have
        // deleted.
        releaseInfoIfEmpty(target);
    }

    // Ends observations that start at the dying object. Those that start elsewhere and only pass
    // through it survive: they are cut from this link on, and are bound again when a key earlier
    // in their path changes.
    void objectDestroyed(KeyValueCoding* object)
    {
        ObservationInfo* info = object->observationInfo_;
        if (!info) return;
        const QList<quint64> rooted = info->rootedRecords;
        for (quint64 token : rooted) remove(token);
        // Read again, because the last remove may have released the bookkeeping.
        if ((info = object->observationInfo_)) {
            // Links of observations rooted elsewhere that pass through this object.
            QList<std::shared_ptr<kvo_detail::Entry>> foreign;
            // Collected into a separate list, since unbind edits byKey while the loop runs.
            for (const auto& list : std::as_const(info->byKey)) foreign += list;
            for (const auto& entry : foreign) {
                if (entry->removed || !entry->record) continue;
                entry->record->unbind(entry->linkIndex);
            }
        }
        delete object->observationInfo_;
        object->observationInfo_ = nullptr;
    }

private:
    // Adds one internal record for each key path and setting the class names as affecting key. If
    // fullName depends on firstName, a change of firstName reaches the relay, which announces the
    // change of fullName to its observers in turn. Settings are watched on the shared defaults
    // object but rooted in target, so they too end with it.
    void installDependencies(KeyValueCoding* target, const QString& key)
    {
        const ClassObject* cls = target->classObject();
        if (!cls) return;
        const QStringList paths = cls->keyPathsForValuesAffectingKey(key);
        const QStringList settings = cls->settingsAffectingKey(key);
        if (paths.isEmpty() && settings.isEmpty()) return;
        QList<quint64> tokens;
        // Capturing the bare pointer works because the records are rooted in target, whose
        // destruction removes them.
        auto relay = [target, key](bool prior) {
            if (prior)
                target->willChangeValueForKey(key);
            else
                target->didChangeValueForKey(key);
        };
        for (const QString& path : paths) {
            // A key relaying to itself would announce its own change without end.
            if (path == key) continue;
            tokens.append(add(target, target, path, KeyValueObservingOptionPrior, {}, relay, nullptr));
        }
#if KVC_HAVE_DEFAULTS
        if (!settings.isEmpty()) {
            KeyValueCoding* defaults = UserDefaults::standardUserDefaults();
            for (const QString& s : settings)
                tokens.append(add(target, defaults, s, KeyValueObservingOptionPrior, {}, relay, nullptr));
        }
#endif
        infoFor(target)->dependencyTokens.insert(key, tokens);
    }

    void uninstallDependencies(KeyValueCoding* target, const QString& key)
    {
        ObservationInfo* info = target->observationInfo_;
        if (!info) return;
        // Taken out as a copy first, since the removals can delete info.
        const QList<quint64> tokens = info->dependencyTokens.take(key);
        for (quint64 token : tokens) remove(token);
    }

    quint64 lastToken_ = 0;
    QHash<quint64, std::shared_ptr<kvo_detail::Record>> records_;
    QHash<QObject*, QList<quint64>> byOwner_;
};

namespace kvo_detail {

// Fills the links from the given index on, reading each link's object through the previous key,
// and stops at the first value that is not an object. For department.manager.name with no manager,
// links 0 and 1 are bound and link 2 stays empty; when a manager is set, link 1 reports it and
// post calls bind(2).
void Record::bind(int from)
{
    auto& center = KeyValueObservationCenter::shared();
    unbind(from);
    if (removed) return;
    for (int i = from; i < int(links.size()); ++i) {
        KeyValueCoding* target = nullptr;
        QVariant holder;
        if (i == 0) {
            target = firstTarget;
        } else {
            KeyValueCoding* previous = links[i - 1].target;
            if (previous) holder = previous->valueForKey(linkKeys[i - 1]);
            target = kvcFromVariant(holder);
        }
        if (!target) break;
        auto entry = std::make_shared<Entry>();
        entry->record = shared_from_this();
        entry->linkIndex = i;
        links[i].target = target;
        links[i].entry = entry;
        links[i].holder = std::move(holder);
        center.registerEntry(target, linkKeys[i], entry);
    }
}

// Runs from the deepest link up, so each object loses its entry before the value that keeps it
// alive is released.
void Record::unbind(int from)
{
    auto& center = KeyValueObservationCenter::shared();
    for (int i = int(links.size()) - 1; i >= from && i >= 0; --i) {
        Link& link = links[i];
        if (link.entry) {
            // Moved out first, so that link.entry is already null if unregistering leads back into
            // this method.
            std::shared_ptr<Entry> entry = std::move(link.entry);
            entry->removed = true;
            entry->record.reset(); // breaks the record ↔ entry cycle
            if (link.target) center.unregisterEntry(link.target, linkKeys[i], entry);
        }
        link.target = nullptr;
        // Released last: the object may die here, and with it its own observations.
        const QVariant released = std::move(link.holder);
        link.holder = QVariant();
    }
}

// Runs before the value changes. It stores an old value for each notice, even an empty one when
// the option is off, so post finds one to take. Internal records store nothing and just relay.
void Record::prior(int linkIndex, KeyValueChangeKind kind, const QList<qint64>& indexes)
{
    Q_UNUSED(linkIndex);
    if (removed) return;
    if (internal) {
        internal(true);
        return;
    }
    QVariant old;
    if (options & KeyValueObservingOptionOld) old = root->valueForKeyPath(keyPath);
    oldValues.append(old);
    if (options & KeyValueObservingOptionPrior) {
        KeyValueChange change;
        change.isPrior = true;
        // Kind and indexes describe the changed key itself, so they are passed on only when that
        // key is the whole path. For a longer path any change means that the final value was set
        // anew.
        change.kind = linkKeys.size() == 1 ? kind : KeyValueChangeKind::Setting;
        if (linkKeys.size() == 1) change.indexes = indexes;
        change.oldValue = old;
        // Holds the record while the callback runs, as the callback may remove this observation.
        auto keepAlive = shared_from_this();
        callback(root, keyPath, change);
    }
}

// Runs after the value has changed. The links below the changed one still point at objects of the
// old value, so they are rebound before the new value is reported: a change at link 0 of
// department.name calls bind(1), while a change at the last link rebinds nothing.
void Record::post(int linkIndex, KeyValueChangeKind kind, const QList<qint64>& indexes)
{
    if (removed) return;
    auto keepAlive = shared_from_this();
    if (linkIndex + 1 < int(links.size())) bind(linkIndex + 1);
    if (internal) {
        internal(false);
        return;
    }
    KeyValueChange change;
    change.kind = linkKeys.size() == 1 ? kind : KeyValueChangeKind::Setting;
    if (linkKeys.size() == 1) change.indexes = indexes;
    if (!oldValues.isEmpty()) change.oldValue = oldValues.takeLast();
    if (options & KeyValueObservingOptionNew) change.newValue = root->valueForKeyPath(keyPath);
    callback(root, keyPath, change);
}

// Returns the class name without its namespace, cached per type under a lock. The separator is
// searched only before the first angle bracket, so template arguments stay whole: A::Box<B::C>
// gives Box<B::C>. If demangling fails, the raw type name is used.
QString demangledClassName(const std::type_info& type)
{
    static std::mutex mutex;
    static std::unordered_map<std::type_index, QString> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    const int lt = name.indexOf(QLatin1Char('<'));
    const int sep = name.lastIndexOf(QLatin1String("::"), lt < 0 ? -1 : lt);
    if (sep >= 0) name = name.mid(sep + 2);
    cache.emplace(type, name);
    return name;
}


// Reduces a list by one operator, after reading the path rest from each element when there is one:
// @sum with rest price over prices 2, 3 and 5 gives 10. An element that is not an object
// contributes an invalid value, and an unknown operator gives an invalid result.
QVariant applyOperator(const QVariantList& list, const QString& op, const QString& rest)
{
    if (op == QLatin1String("@count")) return qint64(list.size());
    QVariantList values;
    values.reserve(list.size());
    for (const QVariant& v : list) {
        if (rest.isEmpty()) {
            values.append(v);
        } else if (KeyValueCoding* o = kvcFromVariant(v)) {
            values.append(o->valueForKeyPath(rest));
        } else {
            values.append(QVariant());
        }
    }
    if (op == QLatin1String("@sum") || op == QLatin1String("@avg")) {
        double sum = 0;
        bool allIntegers = true;
        for (const QVariant& v : values) {
            // Invalid values add nothing to the sum but still count in the average: 2, invalid and
            // 4 give 6 / 3 = 2.
            if (!v.isValid()) continue;
            sum += v.toDouble();
            const int id = v.metaType().id();
            if (id == QMetaType::Double || id == QMetaType::Float) allIntegers = false;
        }
        // Integers 2 and 3 give the integer 5, while 2 and 3.5 give the double 5.5. An average is
        // a double even for integers.
        if (op == QLatin1String("@sum")) return allIntegers ? QVariant(qint64(sum)) : QVariant(sum);
        return values.isEmpty() ? QVariant() : QVariant(sum / values.size());
    }
    if (op == QLatin1String("@min") || op == QLatin1String("@max")) {
        QVariant best;
        for (const QVariant& v : values) {
            if (!v.isValid()) continue;
            if (!best.isValid()) {
                best = v;
                continue;
            }
            // Values that cannot be ordered match neither test, so the earlier best stays; among
            // equals the first one wins.
            const auto order = QVariant::compare(v, best);
            if ((op == QLatin1String("@min") && order == QPartialOrdering::Less)
                || (op == QLatin1String("@max") && order == QPartialOrdering::Greater))
                best = v;
        }
        return best;
    }
    if (op == QLatin1String("@unionOfObjects")) return values;
    if (op == QLatin1String("@distinctUnionOfObjects")) {
        QVariantList distinct;
        for (const QVariant& v : values) {
            bool seen = false;
            // Keeps the first of each set of equals in its original order, so 1, 2, 1 becomes 1,
            // 2. Each value is compared with all those kept so far, which grows costly for long
            // lists.
            for (const QVariant& d : distinct)
                if (isSameObject(d, v)) { seen = true; break; }
            if (!seen) distinct.append(v);
        }
        return distinct;
    }
    return QVariant();
}

// Evaluates keys[from...] starting with value.
QVariant evaluatePath(const QVariant& start, const QStringList& keys, int from)
{
    QVariant value = start;
    for (int i = from; i < keys.size(); ++i) {
        const QString& key = keys[i];
        bool isList = false;
        const QVariantList list = listFromVariant(value, &isList);
        if (key.startsWith(QLatin1Char('@'))) {
            if (!isList) return QVariant();
            // The operator takes all remaining keys as its own path, so the walk ends here.
            const QString rest = keys.mid(i + 1).join(QLatin1Char('.'));
            return applyOperator(list, key, rest);
        }
        // A plain key on a list is evaluated for each element, and the recursion handles the rest
        // of the path as well. In orders.items.@count the operator therefore runs once per order
        // and the result is a list of counts, not one total.
        if (isList) {
            QVariantList mapped;
            mapped.reserve(list.size());
            for (const QVariant& element : list) mapped.append(evaluatePath(element, keys, i));
            return mapped;
        }
        KeyValueCoding* object = kvcFromVariant(value);
        if (!object) {
            // A map answers with its entry for the key. A missing entry gives an invalid value,
            // and a further key then makes the whole result invalid.
            if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
                value = value.toMap().value(key);
                continue;
            }
            return QVariant();
        }
        value = object->valueForKey(key);
    }
    return value;
}

} // namespace kvo_detail

// ---------------------------------------------------------------- coding

KeyValueCoding::~KeyValueCoding()
{
    // The derived parts are already destroyed here, so the cleanup works from stored links and
    // tokens and reads no values of this object.
    if (observationInfo_) KeyValueObservationCenter::shared().objectDestroyed(this);
}

QString KeyValueCoding::className() const
{
    return kvo_detail::demangledClassName(typeid(*this));
}

// Looks the class up by className(), which as computed above carries no namespace.
const ClassObject* KeyValueCoding::classObject() const
{
    return ClassRegistry::shared().classNamed(className());
}

QVariant KeyValueCoding::valueForKey(const QString& key) const
{
    if (const ClassObject* cls = classObject()) {
        if (const ComputedKey* computed = cls->computedKey(key)) return computed->getter(this);
    }
    return valueForUndefinedKey(key);
}

void KeyValueCoding::setValueForKey(const QVariant& value, const QString& key)
{
    changeValueForKey(key, [&] { applyValueForKey(value, key); });
}

// The write alone, without notices; setValueForKey adds those around it. A computed key that has
// no setter is treated like an unknown key.
void KeyValueCoding::applyValueForKey(const QVariant& value, const QString& key)
{
    if (const ClassObject* cls = classObject()) {
        if (const ComputedKey* computed = cls->computedKey(key); computed && computed->setter) {
            computed->setter(this, value);
            return;
        }
    }
    setValueForUndefinedKey(value, key);
}

// The first key is read from this object and evaluatePath does the rest. A path that begins with
// an operator has no list to work on and gives an invalid value.
QVariant KeyValueCoding::valueForKeyPath(const QString& keyPath) const
{
    const int dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0 && !keyPath.startsWith(QLatin1Char('@'))) return valueForKey(keyPath);
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    if (keys.first().startsWith(QLatin1Char('@'))) return QVariant();
    return kvo_detail::evaluatePath(valueForKey(keys.first()), keys, 1);
}

// Splits at the last dot: for a.b.c it reads a.b and sets c on the object found. If a.b yields no
// object, nothing is set.
void KeyValueCoding::setValueForKeyPath(const QVariant& value, const QString& keyPath)
{
    const int dot = keyPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    KeyValueCoding* target = kvcFromVariant(valueForKeyPath(keyPath.left(dot)));
    if (target) target->setValueForKey(value, keyPath.mid(dot + 1));
}

QVariant KeyValueCoding::valueForUndefinedKey(const QString& key) const
{
#if KVC_HAVE_LOG
    logf(QStringLiteral("[<%@> valueForUndefinedKey:]: this class is not key value coding-compliant for the key %@."),
         className(), key);
#else
    qWarning("[<%s> valueForUndefinedKey:]: this class is not key value coding-compliant for the key %s.", qPrintable(className()), qPrintable(key));
#endif
    return QVariant();
}

void KeyValueCoding::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    Q_UNUSED(value);
#if KVC_HAVE_LOG
    logf(QStringLiteral("[<%@> setValue:forUndefinedKey:]: this class is not key value coding-compliant for the key %@."),
         className(), key);
#else
    qWarning("[<%s> setValue:forUndefinedKey:]: this class is not key value coding-compliant for the key %s.", qPrintable(className()), qPrintable(key));
#endif
}

// ---------------------------------------------------------------- observing

bool KeyValueCoding::automaticallyNotifiesObserversForKey(const QString& key) const
{
    Q_UNUSED(key);
    return true;
}

void KeyValueCoding::willChangeValueForKey(const QString& key)
{
    willChange(KeyValueChangeKind::Setting, {}, key);
}

void KeyValueCoding::didChangeValueForKey(const QString& key)
{
    didChange(KeyValueChangeKind::Setting, {}, key);
}

// Must be paired with a later didChange for the same key. An unobserved key leaves nothing
// pending, so its didChange finds nothing to do.
void KeyValueCoding::willChange(KeyValueChangeKind kind, const QList<qint64>& indexes, const QString& key)
{
    ObservationInfo* info = observationInfo_;
    if (!info) return;
    auto it = info->byKey.constFind(key);
    if (it == info->byKey.constEnd() || it->isEmpty()) return;
    kvo_detail::PendingChange pending{key, *it};
    info->pending.append(pending);
    // Runs over the local copy, because callbacks can change both byKey and the pending list.
    for (const auto& entry : std::as_const(pending.entries)) {
        if (entry->removed || !entry->record) continue;
        auto record = entry->record;
        record->prior(entry->linkIndex, kind, indexes);
    }
}

// Completes the newest pending change of this key, so nested changes close innermost first and
// changes of different keys may overlap. Without a matching willChange nobody is notified.
void KeyValueCoding::didChange(KeyValueChangeKind kind, const QList<qint64>& indexes, const QString& key)
{
    ObservationInfo* info = observationInfo_;
    if (!info) return;
    for (int i = info->pending.size() - 1; i >= 0; --i) {
        if (info->pending[i].key != key) continue;
        const kvo_detail::PendingChange pending = info->pending.takeAt(i);
        // Keeps this object's bookkeeping alive while observers run; they may remove themselves.
        for (const auto& entry : pending.entries) {
            if (entry->removed || !entry->record) continue;
            auto record = entry->record;
            record->post(entry->linkIndex, kind, indexes);
        }
        // Had the last observer been removed between the two notices, the pending change would
        // have kept the bookkeeping; now that it is taken, it can go.
        if (observationInfo_) KeyValueObservationCenter::releaseInfoIfEmpty(this);
        return;
    }
}

// The initial notice is sent from here, not stored as an option. It runs before the token is
// returned, so the callback cannot yet know its token, and it carries a value only if new values
// were asked for.
quint64 KeyValueCoding::addObserver(QObject* owner, const QString& keyPath, unsigned options, KeyValueObserver observer)
{
    auto& center = KeyValueObservationCenter::shared();
    const quint64 token = center.add(this, this, keyPath, options & ~unsigned(KeyValueObservingOptionInitial),
                                     std::move(observer), {}, owner);
    if (options & KeyValueObservingOptionInitial) {
        kvo_detail::Record* record = center.record(token);
        KeyValueChange change;
        if (options & KeyValueObservingOptionNew) change.newValue = valueForKeyPath(keyPath);
        // The first callback may already remove the owner's observations, so the record is held
        // until it returns.
        auto keep = record->shared_from_this();
        record->callback(this, keyPath, change);
    }
    return token;
}

void KeyValueCoding::removeObserver(quint64 token)
{
    KeyValueObservationCenter::shared().remove(token);
}

// Affects only observations that start at this object; an empty key path removes all of the
// owner's here.
void KeyValueCoding::removeObserver(QObject* owner, const QString& keyPath)
{
    KeyValueObservationCenter::shared().removeOwner(owner, keyPath, this);
}

// Counts entries of longer paths and internal records too. Observing department.name makes the key
// department observed on the root and name on the department.
bool KeyValueCoding::hasObservers() const
{
    return observationInfo_ && !observationInfo_->byKey.isEmpty();
}

bool KeyValueCoding::isObserved(const QString& key) const
{
    return observationInfo_ && observationInfo_->byKey.contains(key);
}

// ---------------------------------------------------------------- variants

QVariantList listFromVariant(const QVariant& value, bool* ok)
{
    *ok = false;
    if (!value.isValid()) return {};
    const int id = value.metaType().id();
    if (id == QMetaType::QVariantList) {
        *ok = true;
        return *static_cast<const QVariantList*>(value.constData());
    }
    if (id == QMetaType::QStringList) {
        *ok = true;
        QVariantList list;
        const QStringList& strings = *static_cast<const QStringList*>(value.constData());
        list.reserve(strings.size());
        for (const QString& s : strings) list.append(s);
        return list;
    }
    // Ruled out before the general conversion, so text, bytes and maps count as single values
    // whatever conversions QVariant offers for them.
    if (id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QVariantMap
        || id == QMetaType::QVariantHash)
        return {};
    if (value.canConvert<QVariantList>()) {
        *ok = true;
        QVariantList list;
        const QSequentialIterable iterable = value.value<QSequentialIterable>();
        for (const QVariant& v : iterable) list.append(v);
        return list;
    }
    return {};
}

// Returns a plain pointer that does not keep the object alive; a caller that stores it must hold
// the variant too, as bind does with its holder. A QObject qualifies only if its class also
// derives from KeyValueCoding.
KeyValueCoding* kvcFromVariant(const QVariant& value)
{
    if (!value.isValid()) return nullptr;
    if (value.metaType() == QMetaType::fromType<ObjectRef>()) return value.value<ObjectRef>().get();
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return dynamic_cast<KeyValueCoding*>(qvariant_cast<QObject*>(value));
    return nullptr;
}

// Objects are compared by identity, other values by equality. An object reference never equals a
// QObject pointer, even for the same object, and two invalid values count as the same.
bool isSameObject(const QVariant& a, const QVariant& b)
{
    const bool aObject = a.metaType() == QMetaType::fromType<ObjectRef>();
    const bool bObject = b.metaType() == QMetaType::fromType<ObjectRef>();
    if (aObject || bObject) return aObject && bObject && a.value<ObjectRef>().get() == b.value<ObjectRef>().get();
    const bool aQObject = a.metaType().flags() & QMetaType::PointerToQObject;
    const bool bQObject = b.metaType().flags() & QMetaType::PointerToQObject;
    if (aQObject || bQObject) return aQObject && bQObject && qvariant_cast<QObject*>(a) == qvariant_cast<QObject*>(b);
    if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
    return a == b;
}

} // namespace Platform
