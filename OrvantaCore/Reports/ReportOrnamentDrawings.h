#pragma once

#include <QList>
#include <QPainterPath>
#include <QString>

// The drawings of the page ornaments (private to the page background): each
// one path to fill, centred on the origin, y down, in its own units; the
// renderer scales it into the margin.
namespace ReportOrnamentDrawings {

struct Entry {
    QString identifier; // stable: settings and archives keep it
    QString nameKey;    // its name in the framework's report table
    // Whether it is turned upside down at the foot of the page, to face the
    // text as at the head; a drawing with an up (stars) keeps it.
    bool turnsAtFoot = true;
};

// In menu order.
const QList<Entry>& catalogue();
// Null for an unknown identifier.
const Entry* entryForIdentifier(const QString& identifier);
// Empty for an unknown identifier.
QPainterPath pathForIdentifier(const QString& identifier);

} // namespace ReportOrnamentDrawings
