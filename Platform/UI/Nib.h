#pragma once

#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Platform {

// A nib is a named builder registered in code: a function that makes a group
// of objects (widgets, controllers, model values), says which of them are
// top-level and which outlets and bindings join them. Instantiating a nib runs
// the builder and then wires what it declared, always in the same order:
//
//   1. the builder makes the objects (through NibContext);
//   2. every declared outlet is connected, in declaration order (see
//      Nib::connectOutlet for how a value reaches the object);
//   3. the binding hook (empty until the bindings layer installs one) gets the
//      nib's binding records, in declaration order;
//   4. awakeFromNib goes to every object made by the nib that answers it, in
//      creation order, and then to the owner when it answers it;
//   5. the top-level objects are handed to the caller.
//
// An object answers awakeFromNib when it derives from NibAwaking or (a QObject)
// has a Q_INVOKABLE `void awakeFromNib()`.
//
// Ownership. While the nib is being instantiated, the objects it made are held
// by the instantiation: when the builder fails, each of them still alive is
// deleted (model values released) and the caller's lists are left untouched.
// Afterwards a QObject is owned by its Qt parent if it has one; a top-level
// QObject without a parent is owned by the QObjectPointer copies in the
// caller's list (it is deleted when the last copy goes, unless it has found a
// parent by then). Without a list, unparented top-level QObjects are deleted
// when instantiation ends, so an outlet setter or awakeFromNib that wants to
// keep one gives it a parent. An unparented QObject the builder did not declare
// top-level is treated as one (and logged), so nothing is leaked. Model values
// (Platform::Object) are reference-counted: top-level ones go to the caller's
// value list, the others live as long as someone (an outlet, a parent object)
// holds a reference.
//
// Everything here runs on the main thread.

class NibContext;
using NibBuilder = std::function<void(NibContext& context)>;

// Model objects answer awakeFromNib through this interface (QObjects may use
// it too, instead of a Q_INVOKABLE).
class NibAwaking {
public:
    virtual ~NibAwaking() = default;
    virtual void awakeFromNib() = 0;
};

// One object of a nib: a QObject (guarded: null once deleted) or a model
// object (held by a reference).
class NibObject {
public:
    NibObject() = default;
    NibObject(std::nullptr_t) {}
    NibObject(QObject* object) : qobject_(object) {}
    NibObject(Object* object) : object_(object) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    NibObject(const Ref<T>& object) : object_(object.get()) {}

    QObject* qobject() const { return qobject_.data(); }
    Object* object() const { return object_.get(); }
    bool isNull() const { return !qobject_ && !object_; }
    // The object as an id: a QVariant of QObject* or of Ref<Object>; invalid when null.
    QVariant toVariant() const;
    // For log lines: "<ClassName: 0x...>", or "(null)".
    QString description() const;

    friend bool operator==(const NibObject& a, const NibObject& b)
    {
        return a.qobject_.data() == b.qobject_.data() && a.object_.get() == b.object_.get();
    }

private:
    QPointer<QObject> qobject_;
    ObjectRef object_;
};

// A binding the nib declares, kept as a plain record for the bindings layer:
// bind `binding` of `object` to `keyPath` of `observedObject` with `options`.
struct NibBinding {
    NibObject object;
    QString binding;
    NibObject observedObject;
    QString keyPath;
    QVariantMap options;
};

// A top-level QObject handed back by a nib. Copies share one hold on the
// object; the object is deleted when the last copy goes, if it still exists
// and has no Qt parent (a parent that took it over owns it, as a superview
// owns a view added to it; a view taken out of its superview again is owned
// by the pointers once more). get() answers null once the object was deleted
// by anyone.
class QObjectPointer {
public:
    QObjectPointer() = default;
    explicit QObjectPointer(QObject* object);

    QObject* get() const { return share_ ? share_->object.data() : nullptr; }
    template <class T>
    T* as() const { return qobject_cast<T*>(get()); }
    QObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Gives up the hold for every copy: the caller now owns the object.
    QObject* release();
    // Drops this copy.
    void reset() { share_.reset(); }

    friend bool operator==(const QObjectPointer& a, const QObjectPointer& b) { return a.get() == b.get(); }
    friend bool operator==(const QObjectPointer& a, const QObject* b) { return a.get() == b; }

private:
    struct Share {
        QPointer<QObject> object;
        bool released = false;
        ~Share();
    };
    std::shared_ptr<Share> share_;
};

// What a builder gets: the owner ("File's Owner") and the place to put what it
// makes and declares. A builder reports failure by throwing or by calling
// fail() and returning.
class NibContext {
public:
    NibContext(const NibContext&) = delete;
    NibContext& operator=(const NibContext&) = delete;

    const QString& nibName() const { return nibName_; }
    QObject* owner() const { return owner_.data(); }

    // Makes an object of the nib: a QObject subclass answers T*, a model class Ref<T>.
    template <class T, class... Args>
    auto make(Args&&... args)
    {
        if constexpr (std::is_base_of_v<QObject, T>) {
            T* object = new T(std::forward<Args>(args)...);
            add(static_cast<QObject*>(object));
            return object;
        } else {
            Ref<T> object = ::Platform::make<T>(std::forward<Args>(args)...);
            add(static_cast<Object*>(object.get()));
            return object;
        }
    }
    // Records an object the builder made otherwise; the nib owns it from now
    // on as described above. Adding an object twice, the owner or null does nothing.
    void add(const NibObject& object);
    // Declares a top-level object (recording it first when needed), in order.
    void addTopLevelObject(const NibObject& object);
    // Declares that `key` of `object` is to point at `target`. Either may be
    // the owner.
    void connectOutlet(const NibObject& object, const QString& key, const NibObject& target);
    void bind(const NibObject& object, const QString& binding, const NibObject& observedObject,
              const QString& keyPath, const QVariantMap& options = {});
    void fail(const QString& reason);

    QList<NibObject> objects() const { return objects_; }
    QList<NibObject> topLevelObjects() const { return topLevel_; }
    QList<NibBinding> bindings() const { return bindings_; }

private:
    friend class Nib;
    struct Outlet {
        NibObject object;
        QString key;
        NibObject target;
    };
    NibContext(QString nibName, QObject* owner);
    bool contains(const NibObject& object) const;

    QString nibName_;
    QPointer<QObject> owner_;
    QList<NibObject> objects_;
    QList<NibObject> topLevel_;
    QList<Outlet> outlets_;
    QList<NibBinding> bindings_;
    bool failed_ = false;
    QString failure_;
};

class Nib {
public:
    // --- registry
    // Registers (or replaces) the builder of a nib. "Name" and "Name.nib" are the same nib.
    static void registerNib(const QString& name, NibBuilder builder);
    static void unregisterNib(const QString& name);
    static bool hasNib(const QString& name);
    // Sorted, without the extension.
    static QStringList registeredNibNames();
    // The name without a trailing ".nib".
    static QString canonicalName(const QString& name);

    using BindingHook = std::function<void(const QList<NibBinding>& bindings)>;
    // Installs the hook that turns binding records into live bindings; returns
    // the previous one. It is called once per instantiation that declared
    // bindings, after the outlets and before awakeFromNib.
    static BindingHook setBindingHook(BindingHook hook);

    // --- loading
    // The nib registered under name, holding the builder registered at this
    // moment. An unknown name gives an invalid nib and logs
    // "Could not load the nib <name>" (each time).
    explicit Nib(const QString& name);
    // The same as a shared object, or null for an unknown name (logged likewise).
    static std::shared_ptr<Nib> nibNamed(const QString& name);

    bool isValid() const { return static_cast<bool>(builder_); }
    const QString& name() const { return name_; }

    // Makes a fresh copy of the nib's objects with owner as "File's Owner" and
    // appends the top-level QObjects to *topLevelObjects and the top-level model
    // values to *topLevelValues (either may be null). Answers false, changing
    // nothing, for an invalid nib or a failing builder (logged with its reason).
    bool instantiateWithOwner(QObject* owner, QList<QObjectPointer>* topLevelObjects,
                              QList<ObjectRef>* topLevelValues = nullptr) const;

    // Sets `key` of object to target, the way instantiation connects outlets:
    //  - a model object, or a QObject without a property or setter for the key
    //    that mixes in KeyValueCoding: setValueForKey (target as QVariant of
    //    QObject* or Ref<Object>);
    //  - a QObject: its writable Q_PROPERTY named key, else a one-argument
    //    Q_INVOKABLE (or slot) set<Key>. The argument may be a pointer to a
    //    QObject class the target inherits, Platform::ObjectRef (model
    //    targets), QVariant, or any type the target's QVariant converts to.
    // Logs and answers false when the object or target is missing, the object
    // has no way to take the key, or the target does not fit.
    static bool connectOutlet(const NibObject& object, const QString& key, const NibObject& target,
                              const QString& nibName = QString());

    // Sends awakeFromNib when the object answers it; answers whether it did.
    static bool sendAwakeFromNib(const NibObject& object);

private:
    QString name_;
    NibBuilder builder_;
};

} // namespace Platform
