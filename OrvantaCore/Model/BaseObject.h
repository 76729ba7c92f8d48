#pragma once

#include "OrvantaCore/Model/OrvantaModel.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Store/ManagedObject.h"

// The root of every record of a tree. Model classes derive from it in C++
// directly; the class registry keeps the entities' chain (BaseObject,
// MediaContainer, SourceContainer, ...) so that computed keys registered on a
// superentity's class object reach every entity below it.
class BaseObject : public Platform::ManagedObject {
public:
    QString stringValue(const QString& key) const { return valueForKey(key).toString(); }
    qint64 integerValue(const QString& key) const { return valueForKey(key).toLongLong(); }
    bool boolValue(const QString& key) const { return valueForKey(key).toBool(); }
};

// Registers the class T for an entity of the tree's model, under the
// entity's name with its superentity as superclass. Returns the class object,
// on which computed keys and dependencies are declared.
template <class T>
Platform::ClassObject* registerModelClass(const QString& entityName)
{
    const Platform::EntityDescription* entity = orvantaModel()->entity(entityName);
    const QString superclass = entity ? entity->superentityName() : QString();
    return Platform::ClassRegistry::shared().registerClass<Platform::ObjectClass<T>>(entityName, superclass);
}
