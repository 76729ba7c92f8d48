/*
 * Builds the standard settings as one map and copies it key by key into the standard user
 * defaults.
 */
#include "OrvantaCore/Services/ResearchAssistant.h"

#include "Platform/Base/UserDefaults.h"

QVariantMap ResearchAssistant::standardPreferences()
{
    return {
        {ResearchAssistant_LaterQuestionsTimeoutKey, 7.0 * 24 * 60 * 60},
        {ResearchAssistant_MaximumLifeSpanKey, qint64(110)},
        {ResearchAssistant_MinimumParentAgeKey, qint64(14)},
        {ResearchAssistant_MaximumQuestionsKey, qint64(50)},
    };
}

void ResearchAssistant::setStandardPreferences(bool overwrite)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    const QVariantMap standard = standardPreferences();
    // Without overwrite, a key that already has a persistent value is skipped.
    for (auto it = standard.constBegin(); it != standard.constEnd(); ++it)
        if (overwrite || !defaults->hasPersistentValueForKey(it.key())) defaults->setObject(it.value(), it.key());
}
