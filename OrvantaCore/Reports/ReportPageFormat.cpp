/*
 * Keeps a page size together with exactly four margins, none negative, whatever list the
 * constructor or setter receives.
 */
#include "OrvantaCore/Reports/ReportPageFormat.h"

#include "Platform/UI/PrintInfo.h"

#include <algorithm>
#include <cmath>

ReportPageFormat::ReportPageFormat(const QSizeF& pageSize, const QList<double>& borderWidths) : pageSize_(pageSize)
{
    setBorderWidths(borderWidths);
}

QList<ReportPageFormat> ReportPageFormat::defaultPageFormatsWithPrintInfo(const Platform::PrintInfo* printInfo)
{
    if (!printInfo) return {ReportPageFormat(QSizeF(595, 842), {56, 56, 56, 56})};
    return {ReportPageFormat(printInfo->paperSize(), {printInfo->topMargin(), printInfo->rightMargin(), printInfo->bottomMargin(),
                                                      printInfo->leftMargin()})};
}

void ReportPageFormat::setBorderWidths(const QList<double>& widths)
{
    // Starting from four zeros fixes the length, which contentWidth relies on for at(3): {10, -5}
    // becomes {10, 0, 0, 0}.
    borderWidths_ = {0, 0, 0, 0};
    for (qsizetype i = 0; i < 4 && i < widths.size(); ++i) {
        const double w = widths.at(i);
        borderWidths_[i] = std::isfinite(w) && w > 0 ? w : 0;
    }
}

double ReportPageFormat::contentWidth() const
{
    // Side margins of 400 each on a width of 595 would give -205, hence the 0.
    return std::max(0.0, pageSize_.width() - borderWidths_.at(1) - borderWidths_.at(3));
}
