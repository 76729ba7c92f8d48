/*
 * Follows a backdrop picture from the catalogue to the drawn chart. The first tests work on the
 * catalogue itself: adding, listing and removing pictures, reading tints, and placing a backdrop
 * object behind a container's content. The later ones drive the same things through a pane, whose
 * stored settings pass to its generator and so to the chart. User pictures are files in one shared
 * folder, so the fixtures empty it before and after each test.
 */
#include "FunctionPanes/Charts/ChartPaneFixture.h"

#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"
#include "OrvantaCore/Charts/DiagramBackdropObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ImageBrowserView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace DiagramBackdropTestFile {

// Counts the catalogue's change notices while alive.
struct NoticeCounter {
    int count = 0;
    QObject owner;
    quint64 token = 0;
    // The observer captures this object's address, so a counter must stay where it was made; a
    // copy would leave the notices going to the original.
    NoticeCounter()
    {
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            &owner, DiagramBackdropObject::AvailableBackdropsChangedNotification, QVariant(),
            [this](const Platform::Notification&) { ++count; });
    }
    // Without this the centre could still call into a counter that has gone out of scope.
    ~NoticeCounter() { Platform::NotificationCenter::defaultCenter().removeObserver(token); }
};

// Keeps the catalogue's order, which the tests rely on when they expect new pictures after the
// shipped ones.
QStringList identifiers()
{
    QStringList result;
    for (const QVariantMap& dictionary : DiagramBackdropObject::availableBackdropImageDictionaries())
        result << dictionary.value(DiagramBackdropObject::IdentifierKey).toString();
    return result;
}

QString writePicture(const QString& path, const QColor& color)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(color);
    // A fatal assertion cannot be used in a function that returns a value, so a failed save is
    // recorded and the caller goes on. PNG loses nothing, so the colour can later be compared
    // exactly.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

void clearUserPictures()
{
    // Takes the folder away with everything in it, planted files included, so that the catalogue
    // falls back to the shipped pictures.
    QDir(DiagramBackdropObject::userBackdropsDirectory()).removeRecursively();
}

// A text object standing in for a chart's content.
Platform::Ref<DiagramObjectsContainer> containerWithOneObject(const QRectF& frame)
{
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    Platform::Ref<DiagramTextObject> text = DiagramTextObject::textObject(QStringLiteral("Chart"), frame);
    container->beginChanges();
    container->addDiagramObject(text.get());
    container->endChanges();
    return container;
}

// Returns the first backdrop found, or null if the chart has none. The object belongs to the
// container, so it has to be fetched again after the chart has been rebuilt.
DiagramBackdropObject* backdropIn(DiagramObjectsContainer* container)
{
    for (const auto& object : container->objects())
        if (auto* backdrop = dynamic_cast<DiagramBackdropObject*>(object.get())) return backdrop;
    return nullptr;
}


class DiagramBackdropCatalogueTest : public ::testing::Test {
protected:
    // Clearing before the test as well covers pictures left by a run that ended before its
    // TearDown.
    void SetUp() override { clearUserPictures(); }
    void TearDown() override { clearUserPictures(); }
    QTemporaryDir outside;
};

TEST_F(DiagramBackdropCatalogueTest, UserPicturesAreOwnCopiesUnderMadeNamesAndOnlyTheyCanBeRemoved)
{
    // Taken while the user folder is empty, so this list is purely the shipped pictures and can
    // serve as the reference below.
    const QStringList shipped = identifiers();
    ASSERT_GE(shipped.size(), 3);
    EXPECT_TRUE(shipped.contains(QStringLiteral("Parchment.svg")));
    for (const QVariantMap& dictionary : DiagramBackdropObject::availableBackdropImageDictionaries())
        EXPECT_FALSE(dictionary.value(DiagramBackdropObject::IsUserImageKey).toBool());

    NoticeCounter notices;
    const QString source = writePicture(outside.filePath(QStringLiteral("My Photo (1).png")), Qt::darkGreen);
    QString problem;
    const QString identifier = DiagramBackdropObject::addUserBackdropFromFile(source, &problem);
    ASSERT_FALSE(identifier.isEmpty()) << problem.toStdString();
    // The made name has 17 digits, 8 hexadecimal digits and what is left of the chosen name: "My
    // Photo (1).png" loses its spaces and brackets and becomes MyPhoto1.png.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^UserBackdrop-[0-9]{17}-[0-9a-f]{8}-MyPhoto1\\.png$")).match(identifier).hasMatch())
        << identifier.toStdString();
    EXPECT_EQ(notices.count, 1);
    // Shipped pictures first, the new one after them; its path is in the support folder, not the chosen file.
    EXPECT_EQ(identifiers(), shipped + QStringList{identifier});
    const QString stored = DiagramBackdropObject::imagePathForIdentifier(identifier);
    EXPECT_EQ(QFileInfo(stored).absolutePath(), QFileInfo(DiagramBackdropObject::userBackdropsDirectory()).absoluteFilePath());
    // Deleting the chosen file first proves that the catalogue reads its own copy and not the
    // original.
    ASSERT_TRUE(QFile::remove(source));
    EXPECT_EQ(QImage(stored).pixelColor(5, 5), QColor(Qt::darkGreen));

    // Shipped pictures, names leaving the folder and files the catalogue did not write stay.
    const QString planted = QDir(DiagramBackdropObject::userBackdropsDirectory()).filePath(QStringLiteral("notes.png"));
    // A file placed in the folder by hand is neither listed nor removable, because its name does
    // not have the made form.
    writePicture(planted, Qt::red);
    EXPECT_FALSE(identifiers().contains(QStringLiteral("notes.png")));
    // Covers a shipped picture, the planted file, a path around an otherwise valid name, a name
    // with no file behind it, and an empty name.
    for (const QString& foreign : {QStringLiteral("Parchment.svg"), QStringLiteral("notes.png"), QStringLiteral("../Backdrops/") + identifier,
                                   QStringLiteral("UserBackdrop-20260101000000000-0000abcd.png"), QString()}) {
        EXPECT_FALSE(DiagramBackdropObject::imageForNameCanBeRemovedFromAvailableBackdropImages(foreign)) << foreign.toStdString();
        EXPECT_FALSE(DiagramBackdropObject::removeImageFromAvailableBackdropImages(foreign)) << foreign.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(planted));
    EXPECT_TRUE(QFileInfo::exists(DiagramBackdropObject::imagePathForIdentifier(QStringLiteral("Parchment.svg"))));
    // Refused removals send no notice; the count still stands at the one from adding.
    EXPECT_EQ(notices.count, 1);

    EXPECT_TRUE(DiagramBackdropObject::imageForNameCanBeRemovedFromAvailableBackdropImages(identifier));
    EXPECT_TRUE(DiagramBackdropObject::removeImageFromAvailableBackdropImages(identifier));
    EXPECT_EQ(identifiers(), shipped);
    EXPECT_EQ(notices.count, 2);
    // A second removal of the same name finds nothing and reports false.
    EXPECT_FALSE(DiagramBackdropObject::removeImageFromAvailableBackdropImages(identifier));
}

TEST_F(DiagramBackdropCatalogueTest, AFileWithoutAPictureAddsNothing)
{
    NoticeCounter notices;
    QFile fake(outside.filePath(QStringLiteral("letter.png")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The name ends in .png but the content is text, so it is the content that has to decide. The
    // file is closed before the import so that the text is really on disk.
    fake.write("Dear cousin, this is not a picture.");
    fake.close();
    QString problem;
    EXPECT_TRUE(DiagramBackdropObject::addUserBackdropFromFile(fake.fileName(), &problem).isEmpty());
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(DiagramBackdropObject::addUserBackdropFromFile(outside.filePath(QStringLiteral("missing.jpg")), &problem).isEmpty());
    // An image object without pixels is refused in the same way as an unreadable file.
    EXPECT_TRUE(DiagramBackdropObject::addPlattformImageToAvailableBackdropImages(QImage(), QStringLiteral("x.png")).isEmpty());
    EXPECT_EQ(notices.count, 0);
    // Nothing half written may stay behind; a folder that was never made gives an empty list too.
    EXPECT_TRUE(QDir(DiagramBackdropObject::userBackdropsDirectory()).entryList(QDir::Files).isEmpty());
}

TEST(DiagramBackdropTint, StoredTextIsReadStrictlyAndAnythingElseIsWhite)
{
    // Alpha comes last and may be missing: #336699cc ends in alpha cc, while #336699 is read as
    // fully opaque. Colour names, other lengths, other digits, a leading space and values that are
    // not text give white.
    const struct {
        QVariant stored;
        QColor expected;
    } cases[] = {
        {QStringLiteral("#336699cc"), QColor(0x33, 0x66, 0x99, 0xcc)},
        {QStringLiteral("#336699"), QColor(0x33, 0x66, 0x99, 0xff)},
        {QStringLiteral("#ABCDEF00"), QColor(0xab, 0xcd, 0xef, 0)},
        {QStringLiteral("red"), QColor(Qt::white)},
        {QStringLiteral("#12345"), QColor(Qt::white)},
        {QStringLiteral("#1234567890"), QColor(Qt::white)},
        {QStringLiteral("#GGHHII"), QColor(Qt::white)},
        {QStringLiteral(" #336699"), QColor(Qt::white)},
        {QByteArray("\x04\x0bstreamtyped\x81\xe8\x03", 16), QColor(Qt::white)},
        {QVariant(0xff0000), QColor(Qt::white)},
        {QVariant(), QColor(Qt::white)},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(DiagramBackdropObject::tintColorFromStoredValue(entry.stored), entry.expected) << entry.stored.toString().toStdString();
    const QColor colour(1, 2, 250, 128);
    // Written in lower case with two digits for each part: 250 becomes fa and 128 becomes 80.
    // Alpha is included, so the round trip on the next line loses nothing.
    EXPECT_EQ(DiagramBackdropObject::storedValueForTintColor(colour), QStringLiteral("#0102fa80"));
    EXPECT_EQ(DiagramBackdropObject::tintColorFromStoredValue(DiagramBackdropObject::storedValueForTintColor(colour)), colour);
}

TEST_F(DiagramBackdropCatalogueTest, TheGeneratorsBackdropGoesBehindThePaddedChartOnlyForACataloguePicture)
{
    auto generator = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("AncestorDiagramGenerator"));
    // This fixture registers no classes, so the generator is known only if an earlier test in the
    // same process registered it.
    if (!generator) {
        registerOrvantaCoreChartsClasses();
        generator = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("AncestorDiagramGenerator"));
    }
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(generator->supportsBackdrop());
    EXPECT_FALSE(BaseDiagramGenerator::generatorClassNamed(QStringLiteral("GenogramDiagramGenerator"))->supportsBackdrop());
    std::unique_ptr<BaseDiagramGenerator> made = generator->create();
    // The picture is plain white, so that multiplying by the tint gives the tint itself, which can
    // be checked in the drawn pixels.
    const QString user = DiagramBackdropObject::addPlattformImageToAvailableBackdropImages(
        [] { QImage image(20, 20, QImage::Format_RGB32); image.fill(Qt::white); return image; }(), QStringLiteral("white"));
    ASSERT_FALSE(user.isEmpty());
    made->setPathToBackdropImage(DiagramBackdropObject::imagePathForIdentifier(user));
    made->setBackdropPadding(10);
    made->setBackdropOpacity(1);
    made->setBackdropTintingPlatformColor(QColor(255, 0, 0));
    made->setBackdropBorderMode(DiagramBackdropObject::BorderModeLine);

    // Off: nothing.
    Platform::Ref<DiagramObjectsContainer> container = containerWithOneObject(QRectF(0, 0, 100, 50));
    // Picture, padding and tint are already set, yet the switch alone keeps the backdrop away.
    EXPECT_EQ(DiagramBackdropObject::addBackdropToDiagramObjectsContainer(*made, container.get()), nullptr);

    made->setEnableBackdrop(true);
    DiagramBackdropObject* backdrop = DiagramBackdropObject::addBackdropToDiagramObjectsContainer(*made, container.get());
    ASSERT_NE(backdrop, nullptr);
    // The padding of 10 goes round the content of 100 by 50: it starts at -10 and measures 100 +
    // 20 by 50 + 20.
    EXPECT_EQ(backdrop->frame(), QRectF(-10, -10, 120, 70));
    // First in z order means that it is drawn before the chart and so lies behind it.
    EXPECT_EQ(container->zOrderedObjects().first(), backdrop);
    EXPECT_EQ(backdrop->borderMode(), int(DiagramBackdropObject::BorderModeLine));

    // A white picture multiplied by a red tint at full opacity draws red.
    QImage drawn(120, 70, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        Platform::GraphicsContext context(&painter, false, drawn.height());
        backdrop->drawObjectWithMode(DiagramDrawingModeOutput, 1, context);
    }
    const QColor middle = drawn.pixelColor(60, 35);
    EXPECT_GT(middle.red(), 240);
    EXPECT_LT(middle.green(), 15);
    EXPECT_LT(middle.blue(), 15);

    // The same picture outside the catalogue is not drawn.
    QTemporaryDir elsewhere;
    // The copy keeps the catalogue name and the same content, so only its folder can be the reason
    // for the refusal.
    const QString copy = elsewhere.filePath(user);
    ASSERT_TRUE(QFile::copy(DiagramBackdropObject::imagePathForIdentifier(user), copy));
    made->setPathToBackdropImage(copy);
    Platform::Ref<DiagramObjectsContainer> second = containerWithOneObject(QRectF(0, 0, 100, 50));
    EXPECT_EQ(DiagramBackdropObject::addBackdropToDiagramObjectsContainer(*made, second.get()), nullptr);

    // An archive keeps the picture's name only; a name that is a path finds no picture.
    Platform::Error error;
    // The picture itself is looked up again by name on reading, so the restored object has an
    // image only because the catalogue still holds it.
    Platform::Ref<DiagramObjectsContainer> read = DiagramObjectsContainer::containerFromData(container->data(), &error);
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    ASSERT_NE(backdropIn(read.get()), nullptr);
    EXPECT_TRUE(backdropIn(read.get())->hasImage());
    EXPECT_EQ(backdropIn(read.get())->tintColor(), QColor(255, 0, 0));
    auto planted = DiagramBackdropObject::backdropObject();
    // A path in place of a name and an unreadable tint do not make reading fail: the object comes
    // back without a picture and with a white tint.
    EXPECT_TRUE(planted->readArchiveProperties({{QStringLiteral("backdropImageIdentifier"), copy},
                                                {QStringLiteral("opacity"), 0.5},
                                                {QStringLiteral("tintColor"), QStringLiteral("not a colour")},
                                                {QStringLiteral("borderMode"), 0}},
                                               &error));
    EXPECT_FALSE(planted->hasImage());
    EXPECT_EQ(planted->tintColor(), QColor(Qt::white));
    // Here reading itself fails: with an opacity of 3.0 and no tint the properties are refused,
    // although the picture's name is a good one.
    EXPECT_FALSE(planted->readArchiveProperties({{QStringLiteral("backdropImageIdentifier"), user},
                                                 {QStringLiteral("opacity"), 3.0},
                                                 {QStringLiteral("borderMode"), 0}},
                                                &error));
}

// The pane's popover, settings and catalogue.
class DiagramBackdropPaneTest : public ChartPaneFixture {
protected:
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        clearUserPictures();
        forgetSettings(AncestorDiagramPane::PaneName, chartSettingKeys());
        // These three keys are missing from the shared list, and a backdrop left switched on would
        // break the tests that begin without one.
        forgetSettings(AncestorDiagramPane::PaneName,
                       {BaseDiagramFunctionPaneController::EnableBackdropKey, BaseDiagramFunctionPaneController::BackdropImageIdentifierKey,
                        BaseDiagramFunctionPaneController::BackdropBorderModeKey});
        // Stored without a pane's name in front, so this setting is shared by the chart panes.
        Platform::UserDefaults::standardUserDefaults()->setBool(false, BaseDiagramFunctionPaneController::AlwaysSizeToFitChartsKey);
    }
    void TearDown() override
    {
        clearUserPictures();
        ChartPaneFixture::TearDown();
    }
    // Gives null if the document or the pane could not be opened. Carl and Dora are made within
    // one call, so either may be created first; the chart does not depend on it, since each goes
    // into a fixed role.
    AncestorDiagramPane* openPane()
    {
        MyDocument* document = openTree(QStringLiteral("Backdrops"), {});
        if (!document) return nullptr;
        Person* anna = newPerson(document, QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        newFamily(document, newPerson(document, QStringLiteral("Carl"), QStringLiteral("Berg")),
                  newPerson(document, QStringLiteral("Dora"), QStringLiteral("Lind"), true), {anna});
        return pushPane<AncestorDiagramPane>(document, AncestorDiagramPane::PaneName, anna);
    }
    // A missing value reads as an empty string, which is how the tests recognise that no picture
    // is chosen.
    static QString stored(BaseDiagramFunctionPaneController* pane, const QString& key) { return pane->valueForKey(key).toString(); }
};

TEST_F(DiagramBackdropPaneTest, ChoosingAddingAndRemovingPicturesDrivesTheSettingsAndTheChart)
{
    using B = BaseDiagramFunctionPaneController;
    AncestorDiagramPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    // Opens the backdrop options first, as the picture browser used below belongs to them.
    pane->backgroundOptions(nullptr);
    Platform::ImageBrowserView* browser = pane->backdropImageBrowserView();
    ASSERT_NE(browser, nullptr);
    ASSERT_GE(pane->availableBackdropItems().size(), 3);
    EXPECT_EQ(backdropIn(pane->objectsContainer()), nullptr);

    // Every shipped picture makes a thumbnail.
    for (qint64 index = 0; index < browser->numberOfItems(); ++index) browser->requestThumbnail(index);
    QElapsedTimer timer;
    timer.start();
    while (browser->pendingThumbnailCount() > 0 && timer.elapsed() < 20000) {
        QThread::msleep(2);
        QApplication::processEvents();
    }
    // Handles once more what may have been queued when the last thumbnail was done.
    QApplication::processEvents();
    for (qint64 index = 0; index < browser->numberOfItems(); ++index)
        EXPECT_FALSE(browser->thumbnailAtIndex(index).isNull()) << pane->availableBackdropItems().at(index)->identifierForPreferences().toStdString();

    // Two items of one dictionary are two images for the browser.
    BaseDiagramFunctionPaneControllerImageBrowserBackdropItem a(pane->availableBackdropItems().first()->backdropDictionary());
    BaseDiagramFunctionPaneControllerImageBrowserBackdropItem b(pane->availableBackdropItems().first()->backdropDictionary());
    EXPECT_NE(a.imageUID(), b.imageUID());
    EXPECT_EQ(a.identifierForPreferences(), b.identifierForPreferences());

    // Choosing a picture while the backdrop is off switches it on and draws it behind the chart.
    browser->setSelectionIndexes(QList<qint64>{1});
    // The test calls the selection handler itself after setting the indexes, so what follows does
    // not depend on the browser reporting the change.
    pane->imageBrowserSelectionDidChange(browser);
    EXPECT_EQ(stored(pane, B::BackdropImageIdentifierKey), pane->availableBackdropItems().at(1)->identifierForPreferences());
    EXPECT_TRUE(pane->valueForKey(B::EnableBackdropKey).toBool());
    DiagramBackdropObject* backdrop = backdropIn(pane->objectsContainer());
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(pane->objectsContainer()->zOrderedObjects().first(), backdrop);
    EXPECT_TRUE(pane->backdropDeleteButton()->isHidden()); // shipped

    // A user picture is added, chosen and removable; removing it switches the backdrop off.
    QTemporaryDir outside;
    const QString source = writePicture(outside.filePath(QStringLiteral("farm.png")), Qt::yellow);
    // Adding also chooses the new picture, so its made name is read back from the settings.
    ASSERT_TRUE(pane->addUserBackdropFromPath(source));
    const QString identifier = stored(pane, B::BackdropImageIdentifierKey);
    EXPECT_TRUE(identifier.startsWith(QStringLiteral("UserBackdrop-")));
    ASSERT_NE(pane->backdropItemForIdentifier(identifier), nullptr);
    EXPECT_EQ(backdropIn(pane->objectsContainer())->backdropImageIdentifier(), identifier);
    // User pictures come after the shipped ones, so the one just added is the last item. Selecting
    // it makes it the target of the removal below.
    browser->setSelectionIndexes(QList<qint64>{qint64(pane->availableBackdropItems().size() - 1)});
    pane->imageBrowserSelectionDidChange(browser);
    EXPECT_FALSE(pane->backdropDeleteButton()->isHidden());
    pane->removeUserBackdrop(nullptr);
    // Removing the picture in use clears both settings, so that no name stays behind for a file
    // that is gone.
    EXPECT_FALSE(pane->valueForKey(B::EnableBackdropKey).toBool());
    EXPECT_TRUE(stored(pane, B::BackdropImageIdentifierKey).isEmpty());
    EXPECT_EQ(pane->backdropItemForIdentifier(identifier), nullptr);
    EXPECT_EQ(backdropIn(pane->objectsContainer()), nullptr);

    // Switching on with no picture chosen takes the first.
    pane->setValueForKey(true, B::EnableBackdropKey);
    EXPECT_EQ(stored(pane, B::BackdropImageIdentifierKey), pane->availableBackdropItems().first()->identifierForPreferences());
    EXPECT_NE(backdropIn(pane->objectsContainer()), nullptr);

    // A stored name the catalogue does not know hands over no picture; the switch stays.
    pane->setValueForKey(QStringLiteral("../../secret.png"), B::BackdropImageIdentifierKey);
    EXPECT_TRUE(pane->diagramGenerator()->pathToBackdropImage().isEmpty());
    EXPECT_TRUE(pane->diagramGenerator()->enableBackdrop());
    EXPECT_EQ(backdropIn(pane->objectsContainer()), nullptr);
}

TEST_F(DiagramBackdropPaneTest, TheStoredTintReachesTheGeneratorAndUnreadableValuesFallBackToWhite)
{
    using B = BaseDiagramFunctionPaneController;
    AncestorDiagramPane* pane = openPane();
    ASSERT_NE(pane, nullptr);
    // Switching on also picks the first picture, without which there would be no backdrop object
    // to carry the tint.
    pane->setValueForKey(true, B::EnableBackdropKey);
    pane->setValueForKey(QStringLiteral("#ff000080"), B::BackdropTintColorKey);
    // The same colour is checked in the generator and in the chart's object, so a value that stops
    // halfway is noticed. The final 80 is alpha 128.
    EXPECT_EQ(pane->diagramGenerator()->backdropTintingPlatformColor(), QColor(255, 0, 0, 128));
    EXPECT_EQ(backdropIn(pane->objectsContainer())->tintColor(), QColor(255, 0, 0, 128));
    // A value written by something else (an archived colour) does not break the chart.
    pane->setValueForKey(QByteArray("\x04\x0bstreamtyped", 12), B::BackdropTintColorKey);
    EXPECT_EQ(pane->diagramGenerator()->backdropTintingPlatformColor(), QColor(Qt::white));
    // A readable colour other than white is stored first; the value before it already fell back to
    // white, and the reset would have shown nothing.
    pane->setValueForKey(QStringLiteral("#00ff00"), B::BackdropTintColorKey);
    pane->resetTintColor(nullptr);
    EXPECT_EQ(pane->diagramGenerator()->backdropTintingPlatformColor(), QColor(Qt::white));
    // Resetting the tint touches neither the switch nor the picture, so the backdrop is still in
    // the chart.
    EXPECT_NE(backdropIn(pane->objectsContainer()), nullptr);
}

} // namespace DiagramBackdropTestFile
