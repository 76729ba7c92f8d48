#pragma once

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"

// For readers who need it: larger sizes, black on white, strong black rules
// and more room between paragraphs.
class BaseReportGeneratorHighContrastStyle : public BaseReportGeneratorBaseStyle {
public:
    BaseReportGeneratorHighContrastStyle() = default;
    QString identifier() const override { return QStringLiteral("BaseReportGeneratorHighContrastStyle"); }
    QColor colorWithKey(const QString& key) const override;
    double paragraphSpacing() const override;
    double sectionSpacing() const override;
    double cellPadding() const override;
    double tableBorderWidth() const override;

protected:
    QFont baseFontForRole(ReportTextRole role) const override;
    QColor baseTextColorForRole(ReportTextRole role) const override;
    double baseSpacingAfterRole(ReportTextRole role) const override;
};
