/*
 * Keeps the list of report style classes and supplies the values that styles share: fonts,
 * colours, alignment and spacing for each text role. A style is found by identifier and made anew,
 * with the light style as the fallback. Sizes are held as unscaled base values and multiplied by
 * fontScaling_ when they are asked for, and attributesForRole joins the results into the
 * attributes of a text run.
 */
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"

#include "OrvantaCore/Reports/BaseReportGeneratorClassicStyle.h"
#include "OrvantaCore/Reports/BaseReportGeneratorHighContrastStyle.h"
#include "OrvantaCore/Reports/BaseReportGeneratorLightStyle.h"
#include "OrvantaCore/Reports/BaseReportGeneratorModernStyle.h"

#include "Platform/Base/Localization.h"
#include "Platform/UI/AttributedString.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ReportStyleRegistryDetail {

// A built-in style: its class name is its identifier, its menu name a text
// of the framework's report table.
template <class S>
class BuiltInStyleClass final : public ReportStyleClass {
public:
    BuiltInStyleClass(QString identifier, QString nameKey) : identifier_(std::move(identifier)), nameKey_(std::move(nameKey)) {}
    QString identifier() const override { return identifier_; }
    QString displayName() const override
    {
        return Platform::localizedString(nameKey_, QStringLiteral("CoreReports"), QStringLiteral("OrvantaCore"));
    }
    Platform::Ref<BaseReportGeneratorBaseStyle> create() const override
    {
        // A new style for each call, so changing the font scaling of one leaves the others alone.
        return Platform::Ref<BaseReportGeneratorBaseStyle>(new S);
    }

private:
    QString identifier_;
    QString nameKey_;
};

// Filled once, on the first call. The order of the list is the order in which
// allAvailableStyleClasses returns the classes.
std::vector<std::unique_ptr<ReportStyleClass>>& registry()
{
    // The built-in styles are there from the first use: a style menu or an
    // archive may ask before anything registered a style of its own.
    static std::vector<std::unique_ptr<ReportStyleClass>> classes = [] {
        std::vector<std::unique_ptr<ReportStyleClass>> list;
        list.push_back(std::make_unique<BuiltInStyleClass<BaseReportGeneratorLightStyle>>(
            QStringLiteral("BaseReportGeneratorLightStyle"), QStringLiteral("_ReportStyle_Light")));
        list.push_back(std::make_unique<BuiltInStyleClass<BaseReportGeneratorClassicStyle>>(
            QStringLiteral("BaseReportGeneratorClassicStyle"), QStringLiteral("_ReportStyle_Classic")));
        list.push_back(std::make_unique<BuiltInStyleClass<BaseReportGeneratorModernStyle>>(
            QStringLiteral("BaseReportGeneratorModernStyle"), QStringLiteral("_ReportStyle_Modern")));
        list.push_back(std::make_unique<BuiltInStyleClass<BaseReportGeneratorHighContrastStyle>>(
            QStringLiteral("BaseReportGeneratorHighContrastStyle"), QStringLiteral("_ReportStyle_HighContrast")));
        return list;
    }();
    return classes;
}

// Limits for setFontScaling: 0.1 becomes 0.25 and 10 becomes 4.
constexpr double kMinimumFontScaling = 0.25;
constexpr double kMaximumFontScaling = 4.0;

} // namespace ReportStyleRegistryDetail

// ---- the registry ------------------------------------------------------------

QList<const ReportStyleClass*> BaseReportGeneratorBaseStyle::allAvailableStyleClasses()
{
    // The pointers are borrowed. Registering another class under the same identifier destroys the
    // one listed here, so they should not be kept across registerStyleClass.
    QList<const ReportStyleClass*> classes;
    for (const auto& styleClass : ReportStyleRegistryDetail::registry()) classes.append(styleClass.get());
    return classes;
}

const ReportStyleClass* BaseReportGeneratorBaseStyle::styleClassForIdentifier(const QString& identifier)
{
    for (const auto& styleClass : ReportStyleRegistryDetail::registry()) {
        if (styleClass->identifier() == identifier) return styleClass.get();
    }
    // The comparison is exact, including case. Callers must handle null, as styleForIdentifier
    // does.
    return nullptr;
}

void BaseReportGeneratorBaseStyle::registerStyleClass(std::unique_ptr<ReportStyleClass> styleClass)
{
    // An empty identifier could not be told from "no style chosen" in a lookup, so such a class is
    // ignored, as is null.
    if (!styleClass || styleClass->identifier().isEmpty()) return;
    auto& classes = ReportStyleRegistryDetail::registry();
    // A class registered again under an identifier replaces the earlier one
    // in its place, so the menu order stays.
    for (auto& existing : classes) {
        if (existing->identifier() == styleClass->identifier()) {
            // Unlike the generator registry, where the first registration stays, the newest class
            // wins here and the old object is deleted.
            existing = std::move(styleClass);
            return;
        }
    }
    classes.push_back(std::move(styleClass));
}

Platform::Ref<BaseReportGeneratorBaseStyle> BaseReportGeneratorBaseStyle::defaultStyle()
{
    // Made directly and not through the registry, so it works without a lookup and does not change
    // when another class takes over the light style's identifier.
    return Platform::Ref<BaseReportGeneratorBaseStyle>(new BaseReportGeneratorLightStyle);
}

// Doesn't return null: an unknown identifier and a create() that yields nothing both end in the
// default style.
Platform::Ref<BaseReportGeneratorBaseStyle> BaseReportGeneratorBaseStyle::styleForIdentifier(const QString& identifier)
{
    const ReportStyleClass* styleClass = styleClassForIdentifier(identifier);
    Platform::Ref<BaseReportGeneratorBaseStyle> style = styleClass ? styleClass->create() : nullptr;
    return style ? style : defaultStyle();
}

// ---- fonts and colours -----------------------------------------------------------

void BaseReportGeneratorBaseStyle::setFontScaling(double scaling)
{
    using namespace ReportStyleRegistryDetail;
    // std::clamp would let NaN through, and every size computed from it would be meaningless.
    // Infinities are ignored too, not clamped.
    if (!std::isfinite(scaling)) return;
    fontScaling_ = std::clamp(scaling, kMinimumFontScaling, kMaximumFontScaling);
}

QFont BaseReportGeneratorBaseStyle::reportFont(const QString& family, int size, bool bold, bool italic, bool smallCaps)
{
    QFont font(family);
    // Qt does not accept a pixel size of 0 or less, hence the lower limit of 1.
    font.setPixelSize(std::max(1, size));
    font.setBold(bold);
    font.setItalic(italic);
    if (smallCaps) font.setCapitalization(QFont::SmallCaps);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont BaseReportGeneratorBaseStyle::fontForRole(ReportTextRole role) const
{
    QFont font = baseFontForRole(role);
    // pixelSize() is -1 for a font sized in points; the point number then serves as the pixel
    // size.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // Rounded to whole pixels: 11 at a scaling of 1.5 is 16.5 and becomes 17. A tiny font scaled
    // down stays at 1.
    font.setPixelSize(std::max(1, int(std::lround(size * fontScaling_))));
    return font;
}

QColor BaseReportGeneratorBaseStyle::textColorForRole(ReportTextRole role) const
{
    return baseTextColorForRole(role);
}

bool BaseReportGeneratorBaseStyle::isSecondaryTextRole(ReportTextRole role)
{
    switch (role) {
    case ReportTextRole::Subtitle:
    case ReportTextRole::Small:
    case ReportTextRole::Caption:
    case ReportTextRole::Endnote: return true;
    default: return false;
    }
}

QColor BaseReportGeneratorBaseStyle::baseTextColorForRole(ReportTextRole role) const
{
    // Secondary roles get the lighter grey, the rest near black.
    return isSecondaryTextRole(role) ? QColor(0x55, 0x5B, 0x63) : QColor(0x1C, 0x1E, 0x21);
}

Platform::TextAlignment BaseReportGeneratorBaseStyle::alignmentForRole(ReportTextRole role) const
{
    switch (role) {
    case ReportTextRole::Title:
    case ReportTextRole::Subtitle:
    case ReportTextRole::Caption:
        return Platform::TextAlignment::Center;
    default:
        return Platform::TextAlignment::Natural;
    }
}

// Unscaled distances; attributesForRole applies the font scaling. A subtitle's 18 becomes 27 at a
// scaling of 1.5.
double BaseReportGeneratorBaseStyle::baseSpacingAfterRole(ReportTextRole role) const
{
    // Headings sit close to what they head; titles stand apart.
    switch (role) {
    case ReportTextRole::Title:
        return 6;
    case ReportTextRole::Subtitle:
        return 18;
    case ReportTextRole::Heading1:
        return 6;
    case ReportTextRole::Heading2:
    case ReportTextRole::Heading3:
        return 4;
    case ReportTextRole::Body:
        return 6;
    case ReportTextRole::Caption:
    case ReportTextRole::Small:
        return 4;
    case ReportTextRole::Endnote:
        return 2;
    // Table text adds no space of its own, so a row's height isn't increased by paragraph spacing.
    case ReportTextRole::TableHeader:
    case ReportTextRole::TableBody:
        return 0;
    }
    // Reached only by a value outside the listed roles. The switch has no default, so a compiler
    // can warn when a new role is not handled.
    return 0;
}

double BaseReportGeneratorBaseStyle::baseLineSpacingForRole(ReportTextRole role) const
{
    // Running text gets a little air between its lines; the rest is set solid.
    switch (role) {
    case ReportTextRole::Body:
    case ReportTextRole::Endnote:
        return 2;
    default:
        return 0;
    }
}

// The font arrives already scaled from fontForRole, so only the distances are multiplied here. At
// a scaling of 2, body text gets 12 after the paragraph and 4 between lines.
QVariantMap BaseReportGeneratorBaseStyle::attributesForRole(ReportTextRole role) const
{
    Platform::ParagraphStyle paragraph;
    paragraph.alignment = alignmentForRole(role);
    paragraph.paragraphSpacing = baseSpacingAfterRole(role) * fontScaling_;
    paragraph.lineSpacing = baseLineSpacingForRole(role) * fontScaling_;
    // ParagraphStyle is not a type QVariant converts by itself, so it is wrapped with fromValue;
    // the font and colour need no such step.
    return {
        {Platform::AttributeName::Font, fontForRole(role)},
        {Platform::AttributeName::ForegroundColor, textColorForRole(role)},
        {Platform::AttributeName::ParagraphStyle, QVariant::fromValue(paragraph)},
    };
}

// Book titles follow the Heading1 text colour instead of having one of their own. An unknown key
// gives an invalid QColor, so callers should test isValid() before painting with it.
QColor BaseReportGeneratorBaseStyle::colorWithKey(const QString& key) const
{
    // What every style shares unless it says otherwise; a key no style knows
    // answers no colour.
    if (key == BookChapterTitleColorKey || key == BookSectionTitleColorKey) return textColorForRole(ReportTextRole::Heading1);
    if (key == RuleColorKey) return QColor(0xA0, 0xA0, 0xA0);
    if (key == LinkColorKey || key == AccentColorKey) return QColor(0x2F, 0x5E, 0x9E);
    return {};
}

// ---- spacing -------------------------------------------------------------------

double BaseReportGeneratorBaseStyle::paragraphSpacing() const
{
    // This and the section spacing and cell padding grow with the text: at a scaling of 1.5 they
    // are 9, 27 and 6.
    return 6 * fontScaling_;
}

double BaseReportGeneratorBaseStyle::sectionSpacing() const
{
    return 18 * fontScaling_;
}

double BaseReportGeneratorBaseStyle::cellPadding() const
{
    return 4 * fontScaling_;
}

double BaseReportGeneratorBaseStyle::tableBorderWidth() const
{
    // Not multiplied by the font scaling: borders stay equally thin however large the text is.
    return 0.5;
}
