/*
 * Checks which stored names are offered for a typed beginning, and how a combo box lists them and
 * completes its text inline. The fixture inserts persons into a fresh tree and can save and reopen
 * it, so the same expectations run against objects in memory and against values read from the
 * file. Query tests call the static completion function through complete(). Combo box tests type
 * keys into a box tied to Person.lastName and compare its items, its text and its selection.
 */
#include "Classes/Foundation/AutoCompletition.h"
#include "support/TestSupport.h"

#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeFixture.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Platform/Base/UserDefaults.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <sqlite3.h>

using namespace Platform;

namespace AutoCompletitionTestFile {

using Testing::pressKey;
using Testing::typeText;

// The titles in the order shown, since the tests check the order as well as the content.
QStringList items(const QComboBox& box)
{
    QStringList titles;
    for (int i = 0; i < box.count(); ++i) titles << box.itemText(i);
    return titles;
}

class AutoCompletitionFixture : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        StandardUserDefaults::setStandardUserDefaults();
    }

    // The returned pointer stays usable because a reference to the object is put into the kept
    // list; it must not be used after reopen(), which empties that list.
    Person* addPerson(const QString& lastName)
    {
        ManagedObjectRef object = context->insertNewObject(QStringLiteral("Person"));
        auto* person = dynamic_cast<Person*>(object.get());
        person->setLastName(lastName);
        kept.append(object);
        return person;
    }
    void TearDown() override { kept.clear(); }
    // Saves first, so that nothing is lost, then drops the references before the tree they belong
    // to is replaced. Pointers from addPerson() are invalid afterwards.
    void reopen()
    {
        ASSERT_TRUE(context->save());
        kept.clear();
        TreeFixture::reopen();
    }

    QList<ManagedObjectRef> kept;

    QStringList complete(const QString& beginning, const QStringList& omitting = {})
    {
        return AutoCompletition::autoCompletitionStringsForObjectName(QStringLiteral("Person"), QStringLiteral("lastName"),
                                                                      context.get(), beginning, omitting);
    }
};

// One query: the typed text in UTF-8, the values to leave out, and the result in its exact order.
struct Case {
    const char* typed;
    QStringList omitting;
    QStringList expected;
};

// Run against unsaved objects and against the same values read from the file.
class AutoCompletitionQueryTest : public AutoCompletitionFixture, public ::testing::WithParamInterface<bool> {};

// Order is by length, then by folded text. For "mil" that is Mills with 5 letters, Miller with 6
// and Millbrook with 9, and Mills comes once although two persons have it. Folding drops case and
// accents, so a typed "ö" also finds Olsen. "%" and "_" stand for themselves: "a_" finds a_b but
// not axb. Omitted values are compared exactly, so "mills" does not remove Mills.
TEST_P(AutoCompletitionQueryTest, MatchesPrefixesFoldedLiterallyShortestFirst)
{
    for (const char* name : {"Miller", "Mills", "Millbrook", "Mills", "Åsa", "Öberg", "Olsen", "O'Brien", "100%", "100 years",
                             "a_b", "axb", "Ängel"})
        addPerson(QString::fromUtf8(name));
    addPerson(QString());   // no value: never offered
    if (GetParam()) reopen();

    const Case cases[] = {
        {"mil", {}, {"Mills", "Miller", "Millbrook"}},
        {"MIL", {"MIL"}, {"Mills", "Miller", "Millbrook"}},
        {"ö", {}, {QStringLiteral("Öberg"), "Olsen", "O'Brien"}},
        {"ÅS", {}, {QStringLiteral("Åsa")}},
        {"a", {}, {"a_b", QStringLiteral("Åsa"), "axb", QStringLiteral("Ängel")}}, // folded order: "_" before letters
        {"O'B", {}, {"O'Brien"}},
        {"100%", {}, {"100%"}},
        {"%", {}, {}},
        {"a_", {}, {"a_b"}},
        {"_", {}, {}},
        {"Mills", {"Mills"}, {}},            // typed exactly: not offered
        {"mills", {"mills"}, {"Mills"}},     // in another case: offered
        {"Mill", {"Mill"}, {"Mills", "Miller", "Millbrook"}},
        {"Millbrookx", {}, {}},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(complete(typed, c.omitting), c.expected) << c.typed;
    }
}

TEST_P(AutoCompletitionQueryTest, OffersAtMostTheLimitShortestFirst)
{
    // Added from 40 down to 1, so the expected order cannot come from the order of insertion. Two
    // digits with a leading zero make these names equally long and let text order match number
    // order.
    for (int i = 40; i > 0; --i) addPerson(QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0')));
    addPerson(QStringLiteral("Nam"));
    addPerson(QStringLiteral("Namexyz-long"));
    if (GetParam()) reopen();

    const QStringList result = complete(QStringLiteral("n"));
    ASSERT_EQ(result.size(), AutoCompletition::MaximumCompletions);
    EXPECT_EQ(result.first(), QStringLiteral("Nam"));
    EXPECT_EQ(result.at(1), QStringLiteral("Name01"));
    // Nam and Name01 to Name19 make 20 results. Namexyz-long matches too, but as the longest it
    // falls behind the limit.
    EXPECT_EQ(result.last(), QStringLiteral("Name19"));
    // Omitted values do not take places of the limit.
    const QStringList omitting = complete(QStringLiteral("n"), {QStringLiteral("Nam")});
    // With Nam left out, Name20 moves up and the result still has 20 entries; omitting after the
    // cut would leave 19.
    ASSERT_EQ(omitting.size(), AutoCompletition::MaximumCompletions);
    EXPECT_EQ(omitting.first(), QStringLiteral("Name01"));
    EXPECT_EQ(omitting.last(), QStringLiteral("Name20"));
}

// false runs the queries on unsaved objects, true after saving and reopening.
INSTANTIATE_TEST_SUITE_P(UnsavedAndSaved, AutoCompletitionQueryTest, ::testing::Bool());

// The file still holds Miller and Milton, but the pending rename and deletion count, and so does
// the unsaved Milo. The result is ordered by length: 4, 5 and 8 letters.
TEST_F(AutoCompletitionFixture, UnsavedChangesOfSavedObjectsCount)
{
    Person* renamed = addPerson(QStringLiteral("Miller"));
    Person* deleted = addPerson(QStringLiteral("Milton"));
    addPerson(QStringLiteral("Mills"));
    ASSERT_TRUE(context->save());
    renamed->setLastName(QStringLiteral("Millward"));
    ASSERT_TRUE(context->deleteObject(deleted));
    addPerson(QStringLiteral("Milo"));
    EXPECT_EQ(complete(QStringLiteral("mil")), (QStringList{"Milo", "Mills", "Millward"}));
}

TEST_F(AutoCompletitionFixture, UnknownKeyOrEntityOffersNothingAndLogs)
{
    addPerson(QStringLiteral("Miller"));
    reopen();
    // Cleared once, so the messages looked for below can only come from this test.
    Testing::clearCapturedLog();
    // The key must be an attribute of the entity. Text that merely contains SQL is no such name,
    // so the result is empty and the log names the key.
    EXPECT_TRUE(AutoCompletition::autoCompletitionStringsForObjectName(QStringLiteral("Person"), QStringLiteral("lastName' OR 1=1 --"),
                                                                       context.get(), QStringLiteral("m"))
                    .isEmpty());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("AutoCompletition: no completions for Person.lastName' OR 1=1 --")));
    EXPECT_TRUE(AutoCompletition::autoCompletitionStringsForObjectName(QStringLiteral("Persons"), QStringLiteral("lastName"),
                                                                       context.get(), QStringLiteral("m"))
                    .isEmpty());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("There is no entity named Persons.")));
    // Not a text attribute.
    EXPECT_TRUE(AutoCompletition::autoCompletitionStringsForObjectName(QStringLiteral("Person"), QStringLiteral("isFemale"),
                                                                       context.get(), QString())
                    .isEmpty());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("isFemale is not a text attribute of Person.")));
    EXPECT_TRUE(AutoCompletition::autoCompletitionStringsForObjectName(QStringLiteral("Person"), QStringLiteral("lastName"), nullptr,
                                                                       QStringLiteral("m"))
                    .isEmpty());
    EXPECT_EQ(complete(QStringLiteral("m")), QStringList{"Miller"}); // and the tree is as it was
}

TEST_F(AutoCompletitionFixture, PrefixSearchOfTheFoldedColumnUsesItsIndex)
{
    addPerson(QStringLiteral("Miller"));
    reopen();
    ASSERT_EQ(complete(QStringLiteral("m")), QStringList{"Miller"});
    // The statement is written out here and not taken from the class, so a change of the real
    // query has to be repeated here. It asks for the prefix "m" as a range from 'm' up to but
    // excluding 'n', a form for which SQLite can use an index on the folded column.
    sqlite3_stmt* plan = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(context->store()->db(),
                                 "EXPLAIN QUERY PLAN SELECT a_lastName FROM e_Person WHERE f_lastName >= 'm' AND f_lastName < 'n' "
                                 "GROUP BY a_lastName",
                                 -1, &plan, nullptr),
              SQLITE_OK);
    // Collects column 3 of the plan, the readable description in which SQLite names an index it
    // uses.
    QString details;
    while (sqlite3_step(plan) == SQLITE_ROW) details += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    // Frees the statement before the check, as an open one would stand in the way of closing the
    // database.
    sqlite3_finalize(plan);
    EXPECT_TRUE(details.contains(QStringLiteral("i_Person_f_lastName"))) << details.toStdString();
}

// --- the combo box ------------------------------------------------------------------

class AutoCompletitionComboBoxTest : public AutoCompletitionFixture {
protected:
    // The box is created after reopen(), so that it is given the context in use during the test
    // and reads saved values.
    void SetUp() override
    {
        AutoCompletitionFixture::SetUp();
        for (const char* name : {"Miller", "Mills", "Millbrook", "Berg"}) addPerson(QString::fromUtf8(name));
        reopen();
        box = std::make_unique<AutoCompletitionComboBox>(QRectF(0, 0, 160, 24));
        box->setName(QStringLiteral("Person"), QStringLiteral("lastName"), context.get());
    }
    // The box goes first, before the fixture it draws its values from is cleared.
    void TearDown() override
    {
        box.reset();
        AutoCompletitionFixture::TearDown();
    }

    std::unique_ptr<AutoCompletitionComboBox> box;
};

TEST_F(AutoCompletitionComboBoxTest, TypingListsAndCompletesInline)
{
    EXPECT_TRUE(box->awakeFromNibCalled());
    EXPECT_TRUE(box->completes());
    EXPECT_FALSE(box->hasAutoCompletitions()); // nothing fetched before typing
    typeText(box.get(), QStringLiteral("mil"));
    EXPECT_EQ(items(*box), (QStringList{"Mills", "Miller", "Millbrook"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("Mills"));
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("ls"));
    // The cursor stays behind the typed part while the completed rest is selected after it, so the
    // next key replaces that rest.
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 3);

    // Typing on replaces the selected rest; Backspace does not complete again.
    typeText(box.get(), QStringLiteral("le"));
    // The "l" replaces "ls" and gives Mill, completed to Mills again; the "e" then replaces "s"
    // and gives Mille, for which only Miller is left.
    EXPECT_EQ(box->currentText(), QStringLiteral("Miller"));
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("r"));
    EXPECT_EQ(items(*box), QStringList{"Miller"});
    pressKey(box.get(), Qt::Key_Backspace); // removes the selected "r"
    pressKey(box.get(), Qt::Key_Backspace);
    // Mills would match again, yet nothing is added, otherwise deleting could never get past a
    // completion.
    EXPECT_EQ(box->currentText(), QStringLiteral("Mill"));
    EXPECT_FALSE(box->lineEdit()->hasSelectedText());
}

TEST_F(AutoCompletitionComboBoxTest, RecomputingIgnoresTheInlineSelection)
{
    typeText(box.get(), QStringLiteral("Mi"));
    ASSERT_EQ(box->currentText(), QStringLiteral("Mills"));
    ASSERT_EQ(box->lineEdit()->selectedText(), QStringLiteral("lls"));
    // Only the part before the selection counts as typed. Taking the whole text "Mills" would
    // leave just that name in the list.
    box->controlTextDidChange(nullptr);
    EXPECT_EQ(box->currentAutoCompletitions(), (QStringList{"Mills", "Miller", "Millbrook"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("Mills")); // reloading kept text and selection
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("lls"));
}

TEST_F(AutoCompletitionComboBoxTest, DataSourceAndInlineCompletionAnswers)
{
    // Before anything is computed the answers are zero, an invalid value and a null string.
    EXPECT_EQ(box->numberOfItemsInComboBox(box.get()), 0);
    // The cast picks the overload that takes an index; the other one takes text.
    EXPECT_FALSE(box->comboBox(box.get(), qint64(0)).isValid());
    EXPECT_TRUE(box->comboBox(box.get(), QStringLiteral("mi")).isNull());
    box->setStringValue(QStringLiteral("mil"));
    box->comboBoxWillPopUp(nullptr); // computes for the current text
    EXPECT_EQ(box->numberOfItemsInComboBox(box.get()), 3);
    // Valid indexes run from 0 to 2 here, so index 3 gives an invalid value.
    EXPECT_EQ(box->comboBox(box.get(), qint64(1)).toString(), QStringLiteral("Miller"));
    EXPECT_FALSE(box->comboBox(box.get(), qint64(3)).isValid());
    EXPECT_EQ(box->comboBox(box.get(), QStringLiteral("MILLE")), QStringLiteral("Miller"));
    EXPECT_TRUE(box->comboBox(box.get(), QStringLiteral("millbrooks")).isNull()); // no completion is longer
    EXPECT_TRUE(box->comboBox(box.get(), QStringLiteral("x")).isNull());
    EXPECT_TRUE(box->comboBox(box.get(), QString()).isNull());
    // Opening again keeps what was computed.
    box->setStringValue(QStringLiteral("b"));
    box->comboBoxWillPopUp(nullptr);
    // Berg alone would match the new text, so three items prove that nothing was computed again.
    EXPECT_EQ(box->numberOfItemsInComboBox(box.get()), 3);
}

TEST_F(AutoCompletitionComboBoxTest, WithoutNameKeyOrContextOffersNothing)
{
    AutoCompletitionComboBox bare;
    typeText(&bare, QStringLiteral("mil"));
    EXPECT_EQ(bare.count(), 0);
    EXPECT_EQ(bare.currentText(), QStringLiteral("mil"));
    EXPECT_FALSE(bare.hasAutoCompletitions());
    bare.setName(QStringLiteral("Person"), QStringLiteral("lastName"), context.get());
    // References to objects are dropped before the context they belong to.
    kept.clear();
    context.reset(); // the context goes away; the box does not keep it
    bare.controlTextDidChange(nullptr);
    EXPECT_FALSE(bare.hasAutoCompletitions());
}

TEST_F(AutoCompletitionComboBoxTest, FollowsTheSettingLive)
{
    UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("AutoCompletitionEnabled"));
    EXPECT_FALSE(box->completes());
    typeText(box.get(), QStringLiteral("mil"));
    EXPECT_EQ(box->currentText(), QStringLiteral("mil"));
    EXPECT_EQ(items(*box), (QStringList{"Mills", "Miller", "Millbrook"})); // the list still works
    // Emptied so that the next key starts a new text instead of continuing "mil".
    box->setStringValue(QString());

    UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("AutoCompletitionEnabled"));
    EXPECT_TRUE(box->completes());
    typeText(box.get(), QStringLiteral("b"));
    EXPECT_EQ(box->currentText(), QStringLiteral("Berg"));
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("erg"));

    // Other keys are ignored.
    UserDefaults::standardUserDefaults()->setInteger(0, QStringLiteral("SomethingElse"));
    // Called directly to show that a notice about another key leaves the setting as it is.
    box->observeValueForKeyPath(QStringLiteral("SomethingElse"));
    EXPECT_TRUE(box->completes());
}

} // namespace AutoCompletitionTestFile
