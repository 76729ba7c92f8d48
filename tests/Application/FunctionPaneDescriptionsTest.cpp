/*
 * Exercises pane descriptions, the container that keeps a path of them with a back and forward
 * history, and the lookup from model objects to edit panes. The container tests are table driven:
 * small factories build operations, the tables pair them with the state expected afterwards, and
 * one loop applies them in order to a single container, so each step depends on the ones before
 * it. Paths and histories are compared as joined pane names, while object identity is checked
 * separately, because snapshots hold copies that carry the same names as their originals. The last
 * group runs on a tree fixture that supplies the managed object context.
 */
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"

#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/TreeFixture.h"
#include "support/TestSupport.h"

#include <QObject>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace FunctionPaneDescriptionsTest_detail {

// A pane class as the pane framework registers them: a class object that
// answers the description's class operations.
class TestPane : public QObject {
public:
    // The parameter hides the member inside the initializer's parentheses, so the raw pointer
    // passed in is what the reference is made from. The test later compares this reference with
    // the description that made the pane.
    explicit TestPane(FunctionPaneDescription* description) : description(description) {}
    FunctionPaneDescriptionRef description;
};

// The class object is found by name in the registry and then asked for a title, an icon or a pane.
// Each operation receives the description, so one class object can serve many descriptions and
// keeps no state of its own.
class TestPaneClass : public Platform::ClassObject, public FunctionPaneClassOperations {
public:
    using Platform::ClassObject::ClassObject;
    QString displayNameWithDescription(FunctionPaneDescription* description) const override
    {
        // The title depends on an attribute, which shows that the description itself reached the
        // class: with "name" set to "Anna" it becomes "Title of Anna".
        return QStringLiteral("Title of ") + description->localFunctionPaneAttributes().value("name").toString();
    }
    QImage displayIconWithDescription(FunctionPaneDescription*) const override
    {
        // A QImage made from a size and format starts with undefined pixels, so it is filled
        // before being returned. The test looks only at the 16 by 16 size.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }
    // The pane is created without a parent, so the caller owns it and has to delete it.
    QObject* createFunctionPane(FunctionPaneDescription* description) const override { return new TestPane(description); }
};

// A plain model object to keep in attributes.
class Thing : public Platform::Object {};

// The pane names of a path or snapshot, comma separated.
QString names(const FunctionPaneDescriptionsSnapshot& path)
{
    // Gives "R,A,B" for a path of three. An empty path gives an empty string, and two different
    // descriptions of the same name look alike here, so identity needs its own check.
    QStringList result;
    for (const FunctionPaneDescriptionRef& d : path) result << d->functionPaneName();
    return result.join(',');
}

QString historyNames(const FunctionPaneDescriptionsContainer& container)
{
    // Snapshots are joined in the container's order, so "R|R,A" means that index 0 holds R and
    // index 1 holds R,A. An empty history gives an empty string.
    QStringList result;
    for (const FunctionPaneDescriptionsSnapshot& s : container.functionPaneDescriptionsHistory()) result << names(s);
    return result.join('|');
}

QString snapshotListNames(const QList<FunctionPaneDescriptionsSnapshot>& list)
{
    // Keeps the order of the list it is given, which matters for the menu lists: the one for going
    // back runs from newest to oldest.
    QStringList result;
    for (const FunctionPaneDescriptionsSnapshot& s : list) result << names(s);
    return result.join('|');
}

} // namespace FunctionPaneDescriptionsTest_detail

using namespace FunctionPaneDescriptionsTest_detail;

// --- the description

TEST(FunctionPaneDescriptions, CopyHasNewIdentifierAndSharesValues)
{
    Platform::ManagedObjectContext* context = nullptr;
    FunctionPaneDescriptionRef source = FunctionPaneDescription::create(QStringLiteral("EditPersonSheetPane"), context);
    Platform::Ref<Thing> person(new Thing);
    source->localFunctionPaneAttributes().insert(QStringLiteral("personObject"), Platform::toVariant(person));
    source->localFunctionPaneAttributes().insert(QStringLiteral("zoom"), 150);

    // The copy takes over name, context and attribute values but gets an identifier of its own.
    FunctionPaneDescriptionRef copy = source->copy();
    EXPECT_EQ(copy->functionPaneName(), source->functionPaneName());
    EXPECT_EQ(copy->managedObjectContext(), source->managedObjectContext());
    EXPECT_TRUE(functionPaneAttributesAreEqual(copy->localFunctionPaneAttributes(), source->localFunctionPaneAttributes()));
    EXPECT_FALSE(copy->uniqueIdentifier().isEmpty());
    EXPECT_NE(copy->uniqueIdentifier(), source->uniqueIdentifier());
    // Equality does not follow the contents. Name, context and attributes all match at this point,
    // yet the two descriptions are unequal in both directions, and each equals only itself.
    EXPECT_FALSE(copy->isEqual(source.get()));
    EXPECT_FALSE(source->isEqual(copy.get()));
    EXPECT_TRUE(source->isEqual(source.get()));
    EXPECT_TRUE(copy->isEqual(copy.get()));
    EXPECT_FALSE(source->isEqual(nullptr));

    // The dictionaries are separate; the model object in them is shared.
    copy->localFunctionPaneAttributes().insert(QStringLiteral("zoom"), 50);
    // A key added to the copy must not show up in the source, just as the changed zoom must not:
    // 50 in the copy leaves 150 in the source.
    copy->localFunctionPaneAttributes().insert(QStringLiteral("extra"), true);
    EXPECT_EQ(source->localFunctionPaneAttributes().value(QStringLiteral("zoom")).toInt(), 150);
    EXPECT_FALSE(source->localFunctionPaneAttributes().contains(QStringLiteral("extra")));
    EXPECT_EQ(Platform::objectFromVariant(copy->localFunctionPaneAttributes().value(QStringLiteral("personObject"))),
              person.get());

    // The name is separate too, so renaming the source after the copy was made leaves the copy
    // with the old name.
    source->setFunctionPaneName(QStringLiteral("EditFamilySheetPane"));
    EXPECT_EQ(source->functionPaneName(), QStringLiteral("EditFamilySheetPane"));
    EXPECT_EQ(copy->functionPaneName(), QStringLiteral("EditPersonSheetPane"));
}

TEST(FunctionPaneDescriptions, AttributeEqualityComparesObjectsByIdentity)
{
    // The two objects are of the same class and carry no data, so nothing but their identity can
    // tell them apart.
    Platform::Ref<Thing> a(new Thing), b(new Thing);
    const QVariantMap base{{"object", Platform::toVariant(a)}, {"zoom", 100}};
    struct Case { const char* name; QVariantMap other; bool equal; };
    // Each unequal case differs from the base in one respect. "other key" still has two entries,
    // so comparing sizes would not be enough, and "missing key" has entries that all match, so
    // checking only the keys of the smaller map would not be either.
    const Case cases[] = {
        {"same values", QVariantMap{{"object", Platform::toVariant(a)}, {"zoom", 100}}, true},
        {"other object", QVariantMap{{"object", Platform::toVariant(b)}, {"zoom", 100}}, false},
        {"other number", QVariantMap{{"object", Platform::toVariant(a)}, {"zoom", 101}}, false},
        {"missing key", QVariantMap{{"object", Platform::toVariant(a)}}, false},
        {"other key", QVariantMap{{"object", Platform::toVariant(a)}, {"scale", 100}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(functionPaneAttributesAreEqual(base, c.other), c.equal) << c.name;
}

TEST(FunctionPaneDescriptions, SettingAnAttributeToNilRemovesIt)
{
    Platform::ManagedObjectContext* context = nullptr;
    // This description never has an attribute set. It is the yardstick for the other one, which
    // must end up equal to it once its attributes are removed.
    FunctionPaneDescriptionRef fresh = FunctionPaneDescription::create(QStringLiteral("EditPersonSheetPane"), context);
    FunctionPaneDescriptionRef used = FunctionPaneDescription::create(QStringLiteral("EditPersonSheetPane"), context);
    Platform::Ref<Thing> person(new Thing);
    used->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), Platform::toVariant(person));
    used->setLocalFunctionPaneAttribute(QStringLiteral("zoom"), 150);
    EXPECT_EQ(used->localFunctionPaneAttributes().size(), 2);
    // The key path first reads the attribute dictionary and then the entry in it, so attributes
    // can be reached by key as well as through the accessor.
    EXPECT_EQ(Platform::objectFromVariant(used->valueForKeyPath(QStringLiteral("localFunctionPaneAttributes.personObject"))),
              person.get());

    struct Case { const char* name; QVariant nil; };
    // Nil comes in two forms. The first variant is invalid; the second is valid but holds a null
    // object pointer, so a test of isValid() alone would store it instead of removing the key.
    const Case cases[] = {{"invalid", QVariant()}, {"null object", QVariant::fromValue<QObject*>(nullptr)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set again in each round, because the round before has removed them and
        // the removal would otherwise have nothing to act on.
        used->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), Platform::toVariant(person));
        used->setLocalFunctionPaneAttribute(QStringLiteral("zoom"), 150);
        used->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), c.nil);
        used->setLocalFunctionPaneAttribute(QStringLiteral("zoom"), c.nil);
        EXPECT_TRUE(used->localFunctionPaneAttributes().isEmpty());
        EXPECT_TRUE(functionPaneAttributesAreEqual(used->localFunctionPaneAttributes(), fresh->localFunctionPaneAttributes()));
    }
    // Removing a key that is not there changes nothing; 0, false and "" are values.
    used->setLocalFunctionPaneAttribute(QStringLiteral("absent"), QVariant());
    // Only nil removes a key. Testing a value for truth instead would lose these entries, and the
    // exact map comparison below would fail.
    used->setLocalFunctionPaneAttribute(QStringLiteral("mode"), 0);
    used->setLocalFunctionPaneAttribute(QStringLiteral("flag"), false);
    used->setLocalFunctionPaneAttribute(QStringLiteral("search"), QString());
    EXPECT_EQ(used->localFunctionPaneAttributes(), (QVariantMap{{"mode", 0}, {"flag", false}, {"search", QString()}}));
}

TEST(FunctionPaneDescriptions, PaneClassIsLookedUpByName)
{
    auto& registry = Platform::ClassRegistry::shared();
    // The registry is shared and nothing here unregisters the names, so they remain known to it
    // after this test.
    registry.registerClass<TestPaneClass>(QStringLiteral("TestListPane"), QString());
    // This name has a class, but one without the pane operations. Finding a class is therefore not
    // enough: the lookup must also check that it can answer for panes.
    registry.ensureClass(QStringLiteral("NotAPane"));

    FunctionPaneDescriptionRef description = FunctionPaneDescription::create(QStringLiteral("TestListPane"), nullptr);
    description->localFunctionPaneAttributes().insert(QStringLiteral("name"), QStringLiteral("Anna"));
    EXPECT_EQ(description->functionPaneClassForDescription(), registry.classNamed(QStringLiteral("TestListPane")));
    EXPECT_EQ(description->displayTitle(), QStringLiteral("Title of Anna"));
    EXPECT_EQ(description->displayIcon().size(), QSize(16, 16));
    // The pane has no parent, so the unique_ptr takes ownership and deletes it at the end of the
    // test.
    std::unique_ptr<QObject> pane(description->functionPaneForDescription());
    auto* testPane = dynamic_cast<TestPane*>(pane.get());
    ASSERT_NE(testPane, nullptr);
    // The pane must receive this very description, not a copy, so that later changes to its
    // attributes are seen by both.
    EXPECT_EQ(testPane->description.get(), description.get());
    EXPECT_FALSE(Testing::logContains(QStringLiteral("No Function Pane")));

    // Unknown names and registered classes that are no panes fail alike,
    // logging each time the class is asked for.
    for (const QString& name : {QStringLiteral("NoSuchPane"), QStringLiteral("NotAPane")}) {
        // The log is cleared before each of the two calls, so a message left by an earlier call
        // cannot satisfy the check for a later one.
        Testing::clearCapturedLog();
        // The same description found its class a moment ago under another name. After the rename
        // it must look the class up afresh and not keep the earlier result.
        description->setFunctionPaneName(name);
        EXPECT_EQ(description->functionPaneClassForDescription(), nullptr) << qPrintable(name);
        EXPECT_TRUE(Testing::logContains(QStringLiteral("No Function Pane for Pane Name ") + name));
        Testing::clearCapturedLog();
        EXPECT_EQ(description->functionPaneForDescription(), nullptr);
        EXPECT_TRUE(Testing::logContains(QStringLiteral("No Function Pane for Pane Name ") + name));
        // Without a class the title is a null string, which is stricter than an empty one, and the
        // icon is a null image.
        EXPECT_TRUE(description->displayTitle().isNull());
        EXPECT_TRUE(description->displayIcon().isNull());
    }
}

// --- the container's path and history

namespace FunctionPaneDescriptionsTest_detail {

// One operation together with the complete state expected after it. A step that should do nothing
// repeats the previous path, history and index and expects 0 notices.
struct Step {
    std::function<void(FunctionPaneDescriptionsContainer&)> operation;
    const char* what;
    QString path;    // pane names of the path
    QString history; // snapshots, oldest first, separated by '|'
    // The index of the snapshot being shown, or -1 while the path is live, meaning that it is not
    // taken from the history.
    int index;
    // The same number is expected of the notices sent before a change, since the two kinds come in
    // pairs.
    int notices;     // did-change notices of "functionPaneDescriptions" this step
};

// A named run of steps on one container. The steps cannot be reordered or taken out singly,
// because each expected history includes what the earlier steps left behind.
struct Sequence {
    const char* name;
    QStringList initialPath; // after the root "R"
    QList<Step> steps;
};

// Makes a new description at every call, so two results with the same name are still different
// objects and unequal.
FunctionPaneDescriptionRef pane(const char* name) { return FunctionPaneDescription::create(QString::fromLatin1(name), nullptr); }

using C = FunctionPaneDescriptionsContainer;
// The lambda captures the name as a pointer, which is fine for the string literals used here, and
// makes the pane only when the step runs. Running the operation twice would add two different
// descriptions.
auto add(const char* n, bool s) { return [=](C& c) { c.addFunctionPaneDescription(pane(n), s); }; }
auto back() { return [](C& c) { c.goBackInHistory(); }; }
auto forward() { return [](C& c) { c.goForwardInHistory(); }; }
auto jump(qint64 i) { return [=](C& c) { c.jumpToFunctionPaneDescriptionsInHistoryAtIndex(i); }; }
auto popLast(bool s) { return [=](C& c) { c.removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(s); }; }
// The index names the last description that stays: cutting R,A,B,C to 0 leaves R, while 3, the
// top, or anything beyond it changes nothing.
auto cutTo(qint32 i, bool s) { return [=](C& c) { c.removeFunctionPaneDescriptionsToIndex(i, s); }; }
auto removeAt(qint32 i, bool s) { return [=](C& c) { c.removeFunctionPaneAtIndex(i, s); }; }
// Removal goes by equality, so the description is fetched from the path when the step runs. A new
// pane of the same name would not match. The path must not be empty, as last() requires an
// element.
auto removeTop(bool s) { return [=](C& c) { c.removeFunctionPaneDescription(c.functionPaneDescriptions().last(), s); }; }
// Takes no index and replaces the last description of the path, unlike the variant below.
auto replaceTop(const char* n, bool s) { return [=](C& c) { c.replaceFunctionPaneWithFunctionPaneDescription(pane(n), s); }; }
auto replaceAt(qint32 i, const char* n, bool s) { return [=](C& c) { c.replaceFunctionPaneAtIndex(i, pane(n), s); }; }
auto snapshot() { return [](C& c) { c.takeHistorySnapshotOfCurrentFunctionPaneDescriptions(); }; }
auto flush() { return [](C& c) { c.flushHistory(); }; }

} // namespace FunctionPaneDescriptionsTest_detail

// Steps run in order on one container per sequence, and after each one the path, history, index
// and notices are checked, along with the rules that tie them together.
TEST(FunctionPaneDescriptions, ContainerHistoryFollowsTheOperations)
{
    // Going back from a live path first stores that path: with R|R,A recorded and R,A,B live, the
    // history becomes R|R,A|R,A,B and index 1 is shown. Adding C there first drops the snapshots
    // from index 1 on, leaving R, then records the current R,A, giving R|R,A and the live path
    // R,A,C. Most edits record the path before the change; popping the top records it afterwards,
    // so popping B from R,A,B records R,A. Jumps are checked against the history before the live
    // path is stored, so index 2 is refused while there are two snapshots.
    const QList<Sequence> sequences = {
        {"walk-through", {}, {
            {add("A", true), "add A", "R,A", "R", -1, 1},
            {add("B", true), "add B", "R,A,B", "R|R,A", -1, 1},
            {back(), "back from the live path keeps it", "R,A", "R|R,A|R,A,B", 1, 1},
            {back(), "back", "R", "R|R,A|R,A,B", 0, 1},
            {back(), "back at the oldest", "R", "R|R,A|R,A,B", 0, 0},
            {forward(), "forward", "R,A", "R|R,A|R,A,B", 1, 1},
            {add("C", true), "an edit drops the snapshots from the index on", "R,A,C", "R|R,A", -1, 1},
            {forward(), "forward on the live path", "R,A,C", "R|R,A", -1, 0},
        }},
        {"edits without snapshots", {"A"}, {
            {add("B", false), "add", "R,A,B", "", -1, 1},
            {replaceTop("C", false), "replace top", "R,A,C", "", -1, 1},
            {replaceAt(1, "D", false), "replace at", "R,D,C", "", -1, 1},
            {removeAt(1, false), "remove at", "R,C", "", -1, 1},
            {removeTop(false), "remove equal", "R", "", -1, 1},
            {back(), "back without history", "R", "", -1, 0},
        }},
        {"edits snapshot before the change", {"A"}, {
            {replaceTop("B", true), "replace top", "R,B", "R,A", -1, 1},
            {replaceAt(0, "S", true), "replace root", "S,B", "R,A|R,B", -1, 1},
            {add("C", true), "add", "S,B,C", "R,A|R,B|S,B", -1, 1},
            {removeAt(1, true), "remove at", "S,C", "R,A|R,B|S,B|S,B,C", -1, 1},
            {removeTop(true), "remove equal", "S", "R,A|R,B|S,B|S,B,C|S,C", -1, 1},
        }},
        {"popping the top snapshots after the removal", {"A", "B"}, {
            {popLast(true), "pop with snapshot", "R,A", "R,A", -1, 1},
            {popLast(false), "pop without", "R", "R,A", -1, 1},
            {popLast(true), "the root stays", "R", "R,A", -1, 0},
        }},
        {"cutting back to the root", {"A", "B", "C"}, {
            {cutTo(3, true), "cut to the top", "R,A,B,C", "", -1, 0},
            {cutTo(7, true), "cut beyond", "R,A,B,C", "", -1, 0},
            {cutTo(0, true), "cut to the root", "R", "R,A,B,C", -1, 1},
        }},
        {"jumps", {"A"}, {
            {add("B", true), "add", "R,A,B", "R,A", -1, 1},
            {add("C", true), "add", "R,A,B,C", "R,A|R,A,B", -1, 1},
            {jump(2), "jump past the end", "R,A,B,C", "R,A|R,A,B", -1, 0},
            {jump(-1), "jump before the start", "R,A,B,C", "R,A|R,A,B", -1, 0},
            {jump(0), "jump from the live path keeps it", "R,A", "R,A|R,A,B|R,A,B,C", 0, 1},
            {jump(2), "jump forward", "R,A,B,C", "R,A|R,A,B|R,A,B,C", 2, 1},
            {jump(3), "jump past the end", "R,A,B,C", "R,A|R,A,B|R,A,B,C", 2, 0},
            {forward(), "forward at the newest", "R,A,B,C", "R,A|R,A,B|R,A,B,C", 2, 0},
            {jump(1), "jump back", "R,A,B", "R,A|R,A,B|R,A,B,C", 1, 1},
            {snapshot(), "a pane's own snapshot collapses", "R,A,B", "R,A|R,A,B", -1, 0},
        }},
        {"popping after going back", {"A"}, {
            {add("B", true), "add", "R,A,B", "R,A", -1, 1},
            {back(), "back", "R,A", "R,A|R,A,B", 0, 1},
            {popLast(true), "pop collapses, then records", "R", "R", -1, 1},
        }},
        {"flushing", {"A"}, {
            {add("B", true), "add", "R,A,B", "R,A", -1, 1},
            {back(), "back", "R,A", "R,A|R,A,B", 0, 1},
            {flush(), "flush keeps the path", "R,A", "", -1, 1},
            {back(), "nothing to go back to", "R,A", "", -1, 0},
        }},
    };

    for (const Sequence& sequence : sequences) {
        FunctionPaneDescriptionsContainerRef container =
            FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(pane("R"));
        // The starting path is built without snapshots and before the observer is added, so every
        // sequence begins with an empty history and no counted notices.
        for (const QString& name : sequence.initialPath)
            container->addFunctionPaneDescription(pane(name.toLatin1().constData()), false);
        QObject owner;
        // The observer refers to these counters, so they live outside the step loop and are reset
        // for each step.
        int notices = 0, priors = 0;
        // With the prior option the observer is called twice per change, once before and once
        // after it, and isPrior tells the calls apart.
        container->addObserver(&owner, FunctionPaneDescriptionsContainer::FunctionPaneDescriptionsKey,
                               Platform::KeyValueObservingOptionPrior,
                               [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
                                   ++(change.isPrior ? priors : notices);
                               });
        for (const Step& step : sequence.steps) {
            notices = priors = 0;
            step.operation(*container);
            const QString where = QStringLiteral("%1: %2").arg(QLatin1String(sequence.name), QLatin1String(step.what));
            EXPECT_EQ(names(container->functionPaneDescriptions()), step.path) << qPrintable(where);
            EXPECT_EQ(historyNames(*container), step.history) << qPrintable(where);
            EXPECT_EQ(container->currentIndexInHistory(), step.index) << qPrintable(where);
            EXPECT_EQ(notices, step.notices) << qPrintable(where);
            // An announcement without a change, or a change that was not announced, would make the
            // two counts differ.
            EXPECT_EQ(priors, step.notices) << qPrintable(where);
            const int index = container->currentIndexInHistory();
            // At -1 the path is live and there is no snapshot to compare it with.
            if (index != -1) {
                // The path holds the very objects of the snapshot it came from.
                const FunctionPaneDescriptionsSnapshot& restored = container->functionPaneDescriptionsHistory()[index];
                // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves
                // the whole test, so later sequences would not run either.
                ASSERT_EQ(container->functionPaneDescriptions().size(), restored.size()) << qPrintable(where);
                for (qsizetype i = 0; i < restored.size(); ++i)
                    EXPECT_EQ(container->functionPaneDescriptions()[i].get(), restored[i].get()) << qPrintable(where);
            }
            const qsizetype snapshots = container->functionPaneDescriptionsHistory().size();
            // With three snapshots, index 0 allows only forward, 1 allows both and 2 only back.
            // The live path counts as lying after the newest snapshot: it can go back as soon as
            // there is one, and never forward.
            EXPECT_EQ(container->canGoBackInHistory(), index > 0 || (index == -1 && snapshots > 0)) << qPrintable(where);
            EXPECT_EQ(container->canGoForwardInHistory(), index != -1 && index + 1 < snapshots) << qPrintable(where);
        }
    }
}

TEST(FunctionPaneDescriptions, SnapshotsHoldCopiesAndBackReturnsThem)
{
    FunctionPaneDescriptionRef root = pane("R");
    FunctionPaneDescriptionRef a = pane("A");
    Platform::Ref<Thing> person(new Thing);
    a->localFunctionPaneAttributes().insert(QStringLiteral("personObject"), Platform::toVariant(person));
    FunctionPaneDescriptionsContainerRef container = FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(root);
    EXPECT_FALSE(container->canGoBackInHistory());
    // The snapshot taken here holds a copy of the root alone, while the path receives the new
    // description itself.
    container->addFunctionPaneDescription(a, true);
    EXPECT_TRUE(container->canGoBackInHistory());
    EXPECT_FALSE(container->canGoForwardInHistory());
    EXPECT_EQ(container->functionPaneDescriptions().last().get(), a.get()); // the object itself, not a copy

    // This stores the live path R,A as copies at index 1 and shows index 0. Going forward then
    // shows index 1, so both descriptions in the path are now copies and neither original is left
    // in it.
    container->goBackInHistory();
    EXPECT_TRUE(container->canGoForwardInHistory());
    container->goForwardInHistory();
    const FunctionPaneDescriptionsSnapshot& path = container->functionPaneDescriptions();
    ASSERT_EQ(path.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const FunctionPaneDescriptionRef& before = i == 0 ? root : a;
        EXPECT_NE(path[i].get(), before.get());
        EXPECT_NE(path[i]->uniqueIdentifier(), before->uniqueIdentifier());
        EXPECT_EQ(path[i]->functionPaneName(), before->functionPaneName());
        EXPECT_EQ(path[i]->managedObjectContext(), before->managedObjectContext());
        EXPECT_TRUE(functionPaneAttributesAreEqual(path[i]->localFunctionPaneAttributes(), before->localFunctionPaneAttributes()));
    }
    // Copying stops at the attributes: the copied description refers to the same model object as
    // the original.
    EXPECT_EQ(Platform::objectFromVariant(path[1]->localFunctionPaneAttributes().value(QStringLiteral("personObject"))),
              person.get());

    // A pane changing its description in place after a snapshot leaves the
    // snapshot as it was.
    container->takeHistorySnapshotOfCurrentFunctionPaneDescriptions();
    // The snapshot just taken has its own copy of this description. Had the history stored the
    // path's object instead, the 7 would appear there and the check below would fail.
    container->functionPaneDescriptions().last()->localFunctionPaneAttributes().insert(QStringLiteral("personObject"), 7);
    EXPECT_TRUE(Platform::objectFromVariant(container->functionPaneDescriptionsHistory().last().last()->localFunctionPaneAttributes().value(
                    QStringLiteral("personObject"))) == person.get());
}

TEST(FunctionPaneDescriptions, SnapshotListsForTheBackAndForwardMenus)
{
    FunctionPaneDescriptionsContainerRef container = FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(pane("R"));
    // A new container has only its live path, so both menus start out empty.
    EXPECT_TRUE(container->allFunctionPaneDescriptionsBeforeCurrentDescription().isEmpty());
    EXPECT_TRUE(container->allFunctionPaneDescriptionsAfterCurrentDescription().isEmpty());
    container->addFunctionPaneDescription(pane("A"), true);
    container->addFunctionPaneDescription(pane("B"), true);
    container->addFunctionPaneDescription(pane("C"), true);

    // The cases share one container and run in order. Both lists begin with the snapshot nearest
    // to the current one: at index 1 of four, the list before is R and the list after is R,A,B
    // followed by R,A,B,C. Hence the first runs from newest to oldest and the second from oldest
    // to newest.
    struct Case { std::function<void(C&)> operation; const char* what; QString before; QString after; };
    const Case cases[] = {
        {[](C&) {}, "live path: every snapshot, newest first", "R,A,B|R,A|R", ""},
        {back(), "back to 2", "R,A|R", "R,A,B,C"},
        {jump(1), "at 1", "R", "R,A,B|R,A,B,C"},
        {jump(0), "at the oldest", "", "R,A|R,A,B|R,A,B,C"},
        {jump(3), "at the newest", "R,A,B|R,A|R", ""},
    };
    for (const Case& c : cases) {
        c.operation(*container);
        EXPECT_EQ(snapshotListNames(container->allFunctionPaneDescriptionsBeforeCurrentDescription()), c.before) << c.what;
        EXPECT_EQ(snapshotListNames(container->allFunctionPaneDescriptionsAfterCurrentDescription()), c.after) << c.what;
    }

    // The path bar jumps with a snapshot from those lists; one from elsewhere
    // (even with the same names) matches none.
    const FunctionPaneDescriptionsSnapshot target = container->allFunctionPaneDescriptionsBeforeCurrentDescription().last();
    // The last entry of the list before the current one is the oldest snapshot, so this goes from
    // index 3 to 0.
    container->jumpToFunctionPaneDescriptionsInHistory(target);
    EXPECT_EQ(container->currentIndexInHistory(), 0);
    // Index 1 also reads R,A, but it holds other description objects. Matching by name would move
    // the index to 1, so staying at 0 shows that names do not count.
    container->jumpToFunctionPaneDescriptionsInHistory(FunctionPaneDescriptionsSnapshot{pane("R"), pane("A")});
    EXPECT_EQ(container->currentIndexInHistory(), 0);
    EXPECT_EQ(names(container->functionPaneDescriptions()), QStringLiteral("R"));
}

TEST(FunctionPaneDescriptions, ObservedPathIsReadableByKey)
{
    FunctionPaneDescriptionsContainerRef container = FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(pane("R"));
    QObject owner;
    // Collects the length of the path reported with each change, in order.
    QList<int> sizes;
    container->addObserver(&owner, QStringLiteral("functionPaneDescriptions"), Platform::KeyValueObservingOptionNew,
                           [&](Platform::KeyValueCoding* object, const QString&, const Platform::KeyValueChange& change) {
                               EXPECT_EQ(object, container.get());
                               sizes << int(change.newValue.toList().size());
                           });
    container->addFunctionPaneDescription(pane("A"), true);
    container->removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(true);
    // Only the root is left by now, so this call removes nothing and sends no notice. That is why
    // two sizes are expected from three calls.
    container->removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(true);
    EXPECT_EQ(sizes, (QList<int>{2, 1}));
    // Read by key, the path arrives as a list of variants, each wrapping the same description
    // object that the typed accessor returns.
    const QVariantList path = container->valueForKey(QStringLiteral("functionPaneDescriptions")).toList();
    ASSERT_EQ(path.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant(path[0]), container->functionPaneDescriptions()[0].get());
}

TEST(FunctionPaneDescriptions, WrongIndexesChangeNothing)
{
    FunctionPaneDescriptionsContainerRef container = FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(pane("R"));
    // The path has one description, so only index 0 is valid. Both calls ask for a snapshot, yet
    // the history stays empty: the range has to be checked before anything is recorded.
    container->removeFunctionPaneAtIndex(3, true);
    container->replaceFunctionPaneAtIndex(-1, pane("X"), true);
    EXPECT_EQ(names(container->functionPaneDescriptions()), QStringLiteral("R"));
    EXPECT_TRUE(container->functionPaneDescriptionsHistory().isEmpty());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("index 3 outside a path of 1")));

    // A container made directly, without the factory that takes a root, has an empty path.
    // Replacing the top then has nothing to replace and must not add the pane instead.
    FunctionPaneDescriptionsContainerRef empty(new FunctionPaneDescriptionsContainer);
    empty->replaceFunctionPaneWithFunctionPaneDescription(pane("X"), false);
    EXPECT_TRUE(empty->functionPaneDescriptions().isEmpty());
}

// --- the model classes' edit panes

class FunctionPaneDescriptionsEditPanes : public TreeFixture {
protected:
    // The base class is set up first, then the edit panes are registered. This happens before
    // every test of the fixture, so registering must bear being repeated within one run.
    void SetUp() override
    {
        TreeFixture::SetUp();
        ObjectEditFunctionPaneDescriptions::registerObjectEditFunctionPaneDescriptions();
    }
};

TEST_F(FunctionPaneDescriptionsEditPanes, EachModelClassAnswersItsEditPane)
{
    // An entity name, the pane expected for it and the single attribute key under which the object
    // is passed. The media entities share one key but have a pane for each kind.
    struct Case { const char* entity; const char* pane; const char* key; };
    const Case cases[] = {
        {"Person", "EditPersonSheetPane", "personObject"},
        {"Family", "EditFamilySheetPane", "familyObject"},
        {"PersonEvent", "EditPersonEventSheetPane", "personEventObject"},
        {"FamilyEvent", "EditFamilyEventSheetPane", "familyEventObject"},
        {"PersonFact", "EditPersonFactSheetPane", "personFactObject"},
        {"Place", "EditPlaceSheetPane", "placeObject"},
        {"Source", "EditSourceSheetPane", "sourceObject"},
        {"ToDo", "EditToDoSheetPane", "toDoObject"},
        {"MediaPicture", "EditPictureMediaSheetPane", "mediaObject"},
        {"MediaPDF", "EditPDFMediaSheetPane", "mediaObject"},
        {"MediaAudio", "EditAudioMediaSheetPane", "mediaObject"},
        {"MediaVideo", "EditVideoMediaSheetPane", "mediaObject"},
        {"MediaURL", "EditURLMediaSheetPane", "mediaObject"},
    };
    for (const Case& c : cases) {
        Platform::ManagedObjectRef object = context->insertNewObject(QString::fromLatin1(c.entity));
        ASSERT_TRUE(object) << c.entity;
        // Asking by key goes through the model object and gives a variant, which has to be
        // unwrapped to the description type. The same answer is later requested by a direct call.
        FunctionPaneDescriptionRef description = Platform::objectFromVariant<FunctionPaneDescription>(
            object->valueForKey(QStringLiteral("objectEditFunctionPaneDescription")));
        ASSERT_TRUE(description) << c.entity;
        EXPECT_EQ(description->functionPaneName(), QString::fromLatin1(c.pane)) << c.entity;
        EXPECT_EQ(description->managedObjectContext(), context.get()) << c.entity;
        // Comparing the whole key list also shows that no other attribute is set.
        EXPECT_EQ(description->localFunctionPaneAttributes().keys(), QStringList{QString::fromLatin1(c.key)}) << c.entity;
        // The attribute holds the inserted object itself, so the pane edits that record and not a
        // copy.
        EXPECT_EQ(Platform::objectFromVariant(description->localFunctionPaneAttributes().value(QString::fromLatin1(c.key))),
                  object.get()) << c.entity;

        // A new description each time.
        FunctionPaneDescriptionRef again =
            ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(dynamic_cast<BaseObject*>(object.get()));
        ASSERT_TRUE(again) << c.entity;
        EXPECT_NE(again.get(), description.get()) << c.entity;
        EXPECT_EQ(again->functionPaneName(), description->functionPaneName()) << c.entity;
    }
}

TEST_F(FunctionPaneDescriptionsEditPanes, OtherRecordsAnswerNil)
{
    // These entities can be inserted like the others but have no edit pane, so both ways of asking
    // must give nothing: an invalid variant by key and a null reference from the direct call.
    for (const char* entity : {"Note", "SourceRepository", "AdditionalName", "SourceRelation"}) {
        Platform::ManagedObjectRef object = context->insertNewObject(QString::fromLatin1(entity));
        ASSERT_TRUE(object) << entity;
        EXPECT_FALSE(object->valueForKey(QStringLiteral("objectEditFunctionPaneDescription")).isValid()) << entity;
        EXPECT_FALSE(ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(
            dynamic_cast<BaseObject*>(object.get()))) << entity;
    }
    // The key must be known to these records as well. An empty result that came from the fallback
    // for undefined keys would leave its name in the log.
    EXPECT_FALSE(Testing::logContains(QStringLiteral("valueForUndefinedKey")));
    // A null object is accepted and gives a null description.
    EXPECT_FALSE(ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(nullptr));
}
