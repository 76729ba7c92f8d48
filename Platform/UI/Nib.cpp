#include "Platform/UI/Nib.h"

#include "Platform/Base/Format.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Log.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <algorithm>
#include <exception>

namespace Platform {

namespace nib_detail {

QHash<QString, NibBuilder>& registry()
{
    static QHash<QString, NibBuilder> builders;
    return builders;
}

Nib::BindingHook& bindingHook()
{
    static Nib::BindingHook hook;
    return hook;
}

QString outletFailure(const QString& nibName, const QString& key, const NibObject& object, const QString& reason)
{
    const QString prefix = nibName.isEmpty() ? QString() : QStringLiteral("Nib %1: ").arg(nibName);
    return QStringLiteral("%1could not connect the outlet %2 of %3: %4").arg(prefix, key, object.description(), reason);
}

// The target as a value of exactly `type`, or an invalid QVariant with *why set.
QVariant argumentFor(const NibObject& target, QMetaType type, QString* why)
{
    if (type == QMetaType::fromType<QVariant>()) return target.toVariant();
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject* object = target.qobject();
        const QMetaObject* expected = type.metaObject();
        if (!object || (expected && !object->metaObject()->inherits(expected))) {
            *why = QStringLiteral("%1 is not a %2").arg(target.description(), QString::fromLatin1(type.name()));
            return QVariant();
        }
        // Qt requires QObject to be the first base of a Q_OBJECT class, so the
        // pointer is the same whatever class it is read as.
        return QVariant(type, &object);
    }
    if (type == QMetaType::fromType<ObjectRef>()) {
        if (!target.object()) {
            *why = QStringLiteral("%1 is not a model object").arg(target.description());
            return QVariant();
        }
        return QVariant::fromValue(ObjectRef(target.object()));
    }
    QVariant value = target.toVariant();
    if (value.canConvert(type) && value.convert(type)) return value;
    *why = QStringLiteral("%1 does not fit %2").arg(target.description(), QString::fromLatin1(type.name()));
    return QVariant();
}

QByteArray setterName(const QString& key)
{
    return QByteArrayLiteral("set") + key.left(1).toUpper().toLatin1() + key.mid(1).toLatin1();
}

// Runs store wrapped in the will/did-change notices of a KVC-capable object.
template <class F>
void storeNotifying(QObject* object, const QString& key, F&& store)
{
    if (KeyValueCoding* kvc = dynamic_cast<KeyValueCoding*>(object))
        kvc->changeValueForKey(key, std::forward<F>(store));
    else
        store();
}

bool connectToQObject(QObject* object, const QString& key, const NibObject& target, const NibObject& source,
                      const QString& nibName)
{
    const QMetaObject* meta = object->metaObject();
    QString why;

    const QByteArray latinKey = key.toLatin1();
    const int propertyIndex = meta->indexOfProperty(latinKey.constData());
    if (propertyIndex >= 0 && meta->property(propertyIndex).isWritable()) {
        const QMetaProperty property = meta->property(propertyIndex);
        const QVariant value = argumentFor(target, property.metaType(), &why);
        if (!value.isValid()) {
            log(outletFailure(nibName, key, source, why));
            return false;
        }
        bool written = false;
        storeNotifying(object, key, [&] { written = property.write(object, value); });
        if (!written) log(outletFailure(nibName, key, source, QStringLiteral("the property refused the value")));
        return written;
    }

    const QByteArray setter = setterName(key);
    bool sawSetter = false;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != setter || method.parameterCount() != 1) continue;
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot) continue;
        sawSetter = true;
        QString mismatch;
        const QVariant value = argumentFor(target, method.parameterMetaType(0), &mismatch);
        if (!value.isValid()) {
            why = mismatch;
            continue; // another overload may fit
        }
        const QByteArray typeName = method.parameterTypeName(0);
        // A QVariant parameter gets the variant itself, any other its contents.
        const void* data = method.parameterMetaType(0) == QMetaType::fromType<QVariant>()
                               ? static_cast<const void*>(&value)
                               : value.constData();
        bool invoked = false;
        storeNotifying(object, key, [&] {
            invoked = method.invoke(object, Qt::DirectConnection, QGenericArgument(typeName.constData(), data));
        });
        if (!invoked) log(outletFailure(nibName, key, source, QStringLiteral("%1 could not be called").arg(QString::fromLatin1(setter))));
        return invoked;
    }
    if (sawSetter) {
        log(outletFailure(nibName, key, source, why));
        return false;
    }

    if (KeyValueCoding* kvc = dynamic_cast<KeyValueCoding*>(object)) {
        kvc->setValueForKey(target.toVariant(), key);
        return true;
    }
    log(outletFailure(nibName, key, source,
                      QStringLiteral("%1 has no writable property %2 and no Q_INVOKABLE %3")
                          .arg(QString::fromLatin1(meta->className()), key, QString::fromLatin1(setter))));
    return false;
}

void deleteObjects(const QList<NibObject>& objects)
{
    // Latest first, so that children made after their parents go before them;
    // the guarded pointers skip whatever a parent took along.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        if (QObject* object = it->qobject()) delete object;
    }
}

} // namespace nib_detail

// ---------------------------------------------------------------- NibObject

QVariant NibObject::toVariant() const
{
    if (QObject* object = qobject_.data()) return QVariant::fromValue(object);
    if (object_) return QVariant::fromValue(object_);
    return QVariant();
}

QString NibObject::description() const
{
    if (QObject* object = qobject_.data()) {
        if (const KeyValueCoding* kvc = dynamic_cast<const KeyValueCoding*>(object))
            return QStringLiteral("<%1: 0x%2>").arg(kvc->className(), QString::number(quintptr(object), 16));
        return QStringLiteral("<%1: 0x%2>").arg(QString::fromLatin1(object->metaObject()->className()),
                                                QString::number(quintptr(object), 16));
    }
    if (object_) return object_->description();
    return QStringLiteral("(null)");
}

// ---------------------------------------------------------------- QObjectPointer

QObjectPointer::QObjectPointer(QObject* object)
{
    if (!object) return;
    share_ = std::make_shared<Share>();
    share_->object = object;
}

QObject* QObjectPointer::release()
{
    if (!share_) return nullptr;
    share_->released = true;
    return share_->object.data();
}

QObjectPointer::Share::~Share()
{
    if (!released && object && !object->parent()) delete object.data();
}

// ---------------------------------------------------------------- NibContext

NibContext::NibContext(QString nibName, QObject* owner) : nibName_(std::move(nibName)), owner_(owner) {}

bool NibContext::contains(const NibObject& object) const
{
    return std::find(objects_.cbegin(), objects_.cend(), object) != objects_.cend();
}

void NibContext::add(const NibObject& object)
{
    if (object.isNull() || (object.qobject() && object.qobject() == owner_.data()) || contains(object)) return;
    objects_.append(object);
}

void NibContext::addTopLevelObject(const NibObject& object)
{
    if (object.isNull()) {
        log(QStringLiteral("Nib %1: a missing object was declared top-level; ignored").arg(nibName_));
        return;
    }
    if (object.qobject() && object.qobject() == owner_.data()) {
        log(QStringLiteral("Nib %1: the owner cannot be one of its top-level objects; ignored").arg(nibName_));
        return;
    }
    add(object);
    if (std::find(topLevel_.cbegin(), topLevel_.cend(), object) == topLevel_.cend()) topLevel_.append(object);
}

void NibContext::connectOutlet(const NibObject& object, const QString& key, const NibObject& target)
{
    outlets_.append({object, key, target});
}

void NibContext::bind(const NibObject& object, const QString& binding, const NibObject& observedObject,
                      const QString& keyPath, const QVariantMap& options)
{
    bindings_.append({object, binding, observedObject, keyPath, options});
}

void NibContext::fail(const QString& reason)
{
    if (failed_) return; // the first reason is the one that matters
    failed_ = true;
    failure_ = reason;
}

// ---------------------------------------------------------------- Nib

QString Nib::canonicalName(const QString& name)
{
    return name.endsWith(QLatin1String(".nib")) ? name.chopped(4) : name;
}

void Nib::registerNib(const QString& name, NibBuilder builder)
{
    const QString key = canonicalName(name);
    if (key.isEmpty() || !builder) {
        log(QStringLiteral("Could not register the nib %1: %2")
                .arg(name, key.isEmpty() ? QStringLiteral("the name is empty") : QStringLiteral("the builder is empty")));
        return;
    }
    nib_detail::registry().insert(key, std::move(builder));
}

void Nib::unregisterNib(const QString& name)
{
    nib_detail::registry().remove(canonicalName(name));
}

bool Nib::hasNib(const QString& name)
{
    return nib_detail::registry().contains(canonicalName(name));
}

QStringList Nib::registeredNibNames()
{
    QStringList names = nib_detail::registry().keys();
    names.sort();
    return names;
}

Nib::BindingHook Nib::setBindingHook(BindingHook hook)
{
    return std::exchange(nib_detail::bindingHook(), std::move(hook));
}

Nib::Nib(const QString& name) : name_(canonicalName(name))
{
    builder_ = nib_detail::registry().value(name_);
    if (!builder_) logf(QStringLiteral("Could not load the nib %@"), name);
}

std::shared_ptr<Nib> Nib::nibNamed(const QString& name)
{
    auto nib = std::make_shared<Nib>(name);
    if (!nib->isValid()) return nullptr;
    return nib;
}

bool Nib::instantiateWithOwner(QObject* owner, QList<QObjectPointer>* topLevelObjects,
                               QList<ObjectRef>* topLevelValues) const
{
    if (!builder_) {
        log(QStringLiteral("Could not instantiate the nib %1: it is not registered").arg(name_));
        return false;
    }

    // 1. The builder makes the objects.
    NibContext context(name_, owner);
    try {
        builder_(context);
    } catch (const std::exception& error) {
        context.fail(QString::fromUtf8(error.what()));
    } catch (...) {
        context.fail(QStringLiteral("unknown error"));
    }
    if (context.failed_) {
        log(QStringLiteral("Could not instantiate the nib %1: %2").arg(name_, context.failure_));
        nib_detail::deleteObjects(context.objects_);
        return false;
    }

    // 2. Outlets.
    for (const NibContext::Outlet& outlet : std::as_const(context.outlets_))
        connectOutlet(outlet.object, outlet.key, outlet.target, name_);

    // 3. Bindings, for the layer that makes them live.
    if (!context.bindings_.isEmpty()) {
        if (const BindingHook& hook = nib_detail::bindingHook()) hook(context.bindings_);
    }

    // 4. awakeFromNib, the owner last.
    for (const NibObject& object : std::as_const(context.objects_)) sendAwakeFromNib(object);
    if (QObject* o = context.owner()) sendAwakeFromNib(NibObject(o));

    // 5. Top-level objects to the caller; unparented leftovers count as top-level.
    QList<NibObject> topLevel = context.topLevel_;
    for (const NibObject& object : std::as_const(context.objects_)) {
        QObject* q = object.qobject();
        if (!q || q->parent() || topLevel.contains(object)) continue;
        log(QStringLiteral("Nib %1: %2 has no parent and was not declared top-level; it is handed back as a top-level object")
                .arg(name_, object.description()));
        topLevel.append(object);
    }
    for (const NibObject& object : std::as_const(topLevel)) {
        if (QObject* q = object.qobject()) {
            if (topLevelObjects)
                topLevelObjects->append(QObjectPointer(q));
            else if (!q->parent())
                delete q;
        } else if (Object* value = object.object()) {
            if (topLevelValues) topLevelValues->append(ObjectRef(value));
        }
    }
    return true;
}

bool Nib::connectOutlet(const NibObject& object, const QString& key, const NibObject& target, const QString& nibName)
{
    if (object.isNull()) {
        log(nib_detail::outletFailure(nibName, key, object, QStringLiteral("the object is missing")));
        return false;
    }
    if (target.isNull()) {
        log(nib_detail::outletFailure(nibName, key, object, QStringLiteral("the target is missing")));
        return false;
    }
    if (key.isEmpty()) {
        log(nib_detail::outletFailure(nibName, key, object, QStringLiteral("the outlet has no name")));
        return false;
    }
    if (QObject* q = object.qobject()) return nib_detail::connectToQObject(q, key, target, object, nibName);
    object.object()->setValueForKey(target.toVariant(), key);
    return true;
}

bool Nib::sendAwakeFromNib(const NibObject& object)
{
    if (QObject* q = object.qobject()) {
        if (NibAwaking* awaking = dynamic_cast<NibAwaking*>(q)) {
            awaking->awakeFromNib();
            return true;
        }
        const int index = q->metaObject()->indexOfMethod("awakeFromNib()");
        if (index < 0) return false;
        return q->metaObject()->method(index).invoke(q, Qt::DirectConnection);
    }
    if (NibAwaking* awaking = dynamic_cast<NibAwaking*>(object.object())) {
        awaking->awakeFromNib();
        return true;
    }
    return false;
}

} // namespace Platform
