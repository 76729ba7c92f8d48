#pragma once

// A generated tree in the shape of a real one, for the benchmarks that need
// many related persons: villages that marry among themselves (so cousins
// marry and the same ancestor turns up twice within six generations), couples
// with none to five children, second and third marriages with step children,
// adopted and foster children, birth, death and marriage dates, and a picture
// for one person in twenty. The same seed makes the same tree every run.

#include "StoreBenchData.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace TreeBench {

using Platform::ManagedObjectContext;
using Platform::Ref;
using Platform::ref_cast;

constexpr int Persons = 100000;
constexpr int Founders = 800;
constexpr int Villages = 32;
constexpr int PictureEvery = 20;        // one person in twenty has a picture
constexpr int PictureVariants = 16;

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

inline const QStringList& maleNames()
{
    static const QStringList names = {QStringLiteral("Anders"), QStringLiteral("Björn"), QStringLiteral("Carl"),
                                      QStringLiteral("Erik"), QStringLiteral("Göran"), QStringLiteral("Johan"),
                                      QStringLiteral("Lars"), QStringLiteral("Nils"), QStringLiteral("Olof"),
                                      QStringLiteral("Per"), QStringLiteral("Sven"), QStringLiteral("Jöns")};
    return names;
}

inline const QStringList& femaleNames()
{
    static const QStringList names = {QStringLiteral("Anna"), QStringLiteral("Åsa"), QStringLiteral("Brita"),
                                      QStringLiteral("Dörte"), QStringLiteral("Frida"), QStringLiteral("Hanna"),
                                      QStringLiteral("Ingrid"), QStringLiteral("Karin"), QStringLiteral("Maria"),
                                      QStringLiteral("Kerstin"), QStringLiteral("Elin"), QStringLiteral("Märta")};
    return names;
}

// Small portraits: a head and shoulders on a coloured ground, as JPEG bytes.
inline QList<QByteArray> portraitVariants()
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

// What the maker has just made, for a caller that fills in more. The hooks
// must not draw on the maker's random numbers (they have none of their own
// here), so that the tree stays the same with or without them.
struct NewPerson {
    Person* person = nullptr;
    int index = 0;          // in the order made, from 0
    int village = 0;
    int birthYear = 0;      // also when no birth was recorded
    bool hasBirth = false;  // a birth event with a date
    int deathYear = 0;      // of the death event; 0 without one
};

struct NewFamily {
    Family* family = nullptr;
    int village = 0;        // the man's
    int marriageYear = 0;
    bool hasMarriage = false;   // a marriage event with a date
};

struct TreeHooks {
    std::function<void(const NewPerson&)> person;
    std::function<void(const NewFamily&)> family;
};

// Builds the tree generation by generation in one context (the caller saves
// it), calling the hooks after each person and family.
class TreeMaker {
public:
    explicit TreeMaker(ManagedObjectContext& context, TreeHooks hooks = {})
        : context_(context), hooks_(std::move(hooks)), random_(20260316), portraits_(portraitVariants()) {}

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
        const bool born = uniform(0, 99) >= 5;
        if (born) PersonDates::setBirthDate(person.get(), dateText(birthYear));
        // Some die as children, most as adults; the latest generations live.
        const int age = chance(0.15) ? uniform(0, 15) : uniform(40, 95);
        const bool died = birthYear + age < 2020 && uniform(0, 99) >= 10;
        if (died) PersonDates::setDeathDate(person.get(), dateText(birthYear + age));
        if (index % PictureEvery == 7) {
            Ref<MediaPicture> picture = MediaContainer::createNewMediaPicture(person.get());
            picture->setPictureData(portraits_[index % PictureVariants]);
            picture->setTitle(person->firstName() + QStringLiteral(" ") + person->lastName());
            facts_.pictured.insert(person->objectID());
        }
        indexOfID_.insert(person->objectID(), index);
        made_.push_back(Made{person, village, birthYear, female, false, false});
        if (hooks_.person) hooks_.person(NewPerson{person.get(), index, village, birthYear, born, died ? birthYear + age : 0});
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
        const bool married = uniform(0, 99) < 70;
        if (married) FamilyDates::setMarriageDate(family.get(), dateText(marriageYear));
        ++facts_.families;
        if (hooks_.family) hooks_.family(NewFamily{family.get(), made_[size_t(man)].village, marriageYear, married});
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
    TreeHooks hooks_;
    std::mt19937 random_;
    QList<QByteArray> portraits_;
    std::vector<Made> made_;
    QHash<qint64, int> indexOfID_;
    TreeFacts facts_;
};

} // namespace TreeBench
