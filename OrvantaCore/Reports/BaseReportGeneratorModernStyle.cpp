/*
 * Gives reports a look that pairs sans serif headings with serif running text and builds its
 * colours around one accent. Role fonts and role colours are chosen separately from the keyed
 * colours, yet they must fit together, above all in table headers. Fonts are unscaled for the base
 * class, which also answers colour keys not known here.
 */
#include "OrvantaCore/Reports/BaseReportGeneratorModernStyle.h"

namespace ModernStyleDetail {
const QString kSans = QStringLiteral("Liberation Sans");
const QString kSerif = QStringLiteral("Liberation Serif");
const QColor kInk(0x22, 0x2B, 0x30);
const QColor kSlate(0x33, 0x43, 0x4A);
const QColor kMuted(0x5C, 0x6B, 0x73);
const QColor kAccent(0x1B, 0x6F, 0x7A);
} // namespace ModernStyleDetail

QFont BaseReportGeneratorModernStyle::baseFontForRole(ReportTextRole role) const
{
    using namespace ModernStyleDetail;
    switch (role) {
    case ReportTextRole::Title: return reportFont(kSans, 28, true);
    case ReportTextRole::Subtitle: return reportFont(kSans, 15);
    case ReportTextRole::Heading1: return reportFont(kSans, 18, true);
    case ReportTextRole::Heading2: return reportFont(kSans, 14, true);
    case ReportTextRole::Heading3: return reportFont(kSans, 13, true);
    case ReportTextRole::Body: return reportFont(kSerif, 12);
    case ReportTextRole::Small: return reportFont(kSans, 9);
    case ReportTextRole::Caption: return reportFont(kSans, 9, false, true);
    case ReportTextRole::TableHeader: return reportFont(kSans, 10, true);
    case ReportTextRole::TableBody: return reportFont(kSans, 10);
    case ReportTextRole::Endnote: return reportFont(kSerif, 10);
    }
    // The serif of Body, not the sans serif of the headings, for a value outside the enum.
    return reportFont(kSerif, 12);
}

QColor BaseReportGeneratorModernStyle::baseTextColorForRole(ReportTextRole role) const
{
    using namespace ModernStyleDetail;
    switch (role) {
    case ReportTextRole::Title:
    case ReportTextRole::Heading1:
    case ReportTextRole::Heading2:
        return kAccent;
    case ReportTextRole::Heading3:
        return kSlate;
    case ReportTextRole::TableHeader:
        return Qt::white; // on the accent (TableHeaderBackgroundColorKey)
    default:
        // Subtitle, Body, Small, Caption, TableBody and Endnote end up here. A new role would too,
        // without a compiler warning, because the switch has a default.
        return isSecondaryTextRole(role) ? kMuted : kInk;
    }
}

QColor BaseReportGeneratorModernStyle::colorWithKey(const QString& key) const
{
    using namespace ModernStyleDetail;
    if (key == BookChapterTitleColorKey) return kAccent;
    if (key == BookSectionTitleColorKey) return kSlate;
    // Has to stay dark: baseTextColorForRole sets table header text in white on it, so a light
    // shade here would make that text unreadable. Change the two together.
    if (key == TableHeaderBackgroundColorKey) return kAccent;
    if (key == SectionBackgroundColorKey) return QColor(0xEC, 0xF4, 0xF5);
    if (key == RuleColorKey) return QColor(0x9C, 0xC3, 0xC8);
    if (key == LinkColorKey || key == AccentColorKey) return kAccent;
    return BaseReportGeneratorBaseStyle::colorWithKey(key);
}
