#pragma once

#include <QtGlobal>

namespace Platform {

// Sounds the system beep: the one call for every "that did not work" signal
// (a value that does not parse, a command with nothing to act on). Main
// thread only. Counted, so that tests can see a beep that makes no sound
// on a headless machine.
void beep();

// Beeps since the process started (tests compare before and after).
quint64 beepCountForTesting();

} // namespace Platform
