#pragma once

#include <QObject>
#include <QPointer>

namespace Platform {

// A delegate or data source held by the object that calls it: a pointer to
// an interface that reads null once the QObject implementing it is destroyed
// (QPointer for interfaces), so a call that outlives its receiver finds it
// gone instead of calling freed memory. A receiver that is not a QObject is
// kept as given; its owner clears it before it goes.
template <class T>
class Guarded {
public:
    Guarded() = default;
    Guarded(T* pointer) { *this = pointer; }
    Guarded& operator=(T* pointer)
    {
        pointer_ = pointer;
        guard_ = pointer ? dynamic_cast<QObject*>(pointer) : nullptr;
        guarded_ = guard_ != nullptr;
        return *this;
    }

    T* get() const { return guarded_ && !guard_ ? nullptr : pointer_; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    T* pointer_ = nullptr;
    QPointer<QObject> guard_;
    bool guarded_ = false;
};

// A QPointer that also reads null while its object is being destroyed: once
// the object's own destructor has run (its QWidget or QObject base is still
// being torn down, deleting children and sending events), it is no longer
// a T, and code that runs then (a child's destructor, an event filter) must
// not treat it as one. T must declare Q_OBJECT.
template <class T>
class LivePointer {
public:
    LivePointer() = default;
    LivePointer(T* object) : object_(object) {}
    LivePointer& operator=(T* object)
    {
        object_ = object;
        return *this;
    }

    T* data() const { return qobject_cast<T*>(object_.data()); }
    bool isNull() const { return data() == nullptr; }
    void clear() { object_.clear(); }
    operator T*() const { return data(); }
    T* operator->() const { return data(); }

private:
    QPointer<QObject> object_;
};

} // namespace Platform
