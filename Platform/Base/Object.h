#pragma once

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Ref.h"

#include <QMetaType>
#include <QVariant>
#include <atomic>

namespace Platform {

// Root of the model objects: intrusively reference-counted, not a QObject.
// Travels in a QVariant as Ref<Object>.
class Object : public KeyValueCoding {
public:
    Object() = default;
    ~Object() override = default;

    void retain() const noexcept { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept
    {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int retainCount() const noexcept { return refCount_.load(std::memory_order_relaxed); }

    // A description for logs: "<ClassName: 0x...>" unless overridden.
    virtual QString description() const;

private:
    mutable std::atomic<int> refCount_{0};
};

using ObjectRef = Ref<Object>;

inline QVariant toVariant(Object* object) { return QVariant::fromValue(ObjectRef(object)); }
template <class T>
inline QVariant toVariant(const Ref<T>& object) { return QVariant::fromValue(ObjectRef(object.get())); }

// The object a QVariant holds as Ref<Object>, or null.
Object* objectFromVariant(const QVariant& value);
template <class T>
T* objectFromVariant(const QVariant& value) { return dynamic_cast<T*>(objectFromVariant(value)); }

QVariantList toVariantList(const QList<ObjectRef>& objects);

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ObjectRef)
