/*
 * Checks the texts, equality and QVariant transport of Error, then the process-wide log handler
 * that log() and logf() write to. The Log fixture installs a handler that collects lines and puts
 * the earlier one back afterwards, so each fixture test starts with an empty list. Individual
 * tests swap in further handlers, redirect standard error or log from several threads. The closing
 * harness test relies on the fixture having restored the harness's own handler.
 */
#include "Platform/Base/Error.h"
#include "Platform/Base/Log.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Platform;

namespace ErrorLogTestCases {

// Gives UTF-8 text that compares directly with the literals and prints readably when a check
// fails.
std::string s(const QString& text) { return text.toStdString(); }

// ------------------------------------------------------------------ Error

TEST(Error, NullError)
{
    const Error none;
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(bool(none));
    EXPECT_EQ(none.code(), 0);
    EXPECT_EQ(none, Error());
    // Cancelling is a real error with its own code, so it must not test as null.
    EXPECT_TRUE(bool(userCancelledError()));
}

TEST(Error, DescriptionFallbacks)
{
    struct Row {
        const char* what;
        Error error;
        const char* expected;
    };
    // Explicit text wins over the user info description. With neither present, a failure reason is
    // appended to a fixed sentence, and without a reason the domain and code are put in brackets
    // instead. The Cocoa domain appears there as "Cocoa", while description() prints its full
    // name, NSCocoaErrorDomain.
    const Row rows[] = {
        {"explicit", Error(QStringLiteral("MyDomain"), 5, QStringLiteral("The tree is locked.")), "The tree is locked."},
        {"user info",
         Error(QStringLiteral("MyDomain"), 5, {}, {}, {{LocalizedDescriptionKey, QStringLiteral("From user info.")}}),
         "From user info."},
        {"explicit beats user info",
         Error(QStringLiteral("MyDomain"), 5, QStringLiteral("Explicit."), {},
               {{LocalizedDescriptionKey, QStringLiteral("From user info.")}}),
         "Explicit."},
        {"failure reason",
         Error(QStringLiteral("MyDomain"), 5, {}, {}, {{LocalizedFailureReasonErrorKey, QStringLiteral("The disk is full.")}}),
         "The operation couldn\u2019t be completed. The disk is full."},
        {"generic", Error(QStringLiteral("MyDomain"), -17), "The operation couldn\u2019t be completed. (MyDomain error -17.)"},
        {"cocoa domain", userCancelledError(), "The operation couldn\u2019t be completed. (Cocoa error 3072.)"},
    };
    for (const Row& row : rows) EXPECT_EQ(s(row.error.localizedDescription()), row.expected) << row.what;
}

TEST(Error, SuggestionAndReason)
{
    const Error plain(CocoaErrorDomain, FileReadNoSuchFileError);
    EXPECT_TRUE(plain.localizedRecoverySuggestion().isEmpty());
    EXPECT_TRUE(plain.localizedFailureReason().isEmpty());

    const QVariantMap info{{LocalizedRecoverySuggestionErrorKey, QStringLiteral("Info suggestion.")},
                           {LocalizedFailureReasonErrorKey, QStringLiteral("Reason.")},
                           {FilePathErrorKey, QStringLiteral("/tmp/x")}};
    const Error fromInfo(CocoaErrorDomain, FileReadNoSuchFileError, QStringLiteral("No file."), {}, info);
    EXPECT_EQ(s(fromInfo.localizedRecoverySuggestion()), "Info suggestion.");
    EXPECT_EQ(s(fromInfo.localizedFailureReason()), "Reason.");
    EXPECT_EQ(fromInfo.userInfo().value(FilePathErrorKey).toString(), QStringLiteral("/tmp/x"));

    // The same user info is passed again, so two suggestions compete here and the constructor
    // argument must win.
    const Error explicitSuggestion(CocoaErrorDomain, FileReadNoSuchFileError, QStringLiteral("No file."),
                                   QStringLiteral("Choose another file."), info);
    EXPECT_EQ(s(explicitSuggestion.localizedRecoverySuggestion()), "Choose another file.");
}

TEST(Error, EqualityIsDomainAndCode)
{
    const Error a(CocoaErrorDomain, FileWriteOutOfSpaceError, QStringLiteral("One text."));
    // Differs from the first error in both description and suggestion, neither of which may
    // influence equality.
    const Error b(CocoaErrorDomain, FileWriteOutOfSpaceError, QStringLiteral("Another text."), QStringLiteral("Hint"));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == Error(CocoaErrorDomain, FileWriteUnknownError));
    EXPECT_FALSE(a == Error(QStringLiteral("OtherDomain"), FileWriteOutOfSpaceError));
    EXPECT_FALSE(a == Error());
    EXPECT_EQ(userCancelledError(), Error(CocoaErrorDomain, UserCancelledError));
    // Pins the raw numbers, because codes also appear as plain numbers in texts such as "(Cocoa
    // error 3072.)".
    EXPECT_EQ(UserCancelledError, 3072);
    EXPECT_EQ(FileReadNoSuchFileError, 260);
}

TEST(Error, DescriptionForLogs)
{
    EXPECT_EQ(s(Error(QStringLiteral("MyDomain"), 3, QStringLiteral("Locked.")).description()),
              "Error Domain=MyDomain Code=3 \"Locked.\"");
    // The entries are given with the file path first but print with Count first: QVariantMap keeps
    // its keys sorted, and "Count" sorts before "NSFilePath". That makes the log text independent
    // of insertion order.
    EXPECT_EQ(s(Error(CocoaErrorDomain, 260, QStringLiteral("No file."), {},
                      {{FilePathErrorKey, QStringLiteral("/tmp/x")}, {QStringLiteral("Count"), 2}})
                    .description()),
              "Error Domain=NSCocoaErrorDomain Code=260 \"No file.\" UserInfo={Count=2, NSFilePath=/tmp/x}");
    EXPECT_EQ(s(Error().description()), "(null)");
}

TEST(Error, TravelsInVariant)
{
    const QVariant v = QVariant::fromValue(Error(QStringLiteral("D"), 9, QStringLiteral("Text.")));
    ASSERT_TRUE(v.canConvert<Error>());
    const Error back = v.value<Error>();
    EXPECT_EQ(back.code(), 9);
    EXPECT_EQ(s(back.localizedDescription()), "Text.");
}

// ------------------------------------------------------------------ Log

// Restores whatever handler was installed (the harness's capture) after each test.
class Log : public ::testing::Test {
protected:
    void SetUp() override { saved_ = setLogHandler([this](const QString& line) { lines_.push_back(line); }); }
    // The installed handler points to this fixture, so it has to be replaced before the fixture is
    // destroyed.
    void TearDown() override { setLogHandler(saved_); }

    LogHandler saved_;
    std::vector<QString> lines_;
};

TEST_F(Log, HandlerCapturesLinesAndLogfFormats)
{
    log(QStringLiteral("plain line"));
    logf(QStringLiteral("Imported %d persons from %@ (%.1f%%)"), 12, QStringLiteral("Zoë.ged"), 99.5);
    // Positions pick the arguments, not their order in the text: "%2$@" takes the second one, "a",
    // and so comes out first.
    logf(QStringLiteral("%2$@ before %1$@"), QStringLiteral("b"), QStringLiteral("a"));
    ASSERT_EQ(lines_.size(), 3u);
    EXPECT_EQ(s(lines_[0]), "plain line");
    EXPECT_EQ(s(lines_[1]), "Imported 12 persons from Zoë.ged (99.5%)");
    EXPECT_EQ(s(lines_[2]), "a before b");
}

TEST_F(Log, SetLogHandlerReturnsThePrevious)
{
    std::vector<QString> second;
    LogHandler previous = setLogHandler([&](const QString& line) { second.push_back(line); });
    ASSERT_TRUE(bool(previous));
    log(QStringLiteral("to second"));
    // The temporary handler refers to the local vector, so it must be removed before the test
    // returns.
    setLogHandler(previous);
    log(QStringLiteral("to first"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(s(second[0]), "to second");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(s(lines_[0]), "to first");
}

// nullptr restores the default, which writes "<ISO time> orvanta[<pid>] <line>" to stderr.
TEST_F(Log, DefaultHandlerWritesToStandardError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stderr.txt"));
    // Empties the buffer first, so that text written earlier goes to the real standard error and
    // not into the capture file.
    std::fflush(stderr);
    // A second descriptor for the real standard error, needed to undo the redirection.
    const int savedFd = dup(fileno(stderr));
    ASSERT_GE(savedFd, 0);
    FILE* capture = std::fopen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(capture, nullptr);
    // Redirects the descriptor itself, so output is caught whether it is written through stdio or
    // directly to the descriptor.
    dup2(fileno(capture), fileno(stderr));

    const LogHandler ours = setLogHandler(nullptr);
    log(QStringLiteral("to stderr: Zoë"));
    // Puts the fixture's handler back and at the same time returns what was installed, which is an
    // empty function while the default is active.
    const LogHandler whileDefault = setLogHandler(ours);

    // Has to come before the descriptor is switched back, or text still in the buffer would miss
    // the capture file.
    std::fflush(stderr);
    dup2(savedFd, fileno(stderr));
    close(savedFd);
    std::fclose(capture);

    EXPECT_TRUE(bool(ours));
    EXPECT_FALSE(bool(whileDefault)) << "the default handler is reported as none";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // Expects milliseconds and either "Z" or a numeric offset after the time, then this process's
    // id. The leading anchor makes stray output before the line fail the match.
    const QRegularExpression expected(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d) orvanta\\[%1\\] to stderr: Zoë\\n$")
            .arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(expected.match(written).hasMatch()) << s(written);
    // While the default handler was active, the fixture's handler must not have received the line
    // as well.
    EXPECT_TRUE(lines_.empty());
}

TEST_F(Log, ThreadsLogWholeLinesThroughOneHandler)
{
    // The handler is not thread-safe itself: log() must serialise the calls.
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < linesPerThread; ++i) logf(QStringLiteral("thread %d line %d"), t, i);
        });
    }
    // Nothing writes to lines_ after the joins, so it can be read below without a lock.
    for (auto& thread : threads) thread.join();
    // 8 threads with 500 lines each give 4000 entries; a line lost in a race would lower the
    // count.
    ASSERT_EQ(lines_.size(), size_t(threadCount * linesPerThread));
    std::vector<int> next(threadCount, 0);
    for (const QString& line : lines_) {
        const QStringList parts = line.split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 4) << s(line);
        const int t = parts[1].toInt();
        EXPECT_EQ(parts[3].toInt(), next[t]++) << "lines of one thread stay in order";
    }
}

TEST_F(Log, HandlerMayLogAndReplaceItself)
{
    // A handler that logs again (re-entrancy) and one that swaps itself out
    // while running must neither deadlock nor crash.
    int depth = 0;
    setLogHandler([&](const QString& line) {
        lines_.push_back(line);
        // Only the first call logs again: "outer" sees depth 0 and logs "nested", which sees depth
        // 1 and stops. Without the counter the handler would call itself forever.
        if (depth++ == 0) log(QStringLiteral("nested"));
    });
    log(QStringLiteral("outer"));
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(s(lines_[1]), "nested");

    setLogHandler([&](const QString& line) {
        setLogHandler([&](const QString& l) { lines_.push_back(QStringLiteral("replacement: ") + l); });
        // Uses the captured fixture after the handler has replaced itself, so log() must keep the
        // running function alive until it returns.
        lines_.push_back(line);
    });
    log(QStringLiteral("first"));
    log(QStringLiteral("second"));
    // Two lines from the first half plus two new ones: "first" still goes through the old handler,
    // and "second" is the first to reach the replacement.
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(s(lines_[2]), "first");
    EXPECT_EQ(s(lines_[3]), "replacement: second");
}

// The test harness captures the application's lines through the same function.
TEST(LogHarness, CapturedByTestSupport)
{
    logf(QStringLiteral("Harness sees %@"), QStringLiteral("this"));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Harness sees this")));
}

} // namespace ErrorLogTestCases
