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
//   person-report-ms       median over 1,000 persons of a generated 100,000-
//                          person tree (events placed in their villages),
//                          saved and opened again: the person report made
//                          and laid out on A4
//   family-group-ms        the same for the family group sheets of 1,000
//                          families of that tree
//   ahnentafel-ms          median over 20 persons of the youngest generation
//                          of that tree: the Ahnentafel of every ancestor up
//                          to 30 generations, made and laid out on A4;
//                          ahnentafel-max-ms the slowest (the first, which
//                          reads the tree cold), ahnentafel-entries and
//                          ahnentafel-pages a report's size (informational)
//   descendancy-founder-ms the descendancy outline of a founder of that
//                          tree, 30 generations, made and laid out on A4
//                          (informational, as are its -lines and -pages)
//   report-first-draw-ms   a person report (the Meyer test family's
//                          father) generated, given to a report view in its
//                          container in a window and its first page drawn
//                          (after the process has drawn report text once)
//   scroll-frame-ms        the median redraw of the report view's visible part
//                          while a report of 300 person sections scrolls by
//                          40 points at 100 %
//   watermark-decode-ms    the median of 20 decodes of a photograph-like
//                          watermark (2,048 x 1,448 pixels) from the PNG
//                          preference data a report pane keeps it as: what
//                          each regeneration would pay if the pane did not
//                          keep the decoded picture
//   register-10000-ms      the narrative report of 10,000 descendants over 15
//                          generations of a generated tree (each with a
//                          partner, dated and placed events, a marriage) in
//                          Register numbering with its index: generated and
//                          laid out on A4 (the index's page references
//                          resolved)
//   register-10000-pages   the pages it makes (informational)
//   register-10000-pdf-ms  the same report generated and written as PDF
//   register-rss-growth-mb the resident memory generating and writing it
//                          added at its peak, over what the process held
//                          with the tree open
//   map-report-ms          the map report of a person with 60 events at 30
//                          places with coordinates, made (map drawn on the
//                          plain grid: no tiles are waited for) and laid out
//                          on A4; median of 50 (target 250)
//   kinship-ms             median over 9 persons of the middle generations
//                          of that tree: the kinship report with every kind
//                          of relative on, six generations deep, made and
//                          laid out on A4 (kinship-relatives and
//                          kinship-pages: its median size, informational)
//   places-report-ms       the places report of that tree (every event
//                          type read, each country one table of its places
//                          with their counts), made and laid out on A4
//                          (places-report-pages informational)
//   events-report-ms       the events report of that tree for one decade of
//                          the middle of its span (every type), made and
//                          laid out on A4 (events-report-events and
//                          events-report-pages informational)
//   plausibility-100k-ms   every plausibility check over that 100,000-person
//                          tree, the report generated and laid out on A4
//                          (plausibility-findings and plausibility-pages:
//                          its size, informational)
//   person-list-100k-ms    the person list of every person of the 100,000-
//                          person tree (by last name, grouped by initial,
//                          places and ages shown): generated and laid out on
//                          A4 (person-list-100k-pages informational)
//   person-analysis-100k-ms the person analysis of that tree in its slowest
//                          data mode (persons without sources: every person
//                          of the tree, listed in a table), generated and
//                          laid out on A4 (person-analysis-100k-generate-ms,
//                          the elements made before the layout, -rows and
//                          -pages informational; each mode's time as
//                          person-analysis-100k-mode-N-ms, verbose)
//   anniversary-ms         the anniversary report of that tree (births,
//                          marriages and deaths of the next 30 days from a
//                          fixed day), made and laid out on A4; median of 5
//                          (anniversary-count and anniversary-pages:
//                          its size, informational)
//
// Each figure is one function in Figures below; a figure's name given on the
// command line runs only that one.

#include "BenchSupport.h"
#include "ModelBenchData.h"
#include "TreeBenchData.h"

#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/AnniversaryReportGenerator.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"
#include "Classes/FunctionPanes/Reports/ReportView.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Reports/KinshipAnalyzerReportGenerator.h"
#include "OrvantaCore/Reports/EventsReportGenerator.h"
#include "OrvantaCore/Reports/NarrativeReportGenerator.h"
#include "OrvantaCore/Reports/PersonAnalysisReportGenerator.h"
#include "OrvantaCore/Reports/PersonReportGenerator.h"
#include "OrvantaCore/Reports/MapReportGenerator.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/PlatformUIRegistration.h"
#include "Platform/UI/Window.h"
#include "OrvantaCore/Reports/ReportTreeData.h"
#include "OrvantaCore/Reports/ReportElements.h"
#include "OrvantaCore/Reports/ReportPDFWriter.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"

#include <QFile>
#include <QFont>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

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

// ---------------------------------------------------------------- reports of a large tree

constexpr int Subjects = 1000;
constexpr int PlacesPerVillage = 12;

// The generated tree with a place of its village for every event and a
// christening and burial for most, saved once; made on the first figure
// that needs it.
class LargeTree {
public:
    static LargeTree& shared()
    {
        if (!made_) made_.reset(new LargeTree);
        return *made_;
    }
    // Closed before the application object goes.
    static void release() { made_.reset(); }

    Platform::ManagedObjectContext& context() { return *context_; }
    const TreeBench::TreeFacts& facts() const { return facts_; }

    // Subjects objects of entity spread evenly over the tree.
    QList<Platform::ManagedObjectRef> subjects(const QString& entity)
    {
        const QList<Platform::ManagedObjectRef> all = context_->executeFetchRequest(Platform::FetchRequest(entity));
        if (all.size() < Subjects) qFatal("only %lld objects of %s", qlonglong(all.size()), qPrintable(entity));
        QList<Platform::ManagedObjectRef> picked;
        for (int i = 0; i < Subjects; ++i) picked.append(all.at(qsizetype(i) * all.size() / Subjects));
        return picked;
    }

private:
    LargeTree()
    {
        const QString path = folder_.filePath(QStringLiteral("tree.sqlite"));
        {
            Platform::ManagedObjectContext making(orvantaModel());
            if (!making.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
            std::vector<Platform::Ref<Place>> places(size_t(TreeBench::Villages * PlacesPerVillage));
            auto place = [&](int village, int number) {
                Platform::Ref<Place>& made = places[size_t(village * PlacesPerVillage + number % PlacesPerVillage)];
                if (!made) {
                    made = Platform::ref_cast<Place>(making.insertNewObject(QStringLiteral("Place")));
                    made->setPlace(QStringLiteral("%1 socken %2").arg(StoreBench::lastName(village * 37).left(6)).arg(number % PlacesPerVillage));
                    made->setCountry(QStringLiteral("Sverige"));
                }
                return made.get();
            };
            TreeBench::TreeHooks hooks;
            hooks.person = [&](const TreeBench::NewPerson& made) {
                int seed = made.index * 7;
                for (const EventRef& event : PersonDates::events(made.person)) event->setAssignedPlace(place(made.village, ++seed));
                if (made.hasBirth) {
                    EventRef christening = PersonDates::createNewPersonEvent(made.person);
                    christening->setEventKey(QStringLiteral("_PersonEvent_Christening"));
                    christening->setDate(QString::number(made.birthYear));
                    christening->setAssignedPlace(place(made.village, 0));
                }
                if (made.deathYear) {
                    EventRef burial = PersonDates::createNewPersonEvent(made.person);
                    burial->setEventKey(QStringLiteral("_PersonEvent_Burial"));
                    burial->setDate(QString::number(made.deathYear));
                    burial->setAssignedPlace(place(made.village, 0));
                }
            };
            hooks.family = [&](const TreeBench::NewFamily& made) {
                for (const EventRef& event : FamilyDates::events(made.family)) event->setAssignedPlace(place(made.village, 0));
            };
            facts_ = TreeBench::TreeMaker(making, hooks).make();
            if (!making.save()) qFatal("cannot save the tree");
        }
        Platform::RunLoop::main().flushEndOfPass();
        context_ = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        ModelBench::openSavedTree(*context_, path);
    }

    static inline std::unique_ptr<LargeTree> made_;
    QTemporaryDir folder_;
    std::unique_ptr<Platform::ManagedObjectContext> context_;
    TreeBench::TreeFacts facts_;
};

// The median time from a subject given to the generator to its report laid
// out on A4, over the subjects of entity.
void reportsOfLargeTree(const char* figure, const char* generatorName, const QString& entity)
{
    LargeTree& tree = LargeTree::shared();
    const QList<Platform::ManagedObjectRef> subjects = tree.subjects(entity);
    const ReportGeneratorClass* generatorClass = BaseReportGenerator::generatorClassNamed(QLatin1String(generatorName));
    if (!generatorClass) qFatal("no generator %s", generatorName);
    const QList<ReportPageFormat> a4 = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    std::vector<double> times;
    double pages = 0;
    for (const Platform::ManagedObjectRef& subject : subjects) {
        const auto start = std::chrono::steady_clock::now();
        Platform::Ref<BaseReportGenerator> generator = generatorClass->create(&tree.context());
        if (auto* person = dynamic_cast<Person*>(subject.get())) generator->setPerson(person);
        else generator->setFamily(dynamic_cast<Family*>(subject.get()));
        Platform::Error error;
        const ReportElementList elements = generator->generateReportElementsWithError(&error);
        if (!error.isNull()) qFatal("%s: %s", generatorName, qPrintable(error.description()));
        ReportController controller;
        controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
        controller.setReportElements(elements);
        QList<ReportPageFormat> formats = a4;
        controller.layoutWithPageFormats(formats);
        times.push_back(Bench::millisecondsSince(start));
        pages += controller.pageCount();
    }
    Bench::report(QLatin1String(figure), Bench::median(times));
    Bench::report(QLatin1String(figure) + QStringLiteral("-pages"), pages / double(subjects.size()), 2);
}

void personReports()
{
    reportsOfLargeTree("person-report-ms", "PersonReportGenerator", QStringLiteral("Person"));
}

void familyGroupSheets()
{
    reportsOfLargeTree("family-group-ms", "FamilyGroupReportGenerator", QStringLiteral("Family"));
}

// The Ahnentafel of the deepest persons: those of the youngest generation,
// whose ancestors reach back to the founders (and meet again where cousins
// married), every generation asked for.
void ahnentafelReports()
{
    constexpr int Persons = 20;
    LargeTree& tree = LargeTree::shared();
    std::vector<qint64> youngest;
    for (auto generation = tree.facts().generations.rbegin(); generation != tree.facts().generations.rend() && youngest.empty(); ++generation)
        for (const TreeBench::Member& member : *generation)
            if (member.hasParents) youngest.push_back(member.id);
    if (youngest.size() < size_t(Persons)) qFatal("only %zu persons of the youngest generation have parents", youngest.size());
    const ReportGeneratorClass* generatorClass = BaseReportGenerator::generatorClassNamed(QStringLiteral("AhnentafelReportGenerator"));
    if (!generatorClass) qFatal("no Ahnentafel generator");
    const QList<ReportPageFormat> a4 = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    std::vector<double> times;
    double ancestors = 0, pages = 0;
    for (int i = 0; i < Persons; ++i) {
        Platform::Ref<Person> subject(dynamic_cast<Person*>(tree.context().objectWithID(youngest[youngest.size() * size_t(i) / Persons]).get()));
        if (!subject) qFatal("a person of the youngest generation is missing");
        const auto start = std::chrono::steady_clock::now();
        Platform::Ref<BaseReportGenerator> generator = generatorClass->create(&tree.context());
        generator->setValueForKey(30, QStringLiteral("numberOfGenerations"));
        generator->setPerson(subject.get());
        Platform::Error error;
        const ReportElementList elements = generator->generateReportElementsWithError(&error);
        if (!error.isNull()) qFatal("Ahnentafel: %s", qPrintable(error.description()));
        ReportController controller;
        controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
        controller.setReportElements(elements);
        QList<ReportPageFormat> formats = a4;
        controller.layoutWithPageFormats(formats);
        times.push_back(Bench::millisecondsSince(start));
        pages += controller.pageCount();
        // The rows of the generations' tables, less their header rows.
        for (const ReportElementRef& element : elements)
            if (auto* table = dynamic_cast<ReportTableElement*>(element.get())) ancestors += table->rowsCount() - 1;
    }
    Bench::report(QStringLiteral("ahnentafel-ms"), Bench::median(times));
    Bench::report(QStringLiteral("ahnentafel-max-ms"), *std::max_element(times.begin(), times.end()));
    Bench::report(QStringLiteral("ahnentafel-entries"), ancestors / Persons, 0);
    Bench::report(QStringLiteral("ahnentafel-pages"), pages / Persons, 1);
}

// The descendancy outline of a founder of that tree, every generation asked
// for: the largest report a user can ask of it.
void descendancyOfAFounder()
{
    LargeTree& tree = LargeTree::shared();
    const std::vector<TreeBench::Member>& founders = tree.facts().generations.front();
    qint64 founderID = 0;
    for (const TreeBench::Member& member : founders)
        if (member.hasChildren) {
            founderID = member.id;
            break;
        }
    Platform::Ref<Person> founder(dynamic_cast<Person*>(tree.context().objectWithID(founderID).get()));
    if (!founder) qFatal("no founder with children");
    const ReportGeneratorClass* generatorClass = BaseReportGenerator::generatorClassNamed(QStringLiteral("DescendancyReportGenerator"));
    if (!generatorClass) qFatal("no descendancy generator");
    const auto start = std::chrono::steady_clock::now();
    Platform::Ref<BaseReportGenerator> generator = generatorClass->create(&tree.context());
    generator->setValueForKey(30, QStringLiteral("numberOfGenerations"));
    generator->setPerson(founder.get());
    Platform::Error error;
    const ReportElementList elements = generator->generateReportElementsWithError(&error);
    if (!error.isNull()) qFatal("descendancy: %s", qPrintable(error.description()));
    ReportController controller;
    controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
    controller.setReportElements(elements);
    QList<ReportPageFormat> formats = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    controller.layoutWithPageFormats(formats);
    Bench::report(QStringLiteral("descendancy-founder-ms"), Bench::millisecondsSince(start));
    Bench::report(QStringLiteral("descendancy-founder-lines"), elements.size(), 0);
    Bench::report(QStringLiteral("descendancy-founder-pages"), controller.pageCount(), 0);
}

// ---------------------------------------------------------------- the kinship report

// Persons born in the tree's middle year with parents and children: their
// ancestors, cousins and descendants all reach six generations.
QList<Platform::Ref<Person>> middleGenerationPersons(Platform::ManagedObjectContext& context, int count)
{
    QList<Platform::Ref<Person>> all;
    std::vector<int> years;
    for (const Platform::ManagedObjectRef& object : context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")))) {
        auto* person = dynamic_cast<Person*>(object.get());
        const QDateTime born = person ? PersonDates::birthDateAsDate(person) : QDateTime();
        if (!born.isValid()) continue;
        all.append(Platform::Ref<Person>(person));
        years.push_back(born.date().year());
    }
    std::vector<int> sorted = years;
    std::sort(sorted.begin(), sorted.end());
    const int middle = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    QList<Platform::Ref<Person>> picked;
    for (qsizetype i = 0; i < all.size() && picked.size() < count; ++i) {
        if (years[size_t(i)] != middle) continue;
        if (PersonRelatives::allParents(all.at(i).get()).isEmpty() || PersonRelatives::allChildren(all.at(i).get()).isEmpty()) continue;
        picked.append(all.at(i));
    }
    if (picked.size() < count) qFatal("only %lld persons of the middle generations", qlonglong(picked.size()));
    return picked;
}

void kinshipReports()
{
    LargeTree& tree = LargeTree::shared();
    const QList<Platform::Ref<Person>> persons = middleGenerationPersons(tree.context(), 9);
    const ReportGeneratorClass* generatorClass = BaseReportGenerator::generatorClassNamed(QStringLiteral("KinshipAnalyzerReportGenerator"));
    if (!generatorClass) qFatal("no kinship report");
    const QList<ReportPageFormat> a4 = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    std::vector<double> times, relatives, pages;
    for (const Platform::Ref<Person>& person : persons) {
        const auto start = std::chrono::steady_clock::now();
        Platform::Ref<BaseReportGenerator> generator = generatorClass->create(&tree.context());
        for (const char* flag : {"showPartners", "showParents", "showParentsInLaw", "showChildren", "showChildrenInLaw",
                                 "showBrothersAndSisters", "showBrothersAndSistersInLaw", "showUnclesAndAuntsInLaw"})
            generator->setValueForKey(true, QLatin1String(flag));
        for (const char* depth : {"grandparentsDepth", "grandparentsInLawDepth", "grandchildrenDepth", "grandchildrenInLawDepth",
                                  "nephewsAndNeicesDepth", "nephewsAndNeicesInLawDepth", "unclesAndAuntsDepth",
                                  "siblingsOfUnclesAndAuntsDepth"})
            generator->setValueForKey(6, QLatin1String(depth));
        generator->setPerson(person.get());
        Platform::Error error;
        const ReportElementList elements = generator->generateReportElementsWithError(&error);
        if (!error.isNull()) qFatal("kinship report: %s", qPrintable(error.description()));
        ReportController controller;
        controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
        controller.setReportElements(elements);
        QList<ReportPageFormat> formats = a4;
        controller.layoutWithPageFormats(formats);
        times.push_back(Bench::millisecondsSince(start));
        pages.push_back(controller.pageCount());
        relatives.push_back(double(static_cast<KinshipAnalyzerReportGenerator*>(generator.get())->relatives().size()));
    }
    Bench::report(QStringLiteral("kinship-ms"), Bench::median(times));
    Bench::report(QStringLiteral("kinship-relatives"), Bench::median(relatives), 0);
    Bench::report(QStringLiteral("kinship-pages"), Bench::median(pages), 0);
}
// ---------------------------------------------------------------- reports of the whole tree

// The generator's elements; the bench stops when it fails.
ReportElementList generatedElements(BaseReportGenerator& generator)
{
    Platform::Error error;
    ReportElementList elements = generator.generateReportElementsWithError(&error);
    if (!error.isNull()) qFatal("the report failed: %s", qPrintable(error.description()));
    return elements;
}

// Elements laid out on A4 in controller with the generator's style; the pages.
int layOutOnA4(ReportController& controller, BaseReportGenerator& generator, const ReportElementList& elements)
{
    controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator.style()));
    controller.setReportElements(elements);
    QList<ReportPageFormat> formats = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    controller.layoutWithPageFormats(formats);
    return controller.pageCount();
}

// The generator's report made and laid out on A4 once; the milliseconds and
// the pages.
std::pair<double, int> timedReportOnA4(BaseReportGenerator& generator)
{
    const auto start = std::chrono::steady_clock::now();
    ReportController controller;
    const int pages = layOutOnA4(controller, generator, generatedElements(generator));
    return {Bench::millisecondsSince(start), pages};
}

// The rows of the report's tables, their header rows left out, down to depth
// levels of the element tree (1: top-level tables only).
double tableRows(const ReportElementList& elements, int depth)
{
    double rows = 0;
    for (const ReportElementRef& element : elements) {
        if (auto* table = dynamic_cast<ReportTableElement*>(element.get())) rows += table->rowsCount() - 1;
        else if (depth > 1) rows += tableRows(element->childElements(), depth - 1);
    }
    return rows;
}

void placesReport()
{
    LargeTree& tree = LargeTree::shared();
    Platform::Ref<BaseReportGenerator> generator =
        BaseReportGenerator::generatorClassNamed(QStringLiteral("PlacesReportGenerator"))->create(&tree.context());
    generator->setValueForKey(false, QStringLiteral("listEvents"));
    const auto [milliseconds, pages] = timedReportOnA4(*generator);
    Bench::report(QStringLiteral("places-report-ms"), milliseconds);
    Bench::report(QStringLiteral("places-report-pages"), pages, 0);
}

void eventsReport()
{
    LargeTree& tree = LargeTree::shared();
    const QList<Platform::Ref<Person>> middle = middleGenerationPersons(tree.context(), 1);
    const int year = PersonDates::birthDateAsDate(middle.first().get()).date().year();
    Platform::Ref<BaseReportGenerator> generator =
        BaseReportGenerator::generatorClassNamed(QStringLiteral("EventsReportGenerator"))->create(&tree.context());
    generator->setValueForKey(year / 10 * 10, QStringLiteral("fromYear"));
    generator->setValueForKey(year / 10 * 10 + 9, QStringLiteral("toYear"));
    const auto [milliseconds, pages] = timedReportOnA4(*generator);
    Bench::report(QStringLiteral("events-report-ms"), milliseconds);
    Bench::report(QStringLiteral("events-report-events"), double(static_cast<EventsReportGenerator*>(generator.get())->events().size()), 0);
    Bench::report(QStringLiteral("events-report-pages"), pages, 0);
}

// ---------------------------------------------------------------- the plausibility report

void plausibilityReport()
{
    LargeTree& tree = LargeTree::shared();
    const ReportGeneratorClass* generatorClass = BaseReportGenerator::generatorClassNamed(QStringLiteral("PlausibilityReportGenerator"));
    if (!generatorClass) qFatal("no plausibility report");
    const auto start = std::chrono::steady_clock::now();
    Platform::Ref<BaseReportGenerator> generator = generatorClass->create(&tree.context());
    const ReportElementList elements = generatedElements(*generator);
    ReportController controller;
    const int pages = layOutOnA4(controller, *generator, elements);
    Bench::report(QStringLiteral("plausibility-100k-ms"), Bench::millisecondsSince(start));
    Bench::report(QStringLiteral("plausibility-findings"), tableRows(elements, 2), 0);
    Bench::report(QStringLiteral("plausibility-pages"), pages, 0);
}

// ---------------------------------------------------------------- the person list

// The person list of the whole large tree, the tree already read once (as
// an open tree is): the query, the sort, the rows and the pages.
void personList()
{
    LargeTree& tree = LargeTree::shared();
    const ReportGeneratorClass* generatorClass = BaseReportGenerator::generatorClassNamed(QStringLiteral("PersonListReportGenerator"));
    if (!generatorClass) qFatal("no person list");
    const QList<Platform::ManagedObjectRef> persons = tree.context().executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    if (persons.size() < 100000) qFatal("only %lld persons", qlonglong(persons.size()));
    Platform::Ref<BaseReportGenerator> generator = generatorClass->create(&tree.context());
    const auto [milliseconds, pages] = timedReportOnA4(*generator);
    Bench::report(QStringLiteral("person-list-100k-ms"), milliseconds);
    Bench::report(QStringLiteral("person-list-100k-pages"), pages, 0);
}

// ---------------------------------------------------------------- the person analysis

// Every data mode of the person analysis over the large tree (read once
// already, as an open tree is): generated and laid out on A4. The figure is
// the slowest mode.
void personAnalysis()
{
    LargeTree& tree = LargeTree::shared();
    double slowest = 0, generating = 0, rows = 0, pages = 0;
    for (const QVariant& entry : PersonAnalysisReportGenerator::allDataModes()) {
        if (entry.isNull()) continue;
        const int mode = entry.toInt();
        const auto start = std::chrono::steady_clock::now();
        Platform::Ref<PersonAnalysisReportGenerator> generator(new PersonAnalysisReportGenerator(&tree.context()));
        generator->setValueForKey(mode, QStringLiteral("dataMode"));
        const ReportElementList elements = generatedElements(*generator);
        const double generated = Bench::millisecondsSince(start);
        ReportController controller;
        const int laidOut = layOutOnA4(controller, *generator, elements);
        const double milliseconds = Bench::millisecondsSince(start);
        Bench::report(QStringLiteral("person-analysis-100k-mode-%1-ms").arg(mode), milliseconds);
        if (milliseconds > slowest) {
            slowest = milliseconds;
            generating = generated;
            rows = tableRows(elements, 1);
            pages = laidOut;
        }
    }
    Bench::report(QStringLiteral("person-analysis-100k-ms"), slowest);
    Bench::report(QStringLiteral("person-analysis-100k-generate-ms"), generating);
    Bench::report(QStringLiteral("person-analysis-100k-rows"), rows, 0);
    Bench::report(QStringLiteral("person-analysis-100k-pages"), pages, 0);
}

// ---------------------------------------------------------------- the anniversary report

void anniversaryReport()
{
    LargeTree& tree = LargeTree::shared();
    std::vector<double> times, counts, pages;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        Platform::Ref<AnniversaryReportGenerator> generator(new AnniversaryReportGenerator(&tree.context()));
        generator->setReferenceDate(QDate(2026, 12, 20));
        const int laidOut = timedReportOnA4(*generator).second;
        times.push_back(Bench::millisecondsSince(start));
        pages.push_back(laidOut);
        if (run == 0) counts.push_back(double(generator->anniversaries().size()));
    }
    Bench::report(QStringLiteral("anniversary-ms"), Bench::median(times));
    Bench::report(QStringLiteral("anniversary-count"), Bench::median(counts), 0);
    Bench::report(QStringLiteral("anniversary-pages"), Bench::median(pages), 0);
}

// ---------------------------------------------------------------- the report view

constexpr double ViewWidth = 900;
constexpr double ViewHeight = 700;
constexpr int ScrollSections = 300;
constexpr int ScrollFrames = 120;

// A report view in its container, in a shown window, laying out at once.
struct ShownView {
    Platform::Window window{QSizeF(ViewWidth, ViewHeight)};
    ReportViewContainerView* container = nullptr;
    ReportView* view = nullptr;
    ShownView()
    {
        window.setContentView(new Platform::View(QRectF(0, 0, ViewWidth, ViewHeight)));
        container = new ReportViewContainerView(QRectF(0, 0, ViewWidth, ViewHeight));
        window.contentView()->addSubview(container);
        view = container->reportView();
        view->setUseDelayedUpdate(false);
        window.show();
        QApplication::processEvents();
    }
};

void reportFirstDraw()
{
    QTemporaryDir folder;
    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(folder.filePath(QStringLiteral("Tree.sqlite")), Platform::ManagedObjectContext::OpenMode::CreateIfMissing))
        qFatal("cannot create the store");
    GedcomImporter importer(context);
    importer.setSaveWhileImporting(false);
    importer.setShouldImportMedia(false);
    if (const Platform::Error error = importer.importData(ReportTreeData::meyerFamily(), folder.path()); !error.isNull())
        qFatal("the test family did not import: %s", qPrintable(error.localizedDescription()));
    Platform::Ref<Person> father;
    for (const Platform::ManagedObjectRef& object : context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))))
        if (auto* person = dynamic_cast<Person*>(object.get()); person && person->valueForKey(QStringLiteral("firstName")).toString() == QLatin1String("Johann"))
            father = Platform::Ref<Person>(person);
    if (!father) qFatal("no person to report on");

    // By the time a user opens a report the application has drawn text in
    // its windows: the fonts are loaded once before the clock starts (a
    // short report in another view), so the figure is the report's own work.
    {
        ShownView warm;
        warm.view->setReportElementsToDisplay(longReport().mid(0, 1), BaseReportGeneratorBaseStyle::defaultStyle());
        warm.view->grab(warm.view->boundsToWidgetTransform().mapRect(warm.view->visibleRect()).toAlignedRect());
    }
    ShownView shown;
    const auto start = std::chrono::steady_clock::now();
    Platform::Ref<PersonReportGenerator> generator(new PersonReportGenerator(&context));
    generator->setPerson(father.get());
    Platform::Error error;
    const ReportElementList elements = generator->generateReportElementsWithError(&error);
    if (elements.isEmpty()) qFatal("the person report is empty: %s", qPrintable(error.localizedDescription()));
    shown.view->setReportElementsToDisplay(elements, Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
    // The report view's visible part: the first page as it is drawn on screen.
    const QImage first =
        shown.view->grab(shown.view->boundsToWidgetTransform().mapRect(shown.view->visibleRect()).toAlignedRect()).toImage();
    Bench::report(QStringLiteral("report-first-draw-ms"), Bench::millisecondsSince(start));
    if (first.isNull() || shown.view->lastDrawnPages().isEmpty()) qFatal("the report view drew nothing");
}

void scrollFrame()
{
    ReportElementList all = longReport();
    ShownView shown;
    shown.view->setReportElementsToDisplay(all.mid(0, ScrollSections), BaseReportGeneratorBaseStyle::defaultStyle());
    shown.container->grab();
    std::vector<double> frames;
    double y = 0;
    for (int i = 0; i < ScrollFrames; ++i) {
        y += 40;
        const auto start = std::chrono::steady_clock::now();
        shown.view->scrollPoint(QPointF(0, y));
        // What a scroll repaints: the report view's visible part.
        shown.view->grab(shown.view->boundsToWidgetTransform().mapRect(shown.view->visibleRect()).toAlignedRect());
        frames.push_back(Bench::millisecondsSince(start));
    }
    if (shown.view->visibleRect().top() < 40 * (ScrollFrames - 1)) qFatal("the report did not scroll");
    Bench::report(QStringLiteral("scroll-frame-ms"), Bench::median(frames));
}

// The watermark as the page-background popover stores it: a picture with
// the grain of a photograph (noise does not compress), as PNG data.
void watermarkDecode()
{
    QImage picture(2048, 1448, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 28);
            line[x] = qRgb((x / 8 + grain) & 255, (y / 6 + grain) & 255, 120 + grain);
        }
    }
    const QByteArray data = VLDrawing_ImagesHelper::dataForPreferencesFromPlatformImage(picture);
    std::vector<double> decodes;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const QImage decoded = VLDrawing_ImagesHelper::platformImageFromDataFromPreferences(data);
        decodes.push_back(Bench::millisecondsSince(start));
        if (decoded.size() != picture.size()) qFatal("the watermark did not decode");
    }
    Bench::report(QStringLiteral("watermark-decode-ms"), Bench::median(decodes));
}

// ---------------------------------------------------------------- the narrative report of a large family

constexpr int RegisterDescendants = 10000;
constexpr int RegisterGenerations = 15;

// The descendants of one couple over RegisterGenerations generations,
// RegisterDescendants in all (the root included), each generation about
// 1.8 times the one before; every descendant has a partner from outside,
// a birth and a death with their places, and a marriage; saved once.
class DescendantTree {
public:
    static DescendantTree& shared()
    {
        if (!made_) made_.reset(new DescendantTree);
        return *made_;
    }
    static void release() { made_.reset(); }

    Platform::ManagedObjectContext& context() { return *context_; }
    Person* root() { return root_.get(); }

private:
    DescendantTree()
    {
        // Generation sizes r^g, r chosen so that they add up to the total.
        std::vector<int> sizes(RegisterGenerations);
        double low = 1.0, high = 3.0;
        for (int i = 0; i < 60; ++i) {
            const double r = (low + high) / 2;
            double sum = 0;
            for (int g = 0; g < RegisterGenerations; ++g) sum += std::round(std::pow(r, g));
            (sum < RegisterDescendants ? low : high) = r;
        }
        int total = 0;
        for (int g = 0; g < RegisterGenerations; ++g) total += sizes[size_t(g)] = std::max(1, int(std::round(std::pow(low, g))));
        sizes.back() += RegisterDescendants - total;

        const QString path = folder_.filePath(QStringLiteral("descendants.sqlite"));
        {
            Platform::ManagedObjectContext making(orvantaModel());
            if (!making.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
            int made = 0;
            auto event = [&](Person* person, const char* key, int year, int place) {
                EventRef e = PersonDates::createNewPersonEvent(person);
                e->setEventKey(QLatin1String(key));
                e->setDate(QStringLiteral("%1 %2 %3").arg(1 + place % 28).arg(QStringLiteral("MAR")).arg(year));
                e->setPlaceComponentsDictionary({{QStringLiteral("place"), QStringLiteral("Kirchspiel %1").arg(place % 97)}});
            };
            auto newPerson = [&](bool female, int born) {
                Platform::Ref<Person> p = Platform::ref_cast<Person>(making.insertNewObject(QStringLiteral("Person")));
                const int i = made++;
                p->setFirstName(StoreBench::firstNames().at(i % StoreBench::firstNames().size()));
                p->setLastName(StoreBench::lastName(i / 3));
                p->setIsFemale(female);
                event(p.get(), "_PersonEvent_Birth", born, i);
                event(p.get(), "_PersonEvent_Death", born + 40 + i % 45, i + 5);
                return p;
            };
            std::vector<Platform::Ref<Person>> generation{newPerson(false, 1500)};
            root_ = generation.front();
            for (int g = 1; g < RegisterGenerations; ++g) {
                std::vector<Platform::Ref<Person>> next;
                const int count = sizes[size_t(g)];
                const int parents = int(generation.size());
                for (int p = 0; p < parents; ++p) {
                    // The children of this generation spread evenly over its parents.
                    const int from = int(qint64(p) * count / parents);
                    const int to = int(qint64(p + 1) * count / parents);
                    if (from == to) continue;
                    Person* parent = generation[size_t(p)].get();
                    const int born = 1500 + 25 * g;
                    Platform::Ref<Person> partner = newPerson(!parent->isFemale(), born - 27);
                    Platform::Ref<Family> family = Platform::ref_cast<Family>(making.insertNewObject(QStringLiteral("Family")));
                    family->setMan(parent->isFemale() ? partner.get() : parent);
                    family->setWoman(parent->isFemale() ? parent : partner.get());
                    EventRef marriage = FamilyDates::createNewFamilyEvent(family.get());
                    marriage->setEventKey(QStringLiteral("_FamilyEvent_Marriage"));
                    marriage->setDate(QString::number(born - 2));
                    for (int c = from; c < to; ++c) {
                        Platform::Ref<Person> child = newPerson(c % 2, born + (c - from) * 2);
                        family->addChildToFamily(child.get());
                        next.push_back(child);
                    }
                }
                generation = std::move(next);
            }
            if (!making.save()) qFatal("cannot save the tree");
            rootID_ = root_->objectIDString();
            root_ = Platform::Ref<Person>();
        }
        Platform::RunLoop::main().flushEndOfPass();
        context_ = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        ModelBench::openSavedTree(*context_, path);
        root_ = Platform::ref_cast<Person>(context_->objectForID(rootID_));
        if (!root_) qFatal("the root of the descendants is gone");
    }

    static inline std::unique_ptr<DescendantTree> made_;
    QTemporaryDir folder_;
    std::unique_ptr<Platform::ManagedObjectContext> context_;
    Platform::Ref<Person> root_;
    QString rootID_;
};

Platform::Ref<NarrativeReportGenerator> registerGenerator(DescendantTree& tree)
{
    Platform::Ref<NarrativeReportGenerator> generator(new NarrativeReportGenerator(&tree.context()));
    generator->setPerson(tree.root());
    generator->setNumberingSystem(NarrativeReportGenerator::RegisterNumbering);
    generator->setNumberOfGenerations(RegisterGenerations);
    generator->setShouldReformatAllDatesToLocalized(true);
    return generator;
}

void registerReport()
{
    DescendantTree& tree = DescendantTree::shared();
    Platform::Ref<NarrativeReportGenerator> generator = registerGenerator(tree);
    const auto [milliseconds, pages] = timedReportOnA4(*generator);
    Bench::report(QStringLiteral("register-10000-ms"), milliseconds, 0);
    Bench::report(QStringLiteral("register-10000-pages"), pages, 0);
}

void registerReportPdf()
{
    DescendantTree& tree = DescendantTree::shared();
    const bool peakReset = resetPeakResidentSize();
    const double before = Bench::residentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    Platform::Ref<NarrativeReportGenerator> generator = registerGenerator(tree);
    Platform::Error error;
    const ReportElementList elements = generator->generateReportElementsWithError(&error);
    if (!error.isNull()) qFatal("the narrative report failed: %s", qPrintable(error.description()));
    ReportController controller;
    controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
    controller.setReportElements(elements);
    ReportPDFContainer container;
    container.controller = &controller;
    container.outlineTitle = QStringLiteral("Descendants");
    ReportPDFWriter writer({container}, ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr));
    const QByteArray pdf = writer.generatePDFData();
    const double milliseconds = Bench::millisecondsSince(start);
    if (pdf.isEmpty()) qFatal("the PDF was not written: %s", qPrintable(writer.errorString()));
    Bench::report(QStringLiteral("register-10000-pdf-ms"), milliseconds, 0);
    const double after = peakReset ? Bench::peakRssMegabytes() : Bench::residentMegabytes();
    Bench::report(QStringLiteral("register-rss-growth-mb"), after - before, 0);
}

// ---------------------------------------------------------------- the map report

void mapReport()
{
    QTemporaryDir folder;
    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(folder.filePath(QStringLiteral("Tree.sqlite")), Platform::ManagedObjectContext::OpenMode::CreateIfMissing))
        qFatal("cannot create the store");
    // A life of moves: 60 residences in 30 towns spread over Europe, each
    // town twice.
    QByteArray gedcom = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Wander /Weit/\n1 SEX M\n";
    for (int i = 0; i < 60; ++i) {
        const int town = i % 30;
        gedcom += "1 RESI\n2 DATE " + QByteArray::number(1800 + i) + "\n2 PLAC Town " + QByteArray::number(town) + "\n3 MAP\n4 LATI N"
                  + QByteArray::number(40 + (town * 7) % 20 + 0.5 * (town % 3), 'f', 4) + "\n4 LONG E"
                  + QByteArray::number(-5 + (town * 11) % 30, 'f', 4) + "\n";
    }
    gedcom += "0 TRLR\n";
    GedcomImporter importer(context);
    importer.setSaveWhileImporting(false);
    importer.setShouldImportMedia(false);
    if (const Platform::Error error = importer.importData(gedcom, folder.path()); !error.isNull())
        qFatal("the traveller did not import: %s", qPrintable(error.localizedDescription()));
    const QList<Platform::ManagedObjectRef> persons = context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    if (persons.isEmpty()) qFatal("no person to map");
    const QList<ReportPageFormat> a4 = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    std::vector<double> times;
    for (int run = 0; run < 50; ++run) {
        const auto start = std::chrono::steady_clock::now();
        Platform::Ref<MapReportGenerator> generator(new MapReportGenerator(&context));
        generator->setMapTileTimeout(0);
        generator->setBaseObjects({Platform::ObjectRef(persons.first().get())});
        Platform::Error error;
        const ReportElementList elements = generator->generateReportElementsWithError(&error);
        if (elements.isEmpty()) qFatal("the map report is empty: %s", qPrintable(error.localizedDescription()));
        ReportController controller;
        controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
        controller.setReportElements(elements);
        QList<ReportPageFormat> formats = a4;
        controller.layoutWithPageFormats(formats);
        times.push_back(Bench::millisecondsSince(start));
    }
    Bench::report(QStringLiteral("map-report-ms"), Bench::median(times));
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
    {"person-report-ms", personReports},
    {"family-group-ms", familyGroupSheets},
    {"ahnentafel-ms", ahnentafelReports},
    {"descendancy-founder-ms", descendancyOfAFounder},
    {"kinship-ms", kinshipReports},
    {"places-report-ms", placesReport},
    {"events-report-ms", eventsReport},
    {"plausibility-100k-ms", plausibilityReport},
    {"person-list-100k-ms", personList},
    {"person-analysis-100k-ms", personAnalysis},
    {"anniversary-ms", anniversaryReport},
    {"report-first-draw-ms", reportFirstDraw},
    {"scroll-frame-ms", scrollFrame},
    {"watermark-decode-ms", watermarkDecode},
    {"register-10000-pdf-ms", registerReportPdf},
    {"register-10000-ms", registerReport},
    {"map-report-ms", mapReport},
};

} // namespace BenchReport

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    QApplication app(argc, argv);
    ModelBench::prepareRun(dir.path());
    Platform::RunLoop::main().setVirtualClock(false);
    registerOrvantaCoreClasses();
    registerPlatformUIClasses();
    registerOrvantaCoreReportsClasses();
    const QStringList wanted = QCoreApplication::arguments().mid(1);
    for (const BenchReport::Figure& figure : BenchReport::Figures)
        if (wanted.isEmpty() || wanted.contains(QLatin1String(figure.name))) figure.run();
    BenchReport::LargeTree::release();
    BenchReport::DescendantTree::release();
    return 0;
}
