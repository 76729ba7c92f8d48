#pragma once

#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/TableModels.h"

#include <QStringList>

#include <functional>

// The rows of a sectioned list as shown: "[Section]" for a section row, else
// what name answers for the row's object.
inline QStringList sectionedRows(const Platform::OutlineView* outline,
                                 const std::function<QString(Platform::ManagedObject*)>& name)
{
    QStringList result;
    for (int row = 0; row < outline->numberOfRows(); ++row) {
        const QVariant item = outline->itemAtRow(row);
        if (item.metaType().id() == QMetaType::QString)
            result << QStringLiteral("[%1]").arg(item.toString());
        else if (auto* object = Platform::objectFromVariant<Platform::ManagedObject>(item))
            result << name(object);
    }
    return result;
}
