#include "OrvantaCore/Charts/BaseDiagramGenerator.h"

QStringList BaseDiagramGenerator::standardEvents()
{
    // The life events a genealogical chart is read for; occupations,
    // residences and the rest only when the user asks for them.
    return {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
            QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial"),
            QStringLiteral("_FamilyEvent_Marriage")};
}
