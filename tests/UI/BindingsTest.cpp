#include "Platform/Base/ValueTransformer.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/TextField.h"
#include "UI/ControllerTestObjects.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace BindingsTestFile {

using ControllerTestObjects::ValuesObject;

// Upper case for display, lower case back.
class UppercaseTransformer : public ValueTransformer {
public:
    explicit UppercaseTransformer(bool reversible) : reversible_(reversible) {}
    QVariant transformedValue(const QVariant& v) const override { return v.toString().toUpper(); }
    bool allowsReverseTransformation() const override { return reversible_; }
    QVariant reverseTransformedValue(const QVariant& v) const override { return v.toString().toLower(); }

private:
    bool reversible_;
};

// Digits only: anything else fails to convert back.
class NumberTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& v) const override { return QString::number(v.toLongLong()); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& v) const override
    {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
};

class NegateTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& v) const override { return !v.toBool(); }
};

void registerTransformers()
{
    ValueTransformer::setValueTransformer(std::make_shared<UppercaseTransformer>(true), QStringLiteral("TestUppercase"));
    ValueTransformer::setValueTransformer(std::make_shared<UppercaseTransformer>(false), QStringLiteral("TestUppercaseOneWay"));
    ValueTransformer::setValueTransformer(std::make_shared<NumberTransformer>(), QStringLiteral("TestNumber"));
    ValueTransformer::setValueTransformer(std::make_shared<NegateTransformer>(), QStringLiteral("TestNegate"));
}

using Testing::pressKey;
using Testing::typeText;

Ref<ValuesObject> thing(const QVariantMap& values) { return make<ValuesObject>(values); }

class Bindings : public ::testing::Test {
protected:
    void SetUp() override { registerTransformers(); }
};

} // namespace BindingsTestFile

using namespace BindingsTestFile;

TEST_F(Bindings, TextFieldFollowsTheModelAndWritesBackThroughTheTransformer)
{
    struct Case {
        const char* label;
        bool continuous;
        bool useTextField;   // TextField (notification on end) or a plain QLineEdit (editingFinished)
        const char* afterTyping; // the model after typing, before Return
    };
    const Case cases[] = {
        {"on end, text field", false, true, "abc"},
        {"on end, line edit", false, false, "abc"},
        {"continuous", true, true, "abcxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Ref<ValuesObject> model = thing({{"name", "abc"}});
        std::unique_ptr<QLineEdit> field(c.useTextField ? new TextField : new QLineEdit);
        BindingOptions options{{ValueTransformerNameBindingOption, "TestUppercase"}};
        if (c.continuous) options.insert(ContinuouslyUpdatesValueBindingOption, true);
        ASSERT_TRUE(bind(field.get(), ValueBinding, toVariant(model), QStringLiteral("name"), options));
        EXPECT_EQ(field->text(), "ABC");

        typeText(field.get(), QStringLiteral("xy"));
        EXPECT_EQ(field->text(), "ABCxy"); // what was typed stays while editing
        EXPECT_EQ(model->get("name").toString(), c.afterTyping);
        pressKey(field.get(), Qt::Key_Return);
        EXPECT_EQ(model->get("name").toString(), "abcxy");
        EXPECT_EQ(field->text(), "ABCXY");

        model->set("name", "changed");
        EXPECT_EQ(field->text(), "CHANGED");
    }
}

TEST_F(Bindings, OneWayTransformerNeverWritesAndNullShowsThePlaceholder)
{
    Ref<ValuesObject> model = thing({{"name", "abc"}});
    TextField field;
    ASSERT_TRUE(bind(&field, ValueBinding, toVariant(model), QStringLiteral("name"),
                     {{ValueTransformerNameBindingOption, "TestUppercaseOneWay"}, {NullPlaceholderBindingOption, "none"}}));
    typeText(&field, QStringLiteral("q"));
    pressKey(&field, Qt::Key_Return);
    EXPECT_EQ(model->get("name").toString(), "abc");
    EXPECT_EQ(field.text(), "ABC"); // the edit is dropped, the model shown again

    model->set("name", QVariant());
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.placeholderText(), "none");
}

TEST_F(Bindings, ValueBindingsOfButtonsNumbersAndLabels)
{
    Ref<ValuesObject> model = thing({{"flag", true}, {"count", 7}, {"title", "Hello"}});
    QCheckBox box;
    QSpinBox spin;
    spin.setRange(0, 100);
    QSlider slider;
    slider.setRange(0, 100);
    QLabel label;
    ASSERT_TRUE(bind(&box, ValueBinding, toVariant(model), QStringLiteral("flag")));
    ASSERT_TRUE(bind(&spin, ValueBinding, toVariant(model), QStringLiteral("count")));
    ASSERT_TRUE(bind(&slider, ValueBinding, toVariant(model), QStringLiteral("count")));
    ASSERT_TRUE(bind(&label, ValueBinding, toVariant(model), QStringLiteral("title")));
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(spin.value(), 7);
    EXPECT_EQ(slider.value(), 7);
    EXPECT_EQ(label.text(), "Hello");

    box.click();
    EXPECT_EQ(model->get("flag"), QVariant(false));
    spin.setValue(12); // as the arrows would
    EXPECT_EQ(model->get("count").toLongLong(), 12);
    EXPECT_EQ(slider.value(), 12); // the other view follows the model
    model->set("title", "Bye");
    EXPECT_EQ(label.text(), "Bye");

    // A label is one way; unsupported bindings are refused.
    EXPECT_FALSE(bind(&label, SelectedIndexBinding, toVariant(model), QStringLiteral("count")));
    EXPECT_FALSE(bind(&label, QStringLiteral("nonsense"), toVariant(model), QStringLiteral("count")));
    QObject plain;
    EXPECT_FALSE(bind(&label, ValueBinding, &plain, QStringLiteral("count")));
}

TEST_F(Bindings, EnabledBindingsAreAndedAndHiddenBindingsOred)
{
    struct Case {
        bool a, b;
        bool enabled, hidden;
    };
    const Case cases[] = {{false, false, false, false}, {true, false, false, true}, {false, true, false, true}, {true, true, true, true}};
    QWidget parent;
    auto* widget = new QWidget(&parent);
    Ref<ValuesObject> model = thing({});
    ASSERT_TRUE(bind(widget, EnabledBinding, toVariant(model), QStringLiteral("a")));
    ASSERT_TRUE(bind(widget, QStringLiteral("enabled2"), toVariant(model), QStringLiteral("b")));
    ASSERT_TRUE(bind(widget, HiddenBinding, toVariant(model), QStringLiteral("a")));
    ASSERT_TRUE(bind(widget, QStringLiteral("hidden2"), toVariant(model), QStringLiteral("b")));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << c.b);
        model->set("a", c.a);
        model->set("b", c.b);
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        EXPECT_EQ(widget->isHidden(), c.hidden);
    }
    // Through a transformer: hidden when "a" is false.
    ASSERT_TRUE(bind(widget, QStringLiteral("hidden2"), toVariant(model), QStringLiteral("a"),
                     {{ValueTransformerNameBindingOption, "TestNegate"}}));
    unbind(widget, HiddenBinding);
    model->set("a", false);
    EXPECT_TRUE(widget->isHidden());
    model->set("a", true);
    EXPECT_FALSE(widget->isHidden());
}

TEST_F(Bindings, PopUpContentAndSelection)
{
    QVariantList people;
    for (const char* n : {"Ann", "Bob", "Cy"}) people << toVariant(thing({{"name", n}}));
    ArrayController controller(people);
    Ref<ValuesObject> model = thing({{"index", 1}, {"chosen", people.at(2)}});

    PopUpButton popUp;
    ASSERT_TRUE(bind(&popUp, ContentBinding, &controller, QStringLiteral("arrangedObjects")));
    ASSERT_TRUE(bind(&popUp, ContentValuesBinding, &controller, QStringLiteral("arrangedObjects.name")));
    ASSERT_TRUE(bind(&popUp, SelectedIndexBinding, toVariant(model), QStringLiteral("index")));
    EXPECT_EQ(popUp.itemTitles(), QStringList({"Ann", "Bob", "Cy"}));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 1);
    EXPECT_TRUE(isSameObject(popUp.itemAtIndex(0)->representedObject(), people.at(0)));

    popUp.selectItemAtIndex(2); // as a choice would
    EXPECT_EQ(model->get("index").toLongLong(), 2);
    model->set("index", 0);
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);

    // New content rebuilds the items and keeps the bound selection.
    controller.addObject(toVariant(thing({{"name", "Dee"}})));
    EXPECT_EQ(popUp.itemTitles(), QStringList({"Ann", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);

    // selectedObject by represented object.
    ASSERT_TRUE(bind(&popUp, SelectedObjectBinding, toVariant(model), QStringLiteral("chosen")));
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Cy");
    popUp.selectItemAtIndex(1);
    EXPECT_TRUE(isSameObject(model->get("chosen"), people.at(1)));
}

TEST_F(Bindings, PopUpAndComboBoxTagAndValue)
{
    Ref<ValuesObject> model = thing({{"tag", 20}, {"title", "Two"}});
    PopUpButton popUp;
    const QStringList titles{"One", "Two", "Three"};
    for (qint64 i = 0; i < titles.size(); ++i) popUp.menu()->addItemWithTitle(titles.at(i))->setTag((i + 1) * 10);
    ASSERT_TRUE(bind(&popUp, SelectedTagBinding, toVariant(model), QStringLiteral("tag")));
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Two");
    popUp.selectItemAtIndex(2);
    EXPECT_EQ(model->get("tag").toLongLong(), 30);
    model->set("tag", 10);
    EXPECT_EQ(popUp.titleOfSelectedItem(), "One");

    QComboBox combo;
    combo.addItems(titles);
    ASSERT_TRUE(bind(&combo, SelectedValueBinding, toVariant(model), QStringLiteral("title")));
    EXPECT_EQ(combo.currentIndex(), 1);
    combo.setCurrentIndex(2);
    emit combo.activated(2); // as a choice by the user
    EXPECT_EQ(model->get("title").toString(), "Three");
    combo.setCurrentIndex(0); // set in code: not written
    EXPECT_EQ(model->get("title").toString(), "Three");
}

TEST_F(Bindings, ControllerSelectionShowsMarkersAndWritesEverySelectedObject)
{
    Ref<ValuesObject> a = thing({{"name", "Ann"}, {"alive", true}});
    Ref<ValuesObject> b = thing({{"name", "Bob"}, {"alive", false}});
    ArrayController controller({toVariant(a), toVariant(b)});
    QWidget window;
    auto* field = new TextField(&window);
    auto* box = new QCheckBox(&window);
    ASSERT_TRUE(bind(field, ValueBinding, &controller, QStringLiteral("selection.name")));
    ASSERT_TRUE(bind(box, ValueBinding, &controller, QStringLiteral("selection.alive")));
    EXPECT_EQ(field->text(), "Ann");
    EXPECT_TRUE(box->isChecked());

    controller.setSelectionIndexes({0, 1});
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->placeholderText(), "Multiple Values");
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(field->isEnabled());

    typeText(field, QStringLiteral("Zed"));
    pressKey(field, Qt::Key_Return);
    EXPECT_EQ(a->get("name").toString(), "Zed");
    EXPECT_EQ(b->get("name").toString(), "Zed");
    EXPECT_EQ(field->text(), "Zed");
    box->click(); // mixed → on, for both
    EXPECT_EQ(a->get("alive"), QVariant(true));
    EXPECT_EQ(b->get("alive"), QVariant(true));

    b->set("name", "Bo"); // a selected object changes elsewhere
    EXPECT_EQ(field->placeholderText(), "Multiple Values");

    controller.setAvoidsEmptySelection(false);
    controller.setSelectionIndexes({});
    EXPECT_EQ(field->placeholderText(), "No Selection");
    EXPECT_FALSE(field->isEnabled());
    controller.setSelectionIndex(1);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->text(), "Bo");

    // Own placeholders, and conditional enabling switched off.
    ASSERT_TRUE(bind(field, ValueBinding, &controller, QStringLiteral("selection.name"),
                     {{NoSelectionPlaceholderBindingOption, "nobody"}, {ConditionallySetsEnabledBindingOption, false}}));
    controller.setSelectionIndexes({});
    EXPECT_EQ(field->placeholderText(), "nobody");
    EXPECT_TRUE(field->isEnabled());
}

TEST_F(Bindings, InfoUnbindAndEitherEndGoingAway)
{
    Ref<ValuesObject> model = thing({{"name", "x"}});
    auto controller = std::make_unique<ObjectController>(toVariant(model));
    auto field = std::make_unique<TextField>();
    EXPECT_TRUE(infoForBinding(field.get(), ValueBinding).isNull());
    const BindingOptions options{{NullPlaceholderBindingOption, "-"}};
    ASSERT_TRUE(bind(field.get(), ValueBinding, controller.get(), QStringLiteral("selection.name"), options));
    const BindingInfo info = infoForBinding(field.get(), ValueBinding);
    EXPECT_EQ(info.observedObject.value<QObject*>(), controller.get());
    EXPECT_EQ(info.keyPath, "selection.name");
    EXPECT_EQ(info.options, options);
    EXPECT_EQ(exposedBindingsInUse(field.get()), QStringList{ValueBinding});

    unbind(field.get(), ValueBinding);
    EXPECT_TRUE(infoForBinding(field.get(), ValueBinding).isNull());
    model->set("name", "y");
    EXPECT_EQ(field->text(), "x"); // no longer follows

    // The controller goes: the binding ends, the field stays usable.
    ASSERT_TRUE(bind(field.get(), ValueBinding, controller.get(), QStringLiteral("selection.name")));
    typeText(field.get(), QStringLiteral("z")); // a pending edit registered with the controller
    controller.reset();
    EXPECT_TRUE(infoForBinding(field.get(), ValueBinding).isNull());
    pressKey(field.get(), Qt::Key_Return);
    EXPECT_TRUE(commitEditingForAllBindings());
    EXPECT_TRUE(exposedBindingsInUse(field.get()).isEmpty());

    // The view goes: the model's changes reach no one.
    ASSERT_TRUE(bind(field.get(), ValueBinding, toVariant(model), QStringLiteral("name")));
    field.reset();
    model->set("name", "after");
    EXPECT_FALSE(model->hasObservers());
}

TEST_F(Bindings, CommitAndDiscardEditing)
{
    Ref<ValuesObject> model = thing({{"name", "old"}, {"count", 1}});
    ObjectController controller(toVariant(model));
    QWidget window;
    auto* nameField = new TextField(&window);
    auto* countField = new TextField(&window);
    ASSERT_TRUE(bind(nameField, ValueBinding, &controller, QStringLiteral("selection.name")));
    ASSERT_TRUE(bind(countField, ValueBinding, &controller, QStringLiteral("selection.count"),
                     {{ValueTransformerNameBindingOption, "TestNumber"}}));

    typeText(nameField, QStringLiteral("er"));
    EXPECT_TRUE(controller.isEditing());
    model->set("name", "elsewhere"); // a pending edit is not overwritten
    EXPECT_EQ(nameField->text(), "older");
    EXPECT_TRUE(controller.commitEditing()); // as before a save
    EXPECT_EQ(model->get("name").toString(), "older");
    EXPECT_FALSE(controller.isEditing());

    // A value that cannot be taken fails and stays pending; the good one is committed.
    typeText(nameField, QStringLiteral("!"));
    typeText(countField, QStringLiteral("x"));
    EXPECT_FALSE(commitEditingForAllBindings(&window));
    EXPECT_EQ(model->get("name").toString(), "older!");
    EXPECT_EQ(model->get("count").toLongLong(), 1);
    EXPECT_EQ(countField->text(), "1x");
    EXPECT_TRUE(controller.isEditing());

    controller.discardEditing();
    EXPECT_EQ(countField->text(), "1");
    EXPECT_FALSE(controller.isEditing());
    EXPECT_TRUE(commitEditingForAllBindings());
}

TEST_F(Bindings, BindingsDeclaredByANibAreLive)
{
    Ref<ValuesObject> model = thing({{"name", "from the model"}});
    auto owner = std::make_unique<QObject>();
    Nib::registerNib(QStringLiteral("BindingsTestForm"), [&](NibContext& nib) {
        auto* field = nib.make<TextField>();
        nib.addTopLevelObject(field);
        nib.bind(field, ValueBinding, model, QStringLiteral("name"));
    });
    QList<QObjectPointer> topLevel;
    ASSERT_TRUE(Nib::nibNamed(QStringLiteral("BindingsTestForm"))->instantiateWithOwner(owner.get(), &topLevel));
    Nib::unregisterNib(QStringLiteral("BindingsTestForm"));
    ASSERT_EQ(topLevel.size(), 1);
    auto* field = qobject_cast<TextField*>(topLevel.first().get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "from the model");
    model->set("name", "changed");
    EXPECT_EQ(field->text(), "changed");
    EXPECT_EQ(infoForBinding(field, ValueBinding).keyPath, "name");
}
