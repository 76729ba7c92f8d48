/*
 * Drives a table and an outline through real Qt events and reads the result back as selected rows,
 * delegate call logs and pixels of grabbed images. Each fixture builds a fresh window with
 * 20-point rows, so a row's number gives its y position and tests can click or sample a row by
 * arithmetic. Small QObject delegates record what the lists ask them and answer as the test sets
 * them. Menus are answered by a chooser callback and the help-text delay by a test clock that is
 * moved by hand, so no test waits for a user or for real time.
 */
#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/AquaSelectionTableRowView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <memory>

using namespace Platform;

namespace SelectionLookTablesTestDetail {

// A row object with a name and children.
class Item : public Object {
public:
    explicit Item(QString name) : name_(std::move(name)) {}
    QString className() const override { return QStringLiteral("SLTItem"); }
    void addChild(const Ref<Item>& child) { children_.append(toVariant(child)); }
    // A leaf answers an empty list for "children", not an invalid variant. Any other key goes to
    // the base class.
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("name")) return name_;
        if (key == QLatin1String("children")) return children_;
        return Object::valueForKey(key);
    }

private:
    QString name_;
    QVariantList children_;
};

// A variant that holds no key-value object gives an empty string, so a wrong object shows up as a
// failed name comparison and not as a crash.
QString nameOf(const QVariant& object)
{
    KeyValueCoding* kvc = kvcFromVariant(object);
    return kvc ? kvc->valueForKey(QStringLiteral("name")).toString() : QString();
}

QStringList namesOf(const QVariantList& objects)
{
    QStringList names;
    for (const QVariant& object : objects) names << nameOf(object);
    return names;
}

QVariantList makeItems(const QStringList& names)
{
    QVariantList items;
    for (const QString& name : names) items << toVariant(Ref<Item>(new Item(name)));
    return items;
}

QList<TableColumn> nameColumn()
{
    return {TableColumn(QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("name"))};
}

// The contextual-menu delegate: records the objects it was asked for and
// answers a one-item menu whose item calls back into it.
class MenuDelegate : public QObject {
    Q_OBJECT
public:
    // The request is noted before the answer is chosen, so a test can tell "asked, but no menu"
    // from "not asked". The returned pointer stays owned by this delegate and is valid until the
    // next request that builds a menu, which replaces it.
    Q_INVOKABLE Platform::Menu* menuForSelectedObjects(const QVariantList& objects)
    {
        asked << namesOf(objects).join(QStringLiteral(","));
        if (answerNoMenu) return nullptr;
        menu = std::make_unique<Menu>();
        menu->addItemWithTitle(QStringLiteral("Show"), QStringLiteral("show:"))->setTarget(this);
        return menu.get();
    }
    Q_INVOKABLE void show(QObject*) { ++shown; }
    QStringList asked;
    std::unique_ptr<Menu> menu;
    bool answerNoMenu = false;
    int shown = 0;
};

// The keyboard delegate with configurable answers.
class KeyboardDelegate : public QObject {
    Q_OBJECT
public:
    // With deleteAnswer false the lists go on to keyPressed for the same key, so the order of
    // entries in calls shows the whole path of one key press.
    Q_INVOKABLE bool aquaSelectionContextualTableViewPerformDeleteAction()
    {
        calls << QStringLiteral("delete");
        return deleteAnswer;
    }
    Q_INVOKABLE bool keyPressed(const QString& characters)
    {
        calls << QStringLiteral("key ") + characters;
        return keyAnswer;
    }
    QStringList calls;
    bool deleteAnswer = true;
    bool keyAnswer = true;
};

// Answers only typed characters (no delete request).
class TypingOnlyDelegate : public QObject {
    Q_OBJECT
public:
    // Because it has no delete method at all, this class tests the case where the request is
    // missing, which is different from a delegate that has it and answers false.
    Q_INVOKABLE bool keyPressed(const QString& characters)
    {
        typed << characters;
        return false;
    }
    QStringList typed;
};

// Receives the double action.
class Target : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void open(QObject* sender)
    {
        ++opened;
        // The flag starts as false, so finding it true proves both that open ran and that it was
        // given a null sender.
        senderWasNull = sender == nullptr;
    }
    int opened = 0;
    bool senderWasNull = false;
};

// The outline's own delegate: refuses items named "Locked".
class OutlineDelegate : public QObject {
    Q_OBJECT
public:
    // Accepts everything but "Locked", so one refused row sits between two accepted ones under the
    // same parent.
    Q_INVOKABLE bool outlineViewShouldSelectItem(QTreeView*, const QVariant& item)
    {
        return nameOf(item) != QLatin1String("Locked");
    }
};

// Counts paint events of a widget.
class PaintCounter : public QObject {
public:
    // Pass the viewport of a list, since that is the widget that receives the list's paint events.
    // grab() also sends a paint event, so read the count before sampling any pixels.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // False lets the event through; true would stop the widget from painting.
        return false;
    }
    int paints = 0;
};

// Delivers the key straight to the widget and returns after it was handled, whatever has the
// focus. Tests that need to know whether the key was accepted build their own event, since this
// one is gone on return.
void sendKey(QWidget* widget, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// The event goes to the viewport, whose coordinates start at the first row when the header is
// hidden. The global position is derived from the same point so that both agree.
void rightClick(QAbstractItemView* list, const QPoint& viewportPoint)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, viewportPoint, list->viewport()->mapToGlobal(viewportPoint));
    QApplication::sendEvent(list->viewport(), &event);
}

// The selection model promises no order, so the rows are sorted before they are compared. Row
// numbers count within one parent, which suits a flat table; the outline tests use names instead.
QList<int> selectedRows(QAbstractItemView* list)
{
    QList<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Compares each channel by itself and ignores alpha. The default tolerance of 2 absorbs rounding
// in blending: 100 matches 102 but not 103.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

// Does nothing unless the environment variable names a directory, so normal runs write no images.
void saveIfAsked(const QImage& image, const QString& name)
{
    const QByteArray dir = qgetenv("SELECTION_LOOK_PNG_DIR");
    if (!dir.isEmpty()) image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

void processPaints()
{
    // Handling one batch of events can post further ones, such as a repaint after a layout change,
    // so a single pass may not be enough.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

} // namespace SelectionLookTablesTestDetail

using namespace SelectionLookTablesTestDetail;

// A window with a contextual table of five rows (20 points each).
class SelectionLookTables : public ::testing::Test {
protected:
    // The table fills the 300 by 240 window. Five rows of 20 end at y 100, which leaves an empty
    // area below them for the tests on clicks and stripes outside the rows.
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        window = new Window(QSizeF(300, 240));
        window->setContentView(new View(QRectF(0, 0, 300, 240)));
        controller = std::make_unique<ArrayController>(
            makeItems({QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Carl"), QStringLiteral("Dora"),
                       QStringLiteral("Emil")}));
        model = std::make_unique<ArrayControllerTableModel>(controller.get(), nameColumn());
        table = new AquaSelectionContextualTableView(window->contentView());
        table->setGeometry(0, 0, 300, 240);
        // Without the header, row r starts at viewport y = 20 * r, which rowPoint and pixelOfRow
        // rely on.
        table->horizontalHeader()->hide();
        // Stretches the only column to the right edge, so a pixel sampled there still belongs to
        // the row's cell.
        table->horizontalHeader()->setStretchLastSection(true);
        table->setTableModel(model.get());
        table->setArrayControllerForContextualMenuSelection(controller.get());
        window->makeKeyAndOrderFront();
        processPaints();
    }

    // Runs before the fixture's members are destroyed, so the window is deleted while the model
    // and controller still exist.
    void TearDown() override
    {
        // Tests install choosers that capture their own local variables by reference. Those are
        // gone by now, so the chooser must not stay installed for the next test.
        Menu::setChooserForTesting({});
        delete window;
    }

    // Row r's middle, in the viewport.
    static QPoint rowPoint(int row) { return QPoint(150, row * 20 + 10); }

    // Samples 4 pixels from the right edge, away from the name, at the row's middle. Grabbing
    // paints afresh, so a changed setting shows without processing events first. Rows past the
    // last one work too: row 7 is sampled at y 150, in the empty area.
    QColor pixelOfRow(int row)
    {
        const QImage image = table->viewport()->grab().toImage();
        return image.pixelColor(image.width() - 4, row * 20 + 10);
    }

    Window* window = nullptr;
    // The model refers to the controller, so it is declared after it and is therefore destroyed
    // before it.
    std::unique_ptr<ArrayController> controller;
    std::unique_ptr<ArrayControllerTableModel> model;
    AquaSelectionContextualTableView* table = nullptr;
};

// Changes the flag and the font size away from their starting values before calling awakeFromNib
// again; a repeated set-up would put true and 14 back.
TEST_F(SelectionLookTables, SetUpOnceWhetherMadeInCodeOrAwakened)
{
    EXPECT_TRUE(table->useAlternateColorIfNotFirstResponder());
    EXPECT_EQ(table->fontSize(), 14);
    EXPECT_TRUE(table->showEmptyListInformativeString());
    EXPECT_TRUE(table->emptyListInformativeString().isEmpty());
    table->setUseAlternateColorIfNotFirstResponder(false);
    table->setEmptyListInformativeStringFontSize(11);
    table->awakeFromNib(); // a nib's second call changes nothing
    EXPECT_FALSE(table->useAlternateColorIfNotFirstResponder());
    EXPECT_EQ(table->fontSize(), 11);
}

// With no or one row selected, the clicked row becomes the selection. With two or more, the
// selection stays even if the click lands on another row, and the menu is for the old selection. A
// click below the rows changes nothing.
TEST_F(SelectionLookTables, RightClickSelectsTheClickedRowUnderTheRule)
{
    struct Case {
        const char* name;
        QList<qint64> before;
        QPoint click;
        QList<int> after;
        QString askedFor;
    };
    // The third case clicks row 4 at y 90 while rows 0 and 1 are selected. The last one clicks at
    // y 200, well below the end of the rows at y 100.
    const Case cases[] = {
        {"none selected", {}, rowPoint(2), {2}, "Carl"},
        {"one selected", {0}, rowPoint(3), {3}, "Dora"},
        {"two selected stay", {0, 1}, rowPoint(4), {0, 1}, "Anna,Bert"},
        {"outside the rows", {1}, QPoint(150, 200), {1}, "Bert"},
    };
    MenuDelegate delegate;
    table->setContextualMenuDelegate(&delegate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.asked.clear();
        delegate.shown = 0;
        controller->setSelectionIndexes(c.before);
        QPointer<Menu> shownMenu;
        // Stands in for the user by choosing the first item at once, so the whole path from click
        // to action is finished when rightClick returns.
        Menu::setChooserForTesting([&](Menu* menu) {
            shownMenu = menu;
            return menu->itemAtIndex(0);
        });
        rightClick(table, c.click);
        EXPECT_EQ(selectedRows(table), c.after);
        EXPECT_EQ(delegate.asked, QStringList{c.askedFor});
        // The menu that was shown must be the delegate's own object, not a rebuilt one.
        EXPECT_EQ(shownMenu.data(), delegate.menu.get());
        EXPECT_EQ(delegate.shown, 1) << "the chosen item's action runs";
    }
}

TEST_F(SelectionLookTables, RightClickWithoutAMenuShowsNothing)
{
    // Stays 0 through the whole test: the chooser would count a menu even though it picks nothing
    // from it.
    int shownMenus = 0;
    Menu::setChooserForTesting([&](Menu*) {
        ++shownMenus;
        return nullptr;
    });
    // No delegate: the row is still selected, no menu.
    rightClick(table, rowPoint(1));
    EXPECT_EQ(selectedRows(table), QList<int>{1});
    // A delegate that answers no menu.
    MenuDelegate delegate;
    delegate.answerNoMenu = true;
    table->setContextualMenuDelegate(&delegate);
    rightClick(table, rowPoint(2));
    EXPECT_EQ(delegate.asked, QStringList{QStringLiteral("Carl")});
    EXPECT_EQ(shownMenus, 0);
    // The delegate gone: nothing asked, nothing shown.
    table->setContextualMenuDelegate(nullptr);
    // Asks the table directly, without a click, so the null answer is checked apart from the
    // showing of menus.
    EXPECT_EQ(table->menuForEvent(Event()), nullptr);
}

// Delete is offered first as a request and only if that is refused as a typed character. The key
// arrives with the text "\b", but the delegate is given the character 0x7F.
TEST_F(SelectionLookTables, DeleteAndTypedKeysReachTheKeyboardDelegate)
{
    struct Case {
        const char* name;
        bool deleteAnswer;
        bool keyAnswer;
        QStringList calls;
    };
    // The last two cases expect the same calls, because the answer to keyPressed decides what the
    // table does afterwards and not what the delegate is asked.
    const Case cases[] = {
        {"delete handled", true, true, {"delete"}},
        {"delete refused, characters consumed", false, true, {"delete", "key \x7f"}},
        {"both refused", false, false, {"delete", "key \x7f"}},
    };
    KeyboardDelegate delegate;
    table->setKeyboardDelegate(&delegate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.calls.clear();
        delegate.deleteAnswer = c.deleteAnswer;
        delegate.keyAnswer = c.keyAnswer;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        press.setAccepted(false);
        QApplication::sendEvent(table, &press);
        EXPECT_EQ(delegate.calls, c.calls);
    }

    // Typed characters: consumed by the delegate, or the table's own search.
    controller->setSelectionIndexes({0});
    delegate.keyAnswer = true;
    delegate.calls.clear();
    sendKey(table, Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("key d")});
    EXPECT_EQ(selectedRows(table), QList<int>{0}) << "consumed keys do not reach the table";
    delegate.keyAnswer = false;
    sendKey(table, Qt::Key_D, QStringLiteral("d"));
    // "Dora" is the only name that starts with D, so the table's search moves the selection from
    // row 0 to row 3.
    EXPECT_EQ(selectedRows(table), QList<int>{3}) << "refused keys go to the table's type-select";

    // A delegate without the delete request: Delete goes on to keyPressed.
    TypingOnlyDelegate typing;
    table->setKeyboardDelegate(&typing);
    sendKey(table, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(typing.typed, QStringList{QString(QChar(0x7F))});
}

// The delete command is enabled only if the keyboard delegate has the delete method; merely having
// a delegate is not enough. Other commands, such as copy, are not affected by the delegate.
TEST_F(SelectionLookTables, DeleteCommandIsValidatedAndSentToTheDelegate)
{
    MenuItem deleteItem(QStringLiteral("Delete"), QStringLiteral("delete_:"));
    MenuItem copyItem(QStringLiteral("Copy"), QStringLiteral("copy:"));
    EXPECT_FALSE(table->validateMenuItem(&deleteItem)) << "no keyboard delegate";
    EXPECT_TRUE(table->validateMenuItem(&copyItem));
    TypingOnlyDelegate typing;
    table->setKeyboardDelegate(&typing);
    EXPECT_FALSE(table->validateMenuItem(&deleteItem)) << "a delegate without the delete request";

    KeyboardDelegate delegate;
    table->setKeyboardDelegate(&delegate);
    EXPECT_TRUE(table->validateMenuItem(&deleteItem));
    // The item is aimed at the table, not at the delegate, so the recorded call shows that the
    // table passes the command on.
    deleteItem.setTarget(table);
    EXPECT_TRUE(Menu::performActionForItem(&deleteItem));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("delete")});
}

// Leaves out the target first and then the action, so each condition is shown to be needed by
// itself before the case with both.
TEST_F(SelectionLookTables, ReturnSendsTheDoubleActionOnlyWithActionAndTarget)
{
    Target target;
    controller->setSelectionIndexes({1});
    table->setDoubleAction(QStringLiteral("open:"));
    sendKey(table, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(target.opened, 0) << "no target";

    table->setTarget(&target);
    table->setDoubleAction(QString());
    sendKey(table, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(target.opened, 0) << "no double action";

    table->setDoubleAction(QStringLiteral("open:"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Key events start out accepted. Clearing the flag first makes the later check prove that the
    // table accepted the key.
    press.setAccepted(false);
    QApplication::sendEvent(table, &press);
    EXPECT_EQ(target.opened, 1);
    EXPECT_TRUE(target.senderWasNull);
    EXPECT_TRUE(press.isAccepted()) << "the key is swallowed";
    EXPECT_EQ(selectedRows(table), QList<int>{1});
}

TEST_F(SelectionLookTables, SelectionUsesTheWindowTintAndRepaintsWhenItChanges)
{
    controller->setSelectionIndexes({1});
    table->setFocus();
    processPaints();
    // The strong selection colour needs a key window as well as the focus, so the colour checks
    // below mean nothing if this fails.
    ASSERT_TRUE(window->isKeyWindow());
    // An invalid colour stands for "no tint" and leads to blue as the base.
    const QColor blueKey = AquaSelectionTableRowView::selectionColor(QColor(), true);
    EXPECT_TRUE(near(blueKey, Colors::blendedColorWithFraction(Colors::blueColor(), 0.4, Colors::darkGrayColor())));
    EXPECT_TRUE(near(pixelOfRow(1), blueKey)) << describe(pixelOfRow(1));

    // Not the first responder: the pale look, unless the flag was cleared.
    window->contentView()->setFocus();
    table->clearFocus();
    const QColor bluePale = Colors::blendedColorWithFraction(Colors::blueColor(), 0.6,
                                                              Colors::colorWithCalibratedWhite(0.85));
    EXPECT_TRUE(near(pixelOfRow(1), bluePale)) << describe(pixelOfRow(1));
    // With the flag cleared the table keeps the strong colour even without the focus. It is set
    // again below because the tint checks expect the pale look.
    table->setUseAlternateColorIfNotFirstResponder(false);
    EXPECT_TRUE(near(pixelOfRow(1), blueKey));
    table->setUseAlternateColorIfNotFirstResponder(true);

    // A tint: the selection and the alternate rows follow it.
    PaintCounter counter(table->viewport());
    const QColor tint(200, 40, 40);
    // The tint is set before the change is announced, so that the repaint caused by the
    // announcement already finds the new colour.
    window->setTintColor(tint);
    NSWindowTintColorAdditions::postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(window);
    processPaints();
    EXPECT_GT(counter.paints, 0) << "the tint change repaints the list";
    const QColor tintPale = Colors::blendedColorWithFraction(tint, 0.6, Colors::colorWithCalibratedWhite(0.85));
    EXPECT_TRUE(near(pixelOfRow(1), tintPale)) << describe(pixelOfRow(1));
    const QColor alternate = Colors::blendedColorWithFraction(tint, 0.96, Colors::colorWithCalibratedWhite(0.97));
    // Odd rows carry the stripe: row 3 has it and row 2 is white. Row 7 lies past the five real
    // rows and continues the same pattern.
    EXPECT_TRUE(near(pixelOfRow(3), alternate)) << describe(pixelOfRow(3));
    EXPECT_TRUE(near(pixelOfRow(2), Qt::white)) << describe(pixelOfRow(2));
    EXPECT_TRUE(near(pixelOfRow(7), alternate)) << "stripes go on below the last row";
    saveIfAsked(table->viewport()->grab().toImage(), QStringLiteral("table-selection.png"));
}

// Takes the stripe colour from the table itself, so this test is about where the stripes lie and
// not about how their colour is mixed.
TEST_F(SelectionLookTables, StripesContinueBelowTheRowsAndAboveTheTop)
{
    controller->setContent(makeItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    ASSERT_EQ(table->numberOfRows(), 3);
    const QColor alternate = table->alternateBackgroundColor();
    ASSERT_TRUE(alternate.isValid());

    // Content space y -100 ... 200, drawn at image y 0 ... 300.
    QImage image(QSize(100, 300), QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends the drawing before any pixel is read.
        ImageFocus focus(image, true);
        // Moves content y -100 to image y 0, so the area above the first row can be drawn and
        // sampled as well.
        focus.context().painter()->translate(0, 100);
        focus.context().setBaseTransformToCurrent();
        table->drawBackgroundInClipRect(QRectF(0, -100, 100, 300));
    }
    auto striped = [&](int y) { return near(image.pixelColor(50, y + 100), alternate, 1); };
    // Real row 1, pseudo-rows from 60, 100, 140, 180 below; -20, -60, -100 above.
    for (int start : {20, 60, 100, 140, 180, -20, -60, -100}) EXPECT_TRUE(striped(start + 10)) << start;
    // A band is striped if its start divided by 20 is odd, also above the top. Start -20 is band
    // -1 and striped, sampled at image y 90; start -40 is band -2 and white, sampled at image y
    // 70.
    for (int start : {0, 40, 80, 120, 160, -40, -80}) EXPECT_FALSE(striped(start + 10)) << start;

    // Without alternating rows: white only.
    table->setUsesAlternatingRowBackgroundColors(false);
    QImage plain(QSize(100, 100), QImage::Format_ARGB32_Premultiplied);
    {
        ImageFocus focus(plain, true);
        table->drawBackgroundInClipRect(QRectF(0, 0, 100, 100));
    }
    // y 30 lies in row 1, which would be striped if alternation were still on. A new QImage has
    // undefined pixels, so the white must come from the table's own drawing.
    EXPECT_TRUE(near(plain.pixelColor(50, 30), Qt::white));

    // Horizontal grid lines widen the pitch of the pseudo-rows by 2.
    table->setUsesAlternatingRowBackgroundColors(true);
    table->setGridStyleMask(2);
    QImage grid(QSize(100, 200), QImage::Format_ARGB32_Premultiplied);
    {
        ImageFocus focus(grid, true);
        table->drawBackgroundInClipRect(QRectF(0, 0, 100, 200));
    }
    // Rows are 22 apart: row 1 at 22, pseudo-row 3 at 66.
    EXPECT_TRUE(near(grid.pixelColor(50, 33), alternate, 1));
    EXPECT_TRUE(near(grid.pixelColor(50, 77), alternate, 1));
    // With a pitch of 22 the samples are band middles: 22 + 11 = 33 and 66 + 11 = 77 are in odd
    // bands, 44 + 11 = 55 is in the even band 2.
    EXPECT_FALSE(near(grid.pixelColor(50, 55), alternate, 1));
}

// The row view takes its colour from the tint of the window it sits in. Emphasised rows blend
// toward dark grey, plain ones toward a light grey.
TEST_F(SelectionLookTables, RowViewPaintsTheSelectionOfItsWindowTint)
{
    struct Case {
        const char* name;
        QColor tint;
        bool emphasized;
        QColor base;
        qreal fraction;
        QColor toward;
    };
    const QColor white85 = Colors::colorWithCalibratedWhite(0.85);
    const Case cases[] = {
        {"no tint, emphasised", QColor(), true, Colors::blueColor(), 0.4, Colors::darkGrayColor()},
        {"no tint, plain", QColor(), false, Colors::blueColor(), 0.6, white85},
        {"tint, emphasised", QColor(230, 150, 20), true, QColor(230, 150, 20), 0.4, Colors::darkGrayColor()},
        {"tint, plain", QColor(230, 150, 20), false, QColor(230, 150, 20), 0.6, white85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setTintColor(c.tint);
        // A new view for each case starts out unselected, which the first check needs.
        auto* row = new AquaSelectionTableRowView(window->contentView());
        row->setGeometry(0, 0, 40, 20);
        row->setEmphasized(c.emphasized);
        // An unselected row may either show the window's background exactly or leave the pixel
        // transparent; both count as having painted nothing.
        EXPECT_TRUE(near(row->grab().toImage().pixelColor(20, 10), window->palette().color(QPalette::Window), 0)
                    || row->grab().toImage().pixelColor(20, 10).alpha() == 0)
            << "nothing while not selected";
        row->setSelected(true);
        const QColor expected = Colors::blendedColorWithFraction(c.base, c.fraction, c.toward);
        const QColor painted = row->grab().toImage().pixelColor(20, 10);
        EXPECT_TRUE(near(painted, expected)) << describe(painted);
        delete row;
    }
}

// An empty Info table.
class SelectionLookTablesEmpty : public SelectionLookTables {
protected:
    // The base set-up comes first because it creates the controller that is emptied here.
    void SetUp() override
    {
        SelectionLookTables::SetUp();
        controller->setContent(QVariantList());
        // Longer than the half-second delay of the help text, so a wait begun by emptying the list
        // is over before a test sets its own text.
        Testing::advance(1);
        processPaints();
    }
    // Dark text pixels in the middle band of the list.
    int textPixels()
    {
        // Looks only at the 30 pixel lines around the middle, y 105 to 134 in a list 240 high. A
        // row at the top lies outside this band, so its name is not mistaken for help text.
        const QImage image = table->viewport()->grab().toImage();
        int dark = 0;
        for (int y = image.height() / 2 - 15; y < image.height() / 2 + 15; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 120) ++dark;
        return dark;
    }
};

TEST_F(SelectionLookTablesEmpty, HelpTextShowsOnlyWhenEmptyAndSwitchedOn)
{
    table->setEmptyListInformativeString(QStringLiteral("Add a person with the + button."));
    EXPECT_FALSE(table->shouldDrawEmptyInformationString()) << "not during the first half second";
    EXPECT_EQ(textPixels(), 0);
    // 0.49 s is just short of the half second, and the 0.02 s that follow take it to 0.51 s, just
    // past it.
    Testing::advance(0.49);
    EXPECT_FALSE(table->shouldDrawEmptyInformationString());
    Testing::advance(0.02);
    EXPECT_TRUE(table->shouldDrawEmptyInformationString());
    EXPECT_GT(textPixels(), 20);
    // The panel: the default tint blended toward white 0.95, around the text.
    const QImage image = table->viewport()->grab().toImage();
    saveIfAsked(image, QStringLiteral("table-empty-help.png"));
    // The expected panel colour uses the fallback tint, since this window was given none.
    const QColor panel = Colors::blendedColorWithFraction(NSWindowTintColorAdditions::fallbackDefaultTintColor(), 0.85,
                                                          Colors::colorWithCalibratedWhite(0.95));
    // The text area starts at x 50, so x 52 hits the panel near its left edge, clear of the
    // centred text.
    EXPECT_TRUE(near(image.pixelColor(52, image.height() / 2 - 12), panel, 3))
        << describe(image.pixelColor(52, image.height() / 2 - 12));

    // Followed live: the setting off repaints without the text, on again with it.
    PaintCounter counter(table->viewport());
    UserDefaults::standardUserDefaults()->setObject(false, QStringLiteral("showHelpTextInEmptyList"));
    processPaints();
    // Checked before textPixels, whose grab would add a paint of its own.
    EXPECT_GT(counter.paints, 0);
    EXPECT_FALSE(table->shouldDrawEmptyInformationString());
    EXPECT_EQ(textPixels(), 0);
    UserDefaults::standardUserDefaults()->setObject(true, QStringLiteral("showHelpTextInEmptyList"));
    // The text is due again at once: switching the setting back on does not start a new
    // half-second wait.
    EXPECT_TRUE(table->shouldDrawEmptyInformationString());

    // Switched off for this list.
    table->setShowEmptyListInformativeString(false);
    EXPECT_FALSE(table->shouldDrawEmptyInformationString());
    // Switched on again so that the next check can fail to show text only because of the new row.
    table->setShowEmptyListInformativeString(true);

    // Rows arrive: no text.
    controller->setContent(makeItems({QStringLiteral("Anna")}));
    // Waits past the delay, so the missing text is due to the row and not to a timer that is still
    // running.
    Testing::advance(1);
    EXPECT_FALSE(table->shouldDrawEmptyInformationString());
    EXPECT_EQ(textPixels(), 0);
}

// A reload during the wait must not restart it. At 0.3 + 0.21 = 0.51 s after the text was set the
// help is due, although only 0.21 s have passed since the reload.
TEST_F(SelectionLookTablesEmpty, RepeatedReloadsKeepTheFirstTimer)
{
    table->setEmptyListInformativeString(QStringLiteral("Nothing here"));
    Testing::advance(0.3);
    table->reloadData();
    Testing::advance(0.21);
    EXPECT_TRUE(table->shouldDrawEmptyInformationString()) << "0.5 s after the first call";
    // Once the wait is over, a reload does begin a new one. Stopping the timer ends that wait
    // early and makes the text due immediately.
    table->reloadData();
    EXPECT_FALSE(table->shouldDrawEmptyInformationString());
    table->stopCheckTimer();
    EXPECT_TRUE(table->shouldDrawEmptyInformationString());
}

TEST_F(SelectionLookTablesEmpty, NothingShowsWithoutTextOrRoom)
{
    Testing::advance(1);
    EXPECT_FALSE(table->shouldDrawEmptyInformationString()) << "no help text";
    table->setEmptyListInformativeString(QString());
    Testing::advance(1);
    EXPECT_FALSE(table->shouldDrawEmptyInformationString()) << "an empty help text";

    // A frame not more than 30 points taller than the text draws nothing.
    table->setEmptyListInformativeString(QStringLiteral("Short"));
    Testing::advance(1);
    const QRectF rect = AquaSelectionListSupport::emptyListTextRect(QStringLiteral("Short"), 14, QSizeF(300, 240),
                                                                     AquaSelectionListSupport::Family::Table);
    // The height of this rectangle sets the limits tested below, so an empty one would make them
    // meaningless.
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_EQ(rect.x(), 50);
    // 50 points are kept free on each side: 300 - 2 * 50 = 200. The text is centred vertically, at
    // 240 / 2 = 120.
    EXPECT_EQ(rect.width(), 200);
    EXPECT_NEAR(rect.center().y(), 120, 0.01);
    // Exactly 30 points of spare height is still too little, so the rectangle comes back empty.
    EXPECT_TRUE(AquaSelectionListSupport::emptyListTextRect(QStringLiteral("Short"), 14, QSizeF(300, rect.height() + 30),
                                                            AquaSelectionListSupport::Family::Table)
                    .isEmpty());
    // Cutting the height down to a whole number keeps the frame at or below the limit. It is still
    // at least 30 high, so the band read by textPixels stays inside the image.
    table->setGeometry(0, 0, 300, int(rect.height()) + 30);
    processPaints();
    // This answer covers the delay, the settings and the content, not the room. The lack of room
    // shows only in the drawing, where no text appears.
    EXPECT_TRUE(table->shouldDrawEmptyInformationString());
    EXPECT_EQ(textPixels(), 0);
}

// A window with a contextual outline: two groups with children.
class SelectionLookOutlines : public ::testing::Test {
protected:
    // Both groups are expanded, which gives six visible rows: two groups, three children and one
    // child. At 20 points each they end at y 120.
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        window = new Window(QSizeF(300, 240));
        window->setContentView(new View(QRectF(0, 0, 300, 240)));
        Ref<Item> family(new Item(QStringLiteral("Family")));
        family->addChild(Ref<Item>(new Item(QStringLiteral("Anna"))));
        family->addChild(Ref<Item>(new Item(QStringLiteral("Locked"))));
        family->addChild(Ref<Item>(new Item(QStringLiteral("Carl"))));
        Ref<Item> friends(new Item(QStringLiteral("Friends")));
        friends->addChild(Ref<Item>(new Item(QStringLiteral("Dora"))));
        roots = {toVariant(family), toVariant(friends)};
        model = std::make_unique<OutlineModel>(roots, QStringLiteral("children"), nameColumn());
        // A fixed height for every item keeps the sampled y positions independent of the font.
        model->setRowHeightProvider([](int, const QVariant&) { return 20.0; });
        model->setExpanded(roots[0], true);
        model->setExpanded(roots[1], true);
        outline = new AquaSelectionContextualOutlineView(window->contentView());
        outline->setGeometry(0, 0, 300, 240);
        outline->header()->hide();
        outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
        outline->setOutlineModel(model.get());
        outline->setDelegate(&delegate);
        window->makeKeyAndOrderFront();
        processPaints();
    }
    void TearDown() override
    {
        Menu::setChooserForTesting({});
        delete window;
    }
    // Walks the visible rows from top to bottom, so the names come in row order however the
    // selection was made. Rows are found through the outline because an index's own row number
    // restarts under each parent.
    QStringList selectedNames()
    {
        QStringList names;
        for (int row = 0; row < outline->numberOfRows(); ++row)
            if (outline->selectionModel()->isSelected(outline->indexOfRow(row))) names << nameOf(outline->itemAtRow(row));
        return names;
    }
    QPoint rowPoint(int row) { return outline->rectOfRow(row).center().toPoint(); }

    Window* window = nullptr;
    QVariantList roots;
    std::unique_ptr<OutlineModel> model;
    AquaSelectionContextualOutlineView* outline = nullptr;
    OutlineDelegate delegate;
};

// Follows the table's rule for one or several selected rows and adds a case: a click on a row that
// the outline's delegate refuses asks for no menu at all.
TEST_F(SelectionLookOutlines, RightClickFollowsTheOutlineRules)
{
    // Rows: Family, Anna, Locked, Carl, Friends, Dora.
    ASSERT_EQ(outline->numberOfRows(), 6);
    EXPECT_EQ(outline->rectOfRow(3), QRectF(0, 60, 300, 20));
    MenuDelegate menus;
    outline->setContextualMenuDelegate(&menus);
    int shownMenus = 0;
    Menu::setChooserForTesting([&](Menu*) {
        // The menu counts as shown but nothing is chosen, so only the request and the showing are
        // tested here.
        ++shownMenus;
        return nullptr;
    });

    rightClick(outline, rowPoint(1));
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("Anna")});
    EXPECT_EQ(menus.asked, QStringList{QStringLiteral("Anna")});

    // A row the delegate refuses: no menu at all, the selection stays.
    rightClick(outline, rowPoint(2));
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("Anna")});
    EXPECT_EQ(menus.asked.size(), 1);
    EXPECT_EQ(shownMenus, 1);

    // Two or more selected: the menu is for all of them, in row order.
    outline->selectionModel()->select(outline->indexOfRow(5), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Row 5 is added before row 3 on purpose: the delegate must still get Anna, Carl, Dora. The
    // click lands on "Family", which is not selected, and leaves the selection as it is.
    outline->selectionModel()->select(outline->indexOfRow(3), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rightClick(outline, rowPoint(0));
    EXPECT_EQ(menus.asked.last(), QStringLiteral("Anna,Carl,Dora"));
    EXPECT_EQ(shownMenus, 2);
}

TEST_F(SelectionLookOutlines, KeysReachTheDelegateAndReturnFiresTheDoubleAction)
{
    KeyboardDelegate keys;
    keys.deleteAnswer = false;
    keys.keyAnswer = false;
    outline->setKeyboardDelegate(&keys);
    Target target;
    outline->setTarget(&target);
    outline->setDoubleAction(QStringLiteral("open:"));
    sendKey(outline, Qt::Key_Backspace, QStringLiteral("\b"));
    // Compared before Return is sent, so the list holds only what Backspace caused.
    EXPECT_EQ(keys.calls, (QStringList{QStringLiteral("delete"), QStringLiteral("key \x7f")}));
    sendKey(outline, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(target.opened, 1);
    EXPECT_TRUE(target.senderWasNull);
}

TEST_F(SelectionLookOutlines, SelectionAndEmptyTextLook)
{
    const QColor tint(40, 140, 60);
    window->setTintColor(tint);
    NSWindowTintColorAdditions::postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(window);
    outline->selectionModel()->select(outline->indexOfRow(3), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline->setFocus();
    processPaints();
    QImage image = outline->viewport()->grab().toImage();
    saveIfAsked(image, QStringLiteral("outline-selection.png"));
    // Row 3 covers y 60 to 80, so y 70 is its middle. The outline has the focus, hence the strong
    // colour.
    EXPECT_TRUE(near(image.pixelColor(image.width() - 4, 70), AquaSelectionTableRowView::selectionColor(tint, true)))
        << describe(image.pixelColor(image.width() - 4, 70));
    const QColor alternate = Colors::blendedColorWithFraction(tint, 0.96, Colors::colorWithCalibratedWhite(0.97));
    EXPECT_TRUE(near(image.pixelColor(image.width() - 4, 30), alternate)) << describe(image.pixelColor(image.width() - 4, 30));
    // y 30 is in row 1 and y 150 in band 7, both odd; the second lies below the six real rows.
    EXPECT_TRUE(near(image.pixelColor(image.width() - 4, 150), alternate)) << "stripes below the rows";

    // Emptied: the help text on its grey panel after half a second.
    outline->setEmptyListInformativeString(QStringLiteral("Drag persons here to group them."));
    model->setRoots({});
    EXPECT_FALSE(outline->shouldDrawEmptyInformationString());
    // Exactly half a second is enough for the text to become due.
    Testing::advance(0.5);
    EXPECT_TRUE(outline->shouldDrawEmptyInformationString());
    processPaints();
    image = outline->viewport()->grab().toImage();
    saveIfAsked(image, QStringLiteral("outline-empty-help.png"));
    const QColor middle = image.pixelColor(53, image.height() / 2 - 14);
    // The empty list itself is white or has near-white stripes, so a grey value under 200 at this
    // point can only come from the panel.
    EXPECT_LT(qGray(middle.rgb()), 200) << "the panel is a darkened grey: " << describe(middle);
}

#include "SelectionLookTablesTest.moc"
