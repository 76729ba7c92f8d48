#pragma once

#include <QColor>
#include <QString>

// The user's colours of men, women and children, and the category colours,
// kept in the user defaults in VLDrawing_ColorsHelper's string form. The
// person colours are cached; whoever changes their settings calls
// resetColorCache(). A missing or unreadable setting reads as its standard
// colour. Main thread.
class CommonColorsHelper {
public:
    static QColor manColor();
    static QColor womanColor();
    static QColor childColor();
    // The fine line between bars and panes.
    static QColor separatorColor();

    // Writes the standard colours under "manColor", "womanColor",
    // "childColor", "editFunctionTintColor", "chartsFunctionTintColor",
    // "reportsFunctionTintColor" and "exportFunctionTintColor": each one that
    // is absent, or all of them when overwrite is true. Empties the cache.
    static void setStandardColorsOverwritingExistingColors(bool overwrite);
    static void resetColorCache();

    // The standard colour of one of the keys above (invalid for others).
    static QColor standardColorForKey(const QString& key);
};
