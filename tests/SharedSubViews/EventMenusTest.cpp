/*
 * Checks the event type menus, their per-row copies and the temple and status menus against
 * EventCatalogue. Event items carry the type number as tag and the event key as represented
 * object, while temple and status items are tagged with a position in the catalogue's list.
 * Pictures come from the user defaults through an icon cache, so a test that changes one writes
 * the defaults, resets the cache and only then asks for a menu. RowEventMenus adds a second level
 * of reuse, which lasts until Testing::advance(0) ends the current pass.
 */
#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace EventMenusTestCpp {

TEST(EventMenusTest, OneItemPerTypeSortedByTitleWithTypeTagsAndKeys)
{
    for (EventKind kind : {EventKind::Person, EventKind::Family}) {
        SCOPED_TRACE(kind == EventKind::Person ? "person" : "family");
        std::unique_ptr<Platform::Menu> menu(EventMenus::eventMenu(kind));
        ASSERT_EQ(menu->numberOfItems(), EventCatalogue::eventTypes(kind).size());
        QString previous;
        for (const Platform::MenuItem* item : menu->items()) {
            const QString key = item->representedObject().toString();
            // The key must lead back to the same number as the tag, so either can identify the
            // type within its kind.
            EXPECT_EQ(item->tag(), EventCatalogue::eventTypeForKey(kind, key));
            EXPECT_GE(item->tag(), 0);
            EXPECT_EQ(item->title(), EventCatalogue::localizedStringForEventKey(kind, key));
            EXPECT_LE(previous.compare(item->title(), Qt::CaseSensitive), 0);
            previous = item->title();
            EXPECT_EQ(item->image().size(), QSize(16, 16));
        }
    }
}

TEST(EventMenusTest, ItemsShowTheUsersPictureWhenThereIsOne)
{
    const EventTypeInfo& birth = *EventCatalogue::eventTypeInfoForKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth"));
    // A square picture and one of another shape: both fill the 16×16 square.
    for (const QSize& pictureSize : {QSize(32, 32), QSize(40, 10)}) {
        SCOPED_TRACE(pictureSize.width());
        QImage picture(pictureSize, QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        // The stored value is a list of maps, here one map with an event key and its picture as
        // PNG data; setting it replaces the list from the previous round.
        Platform::UserDefaults::standardUserDefaults()->setObject(
            QVariantList{QVariantMap{{QStringLiteral("eventKey"), birth.eventKey},
                                     {QStringLiteral("icon"), Platform::Images::pngRepresentation(picture)}}},
            EventCatalogue::eventInfosUserDefaultsKey());
        // Needed after the write and before the menu is built; otherwise an icon cached earlier
        // could be shown in place of the new picture.
        EventCatalogue::resetEventIconCache();
        std::unique_ptr<Platform::Menu> menu(EventMenus::eventMenu(EventKind::Person));
        const Platform::MenuItem* item = menu->itemWithTag(birth.type);
        ASSERT_TRUE(item);
        ASSERT_EQ(item->image().size(), QSize(16, 16));
        EXPECT_EQ(QColor(item->image().pixel(8, 8)), QColor(Qt::magenta));
        // Row 1 tells filling from fitting: a 40×10 picture scaled in proportion would be 16×4,
        // centred on rows 6 to 9, and would leave this pixel uncoloured. The centre pixel alone
        // would pass either way.
        EXPECT_EQ(QColor(item->image().pixel(8, 1)), QColor(Qt::magenta));
    }
    EXPECT_TRUE(EventMenus::iconForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Nonsense")).isNull());
}

TEST(EventMenusTest, RowMenusAreSeparateCopiesAndFollowTypeChangesFromTheNextPass)
{
    const EventTypeInfo& birth = *EventCatalogue::eventTypeInfoForKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth"));
    // An invalid QColor stands for a menu without the birth item, so the comparison with magenta
    // at the end would fail then as well.
    auto birthColour = [&](const Platform::Menu& menu) {
        const Platform::MenuItem* item = menu.itemWithTag(birth.type);
        return item ? QColor(item->image().pixel(8, 8)) : QColor();
    };
    QObject owner;
    // owner is declared before rows and so is destroyed after it.
    EventMenus::RowEventMenus rows(EventKind::Person, &owner);
    std::unique_ptr<Platform::Menu> plain(EventMenus::eventMenu(EventKind::Person));
    std::unique_ptr<Platform::Menu> first(rows.menuForRow());
    std::unique_ptr<Platform::Menu> second(rows.menuForRow());
    ASSERT_NE(first.get(), second.get());
    // No parent means the caller owns the menu, which is what allows the unique_ptr to delete it.
    EXPECT_FALSE(first->parent());
    ASSERT_EQ(first->numberOfItems(), plain->numberOfItems());
    ASSERT_EQ(second->numberOfItems(), plain->numberOfItems());
    for (qint64 index = 0; index < plain->numberOfItems(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(first->itemAtIndex(index)->title(), plain->itemAtIndex(index)->title());
        EXPECT_EQ(first->itemAtIndex(index)->tag(), plain->itemAtIndex(index)->tag());
        EXPECT_EQ(first->itemAtIndex(index)->representedObject(), plain->itemAtIndex(index)->representedObject());
        EXPECT_EQ(first->itemAtIndex(index)->image(), plain->itemAtIndex(index)->image());
        EXPECT_NE(first->itemAtIndex(index), second->itemAtIndex(index)) << "a row's selection mark stays on its own menu";
    }

    // A new picture for birth: the pass's rows keep the menu already built,
    // the next pass's rows show the picture.
    QImage picture(QSize(16, 16), QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    Platform::UserDefaults::standardUserDefaults()->setObject(
        QVariantList{QVariantMap{{QStringLiteral("eventKey"), birth.eventKey},
                                 {QStringLiteral("icon"), Platform::Images::pngRepresentation(picture)}}},
        EventCatalogue::eventInfosUserDefaultsKey());
    EventCatalogue::resetEventIconCache();
    std::unique_ptr<Platform::Menu> samePass(rows.menuForRow());
    // Even with the defaults changed and the icon cache cleared, a row asked for in this pass gets
    // the same picture as first, so the rows of one pass look alike.
    EXPECT_EQ(birthColour(*samePass), birthColour(*first));
    EXPECT_NE(birthColour(*samePass), QColor(Qt::magenta));
    // Ends the pass, so the next menuForRow works from the current icons.
    Testing::advance(0);
    std::unique_ptr<Platform::Menu> nextPass(rows.menuForRow());
    EXPECT_EQ(birthColour(*nextPass), QColor(Qt::magenta));
}

TEST(EventMenusTest, TempleMenuStartsWithNoTempleAndSeparatorThenOneItemPerCodeByPosition)
{
    std::unique_ptr<Platform::Menu> menu(EventLDSSupportMenus::ldsTempleMenu());
    const QStringList codes = EventCatalogue::ldsTempleCodes();
    ASSERT_FALSE(codes.isEmpty());
    ASSERT_EQ(menu->numberOfItems(), codes.size() + 2);

    const Platform::MenuItem* none = menu->itemAtIndex(0);
    EXPECT_FALSE(none->isSeparatorItem());
    EXPECT_EQ(none->tag(), -1);
    EXPECT_EQ(none->title(), Platform::localizedString(QStringLiteral("_Event_LDSNoTemple")));
    EXPECT_NE(none->title(), QStringLiteral("_Event_LDSNoTemple")) << "the text comes from the main bundle";
    EXPECT_FALSE(none->representedObject().isValid());
    EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
    // The separator's tag lies apart from -1 for no temple and from the code positions starting at
    // 0, so a lookup by any of those does not land on it.
    EXPECT_EQ(menu->itemAtIndex(1)->tag(), -256);

    // The tag is what an event stores as its temple index: the code's position.
    for (qint64 index = 0; index < codes.size(); ++index) {
        // Row and tag differ by the two leading rows: the first code has row 2 and tag 0.
        // Reordering the code list would change which temple a stored index means.
        const Platform::MenuItem* item = menu->itemAtIndex(index + 2);
        const QString& code = codes.at(index);
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(item->tag(), index);
        EXPECT_EQ(item->representedObject().toString(), code);
        EXPECT_EQ(item->title(), EventCatalogue::ldsTempleNameForTempleCode(code) + QStringLiteral(" (") + code + QStringLiteral(")"));
    }
}

TEST(EventMenusTest, StatusMenuListsTheOrdinancesStatusesByPosition)
{
    const char* const eventKeys[] = {"_PersonEvent_LDSBaptism", "_PersonEvent_LDSEndowment",
                                     "_PersonEvent_LDSSealingToParents", "_FamilyEvent_LDSSealingToSpouse",
                                     "_PersonEvent_Birth"};
    for (const char* key : eventKeys) {
        SCOPED_TRACE(key);
        const QString eventKey = QLatin1String(key);
        // For a key without statuses the list is empty, the menu must have no items and the inner
        // loop makes no round.
        const QStringList statuses = EventCatalogue::statusKeysForLDSEvent(eventKey);
        std::unique_ptr<Platform::Menu> menu(EventLDSSupportMenus::ldsStatusMenuForEventKey(eventKey));
        ASSERT_EQ(menu->numberOfItems(), statuses.size());
        for (qint64 index = 0; index < statuses.size(); ++index) {
            const Platform::MenuItem* item = menu->itemAtIndex(index);
            EXPECT_EQ(item->tag(), index);
            EXPECT_EQ(item->title(), EventCatalogue::statusStringForLDSStatusKey(statuses.at(index)));
            EXPECT_FALSE(item->representedObject().isValid());
        }
    }
    // An ordinance has statuses, any other event none.
    std::unique_ptr<Platform::Menu> baptism(EventLDSSupportMenus::ldsStatusMenuForEventKey(QStringLiteral("_PersonEvent_LDSBaptism")));
    // The loop only compares menu and list with each other, and two empty ones would agree for
    // every key; this makes sure that there is something to list.
    EXPECT_GT(baptism->numberOfItems(), 1);
}

} // namespace EventMenusTestCpp
