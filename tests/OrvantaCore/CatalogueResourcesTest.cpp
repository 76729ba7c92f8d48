// The pictures and texts that the framework's catalogues and model classes
// put together at run time exist in the shipped resources. The names are
// asked of the code itself, so a type added to a catalogue without its
// picture or text fails here.

#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

#include "support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace CatalogueResourcesTestFile {

// Points the resource directory at ORVANTA_RESOURCES_DIR for the length of one test and puts the
// former directory back afterwards. Both switches also reset the event icon cache, so a test
// doesn't get answers collected under another directory and leaves none of its own behind.
class ShippedResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the override on the next line, otherwise TearDown would restore the test's
        // own directory.
        saved_ = Platform::AppPaths::resourcesDirectoryForTesting();
        Platform::AppPaths::setResourcesDirectoryForTesting(QStringLiteral(ORVANTA_RESOURCES_DIR));
        EventCatalogue::resetEventIconCache();
    }
    void TearDown() override
    {
        Platform::AppPaths::setResourcesDirectoryForTesting(saved_);
        EventCatalogue::resetEventIconCache();
    }

    // "what: name" for each name without a picture.
    static void expectPicture(QStringList& missing, const QString& what, const QString& name)
    {
        // An empty name counts as missing without asking for an image. The quotes keep it visible
        // in the report, as in: label: "".
        if (name.isEmpty() || !Platform::Images::hasImageNamed(name)) missing.append(what + QStringLiteral(": \"") + name + u'"');
    }

    QString saved_;
};

// Numbered values 0, 1, 2, ... up to the first without a picture name.
QStringList numberedNames(QString (*name)(qint64))
{
    QStringList names;
    // The bound of 100 ends the loop for a function that has a name for any value. Names for 0, 1
    // and 2 and an empty answer for 3 give a list of three; values beyond such a gap are not
    // asked.
    for (qint64 value = 0; value < 100; ++value) {
        const QString n = name(value);
        if (n.isEmpty()) break;
        names.append(n);
    }
    return names;
}

TEST_F(ShippedResources, EveryEventTypeShowsAStandardPicture)
{
    QStringList missing;
    for (EventKind kind : {EventKind::Person, EventKind::Family}) {
        for (const EventTypeInfo& info : EventCatalogue::eventTypes(kind)) {
            // Without pictures of the user's own, the catalogue answers the standard icon.
            ASSERT_FALSE(EventCatalogue::hasUserIcon(kind, info.type));
            // The lookup must agree with the icon name in the type's own entry, and the picture is
            // then sought under the name the lookup gave.
            const QString shown = EventCatalogue::iconNameForEvent(kind, info.type);
            EXPECT_EQ(shown, info.iconName) << info.eventKey.toStdString();
            expectPicture(missing, info.eventKey, shown);
        }
        // Menu items carry an icon name of their own, which the loop over the types doesn't reach.
        for (const CatalogueMenuItem& item : EventCatalogue::eventMenu(kind)) expectPicture(missing, item.title, item.iconName);
    }
    // Gaps are collected first and reported together, one to a line, so a single run shows them
    // all.
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

TEST_F(ShippedResources, EveryToDoLabelAndGenderPictureExists)
{
    QStringList missing;
    const QStringList priorities = numberedNames(&EventCatalogue::iconNameForPriority);
    const QStringList statuses = numberedNames(&EventCatalogue::iconNameForStatus);
    // An empty list would let the loops below pass without checking a picture. It arises when the
    // function has no name for the value 0.
    ASSERT_FALSE(priorities.isEmpty());
    ASSERT_FALSE(statuses.isEmpty());
    for (const QString& name : priorities) expectPicture(missing, QStringLiteral("to-do priority"), name);
    for (const QString& name : statuses) expectPicture(missing, QStringLiteral("to-do status"), name);
    for (const QString& name : Label::availableIconNames()) expectPicture(missing, QStringLiteral("label"), name);
    expectPicture(missing, QStringLiteral("default label"), Label::defaultIconName());
    expectPicture(missing, QStringLiteral("no label"), Label::emptyLabelImage());
    expectPicture(missing, QStringLiteral("several labels"), Label::multipleLabelsImage());
    for (qint64 gender : {0, 1}) expectPicture(missing, QStringLiteral("gender"), Person::genderIconForGender(gender));
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

TEST_F(ShippedResources, EveryNameTypeAndChildRelationHasAText)
{
    QStringList missing;
    const QList<CatalogueEntry>& nameTypes = EventCatalogue::additionalNameTypes();
    ASSERT_FALSE(nameTypes.isEmpty());
    for (const CatalogueEntry& entry : nameTypes) {
        const QString text = EventCatalogue::additionalNameTypeStringForType(entry.type);
        // Text equal to its key counts as missing too, which catches a lookup that hands back the
        // key for want of a text.
        if (text.isEmpty() || text == entry.key) missing.append(QStringLiteral("CoreAdditionalNames: ") + entry.key);
    }
    // These relation types are written out by hand, unlike the name types above, so a further one
    // is checked once it is added here.
    for (qint64 type : {ChildRelationTypeBiological, ChildRelationTypeAdopted, ChildRelationTypeStep, ChildRelationTypeFoster}) {
        const QString key = ChildRelation::keyForType(type);
        const QString text = Platform::localizedString(key, QStringLiteral("CoreChildRelations"), QStringLiteral("OrvantaCore"));
        if (text.isEmpty() || text == key) missing.append(QStringLiteral("CoreChildRelations: ") + key);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

} // namespace CatalogueResourcesTestFile
