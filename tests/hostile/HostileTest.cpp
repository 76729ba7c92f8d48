#include "hostile/HostileCases.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every crafted input through the program that meets it: refused or taken in
// as the case says, promptly, without a crash and without the secret.
TEST(HostileInputTest, EveryCaseEndsAsExpected)
{
    for (const Hostile::Case& c : Hostile::cases()) {
        SCOPED_TRACE(c.name.toStdString());
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString input = c.make(work.path());
        if (input.isEmpty()) {
            ADD_FAILURE() << "cannot make the input";
            continue;
        }
        // Generous: the sanitizer build runs the same table.
        const Hostile::Run run = Hostile::run(c, input, work.path(), 120000);
        const QString verdict = Hostile::judge(c, run, work.path());
        EXPECT_TRUE(verdict.isEmpty()) << verdict.toStdString();
    }
}
