/*
 * Finds public methods and slots by name and parameter count in a receiver's meta-object, and runs
 * them with QVariant arguments. The query and the call share one lookup, so they agree on which
 * method answers. A call fits each argument to its parameter's type first and invokes the method
 * only once all of them fit, so a refused argument leaves the receiver untouched.
 */
#include "Platform/Base/InformalProtocol.h"

#include <QObject>

#include <array>

namespace Platform {

QMetaMethod informalMethod(const QObject* receiver, const char* name, int argumentCount)
{
    if (!receiver || !name) return {};
    const QMetaObject* meta = receiver->metaObject();
    // From the most derived class up, so an override wins.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot) continue;
        if (method.access() != QMetaMethod::Public) continue;
        // The count must match exactly, so overloads with different numbers of parameters are told
        // apart; overloads with the same number are not told apart by type.
        if (method.parameterCount() == argumentCount && method.name() == name) return method;
    }
    return {};
}

bool respondsToInformalMethod(const QObject* receiver, const char* name, int argumentCount)
{
    return informalMethod(receiver, name, argumentCount).isValid();
}

bool callInformalMethod(QObject* receiver, const char* name, const QVariantList& args, QVariant* result)
{
    constexpr int maximumArguments = 10;
    if (!receiver || args.size() > maximumArguments) return false;
    const QMetaMethod method = informalMethod(receiver, name, int(args.size()));
    if (!method.isValid()) return false;

    // argv[0] is the return value's storage, argv[1...] the arguments', as
    // moc's generated call expects them.
    std::array<void*, maximumArguments + 1> argv{};
    // argv holds only addresses, so the converted values and object pointers stay in these arrays
    // until the metacall returns.
    std::array<QVariant, maximumArguments> values;
    std::array<QObject*, maximumArguments> objects{};
    for (int i = 0; i < int(args.size()); ++i) {
        const QVariant& argument = args[i];
        const QMetaType type = method.parameterMetaType(i);
        if (type.flags() & QMetaType::PointerToQObject) {
            QObject* object = nullptr;
            // An invalid or null argument passes both tests and arrives as a null pointer, while a
            // value such as the number 5 ends the call.
            if (argument.metaType().flags() & QMetaType::PointerToQObject)
                object = *static_cast<QObject* const*>(argument.constData());
            else if (argument.isValid() && !argument.isNull())
                return false;
            // moc keeps QObject the first base, so the address fits the
            // parameter's class as it is.
            if (object && type.metaObject() && !object->metaObject()->inherits(type.metaObject())) return false;
            objects[i] = object;
            argv[i + 1] = &objects[i];
        } else if (type == QMetaType::fromType<QVariant>()) {
            values[i] = argument;
            argv[i + 1] = &values[i];
        } else {
            values[i] = argument;
            if (!type.isValid() || !values[i].convert(type)) return false;
            // Taken after convert, which may replace the storage inside the variant.
            argv[i + 1] = values[i].data();
        }
    }

    const QMetaType returnType = method.returnMetaType();
    const bool returnsValue = returnType.isValid() && returnType.id() != QMetaType::Void;
    const bool returnsObject = returnsValue && (returnType.flags() & QMetaType::PointerToQObject);
    QVariant returned;
    QObject* returnedObject = nullptr;
    if (returnType == QMetaType::fromType<QVariant>()) {
        argv[0] = &returned;
    } else if (returnsObject) {
        argv[0] = &returnedObject;
    } else if (returnsValue) {
        // Default-constructs the return type, so the method has a live object to assign its result
        // to. For a void method argv[0] stays null.
        returned = QVariant(returnType);
        argv[0] = returned.data();
    }

    QMetaObject::metacall(receiver, QMetaObject::InvokeMetaMethod, method.methodIndex(), argv.data());
    if (result) *result = returnsObject ? QVariant::fromValue(returnedObject) : returned;
    return true;
}

} // namespace Platform
