#pragma once

#include "Platform/Base/ValueTransformer.h"

// One-way transformers that bindings name to show a model value in a control.
// None converts back: bindings through them are display-only.

// A number times 5.0, as a float number.
class MultiplyByFiveValueTransformer : public Platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// A localisation key to its text: the main bundle's default table, else the
// framework's "CoreEventStrings" table; the key itself when neither has it.
class LocalizedStringForKeyValueTransformer : public Platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// A text's leading integer (intValue) as an integer number; 0 when the text
// does not start with a number.
class NumberFromStringValueTransformer : public Platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// A latitude to the framework's readable text ("52°31'12"N").
class CoordinateLatitudeValueTransformer : public Platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// A longitude to the framework's readable text.
class CoordinateLongitudeValueTransformer : public Platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// Registers one instance of each under its class name, in the order
// MultiplyBy..., LocalizedString..., NumberFromString..., CoordinateLatitude...,
// CoordinateLongitude... (called once at start-up).
void registerFoundationValueTransformers();
