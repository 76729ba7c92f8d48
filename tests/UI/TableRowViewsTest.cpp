// Views in the rows of tables and outlines.

#include "Platform/UI/TableDataSource.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TableRowViews.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace TableRowViewsTestFile {

using namespace Platform;

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& point, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, const QPoint& point)
{
    sendMouse(widget, QEvent::MouseButtonPress, point);
    sendMouse(widget, QEvent::MouseButtonRelease, point);
}

TableColumn column(const QString& identifier, double width)
{
    TableColumn c{identifier, identifier, QString()};
    c.width = width;
    return c;
}

// A cell view made by the test's delegates: it knows which item it was made for last.
class ItemView : public TableCellView {
public:
    explicit ItemView(const QString& identifier)
    {
        setIdentifier(identifier);
    }
};

// A book's contents: chapters (expandable, top level) holding sections. Each
// row's cell is a view reused by kind ("chapter", "section"); the source
// counts the views it had to make.
class BookSource : public OutlineViewDataSource {
public:
    QList<QPair<QString, QStringList>> chapters;
    QHash<QString, int> made;
    QHash<QString, double> heights;

    bool isChapter(const QVariant& item) const
    {
        for (const auto& chapter : chapters)
            if (chapter.first == item.toString()) return true;
        return false;
    }
    QStringList sectionsOf(const QVariant& item) const
    {
        for (const auto& chapter : chapters)
            if (chapter.first == item.toString()) return chapter.second;
        return {};
    }

    int outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant& item) override
    {
        return item.isValid() ? int(sectionsOf(item).size()) : int(chapters.size());
    }
    QVariant outlineViewChild(OutlineView*, int index, const QVariant& item) override
    {
        return item.isValid() ? QVariant(sectionsOf(item).value(index)) : QVariant(chapters.value(index).first);
    }
    bool outlineViewIsItemExpandable(OutlineView*, const QVariant& item) override { return isChapter(item); }
    QVariant outlineViewObjectValue(OutlineView*, const TableColumn&, const QVariant& item) override { return item; }
    double outlineViewHeightOfRowByItem(OutlineView*, const QVariant& item) override
    {
        return heights.value(item.toString(), 20);
    }
    View* outlineViewViewForTableColumn(OutlineView* outline, const TableColumn&, const QVariant& item) override
    {
        const QString kind = isChapter(item) ? QStringLiteral("chapter") : QStringLiteral("section");
        if (View* reused = outline->makeViewWithIdentifier(kind, nullptr)) return reused;
        ++made[kind];
        return new ItemView(kind);
    }
};

QStringList rowsOf(const OutlineView& outline)
{
    QStringList rows;
    for (int row = 0; row < outline.numberOfRows(); ++row) rows << outline.itemAtRow(row).toString();
    return rows;
}

QVariant cellValue(OutlineView& outline, int row)
{
    auto* cell = qobject_cast<TableCellView*>(outline.viewAtColumn(0, row, false));
    return cell ? cell->objectValue() : QVariant();
}

// A list of names in a table whose cells are views: a label-less cell view
// holding a push button, and row views that remember how they drew.
class MarkingRowView : public TableRowView {
public:
    void drawSelectionInRect(const QRectF& dirtyRect) override
    {
        drawnEmphasized << isEmphasized();
        TableRowView::drawSelectionInRect(dirtyRect);
    }
    QList<bool> drawnEmphasized;
};

class ButtonSource : public TableViewDataSource {
public:
    QStringList names;
    QList<int> clickedRows;
    int rowViewsMade = 0;

    int numberOfRowsInTableView(TableView*) override { return int(names.size()); }
    QVariant tableViewObjectValue(TableView*, const TableColumn&, int row) override { return names.value(row); }
    View* tableViewViewForTableColumn(TableView* table, const TableColumn& column, int) override
    {
        if (View* reused = table->makeViewWithIdentifier(column.identifier, nullptr)) return reused;
        auto* cell = new TableCellView();
        cell->setIdentifier(column.identifier);
        if (column.identifier == QLatin1String("action")) {
            auto* button = new QPushButton(QStringLiteral("Go"), cell);
            button->setGeometry(4, 2, 40, 16);
            button->setObjectName(QStringLiteral("go"));
            QObject::connect(button, &QPushButton::clicked, button,
                             [this, table, button] { clickedRows << table->rowForView(button); });
        }
        return cell;
    }
    TableRowView* tableViewRowViewForRow(TableView*, int) override
    {
        ++rowViewsMade;
        return new MarkingRowView();
    }
};

// A table that keeps presses on controls in its rows for itself.
class SelectingTable : public TableView {
public:
    bool validateProposedFirstResponder(QWidget* responder, const Event& event) override
    {
        Q_UNUSED(responder);
        // A right click may still go to the control.
        return event.type() == EventType::RightMouseDown;
    }
};

QPushButton* buttonInRow(TableView& table, int row)
{
    View* cell = table.viewAtColumn(1, row, false);
    return cell ? cell->findChild<QPushButton*>(QStringLiteral("go")) : nullptr;
}


TEST(TableRowViews, OnlyRowsOnScreenHoldViewsAndViewsThatScrollOutAreReused)
{
    BookSource source;
    QStringList sections;
    for (int i = 0; i < 200; ++i) sections << QStringLiteral("S%1").arg(i);
    source.chapters = {{"Long", sections}};
    OutlineView outline;
    outline.resize(300, 200); // about nine rows of 20 points
    outline.addTableColumn(column(QStringLiteral("title"), 200));
    outline.setDataSource(&source);
    outline.expandItem(QStringLiteral("Long"));
    outline.show();
    settle();
    ASSERT_EQ(outline.numberOfRows(), 201);

    EXPECT_NE(outline.viewAtColumn(0, 3, false), nullptr);
    EXPECT_EQ(outline.viewAtColumn(0, 150, false), nullptr) << "only the rows on screen and a few beyond";
    const int middle = outline.verticalScrollBar()->maximum() / 2;
    outline.verticalScrollBar()->setValue(middle);
    settle();
    const int made = source.made.value("section");
    EXPECT_LT(made, 20);

    // Down to the end, to the top and back: views are taken again, none is made.
    for (int value : {outline.verticalScrollBar()->maximum(), 0, middle}) {
        SCOPED_TRACE(value);
        outline.verticalScrollBar()->setValue(value);
        settle();
        int shown = 0;
        for (int row = 0; row < outline.numberOfRows(); ++row)
            if (outline.viewAtColumn(0, row, false)) {
                ++shown;
                EXPECT_EQ(cellValue(outline, row), outline.itemAtRow(row));
            }
        EXPECT_GT(shown, 5);
        EXPECT_LT(shown, 20);
        EXPECT_EQ(source.made.value("section"), made);
    }

    // A view of a row off screen is made when asked for, and its row known.
    View* far = outline.viewAtColumn(0, 200, true);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(outline.rowForView(far), 200);
    EXPECT_EQ(qobject_cast<TableCellView*>(far)->objectValue(), QVariant(QStringLiteral("S199")));
    EXPECT_EQ(outline.rowForView(&outline), -1);
}

TEST(TableRowViews, RowViewsDrawTheSelectionEmphasisedOnlyWhileTheTableIsFirstResponder)
{
    ButtonSource source;
    source.names = {"Anna", "Ben", "Cleo"};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* table = new TableView(&window);
    layout->addWidget(other);
    layout->addWidget(table);
    window.resize(320, 240);
    table->addTableColumn(column(QStringLiteral("name"), 120));
    table->addTableColumn(column(QStringLiteral("action"), 80));
    table->setDataSource(&source);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    settle();
    table->selectRowIndexes({1}, false);

    struct Case {
        const char* what;
        QWidget* focus;
        bool emphasized;
        BackgroundStyle style;
    };
    const QList<Case> cases = {{"the table has the focus", table, true, BackgroundStyle::Dark},
                               {"another field has it", other, false, BackgroundStyle::Light}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.focus->setFocus();
        settle();
        auto* selected = dynamic_cast<MarkingRowView*>(table->rowViewAtRow(1, false));
        auto* plain = dynamic_cast<MarkingRowView*>(table->rowViewAtRow(0, false));
        ASSERT_NE(selected, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(selected->isSelected());
        EXPECT_FALSE(plain->isSelected());
        EXPECT_EQ(selected->isEmphasized(), c.emphasized);
        EXPECT_EQ(selected->interiorBackgroundStyle(), c.style);
        EXPECT_EQ(plain->interiorBackgroundStyle(), BackgroundStyle::Light);
        EXPECT_EQ(qobject_cast<TableCellView*>(selected->viewAtColumn(0))->backgroundStyle(), c.style);

        // Drawn: the selection colour behind the selected row only.
        selected->drawnEmphasized.clear();
        const QImage selectedImage = selected->grab().toImage();
        const QImage plainImage = plain->grab().toImage();
        EXPECT_EQ(selected->drawnEmphasized, QList<bool>({c.emphasized}));
        EXPECT_EQ(selectedImage.pixel(60, 2), TableRowView::selectionColor(c.emphasized).rgba());
        EXPECT_NE(plainImage.pixel(60, 2), TableRowView::selectionColor(c.emphasized).rgba());
    }
    EXPECT_EQ(TableRowView::selectionColor(true), QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_NE(TableRowView::selectionColor(false), TableRowView::selectionColor(true));
    EXPECT_EQ(source.rowViewsMade, 3);
}

TEST(TableRowViews, APressOnAControlInARowGoesWhereTheTableLetsIt)
{
    struct Case {
        const char* what;
        bool tableKeepsPresses;
    };
    for (const Case& c : {Case{"controls take presses", false}, Case{"the table keeps them", true}}) {
        SCOPED_TRACE(c.what);
        ButtonSource source;
        source.names = {"Anna", "Ben", "Cleo"};
        std::unique_ptr<TableView> table(c.tableKeepsPresses ? new SelectingTable : new TableView);
        table->resize(300, 200);
        table->addTableColumn(column(QStringLiteral("name"), 120));
        table->addTableColumn(column(QStringLiteral("action"), 80));
        table->setDataSource(&source);
        table->show();
        settle();
        table->selectRowIndexes({0}, false);

        QPushButton* button = buttonInRow(*table, 2);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(table->rowForView(button), 2);
        EXPECT_EQ(table->columnForView(button), 1);
        click(button, QPoint(5, 5));
        EXPECT_EQ(source.clickedRows, c.tableKeepsPresses ? QList<int>() : QList<int>({2}));
        EXPECT_EQ(table->selectedRowIndexes(), c.tableKeepsPresses ? QList<int>({2}) : QList<int>({0}));

        // A press on a cell view that is no control reaches the table.
        View* nameCell = table->viewAtColumn(0, 1, false);
        ASSERT_NE(nameCell, nullptr);
        click(nameCell, QPoint(5, 5));
        EXPECT_EQ(table->selectedRowIndexes(), QList<int>({1}));
    }
}

} // namespace TableRowViewsTestFile
