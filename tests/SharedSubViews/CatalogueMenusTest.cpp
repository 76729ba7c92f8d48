/*
 * Checks the menus offered for fact types, additional name types, citation assessments and to-do
 * values against the catalogue and model functions that supply their texts. A test builds a menu
 * through a factory function, takes ownership of it in a MenuPtr and walks its items. The tag is
 * the number that the model's text functions take, so a title is checked by asking for the text of
 * that same number. Two tests run tables of function pointers, so that menus of the same shape
 * share one body.
 */
#include "Classes/SharedSubViews/AdditionalNameMenus.h"
#include "Classes/SharedSubViews/FactMenus.h"
#include "Classes/SharedSubViews/SourceRelationMenus.h"
#include "Classes/SharedSubViews/ToDoMenus.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>

namespace CatalogueMenusTestCpp {

using MenuPtr = std::unique_ptr<Platform::Menu>;

TEST(CatalogueMenusTest, FactMenuHasEveryFactTypeSortedByTitleWithoutImagesOrObjects)
{
    MenuPtr menu(FactMenus::factMenu());
    QSet<qint64> types;
    // Taking the catalogue's types as a set makes the later comparison independent of order; the
    // menu sorts by title, not by type number.
    for (const CatalogueEntry& entry : EventCatalogue::personFactTypes()) types.insert(entry.type);
    QSet<qint64> tags;
    QString previous;
    for (const Platform::MenuItem* item : menu->items()) {
        SCOPED_TRACE(item->title().toStdString());
        tags.insert(item->tag());
        EXPECT_EQ(item->title(), EventCatalogue::localizedStringForFactKey(EventCatalogue::factKeyForType(item->tag())));
        // The first round compares a null string, which sorts before or equal to any title, so no
        // special case is needed. Equal neighbours pass, since compare gives 0 for them.
        EXPECT_LE(previous.compare(item->title(), Qt::CaseSensitive), 0) << "sorted by plain comparison";
        previous = item->title();
        EXPECT_TRUE(item->image().isNull());
        EXPECT_FALSE(item->representedObject().isValid());
    }
    EXPECT_EQ(menu->numberOfItems(), types.size());
    // Count and set together rule out duplicates: for types 1, 2, 3 a menu tagged 1, 2, 2 has the
    // right count but gives the set {1, 2}.
    EXPECT_EQ(tags, types);
}

TEST(CatalogueMenusTest, AdditionalNameMenuListsTheElevenTypesByStoredNumber)
{
    // As at start-up: the framework's tables are also named by its identifier.
    registerOrvantaCoreClasses();
    // Position is the stored number: _AdditionalName_Type_MaidenName is 0 and
    // _AdditionalName_Type_ReligiousName is 10. Reordering this table would change which text a
    // number is checked against.
    const char* const keys[] = {
        "_AdditionalName_Type_MaidenName",    "_AdditionalName_Type_ArtistsName",
        "_AdditionalName_Type_Other",         "_AdditionalName_Type_MarriedName",
        "_AdditionalName_Type_DoubleBarrelledName", "_AdditionalName_Type_FamilyName",
        "_AdditionalName_Type_NameVariation", "_AdditionalName_Type_Nickname",
        "_AdditionalName_Type_AdoptiveName",  "_AdditionalName_Type_FormalName",
        "_AdditionalName_Type_ReligiousName",
    };
    MenuPtr menu(AdditionalNameMenus::menuForAdditionalNameType());
    ASSERT_EQ(menu->numberOfItems(), 11);
    for (qint64 tag = 0; tag < 11; ++tag) {
        const QString key = QLatin1String(keys[tag]);
        SCOPED_TRACE(key.toStdString());
        const Platform::MenuItem* item = menu->itemAtIndex(tag);
        EXPECT_EQ(item->tag(), tag);
        EXPECT_EQ(item->title(), Platform::localizedString(key, QStringLiteral("CoreAdditionalNames"), QStringLiteral("OrvantaCore")));
        // If both lookups missed and handed back the key, the comparison above would still hold;
        // this one would not.
        EXPECT_NE(item->title(), key) << "the framework's table was read";
        EXPECT_FALSE(item->representedObject().isValid());
        // The menu and the stored type agree on what each number means.
        EXPECT_EQ(item->title(), EventCatalogue::additionalNameTypeStringForType(tag));
    }
}

TEST(CatalogueMenusTest, CitationMenusAreFreshCopiesOfTheAssessmentValues)
{
    // Factory and text function are plain function pointers, and count is the number of values,
    // which run from 0 to count - 1.
    struct Case {
        const char* name;
        Platform::Menu* (*menu)();
        QString (*title)(qint64);
        qint64 count;
    };
    const Case cases[] = {
        {"quality", &SourceRelationMenus::sourceRelationQualityMenu, &SourceRelation::localizedStringForSourceRelationQuality, 3},
        {"information", &SourceRelationMenus::sourceRelationInformationMenu,
         &SourceRelation::localizedStringForSourceRelationInformation, 3},
        {"evidence", &SourceRelationMenus::sourceRelationEvidenceMenu, &SourceRelation::localizedStringForSourceRelationEvidence, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuPtr first(c.menu());
        MenuPtr second(c.menu());
        ASSERT_NE(first.get(), second.get());
        for (Platform::Menu* menu : {first.get(), second.get()}) {
            ASSERT_EQ(menu->numberOfItems(), c.count);
            for (qint64 value = 0; value < c.count; ++value) {
                EXPECT_EQ(menu->itemAtIndex(value)->tag(), value);
                EXPECT_EQ(menu->itemAtIndex(value)->title(), c.title(value));
                EXPECT_FALSE(menu->itemAtIndex(value)->title().isEmpty());
            }
        }
        // Changing one copy leaves the other and later calls as they were.
        first->itemAtIndex(0)->setTitle(QStringLiteral("changed"));
        // Now first is one item shorter (2 of 3, or 3 of 4), while second must keep its full
        // count.
        first->removeItemAtIndex(1);
        EXPECT_EQ(second->numberOfItems(), c.count);
        EXPECT_EQ(second->itemAtIndex(0)->title(), c.title(0));
        // A menu built after the edits shows that the factory does not hand out items shared with
        // first.
        MenuPtr third(c.menu());
        EXPECT_EQ(third->numberOfItems(), c.count);
        EXPECT_EQ(third->itemAtIndex(0)->title(), c.title(0));
    }
}

TEST(CatalogueMenusTest, ToDoMenusEndAtTheFirstValueWithoutTextAndOnlyPriorityAndStatusHaveIcons)
{
    struct Case {
        const char* name;
        Platform::Menu* (*menu)();
        QString (*title)(qint64);
        QString (*icon)(qint64);
        qint64 count;   // the to-do's documented codes
    };
    const Case cases[] = {
        {"type", &ToDoMenus::localizedTypeMenu, &ToDo::localizedToDoTypeForType, nullptr, 5},
        {"priority", &ToDoMenus::localizedPriorityMenu, &ToDo::localizedToDoTypeForPriority, &ToDo::iconForPriority, 3},
        {"status", &ToDoMenus::localizedStatusMenu, &ToDo::localizedToDoStatusForStatus, &ToDo::iconForStatus, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuPtr menu(c.menu());
        ASSERT_EQ(menu->numberOfItems(), c.count);
        // Values run from 0 without gaps: the type menu has items for 0 to 4, and 5 must give an
        // empty text.
        EXPECT_TRUE(c.title(c.count).isEmpty()) << "the framework has no further value";
        for (qint64 value = 0; value < c.count; ++value) {
            const Platform::MenuItem* item = menu->itemAtIndex(value);
            EXPECT_EQ(item->tag(), value);
            EXPECT_EQ(item->title(), c.title(value));
            EXPECT_FALSE(item->representedObject().isValid());
            // A null icon function means the menu carries no pictures; continue also keeps the
            // null pointer from being called below.
            if (!c.icon) {
                EXPECT_TRUE(item->image().isNull());
                continue;
            }
            ASSERT_EQ(item->image().size(), QSize(16, 16));
            EXPECT_EQ(item->image(), Platform::Images::imageNamed(c.icon(value), QSizeF(16, 16))) << "the value's own icon";
        }
    }
}

} // namespace CatalogueMenusTestCpp
