/*
 * Runs the label picker and the label editor sheet against a tree context and one window. The
 * picker gets its ticked labels and private flag at construction and reports clicks to a listener
 * by target and action. The editor is opened on the same context and window, and is observed
 * through its array controller and a count of the labels-changed notification. Helpers and tests
 * share the fixture's context, undo manager, window, listener and counter. Closing and deleting
 * finish with the event, so a test calls finishEvent before it checks for a widget that is gone or
 * a closed undo group.
 */
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/EditLabelsSheet.h"
#include "Classes/SharedSubViews/SelectLabelsWidget.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <functional>
#include <memory>

namespace LabelsWidgetsTestFile {

// Hears the picker's two callbacks, in the order they come.
class LabelsListener : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void labelsChanged(const QVariant& labels, QObject* widget)
    {
        // The set arrives as a variant list. An element that is no Label becomes a marker text
        // instead of a null access, so a wrong type shows up as a readable mismatch in the
        // comparison.
        QStringList titles;
        for (const QVariant& value : labels.toList()) {
            auto* label = Platform::objectFromVariant<Label>(value);
            titles << (label ? label->title() : QStringLiteral("<not a label>"));
        }
        // Titles keep the order in which they came, so an expectation such as "labels:beta,gamma"
        // checks the order as well as the set. An empty set gives just "labels:".
        calls << QStringLiteral("labels:") + titles.join(QLatin1Char(','));
        // Both callbacks append here in step with calls, so equal indexes in the two lists belong
        // to the same callback.
        widgets << widget;
    }
    // Callers may name the widget's own class for the widget.
    Q_INVOKABLE void isPrivateChanged(const QVariant& flag, SelectLabelsWidget* widget)
    {
        calls << QStringLiteral("private:") + (flag.toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
        widgets << widget;
    }
    // Both lists grow until a test clears them, so a test that checks one action has to clear them
    // first.
    QStringList calls;
    QList<QObject*> widgets;
};

class LabelsWidgetsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the context used a few lines below comes from
        // it.
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        // The context and any sheet opened on it should work with this very object. The undo test
        // compares addresses to check that.
        context->setUndoManager(&undoManager);
        window = std::make_unique<Platform::Window>(QSizeF(700, 500));
        window->setContentView(new Platform::View(QRectF(0, 0, 700, 500)));
        window->makeKeyAndOrderFront();
        anchor = new Platform::View(QRectF(20, 20, 200, 30));
        window->contentView()->addSubview(anchor);
        // The handler captures the fixture and does nothing but count. Tests therefore compare or
        // reset labelsChangedCount around the action they are about.
        Platform::NotificationCenter::defaultCenter().addObserver(
            &observerOwner, EditLabelsSheet::LabelsChangedNotification, QVariant(),
            [this](const Platform::Notification&) { ++labelsChangedCount; });
    }
    void TearDown() override
    {
        // The order matters: a widget left open by a test is closed before its window, and
        // finishEvent then carries out the deletions put off by both while the window object still
        // exists.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        if (window) window->performClose();
        finishEvent();
        window.reset();
        NibCache::removeAllNibs();
        TreeFixture::TearDown();
    }
    static void finishEvent()
    {
        // No event loop runs during a test, so objects passed to deleteLater would stay alive. The
        // end-of-pass work goes first because it may itself put off deletions, which the second
        // call then carries out for all receivers.
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    LabelRef label(const QString& title, const QString& icon = QString())
    {
        LabelRef made = ContextAdditions::createNewLabel(*context, title, icon);
        // A failed creation is recorded but does not stop the test, so the null reference goes
        // back to the caller.
        EXPECT_TRUE(made);
        return made;
    }
    BaseObjectRef person()
    {
        // insertNewObject is asked for the class by name. If the object were not a BaseObject, the
        // cast would give a null reference.
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
    }
    static bool carries(const BaseObject* record, const Label* carried)
    {
        // Compares object identity and not titles, so two labels with the same title would count
        // as different.
        for (const Platform::ManagedObjectRef& object : record->labels())
            if (object.get() == carried) return true;
        return false;
    }
    // The picker as an edit-sheet row's labels button makes it.
    SelectLabelsWidget* picker(const QList<Platform::ManagedObjectRef>& ticked, bool isPrivate)
    {
        // The caller has to take care of the returned widget: a test either puts it into a
        // unique_ptr or shows it and then calls release.
        auto* widget = new SelectLabelsWidget(ticked, isPrivate, context.get(), window.get());
        widget->setChangesTarget(&listener);
        // The part before the first colon is the listener's method name. The two colons stand for
        // its two arguments, the new value and the widget.
        widget->setChangesAction(QStringLiteral("labelsChanged:inWidget:"));
        widget->setIsPrivateChangesTarget(&listener);
        widget->setIsPrivateChangesAction(QStringLiteral("isPrivateChanged:inWidget:"));
        return widget;
    }
    static QStringList rowTexts(const CheckBoxSelectionView* view)
    {
        QStringList texts;
        // Rows keep the view's order, and the tick is looked up by the row's identifier, not by
        // its position. A ticked label "beta" becomes "[x] beta".
        for (const QVariantMap& row : view->items()) {
            const QString text = row.value(QStringLiteral("label")).toString();
            texts << (view->isChecked(row.value(QStringLiteral("identifier"))) ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                         + text;
        }
        return texts;
    }
    // A click on a row's check box.
    static void click(CheckBoxSelectionView* view, const QString& text)
    {
        for (int row = 0; row < view->items().size(); ++row) {
            if (view->items().at(row).value(QStringLiteral("label")).toString() == text) {
                // The value passed is empty, so the new state cannot come from the caller: the
                // same call ticks an unticked row and unticks a ticked one. The first row with the
                // text is used, and a missing text fails the test without ending it.
                view->tableViewSetObjectValue(view->tableView(), QVariant(), CheckBoxSelectionView::CheckboxColumn, row);
                return;
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
    }
    std::shared_ptr<EditLabelsSheet> openEditor()
    {
        std::shared_ptr<EditLabelsSheet> sheet = EditLabelsSheet::openForContext(context.get(), window.get());
        EXPECT_TRUE(sheet && sheet->isOpen());
        return sheet;
    }
    static QStringList titlesInEditor(const EditLabelsSheet& sheet)
    {
        QStringList titles;
        // Takes the objects as the controller arranges them, so a comparison with this list also
        // checks the editor's sorting.
        for (const QVariant& object : sheet.labelsArrayController()->arrangedObjects())
            titles << Platform::objectFromVariant<Label>(object)->title();
        return titles;
    }
    // Asks the context and not the editor, so a test can tell a change in the tree from a change
    // in the displayed list.
    qint64 labelCount() { return ContextAdditions::allLabelsInContext(*context).size(); }

    Platform::UndoManager undoManager;
    std::unique_ptr<Platform::Window> window;
    Platform::View* anchor = nullptr;
    LabelsListener listener;
    QObject observerOwner;
    int labelsChangedCount = 0;
    const QString privateText =
        Platform::localizedString(QStringLiteral("_IsPrivateLabel"), QStringLiteral("SharedEditSheetContentSubViews"));
};


// The labels are created as gamma, beta, Alpha and expected as Alpha, beta, gamma, so a list in
// creation order would fail. The private row comes last in both cases, and is the single row when
// the tree has no labels.
TEST_F(LabelsWidgetsTest, PickerListsTheLabelsByTitleWithThePrivateRowLast)
{
    struct Case {
        const char* name;
        bool withLabels;
        bool isPrivate;
        QStringList rows;
    };
    const QString priv = privateText;
    const Case cases[] = {
        {"labels, one ticked, not private", true, false,
         {QStringLiteral("[ ] Alpha"), QStringLiteral("[x] beta"), QStringLiteral("[ ] gamma"), QStringLiteral("[ ] ") + priv}},
        {"a tree without labels, private", false, true, {QStringLiteral("[x] ") + priv}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Platform::ManagedObjectRef> ticked;
        if (c.withLabels) {
            label(QStringLiteral("gamma"));
            ticked << label(QStringLiteral("beta"), QStringLiteral("LabelIcon_Red"));
            label(QStringLiteral("Alpha"));
        }
        std::unique_ptr<SelectLabelsWidget> widget(picker(ticked, c.isPrivate));
        CheckBoxSelectionView* view = widget->checkBoxSelectionView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(rowTexts(view), c.rows);
        // The private row has a fixed identifier, while a label's row carries its object ID
        // string. That is how the picker can tell the row from a label that happens to have the
        // same text.
        EXPECT_EQ(view->items().last().value(QStringLiteral("identifier")).toString(), SelectLabelsWidget::PrivateIdentifier);
        EXPECT_EQ(view->items().last().value(QStringLiteral("icon")).value<QImage>(),
                  Platform::Images::imageNamed(BaseObject::privateLabelImage()));
        if (c.withLabels) {
            // Row 1 is beta, the ticked label, once the titles are sorted. It was created with a
            // named icon, so the row's image can be compared with that icon.
            EXPECT_EQ(view->items().at(1).value(QStringLiteral("identifier")).toString(), ticked.first()->objectIDString());
            EXPECT_EQ(view->items().at(1).value(QStringLiteral("icon")).value<QImage>(),
                      Platform::Images::imageNamed(QStringLiteral("LabelIcon_Red")));
        }
        // The layout: the list above a strip for the edit button.
        EXPECT_EQ(widget->contentView()->frame().size(), QSizeF(250, 300));
        // The numbers have to add up: the list starts at 32 and is 268 high, which fills the
        // content height of 300.
        EXPECT_EQ(view->frame(), QRectF(0, 32, 250, 268));
        auto* button = widget->contentView()->findChild<Platform::Button*>(QStringLiteral("editLabelsButton"));
        ASSERT_NE(button, nullptr);
        // With a margin of 3 on each side the button fills the strip: 3 + 244 + 3 = 250 across and
        // 3 + 26 + 3 = 32 up.
        EXPECT_EQ(button->frame(), QRectF(3, 3, 244, 26));
        EXPECT_EQ(button->title(), Platform::localizedString(QStringLiteral("_SelectLabelsWidget_EditLabels")));
        // The cases share one context. Without this removal the second case would not start from a
        // tree without labels.
        for (const Platform::ManagedObjectRef& object : ContextAdditions::allLabelsInContext(*context))
            ASSERT_TRUE(ContextAdditions::removeLabel(*context, object.get()));
    }
}

// The steps build on each other: ticks, the private flag and the deletion carry over to the next
// one. A click on either kind of row makes both callbacks, the labels first and the flag second.
TEST_F(LabelsWidgetsTest, EveryClickReportsTheWholeTickedSetAndThePrivateFlag)
{
    LabelRef alpha = label(QStringLiteral("Alpha"));
    LabelRef beta = label(QStringLiteral("beta"));
    LabelRef gamma = label(QStringLiteral("gamma"));
    std::unique_ptr<SelectLabelsWidget> widget(picker({beta}, true));
    CheckBoxSelectionView* view = widget->checkBoxSelectionView();

    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList calls;
    };
    const Step steps[] = {
        {"ticking a label: the full new set, the private flag unchanged",
         [&] { click(view, QStringLiteral("gamma")); },
         {QStringLiteral("labels:beta,gamma"), QStringLiteral("private:yes")}},
        {"unticking the private row: the labels unchanged",
         [&] { click(view, privateText); },
         {QStringLiteral("labels:beta,gamma"), QStringLiteral("private:no")}},
        {"a label deleted meanwhile is left out",
         [&] {
             // beta has been ticked since the picker was made, so it would still be in the
             // reported set if the picker did not check for deleted labels. The assertion sits in
             // a lambda and on failure leaves just the lambda, not the test.
             ASSERT_TRUE(ContextAdditions::removeLabel(*context, beta.get()));
             click(view, QStringLiteral("Alpha"));
         },
         {QStringLiteral("labels:Alpha,gamma"), QStringLiteral("private:no")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        listener.calls.clear();
        listener.widgets.clear();
        step.act();
        EXPECT_EQ(listener.calls, step.calls);
        // Two entries are expected, one for each callback, and both must name this picker as the
        // sender.
        EXPECT_EQ(listener.widgets, QList<QObject*>({widget.get(), widget.get()}));
    }

    // Without targets a click reaches nobody and harms nothing.
    widget->setChangesTarget(nullptr);
    widget->setIsPrivateChangesTarget(nullptr);
    listener.calls.clear();
    click(view, QStringLiteral("gamma"));
    EXPECT_TRUE(listener.calls.isEmpty());
}

TEST_F(LabelsWidgetsTest, EditButtonClosesThePickerAndOpensTheEditorOnTheWindow)
{
    label(QStringLiteral("Alpha"));
    // The QPointer turns null when the widget is destroyed, which is what the check after the
    // click relies on.
    QPointer<SelectLabelsWidget> widget = picker({}, false);
    widget->showAttachedToView(anchor, QSizeF(-1, -1), Platform::RectEdge::MinY);
    // Gives up the test's own hold. The widget has to be shown by then, since from here on being
    // open is what keeps it alive.
    widget->release();
    ASSERT_TRUE(widget && widget->isOpen());

    auto* button = widget->contentView()->findChild<Platform::Button*>(QStringLiteral("editLabelsButton"));
    ASSERT_NE(button, nullptr);
    button->performClick();
    finishEvent();

    EXPECT_FALSE(widget) << "the closed, released picker is gone";
    Platform::Window* sheetWindow = window->attachedSheet();
    ASSERT_NE(sheetWindow, nullptr) << "the editor hangs on the picker's window";
    // The controller of the sheet is reached as the delegate of its window. The cast gives null
    // for a delegate of another class.
    auto* editor = qobject_cast<EditLabelsSheet*>(sheetWindow->delegate());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->managedObjectContext(), context.get());
    EXPECT_EQ(titlesInEditor(*editor), QStringList{QStringLiteral("Alpha")});
    editor->close();
}

// One editor goes through all the changes, so the numbers run on: 2 labels, 3 after adding, 2
// after removing. The notification count goes from 1 to 2 between adding and removing, which also
// shows that renaming and choosing an icon post nothing.
TEST_F(LabelsWidgetsTest, EditorCreatesRenamesRecolorsAndDeletesLabels)
{
    LabelRef kept = label(QStringLiteral("Kept"), QStringLiteral("LabelIcon_Blue"));
    LabelRef doomed = label(QStringLiteral("Doomed"), QStringLiteral("LabelIcon_Red"));
    BaseObjectRef carrier = person();
    // The person carries both labels, so the removal below can be shown to take away one and leave
    // the other.
    carrier->addLabel(doomed.get());
    carrier->addLabel(kept.get());

    std::shared_ptr<EditLabelsSheet> sheet = openEditor();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->headerView()->title(), Platform::localizedString(QStringLiteral("_EditLabelsSheet_HeaderTitle")));
    EXPECT_TRUE(sheet->isResizable());
    EXPECT_EQ(titlesInEditor(*sheet), QStringList({QStringLiteral("Doomed"), QStringLiteral("Kept")}));

    // Add: a new label with the placeholder title and the default icon, selected.
    sheet->addButton()->click();
    EXPECT_EQ(labelCount(), 3);
    EXPECT_EQ(labelsChangedCount, 1);
    const QVariantList selected = sheet->labelsArrayController()->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    Label* added = Platform::objectFromVariant<Label>(selected.first());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->icon(), Label::defaultIconName());
    EXPECT_FALSE(added->title().isEmpty());

    // Rename in place: the table writes the title into the label.
    auto* table = dynamic_cast<Platform::TableView*>(sheet->labelsTableView());
    ASSERT_NE(table, nullptr);
    const int titleColumn = table->columnsModel()->columnForIdentifier(QStringLiteral("title"));
    // The row is read after adding, when the new label is the selection. Later checks use the
    // pointer to the label, so they do not depend on where its new title sorts.
    const int addedRow = table->selectedRow();
    ASSERT_GE(addedRow, 0);
    QAbstractItemModel* model = table->model();
    ASSERT_TRUE(model->flags(model->index(addedRow, titleColumn)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->setData(model->index(addedRow, titleColumn), QStringLiteral("Fresh"), Qt::EditRole));
    EXPECT_EQ(added->title(), QStringLiteral("Fresh"));

    // The icon pop-up follows the selection and sets the chosen icon.
    Platform::PopUpButton* popUp = sheet->iconPopUpButton();
    ASSERT_TRUE(popUp->isEnabled());
    EXPECT_EQ(popUp->selectedItem()->representedObject().toString(), Label::defaultIconName());
    // The pop-up's items stand in the order of availableIconNames, so the index of a name there is
    // also the index of its item. Selecting an item here is followed by an explicit chooseIcon,
    // which writes the icon into the label.
    popUp->selectItemAtIndex(Label::availableIconNames().indexOf(QStringLiteral("LabelIcon_Green")));
    sheet->chooseIcon(popUp);
    EXPECT_EQ(added->icon(), QStringLiteral("LabelIcon_Green"));
    sheet->labelsArrayController()->setSelectedObjects({Platform::toVariant(kept)});
    EXPECT_EQ(popUp->selectedItem()->representedObject().toString(), QStringLiteral("LabelIcon_Blue"));

    // Remove: the label goes, its carrier stays without it.
    sheet->labelsArrayController()->setSelectedObjects({Platform::toVariant(doomed)});
    sheet->removeButton()->click();
    EXPECT_EQ(labelsChangedCount, 2);
    EXPECT_EQ(labelCount(), 2);
    // The test's reference keeps the object reachable after its deletion, so it can still be asked
    // for its state.
    EXPECT_TRUE(doomed->isDeleted());
    EXPECT_FALSE(carrier->isDeleted());
    EXPECT_FALSE(carries(carrier.get(), doomed.get()));
    EXPECT_TRUE(carries(carrier.get(), kept.get()));
    EXPECT_EQ(titlesInEditor(*sheet).size(), 2);

    // Nothing selected: nothing to remove, nothing posted, no icon to choose.
    sheet->labelsArrayController()->setSelectionIndexes({});
    EXPECT_FALSE(sheet->removeButton()->isEnabled());
    EXPECT_FALSE(popUp->isEnabled());
    // Calls the method directly, past the disabled button, so the method itself must cope with an
    // empty selection.
    sheet->remove();
    EXPECT_EQ(labelsChangedCount, 2);
    EXPECT_EQ(labelCount(), 2);
    sheet->close();
}

TEST_F(LabelsWidgetsTest, UndoAfterAddingInTheEditorRemovesTheLabelAgain)
{
    label(QStringLiteral("Existing"));
    // Ends the event first and then empties the undo stack, so whatever creating "Existing"
    // recorded is gone and the single undo below can concern only the label added in the editor.
    finishEvent();
    undoManager.removeAllActions();
    labelsChangedCount = 0;
    std::shared_ptr<EditLabelsSheet> sheet = openEditor();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->sheet()->undoManager(), &undoManager) << "the sheet edits with the tree's undo manager";

    sheet->add();
    ASSERT_EQ(labelCount(), 2);
    finishEvent(); // the event's undo group closes
    ASSERT_TRUE(undoManager.canUndo());
    sheet->sheet()->undoManager()->undo();
    finishEvent();
    EXPECT_EQ(labelCount(), 1);
    EXPECT_EQ(titlesInEditor(*sheet), QStringList{QStringLiteral("Existing")});
    sheet->close();
    // The total of 2 leaves no room for a post from the undo itself.
    EXPECT_EQ(labelsChangedCount, 2) << "once for the added label, once for closing";
}

TEST_F(LabelsWidgetsTest, EditorPostsLabelsChangedOnceHoweverItCloses)
{
    struct Case {
        const char* name;
        std::function<void(EditLabelsSheet&)> close;
    };
    const Case cases[] = {
        {"Done button",
         [](EditLabelsSheet& sheet) {
             sheet.sheet()->findChild<QPushButton*>(QStringLiteral("doneButton"))->click();
         }},
        {"Escape",
         [](EditLabelsSheet& sheet) {
             // sendEvent delivers at once and does not take ownership, so an event on the stack
             // will do. It goes straight to the sheet and needs no keyboard focus.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(sheet.sheet(), &escape);
         }},
        {"closing the sheet window", [](EditLabelsSheet& sheet) { sheet.sheet()->close(); }},
        {"the window under it closing", [](EditLabelsSheet& sheet) { sheet.windowForSheet()->performClose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window and the last of them closes it, so each turn brings it to the
        // front before a sheet is attached.
        window->makeKeyAndOrderFront();
        // The shared pointer keeps the controller alive past its closing, so isOpen and a second
        // close can still be called on it.
        std::shared_ptr<EditLabelsSheet> sheet = openEditor();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(window->attachedSheet(), sheet->sheet());
        // Reset after opening, so what is counted from here comes from closing.
        labelsChangedCount = 0;
        c.close(*sheet);
        finishEvent();
        EXPECT_EQ(labelsChangedCount, 1);
        EXPECT_FALSE(sheet->isOpen());
        EXPECT_EQ(window->attachedSheet(), nullptr);
        // Closing again does not announce anything.
        sheet->close();
        EXPECT_EQ(labelsChangedCount, 1);
    }
}

} // namespace LabelsWidgetsTestFile

#include "LabelsWidgetsTest.moc"
