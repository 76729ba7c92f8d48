/*
 * Checks which undo manager the menu's Undo reaches while a sheet is attached to a window. Both
 * tests install the menu in a window that has a document, attach a sheet, register undo steps and
 * then send the undo: item. The first runs once with a delegate that supplies an undo manager and
 * once with one that doesn't, and sends Undo again after the sheet has ended. The second puts a
 * text field in the sheet, and the field's typing has to be undone before the sheet's own step.
 */
#include "Classes/Application/MainMenu.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace MainMenuSheetUndoTestFile {

// A sheet's delegate that edits with an undo manager of its own.
class SheetEditor : public QObject {
    Q_OBJECT
public:
    // The delegate is handed over as a plain QObject, so Q_INVOKABLE is what makes this method
    // callable by name through the meta-object.
    Q_INVOKABLE Platform::UndoManager* windowWillReturnUndoManager(QObject*) { return &undoManager; }
    Platform::UndoManager undoManager;
};

// A sheet's delegate that leaves undo to the window's document.
class PlainSheetDelegate : public QObject {
    Q_OBJECT
};

} // namespace MainMenuSheetUndoTestFile

using namespace MainMenuSheetUndoTestFile;

TEST(MainMenuSheetUndo, UndoWhileASheetIsKeyActsOnTheSheetsUndoManager)
{
    struct Case {
        const char* label;
        bool sheetHasItsOwn;
        QStringList undoneWhileSheetIsKey;
    };
    const Case cases[] = {
        {"own undo manager", true, {QStringLiteral("sheet")}},
        {"the document's", false, {QStringLiteral("document")}},
    };
    // Both managers start with one step. If the sheet has its own, that step goes first and the
    // document's is left for the second Undo. If not, the first Undo uses up the document's step
    // and the editor's stays untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Platform::Document document;
        Platform::Window window;
        window.setDocument(&document);
        MainMenu* mainMenu = MainMenu::installInWindow(&window);
        ASSERT_NE(mainMenu, nullptr);
        window.makeKeyAndOrderFront();

        // Declared before the sheet, so both delegates are still alive when it is destroyed.
        SheetEditor editor;
        PlainSheetDelegate plain;
        Platform::Window sheet(QSizeF(200, 100));
        sheet.setDelegate(c.sheetHasItsOwn ? static_cast<QObject*>(&editor) : &plain);
        QStringList undone;
        document.undoManager()->registerUndo(nullptr, [&] { undone << QStringLiteral("document"); });
        editor.undoManager.registerUndo(nullptr, [&] { undone << QStringLiteral("sheet"); });
        Platform::RunLoop::main().flushEndOfPass(); // closes the automatic undo groups

        window.beginSheet(&sheet);
        ASSERT_EQ(Platform::Window::keyWindow(), &sheet);
        Platform::MenuItem* undo = MainMenu::itemWithAction(mainMenu->menu(), QStringLiteral("undo:"));
        ASSERT_NE(undo, nullptr);
        EXPECT_TRUE(mainMenu->validateMenuItem(undo));
        Platform::Menu::performActionForItem(undo);
        EXPECT_EQ(undone, c.undoneWhileSheetIsKey);
        EXPECT_EQ(document.undoManager()->canUndo(), c.sheetHasItsOwn);

        // Back in the window, Undo is the document's again.
        window.endSheet(&sheet);
        undone.clear();
        EXPECT_EQ(mainMenu->validateMenuItem(undo), c.sheetHasItsOwn);
        // Sent even in the case where validation has just answered no, so an empty undo stack must
        // leave the list empty.
        Platform::Menu::performActionForItem(undo);
        EXPECT_EQ(undone, c.sheetHasItsOwn ? QStringList{QStringLiteral("document")} : QStringList());
        EXPECT_EQ(editor.undoManager.canUndo(), !c.sheetHasItsOwn);
    }
}

TEST(MainMenuSheetUndo, ATextFieldInTheKeySheetUndoesItsOwnTyping)
{
    Platform::Document document;
    Platform::Window window;
    window.setDocument(&document);
    MainMenu* mainMenu = MainMenu::installInWindow(&window);
    window.makeKeyAndOrderFront();
    SheetEditor editor;
    Platform::Window sheet(QSizeF(200, 100));
    sheet.setDelegate(&editor);
    auto* field = new QLineEdit(&sheet);
    window.beginSheet(&sheet);
    ASSERT_TRUE(sheet.makeFirstResponder(field));
    Testing::typeText(field, QStringLiteral("ab"));
    bool sheetUndone = false;
    // Registered after the typing, so the sheet's step is the newer one and the focused field
    // still has to come first.
    editor.undoManager.registerUndo(nullptr, [&] { sheetUndone = true; });
    Platform::RunLoop::main().flushEndOfPass();

    Platform::Menu::performActionForItem(MainMenu::itemWithAction(mainMenu->menu(), QStringLiteral("undo:")));
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(sheetUndone);
    window.endSheet(&sheet);
}

#include "MainMenuSheetUndoTest.moc"
