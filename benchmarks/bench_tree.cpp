// bench-tree: the interactive tree view over a generated tree of 100,000
// persons, drawn offscreen into a 1600 by 1000 point picture. The tree has the
// shape of a real one: villages that marry among themselves (so cousins marry
// and the same ancestor turns up twice within six generations), couples with
// none to five children, second and third marriages with step children,
// adopted and foster children, birth, death and marriage dates, and a picture
// for one person in twenty.
//
// Figures: the first tree around a person deep in the tree (six generations
// up, four down), a full redraw with pictures, a redraw at each zoom of a
// slider sweep, a walk of 100 roots clicked in turn, and the resident memory
// 1,000 roots add once the store has read their persons.
//
// BENCH_TREE_PNG=file saves the drawn tree; BENCH_VERBOSE=1 prints more.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeView/PersonContextView.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/PlatformUIRegistration.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include <sys/prctl.h>

using namespace Platform;

namespace BenchTree {

using Bench::median;
using Bench::millisecondsSince;
using Bench::residentMegabytes;

constexpr int Persons = 100000;
constexpr int Founders = 800;
constexpr int Villages = 32;
constexpr int PictureEvery = 20;        // one person in twenty has a picture
constexpr int PictureVariants = 16;
constexpr int ViewWidth = 1600;
constexpr int ViewHeight = 1000;
constexpr int ParentLevels = 6;
constexpr int ChildLevels = 4;
constexpr int FirstRoots = 9;           // first trees, each around a person of another village
constexpr int Draws = 15;
constexpr int WalkRoots = 100;
constexpr int MemoryRoots = 1000;
constexpr int MemoryBaseRoots = 10;     // the resident memory is measured from here
constexpr double ZoomStep = 0.05;

// ---------------------------------------------------------------- the tree

struct Member {
    qint64 id = 0;
    int village = 0;
    bool hasParents = false;
    bool hasChildren = false;
};

// What the benchmark needs of the generated tree once it is saved.
struct TreeFacts {
    std::vector<std::vector<Member>> generations;   // the persons born into each generation
    QSet<qint64> pictured;
    int lastFullGeneration = 0;
    int families = 0, remarriages = 0, stepChildren = 0, adopted = 0, foster = 0, outsiders = 0;
};

const QStringList& maleNames()
{
    static const QStringList names = {QStringLiteral("Anders"), QStringLiteral("Björn"), QStringLiteral("Carl"),
                                      QStringLiteral("Erik"), QStringLiteral("Göran"), QStringLiteral("Johan"),
                                      QStringLiteral("Lars"), QStringLiteral("Nils"), QStringLiteral("Olof"),
                                      QStringLiteral("Per"), QStringLiteral("Sven"), QStringLiteral("Jöns")};
    return names;
}

const QStringList& femaleNames()
{
    static const QStringList names = {QStringLiteral("Anna"), QStringLiteral("Åsa"), QStringLiteral("Brita"),
                                      QStringLiteral("Dörte"), QStringLiteral("Frida"), QStringLiteral("Hanna"),
                                      QStringLiteral("Ingrid"), QStringLiteral("Karin"), QStringLiteral("Maria"),
                                      QStringLiteral("Kerstin"), QStringLiteral("Elin"), QStringLiteral("Märta")};
    return names;
}

// Small portraits: a head and shoulders on a coloured ground, as JPEG bytes.
QList<QByteArray> portraitVariants()
{
    QList<QByteArray> variants;
    for (int i = 0; i < PictureVariants; ++i) {
        QImage image(120, 150, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 47) % 360, 60, 200));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv((i * 91 + 30) % 360, 120, 90));
        painter.drawEllipse(QRectF(10, 95, 100, 110));
        painter.setBrush(QColor(230 - i * 3, 190 - i * 2, 160));
        painter.drawEllipse(QRectF(35, 25, 50, 65));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", 85) || bytes.isEmpty()) qFatal("cannot write a JPEG picture");
        variants.append(bytes);
    }
    return variants;
}

// Builds the tree generation by generation in one context and saves it once.
class TreeMaker {
public:
    explicit TreeMaker(ManagedObjectContext& context) : context_(context), random_(20260316), portraits_(portraitVariants()) {}

    TreeFacts make()
    {
        std::vector<int> cohort;
        for (int i = 0; i < Founders; ++i) cohort.push_back(makePerson(i % 2 == 1, i % Villages, 1580 + uniform(0, 15), nullptr));
        for (int generation = 0;; ++generation) {
            facts_.generations.push_back(members(cohort));
            if (full()) break;   // the last generation is cut short
            facts_.lastFullGeneration = generation;
            cohort = marryAndRaise(cohort);
            if (cohort.empty()) qFatal("generation %d has no children", generation + 1);
        }
        // Children came after their parents were listed.
        for (auto& generation : facts_.generations)
            for (Member& m : generation) m.hasChildren = made_[size_t(indexOfID_.value(m.id))].hasChildren;
        return facts_;
    }

private:
    struct Made {
        Ref<Person> person;
        int village = 0;
        int birthYear = 0;
        bool female = false;
        bool hasParents = false;
        bool hasChildren = false;
    };

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    bool full() const { return int(made_.size()) >= Persons; }

    std::vector<Member> members(const std::vector<int>& cohort) const
    {
        std::vector<Member> result;
        result.reserve(cohort.size());
        for (int index : cohort) {
            const Made& made = made_[size_t(index)];
            result.push_back(Member{made.person->objectID(), made.village, made.hasParents, made.hasChildren});
        }
        return result;
    }

    QString dateText(int year)
    {
        static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        const int form = uniform(0, 99);
        if (form < 80) return QStringLiteral("%1 %2 %3").arg(uniform(1, 28)).arg(QLatin1String(months[uniform(0, 11)])).arg(year);
        if (form < 95) return QString::number(year);
        return QStringLiteral("ABT %1").arg(year);
    }

    // A new person; lastName null: a new name (a founder or someone who married in).
    int makePerson(bool female, int village, int birthYear, const QString* lastName)
    {
        auto person = ref_cast<Person>(context_.insertNewObject(QStringLiteral("Person")));
        const int index = int(made_.size());
        const QStringList& first = female ? femaleNames() : maleNames();
        person->setFirstName(first[uniform(0, int(first.size()) - 1)]);
        person->setLastName(lastName ? *lastName : StoreBench::lastName(uniform(0, 1499)));
        person->setIsFemale(female);
        if (uniform(0, 99) >= 5) PersonDates::setBirthDate(person.get(), dateText(birthYear));
        // Some die as children, most as adults; the latest generations live.
        const int age = chance(0.15) ? uniform(0, 15) : uniform(40, 95);
        if (birthYear + age < 2020 && uniform(0, 99) >= 10) PersonDates::setDeathDate(person.get(), dateText(birthYear + age));
        if (index % PictureEvery == 7) {
            Ref<MediaPicture> picture = MediaContainer::createNewMediaPicture(person.get());
            picture->setPictureData(portraits_[index % PictureVariants]);
            picture->setTitle(person->firstName() + QStringLiteral(" ") + person->lastName());
            facts_.pictured.insert(person->objectID());
        }
        indexOfID_.insert(person->objectID(), index);
        made_.push_back(Made{person, village, birthYear, female, false, false});
        return index;
    }

    // Someone from outside the villages who marries a person of the tree.
    int makeOutsider(int partnerIndex)
    {
        ++facts_.outsiders;
        const Made& partner = made_[size_t(partnerIndex)];
        return makePerson(!partner.female, partner.village, partner.birthYear + uniform(-6, 6), nullptr);
    }

    Ref<Family> makeFamily(int man, int woman, int marriageYear)
    {
        auto family = ref_cast<Family>(context_.insertNewObject(QStringLiteral("Family")));
        family->setMan(made_[size_t(man)].person.get());
        family->setWoman(made_[size_t(woman)].person.get());
        if (uniform(0, 99) < 70) FamilyDates::setMarriageDate(family.get(), dateText(marriageYear));
        ++facts_.families;
        return family;
    }

    int childCount()
    {
        static const int weights[] = {12, 16, 24, 22, 15, 11};   // none to five children
        return std::discrete_distribution<int>(std::begin(weights), std::end(weights))(random_);
    }

    // The family's own children (and now and then an adopted one), born from marriageYear on.
    std::vector<int> raiseChildren(Family* family, int man, int woman, int marriageYear)
    {
        std::vector<int> children;
        const QString lastName = made_[size_t(man)].person->lastName();
        const int count = childCount();
        int year = marriageYear;
        for (int k = 0; k < count && !full(); ++k) {
            year += uniform(1, 3);
            const int child = makePerson(chance(0.5), made_[size_t(man)].village, year, &lastName);
            family->addChildToFamily(made_[size_t(child)].person.get());
            made_[size_t(child)].hasParents = true;
            children.push_back(child);
        }
        if (!full() && chance(0.03)) {
            const int child = makePerson(chance(0.5), made_[size_t(man)].village, marriageYear + uniform(2, 10), &lastName);
            family->addChildToFamily(made_[size_t(child)].person.get(), ChildRelationTypeAdopted);
            made_[size_t(child)].hasParents = true;
            children.push_back(child);
            ++facts_.adopted;
        }
        if (!children.empty()) {
            made_[size_t(man)].hasChildren = true;
            made_[size_t(woman)].hasChildren = true;
        }
        return children;
    }

    // Pairs the generation within its villages (one woman in ten marries into
    // another village), makes the families with their children and answers
    // the next generation.
    std::vector<int> marryAndRaise(const std::vector<int>& cohort)
    {
        std::vector<std::vector<int>> men(Villages), women(Villages);
        for (int index : cohort) {
            const Made& made = made_[size_t(index)];
            const int village = made.female && chance(0.1) ? uniform(0, Villages - 1) : made.village;
            (made.female ? women : men)[size_t(village)].push_back(index);
        }
        std::vector<int> next;
        std::vector<std::pair<Ref<Family>, std::vector<int>>> raised;   // for foster children
        for (int village = 0; village < Villages && !full(); ++village) {
            std::shuffle(men[size_t(village)].begin(), men[size_t(village)].end(), random_);
            std::shuffle(women[size_t(village)].begin(), women[size_t(village)].end(), random_);
            const size_t pairs = std::max(men[size_t(village)].size(), women[size_t(village)].size());
            for (size_t k = 0; k < pairs && !full(); ++k) {
                if (chance(0.08)) continue;   // stays single
                int man = k < men[size_t(village)].size() ? men[size_t(village)][k] : -1;
                int woman = k < women[size_t(village)].size() ? women[size_t(village)][k] : -1;
                if (man < 0) {
                    if (chance(0.4)) continue;
                    man = makeOutsider(woman);
                } else if (woman < 0) {
                    if (chance(0.4)) continue;
                    woman = makeOutsider(man);
                }
                const int year = std::max(made_[size_t(man)].birthYear, made_[size_t(woman)].birthYear) + uniform(19, 27);
                Ref<Family> family = makeFamily(man, woman, year);
                std::vector<int> children = raiseChildren(family.get(), man, woman, year);
                next.insert(next.end(), children.begin(), children.end());
                raised.emplace_back(family, children);

                // Widowed and married again, now and then a third time: the
                // earlier children are step children of the new partner.
                int marriages = chance(0.12) ? (chance(0.2) ? 2 : 1) : 0;
                int laterYear = year;
                std::vector<int> earlier = children;
                const bool manRemarries = chance(0.6);
                for (int m = 0; m < marriages && !full(); ++m) {
                    const int stays = manRemarries ? man : woman;
                    const int partner = makeOutsider(stays);
                    laterYear += uniform(8, 15);
                    Ref<Family> later = manRemarries ? makeFamily(man, partner, laterYear) : makeFamily(partner, woman, laterYear);
                    ++facts_.remarriages;
                    for (int child : earlier) {
                        later->addChildToFamily(made_[size_t(child)].person.get(), ChildRelationTypeStep);
                        ++facts_.stepChildren;
                    }
                    const int father = manRemarries ? man : partner;
                    const int mother = manRemarries ? partner : woman;
                    std::vector<int> own = raiseChildren(later.get(), father, mother, laterYear);
                    next.insert(next.end(), own.begin(), own.end());
                    earlier.insert(earlier.end(), own.begin(), own.end());
                }
            }
        }
        // A child of one family fostered by another of its generation.
        for (size_t i = 0; i + 1 < raised.size(); ++i) {
            if (raised[i].second.empty() || !chance(0.01)) continue;
            const int child = raised[i].second.front();
            Family* foster = raised[i + 1].first.get();
            if (foster->man() == made_[size_t(child)].person || foster->woman() == made_[size_t(child)].person) continue;
            foster->addChildToFamily(made_[size_t(child)].person.get(), ChildRelationTypeFoster);
            ++facts_.foster;
        }
        return next;
    }

    ManagedObjectContext& context_;
    std::mt19937 random_;
    QList<QByteArray> portraits_;
    std::vector<Made> made_;
    QHash<qint64, int> indexOfID_;
    TreeFacts facts_;
};

TreeFacts makeTree(const QString& path)
{
    ManagedObjectContext context(orvantaModel());
    if (!context.openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
    TreeFacts facts = TreeMaker(context).make();
    if (!context.save()) qFatal("save failed");
    RunLoop::main().flushEndOfPass();
    return facts;
}

// ---------------------------------------------------------------- the view

Ref<Person> personWithID(ManagedObjectContext& context, qint64 id)
{
    Ref<Person> person = ref_cast<Person>(context.objectWithID(id));
    if (!person) qFatal("no person %lld", id);
    return person;
}

// The resident memory once the allocator has handed back what was freed, so
// that two readings differ by what stayed alive, not by when the allocator
// last tidied up.
double liveResidentMegabytes()
{
    Platform::releaseFreeMemoryToSystem();
    return residentMegabytes();
}

// The whole view drawn, as a window's repaint draws it.
void draw(PersonContextView& view, QImage& image)
{
    QPainter painter(&image);
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

// Around the person and the whole view drawn, not one colour.
void checkDrawn(const QImage& image, const char* what)
{
    const QRgb ground = image.pixel(2, 2);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != ground) ++differing;
    if (differing * 16 * 50 < qint64(image.width()) * image.height()) qFatal("%s: the tree was not drawn", what);
}

void generate(PersonContextView& view, Person* root)
{
    view.generateForRootPerson(root);
    RunLoop::main().flushEndOfPass();
}

// The tree stands around root with at least minimum elements.
void checkTree(const PersonContextView& view, const Person* root, int minimum, const char* what)
{
    auto* element = dynamic_cast<PersonContextViewLocalPerson*>(view.rootPerson());
    if (!element || element->person() != root) qFatal("%s: the root is not the person", what);
    if (view.elements().size() < minimum) qFatal("%s: only %lld elements", what, qint64(view.elements().size()));
}

int duplicates(const PersonContextView& view)
{
    return int(std::count_if(view.elements().begin(), view.elements().end(), [](const auto& element) {
        return dynamic_cast<const PersonContextViewDuplicatePlaceholderPerson*>(element.get()) != nullptr;
    }));
}

int picturedPersons(const PersonContextView& view, const TreeFacts& facts)
{
    int count = 0;
    for (const auto& element : view.elements())
        if (auto* local = dynamic_cast<const PersonContextViewLocalPerson*>(element.get()))
            if (local->person() && facts.pictured.contains(local->person()->objectID())) ++count;
    return count;
}

// The local persons of the tree within levels of the root, root left out.
std::vector<qint64> shownPersons(const PersonContextView& view, int levels)
{
    std::vector<qint64> persons;
    for (const auto& element : view.elements()) {
        auto* local = dynamic_cast<const PersonContextViewLocalPerson*>(element.get());
        if (local && local != view.rootPerson() && std::abs(local->level()) <= levels && local->person())
            persons.push_back(local->person()->objectID());
    }
    return persons;
}

} // namespace BenchTree

int main(int argc, char** argv)
{
    using namespace BenchTree;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    const QString path = ModelBench::prepareRun(dir.path());
    auto start = std::chrono::steady_clock::now();
    const TreeFacts facts = makeTree(path);
    if (verbose) {
        Bench::report(QStringLiteral("make-tree-seconds"), Bench::secondsSince(start));
        for (size_t g = 0; g < facts.generations.size(); ++g)
            Bench::report(QStringLiteral("generation-%1-persons").arg(g), double(facts.generations[g].size()), 0);
        Bench::report(QStringLiteral("families"), facts.families, 0);
        Bench::report(QStringLiteral("remarriages"), facts.remarriages, 0);
        Bench::report(QStringLiteral("step-children"), facts.stepChildren, 0);
        Bench::report(QStringLiteral("adopted-children"), facts.adopted, 0);
        Bench::report(QStringLiteral("foster-children"), facts.foster, 0);
        Bench::report(QStringLiteral("married-in"), facts.outsiders, 0);
        Bench::report(QStringLiteral("pictures"), double(facts.pictured.size()), 0);
    }
    // Deep persons: six generations above them, four below.
    const int deep = facts.lastFullGeneration - ChildLevels;
    if (deep < ParentLevels) qFatal("the tree has only %d full generations", facts.lastFullGeneration + 1);
    RunLoop::main().setVirtualClock(false);
    registerPlatformUIClasses();

    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);
    std::mt19937 random(7);

    PersonContextView view(QRectF(0, 0, ViewWidth, ViewHeight));
    view.setMaxParentLevel(ParentLevels);
    view.setMaxChildLevel(ChildLevels);
    view.setShowPersonPictures(true);
    QImage image(ViewWidth, ViewHeight, QImage::Format_ARGB32_Premultiplied);

    // --- the first trees: deep persons with parents and children, each of
    // another village, so that the store reads every one's relatives afresh
    std::vector<qint64> firstRoots;
    {
        QSet<int> villages;
        for (const Member& m : facts.generations[size_t(deep)]) {
            if (!m.hasParents || !m.hasChildren || villages.contains(m.village)) continue;
            villages.insert(m.village);
            firstRoots.push_back(m.id);
            if (int(firstRoots.size()) == FirstRoots) break;
        }
        if (int(firstRoots.size()) < FirstRoots) qFatal("only %lld deep persons to start from", qint64(firstRoots.size()));
    }
    std::vector<double> generateTimes, firstDrawTimes;
    int withDuplicates = 0, mostPictures = -1;
    qint64 drawRoot = 0;
    for (qint64 id : firstRoots) {
        const Ref<Person> root = personWithID(context, id);
        const auto generateStart = std::chrono::steady_clock::now();
        generate(view, root.get());
        generateTimes.push_back(millisecondsSince(generateStart));
        checkTree(view, root.get(), 50, "the first tree");
        const auto drawStart = std::chrono::steady_clock::now();
        draw(view, image);
        firstDrawTimes.push_back(millisecondsSince(drawStart));
        if (duplicates(view) > 0) ++withDuplicates;
        const int pictures = picturedPersons(view, facts);
        if (pictures > mostPictures) {
            mostPictures = pictures;
            drawRoot = id;
        }
        if (verbose) Bench::report(QStringLiteral("first-tree-elements"), double(view.elements().size()), 0);
    }
    // Cousins marry in the villages: most trees meet an ancestor twice.
    if (withDuplicates * 2 < int(firstRoots.size())) qFatal("only %d of the trees meet a person twice", withDuplicates);
    Bench::report(QStringLiteral("generate-ms"), median(generateTimes));
    if (verbose) {
        Bench::report(QStringLiteral("generate-roots"), double(generateTimes.size()), 0);
        Bench::report(QStringLiteral("trees-with-duplicates"), withDuplicates, 0);
        Bench::report(QStringLiteral("first-draw-ms"), median(firstDrawTimes));
    }

    // --- a full redraw at zoom 1, with pictures, around the root whose tree has the most of them
    const Ref<Person> root = personWithID(context, drawRoot);
    generate(view, root.get());
    draw(view, image);   // warm-up: the pictures are read
    checkDrawn(image, "the warm-up draw");
    if (const QString png = qEnvironmentVariable("BENCH_TREE_PNG"); !png.isEmpty()) image.save(png);
    std::vector<double> drawTimes;
    for (int i = 0; i < Draws; ++i) {
        const auto drawStart = std::chrono::steady_clock::now();
        draw(view, image);
        drawTimes.push_back(millisecondsSince(drawStart));
    }
    checkDrawn(image, "the draw");
    Bench::report(QStringLiteral("draw-ms"), median(drawTimes));
    if (verbose) Bench::report(QStringLiteral("draw-pictured-persons"), mostPictures, 0);

    // --- a slider drag from the smallest zoom to the largest
    std::vector<double> zoomTimes;
    view.willBeginChangingZoom();
    const int zoomSteps = int(std::lround((PersonContextView::maximumZoomScale - PersonContextView::minimumZoomScale) / ZoomStep));
    for (int step = 0; step <= zoomSteps; ++step) {
        const double scale = PersonContextView::minimumZoomScale + step * ZoomStep;
        const auto zoomStart = std::chrono::steady_clock::now();
        view.setZoomScale(scale);
        draw(view, image);
        zoomTimes.push_back(millisecondsSince(zoomStart));
        if (std::abs(view.zoomScale() - scale) > 1e-9) qFatal("the zoom is %g, not %g", view.zoomScale(), scale);
    }
    view.didEndChangingZoom();
    start = std::chrono::steady_clock::now();
    draw(view, image);
    const double zoomEnd = millisecondsSince(start);
    checkDrawn(image, "the zoomed draw");
    Bench::report(QStringLiteral("zoom-ms"), median(zoomTimes));
    if (verbose) {
        Bench::report(QStringLiteral("zoom-max-ms"), *std::max_element(zoomTimes.begin(), zoomTimes.end()));
        Bench::report(QStringLiteral("zoom-end-draw-ms"), zoomEnd);
    }
    view.setZoomScale(1.0);

    // --- 100 roots, each a person of the tree before, as the user clicks through it
    std::vector<double> walkTimes, walkDrawTimes;
    QSet<qint64> visited = {drawRoot};
    for (int i = 0; i < WalkRoots; ++i) {
        // A near relative not yet clicked, else any; from a small tree with
        // nobody new the user picks a person of the deep generation instead.
        std::vector<qint64> candidates;
        for (int levels : {2, ParentLevels + ChildLevels}) {
            candidates = shownPersons(view, levels);
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(), [&](qint64 id) { return visited.contains(id); }),
                             candidates.end());
            if (!candidates.empty()) break;
        }
        const auto& members = facts.generations[size_t(deep)];
        while (candidates.empty()) {
            const qint64 picked = members[std::uniform_int_distribution<size_t>(0, members.size() - 1)(random)].id;
            if (!visited.contains(picked)) candidates.push_back(picked);
        }
        const qint64 id = candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random)];
        visited.insert(id);
        const Ref<Person> next = personWithID(context, id);
        const auto walkStart = std::chrono::steady_clock::now();
        generate(view, next.get());
        walkTimes.push_back(millisecondsSince(walkStart));
        checkTree(view, next.get(), 2, "the walk");
        const auto drawStart = std::chrono::steady_clock::now();
        draw(view, image);
        walkDrawTimes.push_back(millisecondsSince(drawStart));
    }
    Bench::report(QStringLiteral("regenerate-ms"), median(walkTimes));
    if (verbose) {
        Bench::report(QStringLiteral("regenerate-max-ms"), *std::max_element(walkTimes.begin(), walkTimes.end()));
        Bench::report(QStringLiteral("regenerate-draw-ms"), median(walkDrawTimes));
    }

    // --- 1,000 roots around the deep generations, each drawn: a tree, its
    // pictures or texts that outlive their root show here.
    std::vector<qint64> memoryRoots;
    {
        std::vector<qint64> pool;
        for (int g = deep - 2; g <= deep + 2; ++g)
            for (const Member& m : facts.generations[size_t(g)]) pool.push_back(m.id);
        std::shuffle(pool.begin(), pool.end(), random);
        memoryRoots.assign(pool.begin(), pool.begin() + std::min<size_t>(pool.size(), MemoryRoots));
    }
    double residentAfterBase = 0;
    // The kernel's background merging into huge pages makes a sparsely used
    // 2 MB stretch of the allocator's wholly resident (by default it merges
    // a stretch with a single page in use), in steps of megabytes whenever
    // its scan passes, while the allocator's live memory stays flat. Off for
    // this part, so that the growth is what stayed alive.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    for (size_t i = 0; i < memoryRoots.size(); ++i) {
        generate(view, personWithID(context, memoryRoots[i]).get());
        draw(view, image);
        if (i + 1 == MemoryBaseRoots) residentAfterBase = liveResidentMegabytes();
        if (verbose && (i + 1) % 100 == 0)
            Bench::report(QStringLiteral("rss-after-%1-roots-mb").arg(i + 1), liveResidentMegabytes(), 1);
    }
    const double residentAfterRoots = liveResidentMegabytes();
    prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
    Bench::report(QStringLiteral("rss-growth-mb"), residentAfterRoots - residentAfterBase, 1);
    if (verbose) {
        Bench::report(QStringLiteral("rss-after-base-mb"), residentAfterBase, 1);
        Bench::report(QStringLiteral("rss-at-end-mb"), residentAfterRoots, 1);
    }
    return 0;
}
