/*
 * Answers which data model and model version tree stores use, straight from the model's own
 * definitions.
 */
#include "OrvantaCore/Services/CoreDataModelHelper.h"

#include "OrvantaCore/Model/OrvantaModel.h"

std::shared_ptr<const Platform::ManagedObjectModel> CoreDataModelHelper::mainCurrentDatabaseModel()
{
    return orvantaModel();
}

int CoreDataModelHelper::currentModelVersion()
{
    return OrvantaModelVersion;
}
