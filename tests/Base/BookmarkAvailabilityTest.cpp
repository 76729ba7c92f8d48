/*
 * Round-trips folder locations through bookmark data and reads service availability with and
 * without overrides. The first bookmark test follows one folder from creation to deletion, and the
 * second feeds in URLs and bytes that must be refused. The refused documents are built by hand
 * with PropertyList, so they depend on the stored "kind" and "path" entries. Each failure is
 * checked twice: by the empty or invalid result, and by the code written into the Error.
 */
#include "Platform/Base/Bookmark.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/ServiceAvailability.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Platform;

TEST(Bookmark, ResolvesToTheSameFolderWhileItExistsAndFailsOnceItIsGone)
{
    const QString folder = QDir(Testing::testRoot()).filePath("Pictures/Library");
    ASSERT_TRUE(QDir().mkpath(folder));
    Error error;
    // The URL ends in a slash, but the resolved path is compared with the folder name without one,
    // so the round trip has to drop it.
    const QByteArray data = Bookmark::bookmarkData(QUrl::fromLocalFile(folder + "/"),
                                                   Bookmark::CreationWithSecurityScope, &error);
    ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();

    // Starts as true so that the check for false proves the resolver wrote to it.
    bool stale = true;
    const QUrl resolved = Bookmark::resolveBookmarkData(data, Bookmark::ResolutionWithSecurityScope, &stale, &error);
    EXPECT_EQ(resolved.toLocalFile(), folder);
    EXPECT_FALSE(stale);
    EXPECT_TRUE(Bookmark::startAccessingSecurityScopedResource(resolved));
    Bookmark::stopAccessingSecurityScopedResource(resolved);

    // The same bytes that resolved above are used again, so the failure below can come just from
    // the folder being gone.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    Error gone;
    EXPECT_FALSE(Bookmark::resolveBookmarkData(data, 0, &stale, &gone).isValid());
    EXPECT_EQ(gone.code(), FileReadNoSuchFileError);
    EXPECT_TRUE(gone.localizedDescription().contains(folder));
}

TEST(Bookmark, RefusesWhatCannotBeBookmarkedAndDamagedData)
{
    struct MakeCase {
        const char* name;
        QUrl url;
        qint64 code;
    };
    // An empty URL has no scheme, so it shares the web address's code; the missing local file must
    // be told apart from both.
    const MakeCase makes[] = {
        {"web address", QUrl("https://example.org/a.jpg"), FileReadUnsupportedSchemeError},
        {"empty", QUrl(), FileReadUnsupportedSchemeError},
        {"missing file", QUrl::fromLocalFile(QDir(Testing::testRoot()).filePath("none")), FileReadNoSuchFileError},
    };
    for (const MakeCase& c : makes) {
        Error error;
        EXPECT_TRUE(Bookmark::bookmarkData(c.url, 0, &error).isEmpty()) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
    }

    const QVariantMap relative{{"kind", "orvanta.bookmark"}, {"path", "Pictures/Lib"}};
    // This path is absolute, yet its ".." step must make it count as corrupt data and not be
    // resolved to another folder.
    const QVariantMap dotted{{"kind", "orvanta.bookmark"}, {"path", Testing::testRoot() + "/../etc"}};
    const QVariantMap otherKind{{"kind", "something"}, {"path", Testing::testRoot()}};
    const QByteArray damaged[] = {
        QByteArray(),
        QByteArray("/home/someone/Pictures"),
        PropertyList::encodeDocument(relative),
        PropertyList::encodeDocument(dotted),
        PropertyList::encodeDocument(otherKind),
    };
    for (const QByteArray& data : damaged) {
        Error error;
        // The stale flag is optional, so a caller may pass nullptr.
        EXPECT_FALSE(Bookmark::resolveBookmarkData(data, 0, nullptr, &error).isValid()) << data.constData();
        EXPECT_EQ(error.code(), FileReadCorruptFileError) << data.constData();
    }
    EXPECT_FALSE(Bookmark::startAccessingSecurityScopedResource(QUrl("https://example.org/")));
}

TEST(ServiceAvailability, EveryServiceAnswersNoUnlessATestForcesIt)
{
    using ServiceAvailability::Service;
    EXPECT_FALSE(ServiceAvailability::scannersAvailable());
    EXPECT_FALSE(ServiceAvailability::mediaLibraryAvailable());
    EXPECT_FALSE(ServiceAvailability::sharingServicesAvailable());
    EXPECT_FALSE(ServiceAvailability::locationServicesEnabled());
    {
        ServiceAvailability::ScopedOverride scanners(Service::Scanners, true);
        EXPECT_TRUE(ServiceAvailability::scannersAvailable());
        EXPECT_FALSE(ServiceAvailability::mediaLibraryAvailable());
        {
            // Overrides nest: when the inner one ends, the outer value true comes back, not the
            // default false.
            ServiceAvailability::ScopedOverride inner(Service::Scanners, false);
            EXPECT_FALSE(ServiceAvailability::scannersAvailable());
        }
        EXPECT_TRUE(ServiceAvailability::scannersAvailable());
    }
    EXPECT_FALSE(ServiceAvailability::scannersAvailable());
}
