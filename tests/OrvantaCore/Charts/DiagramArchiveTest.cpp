/*
 * Writes charts to archive bytes and reads them back: a good archive must restore the same chart,
 * while foreign, newer or damaged bytes must give no container and a fitting error. One sample
 * chart serves both the round trip and the damage done to finished bytes. For damage inside the
 * body, small helpers build CBOR maps by hand and wrap them in a proper header, so that the fault
 * lies in the content alone. The refusals are rows of a table run through one loop, followed by a
 * test that flips and cuts a small archive at each position and one that adds an object kind.
 */
#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace DiagramArchiveTestFile {

// Encodes a 4 by 3 picture in memory, used as a person's picture and as an example of a foreign
// file. The round trip compares the stored picture with a fresh call, so two calls must give the
// same bytes.
QByteArray smallPng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into the byte array it was given, and must be open for writing
    // before the image is saved to it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A chart holding one object of each kind, with styles, z values, a page
// setup of its own and printing to multiple pages on.
Platform::Ref<DiagramObjectsContainer> sampleChart()
{
    // Objects go in as person, line, text, and the round trip test fetches them by the indexes 0,
    // 1 and 2. A further object therefore belongs at the end.
    auto container = DiagramObjectsContainer::container();
    Platform::PrintInfo info;
    info.setPaperName(QStringLiteral("iso-a3"));
    info.setOrientation(Platform::PaperOrientation::Landscape);
    // Left and top margin differ, so a mix-up of the two on the way through the archive would
    // show.
    info.setLeftMargin(20);
    info.setTopMargin(30);
    info.setScalingFactor(0.75);
    container->setPrintInfo(info);
    container->setPrintToMultiplePages(true);

    auto person = DiagramPersonObject::personObject();
    // Letters outside ASCII make the name depend on correct UTF-8 handling.
    person->setName(QStringLiteral("Ærlige Åse Nordqvist"));
    person->setGender(1);
    person->setNumberText(QStringLiteral("III.4"));
    person->setEventInfoDictionaries({QVariantMap{{QStringLiteral("enabled"), true},
                                                  {QStringLiteral("text"), QStringLiteral("12 March 1871, Bergen")},
                                                  {QStringLiteral("localizedEventTypeString"), QStringLiteral("Birth")},
                                                  {QStringLiteral("eventType"), QStringLiteral("Birth")}}});
    person->setNoteInfoDictionaries({QVariantMap{{QStringLiteral("enabled"), false}, {QStringLiteral("text"), QStringLiteral("Weaver")}}});
    person->setPictureData(smallPng());
    person->setStyle(QVariantMap{{QStringLiteral("boxWidth"), 180}, {QStringLiteral("showPictures"), true}});
    // The fractions .5 and .25 are exact in binary, so comparing frames after the round trip is
    // not disturbed by rounding.
    person->setFrame(QRectF(-90.5, 12.25, 180, 64));
    person->setZPosition(2);
    // The container keeps its own reference: the local one ends with this function, while the
    // object lives on in the returned chart.
    container->addDiagramObject(person.get());

    auto line = DiagramLineObject::lineThroughPoints({QPointF(0, 12.25), QPointF(0, -20), QPointF(150.5, -20)});
    line->setStyle(QVariantMap{{QStringLiteral("lineWidth"), 2.5}, {QStringLiteral("lineColor"), QStringLiteral("#336699")}});
    // The z values run against the order of adding, 2 for the first object and -1 for this one.
    // The round trip expects the person still at index 0, so a list sorted by z would fail there.
    line->setZPosition(-1);
    container->addDiagramObject(line.get());

    auto text = DiagramTextObject::textObject(QStringLiteral("The Nordqvist family\nfive generations"), QRectF(-200, 100, 400, 60));
    text->setAlignment(2);
    text->setStyle(QVariantMap{{QStringLiteral("font"), QStringLiteral("Serif,30")}});
    container->addDiagramObject(text.get());
    return container;
}

// The archive of a hand-made body (a map), for damage the writer never makes.
QByteArray archiveOf(const QCborMap& body, quint32 version = DiagramArchive::kCurrentVersion)
{
    // The version defaults to the current one, so a refusal comes from the body and not from the
    // header.
    return DiagramArchive::wrapBody(QCborValue(body).toCbor(), version);
}

QCborMap minimalObject(const QString& kind = QStringLiteral("diagramTextObject"))
{
    // The least an object needs to be read: kind, a frame of four numbers and its properties.
    // There is no z and no style, which shows that both may be absent. Callers that ask for
    // another kind replace the properties where these don't suit it.
    return QCborMap{{QStringLiteral("kind"), kind},
                    {QStringLiteral("frame"), QCborArray{0, 0, 10, 10}},
                    {QStringLiteral("properties"), QCborMap{{QStringLiteral("text"), QStringLiteral("x")}}}};
}

QCborMap bodyWithObject(const QCborMap& object)
{
    // Page setup and the multiple pages flag are left out, as a body is readable without them.
    return QCborMap{{QStringLiteral("objects"), QCborArray{object}}};
}

QCborMap objectWith(const QString& key, const QCborValue& value)
{
    // Inserting under a key the map already has replaces the value, so "frame" or "kind" is
    // damaged in place, while "z" or "style" is added to an otherwise good object.
    QCborMap object = minimalObject();
    object.insert(key, value);
    return object;
}

} // namespace DiagramArchiveTestFile

using namespace DiagramArchiveTestFile;

// Compares in three steps: what the objects have in common, then values read through the getters
// of their own classes, and last the bytes of a second writing.
TEST(DiagramArchive, RoundTripKeepsEveryObjectStyleZAndThePageSetup)
{
    auto original = sampleChart();
    const QByteArray data = original->data();
    ASSERT_TRUE(data.startsWith("ORVCHART"));

    Platform::Error error;
    auto copy = DiagramObjectsContainer::containerFromData(data, &error);
    ASSERT_TRUE(copy) << error.description().toStdString();
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(copy->printInfo(), original->printInfo());
    EXPECT_TRUE(copy->printToMultiplePages());
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(copy->objects().size(), original->objects().size());
    for (qsizetype i = 0; i < original->objects().size(); ++i) {
        BaseDiagramObject* a = original->objects().at(i).get();
        BaseDiagramObject* b = copy->objects().at(i).get();
        SCOPED_TRACE(a->diagramObjectKind().toStdString());
        // Applied to the objects themselves, typeid gives their real classes, so an object
        // restored as the wrong class fails even when frame and style agree.
        EXPECT_EQ(typeid(*a), typeid(*b));
        EXPECT_EQ(b->frame(), a->frame());
        EXPECT_EQ(b->zPosition(), a->zPosition());
        EXPECT_EQ(b->style(), a->style());
        EXPECT_EQ(b->archiveProperties(), a->archiveProperties());
        // Restored objects must belong to the new container, not to the one they were written
        // from.
        EXPECT_EQ(b->container(), copy.get());
    }
    // The comparison of archive properties asks the same function on both sides, so a value it
    // left out would go unnoticed there. The getters below are checked against the literal values
    // of the sample chart instead.
    auto* line = dynamic_cast<DiagramLineObject*>(copy->objects().at(1).get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->points(), (QList<QPointF>{QPointF(0, 12.25), QPointF(0, -20), QPointF(150.5, -20)}));
    auto* person = dynamic_cast<DiagramPersonObject*>(copy->objects().at(0).get());
    ASSERT_TRUE(person);
    EXPECT_EQ(person->name(), QStringLiteral("Ærlige Åse Nordqvist"));
    EXPECT_EQ(person->pictureData(), smallPng());
    EXPECT_EQ(person->person(), nullptr) << "an archived box shows its texts without its person";
    auto* text = dynamic_cast<DiagramTextObject*>(copy->objects().at(2).get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("The Nordqvist family\nfive generations"));
    EXPECT_EQ(text->alignment(), 2);

    // Written again, the copy gives the same bytes.
    EXPECT_EQ(copy->data(), data);

    // An empty chart round-trips as well.
    auto empty = DiagramObjectsContainer::containerFromData(DiagramObjectsContainer::container()->data(), &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->objects().isEmpty());
    EXPECT_FALSE(empty->printToMultiplePages());
}

// A row holds a name for the trace, a function that makes the bytes and the error code expected.
// Since bytes are made when a row's turn comes, the very large inputs don't all exist at once.
TEST(DiagramArchive, RefusesForeignNewerAndDamagedData)
{
    // Several rows capture this archive by reference, so it has to outlive the table.
    const QByteArray good = sampleChart()->data();
    struct Case {
        const char* name;
        std::function<QByteArray()> data;
        qint64 code;
    };
    // The codes tell foreign data from a broken chart. The eight bytes of the magic alone still
    // count as no chart, while the first 14 bytes of a good archive count as a damaged one.
    const QList<Case> cases = {
        {"empty", [] { return QByteArray(); }, DiagramArchiveNotAChartError},
        {"foreign text", [] { return QByteArrayLiteral("Hello, this is not a chart at all."); }, DiagramArchiveNotAChartError},
        {"a picture", [] { return smallPng(); }, DiagramArchiveNotAChartError},
        {"magic only", [] { return QByteArrayLiteral("ORVCHART"); }, DiagramArchiveNotAChartError},
        {"header cut short", [&good] { return good.left(14); }, DiagramArchiveDamagedError},
        {"body cut short", [&good] { return good.left(good.size() - 7); }, DiagramArchiveDamagedError},
        {"bytes added", [&good] { return good + QByteArrayLiteral("xyz"); }, DiagramArchiveDamagedError},
        {"a byte of the body flipped",
         [&good] {
             // Changes one bit of the middle byte, as 0x41 would become 0x51. The length stays the
             // same, so a check of the size alone could not notice it.
             QByteArray d = good;
             d[d.size() / 2] = char(d[d.size() / 2] ^ 0x10);
             return d;
         },
         DiagramArchiveDamagedError},
        {"newer version", [&good] { return DiagramArchive::wrapBody(good.mid(DiagramArchive::kHeaderSize), 2); }, DiagramArchiveNewerVersionError},
        {"version 0", [&good] { return DiagramArchive::wrapBody(good.mid(DiagramArchive::kHeaderSize), 0); }, DiagramArchiveDamagedError},
        {"body not CBOR", [] { return DiagramArchive::wrapBody(QByteArrayLiteral("\xff\xff\xff")); }, DiagramArchiveDamagedError},
        {"CBOR followed by garbage",
         [] { return DiagramArchive::wrapBody(QCborValue(QCborMap{{QStringLiteral("objects"), QCborArray{}}}).toCbor() + "\x01\x02"); },
         DiagramArchiveDamagedError},
        {"body not a map", [] { return DiagramArchive::wrapBody(QCborValue(QCborArray{1, 2}).toCbor()); }, DiagramArchiveDamagedError},
        {"deeply nested body", [] { return DiagramArchive::wrapBody(QByteArray(200000, char(0x81)) + QByteArray(1, 0)); }, DiagramArchiveDamagedError},
        {"deeply nested value of an object",
         [] {
             // Wrapping an empty list 5000 times gives 5001 levels, a depth that could exhaust the
             // stack of a reader that recurses. It sits beside a valid text, in a property of its
             // own.
             QCborValue deep = QCborArray{};
             for (int i = 0; i < 5000; ++i) deep = QCborArray{deep};
             return archiveOf(bodyWithObject(objectWith(
                 QStringLiteral("properties"), QCborMap{{QStringLiteral("text"), QStringLiteral("x")}, {QStringLiteral("deep"), deep}})));
         },
         DiagramArchiveDamagedError},
        {"no objects list", [] { return archiveOf(QCborMap{}); }, DiagramArchiveDamagedError},
        {"objects not a list", [] { return archiveOf(QCborMap{{QStringLiteral("objects"), QStringLiteral("many")}}); }, DiagramArchiveDamagedError},
        {"object not a map", [] { return archiveOf(QCborMap{{QStringLiteral("objects"), QCborArray{42}}}); }, DiagramArchiveDamagedError},
        {"unknown kind", [] { return archiveOf(bodyWithObject(minimalObject(QStringLiteral("diagramSpaceshipObject")))); }, DiagramArchiveDamagedError},
        {"kind not a string", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("kind"), 3))); }, DiagramArchiveDamagedError},
        {"frame missing",
         [] {
             // The minimal object comes with a frame, so it has to be taken out; the other frame
             // rows overwrite it instead.
             QCborMap o = minimalObject();
             o.remove(QStringLiteral("frame"));
             return archiveOf(bodyWithObject(o));
         },
         DiagramArchiveDamagedError},
        {"frame a string", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("frame"), QStringLiteral("0 0 10 10")))); }, DiagramArchiveDamagedError},
        {"frame of three numbers", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("frame"), QCborArray{0, 0, 10}))); }, DiagramArchiveDamagedError},
        {"frame with NaN",
         [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("frame"), QCborArray{0, std::nan(""), 10, 10}))); },
         DiagramArchiveDamagedError},
        {"frame with infinity",
         [] {
             // Infinity is a valid CBOR number and not negative, so neither the parser nor a test
             // of the sign would stop it. The reader has to ask whether the value is finite.
             return archiveOf(bodyWithObject(
                 objectWith(QStringLiteral("frame"), QCborArray{0, 0, std::numeric_limits<double>::infinity(), 10})));
         },
         DiagramArchiveDamagedError},
        {"frame of negative width", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("frame"), QCborArray{0, 0, -5, 10}))); }, DiagramArchiveDamagedError},
        {"frame far away", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("frame"), QCborArray{1e12, 0, 10, 10}))); }, DiagramArchiveDamagedError},
        {"z a string", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("z"), QStringLiteral("top")))); }, DiagramArchiveDamagedError},
        {"z NaN", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("z"), std::nan("")))); }, DiagramArchiveDamagedError},
        {"style a list", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("style"), QCborArray{1}))); }, DiagramArchiveDamagedError},
        {"style value a map",
         [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("style"), QCborMap{{QStringLiteral("font"), QCborMap{}}}))); },
         DiagramArchiveDamagedError},
        {"properties a number", [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("properties"), 1))); }, DiagramArchiveDamagedError},
        {"text a number",
         [] { return archiveOf(bodyWithObject(objectWith(QStringLiteral("properties"), QCborMap{{QStringLiteral("text"), 5}}))); },
         DiagramArchiveDamagedError},
        {"alignment out of range",
         [] {
             // The text is kept valid so that the alignment is the one fault. The sample chart
             // shows that 2 is accepted; 9 must not be.
             return archiveOf(bodyWithObject(objectWith(
                 QStringLiteral("properties"), QCborMap{{QStringLiteral("text"), QStringLiteral("x")}, {QStringLiteral("alignment"), 9}})));
         },
         DiagramArchiveDamagedError},
        {"line point of three numbers",
         [] {
             QCborMap o = minimalObject(QStringLiteral("diagramLineObject"));
             // Replaces the whole properties map, text included. The first point is good and the
             // second has three numbers, so checking the first point alone is not enough.
             o.insert(QStringLiteral("properties"),
                      QCborMap{{QStringLiteral("points"), QCborArray{QCborArray{0, 0}, QCborArray{1, 2, 3}}}});
             return archiveOf(bodyWithObject(o));
         },
         DiagramArchiveDamagedError},
        {"line point infinite",
         [] {
             QCborMap o = minimalObject(QStringLiteral("diagramLineObject"));
             // Again the fault is in the second point, here an infinite x beside an ordinary y.
             o.insert(QStringLiteral("properties"),
                      QCborMap{{QStringLiteral("points"),
                                QCborArray{QCborArray{0, 0}, QCborArray{std::numeric_limits<double>::infinity(), 2}}}});
             return archiveOf(bodyWithObject(o));
         },
         DiagramArchiveDamagedError},
        {"line of one point",
         [] {
             QCborMap o = minimalObject(QStringLiteral("diagramLineObject"));
             // The single point is well formed; what is refused is the count, as a line needs at
             // least two.
             o.insert(QStringLiteral("properties"), QCborMap{{QStringLiteral("points"), QCborArray{QCborArray{0, 0}}}});
             return archiveOf(bodyWithObject(o));
         },
         DiagramArchiveDamagedError},
        {"person name a list",
         [] {
             QCborMap o = minimalObject(QStringLiteral("diagramPersonObject"));
             // Each list entry is a plain number, yet the name as a whole has to be a string.
             o.insert(QStringLiteral("properties"), QCborMap{{QStringLiteral("name"), QCborArray{1, 2}}});
             return archiveOf(bodyWithObject(o));
         },
         DiagramArchiveDamagedError},
        {"page setup not a map",
         [] {
             // An empty list of objects is allowed, as the empty chart in the round trip shows,
             // which leaves the page setup as the one fault.
             return archiveOf(QCborMap{{QStringLiteral("printInfo"), 7}, {QStringLiteral("objects"), QCborArray{}}});
         },
         DiagramArchiveDamagedError},
        {"multiple pages a string",
         [] {
             // The string is not taken for true: the flag has to have the right type.
             return archiveOf(QCborMap{{QStringLiteral("printToMultiplePages"), QStringLiteral("yes")},
                                       {QStringLiteral("objects"), QCborArray{}}});
         },
         DiagramArchiveDamagedError},
        {"too many objects",
         [] {
             QCborArray objects;
             const QCborMap object = minimalObject();
             // The comparison with <= makes one object more than the limit: with a limit of 3, i
             // would run from 0 to 3 and append four.
             for (qsizetype i = 0; i <= DiagramArchive::kMaximumObjects; ++i) objects.append(object);
             return archiveOf(QCborMap{{QStringLiteral("objects"), objects}});
         },
         DiagramArchiveDamagedError},
        {"too many bytes",
         [&good] {
             QByteArray d = good.left(DiagramArchive::kHeaderSize);
             // Grows to one byte past the limit, filled with zeros, behind a header from a good
             // archive so that the magic is in place.
             d.resize(DiagramArchive::kMaximumBytes + 1, '\0');
             return d;
         },
         DiagramArchiveDamagedError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new error for each row, so a code left by an earlier row can't satisfy the checks.
        Platform::Error error;
        // Made once and kept, as the bytes are read twice: with an error to fill and without.
        const QByteArray data = c.data();
        auto container = DiagramObjectsContainer::containerFromData(data, &error);
        EXPECT_FALSE(container);
        EXPECT_EQ(error.domain(), DiagramObjectsContainerErrorDomain);
        EXPECT_EQ(error.code(), c.code) << error.description().toStdString();
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        // Without an error to fill, the answer is still no container.
        EXPECT_FALSE(DiagramObjectsContainer::containerFromData(data));
    }

    // The well-formed minimal object itself is read, so the cases above fail
    // for the damage they carry.
    Platform::Error error;
    auto minimal = DiagramObjectsContainer::containerFromData(archiveOf(bodyWithObject(minimalObject())), &error);
    ASSERT_TRUE(minimal) << error.description().toStdString();
    EXPECT_EQ(minimal->objects().size(), 1);
}

// Uses a small chart because the work grows with the square of its size: an archive of 300 bytes
// means 600 flipped copies and 300 cuts, each read from the start. The flips cover header and body
// alike, so the error domain is checked but not the code, which depends on the part that was hit.
TEST(DiagramArchive, EveryFlippedByteIsRefusedAndNothingCrashes)
{
    auto container = DiagramObjectsContainer::container();
    container->addDiagramObject(DiagramLineObject::lineFromPoint(QPointF(0, 0), QPointF(40, 30)).get());
    container->addDiagramObject(DiagramTextObject::textObject(QStringLiteral("Title"), QRectF(0, 40, 100, 30)).get());
    const QByteArray good = container->data();
    for (qsizetype i = 0; i < good.size(); ++i) {
        // The lowest and the highest bit: 0x41 becomes 0x40 with the first mask and 0xC1 with the
        // second. A mask other than zero makes certain that the byte really changes.
        for (const char mask : {char(0x01), char(0x80)}) {
            QByteArray damaged = good;
            damaged[i] = char(damaged[i] ^ mask);
            Platform::Error error;
            EXPECT_FALSE(DiagramObjectsContainer::containerFromData(damaged, &error)) << "byte " << i;
            EXPECT_EQ(error.domain(), DiagramObjectsContainerErrorDomain) << "byte " << i;
        }
    }
    // Every cut is refused too.
    for (qsizetype length = 0; length < good.size(); ++length)
        EXPECT_FALSE(DiagramObjectsContainer::containerFromData(good.left(length))) << "length " << length;
}

// Writing needs just the object's kind string, whereas reading has to turn that string into an
// object. The same bytes are therefore refused first and read after the registration.
TEST(DiagramArchive, LaterKindsRegisterTheirMaker)
{
    class StampObject : public BaseDiagramObject {
    public:
        // This string goes into the archive and has to match the name registered below, or the
        // reader finds no maker for it.
        QString diagramObjectKind() const override { return QStringLiteral("testStampObject"); }
        void drawObjectWithMode(int, double, Platform::GraphicsContext&) override {}
    };
    auto container = DiagramObjectsContainer::container();
    container->addDiagramObject(Platform::make<StampObject>().get());
    const QByteArray data = container->data();
    Platform::Error error;
    // Has to come before the registration, after which these bytes are readable and the expected
    // refusal would not occur.
    EXPECT_FALSE(DiagramObjectsContainer::containerFromData(data, &error)) << "unknown until registered";
    EXPECT_EQ(error.code(), DiagramArchiveDamagedError);
    // The maker takes no arguments and returns a bare object, so archived values such as the frame
    // can be applied only once it exists.
    DiagramArchive::registerObjectKind(QStringLiteral("testStampObject"), [] { return Platform::make<StampObject>(); });
    auto copy = DiagramObjectsContainer::containerFromData(data, &error);
    // Success is judged by the container, since the error variable was already filled by the
    // refusal above.
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->objects().first()->diagramObjectKind(), QStringLiteral("testStampObject"));
}
