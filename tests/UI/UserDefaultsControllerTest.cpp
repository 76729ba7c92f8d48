/*
 * Checks that controls bound to "values." key paths follow the user defaults, and when edits are
 * written back to them. The first test uses the shared controller, where changes reach the
 * defaults at once. The second keeps changes in its own controller until they are saved, reverted
 * or applied. Both work on the same standard defaults, so they use different keys, and "colour"
 * must not be stored when the second begins.
 */
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/UserDefaultsController.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <gtest/gtest.h>

using namespace Platform;

TEST(UserDefaultsController, BindingFollowsTheDefaultsBothWays)
{
    UserDefaultsController* controller = UserDefaultsController::sharedUserDefaultsController();
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(controller->defaults(), defaults);
    defaults->setObject(QStringLiteral("first"), QStringLiteral("someKey"));
    TextField field;
    QCheckBox box;
    ASSERT_TRUE(bind(&field, ValueBinding, controller, QStringLiteral("values.someKey")));
    ASSERT_TRUE(bind(&box, ValueBinding, controller, QStringLiteral("values.someFlag")));
    EXPECT_EQ(field.text(), "first");
    EXPECT_FALSE(box.isChecked());

    defaults->setObject(QStringLiteral("second"), QStringLiteral("someKey")); // changed from elsewhere
    EXPECT_EQ(field.text(), "second");
    defaults->setBool(true, QStringLiteral("someFlag"));
    EXPECT_TRUE(box.isChecked());

    field.setText(QStringLiteral("third")); // set in code: nothing written
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("someKey")), "second");
    box.click();
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("someFlag")));
    // A missing flag would show as unchecked too, so this tells a stored false from a removed
    // value.
    EXPECT_TRUE(defaults->hasPersistentValueForKey(QStringLiteral("someFlag")));

    controller->setValueForKeyPath(QStringLiteral("fourth"), QStringLiteral("values.someKey"));
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("someKey")), "fourth");
    EXPECT_EQ(field.text(), "fourth");
}

TEST(UserDefaultsController, KeptChangesWaitForSaveAndRevert)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // No defaults object is given, and the checks below show that the controller then works on the
    // standard one.
    UserDefaultsController controller(nullptr, {{QStringLiteral("colour"), QStringLiteral("blue")}});
    controller.setAppliesImmediately(false);
    TextField field;
    ASSERT_TRUE(bind(&field, ValueBinding, &controller, QStringLiteral("values.colour")));
    EXPECT_EQ(field.text(), "blue"); // the initial value while nothing is stored

    int unappliedNotices = 0;
    QObject owner;
    controller.addObserver(&owner, QStringLiteral("hasUnappliedChanges"), 0,
                           [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++unappliedNotices; });

    controller.setValueForKeyPath(QStringLiteral("red"), QStringLiteral("values.colour"));
    EXPECT_EQ(field.text(), "red");
    EXPECT_TRUE(controller.hasUnappliedChanges());
    // Neither the initial blue nor the kept red has reached the defaults.
    EXPECT_FALSE(defaults->objectForKey(QStringLiteral("colour")).isValid());
    defaults->setObject(QStringLiteral("green"), QStringLiteral("colour")); // the kept value still wins
    EXPECT_EQ(field.text(), "red");

    controller.revert();
    // Dropping the kept red uncovers the green stored meanwhile, not the initial blue.
    EXPECT_EQ(field.text(), "green");
    EXPECT_FALSE(controller.hasUnappliedChanges());

    controller.setValueForKeyPath(QStringLiteral("red"), QStringLiteral("values.colour"));
    controller.save();
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("colour")), "red");
    EXPECT_EQ(field.text(), "red");
    EXPECT_FALSE(controller.hasUnappliedChanges());
    // The state flips four times: red kept, reverted, red kept again, saved. Further notices are
    // allowed.
    EXPECT_GE(unappliedNotices, 4);

    controller.revertToInitialValues();
    EXPECT_EQ(field.text(), "blue");
    // Going back to the initial values is itself a kept change here, so the stored red stays until
    // changes are applied.
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("colour")), "red");
    controller.setAppliesImmediately(true); // applies what was kept
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("colour")), "blue");
    EXPECT_FALSE(controller.hasUnappliedChanges());
}
