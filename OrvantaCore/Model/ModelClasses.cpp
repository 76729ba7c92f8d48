#include "OrvantaCore/Model/ModelClasses.h"

#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/SavedReport.h"

void registerModelClasses()
{
    registerBaseObjectClasses();
    registerPersonClasses();
    registerPlaceClasses();
    registerFamilyClasses();
    registerEventClasses();
    registerSourceClasses();
    registerMediaClasses();
    registerAssociateClasses();
    registerBookClasses();
    registerModelClass<SavedReport>(QStringLiteral("SavedReport"));
    // Entities without a class of their own: records of the tree are made as
    // BaseObjects, the rest as plain managed objects. Model order puts
    // superentities first.
    auto& registry = Platform::ClassRegistry::shared();
    const Platform::EntityDescription* base = orvantaModel()->entity(QStringLiteral("BaseObject"));
    for (const Platform::EntityDescription* e : orvantaModel()->entities()) {
        if (registry.classNamed(e->name())) continue;
        if (e->isKindOfEntity(base))
            registerModelClass<BaseObject>(e->name());
        else
            registry.ensureClass(e->name(), e->superentityName());
    }
}
