#pragma once

#include "OrvantaCore/Reports/ReportPageFormat.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class ReportController;
class ReportPDFWriter;

// One report of a PDF: its controller (not owned), which the writer lays
// out in its page formats. Books hand several, each starting on a new page,
// page numbers running on.
struct ReportPDFContainer {
    ReportController* controller = nullptr;
    // The title of the container's entry in the PDF's outline; empty for none.
    QString outlineTitle;
    int outlineLevel = 0;
};

// What a writer's owner hears while it writes (all optional); called on the
// main thread from inside generatePDFData, often enough (after every page)
// for the owner to keep its window live and to cancel.
class ReportPDFWriterDelegate {
public:
    virtual ~ReportPDFWriterDelegate() = default;
    virtual void reportPDFWriterDidStartCreatingPagesForReportContainer(ReportPDFWriter* writer, int containerIndex);
    virtual void reportPDFWriterDidFinishedCreatingPagesForReportContainer(ReportPDFWriter* writer, int containerIndex);
    virtual void reportPDFWriterDidReachLayoutCheckpoint(ReportPDFWriter* writer, double progressOfCurrentReport,
                                                         int totalReportsCount, int currentReportIndex);
};

// Lays the containers out in the page formats and writes their pages as one
// PDF (docs/reports.md), each page of its format's size. The document
// information carries the title, the author and the creator; the outline
// holds a bookmark per titled container with its headings below it, and
// page references and contents entries link to the pages they name.
// Synchronous, main thread.
class ReportPDFWriter : public QObject {
    Q_OBJECT

public:
    ReportPDFWriter(const QList<ReportPDFContainer>& containers, const QList<ReportPageFormat>& pageFormats);
    ~ReportPDFWriter() override;

    void setReportPDFWriterDelegate(ReportPDFWriterDelegate* delegate) { delegate_ = delegate; }
    void setReportPDFWriterMode(int mode) { mode_ = mode; }
    void setPdfInfo_Title(const QString& title) { title_ = title; }
    void setPdfInfo_Author(const QString& author) { author_ = author; }
    void setPdfInfo_Creator(const QString& creator) { creator_ = creator; }

    // The PDF; empty when cancelled or when writing failed (errorString then says why).
    QByteArray generatePDFData();
    bool pdfGenerationHasBeenCanceled() const { return cancelled_; }
    // Also an action target: the next checkpoint stops the writing.
    Q_INVOKABLE void cancelPDFGeneration(QObject* sender = nullptr);
    QString errorString() const { return errorString_; }

    // The PDF's outline as written by the last generatePDFData, in order:
    // an entry per container with a title, at the page (from 0) it starts
    // on, then its headings (elements with an outline level) one level and
    // more further in, at the pages they begin on.
    struct OutlineEntry {
        QString title;
        int level = 0;
        int pageIndex = 0;
        bool operator==(const OutlineEntry& other) const = default;
    };
    QList<OutlineEntry> outline() const { return outline_; }
    // The pages written by the last generatePDFData.
    int pageCount() const { return pageCount_; }

private:
    // Lays every container out, appending its page count; false when
    // cancelled or (with errorString) when there is nothing to write.
    bool layOut(QList<int>* pageCounts);
    bool checkpoint(double progress, int containerIndex);

    QList<ReportPDFContainer> containers_;
    QList<ReportPageFormat> pageFormats_;
    ReportPDFWriterDelegate* delegate_ = nullptr;
    int mode_ = 1;
    QString title_;
    QString author_;
    QString creator_;
    QString errorString_;
    QList<OutlineEntry> outline_;
    int pageCount_ = 0;
    bool cancelled_ = false;
};
