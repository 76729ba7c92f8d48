/*
 * Changes the pixel values of a QImage, either directly through free functions or through an
 * object that picks one of them by its stored filter name. Brightness, hue and gamma work on one
 * pixel at a time and share mapColours; noise reduction needs neighbours, so it copies the colours
 * into planes of doubles and writes them back at the end. Parameters are clamped when a function
 * runs, not when an ImageFilter stores them. The name table drives construction, defaults and the
 * list of names, but outputImage compares names itself, so a new filter needs an entry in both
 * places.
 */
#include "Platform/UI/ImageFilters.h"

#include <QtMath>

#include <array>
#include <cmath>
#include <vector>

namespace Platform {

namespace ImageFiltersDetail {

using Matrix = std::array<std::array<double, 3>, 3>;

// Runs f(r, g, b) (channels in 0...255, unpremultiplied) over every pixel
// and answers the result in the input's format.
template<typename Function>
QImage mapColours(const QImage& image, Function f)
{
    if (image.isNull()) return {};
    // ARGB32 gives one QRgb per pixel with colour not multiplied by alpha, so f needs no knowledge
    // of the input's format.
    QImage work = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < work.height(); ++y) {
        // The non-const scanLine detaches work, which may still share its pixels with image when
        // the formats agree; otherwise the caller's image would change too.
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            double r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            f(r, g, b);
            // f may leave values outside the channel range: with a shift of 127.5, a channel of
            // 200 becomes 327.5 and ends as 255.
            line[x] = qRgba(qBound(0, qRound(r), 255), qBound(0, qRound(g), 255), qBound(0, qRound(b), 255),
                            qAlpha(line[x]));
        }
    }
    return work.format() == image.format() ? work : work.convertToFormat(image.format());
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    // The braces zero the matrix, which the loops rely on because they add into its elements.
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

// Divides the adjugate by the determinant, so m must have a non-zero one; toYiq, the matrix
// hueRotation passes, has about -0.254.
Matrix inverse(const Matrix& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// One plane of doubles per colour channel, for the neighbourhood filters.
struct Planes {
    int width = 0;
    int height = 0;
    std::array<std::vector<double>, 3> channel;
    // Rows follow one another in each plane. Widening y before the multiplication keeps the index
    // from overflowing int on large images.
    double& at(int c, int x, int y) { return channel[c][std::size_t(y) * width + x]; }
    double at(int c, int x, int y) const { return channel[c][std::size_t(y) * width + x]; }
};

// Expects a 32-bit QRgb layout, since the lines are read through a cast. Alpha is not copied;
// noiseReduction takes it from the image again when it writes back.
Planes planesOf(const QImage& argb)
{
    Planes p;
    p.width = argb.width();
    p.height = argb.height();
    for (auto& c : p.channel) c.resize(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < p.width; ++x) {
            p.at(0, x, y) = qRed(line[x]);
            p.at(1, x, y) = qGreen(line[x]);
            p.at(2, x, y) = qBlue(line[x]);
        }
    }
    return p;
}

// The 3x3 mean weighted 1-2-1 in each direction; pixels beyond the edge
// repeat the edge.
Planes blurred(const Planes& in)
{
    // Results go to a copy, so pixels already averaged do not feed the sums of their neighbours.
    Planes out = in;
    static constexpr double weight[3] = {1, 2, 1};
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                double sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Bounding the coordinates repeats the edge: in the top left corner the
                        // pixel itself is read four times and weighs 9/16 instead of 4/16.
                        const int sx = qBound(0, x + dx, in.width - 1);
                        const int sy = qBound(0, y + dy, in.height - 1);
                        sum += weight[dx + 1] * weight[dy + 1] * in.at(c, sx, sy);
                    }
                // The weights add up to (1 + 2 + 1) squared = 16, so a flat area keeps its value.
                out.at(c, x, y) = sum / 16.0;
            }
    return out;
}

} // namespace ImageFiltersDetail

namespace ImageFilters {

QImage brightness(const QImage& image, double amount)
{
    // clamped lets NaN through, as both its comparisons are false, so NaN has to be caught
    // separately.
    if (std::isnan(amount)) return image;
    const double shift = brightnessRange.clamped(amount) * 255.0;
    if (shift == 0) return image;
    return ImageFiltersDetail::mapColours(image, [shift](double& r, double& g, double& b) {
        r += shift;
        g += shift;
        b += shift;
    });
}

QImage hueRotation(const QImage& image, double radians)
{
    // Brings the angle into -pi...pi: 2.5 pi becomes 0.5 pi and a full turn becomes 0. An infinite
    // angle yields NaN, which the next test turns into an unchanged image.
    const double angle = std::remainder(radians, 2 * M_PI);
    if (angle == 0 || !std::isfinite(angle)) return image;
    using ImageFiltersDetail::Matrix;
    // The second and third rows each add up to 0, so equal red, green and blue give no chroma and
    // the turn leaves greys alone.
    const Matrix toYiq{{{0.299, 0.587, 0.114}, {0.596, -0.274, -0.322}, {0.211, -0.523, 0.312}}};
    const double c = std::cos(angle), s = std::sin(angle);
    const Matrix turn{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    // Applied from right to left: to YIQ, turn the two chroma axes, back to RGB. Folding the three
    // steps into one matrix leaves nine multiplications per pixel.
    const Matrix m =
        ImageFiltersDetail::multiply(ImageFiltersDetail::inverse(toYiq), ImageFiltersDetail::multiply(turn, toYiq));
    return ImageFiltersDetail::mapColours(image, [&m](double& r, double& g, double& b) {
        // The copy is needed because r is overwritten before g and b are worked out from it.
        const double in[3] = {r, g, b};
        r = m[0][0] * in[0] + m[0][1] * in[1] + m[0][2] * in[2];
        g = m[1][0] * in[0] + m[1][1] * in[1] + m[1][2] * in[2];
        b = m[2][0] * in[0] + m[2][1] * in[1] + m[2][2] * in[2];
    });
}

QImage gamma(const QImage& image, double power)
{
    const double p = gammaPowerRange.clamped(power);
    if (p == 1.0 || std::isnan(power)) return image;
    // A channel has 256 possible values, so pow runs once for each of them rather than for each
    // pixel. With power 2, entry 128 is about 64.25, which mapColours rounds to 64.
    std::array<double, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = 255.0 * std::pow(i / 255.0, p);
    return ImageFiltersDetail::mapColours(image, [&table](double& r, double& g, double& b) {
        // The cast is exact, because mapColours hands over whole numbers in 0...255, which are
        // also valid indexes.
        r = table[int(r)];
        g = table[int(g)];
        b = table[int(b)];
    });
}

QImage noiseReduction(const QImage& image, double noiseLevel, double sharpness)
{
    // Scaled to channel units: a level of 0.02 becomes 5.1. NaN counts as 0 and so switches off
    // its own step only.
    const double level = std::isnan(noiseLevel) ? 0 : noiseLevelRange.clamped(noiseLevel) * 255.0;
    const double amount = std::isnan(sharpness) ? 0 : sharpnessRange.clamped(sharpness);
    if (image.isNull() || (level == 0 && amount == 0)) return image;
    QImage work = image.convertToFormat(QImage::Format_ARGB32);
    ImageFiltersDetail::Planes planes = ImageFiltersDetail::planesOf(work);
    if (level > 0) {
        const ImageFiltersDetail::Planes mean = ImageFiltersDetail::blurred(planes);
        // With a level of 5.1, a channel of 103 whose mean is 100 becomes 100, while 200 against a
        // mean of 150 stays, as at an edge.
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < planes.channel[c].size(); ++i)
                if (std::abs(planes.channel[c][i] - mean.channel[c][i]) <= level) planes.channel[c][i] = mean.channel[c][i];
    }
    if (amount > 0) {
        // The mean is taken again from the reduced planes, so grain removed above is not sharpened
        // back in.
        const ImageFiltersDetail::Planes mean = ImageFiltersDetail::blurred(planes);
        // With an amount of 0.4, a value of 100 over a mean of 90 becomes 104. Results may leave
        // 0...255 until they are written back.
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < planes.channel[c].size(); ++i)
                planes.channel[c][i] += amount * (planes.channel[c][i] - mean.channel[c][i]);
    }
    for (int y = 0; y < work.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            auto channel = [&](int c) { return qBound(0, qRound(planes.at(c, x, y)), 255); };
            // work has kept its original pixels up to here, so its alpha is still the input's.
            line[x] = qRgba(channel(0), channel(1), channel(2), qAlpha(line[x]));
        }
    }
    return work.format() == image.format() ? work : work.convertToFormat(image.format());
}

} // namespace ImageFilters

// ---------------------------------------------------------------- named filters

namespace ImageFiltersDetail {

struct FilterDescription {
    const char* name;
    QMap<QString, double> defaults;
};

const QList<FilterDescription>& descriptions()
{
    // The keys listed here are the ones setValue accepts. The noise filter's defaults are not
    // neutral, so unlike the other three it alters images before an input is set.
    static const QList<FilterDescription> all{
        {"CIColorControls", {{QStringLiteral("inputBrightness"), 0.0}}},
        {"CIHueAdjust", {{QStringLiteral("inputAngle"), 0.0}}},
        {"CIGammaAdjust", {{QStringLiteral("inputPower"), 1.0}}},
        {"CINoiseReduction", {{QStringLiteral("inputNoiseLevel"), 0.02}, {QStringLiteral("inputSharpness"), 0.4}}},
    };
    return all;
}

} // namespace ImageFiltersDetail

ImageFilter::ImageFilter(const QString& filterName)
{
    // Without a match both members stay empty, which is what isValid tests and why setValue then
    // refuses all keys.
    for (const auto& d : ImageFiltersDetail::descriptions())
        if (filterName == QLatin1String(d.name)) {
            filterName_ = filterName;
            values_ = d.defaults;
        }
}

QStringList ImageFilter::filterNames()
{
    QStringList names;
    for (const auto& d : ImageFiltersDetail::descriptions()) names << QString::fromLatin1(d.name);
    return names;
}

void ImageFilter::setDefaults()
{
    for (const auto& d : ImageFiltersDetail::descriptions())
        if (filterName_ == QLatin1String(d.name)) values_ = d.defaults;
}

bool ImageFilter::setValue(const QVariant& value, const QString& key)
{
    // Needed before the assignment below, since operator[] would insert an unknown key.
    if (!values_.contains(key)) return false;
    bool ok = false;
    // Strings that read as numbers pass too, so "0.5" is stored as 0.5.
    const double number = value.toDouble(&ok);
    if (!ok || std::isnan(number)) return false;
    values_[key] = number;
    return true;
}

QImage ImageFilter::outputImage(const QImage& input) const
{
    if (filterName_ == QLatin1String("CIColorControls"))
        return ImageFilters::brightness(input, values_.value(QStringLiteral("inputBrightness")));
    if (filterName_ == QLatin1String("CIHueAdjust"))
        return ImageFilters::hueRotation(input, values_.value(QStringLiteral("inputAngle")));
    if (filterName_ == QLatin1String("CIGammaAdjust"))
        return ImageFilters::gamma(input, values_.value(QStringLiteral("inputPower")));
    if (filterName_ == QLatin1String("CINoiseReduction"))
        return ImageFilters::noiseReduction(input, values_.value(QStringLiteral("inputNoiseLevel")),
                                            values_.value(QStringLiteral("inputSharpness")));
    // Reached by an invalid filter, whose name is empty.
    return input;
}

} // namespace Platform
