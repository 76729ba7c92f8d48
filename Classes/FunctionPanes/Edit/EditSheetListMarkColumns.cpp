/*
 * Answers which leading columns of a list are mark columns, and finds the images for their headers
 * and cells. The header names are held in column order, so a column number is also the index of
 * its name.
 */
#include "Classes/FunctionPanes/Edit/EditSheetListMarkColumns.h"

#include "Platform/UI/Images.h"

#include <iterator>

namespace EditSheetListMarkColumnsDetail {

constexpr const char* headerImageNames[] = {"LabelTableHeader", "HasNoteTableHeader", "HasMediaTableHeader",
                                            "HasSourceTableHeader"};
constexpr qint64 markCount = qint64(std::size(headerImageNames));

} // namespace EditSheetListMarkColumnsDetail

namespace EditSheetListMarkColumns {

bool isMarkColumn(qint64 column, qint64 count)
{
    // Both limits apply: with a count of 3, column 3 is refused, and with a count of 9, column 4
    // is still refused because it has no header name.
    return column >= 0 && column < count && column < EditSheetListMarkColumnsDetail::markCount;
}

QImage headerImage(qint64 column)
{
    using namespace EditSheetListMarkColumnsDetail;
    if (!isMarkColumn(column, markCount)) return QImage();
    return Platform::Images::imageNamed(QString::fromLatin1(headerImageNames[column]));
}

QVariant markImage(const QVariant& mark)
{
    // Images pass through before the text conversion, which would turn them into an empty name and
    // lose the mark.
    if (mark.typeId() == QMetaType::QImage) return mark;
    const QString name = mark.toString();
    return name.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(name));
}

} // namespace EditSheetListMarkColumns
