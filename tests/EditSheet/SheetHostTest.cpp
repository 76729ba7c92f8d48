/*
 * Tests an edit sheet from two sides: as a sub-view hosted in a function pane's container, and
 * driven directly by a delegate that shows persons from a small store. In the first half a pane
 * class is registered by name and put in a window, and its default list of open sub-views brings
 * up the host, whose sheet takes the pane as its delegate. In the second half the delegate names
 * section classes, the sheet builds a page of them for the selected person, and the sections stay
 * bound to that person until the page is replaced. Registrations and openSubViews are shared
 * state, so SetUp fills them before a pane exists. Rebuilds are delayed, so the tests advance the
 * time before they look at a page.
 */
#include "EditSheetFixture.h"

#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"
#include "Classes/EditSheet/SharedSubView_EditSheetView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"

#include <QCoreApplication>
#include <QDir>

#include <cfloat>

using namespace EditSheetFixtureDetail;

namespace SheetHostTestFile {

// What the host test's panes open.
QStringList openSubViews;

// A pane that shows an edit sheet through the host sub-view.
class SheetPane : public BaseFunctionPaneController, public EditSheetViewDelegate {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Static, so it answers without a pane; that is why the list of open sub-views sits in a
    // namespace variable and not in the object. An invalid variant means there is no default for
    // the key.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return openSubViews;
        return QVariant();
    }
    // The section is given by its registered name, so a test can change what the page holds by
    // registering another class as FlowA before it rebuilds.
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {QStringLiteral("FlowA")}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
};

// Counts its removals where the count outlives it: a closing host deletes
// its page's sections right after telling them.
class RemovalCountingSection : public FlowSection {
public:
    // Shared by all instances, so a test sets it to zero before the removal it wants to count.
    static inline int removalsTold = 0;
    void contentSubViewWillBeRemoved() override
    {
        // The base class still does its own work on removal; the count only adds to it.
        FlowSection::contentSubViewWillBeRemoved();
        ++removalsTold;
    }
};

// A pane that does not adopt the delegate interface.
class PlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // The same default as SheetPane's, so the host opens here too and the missing delegate
    // interface is the only difference between the two panes.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return openSubViews;
        return QVariant();
    }
};

// A pane in a window: content view → scroll view → container view.
template <class Pane>
struct PaneInWindow {
    // The container gets a raw pointer to the pane, so the pane is made before the window and has
    // to stay until the window is gone.
    explicit PaneInWindow(const char* paneName)
    {
        pane = std::make_unique<Pane>(FunctionPaneDescription::create(QString::fromLatin1(paneName), nullptr).get());
        window = std::make_unique<Platform::Window>(QSizeF(700, 500));
        auto* content = new Platform::View(QRectF(0, 0, 700, 500));
        window->setContentView(content);
        auto* scrollView = new LayerAwareScrollView(QRectF(0, 0, 700, 500));
        content->addSubview(scrollView);
        container = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
        container->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        container->setFunctionPaneController(pane.get());
        scrollView->setDocumentView(container);
        window->makeKeyAndOrderFront();
    }
    // Takes the window and its views down while the pane still exists. Written out, the order does
    // not depend on the order in which the fields are declared.
    ~PaneInWindow()
    {
        window.reset();
        pane.reset();
    }
    // Null when the lookup finds nothing or finds a sub-view of another class, so the tests assert
    // on the result before they use it.
    SharedSubView_EditSheetView* host() const
    {
        return dynamic_cast<SharedSubView_EditSheetView*>(
            container->functionPaneSubViewControllerWithName(QStringLiteral("SharedSubView_EditSheetView")));
    }
    std::unique_ptr<Pane> pane;
    std::unique_ptr<Platform::Window> window;
    // Not owned here: the scroll view gets it as its document view.
    FunctionPaneContainerView* container = nullptr;
};

// Prepares the class names that the panes, the host and the sheet are looked up by, with FlowA as
// the one section for their pages.
class SheetHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& registry = Platform::ClassRegistry::shared();
        registerClassesFoundationClasses();
        registerClassesFunctionPanesClasses();
        registerClassesEditSheetClasses();
        registry.registerClass<BaseFunctionPaneControllerClassOf<SheetPane>>(QStringLiteral("SheetPane"),
                                                                            QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<PlainPane>>(QStringLiteral("PlainPane"),
                                                                            QStringLiteral("BaseFunctionPaneController"));
        registerSection<FlowSection>(QStringLiteral("FlowA"));
        sectionSpecs().insert(QStringLiteral("FlowA"), {1.0f, 60});
        // Has to be set before a test makes its pane, which reports the list as its default; no
        // test opens the host itself.
        openSubViews = {QStringLiteral("SharedSubView_EditSheetView")};
        // Drops what earlier tests left in the cache, so each test loads the host's nib afresh.
        NibCache::removeAllNibs();
    }
    // Objects given to deleteLater() wait for an event loop that a test body does not return to.
    // Sending the deferred deletes here frees them before the next test starts.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace SheetHostTestFile

using namespace SheetHostTestFile;

// Asks the class in three ways: through the registry, through its static defaults, and through an
// instance.
TEST_F(SheetHostTest, TheHostsClassAnswersItsSizesAndLooks)
{
    const auto* cls = Platform::ClassRegistry::shared().classNamed<BaseFunctionPaneContainerSubViewControllerClass>(
        QStringLiteral("SharedSubView_EditSheetView"));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->subViewDisplayName(), QStringLiteral("EditSheetView"));
    EXPECT_EQ(SharedSubView_EditSheetView::classDefaultValueForKey(QStringLiteral("minFrameSize")).toString(),
              QStringLiteral("{500, 250}"));
    // The maximum is size text like the minimum, with FLT_MAX both ways, which is no limit in
    // practice. The expected text comes from the helper because the number would be awkward to
    // spell out.
    EXPECT_EQ(SharedSubView_EditSheetView::classDefaultValueForKey(QStringLiteral("maxFrameSize")).toString(),
              SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX)));
    EXPECT_FALSE(SharedSubView_EditSheetView::classDefaultValueForKey(QStringLiteral("other")).isValid());
    // A host in no container and with no pane: its nib name and looks must not depend on either.
    SharedSubView_EditSheetView host;
    EXPECT_EQ(host.nibName(), QStringLiteral("SharedSubView_EditSheetView.nib"));
    EXPECT_FALSE(host.showHeaderTab());
    EXPECT_EQ(host.backgroundMode(), 0);
}

// The test never connects the pane and the sheet itself; showing the pane in a container has to be
// enough.
TEST_F(SheetHostTest, ThePaneBecomesTheDelegateAndTheSheetGoesWithTheHost)
{
    PaneInWindow<SheetPane> shown("SheetPane");
    SharedSubView_EditSheetView* host = shown.host();
    ASSERT_NE(host, nullptr);
    EditSheetView* sheet = host->editSheetView();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->editSheetViewDelegate(), shown.pane.get());
    // The sheet fills the host's content view and follows it.
    EXPECT_EQ(sheet->superview(), host->contentView());
    EXPECT_EQ(sheet->frame(), host->contentView()->bounds());
    EXPECT_EQ(sheet->autoresizingMask(), quint64(Platform::ViewWidthSizable | Platform::ViewHeightSizable));
    // Only the content view is resized. The sheet's two sizable flags must carry the new size over
    // to it, with its origin still at (0, 0).
    host->contentView()->setFrameSize(QSizeF(620, 330));
    EXPECT_EQ(sheet->frame(), QRectF(0, 0, 620, 330));

    // Replaces the class behind FlowA before the sheet builds a page, so the page's only section
    // is one that counts its removal.
    registerSection<RemovalCountingSection>(QStringLiteral("FlowA"));
    RemovalCountingSection::removalsTold = 0;
    sheet->rebuildWithRootObject(newRootObject());
    // The rebuild is only scheduled so far; there is no page to look at until its delay has
    // passed.
    Testing::advance(EditSheetView::rebuildDelay);
    ASSERT_NE(sheet->currentContentView(), nullptr);
    QPointer<FlowSection> section = dynamic_cast<FlowSection*>(sheet->currentContentView()->contentSubViews().first());
    ASSERT_NE(section, nullptr);

    // Removing the host tears the page down and lets go of the pane.
    QPointer<EditSheetView> guardedSheet = sheet;
    // The count is checked before the deferred deletes are sent, because the section has to be
    // told during the close. The sheet need only be gone after them; the QPointer turns null when
    // it is deleted.
    shown.container->closeFunctionPaneWithName(QStringLiteral("SharedSubView_EditSheetView"));
    EXPECT_EQ(RemovalCountingSection::removalsTold, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guardedSheet.isNull());
}

// A pane that lacks the interface must not stop the host: it logs the mismatch, leaves the
// delegate null and still makes a sheet that can be rebuilt.
TEST_F(SheetHostTest, APaneWithoutTheDelegateInterfaceIsLogged)
{
    PaneInWindow<PlainPane> shown("PlainPane");
    ASSERT_NE(shown.host(), nullptr);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Function Pane does not implement EditSheetViewDelegate Protocol")));
    EditSheetView* sheet = shown.host()->editSheetView();
    EXPECT_EQ(sheet->editSheetViewDelegate(), nullptr);
    // Its sheet shows empty pages, no bars and no placeholder.
    sheet->rebuildWithRootObject(newRootObject());
    Testing::advance(1);
    ASSERT_NE(sheet->currentContentView(), nullptr);
    EXPECT_TRUE(sheet->currentContentView()->contentSubViews().isEmpty());
    EXPECT_EQ(sheet->topBorderView(), nullptr);
    // An invalid variant means no root object. A placeholder would have to come from the delegate,
    // and there is none to ask.
    sheet->rebuildWithRootObject(QVariant());
    Testing::advance(1);
    EXPECT_EQ(sheet->currentPlaceholderView(), nullptr);
}

TEST_F(SheetHostTest, ThePlaceholderViewsButtonSitsCentredInTheBottomThirtyPoints)
{
    QObject target;
    BaseEditSheetViewPlaceholderView withButton(&target, QStringLiteral("addPerson:"), QStringLiteral("Add Person"));
    Platform::Button* button = withButton.button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(withButton.frame(), QRectF(0, 0, 400, 400));
    EXPECT_EQ(button->bezelStyle(), Platform::BezelStyle::Recessed);
    EXPECT_EQ(button->title(), QStringLiteral("Add Person"));
    EXPECT_EQ(button->target(), &target);
    EXPECT_EQ(button->action(), QStringLiteral("addPerson:"));
    // A second button with the same bezel, font and title gives the natural size with the fonts of
    // the machine at hand, so no fixed size is written into the test.
    Platform::Button fitted;
    fitted.setBezelStyle(Platform::BezelStyle::Recessed);
    fitted.setFont(Platform::Fonts::boldSystemFontOfSize(12));
    fitted.setTitle(QStringLiteral("Add Person"));
    fitted.sizeToFit();
    const QSizeF size = fitted.frame().size();
    // The fitted width grows by 32, then the rectangle is centred in the 400 by 30 strip and
    // brought to whole points. A fitted size of 80 by 20 would give a width of 112, x = (400 -
    // 112) / 2 = 144 and y = (30 - 20) / 2 = 5.
    const QRectF expected = Platform::Drawing::integralRect(
        VLDrawing_GeometryHelper::centerRect(QRectF(QPointF(0, 0), QSizeF(size.width() + 32, size.height())),
                                             QRectF(0, 0, 400, 30)));
    EXPECT_EQ(button->frame(), expected);

    // Made larger by the sheet: the text in the top 80 points, the picture
    // in the middle, the button still centred at the bottom.
    withButton.setFrameSize(QSizeF(600, 500));
    // Half of the new width of 600; the point of tolerance allows for the rounding to whole
    // points.
    EXPECT_NEAR(button->frame().center().x(), 300, 1);
    // y counts from the bottom edge, so a taller view leaves the button where it was, while the
    // text at the top starts at 500 - 80 = 420.
    EXPECT_EQ(button->frame().y(), expected.y());
    EXPECT_EQ(BaseEditSheetViewPlaceholderView::textRectInBounds(withButton.bounds()), QRectF(0, 420, 600, 80));
    const QRectF picture = BaseEditSheetViewPlaceholderView::pictureRectInBounds(withButton.bounds(), QSizeF(100, 100));
    // Between the button's 30 points and the text at 420 there are 390 points. The square picture
    // grows from 100 to 390 to fill them and is centred across: (600 - 390) / 2 = 105.
    EXPECT_EQ(picture, QRectF(105, 30, 390, 390));

    // Without a target, an action and a title no button is made, so callers of button() have to
    // expect null.
    BaseEditSheetViewPlaceholderView plain(nullptr, QString(), QString());
    EXPECT_EQ(plain.button(), nullptr);
    EXPECT_TRUE(plain.subviews().isEmpty());
}

// ---------------------------------------------------------------- a pane over a tree's persons

namespace SheetHostTestFile {

// The person's name in a field bound to "firstName"; grey text while the
// person has no first name, a click on it names the person.
class PersonNameTestSection : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    QString title() const override { return QStringLiteral("Name"); }
    // The full name takes the place of a number, so an edit of the name shows whether the count is
    // fetched again.
    QString countDisplayString() const override { return person() ? person()->fullName() : QString(); }
    // Read from the page each time instead of being kept, so there is no pointer to go stale. It
    // is null while the section is on no page, and every method that uses it checks for that.
    Person* person() const
    {
        const EditSheetViewContentView* page = editSheetViewContentView();
        return page ? Platform::objectFromVariant<Person>(page->rootObject()) : nullptr;
    }
    // Makes the field without touching the person, which is left to bindContentViews(). The
    // section is the field's parent and deletes it.
    void buildContentViews() override
    {
        field = new Platform::TextField(this);
        field->setGeometry(3, 30, 200, 22);
    }
    // The binding ties the field's text to firstName; the observer refreshes what else hangs on
    // the name, the count and the grey text. The last update() sets both at the start, without
    // waiting for a change.
    void bindContentViews() override
    {
        if (Person* p = person()) {
            Platform::bind(field.data(), QStringLiteral("value"), Platform::toVariant(p), QStringLiteral("firstName"));
            p->addObserver(this, QStringLiteral("firstName"), 0, [this](Platform::KeyValueCoding*, const QString&,
                                                                        const Platform::KeyValueChange&) { update(); });
        }
        update();
    }
    // Has to undo all that bindContentViews() did. The observer's lambda captures this section, so
    // leaving it on the person would let a later change of name call into a deleted object. The
    // page must still have the same root object here, or the wrong person would be asked.
    void unbindContentViews() override
    {
        Platform::unbind(field.data(), QStringLiteral("value"));
        if (Person* p = person()) p->removeObserver(this);
        ++unbinds;
    }
    // The title, the field, and the grey text when there is one.
    qint64 requiredHeightForWidth(qint64 width) const override
    {
        // The 30 points are for the field. In the layout test the section is 56 high without grey
        // text, so the base class accounts for the other 26.
        return BaseEditSheetTitledContentSubView::requiredHeightForWidth(width) + 30;
    }
    // Where the keyboard focus goes once the page is shown, if the setting for it is on.
    QWidget* firstRespondsView() const override { return field.data(); }
    void placeholderTextHasBeenClicked() override
    {
        // Only the person is changed here. The observer hears of it and has update() take the grey
        // text away.
        if (Person* p = person()) p->setFirstName(QStringLiteral("Unnamed"));
    }
    // The count is computed and has no setter, so the will/did pair announces its change by hand.
    // The grey text is removed with a null string, which is what the tests look for.
    void update()
    {
        willChangeValueForKey(QStringLiteral("countDisplayString"));
        didChangeValueForKey(QStringLiteral("countDisplayString"));
        setPlaceholderText(person() && person()->firstName().isEmpty() ? QStringLiteral("No first name") : QString());
    }

    QPointer<Platform::TextField> field;
    // Can be read after the section is gone. It is not set back between tests, so compare it with
    // a value taken earlier.
    static inline int unbinds = 0;
};

// A half-width section that asks the pane to edit the person's partner.
class PersonRelationsTestSection : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    QString title() const override { return QStringLiteral("Relations"); }
    // Two of these in a row share one line of the page, less the gap between them.
    float percentageOfContentViewWidth(qint64) const override { return 0.5f; }
    qint64 requiredHeightForWidth(qint64) const override { return 80; }
    // The request goes through the sheet to its delegate, so the section need not know the pane.
    // Without a sheet nothing happens.
    void editRelative(const QVariant& relative)
    {
        if (EditSheetView* sheet = editSheetView()) sheet->requestEditForObject(relative);
    }
};

// The test pane: a sheet over the persons of a small tree.
class PersonsPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    explicit PersonsPane(EditSheetView* sheet) : sheet(sheet) { sheet->setEditSheetViewDelegate(this); }
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override
    {
        // The same class is listed twice, which gives two separate sections; tests reach them by
        // their place in this list, 1 and 2.
        return {QStringLiteral("PersonNameTestSection"), QStringLiteral("PersonRelationsTestSection"),
                QStringLiteral("PersonRelationsTestSection")};
    }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView* s) override
    {
        return BaseEditSheetBorderBarView::create<FixedBar>(s, 50);
    }
    // Without a bottom bar the scroll view reaches down to the sheet's lower edge.
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // This and the other invokable methods below override nothing and are found by name at run
    // time. Renaming one would still compile, but the call would no longer arrive.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(EditSheetView*, QVariant object) { edited.append(object); }
    Q_INVOKABLE Platform::View* placeholderViewForNoRootObject()
    {
        return new BaseEditSheetViewPlaceholderView(this, QStringLiteral("addPerson:"), QStringLiteral("Add Person"));
    }
    Q_INVOKABLE void addPerson(QObject*) { ++addRequests; }

    // A null person becomes an invalid variant, which makes the sheet show the placeholder in
    // place of a page.
    void select(Person* person) { sheet->rebuildWithRootObject(person ? Platform::toVariant(person) : QVariant()); }

    EditSheetView* sheet;
    QVariantList edited;
    int addRequests = 0;
};

// A sheet over three stored persons that tests pick by index: 0 is Anna Berg, 1 is a Berg with an
// empty first name, 2 is Carl Dahl.
class PersonsPaneTest : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        registerModelClasses();
        registerSection<PersonNameTestSection>(QStringLiteral("PersonNameTestSection"),
                                               QStringLiteral("BaseEditSheetTitledContentSubView"));
        registerSection<PersonRelationsTestSection>(QStringLiteral("PersonRelationsTestSection"),
                                                    QStringLiteral("BaseEditSheetTitledContentSubView"));
        context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        // If the store does not open, this fatal failure makes googletest skip the test body, but
        // TearDown() still runs.
        ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                       Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
        for (const auto& [first, last] : {std::pair{"Anna", "Berg"}, std::pair{"", "Berg"}, std::pair{"Carl", "Dahl"}}) {
            auto* person = dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get());
            person->setFirstName(QString::fromLatin1(first));
            person->setLastName(QString::fromLatin1(last));
            persons.append(Platform::Ref<Person>(person));
        }
        pane = std::make_unique<PersonsPane>(sheet);
        // Both settings are needed below: the first for the count strings, the second for the
        // focus that moves into the name field.
        Platform::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("EditSheetView_ShowCounts"));
        Platform::UserDefaults::standardUserDefaults()->setBool(
            true, QStringLiteral("EditSheetViewAutomaticallySetFirstResponder"));
    }
    // The persons and the context go after the base fixture's teardown, so a page that still shows
    // a person can unbind from it. The references are dropped before the context the persons
    // belong to.
    void TearDown() override
    {
        pane.reset();
        SheetFixture::TearDown();
        persons.clear();
        context.reset();
    }

    PersonNameTestSection* nameSection() const { return section<PersonNameTestSection>(0); }

    std::unique_ptr<Platform::ManagedObjectContext> context;
    QList<Platform::Ref<Person>> persons;
    std::unique_ptr<PersonsPane> pane;
};

} // namespace SheetHostTestFile

TEST_F(PersonsPaneTest, ChoosingPersonsShowsEachOnAPageOfItsOwn)
{
    pane->select(persons[0].get());
    pane->select(persons[2].get());   // within the same 0.01 s: one page, for Carl
    Testing::advance(EditSheetView::rebuildDelay);
    EXPECT_EQ(Platform::objectFromVariant<Person>(sheet->currentRootObject()), persons[2].get());
    EXPECT_EQ(nameSection()->field->text(), QStringLiteral("Carl"));
    EXPECT_EQ(nameSection()->lastCountDisplayString(), persons[2]->fullName());
    EXPECT_TRUE(nameSection()->placeholderText().isNull());

    // Layout: the bar on top, the name across, the relations side by side.
    EXPECT_EQ(sheet->topBorderView()->frame(), QRectF(0, 0, 656, 50));
    EXPECT_EQ(sheet->currentScrollView()->frame(), QRectF(0, 50, 656, 450));
    // The sheet is 656 wide and keeps 28 at each side, which leaves 600. The next row starts 32
    // below the name, 14 + 56 + 32 = 102, and its two halves fill the width as 284 + 32 + 284.
    EXPECT_EQ(nameSection()->frame(), QRectF(28, 14, 600, 56));
    EXPECT_EQ(section<PersonRelationsTestSection>(1)->frame(), QRectF(28, 102, 284, 80));
    EXPECT_EQ(section<PersonRelationsTestSection>(2)->frame(), QRectF(344, 102, 284, 80));

    // The focus goes into the name 0.1 s later.
    Testing::advance(0.1);
    EXPECT_EQ(window->firstResponder(), nameSection()->field.data());

    // Typing writes into the person; the count follows.
    Testing::typeText(nameSection()->field.data(), QStringLiteral("o"));
    // The letter was added after the existing text, Carl; Return ends the edit before the person
    // is read.
    Testing::pressKey(nameSection()->field.data(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(persons[2]->firstName(), QStringLiteral("Carlo"));
    EXPECT_EQ(nameSection()->lastCountDisplayString(), persons[2]->fullName());

    // Another person: a new page; the old one unbound from Carl.
    const int unbindsBefore = PersonNameTestSection::unbinds;
    pane->select(persons[1].get());
    Testing::advance(EditSheetView::rebuildDelay);
    EXPECT_EQ(PersonNameTestSection::unbinds, unbindsBefore + 1);
    EXPECT_EQ(Platform::objectFromVariant<Person>(sheet->previousRootObject()), persons[2].get());
    EXPECT_EQ(nameSection()->placeholderText(), QStringLiteral("No first name"));
    // Kept for comparison only, because the height of the grey text depends on the font.
    const qreal withText = nameSection()->frame().height();
    // A click on the grey text names the person; the text goes, the page shrinks back.
    nameSection()->placeholderTextHasBeenClicked();
    EXPECT_EQ(persons[1]->firstName(), QStringLiteral("Unnamed"));
    EXPECT_TRUE(nameSection()->placeholderText().isNull());
    EXPECT_LT(nameSection()->frame().height(), withText);
    EXPECT_EQ(nameSection()->frame().height(), 56);
    persons[2]->setFirstName(QStringLiteral("Carl"));   // no longer observed: nothing to hear

    // Sections ask the pane to edit related objects.
    section<PersonRelationsTestSection>(1)->editRelative(Platform::toVariant(persons[0].get()));
    ASSERT_EQ(pane->edited.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant<Person>(pane->edited.first()), persons[0].get());

    // No person: the placeholder with its button, which adds a person.
    pane->select(nullptr);
    Testing::advance(1);
    auto* placeholder = qobject_cast<BaseEditSheetViewPlaceholderView*>(sheet->currentPlaceholderView());
    ASSERT_NE(placeholder, nullptr);
    // Goes through the button's target and action, so the count also shows that the name
    // addPerson: reaches the pane.
    placeholder->button()->performClick();
    EXPECT_EQ(pane->addRequests, 1);
}

// Imports into the store that already holds the fixture's three persons, then walks through the
// imported ones in a single sheet, so each page replaces the one before.
TEST_F(PersonsPaneTest, EveryPersonOfTheSampleTreeGetsAPageOfItsOwn)
{
    GedcomImporter importer(*context);
    const Platform::Error error = importer.importFileAtPath(QStringLiteral(ORVANTA_RESOURCES_DIR "/sample/Sample Tree.ged"));
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    QList<Platform::Ref<Person>> sample;
    // The fetch also returns the fixture's own persons; they are left out.
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))))
        if (auto* person = dynamic_cast<Person*>(object.get()); person && !persons.contains(Platform::Ref<Person>(person)))
            sample.append(Platform::Ref<Person>(person));
    // Without this, an import that brought no persons would let the loop below pass with nothing
    // checked.
    ASSERT_GT(sample.size(), 20);

    // Null for the first round, as no person has been shown before it.
    Person* previous = nullptr;
    for (const Platform::Ref<Person>& person : std::as_const(sample)) {
        SCOPED_TRACE(person->fullName().toStdString());
        pane->select(person.get());
        Testing::advance(EditSheetView::rebuildDelay);
        ASSERT_EQ(Platform::objectFromVariant<Person>(sheet->currentRootObject()), person.get());
        EXPECT_EQ(Platform::objectFromVariant<Person>(sheet->previousRootObject()), previous);
        EXPECT_EQ(nameSection()->field->text(), person->firstName());
        EXPECT_EQ(nameSection()->placeholderText().isNull(), !person->firstName().isEmpty());
        // The page ends 2 margins of paper and 1 of background below its last row.
        const QRectF last = page()->contentSubViews().constLast()->frame();
        // Three times 14 is 42: a page whose last row ends at 102 + 80 = 182 is 224 high.
        EXPECT_EQ(page()->frame().height(), last.bottom() + 3 * 14);
        previous = person.get();
    }
}

// Making a sheet is enough to be counted; it needs no window and no page. Only the difference is
// checked, since sheets made earlier may have been counted too.
TEST_F(PersonsPaneTest, EachSheetCountsItsUse)
{
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    const qint64 before = VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("EditSheetView"));
    EditSheetView another;
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("EditSheetView")), before + 1);
}

#include "SheetHostTest.moc"
