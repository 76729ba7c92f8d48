#pragma once

// Crafted inputs a stranger can hand over (a GEDCOM file with its media, a
// tree package, a file of the earlier layout), each run through the program
// that meets it in a child process of its own, with what must come of it.
// Shared by the table test and by bench-hostile.

#include <QString>
#include <QStringList>

#include <functional>

namespace Hostile {

enum class Program {
    Import, // orvanta-import INPUT.ged NEW.qvzpkg
    Export, // orvanta-export INPUT.qvzpkg OUT.ged
};

// What a child process did.
struct Run {
    int exitCode = -1;
    bool crashed = false;  // ended by a signal
    bool timedOut = false; // killed at the time limit
    double seconds = 0;
    double peakRssMb = 0;
    QString output; // standard output and error together
};

struct Case {
    QString name;
    Program program = Program::Import;
    // Makes the input in the (empty) work folder and returns its path, or an
    // empty string when the machine cannot make it (the case is skipped).
    std::function<QString(const QString& work)> make;
    bool succeeds = true; // the program's exit status
    QString says;         // a text its output must hold (empty: none)
    // What must hold of the work folder afterwards; an empty answer when it does.
    std::function<QString(const QString& work)> check;
};

QList<Case> cases();

// The folder of the programs (orvanta-import, orvanta-export).
QString programFolder();

// Runs the case's program on its input in a child process, killed after
// timeoutMs.
Run run(const Case& c, const QString& input, const QString& work, int timeoutMs);

// Empty when the run is what the case expects; else what went wrong.
QString judge(const Case& c, const Run& run, const QString& work);

// The secret the cases try to pull into a tree: a file outside every folder
// the programs may read, whose bytes must never turn up in their output.
inline constexpr const char* secretText = "-----BEGIN PRIVATE KEY----- hostile-test-secret";

// Every file under folder (recursively, links not followed) that holds the secret.
QStringList filesHoldingSecret(const QString& folder);

} // namespace Hostile
