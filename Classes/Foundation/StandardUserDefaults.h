#pragma once

// The application-wide settings written at start-up. Nothing is registered in
// the volatile domain: a setting with no value is given its default in the
// user defaults, where it then persists like a value the user chose; a stored
// value (even NO or 0) is never replaced.
class StandardUserDefaults {
public:
    StandardUserDefaults() = delete;

    // The framework's own defaults, the colours, "maxPersonAge", the date
    // formats, then the remaining application settings, in that order.
    static void setStandardUserDefaults();
    // The framework's standard colours (replacing the user's with overwrite),
    // then "panesBackgroundColor" 0 when it is absent or with overwrite.
    static void setStandardUserDefaultColors(bool overwrite);
};
