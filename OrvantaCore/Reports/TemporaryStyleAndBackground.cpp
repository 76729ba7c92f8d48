// Temporary: a minimal light style and a page background renderer that
// draws nothing, so that the controller links and its tests run until the
// real styles and page background land. Delete this file then.

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"

#include "Platform/UI/AttributedString.h"

#include <algorithm>
#include <vector>

namespace TemporaryStyleAndBackgroundFile {

// Supplies the unscaled fonts only; scaling, colours and spacings come from the base class
// functions defined further down. The identifier is the same string as in LightStyleClass, so that
// an instance's identifier leads back to its class through styleClassForIdentifier.
class LightStyle : public BaseReportGeneratorBaseStyle {
public:
    QString identifier() const override { return QStringLiteral("BaseReportGeneratorLightStyle"); }

protected:
    QFont baseFontForRole(ReportTextRole role) const override
    {
        QFont font(QStringLiteral("Liberation Sans"));
        // Sizes are set in pixels because fontForRole reads pixelSize() back to scale it. A font
        // set by point size reports -1 there and would end up one pixel high.
        font.setPixelSize(role == ReportTextRole::Title ? 20 : role == ReportTextRole::Heading1 ? 15 : 11);
        if (role == ReportTextRole::Title || role == ReportTextRole::Heading1 || role == ReportTextRole::TableHeader) font.setBold(true);
        return font;
    }
};

class LightStyleClass : public ReportStyleClass {
public:
    QString identifier() const override { return QStringLiteral("BaseReportGeneratorLightStyle"); }
    QString displayName() const override { return QStringLiteral("Light"); }
    Platform::Ref<BaseReportGeneratorBaseStyle> create() const override { return Platform::Ref<BaseReportGeneratorBaseStyle>(new LightStyle); }
};

// The one registry behind the lookup, registration and default functions below. Being a
// function-local static it is built on first use, so a registration made during static
// initialisation finds it ready.
std::vector<std::unique_ptr<ReportStyleClass>>& styleClasses()
{
    // Filled by push_back in a lambda because an initializer list would have to copy its
    // unique_ptr elements, which cannot be copied.
    static std::vector<std::unique_ptr<ReportStyleClass>> classes = [] {
        std::vector<std::unique_ptr<ReportStyleClass>> list;
        list.push_back(std::make_unique<LightStyleClass>());
        return list;
    }();
    return classes;
}

} // namespace TemporaryStyleAndBackgroundFile

using namespace TemporaryStyleAndBackgroundFile;

// The pointers are borrowed: the registry keeps ownership. They survive later registrations, since
// a growing vector moves the unique_ptrs and not the objects, but the returned list does not gain
// the new classes.
QList<const ReportStyleClass*> BaseReportGeneratorBaseStyle::allAvailableStyleClasses()
{
    QList<const ReportStyleClass*> list;
    for (const auto& styleClass : styleClasses()) list.append(styleClass.get());
    return list;
}

// The first match in registration order wins, so a class registered later under an identifier
// already in use is not found here. An unknown identifier gives null.
const ReportStyleClass* BaseReportGeneratorBaseStyle::styleClassForIdentifier(const QString& identifier)
{
    for (const auto& styleClass : styleClasses())
        if (styleClass->identifier() == identifier) return styleClass.get();
    return nullptr;
}

// Takes ownership and appends, which keeps the light style in front for defaultStyle(). The
// argument must not be null, as the lookup dereferences the entries.
void BaseReportGeneratorBaseStyle::registerStyleClass(std::unique_ptr<ReportStyleClass> styleClass)
{
    styleClasses().push_back(std::move(styleClass));
}

// front() is valid because the registry starts with the light style and nothing here removes
// entries. Each call creates a new style object.
Platform::Ref<BaseReportGeneratorBaseStyle> BaseReportGeneratorBaseStyle::defaultStyle()
{
    return styleClasses().front()->create();
}

// Limits the factor to the range 0.25 to 4: a request for 10 is stored as 4.
void BaseReportGeneratorBaseStyle::setFontScaling(double scaling)
{
    fontScaling_ = std::clamp(scaling, 0.25, 4.0);
}

// Scales the role's base size and rounds to the nearest pixel: 11 at 1.5 is 16.5 and becomes 17,
// 11 at 0.25 is 2.75 and becomes 3. The lower bound of 1 is there because Qt rejects a pixel size
// of zero.
QFont BaseReportGeneratorBaseStyle::fontForRole(ReportTextRole role) const
{
    QFont font = baseFontForRole(role);
    font.setPixelSize(std::max(1, int(font.pixelSize() * fontScaling_ + 0.5)));
    return font;
}

QColor BaseReportGeneratorBaseStyle::textColorForRole(ReportTextRole role) const
{
    return baseTextColorForRole(role);
}

// The font is the scaled one, taken at the time of the call; text built earlier keeps its old size
// after setFontScaling.
QVariantMap BaseReportGeneratorBaseStyle::attributesForRole(ReportTextRole role) const
{
    return {{Platform::AttributeName::Font, fontForRole(role)}, {Platform::AttributeName::ForegroundColor, textColorForRole(role)}};
}

// An invalid colour for each key, so callers have to test isValid() before drawing with it.
QColor BaseReportGeneratorBaseStyle::colorWithKey(const QString&) const
{
    return {};
}

// This and the measures below are constants that fontScaling_ does not touch.
double BaseReportGeneratorBaseStyle::paragraphSpacing() const
{
    return 6;
}

double BaseReportGeneratorBaseStyle::sectionSpacing() const
{
    return 12;
}

double BaseReportGeneratorBaseStyle::cellPadding() const
{
    return 4;
}

double BaseReportGeneratorBaseStyle::tableBorderWidth() const
{
    return 0.5;
}

QColor BaseReportGeneratorBaseStyle::baseTextColorForRole(ReportTextRole) const
{
    return Qt::black;
}

// Keys other than these two give an invalid QVariant.
QVariant ReportOrnament::valueForKey(const QString& key) const
{
    if (key == QLatin1String("identifier")) return identifier_;
    if (key == QLatin1String("name")) return name_;
    return {};
}

QList<Platform::Ref<ReportOrnament>> ReportPageBackgroundRenderer::allAvailableOrnaments()
{
    return {};
}

void ReportPageBackgroundRenderer::drawBackgroundOfPage(int, const QSizeF&, const QList<double>&) const
{
}

// The keys must stay the same as those read in applySettings, or a saved value would be silently
// ignored on the way back.
QVariantMap ReportPageBackgroundRenderer::settings() const
{
    return {{QStringLiteral("pageBorder"), pageBorder_},
            {QStringLiteral("showPageNumber"), showPageNumber_},
            {QStringLiteral("pageNumberAlignment"), pageNumberAlignment_},
            {QStringLiteral("watermarkOpacity"), watermarkOpacity_}};
}

// Each current value serves as the fallback, so a partial map changes only what it names: with
// just "showPageNumber" in it, border, alignment and opacity stay as they are.
void ReportPageBackgroundRenderer::applySettings(const QVariantMap& settings)
{
    pageBorder_ = settings.value(QStringLiteral("pageBorder"), pageBorder_).toInt();
    showPageNumber_ = settings.value(QStringLiteral("showPageNumber"), showPageNumber_).toBool();
    pageNumberAlignment_ = settings.value(QStringLiteral("pageNumberAlignment"), pageNumberAlignment_).toInt();
    watermarkOpacity_ = settings.value(QStringLiteral("watermarkOpacity"), watermarkOpacity_).toDouble();
}
