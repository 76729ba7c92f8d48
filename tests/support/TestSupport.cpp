#include <iomanip>
#include <cmath>
#include "TestSupport.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/Workspace.h"
#if ORVANTA_TEST_WIDGETS
#include "Platform/UI/ScriptedAnswerer.h"
#if ORVANTA_TEST_WIDGETS
#include "Platform/UI/Animation.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/PlatformUIRegistration.h"
#endif
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#endif

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace Testing {

namespace {

QMutex logMutex;
QStringList logLines;
QTemporaryDir* runRoot = nullptr;
QString currentRoot;
int testCounter = 0;

#if ORVANTA_TEST_WIDGETS
Platform::ScriptedAnswerer* theAnswerer = nullptr;
#endif

void startFreshTest()
{
    currentRoot = runRoot->filePath(QStringLiteral("test-%1").arg(++testCounter));
    QDir().mkpath(currentRoot);
    Platform::AppPaths::setRootForTesting(currentRoot);
    Platform::UserDefaults::resetStandardUserDefaults();
    Platform::resetLocalizationCache();
    Platform::RunLoop::main().cancelAll();
    while (Platform::RunLoop::main().modalDepth() > 0) Platform::RunLoop::main().leaveModal();
    clearCapturedLog();
#if ORVANTA_TEST_WIDGETS
    theAnswerer->reset();
#endif
}

// Runs before the printer so that its failures land on the test that ends.
class HarnessListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { startFreshTest(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
#if ORVANTA_TEST_WIDGETS
        EXPECT_EQ(theAnswerer->pendingExpectations(), 0)
            << "the test expected alerts or panels that never appeared";
        // The implicit transaction commits at the end of a pass that cancelAll drops.
        Platform::Transaction::reset();
#endif
        Platform::RunLoop::main().cancelAll();
    }
};

// CI keeps only the head and tail of a long output: the failures are said
// again, briefly, as the very last lines.
class FailureSummaryListener : public ::testing::EmptyTestEventListener {
    // The test's name is kept here: asking the framework for it while it
    // reports a result would take its lock twice.
    void OnTestStart(const ::testing::TestInfo& test) override { current_ = std::string(test.test_suite_name()) + "." + test.name(); }
    void OnTestEnd(const ::testing::TestInfo&) override { current_ = "(between tests)"; }
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed()) return;
        std::string line = current_;
        line += std::string(" at ") + (result.file_name() ? result.file_name() : "?") + ":" + std::to_string(result.line_number()) + ": ";
        std::string message = result.message();
        if (message.size() > 700) message = message.substr(0, 700) + "...";
        failures_.push_back(line + message);
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        if (failures_.empty()) return;
        std::fprintf(stdout, "\nFailures, again (%zu):\n", failures_.size());
        for (size_t i = 0; i < failures_.size() && i < 20; ++i) std::fprintf(stdout, "  %s\n", failures_[i].c_str());
        std::fflush(stdout);
    }
    std::vector<std::string> failures_;
    std::string current_ = "(set-up)";
};

} // namespace

QString testRoot() { return currentRoot; }

QStringList capturedLog()
{
    QMutexLocker lock(&logMutex);
    return logLines;
}

bool logContains(const QString& text)
{
    QMutexLocker lock(&logMutex);
    for (const QString& line : std::as_const(logLines))
        if (line.contains(text)) return true;
    return false;
}

void clearCapturedLog()
{
    QMutexLocker lock(&logMutex);
    logLines.clear();
}

void advance(double seconds) { Platform::RunLoop::main().advance(seconds); }
void runUntilIdle() { Platform::RunLoop::main().runUntilIdle(); }

#if ORVANTA_TEST_WIDGETS
Platform::ScriptedAnswerer& answerer() { return *theAnswerer; }

void pressKey(QWidget* widget, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) pressKey(widget, c.toUpper().unicode(), QString(c));
}
#endif

void prepareEnvironment()
{
    runRoot = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/orvanta-test-XXXXXX"));
    // Gone with everything in it when the process ends: registered before any
    // singleton exists, this runs after the last of them (settings saved on
    // the way out, say) has written its files.
    std::atexit([] {
        delete runRoot;
        runRoot = nullptr;
    });
    // Qt and the libraries beneath it (fontconfig's cache, say) write below
    // these folders: keep them out of the user's home as well.
    const char* variables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"};
    for (const char* name : variables) {
        const QString dir = runRoot->filePath(QStringLiteral("env/") + QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(dir));
    }
    // Map tiles come from a closed local port unless a test serves its own
    // (the tile loader reads this in place of its built-in tile servers).
    qputenv("ORVANTA_MAP_TILES_TEST_TEMPLATE", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    // Any other client that would leave this machine meets a closed local
    // proxy instead; the tests' own servers on the loopback are reached directly.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        qputenv(name, "http://127.0.0.1:9");
    for (const char* name : {"no_proxy", "NO_PROXY"}) qputenv(name, "127.0.0.1,localhost,::1");
}

void installHarness()
{
    Platform::AppPaths::setRootForTesting(runRoot->filePath(QStringLiteral("startup")));
    Platform::RunLoop::main().setVirtualClock(true);
    const bool echo = qEnvironmentVariableIsSet("ORVANTA_TEST_VERBOSE");
    Platform::setLogHandler([echo](const QString& line) {
        {
            QMutexLocker lock(&logMutex);
            logLines.append(line);
        }
        if (echo) fprintf(stderr, "log: %s\n", qPrintable(line));
    });
    // Nothing a test does may open a browser or a file manager.
    Platform::Workspace::sharedWorkspace().setOpenHandlerForTesting([](const QUrl&) { return true; });
#if ORVANTA_TEST_WIDGETS
    // Animations complete at once; tests that time them switch it off themselves.
    Platform::Layer::setAnimationsCompleteImmediately(true);
    registerPlatformUIClasses();
    theAnswerer = new Platform::ScriptedAnswerer;
    theAnswerer->setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << "unexpected " << qPrintable(what); });
    Platform::ScriptedAnswerer::install(theAnswerer);
#endif
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new HarnessListener);
    if (printer) listeners.Append(printer);
    listeners.Append(new FailureSummaryListener);
}

::testing::AssertionResult sameTypedValue(const QVariant& actual, const QVariant& expected)
{
    if (actual.isValid() != expected.isValid())
        return ::testing::AssertionFailure() << "validity " << actual.isValid() << " vs " << expected.isValid();
    if (!actual.isValid()) return ::testing::AssertionSuccess();
    if (actual.metaType() != expected.metaType())
        return ::testing::AssertionFailure() << "type " << actual.metaType().name() << ", expected " << expected.metaType().name();
    switch (expected.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double a = actual.toDouble(), e = expected.toDouble();
        if ((std::isnan(a) && std::isnan(e)) || (a == e && std::signbit(a) == std::signbit(e)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::setprecision(17) << a << " != " << e;
    }
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList(), e = expected.toList();
        if (a.size() != e.size()) return ::testing::AssertionFailure() << "list sizes " << a.size() << " vs " << e.size();
        for (qsizetype i = 0; i < a.size(); ++i) {
            auto r = sameTypedValue(a[i], e[i]);
            if (!r) return r << " (at element " << i << ")";
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap(), e = expected.toMap();
        if (a.keys() != e.keys())
            return ::testing::AssertionFailure() << "keys " << qPrintable(a.keys().join(u',')) << " vs "
                                                 << qPrintable(e.keys().join(u','));
        for (auto it = e.constBegin(); it != e.constEnd(); ++it) {
            auto r = sameTypedValue(a.value(it.key()), it.value());
            if (!r) return r << " (at key " << qPrintable(it.key()) << ")";
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QDateTime:
        if (actual.toDateTime() == expected.toDateTime() && actual.toDateTime().timeSpec() == Qt::UTC)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << qPrintable(actual.toDateTime().toString(Qt::ISODateWithMs)) << " vs "
                                             << qPrintable(expected.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QString:
        // A null string must have become the empty one.
        if (actual.toString() == expected.toString() && !actual.toString().isNull()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << qPrintable(actual.toString()) << "\" (null: " << actual.toString().isNull() << ")";
    case QMetaType::QByteArray:
        if (actual.toByteArray() == expected.toByteArray() && !actual.toByteArray().isNull())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "data " << actual.toByteArray().toHex().constData();
    default:
        if (actual == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << qPrintable(actual.toString()) << " != " << qPrintable(expected.toString());
    }
}

} // namespace Testing
