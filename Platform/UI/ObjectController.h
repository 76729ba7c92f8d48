#pragma once

#include "Platform/Base/Object.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>

namespace Platform {

class ManagedObjectContext;
struct FetchRequest;
class Error;
class ObjectController;

// Something holding an uncommitted edit of a value bound to a controller (a
// text field being edited). It registers with the controller while the edit
// is pending, so that the controller can commit or drop it.
class Editor {
public:
    virtual ~Editor() = default;
    // Writes the pending edit; false when the value could not be taken.
    virtual bool commitEditing() = 0;
    // Drops the pending edit, showing the bound value again.
    virtual void discardEditing() = 0;
};

// The placeholder values a controller's "selection.<key>" answers instead of
// a value. They travel in a QVariant and compare equal only to themselves.
struct ControllerMarker {
    enum Kind { MultipleValues = 1, NoSelection = 2, NotApplicable = 3 };
    int kind = 0;
    bool operator==(const ControllerMarker& other) const { return kind == other.kind; }
};

// The object behind a controller's "selection": reading a key answers the
// selected objects' common value (or a marker), writing a key writes it to every
// selected object. Observers of "selection.<key>" hear changes of the key on
// any selected object once the key has been read through the proxy (bindings
// read the value they show before they listen).
class ControllerSelectionProxy : public Object {
public:
    explicit ControllerSelectionProxy(ObjectController* controller) : controller_(controller) {}
    QString className() const override { return QStringLiteral("ControllerSelectionProxy"); }
    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;
    ObjectController* controller() const { return controller_; }
    void detach() { controller_ = nullptr; }

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    ObjectController* controller_;
};

// A controller of one content object (or, in entity mode, the first object of
// an entity fetched from a managed object context). Observable by key-value
// observation on "content", "selection", "selectedObjects", "canAdd",
// "canRemove" and "editable"; key-value coding answers those keys too, so
// bindings reach "selection.<key>" through valueForKeyPath.
class ObjectController : public QObject, public KeyValueCoding {
public:
    explicit ObjectController(const QVariant& content = QVariant(), QObject* parent = nullptr);
    ~ObjectController() override;

    // --- markers
    static QVariant multipleValuesMarker();
    static QVariant noSelectionMarker();
    static QVariant notApplicableMarker();
    static bool isMultipleValuesMarker(const QVariant& value);
    static bool isNoSelectionMarker(const QVariant& value);
    static bool isNotApplicableMarker(const QVariant& value);
    static bool isMarker(const QVariant& value);

    // --- content
    virtual QVariant content() const { return content_; }
    // The override point for subclasses that swap content: observers hear
    // "content", "selectedObjects" and "selection" change.
    virtual void setContent(const QVariant& content);

    // The class of new objects (a name registered in ClassRegistry whose class
    // object creates model objects). Ignored in entity mode.
    const QString& objectClassName() const { return objectClassName_; }
    void setObjectClassName(const QString& name) { objectClassName_ = name; }

    // --- entity mode: an entity name and a context
    const QString& entityName() const { return entityName_; }
    void setEntityName(const QString& name) { entityName_ = name; }
    ManagedObjectContext* managedObjectContext() const { return context_; }
    // With automaticallyPreparesContent the content is fetched (or made) at once.
    virtual void setManagedObjectContext(ManagedObjectContext* context);
    const Predicate& fetchPredicate() const { return fetchPredicate_; }
    void setFetchPredicate(const Predicate& predicate) { fetchPredicate_ = predicate; }
    bool usesEntityMode() const { return !entityName_.isEmpty() && context_; }

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool automaticallyPreparesContent() const { return automaticallyPreparesContent_; }
    void setAutomaticallyPreparesContent(bool flag);

    // Entity mode: fetches; otherwise makes a new object as content.
    virtual void prepareContent();
    // Fetches the entity's objects matching the fetch predicate and takes them as content.
    Q_INVOKABLE void fetch(QObject* sender = nullptr);
    // Runs request (null: the entity and the fetch predicate) and takes the
    // result as content (merge: added to the present content). Answers false
    // with an error, changing nothing, when the fetch fails or there is no context.
    virtual bool fetchWithRequest(const FetchRequest* request, bool merge, Error* error = nullptr);

    // A new object: inserted into the context in entity mode, else made from
    // the object class; invalid when neither is possible.
    virtual QVariant newObject();

    // --- selection
    // The proxy that answers "selection.<key>".
    QVariant selection() const;
    virtual QVariantList selectedObjects() const;
    // The selected objects' common value for keyPath, or a marker.
    virtual QVariant selectionValueForKey(const QString& keyPath) const;
    // Writes value to keyPath of every selected object.
    virtual void setSelectionValueForKey(const QVariant& value, const QString& keyPath);

    // --- adding and removing
    virtual bool canAdd() const { return editable_; }
    virtual bool canRemove() const;
    Q_INVOKABLE virtual void add(QObject* sender = nullptr);
    Q_INVOKABLE virtual void remove(QObject* sender = nullptr);
    virtual void addObject(const QVariant& object);
    virtual void removeObject(const QVariant& object);

    // --- editing
    // An editor's edit begins or ends (registration is kept once per editor).
    void objectDidBeginEditing(Editor* editor);
    void objectDidEndEditing(Editor* editor);
    // Commits every registered editor's pending edit; false when one failed
    // (its edit stays pending, the others are committed).
    bool commitEditing();
    // Drops every registered editor's pending edit.
    void discardEditing();
    bool isEditing() const { return !editors_.isEmpty(); }

    // --- key-value coding of the controller's own keys
    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

    // Follows the keys read through the proxy on the selected objects, so that
    // observers of "selection.<key>" hear their changes. Subclasses call it
    // whenever the selected objects may have changed.
    void observeSelectedObjects();
    // Deletes object from the context (entity mode); false, logged, when refused.
    bool deleteFromContext(const QVariant& object);
    // Runs f between will/did-change notices of keys (did in reverse order).
    template <class F>
    void notifyingKeys(const QStringList& keys, F&& f)
    {
        for (const QString& k : keys) willChangeValueForKey(k);
        f();
        observeSelectedObjects();
        for (auto it = keys.crbegin(); it != keys.crend(); ++it) didChangeValueForKey(*it);
    }
    // Called after a fetch in entity mode; ArrayController follows the context from then on.
    virtual void didFetch() {}
    // Takes fetched objects as content (merge: added to the present content).
    virtual void takeFetchedObjects(const QVariantList& objects, bool merge);

    bool alwaysUsesMultipleValuesMarker_ = false;

private:
    friend class ControllerSelectionProxy;
    void noteSelectionKey(const QString& key);

    QVariant content_;
    QString objectClassName_;
    QString entityName_;
    QPointer<ManagedObjectContext> context_;
    Predicate fetchPredicate_;
    bool editable_ = true;
    bool automaticallyPreparesContent_ = false;
    Ref<ControllerSelectionProxy> proxy_;
    QSet<QString> selectionKeys_;
    QObject* selectionObserverOwner_ = nullptr;
    QList<Editor*> editors_;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ControllerMarker)
