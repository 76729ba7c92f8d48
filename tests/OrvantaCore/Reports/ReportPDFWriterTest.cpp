#include "OrvantaCore/Reports/ReportPDFWriter.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"

#include "Platform/Media/PdfDocument.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>

#include <limits>

namespace ReportPDFWriterTestDetail {

// A5 with margins of 56 points.
const ReportPageFormat kA5(QSizeF(420, 595), {56, 56, 56, 56});

// A report of one short text per page.
std::unique_ptr<ReportController> reportOfPages(const QStringList& pages)
{
    ReportElementList elements;
    for (const QString& page : pages) {
        if (!elements.isEmpty()) elements.append(ReportPageBreakElement::create());
        elements.append(ReportTextElement::create(Platform::AttributedString(
            page, BaseReportGeneratorBaseStyle::defaultStyle()->attributesForRole(ReportTextRole::Body))));
    }
    auto controller = std::make_unique<ReportController>();
    controller->setStyle(BaseReportGeneratorBaseStyle::defaultStyle());
    controller->setReportElements(elements);
    Platform::Ref<ReportPageBackgroundRenderer> renderer(new ReportPageBackgroundRenderer);
    renderer->setShowPageNumber(true);
    renderer->setPageNumberOpacity(1);
    controller->setPageBackgroundRenderer(renderer);
    return controller;
}

ReportPDFContainer container(ReportController* controller, const QString& title = QString(), int level = 0)
{
    ReportPDFContainer c;
    c.controller = controller;
    c.outlineTitle = title;
    c.outlineLevel = level;
    return c;
}

struct Recorder : ReportPDFWriterDelegate {
    QStringList events;
    // Called at each checkpoint, after it is recorded.
    std::function<void(ReportPDFWriter*, const QString&)> atCheckpoint;

    void reportPDFWriterDidStartCreatingPagesForReportContainer(ReportPDFWriter*, int index) override
    {
        events << QStringLiteral("start %1").arg(index);
    }
    void reportPDFWriterDidFinishedCreatingPagesForReportContainer(ReportPDFWriter*, int index) override
    {
        events << QStringLiteral("finish %1").arg(index);
    }
    void reportPDFWriterDidReachLayoutCheckpoint(ReportPDFWriter* writer, double progress, int total, int index) override
    {
        const QString event = QStringLiteral("checkpoint %1 at %2 of %3").arg(index).arg(progress).arg(total);
        events << event;
        if (atCheckpoint) atCheckpoint(writer, event);
    }
};

// The written PDF read back.
struct ReadBack {
    Platform::PdfDocument document;
    explicit ReadBack(const QByteArray& data)
    {
        const QString path = Testing::testRoot() + QStringLiteral("/written.pdf");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        EXPECT_TRUE(document.load(path)) << document.errorString().toStdString();
    }
    QString textOfPage(int page) { return document.qtDocument()->getAllText(page).text(); }
};

} // namespace ReportPDFWriterTestDetail

using namespace ReportPDFWriterTestDetail;

TEST(ReportPDFWriterTest, EachReportStartsOnANewPageAndPageNumbersRunOn)
{
    auto first = reportOfPages({QStringLiteral("Alpha one"), QStringLiteral("Alpha two")});
    auto second = reportOfPages({QStringLiteral("Beta only")});
    ReportPDFWriter writer({container(first.get(), QStringLiteral("The Alphas")), container(second.get(), QStringLiteral("The Betas"), 1)},
                           {kA5});
    writer.setPdfInfo_Title(QStringLiteral("Family Book"));
    writer.setPdfInfo_Author(QStringLiteral("A. Writer"));
    writer.setPdfInfo_Creator(QStringLiteral("Orvanta"));
    const QByteArray data = writer.generatePDFData();
    ASSERT_FALSE(data.isEmpty()) << writer.errorString().toStdString();
    EXPECT_TRUE(writer.errorString().isEmpty());
    EXPECT_FALSE(writer.pdfGenerationHasBeenCanceled());
    EXPECT_EQ(writer.pageCount(), 3);

    ReadBack pdf(data);
    ASSERT_EQ(pdf.document.pageCount(), 3);
    const QStringList texts = {QStringLiteral("Alpha one"), QStringLiteral("Alpha two"), QStringLiteral("Beta only")};
    for (int page = 0; page < 3; ++page) {
        EXPECT_NEAR(pdf.document.pageSize(page).width(), 420, 0.5) << page;
        EXPECT_NEAR(pdf.document.pageSize(page).height(), 595, 0.5) << page;
        const QString text = pdf.textOfPage(page);
        EXPECT_TRUE(text.contains(texts.at(page))) << page << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page + 1))) << page << ": " << text.toStdString();
        for (int other = 0; other < 3; ++other) {
            if (other == page) continue;
            EXPECT_FALSE(text.contains(texts.at(other))) << page << ": " << text.toStdString();
        }
    }
    EXPECT_EQ(pdf.document.qtDocument()->metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Family Book"));
    EXPECT_EQ(pdf.document.qtDocument()->metaData(QPdfDocument::MetaDataField::Creator).toString(), QStringLiteral("Orvanta"));

    // A bookmark per report, at its first page.
    const QList<ReportPDFWriter::OutlineEntry> outline = {{QStringLiteral("The Alphas"), 0, 0}, {QStringLiteral("The Betas"), 1, 2}};
    EXPECT_EQ(writer.outline(), outline);
    EXPECT_EQ(second->startPageNumber(), 3);
}

TEST(ReportPDFWriterTest, TheDelegateHearsEveryReportAndACheckpointAfterEveryPage)
{
    auto first = reportOfPages({QStringLiteral("One"), QStringLiteral("Two")});
    auto second = reportOfPages({QStringLiteral("Three")});
    ReportPDFWriter writer({container(first.get()), container(second.get())}, {kA5});
    Recorder recorder;
    writer.setReportPDFWriterDelegate(&recorder);
    ASSERT_FALSE(writer.generatePDFData().isEmpty());
    const QStringList expected = {
        // Laid out first, each report a checkpoint.
        QStringLiteral("checkpoint 0 at 0 of 2"),
        QStringLiteral("checkpoint 1 at 0 of 2"),
        QStringLiteral("start 0"),
        QStringLiteral("checkpoint 0 at 0.5 of 2"),
        QStringLiteral("checkpoint 0 at 1 of 2"),
        QStringLiteral("finish 0"),
        QStringLiteral("start 1"),
        QStringLiteral("checkpoint 1 at 1 of 2"),
        QStringLiteral("finish 1"),
    };
    EXPECT_EQ(recorder.events, expected);
    // Without a title a report has no bookmark.
    EXPECT_TRUE(writer.outline().isEmpty());
}

TEST(ReportPDFWriterTest, ACancelStopsAtTheNextCheckpoint)
{
    struct Case {
        QString cancelAt;
        bool asAction; // sent as the Cancel button sends it
    };
    const Case cases[] = {
        {QStringLiteral("checkpoint 1 at 0 of 2"), false},   // while laying out
        {QStringLiteral("checkpoint 0 at 0.5 of 2"), true},  // after the first page
        {QStringLiteral("checkpoint 1 at 1 of 2"), false},   // after the very last page
    };
    for (const Case& c : cases) {
        auto first = reportOfPages({QStringLiteral("One"), QStringLiteral("Two")});
        auto second = reportOfPages({QStringLiteral("Three")});
        ReportPDFWriter writer({container(first.get(), QStringLiteral("First")), container(second.get(), QStringLiteral("Second"))},
                               {kA5});
        Recorder recorder;
        recorder.atCheckpoint = [&](ReportPDFWriter* sender, const QString& event) {
            if (event != c.cancelAt) return;
            if (c.asAction) {
                EXPECT_TRUE(QMetaObject::invokeMethod(sender, "cancelPDFGeneration", Q_ARG(QObject*, nullptr)));
            } else {
                sender->cancelPDFGeneration();
            }
        };
        writer.setReportPDFWriterDelegate(&recorder);
        EXPECT_TRUE(writer.generatePDFData().isEmpty()) << c.cancelAt.toStdString();
        EXPECT_TRUE(writer.pdfGenerationHasBeenCanceled());
        EXPECT_TRUE(writer.errorString().isEmpty()) << writer.errorString().toStdString();
        EXPECT_TRUE(writer.outline().isEmpty());
        // Nothing after the cancelling checkpoint.
        ASSERT_FALSE(recorder.events.isEmpty());
        EXPECT_EQ(recorder.events.last(), c.cancelAt) << recorder.events.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(ReportPDFWriterTest, NothingPrintableToWriteIsAnErrorAndNoData)
{
    auto report = reportOfPages({QStringLiteral("Text")});
    struct Case {
        const char* what;
        QList<ReportPDFContainer> containers;
        QList<ReportPageFormat> formats;
    };
    const QList<Case> cases = {
        {"no reports", {}, {kA5}},
        {"no report controller", {container(nullptr, QStringLiteral("Missing"))}, {kA5}},
        {"no page formats", {container(report.get())}, {}},
        {"a page without size", {container(report.get())}, {ReportPageFormat(QSizeF(0, 0))}},
        {"a page of no finite size", {container(report.get())}, {ReportPageFormat(QSizeF(std::numeric_limits<double>::quiet_NaN(), 500))}},
        {"the continuous page", {container(report.get())}, {ReportPageFormat(QSizeF(420, std::numeric_limits<float>::max()))}},
    };
    for (const Case& c : cases) {
        ReportPDFWriter writer(c.containers, c.formats);
        Recorder recorder;
        writer.setReportPDFWriterDelegate(&recorder);
        EXPECT_TRUE(writer.generatePDFData().isEmpty()) << c.what;
        EXPECT_FALSE(writer.errorString().isEmpty()) << c.what;
        EXPECT_FALSE(writer.pdfGenerationHasBeenCanceled()) << c.what;
        EXPECT_EQ(writer.pageCount(), 0) << c.what;
        EXPECT_FALSE(recorder.events.contains(QStringLiteral("start 0"))) << c.what;
    }
}
