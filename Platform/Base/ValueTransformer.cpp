/*
 * Keeps a process-wide table of transformers by name and converts property-list values to document
 * bytes and back. Registration, lookup and listing take one mutex, so they can run on different
 * threads. The JSON transformer holds no state and leaves the encoding to PropertyList.
 */
#include "Platform/Base/ValueTransformer.h"

#include "Platform/Base/PropertyList.h"

#include <QMutex>

namespace Platform {

namespace value_transformer_detail {
QMutex& mutex()
{
    static QMutex m;
    return m;
}
QHash<QString, std::shared_ptr<ValueTransformer>>& registry()
{
    // Built on first use, so the built-in entry is present before any lookup or registration.
    static QHash<QString, std::shared_ptr<ValueTransformer>> r{
        {QStringLiteral("PropertyListJSONTransformer"), std::make_shared<PropertyListJSONTransformer>()}};
    return r;
}
} // namespace value_transformer_detail

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString& name)
{
    QMutexLocker lock(&value_transformer_detail::mutex());
    // A null transformer unregisters the name; a non-null one replaces an earlier entry.
    if (transformer)
        value_transformer_detail::registry().insert(name, std::move(transformer));
    else
        value_transformer_detail::registry().remove(name);
}

ValueTransformer* ValueTransformer::valueTransformerForName(const QString& name)
{
    QMutexLocker lock(&value_transformer_detail::mutex());
    // Unknown names give null. The pointer carries no ownership, so it is valid only while some
    // shared_ptr still holds the transformer.
    return value_transformer_detail::registry().value(name).get();
}

QStringList ValueTransformer::valueTransformerNames()
{
    QMutexLocker lock(&value_transformer_detail::mutex());
    QStringList names = value_transformer_detail::registry().keys();
    names.sort();
    return names;
}

// A PropertyList document keeps every property-list type exactly.
QVariant PropertyListJSONTransformer::transformedValue(const QVariant& value) const
{
    if (!value.isValid()) return QVariant();
    QString problem;
    const QByteArray bytes = PropertyList::encodeDocument(value, &problem);
    // Success is judged by the problem text alone.
    return problem.isEmpty() ? QVariant(bytes) : QVariant();
}

QVariant PropertyListJSONTransformer::reverseTransformedValue(const QVariant& value) const
{
    if (!value.isValid()) return QVariant();
    QString problem;
    const QVariant decoded = PropertyList::decodeDocument(value.toByteArray(), &problem);
    return problem.isEmpty() ? decoded : QVariant();
}

} // namespace Platform
