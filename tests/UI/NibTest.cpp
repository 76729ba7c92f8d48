#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <stdexcept>

using namespace Platform;

namespace NibTestDetail {

// What happened, in order, across every object of a test.
QStringList& journal()
{
    static QStringList lines;
    return lines;
}

QString nameOf(const QVariant& value)
{
    if (QObject* o = qvariant_cast<QObject*>(value)) return o->objectName();
    if (objectFromVariant(value)) return QStringLiteral("model");
    return QStringLiteral("-");
}

// A view with a typed outlet property and a Q_INVOKABLE awakeFromNib.
class RecordingView : public View {
    Q_OBJECT
    Q_PROPERTY(Platform::View* partner READ partner WRITE setPartner)
public:
    explicit RecordingView(const QString& name, QWidget* parent = nullptr) : View(QRectF(0, 0, 10, 10), parent)
    {
        setObjectName(name);
        journal().append("make " + name);
    }
    View* partner() const { return partner_; }
    void setPartner(View* view)
    {
        partner_ = view;
        journal().append("outlet " + objectName() + ".partner");
    }
    Q_INVOKABLE void awakeFromNib() { journal().append("awake " + objectName()); }

private:
    QPointer<View> partner_;
};

// A controller whose outlets are Q_INVOKABLE setters, one typed, one taking any id.
class SetterController : public QObject {
    Q_OBJECT
public:
    explicit SetterController(const QString& name, QObject* parent = nullptr) : QObject(parent)
    {
        setObjectName(name);
        journal().append("make " + name);
    }
    Q_INVOKABLE void setTableView(Platform::View* view)
    {
        tableView = view;
        journal().append("outlet " + objectName() + ".tableView");
    }
    Q_INVOKABLE void setRepresentedObject(const QVariant& value)
    {
        representedObject = value;
        journal().append("outlet " + objectName() + ".representedObject");
    }
    Q_INVOKABLE void awakeFromNib() { journal().append("awake " + objectName()); }

    QPointer<View> tableView;
    QVariant representedObject;
};

// A controller reached by key-value coding only.
class KvcController : public QObject, public KeyValueCoding {
    Q_OBJECT
public:
    explicit KvcController(QObject* parent = nullptr) : QObject(parent) { setObjectName("kvc"); }
    QVariantMap stored;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("dataSource")) stored.insert(key, value);
        else KeyValueCoding::applyValueForKey(value, key);
    }
};

// A model value with a stored key and the awakeFromNib interface.
class ModelThing : public Object, public NibAwaking {
public:
    QVariant peer;
    void awakeFromNib() override { journal().append("awake model"); }

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("peer")) {
            peer = value;
            journal().append("outlet model.peer");
        } else {
            Object::applyValueForKey(value, key);
        }
    }
};

// An object that answers neither awakeFromNib nor any outlet.
class PlainObject : public QObject {
    Q_OBJECT
public:
    explicit PlainObject(const QString& name, QObject* parent = nullptr) : QObject(parent) { setObjectName(name); }
};

// File's Owner: an outlet property, and awakeFromNib.
class Owner : public QObject {
    Q_OBJECT
    Q_PROPERTY(Platform::View* contentView READ contentView WRITE setContentView)
public:
    Owner() { setObjectName("owner"); }
    View* contentView() const { return contentView_; }
    void setContentView(View* view)
    {
        contentView_ = view;
        journal().append("outlet owner.contentView");
    }
    Q_INVOKABLE void awakeFromNib() { journal().append("awake owner"); }

private:
    QPointer<View> contentView_;
};

class NibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal().clear();
        previousHook_ = Nib::setBindingHook({});
    }
    void TearDown() override
    {
        for (const QString& name : registered_) Nib::unregisterNib(name);
        Nib::setBindingHook(previousHook_);
    }
    void registerNib(const QString& name, NibBuilder builder)
    {
        Nib::registerNib(name, std::move(builder));
        registered_.append(name);
    }
    static int logLinesContaining(const QString& text)
    {
        int count = 0;
        for (const QString& line : Testing::capturedLog()) count += line.contains(text) ? 1 : 0;
        return count;
    }

    QStringList registered_;
    Nib::BindingHook previousHook_;
};

TEST_F(NibTest, InstantiationRunsBuilderThenOutletsThenAwakeOwnerLast)
{
    registerNib("OrderNib", [](NibContext& nib) {
        auto* view = nib.make<RecordingView>("view");
        auto* controller = nib.make<SetterController>("controller");
        Ref<ModelThing> model = nib.make<ModelThing>();
        auto* other = nib.make<RecordingView>("other", view);
        nib.addTopLevelObject(view);
        nib.addTopLevelObject(controller);
        nib.addTopLevelObject(model);
        nib.connectOutlet(nib.owner(), "contentView", view);
        nib.connectOutlet(controller, "tableView", other);
        nib.connectOutlet(model, "peer", controller);
        nib.connectOutlet(view, "partner", other);
    });

    Owner owner;
    QList<QObjectPointer> topLevel;
    QList<ObjectRef> values;
    ASSERT_TRUE(Nib("OrderNib").instantiateWithOwner(&owner, &topLevel, &values));

    EXPECT_EQ(journal(), (QStringList{"make view", "make controller", "make other",
                                      "outlet owner.contentView", "outlet controller.tableView", "outlet model.peer",
                                      "outlet view.partner",
                                      "awake view", "awake controller", "awake model", "awake other",
                                      "awake owner"}));
    ASSERT_EQ(topLevel.size(), 2);
    ASSERT_EQ(values.size(), 1);
    auto* view = topLevel[0].as<RecordingView>();
    auto* controller = topLevel[1].as<SetterController>();
    ASSERT_TRUE(view && controller);
    EXPECT_EQ(owner.contentView(), view);
    EXPECT_EQ(controller->tableView->objectName(), "other");
    EXPECT_EQ(view->partner(), controller->tableView.data());
    EXPECT_EQ(qvariant_cast<QObject*>(dynamic_cast<ModelThing*>(values[0].get())->peer), controller);
    EXPECT_TRUE(Testing::capturedLog().isEmpty()) << Testing::capturedLog().join('\n').toStdString();
}

TEST_F(NibTest, EachInstantiationMakesFreshObjects)
{
    registerNib("FreshNib", [](NibContext& nib) { nib.addTopLevelObject(nib.make<PlainObject>("p")); });
    const auto nib = Nib::nibNamed("FreshNib");
    ASSERT_TRUE(nib);
    QList<QObjectPointer> first, second;
    ASSERT_TRUE(nib->instantiateWithOwner(nullptr, &first));
    ASSERT_TRUE(nib->instantiateWithOwner(nullptr, &second));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(first[0].get(), second[0].get());
}

TEST_F(NibTest, OutletMechanisms)
{
    Owner owner;
    View view;
    view.setObjectName("view");
    PlainObject plain("plain");
    SetterController controller("controller");
    KvcController kvc;
    Ref<ModelThing> model = make<ModelThing>();
    QPointer<QObject> gone = new PlainObject("gone");
    delete gone.data();

    struct Case {
        const char* what;
        NibObject object;
        QString key;
        NibObject target;
        bool connected;
        QString logged; // a fragment of the expected log line, empty for none
    };
    const QList<Case> cases = {
        {"typed Q_PROPERTY", &owner, "contentView", &view, true, {}},
        {"typed Q_INVOKABLE setter", &controller, "tableView", &view, true, {}},
        {"QVariant setter takes a model value", &controller, "representedObject", model, true, {}},
        {"KVC on a QObject without property or setter", &kvc, "dataSource", &controller, true, {}},
        {"KVC on a model object", model, "peer", &view, true, {}},
        {"target of the wrong class", &owner, "contentView", &plain, false,
         "could not connect the outlet contentView of <NibTestDetail::Owner"},
        {"model target for a QObject pointer", &controller, "tableView", model, false, "is not a Platform::View*"},
        {"no property, setter or KVC", &plain, "delegate", &view, false,
         "PlainObject has no writable property delegate and no Q_INVOKABLE setDelegate"},
        {"target missing", &owner, "contentView", nullptr, false, "contentView of <NibTestDetail::Owner"},
        {"target deleted", &owner, "contentView", gone.data(), false, "the target is missing"},
        {"object missing", nullptr, "contentView", &view, false, "of (null): the object is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::clearCapturedLog();
        EXPECT_EQ(Nib::connectOutlet(c.object, c.key, c.target, "Outlets"), c.connected);
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(Testing::capturedLog().isEmpty()) << Testing::capturedLog().join('\n').toStdString();
        } else {
            ASSERT_EQ(Testing::capturedLog().size(), 1);
            EXPECT_TRUE(Testing::capturedLog()[0].startsWith("Nib Outlets: could not connect the outlet"))
                << Testing::capturedLog()[0].toStdString();
            EXPECT_TRUE(Testing::logContains(c.logged)) << Testing::capturedLog()[0].toStdString();
        }
    }
    // The values that arrived; the failed cases left the successful ones alone.
    EXPECT_EQ(owner.contentView(), &view);
    EXPECT_EQ(controller.tableView.data(), &view);
    EXPECT_EQ(objectFromVariant(controller.representedObject), model.get());
    EXPECT_EQ(qvariant_cast<QObject*>(kvc.stored.value("dataSource")), &controller);
    EXPECT_EQ(qvariant_cast<QObject*>(model->peer), &view);
}

TEST_F(NibTest, FailedOutletIsSkippedAndTheRestStillConnect)
{
    registerNib("PartlyWired", [](NibContext& nib) {
        auto* view = nib.make<RecordingView>("view");
        auto* plain = nib.make<PlainObject>("plain");
        nib.addTopLevelObject(view);
        nib.addTopLevelObject(plain);
        nib.connectOutlet(plain, "window", view);             // nothing takes it
        nib.connectOutlet(nib.owner(), "contentView", nullptr); // the target was never made
        nib.connectOutlet(nib.owner(), "contentView", view);
    });
    Owner owner;
    QList<QObjectPointer> topLevel;
    ASSERT_TRUE(Nib("PartlyWired").instantiateWithOwner(&owner, &topLevel));
    EXPECT_EQ(owner.contentView(), topLevel[0].get());
    EXPECT_EQ(logLinesContaining("Nib PartlyWired: could not connect the outlet window of <NibTestDetail::PlainObject"), 1);
    EXPECT_EQ(logLinesContaining("Nib PartlyWired: could not connect the outlet contentView of "
                                 "<NibTestDetail::Owner"),
              1);
    EXPECT_EQ(logLinesContaining("the target is missing"), 1);
    EXPECT_TRUE(journal().endsWith("awake owner"));
}

TEST_F(NibTest, NamesWithAndWithoutExtension)
{
    registerNib("Named.nib", [](NibContext&) {});
    registerNib("Plain", [](NibContext&) {});
    for (const QString& name : {QString("Named"), QString("Named.nib"), QString("Plain"), QString("Plain.nib")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(Nib::hasNib(name));
        const auto nib = Nib::nibNamed(name);
        ASSERT_TRUE(nib);
        EXPECT_TRUE(nib->isValid());
        EXPECT_EQ(nib->name(), Nib::canonicalName(name));
    }
    const QStringList names = Nib::registeredNibNames();
    EXPECT_EQ(names.count("Named"), 1);
    EXPECT_EQ(names.count("Plain"), 1);
    EXPECT_FALSE(names.contains("Named.nib"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_TRUE(Testing::capturedLog().isEmpty());
}

TEST_F(NibTest, UnknownNameIsLoggedOncePerCallAndCannotInstantiate)
{
    EXPECT_FALSE(Nib::hasNib("Missing"));
    EXPECT_EQ(Nib::nibNamed("Missing.nib"), nullptr);
    EXPECT_EQ(Testing::capturedLog(), QStringList{"Could not load the nib Missing.nib"});
    EXPECT_EQ(Nib::nibNamed("Missing"), nullptr);
    EXPECT_EQ(Testing::capturedLog().size(), 2);

    Testing::clearCapturedLog();
    Nib missing("Missing");
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(Testing::capturedLog(), QStringList{"Could not load the nib Missing"});
    Owner owner;
    QList<QObjectPointer> topLevel{QObjectPointer(new PlainObject("kept"))};
    EXPECT_FALSE(missing.instantiateWithOwner(&owner, &topLevel));
    EXPECT_EQ(topLevel.size(), 1);
    EXPECT_TRUE(journal().isEmpty()); // the owner was not woken

    // Registered later, the name loads; a nib made earlier stays as it was.
    registerNib("Missing", [](NibContext&) {});
    EXPECT_TRUE(Nib::nibNamed("Missing"));
    EXPECT_FALSE(missing.isValid());
}

TEST_F(NibTest, ReregisteringReplacesTheBuilderForLaterLoadsOnly)
{
    registerNib("Versioned", [](NibContext& nib) { nib.addTopLevelObject(nib.make<PlainObject>("v1")); });
    const auto before = Nib::nibNamed("Versioned");
    registerNib("Versioned.nib", [](NibContext& nib) { nib.addTopLevelObject(nib.make<PlainObject>("v2")); });
    QList<QObjectPointer> a, b;
    ASSERT_TRUE(before->instantiateWithOwner(nullptr, &a));
    ASSERT_TRUE(Nib::nibNamed("Versioned")->instantiateWithOwner(nullptr, &b));
    EXPECT_EQ(a[0]->objectName(), "v1");
    EXPECT_EQ(b[0]->objectName(), "v2");
}

TEST_F(NibTest, FailingBuilderLeaksNothingAndChangesNothing)
{
    struct Case {
        const char* what;
        std::function<void(NibContext&)> failure;
        QString logLine;
    };
    const QList<Case> cases = {
        {"std::exception", [](NibContext&) { throw std::runtime_error("no table view"); },
         "Could not instantiate the nib Broken: no table view"},
        {"fail()", [](NibContext& nib) { nib.fail("the owner is of the wrong class"); },
         "Could not instantiate the nib Broken: the owner is of the wrong class"},
        {"anything thrown", [](NibContext&) { throw 42; }, "Could not instantiate the nib Broken: unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal().clear();
        Testing::clearCapturedLog();
        QPointer<QObject> loose, child, inOwner, adopted;
        Ref<ModelThing> model;
        int hookCalls = 0;
        Nib::setBindingHook([&](const QList<NibBinding>&) { ++hookCalls; });
        View ownerView;
        registerNib("Broken", [&](NibContext& nib) {
            auto* view = nib.make<RecordingView>("loose");
            loose = view;
            child = nib.make<RecordingView>("child", view);
            inOwner = nib.make<RecordingView>("inOwner", &ownerView);
            adopted = new PlainObject("adopted");
            nib.add(adopted.data());
            model = nib.make<ModelThing>();
            nib.addTopLevelObject(view);
            nib.connectOutlet(view, "partner", child.data());
            nib.bind(view, "hidden", nib.owner(), "isHidden");
            c.failure(nib);
        });
        QList<QObjectPointer> topLevel{QObjectPointer(new PlainObject("earlier"))};
        QList<ObjectRef> values;
        EXPECT_FALSE(Nib("Broken").instantiateWithOwner(&ownerView, &topLevel, &values));

        EXPECT_EQ(Testing::capturedLog(), QStringList{c.logLine});
        EXPECT_TRUE(loose.isNull() && child.isNull() && inOwner.isNull() && adopted.isNull());
        EXPECT_TRUE(ownerView.children().isEmpty());
        EXPECT_EQ(model->retainCount(), 1); // only ours: the nib let go
        ASSERT_EQ(topLevel.size(), 1);
        EXPECT_EQ(topLevel[0]->objectName(), "earlier");
        EXPECT_TRUE(values.isEmpty());
        EXPECT_EQ(hookCalls, 0);
        EXPECT_EQ(journal(), (QStringList{"make loose", "make child", "make inOwner"})); // no outlet, no awake
    }
}

TEST_F(NibTest, BindingRecordsGoToTheHookInOrderBetweenOutletsAndAwake)
{
    QList<NibBinding> received;
    int calls = 0;
    Nib::setBindingHook([&](const QList<NibBinding>& bindings) {
        ++calls;
        received = bindings;
        journal().append("bindings");
    });
    registerNib("Bound", [](NibContext& nib) {
        auto* view = nib.make<RecordingView>("view");
        auto* controller = nib.make<SetterController>("controller");
        Ref<ModelThing> model = nib.make<ModelThing>();
        nib.addTopLevelObject(view);
        nib.addTopLevelObject(controller);
        nib.connectOutlet(nib.owner(), "contentView", view);
        nib.bind(view, "value", controller, "selection.name", {{"NSContinuouslyUpdatesValue", true}});
        nib.bind(controller, "contentObject", nib.owner(), "representedObject");
        nib.bind(view, "hidden", model, "isHidden", {{"NSValueTransformerName", "NSNegateBoolean"}});
    });
    Owner owner;
    QList<QObjectPointer> topLevel;
    ASSERT_TRUE(Nib("Bound").instantiateWithOwner(&owner, &topLevel));

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(journal(), (QStringList{"make view", "make controller", "outlet owner.contentView", "bindings",
                                      "awake view", "awake controller", "awake model", "awake owner"}));
    ASSERT_EQ(received.size(), 3);
    QObject* view = topLevel[0].get();
    QObject* controller = topLevel[1].get();
    EXPECT_EQ(received[0].object.qobject(), view);
    EXPECT_EQ(received[0].binding, "value");
    EXPECT_EQ(received[0].observedObject.qobject(), controller);
    EXPECT_EQ(received[0].keyPath, "selection.name");
    EXPECT_EQ(received[0].options, (QVariantMap{{"NSContinuouslyUpdatesValue", true}}));
    EXPECT_EQ(received[1].object.qobject(), controller);
    EXPECT_EQ(received[1].observedObject.qobject(), &owner);
    EXPECT_EQ(received[1].keyPath, "representedObject");
    EXPECT_TRUE(received[1].options.isEmpty());
    EXPECT_NE(dynamic_cast<ModelThing*>(received[2].observedObject.object()), nullptr);
    EXPECT_EQ(received[2].binding, "hidden");

    // A nib without bindings does not call the hook.
    registerNib("Unbound", [](NibContext& nib) { nib.addTopLevelObject(nib.make<PlainObject>("p")); });
    ASSERT_TRUE(Nib("Unbound").instantiateWithOwner(nullptr, &topLevel));
    EXPECT_EQ(calls, 1);
}

TEST_F(NibTest, TopLevelObjectsAreHandedBackAndOwnedByTheList)
{
    QPointer<QObject> window, subview, controller, undeclared;
    registerNib("Window", [&](NibContext& nib) {
        auto* w = nib.make<RecordingView>("window");
        subview = nib.make<RecordingView>("subview", w);
        controller = nib.make<SetterController>("controller");
        undeclared = nib.make<PlainObject>("undeclared");
        nib.addTopLevelObject(controller.data());
        nib.addTopLevelObject(w);
        nib.addTopLevelObject(nib.make<ModelThing>());
        window = w;
    });
    QList<QObjectPointer> topLevel;
    QList<ObjectRef> values;
    ASSERT_TRUE(Nib("Window").instantiateWithOwner(nullptr, &topLevel, &values));

    // Declared order first, then the unparented object it forgot (logged); the subview stays its parent's.
    ASSERT_EQ(topLevel.size(), 3);
    EXPECT_EQ(topLevel[0], controller.data());
    EXPECT_EQ(topLevel[1], window.data());
    EXPECT_EQ(topLevel[2], undeclared.data());
    EXPECT_EQ(Testing::capturedLog(), QStringList{QStringLiteral("Nib Window: <NibTestDetail::PlainObject: 0x%1> has no "
                                                                 "parent and was not declared top-level; it is "
                                                                 "handed back as a top-level object")
                                                      .arg(quintptr(undeclared.data()), 0, 16)});
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0]->retainCount(), 1); // the list's reference only

    // Copies share the hold: the object goes with the last one, taking its children along.
    QObjectPointer copy = topLevel[1];
    topLevel.clear();
    EXPECT_TRUE(controller.isNull());
    EXPECT_TRUE(undeclared.isNull());
    EXPECT_FALSE(window.isNull());
    copy.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(subview.isNull());
}

TEST_F(NibTest, ATopLevelObjectWithAParentBelongsToTheParent)
{
    registerNib("Content", [](NibContext& nib) { nib.addTopLevelObject(nib.make<RecordingView>("content")); });
    View superview;
    QList<QObjectPointer> topLevel;
    ASSERT_TRUE(Nib("Content").instantiateWithOwner(nullptr, &topLevel));
    QPointer<View> content = topLevel[0].as<View>();
    ASSERT_TRUE(content);

    superview.addSubview(content);
    QObjectPointer kept = topLevel[0];
    topLevel.clear();
    kept.reset();
    ASSERT_FALSE(content.isNull()); // the superview owns it now

    // Taken out of the superview, it belongs to a pointer that holds it again...
    QObjectPointer again(content.data());
    content->removeFromSuperview();
    again.reset();
    EXPECT_TRUE(content.isNull());

    // ...and a pointer whose object another owner deleted answers null.
    ASSERT_TRUE(Nib("Content").instantiateWithOwner(nullptr, &topLevel));
    QObjectPointer dangling = topLevel[0];
    delete topLevel[0].get();
    EXPECT_FALSE(dangling);
    EXPECT_EQ(dangling.get(), nullptr);

    // release() hands the object to the caller for good.
    topLevel.clear();
    ASSERT_TRUE(Nib("Content").instantiateWithOwner(nullptr, &topLevel));
    QPointer<QObject> released = topLevel[0].release();
    topLevel.clear();
    ASSERT_FALSE(released.isNull());
    delete released.data();
}

TEST_F(NibTest, WithoutAListUnparentedTopLevelObjectsAreDeleted)
{
    QPointer<QObject> loose, adopted;
    Owner owner;
    registerNib("NoList", [&](NibContext& nib) {
        loose = nib.make<PlainObject>("loose");
        adopted = nib.make<PlainObject>("adopted");
        nib.addTopLevelObject(loose.data());
        nib.addTopLevelObject(adopted.data());
        adopted->setParent(nib.owner());
    });
    ASSERT_TRUE(Nib("NoList").instantiateWithOwner(&owner, nullptr));
    EXPECT_TRUE(loose.isNull());
    ASSERT_FALSE(adopted.isNull());
    EXPECT_EQ(adopted->parent(), &owner);
}

TEST_F(NibTest, NibLoadedFromAnAwakeFromNibIsComplete)
{
    // A view placed in one nib loads its own nib when it wakes.
    // It marks itself loaded first, as its own nib wakes it again.
    class InnerOwner : public QObject, public NibAwaking {
    public:
        QList<QObjectPointer> own;
        bool loaded = false;
        void awakeFromNib() override
        {
            journal().append("awake inner owner");
            if (loaded) return;
            loaded = true;
            Nib("Inner").instantiateWithOwner(this, &own);
        }
    };
    registerNib("Inner", [](NibContext& nib) { nib.addTopLevelObject(nib.make<RecordingView>("innerView")); });
    InnerOwner* inner = nullptr;
    registerNib("Outer", [&](NibContext& nib) {
        nib.addTopLevelObject(nib.make<RecordingView>("outerView"));
        inner = new InnerOwner;
        nib.addTopLevelObject(inner);
    });
    QList<QObjectPointer> topLevel;
    ASSERT_TRUE(Nib("Outer").instantiateWithOwner(nullptr, &topLevel));
    EXPECT_EQ(journal(), (QStringList{"make outerView", "awake outerView", "awake inner owner", "make innerView",
                                      "awake innerView", "awake inner owner"}));
    ASSERT_EQ(inner->own.size(), 1);
    EXPECT_EQ(inner->own[0]->objectName(), "innerView");
}

} // namespace NibTestDetail

#include "NibTest.moc"
