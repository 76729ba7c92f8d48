#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Platform;

// Objects of the tree are made of their registered classes, and the class
// chain follows the entity chain.
TEST(ModelClasses, ObjectsAreMadeOfTheirClassesAlongTheEntityChain)
{
    registerModelClasses();
    const ClassObject* person = ClassRegistry::shared().classNamed(QStringLiteral("Person"));
    ASSERT_NE(person, nullptr);
    for (const char* ancestor : {"AssociateContainer", "SourceContainer", "MediaContainer", "BaseObject"})
        EXPECT_TRUE(person->isSubclassOfClass(QString::fromLatin1(ancestor))) << ancestor;

    ManagedObjectContext context(orvantaModel());
    ASSERT_TRUE(context.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                  ManagedObjectContext::OpenMode::CreateIfMissing));
    ManagedObjectRef label = context.insertNewObject(QStringLiteral("Label"));
    ManagedObjectRef place = context.insertNewObject(QStringLiteral("Place"));
    EXPECT_NE(dynamic_cast<BaseObject*>(place.get()), nullptr);
    EXPECT_EQ(dynamic_cast<BaseObject*>(label.get()), nullptr); // labels are not records of the tree
}
