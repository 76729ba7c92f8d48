#include "OrvantaCore/Model/Book.h"

#include "OrvantaCore/Model/ModelClasses.h"

void registerBookClasses()
{
}
