#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QPrinter;
class QWidget;

namespace Platform {

// Paper orientation by AppKit's numbers.
enum class PaperOrientation { Portrait = 0, Landscape = 1 };

// What becomes of a print job: sent to the printer, or saved as a PDF file
// at jobSavingURL().
enum class PrintJobDisposition { Spool, Save };

// How content larger than the imageable area is spread over pages, by
// AppKit's numbers.
enum class PrintingPaginationMode { Auto = 0, Fit = 1, Clip = 2 };

// The page setup: paper, orientation, margins, pagination, centring and
// scaling, all in points (1/72 inch). A copyable value; the application keeps
// one shared instance that new documents start from.
//
// paperSize() is the size of the sheet as oriented: a landscape A4 answers
// 842×595. Changing the orientation swaps it; setting a size wider than high
// makes the orientation landscape.
class PrintInfo {
public:
    // Paper of the locale (Letter where the US measurement system is used,
    // otherwise A4), portrait, margins 72 left and right and 90 top and
    // bottom, horizontal pagination Clip, vertical Auto, centred both ways,
    // scaling 1.
    PrintInfo();

    // The application's page setup (main thread only).
    static PrintInfo& sharedPrintInfo();
    static void setSharedPrintInfo(const PrintInfo& info);

    // "iso-a4", "na-letter", ... (see paperNames()); empty for a custom size.
    QString paperName() const;
    // Sets a named paper keeping the orientation; false (nothing changed)
    // for an unknown name. Names are matched without regard to case, and
    // Qt's keys ("A4", "Letter") are taken as well.
    bool setPaperName(const QString& name);
    QSizeF paperSize() const;
    // Sets the sheet's size as oriented; the name becomes that of the
    // standard paper of this size, or empty. Empty or non-finite sizes are
    // ignored.
    void setPaperSize(const QSizeF& size);
    // The names setPaperName() knows, A-series and North American first.
    static QStringList paperNames();

    PaperOrientation orientation() const { return orientation_; }
    void setOrientation(PaperOrientation orientation);

    // Margins in points; negative or non-finite values are ignored.
    qreal leftMargin() const { return leftMargin_; }
    qreal rightMargin() const { return rightMargin_; }
    qreal topMargin() const { return topMargin_; }
    qreal bottomMargin() const { return bottomMargin_; }
    void setLeftMargin(qreal margin);
    void setRightMargin(qreal margin);
    void setTopMargin(qreal margin);
    void setBottomMargin(qreal margin);

    PrintingPaginationMode horizontalPagination() const { return horizontalPagination_; }
    PrintingPaginationMode verticalPagination() const { return verticalPagination_; }
    void setHorizontalPagination(PrintingPaginationMode mode) { horizontalPagination_ = mode; }
    void setVerticalPagination(PrintingPaginationMode mode) { verticalPagination_ = mode; }

    bool isHorizontallyCentered() const { return horizontallyCentered_; }
    bool isVerticallyCentered() const { return verticallyCentered_; }
    void setHorizontallyCentered(bool on) { horizontallyCentered_ = on; }
    void setVerticallyCentered(bool on) { verticallyCentered_ = on; }

    // 1 is 100 %; values outside (0, 100] are ignored.
    qreal scalingFactor() const { return scalingFactor_; }
    void setScalingFactor(qreal factor);

    // The part of the sheet a printer can mark, in the sheet's own
    // (unflipped) space. No printer limits are known here, so it is the
    // whole sheet.
    QRectF imageablePageBounds() const;
    // The sheet inside the margins, in the sheet's unflipped space (origin
    // at the bottom left): where page content goes.
    QRectF marginRect() const;

    // Where a print job goes: the printer by its system name (empty: the
    // default printer, or the one the print panel offers), and whether the
    // job is printed or saved as a PDF file. These belong to one job, not to
    // the page setup: the stored form leaves them out.
    QString printerName() const { return printerName_; }
    void setPrinterName(const QString& name) { printerName_ = name; }
    PrintJobDisposition jobDisposition() const { return jobDisposition_; }
    void setJobDisposition(PrintJobDisposition disposition) { jobDisposition_ = disposition; }
    QUrl jobSavingURL() const { return jobSavingURL_; }
    void setJobSavingURL(const QUrl& url) { jobSavingURL_ = url; }
    // The job is saved to a local file: no panel is needed to print it.
    bool savesJobToFile() const;

    // The form kept in a document: numbers, strings and booleans only (a
    // property list). Keys: "paperName", "paperWidth", "paperHeight",
    // "orientation", "leftMargin", "rightMargin", "topMargin",
    // "bottomMargin", "horizontalPagination", "verticalPagination",
    // "horizontallyCentered", "verticallyCentered", "scalingFactor".
    QVariantMap dictionary() const;
    // Reads the form back. A missing, unknown or invalid value (wrong type,
    // unknown paper, negative or non-finite number, margins that leave no
    // room on the sheet, mode out of range) takes the default instead; the
    // other values are still read.
    static PrintInfo fromDictionary(const QVariantMap& dictionary);

    // Paper, orientation and margins as Qt's page layout (in points), and
    // back from one (keeps pagination, centring and scaling).
    QPageLayout pageLayout() const;
    void setPageLayout(const QPageLayout& layout);
    // Sets up a printer for this page setup: paper, orientation, margins,
    // and full-page painting (the painter's origin is the sheet's corner);
    // the printer named, if any, and PDF output into the saving URL's file
    // when the job is saved.
    void configurePrinter(QPrinter& printer) const;

    bool operator==(const PrintInfo& other) const;
    bool operator!=(const PrintInfo& other) const { return !(*this == other); }

private:
    QSizeF portraitSize_;                       // the sheet's size upright, in points
    QString paperName_;                         // empty for a custom size
    PaperOrientation orientation_ = PaperOrientation::Portrait;
    qreal leftMargin_ = 72, rightMargin_ = 72, topMargin_ = 90, bottomMargin_ = 90;
    PrintingPaginationMode horizontalPagination_ = PrintingPaginationMode::Clip;
    PrintingPaginationMode verticalPagination_ = PrintingPaginationMode::Auto;
    bool horizontallyCentered_ = true, verticallyCentered_ = true;
    qreal scalingFactor_ = 1;
    QString printerName_;
    PrintJobDisposition jobDisposition_ = PrintJobDisposition::Spool;
    QUrl jobSavingURL_;
};

// The standard page setup panel, modal over parent, on info. Answers true
// (info updated: paper, orientation, margins) when the user confirms, false
// when they cancel. Under an installed ScriptedAnswerer the panel is not
// shown: it answers false and leaves info as it is, so that nothing blocks
// under test.
bool runPageLayout(PrintInfo& info, QWidget* parent = nullptr);

} // namespace Platform
