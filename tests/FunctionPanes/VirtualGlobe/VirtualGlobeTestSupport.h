#pragma once

// What the globe's view tests share: running some of their own tests again
// in a child process whose windows have a backing scale of 2 (Qt's scale
// factor is fixed once a process has its first window).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace VirtualGlobeTesting {

// True in the child that runs at backing scale 2.
inline bool isBackingScale2Child()
{
    return qEnvironmentVariable("ORVANTA_TEST_BACKING_SCALE") == QLatin1String("2");
}

// Runs the named tests ("Suite.Name") in such a child and expects each to pass.
inline void expectPassingAtBackingScale2(const QStringList& tests)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_TEST_BACKING_SCALE"), QStringLiteral("2"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    // The child starts a private X server of its own.
    environment.remove(QStringLiteral("DISPLAY"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + tests.join(QLatin1Char(':'))});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    const QString passed = tests.size() == 1 ? QStringLiteral("[  PASSED  ] 1 test.") : QStringLiteral("[  PASSED  ] %1 tests.").arg(tests.size());
    EXPECT_TRUE(output.contains(passed)) << qPrintable(output);
}

} // namespace VirtualGlobeTesting
