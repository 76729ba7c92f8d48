#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace Platform {

// Converts values one way (display) and, where allowed, back. Registered by
// name: bindings name their transformer, and the object store encodes
// transformable attributes to plain bytes through one.
class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;
    virtual QVariant transformedValue(const QVariant& value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    virtual QVariant reverseTransformedValue(const QVariant& value) const { return value; }

    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString& name);
    static ValueTransformer* valueTransformerForName(const QString& name);
    static QStringList valueTransformerNames();
};

// Property-list values (strings, numbers, booleans, dates, data, lists, maps)
// to UTF-8 JSON bytes that keep every type, and back. The store's default for
// transformable attributes; registered as "PropertyListJSONTransformer".
class PropertyListJSONTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;      // value → QByteArray (invalid on failure)
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override; // QByteArray → value (invalid on failure)
};

} // namespace Platform
