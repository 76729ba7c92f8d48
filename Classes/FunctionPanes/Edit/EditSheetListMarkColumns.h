#pragma once

#include <QImage>
#include <QString>
#include <QVariant>

// The mark columns the edit sheets' object lists open with, in this order:
// the label, has-notes, has-media and (where a list shows it) has-sources
// marks, each in an image cell of columnWidth points.
namespace EditSheetListMarkColumns {

inline constexpr float columnWidth = 24.0f;

// Whether column is one of a list's first count mark columns.
bool isMarkColumn(qint64 column, qint64 count);
// The header image of mark column column (0 to 3); null for any other.
QImage headerImage(qint64 column);
// A mark given as an image or by image name, as the image cell shows it;
// null for no name.
QVariant markImage(const QVariant& mark);

} // namespace EditSheetListMarkColumns
