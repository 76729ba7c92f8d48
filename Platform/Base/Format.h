#pragma once

#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <string>
#include <string_view>
#include <type_traits>

namespace Platform {

// Formats a Cocoa format string ("%@", "%d", "%.1f", "%2$@", ...) exactly as
// Cocoa prints it, with the "C" locale. Arguments are QVariants; a missing
// argument prints nothing, a mistyped one is converted (a string for %d is
// read as a number), and a '%' before an unknown conversion prints as is.
QString formatList(const QString& format, const QVariantList& arguments);

// The same over a plain array of arguments; format() calls it so that a call
// builds no list.
QString formatArguments(const QString& format, const QVariant* arguments, qsizetype count);

// How %@ prints one value: strings as they are, numbers as NSNumber prints
// them, collections in the property-list form, objects by their description,
// a null value as "(null)".
QString describeValue(const QVariant& value);

namespace FormatArgument {

template <class T>
struct IsObjectRef : std::false_type {};
template <class T>
struct IsObjectRef<Ref<T>> : std::bool_constant<std::is_base_of_v<Object, T>> {};

// Packs one argument of format() into a QVariant: C strings become QString,
// object references become Ref<Object>, QObject pointers QObject*.
template <class T>
QVariant make(T&& value)
{
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, QVariant>) {
        return value;
    } else if constexpr (std::is_same_v<D, QString>) {
        return QVariant(value);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return QVariant();
    } else if constexpr (std::is_array_v<std::remove_reference_t<T>> || std::is_same_v<D, const char*>
                         || std::is_same_v<D, char*>) {
        const char* s = value;
        return s ? QVariant(QString::fromUtf8(s)) : QVariant();
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        return QVariant(QString::fromUtf8(value.data(), qsizetype(value.size())));
    } else if constexpr (std::is_same_v<D, QLatin1String> || std::is_same_v<D, QStringView>) {
        return QVariant(value.toString());
    } else if constexpr (std::is_same_v<D, bool>) {
        return QVariant(value);
    } else if constexpr (std::is_same_v<D, char>) {
        // A char travels as int through C varargs; %c and %d both read it so.
        return QVariant(int(static_cast<unsigned char>(value)));
    } else if constexpr (std::is_enum_v<D>) {
        return QVariant(qint64(value));
    } else if constexpr (std::is_same_v<D, long double>) {
        return QVariant(double(value));
    } else if constexpr (std::is_arithmetic_v<D>) {
        return QVariant::fromValue(value);
    } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>) {
        return QVariant::fromValue(ObjectRef(const_cast<Object*>(static_cast<const Object*>(value))));
    } else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<QObject, std::remove_cv_t<std::remove_pointer_t<D>>>) {
        return QVariant::fromValue(const_cast<QObject*>(static_cast<const QObject*>(value)));
    } else if constexpr (IsObjectRef<D>::value) {
        return QVariant::fromValue(ObjectRef(value.get()));
    } else {
        return QVariant::fromValue(value);
    }
}

} // namespace FormatArgument

template <class... Args>
QString format(const QString& fmt, Args&&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return formatArguments(fmt, nullptr, 0);
    } else {
        const std::array<QVariant, sizeof...(Args)> packed{FormatArgument::make(std::forward<Args>(args))...};
        return formatArguments(fmt, packed.data(), qsizetype(packed.size()));
    }
}

} // namespace Platform
