/*
 * Checks how files and web addresses become media attached to records: how the kind is chosen,
 * what is refused, how files are copied and named, and how media are ordered, removed, undone and
 * reloaded. The tests of the fixture write input files below an "in" folder, pass their paths to
 * MediaContainer, and then compare three things that have to agree: the returned medium, the rows
 * in the context and the files in the media folder. Position tests mostly skip the context: they
 * build a small JPEG byte by byte and hand it straight to the EXIF reader, so each offset and
 * length can be calculated by hand. Later tests take prepared files from HostileMediaFiles, which
 * also says what should happen to each one.
 */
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

#include "HostileMediaFiles.h"
#include "TreeFixture.h"

using namespace Platform;

namespace MediaTestSupport {

class MediaTest : public TreeFixture {
protected:
    // The inserted object is cast to BaseObject, so an entity of another class gives a null
    // reference. EXPECT_TRUE only records that failure and the null is still returned; it does not
    // stop the calling test.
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
        // The file is not closed by hand: the QFile destructor flushes and closes it on return, so
        // the bytes are on disk before the caller hands the path on.
        file.write(bytes);
        return path;
    }

    // Writes a picture that really decodes. The format is passed separately and not taken from the
    // name, so name and content are independent; saving fails the test if Qt has no writer for
    // that format.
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
    // Counts through the base entity. Tests that create a MediaPicture expect it to be included,
    // so the count covers the specific kinds too.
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
        // Titles come from the file's base name, so the list reads "a", "b", "c" and the ordering
        // tests can compare titles instead of object pointers. Index 0, 1 and 2 stay a, b and c in
        // this list whatever order the person later shows.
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
    // The upper-case extension is deliberate input: the kind must be found without regard to case,
    // while the copied name keeps the spelling "Register.PDF".
    const QString pdfPath = writeFile(QStringLiteral("k"), QStringLiteral("Register.PDF"), "%PDF-1.4\n%fake\n%%EOF\n");
    // The order matters, because the checks after the loop address the media by index: 0 and 1 are
    // the PNG and JPEG pictures, 2 the PDF, 3 the sound, 5 the TIFF. The film's bytes need the
    // explicit length 16, since they begin with a NUL and would otherwise convert to an empty
    // array. Its literal is split after \x14 because the following "f" is a hex digit and would be
    // read as part of the escape.
    const QList<Case> cases{
        {"MediaPicture", writePicture(QStringLiteral("k"), QStringLiteral("Grandma.png"), QSize(600, 300), Qt::red, "PNG"),
         QStringLiteral("pictureFileIdentifier")},
        {"MediaPicture", writePicture(QStringLiteral("k"), QStringLiteral("House.jpeg"), QSize(40, 80), Qt::green, "JPEG"),
         QStringLiteral("pictureFileIdentifier")},
        {"MediaPDF", pdfPath, QStringLiteral("pdfFileIdentifier")},
        {"MediaAudio", writeFile(QStringLiteral("k"), QStringLiteral("Interview.mp3"), "ID3 sound"), QStringLiteral("audioFileIdentifier")},
        {"MediaVideo", writeFile(QStringLiteral("k"), QStringLiteral("Wedding.mov"), QByteArray("\0\0\0\x14" "ftypqt  \0\0\0\0", 16)),
         QStringLiteral("videoFileIdentifier")},
        // Dropped picture data arrives as TIFF.
        {"MediaPicture", writePicture(QStringLiteral("k"), QStringLiteral("Dropped.tif"), QSize(30, 20), Qt::blue, "TIFF"),
         QStringLiteral("pictureFileIdentifier")},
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
        // Each kind keeps its file name under a key of its own, so the key is part of the case.
        // The value holds no folder; filePath() has to join it to the current media folder, which
        // is what the next two checks compare.
        const QString identifier = media->valueForKey(c.identifierKey).toString();
        EXPECT_EQ(identifier, QFileInfo(c.path).fileName()) << "the file name only";
        const QString copy = QDir(mediaFolder()).filePath(identifier);
        EXPECT_EQ(media->filePath(), copy);
        QFile original(c.path), copied(copy);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), copied.readAll());
    }
    // With no folder set for the context, media go to "Media" directly below the test's root.
    EXPECT_EQ(mediaFolder(), QDir(Testing::testRoot()).filePath(QStringLiteral("Media")));

    // allMedia() returns the media in the order they were added, so media[i] belongs to cases[i].
    // The size is asserted, not just expected, because the lines below index into the list.
    const QList<BaseMediaRef> media = MediaContainer::allMedia(person.get());
    ASSERT_EQ(media.size(), cases.size());
    // Pictures get a PNG thumbnail of at most 256 px keeping proportions; the rest none.
    EXPECT_EQ(media[0]->thumbnail().size(), QSize(256, 128));
    EXPECT_TRUE(media[0]->valueForKey(QStringLiteral("thumbnailData")).toByteArray().startsWith("\x89PNG"));
    // 40x80 already fits the bound and is not enlarged. The 600x300 picture is scaled by 256/600,
    // which gives the 256x128 checked above.
    EXPECT_EQ(media[1]->thumbnail().size(), QSize(40, 80));
    // picture() answers with the full size from the file, not with the reduced thumbnail.
    EXPECT_EQ(media[0]->picture().size(), QSize(600, 300));
    EXPECT_TRUE(media[2]->picture().isNull());
    EXPECT_EQ(dynamic_cast<MediaPDF*>(media[2].get())->pdfData(), QByteArray("%PDF-1.4\n%fake\n%%EOF\n"));
    EXPECT_TRUE(media[3]->thumbnail().isNull());
    // A web address makes a link.
    BaseMediaRef link = MediaContainer::createNewMediaWithPath(person.get(), QStringLiteral("https://example.org/records/1"));
    ASSERT_TRUE(dynamic_cast<MediaURL*>(link.get()));
    EXPECT_EQ(dynamic_cast<MediaURL*>(link.get())->url(), QStringLiteral("https://example.org/records/1"));
    EXPECT_EQ(media[5]->picture().size(), QSize(30, 20));
    // The six files plus the link. The list "media" was fetched before the link was made and does
    // not contain it, so the count needs a fresh fetch.
    EXPECT_EQ(MediaContainer::allMedia(person.get()).size(), cases.size() + 1);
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
        const char* reason;   // what the user is told (a part of it)
    };
    const QList<Case> cases{
        {"unknown extension", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("notes.xyz"), "text"),
         "is neither a picture"},
        {"no extension", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("README"), "text"), "is neither"},
        {"missing file", person.get(), QDir(Testing::testRoot()).filePath(QStringLiteral("in/r/gone.png")), "does not exist"},
        {"a folder", person.get(), QDir(Testing::testRoot()).filePath(QStringLiteral("in/r/folder.png")), "is a folder"},
        {"no picture inside", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("fake.png"), "not a picture"),
         "not a picture that can be read"},
        {"no PDF inside", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("fake.pdf"), "plain text"),
         "not a PDF document"},
        {"empty audio file", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("silence.mp3"), ""), "is empty"},
        {"text named as sound", person.get(), writeFile(QStringLiteral("r"), QStringLiteral("talk.wav"), "plain text"),
         "not a sound file"},
        {"a picture named as film", person.get(), QFile::copy(picture, QDir(Testing::testRoot()).filePath(QStringLiteral("in/r/film.mp4")))
                                                      ? QDir(Testing::testRoot()).filePath(QStringLiteral("in/r/film.mp4"))
                                                      : QString(),
         "not a film"},
        {"empty path", person.get(), QString(), "is neither"},
        {"no address", person.get(), QStringLiteral("https://"), "is neither"},
        {"not a media container", note.get(), picture, "cannot hold media"},
        {"no container", nullptr, picture, "cannot hold media"},
    };
    // The rows above hold only the path as text, so the folder can be made here, but it has to
    // exist before the loop. Otherwise that row would be told "does not exist" instead of "is a
    // folder".
    QDir().mkpath(QDir(Testing::testRoot()).filePath(QStringLiteral("in/r/folder.png")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QString asked, made;
        EXPECT_FALSE(MediaContainer::canCreateNewMediaWithPath(c.container, c.path, &asked));
        EXPECT_FALSE(MediaContainer::createNewMediaWithPath(c.container, c.path, &made));
        EXPECT_TRUE(asked.contains(QString::fromUtf8(c.reason))) << asked.toStdString();
        // The question and the attempt must give the same text, so whoever asks first can show the
        // user the reason that creating would give.
        EXPECT_EQ(made, asked);
    }
    // A kind asked for explicitly must match the file.
    EXPECT_FALSE(MediaContainer::createNewMediaPDFWithPath(person.get(), picture));
    EXPECT_EQ(mediaCount(), 0);
    EXPECT_EQ(relationCount(), 0);
    // Listing a folder that does not exist also gives an empty list, so this holds whether or not
    // the media folder was ever made.
    EXPECT_TRUE(QDir(mediaFolder()).entryList(QDir::Files).isEmpty()) << "nothing copied for a refused file";
}

// Sound and film files are taken by what their first bytes show, whatever
// their names claim.
TEST_F(MediaTest, RecordingsAreRecognisedByTheirFirstBytes)
{
    // RIFF is a shared container: these eight bytes are the same for sound and film, and the four
    // letters that follow at offset 8 decide. The length is given because the size field contains
    // NULs.
    const QByteArray riff("RIFF\x24\0\0\0", 8);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool taken;
    };
    // Rows whose bytes contain NULs early on pass a length. The flac and ogg rows do not, so their
    // conversion stops at the first NUL and they are just the four letters "fLaC" and "OggS",
    // which must be enough to be recognised. The photo row starts with 0xFF like the mp3 row, so
    // the first byte alone cannot decide: 0xFB follows for the sound and 0xD8 for the JPEG.
    const QList<Case> cases{
        {"interview.wav", riff + "WAVEfmt ", true},
        {"interview.aiff", QByteArray("FORM\0\0\0\x10" "AIFF", 12), true},
        {"interview.flac", "fLaC\0\0\0\x22", true},
        {"interview.ogg", "OggS\0\x02", true},
        {"interview.m4a", QByteArray("\0\0\0\x20" "ftypM4A ", 12), true},
        {"interview.mp3", QByteArray("\xFF\xFB\x90\x64", 4), true},
        {"wedding.avi", riff + "AVI LIST", true},
        {"wedding.mkv", QByteArray("\x1A\x45\xDF\xA3\x01", 5), true},
        {"wedding.mpg", QByteArray("\0\0\x01\xBA\x44", 5), true},
        {"wedding.mp4", QByteArray("\0\0\0\x18" "ftypmp42", 12), true},
        // A film named as sound, a picture named as sound, and text.
        {"film.wav", riff + "AVI LIST", false},
        {"photo.mp3", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), false},
        {"words.mkv", "Once upon a time", false},
    };
    BaseObjectRef person = insert("Person");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("rec"), QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(MediaContainer::canCreateNewMediaWithPath(person.get(), path), c.taken);
        EXPECT_EQ(bool(MediaContainer::createNewMediaWithPath(person.get(), path)), c.taken);
    }
}

TEST_F(MediaTest, FilesOfTheSameNameGetUniqueNamesAndNothingIsOverwritten)
{
    BaseObjectRef person = insert("Person");
    const QString first = writePicture(QStringLiteral("one"), QStringLiteral("photo.png"), QSize(8, 8), Qt::red, "PNG");
    const QString second = writePicture(QStringLiteral("two"), QStringLiteral("photo.png"), QSize(16, 8), Qt::blue, "PNG");
    // Where backslash and colon are ordinary characters in file names, this writes one file with
    // an awkward name. Its copy must not keep a name that another system could read as a path.
    const QString third = writeFile(QStringLiteral("three"), QStringLiteral("..\\..\\evil:name.mp3"), "ID3 sound");
    BaseMediaRef a = MediaContainer::createNewMediaWithPath(person.get(), first);
    BaseMediaRef b = MediaContainer::createNewMediaWithPath(person.get(), second);
    BaseMediaRef c = MediaContainer::createNewMediaWithPath(person.get(), third);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->fileIdentifier(), QStringLiteral("photo.png"));
    // The second file of the same name gets a number before the extension. The two pictures differ
    // in size, 8x8 and 16x8, so the checks below show that each medium still reads its own file.
    EXPECT_EQ(b->fileIdentifier(), QStringLiteral("photo 2.png"));
    EXPECT_EQ(a->picture().size(), QSize(8, 8));
    EXPECT_EQ(b->picture().size(), QSize(16, 8));
    EXPECT_FALSE(c->fileIdentifier().contains(QLatin1Char('\\')));
    EXPECT_FALSE(c->fileIdentifier().startsWith(QLatin1Char('.')));
    EXPECT_EQ(QFileInfo(c->filePath()).absolutePath(), QFileInfo(mediaFolder()).absoluteFilePath());
    // Three media and three files: no copy replaced another. The line before has shown that the
    // third lies directly in the media folder, not in a folder below it.
    EXPECT_EQ(QDir(mediaFolder()).entryList(QDir::Files).size(), 3);
    // An identifier that is not a plain file name never reaches outside the folder.
    c->setValueForKey(QStringLiteral("../tree.sqlite"), QStringLiteral("audioFileIdentifier"));
    EXPECT_TRUE(c->filePath().isEmpty());
}

TEST_F(MediaTest, MediaFolderCanBeSetPerContext)
{
    BaseObjectRef place = insert("Place");
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("package/Media"));
    // Set before the first medium is made, since the copy goes to whatever folder the context has
    // at that moment. The folder does not exist yet and is created when it is needed.
    MediaStorage::setMediaFolder(context.get(), folder);
    EXPECT_EQ(MediaStorage::mediaFolder(context.get()), folder);
    BaseMediaRef m = MediaContainer::createNewMediaWithPath(
        place.get(), writePicture(QStringLiteral("f"), QStringLiteral("x.png"), QSize(4, 4), Qt::red, "PNG"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("x.png"))));
    // The default folder must not appear at all, which shows that the setting replaces it rather
    // than adding a second place.
    EXPECT_FALSE(QFileInfo::exists(QDir(Testing::testRoot()).filePath(QStringLiteral("Media"))));
}

TEST_F(MediaTest, OrderFrontMediumAndBestPicture)
{
    BaseObjectRef person = insert("Person");
    const QList<BaseMediaRef> media = threePictures(person.get());
    ASSERT_EQ(titles(MediaContainer::allMedia(person.get())), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(MediaContainer::isMediaFrontMedia(person.get(), media[0].get()));

    QObject owner;
    // Counts notifications through the captured reference. The test later asks only that some
    // arrived, not that there was one for each step, so the number sent per reordering may change.
    int heard = 0;
    person->addObserver(&owner, QStringLiteral("findBestMediaPictureRepresentation"), 0,
                        [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });

    struct Step {
        const char* what;
        int media;
        // The two special values belong to this table, not to orderMedia(), which is why its own
        // handling of negative numbers is tried with -50.
        qint64 index; // -1: to front, -2: to back
        QStringList expected;
    };
    // Each step starts from the order the one before left. The index is the place after the medium
    // has been taken out: moving "a" to 2 turns a, b, c into b, c and then b, c, a. Indexes
    // outside the list are clamped: with "b" taken out of b, a, c, index 99 gives a, c, b, and -50
    // then puts "b" first again.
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
        // All three media are pictures, so the best picture is simply the first medium. The case
        // where the two differ comes after the loop.
        EXPECT_EQ(MediaContainer::findBestMediaPictureRepresentation(person.get())->title(), s.expected.first());
        EXPECT_TRUE(MediaContainer::isMediaFrontMedia(person.get(), MediaContainer::allMedia(person.get()).first().get()));
    }
    EXPECT_GT(heard, 0) << "the best picture is observable";
    EXPECT_FALSE(MediaContainer::isMediaFrontMedia(person.get(), media[0].get()));

    // The best picture is the first picture: a PDF in front is passed over.
    BaseMediaRef pdf = MediaContainer::createNewMediaWithPath(
        person.get(), writeFile(QStringLiteral("o"), QStringLiteral("doc.pdf"), "%PDF-1.7\n%%EOF\n"));
    ASSERT_TRUE(pdf);
    MediaContainer::orderMediaToFront(person.get(), pdf.get());
    EXPECT_TRUE(MediaContainer::isMediaFrontMedia(person.get(), pdf.get()));
    // The order before the PDF was b, a, c, so behind it the first picture is "b", which is
    // media[1]. The value is read by key here to show that key access gives the same answer as the
    // static method used above.
    EXPECT_EQ(person->valueForKey(QStringLiteral("findBestMediaPictureRepresentation")).value<ObjectRef>().get(),
              media[1].get());
    // A medium the record does not show is not ordered and never front.
    BaseObjectRef other = insert("Family");
    // The call has to do nothing: asking for an order must not create a relation as a side effect,
    // which the empty list below confirms.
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
    // The 1000x500 picture is fitted into the box by its longer side: the factor 128/1000 gives
    // 128x64. The result fills one side of the box and is not padded to a square.
    EXPECT_EQ(MediaContainer::bestThumbnailImageWithSize(family.get(), QSize(128, 128)).size(), QSize(128, 64));
    EXPECT_EQ(MediaContainer::bestThumbnailImageWithSize(family.get(), QSize(600, 600)).size(), QSize(600, 300))
        << "larger than the thumbnail: drawn from the picture";
    // A default QSize is -1 by -1, hence not valid, and gives a null image even though there is a
    // picture to draw.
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
    // Both calls must return the same relation, so it does not matter which argument is evaluated
    // first. After them the medium has two relations: one to the person and one to the source.
    EXPECT_EQ(MediaContainer::addMedia(source.get(), shared.get()), MediaContainer::addMedia(source.get(), shared.get()))
        << "adding twice keeps one relation";
    EXPECT_EQ(shared->mediaContainerRelations().size(), 2);

    // Only a relation of the record itself can be removed through it.
    MediaRelationRef ofSource = MediaContainer::relationForMedia(source.get(), shared.get());
    // This relation belongs to the source, so the person must refuse it and leave it intact; the
    // next removal depends on it still being there.
    EXPECT_FALSE(MediaContainer::removeMediaRelationAndMediaIfEmpty(person.get(), ofSource.get()));

    EXPECT_TRUE(MediaContainer::removeMediaRelationAndMediaIfEmpty(source.get(), ofSource.get()));
    EXPECT_FALSE(shared->isDeleted()) << "the person still shows it";
    EXPECT_TRUE(MediaContainer::allMedia(source.get()).isEmpty());
    MediaRelationRef ofPerson = MediaContainer::relationForMedia(person.get(), shared.get());
    // This is the last relation of the medium, so this time the medium is deleted with it. While
    // the source's relation was being removed, the person's still kept it alive.
    EXPECT_TRUE(MediaContainer::removeMediaRelationAndMediaIfEmpty(person.get(), ofPerson.get()));
    EXPECT_TRUE(shared->isDeleted());

    // removeMedia takes the medium off the record but keeps it.
    BaseMediaRef kept = MediaContainer::createNewMediaURL(person.get());
    ASSERT_TRUE(kept);
    // In contrast to removeMediaRelationAndMediaIfEmpty(), the medium survives with no relations
    // at all. A caller who wants it gone has to delete it or use the other method.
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
    // The region is fetched before the person is deleted, because its state is checked afterwards
    // and this reference does not depend on reaching it through a deleted relation.
    auto region = relation->mediaRelationAssignment();
    // Deletion passes from the person to its relation and on to that relation's region, but stops
    // at the medium, which the family still shows.
    ASSERT_TRUE(context->deleteObject(person.get()));
    EXPECT_TRUE(relation->isDeleted());
    EXPECT_TRUE(region->isDeleted());
    EXPECT_FALSE(shared->isDeleted());
    ASSERT_EQ(shared->allMediaContainers().size(), 1);
    EXPECT_EQ(shared->allMediaContainers().first().get(), family.get());
    ASSERT_TRUE(context->save());
    // Counted after the save, so the deletions have also been accepted by the store: what remains
    // is the shared picture and the family's single relation.
    EXPECT_EQ(mediaCount(), 1);
    EXPECT_EQ(relationCount(), 1);
}

TEST_F(MediaTest, RegionsOnlyForPictures)
{
    BaseObjectRef person = insert("Person");
    BaseMediaRef picture = MediaContainer::createNewMediaWithPath(
        person.get(), writePicture(QStringLiteral("g"), QStringLiteral("g.png"), QSize(4, 4), Qt::red, "PNG"));
    BaseMediaRef pdf = MediaContainer::createNewMediaWithPath(
        person.get(), writeFile(QStringLiteral("g"), QStringLiteral("g.pdf"), "%PDF-1.3\n%%EOF\n"));
    ASSERT_TRUE(picture && pdf);
    MediaRelationRef relation = MediaContainer::relationForMedia(person.get(), picture.get());
    EXPECT_FALSE(relation->hasMediaRelationAssignment());

    // Setting the flag by key creates the region; there is no separate call to make one. The test
    // uses both the key and the method, and they must behave alike.
    relation->setValueForKey(true, QStringLiteral("hasMediaRelationAssignment"));
    ASSERT_TRUE(relation->hasMediaRelationAssignment());
    // A new region starts with a usable rectangle. Coordinates are fractions of the picture, so
    // the whole picture is the square from 0 to 1 whatever its size in pixels.
    const QRectF first = relation->mediaRelationAssignment()->rect();
    EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(first));
    EXPECT_FALSE(first.isEmpty());
    // Starting at 0.5 with a width of 0.9 would end at 1.4, so the width is cut to 0.5. The height
    // ends at 0.7 and is kept. The origin stays where it was put; only the extent gives way.
    relation->mediaRelationAssignment()->setRect(QRectF(0.5, 0.5, 0.9, 0.2));
    EXPECT_EQ(relation->mediaRelationAssignment()->rect(), QRectF(0.5, 0.5, 0.5, 0.2)) << "clamped to the picture";
    EXPECT_EQ(relation->mediaRelationAssignment()->mediaRelation().get(), relation.get());

    // A reference is kept because clearing the flag deletes the region, and the deleted object is
    // then inspected.
    auto region = relation->mediaRelationAssignment();
    relation->setValueForKey(false, QStringLiteral("hasMediaRelationAssignment"));
    EXPECT_FALSE(relation->valueForKey(QStringLiteral("hasMediaRelationAssignment")).toBool());
    EXPECT_TRUE(region->isDeleted());

    MediaRelationRef ofPdf = MediaContainer::relationForMedia(person.get(), pdf.get());
    // A PDF refuses the flag and returns false, and the relation stays without a region; callers
    // have to look at the result.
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
    // The person is saved and its insertion is dropped from the undo stack. The single undo below
    // therefore takes back just the medium and its relation, and the person is still there to be
    // asked for its media.
    undo.removeAllActions();

    BaseMediaRef m = MediaContainer::createNewMediaWithPath(
        person.get(), writePicture(QStringLiteral("u"), QStringLiteral("u.png"), QSize(4, 4), Qt::red, "PNG"));
    ASSERT_TRUE(m);
    Testing::advance(0);
    // While the medium exists its file counts as used. The same question is asked after undo and
    // after redo, so the answer must follow the media present now and not those that once existed.
    EXPECT_TRUE(MediaStorage::unusedMediaFiles(context.get()).isEmpty());
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    Testing::advance(0);
    EXPECT_EQ(mediaCount(), 0);
    EXPECT_EQ(relationCount(), 0);
    EXPECT_TRUE(MediaContainer::allMedia(person.get()).isEmpty());
    const QString file = QDir(mediaFolder()).filePath(QStringLiteral("u.png"));
    EXPECT_TRUE(QFileInfo::exists(file)) << "redo needs the file";
    // After undo the file is still on disk but no medium names it, so it is listed as unused, with
    // its absolute path. Deleting the unused files at this point would leave redo with a medium
    // that has no file.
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
    // Moves "c" to the front, so the order to be found again is c, a, b. The region goes to "b"
    // and the title is taken from "a"; after reopening these are back[2] and back[1].
    MediaContainer::orderMediaToFront(person.get(), media[2].get());
    MediaContainer::relationForMedia(person.get(), media[1].get())->setHasMediaRelationAssignment(true);
    media[0]->setTitle(QString());
    // The identifier is the one thing carried over. The references to the person and the media are
    // dropped before reopen(), and the person is then fetched again from the context by this
    // number.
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
    // back[2] is "b", so the region has stayed with its medium and not with the position it had
    // before the reordering.
    EXPECT_TRUE(MediaContainer::relationForMedia(person.get(), back[2].get())->hasMediaRelationAssignment());
    // The person is the only record showing this picture, so the joined descriptions are exactly
    // the person's own.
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
    // The edited picture is 20x10 and the file 10x10, so the size tells which source was used. The
    // file of this medium is still in place, hence the stored bytes are preferred and not just a
    // fallback.
    back[1]->setValueForKey(png, QStringLiteral("pictureData"));
    EXPECT_EQ(back[1]->picture().size(), QSize(20, 10));
    EXPECT_EQ(back[1]->thumbnail().size(), QSize(20, 10));
}

// ---------------------------------------------------------------- positions from EXIF data

namespace MediaExifTestSupport {

// Writes TIFF numbers in either byte order.
struct TiffWriter {
    bool little = true;
    QByteArray bytes;
    // Writes the low 16 bits only; higher bits are dropped. The value 0x8825 comes out as 25 88 in
    // little order and as 88 25 in big order.
    void u16(quint32 v)
    {
        if (little) bytes.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        else bytes.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
    }
    void u32(quint32 v)
    {
        // The order of the two halves has to be swapped as well as the bytes inside them,
        // otherwise a 32-bit offset would come out mixed.
        if (little) { u16(v & 0xFFFF); u16(v >> 16); }
        else { u16(v >> 16); u16(v & 0xFFFF); }
    }
    // One directory entry is always 12 bytes: 2 for the tag, 2 for the type, 4 for the count and 4
    // for the value or the offset to it. The value is written as a 32-bit number, which suits the
    // types used here, 4 (a long) and 5 (rationals, given by offset). A 16-bit value in big order
    // would have to be placed in the first two bytes instead.
    void entry(quint32 tag, quint32 type, quint32 count, quint32 value)
    {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    }
    // The text is one letter and its closing NUL, so the count is 2 and both fit into the entry
    // itself. Two bytes of padding fill the field to four. Being text, it is the same in either
    // byte order.
    void asciiEntry(quint32 tag, char letter)
    {
        u16(tag);
        u16(2);
        u32(2);
        bytes.append(letter).append('\0').append('\0').append('\0');
    }
};

// The defaults describe a valid position. Each test changes only what it is about, so a refusal
// can be traced to that one change.
struct GpsOptions {
    bool little = true;
    bool withGps = true;
    char latRef = 'N';
    char lonRef = 'E';
    quint32 latDegrees = 60;
    // The seconds are stored as 2400 over this number: 2400/100 is 24. Zero makes the fraction
    // undefined while everything around it stays well formed.
    quint32 secondsDenominator = 100;
    quint32 gpsOffsetShift = 0;   // added to the GPS directory's offset
};

// A TIFF block: IFD0 with a camera make and (optionally) the GPS pointer;
// the GPS directory with 60°23'24" and 5°19'12" in the chosen hemispheres.
QByteArray tiffBlock(const GpsOptions& o)
{
    TiffWriter w;
    w.little = o.little;
    w.bytes.append(o.little ? "II" : "MM");
    w.u16(42);
    w.u32(8);
    const quint32 ifd0Entries = o.withGps ? 2 : 1;
    // Offsets count from the first byte of this block, not from the start of the JPEG. With two
    // entries the GPS directory starts at 8 + 2 + 24 + 4 = 38 and the rationals at 38 + 2 + 48 + 4
    // = 92. The 12 numbers take 48 bytes, so the block ends at 140. Adding an entry to either
    // directory moves everything behind it, which is why these are calculated.
    const quint32 gpsAt = 8 + 2 + 12 * ifd0Entries + 4;
    const quint32 rationalsAt = gpsAt + 2 + 12 * 4 + 4;
    w.u16(ifd0Entries);
    w.u16(0x010F);   // Make, "Cam" inline
    w.u16(2);
    w.u32(4);
    w.bytes.append("Cam", 4);
    // Only the pointer is shifted; the directory itself stays where it was. A shift of 96 points
    // to 134, six bytes before the end of the block and too few for even one 12-byte entry.
    if (o.withGps) w.entry(0x8825, 4, 1, gpsAt + o.gpsOffsetShift);
    // A zero here means that no further directory follows. The GPS directory below ends the same
    // way, and both offset sums include these 4 bytes.
    w.u32(0);
    if (!o.withGps) return w.bytes;
    w.u16(4);
    w.asciiEntry(1, o.latRef);
    w.entry(2, 5, 3, rationalsAt);
    w.asciiEntry(3, o.lonRef);
    // Three rationals of 8 bytes each make up the latitude, so the longitude starts 24 bytes
    // later.
    w.entry(4, 5, 3, rationalsAt + 24);
    w.u32(0);
    const quint32 rationals[12] = {o.latDegrees, 1, 23, 1, 2400, o.secondsDenominator, 5, 1, 19, 1, 12, 1};
    for (quint32 v : rationals) w.u32(v);
    return w.bytes;
}

QByteArray segment(uchar marker, const QByteArray& payload)
{
    QByteArray s;
    // The length field counts itself but not the two marker bytes, and is big-endian whatever
    // order the TIFF block uses. The EXIF segment has a payload of 6 + 140 bytes and so the length
    // 148. The field has 16 bits, so the payload may be at most 65533 bytes.
    const int length = payload.size() + 2;
    s.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return s + payload;
}

QByteArray exifSegment(const GpsOptions& o)
{
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiffBlock(o));
}

// SOI, a JFIF segment, an XMP segment (also APP1), the EXIF segment, then
// image data and EOI. exifEnd receives where the EXIF segment ends.
QByteArray jpegWithExif(const GpsOptions& o, int* exifEnd = nullptr)
{
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    // This segment has the same marker as EXIF and comes first, so a reader has to check the
    // payload's prefix and go on to the next segment instead of giving up at the first APP1.
    jpeg += segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33));
    jpeg += exifSegment(o);
    // With the default options this is 2 + 18 + 37 + 150 = 207: the start marker, then the three
    // segments including their markers. The whole JPEG is 223 bytes.
    if (exifEnd) *exifEnd = int(jpeg.size());
    jpeg += segment(0xDA, QByteArray(10, '\x11'));
    jpeg += QByteArray("\xFF\xD9", 2);
    return jpeg;
}

// 60.39 degrees; the longitude below is 5.32. They are written as sums so that they can be matched
// with the degrees, minutes and seconds stored in the block.
constexpr double expectedLatitude = 60.0 + 23.0 / 60 + 24.0 / 3600;
constexpr double expectedLongitude = 5.0 + 19.0 / 60 + 12.0 / 3600;

} // namespace MediaExifTestSupport

TEST(MediaExif, ReadsThePositionInEitherByteOrderAndHemisphere)
{
    using namespace MediaExifTestSupport;
    struct Case {
        bool little;
        char latRef, lonRef;
        double latSign, lonSign;
    };
    // Both byte orders and all four hemisphere letters occur, and the last row has south with
    // east, so the two signs have to be decided independently.
    const Case cases[] = {{true, 'N', 'E', 1, 1}, {false, 'N', 'E', 1, 1}, {true, 'S', 'W', -1, -1}, {false, 'S', 'E', -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.little ? "II " : "MM ") + c.latRef + c.lonRef);
        GpsOptions o;
        o.little = c.little;
        o.latRef = c.latRef;
        o.lonRef = c.lonRef;
        double lat = 0, lon = 0;
        ASSERT_TRUE(MediaPicture::coordinateFromExifData(jpegWithExif(o), &lat, &lon));
        EXPECT_NEAR(lat, c.latSign * expectedLatitude, 1e-9);
        EXPECT_NEAR(lon, c.lonSign * expectedLongitude, 1e-9);
    }
}

TEST(MediaExif, MissingOrMalformedDataHasNoPosition)
{
    using namespace MediaExifTestSupport;
    auto with = [](auto change) {
        GpsOptions o;
        change(o);
        return jpegWithExif(o);
    };
    QByteArray lengthTooLong = jpegWithExif(GpsOptions());
    // Index 4 is the high byte of the first segment's length, after two bytes of start marker and
    // two of segment marker. The length 16 becomes 0x7F10, which is 32528 and far past the 223
    // bytes present. The EXIF segment behind it is intact but can no longer be reached by stepping
    // over segments.
    lengthTooLong[4] = char(0x7F);   // the JFIF segment claims more than there is
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24)},
        {"EXIF without GPS", with([](GpsOptions& o) { o.withGps = false; })},
        {"zero denominator", with([](GpsOptions& o) { o.secondsDenominator = 0; })},
        {"unknown hemisphere", with([](GpsOptions& o) { o.latRef = 'X'; })},
        {"latitude beyond 90", with([](GpsOptions& o) { o.latDegrees = 95; })},
        {"GPS directory beyond the block", with([](GpsOptions& o) { o.gpsOffsetShift = 100000; })},
        {"GPS directory at the block's last bytes", with([](GpsOptions& o) { o.gpsOffsetShift = 96; })},
        {"segment length beyond the data", lengthTooLong},
        {"EXIF after the image data",
         QByteArray("\xFF\xD8", 2) + segment(0xDA, QByteArray(4, '\0')) + exifSegment(GpsOptions())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting value 7 is neither zero nor the expected position, so both a reset to zero
        // and a half-finished result would show up below.
        double lat = 7, lon = 7;
        EXPECT_FALSE(MediaPicture::coordinateFromExifData(c.data, &lat, &lon));
        EXPECT_EQ(lat, 7) << "outputs stay untouched";
        EXPECT_EQ(lon, 7);
    }
}

TEST(MediaExif, TruncatedOrDamagedDataNeverReadsOutOfBounds)
{
    using namespace MediaExifTestSupport;
    int exifEnd = 0;
    const QByteArray full = jpegWithExif(GpsOptions(), &exifEnd);
    // Cut at every point: only a complete EXIF segment gives the position.
    for (int cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of exactly the cut length, so that reading past it is a real overrun.
        const QByteArray head(full.constData(), cut);
        double lat = 0, lon = 0;
        // The last number of the longitude ends exactly at exifEnd, so 206 bytes are one too few
        // and 207 are enough; the image data and end marker after it are not required.
        EXPECT_EQ(MediaPicture::coordinateFromExifData(head, &lat, &lon), cut >= exifEnd);
    }
    // Every single byte set to 0xFF or 0x00: any answer must be a real position.
    for (int i = 0; i < exifEnd; ++i) {
        for (char value : {char(0xFF), char(0x00)}) {
            QByteArray damaged = full;
            damaged[i] = value;
            double lat = 0, lon = 0;
            // Either answer is accepted here, since some damaged bytes do not matter and others
            // only change a digit. What has to hold is that an accepted position lies within the
            // range of real coordinates.
            if (MediaPicture::coordinateFromExifData(damaged, &lat, &lon)) {
                EXPECT_LE(std::abs(lat), 90.0) << i;
                EXPECT_LE(std::abs(lon), 180.0) << i;
            }
        }
    }
}

TEST_F(MediaTest, PictureAnswersThePositionOfItsFileOrStoredData)
{
    using namespace MediaExifTestSupport;
    // A real JPEG with the EXIF segment put in right after the start marker.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray plain;
    QBuffer buffer(&plain);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    GpsOptions south;
    south.latRef = 'S';
    // The first two bytes of the encoded picture are its start marker. The segment goes between
    // them and the rest, which is left unchanged, so the picture still decodes.
    const QByteArray tagged = plain.left(2) + exifSegment(south) + plain.mid(2);

    BaseObjectRef person = insert("Person");
    BaseMediaRef media = MediaContainer::createNewMediaWithPath(person.get(), writeFile(QStringLiteral("gps"), QStringLiteral("pos.jpg"), tagged));
    auto* picture = dynamic_cast<MediaPicture*>(media.get());
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->picture().isNull()) << "the tagged file is still a picture";
    ASSERT_TRUE(picture->hasCoordinateFromExif());
    EXPECT_NEAR(picture->latitudeFromExifData(), -expectedLatitude, 1e-9);
    EXPECT_NEAR(picture->longitudeFromExifData(), expectedLongitude, 1e-9);

    // Stored picture bytes (an edited picture, written as PNG) win: no position.
    QByteArray png;
    QBuffer pngBuffer(&png);
    ASSERT_TRUE(pngBuffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&pngBuffer, "PNG"));
    picture->setValueForKey(png, QStringLiteral("pictureData"));
    EXPECT_FALSE(picture->hasCoordinateFromExif());
    // With no position both getters return 0.0, which is also a real coordinate.
    // hasCoordinateFromExif() is the way to tell the two apart and has to be asked first.
    EXPECT_EQ(picture->latitudeFromExifData(), 0.0);
    EXPECT_EQ(picture->longitudeFromExifData(), 0.0);
}

// A file becomes a medium only when its content is of the kind its name
// claims, read as a regular file within the kind's bound: text, a link to a
// secret, a device, a pipe and a huge sparse file named as media are refused
// with a reason, quickly, and leave nothing in the media folder.
TEST_F(MediaTest, FilesAreTakenOnlyByTheirContent)
{
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("in/hostile"));
    // Creates the files and returns, for each one, its name, whether it should be taken and a part
    // of the expected reason. The loop holds no knowledge of single files, so a new kind of input
    // is added there and not here.
    const QList<HostileMediaFiles::File> files = HostileMediaFiles::make(folder);
    BaseObjectRef person = insert("Person");
    qint64 taken = 0;
    for (const HostileMediaFiles::File& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = QDir(folder).filePath(QString::fromLatin1(f.name));
        QString reason;
        const BaseMediaRef media = MediaContainer::createNewMediaWithPath(person.get(), path, &reason);
        EXPECT_EQ(bool(media), f.taken) << reason.toStdString();
        if (f.taken) {
            ++taken;
            continue;
        }
        EXPECT_TRUE(reason.contains(QString::fromLatin1(f.reason))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromLatin1(f.name))) << "names the file as the user chose it";
        // The one-call check agrees, whether or not it decodes.
        EXPECT_FALSE(MediaStorage::contentReason(path, MediaStorage::mediaEntityForPath(path)).isEmpty());
    }
    EXPECT_EQ(mediaCount(), taken);
    // Each taken file leaves exactly one entry. The filter is wide on purpose: hidden names,
    // folders, pipes and broken links would not show up in a plain listing of files, so a leftover
    // of that sort would go unseen.
    EXPECT_EQ(QDir(mediaFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), taken)
        << "nothing of a refused file, not even a half-made copy, stays";
    EXPECT_FALSE(HostileMediaFiles::anyFileHoldsTheSecret(mediaFolder()));
    // A kind asked for explicitly is checked the same way.
    QString reason;
    EXPECT_FALSE(MediaContainer::createNewMediaPictureWithPath(person.get(), QDir(folder).filePath(QStringLiteral("face.jpg")), &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("not a picture"))) << reason.toStdString();
    // The same string is passed again, so finding the pipe's text below also shows that the second
    // refusal replaced the first reason.
    EXPECT_FALSE(MediaContainer::createNewMediaAudioWithPath(person.get(), QDir(folder).filePath(QStringLiteral("song.mp3")), &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("is a pipe"))) << reason.toStdString();
}

// The picture check decodes the picture: a file with only a picture's
// signature passes a look at its first bytes (as a hovering drag asks) but is
// never copied in.
TEST_F(MediaTest, APictureMustDecodeToBeTaken)
{
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("in/decode"));
    HostileMediaFiles::make(folder);
    BaseObjectRef person = insert("Person");
    const QString broken = QDir(folder).filePath(QStringLiteral("broken.png"));
    // This file marks the difference between the two questions: the first looks at the leading
    // bytes and says yes, while contentReason() and the creation itself decode the picture and say
    // no. A yes from canCreateNewMediaWithPath() is therefore no promise that creating will
    // succeed.
    EXPECT_TRUE(MediaContainer::canCreateNewMediaWithPath(person.get(), broken));
    EXPECT_TRUE(MediaStorage::contentReason(broken, QStringLiteral("MediaPicture")).contains(QStringLiteral("not a picture")));
    EXPECT_FALSE(MediaContainer::createNewMediaWithPath(person.get(), broken));
    EXPECT_TRUE(MediaStorage::contentReason(QDir(folder).filePath(QStringLiteral("portrait.png")), QStringLiteral("MediaPicture")).isEmpty());
    // A picture under another picture extension is still a picture; under a sound's it is not a sound.
    EXPECT_TRUE(MediaStorage::contentReason(QDir(folder).filePath(QStringLiteral("house.jpg")), QStringLiteral("MediaPicture")).isEmpty());
    // The same file that was accepted as a picture just above is rejected here. The reason depends
    // on the entity asked for, not only on the file.
    EXPECT_FALSE(MediaStorage::contentReason(QDir(folder).filePath(QStringLiteral("house.jpg")), QStringLiteral("MediaAudio")).isEmpty());
    EXPECT_EQ(mediaCount(), 0);
}

// A medium's file is read only inside the tree: a link put in its place
// (as a package made elsewhere may hold) reads as no file.
TEST_F(MediaTest, AMediumsFileIsReadOnlyInsideTheTree)
{
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("in/inside"));
    HostileMediaFiles::make(folder);
    const QString secret = QDir(folder).filePath(QStringLiteral("../secret/id_rsa"));
    // The tree's package is a folder of its own that does not hold the secret.
    MediaStorage::setMediaFolder(context.get(), QDir(Testing::testRoot()).filePath(QStringLiteral("tree/Media")));
    BaseObjectRef person = insert("Person");
    BaseMediaRef pdf = MediaContainer::createNewMediaWithPath(person.get(), QDir(folder).filePath(QStringLiteral("register.pdf")));
    ASSERT_TRUE(pdf);
    // Reading succeeds while the copy is in place, so the empty result at the end can only come
    // from what is put there in between.
    EXPECT_EQ(dynamic_cast<MediaPDF*>(pdf.get())->pdfData(), HostileMediaFiles::pdf());
    ASSERT_TRUE(QFile::remove(pdf->filePath()));
    // The link takes the exact name the medium stores, so filePath() leads to it without any
    // change to the medium. The check therefore has to be made when the file is read, not only
    // when it is copied in.
    ASSERT_TRUE(QFile::link(secret, QDir(mediaFolder()).filePath(pdf->fileIdentifier())));
    EXPECT_TRUE(dynamic_cast<MediaPDF*>(pdf.get())->pdfData().isEmpty());
}
