/*
 * Loads five preference panes from their nibs, drives them through their actions, table callbacks
 * and Qt models, and checks the outcome. Results are mostly read back from where the panes persist
 * them: the user defaults, the event catalogue or the custom events file. Those stores are shared
 * state, and several tests count on finding nothing stored when they begin. A test therefore
 * prepares the store first, loads the pane next, and only then acts on it. File panels, alerts and
 * menu choices are answered by scripted replies that must be set up before the action that needs
 * them.
 */
#include "Classes/SharedSubViews/EventMenus.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/PreferencePaneDateFormats.h"
#include "Classes/Application/PreferencePaneDefaultValues.h"
#include "Classes/Application/PreferencePaneEventIcons.h"
#include "Classes/Application/PreferencePaneFamilySearch.h"
#include "Classes/Application/PreferencePaneHistory.h"
#include "Classes/Application/PreferencePaneNibs2.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/HistoryDatabase.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

namespace PreferencePanesDataTestCpp {

using Platform::UserDefaults;
using Testing::logContains;
using Testing::runUntilIdle;
using Testing::testRoot;

// Dereferences the current answerer directly, so one must exist before a test calls this. Replies
// are queued on it ahead of the action that opens the panel or alert.
Platform::ScriptedAnswerer& answerer()
{
    return *Platform::ScriptedAnswerer::current();
}

UserDefaults* defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Registers the nibs first, then names the nib and loads it; loadNib takes no name of its own, so
// setNibName has to come before it. The suffix is added here, so callers pass the bare name. The
// caller owns the pane, and its outlets are ready once this returns.
template <class Pane>
std::unique_ptr<Pane> loadPane(const QString& nibName)
{
    registerPreferencePaneNibs2();
    auto pane = std::make_unique<Pane>();
    pane->setNibName(nibName + QStringLiteral(".nib"));
    pane->loadNib();
    return pane;
}

// Counts the notices of one name on the default centre.
class NoticeCounter {
public:
    // The callback captures this, so the counter must stay at its address while notices can
    // arrive. Only notices posted after construction are counted, so the place where a test
    // creates the counter decides what it measures.
    explicit NoticeCounter(const QString& name)
    {
        Platform::NotificationCenter::defaultCenter().addObserver(&owner_, name, QVariant(),
                                                                  [this](const Platform::Notification&) { ++count; });
    }
    int count = 0;

private:
    // Identity under which the callback is registered. As a member it shares the lifetime of the
    // count that the callback increments, and being a QObject it also makes the counter
    // non-copyable.
    QObject owner_;
};

// ClearAndSelect replaces the former selection, and Rows widens the one cell at column 0 to the
// whole row. Going through the selection model emits the same change signals as a click, which
// buttons that depend on the selection need.
void selectRow(QTableView* table, int row)
{
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Reads the defaults and not the pane, so a test sees what was really persisted. An entry without
// a formatString shows up as an empty string instead of being skipped, which keeps the count
// honest.
QStringList storedPatterns()
{
    QStringList patterns;
    for (const QVariant& entry : defaults()->arrayForKey(coreDataPackageController_DateFormatUserDefaultsKey))
        patterns.append(entry.toMap().value(QStringLiteral("formatString")).toString());
    return patterns;
}

// Builds the shape that storedPatterns takes apart again: one map per pattern, with the text under
// formatString.
QVariantList formatList(const QStringList& patterns)
{
    QVariantList list;
    for (const QString& pattern : patterns) list.append(QVariantMap{{QStringLiteral("formatString"), pattern}});
    return list;
}

// WriteOnly truncates a file that already exists. The QFile leaves scope on return, which flushes
// and closes it, so the path can be handed on at once.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(testRoot()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The extension in the name picks the encoder, so red.png becomes a PNG and blue.jpg a JPEG. The
// single flat colour lets a test recognise the picture from one pixel.
QString writePicture(const QString& name, const QColor& colour, const QSize& size = QSize(40, 30))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QDir(testRoot()).filePath(name);
    image.save(path);
    return path;
}

// A file that cannot be opened gives an empty array, the same as an empty file. A test that must
// tell the two apart has to ask QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ================================================================ date formats

class PreferencePaneDateFormatsTest : public ::testing::Test {
protected:
    // The list goes into the defaults before the pane is loaded, so the pane finds it there. An
    // empty argument leaves the defaults untouched; it does not store an empty list.
    std::unique_ptr<PreferencePaneDateFormats> load(const QStringList& stored = {})
    {
        if (!stored.isEmpty()) defaults()->setObject(formatList(stored), coreDataPackageController_DateFormatUserDefaultsKey);
        auto pane = loadPane<PreferencePaneDateFormats>(QStringLiteral("PreferencePaneDateFormats"));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
        // used in a function that returns the pane.
        EXPECT_TRUE(pane->dateTableView());
        EXPECT_TRUE(pane->removeButton());
        return pane;
    }
};

// With nothing stored the pane does not fill in the standard formats by itself; those arrive
// through setStandard.
TEST_F(PreferencePaneDateFormatsTest, WithoutStoredListTheTableIsEmpty)
{
    auto pane = load();
    EXPECT_TRUE(pane->dateFormats().isEmpty());
    EXPECT_EQ(pane->dateTableView()->model()->rowCount(), 0);
    EXPECT_FALSE(pane->removeButton()->isEnabled());
}

TEST_F(PreferencePaneDateFormatsTest, ColumnsShowPositionPatternAndTodaysSample)
{
    auto pane = load({QStringLiteral("yyyy-MM-dd"), QStringLiteral("d MMM yyyy")});
    QTableView* table = pane->dateTableView();
    ASSERT_EQ(table->model()->rowCount(), 2);
    // The position column counts from one and adds a dot, so row 1 reads "2.".
    EXPECT_EQ(pane->tableViewObjectValue(table, QStringLiteral("rowIndex"), 1).toString(), QStringLiteral("2."));
    EXPECT_EQ(pane->tableViewObjectValue(table, QStringLiteral("formatString"), 0).toString(), QStringLiteral("yyyy-MM-dd"));
    // The sample is today's date in UTC, not in local time; around midnight the two can be
    // different days.
    EXPECT_EQ(pane->tableViewObjectValue(table, QStringLiteral("sample"), 0).toString(),
              QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd")));
    // An unknown column and a row equal to the row count both give an invalid variant, so the
    // table has nothing to draw there.
    EXPECT_FALSE(pane->tableViewObjectValue(table, QStringLiteral("other"), 0).isValid());
    EXPECT_FALSE(pane->tableViewObjectValue(table, QStringLiteral("formatString"), 2).isValid());
    // The Qt model shows the same.
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), QStringLiteral("d MMM yyyy"));
}

TEST_F(PreferencePaneDateFormatsTest, AddAppendsYearFormatStoresAndNotifies)
{
    auto pane = load({QStringLiteral("dd.MM.yyyy")});
    // Created after the pane is loaded, so that notices posted during loading stay out of the
    // count.
    NoticeCounter notices(QStringLiteral("DateFormatsChanged"));
    pane->add(nullptr);
    EXPECT_EQ(storedPatterns(), (QStringList{QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy")}));
    EXPECT_EQ(pane->dateTableView()->model()->rowCount(), 2);
    EXPECT_EQ(notices.count, 1);
}

TEST_F(PreferencePaneDateFormatsTest, RemoveTakesTheSelectedRowAndFollowsTheSelection)
{
    auto pane = load({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    selectRow(pane->dateTableView(), 1);
    EXPECT_TRUE(pane->removeButton()->isEnabled());
    NoticeCounter notices(QStringLiteral("DateFormatsChanged"));
    pane->remove(nullptr);
    EXPECT_EQ(storedPatterns(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(notices.count, 1);
    // Removing b also drops the selection. The button goes back to disabled and does not carry on
    // with c, which has moved up into row 1.
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    pane->remove(nullptr); // nothing selected: nothing removed
    EXPECT_EQ(storedPatterns().size(), 2);
}

TEST_F(PreferencePaneDateFormatsTest, DragMovesFormatsAboveTheDropRow)
{
    // The drop row is a gap counted before the dragged row is taken out. From 0 to 3 in 1, 2, 3:
    // removing 1 shifts the gap from 3 to 2, which gives 2, 3, 1. From 0 to 2 the gap becomes 1,
    // which gives 2, 1, 3. Dragging upwards, as from 2 to 0, needs no shift. From 1 to 1 leaves
    // the order as it was.
    const struct {
        int from;
        int to;
        QStringList expected;
    } cases[] = {
        {0, 3, {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}},
        {2, 0, {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}},
        {0, 2, {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}},
        {1, 1, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Each case stores the list again and loads a new pane, so the order left by the previous
        // case does not carry over.
        auto pane = load({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        QTableView* table = pane->dateTableView();
        Platform::Pasteboard& pasteboard = Platform::Pasteboard::pasteboardWithName(QStringLiteral("drag"));
        ASSERT_TRUE(pane->tableViewWriteRows(table, {c.from}, pasteboard));
        // The dragged row travels as decimal text under the dateIndex type; accepting the drop has
        // to parse it back.
        EXPECT_EQ(pasteboard.stringForType(QStringLiteral("dateIndex")), QString::number(c.from));
        EXPECT_EQ(pane->tableViewValidateDrop(table, pasteboard, c.to, TableViewDropOperation::Above), DragOperationEvery);
        NoticeCounter notices(QStringLiteral("DateFormatsChanged"));
        EXPECT_TRUE(pane->tableViewAcceptDrop(table, pasteboard, c.to, TableViewDropOperation::Above));
        EXPECT_EQ(storedPatterns(), c.expected);
        // Holds for the 1 to 1 case as well: an accepted drop stores and notifies even when the
        // order stays the same.
        EXPECT_EQ(notices.count, 1);
        EXPECT_EQ(table->model()->index(0, 1).data().toString(), c.expected.first());
    }
}

TEST_F(PreferencePaneDateFormatsTest, TableModelCarriesTheDragAndRefusesDropsOnRows)
{
    auto pane = load({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    QAbstractItemModel* model = pane->dateTableView()->model();
    // mimeData hands ownership of the new object to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(2, 0)}));
    ASSERT_TRUE(data);
    // On a row: refused; between rows: the move.
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    // Qt reports a drop onto an item as row and column -1 with that item as parent. dropMimeData
    // must refuse this itself, since it can be called without asking canDropMimeData first.
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    EXPECT_EQ(storedPatterns(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // Row 0 without a parent is the gap above the first row, so the dragged third format lands in
    // front: 3, 1, 2.
    EXPECT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(storedPatterns(), (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(PreferencePaneDateFormatsTest, DropWithoutUsableIndexChangesNothing)
{
    auto pane = load({QStringLiteral("1"), QStringLiteral("2")});
    Platform::Pasteboard& pasteboard = Platform::Pasteboard::pasteboardWithName(QStringLiteral("dragTest"));
    // Four kinds of unusable index for a list of two: no data at all, text that is no number, a
    // row past the end and a negative row.
    for (const QString& index : {QString(), QStringLiteral("x"), QStringLiteral("7"), QStringLiteral("-1")}) {
        pasteboard.clearContents();
        // The null string stands for a pasteboard without any dateIndex entry, so nothing is
        // written for it.
        if (!index.isNull()) pasteboard.setString(index, QStringLiteral("dateIndex"));
        EXPECT_FALSE(pane->tableViewAcceptDrop(pane->dateTableView(), pasteboard, 0, TableViewDropOperation::Above));
    }
    pasteboard.clearContents();
    // Now the index is good and the target is wrong. Two formats have the gaps 0, 1 and 2, so a
    // drop at 3 must be refused.
    pasteboard.setString(QStringLiteral("0"), QStringLiteral("dateIndex"));
    EXPECT_FALSE(pane->tableViewAcceptDrop(pane->dateTableView(), pasteboard, 3, TableViewDropOperation::Above));
    EXPECT_EQ(pane->tableViewValidateDrop(pane->dateTableView(), pasteboard, 0, TableViewDropOperation::On),
              DragOperationNone);
    EXPECT_EQ(storedPatterns(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(PreferencePaneDateFormatsTest, EditingAPatternRebuildsTheParser)
{
    auto pane = load({QStringLiteral("yyyy")});
    // With yyyy as the one stored pattern, 15|03|1901 is expected not to parse. The test does not
    // initialise the parser again, so the later success has to come from the edit itself.
    DateParser::initDateParser();
    const QString text = QStringLiteral("15|03|1901");
    // Read once before the edit, so a stale cache would keep the old answer.
    EXPECT_FALSE(DateParser::dateFromString(text).isValid());
    NoticeCounter notices(QStringLiteral("DateFormatsChanged"));
    pane->tableViewSetObjectValue(pane->dateTableView(), QStringLiteral("dd|MM|yyyy"), QStringLiteral("formatString"), 0);
    EXPECT_EQ(storedPatterns(), QStringList{QStringLiteral("dd|MM|yyyy")});
    EXPECT_EQ(notices.count, 1);
    // Read with dd|MM|yyyy, the text splits into day 15, month 3 and year 1901.
    EXPECT_EQ(DateParser::dateFromString(text).date(), QDate(1901, 3, 15));

    // Another column: the pattern stays, the list is stored all the same.
    pane->tableViewSetObjectValue(pane->dateTableView(), QStringLiteral("zzz"), QStringLiteral("sample"), 0);
    EXPECT_EQ(storedPatterns(), QStringList{QStringLiteral("dd|MM|yyyy")});
    EXPECT_EQ(notices.count, 2);
    // Past the end: nothing.
    pane->tableViewSetObjectValue(pane->dateTableView(), QStringLiteral("y"), QStringLiteral("formatString"), 5);
    EXPECT_EQ(notices.count, 2);
}

TEST_F(PreferencePaneDateFormatsTest, StandardRestoresTheFrameworksList)
{
    auto pane = load({QStringLiteral("MM yyyy")});
    NoticeCounter notices(QStringLiteral("DateFormatsChanged"));
    pane->setStandard(nullptr);
    EXPECT_EQ(storedPatterns(), DateParser::standardDateFormatStrings());
    EXPECT_EQ(pane->dateTableView()->model()->rowCount(), DateParser::standardDateFormatStrings().size());
    // A lower bound, unlike the exact counts in the other tests: restoring the list may post more
    // than one notice, and it matters only that listeners hear of the change.
    EXPECT_GE(notices.count, 1);
}

// ================================================================ event icons

class PreferencePaneEventIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pane = loadPane<PreferencePaneEventIcons>(QStringLiteral("PreferencePaneEventIcons"));
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use these three outlets without checking them again.
        ASSERT_TRUE(pane->addPopUpButton() && pane->replacePopUpButton() && pane->eventInfoArrayController());
    }
    // Chooses the file for the type with the pull-down as the user does.
    void choose(Platform::PopUpButton* pullDown, qint64 tag, const QString& path, bool add = true)
    {
        // ASSERT leaves only this helper, not the calling test; the test is marked as failed but
        // goes on with its next line.
        ASSERT_TRUE(pullDown->selectItemWithTag(tag));
        // Queued before the action, because add and replace ask for the file and need the reply to
        // be waiting.
        answerer().expectOpenPanel({path});
        if (add) pane->add(pullDown);
        else pane->replace(pullDown);
        // Lets pending work finish, so a test can read the stored list directly after choose
        // returns.
        runUntilIdle();
    }
    // Fetched from the defaults on each call, so an earlier result does not follow later changes.
    QVariantList stored() const { return defaults()->arrayForKey(QStringLiteral("eventInfosV4")); }

    std::unique_ptr<PreferencePaneEventIcons> pane;
};

TEST_F(PreferencePaneEventIconsTest, PullDownsListTypesWithoutPicturesFirstThenFamilyTypes)
{
    Platform::PopUpButton* add = pane->addPopUpButton();
    // Item 0 is the title of the pull-down and not a type. Its tag of -1 keeps it apart from
    // person tags, which are 0 or more, and from family tags, which start at -10 and go down.
    EXPECT_EQ(add->itemAtIndex(0)->tag(), -1);
    EXPECT_EQ(add->itemAtIndex(0)->title(), QStringLiteral("Add Picture"));
    const qint64 persons = EventCatalogue::personEventTypes().size();
    const qint64 families = EventCatalogue::familyEventTypes().size();
    // Title, person types, one separator, family types. With 3 person and 2 family types that
    // makes 1 + 3 + 1 + 2 = 7 items, with the separator at index 4 and the families from index 5.
    ASSERT_EQ(add->numberOfItems(), 1 + persons + 1 + families);
    EXPECT_TRUE(add->itemAtIndex(1 + persons)->isSeparatorItem());
    for (qint64 i = 1; i <= persons; ++i) EXPECT_GE(add->itemAtIndex(i)->tag(), 0);
    for (qint64 i = persons + 2; i < add->numberOfItems(); ++i) {
        const Platform::MenuItem* item = add->itemAtIndex(i);
        // Undoes the encoding of family tags, which is -10 minus the type: type 0 has tag -10 and
        // type 2 has tag -12, and -(-12) - 10 gives 2 again. The encoding lets both kinds of event
        // share one menu without clashing tags.
        const qint64 type = -item->tag() - 10;
        EXPECT_EQ(EventCatalogue::eventKeyForType(EventKind::Family, type), item->representedObject().toString());
    }
    // No picture is stored yet, so the replace menu holds nothing but its title and is disabled.
    EXPECT_EQ(pane->replacePopUpButton()->numberOfItems(), 1);
    EXPECT_FALSE(pane->replacePopUpButton()->isEnabled());
}

TEST_F(PreferencePaneEventIconsTest, ChosenPictureIsStoredAsPngAndMovesTheTypeToReplace)
{
    const EventTypeInfo& marriage = EventCatalogue::familyEventTypes().first();
    // The family encoding in the forward direction, needed to find the marriage item by its tag.
    const qint64 tag = -10 - marriage.type;
    choose(pane->addPopUpButton(), tag, writePicture(QStringLiteral("red.png"), Qt::red));

    const QVariantList infos = stored();
    ASSERT_EQ(infos.size(), 1);
    const QVariantMap info = infos.first().toMap();
    EXPECT_EQ(info.value(QStringLiteral("eventKey")).toString(), marriage.eventKey);
    const QByteArray png = info.value(QStringLiteral("icon")).toByteArray();
    // The first bytes of the PNG signature show that encoded PNG data is stored, not a path or a
    // raw image.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    // A picture of 40 by 30 is small enough to keep its size.
    EXPECT_EQ(Platform::Images::imageWithData(png).size(), QSize(40, 30));

    EXPECT_EQ(pane->addPopUpButton()->indexOfItemWithTag(tag), -1);
    // At least 1, because index 0 is the title and -1 would mean the type is not in the menu.
    EXPECT_GE(pane->replacePopUpButton()->indexOfItemWithTag(tag), 1);
    EXPECT_TRUE(pane->replacePopUpButton()->isEnabled());
    EXPECT_EQ(pane->eventInfoArrayController()->arrangedObjects().size(), 1);
    // Shown: the event menus draw the user's picture.
    const QImage shown = EventMenus::iconForEventKey(EventKind::Family, marriage.eventKey);
    ASSERT_FALSE(shown.isNull());
    // The pixel is taken from the centre, where blending at the edges from scaling does not reach
    // the flat colour.
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::red));

    // Replacing keeps one entry per type.
    choose(pane->replacePopUpButton(), tag, writePicture(QStringLiteral("blue.jpg"), Qt::blue, QSize(8, 8)), false);
    ASSERT_EQ(stored().size(), 1);
    // The new size proves that the second picture took the place of the first, and that a small
    // picture is not enlarged.
    EXPECT_EQ(Platform::Images::imageWithData(stored().first().toMap().value(QStringLiteral("icon")).toByteArray()).size(),
              QSize(8, 8));
}

TEST_F(PreferencePaneEventIconsTest, LargePicturesAreStoredScaledDown)
{
    const qint64 type = EventCatalogue::personEventTypes().first().type;
    choose(pane->addPopUpButton(), type, writePicture(QStringLiteral("big.png"), Qt::green, QSize(1000, 500)));
    const QImage image = Platform::Images::imageWithData(stored().first().toMap().value(QStringLiteral("icon")).toByteArray());
    // The longer side is limited to 128 and the ratio is kept: 1000 / 128 = 7.8125, and 500 /
    // 7.8125 = 64.
    EXPECT_EQ(image.size(), QSize(128, 64));
}

TEST_F(PreferencePaneEventIconsTest, NeighbouringTypesWithPicturesBothMove)
{
    Platform::PopUpButton* add = pane->addPopUpButton();
    // Both tags are read before the first choice, because a type that gets a picture leaves this
    // menu and the items behind it move up. Looking up index 2 afterwards would find a different
    // type.
    const qint64 first = add->itemAtIndex(1)->tag();
    const qint64 second = add->itemAtIndex(2)->tag();
    choose(add, first, writePicture(QStringLiteral("a.png"), Qt::red));
    choose(pane->addPopUpButton(), second, writePicture(QStringLiteral("b.png"), Qt::blue));
    EXPECT_EQ(pane->addPopUpButton()->indexOfItemWithTag(first), -1);
    EXPECT_EQ(pane->addPopUpButton()->indexOfItemWithTag(second), -1);
    // The title and the two types that moved here.
    EXPECT_EQ(pane->replacePopUpButton()->numberOfItems(), 3);
}

TEST_F(PreferencePaneEventIconsTest, RemoveBringsTheTypeBackAndResetDropsAll)
{
    const qint64 family = -10 - EventCatalogue::familyEventTypes().first().type;
    const qint64 person = EventCatalogue::personEventTypes().first().type;
    choose(pane->addPopUpButton(), family, writePicture(QStringLiteral("a.png"), Qt::red));
    choose(pane->addPopUpButton(), person, writePicture(QStringLiteral("b.png"), Qt::blue));
    ASSERT_EQ(stored().size(), 2);

    // Cleared explicitly, so that remove runs without a selection whatever choosing the pictures
    // left selected.
    pane->eventInfoArrayController()->setSelectionIndexes({});
    pane->remove(nullptr); // nothing selected
    EXPECT_EQ(stored().size(), 2);

    // The family picture was added first, so it is entry 0; the checks that follow expect exactly
    // this type to return to the add menu.
    pane->eventInfoArrayController()->setSelectionIndex(0);
    pane->remove(nullptr);
    ASSERT_EQ(stored().size(), 1);
    EXPECT_GE(pane->addPopUpButton()->indexOfItemWithTag(family), 1);
    // The catalogue has to forget the picture as well, otherwise events would go on showing it
    // although the defaults no longer hold it.
    EXPECT_FALSE(EventCatalogue::iconForEventKey(EventKind::Family, EventCatalogue::familyEventTypes().first().eventKey)
                     .hasUserPicture());

    pane->reset(nullptr);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(pane->replacePopUpButton()->isEnabled());
    EXPECT_TRUE(pane->eventInfoArrayController()->arrangedObjects().isEmpty());
    EXPECT_FALSE(EventCatalogue::iconForEventKey(EventKind::Person, EventCatalogue::personEventTypes().first().eventKey)
                     .hasUserPicture());
}

TEST_F(PreferencePaneEventIconsTest, UnreadableOrCancelledChoiceStoresNothing)
{
    const qint64 person = EventCatalogue::personEventTypes().first().type;
    ASSERT_TRUE(pane->addPopUpButton()->selectItemWithTag(person));
    // The name promises a PNG but the bytes are no image, so the failure has to be found by
    // decoding and not by the extension.
    answerer().expectOpenPanel({writeFile(QStringLiteral("broken.png"), "not an image")});
    // The pane must tell the user about the failure. The reply is scripted ahead, together with
    // the text that the alert is expected to contain.
    answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("could not be read"));
    pane->add(pane->addPopUpButton());
    runUntilIdle();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(logContains(QStringLiteral("broken.png")));

    ASSERT_TRUE(pane->addPopUpButton()->selectItemWithTag(person));
    // An empty list of files stands for a cancelled panel. No alert is scripted here, since
    // cancelling is not an error.
    answerer().expectOpenPanel({});
    pane->add(pane->addPopUpButton());
    runUntilIdle();
    EXPECT_TRUE(stored().isEmpty());
    // The type stays on offer, so the user can try again.
    EXPECT_GE(pane->addPopUpButton()->indexOfItemWithTag(person), 1);
}

// ================================================================ history

class PreferencePaneHistoryTest : public ::testing::Test {
protected:
    // Builds the pane without reading the events file; that is done by update. Tests call it
    // themselves, or leave it out to check what happens before the first read.
    std::unique_ptr<PreferencePaneHistory> load()
    {
        auto pane = loadPane<PreferencePaneHistory>(QStringLiteral("PreferencePaneHistory"));
        EXPECT_TRUE(pane->tableView() && pane->arrayController());
        return pane;
    }
    static QString path() { return HistoryDatabase::customEventsFilePath(); }
    // Puts the event straight into the array controller, past the add action with its default
    // title and past the table's editing. Raw tabs and line breaks thus reach the code that writes
    // the file.
    static void addEvent(PreferencePaneHistory& pane, const QVariantMap& values)
    {
        pane.arrayController()->addObject(Platform::toVariant(Platform::make<PreferencePaneHistoryEvent>(values)));
    }
    // Returns a copy of the values. The index must be valid, so tests assert the number of events
    // before they call this.
    static QVariantMap eventAt(PreferencePaneHistory& pane, int index)
    {
        return Platform::objectFromVariant<PreferencePaneHistoryEvent>(pane.arrayController()->arrangedObjects().at(index))
            ->values();
    }
};

TEST_F(PreferencePaneHistoryTest, ReadsFiveFieldLinesOnly)
{
    writeFile(QStringLiteral("x"), "");
    // The folder need not exist yet, and QFile does not create missing folders.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The tab-separated fields are start, end, title, marker and link. The second line has four
    // and the third has six, so both are skipped. The last line counts as five, because its empty
    // start, end and link are still fields.
    file.write("1914\t1918\tGreat War\t_HDB_Custom\tWorld_War_I\n"
               "1800\t\tfour fields\t_HDB_Custom\n"
               "1801\t\tsix\t_HDB_Custom\tlink\textra\n"
               "\t\tNo dates\t_HDB_Custom\t\n");
    // Closing flushes the buffer, so the pane reads the complete file.
    file.close();
    auto pane = load();
    pane->update();
    EXPECT_TRUE(pane->lastReadSucceeded());
    ASSERT_EQ(pane->arrayController()->arrangedObjects().size(), 2);
    const QVariantMap war = eventAt(*pane, 0);
    EXPECT_EQ(war.value(QStringLiteral("startDate")).toString(), QStringLiteral("1914"));
    EXPECT_EQ(war.value(QStringLiteral("endDate")).toString(), QStringLiteral("1918"));
    EXPECT_EQ(war.value(QStringLiteral("title")).toString(), QStringLiteral("Great War"));
    EXPECT_EQ(war.value(QStringLiteral("link")).toString(), QStringLiteral("World_War_I"));
    const QVariantMap undated = eventAt(*pane, 1);
    // The variant itself is compared, because toString would give the same empty text for a
    // missing key.
    EXPECT_EQ(undated.value(QStringLiteral("startDate")), QVariant(QString()));
    EXPECT_EQ(undated.value(QStringLiteral("endDate")), QVariant(QString()));
}

TEST_F(PreferencePaneHistoryTest, OddCharactersRoundTripWithoutBreakingLines)
{
    auto pane = load();
    pane->update(); // no file yet: an empty list that may be written
    EXPECT_TRUE(pane->lastReadSucceeded());
    const QString title = QStringLiteral("Schlacht \"bei\" 'Tannenberg' – Łódź, Москва, 東京");
    addEvent(*pane, {{QStringLiteral("title"), QStringLiteral("Tab\there")},
                     {QStringLiteral("startDate"), QStringLiteral("1 Jan 1900")},
                     {QStringLiteral("link"), QStringLiteral("line\nbreak\r\nend")}});
    addEvent(*pane, {{QStringLiteral("title"), title}});
    // Removing the pane is what saves the changed list here; save is not called.
    pane->paneWillBeRemoved();

    // Each tab, carriage return and line feed becomes one space, so the pair in "break\r\nend"
    // leaves two. Values that were not set are written as empty fields, which keeps each line at
    // the five fields the reader insists on.
    EXPECT_EQ(QString::fromUtf8(readFile(path())),
              QStringLiteral("1 Jan 1900\t\tTab here\t_HDB_Custom\tline break  end\n") + QStringLiteral("\t\t") + title
                  + QStringLiteral("\t_HDB_Custom\t\n"));

    // A second pane reads the file afresh, so these checks cannot be met by values still held in
    // the first one.
    auto again = load();
    again->update();
    ASSERT_EQ(again->arrayController()->arrangedObjects().size(), 2);
    EXPECT_EQ(eventAt(*again, 0).value(QStringLiteral("title")).toString(), QStringLiteral("Tab here"));
    EXPECT_EQ(eventAt(*again, 0).value(QStringLiteral("link")).toString(), QStringLiteral("line break  end"));
    EXPECT_EQ(eventAt(*again, 1).value(QStringLiteral("title")).toString(), title);
}

TEST_F(PreferencePaneHistoryTest, EditedFieldsLoseTabsAndLineFeedsAtOnce)
{
    auto pane = load();
    pane->update();
    pane->add(nullptr);
    ASSERT_EQ(pane->arrayController()->arrangedObjects().size(), 1);
    EXPECT_EQ(eventAt(*pane, 0).value(QStringLiteral("title")).toString(), QStringLiteral("Unnamed"));
    // A new event has no start date key at all, unlike an event read from the file, where an empty
    // date is an empty string.
    EXPECT_FALSE(eventAt(*pane, 0).contains(QStringLiteral("startDate")));
    QAbstractItemModel* model = pane->tableView()->model();
    // Edits the title, column 0, through the Qt model as the table does. The cleaned text must be
    // in the event right away, with no save in between.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("a\tb\nc")));
    EXPECT_EQ(eventAt(*pane, 0).value(QStringLiteral("title")).toString(), QStringLiteral("a b c"));
}

TEST_F(PreferencePaneHistoryTest, UnchangedListIsNotWrittenButTheDatabaseIsRebuilt)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    // Writing this list out again would change the bytes: the line with four fields would be
    // dropped and the \r\n would become \n. An identical file therefore proves that nothing was
    // written.
    const QByteArray original = "1914\t1918\tGreat War\t_HDB_Custom\tWorld_War_I\n"
                                "a line of four\tfields\t_HDB_Custom\tx\n"
                                "1848\t\tRevolutions\t_HDB_Custom\t\r\n";
    {
        // The inner scope closes the file before the pane opens it.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    auto pane = load();
    pane->update();
    NoticeCounter rebuilt(HistoryDatabaseDidChangeNotification);
    pane->paneWillBeRemoved();
    EXPECT_EQ(readFile(path()), original);
    // Listeners are told and the shared database is rebuilt even though the file stayed as it was.
    EXPECT_GE(rebuilt.count, 1);
    bool found = false;
    for (const HistoryEventRef& event : HistoryDatabase::sharedHistoryDatabase()->allEvents())
        found = found || event->title() == QStringLiteral("Great War");
    EXPECT_TRUE(found);

    // A change is written (atomically replacing the file).
    pane->remove(nullptr);
    // Two events were read. Had the remove before this one already taken an event without a
    // selection, the next remove would empty the list and the file could not match the line
    // expected below.
    pane->arrayController()->setSelectionIndex(0);
    pane->remove(nullptr);
    pane->save(nullptr);
    // The file is written from the events in the list, so the line that could not be read is gone
    // and the line ending is a plain \n.
    EXPECT_EQ(readFile(path()), QByteArray("1848\t\tRevolutions\t_HDB_Custom\t\n"));
}

TEST_F(PreferencePaneHistoryTest, UnreadableFileIsNeverOverwritten)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    // The bytes FF and FE cannot occur in UTF-8, so the file as a whole counts as unreadable
    // although its tabs would give five fields.
    const QByteArray original = "1914\t1918\tGr\xff\xfe War\t_HDB_Custom\t\n";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    auto pane = load();
    pane->update();
    EXPECT_FALSE(pane->lastReadSucceeded());
    EXPECT_TRUE(pane->arrayController()->arrangedObjects().isEmpty());
    EXPECT_TRUE(logContains(QStringLiteral("not UTF-8")));
    // Adds an event so that there is a change to save. Writing it would replace the user's unread
    // events, so neither the removal nor the destruction of the pane may touch the file.
    pane->add(nullptr);
    pane->paneWillBeRemoved();
    pane.reset();
    EXPECT_EQ(readFile(path()), original);
}

TEST_F(PreferencePaneHistoryTest, NothingIsWrittenBeforeTheFileWasRead)
{
    auto pane = load();
    pane->add(nullptr);
    // Without update the pane does not know what the file holds, so it refuses to write. This
    // differs from a file that is missing when update runs: that counts as a successful read of an
    // empty list.
    EXPECT_FALSE(pane->writeCustomEvents());
    pane.reset();
    EXPECT_FALSE(QFile::exists(path()));
}

// ================================================================ default values

class PreferencePaneDefaultValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pane = loadPane<PreferencePaneDefaultValues>(QStringLiteral("PreferencePaneDefaultValues"));
        ASSERT_TRUE(pane->personEventsTableView() && pane->familyEventsTableView() && pane->addPersonEventButton()
                    && pane->addFamilyEventButton() && pane->removePersonEventButton() && pane->removeFamilyEventButton());
    }
    std::unique_ptr<PreferencePaneDefaultValues> pane;
};

TEST_F(PreferencePaneDefaultValuesTest, UpdateShowsTheCreationOrdersAndEventPullDowns)
{
    // Death is put before Birth on purpose, so the order shown can be traced to the stored
    // setting.
    EventCatalogue::setCreationOrderForEvents(EventKind::Person,
                                              {QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Birth")});
    pane->update();
    EXPECT_EQ(pane->personEventIdentifiers(),
              (QStringList{QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Birth")}));
    EXPECT_EQ(pane->familyEventIdentifiers(), EventCatalogue::creationOrderForEvents(EventKind::Family));
    QTableView* persons = pane->personEventsTableView();
    EXPECT_EQ(persons->model()->rowCount(), 2);
    EXPECT_EQ(pane->tableViewObjectValue(persons, QStringLiteral("type"), 0).toString(),
              EventCatalogue::localizedStringForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Death")));
    EXPECT_FALSE(pane->tableViewObjectValue(persons, QStringLiteral("icon"), 1).value<QImage>().isNull());
    EXPECT_FALSE(pane->tableViewObjectValue(persons, QStringLiteral("other"), 0).isValid());
    // A table that is none of the pane's own has no rows.
    EXPECT_EQ(pane->numberOfRowsInTableView(nullptr), 0);

    for (Platform::PopUpButton* button : {pane->addPersonEventButton(), pane->addFamilyEventButton()}) {
        EXPECT_TRUE(button->pullsDown());
        EXPECT_EQ(button->itemAtIndex(0)->tag(), -1);
    }
    // The title and every person type. Types already in the creation order stay on offer, because
    // the same type may be added more than once.
    EXPECT_EQ(pane->addPersonEventButton()->numberOfItems(), EventCatalogue::personEventTypes().size() + 1);
    EXPECT_EQ(pane->addFamilyEventButton()->numberOfItems(), EventCatalogue::familyEventTypes().size() + 1);
    EXPECT_FALSE(pane->removePersonEventButton()->isEnabled());
    EXPECT_FALSE(pane->removeFamilyEventButton()->isEnabled());
}

TEST_F(PreferencePaneDefaultValuesTest, AddingTheSameTypeTwiceStoresItTwice)
{
    EventCatalogue::setCreationOrderForEvents(EventKind::Person, {QStringLiteral("_PersonEvent_Birth")});
    pane->update();
    Platform::PopUpButton* add = pane->addPersonEventButton();
    // Items carry the event key as represented object, so the type can be found without relying on
    // its title or tag.
    const qint64 index = add->indexOfItemWithRepresentedObject(QStringLiteral("_PersonEvent_Death"));
    ASSERT_GE(index, 1);
    add->selectItemAtIndex(index);
    // The action accepts two kinds of sender: the pull-down, whose selected item counts, and on
    // the next line the menu item itself. Both must add the same type.
    pane->addPersonEvent(add);
    pane->addPersonEvent(add->itemAtIndex(index));
    const QStringList expected{QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Death"),
                               QStringLiteral("_PersonEvent_Death")};
    EXPECT_EQ(EventCatalogue::creationOrderForEvents(EventKind::Person), expected);
    EXPECT_EQ(pane->personEventsTableView()->model()->rowCount(), 3);

    selectRow(pane->personEventsTableView(), 0);
    EXPECT_TRUE(pane->removePersonEventButton()->isEnabled());
    // Each remove button follows the selection of its own table only.
    EXPECT_FALSE(pane->removeFamilyEventButton()->isEnabled());
    pane->removePersonEvent(nullptr);
    // Taking out row 0 removes Birth and leaves both Death entries in place.
    EXPECT_EQ(EventCatalogue::creationOrderForEvents(EventKind::Person), expected.mid(1));
}

TEST_F(PreferencePaneDefaultValuesTest, DragReordersWithinATableOnly)
{
    const QStringList families{QStringLiteral("_FamilyEvent_Engagement"), QStringLiteral("_FamilyEvent_Marriage"),
                               QStringLiteral("_FamilyEvent_Divorce")};
    // Makes sure the three keys are known, so that a failure further down points to the dragging
    // and not to the catalogue.
    for (const QString& key : families) ASSERT_NE(EventCatalogue::eventTypeInfoForKey(EventKind::Family, key), nullptr);
    EventCatalogue::setCreationOrderForEvents(EventKind::Family, families);
    pane->update();
    QTableView* familyTable = pane->familyEventsTableView();
    QTableView* personTable = pane->personEventsTableView();
    Platform::Pasteboard& pasteboard = Platform::Pasteboard::pasteboardWithName(QStringLiteral("drag"));
    ASSERT_TRUE(pane->tableViewWriteRows(familyTable, {0}, pasteboard));

    // A family row is refused by the person table, and on a row.
    EXPECT_EQ(pane->tableViewValidateDrop(personTable, pasteboard, 0, TableViewDropOperation::Above), DragOperationNone);
    EXPECT_EQ(pane->tableViewValidateDrop(familyTable, pasteboard, 1, TableViewDropOperation::On), DragOperationNone);
    // With three rows, 3 is the gap below the last one and still a valid target.
    EXPECT_EQ(pane->tableViewValidateDrop(familyTable, pasteboard, 3, TableViewDropOperation::Above), DragOperationEvery);
    // The same refusal through the Qt model. The temporary unique_ptr owns the MIME data until the
    // call has returned.
    EXPECT_FALSE(personTable->model()->canDropMimeData(
        std::unique_ptr<QMimeData>(familyTable->model()->mimeData({familyTable->model()->index(0, 0)})).get(),
        Qt::MoveAction, 0, 0, QModelIndex()));

    EXPECT_TRUE(pane->tableViewAcceptDrop(familyTable, pasteboard, 3, TableViewDropOperation::Above));
    // Row 0 dropped at gap 3 ends up last: the gap moves to 2 once the row is taken out, which
    // gives the old rows 1, 2, 0.
    EXPECT_EQ(EventCatalogue::creationOrderForEvents(EventKind::Family),
              (QStringList{families[1], families[2], families[0]}));
    EXPECT_FALSE(pane->tableViewWriteRows(nullptr, {0}, pasteboard));
}

TEST_F(PreferencePaneDefaultValuesTest, CitationPopUpsFollowTheStoredDefaults)
{
    Platform::PopUpButton* quality = pane->defaultSourceRelationQualityPopup();
    Platform::PopUpButton* information = pane->defaultSourceRelationInformationPopup();
    Platform::PopUpButton* evidence = pane->defaultSourceRelationEvidencePopup();
    ASSERT_TRUE(quality && information && evidence);
    EXPECT_EQ(quality->numberOfItems(), 3);
    EXPECT_EQ(information->numberOfItems(), 3);
    // Fatal, because the next lines read item 3, which exists only if there are four.
    ASSERT_EQ(evidence->numberOfItems(), 4);
    EXPECT_EQ(evidence->itemAtIndex(3)->tag(), 3);
    EXPECT_EQ(evidence->itemAtIndex(3)->title(), SourceRelation::localizedStringForSourceRelationEvidence(3));

    // Written to the defaults without telling the pane, so the pop-up can follow only if it
    // watches the stored value.
    defaults()->setInteger(2, SourceRelation::defaultQualityKey);
    runUntilIdle();
    EXPECT_EQ(quality->selectedTag(), 2);

    // The user's choice is stored.
    Platform::Menu::setChooserForTesting([](Platform::Menu* menu) { return menu->itemWithTag(1); });
    // The chooser installed above picks the item with tag 1 from each menu that a click opens.
    information->performClick();
    evidence->performClick();
    // The chooser is set on the Menu class and would outlast this test, answering menus in later
    // ones, so it is taken out again.
    Platform::Menu::setChooserForTesting({});
    // A missing value would convert to 0, so a 1 shows that the choice was really stored.
    EXPECT_EQ(defaults()->objectForKey(SourceRelation::defaultInformationKey).toLongLong(), 1);
    EXPECT_EQ(defaults()->objectForKey(SourceRelation::defaultEvidenceKey).toLongLong(), 1);
}

// ================================================================ FamilySearch

TEST(PreferencePaneFamilySearchTest, BoxReflectsTheStoredSwitchWhenLoaded)
{
    // Switched off before the pane is loaded, because the box must take its state from the stored
    // switch at that moment. The later change from outside shows up after update.
    MainWindowFunctionsList::setIsFunctionEnabled(false, QStringLiteral("FamilySearchIntegration"));
    auto pane = loadPane<PreferencePaneFamilySearch>(QStringLiteral("PreferencePaneFamilySearch"));
    QAbstractButton* box = pane->enableFamilySearchIntegrationButton();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());
    MainWindowFunctionsList::setIsFunctionEnabled(true, QStringLiteral("FamilySearchIntegration"));
    pane->update();
    EXPECT_TRUE(box->isChecked());
}

TEST(PreferencePaneFamilySearchTest, SwitchingOffDisablesTheFunctionAndTellsTheDocuments)
{
    auto pane = loadPane<PreferencePaneFamilySearch>(QStringLiteral("PreferencePaneFamilySearch"));
    QAbstractButton* box = pane->enableFamilySearchIntegrationButton();
    // The test does not set the switch itself; it relies on the function being enabled when it
    // starts.
    ASSERT_TRUE(box && box->isChecked());
    NoticeCounter notices(QStringLiteral("PreferencePaneFamilySearchDidDisableFamilySearch"));

    box->click(); // off
    // Here the list is asked whether the function is disabled, so the expected value is the
    // opposite of the box.
    EXPECT_TRUE(MainWindowFunctionsList::isFunctionWithIdentifierDisabled(QStringLiteral("FamilySearchIntegration")));
    EXPECT_EQ(notices.count, 1);

    box->click(); // on again: the item returns, nobody is told
    EXPECT_FALSE(MainWindowFunctionsList::isFunctionWithIdentifierDisabled(QStringLiteral("FamilySearchIntegration")));
    EXPECT_EQ(notices.count, 1);
}

TEST(PreferencePaneFamilySearchTest, BackgroundTaskBoxesAreBoundToTheDefaults)
{
    auto pane = loadPane<PreferencePaneFamilySearch>(QStringLiteral("PreferencePaneFamilySearch"));
    // The box is found by its object name, which is the same text as the defaults key it is bound
    // to.
    auto* box = pane->contentView()->findChild<QCheckBox*>(QStringLiteral("familySearchOnlyShowPendingRecordMatchesCount"));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());
    box->click();
    // No action of the pane is called; the click alone has to carry the value into the defaults.
    EXPECT_TRUE(defaults()->boolForKey(QStringLiteral("familySearchOnlyShowPendingRecordMatchesCount")));
}

} // namespace PreferencePanesDataTestCpp
