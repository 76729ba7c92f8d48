/*
 * Gives reports a plain sans serif look with grey-blue tints. Each override maps a text role or
 * colour key to a fixed value and holds no state. Fonts are unscaled because the base class
 * applies the scaling, and unknown colour keys go on to it too.
 */
#include "OrvantaCore/Reports/BaseReportGeneratorLightStyle.h"

namespace LightStyleDetail {
const QString kSans = QStringLiteral("Liberation Sans");
const QColor kInk(0x1F, 0x23, 0x28);
const QColor kMuted(0x5A, 0x62, 0x70);
const QColor kAccent(0x2F, 0x5E, 0x9E);
} // namespace LightStyleDetail

QFont BaseReportGeneratorLightStyle::baseFontForRole(ReportTextRole role) const
{
    using namespace LightStyleDetail;
    switch (role) {
    case ReportTextRole::Title: return reportFont(kSans, 26, true);
    case ReportTextRole::Subtitle: return reportFont(kSans, 15);
    case ReportTextRole::Heading1: return reportFont(kSans, 18, true);
    case ReportTextRole::Heading2: return reportFont(kSans, 14, true);
    case ReportTextRole::Heading3: return reportFont(kSans, 12, true);
    case ReportTextRole::Body: return reportFont(kSans, 11);
    case ReportTextRole::Small: return reportFont(kSans, 9);
    case ReportTextRole::Caption: return reportFont(kSans, 9, false, true);
    case ReportTextRole::TableHeader: return reportFont(kSans, 10, true);
    case ReportTextRole::TableBody: return reportFont(kSans, 10);
    case ReportTextRole::Endnote: return reportFont(kSans, 9);
    }
    // Same as Body, for a value outside the enum; the listed roles have all returned by now.
    return reportFont(kSans, 11);
}

QColor BaseReportGeneratorLightStyle::baseTextColorForRole(ReportTextRole role) const
{
    using namespace LightStyleDetail;
    // The base class decides which roles are secondary, so a change to that list alters this style
    // as well.
    return isSecondaryTextRole(role) ? kMuted : kInk;
}

QColor BaseReportGeneratorLightStyle::colorWithKey(const QString& key) const
{
    using namespace LightStyleDetail;
    if (key == BookChapterTitleColorKey) return QColor(0x2F, 0x4A, 0x6D);
    if (key == BookSectionTitleColorKey) return QColor(0x4A, 0x5A, 0x70);
    if (key == TableHeaderBackgroundColorKey) return QColor(0xEE, 0xF0, 0xF3);
    // Lighter than the table header shade, so a header still stands out from a shaded section.
    if (key == SectionBackgroundColorKey) return QColor(0xF6, 0xF7, 0xF9);
    if (key == RuleColorKey) return QColor(0xC8, 0xCD, 0xD3);
    if (key == LinkColorKey || key == AccentColorKey) return kAccent;
    return BaseReportGeneratorBaseStyle::colorWithKey(key);
}
