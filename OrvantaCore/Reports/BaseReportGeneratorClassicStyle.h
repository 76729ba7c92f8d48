#pragma once

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"

// A book's look: a serif throughout, headings in small capitals, justified
// running text, dark rules and no shading.
class BaseReportGeneratorClassicStyle : public BaseReportGeneratorBaseStyle {
public:
    BaseReportGeneratorClassicStyle() = default;
    QString identifier() const override { return QStringLiteral("BaseReportGeneratorClassicStyle"); }
    QColor colorWithKey(const QString& key) const override;

protected:
    QFont baseFontForRole(ReportTextRole role) const override;
    QColor baseTextColorForRole(ReportTextRole role) const override;
    Platform::TextAlignment alignmentForRole(ReportTextRole role) const override;
};
