#include "Application/TreeDocumentFixture.h"
#include "FunctionPanes/Edit/RecordListSheetPaneTestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/Foundation/LightBorderedDateCheckTextField.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"

#include "OrvantaCore/TreeFixture.h"

#include <QLineEdit>

#include <cmath>

namespace EditSourceSheetPaneTestFile {

namespace Support = RecordListSheetPaneTestSupport;

using Platform::AlertFirstButtonReturn;
using Platform::AlertSecondButtonReturn;
using Platform::ClassRegistry;
using Platform::FetchRequest;
using Platform::ManagedObjectContext;
using Platform::ManagedObjectRef;
using Platform::UserDefaults;
using Platform::objectFromVariant;

using Form = EditSourceSheetPane_InformationContentView;

// Looks in the pane's own strings table. The pop-up's item titles are not fetched through this
// helper: the tests ask for them without naming a table.
QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), EditSourceSheetPane::StringsTable); }

// Stand-ins for the sheets the pane and the form reach by class name: they
// record what they were made with and open nothing.
struct SheetRequests {
    // Plain pointers, kept for comparing identity and counting requests; nothing here owns or
    // keeps alive what they point to.
    QList<ManagedObjectContext*> contexts;
    QList<FamilySearchCoordinator*> coordinators;
};
SheetRequests& sheetRequests()
{
    static SheetRequests requests;
    return requests;
}

class RepositoriesSheetClass : public ContextSheetClass {
public:
    using ContextSheetClass::ContextSheetClass;
    std::shared_ptr<BaseSheet> createWithManagedObjectContext(ManagedObjectContext* context) const override
    {
        // The context is noted before null is returned, so a test can tell that a sheet was asked
        // for, and on which tree, though none opens.
        sheetRequests().contexts.append(context);
        return nullptr;
    }
};

class FamilySearchSourcesSheetClass : public FamilySearchManageSourcesViewSheetClass {
public:
    using FamilySearchManageSourcesViewSheetClass::FamilySearchManageSourcesViewSheetClass;
    std::shared_ptr<BaseSheet> createWithFamilySearchCoordinator(FamilySearchCoordinator* coordinator) const override
    {
        sheetRequests().coordinators.append(coordinator);
        return nullptr;
    }
};

// Registers a stand-in class for the scope. Afterwards the edit classes are
// registered again (bringing back a real class of that name) and a name they
// do not provide keeps a bare class object, as the application has for a
// class no library provides.
template <class T>
struct ScopedClass {
    // Both names are copied into members because the destructor needs them again, after the
    // caller's arguments may be gone.
    ScopedClass(const QString& name, const QString& superName) : name(name), superName(superName)
    {
        ClassRegistry::shared().registerClass<T>(name, superName);
    }
    ~ScopedClass()
    {
        // The bare class object goes in first so that the registration on the next line can put a
        // real class over it. In the opposite order the bare object would be the one left under
        // the name.
        ClassRegistry::shared().registerClass(std::make_unique<Platform::ClassObject>(name, superName));
        registerClassesEditClasses();
    }
    QString name, superName;
};

// ---------------------------------------------------------------- the sections

// The source pane's part the sections need: their class names and no bars.
class SourcePane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override
    {
        // The sheet gets its sections by class name, so the edit classes have to be registered
        // before the first rebuild. section() finds the built views by these same names.
        return {QStringLiteral("EditSourceSheetPane_TitleContentView"), QStringLiteral("EditSourceSheetPane_InformationContentView")};
    }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
};

// Two sheets in two windows, as two open source panes have them.
class SourceSheetSectionsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the lines below already use its context.
        TreeFixture::SetUp();
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        // show() waits for the rebuild delay alone and then reads the sections, so no animation
        // may stretch the change of pages beyond that.
        UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        context->setUndoManager(&undo);
        for (int i = 0; i < 2; ++i) {
            windows[i] = std::make_unique<Platform::Window>(QSizeF(900, 600));
            // The fixture never deletes a sheet itself: it hands each one to its window as content
            // view and later releases the windows. The entries in sheets[] are plain pointers for
            // reaching them in between.
            sheets[i] = new EditSheetView(QRectF(0, 0, 900, 600));
            windows[i]->setContentView(sheets[i]);
            windows[i]->makeKeyAndOrderFront();
            sheets[i]->setEditSheetViewDelegate(&pane);
        }
        census = makeSource(QStringLiteral("Census 1900"));
        register_ = makeSource(QStringLiteral("Parish register"));
        // Pending changes are processed before the undo stack is cleared. If they were still open
        // at that point, the creation of the two sources could land on the stack afterwards and an
        // undo() in a test might take back more than the step it means.
        context->processPendingChanges();
        undo.removeAllActions();
        // Drops what an earlier test may have recorded, so the counts of 1 expected later hold in
        // whatever order the tests run.
        sheetRequests() = {};
    }

    void TearDown() override
    {
        Platform::Menu::setChooserForTesting({});
        // Teardown goes from the users to the used: first the windows with the forms bound to the
        // sources, then the source references, then the undo manager, which is a member of this
        // fixture and must not stay attached, and last the context.
        for (auto& window : windows) window.reset();
        census = register_ = nullptr;
        context->setUndoManager(nullptr);
        context.reset();
    }

    SourceRef makeSource(const QString& title)
    {
        // The reference returned by createNewSource is a temporary that ends with this statement;
        // by then made refers to the source itself. The cast is needed because the reference is
        // not typed as a source.
        SourceRef made(dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get()));
        made->setTitle(title);
        return made;
    }

    Platform::Ref<SourceRepository> makeRepository(const QString& name)
    {
        Platform::Ref<SourceRepository> made(dynamic_cast<SourceRepository*>(ContextAdditions::createNewSourceRepository(*context).get()));
        made->setName(name);
        // Callers build a form or post the change notification right after this, so the insertion
        // is processed here and not left pending. makeSource leaves that step to SetUp, which does
        // it once for both sources.
        context->processPendingChanges();
        return made;
    }

    void show(int i, const SourceRef& shown)
    {
        // A null source becomes an empty variant, which leaves the sheet without a root object.
        // The repositories test uses this to take a form down.
        sheets[i]->rebuildWithRootObject(shown ? Platform::toVariant(shown) : QVariant());
        // rebuildWithRootObject only schedules the rebuild, so the clock has to pass the delay
        // before form() or section() can find the new views.
        Testing::advance(EditSheetView::rebuildDelay);
    }

    template <class T>
    T* section(int i, const char* className) const
    {
        EditSheetViewContentView* page = sheets[i]->currentContentView();
        // Null comes back when no page is shown, and also when the page has no such section or it
        // is of another type. Tests therefore assert on the pointer before using it.
        return page ? dynamic_cast<T*>(page->subViewWithClass(QString::fromLatin1(className))) : nullptr;
    }
    Form* form(int i = 0) const { return section<Form>(i, "EditSourceSheetPane_InformationContentView"); }

    // The pop-up's item titles, separators as "-".
    static QStringList titlesOf(LightBorderedPopUpButton* popUp)
    {
        QStringList titles;
        for (qint64 i = 0; i < popUp->numberOfItems(); ++i) {
            Platform::MenuItem* item = popUp->itemAtIndex(i);
            titles.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
        }
        return titles;
    }

    static void choose(LightBorderedPopUpButton* popUp, const QString& title)
    {
        // The chooser has to be in place before the click, because performClick opens the menu and
        // takes its answer from it. It is removed right after, so that a menu opened later does
        // not get this title as its answer.
        Platform::Menu::setChooserForTesting([title](Platform::Menu* menu) { return menu->itemWithTitle(title); });
        popUp->performClick();
        Platform::Menu::setChooserForTesting({});
        // Each choice is an event of its own, closing its undo group.
        Testing::advance(0.01);
    }

    Platform::UndoManager undo;
    // Members are destroyed in reverse order of declaration, so pane and undo outlive the windows,
    // whose sheets hold a pointer to pane as their delegate.
    SourcePane pane;
    std::unique_ptr<Platform::Window> windows[2];
    EditSheetView* sheets[2] = {};
    // The trailing underscore is needed because register is a reserved word in C++.
    SourceRef census, register_;
};

// ---------------------------------------------------------------- the pane

class EditSourceSheetPaneTest : public TreeDocumentFixture {
protected:
    void registerPanes(ClassRegistry&) override
    {
        // The registry passed in is left unused, since these functions take no registry argument.
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // User defaults outlast a single test. A ticked suppression box left over from an earlier
        // one would skip the question that the delete tests wait for, so the key is removed.
        UserDefaults::standardUserDefaults()->removeObjectForKey(EditSourceSheetPane::SuppressDeleteAlertKey);
        // Any question a test has not announced beforehand becomes a failure. Tests that expect an
        // alert must therefore register the answer before they trigger it.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        sheetRequests() = {};
    }

    // A tree with sources of these titles, opened.
    MyDocument* openTreeWithSources(const QString& name, const QStringList& titles)
    {
        MyDocument* document = openTree(name);
        // Failure is passed on as null, which the tests turn into an abort with ASSERT_TRUE.
        if (!document) return nullptr;
        ManagedObjectContext* context = document->managedObjectContext();
        for (const QString& title : titles) dynamic_cast<Source*>(ContextAdditions::createNewSource(*context).get())->setTitle(title);
        // The pane is opened on this tree next, so the new sources are processed first and are not
        // still pending when its list is filled.
        context->processPendingChanges();
        return document;
    }

    static EditSourceSheetPane* openPane(MyDocument* document)
    {
        // Goes through the functions list by the entry's name instead of constructing the pane, so
        // the pane sits in the document's path and the history checks have something to work on.
        return Support::openPaneFromFunctionsList<EditSourceSheetPane>(document, QStringLiteral("EditSourceSheet"));
    }

    static EditSourceSheetPane* currentPane(MyDocument* document) { return Support::currentPaneOf<EditSourceSheetPane>(document); }

    static Source* sourceTitled(MyDocument* document, const QString& title)
    {
        return Support::recordTitled<Source>(document, QStringLiteral("Source"), title);
    }

    static QStringList shownTitles(EditSourceSheetPane* pane)
    {
        // Reads the arranged objects, which is the list after the search has filtered it. Sorting
        // the titles makes the comparisons independent of the list's own order; an untitled source
        // gives an empty string, which sorts first.
        return Support::sortedTitles<Source>(pane->sourceList()->arrayController()->arrangedObjects());
    }

    // This is what the sheet displays, whereas selectedSource() is what the pane reports as
    // selected. Tests check both, because the selection has to travel from the list to the sheet
    // and could stop halfway.
    static Source* rootOf(EditSourceSheetPane* pane) { return Support::sheetRootOf<Source>(pane->editSheetView()); }

    static qsizetype historySize(MyDocument* document)
    {
        // Tests compare this number before and after an action; the difference is the count of
        // steps the action added to the way back.
        return Support::pathOf(document)->functionPaneDescriptionsHistory().size();
    }

    static qint64 sourceCount(MyDocument* document) { return ContextAdditions::sourceCountInContext(*document->managedObjectContext()); }

    static void select(EditSourceSheetPane* pane, Source* source)
    {
        pane->sourceList()->setSelectedSource(source);
        // The selection reaches the sheet with a delay. Reading rootOf() without this pause could
        // still give the source shown before.
        Testing::advance(0.5);
    }
};

// The form: labels in columns 0 and 3, editors in 1 and 4, nothing in the
// gap; the text fields write the source when their editing ends, the date at
// every keystroke.
TEST_F(SourceSheetSectionsTest, InformationFormShowsAndEditsTheSource)
{
    // The values are set before the form exists, so finding them in the fields later proves that
    // the form reads the source when it is built.
    census->setDate(QStringLiteral("1900"));
    census->setAgency(QStringLiteral("Census office"));
    show(0, census);
    Form* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->title(), text("_InformationContentViewTitle"));
    ASSERT_EQ(f->numberOfRows(), 5);
    ASSERT_EQ(f->numberOfColumns(), 5);

    struct Half {
        qint64 labelColumn;
        const char* labels[5];
        const char* keys[5]; // null: the repository pop-up
    };
    const Half halves[] = {
        {0,
         {"_SourceTitle", "_SourceAuthor", "_SourcePublication", "_SourceAbbreviation", "_SourceDate"},
         {"title", "author", "publication", "abbreviation", "date"}},
        {3,
         {"_SourcePlace", "_SourceAgency", "_SourceReferenceNumber", "_SourceReferenceType", "_SourceRepository"},
         {"place", "agency", "referenceNumber", "referenceType", nullptr}},
    };
    for (const Half& half : halves)
        for (qint64 row = 0; row < 5; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", label column " << half.labelColumn);
            auto* label = qobject_cast<ControlMatrixLabelTextField*>(f->getControlAtRow(row, half.labelColumn));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->stringValue(), text(half.labels[row]));
            // An editor stands one column to the right of its label. For label column 3 and row 4
            // that is cell (4, 4), the repository pop-up, which has no text key, so the expected
            // key is empty.
            EXPECT_EQ(Form::keyOfCell(row, half.labelColumn + 1), half.keys[row] ? QString::fromLatin1(half.keys[row]) : QString());
            EXPECT_EQ(f->getControlAtRow(row, 2), nullptr) << "the gap stays empty";
        }
    EXPECT_EQ(f->getControlAtRow(4, 4), f->sourceRepositoriesButton());
    ASSERT_NE(f->dateField(), nullptr);
    EXPECT_EQ(f->dateField()->textFieldForBindings()->text(), QStringLiteral("1900"));
    ASSERT_NE(f->textFieldAtRow(1, 4), nullptr);
    EXPECT_EQ(f->textFieldAtRow(1, 4)->stringValue(), QStringLiteral("Census office"));

    // Each text field writes its key only when its editing ends.
    struct Field {
        qint64 row, column;
        const char* key;
    };
    // These are eight of the ten editor cells. The date at (4, 1) writes at another moment and the
    // pop-up at (4, 4) is no text field, so both are tested apart.
    const Field fields[] = {{0, 1, "title"},        {1, 1, "author"}, {2, 1, "publication"},     {3, 1, "abbreviation"},
                            {0, 4, "place"},        {1, 4, "agency"}, {2, 4, "referenceNumber"}, {3, 4, "referenceType"}};
    for (const Field& field : fields) {
        SCOPED_TRACE(field.key);
        const QString key = QString::fromLatin1(field.key);
        LightBorderedTextField* edit = f->textFieldAtRow(field.row, field.column);
        ASSERT_NE(edit, nullptr);
        // Read anew for each field, as the value to compare with while typing. Most of the fields
        // start without a value, but title and agency were set above.
        const QString before = census->valueForKey(key).toString();
        // The field must have the focus for typing to count as an editing session that Return can
        // end.
        windows[0]->makeFirstResponder(edit);
        // Clearing removes the old text so that the typed text is the whole value. The comparison
        // after typing also covers this step: emptying the field must not reach the source either.
        edit->clear();
        Testing::typeText(edit, QStringLiteral("Typed ") + key);
        EXPECT_EQ(census->valueForKey(key).toString(), before) << "nothing is written while typing";
        // Return ends the editing, and that is the moment the field writes its key. For the key
        // title the source now holds "Typed title".
        Testing::pressKey(edit, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(census->valueForKey(key).toString(), QStringLiteral("Typed ") + key);
    }

    // The date is written with every keystroke.
    QLineEdit* date = f->dateField()->textFieldForBindings();
    windows[0]->makeFirstResponder(date);
    date->clear();
    // Typing in two parts shows that writing does not disturb the field: after "18" is stored,
    // "71" must still be appended at the end and give "1871", not replace the text or land in
    // front of it.
    Testing::typeText(date, QStringLiteral("18"));
    EXPECT_EQ(census->date(), QStringLiteral("18"));
    Testing::typeText(date, QStringLiteral("71"));
    EXPECT_EQ(census->date(), QStringLiteral("1871"));

    // Changes made elsewhere show at once.
    census->setAuthor(QStringLiteral("Bureau"));
    EXPECT_EQ(f->textFieldAtRow(1, 1)->stringValue(), QStringLiteral("Bureau"));
}

// Column shares of the form's width: each label column as wide as its widest
// label, the left editors 0.45 less their labels, the gap 0.05, the right
// editors 0.5 less theirs; laid out, the right half starts past the gap.
TEST_F(SourceSheetSectionsTest, InformationFormColumnShares)
{
    show(0, census);
    Form* f = form();
    ASSERT_NE(f, nullptr);
    // Works out the expected label width independently of the form: each label is fitted to its
    // text, its width rounded up to a whole number, and the largest of the five rows kept.
    const auto widestLabel = [f](qint64 column) {
        qint64 widest = 0;
        for (qint64 row = 0; row < 5; ++row)
            if (auto* label = qobject_cast<ControlMatrixLabelTextField*>(f->getControlAtRow(row, column))) {
                label->sizeToFit();
                widest = std::max<qint64>(widest, qint64(std::ceil(label->geometry().width())));
            }
        return widest;
    };
    const qint64 labels0 = widestLabel(0);
    const qint64 labels3 = widestLabel(3);
    // A width of 0 would make the expected shares the same as those of a form that ignores its
    // labels, and the comparison below would prove nothing.
    ASSERT_GT(labels0, 0);
    ASSERT_GT(labels3, 0);
    // Label widths are fixed while the form's width varies, so the shares shift between label and
    // editor. With labels 100 wide, the left pair has 0.25 and 0.20 at width 400, but about 0.083
    // and 0.367 at width 1200; together they stay at 0.45.
    for (const qint64 width : {400, 640, 1200}) {
        SCOPED_TRACE(width);
        const float w = float(width);
        const float expected[] = {float(labels0) / w, 0.45f - float(labels0) / w, 0.05f, float(labels3) / w,
                                  0.5f - float(labels3) / w};
        float sum = 0;
        for (qint64 column = 0; column < 5; ++column) {
            EXPECT_FLOAT_EQ(f->percentageWidthOfColumn(column, width), expected[column]) << "column " << column;
            sum += f->percentageWidthOfColumn(column, width);
        }
        // The label widths cancel out, leaving 0.45 + 0.05 + 0.5. The tolerance covers the
        // rounding of five float additions.
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    LightBorderedTextField* title = f->textFieldAtRow(0, 1);
    LightBorderedTextField* place = f->textFieldAtRow(0, 4);
    ASSERT_TRUE(title && place);
    EXPECT_GE(title->geometry().left(), f->getControlAtRow(0, 0)->geometry().right());
    EXPECT_GE(place->geometry().left(), f->getControlAtRow(0, 3)->geometry().right());
    // The sheet is 900 wide, so a gap of 0.05 could come to 45 at most. Asking for more than 30,
    // the gap of a form 600 wide, leaves room for margins around the form.
    EXPECT_GT(f->getControlAtRow(0, 3)->geometry().left(), title->geometry().right() + 0.05 * 600);
    // The right editors are wider than the left ones by the gap's worth.
    EXPECT_GT(place->geometry().right(), title->geometry().right());
}

// The pop-up lists none, the repositories by name and the edit item; it shows
// the source's repository, and choosing sets or (none) clears it, undoably.
TEST_F(SourceSheetSectionsTest, RepositoryPopUpShowsAndSetsTheRepository)
{
    // Made in the order State, Church, while the menu is expected to list Church first. This way
    // the test notices a list that keeps the order of creation.
    Platform::Ref<SourceRepository> state = makeRepository(QStringLiteral("State archive"));
    Platform::Ref<SourceRepository> church = makeRepository(QStringLiteral("Church office"));
    // One source with a repository and one without are shown side by side, so both starting states
    // of the pop-up are covered, and each form must follow its own source.
    register_->setSourceRepository(state.get());
    context->processPendingChanges();
    show(0, census);
    show(1, register_);
    LightBorderedPopUpButton* popUp = form(0)->sourceRepositoriesButton();
    ASSERT_NE(popUp, nullptr);
    // No table is named here, unlike in text(): the titles of the pop-up's fixed items are not
    // looked up in the pane's table.
    const QString none = Platform::localizedString(QStringLiteral("_NoSourceRepositoryMenuItem"));
    const QString edit = Platform::localizedString(QStringLiteral("_EditSourceRepositoriesMenuItem"));
    EXPECT_EQ(titlesOf(popUp), (QStringList{none, "-", "Church office", "State archive", "-", edit}));
    // The none item is first in the menu, so index 0 stands for a source without a repository.
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0) << "a source without repository shows none";
    EXPECT_EQ(form(1)->sourceRepositoriesButton()->titleOfSelectedItem(), QStringLiteral("State archive"));

    choose(popUp, QStringLiteral("Church office"));
    // Compares the pointers, not the names, so a different repository that happened to have the
    // same name would not pass.
    EXPECT_EQ(census->sourceRepository().get(), church.get());
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("Church office"));
    choose(popUp, none);
    EXPECT_EQ(census->sourceRepository(), nullptr);
    // The clearing must be recorded before undo() is called. As choose() lets each choice close
    // its own undo group, one undo takes back the clearing alone and returns to Church office, not
    // to the empty state before the first choice.
    context->processPendingChanges();
    undo.undo();
    EXPECT_EQ(census->sourceRepository().get(), church.get()) << "clearing is undone";

    // The edit item opens the repositories sheet on the source's tree and
    // leaves the pop-up showing the source's repository.
    ScopedClass<RepositoriesSheetClass> sheetClass(Form::RepositoriesSheetClassName, QStringLiteral("BaseSheet"));
    choose(popUp, edit);
    ASSERT_EQ(sheetRequests().contexts.size(), 1);
    EXPECT_EQ(sheetRequests().contexts.first(), context.get());
    // The edit item is a command, not a value. Clicking it selects it in the pop-up for a moment,
    // so the form has to put the selection back to the repository the source has, here the one
    // restored by the undo.
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("Church office"));
    EXPECT_EQ(census->sourceRepository().get(), church.get());
}

// Every open form rebuilds its list when "SourceRepositoriesChanged" is
// posted, from any sender; a deleted repository leaves its sources at none.
TEST_F(SourceSheetSectionsTest, RepositoriesChangedRebuildsEveryOpenPopUp)
{
    Platform::Ref<SourceRepository> state = makeRepository(QStringLiteral("State archive"));
    register_->setSourceRepository(state.get());
    context->processPendingChanges();
    show(0, census);
    show(1, register_);
    // The buttons are fetched once and used again after the notifications, which also demands that
    // a rebuild refills the existing pop-up and does not put a new one in its place.
    LightBorderedPopUpButton* popUps[] = {form(0)->sourceRepositoriesButton(), form(1)->sourceRepositoriesButton()};
    ASSERT_TRUE(popUps[0] && popUps[1]);
    const QString none = Platform::localizedString(QStringLiteral("_NoSourceRepositoryMenuItem"));
    const QString edit = Platform::localizedString(QStringLiteral("_EditSourceRepositoriesMenuItem"));

    makeRepository(QStringLiteral("Abbey library"));
    Platform::NotificationCenter::defaultCenter().postNotificationName(Form::SourceRepositoriesChangedNotification);
    for (LightBorderedPopUpButton* popUp : popUps)
        EXPECT_EQ(titlesOf(popUp), (QStringList{none, "-", "Abbey library", "State archive", "-", edit}));
    // The rebuild must keep each form's selection. "Abbey library" moves in ahead of "State
    // archive", so a form that remembered the old index would now show the wrong item.
    EXPECT_EQ(popUps[0]->indexOfSelectedItem(), 0);
    EXPECT_EQ(popUps[1]->titleOfSelectedItem(), QStringLiteral("State archive"));

    ContextAdditions::removeSourceRepository(*context, state.get());
    // The removal is processed before the notification goes out, so that the forms rebuild from a
    // tree in which the repository is gone and the register no longer refers to it.
    context->processPendingChanges();
    // The sender is the fixture's delegate object, which has nothing to do with repositories. A
    // form that listened to one particular sender, or only to posts without one, would miss this.
    Platform::NotificationCenter::defaultCenter().postNotificationName(Form::SourceRepositoriesChangedNotification,
                                                                       QVariant::fromValue<QObject*>(&pane));
    for (LightBorderedPopUpButton* popUp : popUps) EXPECT_EQ(titlesOf(popUp), (QStringList{none, "-", "Abbey library", "-", edit}));
    EXPECT_EQ(popUps[1]->indexOfSelectedItem(), 0) << "the register lost its repository";

    // A page that is gone no longer listens.
    show(0, nullptr);
    Testing::advance(0.5);
    // Should the removed form still be registered, this post would reach an object that no longer
    // exists. The check after it shows that the form still open goes on working.
    Platform::NotificationCenter::defaultCenter().postNotificationName(Form::SourceRepositoriesChangedNotification);
    EXPECT_EQ(titlesOf(form(1)->sourceRepositoriesButton()), (QStringList{none, "-", "Abbey library", "-", edit}));
}

// The large title is the source's title, or its description while it has
// none, follows the title without a rebuild and carries both headers.
TEST_F(SourceSheetSectionsTest, TitleFollowsTheSourceWithBookmarkAndMediaHeaders)
{
    show(0, census);
    auto* title = section<EditSourceSheetPane_TitleContentView>(0, "EditSourceSheetPane_TitleContentView");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->title(), QStringLiteral("Census 1900"));
    EXPECT_EQ(title->leftSideHeaderViews().size(), 1) << "media header";
    EXPECT_EQ(title->rightSideHeaderViews().size(), 1) << "bookmark note";
    // The counter tells an observed change from a rebuild: no time is advanced between the change
    // and the checks, so a new title can only have come through observation.
    const int before = title->observedChanges();
    census->setTitle(QString());
    EXPECT_GT(title->observedChanges(), before);
    // The description must have some text of its own; if it were empty too, the comparison that
    // follows would hold for a title that simply went blank.
    EXPECT_FALSE(title->title().isEmpty());
    EXPECT_EQ(title->title(), census->objectDescription());
}

TEST_F(EditSourceSheetPaneTest, ATreeWithoutSourcesShowsThePlaceholderWhoseButtonAddsOne)
{
    MyDocument* document = openTreeWithSources(QStringLiteral("Empty"), {});
    ASSERT_TRUE(document);
    EditSourceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    // With no source there is nothing to hand off, to remove or to add to the to-do list, so the
    // values must be empty and both buttons disabled.
    EXPECT_EQ(pane->selectedSource(), nullptr);
    EXPECT_TRUE(pane->handoffUserInformation().isEmpty());
    EXPECT_TRUE(pane->objectsToAddToToDo().isEmpty());
    ASSERT_TRUE(pane->removeButton());
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    ASSERT_TRUE(pane->addToDoButtonBarButton()) << "the framework's add-to-do button is in the bar";
    EXPECT_FALSE(pane->addToDoButtonBarButton()->isEnabled());
    // Taken from the sheet and not from the pane, which shows that the sheet really asked its
    // delegate and displays the answer.
    auto* placeholder = qobject_cast<BaseEditSheetViewPlaceholderView*>(pane->editSheetView()->currentPlaceholderView());
    ASSERT_TRUE(placeholder) << "the sheet shows the pane's placeholder";
    EXPECT_EQ(placeholder->placeholderText(), text("_EditSourceSheet_NoSourcePresentMessage"));
    ASSERT_TRUE(placeholder->button());
    EXPECT_EQ(placeholder->button()->title(), text("_EditSourceSheet_CreateSourceButton"));

    // Measured before the click. Adding a source normally adds one step back, but here no source
    // was shown that such a step could lead to.
    const qsizetype history = historySize(document);
    placeholder->button()->performClick();
    Testing::advance(0.5);
    EXPECT_EQ(sourceCount(document), 1);
    Source* added = pane->selectedSource();
    ASSERT_TRUE(added);
    EXPECT_EQ(rootOf(pane), added);
    EXPECT_EQ(historySize(document), history) << "nothing was shown before: no step back to take";
    EXPECT_EQ(pane->editSheetView()->currentPlaceholderView(), nullptr);
    // Asks the pane directly. It must stop offering the placeholder as soon as the tree holds a
    // source, whether or not one is selected; the delete test checks the case with none selected.
    EXPECT_EQ(pane->placeholderViewForNoRootObject(), nullptr);
    EXPECT_TRUE(pane->removeButton()->isEnabled());
    EXPECT_TRUE(pane->addToDoButtonBarButton()->isEnabled());
    // The same object the sheet shows must be the one offered for the to-do list, and it must be
    // the single entry.
    EXPECT_EQ(pane->objectsToAddToToDo(), QList<ManagedObjectRef>{ManagedObjectRef(added)});
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), text("_EditSourceSheetPane")) << "an untitled source: the pane name alone";
    auto* sheetTitle = dynamic_cast<EditSourceSheetPane_TitleContentView*>(
        pane->editSheetView()->currentContentView()->subViewWithClass(QStringLiteral("EditSourceSheetPane_TitleContentView")));
    ASSERT_TRUE(sheetTitle);
    // The new source has no title, so the large title falls back to the description, just as in
    // the section test.
    EXPECT_EQ(sheetTitle->title(), added->objectDescription());
}

TEST_F(EditSourceSheetPaneTest, AddingSelectsTheNewSourceAndTheSearchFieldFiltersTheList)
{
    MyDocument* document = openTreeWithSources(QStringLiteral("Adding"), {"Census 1900", "Parish register", "Census 1910"});
    ASSERT_TRUE(document);
    EditSourceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->addButton() && pane->removeButton() && pane->showLargeSourcesListButton() && pane->searchField());
    Source* census = sourceTitled(document, QStringLiteral("Census 1900"));
    // One source is shown before another is added. That is what makes the add count as a step in
    // the history, unlike in the empty tree.
    select(pane, census);
    EXPECT_EQ(rootOf(pane), census);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), text("_EditSourceSheetPane") + QStringLiteral(" Census 1900"));

    // The add button: a new source, selected and shown, one step back to the one before.
    const qsizetype history = historySize(document);
    // Calls the button's action directly with the button as sender, in place of a click.
    pane->addSource(pane->addButton());
    Testing::advance(0.5);
    EXPECT_EQ(sourceCount(document), 4);
    Source* added = pane->selectedSource();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->title().isEmpty());
    EXPECT_EQ(rootOf(pane), added);
    // The path's description carries the shown source as an attribute. Going back and forward
    // relies on it to bring the right source up again, so it has to name the new source at once.
    EXPECT_EQ(objectFromVariant<Source>(pane->functionPaneDescription()->localFunctionPaneAttributes().value(EditSourceSheetPane::SourceAttribute)),
              added);
    EXPECT_EQ(historySize(document), history + 1);
    EXPECT_EQ(pane->handoffUserInformation().value(EditSourceSheetPane::HandoffIDKey).toString(), added->objectIDString());
    // The untitled source appears as the empty string at the front; the list picked it up without
    // being reloaded by the test.
    EXPECT_EQ(shownTitles(pane), (QStringList{"", "Census 1900", "Census 1910", "Parish register"})) << "listed at once";
    // The path's title follows the shown source's title.
    added->setTitle(QStringLiteral("Land deeds"));
    Testing::advance(0.5);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), text("_EditSourceSheetPane") + QStringLiteral(" Land deeds"));

    // Back shows the source before in the same pane and takes no step of its
    // own (which would drop the way forward).
    FunctionPaneDescriptionsContainer* path = document->pathPaneContainerController()->functionPaneDescriptionContainer();
    ASSERT_TRUE(path->canGoBackInHistory());
    path->goBackInHistory();
    Testing::advance(0.5);
    // The pane itself must be kept and merely show another source. A pane newly made for the step
    // would fail this comparison, and the pointer used in the rest of the test would be stale.
    EXPECT_EQ(currentPane(document), pane);
    EXPECT_EQ(rootOf(pane), census);
    ASSERT_TRUE(path->canGoForwardInHistory());
    path->goForwardInHistory();
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), added);
    // The added source is expected under the title it was given above, where the earlier list had
    // an empty string.
    const QStringList all = {"Census 1900", "Census 1910", "Land deeds", "Parish register"};

    // Typing into the bar's field searches the titles.
    Testing::typeText(pane->searchField(), QStringLiteral("census"));
    EXPECT_EQ(shownTitles(pane), (QStringList{"Census 1900", "Census 1910"}));
    // Selecting the text makes the next typing replace it; otherwise the field would search for
    // "censusparish" and find nothing.
    pane->searchField()->selectAll();
    Testing::typeText(pane->searchField(), QStringLiteral("parish"));
    EXPECT_EQ(shownTitles(pane), QStringList{"Parish register"});
    // Selecting a source the search hides drops the search, field included.
    select(pane, census);
    EXPECT_EQ(shownTitles(pane), all);
    EXPECT_TRUE(pane->searchField()->stringValue().isEmpty());

    // The large list picks a source for the pane's list.
    pane->openLargeSourcesListWidget(pane->showLargeSourcesListButton());
    LargeSourcesListWidget* large = pane->largeSourcesListWidgetShown();
    ASSERT_TRUE(large);
    EXPECT_EQ(large->largeSourcesListWidgetDelegate(), pane);
    // Calls the pane as the large list's delegate, with a source as if it had been picked there.
    // The widget stays open after the call, so the test closes it itself.
    pane->largeSourcesListWidget(large, added);
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), added);
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Testing::advance(0.5);

    // The sheet's requests: selecting another source, and editing a record in its own pane.
    Source* parish = sourceTitled(document, QStringLiteral("Parish register"));
    // The first request concerns a source, which this pane can show by selecting it. The request
    // for a person further down cannot be met here and has to lead to another pane.
    pane->editSheetViewRequestsSelectionOfObjct(pane->editSheetView(), Platform::toVariant(parish));
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), parish);
    // Any person will do, so the order of the fetch does not matter. value(0) gives a null
    // reference for an empty result, which the next line catches.
    const ManagedObjectRef person = document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Person"))).value(0);
    ASSERT_TRUE(person);
    pane->editSheetViewRequestsEditForObject(pane->editSheetView(), Platform::toVariant(person));
    Testing::advance(0.5);
    EXPECT_NE(currentPane(document), pane) << "the person opened in a pane of its own";
}

TEST_F(EditSourceSheetPaneTest, DeletingAsksUnlessSuppressedAndEveryAnswerStoresTheBox)
{
    MyDocument* document = openTreeWithSources(QStringLiteral("Deleting"), {"Alpha", "Bravo", "Charlie", "Delta"});
    ASSERT_TRUE(document);
    EditSourceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    // The cases run on one tree and build on each other: a record deleted in one is gone for the
    // next, and each case names the record it works on. They are therefore not independent and
    // their order matters.
    for (const Support::DeleteQuestionCase& c : Support::deleteQuestionCases) {
        SCOPED_TRACE(c.what);
        Source* source = sourceTitled(document, QLatin1String(c.record));
        ASSERT_TRUE(source);
        // Selected afresh for each case, because after a delete nothing is selected.
        select(pane, source);
        // The shared helper gets the count and the action as callbacks, so it can look at the tree
        // before and after removing without knowing the kind of record.
        Support::runDeleteQuestionCase(c, EditSourceSheetPane::SuppressDeleteAlertKey, source->title(),
                                       [&] { return sourceCount(document); }, [&] { pane->removeSource(pane->removeButton()); });
        if (c.deleted) {
            // After a delete the sheet is left empty and does not move on to a neighbour. The
            // pointer source is not used in this branch, as its record has been removed.
            EXPECT_EQ(rootOf(pane), nullptr);
            EXPECT_EQ(pane->selectedSource(), nullptr);
            EXPECT_FALSE(pane->removeButton()->isEnabled());
            EXPECT_EQ(pane->editSheetView()->currentPlaceholderView(), nullptr) << "the tree still has sources";
        } else {
            EXPECT_EQ(rootOf(pane), source);
        }
    }
    // Nothing selected: remove does nothing.
    pane->removeSource(pane->removeButton());
    EXPECT_EQ(sourceCount(document), 1);

    // The last delete is undone: the source is back.
    document->undoManager()->undo();
    Testing::advance(0.5);
    EXPECT_TRUE(sourceTitled(document, QStringLiteral("Charlie")));
    // Four sources were made and three deleted, which left 1. A single undo must bring back
    // exactly one of them, the last, giving 2.
    EXPECT_EQ(sourceCount(document), 2);
}

TEST_F(EditSourceSheetPaneTest, TheListsDeleteCommandAsksForEachSelectedSource)
{
    MyDocument* document = openTreeWithSources(QStringLiteral("ListDelete"), {"Alpha", "Bravo", "Charlie"});
    ASSERT_TRUE(document);
    EditSourceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    Source* alpha = sourceTitled(document, QStringLiteral("Alpha"));
    Source* bravo = sourceTitled(document, QStringLiteral("Bravo"));
    // The selection is set on the array controller because setSelectedSource() takes a single
    // source.
    pane->sourceList()->arrayController()->setSelectedObjects({Platform::toVariant(alpha), Platform::toVariant(bravo)});
    Testing::advance(0.5);
    // The answers are queued before the command runs, as the questions come up during the call.
    // Alpha's is declined with the box ticked, Bravo's confirmed without it; so the tick on the
    // first must not keep the second from being asked.
    Testing::answerer().expectAlert(AlertSecondButtonReturn, QStringLiteral("Alpha"), true);
    Testing::answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("Bravo"));
    pane->sourceList()->deleteSource();
    Testing::advance(0.5);
    // Zero left over proves that both questions were really put. A command that asked once for the
    // whole selection would leave one pending.
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_TRUE(sourceTitled(document, QStringLiteral("Alpha")));
    EXPECT_FALSE(sourceTitled(document, QStringLiteral("Bravo")));
    EXPECT_TRUE(sourceTitled(document, QStringLiteral("Charlie")));
    // The box is stored with each answer and the last one counts: Bravo's unticked box overwrites
    // the tick from Alpha's question.
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->boolForKey(EditSourceSheetPane::SuppressDeleteAlertKey));
}

TEST_F(EditSourceSheetPaneTest, HandoffIsTakenOnlyForASourceOfThisTree)
{
    MyDocument* document = openTreeWithSources(QStringLiteral("Handoff"), {"Alpha", "Bravo"});
    // A second tree is opened to supply an ID that is well formed and names an existing source,
    // but one in another store.
    MyDocument* elsewhere = openTreeWithSources(QStringLiteral("Elsewhere"), {"Zulu"});
    ASSERT_TRUE(document && elsewhere);
    EditSourceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    Source* alpha = sourceTitled(document, QStringLiteral("Alpha"));
    Source* bravo = sourceTitled(document, QStringLiteral("Bravo"));
    Source* zulu = sourceTitled(elsewhere, QStringLiteral("Zulu"));
    const ManagedObjectRef person = document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Person"))).value(0);
    ASSERT_TRUE(alpha && bravo && zulu && person);
    // Zulu has Alpha's number in its tree: only the store in the ID tells them apart.
    const QString foreignID = zulu->objectIDString();
    // Kept as a string while the source exists, because it is needed again after Bravo has been
    // removed.
    const QString bravoID = bravo->objectIDString();

    const QString personID = dynamic_cast<BaseObject*>(person.get())->objectIDString();
    Support::expectHandoffCases<EditSourceSheetPane>(
        Support::recordHandoffCases(bravoID, foreignID, personID), EditSourceSheetPane::HandoffIDKey, document,
        [&](const Support::HandoffCase& c, const QVariantMap& info) {
            // Each case starts from Alpha. A handoff that is taken moves the selection to Bravo,
            // and one that is refused leaves it, so the two outcomes cannot be confused.
            select(pane, alpha);
            // Called for refused cases as well, so the update has to check the ID itself and not
            // count on the caller having asked first.
            pane->updateWithHandoffUserInformation(info);
            Testing::advance(0.5);
            EXPECT_EQ(pane->selectedSource(), c.taken ? bravo : alpha);
        });
    // The ID is a good one, so the refusal can only come from the missing document.
    EXPECT_FALSE(EditSourceSheetPane::canUpdateWithHandoffUserInformation({{EditSourceSheetPane::HandoffIDKey, bravoID}}, nullptr));
    EXPECT_EQ(pane->handoffUserInformation(), (QVariantMap{{EditSourceSheetPane::HandoffIDKey, alpha->objectIDString()}}));

    // A deleted source is refused, and no longer names a valid pane.
    FunctionPaneDescriptionRef stale = FunctionPaneDescription::create(EditSourceSheetPane::PaneName, document->managedObjectContext());
    stale->setLocalFunctionPaneAttribute(EditSourceSheetPane::SourceAttribute, Platform::toVariant(bravo));
    EXPECT_TRUE(EditSourceSheetPane::isPaneValidForFunctionPaneDescription(stale.get()));
    EXPECT_TRUE(pane->canUpdateWithFunctionPaneDescription(stale.get()));
    ContextAdditions::removeSource(*document->managedObjectContext(), bravo);
    // Until the deletion is processed the source might still count as present, and the checks
    // below would not yet test a deleted one.
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(EditSourceSheetPane::canUpdateWithHandoffUserInformation({{EditSourceSheetPane::HandoffIDKey, bravoID}}, document));
    EXPECT_FALSE(EditSourceSheetPane::isPaneValidForFunctionPaneDescription(stale.get()));
    EXPECT_FALSE(pane->canUpdateWithFunctionPaneDescription(stale.get()));
    // The other tree takes its own source.
    EXPECT_TRUE(EditSourceSheetPane::canUpdateWithHandoffUserInformation({{EditSourceSheetPane::HandoffIDKey, foreignID}}, elsewhere));
}

// The FamilySearch button is offered only while the document's coordinator
// is logged in with upload rights; without a sheet class it only logs.
TEST_F(EditSourceSheetPaneTest, TheFamilySearchButtonNeedsALogInWithUploadRights)
{
    MyDocument* document = openTreeWithSources(QStringLiteral("FamilySearch"), {"Alpha"});
    ASSERT_TRUE(document);
    EditSourceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->familySearchButton(), nullptr) << "not logged in when the pane opened";
    FamilySearchCoordinator* coordinator = document->familySearchCoordinator();
    ASSERT_TRUE(coordinator);

    struct Case {
        const char* what;
        bool loggedIn;
        bool uploads;
        bool offered;
    };
    // Each condition is tried without the other: rights without a log-in and a log-in without
    // rights must both hide the button. The offered case comes last, so the pane is in that state
    // for the clicks that follow.
    const Case cases[] = {
        {"logged out", false, true, false},
        {"logged in without upload rights", true, false, false},
        {"logged in with upload rights", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rights are set before the log-in changes, so that both are settled by the time the
        // bar is filled.
        coordinator->setSupportsUploadingOfInformationForTesting(c.uploads);
        if (c.loggedIn)
            coordinator->simulateLoginForTesting();
        else
            coordinator->logout();
        // Every case gets an empty bar, so leftViews() holds just what this call added: one button
        // or none.
        ButtonBar bar;
        pane->populateBottomButtonBar(&bar);
        // The pane decides while filling the bar, so it also has to forget a button from an
        // earlier call when none is offered now.
        EXPECT_EQ(pane->familySearchButton() != nullptr, c.offered);
        EXPECT_EQ(bar.leftViews().size(), c.offered ? 1 : 0);
        if (c.offered) {
            EXPECT_EQ(bar.leftViews().first(), pane->familySearchButton());
        }
    }

    // Emptied first so that the message looked for can only come from the click below.
    Testing::clearCapturedLog();
    pane->familySearchButtonClicked(pane->familySearchButton());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("No FamilySearch sources sheet")));
    {
        ScopedClass<FamilySearchSourcesSheetClass> sheetClass(EditSourceSheetPane::FamilySearchSheetClassName, QStringLiteral("BaseSheet"));
        pane->familySearchButtonClicked(pane->familySearchButton());
        ASSERT_EQ(sheetRequests().coordinators.size(), 1);
        // It has to be the document's own coordinator, the one whose log-in state decided whether
        // the button was offered.
        EXPECT_EQ(sheetRequests().coordinators.first(), coordinator);
    }
    // The cases changed the coordinator's state, so it is left logged out and with upload rights
    // before the fixture closes the document.
    coordinator->logout();
    coordinator->setSupportsUploadingOfInformationForTesting(true);
}

} // namespace EditSourceSheetPaneTestFile

#include "EditSourceSheetPaneTest.moc"
