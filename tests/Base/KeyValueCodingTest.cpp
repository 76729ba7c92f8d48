/*
 * Tests key-value coding and observing: values read and written by key or key path, and the
 * notices that changes send to observers. KvcPerson's setters announce their changes, and a
 * recorder callback copies each notice into a list whose size and order the tests check. The
 * fixture registers computed keys on the shared class object, naming the keys, paths or settings
 * they are built from, so that a change in one of those reaches observers of the computed key. An
 * observation ends by its token, by owner and key path, or with the death of its owner or of the
 * observed object.
 */
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/UserDefaults.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

using namespace Platform;

namespace {

// A small model: persons with names, an age, a spouse (to-one) and children (ordered to-many).
class KvcPerson : public Object {
public:
    // The same name that SetUp passes to ensureClass, which is how the computed keys registered
    // there come to apply to these objects.
    QString className() const override { return QStringLiteral("KvcPerson"); }

    // Answers the stored keys itself; the final call to the base class is needed for the computed
    // ones, such as fullName. A person without a spouse gives an empty QVariant, so the path
    // spouse.firstName ends empty too.
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("firstName")) return firstName_;
        if (key == QLatin1String("lastName")) return lastName_;
        if (key == QLatin1String("age")) return age_;
        if (key == QLatin1String("spouse")) return spouse_ ? toVariant(spouse_) : QVariant();
        if (key == QLatin1String("children")) return toVariantList(children_);
        if (key == QLatin1String("manual")) return manual_;
        return Object::valueForKey(key);
    }

    // Switches automatic notices off for one key and leaves the decision on the others to the base
    // class.
    bool automaticallyNotifiesObserversForKey(const QString& key) const override
    {
        return key != QLatin1String("manual") && Object::automaticallyNotifiesObserversForKey(key);
    }

    // The store is passed in as a lambda so that the old value can be read before it runs and the
    // new one after it.
    void setFirstName(const QString& v) { changeValueForKey(QStringLiteral("firstName"), [&] { firstName_ = v; }); }
    void setLastName(const QString& v) { changeValueForKey(QStringLiteral("lastName"), [&] { lastName_ = v; }); }
    void setSpouse(KvcPerson* p) { changeValueForKey(QStringLiteral("spouse"), [&] { spouse_ = p; }); }
    void addChild(KvcPerson* p)
    {
        // The index the child is about to get, taken before the append: 0 for the first child, 1
        // for the second. Both halves of the notice must name the same position.
        const QList<qint64> at{children_.size()};
        willChange(KeyValueChangeKind::Insertion, at, QStringLiteral("children"));
        children_.append(ObjectRef(p));
        didChange(KeyValueChangeKind::Insertion, at, QStringLiteral("children"));
    }

    QStringList hookLog;
    // Both hooks log and then call the base class, which does the notifying; without that call an
    // observer would hear nothing.
    void willChangeValueForKey(const QString& key) override
    {
        hookLog << QStringLiteral("will:") + key;
        Object::willChangeValueForKey(key);
    }
    void didChangeValueForKey(const QString& key) override
    {
        hookLog << QStringLiteral("did:") + key;
        Object::didChangeValueForKey(key);
    }

protected:
    // Stores what setValueForKey passes down. It writes the fields directly, because the setters
    // announce changes themselves and would add a second notice to the automatic one, or send one
    // for a key whose automatic notices are off.
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("firstName")) firstName_ = value.toString();
        else if (key == QLatin1String("lastName")) lastName_ = value.toString();
        else if (key == QLatin1String("age")) age_ = value.toLongLong();
        else if (key == QLatin1String("manual")) manual_ = value.toInt();
        else if (key == QLatin1String("spouse")) spouse_ = objectFromVariant<KvcPerson>(value);
        else Object::applyValueForKey(value, key);
    }

private:
    QString firstName_, lastName_;
    qint64 age_ = 0;
    int manual_ = 0;
    Ref<KvcPerson> spouse_;
    QList<ObjectRef> children_;
};

// A QObject controller taking part in key-value coding.
class KvcController : public QObject, public KeyValueCoding {
public:
    QString className() const override { return QStringLiteral("KvcController"); }
    QVariant valueForKey(const QString& key) const override
    {
        // Without a person the path ends here with an empty value instead of a variant holding a
        // null pointer.
        if (key == QLatin1String("person")) return person_ ? toVariant(person_) : QVariant();
        return KeyValueCoding::valueForKey(key);
    }
    void setPerson(KvcPerson* p) { changeValueForKey(QStringLiteral("person"), [&] { person_ = p; }); }

private:
    Ref<KvcPerson> person_;
};

// A copy of one change as the callback saw it, kept so that it can be checked after the callback
// has returned. prior marks the notice sent before the change is made.
struct Notice {
    QString keyPath;
    QVariant oldValue, newValue;
    bool prior = false;
    KeyValueChangeKind kind = KeyValueChangeKind::Setting;
    QList<qint64> indexes;
};

class KeyValueCodingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is shared while SetUp runs before each test, so within one run these
        // registrations are repeated for names that already exist.
        auto* cls = ClassRegistry::shared().ensureClass(QStringLiteral("KvcPerson"));
        cls->addComputedKey(QStringLiteral("fullName"), [](const KeyValueCoding* o) {
            return QVariant(o->valueForKey(QStringLiteral("firstName")).toString() + QLatin1Char(' ')
                            + o->valueForKey(QStringLiteral("lastName")).toString());
        }, {QStringLiteral("firstName"), QStringLiteral("lastName")});
        // Names only fullName, itself a computed key, so a change of lastName has to travel two
        // steps to reach greeting.
        cls->addComputedKey(QStringLiteral("greeting"), [](const KeyValueCoding* o) {
            return QVariant(QStringLiteral("Hello ") + o->valueForKey(QStringLiteral("fullName")).toString());
        }, {QStringLiteral("fullName")});
        // Depends on a path into another object: it changes when the spouse is replaced and also
        // when the present spouse is renamed.
        cls->addComputedKey(QStringLiteral("spouseName"), [](const KeyValueCoding* o) {
            return o->valueForKeyPath(QStringLiteral("spouse.firstName"));
        }, {QStringLiteral("spouse.firstName")});
        // The last argument names a setting, not a key. Flipping it turns "Anna Berg" into "Berg,
        // Anna" with no change to the person.
        cls->addComputedKey(QStringLiteral("formattedName"), [](const KeyValueCoding* o) {
            const bool reversed = UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("KvcTestReversedNames"));
            const QString f = o->valueForKey(QStringLiteral("firstName")).toString();
            const QString l = o->valueForKey(QStringLiteral("lastName")).toString();
            return QVariant(reversed ? l + QStringLiteral(", ") + f : f + QLatin1Char(' ') + l);
        }, {QStringLiteral("firstName"), QStringLiteral("lastName")}, {QStringLiteral("KvcTestReversedNames")});

        anna = make<KvcPerson>();
        anna->setFirstName(QStringLiteral("Anna"));
        anna->setLastName(QStringLiteral("Berg"));
        owner = std::make_unique<QObject>();
    }

    // The callback keeps only the pointer, so the list must still exist whenever a notice can
    // arrive.
    KeyValueObserver recorder(QList<Notice>* into)
    {
        return [into](KeyValueCoding*, const QString& keyPath, const KeyValueChange& c) {
            into->append({keyPath, c.oldValue, c.newValue, c.isPrior, c.kind, c.indexes});
        };
    }

    static constexpr unsigned NewOld = KeyValueObservingOptionNew | KeyValueObservingOptionOld;
    // Members are destroyed in reverse order, so owner goes first and ends its observations while
    // the fixture still holds anna.
    Ref<KvcPerson> anna;
    std::unique_ptr<QObject> owner;
};

TEST_F(KeyValueCodingTest, ObservesAKeyWithOldNewPriorAndInitial)
{
    QList<Notice> notices;
    // Initial sends one notice during registration, and Prior adds one ahead of each change, so a
    // single change is heard twice.
    anna->addObserver(owner.get(), QStringLiteral("firstName"),
                      NewOld | KeyValueObservingOptionPrior | KeyValueObservingOptionInitial, recorder(&notices));
    ASSERT_EQ(notices.size(), 1); // the initial notice carries the current value only
    EXPECT_EQ(notices[0].newValue, QVariant(QStringLiteral("Anna")));
    EXPECT_FALSE(notices[0].oldValue.isValid());

    anna->setFirstName(QStringLiteral("Anne"));
    // One initial notice plus the prior and the final one for this change.
    ASSERT_EQ(notices.size(), 3);
    EXPECT_TRUE(notices[1].prior);
    EXPECT_EQ(notices[1].oldValue, QVariant(QStringLiteral("Anna")));
    EXPECT_FALSE(notices[2].prior);
    EXPECT_EQ(notices[2].oldValue, QVariant(QStringLiteral("Anna")));
    EXPECT_EQ(notices[2].newValue, QVariant(QStringLiteral("Anne")));

    // setValueForKey notifies automatically; other keys do not reach this observer.
    anna->setValueForKey(QStringLiteral("Ann"), QStringLiteral("firstName"));
    anna->setValueForKey(42, QStringLiteral("age"));
    // The firstName change adds two notices, 3 + 2 = 5, and the age change adds none.
    ASSERT_EQ(notices.size(), 5);
    EXPECT_EQ(notices[4].newValue, QVariant(QStringLiteral("Ann")));
}

TEST_F(KeyValueCodingTest, ManualNotificationAndOverridableHooks)
{
    QList<Notice> notices;
    anna->addObserver(owner.get(), QStringLiteral("manual"), NewOld, recorder(&notices));
    // Starts the log afresh, so nothing from the setters run in SetUp can be in it.
    anna->hookLog.clear();
    // The value is stored although nobody is told, which is why the notice further down reports 5
    // as the old value.
    anna->setValueForKey(5, QStringLiteral("manual"));
    EXPECT_TRUE(notices.isEmpty()); // automatic notices are off for this key
    EXPECT_TRUE(anna->hookLog.isEmpty());

    // The order matters: the old value is taken before the store and the new one after it.
    // setValueForKey adds no hook calls of its own for this key, so the log holds just this pair.
    anna->willChangeValueForKey(QStringLiteral("manual"));
    anna->setValueForKey(6, QStringLiteral("manual"));
    anna->didChangeValueForKey(QStringLiteral("manual"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].oldValue, QVariant(5));
    EXPECT_EQ(notices[0].newValue, QVariant(6));
    EXPECT_EQ(anna->hookLog, (QStringList{QStringLiteral("will:manual"), QStringLiteral("did:manual")}));
}

TEST_F(KeyValueCodingTest, DependentKeysNotifyThroughTheirDependencies)
{
    QList<Notice> full, greeting;
    anna->addObserver(owner.get(), QStringLiteral("fullName"), NewOld, recorder(&full));
    anna->addObserver(owner.get(), QStringLiteral("greeting"), KeyValueObservingOptionNew, recorder(&greeting));
    // One store must reach both observers, though neither watches lastName itself.
    anna->setLastName(QStringLiteral("Dahl"));
    ASSERT_EQ(full.size(), 1);
    EXPECT_EQ(full[0].oldValue, QVariant(QStringLiteral("Anna Berg")));
    EXPECT_EQ(full[0].newValue, QVariant(QStringLiteral("Anna Dahl")));
    // A key depending on a dependent key follows as well, once per change.
    ASSERT_EQ(greeting.size(), 1);
    EXPECT_EQ(greeting[0].newValue, QVariant(QStringLiteral("Hello Anna Dahl")));

    const ClassObject* cls = anna->classObject();
    ASSERT_NE(cls, nullptr);
    // The closure leaves out the key itself and lists the direct dependency before the keys behind
    // it; the list comparison checks that order too.
    EXPECT_EQ(cls->dependencyClosureForKey(QStringLiteral("greeting")),
              (QStringList{QStringLiteral("fullName"), QStringLiteral("firstName"), QStringLiteral("lastName")}));
}

TEST_F(KeyValueCodingTest, KeyPathsAcrossARelationshipRebindWhenTheRelationshipChanges)
{
    auto bo = make<KvcPerson>();
    bo->setFirstName(QStringLiteral("Bo"));
    auto carl = make<KvcPerson>();
    carl->setFirstName(QStringLiteral("Carl"));

    QList<Notice> path, dependent;
    // Both observers are added while anna has no spouse, so at first the path ends at its first
    // step.
    anna->addObserver(owner.get(), QStringLiteral("spouse.firstName"), NewOld, recorder(&path));
    anna->addObserver(owner.get(), QStringLiteral("spouseName"), KeyValueObservingOptionNew, recorder(&dependent));

    anna->setSpouse(bo.get());
    ASSERT_EQ(path.size(), 1);
    // There was no spouse before, so the old value is empty, not an empty string.
    EXPECT_FALSE(path[0].oldValue.isValid());
    EXPECT_EQ(path[0].newValue, QVariant(QStringLiteral("Bo")));

    // The change is made on bo, yet anna's observers hear it, because the observation now reaches
    // into the spouse.
    bo->setFirstName(QStringLiteral("Bosse"));
    ASSERT_EQ(path.size(), 2);
    EXPECT_EQ(path[1].oldValue, QVariant(QStringLiteral("Bo")));
    EXPECT_EQ(path[1].newValue, QVariant(QStringLiteral("Bosse")));

    anna->setSpouse(carl.get());
    bo->setFirstName(QStringLiteral("Bo")); // no longer on the path
    carl->setFirstName(QStringLiteral("Carlo"));
    // Replacing the spouse gives the third notice and renaming carl the fourth; renaming bo in
    // between must give none.
    ASSERT_EQ(path.size(), 4);
    EXPECT_EQ(path[2].newValue, QVariant(QStringLiteral("Carl")));
    EXPECT_EQ(path[3].newValue, QVariant(QStringLiteral("Carlo")));

    // The computed key follows the same four changes: Bo, Bosse, Carl, Carlo.
    ASSERT_EQ(dependent.size(), 4);
    EXPECT_EQ(dependent.last().newValue, QVariant(QStringLiteral("Carlo")));
    // It is not enough that bo's changes are ignored: the observation must have let go of bo
    // altogether.
    EXPECT_FALSE(bo->hasObservers());
}

TEST_F(KeyValueCodingTest, CountOperatorAndToManyChanges)
{
    QList<Notice> count, children;
    anna->addObserver(owner.get(), QStringLiteral("children.@count"), NewOld, recorder(&count));
    anna->addObserver(owner.get(), QStringLiteral("children"), KeyValueObservingOptionNew, recorder(&children));
    auto c1 = make<KvcPerson>();
    // The ages 7 and 3 are what the operators below work on.
    c1->setValueForKey(7, QStringLiteral("age"));
    auto c2 = make<KvcPerson>();
    c2->setValueForKey(3, QStringLiteral("age"));
    anna->addChild(c1.get());
    anna->addChild(c2.get());
    ASSERT_EQ(count.size(), 2);
    // The old count is 1, not 2, so it must have been taken before the child was appended.
    EXPECT_EQ(count[1].oldValue, QVariant(qint64(1)));
    EXPECT_EQ(count[1].newValue, QVariant(qint64(2)));
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[1].kind, KeyValueChangeKind::Insertion);
    EXPECT_EQ(children[1].indexes, (QList<qint64>{1}));

    // With ages 7 and 3 the sum is 10 and the average 10 / 2 = 5.0. A plain key after a to-many
    // key collects one value per child in list order, and a path through the missing spouse is
    // empty.
    struct Case { const char* path; QVariant expected; };
    const Case cases[] = {
        {"children.@count", qint64(2)},
        {"children.@sum.age", qint64(10)},
        {"children.@max.age", qint64(7)},
        {"children.@min.age", qint64(3)},
        {"children.@avg.age", 5.0},
        {"children.age", QVariantList{qint64(7), qint64(3)}},
        {"spouse.firstName", QVariant()},
        {"firstName", QStringLiteral("Anna")},
    };
    for (const Case& c : cases) EXPECT_EQ(anna->valueForKeyPath(QString::fromLatin1(c.path)), c.expected) << c.path;
}

TEST_F(KeyValueCodingTest, RemovalDuringANoticeAndWithTheOwner)
{
    int first = 0, second = 0, third = 0;
    // Both tokens are captured by reference, because the first callback is created before either
    // is known; a copy would stay 0. With options 0 there is no initial notice, so the callback
    // cannot run before they are set.
    quint64 secondToken = 0;
    quint64 firstToken = 0;
    firstToken = anna->addObserver(owner.get(), QStringLiteral("firstName"), 0, [&](KeyValueCoding*, const QString&, const KeyValueChange&) {
        ++first;
        anna->removeObserver(secondToken); // a later observer removed while the notice runs
        anna->removeObserver(firstToken);  // and itself
    });
    secondToken = anna->addObserver(owner.get(), QStringLiteral("firstName"), 0, [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++second; });
    auto shortLived = std::make_unique<QObject>();
    anna->addObserver(shortLived.get(), QStringLiteral("firstName"), 0, [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++third; });

    // The first observer removes the second before its turn comes, so second stays 0, while the
    // third must still be reached although the list changed during the notice.
    anna->setFirstName(QStringLiteral("A"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 1);

    shortLived.reset(); // its observations end with it
    anna->setFirstName(QStringLiteral("B"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(third, 1);
    // Two observations ended by token and the third with its owner, so none is left.
    EXPECT_FALSE(anna->hasObservers());
}

TEST_F(KeyValueCodingTest, RemovalByOwnerAndKeyPathKeepsOtherObservations)
{
    QList<Notice> a, b;
    anna->addObserver(owner.get(), QStringLiteral("firstName"), KeyValueObservingOptionNew, recorder(&a));
    anna->addObserver(owner.get(), QStringLiteral("lastName"), KeyValueObservingOptionNew, recorder(&b));
    // Removal needs both owner and key path to match: the same owner's lastName observation must
    // go on.
    anna->removeObserver(owner.get(), QStringLiteral("firstName"));
    anna->setFirstName(QStringLiteral("X"));
    anna->setLastName(QStringLiteral("Y"));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(b.size(), 1);
}

TEST_F(KeyValueCodingTest, ObjectsDestroyedWhileObservedLeaveNoDanglingObservations)
{
    QList<Notice> notices;
    auto spouse = make<KvcPerson>();
    {
        auto temp = make<KvcPerson>();
        temp->addObserver(owner.get(), QStringLiteral("firstName"), KeyValueObservingOptionNew, recorder(&notices));
        // Set before the path is observed, so that the observation attaches to the spouse at once,
        // as the check below shows.
        temp->setSpouse(spouse.get());
        temp->addObserver(owner.get(), QStringLiteral("spouse.firstName"), KeyValueObservingOptionNew, recorder(&notices));
        EXPECT_TRUE(spouse->hasObservers());
        // Empties the list so that the last check speaks only of what happens after temp is gone.
        notices.clear();
    } // the observed root is gone; its path no longer reaches the spouse
    EXPECT_FALSE(spouse->hasObservers());
    spouse->setFirstName(QStringLiteral("Later"));
    EXPECT_TRUE(notices.isEmpty());
    owner.reset(); // removing the owner's (already ended) observations is harmless
}

// A person that clears its maker's weak reference when it dies.
class KvcMadePerson : public KvcPerson {
public:
    // The destructor writes through slot, so the pointer it refers to must outlive this object.
    explicit KvcMadePerson(KvcPerson** slot) : slot_(slot) {}
    ~KvcMadePerson() override { *slot_ = nullptr; }

private:
    KvcPerson** slot_;
};

// Makes its object on demand and keeps it only while someone holds it, as
// the object store's identity map does.
class KvcLazyHolder : public Object {
public:
    QString className() const override { return QStringLiteral("KvcLazyHolder"); }
    // Hands out the living object if there is one and otherwise makes a new one. After a first
    // read the returned variant is its only holder, so if the caller drops that, the person dies,
    // made turns null again and the next read creates a different person.
    QVariant valueForKey(const QString& key) const override
    {
        if (key != QLatin1String("made")) return Object::valueForKey(key);
        if (made) return toVariant(Ref<KvcPerson>(made));
        auto person = make<KvcMadePerson>(&made);
        made = person.get();
        return toVariant(person);
    }
    // Not a Ref, since that would keep the person alive for good; mutable because the const
    // valueForKey sets it.
    mutable KvcPerson* made = nullptr;
};

TEST_F(KeyValueCodingTest, AnObjectReachedOnlyThroughAnObservedPathLivesAsLongAsTheObservation)
{
    auto holder = make<KvcLazyHolder>();
    QList<Notice> notices;
    // Registering reads made and has to hold on to the person it gets, or that person would die at
    // once with nothing left to observe.
    const quint64 token = holder->addObserver(owner.get(), QStringLiteral("made.firstName"), KeyValueObservingOptionNew,
                                              recorder(&notices));
    ASSERT_TRUE(holder->made) << "only the observation holds the object on its path";
    {
        // This read must return the very person being observed; a newly made one could be renamed
        // without any notice. The inner scope drops this reference again, so that afterwards the
        // observation is once more the only holder.
        Ref<KvcPerson> again = objectFromVariant<KvcPerson>(holder->valueForKey(QStringLiteral("made")));
        again->setFirstName(QStringLiteral("Renamed"));
    }
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().newValue.toString(), QStringLiteral("Renamed"));

    holder->removeObserver(token);
    EXPECT_EQ(holder->made, nullptr) << "ending the observation lets the object go";
}

TEST_F(KeyValueCodingTest, QObjectControllersTakePartInKeyPaths)
{
    // Lives on the stack, unlike the persons created with make, and offers the same observing
    // calls through its KeyValueCoding base.
    KvcController controller;
    QList<Notice> notices;
    controller.addObserver(owner.get(), QStringLiteral("person.fullName"), KeyValueObservingOptionNew, recorder(&notices));
    controller.setPerson(anna.get());
    anna->setFirstName(QStringLiteral("Annika"));
    // Setting the person gives the first notice. The second comes from anna's firstName by way of
    // the computed fullName at the end of the path.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[1].newValue, QVariant(QStringLiteral("Annika Berg")));
    EXPECT_EQ(controller.valueForKeyPath(QStringLiteral("person.lastName")), QVariant(QStringLiteral("Berg")));
    // Walks to the person and sets only the last key there. It comes after the size check because
    // it changes fullName once more.
    controller.setValueForKeyPath(QStringLiteral("Lund"), QStringLiteral("person.lastName"));
    EXPECT_EQ(anna->valueForKey(QStringLiteral("lastName")), QVariant(QStringLiteral("Lund")));
}

TEST_F(KeyValueCodingTest, KeysDependingOnASettingFollowTheSetting)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // Gives the shared setting a known value before observing, so the switch to true below is a
    // real change.
    defaults->setBool(false, QStringLiteral("KvcTestReversedNames"));
    QList<Notice> notices;
    anna->addObserver(owner.get(), QStringLiteral("formattedName"), NewOld, recorder(&notices));
    defaults->setBool(true, QStringLiteral("KvcTestReversedNames"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].oldValue, QVariant(QStringLiteral("Anna Berg")));
    EXPECT_EQ(notices[0].newValue, QVariant(QStringLiteral("Berg, Anna")));
    // The reverse lookup, from a setting to the computed keys that named it when they were
    // registered.
    EXPECT_EQ(anna->classObject()->keysAffectedBySetting(QStringLiteral("KvcTestReversedNames")),
              QStringList{QStringLiteral("formattedName")});
    // The defaults object is shared, so the setting is taken out again to keep it from reaching
    // other tests.
    defaults->removeObjectForKey(QStringLiteral("KvcTestReversedNames"));
}

TEST_F(KeyValueCodingTest, VariantsNameTheSameObjectByIdentity)
{
    auto other = make<KvcPerson>();
    QObject q;
    // One variant is made from the Ref and one from the raw pointer; both must count as the same
    // object.
    EXPECT_TRUE(isSameObject(toVariant(anna), toVariant(anna.get())));
    EXPECT_FALSE(isSameObject(toVariant(anna), toVariant(other)));
    EXPECT_TRUE(isSameObject(QVariant::fromValue(&q), QVariant::fromValue(&q)));
    EXPECT_FALSE(isSameObject(QVariant::fromValue(&q), toVariant(anna)));
    // Values that are not objects compare by content, and an empty variant matches another empty
    // one but not 0.
    EXPECT_TRUE(isSameObject(QVariant(QStringLiteral("x")), QVariant(QStringLiteral("x"))));
    EXPECT_TRUE(isSameObject(QVariant(), QVariant()));
    EXPECT_FALSE(isSameObject(QVariant(), QVariant(0)));
    EXPECT_EQ(kvcFromVariant(toVariant(anna)), anna.get());
    // A variant without an object gives null, so callers can test for it.
    EXPECT_EQ(kvcFromVariant(QVariant(3)), nullptr);
}

} // namespace
