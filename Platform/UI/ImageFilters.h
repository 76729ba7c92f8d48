#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Platform {

// The range a filter parameter takes: sliders offer minimum to maximum and
// start at start; the filters clamp what they are given into the range.
struct FilterParameterRange {
    double minimum;
    double maximum;
    double start;
    double clamped(double value) const { return value < minimum ? minimum : (value > maximum ? maximum : value); }
};

// Pixel filters on QImage. Each answers a new image in the format of its
// input (alpha kept as it is) and leaves the input alone; they touch no
// shared state, so they may run on a worker thread. A null image answers a
// null image. Each filter at its neutral value answers the input unchanged.
namespace ImageFilters {

// Brightness added to red, green and blue (1 = the full channel): the
// images viewer brightens pictures away from the front by up to 0.5.
inline constexpr FilterParameterRange brightnessRange{-1.0, 1.0, 0.0};
// Hue turn in radians, a rotation of the chroma plane of YIQ colour space
// (greys stay grey). Any angle is taken modulo a full turn.
inline constexpr FilterParameterRange hueAngleRange{-3.14159265358979323846, 3.14159265358979323846, 0.0};
// Gamma power: each channel c in 0...1 becomes c^power (1: unchanged,
// above 1 darker mid-tones, below 1 lighter).
inline constexpr FilterParameterRange gammaPowerRange{0.25, 4.0, 1.0};
// Noise level: a channel closer than level (in 0...1 units) to the weighted
// mean of its 3x3 neighbourhood takes that mean, which flattens grain and
// keeps edges.
inline constexpr FilterParameterRange noiseLevelRange{0.0, 0.1, 0.0};
// Sharpness: an unsharp mask adding sharpness times the difference from the
// 3x3 weighted mean.
inline constexpr FilterParameterRange sharpnessRange{0.0, 2.0, 0.0};

QImage brightness(const QImage& image, double amount);
QImage hueRotation(const QImage& image, double radians);
QImage gamma(const QImage& image, double power);
// Noise reduction first, then sharpening on the reduced image, as one filter.
QImage noiseReduction(const QImage& image, double noiseLevel, double sharpness);

} // namespace ImageFilters

// A filter known by name whose inputs are set by key, as callers configure
// them: "CIColorControls" ("inputBrightness", default 0), "CIHueAdjust"
// ("inputAngle", 0), "CIGammaAdjust" ("inputPower", 1) and
// "CINoiseReduction" ("inputNoiseLevel", 0.02; "inputSharpness", 0.4).
// name() is the caller's own name for the filter (a layer finds its filter
// by it, as in "filters.colorControl.inputBrightness").
class ImageFilter {
public:
    ImageFilter() = default;
    // An unknown filter name makes an invalid filter that passes images through.
    explicit ImageFilter(const QString& filterName);

    static QStringList filterNames();

    bool isValid() const { return !filterName_.isEmpty(); }
    QString filterName() const { return filterName_; }
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    QStringList inputKeys() const { return values_.keys(); }
    // Sets the inputs to their defaults.
    void setDefaults();
    // Answers false (and keeps the filter as it was) for a key the filter
    // lacks or a value that is not a number.
    bool setValue(const QVariant& value, const QString& key);
    QVariant value(const QString& key) const { return values_.value(key); }

    // The input run through the filter with its current inputs.
    QImage outputImage(const QImage& input) const;

private:
    QString filterName_;
    QString name_;
    QMap<QString, double> values_;
};

} // namespace Platform
