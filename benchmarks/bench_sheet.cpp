// bench-sheet: an edit sheet shown in an offscreen window over a 100,000-person
// tree, with twelve titled sections of text fields and labels bound to the
// person's names and dates: rebuilding it for one person after another (from
// the request to a laid-out, drawn page), laying it out again at another
// window width, and whether the resident memory stays put over the rebuilds
// (a page or section that outlives its person shows there).

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/PlatformUIRegistration.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include <unistd.h>

using namespace Platform;

namespace BenchSheet {

using Bench::median;
using Bench::millisecondsSince;
using Bench::residentMegabytes;

constexpr int Persons = 100000;
constexpr int Rebuilds = 1000;
constexpr int WarmRebuilds = 10;   // the resident memory is measured from here
constexpr int Relayouts = 100;
constexpr int NarrowWidth = 700;
constexpr int WideWidth = 900;
constexpr int WindowHeight = 700;
constexpr double WaitLimitSeconds = 10;   // a page that never comes stops the run

// What a section shows: the names in fields, the dates in labels, or a
// wrapped note about the person.
enum class Kind { Names, Dates, Note };

struct SectionSpec {
    const char* className;
    const char* title;
    Kind kind;
    float fraction;
};

// Rows of 1.0, 0.5 + 0.5, 0.6 + 0.4, ...
constexpr std::array<SectionSpec, 12> sectionSpecs = {{
    {"BenchSheetNamesSection", "Name", Kind::Names, 1.0f},
    {"BenchSheetBirthSection", "Birth", Kind::Dates, 0.5f},
    {"BenchSheetDeathSection", "Death", Kind::Dates, 0.5f},
    {"BenchSheetStorySection", "Story", Kind::Note, 0.6f},
    {"BenchSheetTitlesSection", "Titles", Kind::Names, 0.4f},
    {"BenchSheetNotesSection", "Notes", Kind::Note, 1.0f},
    {"BenchSheetPlacesSection", "Places", Kind::Dates, 0.6f},
    {"BenchSheetAgesSection", "Ages", Kind::Dates, 0.4f},
    {"BenchSheetParentsSection", "Parents", Kind::Names, 0.5f},
    {"BenchSheetPartnersSection", "Partners", Kind::Note, 0.5f},
    {"BenchSheetSourcesSection", "Sources", Kind::Note, 1.0f},
    {"BenchSheetMediaSection", "Media", Kind::Names, 0.5f},
}};

const SectionSpec& specNamed(const QString& className)
{
    for (const SectionSpec& spec : sectionSpecs)
        if (className == QLatin1String(spec.className)) return spec;
    qFatal("no bench section named %s", qPrintable(className));
}

constexpr int RowHeight = 22;
constexpr int RowGap = 6;
constexpr int CaptionWidth = 90;
constexpr int TwoColumnWidth = 420;   // narrower content stacks the rows

// A titled section of a few controls bound to the page's person. Rows are
// caption + control; wide enough, they stand in two columns.
class Section : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    const SectionSpec& spec() const { return specNamed(className()); }
    QString title() const override { return QString::fromLatin1(spec().title); }
    float percentageOfContentViewWidth(qint64) const override { return spec().fraction; }
    QString countDisplayString() const override
    {
        return spec().kind == Kind::Dates && person_ ? PersonDates::displayPersonAge(person_.get()) : QString();
    }

    void buildContentViews() override
    {
        for (int i = 0; i < 2; ++i) {
            captions_[i] = new QLabel(this);
            captions_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        switch (spec().kind) {
        case Kind::Names:
            captions_[0]->setText(QStringLiteral("First name"));
            captions_[1]->setText(QStringLiteral("Last name"));
            for (auto& field : fields_) field = new TextField(this);
            summary_ = new QLabel(this);
            break;
        case Kind::Dates:
            captions_[0]->setText(QStringLiteral("Born"));
            captions_[1]->setText(QStringLiteral("Died"));
            for (auto& label : values_) label = new QLabel(this);
            summary_ = new QLabel(this);
            break;
        case Kind::Note:
            captions_[0]->setText(QStringLiteral("Married name"));
            captions_[1]->setText(QStringLiteral("Prefix"));
            for (auto& field : fields_) field = new TextField(this);
            summary_ = new QLabel(this);
            summary_->setWordWrap(true);
            break;
        }
    }

    void bindContentViews() override
    {
        const EditSheetViewContentView* page = editSheetViewContentView();
        person_ = Ref<Person>(page ? objectFromVariant<Person>(page->rootObject()) : nullptr);
        if (!person_) return;
        const QVariant person = toVariant(person_);
        switch (spec().kind) {
        case Kind::Names:
            bind(fields_[0].data(), ValueBinding, person, QStringLiteral("firstName"));
            bind(fields_[1].data(), ValueBinding, person, QStringLiteral("lastName"));
            summary_->setText(person_->fullName());
            break;
        case Kind::Dates:
            bind(values_[0].data(), ValueBinding, person, QStringLiteral("cached_birthDate"));
            bind(values_[1].data(), ValueBinding, person, QStringLiteral("cached_deathDate"));
            summary_->setText(PersonDates::isLiving(person_.get()) ? QStringLiteral("Living")
                                                                   : PersonDates::displayPersonAge(person_.get()));
            break;
        case Kind::Note:
            bind(fields_[0].data(), ValueBinding, person, QStringLiteral("marriedName"));
            bind(fields_[1].data(), ValueBinding, person, QStringLiteral("namePrefix"));
            summary_->setText(noteText());
            break;
        }
    }

    void unbindContentViews() override
    {
        for (auto& field : fields_)
            if (field) unbind(field.data(), ValueBinding);
        for (auto& label : values_)
            if (label) unbind(label.data(), ValueBinding);
        person_ = Ref<Person>();
    }

    // Title strip, the rows, and the wrapped note (as tall as its text at
    // this width).
    qint64 requiredHeightForWidth(qint64 width) const override
    {
        const int contentWidth = int(widthForBoundsWidth(width));
        const int rows = rowCount(contentWidth);
        qint64 height = BaseEditSheetTitledContentSubView::requiredHeightForWidth(width) + rows * (RowHeight + RowGap) + RowGap;
        if (spec().kind == Kind::Note) height += summary_->heightForWidth(std::max(1, contentWidth)) + RowGap;
        return height;
    }

    void layoutContentViews() override
    {
        const QRectF content = rectForContent();
        const int contentWidth = int(content.width());
        const bool twoColumns = contentWidth >= TwoColumnWidth;
        const int columnWidth = twoColumns ? (contentWidth - RowGap) / 2 : contentWidth;
        int y = int(content.y()) + RowGap;
        for (int i = 0; i < 2; ++i) {
            const int x = int(content.x()) + (twoColumns ? i * (columnWidth + RowGap) : 0);
            if (i == 1 && !twoColumns) y += RowHeight + RowGap;
            captions_[i]->setGeometry(x, y, CaptionWidth, RowHeight);
            QWidget* control = fields_[i] ? static_cast<QWidget*>(fields_[i].data()) : values_[i].data();
            control->setGeometry(x + CaptionWidth + RowGap, y, std::max(10, columnWidth - CaptionWidth - RowGap), RowHeight);
        }
        y += RowHeight + RowGap;
        const int summaryHeight = spec().kind == Kind::Note ? summary_->heightForWidth(std::max(1, contentWidth)) : RowHeight;
        summary_->setGeometry(int(content.x()), y, contentWidth, summaryHeight);
        BaseEditSheetTitledContentSubView::layoutContentViews();
    }

    QWidget* firstRespondsView() const override { return fields_[0].data(); }

    TextField* field(int index) const { return fields_[index].data(); }

private:
    int rowCount(int contentWidth) const
    {
        // The caption and control rows, then the summary row (the note's
        // height is added by the caller).
        const int controlRows = contentWidth >= TwoColumnWidth ? 1 : 2;
        return spec().kind == Kind::Note ? controlRows : controlRows + 1;
    }

    QString noteText() const
    {
        const QString name = person_->fullName();
        const QString born = PersonDates::birthDate(person_.get());
        const QString died = PersonDates::deathDate(person_.get());
        QString text = QStringLiteral("%1 was born %2").arg(name, born.isEmpty() ? QStringLiteral("on an unknown date") : born);
        text += died.isEmpty() ? QStringLiteral(" and has no recorded death.") : QStringLiteral(" and died %1.").arg(died);
        text += QStringLiteral(" The parish books name %1 among the households of the village, with the farm, the"
                               " children baptised there and the witnesses at each baptism.")
                    .arg(person_->firstName());
        return text;
    }

    Ref<Person> person_;
    std::array<QPointer<QLabel>, 2> captions_;
    std::array<QPointer<TextField>, 2> fields_;
    std::array<QPointer<QLabel>, 2> values_;
    QPointer<QLabel> summary_;
};

// The pane: every page has the twelve sections and no bars.
class SheetDelegate : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override
    {
        QStringList names;
        for (const SectionSpec& spec : sectionSpecs) names << QString::fromLatin1(spec.className);
        return names;
    }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
};

void registerSections()
{
    for (const SectionSpec& spec : sectionSpecs)
        ClassRegistry::shared().registerClass<BaseEditSheetContentSubViewClassOf<Section>>(
            QString::fromLatin1(spec.className), QStringLiteral("BaseEditSheetTitledContentSubView"));
}

void addEvent(BaseObject* person, const char* key, const QString& date)
{
    EventRef event = PersonDates::createNewPersonEvent(person);
    event->setEventKey(QString::fromLatin1(key));
    event->setDate(date);
}

// Persons with names, a birth for most and a death for the older ones.
void makeTree(const QString& path)
{
    ModelBench::makePersonTree(path, Persons, [](Person* p, int i, const StoreBench::Row& r) {
        if (!r.prefix.isEmpty()) p->setNamePrefix(r.prefix);
        p->setIsFemale(r.gender == 1);
        static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        const int born = 1720 + i % 300;
        if (i % 20 != 7)
            addEvent(p, "_PersonEvent_Birth",
                     QStringLiteral("%1 %2 %3").arg(1 + i % 28).arg(QLatin1String(months[i % 12])).arg(born));
        if (born < 1930) addEvent(p, "_PersonEvent_Death", QStringLiteral("ABT %1").arg(born + 20 + i % 70));
    });
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Runs the event loop as the application would, sleeping until events come,
// until done answers true. A timer wakes the loop now and then so that a
// page that never comes stops the run instead of hanging it.
template <class Done>
void runUntil(Done done, const char* what)
{
    static QTimer* wakeUp = nullptr;
    if (!wakeUp) {
        wakeUp = new QTimer(QCoreApplication::instance());
        wakeUp->start(100);
    }
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (Bench::secondsSince(start) > WaitLimitSeconds) qFatal("%s did not happen within %g s", what, WaitLimitSeconds);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The whole window painted into its backing store and flushed, as the event
// loop would paint it next. The updates Qt queued for the newly shown
// widgets are delivered first, so that nothing is left to paint afterwards
// (without them each page would be painted twice).
void drawWindow(Window& window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    window.repaint();
}

Person* shownPerson(const EditSheetView* sheet)
{
    const EditSheetViewContentView* page = sheet->currentContentView();
    return page ? objectFromVariant<Person>(page->rootObject()) : nullptr;
}

struct RebuildTime {
    double total = 0;   // from the request to the drawn page
    double draw = 0;    // the drawing alone
};

// Rebuilds for person and waits for the new page.
RebuildTime rebuild(EditSheetView* sheet, Window& window, const ManagedObjectRef& person)
{
    const QVariant root = toVariant(person);
    const auto start = std::chrono::steady_clock::now();
    sheet->rebuildWithRootObject(root);
    runUntil([&] { return shownPerson(sheet) == person.get(); }, "the page exchange");
    const auto drawStart = std::chrono::steady_clock::now();
    drawWindow(window);
    const RebuildTime time{millisecondsSince(start), millisecondsSince(drawStart)};
    // What the event loop deletes once control is back with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return time;
}

// The page shows the person it was made for: the sections are there, the
// first-name field holds the name, and the page is drawn white.
void checkPage(const EditSheetView* sheet, const Person* person)
{
    const EditSheetViewContentView* page = sheet->currentContentView();
    if (!page || page->contentSubViews().size() != int(sectionSpecs.size())) qFatal("the page lacks its sections");
    const auto* names = dynamic_cast<const Section*>(page->contentSubViews().first());
    if (!names || !names->field(0) || names->field(0)->text() != person->firstName())
        qFatal("the name field does not show the person");
    const QRectF frame = names->frame();
    const QPoint inside = names->mapTo(sheet->window(), QPoint(int(frame.width()) - 4, int(frame.height()) - 3));
    const QImage picture = sheet->window()->grab().toImage();
    if (qGray(picture.pixel(inside)) < 240) qFatal("the page was not drawn");
}

} // namespace BenchSheet

int main(int argc, char** argv)
{
    using namespace BenchSheet;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    const QString path = ModelBench::prepareRun(dir.path());
    auto start = std::chrono::steady_clock::now();
    makeTree(path);
    if (verbose) Bench::report(QStringLiteral("make-tree-seconds"), Bench::secondsSince(start));
    // The sheet's delays and timers run on the real clock, as in the application.
    RunLoop::main().setVirtualClock(false);

    registerPlatformUIClasses();
    registerClassesFoundationClasses();
    registerClassesEditSheetClasses();
    registerSections();
    StandardUserDefaults::setStandardUserDefaults();
    UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));

    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);
    const QList<ManagedObjectRef> persons = context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (persons.size() != Persons) qFatal("fetched %lld persons", qint64(persons.size()));

    Window window(QSizeF(WideWidth, WindowHeight));
    auto* sheet = new EditSheetView(QRectF(0, 0, WideWidth, WindowHeight));
    window.setContentView(sheet);
    SheetDelegate delegate;
    sheet->setEditSheetViewDelegate(&delegate);
    window.makeKeyAndOrderFront();

    // The first page (it fades in) is not counted.
    rebuild(sheet, window, persons[Persons / 2]);

    // 1,000 different persons spread over the tree.
    std::vector<double> rebuildTimes, drawTimes;
    rebuildTimes.reserve(Rebuilds);
    drawTimes.reserve(Rebuilds);
    double residentAfterWarmUp = 0;
    for (int i = 0; i < Rebuilds; ++i) {
        const ManagedObjectRef& person = persons[int((qint64(i) * 7919 + 13) % Persons)];
        const RebuildTime time = rebuild(sheet, window, person);
        rebuildTimes.push_back(time.total);
        drawTimes.push_back(time.draw);
        if (i % 97 == 0) checkPage(sheet, static_cast<const Person*>(person.get()));
        if (i + 1 == WarmRebuilds) residentAfterWarmUp = residentMegabytes();
    }
    const double residentAfterRebuilds = residentMegabytes();
    Bench::report(QStringLiteral("rebuild-ms"), median(rebuildTimes));
    if (verbose) {
        Bench::report(QStringLiteral("rebuild-p90-ms"), percentile(rebuildTimes, 0.9));
        Bench::report(QStringLiteral("rebuild-delay-ms"), EditSheetView::rebuildDelay * 1000);
        Bench::report(QStringLiteral("rebuild-draw-ms"), median(drawTimes));
    }

    // Let the exchange timer of the last rebuild run out before the widths change.
    const auto settle = std::chrono::steady_clock::now();
    runUntil([&] { return !sheet->isAnimating() && Bench::secondsSince(settle) > 0.5; }, "the end of the exchange");

    std::vector<double> relayoutTimes;
    relayoutTimes.reserve(Relayouts);
    for (int i = 0; i < Relayouts; ++i) {
        const int width = i % 2 ? WideWidth : NarrowWidth;
        const auto relayoutStart = std::chrono::steady_clock::now();
        window.resize(width, WindowHeight);
        runUntil(
            [&] {
                const EditSheetViewContentView* page = sheet->currentContentView();
                return page && int(page->frame().width()) == width;
            },
            "the new width");
        drawWindow(window);
        relayoutTimes.push_back(millisecondsSince(relayoutStart));
    }
    checkPage(sheet, shownPerson(sheet));
    Bench::report(QStringLiteral("relayout-ms"), median(relayoutTimes));
    if (verbose) Bench::report(QStringLiteral("relayout-p90-ms"), percentile(relayoutTimes, 0.9));

    Bench::report(QStringLiteral("rss-growth-mb"), residentAfterRebuilds - residentAfterWarmUp);
    if (verbose) {
        Bench::report(QStringLiteral("rss-after-warm-up-mb"), residentAfterWarmUp);
        Bench::report(QStringLiteral("rss-after-rebuilds-mb"), residentAfterRebuilds);
        Bench::report(QStringLiteral("pages-alive"), double(sheet->findChildren<EditSheetViewContentView*>().size()), 0);
        Bench::report(QStringLiteral("sections-alive"), double(window.findChildren<Section*>().size()), 0);
    }
    return 0;
}

#include "bench_sheet.moc"
