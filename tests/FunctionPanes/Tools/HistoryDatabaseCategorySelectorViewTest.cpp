#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/FunctionPanes/Tools/HistoryDatabaseCategorySelectorView.h"
#include "OrvantaCore/Services/HistoryDatabase.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TableModels.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace HistoryDatabaseCategorySelectorViewTestFile {

// Three categories, listed in an order that is neither alphabetical by name
// nor by title, so that fetch order and display order differ.
const char* historyFile = R"({
 "format": "orvanta-history-events",
 "version": 1,
 "categories": [
  {"name": "war", "title": "Wars", "icon": "HistoryCategory_War"},
  {"name": "science", "title": "Science", "icon": "HistoryCategory_Science"},
  {"name": "culture", "title": "Arts", "icon": "HistoryCategory_Culture"}
 ],
 "events": [
  {"title": "Thirty Years' War", "start": "1618-05-23", "end": "1648-10-24", "category": "war"},
  {"title": "Principia", "start": "1687-07-05", "category": "science"},
  {"title": "First opera", "start": "1598", "category": "culture"}
 ]
})";

const QStringList allNames{QStringLiteral("war"), QStringLiteral("science"), QStringLiteral("culture")};

// The person report's options as its controller sees them: one stored
// list, counting the writes it gets.
class ReportOptions : public Platform::Object {
public:
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("enabledHistoryCategories")) return categories;
        return Platform::Object::valueForKey(key);
    }
    QVariant categories;
    int writes = 0;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key != QLatin1String("enabledHistoryCategories")) return Platform::Object::applyValueForKey(value, key);
        categories = value;
        ++writes;
    }
};

class ChangesTarget : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void categoriesChanged(QObject* sender) { senders << sender; }
    QList<QObject*> senders;
};

class HistoryDatabaseCategorySelectorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedResources = Platform::AppPaths::resourcesDirectoryForTesting();
        const QString resources = QDir(Testing::testRoot()).filePath(QStringLiteral("resources"));
        ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("/history")));
        QFile file(resources + QStringLiteral("/history/HistoryEvents.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(historyFile);
        file.close();
        Platform::AppPaths::setResourcesDirectoryForTesting(resources);
        HistoryDatabase::closeHistoryDatabase();
        HistoryDatabase::initializeHistoryDatabase();
        ASSERT_EQ(HistoryDatabase::sharedHistoryDatabase()->categories().size(), 3);

        registerClassesToolsClasses();
        selector = std::make_unique<HistoryDatabaseCategorySelectorView>(QRectF(0, 0, 260, 240));
        selector->setChangesTarget(&target);
        selector->setChangesAction(QStringLiteral("categoriesChanged:"));
    }
    void TearDown() override
    {
        selector.reset();
        controller.reset();
        HistoryDatabase::closeHistoryDatabase();
        Platform::AppPaths::setResourcesDirectoryForTesting(savedResources);
    }

    // Binds the selector as the person report's options presenter does.
    void bindToOptions(const QVariant& initial)
    {
        options = Platform::Ref<ReportOptions>(new ReportOptions);
        options->categories = initial;
        controller = std::make_unique<Platform::ObjectController>(Platform::toVariant(options));
        ASSERT_TRUE(Platform::bind(selector.get(), HistoryDatabaseCategorySelectorView::EnabledHistoryCategoriesBinding,
                                   controller.get(), QStringLiteral("selection.enabledHistoryCategories")));
    }

    // The titles of the rows as the table shows them, top to bottom.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const QVariant& row : selector->categoriesArrayController()->arrangedObjects())
            titles << Platform::kvcFromVariant(row)->valueForKey(QStringLiteral("localizedName")).toString();
        return titles;
    }

    // A click on the box of the row showing title, as the check-box cell writes it.
    void clickBox(const QString& title)
    {
        AquaSelectionContextualTableView* table = selector->tableView();
        const int row = int(shownTitles().indexOf(title));
        ASSERT_GE(row, 0);
        const QModelIndex index =
            table->model()->index(row, table->columnWithIdentifier(HistoryDatabaseCategorySelectorView::EnabledColumn));
        ASSERT_TRUE(index.flags() & Qt::ItemIsUserCheckable);
        const int next = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        ASSERT_TRUE(table->model()->setData(index, next, Qt::CheckStateRole));
    }

    QString savedResources;
    std::unique_ptr<HistoryDatabaseCategorySelectorView> selector;
    ChangesTarget target;
    Platform::Ref<ReportOptions> options;
    std::unique_ptr<Platform::ObjectController> controller;
};

} // namespace HistoryDatabaseCategorySelectorViewTestFile

using namespace HistoryDatabaseCategorySelectorViewTestFile;

// A new selector ticks every category; its value follows the database's
// order while the table shows the categories by their titles, with the
// columns and header image the history lists share.
TEST_F(HistoryDatabaseCategorySelectorViewTest, NewSelectorHasEveryCategoryEnabled)
{
    EXPECT_EQ(selector->enabledHistoryCategories(), allNames);
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Arts"), QStringLiteral("Science"), QStringLiteral("Wars")}));
    EXPECT_TRUE(target.senders.isEmpty()) << "making the selector reports nothing";

    ASSERT_NE(selector->contentView(), nullptr);
    EXPECT_EQ(selector->contentView()->frame(), QRectF(0, 0, 260, 240));
    AquaSelectionContextualTableView* table = selector->tableView();
    ASSERT_NE(table, nullptr);
    for (const QString& column : {HistoryDatabaseCategorySelectorView::EnabledColumn,
                                  HistoryDatabaseCategorySelectorView::IconColumn,
                                  HistoryDatabaseCategorySelectorView::NameColumn})
        EXPECT_GE(table->columnWithIdentifier(column), 0) << column.toStdString();
    const Platform::TableColumn* icon = table->tableColumnWithIdentifier(HistoryDatabaseCategorySelectorView::IconColumn);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->headerImageName, QStringLiteral("PersonEventTableHeader"));
    const auto wrappers = selector->categoryWrappers();
    ASSERT_EQ(wrappers.size(), 3);
    EXPECT_EQ(wrappers.first()->valueForKeyPath(QStringLiteral("historyCategory.icon")).toString(),
              QStringLiteral("HistoryCategory_War"));
}

// A list ticks exactly the categories it names, whatever else it holds, and
// each setting reports once; the value keeps the database's order.
TEST_F(HistoryDatabaseCategorySelectorViewTest, SettingAListTicksExactlyTheNamedCategories)
{
    struct Case {
        const char* what;
        QVariant list;
        QStringList expected;
    };
    const QList<Case> cases{
        {"one name", QStringList{QStringLiteral("science")}, {QStringLiteral("science")}},
        {"a name no category has beside a real one", QStringList{QStringLiteral("war"), QStringLiteral("piracy")},
         {QStringLiteral("war")}},
        {"only unknown names", QStringList{QStringLiteral("piracy")}, {}},
        {"an empty list", QStringList(), {}},
        {"names out of order", QStringList{QStringLiteral("culture"), QStringLiteral("war")},
         {QStringLiteral("war"), QStringLiteral("culture")}},
        {"non-strings are ignored", QVariantList{42, QStringLiteral("science"), QVariant()}, {QStringLiteral("science")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selector->activateAll();
        target.senders.clear();
        selector->setEnabledHistoryCategories(c.list);
        EXPECT_EQ(selector->enabledHistoryCategories(), c.expected);
        EXPECT_EQ(target.senders, QList<QObject*>{selector.get()});
    }
}

// None leaves every tick as it is but still tells the target and writes the
// unchanged list to the bound options.
TEST_F(HistoryDatabaseCategorySelectorViewTest, SettingNoneKeepsTheTicksButStillReports)
{
    bindToOptions(QStringList{QStringLiteral("war"), QStringLiteral("culture")});
    ASSERT_EQ(selector->enabledHistoryCategories(), (QStringList{QStringLiteral("war"), QStringLiteral("culture")}));
    target.senders.clear();
    options->writes = 0;

    selector->setEnabledHistoryCategories(QVariant());
    EXPECT_EQ(selector->enabledHistoryCategories(), (QStringList{QStringLiteral("war"), QStringLiteral("culture")}));
    EXPECT_EQ(target.senders, QList<QObject*>{selector.get()});
    EXPECT_EQ(options->writes, 1);
    EXPECT_EQ(options->categories.toStringList(), (QStringList{QStringLiteral("war"), QStringLiteral("culture")}));
}

// A target that does not answer the action (or none at all) is skipped; the
// binding is still written.
TEST_F(HistoryDatabaseCategorySelectorViewTest, TargetThatDoesNotAnswerTheActionIsSkipped)
{
    bindToOptions(QStringList(allNames));
    target.senders.clear();
    QObject silent;
    struct Case {
        const char* what;
        QObject* target;
        QString action;
    };
    const QList<Case> cases{{"a target without the method", &silent, QStringLiteral("categoriesChanged:")},
                            {"a method the target lacks", &target, QStringLiteral("somethingElse:")},
                            {"no action", &target, QString()},
                            {"no target", nullptr, QStringLiteral("categoriesChanged:")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selector->setChangesTarget(c.target);
        selector->setChangesAction(c.action);
        options->writes = 0;
        selector->deactivateAll();
        EXPECT_TRUE(selector->enabledHistoryCategories().isEmpty());
        EXPECT_EQ(options->writes, 1);
        EXPECT_TRUE(options->categories.toStringList().isEmpty());
        selector->activateAll();
        EXPECT_EQ(options->categories.toStringList(), allNames);
    }
    EXPECT_TRUE(target.senders.isEmpty());
}

// Bound to the report's options: the options' list ticks the boxes (without
// echoing back), and every change the user makes is written back.
TEST_F(HistoryDatabaseCategorySelectorViewTest, WritesTheUsersChangesBackThroughTheBinding)
{
    // The person report's default: no categories.
    bindToOptions(QStringList());
    EXPECT_TRUE(selector->enabledHistoryCategories().isEmpty());
    EXPECT_EQ(options->writes, 0) << "an arriving value is not written back";
    EXPECT_EQ(target.senders.size(), 1) << "an arriving value is reported to the target";

    // A click on the box of "Wars", through the table as the cell writes it.
    clickBox(QStringLiteral("Wars"));
    EXPECT_EQ(options->categories.toStringList(), QStringList{QStringLiteral("war")});
    EXPECT_EQ(options->writes, 1);
    EXPECT_EQ(target.senders.size(), 2);
    clickBox(QStringLiteral("Arts"));
    EXPECT_EQ(options->categories.toStringList(), (QStringList{QStringLiteral("war"), QStringLiteral("culture")}));
    clickBox(QStringLiteral("Wars"));
    EXPECT_EQ(options->categories.toStringList(), QStringList{QStringLiteral("culture")});

    // The buttons.
    selector->activateAll();
    EXPECT_EQ(options->categories.toStringList(), allNames);
    selector->deactivateAll();
    EXPECT_TRUE(options->categories.toStringList().isEmpty());

    // A change of the options (another report's settings) reaches the boxes.
    options->setValueForKey(QStringList{QStringLiteral("science")}, QStringLiteral("enabledHistoryCategories"));
    EXPECT_EQ(selector->enabledHistoryCategories(), QStringList{QStringLiteral("science")});

    // Unbound, changes stay in the selector.
    Platform::unbind(selector.get(), HistoryDatabaseCategorySelectorView::EnabledHistoryCategoriesBinding);
    const int writes = options->writes;
    selector->activateAll();
    EXPECT_EQ(options->writes, writes);
    EXPECT_EQ(options->categories.toStringList(), QStringList{QStringLiteral("science")});
}

// A controller without content answers a marker: the ticks stay.
TEST_F(HistoryDatabaseCategorySelectorViewTest, ControllerWithoutSelectionLeavesTheTicks)
{
    selector->setEnabledHistoryCategories(QStringList{QStringLiteral("science")});
    controller = std::make_unique<Platform::ObjectController>();
    ASSERT_TRUE(Platform::bind(selector.get(), HistoryDatabaseCategorySelectorView::EnabledHistoryCategoriesBinding,
                               controller.get(), QStringLiteral("selection.enabledHistoryCategories")));
    EXPECT_EQ(selector->enabledHistoryCategories(), QStringList{QStringLiteral("science")});
}

// A rebuilt database replaces its categories: the rows follow, keeping the
// ticks by name, and still read their names.
TEST_F(HistoryDatabaseCategorySelectorViewTest, RebuiltDatabaseKeepsTheTicks)
{
    selector->setEnabledHistoryCategories(QStringList{QStringLiteral("war"), QStringLiteral("culture")});
    const HistoryCategory* before = selector->categoryWrappers().first()->historyCategory();
    target.senders.clear();

    ASSERT_TRUE(HistoryDatabase::sharedHistoryDatabase()->collectFilesAndRebuildDatabase(true));
    const auto wrappers = selector->categoryWrappers();
    ASSERT_EQ(wrappers.size(), 3);
    EXPECT_NE(wrappers.first()->historyCategory(), before);
    EXPECT_EQ(selector->enabledHistoryCategories(), (QStringList{QStringLiteral("war"), QStringLiteral("culture")}));
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Arts"), QStringLiteral("Science"), QStringLiteral("Wars")}));
    EXPECT_TRUE(target.senders.isEmpty());
}

#include "HistoryDatabaseCategorySelectorViewTest.moc"
