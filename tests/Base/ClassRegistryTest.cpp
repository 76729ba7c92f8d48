/*
 * Registers small shape classes and one QObject class in the shared ClassRegistry, then creates
 * instances by name and queries their class objects. ShapeClass turns a static function of the C++
 * type into a virtual one, so a lookup by name can reach it through ShapeClassBase. The last test
 * needs no C++ types: it attaches computed keys to class objects and reads them through the
 * superclass link. All tests share one registry, and only the name "RegistryLeaving" is
 * unregistered again, so the other names stay registered for whatever runs later in the process.
 */
#include "Platform/Base/ClassRegistry.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

class RegistryShape : public Object {
public:
    QString className() const override { return QStringLiteral("RegistryShape"); }
    static QString displayName() { return QStringLiteral("Shape"); }
};
class RegistryCircle : public RegistryShape {
public:
    QString className() const override { return QStringLiteral("RegistryCircle"); }
    static QString displayName() { return QStringLiteral("Circle"); }
};
class RegistrySquare : public RegistryShape {
public:
    QString className() const override { return QStringLiteral("RegistrySquare"); }
    // no displayName of its own: inherits the shape's
};

class RegistryPane : public QObject {
public:
    // Takes a parent so that the object made by createQObject can be owned by the QObject passed
    // in.
    explicit RegistryPane(QObject* parent) : QObject(parent) {}
};

// Class operations overridden per class live on class objects with virtual methods.
class ShapeClassBase : public ClassObject {
public:
    using ClassObject::ClassObject;
    virtual QString displayName() const = 0;
};
template <class T>
class ShapeClass : public ObjectClass<T, ShapeClassBase> {
public:
    using ObjectClass<T, ShapeClassBase>::ObjectClass;
    // A static function cannot be virtual, so this override supplies the dispatch.
    // T::displayName() is looked up at compile time: for RegistrySquare it finds the static
    // inherited from RegistryShape and gives "Shape".
    QString displayName() const override { return T::displayName(); }
};

TEST(ClassRegistry, CreatesByNameAndAnswersClassOperations)
{
    auto& registry = ClassRegistry::shared();
    // The first argument is the lookup name and the second names the superclass, with an empty
    // string for a root. The link is given as text, so it has to be kept in step with the C++
    // inheritance by hand.
    registry.registerClass<ShapeClass<RegistryShape>>(QStringLiteral("RegistryShape"), QString());
    registry.registerClass<ShapeClass<RegistryCircle>>(QStringLiteral("RegistryCircle"), QStringLiteral("RegistryShape"));
    registry.registerClass<ShapeClass<RegistrySquare>>(QStringLiteral("RegistrySquare"), QStringLiteral("RegistryShape"));
    registry.registerClass<QObjectClass<RegistryPane>>(QStringLiteral("RegistryPane"), QString());

    Ref<Object> circle = registry.createObject(QStringLiteral("RegistryCircle"));
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->className(), QStringLiteral("RegistryCircle"));
    // The returned Ref must be the sole owner; an extra retain left behind by creation would show
    // as 2 and leak the object.
    EXPECT_EQ(circle->retainCount(), 1);
    EXPECT_FALSE(registry.createObject(QStringLiteral("NoSuchClass")));
    EXPECT_EQ(registry.createQObject(QStringLiteral("RegistryCircle")), nullptr); // not a QObject class

    // Owns the pane created next and deletes it at the end of the test, so no explicit delete is
    // needed.
    QObject parent;
    QObject* pane = registry.createQObject(QStringLiteral("RegistryPane"), &parent);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->parent(), &parent);

    EXPECT_EQ(registry.classNamed<ShapeClassBase>(QStringLiteral("RegistryCircle"))->displayName(), QStringLiteral("Circle"));
    EXPECT_EQ(registry.classNamed<ShapeClassBase>(QStringLiteral("RegistrySquare"))->displayName(), QStringLiteral("Shape"));
    // RegistryPane is registered, but its class object does not derive from ShapeClassBase, so the
    // typed lookup must give null and not a wrongly cast pointer.
    EXPECT_EQ(registry.classNamed<ShapeClassBase>(QStringLiteral("RegistryPane")), nullptr);

    EXPECT_TRUE(registry.classNamed(QStringLiteral("RegistryCircle"))->isSubclassOfClass(QStringLiteral("RegistryShape")));
    EXPECT_FALSE(registry.classNamed(QStringLiteral("RegistryShape"))->isSubclassOfClass(QStringLiteral("RegistryCircle")));
    // The superclass itself is not part of the result. The comparison depends on order, and here
    // registration order and alphabetical order are the same.
    EXPECT_EQ(registry.subclassesOfClass(QStringLiteral("RegistryShape")),
              (QStringList{QStringLiteral("RegistryCircle"), QStringLiteral("RegistrySquare")}));
}

TEST(ClassRegistry, AnUnregisteredClassIsGoneButItsClassObjectStaysAlive)
{
    auto& registry = ClassRegistry::shared();
    const ClassObject* cached =
        registry.registerClass<ShapeClass<RegistryShape>>(QStringLiteral("RegistryLeaving"), QString());
    // Read after the registration, so that the increase checked below comes from unregisterClass
    // alone.
    const quint64 generation = registry.generation();
    registry.unregisterClass(QStringLiteral("RegistryLeaving"));
    EXPECT_EQ(registry.classNamed(QStringLiteral("RegistryLeaving")), nullptr);
    EXPECT_FALSE(registry.classNames().contains(QStringLiteral("RegistryLeaving")));
    EXPECT_GT(registry.generation(), generation) << "callers caching class objects look again";
    EXPECT_EQ(cached->className(), QStringLiteral("RegistryLeaving")) << "a cached class object is still valid";
    // Unregistering a name nobody registered changes nothing.
    const quint64 after = registry.generation();
    // The name is already gone, so the generation must stand still; otherwise callers would look
    // up their cached class objects again for nothing.
    registry.unregisterClass(QStringLiteral("RegistryLeaving"));
    EXPECT_EQ(registry.generation(), after);
    // The name can be registered again.
    registry.registerClass<ShapeClass<RegistryShape>>(QStringLiteral("RegistryLeaving"), QString());
    EXPECT_NE(registry.classNamed(QStringLiteral("RegistryLeaving")), nullptr);
    // Leaves the shared registry without this name for later tests.
    registry.unregisterClass(QStringLiteral("RegistryLeaving"));
}

TEST(ClassRegistry, ComputedKeysAndDependenciesAreInherited)
{
    auto& registry = ClassRegistry::shared();
    auto* base = registry.ensureClass(QStringLiteral("RegistryBaseModel"));
    auto* derived = registry.ensureClass(QStringLiteral("RegistryDerivedModel"), QStringLiteral("RegistryBaseModel"));
    // The getter ignores its object, which is why it can be called with nullptr below. The two
    // lists name what the value depends on: key path "a" and setting "SomeSetting".
    base->addComputedKey(QStringLiteral("answer"), [](const KeyValueCoding*) { return QVariant(42); },
                         {QStringLiteral("a")}, {QStringLiteral("SomeSetting")});
    // Adds a dependency on the subclass for a key whose getter lives on the base.
    derived->setKeyPathsForValuesAffectingKey(QStringLiteral("answer"), {QStringLiteral("b.c")});

    ASSERT_NE(derived->computedKey(QStringLiteral("answer")), nullptr);
    EXPECT_EQ(derived->computedKey(QStringLiteral("answer"))->getter(nullptr), QVariant(42));
    // The class's own paths come first and the inherited ones follow, giving "b.c" and then "a".
    EXPECT_EQ(derived->keyPathsForValuesAffectingKey(QStringLiteral("answer")),
              (QStringList{QStringLiteral("b.c"), QStringLiteral("a")}));
    EXPECT_EQ(derived->settingsAffectingKey(QStringLiteral("answer")), QStringList{QStringLiteral("SomeSetting")});
    // Dependencies are inherited downwards only: what the subclass added must not appear on the
    // base.
    EXPECT_EQ(base->keyPathsForValuesAffectingKey(QStringLiteral("answer")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(derived->computedKey(QStringLiteral("missing")), nullptr);
}

} // namespace
