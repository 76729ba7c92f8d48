#pragma once

#include "Platform/Base/Localization.h"

#include <QString>

// The texts of the record sheets' shared sections: their own table, and the
// framework's common one (buttons and headers every sheet uses).
namespace SharedSectionTexts {

inline QString sectionText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("SharedEditSheetContentSubViews"));
}

inline QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

} // namespace SharedSectionTexts
