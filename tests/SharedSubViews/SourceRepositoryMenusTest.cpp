/*
 * Builds the source repository menu from a fixture's context and compares it, row by row, with a
 * written-out list of expected rows. Each test makes its repositories first, describes the menu as
 * Row values, and hands both to expectRows, which checks titles, separators, represented objects
 * and icons. The cases vary the target, the action and the none option, since the edit item is
 * expected only when target and action are both given.
 */
#include "Classes/SharedSubViews/SourceRepositoryMenus.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "support/TestSupport.h"

#include "OrvantaCore/TreeFixture.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

namespace SourceRepositoryMenusTestCpp {

using MenuPtr = std::unique_ptr<Platform::Menu>;

class SourceRepositoryMenusTest : public TreeFixture {
protected:
    Platform::Ref<SourceRepository> repository(const QString& name)
    {
        BaseObjectRef object = ContextAdditions::createNewSourceRepository(*context);
        Platform::Ref<SourceRepository> r(dynamic_cast<SourceRepository*>(object.get()));
        EXPECT_TRUE(r);
        r->setName(name);
        return r;
    }
    static QString text(const char* key) { return Platform::localizedString(QLatin1String(key)); }
};

// What one row of the menu must be: a separator, or a title with or without
// a repository.
struct Row {
    QString title;   // empty: a separator
    // Owns nothing: the Ref locals in the test are declared before the rows and so outlive them.
    SourceRepository* repository = nullptr;
};

void expectRows(const Platform::Menu& menu, const QList<Row>& rows)
{
    // A wrong count ends this helper before an index can run past either list, but the calling
    // test carries on.
    ASSERT_EQ(menu.numberOfItems(), rows.size());
    for (qint64 index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        const Platform::MenuItem* item = menu.itemAtIndex(index);
        const Row& row = rows.at(index);
        EXPECT_EQ(item->isSeparatorItem(), row.title.isEmpty());
        if (row.title.isEmpty()) continue;
        EXPECT_EQ(item->title(), row.title);
        // Rows for the none and edit items carry a null repository, so this also checks that those
        // items represent no repository.
        EXPECT_EQ(Platform::objectFromVariant<SourceRepository>(item->representedObject()), row.repository);
        if (row.repository) {
            ASSERT_EQ(item->image().size(), QSize(16, 16));
            EXPECT_EQ(item->image(), Platform::Images::imageNamed(row.repository->objectIcon(), QSizeF(16, 16)));
        }
    }
}

TEST_F(SourceRepositoryMenusTest, RepositoriesSortedByNameBetweenTheNoneAndEditItems)
{
    // Created in exactly the reverse of the expected order, so a menu that kept creation order
    // would fail.
    auto state = repository(QStringLiteral("State Archive"));
    auto church = repository(QStringLiteral("Church Registry"));
    auto unnamed = repository(QString());
    // An empty description would make expectRows take this row for a separator.
    ASSERT_FALSE(unnamed->objectDescription().isEmpty());
    QObject editor;

    struct Case {
        const char* name;
        QObject* target;
        QString action;
        bool includeNone;
        QList<Row> rows;
    };
    const QList<Row> repositories{{unnamed->objectDescription(), unnamed.get()},
                                  {QStringLiteral("Church Registry"), church.get()},
                                  {QStringLiteral("State Archive"), state.get()}};
    const Row none{text("_NoSourceRepositoryMenuItem")};
    const Row edit{text("_EditSourceRepositoriesMenuItem")};
    const Case cases[] = {
        {"repositories only", nullptr, QString(), false, repositories},
        {"none option", nullptr, QString(), true, QList<Row>{none, Row{}} + repositories},
        {"edit item", &editor, QStringLiteral("editRepositories:"), false, repositories + QList<Row>{Row{}, edit}},
        {"target without action", &editor, QString(), false, repositories},
        {"action without target", nullptr, QStringLiteral("editRepositories:"), false, repositories},
        {"everything", &editor, QStringLiteral("editRepositories:"), true,
         QList<Row>{none, Row{}} + repositories + QList<Row>{Row{}, edit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "everything" expects seven rows: none, separator, three repositories, separator, edit;
        // the last is then index 6.
        MenuPtr menu(SourceRepositoryMenus::allSourceRepositoriesInContext(*context, c.target, c.action, c.includeNone));
        expectRows(*menu, c.rows);
        const Platform::MenuItem* last = menu->itemAtIndex(menu->numberOfItems() - 1);
        // True only for "edit item" and "everything"; the other cases end with a repository.
        if (c.rows.last().title == edit.title) {
            EXPECT_EQ(last->target(), &editor);
            EXPECT_EQ(last->action(), c.action);
        }
    }
    // If the lookup handed back the key itself, expected and actual titles would still agree, so
    // the titles are compared with the raw keys here.
    EXPECT_NE(none.title, QStringLiteral("_NoSourceRepositoryMenuItem"));
    EXPECT_NE(edit.title, QStringLiteral("_EditSourceRepositoriesMenuItem"));
}

TEST_F(SourceRepositoryMenusTest, WithoutRepositoriesTheEditItemFollowsTheNoneSeparatorDirectly)
{
    QObject editor;
    MenuPtr menu(SourceRepositoryMenus::allSourceRepositoriesInContext(*context, &editor, QStringLiteral("editRepositories:"), true));
    // With no repositories a single separator stands between the two items, not one for each
    // neighbour.
    expectRows(*menu, {{text("_NoSourceRepositoryMenuItem")}, {}, {text("_EditSourceRepositoriesMenuItem")}});
    MenuPtr bare(SourceRepositoryMenus::allSourceRepositoriesInContext(*context, &editor, QStringLiteral("editRepositories:"), false));
    // Without the none item there is nothing to divide, so no separator leads the menu.
    expectRows(*bare, {{text("_EditSourceRepositoriesMenuItem")}});
}

} // namespace SourceRepositoryMenusTestCpp
