#include "OrvantaCore/Model/Media.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;

namespace MediaTestSupport {

class MediaTest : public TreeFixture {
protected:
    BaseObjectRef insert(const char* entity)
    {
        BaseObjectRef o(dynamic_cast<BaseObject*>(context->insertNewObject(QString::fromLatin1(entity)).get()));
        EXPECT_TRUE(o);
        return o;
    }

    // A file in a folder of its own below the test's folder (outside the media folder).
    QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        const QString dir = QDir(Testing::testRoot()).filePath(QStringLiteral("in/") + folder);
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString writePicture(const QString& folder, const QString& name, QSize size, QColor colour, const char* format)
    {
        const QString dir = QDir(Testing::testRoot()).filePath(QStringLiteral("in/") + folder);
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    QString mediaFolder() const { return MediaStorage::mediaFolder(context.get()); }
    qint64 mediaCount() { return context->countForFetchRequest(FetchRequest(QStringLiteral("BaseMedia"))); }
    qint64 relationCount() { return context->countForFetchRequest(FetchRequest(QStringLiteral("MediaRelation"))); }

    static QStringList titles(const QList<BaseMediaRef>& media)
    {
        QStringList result;
        for (const BaseMediaRef& m : media) result.append(m->title());
        return result;
    }

    // Three pictures of a person, made from files named a, b and c, in that order.
    QList<BaseMediaRef> threePictures(BaseObject* person)
    {
        QList<BaseMediaRef> media;
        for (const char* name : {"a", "b", "c"})
            media.append(MediaContainer::createNewMediaWithPath(
                person, writePicture(QStringLiteral("three"), QString::fromLatin1(name) + QStringLiteral(".png"),
                                     QSize(10, 10), Qt::blue, "PNG")));
        return media;
    }
};

} // namespace MediaTestSupport

using MediaTestSupport::MediaTest;

// The kind comes from the file; the file is copied into the media folder and
// the medium names it by file name only.
TEST_F(MediaTest, KindIsChosenFromTheFileAndTheFileIsCopied)
{
    struct Case {
        const char* entity;
        QString path;
        QString identifierKey;
    };
    const QString pdfPath = writeFile(QStringLiteral("k"), QStringLiteral("Register.PDF"), "%PDF-1.4\n%fake\n");
    const QList<Case> cases{
        {"MediaPicture", writePicture(QStringLiteral("k"), QStringLiteral("Grandma.png"), QSize(600, 300), Qt::red, "PNG"),
         QStringLiteral("pictureFileIdentifier")},
        {"MediaPicture", writePicture(QStringLiteral("k"), QStringLiteral("House.jpeg"), QSize(40, 80), Qt::green, "JPEG"),
         QStringLiteral("pictureFileIdentifier")},
        {"MediaPDF", pdfPath, QStringLiteral("pdfFileIdentifier")},
        {"MediaAudio", writeFile(QStringLiteral("k"), QStringLiteral("Interview.mp3"), "ID3 sound"), QStringLiteral("audioFileIdentifier")},
        {"MediaVideo", writeFile(QStringLiteral("k"), QStringLiteral("Wedding.mov"), "moov"), QStringLiteral("videoFileIdentifier")},
    };
    BaseObjectRef person = insert("Person");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        ASSERT_TRUE(MediaContainer::canCreateNewMediaWithPath(person.get(), c.path));
        BaseMediaRef media = MediaContainer::createNewMediaWithPath(person.get(), c.path);
        ASSERT_TRUE(media);
        EXPECT_EQ(media->entity()->name(), QString::fromLatin1(c.entity));
        EXPECT_EQ(media->originalFileName(), QFileInfo(c.path).fileName());
        EXPECT_EQ(media->title(), QFileInfo(c.path).completeBaseName());
        EXPECT_EQ(media->objectIcon(), QString::fromLatin1(c.entity) + QStringLiteral("Icon"));
        const QString identifier = media->valueForKey(c.identifierKey).toString();
        EXPECT_EQ(identifier, QFileInfo(c.path).fileName()) << "the file name only";
        const QString copy = QDir(mediaFolder()).filePath(identifier);
        EXPECT_EQ(media->filePath(), copy);
        QFile original(c.path), copied(copy);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), copied.readAll());
    }
    EXPECT_EQ(mediaFolder(), QDir(Testing::testRoot()).filePath(QStringLiteral("Media")));

    const QList<BaseMediaRef> media = MediaContainer::allMedia(person.get());
    ASSERT_EQ(media.size(), 5);
    // Pictures get a PNG thumbnail of at most 256 px keeping proportions; the rest none.
    EXPECT_EQ(media[0]->thumbnail().size(), QSize(256, 128));
    EXPECT_TRUE(media[0]->valueForKey(QStringLiteral("thumbnailData")).toByteArray().startsWith("\x89PNG"));
    EXPECT_EQ(media[1]->thumbnail().size(), QSize(40, 80));
    EXPECT_EQ(media[0]->picture().size(), QSize(600, 300));
    EXPECT_TRUE(media[2]->picture().isNull());
    EXPECT_EQ(dynamic_cast<MediaPDF*>(media[2].get())->pdfData(), QByteArray("%PDF-1.4\n%fake\n"));
    EXPECT_TRUE(media[3]->thumbnail().isNull());
    // A web address makes a link.
    BaseMediaRef link = MediaContainer::createNewMediaWithPath(person.get(), QStringLiteral("https://example.org/records/1"));
    ASSERT_TRUE(dynamic_cast<MediaURL*>(link.get()));
    EXPECT_EQ(dynamic_cast<MediaURL*>(link.get())->url(), QStringLiteral("https://example.org/records/1"));
    EXPECT_EQ(MediaContainer::allMedia(person.get()).size(), 6);
}

TEST_F(MediaTest, UnknownMissingAndFalseFilesAreRefused)
{
    BaseObjectRef person = insert("Person");
    BaseObjectRef note = insert("Note");
    const QString picture = writePicture(QStringLiteral("r"), QStringLiteral("ok.png"), QSize(4, 4), Qt::red, "PNG");
    struct Case {
        const char* why;
        BaseObject* container;
        QString path;
    };
    const QList<Case> cases{
        {"unknown extension", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("notes.xyz"), "text")},
        {"no extension", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("README"), "text")},
        {"missing file", person.get(), QDir(Testing::testRoot()).filePath(QStringLiteral("in/r/gone.png"))},
        {"a folder", person.get(), QDir(Testing::testRoot()).filePath(QStringLiteral("in/r/folder.png"))},
        {"no picture inside", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("fake.png"), "not a picture")},
        {"no PDF inside", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("fake.pdf"), "plain text")},
        {"empty audio file", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("silence.mp3"), "")},
        {"empty path", person.get(), QString()},
        {"no address", person.get(), QStringLiteral("https://")},
        {"not a media container", note.get(), picture},
        {"no container", nullptr, picture},
    };
    QDir().mkpath(QDir(Testing::testRoot()).filePath(QStringLiteral("in/r/folder.png")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(MediaContainer::canCreateNewMediaWithPath(c.container, c.path));
        EXPECT_FALSE(MediaContainer::createNewMediaWithPath(c.container, c.path));
    }
    // A kind asked for explicitly must match the file.
    EXPECT_FALSE(MediaContainer::createNewMediaPDFWithPath(person.get(), picture));
    EXPECT_EQ(mediaCount(), 0);
    EXPECT_EQ(relationCount(), 0);
    EXPECT_TRUE(QDir(mediaFolder()).entryList(QDir::Files).isEmpty()) << "nothing copied for a refused file";
}

TEST_F(MediaTest, FilesOfTheSameNameGetUniqueNamesAndNothingIsOverwritten)
{
    BaseObjectRef person = insert("Person");
    const QString first = writePicture(QStringLiteral("one"), QStringLiteral("photo.png"), QSize(8, 8), Qt::red, "PNG");
    const QString second = writePicture(QStringLiteral("two"), QStringLiteral("photo.png"), QSize(16, 8), Qt::blue, "PNG");
    const QString third = writeFile(QStringLiteral("three"), QStringLiteral("..\\..\\evil:name.mp3"), "sound");
    BaseMediaRef a = MediaContainer::createNewMediaWithPath(person.get(), first);
    BaseMediaRef b = MediaContainer::createNewMediaWithPath(person.get(), second);
    BaseMediaRef c = MediaContainer::createNewMediaWithPath(person.get(), third);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->fileIdentifier(), QStringLiteral("photo.png"));
    EXPECT_EQ(b->fileIdentifier(), QStringLiteral("photo 2.png"));
    EXPECT_EQ(a->picture().size(), QSize(8, 8));
    EXPECT_EQ(b->picture().size(), QSize(16, 8));
    EXPECT_FALSE(c->fileIdentifier().contains(QLatin1Char('\\')));
    EXPECT_FALSE(c->fileIdentifier().startsWith(QLatin1Char('.')));
    EXPECT_EQ(QFileInfo(c->filePath()).absolutePath(), QFileInfo(mediaFolder()).absoluteFilePath());
    EXPECT_EQ(QDir(mediaFolder()).entryList(QDir::Files).size(), 3);
    // An identifier that is not a plain file name never reaches outside the folder.
    c->setValueForKey(QStringLiteral("../tree.sqlite"), QStringLiteral("audioFileIdentifier"));
    EXPECT_TRUE(c->filePath().isEmpty());
}

TEST_F(MediaTest, MediaFolderCanBeSetPerContext)
{
    BaseObjectRef place = insert("Place");
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("package/Media"));
    MediaStorage::setMediaFolder(context.get(), folder);
    EXPECT_EQ(MediaStorage::mediaFolder(context.get()), folder);
    BaseMediaRef m = MediaContainer::createNewMediaWithPath(
        place.get(), writePicture(QStringLiteral("f"), QStringLiteral("x.png"), QSize(4, 4), Qt::red, "PNG"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("x.png"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(Testing::testRoot()).filePath(QStringLiteral("Media"))));
}

TEST_F(MediaTest, OrderFrontMediumAndBestPicture)
{
    BaseObjectRef person = insert("Person");
    const QList<BaseMediaRef> media = threePictures(person.get());
    ASSERT_EQ(titles(MediaContainer::allMedia(person.get())), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(MediaContainer::isMediaFrontMedia(person.get(), media[0].get()));

    QObject owner;
    int heard = 0;
    person->addObserver(&owner, QStringLiteral("findBestMediaPictureRepresentation"), 0,
                        [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });

    struct Step {
        const char* what;
        int media;
        qint64 index; // -1: to front, -2: to back
        QStringList expected;
    };
    const QList<Step> steps{
        {"to index 2", 0, 2, {"b", "c", "a"}},
        {"to front", 2, -1, {"c", "b", "a"}},
        {"to back", 2, -2, {"b", "a", "c"}},
        {"index beyond the end", 1, 99, {"a", "c", "b"}},
        {"negative index", 1, -50, {"b", "a", "c"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        BaseMedia* m = media[s.media].get();
        if (s.index == -1) MediaContainer::orderMediaToFront(person.get(), m);
        else if (s.index == -2) MediaContainer::orderMediaToBack(person.get(), m);
        else MediaContainer::orderMedia(person.get(), m, s.index);
        EXPECT_EQ(titles(MediaContainer::allMedia(person.get())), s.expected);
        EXPECT_EQ(MediaContainer::findBestMediaPictureRepresentation(person.get())->title(), s.expected.first());
        EXPECT_TRUE(MediaContainer::isMediaFrontMedia(person.get(), MediaContainer::allMedia(person.get()).first().get()));
    }
    EXPECT_GT(heard, 0) << "the best picture is observable";
    EXPECT_FALSE(MediaContainer::isMediaFrontMedia(person.get(), media[0].get()));

    // The best picture is the first picture: a PDF in front is passed over.
    BaseMediaRef pdf = MediaContainer::createNewMediaWithPath(
        person.get(), writeFile(QStringLiteral("o"), QStringLiteral("doc.pdf"), "%PDF-1.7"));
    ASSERT_TRUE(pdf);
    MediaContainer::orderMediaToFront(person.get(), pdf.get());
    EXPECT_TRUE(MediaContainer::isMediaFrontMedia(person.get(), pdf.get()));
    EXPECT_EQ(person->valueForKey(QStringLiteral("findBestMediaPictureRepresentation")).value<ObjectRef>().get(),
              media[1].get());
    // A medium the record does not show is not ordered and never front.
    BaseObjectRef other = insert("Family");
    MediaContainer::orderMediaToFront(other.get(), media[0].get());
    EXPECT_FALSE(MediaContainer::isMediaFrontMedia(other.get(), media[0].get()));
    EXPECT_TRUE(MediaContainer::allMedia(other.get()).isEmpty());
}

TEST_F(MediaTest, BestThumbnailKeepsProportions)
{
    BaseObjectRef family = insert("Family");
    EXPECT_TRUE(MediaContainer::bestThumbnailImageWithSize(family.get(), QSize(128, 128)).isNull());
    EXPECT_FALSE(family->boolValue(QStringLiteral("hasMedia")));
    EXPECT_TRUE(family->valueForKey(QStringLiteral("hasMediaIcon")).toString().isEmpty());
    ASSERT_TRUE(MediaContainer::createNewMediaWithPath(
        family.get(), writePicture(QStringLiteral("t"), QStringLiteral("wide.png"), QSize(1000, 500), Qt::red, "PNG")));
    EXPECT_EQ(MediaContainer::bestThumbnailImageWithSize(family.get(), QSize(128, 128)).size(), QSize(128, 64));
    EXPECT_EQ(MediaContainer::bestThumbnailImageWithSize(family.get(), QSize(600, 600)).size(), QSize(600, 300))
        << "larger than the thumbnail: drawn from the picture";
    EXPECT_TRUE(MediaContainer::bestThumbnailImageWithSize(family.get(), QSize()).isNull());
    EXPECT_TRUE(family->boolValue(QStringLiteral("hasMedia")));
    EXPECT_EQ(family->valueForKey(QStringLiteral("hasMediaIcon")).toString(), QStringLiteral("HasMediaIcon"));
}

TEST_F(MediaTest, RemovingARelationKeepsMediaShownElsewhere)
{
    BaseObjectRef person = insert("Person");
    BaseObjectRef source = insert("Source");
    BaseMediaRef shared = MediaContainer::createNewMediaWithPath(
        person.get(), writePicture(QStringLiteral("s"), QStringLiteral("shared.png"), QSize(4, 4), Qt::red, "PNG"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(MediaContainer::addMedia(source.get(), shared.get()), MediaContainer::addMedia(source.get(), shared.get()))
        << "adding twice keeps one relation";
    EXPECT_EQ(shared->mediaContainerRelations().size(), 2);

    // Only a relation of the record itself can be removed through it.
    MediaRelationRef ofSource = MediaContainer::relationForMedia(source.get(), shared.get());
    EXPECT_FALSE(MediaContainer::removeMediaRelationAndMediaIfEmpty(person.get(), ofSource.get()));

    EXPECT_TRUE(MediaContainer::removeMediaRelationAndMediaIfEmpty(source.get(), ofSource.get()));
    EXPECT_FALSE(shared->isDeleted()) << "the person still shows it";
    EXPECT_TRUE(MediaContainer::allMedia(source.get()).isEmpty());
    MediaRelationRef ofPerson = MediaContainer::relationForMedia(person.get(), shared.get());
    EXPECT_TRUE(MediaContainer::removeMediaRelationAndMediaIfEmpty(person.get(), ofPerson.get()));
    EXPECT_TRUE(shared->isDeleted());

    // removeMedia takes the medium off the record but keeps it.
    BaseMediaRef kept = MediaContainer::createNewMediaURL(person.get());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(MediaContainer::removeMedia(person.get(), kept.get()));
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_TRUE(kept->mediaContainerRelations().isEmpty());
    EXPECT_FALSE(MediaContainer::removeMedia(person.get(), kept.get())) << "nothing left to remove";
    EXPECT_FALSE(person->boolValue(QStringLiteral("hasMedia")));
}

TEST_F(MediaTest, DeletingARecordRemovesItsRelationsOnly)
{
    BaseObjectRef person = insert("Person");
    BaseObjectRef family = insert("Family");
    BaseMediaRef shared = MediaContainer::createNewMediaWithPath(
        person.get(), writePicture(QStringLiteral("d"), QStringLiteral("p.png"), QSize(4, 4), Qt::red, "PNG"));
    ASSERT_TRUE(shared);
    MediaContainer::addMedia(family.get(), shared.get());
    MediaRelationRef relation = MediaContainer::relationForMedia(person.get(), shared.get());
    ASSERT_TRUE(relation->setHasMediaRelationAssignment(true));
    auto region = relation->mediaRelationAssignment();
    ASSERT_TRUE(context->deleteObject(person.get()));
    EXPECT_TRUE(relation->isDeleted());
    EXPECT_TRUE(region->isDeleted());
    EXPECT_FALSE(shared->isDeleted());
    ASSERT_EQ(shared->allMediaContainers().size(), 1);
    EXPECT_EQ(shared->allMediaContainers().first().get(), family.get());
    ASSERT_TRUE(context->save());
    EXPECT_EQ(mediaCount(), 1);
    EXPECT_EQ(relationCount(), 1);
}

TEST_F(MediaTest, RegionsOnlyForPictures)
{
    BaseObjectRef person = insert("Person");
    BaseMediaRef picture = MediaContainer::createNewMediaWithPath(
        person.get(), writePicture(QStringLiteral("g"), QStringLiteral("g.png"), QSize(4, 4), Qt::red, "PNG"));
    BaseMediaRef pdf = MediaContainer::createNewMediaWithPath(
        person.get(), writeFile(QStringLiteral("g"), QStringLiteral("g.pdf"), "%PDF-1.3"));
    ASSERT_TRUE(picture && pdf);
    MediaRelationRef relation = MediaContainer::relationForMedia(person.get(), picture.get());
    EXPECT_FALSE(relation->hasMediaRelationAssignment());

    relation->setValueForKey(true, QStringLiteral("hasMediaRelationAssignment"));
    ASSERT_TRUE(relation->hasMediaRelationAssignment());
    const QRectF first = relation->mediaRelationAssignment()->rect();
    EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(first));
    EXPECT_FALSE(first.isEmpty());
    relation->mediaRelationAssignment()->setRect(QRectF(0.5, 0.5, 0.9, 0.2));
    EXPECT_EQ(relation->mediaRelationAssignment()->rect(), QRectF(0.5, 0.5, 0.5, 0.2)) << "clamped to the picture";
    EXPECT_EQ(relation->mediaRelationAssignment()->mediaRelation().get(), relation.get());

    auto region = relation->mediaRelationAssignment();
    relation->setValueForKey(false, QStringLiteral("hasMediaRelationAssignment"));
    EXPECT_FALSE(relation->valueForKey(QStringLiteral("hasMediaRelationAssignment")).toBool());
    EXPECT_TRUE(region->isDeleted());

    MediaRelationRef ofPdf = MediaContainer::relationForMedia(person.get(), pdf.get());
    EXPECT_FALSE(ofPdf->setHasMediaRelationAssignment(true));
    EXPECT_FALSE(ofPdf->hasMediaRelationAssignment());
}

TEST_F(MediaTest, UndoOfCreateRemovesTheMediumAndKeepsTheFile)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    BaseObjectRef person = insert("Person");
    Testing::advance(0);
    ASSERT_TRUE(context->save());
    undo.removeAllActions();

    BaseMediaRef m = MediaContainer::createNewMediaWithPath(
        person.get(), writePicture(QStringLiteral("u"), QStringLiteral("u.png"), QSize(4, 4), Qt::red, "PNG"));
    ASSERT_TRUE(m);
    Testing::advance(0);
    EXPECT_TRUE(MediaStorage::unusedMediaFiles(context.get()).isEmpty());
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    Testing::advance(0);
    EXPECT_EQ(mediaCount(), 0);
    EXPECT_EQ(relationCount(), 0);
    EXPECT_TRUE(MediaContainer::allMedia(person.get()).isEmpty());
    const QString file = QDir(mediaFolder()).filePath(QStringLiteral("u.png"));
    EXPECT_TRUE(QFileInfo::exists(file)) << "redo needs the file";
    EXPECT_EQ(MediaStorage::unusedMediaFiles(context.get()), QStringList{QFileInfo(file).absoluteFilePath()});

    ASSERT_TRUE(undo.canRedo());
    undo.redo();
    Testing::advance(0);
    ASSERT_EQ(MediaContainer::allMedia(person.get()).size(), 1);
    EXPECT_EQ(MediaContainer::allMedia(person.get()).first()->picture().size(), QSize(4, 4));
    EXPECT_TRUE(MediaStorage::unusedMediaFiles(context.get()).isEmpty());
}

TEST_F(MediaTest, SaveAndReopenKeepsMediaOrderAndRegions)
{
    BaseObjectRef person = insert("Person");
    QList<BaseMediaRef> media = threePictures(person.get());
    MediaContainer::orderMediaToFront(person.get(), media[2].get());
    MediaContainer::relationForMedia(person.get(), media[1].get())->setHasMediaRelationAssignment(true);
    media[0]->setTitle(QString());
    const qint64 personID = person->objectID();
    person = BaseObjectRef();
    media.clear();
    reopen();

    person = BaseObjectRef(dynamic_cast<BaseObject*>(context->objectWithID(personID).get()));
    ASSERT_TRUE(person);
    const QList<BaseMediaRef> back = MediaContainer::allMedia(person.get());
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0]->title(), QStringLiteral("c"));
    EXPECT_EQ(back[1]->objectDescription(), QStringLiteral("a.png")) << "no title: the original file name";
    EXPECT_EQ(back[0]->picture().size(), QSize(10, 10));
    EXPECT_TRUE(MediaContainer::relationForMedia(person.get(), back[2].get())->hasMediaRelationAssignment());
    EXPECT_EQ(back[0]->valueForKey(QStringLiteral("objectDescriptionsForAllRelatedMediaContainers")).toString(),
              person->objectDescription());

    // A vanished file gives null pictures, and the stored thumbnail still shows.
    ASSERT_TRUE(QFile::remove(back[0]->filePath()));
    EXPECT_TRUE(back[0]->picture().isNull());
    EXPECT_EQ(back[0]->thumbnail().size(), QSize(10, 10));
    // Edited picture bytes win over the file, and the thumbnail follows them.
    QImage edited(20, 10, QImage::Format_RGB32);
    edited.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    edited.save(&buffer, "PNG");
    back[1]->setValueForKey(png, QStringLiteral("pictureData"));
    EXPECT_EQ(back[1]->picture().size(), QSize(20, 10));
    EXPECT_EQ(back[1]->thumbnail().size(), QSize(20, 10));
}
