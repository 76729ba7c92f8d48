// The outline's flat rows: every change of the tree behind them reaches the
// view as ranges of rows. Each case replays the model's announcements on a
// list of persistent indexes and compares the result, and the outline's rows,
// with a reference: Qt's tree view over the same items.

#include "Platform/UI/TableDataSource.h"
#include "Platform/UI/TableModels.h"
#include "support/TestSupport.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace OutlineRowsTestFile {

using namespace Platform;

// Sections (group items) with the people in them, in order.
using Tree = QList<QPair<QString, QStringList>>;

// A data source that answers from a plain tree of strings, which the tests edit directly. Items
// are their own texts, so a section or person is found by name and names must be unique across the
// tree. Nothing here tells the outline of an edit: a test changes the tree first and then calls
// the view, which reads the new state.
class SectionSource : public OutlineViewDataSource {
public:
    Tree tree;
    // Counts the calls that fetch a child, not the questions about how many there are. The tests
    // hold it against a limit to show how much of the tree a change makes the outline read again.
    int childrenAsked = 0;

    // Looks in the tree as it is now, so a section stops being one as soon as a test takes it out,
    // even before the outline is told.
    bool isSection(const QVariant& item) const
    {
        for (const auto& section : tree)
            if (section.first == item.toString()) return true;
        return false;
    }
    QStringList peopleOf(const QVariant& item) const
    {
        for (const auto& section : tree)
            if (section.first == item.toString()) return section.second;
        return {};
    }

    // An invalid item stands for the root, whose children are the sections. A person matches no
    // section and so has 0 children.
    int outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant& item) override
    {
        return item.isValid() ? int(peopleOf(item).size()) : int(tree.size());
    }
    QVariant outlineViewChild(OutlineView*, int index, const QVariant& item) override
    {
        ++childrenAsked;
        // value() gives an empty string for an index out of range instead of asserting, so a wrong
        // index shows up as a wrong row in the comparison.
        return item.isValid() ? QVariant(peopleOf(item).value(index)) : QVariant(tree.value(index).first);
    }
    // Depends on the name alone: a section without people still counts as expandable.
    bool outlineViewIsItemExpandable(OutlineView*, const QVariant& item) override { return isSection(item); }
    QVariant outlineViewObjectValue(OutlineView*, const TableColumn&, const QVariant& item) override { return item; }
    bool outlineViewIsGroupItem(OutlineView*, const QVariant& item) override { return isSection(item); }
    // Sections can't be selected, which is why the tests put the selection on a person.
    bool outlineViewShouldSelectItem(OutlineView*, const QVariant& item) override { return !isSection(item); }
    bool outlineViewRowsHaveUniformHeight(OutlineView*) override { return true; }
};

// Replays what a model announces on one persistent index per row: inserted
// rows join at the announced places, removed rows leave from theirs, a
// layout change puts them in the order of their new rows. When the
// announcements were right, the list still matches the model row for row.
class RowMirror {
public:
    explicit RowMirror(QAbstractItemModel* model) : model_(model)
    {
        // The list starts from the rows the model has now, so a mirror made after the outline is
        // filled counts later changes only. The slots below capture this and have no receiver
        // object; the mirror has to stay in place while the model announces.
        readAll();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex& parent, int first, int last) {
            ++inserts;
            if (parent.isValid()) ++foreignParents;
            // The model has already shifted the older persistent indexes by now, so the new rows
            // are read from their final places. Going upwards keeps each insert position right:
            // for rows 30 to 32, row 31 goes in after row 30 is there.
            for (int row = first; row <= last; ++row)
                rows_.insert(row, QPersistentModelIndex(model_->index(row, 0)));
        });
        // Checked before the removal, while the indexes are still valid and tell their old rows.
        // Afterwards the removed ones would be invalid and a wrong range could no longer be told
        // from a right one.
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved,
                         [this](const QModelIndex& parent, int first, int last) {
                             ++removes;
                             if (parent.isValid()) ++foreignParents;
                             // The announced rows are the ones the list holds there.
                             for (int row = first; row <= last; ++row)
                                 if (row >= rows_.size() || rows_[row].row() != row) ++misplaced;
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            // Rows 3 to 4 take out 4 - 3 + 1 = 2 entries. A range beyond the list is left alone
            // here; it was already counted in misplaced.
            if (last < rows_.size()) rows_.remove(first, last - first + 1);
        });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [this] {
            ++layouts;
            // The model updates persistent indexes during a layout change, so sorting by their
            // present rows gives the new order. An index the model lost has row -1 and sorts to
            // the front, where texts() shows it as "?".
            std::stable_sort(rows_.begin(), rows_.end(),
                             [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) { return a.row() < b.row(); });
        });
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved,
                         [this](const QModelIndex& parent, int first, int last, const QModelIndex& destination, int) {
                             if (parent.isValid() || destination.isValid()) ++foreignParents;
                             for (int row = first; row <= last; ++row)
                                 if (row >= rows_.size() || rows_[row].row() != row) ++misplaced;
                         });
        // Moved rows keep their persistent indexes, which now tell their places.
        QObject::connect(model, &QAbstractItemModel::rowsMoved, [this] {
            ++moves;
            std::stable_sort(rows_.begin(), rows_.end(),
                             [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) { return a.row() < b.row(); });
        });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] {
            ++resets;
            // A reset invalidates the persistent indexes, so nothing can be replayed and the list
            // is read afresh. The list then matches by construction, which is why the tests also
            // count resets.
            readAll();
        });
    }

    // Clears the counters only; the mirrored rows stay, so the replay goes on from where it was.
    void clearCounts() { inserts = removes = layouts = moves = resets = misplaced = foreignParents = 0; }
    // The rows as the announcements left them ("?" for a row they lost).
    QStringList texts() const
    {
        QStringList result;
        for (const QPersistentModelIndex& index : rows_) result << (index.isValid() ? index.data().toString() : QStringLiteral("?"));
        return result;
    }
    // True when entry i points at row i for the whole list. An invalid index reports row -1 and
    // fails the check, as does any difference in length.
    bool inStep() const
    {
        if (rows_.size() != model_->rowCount()) return false;
        for (qsizetype i = 0; i < rows_.size(); ++i)
            if (rows_[i].row() != int(i)) return false;
        return true;
    }

    // These count announcements, not rows: a section of seven rows removed in one range adds 1 to
    // removes. misplaced counts rows that weren't where the announcement put them; foreignParents
    // counts announcements that name a parent, which a flat list of rows must not have.
    int inserts = 0, removes = 0, layouts = 0, moves = 0, resets = 0, misplaced = 0, foreignParents = 0;

private:
    void readAll()
    {
        rows_.clear();
        for (int row = 0; row < model_->rowCount(); ++row) rows_ << QPersistentModelIndex(model_->index(row, 0));
    }

    QAbstractItemModel* model_;
    QList<QPersistentModelIndex> rows_;
};

// The rows of Qt's own tree view over tree ("level text"), sections
// expanded unless named in collapsed.
QStringList referenceRows(const Tree& tree, const QStringList& collapsed)
{
    // Declared before the view so that it is destroyed after it. The model owns the items appended
    // to it.
    QStandardItemModel model;
    for (const auto& [section, people] : tree) {
        auto* sectionItem = new QStandardItem(section);
        for (const QString& person : people) sectionItem->appendRow(new QStandardItem(person));
        model.appendRow(sectionItem);
    }
    QTreeView view;
    view.setModel(&model);
    view.expandAll();
    // Collapsing comes after expandAll, which would open the sections again.
    for (int row = 0; row < model.rowCount(); ++row)
        if (collapsed.contains(model.item(row)->text())) view.collapse(model.index(row, 0));
    QStringList rows;
    // indexBelow steps through the rows as displayed, so it enters expanded sections and passes
    // over the people of collapsed ones. With an empty tree the first index is invalid and the
    // result is an empty list.
    for (QModelIndex index = model.index(0, 0); index.isValid(); index = view.indexBelow(index))
        rows << QStringLiteral("%1 %2").arg(index.parent().isValid() ? 1 : 0).arg(index.data().toString());
    return rows;
}

// Writes rows in the same "level text" form as referenceRows, so the two lists compare directly
// and a row at the wrong depth fails as well as one in the wrong place.
QStringList outlineRows(const OutlineView& view)
{
    QStringList rows;
    for (int row = 0; row < view.numberOfRows(); ++row)
        rows << QStringLiteral("%1 %2").arg(view.levelForRow(row)).arg(view.itemAtRow(row).toString());
    return rows;
}

// Twelve sections of six people each: "S03" holds "S03 p0" ... "S03 p5".
Tree twelveSections()
{
    Tree tree;
    for (int s = 0; s < 12; ++s) {
        // Padded to two digits, so 3 gives "S03".
        const QString section = QStringLiteral("S%1").arg(s, 2, 10, QLatin1Char('0'));
        QStringList people;
        for (int p = 0; p < 6; ++p) people << QStringLiteral("%1 p%2").arg(section).arg(p);
        tree.append({section, people});
    }
    return tree;
}

// Twelve sections shown expanded in an outline of one column.
struct ShownSections {
    SectionSource source;
    OutlineView view;
    ShownSections()
    {
        source.tree = twelveSections();
        view.addTableColumn(TableColumn(QStringLiteral("name"), QStringLiteral("Name"), QString()));
        view.setDataSource(&source);
        // The invalid item is the root and true takes in what lies below it. All sections open,
        // giving 12 * 7 = 84 rows: section k is at row 7k and its person j at row 7k + 1 + j.
        view.expandItem(QVariant(), true);
    }
};

// Returns a reference so that an edit lands in the tree itself. Use it at once: adding or removing
// sections can invalidate it.
QStringList& peopleIn(Tree& tree, const QString& section)
{
    for (auto& entry : tree)
        if (entry.first == section) return entry.second;
    static QStringList none;
    return none;
}

} // namespace OutlineRowsTestFile

using namespace OutlineRowsTestFile;
using namespace Platform;

// Runs each case on a fresh outline: edit the tree, tell the view, then compare rows,
// announcements and reads with what the case expects.
TEST(OutlineRowsTest, ChangesOfTheTreeReachTheViewAsRangesOfRows)
{
    using Change = std::function<void(Tree&, OutlineView&, SectionSource&)>;
    const auto reloadItems = [](OutlineView& view, const QStringList& sections) {
        for (const QString& section : sections) view.reloadItem(section, true);
    };
    // inserts, removes, layouts and moves are exact numbers of announcements, while mostAsked is
    // an upper limit. moves comes last with a default, so cases without a move leave it out.
    struct Case {
        const char* name;
        Change change;
        QStringList collapsedAfter;
        int inserts, removes, layouts;
        // Items the data source may be asked for (-1: any number, a whole reload).
        int mostAsked;
        int moves = 0;
    };
    const Case cases[] = {
        {"a person added to a section",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             // S04 is read again whole, six people and the new one, hence the limit of 7, yet just
             // the one new row is announced.
             peopleIn(tree, "S04").insert(2, "S04 new");
             reloadItems(view, {"S04"});
         },
         {}, 1, 0, 0, 7},
        {"a person deleted",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             peopleIn(tree, "S04").removeAt(2);
             reloadItems(view, {"S04"});
         },
         {}, 0, 1, 0, 5},
        {"a person moves to another section (a rename)",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             peopleIn(tree, "S02").removeOne("S02 p1");
             // Reading S09 costs 7 and S02 then costs 5, which makes the limit of 12.
             peopleIn(tree, "S09").insert(3, "S02 p1");
             // The new section first: the item is read twice for a moment.
             reloadItems(view, {"S09", "S02"});
         },
         {}, 1, 1, 0, 12},
        {"sections regrouped: one goes, another comes",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             tree.removeAt(3);
             // With S03 gone, index 6 lies between S06 and S07. S03 leaves with its people as one
             // range of seven rows. The new section arrives collapsed as one row, and expandItem
             // brings its two people as the second insert.
             tree.insert(6, {"S06b", {"S06b p0", "S06b p1"}});
             view.reloadData();
             view.expandItem("S06b");
         },
         {}, 2, 1, 0, -1},
        {"the whole list mirrored",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             // No item comes or goes, so the change is one layout change and not a set of removes
             // and inserts.
             std::reverse(tree.begin(), tree.end());
             for (auto& section : tree) std::reverse(section.second.begin(), section.second.end());
             view.reloadData();
         },
         {}, 0, 0, 1, -1},
        {"one section read again in a new order",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             QStringList& people = peopleIn(tree, "S07");
             std::reverse(people.begin(), people.end());
             reloadItems(view, {"S07"});
         },
         {}, 0, 0, 1, 6},
        {"one section read again with one person gone and one new",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             // The five who stay keep their order, so this is one remove and one insert without a
             // layout change.
             peopleIn(tree, "S08").removeFirst();
             peopleIn(tree, "S08").append("S08 new");
             reloadItems(view, {"S08"});
         },
         {}, 1, 1, 0, 6},
        {"a section collapsed and another expanded",
         [&](Tree&, OutlineView& view, SectionSource&) {
             // Each call is announced by itself: two collapses are two removes and the expansion
             // is one insert. The limit of 0 means S10 opens again from what the outline already
             // knows.
             view.collapseItem("S01");
             view.collapseItem("S10");
             view.expandItem("S10");
         },
         {"S01"}, 1, 2, 0, 0},
        {"every section collapsed",
         [&](Tree&, OutlineView& view, SectionSource&) { view.collapseItem(QVariant()); },
         {"S00", "S01", "S02", "S03", "S04", "S05", "S06", "S07", "S08", "S09", "S10", "S11"}, 0, 12, 0, 0},
        {"people inserted in place: only they are read",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             peopleIn(tree, "S04").insert(2, "S04 new");
             peopleIn(tree, "S04").append("S04 last");
             // The indexes are places after the insertion: the first insert makes seven people, so
             // the appended one is at 7. They aren't adjacent, so two ranges are announced, and
             // only the two new items are read.
             view.insertItemsAtIndexes({2, 7}, QStringLiteral("S04"));
         },
         {}, 2, 0, 0, 2},
        {"people removed in place",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             // Taken out from the highest index down so that the lower ones still hold. The view
             // gets the places before the removal, and 3 and 4 join into one range, making two
             // removes in all.
             peopleIn(tree, "S04").removeAt(4);
             peopleIn(tree, "S04").removeAt(3);
             peopleIn(tree, "S04").removeAt(0);
             view.removeItemsAtIndexes({0, 3, 4}, QStringLiteral("S04"));
         },
         {}, 0, 2, 0, 0},
        {"a person moved in place to another section",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             peopleIn(tree, "S02").removeOne("S02 p1");
             peopleIn(tree, "S09").insert(3, "S02 p1");
             // The counterpart of the rename above: told as a move, it is one announcement and
             // reads nothing.
             view.moveItemAtIndex(1, QStringLiteral("S02"), 3, QStringLiteral("S09"));
         },
         {}, 0, 0, 0, 0, 1},
        {"a section moved in place with its people, up and down",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             // The target is the place the section has once moved: S03 ends at index 8, and S04 to
             // S08 shift up by one. Its seven rows travel as one range, so the two calls give two
             // moves. The tree and the view are changed in turn, as the second index counts from
             // the state after the first move.
             tree.move(3, 8);
             view.moveItemAtIndex(3, QVariant(), 8, QVariant());
             tree.move(10, 1);
             view.moveItemAtIndex(10, QVariant(), 1, QVariant());
         },
         {}, 0, 0, 0, 0, 2},
        {"a person moved in place into a collapsed section",
         [&](Tree& tree, OutlineView& view, SectionSource&) {
             // The collapse takes out six rows as the first remove. The target shows no people, so
             // the moved person's row just disappears: a second remove, not a move.
             view.collapseItem(QStringLiteral("S06"));
             peopleIn(tree, "S02").removeOne("S02 p4");
             peopleIn(tree, "S06").prepend("S02 p4");
             view.moveItemAtIndex(4, QStringLiteral("S02"), 0, QStringLiteral("S06"));
         },
         {"S06"}, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownSections outline;
        SectionSource& source = outline.source;
        OutlineView& view = outline.view;
        // Makes sure the outline starts right, so a later difference comes from the change.
        ASSERT_EQ(outlineRows(view), referenceRows(source.tree, {}));
        // The person at row 5 * 7 + 1 + 3 = 39. None of the cases deletes this person, though
        // several move the row.
        view.selectRowIndexes({view.rowForItem(QStringLiteral("S05 p3"))}, false);

        // Made after the expansion, and the read count cleared after it, so that filling the
        // outline counts towards neither.
        RowMirror mirror(view.model());
        source.childrenAsked = 0;
        c.change(source.tree, view, source);

        EXPECT_EQ(outlineRows(view), referenceRows(source.tree, c.collapsedAfter));
        EXPECT_TRUE(mirror.inStep());
        QStringList shown;
        for (int row = 0; row < view.numberOfRows(); ++row) shown << view.itemAtRow(row).toString();
        // Compares contents, while inStep compares positions: together they show that each
        // persistent index followed its own item.
        EXPECT_EQ(mirror.texts(), shown);
        EXPECT_EQ(mirror.misplaced, 0);
        EXPECT_EQ(mirror.foreignParents, 0);
        EXPECT_EQ(mirror.resets, 0);
        EXPECT_EQ(mirror.inserts, c.inserts);
        EXPECT_EQ(mirror.removes, c.removes);
        EXPECT_EQ(mirror.layouts, c.layouts);
        EXPECT_EQ(mirror.moves, c.moves);
        if (c.mostAsked >= 0) {
            EXPECT_LE(source.childrenAsked, c.mostAsked) << "the data source read beyond the change";
        }
        // Every row finds its item and back; the selection stays with its person.
        for (int row = 0; row < view.numberOfRows(); ++row) EXPECT_EQ(view.rowForItem(view.itemAtRow(row)), row);
        // Left out when a case ends with collapsed sections, since the selected person's row may
        // then be hidden.
        if (c.collapsedAfter.isEmpty()) {
            EXPECT_EQ(view.selectedRow(), view.rowForItem(QStringLiteral("S05 p3")));
        }
    }
}

// A change of very many runs is one reset; what was expanded and selected
// stays so, and the rows again match the reference.
TEST(OutlineRowsTest, ManyRunsAtOnceBecomeOneResetThatKeepsExpansionAndSelection)
{
    SectionSource source;
    for (int s = 0; s < 200; ++s) {
        const QString section = QStringLiteral("T%1").arg(s, 3, 10, QLatin1Char('0'));
        source.tree.append({section, {section + QStringLiteral(" a"), section + QStringLiteral(" b")}});
    }
    OutlineView view;
    view.addTableColumn(TableColumn(QStringLiteral("name"), QStringLiteral("Name"), QString()));
    view.setDataSource(&source);
    // The sections are still collapsed here, so the expansion that follows would be 200 separate
    // inserts if it were told as ranges.
    RowMirror mirror(view.model());
    view.expandItem(QVariant(), true);
    EXPECT_EQ(mirror.resets, 1) << "200 sections opened at once";
    EXPECT_EQ(outlineRows(view), referenceRows(source.tree, {}));
    // Row 150 * 3 + 2 = 452, with three rows to a section.
    view.selectRowIndexes({view.rowForItem(QStringLiteral("T150 b"))}, false);

    mirror.clearCounts();
    Tree every;
    // Keeps the sections with even numbers. The 100 others vanish from 100 separate places, which
    // must give one reset, while the twelve collapses in the test above must stay ranges. T150 is
    // even and survives.
    for (int s = 0; s < 200; s += 2) every.append(source.tree[s]);
    source.tree = every;
    view.reloadData();
    EXPECT_EQ(mirror.resets, 1);
    EXPECT_EQ(outlineRows(view), referenceRows(source.tree, {}));
    // Compared by item because the row changes: T150 is now section 75, so its second person is at
    // 75 * 3 + 2 = 227.
    EXPECT_EQ(view.itemAtRow(view.selectedRow()), QVariant(QStringLiteral("T150 b")));
    EXPECT_TRUE(mirror.inStep());
}

// A section read again whose rows all stay in place still draws them again
// (their values may have changed), and only them.
TEST(OutlineRowsTest, ASectionReadAgainInPlaceRedrawsItsRowsOnly)
{
    ShownSections shown;
    OutlineView& view = shown.view;
    int top = -1, bottom = -1, announced = 0;
    QObject::connect(view.model(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        // top and bottom hold the latest announcement only, so the count has to be 1 for them to
        // describe the whole redraw.
        ++announced;
        top = from.row();
        bottom = to.row();
    });
    view.reloadItem(QStringLiteral("S04"), true);
    EXPECT_EQ(announced, 1);
    // The range takes in the section's own row as well as its people: rows 28 to 34.
    EXPECT_EQ(top, view.rowForItem(QStringLiteral("S04")));
    EXPECT_EQ(bottom, view.rowForItem(QStringLiteral("S04 p5")));
    // The last section reaches the last row; an item alone only its own row.
    view.reloadItem(QStringLiteral("S11"), true);
    EXPECT_EQ(bottom, view.numberOfRows() - 1);
    // With false the item is read without what lies below it, so the range is the single row 2 * 7
    // + 1 + 1 = 16.
    view.reloadItem(QStringLiteral("S02 p1"), false);
    EXPECT_EQ(top, view.rowForItem(QStringLiteral("S02 p1")));
    EXPECT_EQ(bottom, top);
}
