#include "EditSheetFixture.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/BaseEditSheetListControl.h"
#include "Classes/EditSheet/BaseEditSheetListHeaderView.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextField.h"

#include <QApplication>
#include <QMouseEvent>

#include <memory>

namespace ListSectionTestFile {

using EditSheetFixtureDetail::newRootObject;
using EditSheetFixtureDetail::SheetFixture;

// A model object with one observable key, "name".
class Item : public Platform::Object {
public:
    QVariant valueForUndefinedKey(const QString& key) const override
    {
        return key == QLatin1String("name") ? QVariant(name) : QVariant();
    }
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("name")) name = value.toString();
    }
    QString name;
};

Item* itemOf(const QVariant& value)
{
    return Platform::objectFromVariant<Item>(value);
}

// The text of a row: an item's name, or the string itself.
QString textOf(const QVariant& object)
{
    if (const Item* item = itemOf(object)) return item->name;
    return object.toString();
}

// A plain one-line text cell: Return or leaving the field reports the edit;
// a reload does not overwrite the text while the user is editing it.
class TextCell : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit TextCell(BaseEditSheetListContentSubViewRowView* rowView)
        : BaseEditSheetListControl(rowView)
        , field(new Platform::TextField(this))
    {
        field->setDelegate(this);
        field->setGeometry(rect());
    }
    QVariant value() const override { return field->stringValue(); }
    void setValue(const QVariant& value) override
    {
        if (!field->isEditing()) field->setStringValue(value.toString());
    }
    QWidget* keyView() const override { return field; }
    // 24 points a line.
    qint64 minimumRequiredHeightForWidth(qint64) const override
    {
        return 24 * (field->stringValue().count(QLatin1Char('\n')) + 1);
    }
    Q_INVOKABLE void controlTextDidEndEditing(QObject*) { controlValueDidChange(); }

    Platform::TextField* field;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        BaseEditSheetListControl::resizeEvent(event);
        field->setGeometry(rect());
    }
};

struct ListModel {
    QVariantList rows;
    qint64 columns = 2;           // column 0: a text cell; further columns: none
    QStringList titles = {QStringLiteral("Name"), QStringLiteral("Extra")};
    qint64 initialSort = -1;
    qint64 buttonSpace = 0;
    int buttonsPerRow = 0;
    QVariantList doubleClicked;
    QList<std::pair<QVariant, QString>> edits;   // (row, value)
};

ListModel& model()
{
    static ListModel list;
    return list;
}

// A list section as the record sheets write them: it shows model().rows,
// stores edits into the items by key-value coding and reloads when the
// observer reports their names changed.
class TestList : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    TestList()
        : observer(this, [this](const QVariant&, const QString&) { refresh(); })
    {
    }
    QString title() const override { return QStringLiteral("Entries"); }
    void buildContentViews() override
    {
        BaseEditSheetListContentSubView::buildContentViews();
        refresh();
    }
    void refresh()
    {
        observer.setObjectsToObserve(model().rows, {QStringLiteral("name")});
        reloadData();
    }
    qint64 numberOfRows() const override { return model().rows.size(); }
    qint64 numberOfColumns() const override { return model().columns; }
    QString headerTitleForColumn(qint64 column) const override { return model().titles.value(column); }
    QVariant representedObjectForRow(qint64 row) const override { return model().rows.value(row); }
    QString controlClassForRowWithRepresentedObject(const QVariant&, qint64 column) const override
    {
        EXPECT_LT(column, numberOfColumns());
        return column == 0 ? QStringLiteral("ListSectionTestTextCell") : QString();
    }
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override
    {
        EXPECT_LT(column, numberOfColumns());
        return column == 0 ? QVariant(textOf(object)) : QVariant();
    }
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override
    {
        ASSERT_EQ(column, 0);
        model().edits.append({object, value.toString()});
        if (Item* item = itemOf(object)) item->setValueForKey(value, QStringLiteral("name"));
    }
    qint64 initialSortingColumn() const override { return model().initialSort; }
    qint64 spaceForRowButtonsAtRight() const override { return model().buttonSpace; }
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant&) override
    {
        QList<Platform::View*> buttons;
        for (int i = 0; i < model().buttonsPerRow; ++i) buttons.append(new Platform::View(QRectF(0, 0, 14, 14)));
        return buttons;
    }
    QString placeholderStringForEmptyList() const override { return QStringLiteral("No entries"); }
    void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) override
    {
        model().doubleClicked.append(object);
    }

    BaseEditSheetListContentSubViewObjectsChangeObserver observer;
};

// Presses (and releases) the left button at point, in the view's bounds.
void pressAt(Platform::View* view, const QPointF& point)
{
    const QPointF at = view->widgetPointFromBounds(point);
    QMouseEvent down(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(view, &up);
}

class ListSectionTest : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        model() = ListModel();
        Platform::ClassRegistry::shared().registerClass<BaseEditSheetListControlClassOf<TextCell>>(
            QStringLiteral("ListSectionTestTextCell"), QStringLiteral("BaseEditSheetListControl"));
        for (const char* name : {"ListSectionTestList", "ListSectionTestOtherList"})
            EditSheetFixtureDetail::registerSection<TestList>(QString::fromLatin1(name),
                                                              QStringLiteral("BaseEditSheetListContentSubView"));
    }

    void TearDown() override
    {
        items.clear();
        SheetFixture::TearDown();
    }

    TestList* showList(const QString& className = QStringLiteral("ListSectionTestList"))
    {
        delegate->classNames = {className};
        show(newRootObject());
        return section<TestList>(0);
    }

    // The item named token, made on first use.
    QVariant item(const QString& token)
    {
        if (!items.contains(token)) {
            auto made = Platform::make<Item>();
            made->name = token;
            items.insert(token, Platform::toVariant(made));
        }
        return items.value(token);
    }
    // Tokens in quotes ('x) stand for the string x; others for items.
    QVariantList rowsOf(const QStringList& tokens)
    {
        QVariantList rows;
        for (const QString& token : tokens)
            rows.append(token.startsWith(QLatin1Char('\'')) ? QVariant(token.mid(1)) : item(token));
        return rows;
    }
    // The token of a row's represented object.
    QString tokenOf(const BaseEditSheetListContentSubViewRowView* row) const
    {
        const QVariant& object = row->representedObject();
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            if (Platform::isSameObject(it.value(), object)) return it.key();
        return QLatin1Char('\'') + object.toString();
    }
    QStringList displayedTokens(const TestList* list) const
    {
        QStringList tokens;
        for (const auto* row : list->sortedRowViews()) tokens.append(tokenOf(row));
        return tokens;
    }
    static TextCell* cellOf(const BaseEditSheetListContentSubViewRowView* row)
    {
        return row ? qobject_cast<TextCell*>(row->controls().value(0)) : nullptr;
    }

    QHash<QString, QVariant> items;
};

// --- The reload diff -------------------------------------------------------------------------

struct DiffCase {
    const char* name;
    QStringList before;
    QStringList after;
    QHash<QString, QString> renames;  // item token → new name, set between the two reloads
    qint64 sortColumn;
    QStringList displayed;            // display order after the reload
    QStringList kept;                 // rows (and cells) that survive the reload
    QStringList sliding;              // rows that come in transparent from the left
    QStringList texts;                // the cells' texts, in display order
};

TEST_F(ListSectionTest, ReloadKeepsRowsByKeyAndSlidesNewOnesIn)
{
    const QList<DiffCase> cases = {
        {"insert between", {"a", "b"}, {"a", "x", "b"}, {}, -1, {"a", "b", "x"}, {"a", "b"}, {"x"}, {"a", "b", "x"}},
        {"delete", {"a", "b", "c"}, {"a", "c"}, {}, -1, {"a", "c"}, {"a", "c"}, {}, {"a", "c"}},
        {"reorder without sort", {"a", "b", "c"}, {"c", "a", "b"}, {}, -1, {"a", "b", "c"}, {"a", "b", "c"}, {},
         {"a", "b", "c"}},
        {"move by a new value, sorted", {"a", "b", "c"}, {"a", "b", "c"}, {{"a", "d"}}, 0, {"b", "c", "a"},
         {"b", "c", "a"}, {}, {"b", "c", "d"}},
        {"change", {"a", "b"}, {"a", "b"}, {{"b", "bee"}}, -1, {"a", "b"}, {"a", "b"}, {}, {"a", "bee"}},
        {"insert and delete at once", {"a", "b"}, {"x", "b"}, {}, -1, {"b", "x"}, {"b"}, {"x"}, {"b", "x"}},
        {"equal strings share a row", {"'s"}, {"'s", "'s", "'t"}, {}, -1, {"'s", "'t"}, {"'s"}, {"'t"}, {"s", "t"}},
        {"equal items stay apart", {"a"}, {"a", "a2"}, {{"a2", "a"}}, -1, {"a", "a2"}, {"a"}, {"a2"}, {"a", "a"}},
        {"sorted insert", {"b", "d"}, {"b", "d", "c"}, {}, 0, {"b", "c", "d"}, {"b", "d"}, {"c"}, {"b", "c", "d"}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        items.clear();
        model() = ListModel();
        model().initialSort = c.sortColumn;
        model().rows = rowsOf(c.before);
        TestList* list = showList();
        ASSERT_NE(list, nullptr);
        // First display: every row stands at its place, opaque.
        for (const auto* row : list->rowViews()) {
            EXPECT_EQ(row->frame(), row->targetAnimationFrame());
            EXPECT_EQ(row->alphaValue(), 1.0);
        }
        EXPECT_FALSE(list->rowAnimationsRunning());

        QHash<QString, const void*> cellsBefore;
        for (const auto* row : list->rowViews()) cellsBefore.insert(tokenOf(row), cellOf(row));
        for (auto it = c.renames.cbegin(); it != c.renames.cend(); ++it) itemOf(item(it.key()))->name = it.value();
        model().rows = rowsOf(c.after);
        list->reloadData();

        EXPECT_EQ(displayedTokens(list), c.displayed);
        QStringList kept, sliding, texts;
        for (const auto* row : list->sortedRowViews()) {
            const QString token = tokenOf(row);
            if (cellsBefore.value(token) == cellOf(row)) kept.append(token);
            const QRectF target = row->targetAnimationFrame();
            // One row width left of the section's left edge, on its line.
            if (row->alphaValue() == 0 && row->frame().x() == -target.width()
                && row->frame().y() == target.y())
                sliding.append(token);
            texts.append(cellOf(row)->field->stringValue());
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(sliding, c.sliding);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(list->rowAnimationsRunning(), !c.sliding.isEmpty());

        // The 0.025-second animation brings every row to its place, opaque,
        // within about a second, then stops.
        Testing::advance(0.5);
        if (!c.sliding.isEmpty()) {
            const auto* row = list->findRowForRepresentedObject(rowsOf({c.sliding.first()}).first());
            EXPECT_GT(row->alphaValue(), 0.3);
            EXPECT_LT(row->alphaValue(), 1.0);
        }
        Testing::advance(0.6);
        EXPECT_FALSE(list->rowAnimationsRunning());
        for (const auto* row : list->rowViews()) {
            EXPECT_EQ(row->frame(), row->targetAnimationFrame());
            EXPECT_EQ(row->alphaValue(), 1.0);
            EXPECT_FALSE(row->controlsPreparedForAnimation());
        }
    }
}

// Empty lists show the placeholder and no headers; the heights follow the
// rows; a change of the column count recreates every row.
TEST_F(ListSectionTest, HeadersPlaceholderAndHeightsFollowTheRows)
{
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->placeholderText(), QStringLiteral("No entries"));
    EXPECT_TRUE(list->headerViews().isEmpty());
    EXPECT_EQ(list->requiredHeightForWidth(400),
              list->BaseEditSheetTitledContentSubView::requiredHeightForWidth(400));

    model().rows = rowsOf({"a", "b", "c"});
    list->reloadData();
    EXPECT_TRUE(list->placeholderText().isEmpty());
    ASSERT_EQ(list->headerViews().size(), 2);
    const auto* nameHeader = qobject_cast<EditSheetListTextHeaderView*>(list->headerViews().at(0));
    ASSERT_NE(nameHeader, nullptr);
    EXPECT_EQ(nameHeader->headerText(), QStringLiteral("Name"));
    // Titled height (26) + headers (16) + 3 rows of 24 with a 2-point gap each.
    EXPECT_EQ(list->requiredHeightForWidth(400), 26 + 16 + 3 * (24 + 2));
    const QRectF content = list->rectForContent();
    const auto rows = list->sortedRowViews();
    EXPECT_EQ(rows.at(0)->frame().y(), content.y() + 16 + 1);
    EXPECT_EQ(rows.at(1)->frame().y(), content.y() + 16 + 26 + 1);
    // The default fraction 0.5 is used as given: the cell takes half the row.
    EXPECT_EQ(cellOf(rows.at(0))->frame().width(), std::round(content.width() * 0.5));
    EXPECT_EQ(nameHeader->frame(), QRectF(content.x(), content.y(), std::round(content.width() * 0.5), 16));

    // Three columns at 0.5 each: the third starts at the table's right end.
    model().columns = 3;
    const BaseEditSheetListContentSubViewRowView* before = rows.at(0);
    const QPointer<const QObject> cellBefore = cellOf(before);
    list->reloadData();
    const QList<qint64> widths = list->columnWidthsForWidth(400);
    EXPECT_EQ(widths.at(0) + widths.at(1), 400);
    EXPECT_NE(list->findRowForRepresentedObject(item("a")), before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cellBefore.isNull());
    EXPECT_EQ(list->headerViews().size(), 3);

    model().rows.clear();
    list->reloadData();
    EXPECT_TRUE(list->headerViews().isEmpty());
    EXPECT_TRUE(list->rowViews().isEmpty());
    EXPECT_EQ(list->placeholderText(), QStringLiteral("No entries"));
    EXPECT_EQ(list->findRowForRepresentedObject(QVariant()), nullptr);
    EXPECT_EQ(list->minimumRequiredHeightForRowWithRepresentedObject(item("a"), 400), 0);
}

// --- Sorting -----------------------------------------------------------------------------------

TEST_F(ListSectionTest, HeaderClicksSortAndTheSortIsKeptPerSectionClass)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    const QString columnKey = QStringLiteral("ListSectionTestList_sorting_sortColumnIndex");
    const QString directionKey = QStringLiteral("ListSectionTestList_sorting_sortAscending");
    const QString otherColumnKey = QStringLiteral("ListSectionTestOtherList_sorting_sortColumnIndex");

    model().rows = rowsOf({"b", "c", "a"});
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->sortedByColumn(), -1);
    EXPECT_EQ(displayedTokens(list), QStringList({"b", "c", "a"}));
    ASSERT_EQ(list->headerViews().size(), 2);

    pressAt(list->headerViews().at(0), QPointF(10, 8));
    EXPECT_EQ(list->sortedByColumn(), 0);
    EXPECT_TRUE(list->sortedAscending());
    EXPECT_EQ(displayedTokens(list), QStringList({"a", "b", "c"}));
    EXPECT_EQ(defaults->objectForKey(columnKey), QVariant(qint64(0)));
    EXPECT_EQ(defaults->objectForKey(directionKey), QVariant(true));
    EXPECT_FALSE(defaults->objectForKey(otherColumnKey).isValid());
    // Re-sorted rows glide to their new places.
    EXPECT_TRUE(list->rowAnimationsRunning());
    Testing::advance(1.1);
    EXPECT_FALSE(list->rowAnimationsRunning());

    // The sort column's header flips the direction.
    pressAt(list->headerViews().at(0), QPointF(10, 8));
    EXPECT_FALSE(list->sortedAscending());
    EXPECT_EQ(displayedTokens(list), QStringList({"c", "b", "a"}));
    EXPECT_EQ(defaults->objectForKey(directionKey), QVariant(false));

    // A column whose values cannot be compared does not sort.
    pressAt(list->headerViews().at(1), QPointF(10, 8));
    EXPECT_EQ(list->sortedByColumn(), 0);

    // The current sort again writes nothing.
    defaults->removeObjectForKey(columnKey);
    list->sortByColumn(0, false);
    EXPECT_FALSE(defaults->objectForKey(columnKey).isValid());
    defaults->setInteger(0, columnKey);

    // Unsorting keeps the stored sort, which a new list of the class starts with.
    list->sortByColumn(-1, true);
    EXPECT_EQ(list->sortedByColumn(), -1);
    EXPECT_EQ(defaults->objectForKey(columnKey), QVariant(qint64(0)));
    EXPECT_EQ(defaults->objectForKey(directionKey), QVariant(false));

    TestList* again = showList();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, list);
    EXPECT_EQ(again->sortedByColumn(), 0);
    EXPECT_FALSE(again->sortedAscending());
    EXPECT_EQ(displayedTokens(again), QStringList({"c", "b", "a"}));

    // Another class keeps its own sort.
    TestList* other = showList(QStringLiteral("ListSectionTestOtherList"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->sortedByColumn(), -1);
    EXPECT_EQ(displayedTokens(other), QStringList({"b", "c", "a"}));

    // A stored column the list does not have leaves it unsorted.
    defaults->setInteger(7, otherColumnKey);
    TestList* shrunk = showList(QStringLiteral("ListSectionTestOtherList"));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(displayedTokens(shrunk), QStringList({"b", "c", "a"}));
}

// The sort column's header draws a light triangle at its right end, pointing
// down when ascending, and keeps its white content clear of it; an image
// header fits its picture into its content.
TEST_F(ListSectionTest, HeadersDrawTheSortTriangleAndTheirContent)
{
    model().rows = rowsOf({"a", "b"});
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* header = qobject_cast<EditSheetListTextHeaderView*>(list->headerViews().value(0));
    ASSERT_NE(header, nullptr);
    const QRgb triangle = Platform::Colors::colorWithCalibratedWhite(0.85, 1).rgba();

    struct Case {
        const char* name;
        qint64 sortColumn;
        bool ascending;
        bool grayNearTop;      // inside the triangle's top part (an ascending triangle's base)
        bool grayNearBottom;   // inside its bottom part
        bool whiteAtRightEnd;  // the content reaches the triangle's place
    };
    const QList<Case> cases = {
        {"ascending", 0, true, true, false, false},
        {"descending", 0, false, false, true, false},
        {"other column", 1, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->sortByColumn(c.sortColumn, c.ascending);
        const QImage image = header->cacheDisplayInRect(header->bounds());
        // Two points in from the triangle's left corner; image rows run top
        // down, and the header is not flipped.
        const int left = int(header->bounds().width()) - 16;
        EXPECT_EQ(image.pixel(left + 2, 3) == triangle, c.grayNearTop);
        EXPECT_EQ(image.pixel(left + 2, 8) == triangle, c.grayNearBottom);
        EXPECT_EQ(image.pixelColor(left + 5, 8) == QColor(Qt::white), c.whiteAtRightEnd);
        EXPECT_EQ(image.pixelColor(6, 8), QColor(Qt::white));
    }

    EditSheetListImageHeaderView picture(list);
    picture.setFrameSize(QSizeF(100, 16));
    QImage red(10, 10, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    picture.setHeaderImage(red);
    const QImage image = picture.cacheDisplayInRect(picture.bounds());
    EXPECT_EQ(image.pixelColor(50, 8), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, 8).alpha(), 0);
}

// --- The coalescing observer -----------------------------------------------------------------

TEST_F(ListSectionTest, ObserverCallsOncePerBurstOnTheVirtualClock)
{
    struct Case {
        const char* name;
        bool onlyMostRecent;
        QStringList expected;   // "item.key" per call
    };
    const QList<Case> cases = {
        {"most recent only", true, {"b.name"}},
        {"every change", false, {"a.name", "b.name", "a.name", "b.name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject target;
        QStringList calls;
        BaseEditSheetListContentSubViewObjectsChangeObserver observer(
            &target, [&](const QVariant& object, const QString& key) {
                calls.append(QStringLiteral("%1.%2").arg(object == item("a") ? "a" : "b", key));
            });
        observer.setOnlyCallWithMostRecentChangeIfMultipleChanges(c.onlyMostRecent);
        observer.setObjectsToObserve({item("a"), item("b")}, {QStringLiteral("name")});

        itemOf(item("a"))->setValueForKey(QStringLiteral("a1"), QStringLiteral("name"));
        Testing::advance(0.004);
        itemOf(item("b"))->setValueForKey(QStringLiteral("b1"), QStringLiteral("name"));
        itemOf(item("a"))->setValueForKey(QStringLiteral("a2"), QStringLiteral("name"));
        itemOf(item("b"))->setValueForKey(QStringLiteral("b2"), QStringLiteral("name"));
        Testing::advance(0.005);
        EXPECT_TRUE(calls.isEmpty());
        // 0.01 seconds after the first change of the burst, not after the last.
        Testing::advance(0.0015);
        EXPECT_EQ(calls, c.expected);

        // A later burst calls again.
        calls.clear();
        itemOf(item("a"))->setValueForKey(QStringLiteral("a3"), QStringLiteral("name"));
        Testing::advance(0.02);
        EXPECT_EQ(calls, QStringList({"a.name"}));

        // Flushed: no more calls.
        calls.clear();
        observer.flushObservedObjects();
        itemOf(item("a"))->setValueForKey(QStringLiteral("a4"), QStringLiteral("name"));
        Testing::advance(0.02);
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_FALSE(itemOf(item("a"))->hasObservers());
    }

    // A target that went away is not called.
    QStringList calls;
    auto target = std::make_unique<QObject>();
    BaseEditSheetListContentSubViewObjectsChangeObserver observer(
        target.get(), [&](const QVariant&, const QString& key) { calls.append(key); });
    observer.setObjectsToObserve({item("a")}, {QStringLiteral("name")});
    itemOf(item("a"))->setValueForKey(QStringLiteral("gone"), QStringLiteral("name"));
    target.reset();
    Testing::advance(0.02);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ListSectionTest, DelayedReloadCoalescesIntoOneReload)
{
    model().rows = rowsOf({"a"});
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    model().rows = rowsOf({"a", "b"});
    list->delayedReloadData();
    model().rows = rowsOf({"a", "b", "c"});
    list->delayedReloadData();
    EXPECT_TRUE(list->willCallDelayedReloadData());
    EXPECT_EQ(list->rowViews().size(), 1);
    Testing::advance(BaseEditSheetListContentSubView::delayedReloadDelay);
    EXPECT_FALSE(list->willCallDelayedReloadData());
    EXPECT_EQ(displayedTokens(list), QStringList({"a", "b", "c"}));
}

// --- Edits ----------------------------------------------------------------------------------------

// A cell the user is typing in keeps its text and its view across the reloads
// that other rows' changes cause; Return stores the typed text.
TEST_F(ListSectionTest, CellBeingEditedIsNotOverwrittenByReload)
{
    model().rows = rowsOf({"a", "b"});
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    TextCell* cell = cellOf(list->findRowForRepresentedObject(item("a")));
    ASSERT_NE(cell, nullptr);

    ASSERT_TRUE(window->makeFirstResponder(cell->field));
    cell->field->selectAll();
    Testing::typeText(cell->field, QStringLiteral("Ann"));
    ASSERT_TRUE(cell->field->isEditing());

    // Another row changes; the observer reloads the list once.
    itemOf(item("b"))->setValueForKey(QStringLiteral("Bert"), QStringLiteral("name"));
    itemOf(item("a"))->setValueForKey(QStringLiteral("from elsewhere"), QStringLiteral("name"));
    Testing::advance(0.02);
    EXPECT_EQ(cellOf(list->findRowForRepresentedObject(item("b")))->field->stringValue(), QStringLiteral("Bert"));
    EXPECT_EQ(cellOf(list->findRowForRepresentedObject(item("a"))), cell);
    EXPECT_EQ(cell->field->stringValue(), QStringLiteral("Ann"));
    EXPECT_TRUE(model().edits.isEmpty());

    Testing::pressKey(cell->field, Qt::Key_Return);
    ASSERT_EQ(model().edits.size(), 1);
    EXPECT_TRUE(Platform::isSameObject(model().edits.at(0).first, item("a")));
    EXPECT_EQ(itemOf(item("a"))->name, QStringLiteral("Ann"));
    Testing::advance(0.02);
    EXPECT_EQ(cell->field->stringValue(), QStringLiteral("Ann"));
}

// An edit that re-sorts the list lets the rows glide to their new places; a
// change from elsewhere makes them jump.
TEST_F(ListSectionTest, RowsGlideAfterAnEditAndJumpAfterOtherChanges)
{
    model().rows = rowsOf({"a", "b", "c"});
    model().initialSort = 0;
    TestList* list = showList();
    ASSERT_NE(list, nullptr);

    itemOf(item("a"))->setValueForKey(QStringLiteral("d"), QStringLiteral("name"));
    Testing::advance(0.01);
    EXPECT_EQ(displayedTokens(list), QStringList({"b", "c", "a"}));
    EXPECT_FALSE(list->rowAnimationsRunning());

    TextCell* cell = cellOf(list->findRowForRepresentedObject(item("a")));
    ASSERT_TRUE(window->makeFirstResponder(cell->field));
    cell->field->selectAll();
    Testing::typeText(cell->field, QStringLiteral("A"));
    Testing::pressKey(cell->field, Qt::Key_Return);
    Testing::advance(0.01);
    EXPECT_EQ(displayedTokens(list), QStringList({"a", "b", "c"}));
    ASSERT_TRUE(list->rowAnimationsRunning());
    const auto* moved = list->findRowForRepresentedObject(item("a"));
    const double startY = moved->frame().y();
    EXPECT_GT(startY, moved->targetAnimationFrame().y());
    for (const auto* row : list->rowViews()) EXPECT_TRUE(row->controlsPreparedForAnimation());
    Testing::advance(0.05);
    EXPECT_LT(moved->frame().y(), startY);
    EXPECT_GT(moved->frame().y(), moved->targetAnimationFrame().y());
    Testing::advance(1);
    EXPECT_FALSE(list->rowAnimationsRunning());
    EXPECT_EQ(moved->frame(), moved->targetAnimationFrame());
}

// An editor that ends because its row goes away writes nothing.
TEST_F(ListSectionTest, EditOfARowBeingRemovedIsIgnored)
{
    model().rows = rowsOf({"a", "b"});
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    const QPointer<TextCell> cell = cellOf(list->findRowForRepresentedObject(item("b")));
    ASSERT_TRUE(window->makeFirstResponder(cell->field));
    Testing::typeText(cell->field, QStringLiteral("x"));
    ASSERT_TRUE(cell->field->isEditing());

    model().rows = rowsOf({"a"});
    list->reloadData();
    EXPECT_EQ(list->findRowForRepresentedObject(item("b")), nullptr);
    // The field loses its window and ends editing, as losing the focus does.
    ASSERT_FALSE(cell.isNull());
    cell->field->endEditing(Platform::TextMovementOther);
    EXPECT_TRUE(model().edits.isEmpty());
    EXPECT_EQ(itemOf(item("b"))->name, QStringLiteral("b"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cell.isNull());
}

// --- Row buttons and clicks -------------------------------------------------------------------

TEST_F(ListSectionTest, RowButtonsAndDoubleClicks)
{
    model().rows = rowsOf({"a", "b"});
    model().buttonSpace = 40;
    model().buttonsPerRow = 2;
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    BaseEditSheetListContentSubViewRowView* row = list->findRowForRepresentedObject(item("a"));
    ASSERT_EQ(row->buttons().size(), 2);
    const QRectF b = row->bounds();
    EXPECT_EQ(row->buttons().at(0)->frame(), QRectF(b.width() - 40 + 4, 5, 14, 14));
    EXPECT_EQ(row->buttons().at(1)->frame(), QRectF(b.width() - 40 + 4 + 14 + 4, 5, 14, 14));
    EXPECT_EQ(row->buttons().at(0)->alphaValue(), 0.0);
    // The cell leaves the button space free.
    EXPECT_EQ(cellOf(row)->frame().width(), std::round((b.width() - 40) * 0.5));

    // The pointer entering the row fades its buttons in; leaving fades them out.
    const QPoint inside = row->mapToGlobal(QPoint(5, 5));
    Platform::View::setCursorPositionForTesting(inside);
    EXPECT_TRUE(row->buttonsRevealed());
    Testing::advance(1);
    EXPECT_EQ(row->buttons().at(1)->alphaValue(), 1.0);
    EXPECT_FALSE(list->findRowForRepresentedObject(item("b"))->buttonsRevealed());
    Platform::View::setCursorPositionForTesting(row->mapToGlobal(QPoint(5, -200)));
    EXPECT_FALSE(row->buttonsRevealed());
    Testing::advance(1);
    EXPECT_EQ(row->buttons().at(1)->alphaValue(), 0.0);

    // A row that arrives under the resting pointer shows its buttons once
    // its tracking area is set up there.
    model().rows = rowsOf({"a", "b", "c"});
    list->reloadData();
    BaseEditSheetListContentSubViewRowView* arriving = list->findRowForRepresentedObject(item("c"));
    const QPointF resting = arriving->targetAnimationFrame().center();
    Platform::View::setCursorPositionForTesting(list->mapToGlobal(list->widgetPointFromBounds(resting).toPoint()));
    EXPECT_FALSE(arriving->buttonsRevealed());
    Testing::advance(1.1);
    EXPECT_TRUE(arriving->buttonsRevealed());
    Platform::View::setCursorPositionForTesting(std::nullopt);

    // A single click on the row's background does nothing; a double click
    // reaches the list once.
    const QPointF background(b.width() - 60, 12);
    pressAt(row, background);
    EXPECT_TRUE(model().doubleClicked.isEmpty());
    pressAt(row, background);
    ASSERT_EQ(model().doubleClicked.size(), 1);
    EXPECT_TRUE(Platform::isSameObject(model().doubleClicked.at(0), item("a")));
}

// The cells join the key-view chain in display order.
TEST_F(ListSectionTest, KeyViewChainFollowsTheDisplayOrder)
{
    model().rows = rowsOf({"b", "a", "c"});
    model().initialSort = 0;
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    const auto field = [&](const char* token) { return cellOf(list->findRowForRepresentedObject(item(token)))->field; };
    EXPECT_EQ(Platform::nextKeyView(field("a")), field("b"));
    EXPECT_EQ(Platform::nextKeyView(field("b")), field("c"));
}

// A long list makes cells for the rows in sight only. The others are
// measured as their cells will be, join the list when a scroll brings them in
// sight, and follow reloads meanwhile.
TEST_F(ListSectionTest, LongListMakesCellsForTheRowsInSightOnly)
{
    constexpr int count = 200;
    QStringList tokens;
    for (int i = 0; i < count; ++i) tokens.append(QStringLiteral("r%1").arg(i));
    model().rows = rowsOf(tokens);
    for (int i = 0; i < count; i += 7) itemOf(item(tokens.at(i)))->name = QStringLiteral("three\nline\nname");
    TestList* list = showList();
    ASSERT_NE(list, nullptr);
    const QList<BaseEditSheetListContentSubViewRowView*> rows = list->sortedRowViews();
    ASSERT_EQ(rows.size(), count);
    const auto row = [&](int i) { return rows.at(i); };

    EXPECT_TRUE(row(0)->cellsAreMade());
    EXPECT_FALSE(row(100)->cellsAreMade());
    EXPECT_FALSE(row(count - 1)->cellsAreMade());
    EXPECT_EQ(row(count - 1)->superview(), nullptr);
    // Every row has its place, one under the other, as tall as its lines.
    qreal y = row(0)->targetAnimationFrame().top();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const QRectF target = row(i)->targetAnimationFrame();
        EXPECT_EQ(target.top(), y);
        EXPECT_EQ(target.height(), i % 7 == 0 ? 72 : 24);
        y = target.bottom() + 2;
    }
    Platform::ScrollView* scrollView = list->enclosingScrollView();
    ASSERT_NE(scrollView, nullptr);
    EXPECT_GE(scrollView->documentView()->frame().height(), y);

    // A reload while out of sight: the row takes the height of its new value.
    itemOf(item(tokens.at(185)))->name = QStringLiteral("two\nlines");
    list->reloadData();
    EXPECT_FALSE(row(185)->cellsAreMade());
    EXPECT_EQ(row(185)->targetAnimationFrame().height(), 48);

    // Scrolled to the end: the last rows come, at their places and opaque.
    scrollView->contentView()->scrollToPoint(QPointF(0, scrollView->documentView()->frame().height()));
    for (int i : {185, count - 2, count - 1}) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(row(i)->cellsAreMade());
        EXPECT_EQ(row(i)->superview(), list);
        EXPECT_EQ(row(i)->frame(), row(i)->targetAnimationFrame());
        EXPECT_EQ(row(i)->alphaValue(), 1.0);
        EXPECT_EQ(cellOf(row(i))->field->stringValue(), itemOf(model().rows.at(i))->name);
    }
    EXPECT_EQ(row(185)->targetAnimationFrame().height(), 48);
    EXPECT_FALSE(row(100)->cellsAreMade());
    EXPECT_EQ(Platform::nextKeyView(cellOf(row(count - 2))->field), cellOf(row(count - 1))->field);

    // Rows never shown go with a reload like the others.
    model().rows = model().rows.mid(0, 10);
    list->reloadData();
    EXPECT_EQ(list->rowViews().size(), 10);
}

} // namespace ListSectionTestFile

#include "ListSectionTest.moc"
