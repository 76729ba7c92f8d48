#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>

class QWidget;

#if ORVANTA_TEST_WIDGETS
namespace Platform { class ScriptedAnswerer; }
#endif

// Helpers of the shared headless test main. Every test starts with a fresh
// temporary folder holding all application paths, fresh user defaults, an
// empty virtual run loop, an empty captured log and (for widget tests) an
// answerer with no expectations.
namespace Testing {

QString testRoot();                     // this test's temporary folder

QStringList capturedLog();              // log lines since the test started
bool logContains(const QString& text);  // some captured line contains text
void clearCapturedLog();

void advance(double seconds);           // the virtual clock: runs what falls due
void runUntilIdle();                    // until nothing is pending

#if ORVANTA_TEST_WIDGETS
Platform::ScriptedAnswerer& answerer();
#endif

// Widget tests only (defined in the widgets' test main): a key press and
// release without modifiers sent straight to widget, and one such key per
// character of text (the key code of its upper case).
void pressKey(QWidget* widget, int key, const QString& text = QString());
void typeText(QWidget* widget, const QString& text);

// Same type and same value, recursively: NaN equals NaN, -0 differs from 0,
// dates must be UTC and strings must not be null. For codecs and stores that
// promise values come back exactly as stored.
::testing::AssertionResult sameTypedValue(const QVariant& actual, const QVariant& expected);

// Used by the test main: before the application exists, then after.
void prepareEnvironment();
void installHarness();

} // namespace Testing

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << "QVariant(" << (v.isValid() ? v.metaType().name() : "invalid") << ", " << v.toString().toStdString() << ')';
}
