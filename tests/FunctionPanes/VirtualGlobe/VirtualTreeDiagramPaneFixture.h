/*
 * Puts a recorder in place of the engine behind the tree pane and opens panes on documents for
 * tests to drive. SetUp installs a factory, so a pane opened through pushPane gets a
 * RecordingEngine, and the fixture keeps a plain pointer to the newest one. Calls made by the pane
 * and its views land in lists that a test clears before a step and compares after it; pick goes
 * the other way and reports a selection to the pane. The stored settings and the factory live
 * outside the fixture, so both are reset around a test.
 */
#pragma once

// Tree windows with the three-dimensional tree pane registered and a
// recording engine in place of the real one: every call the pane and its
// views make of the engine is written down, and the engine answers
// selections and trees as the tests arrange them.

#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/VirtualGlobe/ClassesVirtualGlobeRegistration.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_MainViewController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_Navigation.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/VirtualTree/VirtualTreeController.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace VirtualTreeDiagramPaneFixtureFile {

// A pane of its own for the edit panes the tree opens: the test reads which
// description arrived.
class EditStandInPane : public BaseFunctionPaneController {
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    QString nibName() const override { return QStringLiteral("VirtualTreeEditStandInPane"); }
};

// Writes down each call; selections and trees are its own, made from the
// persons and families it is handed.
class RecordingEngine : public VirtualTreeController {
public:
    explicit RecordingEngine(Platform::ManagedObjectContext* context) : VirtualTreeController(context, RecordingTag{}) {}
    ~RecordingEngine() override
    {
        // A test that wants to read this entry copies the shared pointer before closing, because
        // the engine itself is gone by then.
        if (lifeLog) *lifeLog << QStringLiteral("destroyed");
    }

    // Outlives the engine: its closing and its end.
    std::shared_ptr<QStringList> lifeLog = std::make_shared<QStringList>();

    // Calls in the order they arrive, as "name" or "name:value". The arguments of zooming and
    // pointer calls go to lists of their own, so names can be compared exactly and numbers
    // separately.
    QStringList calls;
    QList<double> scaleFactors;
    QList<double> alternateScaleDeltas;
    // Answers the collect mode in force for a requested one (none: the request).
    std::function<qint64(qint64)> correctCollectMode;

    // A null person becomes "none", so a rebuild without a person still leaves a readable entry,
    // "rebuildForPerson:none".
    static QString nameOf(const PersonRef& person) { return person ? person->firstName() : QStringLiteral("none"); }

    void setVirtualTreeControllerViewDelegate(VirtualTreeControllerViewDelegateProtocol* d) override
    {
        // Written down and then passed to the base class, which keeps the pointer: the tests read
        // it back through the getter, also after a view has withdrawn itself.
        calls << QStringLiteral("setVirtualTreeControllerViewDelegate");
        VirtualTreeController::setVirtualTreeControllerViewDelegate(d);
    }
    void setVirtualTreeControllerDelegate(VirtualTreeControllerDelegateProtocol* d) override
    {
        calls << QStringLiteral("setVirtualTreeControllerDelegate");
        VirtualTreeController::setVirtualTreeControllerDelegate(d);
    }
    // The setters from here to setBackgroundColorMode record and do nothing else, so the base
    // class never acts on them. A bool is widened to a number: true reads
    // "setViewPersonPictures:1".
    void setPersonObjectRepresentation(qint64 c) override { record("setPersonObjectRepresentation", c); }
    void setPersonColorRepresentation(qint64 c) override { record("setPersonColorRepresentation", c); }
    void setShowDeadPersonsDarker(bool f) override { record("setShowDeadPersonsDarker", f); }
    void setEnlargeBookmarkedPersons(bool f) override { record("setEnlargeBookmarkedPersons", f); }
    void setEnlargeBookmarkedFamilies(bool f) override { record("setEnlargeBookmarkedFamilies", f); }
    void setViewPersonPictures(bool f) override { record("setViewPersonPictures", f); }
    void setFamilyObjectRepresentation(qint64 c) override { record("setFamilyObjectRepresentation", c); }
    void setFamilyColorRepresentation(qint64 c) override { record("setFamilyColorRepresentation", c); }
    void setConnectionThickness(qint64 c) override { record("setConnectionThickness", c); }
    void setConnectionColorRepresentation(qint64 c) override { record("setConnectionColorRepresentation", c); }
    void setLightingMode(qint64 c) override { record("setLightingMode", c); }
    void setBackgroundColorMode(qint64 c) override { record("setBackgroundColorMode", c); }
    void setCollectMode(qint64 c) override
    {
        // The request is recorded before the correction. With a correction that answers 0, a
        // request for 2 leaves "setCollectMode:2" in the calls while collectMode() gives 0.
        record("setCollectMode", c);
        collectMode_ = correctCollectMode ? correctCollectMode(c) : c;
    }
    qint64 collectMode() const override { return collectMode_; }

    void rebuildForPerson(const PersonRef& person) override
    {
        calls << QStringLiteral("rebuildForPerson:") + nameOf(person);
        buildAround(person);
    }
    void selectProperPersonObjectForPerson(const PersonRef& person) override
    {
        // Three outcomes: no person clears the selection and leaves the trees alone; with a tree
        // present just the selection moves; with none a tree is built around the person. The last
        // case is why a selection that arrives before the first rebuild already yields a tree.
        calls << QStringLiteral("selectProperPersonObjectForPerson:") + nameOf(person);
        if (!person) {
            selected_ = nullptr;
            return;
        }
        if (!trees_.isEmpty()) {
            selected_ = objectFor(person);
            return;
        }
        buildAround(person);
    }
    VirtualTreeObject* selectedObject() const override { return selected_; }
    QList<VirtualTreeDisjunctTree> sortedDisjunctTrees() const override { return trees_; }

    void draw() override {}
    void handleWithTimeDelta(float) override {}
    void downAt(const QPointF& p) override { pointer("downAt", p); }
    void movedTo(const QPointF& p, const QPointF& delta) override { pointer("movedTo", p, delta); }
    void alternateMovedTo(const QPointF& p, const QPointF& delta) override { pointer("alternateMovedTo", p, delta); }
    void upAt(const QPointF& p) override { pointer("upAt", p); }
    void doubleClickUpAt(const QPointF& p) override { pointer("doubleClickUpAt", p); }
    // The points and drag deltas of the pointer calls, in call order.
    QList<QPointF> points;
    QList<QPointF> deltas;
    void scaleBy(double factor) override
    {
        calls << QStringLiteral("scaleBy");
        scaleFactors << factor;
    }
    void alternateScaleBy(double delta) override
    {
        calls << QStringLiteral("alternateScaleBy");
        alternateScaleDeltas << delta;
    }
    // Rotation and zoom values are plain storage and leave no entry in the calls; tests set them
    // and read them back.
    double xRot() const override { return xRot_; }
    void setXRot(double v) override { xRot_ = v; }
    double yRot() const override { return yRot_; }
    void setYRot(double v) override { yRot_ = v; }
    double mouseScale() const override { return mouseScale_; }
    void setMouseScale(double v) override { mouseScale_ = v; }
    void prepareForClose() override
    {
        calls << QStringLiteral("prepareForClose");
        *lifeLog << QStringLiteral("prepareForClose");
    }

    // As a click in the tree: the object becomes the selection and the pane hears of it.
    void pick(VirtualTreeObject* object)
    {
        // The selection is set before the delegate is told, because the notification carries no
        // object and the pane has to ask selectedObject() for it. The pick itself is not recorded,
        // so any entry that follows is the pane calling back.
        selected_ = object;
        if (VirtualTreeControllerDelegateProtocol* d = virtualTreeControllerDelegate()) d->mainOpenGLViewDidChangeSelection();
    }
    VirtualTreePersonObject* objectFor(const PersonRef& person)
    {
        // A new object is made on each call, even for the same person, and stays in objects_ until
        // the engine dies. Growth of the vector moves the owning pointers and not the objects, so
        // pointers handed out earlier stay valid.
        objects_.push_back(std::make_unique<VirtualTreePersonObject>(person));
        return static_cast<VirtualTreePersonObject*>(objects_.back().get());
    }
    VirtualTreeFamilyObject* objectForFamily(const FamilyRef& family)
    {
        objects_.push_back(std::make_unique<VirtualTreeFamilyObject>(family));
        return static_cast<VirtualTreeFamilyObject*>(objects_.back().get());
    }

private:
    // Appends to all three lists at once. A call without a drag adds a zero delta, which keeps
    // points and deltas at the same index: the second pointer call of a test is points[1] and
    // deltas[1].
    void pointer(const char* name, const QPointF& p, const QPointF& delta = QPointF())
    {
        calls << QLatin1String(name);
        points << p;
        deltas << delta;
    }
    void record(const char* name, qint64 value) { calls << QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(value); }
    void buildAround(const PersonRef& person)
    {
        // Cleared first, so a null person leaves an empty tree with no selection, the state in
        // which the pane shows its badge. Otherwise there is exactly one tree, with its person
        // selected.
        trees_.clear();
        selected_ = nullptr;
        if (!person) return;
        trees_.append(VirtualTreeDisjunctTree{person, 1, 1});
        selected_ = objectFor(person);
    }

    qint64 collectMode_ = 0;
    double xRot_ = 0, yRot_ = 0, mouseScale_ = 1;
    QList<VirtualTreeDisjunctTree> trees_;
    // Not owned: it points to an object kept in objects_, or to whatever a test gave to pick.
    VirtualTreeObject* selected_ = nullptr;
    std::vector<std::unique_ptr<VirtualTreeObject>> objects_;
};

} // namespace VirtualTreeDiagramPaneFixtureFile

// Base for tests of the tree pane. Its helpers return null when a pane, view or person is not
// found, so a test asserts on the result before using it.
class VirtualTreeDiagramPaneFixture : public TreeDocumentFixture {
protected:
    using RecordingEngine = VirtualTreeDiagramPaneFixtureFile::RecordingEngine;
    // Prefix of the stored settings. A key is joined with an underscore, as in
    // "VirtualTreeDiagramPaneV2_lightingMode".
    static inline const QString kSettings = QStringLiteral("VirtualTreeDiagramPaneV2");

    void registerPanes(Platform::ClassRegistry& registry) override
    {
        registerAllClasses();
        registerClassesVirtualGlobeClasses();
        const QString base = QStringLiteral("BaseFunctionPaneController");
        using Stand = VirtualTreeDiagramPaneFixtureFile::EditStandInPane;
        registry.registerClass<BaseFunctionPaneControllerClassOf<Stand>>(QStringLiteral("EditPersonSheetPane"), base);
        registry.registerClass<BaseFunctionPaneControllerClassOf<Stand>>(QStringLiteral("EditFamilySheetPane"), base);
        registerPlainPaneNib(QStringLiteral("VirtualTreeEditStandInPane"));
    }

    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // Values left by an earlier test would otherwise reach the engine as if they were
        // defaults.
        forgetSettings();
        VirtualTreeController::setFactoryForTesting([this](Platform::ManagedObjectContext* context) {
            auto made = std::make_unique<RecordingEngine>(context);
            // Ownership goes to the caller of the factory. The fixture's pointer is overwritten
            // with each engine made, so after a second pushPane it means the second pane's engine.
            engine = made.get();
            return std::unique_ptr<VirtualTreeController>(std::move(made));
        });
    }

    void TearDown() override
    {
        // The records held by a test are let go before the base class tears down. The factory
        // stays until that is done, and must then be removed because it captures this fixture.
        held.clear();
        TreeDocumentFixture::TearDown();
        VirtualTreeController::setFactoryForTesting({});
        forgetSettings();
    }

    static void forgetSettings()
    {
        QStringList keys = VirtualTreeDiagramPane::engineSettingKeys();
        for (const QString& key : keys)
            Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kSettings + QLatin1Char('_') + key);
    }

    static Person* personNamed(MyDocument* document, const QString& firstName)
    {
        // Returns the first match, so first names should be unique within a test's tree. The
        // pointer carries no reference: a test that deletes the person keeps a Ref of its own
        // first.
        const auto persons = document->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
        for (const auto& object : persons)
            if (auto* person = dynamic_cast<Person*>(object.get()); person && person->firstName() == firstName) return person;
        return nullptr;
    }

    VirtualTreeDiagramPane* pushPane(MyDocument* document, Person* person)
    {
        FunctionPaneDescriptionRef description =
            FunctionPaneDescription::create(VirtualTreeDiagramPane::PaneName, document->managedObjectContext());
        // Without a person the attribute is left out altogether instead of being set to null.
        if (person) description->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), Platform::toVariant(person));
        document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        // Lets the opening run its course before the current pane is read. The cast gives null if
        // some other pane is on top.
        Testing::advance(0.5);
        return qobject_cast<VirtualTreeDiagramPane*>(document->pathPaneContainerController()->currentPaneController());
    }

    static FunctionPaneDescriptionsContainer* pathOf(MyDocument* document)
    {
        return document->pathPaneContainerController()->functionPaneDescriptionContainer();
    }

    template <class T>
    static T* subView(VirtualTreeDiagramPane* pane, const QString& name)
    {
        // The sub-views are looked up by name in the pane's container; a content view of another
        // kind, an unknown name or a controller of another type gives null.
        auto* container = qobject_cast<FunctionPaneContainerView*>(pane->contentView());
        return container ? qobject_cast<T*>(container->functionPaneSubViewControllerWithName(name)) : nullptr;
    }

    static VirtualTreeDiagramPane_MainOpenGLView* openGLView(VirtualTreeDiagramPane* pane)
    {
        VirtualTreeDiagramPane_MainViewController* main = pane->mainViewController();
        return main ? main->mainOpenGLView() : nullptr;
    }

    // Not owned, and valid only as long as the pane that uses the engine. Null until a pane has
    // asked for one.
    RecordingEngine* engine = nullptr;
    // Strong references to records a test creates, such as families, so that plain pointers to
    // them stay good until TearDown.
    QList<Platform::ObjectRef> held;
};
