// bench-sheet: an edit sheet shown in an offscreen window over a 100,000-person
// tree, with twelve titled sections of text fields and labels bound to the
// person's names and dates: rebuilding it for one person after another (from
// the request to a laid-out, drawn page), laying it out again at another
// window width, and whether the resident memory stays put over the rebuilds
// (a page or section that outlives its person shows there).
//
// Then the person edit pane as the user meets it: a generated tree of 100,000
// related persons with ten dated and placed events each, opened in its tree
// window, and 1,000 persons picked in turn in the pane's person list, each
// until its sheet is rebuilt, laid out and drawn; and the resident memory
// over these switches.
//
// Last busy persons in the 100,000-person tree (300 events, 100 facts, 20
// additional names, three families of 30 events each) shown in a sheet with
// the person pane's sections, as many of them as are registered: from the
// request to the laid-out, drawn page, each display after another person's
// and each of another busy person (texts of its own).
// BENCH_SHEET_ONLY=busy-person skips the other measurements.

#include "BenchSupport.h"
#include "ModelBenchData.h"
#include "TreeBenchData.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ResponderChain.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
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
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/prctl.h>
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

using Bench::runUntil;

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

// ---------------------------------------------------------------- the person pane

constexpr int EventsPerPerson = 10;
constexpr int PlacesPerVillage = 40;
constexpr int Switches = 1000;
constexpr int WarmSwitches = 10;   // the resident memory is measured from here

// The places of the generated tree: each village has its church, farms and
// hamlets, made when an event first needs them.
class PlaceBook {
public:
    explicit PlaceBook(ManagedObjectContext& context) : context_(context), places_(TreeBench::Villages * PlacesPerVillage) {}

    Place* place(int village, int number)
    {
        Ref<Place>& made = places_[size_t(village * PlacesPerVillage + number)];
        if (!made) {
            made = ref_cast<Place>(context_.insertNewObject(QStringLiteral("Place")));
            const QString parish = QStringLiteral("%1 socken").arg(StoreBench::lastName(village * 37).left(6));
            made->setPlace(number == 0 ? parish + QStringLiteral(" kyrka") : QStringLiteral("%1 gård %2").arg(parish).arg(number));
            made->setCounty(QStringLiteral("Härad %1").arg(village / 4 + 1));
            made->setState(QStringLiteral("Län %1").arg(village / 16 + 1));
            made->setCountry(QStringLiteral("Sverige"));
        }
        return made.get();
    }

private:
    ManagedObjectContext& context_;
    std::vector<Ref<Place>> places_;
};

QString eventDate(int year, int seed)
{
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (seed % 7 == 3) return QStringLiteral("ABT %1").arg(year);
    if (seed % 11 == 5) return QString::number(year);
    return QStringLiteral("%1 %2 %3").arg(1 + seed % 28).arg(QLatin1String(months[(seed / 3) % 12])).arg(year);
}

// Tops the person's birth and death up to ten events, in the order of a
// life, none after the death or the present; every event gets a place of the
// village.
void addPersonEvents(const TreeBench::NewPerson& made, PlaceBook& places)
{
    struct Later {
        const char* key;
        int age;
    };
    static const Later later[] = {
        {"_PersonEvent_Burial", -1},   // at the death; only for the dead
        {"_PersonEvent_Christening", 0}, {"_PersonEvent_Confirmation", 15}, {"_PersonEvent_Residence", 21},
        {"_PersonEvent_Occupation", 24}, {"_PersonEvent_Census", 30},       {"_PersonEvent_Residence", 38},
        {"_PersonEvent_Census", 45},     {"_PersonEvent_Residence", 55},    {"_PersonEvent_Will", 60},
    };
    const int lastYear = made.deathYear ? made.deathYear : 2020;
    int seed = made.index * 13;
    for (const EventRef& event : PersonDates::events(made.person))
        event->setAssignedPlace(places.place(made.village, ++seed % PlacesPerVillage));
    int missing = EventsPerPerson - int(made.hasBirth) - int(made.deathYear != 0);
    for (const Later& next : later) {
        if (missing == 0) break;
        if (next.age < 0 && !made.deathYear) continue;
        EventRef event = PersonDates::createNewPersonEvent(made.person);
        event->setEventKey(QString::fromLatin1(next.key));
        event->setDate(eventDate(next.age < 0 ? made.deathYear : std::min(made.birthYear + next.age, lastYear), ++seed));
        event->setAssignedPlace(places.place(made.village, seed % PlacesPerVillage));
        --missing;
    }
}

// A tree package with the generated tree, saved once from one context.
void makeEventTree(const QString& path)
{
    CoreDataPackageController package(path);
    if (!package.open().isNull()) qFatal("cannot create the tree package");
    ManagedObjectContext& context = *package.managedObjectContext();
    PlaceBook places(context);
    TreeBench::TreeHooks hooks;
    hooks.person = [&](const TreeBench::NewPerson& made) { addPersonEvents(made, places); };
    hooks.family = [&](const TreeBench::NewFamily& made) {
        // The wedding in the church of the man's village.
        for (const EventRef& event : FamilyDates::events(made.family)) event->setAssignedPlace(places.place(made.village, 0));
    };
    TreeBench::TreeMaker(context, hooks).make();
    if (!package.save().isNull()) qFatal("cannot save the tree package");
    package.close();
    RunLoop::main().flushEndOfPass();
}

// The resident memory once the allocator has handed back what was freed, so
// that two readings differ by what stayed alive.
double liveResidentMegabytes()
{
    Platform::releaseFreeMemoryToSystem();
    return residentMegabytes();
}

// The whole window painted now, as the event loop would paint it next.
void drawWidgetWindow(QWidget* window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    window->repaint();
}

struct PaneFigures {
    double switchMedian = 0;
    double drawMedian = 0;
    double switchP90 = 0;
    double switchMax = 0;
    double residentGrowth = 0;
    double residentAfterWarmUp = 0;
    double openSeconds = 0;
};

// Opens the tree in its window as the application does, shows the person
// edit pane and picks persons in its list.
PaneFigures runPersonPane(const QString& path)
{
    registerAllClasses();
    registerClassesToolsClasses();
    registerClassesEditClasses();
    DatabasesManager::sharedDatabasesManager()->setMovesDeletedDatabasesToTrash(false);
    // A line the sheet logs at every rebuild (a section class not there yet,
    // say) is written once, not a thousand times.
    QSet<QString> logged;
    const LogHandler previousLog = setLogHandler([&logged](const QString& line) {
        if (logged.contains(line)) return;
        logged.insert(line);
        std::fprintf(stderr, "%s\n", qPrintable(defaultLogLine(line)));
    });
    PaneFigures figures;
    {
        MyDocumentController controller;
        DocumentController::setSharedDocumentController(&controller);
        ResponderChain::install();
        ResponderChain::setApplicationDelegate(&controller);

        const auto openStart = std::chrono::steady_clock::now();
        QPointer<MyDocument> document;
        bool answered = false;
        controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true, [&](Document* opened, bool, const Error* error) {
            if (error && !error->isNull()) qFatal("the tree did not open: %s", qPrintable(error->localizedDescription()));
            document = qobject_cast<MyDocument*>(opened);
            answered = true;
        });
        runUntil([&] { return answered; }, "the opening of the tree");
        if (!document || !document->mainWindowFunctionsList() || !document->pathPaneContainerController())
            qFatal("the tree has no window");
        // After the stored choice of function would have been restored, as
        // the application shows a tree's persons.
        const auto opened = std::chrono::steady_clock::now();
        runUntil([&] { return Bench::secondsSince(opened) > MyDocument::RestoreFunctionPaneSelectionDelay + 0.05; },
                 "the restored function");
        MainWindowFunctionsList* functions = document->mainWindowFunctionsList();
        MainWindowFunctionsListCategory* category = functions->categoryForIdentifier(QStringLiteral("editCategory"));
        MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet")) : nullptr;
        if (!item) qFatal("the tree window offers no person edit pane");
        functions->setSelectedItem(item, category);
        EditPersonSheetPane* pane = nullptr;
        runUntil(
            [&] {
                pane = qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
                return pane && pane->editSheetView() && pane->sectionedPersonList() && shownPerson(pane->editSheetView());
            },
            "the person edit pane");
        figures.openSeconds = Bench::secondsSince(openStart);
        EditSheetView* sheet = pane->editSheetView();
        SharedSubView_SectionedPersonList* list = pane->sectionedPersonList();
        QWidget* window = sheet->window();
        if (!window || !window->isVisible()) qFatal("the pane's window is not shown");

        const QList<ManagedObjectRef> persons =
            document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        if (persons.size() != TreeBench::Persons) qFatal("the tree has %lld persons", qint64(persons.size()));

        std::vector<double> times, drawTimes;
        times.reserve(Switches);
        drawTimes.reserve(Switches);
        double residentAfterWarmUp = 0;
        // See bench-tree: without huge pages the growth is what stayed alive,
        // not what the kernel merged.
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        for (int i = 0; i < Switches; ++i) {
            auto* person = static_cast<Person*>(persons[int((qint64(i) * 7919 + 4999) % persons.size())].get());
            if (person == pane->selectedPerson()) person = static_cast<Person*>(persons[(i + 1) % persons.size()].get());
            const auto start = std::chrono::steady_clock::now();
            list->setSelectedPerson(person);
            runUntil([&] { return shownPerson(sheet) == person; }, "the person's sheet");
            const auto drawStart = std::chrono::steady_clock::now();
            drawWidgetWindow(window);
            times.push_back(millisecondsSince(start));
            drawTimes.push_back(millisecondsSince(drawStart));
            if (pane->selectedPerson() != person) qFatal("the list does not select the person");
            const EditSheetViewContentView* page = sheet->currentContentView();
            if (!page || page->contentSubViews().isEmpty() || !page->isVisible() || page->frame().height() <= 0)
                qFatal("the person's sheet is not laid out");
            if (i % 97 == 0) {
                const QList<EventRef> events = PersonDates::events(person);
                if (events.size() != EventsPerPerson || std::any_of(events.begin(), events.end(), [](const EventRef& event) {
                        return !event->assignedPlace() || event->date().isEmpty();
                    }))
                    qFatal("the person lacks dated and placed events");
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (i + 1 == WarmSwitches) residentAfterWarmUp = liveResidentMegabytes();
        }
        const double residentAfterSwitches = liveResidentMegabytes();
        prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
        figures.switchMedian = median(times);
        figures.drawMedian = median(drawTimes);
        figures.switchP90 = percentile(times, 0.9);
        figures.switchMax = *std::max_element(times.begin(), times.end());
        figures.residentGrowth = residentAfterSwitches - residentAfterWarmUp;
        figures.residentAfterWarmUp = residentAfterWarmUp;

        for (Document* open : controller.documents())
            if (open) open->close();
        RunLoop::main().flushEndOfPass();
        DocumentController::setSharedDocumentController(nullptr);
    }
    RunLoop::main().cancelAll();
    setLogHandler(previousLog);
    return figures;
}


// --- a list section of 200 rows: reloading after one change, re-sorting

constexpr int ListRows = 200;
constexpr int ListReloads = 200;
constexpr int ListSorts = 60;

// One row's object: a name, a date text and a rank.
class ListItem : public Object {
public:
    ListItem(QString name, QString date, int rank) : name(std::move(name)), date(std::move(date)), rank(rank) {}
    QString name, date;
    int rank;
};

QList<Ref<ListItem>>& listItems()
{
    static QList<Ref<ListItem>> items;
    return items;
}

ListItem* itemOf(const QVariant& object) { return objectFromVariant<ListItem>(object); }

// Name, date and rank cells (a text field, a date field and a label) over
// the items, sortable by every column.
class BenchList : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    QString title() const override { return QStringLiteral("Entries"); }
    void buildContentViews() override
    {
        BaseEditSheetListContentSubView::buildContentViews();
        reloadData();
    }
    qint64 numberOfRows() const override { return listItems().size(); }
    qint64 numberOfColumns() const override { return 3; }
    QString headerTitleForColumn(qint64 column) const override
    {
        static const QStringList titles = {QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Rank")};
        return titles.value(int(column));
    }
    QVariant representedObjectForRow(qint64 row) const override { return toVariant(listItems().value(int(row))); }
    QString controlClassForRowWithRepresentedObject(const QVariant&, qint64 column) const override
    {
        static const QStringList classes = {QStringLiteral("EditSheetListTextFieldControl"),
                                            QStringLiteral("EditSheetListDateControl"),
                                            QStringLiteral("EditSheetListLabelControl")};
        return classes.value(int(column));
    }
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override
    {
        const ListItem* item = itemOf(object);
        if (!item) return {};
        switch (column) {
        case 0: return item->name;
        case 1: return item->date;
        default: return QString::number(item->rank);
        }
    }
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override
    {
        const ListItem* item = itemOf(object);
        if (!item) return {};
        return column == 2 ? QVariant(item->rank) : valueForRowWithRepresentedObject(object, column);
    }
    bool sortingEnabledForColumn(qint64) const override { return true; }
};

class ListDelegate : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {QStringLiteral("BenchListSection")}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
};

struct ListFigures {
    double reloadMedian = 0;
    double reloadDrawMedian = 0;  // the drawing alone
    double sortMedian = 0;
};

// A sheet showing the list in a window of its own; one row's name changes
// and the list reloads and is drawn, ListReloads times; then header clicks
// re-sort the rows (the click, the new layout and the first drawing of the
// gliding rows), ListSorts times.
ListFigures runListSection()
{
    ClassRegistry::shared().registerClass<BaseEditSheetContentSubViewClassOf<BenchList>>(
        QStringLiteral("BenchListSection"), QStringLiteral("BaseEditSheetListContentSubView"));
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < ListRows; ++i)
        listItems().append(make<ListItem>(QStringLiteral("Entry %1").arg((i * 7919) % 1000, 3, 10, QLatin1Char('0')),
                                          QStringLiteral("%1 %2 %3").arg(1 + i % 28).arg(QLatin1String(months[i % 12])).arg(1700 + i),
                                          (i * 31) % ListRows));

    Window window(QSizeF(WideWidth, WindowHeight));
    auto* sheet = new EditSheetView(QRectF(0, 0, WideWidth, WindowHeight));
    window.setContentView(sheet);
    ListDelegate delegate;
    sheet->setEditSheetViewDelegate(&delegate);
    window.makeKeyAndOrderFront();
    sheet->rebuildWithRootObject(toVariant(listItems().first()));
    BenchList* list = nullptr;
    runUntil(
        [&] {
            const EditSheetViewContentView* page = sheet->currentContentView();
            list = page ? page->findChild<BenchList*>() : nullptr;
            return list && list->rowViews().size() == ListRows;
        },
        "the list section");
    drawWindow(window);

    ListFigures figures;
    std::vector<double> reloads, draws;
    for (int i = 0; i < ListReloads; ++i) {
        ListItem* item = listItems()[(i * 37) % ListRows].get();
        item->name = QStringLiteral("Changed %1").arg(i);
        const auto start = std::chrono::steady_clock::now();
        list->reloadData();
        const auto drawStart = std::chrono::steady_clock::now();
        drawWindow(window);
        reloads.push_back(millisecondsSince(start));
        draws.push_back(millisecondsSince(drawStart));
    }
    figures.reloadMedian = median(reloads);
    figures.reloadDrawMedian = median(draws);

    std::vector<double> sorts;
    for (int i = 0; i < ListSorts; ++i) {
        BaseEditSheetListHeaderView* header = list->headerViews().value(i % 3);
        if (!header) qFatal("the list has no header for column %d", i % 3);
        const auto start = std::chrono::steady_clock::now();
        list->headerViewHasBeenClicked(header);
        drawWindow(window);
        sorts.push_back(millisecondsSince(start));
        // The glide is not timed: the next click starts from settled rows.
        list->assignAllRowFramesToTargetFrames();
    }
    figures.sortMedian = median(sorts);
    // The rows as sorted last: ascending or descending by that column, every row kept.
    if (list->sortedRowViews().size() != ListRows) qFatal("the sort lost rows");
    return figures;
}

// --- a busy person's page

constexpr int BusyEvents = 300;
constexpr int BusyFacts = 100;
constexpr int BusyNames = 20;
constexpr int BusyFamilies = 3;
constexpr int BusyFamilyEvents = 30;
constexpr int BusyDisplays = 21;

// The person pane's sections and no bars: the pane itself names them.
// BENCH_SHEET_BUSY_SECTIONS (class names, comma-separated) keeps only those,
// to see what one section costs.
class PersonSectionsDelegate : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override
    {
        QStringList names = pane_.contentSubViewClassNamesForEditSheetView(sheet);
        const QString only = qEnvironmentVariable("BENCH_SHEET_BUSY_SECTIONS");
        if (!only.isEmpty()) {
            const QStringList kept = only.split(QLatin1Char(','), Qt::SkipEmptyParts);
            names.removeIf([&kept](const QString& name) { return !kept.contains(name); });
        }
        return names;
    }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }

private:
    EditPersonSheetPane pane_{nullptr};
};

// A person of the tree with a long life on record; each variant has texts
// of its own, so no display finds another's texts already measured.
Ref<Person> makeBusyPerson(ManagedObjectContext& context, const QList<ManagedObjectRef>& persons, int variant)
{
    static const char* const eventKeys[] = {"_PersonEvent_Residence", "_PersonEvent_Census", "_PersonEvent_Occupation",
                                            "_PersonEvent_Christening", "_PersonEvent_Confirmation", "_PersonEvent_Will"};
    static const char* const factKeys[] = {"_PersonFact_EyeColor", "_PersonFact_HairColor", "_PersonFact_Height",
                                           "_PersonFact_Weight", "_PersonFact_Education"};
    auto busy = ref_cast<Person>(context.insertNewObject(QStringLiteral("Person")));
    busy->setFirstName(QStringLiteral("Karin"));
    busy->setLastName(QStringLiteral("Lindqvist"));
    busy->setIsFemale(true);
    addEvent(busy.get(), "_PersonEvent_Birth", QStringLiteral("3 MAR 1801"));
    for (int i = 1; i < BusyEvents; ++i) {
        EventRef event = PersonDates::createNewPersonEvent(busy.get());
        event->setEventKey(QString::fromLatin1(eventKeys[i % 6]));
        event->setDate(eventDate(1801 + i % 90, i));
        event->setValueForKey(QStringLiteral("Entry %1 of the parish books").arg(variant * BusyEvents + i),
                              QStringLiteral("userDescription"));
    }
    for (int i = 0; i < BusyFacts; ++i) {
        Ref<PersonFact> fact = PersonDates::createNewPersonFact(busy.get());
        fact->setType(EventCatalogue::factTypeForKey(QString::fromLatin1(factKeys[i % 5])));
        fact->setValue(QStringLiteral("Value %1").arg(variant * BusyFacts + i));
    }
    for (int i = 0; i < BusyNames; ++i) {
        Ref<AdditionalName> name = busy->addAdditionName(i % 11);
        name->setValueForKey(QStringLiteral("Karin"), QStringLiteral("firstName"));
        name->setValueForKey(StoreBench::lastName(variant * BusyNames + i * 13), QStringLiteral("lastName"));
    }
    for (int f = 0; f < BusyFamilies; ++f) {
        auto family = ref_cast<Family>(context.insertNewObject(QStringLiteral("Family")));
        family->setWoman(busy.get());
        family->setMan(static_cast<Person*>(persons[(variant * 7 + f * 4999 + 11) % persons.size()].get()));
        for (int i = 0; i < BusyFamilyEvents; ++i) {
            EventRef event = FamilyDates::createNewFamilyEvent(family.get());
            event->setEventKey(QString::fromLatin1(i == 0 ? "_FamilyEvent_Marriage" : "_FamilyEvent_Residence"));
            event->setDate(eventDate(1822 + f * 10 + i, i + f));
        }
    }
    RunLoop::main().flushEndOfPass();
    return busy;
}

struct BusyFigures {
    double displayMedian = 0;
    double drawMedian = 0;
    QStringList sections;   // the classes the page showed
    qint64 listRows = 0;    // the rows of its lists
};

// Shows a busy person, then another person, BusyDisplays times, each time
// another busy person; only the busy persons' pages are timed.
BusyFigures runBusyPerson(ManagedObjectContext& context, const QList<ManagedObjectRef>& persons)
{
    std::vector<Ref<Person>> busyPersons;
    for (int i = 0; i < BusyDisplays; ++i) busyPersons.push_back(makeBusyPerson(context, persons, i));
    Window window(QSizeF(WideWidth, WindowHeight));
    auto* sheet = new EditSheetView(QRectF(0, 0, WideWidth, WindowHeight));
    window.setContentView(sheet);
    PersonSectionsDelegate delegate;
    sheet->setEditSheetViewDelegate(&delegate);
    window.makeKeyAndOrderFront();
    rebuild(sheet, window, persons[7]);

    BusyFigures figures;
    std::vector<double> times, draws;
    for (int i = 0; i < BusyDisplays; ++i) {
        const RebuildTime time = rebuild(sheet, window, busyPersons[size_t(i)]);
        times.push_back(time.total);
        draws.push_back(time.draw);
        if (i == 0) {
            const EditSheetViewContentView* page = sheet->currentContentView();
            if (!page) qFatal("the busy person has no page");
            for (const BaseEditSheetContentSubView* section : page->contentSubViews()) {
                figures.sections.append(section->className());
                if (const auto* list = dynamic_cast<const BaseEditSheetListContentSubView*>(section))
                    figures.listRows += list->rowViews().size();
            }
        }
        rebuild(sheet, window, persons[(i * 7919 + 101) % persons.size()]);
    }
    figures.displayMedian = median(times);
    figures.drawMedian = median(draws);
    return figures;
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
    const bool onlyBusyPerson = qEnvironmentVariable("BENCH_SHEET_ONLY") == QLatin1String("busy-person");

    const QString path = ModelBench::prepareRun(dir.path());
    // The sheet's delays and timers run on the real clock, as in the application.
    RunLoop::main().setVirtualClock(false);

    registerPlatformUIClasses();
    registerClassesFoundationClasses();
    registerClassesEditSheetClasses();
    registerSections();
    StandardUserDefaults::setStandardUserDefaults();
    UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));

    // A list section on its own first (it needs no tree).
    if (!onlyBusyPerson) {
        const ListFigures list = runListSection();
        Bench::report(QStringLiteral("list-reload-ms"), list.reloadMedian);
        Bench::report(QStringLiteral("list-sort-ms"), list.sortMedian);
        if (verbose) Bench::report(QStringLiteral("list-reload-draw-ms"), list.reloadDrawMedian);
    }

    auto start = std::chrono::steady_clock::now();
    makeTree(path);
    if (verbose) Bench::report(QStringLiteral("make-tree-seconds"), Bench::secondsSince(start));

    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);
    const QList<ManagedObjectRef> persons = context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (persons.size() != Persons) qFatal("fetched %lld persons", qint64(persons.size()));

    if (!onlyBusyPerson) {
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


        // --- the person edit pane over its own tree, in the local databases folder
        const QString treePath = DatabasesManager::sharedDatabasesManager()->urlForLocalDatabaseName(QStringLiteral("Bench Events"));
        start = std::chrono::steady_clock::now();
        makeEventTree(treePath);
        if (verbose) Bench::report(QStringLiteral("make-event-tree-seconds"), Bench::secondsSince(start));
        const PaneFigures pane = runPersonPane(treePath);
        Bench::report(QStringLiteral("person-pane-switch-ms"), pane.switchMedian);
        Bench::report(QStringLiteral("person-pane-rss-growth-mb"), pane.residentGrowth, 1);
        if (verbose) {
            Bench::report(QStringLiteral("person-pane-open-seconds"), pane.openSeconds);
            Bench::report(QStringLiteral("person-pane-switch-p90-ms"), pane.switchP90);
            Bench::report(QStringLiteral("person-pane-switch-max-ms"), pane.switchMax);
            Bench::report(QStringLiteral("person-pane-switch-draw-ms"), pane.drawMedian);
            Bench::report(QStringLiteral("person-pane-rss-after-warm-up-mb"), pane.residentAfterWarmUp, 1);
        }
    }

    // Registered by the person pane's run; again here for a run of its own.
    registerAllClasses();
    registerClassesEditClasses();
    const BusyFigures busy = runBusyPerson(context, persons);
    Bench::report(QStringLiteral("busy-person-ms"), busy.displayMedian);
    std::fprintf(stderr, "busy-person sections (%lld list rows): %s\n", busy.listRows,
                 qPrintable(busy.sections.join(QStringLiteral(", "))));
    if (verbose) Bench::report(QStringLiteral("busy-person-draw-ms"), busy.drawMedian);
    return 0;
}

#include "bench_sheet.moc"
