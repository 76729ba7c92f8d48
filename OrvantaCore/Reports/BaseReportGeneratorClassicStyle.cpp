/*
 * Gives reports a printed-book look by answering, for each text role or colour key, which font,
 * colour and alignment to use. The overrides hold no state and can be called in any order. Font
 * sizes here are unscaled, since the base class applies the font scaling, and whatever a method
 * doesn't decide itself goes on to the base class.
 */
#include "OrvantaCore/Reports/BaseReportGeneratorClassicStyle.h"

#include "Platform/UI/AttributedString.h"

namespace ClassicStyleDetail {
const QString kSerif = QStringLiteral("Liberation Serif");
const QColor kInk(0x1A, 0x1A, 0x1A);
const QColor kMuted(0x4D, 0x4D, 0x4D);
const QColor kOxblood(0x6B, 0x24, 0x18);
} // namespace ClassicStyleDetail

QFont BaseReportGeneratorClassicStyle::baseFontForRole(ReportTextRole role) const
{
    using namespace ClassicStyleDetail;
    // A serif reads smaller than a sans serif of the same size: one size up.
    switch (role) {
    // The flags after the size are bold, italic and small capitals, in that order, so a title is
    // regular weight in small capitals.
    case ReportTextRole::Title: return reportFont(kSerif, 28, false, false, true);
    case ReportTextRole::Subtitle: return reportFont(kSerif, 16, false, true);
    case ReportTextRole::Heading1: return reportFont(kSerif, 19, true, false, true);
    case ReportTextRole::Heading2: return reportFont(kSerif, 15, false, false, true);
    case ReportTextRole::Heading3: return reportFont(kSerif, 13, false, true);
    case ReportTextRole::Body: return reportFont(kSerif, 12);
    case ReportTextRole::Small: return reportFont(kSerif, 10);
    case ReportTextRole::Caption: return reportFont(kSerif, 10, false, true);
    case ReportTextRole::TableHeader: return reportFont(kSerif, 11, false, false, true);
    case ReportTextRole::TableBody: return reportFont(kSerif, 11);
    case ReportTextRole::Endnote: return reportFont(kSerif, 10);
    }
    // Reached only for a value outside the enum, which is then set like Body. Without a default in
    // the switch, a compiler that checks enum switches can point out a newly added role.
    return reportFont(kSerif, 12);
}

QColor BaseReportGeneratorClassicStyle::baseTextColorForRole(ReportTextRole role) const
{
    using namespace ClassicStyleDetail;
    return isSecondaryTextRole(role) ? kMuted : kInk;
}

Platform::TextAlignment BaseReportGeneratorClassicStyle::alignmentForRole(ReportTextRole role) const
{
    if (role == ReportTextRole::Body || role == ReportTextRole::Endnote) return Platform::TextAlignment::Justified;
    return BaseReportGeneratorBaseStyle::alignmentForRole(role);
}

QColor BaseReportGeneratorClassicStyle::colorWithKey(const QString& key) const
{
    using namespace ClassicStyleDetail;
    if (key == BookChapterTitleColorKey) return kOxblood;
    if (key == BookSectionTitleColorKey) return kInk;
    // No shading: a printed book sets its tables and sections on the paper.
    if (key == TableHeaderBackgroundColorKey || key == SectionBackgroundColorKey) return {};
    if (key == RuleColorKey) return QColor(0x3A, 0x3A, 0x3A);
    if (key == LinkColorKey || key == AccentColorKey) return kOxblood;
    // The two background keys return an invalid colour above instead of coming here, so a base
    // colour can't bring shading back.
    return BaseReportGeneratorBaseStyle::colorWithKey(key);
}
