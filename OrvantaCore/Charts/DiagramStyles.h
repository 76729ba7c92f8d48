#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariantMap>

// The style values of chart objects, by kind, as plain values (colours as
// "#rrggbb" or "#aarrggbb" strings, fonts as "Family,size", numbers), so that
// they travel in settings and archives. docs/chart-drawing.md lists every key.
namespace DiagramStyles {
// The defaults of a kind ("diagramPersonObject", "diagramLineObject",
// "diagramTextObject"); empty for an unknown kind.
QVariantMap defaultStyleForKind(const QString& kind);
// defaults overlaid with values (keys of values not in defaults dropped;
// a value of the wrong type keeps the default).
QVariantMap mergedStyle(const QVariantMap& defaults, const QVariantMap& values);

// Whether value is a finite number of any of the numeric types plain values
// arrive in (settings, archives and option controls differ).
bool isNumber(const QVariant& value);

// Reading a style value, with the fallback for a missing or bad one.
QColor colorValue(const QVariantMap& style, const QString& key, const QColor& fallback = Qt::black);
qreal numberValue(const QVariantMap& style, const QString& key, qreal fallback = 0);
bool boolValue(const QVariantMap& style, const QString& key, bool fallback = false);
// The charts' own sans-serif (Liberation Sans) of pixel size size, unhinted,
// so that a text measures the same at every zoom, on every machine and in print.
QFont chartFont(qreal size, bool bold = false);
// "Family,size" with optional ",bold" and ",italic": a font of pixel size
// size (points of the chart), unhinted so that it measures alike at every zoom.
QFont fontValue(const QVariantMap& style, const QString& key, const QFont& fallback = QFont());
QString colorString(const QColor& color);
QString fontString(const QFont& font);
} // namespace DiagramStyles
