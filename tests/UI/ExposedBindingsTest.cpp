/*
 * Checks how names that a class exposes for binding take values from a model and hand user changes
 * back. Small helper classes at the top stand in for views and viewers; each test binds one to a
 * ValuesObject or a controller, changes one side and looks at the other. Model changes arrive
 * through a property, a setter or key-value coding, while user changes leave through
 * writeBackBindingValue, whose result tells whether they were written. The fixture registers two
 * named transformers that differ in whether they allow the way back. Setters run during bind
 * itself, so the expected values already hold right after it.
 */
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/ValueTransformer.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/View.h"
#include "UI/ControllerTestObjects.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace ExposedBindingsTestFile {

// The same spelling must stand in the exposedBindings class info, and the setter's name is this
// key with a capital first letter after "set". A change to one of the three without the others
// breaks the bind.
const QString IdentifiersKey = QStringLiteral("enabledEventIdentifiers");

using ControllerTestObjects::ValuesObject;

// A view whose class exposes a list of ticked identifiers, as a selector of
// event types does: a bound value arrives through its setter, a user's tick
// goes back through the binding information.
class ExposingSelector : public View {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "enabledEventIdentifiers")
public:
    QStringList identifiers() const { return identifiers_; }
    // Invokable, because there is no Q_PROPERTY for the name and the binding has to find the
    // setter through the meta-object.
    Q_INVOKABLE void setEnabledEventIdentifiers(const QStringList& identifiers)
    {
        identifiers_ = identifiers;
        ++sets;
        // A careless setter that reports its change: the binding must not take it as the user's.
        if (echoOnSet) writeBackBindingValue(this, IdentifiersKey, QStringList{QStringLiteral("echo")});
    }
    // Changes the list directly instead of calling the setter, so a tick does not count in sets.
    // The whole new list is written back, not just the added identifier. A false result leaves the
    // tick in the view while the model keeps its old value.
    bool userTicks(const QString& identifier)
    {
        identifiers_ << identifier;
        return writeBackBindingValue(this, IdentifiersKey, identifiers_);
    }

    // Counts setter calls, which lets a test see whether a write-back returned to the view as a
    // set.
    int sets = 0;
    bool echoOnSet = false;

private:
    QStringList identifiers_;
};

// Three ways an object can take an exposed value.
class PicturesWithProperty : public QObject {
    Q_OBJECT
    Q_PROPERTY(int numberOfPictures READ numberOfPictures WRITE setNumberOfPictures)
public:
    // Exposes the name for this one object at run time, where the other classes declare it for the
    // whole class with Q_CLASSINFO.
    PicturesWithProperty() { exposeBinding(this, QStringLiteral("numberOfPictures")); }
    int numberOfPictures() const { return number_; }
    void setNumberOfPictures(int number) { number_ = number; }
    // Starts at -1, which no count can give, so a value that never arrived cannot pass for a
    // count.
    int number_ = -1;
};

class PicturesWithSetter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "numberOfPictures")
public:
    Q_INVOKABLE void setNumberOfPictures(int number) { number_ = number; }
    int number_ = -1;
};

class PicturesWithCoding : public QObject, public KeyValueCoding {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "numberOfPictures")
public:
    // Answers for the one key kept here and leaves other keys to the base class; applyValueForKey
    // splits them the same way.
    QVariant valueForKey(const QString& key) const override
    {
        return key == QLatin1String("numberOfPictures") ? QVariant(number_) : KeyValueCoding::valueForKey(key);
    }
    int number_ = -1;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("numberOfPictures")) number_ = value.toInt();
        else KeyValueCoding::applyValueForKey(value, key);
    }
};

// Exposes a name it has no way to set.
class PicturesWithoutSetter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "numberOfPictures")
};

// A comma-separated text in the model, a list in the view.
class IdentifierListTransformer : public ValueTransformer {
public:
    explicit IdentifierListTransformer(bool reversible) : reversible_(reversible) {}
    // Empty parts are skipped, so an empty text gives an empty list and not a list with one empty
    // string. "BIRT,DEAT" gives two items.
    QVariant transformedValue(const QVariant& v) const override
    {
        return v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    bool allowsReverseTransformation() const override { return reversible_; }
    // Works whatever reversible_ says. The one-way case therefore depends on the binding asking
    // allowsReverseTransformation first.
    QVariant reverseTransformedValue(const QVariant& v) const override { return v.toStringList().join(QLatin1Char(',')); }

private:
    bool reversible_;
};

class ExposedBindings : public ::testing::Test {
protected:
    // Runs before each test, so both names are set to fresh transformers before any bind looks
    // them up by name.
    void SetUp() override
    {
        ValueTransformer::setValueTransformer(std::make_shared<IdentifierListTransformer>(true), QStringLiteral("TestList"));
        ValueTransformer::setValueTransformer(std::make_shared<IdentifierListTransformer>(false), QStringLiteral("TestListOneWay"));
    }
};

QStringList identifierList(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items) result << QString::fromLatin1(item);
    return result;
}

} // namespace ExposedBindingsTestFile

using namespace ExposedBindingsTestFile;

TEST_F(ExposedBindings, ViewShowsTheControllersValueFollowsItAndWritesBack)
{
    Ref<ValuesObject> model = make<ValuesObject>(QVariantMap{{IdentifiersKey, identifierList({"BIRT", "DEAT"})}});
    ObjectController controller(toVariant(model));
    ExposingSelector selector;
    ASSERT_TRUE(bind(&selector, IdentifiersKey, &controller, QStringLiteral("selection.enabledEventIdentifiers")));
    EXPECT_EQ(selector.identifiers(), identifierList({"BIRT", "DEAT"}));

    model->set(IdentifiersKey, identifierList({"MARR"}));
    EXPECT_EQ(selector.identifiers(), identifierList({"MARR"}));
    // Taken after the bind and the model change, since both of these call the setter.
    const int setsBefore = selector.sets;

    EXPECT_TRUE(selector.userTicks(QStringLiteral("BURI")));
    EXPECT_EQ(model->get(IdentifiersKey).toStringList(), identifierList({"MARR", "BURI"}));
    EXPECT_EQ(selector.sets, setsBefore); // the write-back does not come back as a set

    const BindingInfo info = infoForBinding(&selector, IdentifiersKey);
    ASSERT_FALSE(info.isNull());
    EXPECT_EQ(info.observedObject.value<QObject*>(), &controller);
    EXPECT_EQ(info.keyPath, "selection.enabledEventIdentifiers");

    unbind(&selector, IdentifiersKey);
    model->set(IdentifiersKey, identifierList({"CHR"}));
    // Unbinding leaves the last shown list in place: the view keeps MARR and BURI and no longer
    // sees CHR.
    EXPECT_EQ(selector.identifiers(), identifierList({"MARR", "BURI"}));
    EXPECT_FALSE(selector.userTicks(QStringLiteral("BAPM")));
    EXPECT_EQ(model->get(IdentifiersKey).toStringList(), identifierList({"CHR"}));
}

// The model holds text and the view a list. In the first case "BIRT,DEAT" becomes two items, the
// tick adds BURI, and the join stores "BIRT,DEAT,BURI". In the second the tick returns false and
// the text stays as it was.
TEST_F(ExposedBindings, WritesBackThroughTheReverseTransformerOrNotAtAll)
{
    struct Case {
        const char* transformer;
        bool written;
        const char* modelAfter;
    };
    const Case cases[] = {
        {"TestList", true, "BIRT,DEAT,BURI"},
        {"TestListOneWay", false, "BIRT,DEAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transformer);
        Ref<ValuesObject> model = make<ValuesObject>(QVariantMap{{IdentifiersKey, QStringLiteral("BIRT,DEAT")}});
        ExposingSelector selector;
        ASSERT_TRUE(bind(&selector, IdentifiersKey, toVariant(model), IdentifiersKey,
                         {{ValueTransformerNameBindingOption, QString::fromLatin1(c.transformer)}}));
        EXPECT_EQ(selector.identifiers(), identifierList({"BIRT", "DEAT"}));
        EXPECT_EQ(selector.userTicks(QStringLiteral("BURI")), c.written);
        EXPECT_EQ(model->get(IdentifiersKey).toString(), c.modelAfter);
    }
}

TEST_F(ExposedBindings, TheBindingsOwnSetIsNeverWrittenBack)
{
    Ref<ValuesObject> model = make<ValuesObject>(QVariantMap{{IdentifiersKey, identifierList({"BIRT"})}});
    ExposingSelector selector;
    selector.echoOnSet = true;
    ASSERT_TRUE(bind(&selector, IdentifiersKey, toVariant(model), IdentifiersKey));
    // The setter answers this change by writing back {"echo"} while the binding is still setting.
    // If that were taken for a user's change, the model would end with "echo" instead of DEAT.
    model->set(IdentifiersKey, identifierList({"DEAT"}));
    EXPECT_EQ(model->get(IdentifiersKey).toStringList(), identifierList({"DEAT"}));
    EXPECT_EQ(selector.identifiers(), identifierList({"DEAT"}));
}

TEST_F(ExposedBindings, MarkersAndNullArriveAsTheirPlaceholderOptions)
{
    Ref<ValuesObject> a = make<ValuesObject>(QVariantMap{{IdentifiersKey, identifierList({"BIRT"})}});
    Ref<ValuesObject> b = make<ValuesObject>(QVariantMap{{IdentifiersKey, identifierList({"DEAT"})}});
    ArrayController controller({toVariant(a), toVariant(b)});
    // The "none selected" step needs a selection that is allowed to become empty.
    controller.setAvoidsEmptySelection(false);
    // Both are bound to the same key path, so any difference between them comes from the options
    // alone.
    ExposingSelector withOptions, without;
    const BindingOptions options{{MultipleValuesPlaceholderBindingOption, identifierList({"multiple"})},
                                 {NoSelectionPlaceholderBindingOption, identifierList({"none"})},
                                 {NullPlaceholderBindingOption, identifierList({"null"})}};
    ASSERT_TRUE(bind(&withOptions, IdentifiersKey, &controller, QStringLiteral("selection.enabledEventIdentifiers"), options));
    ASSERT_TRUE(bind(&without, IdentifiersKey, &controller, QStringLiteral("selection.enabledEventIdentifiers")));

    struct Step {
        const char* label;
        std::function<void()> change;
        QStringList withOptions;
    };
    // The steps share one controller and must run in this order. The null step leaves the first
    // object selected, and the last step relies on that when it only sets a new value on a.
    const Step steps[] = {
        {"both selected", [&] { controller.setSelectionIndexes({0, 1}); }, identifierList({"multiple"})},
        {"none selected", [&] { controller.setSelectionIndexes({}); }, identifierList({"none"})},
        {"first selected, null", [&] { controller.setSelectionIndex(0); a->set(IdentifiersKey, QVariant()); }, identifierList({"null"})},
        {"a value again", [&] { a->set(IdentifiersKey, identifierList({"CHR"})); }, identifierList({"CHR"})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        EXPECT_EQ(withOptions.identifiers(), step.withOptions);
        // Custom bindings have no placeholder texts of their own.
        EXPECT_EQ(without.identifiers(), step.withOptions == identifierList({"CHR"}) ? identifierList({"CHR"}) : QStringList());
    }
}

TEST_F(ExposedBindings, ACountReachesAnyObjectThroughItsPropertySetterOrCoding)
{
    struct Case {
        const char* label;
        // A factory, so that each case gets its own viewer and can destroy it while the binding is
        // live. The three classes share no base with number_, hence the matching cast in the
        // function below.
        std::function<std::unique_ptr<QObject>()> make;
        std::function<int(QObject*)> number;
    };
    const Case cases[] = {
        {"Q_PROPERTY, exposed per object", [] { return std::make_unique<PicturesWithProperty>(); },
         [](QObject* o) { return static_cast<PicturesWithProperty*>(o)->number_; }},
        {"set<Name> taking an int", [] { return std::make_unique<PicturesWithSetter>(); },
         [](QObject* o) { return static_cast<PicturesWithSetter*>(o)->number_; }},
        {"key-value coding", [] { return std::make_unique<PicturesWithCoding>(); },
         [](QObject* o) { return static_cast<PicturesWithCoding*>(o)->number_; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Two objects to start with, so the count goes from 2 to 3 with the add and back to 2 with
        // the remove, and the viewer has to follow each step without a new bind.
        ArrayController media({toVariant(make<ValuesObject>()), toVariant(make<ValuesObject>())});
        std::unique_ptr<QObject> viewer = c.make();
        EXPECT_TRUE(exposedBindings(viewer.get()).contains(QStringLiteral("numberOfPictures")));
        ASSERT_TRUE(bind(viewer.get(), QStringLiteral("numberOfPictures"), &media, QStringLiteral("arrangedObjects.@count")));
        EXPECT_EQ(c.number(viewer.get()), 2);
        media.addObject(toVariant(make<ValuesObject>()));
        EXPECT_EQ(c.number(viewer.get()), 3);
        media.removeObject(media.arrangedObjects().first());
        EXPECT_EQ(c.number(viewer.get()), 2);
        // The binding goes with the object; the controller carries on.
        viewer.reset();
        // Changes the count once more after the viewer is gone. A binding that still observed the
        // controller would now reach a destroyed object.
        media.addObject(toVariant(make<ValuesObject>()));
    }
}

TEST_F(ExposedBindings, NamesThatCannotBeBoundAreRefused)
{
    Ref<ValuesObject> model = make<ValuesObject>(QVariantMap{{QStringLiteral("numberOfPictures"), 3}});
    PicturesWithoutSetter noSetter;
    EXPECT_FALSE(bind(&noSetter, QStringLiteral("numberOfPictures"), toVariant(model), QStringLiteral("numberOfPictures")));
    // Tells this refusal apart from that of a name that is not exposed: here the name is exposed,
    // but there is no property, setter or coding to set it with.
    EXPECT_TRUE(Testing::logContains(QStringLiteral("has no way to set it")));

    // Not exposed: a plain object has no bindings, a widget only its built-in ones.
    QObject plain;
    EXPECT_FALSE(bind(&plain, QStringLiteral("numberOfPictures"), toVariant(model), QStringLiteral("numberOfPictures")));
    EXPECT_TRUE(exposedBindings(&plain).isEmpty());
    QLabel label;
    EXPECT_FALSE(bind(&label, IdentifiersKey, toVariant(model), IdentifiersKey));
    EXPECT_FALSE(exposedBindings(&label).contains(IdentifiersKey));
    EXPECT_TRUE(exposedBindings(&label).contains(ValueBinding));
    EXPECT_TRUE(exposedBindings(&label).contains(EnabledBinding));

    ExposingSelector unbound;
    // The name from the class info comes first in the list, ahead of any the view has besides it.
    EXPECT_EQ(exposedBindings(&unbound).first(), IdentifiersKey);
    EXPECT_FALSE(unbound.userTicks(QStringLiteral("BIRT")));
}

TEST_F(ExposedBindings, BindingsDeclaredByANibAreLive)
{
    Ref<ValuesObject> model = make<ValuesObject>(QVariantMap{{IdentifiersKey, identifierList({"BIRT"})}});
    auto owner = std::make_unique<QObject>();
    // The builder captures the local model by reference, so the registration must not outlive this
    // test.
    Nib::registerNib(QStringLiteral("ExposedBindingsTestPanel"), [&](NibContext& nib) {
        auto* selector = nib.make<ExposingSelector>();
        nib.addTopLevelObject(selector);
        nib.bind(selector, IdentifiersKey, model, IdentifiersKey);
    });
    QList<QObjectPointer> topLevel;
    ASSERT_TRUE(Nib::nibNamed(QStringLiteral("ExposedBindingsTestPanel"))->instantiateWithOwner(owner.get(), &topLevel));
    Nib::unregisterNib(QStringLiteral("ExposedBindingsTestPanel"));
    // Stops the test here if the list is empty, as first() below needs an element.
    ASSERT_EQ(topLevel.size(), 1);
    auto* selector = topLevel.first().as<ExposingSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->identifiers(), identifierList({"BIRT"}));
    // The nib is already unregistered at this point, so the binding has to work in both directions
    // without it.
    EXPECT_TRUE(selector->userTicks(QStringLiteral("DEAT")));
    EXPECT_EQ(model->get(IdentifiersKey).toStringList(), identifierList({"BIRT", "DEAT"}));
}

#include "ExposedBindingsTest.moc"
