/*
 * These tests check two pane controllers: one that reads and writes its properties as user
 * settings, and one that loads its view from a nib and attaches it to a parent view. A settings
 * read falls through several layers of defaults and lands in a cache of the pane, while a write
 * goes to a key prefixed with a name from the class object. The nib tests follow a pane through
 * loading, placing, removing and placing again, and count the hooks on the way. Class
 * registrations, user defaults and registered nibs are process-wide, so the fixtures register what
 * they need before each test, and the nib fixture removes its nibs afterwards.
 */
#include "Classes/FunctionPanes/NibLoadingPaneController.h"
#include "Classes/FunctionPanes/PreferenceSavingPaneController.h"

#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace Platform;

// ---------------------------------------------------------------------------
// Settings controllers

// A pane with a class default for "count", instance defaults set by the test,
// and a journal of the hook.
class PSPCCountPane : public PreferenceSavingPaneController {
public:
    using PreferenceSavingPaneController::PreferenceSavingPaneController;
    // Static because the registered class object, built from the template over this type, answers
    // for the class and not for an instance. The invalid variant for other keys means "no
    // default", which ends the lookup without a value.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("count")) return 5;
        if (key == QLatin1String("mode")) return QStringLiteral("class");
        return QVariant();
    }
    // A key missing from the map gives an invalid variant, so the lookup goes on to the class
    // default. With nothing inserted, "count" therefore reads as 5.
    QVariant defaultValueForKey(const QString& key) const override { return instanceDefaults.value(key); }
    // Reads the value back through valueForKey instead of noting what was passed in, so the
    // journal shows what a reader gets at the moment of the hook. After a setting is removed that
    // is the default: "hook count=5".
    void preferenceValueForKeyHasBeenChanged(const QString& key) override
    {
        journal->append(QStringLiteral("hook ") + key + QLatin1Char('=') + valueForKey(key).toString());
    }

    QVariantMap instanceDefaults;
    // Held by a shared pointer so that an observer can append to the same list as the hook. One
    // list gives one order of events across both.
    std::shared_ptr<QStringList> journal = std::make_shared<QStringList>();
};

// Abandons the settings of its older release.
class PSPCVersionedPane : public PSPCCountPane {
public:
    using PSPCCountPane::PSPCCountPane;
    // Replaces the class name as the prefix of the settings keys, so "count" is kept under
    // "PSPCVersionedPaneV2_count". Values under the old prefix stay in the settings but are not
    // read.
    static QString nameForSavingPreferences() { return QStringLiteral("PSPCVersionedPaneV2"); }
};

// Registered without a class object of its own kind: inherits the class defaults.
class PSPCPlainSubPane : public PSPCCountPane {
public:
    using PSPCCountPane::PSPCCountPane;
};

// Sets up three kinds of class object: one with defaults of its own, one that also changes the
// settings name, and a plain one that has nothing but a name and a superclass.
class PreferenceSavingPaneControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration goes from the base class down, so a superclass name refers to a class that
        // is already there.
        ClassRegistry& registry = ClassRegistry::shared();
        registerPaneControllerClasses(registry);
        registry.registerClass<PreferenceSavingPaneControllerClassOf<PSPCCountPane>>(
            QStringLiteral("PSPCCountPane"), QStringLiteral("PreferenceSavingPaneController"));
        registry.registerClass<PreferenceSavingPaneControllerClassOf<PSPCVersionedPane>>(
            QStringLiteral("PSPCVersionedPane"), QStringLiteral("PSPCCountPane"));
        // Only a name and a superclass are given here, with no C++ type. What the class object
        // answers for defaults must therefore come from PSPCCountPane.
        registry.ensureClass(QStringLiteral("PSPCPlainSubPane"), QStringLiteral("PSPCCountPane"));
    }
    UserDefaults* defaults() { return UserDefaults::standardUserDefaults(); }
};

TEST_F(PreferenceSavingPaneControllerTest, ReadingLooksAtStoredThenRegisteredThenInstanceThenClassDefault)
{
    // One row per layer of the lookup. An invalid variant means that the layer has no value, so
    // each row adds one layer that must win over those before it.
    struct Case {
        const char* name;
        QVariant stored;     // under "PSPCCountPane_count"
        QVariant registered; // registration domain, same key
        QVariant instanceDefault;
        QVariant expected;
    };
    const QList<Case> cases = {
        {"class default only", {}, {}, {}, 5},
        {"instance default over class default", {}, {}, 6, 6},
        {"registered default over both defaults", {}, 8, 6, 8},
        {"stored value over everything", 7, 8, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings outlive a single pass of the loop. Without this removal a value stored by
        // an earlier row would win over the layers this row is about.
        defaults()->removeObjectForKey(QStringLiteral("PSPCCountPane_count"));
        // Registered even when the row has no value, so the key's registration always comes from
        // the current row. The first two rows expect an invalid registered value to count as none.
        defaults()->registerDefaults({{QStringLiteral("PSPCCountPane_count"), c.registered}});
        if (c.stored.isValid()) defaults()->setObject(c.stored, QStringLiteral("PSPCCountPane_count"));

        // A new pane for every row, because a pane that has read "count" once answers from its
        // cache.
        PSPCCountPane pane;
        if (c.instanceDefault.isValid()) pane.instanceDefaults.insert(QStringLiteral("count"), c.instanceDefault);
        // Compared as numbers, so the integer type in which the settings return a value does not
        // matter.
        EXPECT_EQ(pane.valueForKey(QStringLiteral("count")).toLongLong(), c.expected.toLongLong());
        // Cached under the plain key; a default is never written to the settings.
        EXPECT_EQ(pane.localPreferencesCache().value(QStringLiteral("count")).toLongLong(), c.expected.toLongLong());
        EXPECT_EQ(defaults()->hasPersistentValueForKey(QStringLiteral("PSPCCountPane_count")), c.stored.isValid());
    }

    PSPCCountPane pane;
    // No layer knows this key. The failed read must not leave an entry in the cache either, or a
    // default that appears later would be hidden.
    EXPECT_FALSE(pane.valueForKey(QStringLiteral("unknownKey")).isValid());
    EXPECT_FALSE(pane.localPreferencesCache().contains(QStringLiteral("unknownKey")));
}

TEST_F(PreferenceSavingPaneControllerTest, StoringWritesTheSettingsKeyAndTellsObserversBeforeTheHook)
{
    PSPCCountPane pane;
    // This read puts the default 5 into the cache, and the change notification then reports it as
    // the old value.
    EXPECT_EQ(pane.valueForKey(QStringLiteral("count")).toInt(), 5);

    QObject owner;
    std::shared_ptr<QStringList> journal = pane.journal;
    // With the prior option the block runs twice for one change, before and after it. Both runs
    // look up the stored setting, which shows on which side of the write they happen.
    pane.addObserver(&owner, QStringLiteral("count"),
                     KeyValueObservingOptionNew | KeyValueObservingOptionOld | KeyValueObservingOptionPrior,
                     [&](KeyValueCoding*, const QString&, const KeyValueChange& change) {
                         const QVariant stored = defaults()->objectForKey(QStringLiteral("PSPCCountPane_count"));
                         journal->append(change.isPrior
                                             ? QStringLiteral("will old=%1 stored=%2").arg(change.oldValue.toString(), stored.toString())
                                             : QStringLiteral("did new=%1 stored=%2").arg(change.newValue.toString(), stored.toString()));
                     });
    pane.setValueForKey(7, QStringLiteral("count"));

    // The order for 5 to 7: the prior notice still finds nothing stored, then the value is
    // written, then observers see 7 both as new value and in the settings, and the hook comes
    // last.
    EXPECT_EQ(*journal, (QStringList{QStringLiteral("will old=5 stored="), QStringLiteral("did new=7 stored=7"),
                                     QStringLiteral("hook count=7")}));
    EXPECT_EQ(defaults()->objectForKey(QStringLiteral("PSPCCountPane_count")).toLongLong(), 7);
    // The bare key must stay unused, since other pane classes may have a "count" of their own in
    // the same settings.
    EXPECT_FALSE(defaults()->objectForKey(QStringLiteral("count")).isValid());
    EXPECT_EQ(pane.cachedNameForSavingPreferences(), QStringLiteral("PSPCCountPane"));

    // A new pane starts with an empty cache, so the 7 can only come from the settings.
    PSPCCountPane fresh;
    EXPECT_EQ(fresh.valueForKey(QStringLiteral("count")).toLongLong(), 7);
}

TEST_F(PreferenceSavingPaneControllerTest, StoringNilRemovesTheSettingAndFallsBackToTheDefaults)
{
    PSPCCountPane pane;
    // Gives "mode" both an instance and a class default, while "count" has the class default
    // alone. The two keys thus fall back to different layers.
    pane.instanceDefaults.insert(QStringLiteral("mode"), QStringLiteral("instance"));
    pane.setValueForKey(QStringLiteral("stored"), QStringLiteral("mode"));
    pane.setValueForKey(7, QStringLiteral("count"));
    ASSERT_TRUE(defaults()->hasPersistentValueForKey(QStringLiteral("PSPCCountPane_mode")));

    // An invalid variant stands for nil. It removes the stored entry instead of storing an empty
    // one, and the cached value must go too, or the reads below would still give "stored" and 7.
    pane.setValueForKey(QVariant(), QStringLiteral("mode"));
    pane.setValueForKey(QVariant(), QStringLiteral("count"));
    EXPECT_FALSE(defaults()->hasPersistentValueForKey(QStringLiteral("PSPCCountPane_mode")));
    EXPECT_FALSE(defaults()->hasPersistentValueForKey(QStringLiteral("PSPCCountPane_count")));
    EXPECT_EQ(pane.valueForKey(QStringLiteral("mode")).toString(), QStringLiteral("instance"));
    EXPECT_EQ(pane.valueForKey(QStringLiteral("count")).toInt(), 5);
    // The hook also runs for a removal, and at that point the default is already in force.
    EXPECT_EQ(pane.journal->last(), QStringLiteral("hook count=5"));
}

TEST_F(PreferenceSavingPaneControllerTest, InstancesShareSettingsButNotCaches)
{
    PSPCCountPane a;
    PSPCCountPane b;
    // The read matters: it fills the cache of a before b writes. Without it a would read 9 from
    // the settings below.
    EXPECT_EQ(a.valueForKey(QStringLiteral("count")).toInt(), 5);
    b.setValueForKey(9, QStringLiteral("count"));
    EXPECT_EQ(a.valueForKey(QStringLiteral("count")).toInt(), 5); // A's cache answers
    // The temporary has no cached value yet and so sees what b stored.
    EXPECT_EQ(PSPCCountPane().valueForKey(QStringLiteral("count")).toInt(), 9);
    // The write updates the shared setting and the writer's own cache. The other pane keeps its 9,
    // so two live panes can disagree until they are created anew.
    a.setValueForKey(11, QStringLiteral("count"));
    EXPECT_EQ(b.valueForKey(QStringLiteral("count")).toInt(), 9);
    EXPECT_EQ(defaults()->objectForKey(QStringLiteral("PSPCCountPane_count")).toInt(), 11);
}

TEST_F(PreferenceSavingPaneControllerTest, ClassOperationsComeFromTheClassObject)
{
    // Plays the part of a value left by the older release, under the plain class name.
    defaults()->setObject(3, QStringLiteral("PSPCVersionedPane_count"));
    PSPCVersionedPane versioned;
    // The old release's value is never seen; the class default is inherited.
    EXPECT_EQ(versioned.valueForKey(QStringLiteral("count")).toInt(), 5);
    versioned.setValueForKey(4, QStringLiteral("count"));
    EXPECT_EQ(versioned.globalKeyForKey(QStringLiteral("count")), QStringLiteral("PSPCVersionedPaneV2_count"));
    EXPECT_EQ(defaults()->objectForKey(QStringLiteral("PSPCVersionedPaneV2_count")).toInt(), 4);
    // The old entry is neither moved nor deleted; both keys exist side by side with 3 and 4.
    EXPECT_EQ(defaults()->objectForKey(QStringLiteral("PSPCVersionedPane_count")).toInt(), 3);

    // A subclass whose class object is a plain one: its own name, the
    // superclass's class defaults.
    PSPCPlainSubPane plain;
    // Name and defaults are resolved separately: the prefix is the pane's own class name, while
    // "class" is found one step up at PSPCCountPane.
    EXPECT_EQ(plain.globalKeyForKey(QStringLiteral("mode")), QStringLiteral("PSPCPlainSubPane_mode"));
    EXPECT_EQ(plain.valueForKey(QStringLiteral("mode")).toString(), QStringLiteral("class"));

    // The base: its class name, no defaults.
    PreferenceSavingPaneController base;
    EXPECT_EQ(base.globalKeyForKey(QStringLiteral("k")), QStringLiteral("PreferenceSavingPaneController_k"));
    EXPECT_FALSE(base.valueForKey(QStringLiteral("count")).isValid());
    // The same answers can be had from the class object without an instance, by looking it up
    // under its registered name.
    auto* cls = ClassRegistry::shared().classNamed<PreferenceSavingPaneControllerClass>(QStringLiteral("PSPCVersionedPane"));
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->nameForSavingPreferences(), QStringLiteral("PSPCVersionedPaneV2"));
    // The registry creates an object of the registered C++ type, and the unique pointer takes
    // charge of deleting it.
    std::unique_ptr<QObject> made(ClassRegistry::shared().createQObject(QStringLiteral("PSPCVersionedPane")));
    EXPECT_TRUE(dynamic_cast<PSPCVersionedPane*>(made.get()));
}

TEST_F(PreferenceSavingPaneControllerTest, NilKeysAndDeclaredPropertiesAreNotSettings)
{
    PSPCCountPane pane;
    EXPECT_FALSE(pane.valueForKey(QString()).isValid());
    // Calls the setter for undefined keys directly, so the null key gets there without any earlier
    // check. It must leave no trace in the journal or the cache.
    pane.setValueForUndefinedKey(1, QString());
    EXPECT_TRUE(pane.journal->isEmpty());
    EXPECT_TRUE(pane.localPreferencesCache().isEmpty());

    ObjectController bindings;
    // The key names a declared property, so the value goes to its setter. An object pointer would
    // be of no use as a stored setting.
    pane.setValueForKey(QVariant::fromValue(&bindings), QStringLiteral("UIBindingsController"));
    EXPECT_EQ(pane.UIBindingsController(), &bindings);
    EXPECT_FALSE(defaults()->hasPersistentValueForKey(QStringLiteral("PSPCCountPane_UIBindingsController")));
    // Looks at the whole persistent domain, which also covers an entry written under a different
    // form of the key.
    EXPECT_TRUE(defaults()->persistentDomain().isEmpty());
    EXPECT_TRUE(Testing::capturedLog().isEmpty());
}

TEST_F(PreferenceSavingPaneControllerTest, BoundControlsReadAndWriteSettingsThroughTheObjectController)
{
    PSPCCountPane pane;
    pane.enableUIBindings(); // no controller: nothing
    ObjectController bindings;
    pane.setUIBindingsController(&bindings);
    // Makes the pane the content of the object controller. From then on controls bound to
    // "selection.count" reach the pane's own key lookup.
    pane.enableUIBindings();
    EXPECT_EQ(kvcFromVariant(bindings.content()), static_cast<KeyValueCoding*>(&pane));
    // The path leads from the controller's selection to the pane and ends at the class default 5.
    // The write below takes the same way and ends in the settings.
    EXPECT_EQ(bindings.valueForKeyPath(QStringLiteral("selection.count")).toInt(), 5);
    bindings.setValueForKeyPath(12, QStringLiteral("selection.count"));
    EXPECT_EQ(defaults()->objectForKey(QStringLiteral("PSPCCountPane_count")).toInt(), 12);
    // Takes the pane out of the controller again, so bound controls no longer hold on to it.
    pane.disableUIBindings();
    EXPECT_FALSE(bindings.content().isValid());
}

// ---------------------------------------------------------------------------
// Nib-loading controllers

class NLPCContentView : public View {
    Q_OBJECT
public:
    using View::View;
    // Invokable, so it can be called by name through the meta-object even where only a View
    // pointer is known. The counter shows that the call arrived.
    Q_INVOKABLE void contentViewWillBeRemovedFromSuperView() { ++willRemoveCount; }
    int willRemoveCount = 0;
};

// A pane that counts its hooks and notes where its content view was when the nib had loaded. The
// nib name is a constructor argument, so one class serves for the full, the empty and the missing
// nib.
class NLPCTestPane : public NibLoadingPaneController {
public:
    explicit NLPCTestPane(QString nib = QStringLiteral("NLPCTestPaneView"), QObject* parent = nullptr)
        : NibLoadingPaneController(parent), nib_(std::move(nib)) {}
    QString nibName() const override { return nib_; }
    void nibDidLoad() override
    {
        ++nibDidLoadCount;
        // The content view is null when the nib connects none, as with "NLPCEmptyView", hence the
        // check.
        superviewAtNibDidLoad = contentView() ? contentView()->superview() : nullptr;
    }
    // Runs once the content view is in place. The comparison with containerView() keeps the bar
    // out when the content went somewhere else, such as into a scroll view.
    void contentViewDidAddToSuperView() override
    {
        ++didAddCount;
        // Panes show their bar outside the content view.
        if (topBar() && containerView() && contentView()->superview() == containerView()) containerView()->addSubview(topBar());
    }
    void contentViewWillBeRemovedFromSuperView() override
    {
        ++willRemoveCount;
        // The base version still runs, so this override only adds a count and takes nothing away
        // from the removal.
        NibLoadingPaneController::contentViewWillBeRemovedFromSuperView();
    }

    int nibDidLoadCount = 0;
    int didAddCount = 0;
    int willRemoveCount = 0;
    View* superviewAtNibDidLoad = nullptr;

private:
    QString nib_;
};

// Registers two nibs, one with all outlets and one without any, and counts how often the first is
// really built.
class NibLoadingPaneControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerPaneControllerClasses(ClassRegistry::shared());
        // A nib cached by an earlier test would be used in place of the builders registered below,
        // and the build count would be wrong.
        NibCache::removeAllNibs();
        builds = 0;
        // The builder captures the fixture to count into it. It must therefore not stay registered
        // after the test, which TearDown sees to.
        Nib::registerNib(QStringLiteral("NLPCTestPaneView"), [this](NibContext& context) {
            ++builds;
            auto* content = context.make<NLPCContentView>(QRectF(0, 0, 10, 10));
            auto* bindings = context.make<ObjectController>();
            auto* bar = context.make<View>(QRectF(0, 0, 100, 20));
            context.addTopLevelObject(content);
            context.addTopLevelObject(bindings);
            context.addTopLevelObject(bar);
            // Outlets are connected by name on the owner, here the pane that loads the nib. This
            // is how contentView(), UIBindingsController() and topBar() get their values.
            context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
            context.connectOutlet(context.owner(), QStringLiteral("UIBindingsController"), bindings);
            context.connectOutlet(context.owner(), QStringLiteral("topBar"), bar);
        });
        // Loads without trouble but connects nothing, so its owner is left without a content view.
        Nib::registerNib(QStringLiteral("NLPCEmptyView"), [](NibContext& context) {
            context.addTopLevelObject(context.make<View>(QRectF(0, 0, 10, 10)));
        });
    }
    void TearDown() override
    {
        Nib::unregisterNib(QStringLiteral("NLPCTestPaneView"));
        Nib::unregisterNib(QStringLiteral("NLPCEmptyView"));
        // Only one test registers this nib. Removing it here also covers the case that a failed
        // assertion ends that test early.
        Nib::unregisterNib(QStringLiteral("NLPCOuterView"));
        NibCache::removeAllNibs();
    }
    int builds = 0;
};

TEST_F(NibLoadingPaneControllerTest, AttachesToAContainerDetachesAndAttachesAgainWithoutReloading)
{
    View container(QRectF(0, 0, 400, 300));
    NLPCTestPane pane;
    pane.addAsSubViewToContainerView(&container);

    ASSERT_TRUE(pane.contentView());
    // The cast holds because the nib builds its content as an NLPCContentView.
    auto* content = static_cast<NLPCContentView*>(pane.contentView());
    EXPECT_EQ(content->superview(), &container);
    // The nib made the view 10 by 10; placing it stretches it to the bounds of the container.
    EXPECT_EQ(content->frame(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(pane.superviewAtNibDidLoad, nullptr); // nibDidLoad runs before placement
    EXPECT_EQ(pane.nibDidLoadCount, 1);
    EXPECT_EQ(pane.didAddCount, 1);
    EXPECT_TRUE(pane.awakeFromNibCalled());
    ASSERT_TRUE(pane.UIBindingsController());
    EXPECT_EQ(kvcFromVariant(pane.UIBindingsController()->content()), static_cast<KeyValueCoding*>(&pane));
    // A QPointer turns null when its object is deleted, so the check after the removal can tell a
    // detached bar from a destroyed one.
    QPointer<View> bar = pane.topBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), &container);

    // Attaching while attached does nothing.
    EXPECT_FALSE(pane.addAsSubViewToContainerView());

    pane.removeFromSuperView();
    EXPECT_EQ(pane.willRemoveCount, 1);
    EXPECT_EQ(content->willRemoveCount, 1); // forwarded to the content view
    EXPECT_EQ(content->superview(), nullptr);
    EXPECT_TRUE(container.subviews().isEmpty()); // the bar went too
    // The removal also undoes the bindings, which the second attachment then sets up again.
    EXPECT_FALSE(pane.UIBindingsController()->content().isValid());
    ASSERT_TRUE(bar); // still a top-level object of the nib
    EXPECT_EQ(bar->superview(), nullptr);
    // The pane lets go of its outlet to the bar, so the hook finds no bar to add the next time.
    EXPECT_EQ(pane.topBar(), nullptr);

    // Resized while the pane is detached, to show that the frame is taken from the container at
    // each attachment and not remembered from the first.
    container.setFrame(QRectF(0, 0, 200, 100));
    pane.addAsSubViewToContainerView(&container);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(pane.nibDidLoadCount, 1);
    EXPECT_EQ(pane.didAddCount, 2);
    EXPECT_EQ(pane.contentView(), content);
    EXPECT_EQ(content->frame(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(kvcFromVariant(pane.UIBindingsController()->content()), static_cast<KeyValueCoding*>(&pane));
    EXPECT_EQ(container.subviews().size(), 1); // the bar, once released, stays gone
    pane.removeFromSuperView();
}

TEST_F(NibLoadingPaneControllerTest, AttachesAsTheDocumentViewOfAScrollView)
{
    ScrollView scrollView(QRectF(0, 0, 300, 200));
    NLPCTestPane pane;
    pane.loadNib(); // loaded by the controller first: not loaded again
    pane.addAsSubViewToScrollView(&scrollView);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(scrollView.documentView(), pane.contentView());
    // Unlike in a plain container, the content keeps its 10 by 10 size from the nib.
    EXPECT_EQ(pane.contentView()->frame(), QRectF(0, 0, 10, 10)); // no frame set
    EXPECT_EQ(pane.didAddCount, 1);
    pane.removeFromSuperView();
    EXPECT_EQ(scrollView.documentView(), nullptr);
    EXPECT_EQ(pane.willRemoveCount, 1);
}

TEST_F(NibLoadingPaneControllerTest, RemovingAContentViewInNoViewDoesNothing)
{
    NLPCTestPane pane;
    pane.loadNib();
    ObjectController* bindings = pane.UIBindingsController();
    ASSERT_TRUE(bindings);
    // A removal that got as far as the bindings would clear this content. The marker is still
    // there afterwards, so the call returned before doing anything.
    bindings->setContent(QStringLiteral("marker"));
    pane.removeFromSuperView();
    EXPECT_EQ(pane.willRemoveCount, 0);
    EXPECT_EQ(bindings->content().toString(), QStringLiteral("marker"));
    EXPECT_TRUE(pane.topBar()); // kept until the content is detached
}

TEST_F(NibLoadingPaneControllerTest, AMissingNibIsLoggedAndNothingIsAttached)
{
    View container(QRectF(0, 0, 400, 300));
    ScrollView scrollView(QRectF(0, 0, 400, 300));
    NLPCTestPane pane(QStringLiteral("NLPCNoSuchView"));
    pane.addAsSubViewToContainerView(&container);
    pane.addAsSubViewToScrollView(&scrollView);
    // The message names both the nib and the class of the pane. Each of the two attempts above
    // tries to load again, so the line is expected twice.
    const QString line = QStringLiteral("Nib named 'NLPCNoSuchView' failed loading from Class NLPCTestPane");
    EXPECT_EQ(Testing::capturedLog().filter(line).size(), 2); // once per loadNib
    EXPECT_FALSE(pane.nibHasBeenLoaded());
    EXPECT_FALSE(pane.addAsSubViewToContainerView());
    EXPECT_FALSE(pane.addAsSubViewToScrollContainerView());
    EXPECT_TRUE(container.subviews().isEmpty());
    EXPECT_EQ(scrollView.documentView(), nullptr);
    EXPECT_EQ(pane.nibDidLoadCount, 0);
    EXPECT_EQ(pane.didAddCount, 0);

    // Braces are needed here: with round brackets the line would declare a function. The null name
    // then appears in the log as "(null)".
    NLPCTestPane unnamed{QString()};
    unnamed.loadNib();
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Nib named '(null)' failed loading from Class NLPCTestPane")));

    // A content view set from elsewhere: silent, and placed as usual.
    Testing::clearCapturedLog();
    // The nib name is still one that cannot be loaded, so the silent log shows that a content view
    // already set keeps the pane from trying.
    NLPCTestPane provided(QStringLiteral("NLPCNoSuchView"));
    auto* content = new View(QRectF(0, 0, 5, 5));
    provided.setContentView(content);
    provided.addAsSubViewToContainerView(&container);
    EXPECT_TRUE(Testing::capturedLog().isEmpty());
    EXPECT_EQ(content->superview(), &container);
    EXPECT_EQ(content->frame(), QRectF(0, 0, 400, 300));
}

TEST_F(NibLoadingPaneControllerTest, ANibWithoutContentViewShowsNothing)
{
    View container(QRectF(0, 0, 400, 300));
    NLPCTestPane pane(QStringLiteral("NLPCEmptyView"));
    pane.addAsSubViewToContainerView(&container);
    // Loading counts as done, and nibDidLoad has run, even though there is nothing to place. Only
    // the steps that need a content view are left out.
    EXPECT_TRUE(pane.nibHasBeenLoaded());
    EXPECT_EQ(pane.nibDidLoadCount, 1);
    EXPECT_FALSE(pane.addAsSubViewToContainerView());
    EXPECT_TRUE(container.subviews().isEmpty());
    EXPECT_EQ(pane.didAddCount, 0);
}

TEST_F(NibLoadingPaneControllerTest, AControllerOfAnEnclosingNibInstallsItselfOnceFromAwakeFromNib)
{
    // The outer nib holds both a container and the pane, and connects the pane's containerView to
    // it. The pane then has a place for its content by the time it is awakened.
    Nib::registerNib(QStringLiteral("NLPCOuterView"), [](NibContext& context) {
        auto* container = context.make<View>(QRectF(0, 0, 250, 150));
        auto* pane = context.make<NLPCTestPane>();
        context.addTopLevelObject(container);
        context.addTopLevelObject(pane);
        context.connectOutlet(pane, QStringLiteral("containerView"), container);
    });
    QObject owner;
    // Holds the top-level objects in the order in which the nib added them: the container first,
    // then the pane.
    QList<QObjectPointer> objects;
    ASSERT_TRUE(Nib(QStringLiteral("NLPCOuterView")).instantiateWithOwner(&owner, &objects));
    ASSERT_EQ(objects.size(), 2);
    auto* container = objects[0].as<View>();
    auto* pane = dynamic_cast<NLPCTestPane*>(objects[1].get());
    ASSERT_TRUE(container && pane);
    ASSERT_TRUE(pane->contentView());
    EXPECT_EQ(pane->contentView()->superview(), container);
    EXPECT_EQ(pane->contentView()->frame(), QRectF(0, 0, 250, 150));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(pane->didAddCount, 1);
    // This path leaves the bindings to the subclass.
    EXPECT_FALSE(pane->UIBindingsController()->content().isValid());

    // A second awakening finds the content already placed, so it neither builds the nib nor runs
    // the hook again.
    pane->awakeFromNib();
    EXPECT_EQ(pane->didAddCount, 1);
    EXPECT_EQ(builds, 1);
}

#include "PaneControllersTest.moc"
