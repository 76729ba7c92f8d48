/*
 * Compares the event menus for persons and families with EventCatalogue, which supplies the types,
 * keys and titles, and checks the icon of each item. The second test puts a picture of the user's
 * into the defaults and expects it in the birth item. The icon cache must be reset between writing
 * the defaults and building the menu, or an icon read earlier could be used again.
 */
#include "Classes/Application/EventMenus.h"
#include "OrvantaCore/Model/EventCatalogue.h"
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
            EXPECT_EQ(item->tag(), EventCatalogue::eventTypeForKey(kind, key));
            EXPECT_GE(item->tag(), 0);
            EXPECT_EQ(item->title(), EventCatalogue::localizedStringForEventKey(kind, key));
            // previous starts out null and sorts before any title, so the first item passes; equal
            // titles are allowed.
            EXPECT_LE(previous.compare(item->title(), Qt::CaseSensitive), 0);
            previous = item->title();
            EXPECT_EQ(item->image().size(), QSize(16, 16));
        }
    }
}

TEST(EventMenusTest, ItemsShowTheUsersPictureWhenThereIsOne)
{
    const EventTypeInfo& birth = *EventCatalogue::eventTypeInfoForKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth"));
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    Platform::UserDefaults::standardUserDefaults()->setObject(
        QVariantList{QVariantMap{{QStringLiteral("eventKey"), birth.eventKey},
                                 {QStringLiteral("icon"), Platform::Images::pngRepresentation(picture)}}},
        EventCatalogue::eventInfosUserDefaultsKey());
    EventCatalogue::resetEventIconCache();
    std::unique_ptr<Platform::Menu> menu(EventMenus::eventMenu(EventKind::Person));
    const Platform::MenuItem* item = menu->itemWithTag(birth.type);
    ASSERT_TRUE(item);
    ASSERT_EQ(item->image().size(), QSize(16, 16));
    // The picture is 32 by 32 and has to be scaled down to 16 by 16; (8, 8) lies in the middle,
    // away from the edges.
    EXPECT_EQ(QColor(item->image().pixel(8, 8)), QColor(Qt::magenta));
    EXPECT_TRUE(EventMenus::iconForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Nonsense")).isNull());
}

} // namespace EventMenusTestCpp
