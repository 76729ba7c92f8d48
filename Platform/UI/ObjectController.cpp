/*
 * Holds one content value, tells observers when it changes, and lets them reach through
 * "selection" into whatever is selected. A read of selection.<key> passes through the proxy, which
 * first records the key for observation and then asks the controller for the common value or a
 * marker. Content changes run inside notifyingKeys(), which moves the observers to the new
 * selection before the did-change notices go out. Content comes from setContent(), a fetch through
 * the managed object context, or a new object; add and remove are built on the same setter.
 * Editors register while an edit is pending, so that all edits can be committed or dropped
 * together.
 */
#include "Platform/UI/ObjectController.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"

namespace Platform {

namespace ObjectControllerImpl {

QVariant marker(int kind)
{
    return QVariant::fromValue(ControllerMarker{kind});
}

// The exact type is tested before the kind, so a plain integer 2 in the content is not taken for
// the NoSelection marker.
bool isMarkerOfKind(const QVariant& value, int kind)
{
    return value.metaType() == QMetaType::fromType<ControllerMarker>() && value.value<ControllerMarker>().kind == kind;
}

// Decides whether two selected objects agree on a value. As soon as either side is an object,
// identity counts, so two distinct objects with equal contents still differ. An invalid value
// matches only another invalid one.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (kvcFromVariant(a) || kvcFromVariant(b)) return isSameObject(a, b);
    if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
    return a == b;
}

} // namespace ObjectControllerImpl

// ---------------------------------------------------------------- proxy

QVariant ControllerSelectionProxy::valueForKey(const QString& key) const
{
    // Once detach() has run, a proxy that somebody still holds answers as if nothing were
    // selected.
    if (!controller_) return ObjectController::noSelectionMarker();
    // Noted before the read, so the observers are already in place when the caller gets its value.
    controller_->noteSelectionKey(key);
    return controller_->selectionValueForKey(key);
}

bool ControllerSelectionProxy::automaticallyNotifiesObserversForKey(const QString& key) const
{
    // The selected objects' own notices reach observers through the relays.
    Q_UNUSED(key);
    return false;
}

void ControllerSelectionProxy::applyValueForKey(const QVariant& value, const QString& key)
{
    if (controller_) controller_->setSelectionValueForKey(value, key);
}

// ---------------------------------------------------------------- markers

QVariant ObjectController::multipleValuesMarker() { return ObjectControllerImpl::marker(ControllerMarker::MultipleValues); }
QVariant ObjectController::noSelectionMarker() { return ObjectControllerImpl::marker(ControllerMarker::NoSelection); }
QVariant ObjectController::notApplicableMarker() { return ObjectControllerImpl::marker(ControllerMarker::NotApplicable); }

bool ObjectController::isMultipleValuesMarker(const QVariant& value)
{
    return ObjectControllerImpl::isMarkerOfKind(value, ControllerMarker::MultipleValues);
}

bool ObjectController::isNoSelectionMarker(const QVariant& value)
{
    return ObjectControllerImpl::isMarkerOfKind(value, ControllerMarker::NoSelection);
}

bool ObjectController::isNotApplicableMarker(const QVariant& value)
{
    return ObjectControllerImpl::isMarkerOfKind(value, ControllerMarker::NotApplicable);
}

bool ObjectController::isMarker(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ControllerMarker>();
}

// ---------------------------------------------------------------- controller

ObjectController::ObjectController(const QVariant& content, QObject* parent)
    : QObject(parent), content_(content), proxy_(make<ControllerSelectionProxy>(this))
{
}

// selection() hands out references to the proxy, which may therefore outlive the controller;
// detaching clears its raw back pointer first. The observer owner is a child object, but left to
// QObject's destructor it would go only after the members here were destroyed.
ObjectController::~ObjectController()
{
    proxy_->detach();
    delete selectionObserverOwner_;
}

void ObjectController::objectDidBeginEditing(Editor* editor)
{
    // Registering twice keeps one entry, so a single objectDidEndEditing() is enough to end the
    // edit.
    if (editor && !editors_.contains(editor)) editors_.append(editor);
}

void ObjectController::objectDidEndEditing(Editor* editor)
{
    editors_.removeAll(editor);
}

// Asks every registered editor in turn and does not stop at the first refusal; one failure makes
// the whole answer false.
bool ObjectController::commitEditing()
{
    bool ok = true;
    // Committing ends an editor's edit, which unregisters it: work on a copy.
    const QList<Editor*> editors = editors_;
    for (Editor* editor : editors) {
        // One editor's commit may unregister another, so membership in the live list is checked
        // before each pointer is used.
        if (editors_.contains(editor) && !editor->commitEditing()) ok = false;
    }
    return ok;
}

void ObjectController::discardEditing()
{
    // Iterates over a copy for the same reason as commitEditing(): discarding can shrink editors_
    // during the loop.
    const QList<Editor*> editors = editors_;
    for (Editor* editor : editors) {
        if (editors_.contains(editor)) editor->discardEditing();
    }
}

void ObjectController::setContent(const QVariant& content)
{
    // The other three keys are computed from content_, so they are announced together with it.
    // There is no equality test: setting the same content again still sends notices and renews the
    // observers.
    notifyingKeys({QStringLiteral("content"), QStringLiteral("selectedObjects"), QStringLiteral("selection"),
                   QStringLiteral("canRemove")},
                  [&] { content_ = content; });
}

// With preparation switched on, the entity name should be set before the context. While it is
// empty usesEntityMode() is false, and prepareContent() makes an object of the class instead of
// fetching.
void ObjectController::setManagedObjectContext(ManagedObjectContext* context)
{
    if (context_ == context) return;
    context_ = context;
    if (automaticallyPreparesContent_ && context_) prepareContent();
}

void ObjectController::setEditable(bool editable)
{
    if (editable == editable_) return;
    // canAdd() and canRemove() both read editable_, so their observers must hear of the switch
    // too.
    notifyingKeys({QStringLiteral("editable"), QStringLiteral("canAdd"), QStringLiteral("canInsert"),
                   QStringLiteral("canRemove")},
                  [&] { editable_ = editable; });
}

void ObjectController::setAutomaticallyPreparesContent(bool flag)
{
    automaticallyPreparesContent_ = flag;
    // Turning the flag on acts at once only in entity mode; an object of the class is not made
    // here.
    if (flag && usesEntityMode()) prepareContent();
}

// In entity mode a failed fetch leaves the present content alone. Otherwise the content is
// replaced only when newObject() gives a valid object.
void ObjectController::prepareContent()
{
    if (usesEntityMode()) {
        fetch();
        return;
    }
    const QVariant object = newObject();
    if (object.isValid()) setContent(object);
}

void ObjectController::fetch(QObject* sender)
{
    Q_UNUSED(sender);
    Error error;
    if (!fetchWithRequest(nullptr, false, &error) && !error.isNull())
        logf(QStringLiteral("%@ could not fetch %@: %@"), className(), entityName_, error.localizedDescription());
}

bool ObjectController::fetchWithRequest(const FetchRequest* request, bool merge, Error* error)
{
    // A request passed by the caller brings its own entity, so the entity name matters only when
    // request is null. The context is needed in both cases.
    if (!context_ || (!request && entityName_.isEmpty())) {
        if (error)
            *error = Error(StoreErrorDomain, StoreFetchFailedError,
                           QStringLiteral("The controller has no managed object context or entity to fetch from."));
        return false;
    }
    const FetchRequest own(entityName_, fetchPredicate_);
    Error fetchError;
    const QList<ManagedObjectRef> objects = context_->executeFetchRequest(request ? *request : own, &fetchError);
    if (!fetchError.isNull()) {
        if (error) *error = fetchError;
        return false;
    }
    QVariantList list;
    list.reserve(objects.size());
    for (const ManagedObjectRef& object : objects) list.append(toVariant(object));
    // Content is touched only after the fetch has succeeded. didFetch() comes last, so a subclass
    // hook finds the new content in place.
    takeFetchedObjects(list, merge);
    didFetch();
    return true;
}

// In entity mode the object is already inserted in the context when it is returned, before it
// becomes content. Without an entity, a class name that is unknown or yields no object is logged,
// while an empty class name gives an invalid value silently.
QVariant ObjectController::newObject()
{
    if (usesEntityMode()) {
        ManagedObjectRef object = context_->insertNewObject(entityName_);
        return object ? toVariant(object) : QVariant();
    }
    if (!objectClassName_.isEmpty()) {
        if (const ClassObject* cls = ClassRegistry::shared().classNamed(objectClassName_)) {
            Ref<Object> object = cls->createObject();
            if (object) return toVariant(object);
        }
        logf(QStringLiteral("%@ cannot make objects of the class %@"), className(), objectClassName_);
    }
    return QVariant();
}

QVariant ObjectController::selection() const
{
    return toVariant(proxy_);
}

void ObjectController::takeFetchedObjects(const QVariantList& objects, bool merge)
{
    // One object: a merge keeps the present one when there is one.
    if (merge && content_.isValid()) return;
    setContent(objects.isEmpty() ? QVariant() : objects.first());
}

QVariantList ObjectController::selectedObjects() const
{
    return content_.isValid() ? QVariantList{content_} : QVariantList();
}

// Compares every selected object with the first and stops at the first difference: values A, A, B
// give the multiple-values marker at the third object. An object without key-value coding counts
// as having an invalid value.
QVariant ObjectController::selectionValueForKey(const QString& keyPath) const
{
    const QVariantList selected = selectedObjects();
    if (selected.isEmpty()) return noSelectionMarker();
    // With the flag set, two or more objects give the marker even if their values agree, and none
    // of them is read.
    if (selected.size() > 1 && alwaysUsesMultipleValuesMarker_) return multipleValuesMarker();
    QVariant first;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        KeyValueCoding* object = kvcFromVariant(selected[i]);
        const QVariant value = object ? object->valueForKeyPath(keyPath) : QVariant();
        if (i == 0)
            first = value;
        else if (!ObjectControllerImpl::sameValue(first, value))
            return multipleValuesMarker();
    }
    return first;
}

void ObjectController::setSelectionValueForKey(const QVariant& value, const QString& keyPath)
{
    if (isMarker(value)) return; // a placeholder is never written into objects
    const QVariantList selected = selectedObjects();
    for (const QVariant& v : selected)
        if (KeyValueCoding* object = kvcFromVariant(v)) object->setValueForKeyPath(value, keyPath);
}

bool ObjectController::canRemove() const
{
    return editable_ && !selectedObjects().isEmpty();
}

void ObjectController::add(QObject* sender)
{
    Q_UNUSED(sender);
    if (!canAdd()) return;
    const QVariant object = newObject();
    if (object.isValid()) addObject(object);
}

void ObjectController::remove(QObject* sender)
{
    Q_UNUSED(sender);
    if (!canRemove()) return;
    // The list is taken before the loop because each removeObject() can change what is selected.
    const QVariantList selected = selectedObjects();
    for (const QVariant& object : selected) removeObject(object);
}

void ObjectController::addObject(const QVariant& object)
{
    setContent(object);
}

// Ignores an object that is not the current content. In entity mode the context must accept the
// deletion first; if it refuses, the content stays.
void ObjectController::removeObject(const QVariant& object)
{
    if (!isSameObject(object, content_)) return;
    if (usesEntityMode() && !deleteFromContext(object)) return;
    setContent(QVariant());
}

bool ObjectController::deleteFromContext(const QVariant& object)
{
    auto* managed = objectFromVariant<ManagedObject>(object);
    // True here means there is nothing to delete: the value is not a managed object or belongs to
    // another context. The caller may then simply drop it from the content.
    if (!managed || !context_ || managed->managedObjectContext() != context_) return true;
    Error error;
    if (context_->deleteObject(managed, &error)) return true;
    logf(QStringLiteral("%@ could not delete %@: %@"), className(), managed->description(), error.localizedDescription());
    return false;
}

QVariant ObjectController::valueForKey(const QString& key) const
{
    if (key == QLatin1String("content")) return content();
    if (key == QLatin1String("selection")) return selection();
    if (key == QLatin1String("selectedObjects")) return selectedObjects();
    if (key == QLatin1String("canAdd")) return canAdd();
    if (key == QLatin1String("canRemove")) return canRemove();
    if (key == QLatin1String("editable") || key == QLatin1String("isEditable")) return editable_;
    if (key == QLatin1String("entityName")) return entityName_;
    if (key == QLatin1String("objectClassName")) return objectClassName_;
    // Keys not listed above fall through to the general lookup. The capability answers come from
    // virtual methods, so a subclass's rules show up here as well.
    return KeyValueCoding::valueForKey(key);
}

bool ObjectController::automaticallyNotifiesObserversForKey(const QString& key) const
{
    // The controller's own keys are announced by the setters, once per change.
    static const QSet<QString> manual = {QStringLiteral("content"), QStringLiteral("editable")};
    return !manual.contains(key) && KeyValueCoding::automaticallyNotifiesObserversForKey(key);
}

// Key-value writes of these two keys go through the setters, which send the notices and, for
// content, renew the observers.
void ObjectController::applyValueForKey(const QVariant& value, const QString& key)
{
    if (key == QLatin1String("content")) {
        setContent(value);
    } else if (key == QLatin1String("editable")) {
        setEditable(value.toBool());
    } else {
        KeyValueCoding::applyValueForKey(value, key);
    }
}

void ObjectController::noteSelectionKey(const QString& key)
{
    // Repeated reads of a key stop here; only a new key causes the observers to be rebuilt.
    if (selectionKeys_.contains(key)) return;
    selectionKeys_.insert(key);
    observeSelectedObjects();
}

// Rebuilds all observations from scratch. The old owner object goes first, so an object that stays
// selected is not registered twice, and nothing is registered until a key has been read through
// the proxy.
void ObjectController::observeSelectedObjects()
{
    delete selectionObserverOwner_;
    selectionObserverOwner_ = nullptr;
    if (selectionKeys_.isEmpty()) return;
    const QVariantList selected = selectedObjects();
    if (selected.isEmpty()) return;
    selectionObserverOwner_ = new QObject(this);
    // The callbacks hold a counted reference to the proxy instead of the controller, so the proxy
    // lives as long as they do.
    Ref<ControllerSelectionProxy> proxy = proxy_;
    for (const QVariant& v : selected) {
        KeyValueCoding* object = kvcFromVariant(v);
        if (!object) continue;
        for (const QString& key : std::as_const(selectionKeys_)) {
            object->addObserver(selectionObserverOwner_, key, KeyValueObservingOptionPrior,
                                [proxy, key](KeyValueCoding*, const QString&, const KeyValueChange& change) {
                                    // The prior option brings a call before the change as well as
                                    // after it; the two are passed on as the matching will and did
                                    // notices of the proxy's key.
                                    if (change.isPrior)
                                        proxy->willChangeValueForKey(key);
                                    else
                                        proxy->didChangeValueForKey(key);
                                });
        }
    }
}

} // namespace Platform
