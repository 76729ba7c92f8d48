/*
 * Maps a form's row number to its label key and property key through one table, and uses the same
 * lookup to bind and unbind the row's field, so both accept the same cells.
 */
#include "Classes/EditSheet/PlaceNameParts.h"

#include "Platform/Base/Object.h"
#include "Platform/UI/Bindings.h"

#include <iterator>

namespace PlaceNamePartsDetail {

struct Row {
    const char* labelKey;
    const char* key;
};

constexpr Row rows[] = {
    {"_PlaceTextField", "place"},
    {"_CountyTextField", "county"},
    {"_StateTextField", "state"},
    {"_CountryTextField", "country"},
};
// Ties the table to the public row count: isRow checks against rowCount before rows is indexed, so
// a mismatch must not compile.
static_assert(qint64(std::size(rows)) == PlaceNameParts::rowCount);

bool isRow(qint64 row)
{
    return row >= 0 && row < PlaceNameParts::rowCount;
}

} // namespace PlaceNamePartsDetail

namespace PlaceNameParts {

const char* labelKeyOfRow(qint64 row)
{
    using namespace PlaceNamePartsDetail;
    return isRow(row) ? rows[row].labelKey : nullptr;
}

QString keyOfRow(qint64 row)
{
    using namespace PlaceNamePartsDetail;
    return isRow(row) ? QString::fromLatin1(rows[row].key) : QString();
}

void bindField(QWidget* control, qint64 row, qint64 column, Platform::Object* object)
{
    // Row 4 or −1 yields an empty key, so the range check happens here too.
    if (!control || column != 1 || keyOfRow(row).isEmpty() || !object) return;
    Platform::bind(control, Platform::ValueBinding, Platform::toVariant(object), keyOfRow(row),
                   {{Platform::ContinuouslyUpdatesValueBindingOption, true}});
}

void unbindField(QWidget* control, qint64 row, qint64 column)
{
    if (!control || column != 1 || keyOfRow(row).isEmpty()) return;
    Platform::unbind(control, Platform::ValueBinding);
}

} // namespace PlaceNameParts
