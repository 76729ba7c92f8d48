/*
 * Drives the floating edit widgets for persons and families through their public methods, then
 * checks the model, the undo history and the delegate. The fixture supplies a context with its own
 * undo manager, an anchor view and a recording delegate; show() opens a widget as a caller would
 * and returns a guarded pointer, since a closed widget can be destroyed while the test still looks
 * at it. Undo grouping and deletions are deferred, so tests call finishEvent() before they count
 * undo steps or open the next widget. A small subclass with two tabs of known size tests the base
 * class apart from the real nibs.
 */
#include "Classes/Foundation/AlertBoxWidget.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/FunctionPanes/Edit/BaseTabbedEditWidget.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/FamilyEditWidget.h"
#include "Classes/FunctionPanes/Edit/PersonEditWidget.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TabView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QPushButton>

#include <functional>

#include <memory>

#include <gtest/gtest.h>

namespace TabbedEditWidgetsTestFile {

using namespace Platform;

// Serves both as the key SetUp registers the nib under and as the subclass's default nib, so the
// two cannot drift apart. One test passes another name to reach the path where no nib is found.
const QString sizedTabsNib = QStringLiteral("TabbedEditWidgetsTestSizedTabs.nib");

// A subclass with two plain tabs of known sizes, recording which views it was
// told about before they showed.
class SizedTabsWidget : public BaseTabbedEditWidget {
    Q_OBJECT
public:
    // The name has to be stored for later: a virtual call made from the base constructor would not
    // reach the override below, so the base class can ask for it only once construction is over.
    explicit SizedTabsWidget(ManagedObjectContext* context, QString tabsNib = sizedTabsNib)
        : BaseTabbedEditWidget(context), tabsNib_(std::move(tabsNib))
    {
    }
    QString nibNameForTabViews() const override { return tabsNib_; }
    // Relies on the nib's builder having filled in both views already. The order of the two calls
    // fixes the tab indexes the tests use: 0 for Wide, 1 for Small.
    void nibForTabViewsDidLoad() override
    {
        addViewToTabView(wide, QStringLiteral("Wide"));
        addViewToTabView(small, QStringLiteral("Small"));
    }
    // Records plain pointers, compared by identity afterwards. Entries pile up until a test clears
    // the list.
    void willDisplayView(View* view) override { displayed.append(view); }

    // Filled in from outside, by the nib's builder in SetUp. The guarded pointers turn null if the
    // views are destroyed before the widget.
    QPointer<View> wide;
    QPointer<View> small;
    QList<View*> displayed;

private:
    QString tabsNib_;
};

// The pane that opens the widgets: edit requests, deletions, a window for sheets.
class WidgetDelegate : public QObject {
    Q_OBJECT
public:
    // Invokable so that it can be found by name through the meta-object. The widget takes its
    // delegate as a plain QObject, which is why a test can also pass one that has neither of these
    // methods.
    Q_INVOKABLE void baseTabbedEditWidgetRequestsEditForObject(BaseTabbedEditWidget*, QVariant object) { edits.append(object); }
    Q_INVOKABLE void baseTabbedEditWidgetDidDeleteObject(BaseTabbedEditWidget*, QVariant object) { deletions.append(object); }
    QVariantList edits;
    QVariantList deletions;
};

class TabbedEditWidgetsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        registerClassesEditClasses();
        context->setUndoManager(&undo);
        // The builder runs when the nib is loaded, not here. It needs a SizedTabsWidget as the
        // nib's owner, because it hands the views over through that class's two fields. The sizes
        // come back in the first test with 16 added in each direction, so a change here must be
        // repeated there.
        Nib::registerNib(sizedTabsNib, [](NibContext& nib) {
            auto* owner = qobject_cast<SizedTabsWidget*>(nib.owner());
            View* wide = nib.make<View>(QRectF(0, 0, 300, 200));
            View* small = nib.make<View>(QRectF(0, 0, 200, 150));
            nib.addTopLevelObject(wide);
            nib.addTopLevelObject(small);
            owner->wide = wide;
            owner->small = small;
        });
        // The anchor has no parent view, so the fixture owns it. It is placed and shown before a
        // test attaches a widget to it.
        anchor = std::make_unique<View>(QRectF(0, 0, 300, 40));
        anchor->setGeometry(QRect(100, 100, 300, 40));
        anchor->show();
    }
    void TearDown() override
    {
        // Takes a leftover widget down while the anchor it is attached to, its nib and the context
        // still exist. finishEvent() then lets the posted deletion run before those go; resetting
        // the anchor first would pull it out from under an open widget.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        anchor.reset();
        Nib::unregisterNib(sizedTabsNib);
        // The cache is static and outlives the fixture. Emptying it keeps the next test from being
        // served a nib that was loaded during this one.
        NibCache::removeAllNibs();
        // The undo manager is a member of this class and is destroyed before the base class's
        // context, so the context has to let go of it here.
        context->setUndoManager(nullptr);
        TreeFixture::TearDown();
    }
    // Plays the end of one event loop turn. The end-of-pass work runs first and closes the
    // automatic undo group, then objects passed to deleteLater() are destroyed. The event type
    // must be named, because Qt leaves deferred deletions pending in a plain sendPostedEvents()
    // call made outside an event loop.
    static void finishEvent()
    {
        RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // As the callers show them: make, show, release.
    template <class W>
    QPointer<W> show(W* widget)
    {
        // After release() the caller's reference is gone and the open widget lives on without it,
        // so the pointer is still good for building the guarded one. From then on a test has to
        // check the result for null after anything that may close the widget.
        widget->setBaseTabbedEditWidgetDelegate(&delegate);
        widget->showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
        widget->release();
        return QPointer<W>(widget);
    }
    // The returned reference keeps the object's memory alive after it is deleted from the context,
    // so a test can still ask it isDeleted().
    Ref<Person> person(const QString& first)
    {
        Ref<Person> made(dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get()));
        made->setFirstName(first);
        return made;
    }
    // Either partner may be null. family(nullptr, anna) gives a family that holds Anna alone, the
    // kind the deletion test expects to disappear with her.
    Ref<Family> family(Person* man, Person* woman)
    {
        Ref<Family> made(dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get()));
        made->setMan(man);
        made->setWoman(woman);
        return made;
    }
    // Goes through the context by entity name, where the person and family helpers use a factory.
    Ref<Place> place(const QString& name)
    {
        Ref<Place> made(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        made->setPlace(name);
        return made;
    }
    // Files outside the tree's media folder, as a user drags them in.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The expectations in this helper and the next are EXPECT, not ASSERT: a fatal assertion
        // returns without a value, which a function returning QString cannot do.
        const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("dropped"));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        // The file is closed when this local goes out of scope, so the bytes are on disk by the
        // time a caller uses the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString writePicture(const QString& name)
    {
        // The empty write serves to create the folder and get the path; save() then replaces the
        // file with a real 12 by 8 picture. The format is given explicitly, so it does not depend
        // on the extension in the name.
        const QString path = writeFile(name, {});
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Closes the automatic undo group of the set-up, so that what follows is
    // recorded on its own.
    void startCleanUndoHistory()
    {
        // The order matters. Pending changes must reach the undo manager first, then the group
        // around them is closed, then the history is emptied. If the history were emptied earlier,
        // the set-up's changes would be recorded afterwards and undoCount() would include them.
        context->processPendingChanges();
        finishEvent();
        undo.removeAllActions();
    }
    // Searches nested children too, so the alert's layout does not matter. Returns null when no
    // button has the tag, which callers assert against before they click.
    static BezelButton* alertButton(AlertBoxWidget* alert, int tag)
    {
        for (BezelButton* button : alert->contentView()->findChildren<BezelButton*>())
            if (button->tag() == tag) return button;
        return nullptr;
    }
    // Finds the row by the text a user would read, so tests need not know the sort order. Gives -1
    // when no row has that text.
    static int labelRow(CheckBoxSelectionView* view, const QString& text)
    {
        for (int row = 0; row < view->items().size(); ++row)
            if (view->tableViewObjectValue(nullptr, CheckBoxSelectionView::LabelColumn, row).toString() == text) return row;
        return -1;
    }

    // Handed to the context as a bare pointer in SetUp and taken back in TearDown; the fixture
    // remains the owner.
    UndoManager undo;
    WidgetDelegate delegate;
    std::unique_ptr<View> anchor;
};

// --- Tabs -------------------------------------------------------------------

TEST_F(TabbedEditWidgetsTest, SelectingATabResizesTheWidgetToTheTabsSizeWhenAddedPlusTheMargin)
{
    QPointer<SizedTabsWidget> widget = show(new SizedTabsWidget(context.get()));
    ASSERT_TRUE(widget && widget->isOpen());
    TabView* tabs = widget->tabView();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->numberOfTabViewItems(), 2) << "the frame nib's own tab is gone, the subclass's two are there";
    EXPECT_EQ(tabs->tabViewItemAtIndex(0)->label(), QStringLiteral("Wide"));
    EXPECT_EQ(tabs->tabViewItemAtIndex(0)->identifier(), QVariant(QStringLiteral("Wide")));
    // These are the views' sizes at the moment they were added, before the widget's margin comes
    // in.
    EXPECT_EQ(widget->tabViewItemOriginalSizes(), (QList<QSizeF>{{300, 200}, {200, 150}}));
    // The margin is 16 in each direction: 300 + 16 = 316 and 200 + 16 = 216.
    EXPECT_EQ(widget->currentSize(), QSizeF(316, 216)) << "the widget opens at the first tab's size";

    struct Case {
        int tab;
        QSizeF size;
    };
    // The widget opens on tab 0, so tab 1 comes first to make a real change: 200 + 16 = 216 by 150
    // + 16 = 166. Going back to tab 0 must then grow the widget to 316 by 216 again, which shows
    // that shrinking it did not overwrite the remembered size.
    for (const Case& c : {Case{1, {216, 166}}, Case{0, {316, 216}}}) {
        // Opening the widget and the previous round have left entries. With the list empty, the
        // comparison below also proves that one selection gives exactly one call.
        widget->displayed.clear();
        tabs->selectTabViewItemAtIndex(c.tab);
        EXPECT_EQ(widget->currentSize(), c.size) << "tab " << c.tab;
        EXPECT_EQ(widget->displayed, QList<View*>{tabs->tabViewItemAtIndex(c.tab)->view()}) << "told before it shows";
    }
}

TEST_F(TabbedEditWidgetsTest, AMissingTabsNibIsLoggedAndLeavesTheWidgetWithoutTabs)
{
    QPointer<SizedTabsWidget> widget = show(new SizedTabsWidget(context.get(), QStringLiteral("NoSuchTabs.nib")));
    ASSERT_TRUE(widget && widget->isOpen()) << "the widget still opens";
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Tab View NIB NoSuchTabs.nib not found")));
    // The tab view itself does not come from the missing nib, so it is there but empty. The list
    // of original sizes stays in step with it, with no entry for a tab that was not added.
    ASSERT_NE(widget->tabView(), nullptr);
    EXPECT_EQ(widget->tabView()->numberOfTabViewItems(), 0);
    EXPECT_TRUE(widget->tabViewItemOriginalSizes().isEmpty());
}

// --- Person widget: buttons, labels -----------------------------------------

TEST_F(TabbedEditWidgetsTest, PersonWidgetShowsItsTabsAndBottomButtonsAndOffersThePersonForAToDo)
{
    Ref<Person> anna = person(QStringLiteral("Anna"));
    QPointer<PersonEditWidget> widget = show(new PersonEditWidget(anna.get()));
    ASSERT_TRUE(widget && widget->isOpen());
    QStringList tabLabels;
    for (TabViewItem* item : widget->tabView()->tabViewItems()) tabLabels << item->label();
    EXPECT_EQ(tabLabels, (QStringList{QStringLiteral("Name"), QStringLiteral("Events"), QStringLiteral("Notes"), QStringLiteral("Media")}));
    // The real nib's size is not fixed here; only the relation is checked, the first tab's
    // original size plus 16 in each direction.
    EXPECT_EQ(widget->currentSize(), widget->tabViewItemOriginalSizes().first() + QSizeF(16, 16));

    ASSERT_NE(widget->addToDoButton(), nullptr) << "the person is always something a to-do can name";
    // The order of the buttons is part of what is checked, not just their presence.
    EXPECT_EQ(widget->bottomButtons(), (QList<View*>{widget->deletePersonButton(), widget->addToDoButton(), widget->editPersonButton()}));
    EXPECT_EQ(widget->objectsToAddToToDo(), QList<ManagedObjectRef>{ManagedObjectRef(anna.get())});
    EXPECT_EQ(widget->firstNameAutocompletitionComboBox()->currentText(), QStringLiteral("Anna")) << "the fields are bound to the person";
    EXPECT_EQ(widget->marriedNameAutocompletitionComboBox()->key(), QStringLiteral("lastName"));

    // The gender pop-up follows the person and writes back.
    EXPECT_EQ(widget->genderPopUpButton()->selectedTag(), 0);
    // From the model to the control no call is needed. The other way, selectItemWithTag() changes
    // just the control, so the test calls the pop-up's handler itself, as a user's choice would.
    // Tag 1 goes with isFemale true, tag 0 with false.
    anna->setIsFemale(true);
    EXPECT_EQ(widget->genderPopUpButton()->selectedTag(), 1);
    widget->genderPopUpButton()->selectItemWithTag(0);
    widget->genderPopUpButtonChanged(widget->genderPopUpButton());
    EXPECT_FALSE(anna->isFemale());

    // Edit person hands the person to the delegate and closes.
    widget->editPerson(widget->editPersonButton());
    EXPECT_EQ(delegate.edits, QVariantList{toVariant(anna)});
    EXPECT_FALSE(widget->isOpen());
}

TEST_F(TabbedEditWidgetsTest, LabelCheckBoxesSetThePersonsLabelsAndThePrivateRowSetsOnlyIsPrivate)
{
    Ref<Person> anna = person(QStringLiteral("Anna"));
    // Made in the order Red, Blue, Green and expected back as Blue, Green, Red, so a list in
    // creation order would fail.
    const LabelRef red = ContextAdditions::createNewLabel(*context, QStringLiteral("Red"), QStringLiteral("LabelIcon_Red"));
    const LabelRef blue = ContextAdditions::createNewLabel(*context, QStringLiteral("Blue"), QStringLiteral("LabelIcon_Blue"));
    const LabelRef green = ContextAdditions::createNewLabel(*context, QStringLiteral("Green"), QStringLiteral("LabelIcon_Green"));
    anna->addLabel(red.get());
    anna->addLabel(blue.get());
    QPointer<PersonEditWidget> widget = show(new PersonEditWidget(anna.get()));
    ASSERT_TRUE(widget);
    CheckBoxSelectionView* view = widget->labelsCheckBoxSelectionView();
    ASSERT_NE(view, nullptr);
    // Looked up in the strings table instead of written out, so that the test does not depend on
    // the language it runs in.
    const QString privateText = Platform::localizedString(QStringLiteral("_IsPrivateLabel"), QStringLiteral("SharedEditSheetContentSubViews"));
    QStringList rows;
    for (int row = 0; row < view->items().size(); ++row)
        rows << view->tableViewObjectValue(nullptr, CheckBoxSelectionView::LabelColumn, row).toString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Blue"), QStringLiteral("Green"), QStringLiteral("Red"), privateText}))
        << "labels by title, the private row last";

    // Builds a set, so the order in which the person returns its labels has no influence; the
    // labels are compared by identity. It reads the person afresh at each call.
    const auto labelSet = [&anna] {
        QSet<Platform::ManagedObject*> set;
        for (const ManagedObjectRef& label : anna->labels()) set.insert(label.get());
        return set;
    };
    // What must hold after the row has been toggled. The steps build on one another, so their
    // order in the table cannot be changed without new expectations.
    struct Step {
        QString row;
        bool isPrivate;
        QSet<Platform::ManagedObject*> labels;
    };
    // Starts from Red and Blue with private off. Private on leaves {Red, Blue}; Red off leaves
    // {Blue}; Green on gives {Blue, Green}; private off leaves {Blue, Green}.
    const Step steps[] = {
        {privateText, true, {red.get(), blue.get()}},   // ticking private leaves the labels
        {QStringLiteral("Red"), true, {blue.get()}},    // unticking removes exactly that label
        {QStringLiteral("Green"), true, {blue.get(), green.get()}},
        {privateText, false, {blue.get(), green.get()}},
    };
    for (const Step& step : steps) {
        const int row = labelRow(view, step.row);
        ASSERT_GE(row, 0) << step.row.toStdString();
        // The value passed is empty, so the row's present state decides the result: the same call
        // unticks Red and ticks Green.
        view->tableViewSetObjectValue(view->tableView(), QVariant(), CheckBoxSelectionView::CheckboxColumn, row);
        EXPECT_EQ(anna->isPrivate(), step.isPrivate) << "after toggling " << step.row.toStdString();
        EXPECT_EQ(labelSet(), step.labels) << "after toggling " << step.row.toStdString();
    }
}

// --- Person widget: deleting ------------------------------------------------

TEST_F(TabbedEditWidgetsTest, DeletingThePersonRemovesTheFamiliesLeftEmptyInOneUndoStep)
{
    // After Anna is gone, withPartner still holds Bert and withChild still holds Carl, while alone
    // holds nobody and must go. The last family never named Anna; it has one partner too, which
    // shows that a single member is enough to keep a family.
    Ref<Person> anna = person(QStringLiteral("Anna"));
    Ref<Person> bert = person(QStringLiteral("Bert"));
    Ref<Person> carl = person(QStringLiteral("Carl"));
    Ref<Family> withPartner = family(bert.get(), anna.get());
    Ref<Family> alone = family(nullptr, anna.get());
    Ref<Family> withChild = family(nullptr, anna.get());
    withChild->addChildToFamily(carl.get());
    Ref<Family> others = family(bert.get(), nullptr);
    startCleanUndoHistory();
    // Taken after the pending changes were processed, so the comparison after the undo sets two
    // settled states against each other.
    const QMap<QString, qint64> before = treeCensus(*context);

    QPointer<PersonEditWidget> widget = show(new PersonEditWidget(anna.get()));
    ASSERT_TRUE(widget);
    // This call merely opens the question. The deletion happens when the alert's button is clicked
    // below.
    widget->deletePerson(widget->deletePersonButton());
    QPointer<AlertBoxWidget> alert = widget->deletePersonAlert();
    ASSERT_TRUE(alert);
    BezelButton* remove = alertButton(alert, PersonEditWidget::DeleteButtonTag);
    ASSERT_NE(remove, nullptr);
    alert->buttonClicked(remove);

    // Can be asked after the deletion because the test's own references keep the objects in
    // memory.
    EXPECT_TRUE(anna->isDeleted());
    EXPECT_TRUE(alone->isDeleted()) << "empty without the person";
    for (const Ref<Family>& kept : {withPartner, withChild, others}) EXPECT_FALSE(kept->isDeleted()) << kept->objectDescription().toStdString();
    EXPECT_EQ(delegate.deletions, QVariantList{toVariant(anna)});
    EXPECT_FALSE(widget && widget->isOpen()) << "the widget closes";

    // The automatic undo group stays open until the end of the pass, so the count is meaningful
    // only after this call.
    finishEvent();
    EXPECT_EQ(undo.undoCount(), 1) << "one step";
    undo.undo();
    context->processPendingChanges();
    EXPECT_EQ(treeCensus(*context), before) << "one undo brings the person and the family back";
    // The person is fetched by its ID, so the check does not rely on the undo reviving the very
    // instance the test holds. Three families name Anna: withPartner, alone and withChild. Finding
    // all three shows that the links came back, not just the objects.
    EXPECT_EQ(PersonRelatives::familiesWithPerson(context->objectWithID(anna->objectID()).get()).size(), 3);
}

TEST_F(TabbedEditWidgetsTest, CancellingTheDeleteQuestionChangesNothingAndKeepsTheWidgetOpen)
{
    Ref<Person> anna = person(QStringLiteral("Anna"));
    Ref<Family> alone = family(nullptr, anna.get());
    startCleanUndoHistory();
    const QMap<QString, qint64> before = treeCensus(*context);

    QPointer<PersonEditWidget> widget = show(new PersonEditWidget(anna.get()));
    widget->deletePerson(widget->deletePersonButton());
    QPointer<AlertBoxWidget> alert = widget->deletePersonAlert();
    ASSERT_TRUE(alert);
    BezelButton* cancel = alertButton(alert, PersonEditWidget::CancelButtonTag);
    ASSERT_NE(cancel, nullptr);
    alert->buttonClicked(cancel);
    // Gives a wrongly started deletion the chance to show: an undo group would be closed and
    // counted, and a widget marked for deletion would be gone. Without this call the checks on the
    // undo count and on the widget below would prove less.
    finishEvent();

    EXPECT_FALSE(anna->isDeleted());
    EXPECT_FALSE(alone->isDeleted());
    EXPECT_EQ(treeCensus(*context), before);
    EXPECT_EQ(undo.undoCount(), 0);
    EXPECT_TRUE(delegate.deletions.isEmpty());
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isOpen());
}

// --- Events and notes -------------------------------------------------------

TEST_F(TabbedEditWidgetsTest, AddingAnEventOrANoteSelectsTheNewOneAloneInTheControllerAndInTheList)
{
    Ref<Person> anna = person(QStringLiteral("Anna"));
    QPointer<PersonEditWidget> widget = show(new PersonEditWidget(anna.get()));
    ASSERT_TRUE(widget);
    // Lets events and notes go through the same steps. The objects function reads from the person
    // and not from the array controller, so the controller is checked against an independent
    // source.
    struct Case {
        const char* name;
        std::function<void()> add;
        std::function<QList<ManagedObjectRef>()> objects;
        ArrayController* controller;
        AquaSelectionInfoTableView* table;
    };
    const Case cases[] = {
        {"events", [&] { widget->addEvent(); }, [&] {
             QList<ManagedObjectRef> list;
             for (const EventRef& event : PersonDates::events(anna.get())) list.append(ManagedObjectRef(event.get()));
             return list;
         }, widget->eventsArrayController(), widget->eventsTableView()},
        {"notes", [&] { widget->addNote(); }, [&] { return anna->notes(); }, widget->notesArrayController(), widget->notesTableView()},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.controller, nullptr) << c.name;
        // From the second round on, the object added before is still selected when the next one
        // arrives, so a selection that merely grew would fail here.
        for (int round = 0; round < 3; ++round) {
            const QList<ManagedObjectRef> before = c.objects();
            c.add();
            QList<ManagedObjectRef> added = c.objects();
            // What remains after taking away the old objects is the new one, wherever the model
            // put it in its list.
            for (const ManagedObjectRef& old : before) added.removeAll(old);
            ASSERT_EQ(added.size(), 1) << c.name;
            EXPECT_EQ(c.controller->selectedObjects(), QVariantList{toVariant(added.first())}) << c.name << " round " << round;
            const QModelIndexList rows = c.table->selectionModel()->selectedRows();
            ASSERT_EQ(rows.size(), 1) << c.name;
            // The row is looked up, not assumed to be the last, because the controller may arrange
            // the new object at another position.
            EXPECT_EQ(rows.first().row(), c.controller->indexOfArrangedObject(toVariant(added.first())))
                << c.name << ": the list highlights the row the controller selected, round " << round;
        }
    }
    // The date field shows the selected event's date and writes it back.
    ArrayController* events = widget->eventsArrayController();
    // Adding notes did not touch the events' controller, so its selection is still the event added
    // in the last round.
    auto* selected = objectFromVariant<::Event>(events->selectedObjects().first());
    selected->setDate(QStringLiteral("1900"));
    EXPECT_EQ(widget->eventsDateField()->stringValue(), QStringLiteral("1900"));
    // With the old text selected, typing replaces 1900 instead of adding to it. The Return key
    // then ends the edit, and the model is read after that.
    widget->eventsDateField()->selectAll();
    Testing::typeText(widget->eventsDateField(), QStringLiteral("1901"));
    Testing::pressKey(widget->eventsDateField(), Qt::Key_Return);
    EXPECT_EQ(selected->date(), QStringLiteral("1901"));

    // Removing takes the selected ones only.
    widget->eventsArrayController()->setSelectionIndexes({0, 2});
    widget->removeEvent();
    EXPECT_EQ(PersonDates::events(anna.get()).size(), 1);
    widget->notesArrayController()->setSelectionIndexes({});
    widget->removeNote();
    EXPECT_EQ(anna->notes().size(), 3) << "no selection, nothing removed";
}

TEST_F(TabbedEditWidgetsTest, EditingEventsAsksTheDelegateThePersonWidgetClosingFirstTheFamilyWidgetStayingOpen)
{
    Ref<Person> anna = person(QStringLiteral("Anna"));
    Ref<Family> couple = family(nullptr, anna.get());
    struct Case {
        const char* name;
        bool person;
        int selected;       // how many of two events are selected
        int edits;
        bool staysOpen;
    };
    // The person widget closes even when no event is selected and no request goes out, so closing
    // does not depend on the number of edits.
    const Case cases[] = {
        {"person, two selected", true, 2, 2, false},
        {"person, none selected", true, 0, 0, false},
        {"family, two selected", false, 2, 2, true},
        {"family, none selected", false, 0, 0, true},
    };
    // Events stay on Anna and on the couple from one case to the next. The loop below therefore
    // tops the list up to two instead of adding two each time.
    for (const Case& c : cases) {
        delegate.edits.clear();
        // A fresh widget is needed for each case because the person widget closes itself. Both
        // kinds are converted to the base class, so one set of steps serves for both.
        QPointer<BaseTabbedEditWidget> widget = c.person ? QPointer<BaseTabbedEditWidget>(show(new PersonEditWidget(anna.get())))
                                                         : QPointer<BaseTabbedEditWidget>(show(new FamilyEditWidget(couple.get())));
        ASSERT_TRUE(widget && widget->isOpen()) << c.name;
        while (widget->eventsArrayController()->arrangedObjects().size() < 2) widget->addEvent();
        const QVariantList events = widget->eventsArrayController()->arrangedObjects();
        // mid(0, 0) is an empty list, so the cases without a selection also clear whatever
        // addEvent() had selected.
        widget->eventsArrayController()->setSelectedObjects(events.mid(0, c.selected));
        widget->editEvent(widget->eventsTableView());
        EXPECT_EQ(delegate.edits, events.mid(0, c.edits)) << c.name;
        EXPECT_EQ(widget && widget->isOpen(), c.staysOpen) << c.name;
        // The family widget is still open at this point. Closing it and running the deferred
        // deletions lets the next case start without it.
        if (widget) widget->close();
        finishEvent();
    }
}

TEST_F(TabbedEditWidgetsTest, WithoutADelegateEditPersonDoesNothingAndThereIsNoWindowForSheets)
{
    Ref<Person> anna = person(QStringLiteral("Anna"));
    // Opened by hand because show() would set the recording delegate.
    auto* made = new PersonEditWidget(anna.get());
    made->showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
    made->release();
    QPointer<PersonEditWidget> widget(made);
    EXPECT_EQ(widget->windowForSheet(), nullptr);
    widget->editPerson(widget->editPersonButton());
    EXPECT_TRUE(widget && widget->isOpen()) << "no one to open the person: the widget stays";

    // Has no method of the expected names, so a lookup by name finds nothing. The outcome must
    // equal that of having no delegate at all.
    QObject silent; // a delegate that answers none of the calls
    widget->setBaseTabbedEditWidgetDelegate(&silent);
    widget->editPerson(widget->editPersonButton());
    EXPECT_TRUE(widget && widget->isOpen());
    EXPECT_EQ(widget->windowForSheet(), nullptr);
}

// --- Events -----------------------------------------------------------------

TEST_F(TabbedEditWidgetsTest, AssigningAPlaceGivesItToEverySelectedEventAndNoChoiceChangesNothing)
{
    Ref<Person> anna = person(QStringLiteral("Anna"));
    const Ref<Place> bergen = place(QStringLiteral("Bergen"));
    const Ref<Place> oslo = place(QStringLiteral("Oslo"));
    QPointer<PersonEditWidget> widget = show(new PersonEditWidget(anna.get()));
    ASSERT_TRUE(widget);
    widget->addEvent();
    widget->addEvent();
    widget->addEvent();
    ArrayController* events = widget->eventsArrayController();
    ASSERT_EQ(events->arrangedObjects().size(), 3);
    // Taken by arranged position, which need not be the order of adding; the test needs three
    // distinct events and no more.
    auto* first = objectFromVariant<::Event>(events->arrangedObjects().at(0));
    auto* second = objectFromVariant<::Event>(events->arrangedObjects().at(1));
    auto* third = objectFromVariant<::Event>(events->arrangedObjects().at(2));
    third->setAssignedPlace(bergen.get());

    // Nothing chosen in the picker: nothing changes.
    events->setSelectedObjects({toVariant(first), toVariant(third)});
    widget->assignPlaceToEvent(widget->eventsView());
    QPointer<PlaceSelectionWidget> picker = widget->placeSelectionWidget();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->selectedPlaces(), QVariantList{toVariant(bergen)}) << "the last selected event's place is preselected";
    picker->setSelectedPlaces({});
    // The commit handler is called directly, in place of the picker's own button.
    widget->placeSelectionWidgetDidCommit(picker);
    // Two outcomes matter: the empty choice gives the first event nothing, and it does not clear
    // the place the third already had.
    EXPECT_FALSE(first->assignedPlace());
    EXPECT_EQ(third->assignedPlace().get(), bergen.get());
    picker->close();

    // A place chosen: both selected events get it, the other keeps none.
    widget->assignPlaceToEvent(widget->eventsView());
    // The earlier picker was closed, so the pointer has to be fetched again from the widget.
    picker = widget->placeSelectionWidget();
    ASSERT_TRUE(picker);
    picker->setSelectedPlaces({toVariant(oslo)});
    widget->placeSelectionWidgetDidCommit(picker);
    EXPECT_EQ(first->assignedPlace().get(), oslo.get());
    EXPECT_EQ(third->assignedPlace().get(), oslo.get());
    // The second event lies between the two selected ones, so giving the place to the whole range
    // would fail here.
    EXPECT_FALSE(second->assignedPlace());
    EXPECT_EQ(first->locationString(), QStringLiteral("Oslo")) << "the event takes the place's text";
}

// --- Media drops ------------------------------------------------------------

TEST_F(TabbedEditWidgetsTest, PersonViewerRefusesUnsupportedFilesWhileTheFamilyViewerMakesWhatItCanAndNamesTheRest)
{
    Ref<Person> anna = person(QStringLiteral("Anna"));
    Ref<Family> couple = family(nullptr, anna.get());
    const QString picture = writePicture(QStringLiteral("portrait.png"));
    const QString text = writeFile(QStringLiteral("letter.txt"), "not a medium");

    QPointer<PersonEditWidget> personWidget = show(new PersonEditWidget(anna.get()));
    ASSERT_TRUE(personWidget);
    ImagesViewer* personViewer = personWidget->imagesViewer();
    ASSERT_NE(personViewer, nullptr);
    EXPECT_EQ(personWidget->fileTypesForDragDropOnImagesViewer(personViewer), QStringList{Pasteboard::FilenamesPboardType});
    struct Case {
        QStringList paths;
        bool valid;
    };
    // One unsupported file is enough to refuse the whole drop for a person. An empty list counts
    // as valid, since it holds nothing unsupported.
    for (const Case& c : {Case{{picture}, true}, Case{{text}, false}, Case{{picture, text}, false}, Case{{}, true}})
        EXPECT_EQ(personWidget->areFilesNamesValidForDrop(c.paths, personViewer), c.valid) << c.paths.join(QLatin1Char(',')).toStdString();
    // The person's widget is closed and destroyed before the family's opens, so the two do not
    // overlap.
    personWidget->close();
    finishEvent();

    QPointer<FamilyEditWidget> familyWidget = show(new FamilyEditWidget(couple.get()));
    ASSERT_TRUE(familyWidget);
    ImagesViewer* familyViewer = familyWidget->imagesViewer();
    ASSERT_NE(familyViewer, nullptr);
    EXPECT_TRUE(familyWidget->areFilesNamesValidForDrop({picture, text}, familyViewer)) << "the family viewer takes every drop";
    // The answer must be queued before the drop, because the alert is shown and answered while
    // filesNamesDropped() runs.
    Testing::answerer().expectAlert(1000);
    // The unsupported file comes first, so stopping at the first failure would lose the picture.
    // The drop counts as taken because one of the two files gave a medium.
    EXPECT_TRUE(familyWidget->filesNamesDropped({text, picture}, familyViewer));

    const QList<BaseMediaRef> media = MediaContainer::allMedia(couple.get());
    ASSERT_EQ(media.size(), 1) << "the picture went in, the text file did not";
    EXPECT_TRUE(dynamic_cast<MediaPicture*>(media.first().get()));
    EXPECT_EQ(familyWidget->mediaRelationsArrayController()->arrangedObjects().size(), 1) << "the viewer's list follows";
    const QList<ScriptedAnswerer::AlertRecord> alerts = Testing::answerer().shownAlerts();
    ASSERT_EQ(alerts.size(), 1);
    // The alert names the file that was left out and not the one that went in, so a list of the
    // whole drop would fail the next check.
    EXPECT_TRUE(alerts.first().informativeText.contains(QStringLiteral("letter.txt"))) << alerts.first().informativeText.toStdString();
    EXPECT_FALSE(alerts.first().informativeText.contains(QStringLiteral("portrait.png")));

    // The viewer's texts and removal of the front medium.
    EXPECT_EQ(familyWidget->labelForImageAtIndex(-1), std::optional<QString>(QStringLiteral("No media")));
    media.first()->setTitle(QStringLiteral("Portrait"));
    EXPECT_EQ(familyWidget->labelForImageAtIndex(0), std::optional<QString>(QStringLiteral("Portrait")));
    EXPECT_FALSE(familyWidget->imageForIndex(0).isNull());

    // Nothing that gives a medium: nothing made, and the drop is not taken.
    Testing::answerer().expectAlert(1000);
    // With no medium made the result is false, unlike the mixed drop above. An alert is still due,
    // which is why another answer was queued.
    EXPECT_FALSE(familyWidget->filesNamesDropped({text}, familyViewer));
    EXPECT_EQ(MediaContainer::allMedia(couple.get()).size(), 1);

    // Just one medium is left, so removing the front one empties the family's list.
    familyWidget->removeMedia();
    EXPECT_TRUE(MediaContainer::allMedia(couple.get()).isEmpty()) << "the front medium goes";
}

} // namespace TabbedEditWidgetsTestFile

#include "TabbedEditWidgetsTest.moc"
