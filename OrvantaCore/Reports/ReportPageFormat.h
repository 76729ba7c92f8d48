#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>

namespace Platform {
class PrintInfo;
}

// One page's size and its border widths (the margins inside which the
// content lies), in points. A height above UnboundedHeight stands for the
// continuous page (see docs/reports.md): it is never looped over or
// converted.
class ReportPageFormat {
public:
    static constexpr double UnboundedHeight = 1e7;

    ReportPageFormat() = default;
    explicit ReportPageFormat(const QSizeF& pageSize, const QList<double>& borderWidths = {0, 0, 0, 0});

    // The pages of a print info: its paper (turned by its orientation) and
    // its margins; one format, which layout repeats for every page. A null
    // print info gives A4 with margins of 56 points.
    static QList<ReportPageFormat> defaultPageFormatsWithPrintInfo(const Platform::PrintInfo* printInfo);

    QSizeF pageSize() const { return pageSize_; }
    void setPageSize(const QSizeF& size) { pageSize_ = size; }
    // Four widths, top first: top, right, bottom, left.
    QList<double> borderWidths() const { return borderWidths_; }
    void setBorderWidths(const QList<double>& widths);
    bool isContinuous() const { return pageSize_.height() > UnboundedHeight; }
    // The content width: the page's width less the left and right borders (never negative).
    double contentWidth() const;

    bool operator==(const ReportPageFormat& other) const = default;

private:
    QSizeF pageSize_;
    QList<double> borderWidths_{0, 0, 0, 0};
};
