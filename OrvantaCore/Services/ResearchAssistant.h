#pragma once

#include <QString>
#include <QVariantMap>

// Settings of the research assistant, written at launch when missing.
// Seconds a question answered with "later" stays out of the list (one week).
inline const QString ResearchAssistant_LaterQuestionsTimeoutKey = QStringLiteral("ResearchAssistant_LaterQuestionsTimeout");
// Persons born longer ago than this many years without a death date are not asked about as living.
inline const QString ResearchAssistant_MaximumLifeSpanKey = QStringLiteral("ResearchAssistant_MaximumLifeSpan");
// The youngest plausible age of a parent at a child's birth, for questions about parents.
inline const QString ResearchAssistant_MinimumParentAgeKey = QStringLiteral("ResearchAssistant_MinimumParentAge");
// How many questions one round asks for at most.
inline const QString ResearchAssistant_MaximumQuestionsKey = QStringLiteral("ResearchAssistant_MaximumQuestions");

// The research assistant's framework side. The questions themselves come
// with the research tools; here are its settings.
class ResearchAssistant {
public:
    // The settings above with their standard values.
    static QVariantMap standardPreferences();
    // Writes the standard values; a stored value is kept unless overwrite.
    static void setStandardPreferences(bool overwrite);
};
