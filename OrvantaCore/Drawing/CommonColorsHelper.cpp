#include "OrvantaCore/Drawing/CommonColorsHelper.h"

#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Colors.h"

#include <QList>
#include <QPair>
#include <optional>

namespace CommonColorsHelperDetail {

struct Cache {
    std::optional<QColor> man, woman, child;
};

Cache& cache()
{
    static Cache values;
    return values;
}

const QList<QPair<QString, QColor>>& standardColors()
{
    // Whole 8-bit components, so that a colour read back from its stored
    // string equals the standard colour.
    static const QList<QPair<QString, QColor>> colors = {
        {QStringLiteral("manColor"), QColor(158, 196, 237)},   // light blue
        {QStringLiteral("womanColor"), QColor(245, 184, 199)}, // light rose
        {QStringLiteral("childColor"), QColor(181, 222, 163)}, // light green
        {QStringLiteral("editFunctionTintColor"), QColor(64, 115, 179)},
        {QStringLiteral("chartsFunctionTintColor"), QColor(56, 140, 97)},
        {QStringLiteral("reportsFunctionTintColor"), QColor(166, 102, 56)},
        {QStringLiteral("exportFunctionTintColor"), QColor(122, 84, 158)},
    };
    return colors;
}

QColor cached(std::optional<QColor>& slot, const QString& key)
{
    if (!slot) {
        QColor color = VLDrawing_ColorsHelper::plattformColorForNameFromPreferences(key);
        slot = color.isValid() ? color : CommonColorsHelper::standardColorForKey(key);
    }
    return *slot;
}

} // namespace CommonColorsHelperDetail

QColor CommonColorsHelper::manColor()
{
    return CommonColorsHelperDetail::cached(CommonColorsHelperDetail::cache().man, QStringLiteral("manColor"));
}

QColor CommonColorsHelper::womanColor()
{
    return CommonColorsHelperDetail::cached(CommonColorsHelperDetail::cache().woman, QStringLiteral("womanColor"));
}

QColor CommonColorsHelper::childColor()
{
    return CommonColorsHelperDetail::cached(CommonColorsHelperDetail::cache().child, QStringLiteral("childColor"));
}

QColor CommonColorsHelper::separatorColor()
{
    return Platform::Colors::colorWithCalibratedWhite(0.0, 0.3);
}

QColor CommonColorsHelper::standardColorForKey(const QString& key)
{
    for (const auto& entry : CommonColorsHelperDetail::standardColors())
        if (entry.first == key) return entry.second;
    return {};
}

void CommonColorsHelper::setStandardColorsOverwritingExistingColors(bool overwrite)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    for (const auto& entry : CommonColorsHelperDetail::standardColors()) {
        if (!overwrite && defaults->objectForKey(entry.first).isValid()) continue;
        defaults->setObject(VLDrawing_ColorsHelper::stringFromPlattformColor(entry.second), entry.first);
    }
    resetColorCache();
}

void CommonColorsHelper::resetColorCache()
{
    CommonColorsHelperDetail::cache() = {};
}
