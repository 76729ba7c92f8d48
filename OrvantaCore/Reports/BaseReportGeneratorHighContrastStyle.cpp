/*
 * Gives reports a look for easier reading: large sans serif type, black text and wider spacing.
 * Fonts and the space after a paragraph are returned unscaled for the base class, while the public
 * spacing methods multiply by the font scaling themselves. Colour keys not handled here go on to
 * the base class.
 */
#include "OrvantaCore/Reports/BaseReportGeneratorHighContrastStyle.h"

namespace HighContrastStyleDetail {
const QString kSans = QStringLiteral("Liberation Sans");
} // namespace HighContrastStyleDetail

QFont BaseReportGeneratorHighContrastStyle::baseFontForRole(ReportTextRole role) const
{
    using namespace HighContrastStyleDetail;
    // Nothing below 12 points; headings bold and well apart in size.
    switch (role) {
    case ReportTextRole::Title: return reportFont(kSans, 30, true);
    case ReportTextRole::Subtitle: return reportFont(kSans, 18, true);
    case ReportTextRole::Heading1: return reportFont(kSans, 22, true);
    case ReportTextRole::Heading2: return reportFont(kSans, 18, true);
    case ReportTextRole::Heading3: return reportFont(kSans, 15, true);
    case ReportTextRole::Body: return reportFont(kSans, 14);
    case ReportTextRole::Small: return reportFont(kSans, 12);
    case ReportTextRole::Caption: return reportFont(kSans, 12, false, true);
    case ReportTextRole::TableHeader: return reportFont(kSans, 13, true);
    case ReportTextRole::TableBody: return reportFont(kSans, 13);
    case ReportTextRole::Endnote: return reportFont(kSans, 12);
    }
    return reportFont(kSans, 14);
}

QColor BaseReportGeneratorHighContrastStyle::baseTextColorForRole(ReportTextRole) const
{
    // The role is ignored on purpose: small print, captions and endnotes get no muted colour here,
    // unlike in the other styles.
    return Qt::black;
}

double BaseReportGeneratorHighContrastStyle::baseSpacingAfterRole(ReportTextRole role) const
{
    // Half as much again as the base value, so 6 would become 9. The result stays unscaled;
    // multiplying by fontScaling() here would break that rule of the base class.
    return BaseReportGeneratorBaseStyle::baseSpacingAfterRole(role) * 1.5;
}

QColor BaseReportGeneratorHighContrastStyle::colorWithKey(const QString& key) const
{
    if (key == BookChapterTitleColorKey || key == BookSectionTitleColorKey) return Qt::black;
    // No tints: shading lowers the contrast of what is on it.
    if (key == TableHeaderBackgroundColorKey || key == SectionBackgroundColorKey) return {};
    if (key == RuleColorKey) return Qt::black;
    // Links stay told apart from the text by a dark blue that keeps the contrast.
    if (key == LinkColorKey) return QColor(0x00, 0x33, 0xA0);
    if (key == AccentColorKey) return Qt::black;
    return BaseReportGeneratorBaseStyle::colorWithKey(key);
}

double BaseReportGeneratorHighContrastStyle::paragraphSpacing() const
{
    // The scaling is kept within 0.25 to 4, so this runs from 2.25 to 36 points.
    return 9 * fontScaling();
}

double BaseReportGeneratorHighContrastStyle::sectionSpacing() const
{
    return 24 * fontScaling();
}

double BaseReportGeneratorHighContrastStyle::cellPadding() const
{
    return 6 * fontScaling();
}

double BaseReportGeneratorHighContrastStyle::tableBorderWidth() const
{
    // Not multiplied by the scaling, unlike the spacings above: borders stay 1.5 points thick at
    // every text size.
    return 1.5;
}
