#pragma once

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"

// The default look: a clean sans serif throughout, headings in weight rather
// than colour, light grey rules and a light shading of table headers.
class BaseReportGeneratorLightStyle : public BaseReportGeneratorBaseStyle {
public:
    BaseReportGeneratorLightStyle() = default;
    QString identifier() const override { return QStringLiteral("BaseReportGeneratorLightStyle"); }
    QColor colorWithKey(const QString& key) const override;

protected:
    QFont baseFontForRole(ReportTextRole role) const override;
    QColor baseTextColorForRole(ReportTextRole role) const override;
};
