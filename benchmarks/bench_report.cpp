// bench-report: the report machinery.
//
//   long-report-layout-ms  a report of about 2,000 A4 pages made through the
//                          element API (2,000 person sections of a heading
//                          and eight paragraphs, 200 tables of 20 rows, 200
//                          captioned pictures) laid out once into pages
//   long-report-pages      the pages it makes (informational)
//   long-report-pdf-ms     the same report written as PDF by the report PDF
//                          writer (layout, drawing every page, the outline of
//                          its 2,000 headings and the PDF's own structure)
//   report-rss-growth-mb   the resident memory that building, laying out and
//                          writing it added at its peak, over what the
//                          process held before
//
// Each figure is one function in Figures below; a figure's name given on the
// command line runs only that one.

#include "BenchSupport.h"

#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportElements.h"
#include "OrvantaCore/Reports/ReportPDFWriter.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>

namespace BenchReport {

constexpr int Sections = 2000;
constexpr int ParagraphsPerSection = 8;
constexpr int Tables = 200;
constexpr int RowsPerTable = 20;
constexpr int Pictures = 200;

QVariantMap attributesOf(int size, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(size);
    font.setBold(bold);
    return {{Platform::AttributeName::Font, font}, {Platform::AttributeName::ForegroundColor, QColor(Qt::black)}};
}

// Prose of common words, the same on every run, with a linked name in it.
Platform::AttributedString paragraph(int seed)
{
    static const QStringList words = QStringLiteral(
        "the of and in to was born married died at his her their family farm parish church year children son daughter "
        "father mother moved lived worked as a with from near village town records show that after before during winter "
        "summer baptised buried witness register census household servant labourer weaver miller")
                                         .split(QLatin1Char(' '));
    quint32 state = quint32(seed) * 2654435761u + 1;
    QString prose;
    for (int w = 0; w < 95; ++w) {
        state = state * 1664525u + 1013904223u;
        if (w) prose += QLatin1Char(' ');
        prose += words.at(int((state >> 8) % quint32(words.size())));
    }
    Platform::MutableAttributedString text(prose + QLatin1Char(' '), attributesOf(11));
    QVariantMap linked = attributesOf(11);
    linked.insert(ReportControllerObjectIDAttribute, QStringLiteral("x-store://tree/Person/%1").arg(seed));
    text.append(QStringLiteral("Anna Nordqvist"), linked);
    text.append(QStringLiteral("."), attributesOf(11));
    return text;
}

Platform::Ref<ReportTableElement> table(int number)
{
    auto table = ReportTableElement::create();
    table->setColumnWidths({0.25, 0.25});
    table->setHeaderRowCount(1);
    for (int r = 0; r <= RowsPerTable; ++r) {
        auto row = ReportTableRowElement::create();
        const QStringList texts = r == 0 ? QStringList{QStringLiteral("Event"), QStringLiteral("Date"), QStringLiteral("Place")}
                                         : QStringList{QStringLiteral("Baptism %1").arg(r), QStringLiteral("%1 May 18%2").arg(r).arg(number % 100),
                                                       QStringLiteral("Kirkenes parish, Finnmark, Norway")};
        for (const QString& content : texts) {
            auto cell = ReportTableCellElement::create();
            cell->setBorderWidths({0, 0, 0.5, 0});
            cell->setBorderColor(ReportSide::Bottom, QColor(180, 180, 180));
            if (r == 0) cell->setBackgroundColor(QColor(235, 235, 235));
            cell->addChild(ReportTextElement::create(Platform::AttributedString(content, attributesOf(10, r == 0))));
            row->addCell(cell);
        }
        table->addRow(row);
    }
    return table;
}

ReportElementList longReport()
{
    QImage pixels(400, 300, QImage::Format_RGB32);
    pixels.fill(QColor(120, 110, 90));
    ReportElementList elements;
    for (int s = 0; s < Sections; ++s) {
        auto section = ReportSectionElement::create();
        section->setPadding(QMarginsF(0, 6, 0, 6));
        auto heading = ReportTextElement::create(Platform::AttributedString(QStringLiteral("Person %1").arg(s + 1), attributesOf(15, true)));
        heading->setKeepWithNext(true);
        heading->setOutlineLevel(1);
        heading->setAnchorName(QStringLiteral("person-%1").arg(s + 1));
        section->addChild(heading);
        for (int p = 0; p < ParagraphsPerSection; ++p) section->addChild(ReportTextElement::create(paragraph(s * ParagraphsPerSection + p)));
        if (s % (Sections / Tables) == 0) section->addChild(table(s));
        if (s % (Sections / Pictures) == 5) {
            auto picture = ReportImageElement::create(pixels, QSizeF(300, 225));
            picture->setTitle(Platform::AttributedString(QStringLiteral("Picture %1").arg(s), attributesOf(9)));
            section->addChild(picture);
        }
        elements.append(section);
    }
    return elements;
}

void longReportLayout()
{
    ReportController controller;
    controller.setReportElements(longReport());
    QList<ReportPageFormat> formats = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    const auto start = std::chrono::steady_clock::now();
    controller.layoutWithPageFormats(formats);
    Bench::report(QStringLiteral("long-report-layout-ms"), Bench::millisecondsSince(start), 0);
    Bench::report(QStringLiteral("long-report-pages"), controller.pageCount(), 0);
}

// Starts the kernel's peak resident size (VmHWM) afresh from the current
// size, so that a peak measures this figure alone; false where it cannot.
bool resetPeakResidentSize()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

void longReportPdf()
{
    const bool peakReset = resetPeakResidentSize();
    const double before = Bench::residentMegabytes();
    ReportController controller;
    controller.setReportElements(longReport());
    ReportPDFContainer container;
    container.controller = &controller;
    container.outlineTitle = QStringLiteral("Long report");
    ReportPDFWriter writer({container}, ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr));
    writer.setPdfInfo_Title(QStringLiteral("Long report"));
    writer.setPdfInfo_Author(QStringLiteral("Bench"));
    const auto start = std::chrono::steady_clock::now();
    const QByteArray pdf = writer.generatePDFData();
    const double milliseconds = Bench::millisecondsSince(start);
    if (pdf.isEmpty()) qFatal("the PDF was not written: %s", qPrintable(writer.errorString()));
    Bench::report(QStringLiteral("long-report-pdf-ms"), milliseconds, 0);
    const double after = peakReset ? Bench::peakRssMegabytes() : Bench::residentMegabytes();
    Bench::report(QStringLiteral("report-rss-growth-mb"), after - before, 0);
}

struct Figure {
    const char* name;
    void (*run)();
};

const Figure Figures[] = {
    // First, so that its memory is measured from a process that has not
    // yet held (and kept in its allocator) a laid-out report.
    {"long-report-pdf-ms", longReportPdf},
    {"long-report-layout-ms", longReportLayout},
};

} // namespace BenchReport

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    QGuiApplication app(argc, argv);
    const QStringList wanted = QCoreApplication::arguments().mid(1);
    for (const BenchReport::Figure& figure : BenchReport::Figures)
        if (wanted.isEmpty() || wanted.contains(QLatin1String(figure.name))) figure.run();
    return 0;
}
