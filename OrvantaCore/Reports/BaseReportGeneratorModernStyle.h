#pragma once

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"

// Sans serif headings in the accent colour over serif running text, table
// headers set white on the accent and sections on a light tint of it.
class BaseReportGeneratorModernStyle : public BaseReportGeneratorBaseStyle {
public:
    BaseReportGeneratorModernStyle() = default;
    QString identifier() const override { return QStringLiteral("BaseReportGeneratorModernStyle"); }
    QColor colorWithKey(const QString& key) const override;

protected:
    QFont baseFontForRole(ReportTextRole role) const override;
    QColor baseTextColorForRole(ReportTextRole role) const override;
};
