#include "OrvantaCore/Model/BaseObject.h"

#include "OrvantaCore/Model/ModelClasses.h"

void registerBaseObjectClasses()
{
    registerModelClass<BaseObject>(QStringLiteral("BaseObject"));
}
