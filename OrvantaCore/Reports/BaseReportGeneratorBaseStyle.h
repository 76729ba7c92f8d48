#pragma once

#include "Platform/Base/Object.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class BaseReportGeneratorBaseStyle;
namespace Platform {
enum class TextAlignment;
}

// The text roles a style gives a font, a colour and spacing to.
enum class ReportTextRole {
    Title, Subtitle, Heading1, Heading2, Heading3, Body, Small, Caption, TableHeader, TableBody, Endnote,
};

// Colour keys of colorWithKey.
inline const QString BookChapterTitleColorKey = QStringLiteral("BookChapterTitleColorKey");
inline const QString BookSectionTitleColorKey = QStringLiteral("BookSectionTitleColorKey");
inline const QString TableHeaderBackgroundColorKey = QStringLiteral("TableHeaderBackgroundColorKey");
inline const QString SectionBackgroundColorKey = QStringLiteral("SectionBackgroundColorKey");
inline const QString RuleColorKey = QStringLiteral("RuleColorKey");
inline const QString LinkColorKey = QStringLiteral("LinkColorKey");
inline const QString AccentColorKey = QStringLiteral("AccentColorKey");

// A style class as a value: what the style menus list and the archive and
// books name by identifier (the class name).
class ReportStyleClass {
public:
    virtual ~ReportStyleClass() = default;
    virtual QString identifier() const = 0;
    // In the application's language.
    virtual QString displayName() const = 0;
    virtual Platform::Ref<BaseReportGeneratorBaseStyle> create() const = 0;
};

// The look of a report (docs/reports.md): fonts, colours and spacing of each
// text role, scaled by the font scaling.
class BaseReportGeneratorBaseStyle : public Platform::Object {
public:
    // In menu order; the light style first.
    static QList<const ReportStyleClass*> allAvailableStyleClasses();
    // Null for an unknown identifier.
    static const ReportStyleClass* styleClassForIdentifier(const QString& identifier);
    static void registerStyleClass(std::unique_ptr<ReportStyleClass> styleClass);
    // A new light style (the fallback of an unknown identifier).
    static Platform::Ref<BaseReportGeneratorBaseStyle> defaultStyle();
    // A new style of the identifier's class; the light style for an unknown one.
    static Platform::Ref<BaseReportGeneratorBaseStyle> styleForIdentifier(const QString& identifier);

    virtual QString identifier() const = 0;

    double fontScaling() const { return fontScaling_; }
    // 1.0 = normal; values outside 0.25 to 4 are clamped.
    void setFontScaling(double scaling);

    // The role's font (pixel size = points, scaled) and colour.
    QFont fontForRole(ReportTextRole role) const;
    QColor textColorForRole(ReportTextRole role) const;
    // Attributes of an AttributedString run in the role: font, colour and a
    // paragraph style with the role's alignment and spacing.
    QVariantMap attributesForRole(ReportTextRole role) const;
    // Invalid for a key the style has no colour for.
    virtual QColor colorWithKey(const QString& key) const;

    // Spacing, in points (scaled where it follows the text).
    virtual double paragraphSpacing() const;
    virtual double sectionSpacing() const;
    virtual double cellPadding() const;
    virtual double tableBorderWidth() const;

protected:
    BaseReportGeneratorBaseStyle() = default;
    // Unscaled: family, point size, weight, italic, small caps.
    virtual QFont baseFontForRole(ReportTextRole role) const = 0;
    virtual QColor baseTextColorForRole(ReportTextRole role) const;
    // The roles set in a style's muted colour: subtitles, small print,
    // captions and endnotes.
    static bool isSecondaryTextRole(ReportTextRole role);
    // The role's paragraph alignment (titles and captions centred, the rest natural).
    virtual Platform::TextAlignment alignmentForRole(ReportTextRole role) const;
    // Unscaled space after a paragraph of the role, and between its lines.
    virtual double baseSpacingAfterRole(ReportTextRole role) const;
    virtual double baseLineSpacingForRole(ReportTextRole role) const;
    // A font of the report's families ("Liberation Sans", "Liberation
    // Serif") at size points, unhinted so that it measures alike at every
    // zoom and in print.
    static QFont reportFont(const QString& family, int size, bool bold = false, bool italic = false, bool smallCaps = false);

private:
    double fontScaling_ = 1.0;
};
