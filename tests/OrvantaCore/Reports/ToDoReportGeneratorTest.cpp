// The to-do report: which to-dos it lists and in what order, what is
// overdue on the report's day, how it names the records of a to-do (linked,
// private persons by name only), notes, and a report without a tree.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ToDoReportGenerator.h"

#include <QFile>

namespace ToDoReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

QByteArray toDoTree()
{
    return caseTree("todo-graphical-en");
}

// Imports the case tree for each test and fixes language, date format and day, so the expected
// texts do not depend on the machine or on when the tests run.
class ToDoReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        const QByteArray tree = toDoTree();
        // A failed assertion here also skips the test body, so a tree that could not be read is
        // reported as such and not as a row of wrong lists.
        ASSERT_FALSE(tree.isEmpty());
        importTree(tree);
        generator = Platform::Ref<ToDoReportGenerator>(new ToDoReportGenerator(context.get()));
        generator->setLocalizationIdentifier(QStringLiteral("en"));
        generator->setShouldReformatAllDatesToLocalized(true);
        // This day lies between the due dates of two high-priority to-dos: the one due 1 March
        // 2001 is overdue, the one due 2 January 2099 is not.
        generator->setReferenceDate(QDate(2026, 12, 20));
    }

    // Asks the generator anew on each call, so a changed option or to-do shows in the next result
    // without any reset.
    QStringList titles() const
    {
        QStringList list;
        for (const Platform::Ref<ToDo>& toDo : generator->toDos()) list.append(toDo->title());
        return list;
    }

    // Searches the store and not the generator's list, so it also finds closed and private to-dos.
    // The result is empty if no title matches.
    Platform::Ref<ToDo> toDoTitled(const QString& title) const
    {
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("ToDo"))))
            if (auto* toDo = dynamic_cast<ToDo*>(object.get()); toDo && toDo->title() == title) return Platform::Ref<ToDo>(toDo);
        return {};
    }

    Platform::Ref<ToDoReportGenerator> generator;
};

TEST_F(ToDoReportGeneratorTest, OpenToDosByStatusThenPriorityThenDueDate)
{
    // In progress; open: high, medium, low; waiting. The closed one is left out.
    EXPECT_EQ(titles(), (QStringList{"Find the marriage record", "Check the birth date", "Verify the adoption papers",
                                     "Order the emigration file", "Write to the state archive"}));
    generator->setValueForKey(true, QStringLiteral("includeClosedToDos"));
    EXPECT_EQ(titles().last(), "Interview Aunt Maria");
    EXPECT_EQ(titles().size(), 6);

    // Within a priority the earlier due date first, an undated one last.
    const Platform::Ref<ToDo> adoption = toDoTitled(QStringLiteral("Verify the adoption papers"));
    ASSERT_NE(adoption, nullptr);
    // Moves the to-do from medium to high priority, beside "Check the birth date", so that only
    // the due date orders the two. It has none yet and comes second; with 1 JAN 2050 it goes ahead
    // of 2 January 2099. mid(1, 2) skips the one in progress.
    adoption->setPriority(2);
    generator->setValueForKey(false, QStringLiteral("includeClosedToDos"));
    EXPECT_EQ(titles().mid(1, 2), (QStringList{"Check the birth date", "Verify the adoption papers"}));
    adoption->setDueDate(QStringLiteral("1 JAN 2050"));
    EXPECT_EQ(titles().mid(1, 2), (QStringList{"Verify the adoption papers", "Check the birth date"}));

    // A private to-do is not listed.
    adoption->setIsPrivate(true);
    EXPECT_FALSE(titles().contains("Verify the adoption papers"));
}

TEST_F(ToDoReportGeneratorTest, OverdueIsCountedFromTheReportsDayAndNeverForClosedToDos)
{
    generator->setValueForKey(true, QStringLiteral("includeClosedToDos"));
    // The closed to-do gets a date before all the days tried below. If its status were ignored,
    // the first case would already count one instead of none.
    toDoTitled(QStringLiteral("Interview Aunt Maria"))->setDueDate(QStringLiteral("1 JAN 1990"));
    // Each case moves the report's day forward: by 2026 only the to-do due 1 March 2001 has
    // passed, and 3 January 2099 is one day after the next due date, which makes two.
    struct Case {
        QDate today;
        int overdue;
    } cases[] = {{QDate(2000, 1, 1), 0}, {QDate(2026, 12, 20), 1}, {QDate(2099, 1, 3), 2}, {QDate(2100, 1, 1), 3}};
    for (const Case& c : cases) {
        generator->setReferenceDate(c.today);
        const QStringList lines = report(*generator);
        // Counts lines, so this works as a count of to-dos only while each one has its marks
        // within a single row.
        EXPECT_EQ(linesContaining(lines, "overdue").size(), c.overdue) << c.today.toString(Qt::ISODate).toStdString() << "\n"
                                                                       << lines.join('\n').toStdString();
    }
}

TEST_F(ToDoReportGeneratorTest, RecordsAreNamedAndLinkedAndPrivatePersonsShowTheirNameOnly)
{
    const QStringList lines = report(*generator);
    // A to-do written under two persons is one to-do about both, by name.
    EXPECT_EQ(linesContaining(lines, "Find the marriage record"),
              QStringList{"row: Find the marriage record / Research | High | 1 March 2001 / overdue | Anna Schmidt (1940–) / Karl Schmidt (1938–2010)"});
    EXPECT_EQ(linesContaining(lines, "Check the birth date"),
              QStringList{"row: Check the birth date / General | High | 2 January 2099 | Anna Schmidt: Birth, 24 December 1940"});
    // A missing due date leaves its column empty instead of dropping it. The person appears
    // without the years in brackets that Anna and Karl Schmidt have above.
    EXPECT_EQ(linesContaining(lines, "Verify the adoption papers"),
              QStringList{"row: Verify the adoption papers / Research | Medium |  | Greta Hoffmann"});
    EXPECT_EQ(linesContaining(lines, "Ask the parish office"), QStringList{"row: Ask the parish office in Hamburg for the register of 1966."});
    for (const QVariantMap& attributes : runsWithText(elements, QStringLiteral("Karl Schmidt")))
        EXPECT_TRUE(attributes.contains(ReportControllerObjectIDAttribute));
    // The loop before this passes when it finds no runs at all; this check makes sure that there
    // was a name to look at.
    EXPECT_FALSE(runsWithText(elements, QStringLiteral("Karl Schmidt")).isEmpty());

    generator->setValueForKey(false, QStringLiteral("showToDoNotes"));
    EXPECT_TRUE(linesContaining(report(*generator), "Ask the parish office").isEmpty());
}

TEST_F(ToDoReportGeneratorTest, TheTextualStyleTellsEachToDoInASentence)
{
    generator->setUseTextualStyle(true);
    const QStringList lines = report(*generator);
    EXPECT_EQ(linesContaining(lines, "Find the marriage record"),
              QStringList{"text: Find the marriage record (Research; high priority; due 1 March 2001, overdue). About: Anna Schmidt "
                          "(1940–) and Karl Schmidt (1938–2010)."});
    // The headings carry the number of to-dos under them. One in progress and three open, with the
    // waiting one, make up the five of the default list.
    EXPECT_EQ(linesContaining(lines, "In Progress (1)").size(), 1);
    EXPECT_EQ(linesContaining(lines, "Open (3)").size(), 1);
}

TEST_F(ToDoReportGeneratorTest, NoToDosAndNoTreeAreToldApart)
{
    // The to-dos are closed, not deleted: the tree still has them, but with closed ones left out
    // by default the report has nothing to list and says so in a line.
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("ToDo"))))
        dynamic_cast<ToDo*>(object.get())->setStatus(ToDo::StatusClosed);
    EXPECT_EQ(linesContaining(report(*generator), "There are no to-dos to list.").size(), 1);

    // Without a context the generator reports an error code and gives no elements at all, unlike
    // the empty list above, which still yields a report.
    ToDoReportGenerator withoutTree(nullptr);
    Platform::Error error;
    EXPECT_FALSE(withoutTree.canGenerate(&error));
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
    EXPECT_TRUE(withoutTree.generateReportElementsWithError(&error).isEmpty());
}

} // namespace ToDoReportGeneratorTestFile
