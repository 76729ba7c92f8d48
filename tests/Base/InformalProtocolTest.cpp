/*
 * Tests finding and calling QObject methods by name and argument count at run time. A delegate
 * declares methods of many shapes; the tests look them up with respondsToInformalMethod and
 * informalMethod, or run them through callInformalMethod, which takes its arguments as a
 * QVariantList and reports by its bool whether a call took place. Several delegate methods write
 * to the shared calls list, so a refused call can be told from one that ran. The classes carry
 * Q_OBJECT in a source file, hence the moc include after the last test.
 */
#include "Platform/Base/InformalProtocol.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace Platform;

namespace InformalProtocolTestFile {

// Gives noteSender a declared class narrower than QObject, so a plain QObject can be refused while
// a SpecialSender is accepted.
class Sender : public QObject {
    Q_OBJECT
};
class SpecialSender : public Sender {
    Q_OBJECT
};

// Null gets a name of its own, so a call made with a null pointer still leaves an entry,
// "noteSender:null".
QString nameOf(const QObject* object) { return object ? object->objectName() : QStringLiteral("null"); }

// A delegate with optional callbacks of every shape the callers use.
class Delegate : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void noteSender(Sender* sender) { calls << QStringLiteral("noteSender:") + nameOf(sender); }
    Q_INVOKABLE void noteAny(QObject* object) { calls << QStringLiteral("noteAny:") + nameOf(object); }
    Q_INVOKABLE int sum(int a, int b)
    {
        calls << QStringLiteral("sum");
        return a + b;
    }
    Q_INVOKABLE QString describe(const QString& text, double number)
    {
        return QStringLiteral("%1 %2").arg(text).arg(number);
    }
    Q_INVOKABLE QVariant echo(QVariant value) { return value; }
    Q_INVOKABLE Sender* lastSender() const { return last; }
    // The two overloads differ only in argument count, and their results show which one ran: no
    // argument gives 0, while 41 gives 42.
    Q_INVOKABLE int count() { return 0; }
    Q_INVOKABLE int count(int start) { return start + 1; }
    Q_INVOKABLE int ten(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
    {
        return a + b + c + d + e + f + g + h + i + j;
    }
    Sender* last = nullptr;
    QStringList calls;

signals:
    // Signals are listed in the meta-object beside invokable methods and are public in C++, so a
    // lookup by name and access alone would find this one.
    void changed(int value);

private:
    // Q_INVOKABLE puts even a private method into the meta-object, so the lookup has to check
    // access as well.
    Q_INVOKABLE void hidden() { calls << QStringLiteral("hidden"); }
};

// Overrides one callback under the same name.
class LouderDelegate : public Delegate {
    Q_OBJECT
public:
    // Not virtual, so the meta-object chain holds both versions of sum. The factor of ten shows
    // which was picked: 2 and 3 give 50 here but 5 in the base class.
    Q_INVOKABLE int sum(int a, int b) { return 10 * (a + b); }
};

// Types the variant as QObject* whatever the object's real class, and a null pointer still gives a
// valid variant, unlike QVariant().
QVariant object(QObject* o) { return QVariant::fromValue(o); }

} // namespace InformalProtocolTestFile

using namespace InformalProtocolTestFile;

TEST(InformalProtocol, AnswersPublicMethodsByNameAndArgumentCount)
{
    Delegate delegate;
    struct Case {
        const char* name;
        int count;
        bool answers;
    };
    const Case cases[] = {
        {"sum", 2, true},     {"sum", 1, false},   {"sum", 3, false},     {"count", 0, true},
        {"count", 1, true},   {"count", 2, false}, {"missing", 0, false}, {"changed", 1, false}, // a signal
        {"hidden", 0, false}, // not public
        {"deleteLater", 0, true}, // QObject's own slots count
    };
    for (const Case& c : cases)
        EXPECT_EQ(respondsToInformalMethod(&delegate, c.name, c.count), c.answers) << c.name << "/" << c.count;
    EXPECT_FALSE(respondsToInformalMethod(nullptr, "sum", 2));
    EXPECT_FALSE(informalMethod(nullptr, "sum", 2).isValid());
    EXPECT_EQ(informalMethod(&delegate, "count", 1).methodSignature(), QByteArray("count(int)"));

    // The most derived declaration wins.
    LouderDelegate louder;
    QVariant result;
    ASSERT_TRUE(callInformalMethod(&louder, "sum", {2, 3}, &result));
    EXPECT_EQ(result, QVariant(50));
}

TEST(InformalProtocol, ConvertsArgumentsAndReturnsValues)
{
    Delegate delegate;
    QVariant result;
    struct Case {
        const char* name;
        QVariantList args;
        QVariant expected;
    };
    const QList<Case> cases = {
        {"sum", {2, 3}, 5},
        {"sum", {QStringLiteral("4"), 1.0}, 5}, // converted to the declared int
        {"describe", {QStringLiteral("pi"), 3}, QStringLiteral("pi 3")},
        {"echo", {QVariant()}, QVariant()}, // a QVariant parameter takes an empty argument
        {"echo", {QStringLiteral("as is")}, QStringLiteral("as is")},
        {"count", {}, 0},
        {"count", {41}, 42},
        {"ten", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 55},
    };
    for (const Case& c : cases) {
        // Reset for each row, as the first two rows both expect 5 and a call that left the result
        // alone would otherwise pass on the old value.
        result = QStringLiteral("unchanged");
        ASSERT_TRUE(callInformalMethod(&delegate, c.name, c.args, &result)) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        // QVariant compares numbers across types, so 5 equals 5.0; only the meta type pins down
        // the declared return type.
        EXPECT_EQ(result.metaType(), c.expected.metaType()) << c.name;
    }

    // A void method: called, and the result says there is no value.
    Sender sender;
    sender.setObjectName(QStringLiteral("s"));
    // Starts from a valid value, so an invalid one afterwards proves that the call cleared it.
    result = 1;
    ASSERT_TRUE(callInformalMethod(&delegate, "noteSender", {object(&sender)}, &result));
    EXPECT_FALSE(result.isValid());
    // Without a result pointer the call runs as well.
    EXPECT_TRUE(callInformalMethod(&delegate, "noteAny", {object(&sender)}));
    // The sum rows above have logged too, so only the last two entries count here.
    EXPECT_EQ(delegate.calls.mid(delegate.calls.size() - 2), (QStringList{"noteSender:s", "noteAny:s"}));

    // A QObject pointer of any class comes back as QObject*.
    delegate.last = &sender;
    ASSERT_TRUE(callInformalMethod(&delegate, "lastSender", {}, &result));
    EXPECT_EQ(result.metaType(), QMetaType::fromType<QObject*>());
    EXPECT_EQ(result.value<QObject*>(), &sender);
}

TEST(InformalProtocol, PassesQObjectPointersOfTheDeclaredClassOrBelow)
{
    Delegate delegate;
    Sender sender;
    sender.setObjectName(QStringLiteral("sender"));
    SpecialSender special;
    special.setObjectName(QStringLiteral("special"));
    QObject plain;
    plain.setObjectName(QStringLiteral("plain"));

    struct Case {
        const char* what;
        const char* method;
        QVariant argument;
        bool called;
        QString heard;
    };
    // The rows vary the variant's type and the object's real class separately: object(&special) is
    // typed QObject*, fromValue(&special) is typed SpecialSender*, and both must reach a Sender*
    // parameter.
    const QList<Case> cases = {
        {"the declared class", "noteSender", object(&sender), true, "noteSender:sender"},
        {"a subclass", "noteSender", object(&special), true, "noteSender:special"},
        {"typed as the subclass", "noteSender", QVariant::fromValue(&special), true, "noteSender:special"},
        {"any object for QObject*", "noteAny", object(&plain), true, "noteAny:plain"},
        {"an empty argument is null", "noteSender", QVariant(), true, "noteSender:null"},
        {"a null pointer", "noteSender", object(nullptr), true, "noteSender:null"},
        {"an object of another class", "noteSender", object(&plain), false, ""},
        {"a value that is no object", "noteAny", QStringLiteral("text"), false, ""},
    };
    for (const Case& c : cases) {
        delegate.calls.clear();
        EXPECT_EQ(callInformalMethod(&delegate, c.method, {c.argument}), c.called) << c.what;
        // A refused call must leave the list empty, so the heard text of those rows is not used.
        EXPECT_EQ(delegate.calls, c.called ? QStringList{c.heard} : QStringList()) << c.what;
    }
}

TEST(InformalProtocol, RefusesWithoutCallingWhenNothingFits)
{
    Delegate delegate;
    // Set once and shared by all rows: a refusal must not write to the result, not even to clear
    // it.
    QVariant result = QStringLiteral("unchanged");
    struct Case {
        const char* what;
        QObject* receiver;
        const char* name;
        QVariantList args;
    };
    const QList<Case> cases = {
        {"no receiver", nullptr, "sum", {1, 2}},
        {"a missing method", &delegate, "product", {1, 2}},
        {"too few arguments", &delegate, "sum", {1}},
        {"too many arguments", &delegate, "sum", {1, 2, 3}},
        {"more than ten arguments", &delegate, "ten", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"an argument that does not convert", &delegate, "sum", {QStringLiteral("two"), 1}},
        {"an empty argument for a value", &delegate, "sum", {QVariant(), 1}},
        {"a signal", &delegate, "changed", {1}},
        {"a private method", &delegate, "hidden", {}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(callInformalMethod(c.receiver, c.name, c.args, &result)) << c.what;
        EXPECT_EQ(result, QVariant(QStringLiteral("unchanged"))) << c.what;
    }
    // sum and hidden log themselves, so this catches a row that ran the method and then reported
    // failure.
    EXPECT_TRUE(delegate.calls.isEmpty());
}

#include "InformalProtocolTest.moc"
