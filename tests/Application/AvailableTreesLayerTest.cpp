#include "Classes/Application/AvailableTreesLayer.h"

#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/ProgressIndicatorLayer.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QLocale>
#include <QVector3D>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

using Platform::Error;

namespace AvailableTreesLayerTestFile {

Platform::ScriptedAnswerer& scripted()
{
    return *Platform::ScriptedAnswerer::current();
}

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("AvailableTreesLayer"));
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(10, 0), Qt::UTC);
}

// A saved tree package with persons and families, its recorded date of last change set.
QString makeTree(const QString& folder, const QString& name, int persons, int families, const QDateTime& modified)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qvzpkg");
    QDir().mkpath(folder);
    {
        CoreDataPackageController package(path);
        const Error opened = package.open();
        EXPECT_TRUE(opened.isNull()) << opened.description().toStdString();
        if (!package.isOpen()) return path;
        for (int i = 0; i < persons; ++i) package.managedObjectContext()->insertNewObject(QStringLiteral("Person"));
        for (int i = 0; i < families; ++i) package.managedObjectContext()->insertNewObject(QStringLiteral("Family"));
        EXPECT_TRUE(package.save().isNull());
        package.close();
    }
    QFile info(path + QStringLiteral("/Info.json"));
    EXPECT_TRUE(info.open(QIODevice::ReadOnly));
    QJsonObject values = QJsonDocument::fromJson(info.readAll()).object();
    info.close();
    values.insert(QStringLiteral("modificationDate"), modified.toString(Qt::ISODate));
    EXPECT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
    info.write(QJsonDocument(values).toJson());
    return path;
}

// A tree made elsewhere and put into a folder (as a sync tool puts one into the cloud folder).
QString placeTree(const QString& folder, const QString& name, int persons, int families, const QDateTime& modified)
{
    const QString made = makeTree(Testing::testRoot() + QStringLiteral("/staging"), name, persons, families, modified);
    const QString path = folder + QLatin1Char('/') + QFileInfo(made).fileName();
    EXPECT_TRUE(QDir().rename(made, path));
    return path;
}

// Opens what it is given; a package whose name contains "Damaged" cannot be read.
class RecordingDocument : public Platform::Document {
public:
    bool readFromURL(const QUrl& url, const QString&, Error* error) override
    {
        if (!url.toLocalFile().contains(QStringLiteral("Damaged"))) return true;
        if (error) *error = Error(QStringLiteral("Orvanta"), 1003, QStringLiteral("The tree cannot be read."));
        return false;
    }
};

class TestDocumentController : public Platform::DocumentController {
public:
    TestDocumentController()
    {
        registerDocumentType(QStringLiteral("tree"), {QStringLiteral("qvzpkg")});
        registerDocumentClass(QStringLiteral("tree"), [] { return std::make_unique<RecordingDocument>(); });
    }
};

QColor pixelAt(const QImage& image, int x, int y) // y up
{
    return image.pixelColor(x, image.height() - 1 - y);
}

} // namespace AvailableTreesLayerTestFile

namespace atl = AvailableTreesLayerTestFile;

class AvailableTreesLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::Transaction::reset();
        CustomSaveSheetController::registerNib();
        manager = DatabasesManager::sharedDatabasesManager();
        manager->setMovesDeletedDatabasesToTrash(false);
        manager->startup();
        local = manager->localDatabasesURL();
        controller = std::make_unique<atl::TestDocumentController>();
        Platform::DocumentController::setSharedDocumentController(controller.get());
        window = std::make_unique<Platform::Window>(QSizeF(900, 600));
        strip = Platform::make<AvailableTreesLayer>(window.get());
        strip->setFrame(QRectF(0, 0, 900, 290));
    }

    void TearDown() override
    {
        strip = nullptr;
        Testing::advance(1);
        for (Platform::Document* document : controller->documents())
            if (document) document->close();
        Testing::advance(0);
        Platform::DocumentController::setSharedDocumentController(nullptr);
        controller.reset();
        window.reset();
        EXPECT_EQ(atl::scripted().pendingExpectations(), 0)
            << atl::scripted().pendingExpectationDescriptions().join(QLatin1Char('\n')).toStdString();
    }

    void enableCloud()
    {
        const QString root = Testing::testRoot() + QStringLiteral("/cloud");
        QDir().mkpath(root);
        Platform::CloudFolder::sharedCloudFolder().setRootPath(root);
        Platform::CloudFolder::sharedCloudFolder().setEnabled(true);
        cloud = manager->urlToDatabasesFolderInUbiquityContainer();
        ASSERT_FALSE(cloud.isEmpty());
    }

    // The strip as a user sees it: "+" for the new-tree card, "↓name" for a downloading card.
    QStringList cardNames() const
    {
        QStringList names;
        for (BaseAvailableTreeLayer* card : strip->availableTreeLayers()) {
            if (dynamic_cast<NewTreeAvailableTreeLayer*>(card))
                names << QStringLiteral("+");
            else if (auto* tree = dynamic_cast<AvailableTreeLayer*>(card))
                names << tree->nameLayer()->string();
            else if (auto* downloading = dynamic_cast<DownloadingAvailableTreeLayer*>(card))
                names << QStringLiteral("↓") + downloading->nameLayer()->string();
        }
        return names;
    }

    AvailableTreeLayer* treeCard(const QString& name) const
    {
        for (BaseAvailableTreeLayer* card : strip->availableTreeLayers())
            if (auto* tree = dynamic_cast<AvailableTreeLayer*>(card); tree && tree->nameLayer()->string() == name) return tree;
        return nullptr;
    }

    // A card shown on its own (not in the strip's list) for a hand-made info.
    Platform::Ref<AvailableTreeLayer> cardFor(const QString& path, const DatabasesManagerDatabaseInfo::Values& values)
    {
        auto info = Platform::make<DatabasesManagerDatabaseInfo>(path);
        info->update(values);
        auto card = Platform::make<AvailableTreeLayer>(strip.get());
        card->setFrame(QRectF(0, 0, 215, 260));
        card->setDatabaseInfo(info.get());
        card->layoutIfNeeded();
        return card;
    }

    static QString documentPath(Platform::Document* document) { return document ? document->fileURL().toLocalFile() : QString(); }

    // Types a name into the rename sheet shown on the window and presses its rename button.
    void answerRenameSheet(const QString& name)
    {
        Platform::Window* sheet = window->attachedSheet();
        ASSERT_TRUE(sheet);
        auto* field = sheet->findChild<Platform::TextField*>(QStringLiteral("saveName"));
        ASSERT_TRUE(field);
        field->setText(name);
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveButton"));
        ASSERT_TRUE(save);
        EXPECT_EQ(save->text(), atl::text("_AvailableTreesLayer_RenameButton"));
        save->click();
        Testing::advance(0);
    }

    // The strip over a gradient like the chooser's background (or the background alone).
    QImage render(bool backgroundOnly) const
    {
        Platform::ImageFocus focus(QSize(900, 290));
        QPainter* painter = focus.context().painter();
        QLinearGradient gradient(0, 0, 0, 290);
        gradient.setColorAt(0, QColor::fromRgbF(0.75, 0.85, 1.0));
        gradient.setColorAt(1, QColor::fromRgbF(0.5, 0.55, 0.9));
        painter->fillRect(QRectF(0, 0, 900, 290), gradient);
        if (!backgroundOnly) strip->renderInContext(focus.context());
        return focus.image();
    }

    static QString outputPath(const QString& suffix)
    {
        const QString base = qEnvironmentVariableIsSet("ORVANTA_CARDS_PNG") ? qEnvironmentVariable("ORVANTA_CARDS_PNG")
                                                                             : Testing::testRoot() + QStringLiteral("/cards.png");
        return base.left(base.size() - 4) + suffix + QStringLiteral(".png");
    }

    DatabasesManager* manager = nullptr;
    QString local, cloud;
    std::unique_ptr<atl::TestDocumentController> controller;
    std::unique_ptr<Platform::Window> window;
    Platform::Ref<AvailableTreesLayer> strip;
};

TEST_F(AvailableTreesLayerTest, CardsListEveryDatabaseNewestFirstAfterTheNewTreeCard)
{
    // Nothing yet, and nothing while updates are off.
    EXPECT_TRUE(strip->availableTreeLayers().isEmpty());
    strip->startUpdates();
    EXPECT_EQ(cardNames(), QStringList{QStringLiteral("+")});

    enableCloud();
    atl::makeTree(local, QStringLiteral("Oldest"), 1, 0, atl::day(2019, 1, 1));
    atl::makeTree(local, QStringLiteral("Newest"), 1, 0, atl::day(2024, 6, 1));
    atl::placeTree(cloud, QStringLiteral("In the Cloud"), 1, 0, atl::day(2022, 1, 1));
    ASSERT_TRUE(Platform::CloudFolder::sharedCloudFolder().setPlaceholder(QStringLiteral("Not Here"), 4096, atl::day(2023, 1, 1)));
    Platform::NotificationCenter::defaultCenter().postNotificationName(AvailableDatabasesChangedNotification);
    EXPECT_EQ(cardNames(), (QStringList{QStringLiteral("+"), QStringLiteral("Newest"), QStringLiteral("↓Not Here"),
                                        QStringLiteral("In the Cloud"), QStringLiteral("Oldest")}));
    for (BaseAvailableTreeLayer* card : strip->availableTreeLayers()) {
        EXPECT_EQ(card->superlayer(), strip->innerTransformLayer());
        EXPECT_EQ(card->availableTreesLayer(), strip.get());
    }

    // The same info objects keep their cards; a notice while suspended changes nothing.
    const QList<BaseAvailableTreeLayer*> before = strip->availableTreeLayers();
    // Held: the strip lets the downloading card go when its download arrives.
    const Platform::Ref<BaseAvailableTreeLayer> downloading(before.at(2));
    strip->databasesChangedNotification();
    EXPECT_EQ(strip->availableTreeLayers(), before);
    strip->suspendUpdates();
    atl::makeTree(local, QStringLiteral("Later"), 1, 0, atl::day(2025, 1, 1));
    Platform::NotificationCenter::defaultCenter().postNotificationName(AvailableDatabasesChangedNotification);
    EXPECT_EQ(strip->availableTreeLayers(), before);

    // Reopening rebuilds; a download that arrives turns its card into a tree card.
    Error error;
    const QString contents = atl::makeTree(Testing::testRoot() + QStringLiteral("/elsewhere"), QStringLiteral("Not Here"), 2, 0, atl::day(2023, 1, 1));
    ASSERT_TRUE(Platform::CloudFolder::sharedCloudFolder().completeDownload(cloud + QStringLiteral("/Not Here.qvzpkg"), contents, &error))
        << error.description().toStdString();
    strip->startUpdates();
    const QStringList names = cardNames();
    EXPECT_EQ(names.first(), QStringLiteral("+"));
    EXPECT_EQ(names.mid(1, 1), QStringList{QStringLiteral("Later")});
    EXPECT_TRUE(names.contains(QStringLiteral("Not Here")));
    EXPECT_FALSE(names.contains(QStringLiteral("↓Not Here")));
    EXPECT_EQ(strip->availableTreeLayers().first(), before.first()) << "the new-tree card is kept";
    EXPECT_EQ(downloading->superlayer(), nullptr) << "the dropped downloading card left the strip";
    EXPECT_EQ(strip->innerTransformLayer()->sublayers().size(), strip->availableTreeLayers().size());
}

TEST_F(AvailableTreesLayerTest, TreeCardShowsNameDateCountsAndTheCloudBox)
{
    const QString path = atl::makeTree(local, QStringLiteral("Miller Family"), 1234, 3, atl::day(2024, 1, 1));
    strip->startUpdates();
    AvailableTreeLayer* card = treeCard(QStringLiteral("Miller Family"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->personsLayer()->string(), atl::text("_AvailableTreesLayer_PersonsCount") + QStringLiteral(": ") + QLocale().toString(1234));
    EXPECT_EQ(card->familiesLayer()->string(), atl::text("_AvailableTreesLayer_FamiliesCount") + QStringLiteral(": 3"));
    EXPECT_EQ(card->lastOpenLayer()->string(),
              atl::text("_AvailableTreesLayer_LastChangeDate") + QStringLiteral(": ")
                  + QLocale().toString(QFileInfo(path).lastModified().toLocalTime(), QLocale::ShortFormat));
    EXPECT_FALSE(card->iconLayer()->image().isNull());
    EXPECT_TRUE(card->notMigratedLayer()->isHidden());
    EXPECT_TRUE(card->toICloudButton()->isHidden()) << "no cloud folder, no cloud box";
    EXPECT_EQ(card->openButton()->title(), atl::text("_AvailableTreesLayer_OpenButton"));

    // The cloud becoming available shows the box on the cards at once.
    enableCloud();
    EXPECT_FALSE(card->toICloudButton()->isHidden());
    EXPECT_EQ(card->toICloudButton()->title(), atl::text("_AvailableTreesLayer_SaveOnICloud"));
    EXPECT_EQ(card->toICloudButton()->icon(), Platform::Images::imageNamed(QStringLiteral("AvailableTreesiCloudCheckboxUnchecked")));
    Platform::CloudFolder::sharedCloudFolder().setEnabled(false);
    EXPECT_TRUE(card->toICloudButton()->isHidden());
}

TEST_F(AvailableTreesLayerTest, CloudTitleShowsTheUploadAndTheStatusTheDownload)
{
    enableCloud();
    const QString path = atl::placeTree(cloud, QStringLiteral("Garcia"), 1, 0, atl::day(2024, 1, 1));
    struct Upload {
        double percent;
        bool uploaded;
        QString suffix;
    };
    const Upload uploads[] = {{0, false, QString()}, {42.7, false, QStringLiteral(" (42%)")}, {100, false, QString()},
                              {42.7, true, QString()}};
    for (const Upload& u : uploads) {
        SCOPED_TRACE(u.percent);
        DatabasesManagerDatabaseInfo::Values values;
        values.isInValidContainer = values.isICloudDatabase = true;
        values.percentageUploaded = u.percent;
        values.isUploaded = u.uploaded;
        auto card = cardFor(path, values);
        EXPECT_EQ(card->toICloudButton()->title(), atl::text("_AvailableTreesLayer_SaveOnICloud") + u.suffix);
        EXPECT_EQ(card->toICloudButton()->icon(), Platform::Images::imageNamed(QStringLiteral("AvailableTreesiCloudCheckboxChecked")));
    }

    struct Download {
        double percent;
        QString suffix;
    };
    const Download downloads[] = {{0, QString()}, {42.7, QStringLiteral(" (42%)")}, {100, QStringLiteral(" (100%)")}};
    for (const Download& d : downloads) {
        SCOPED_TRACE(d.percent);
        auto info = Platform::make<DatabasesManagerDatabaseInfo>(cloud + QStringLiteral("/Coming.qvzpkg"));
        DatabasesManagerDatabaseInfo::Values values;
        values.isDownloaded = false;
        values.percentageDownloaded = d.percent;
        info->update(values);
        auto card = Platform::make<DownloadingAvailableTreeLayer>(strip.get());
        card->setDatabaseInfo(info.get());
        EXPECT_EQ(card->nameLayer()->string(), QStringLiteral("Coming"));
        EXPECT_EQ(card->isDownloadingLayer()->string(), atl::text("_DownloadingAvailableTreeLayer_IsDownloadingInfo") + d.suffix);
        card->setFrame(QRectF(0, 0, 215, 260));
        card->layoutIfNeeded();
        EXPECT_EQ(card->progressIndicatorLayer()->frame(), card->iconLayer()->frame());
        EXPECT_EQ(card->iconLayer()->frame(), QRectF(6, 128, 203, 106));
    }
}

// A tree from a stranger whose files may not be read (a pipe without a writer
// would hold the list up for good, a device would be read without end) is
// shown at once with the reason, so the user can delete it; the others are
// listed as ever.
TEST_F(AvailableTreesLayerTest, ATreeWhoseFilesMayNotBeReadIsListedWithTheReason)
{
    atl::makeTree(local, QStringLiteral("Good"), 12, 1, atl::day(2024, 1, 1));
    const QString piped = atl::makeTree(local, QStringLiteral("Piped"), 5, 0, atl::day(2023, 1, 1));
    const QString pipeInfo = piped + QStringLiteral("/Info.json");
    QFile::remove(pipeInfo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeInfo).constData(), 0600), 0);
    const QString zeroed = atl::makeTree(local, QStringLiteral("Zeroed"), 5, 0, atl::day(2022, 1, 1));
    const QString store = zeroed + QStringLiteral("/Tree.sqlite");
    QFile::remove(store);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), store));

    strip->startUpdates();
    EXPECT_TRUE(cardNames().contains(QStringLiteral("Good")));
    const struct {
        const char* name;
        const char* file;
        const char* kind;
    } cases[] = {{"Piped", "Info.json", "a pipe"}, {"Zeroed", "Tree.sqlite", "a link"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvailableTreeLayer* card = treeCard(QString::fromLatin1(c.name));
        ASSERT_TRUE(card);
        EXPECT_FALSE(card->notMigratedLayer()->isHidden());
        const QString reason = card->notMigratedLayer()->string();
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.file)) && reason.contains(QString::fromLatin1(c.kind))) << reason.toStdString();
        EXPECT_TRUE(card->personsLayer()->string().isEmpty()) << "nothing is shown from a file that may not be read";
        EXPECT_TRUE(card->lastOpenLayer()->isHidden()) << "the reason takes the date's place";
        EXPECT_DOUBLE_EQ(card->iconLayer()->opacity(), 0.5);
        EXPECT_FALSE(card->deleteButton()->isHidden());
    }
    AvailableTreeLayer* good = treeCard(QStringLiteral("Good"));
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->notMigratedLayer()->isHidden());
    EXPECT_EQ(good->personsLayer()->string(), atl::text("_AvailableTreesLayer_PersonsCount") + QStringLiteral(": 12"));
}

TEST_F(AvailableTreesLayerTest, DatabaseOutsideTheFoldersShowsOneWideMigrateButton)
{
    const QString path = atl::makeTree(Testing::testRoot() + QStringLiteral("/somewhere"), QStringLiteral("Loose"), 1, 0, atl::day(2020, 1, 1));
    struct Case {
        bool previousVersion;
        const char* label;
    };
    const Case cases[] = {{true, "_AvailableTreesLayer_IsOrvanta6DatabaseLabel"},
                          {false, "_AvailableTreesLayer_NotInOrvantaDatabaseFolderLabel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DatabasesManagerDatabaseInfo::Values values;
        values.isInValidContainer = false;
        values.isInOrvanta6Container = c.previousVersion;
        auto card = cardFor(path, values);
        EXPECT_EQ(card->openButton()->title(), atl::text("_AvailableTreesLayer_MigrateButton"));
        EXPECT_EQ(card->notMigratedLayer()->string(), atl::text(c.label));
        EXPECT_FALSE(card->notMigratedLayer()->isHidden());
        for (Platform::Layer* hidden : {static_cast<Platform::Layer*>(card->renameButton()), static_cast<Platform::Layer*>(card->deleteButton()),
                                        static_cast<Platform::Layer*>(card->toICloudButton()), static_cast<Platform::Layer*>(card->lastOpenLayer()),
                                        static_cast<Platform::Layer*>(card->personsLayer()), static_cast<Platform::Layer*>(card->familiesLayer())})
            EXPECT_TRUE(hidden->isHidden());
        EXPECT_DOUBLE_EQ(card->iconLayer()->opacity(), 0.5);
        // Inset 6: the button spans the card's width plus 6 on either side, less 2 at each end.
        EXPECT_EQ(card->openButton()->frame(), QRectF(-4, 122, 223, 20));
    }
}

TEST_F(AvailableTreesLayerTest, TreeCardGeometryAndHover)
{
    const QString path = atl::makeTree(local, QStringLiteral("Miller"), 1, 0, atl::day(2024, 1, 1));
    DatabasesManagerDatabaseInfo::Values values;
    values.isInValidContainer = true;
    auto card = cardFor(path, values);
    EXPECT_EQ(card->nameLayer()->frame(), QRectF(6, 92, 203, 20));
    EXPECT_EQ(card->lastOpenLayer()->frame(), QRectF(6, 72, 203, 20));
    EXPECT_EQ(card->personsLayer()->frame(), QRectF(6, 50, 203, 14));
    EXPECT_EQ(card->familiesLayer()->frame(), QRectF(6, 36, 203, 14));
    EXPECT_EQ(card->toICloudButton()->frame(), QRectF(6, 6, 203, 26));
    EXPECT_EQ(card->iconLayer()->frame(), QRectF(6, 128, 203, 106));
    // Three buttons of (203 + 24) / 3 points each, whole points.
    EXPECT_EQ(card->openButton()->frame(), QRectF(-4, 122, 72, 20));
    EXPECT_EQ(card->renameButton()->frame(), QRectF(71, 122, 73, 20));
    EXPECT_EQ(card->deleteButton()->frame(), QRectF(147, 122, 72, 20));

    EXPECT_DOUBLE_EQ(card->shadowOpacity(), 0);
    EXPECT_DOUBLE_EQ(card->openButton()->opacity(), 0);
    EXPECT_TRUE(card->mouseEntered());
    EXPECT_DOUBLE_EQ(card->shadowOpacity(), 1);
    EXPECT_DOUBLE_EQ(card->shadowRadius(), 10);
    EXPECT_EQ(card->shadowColor(), QColor(Qt::white));
    for (TextButtonLayer* button : {card->openButton(), card->renameButton(), card->deleteButton()}) EXPECT_DOUBLE_EQ(button->opacity(), 1);
    EXPECT_EQ(card->iconLayer()->frame(), QRectF(6, 148, 203, 106)) << "the icon rises above the buttons";

    // Moving onto one of the card's buttons keeps the card lit, leaving it does not.
    card->mouseExited();
    card->openButton()->mouseEntered();
    EXPECT_DOUBLE_EQ(card->shadowOpacity(), 1);
    EXPECT_DOUBLE_EQ(card->deleteButton()->opacity(), 1);
    card->openButton()->mouseExited();
    EXPECT_DOUBLE_EQ(card->shadowOpacity(), 0);
    EXPECT_DOUBLE_EQ(card->deleteButton()->opacity(), 0);
    EXPECT_EQ(card->iconLayer()->frame(), QRectF(6, 128, 203, 106));

    // The other cards glow too, and have no buttons.
    strip->startUpdates();
    BaseAvailableTreeLayer* newTree = strip->availableTreeLayers().first();
    newTree->mouseEntered();
    EXPECT_DOUBLE_EQ(newTree->shadowOpacity(), 1);
    newTree->mouseExited();
    EXPECT_DOUBLE_EQ(newTree->shadowOpacity(), 0);
}

TEST_F(AvailableTreesLayerTest, CardsSitSideBySideAndTheRowScrollsBetweenItsEnds)
{
    strip->startUpdates();
    // One card: centred, no arrows.
    strip->layoutIfNeeded();
    ASSERT_EQ(strip->availableTreeLayers().size(), 1);
    EXPECT_DOUBLE_EQ(strip->maxXPosition(), 283);
    EXPECT_DOUBLE_EQ(strip->xPosition(), (283.0 - 900) / 2);
    EXPECT_EQ(strip->availableTreeLayers().first()->convertRectToLayer(strip->availableTreeLayers().first()->bounds(), strip.get()),
              QRectF(343, 15, 215, 260));
    EXPECT_TRUE(strip->previousButton()->isHidden());
    EXPECT_TRUE(strip->nextButton()->isHidden());
    EXPECT_EQ(strip->previousButton()->frame(), QRectF(4, 133, 24, 24));
    EXPECT_EQ(strip->nextButton()->frame(), QRectF(872, 133, 24, 24));

    for (int i = 0; i < 6; ++i) atl::makeTree(local, QStringLiteral("Tree %1").arg(i), 1, 0, atl::day(2020 + i, 1, 1));
    strip->databasesChangedNotification();
    const QList<BaseAvailableTreeLayer*> cards = strip->availableTreeLayers();
    ASSERT_EQ(cards.size(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(cards[i]->frame(), QRectF(i * 225 + 34, 15, 215, 260)) << i;
    EXPECT_DOUBLE_EQ(strip->maxXPosition(), 6 * 225 + 283);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 0);
    EXPECT_TRUE(strip->previousButton()->isHidden());
    EXPECT_FALSE(strip->nextButton()->isHidden());

    // The arrows step one card; the next arrow stops once the last card shows.
    strip->next(nullptr);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 225);
    EXPECT_FALSE(strip->previousButton()->isHidden());
    EXPECT_EQ(strip->innerTransformLayer()->sublayerTransform().map(QVector3D(0, 0, 0)).x(), -225.f);
    for (int i = 0; i < 5; ++i) strip->next(nullptr);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 1633 - 900);
    EXPECT_TRUE(strip->nextButton()->isHidden());
    strip->next(nullptr);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 733);
    for (int i = 0; i < 5; ++i) strip->previous(nullptr);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 0);
    EXPECT_TRUE(strip->previousButton()->isHidden());

    // The wheel: clamped at both ends; a vertical wheel scrolls too; a diagonal one uses its horizontal part.
    struct Wheel {
        QPointF delta;
        double expected;
    };
    const Wheel wheels[] = {{{-5000, 0}, 733}, {{0, 50}, 683}, {{30, 50}, 653}, {{0, 0}, 653}, {{5000, 0}, 0}, {{20, 0}, 0}};
    for (const Wheel& w : wheels) {
        EXPECT_TRUE(strip->scrollWheelChanged(w.delta));
        EXPECT_DOUBLE_EQ(strip->xPosition(), w.expected) << w.delta.x() << ", " << w.delta.y();
    }
    // Over a card the wheel still reaches the strip.
    EXPECT_TRUE(cards[2]->scrollWheelChanged(QPointF(-100.4, 0)));
    EXPECT_DOUBLE_EQ(strip->xPosition(), 100.4);
    EXPECT_EQ(strip->innerTransformLayer()->sublayerTransform().map(QVector3D(0, 0, 0)).x(), -100.f) << "whole points";

    // Exactly as many as fit: no arrows, no scrolling.
    strip->setFrame(QRectF(0, 0, 6 * 225 + 283, 290));
    strip->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(strip->xPosition(), 0);
    EXPECT_TRUE(strip->previousButton()->isHidden());
    EXPECT_TRUE(strip->nextButton()->isHidden());
    strip->scrollWheelChanged(QPointF(-300, 0));
    EXPECT_DOUBLE_EQ(strip->xPosition(), 0);
    EXPECT_FALSE(strip->isTreeLayerVisible(nullptr));
}

TEST_F(AvailableTreesLayerTest, HoldingAnArrowRepeatsItsStep)
{
    for (int i = 0; i < 6; ++i) atl::makeTree(local, QStringLiteral("Tree %1").arg(i), 1, 0, atl::day(2020 + i, 1, 1));
    Platform::Layer host;
    host.setDisplayRequestHandler([] {});
    host.addSublayer(strip.get());
    strip->startUpdates();
    strip->layoutIfNeeded();
    const Platform::Event press = Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, QPointF(880, 145), 0, 0, window.get(), 1);
    strip->nextButton()->mouseDown(press);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 225);
    Testing::advance(0.5);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 450);
    Testing::advance(0.5);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 675);
    strip->nextButton()->mouseUp(press, true, false);
    Testing::advance(1);
    EXPECT_DOUBLE_EQ(strip->xPosition(), 675);
    strip->removeFromSuperlayer();
}

TEST_F(AvailableTreesLayerTest, ClickingOpensTheTreeOrMakesANewOne)
{
    atl::makeTree(local, QStringLiteral("Miller"), 2, 0, atl::day(2024, 1, 1));
    const QString damaged = atl::makeTree(local, QStringLiteral("Damaged"), 2, 0, atl::day(2023, 1, 1));
    strip->startUpdates();
    AvailableTreeLayer* miller = treeCard(QStringLiteral("Miller"));
    ASSERT_TRUE(miller);
    const Platform::Event event;

    EXPECT_TRUE(miller->mouseDown(event));
    EXPECT_TRUE(miller->mouseUp(event, false, false));
    EXPECT_TRUE(controller->documents().isEmpty()) << "released outside";
    miller->mouseUp(event, true, true);
    ASSERT_EQ(controller->documents().size(), 1) << "released inside after a drag";
    EXPECT_EQ(documentPath(controller->documents().first()), local + QStringLiteral("/Miller.qvzpkg"));

    // A tree that cannot be opened says why.
    atl::scripted().expectAlert(Platform::AlertFirstButtonReturn, atl::commonText("_Common_Error"));
    treeCard(QStringLiteral("Damaged"))->open(nullptr);
    ASSERT_EQ(atl::scripted().shownAlerts().size(), 1);
    EXPECT_EQ(atl::scripted().shownAlerts().first().informativeText, QStringLiteral("The tree cannot be read."));
    EXPECT_FALSE(atl::scripted().shownAlerts().first().sheet);
    // One that is no longer there does nothing.
    QDir(damaged).removeRecursively();
    treeCard(QStringLiteral("Damaged"))->open(nullptr);
    EXPECT_EQ(atl::scripted().shownAlerts().size(), 1);
    EXPECT_EQ(controller->documents().size(), 1);

    // The new-tree card makes an untitled tree on a release inside only.
    BaseAvailableTreeLayer* newTree = strip->availableTreeLayers().first();
    newTree->mouseUp(event, false, false);
    EXPECT_EQ(controller->documents().size(), 1);
    EXPECT_TRUE(newTree->mouseDown(event));
    newTree->mouseUp(event, true, false);
    ASSERT_EQ(controller->documents().size(), 2);
    EXPECT_TRUE(controller->documents().last()->fileURL().isEmpty());
}

TEST_F(AvailableTreesLayerTest, RenameAcceptsAFreeNameAndRefusesOthersWithAnAlert)
{
    atl::makeTree(local, QStringLiteral("Miller"), 2, 0, atl::day(2024, 1, 1));
    atl::makeTree(local, QStringLiteral("Taken"), 2, 0, atl::day(2023, 1, 1));
    strip->startUpdates();

    struct Refused {
        QString name;
        const char* message;
    };
    const Refused refused[] = {{QStringLiteral("Taken"), "_AvailableTreesLayer_CouldNotRenameMessage"},
                               {QStringLiteral("a/b"), "_AvailableTreesLayer_RenameFailedMessage"},
                               {QStringLiteral(".."), "_AvailableTreesLayer_RenameFailedMessage"},
                               {QStringLiteral("../Escaped"), "_AvailableTreesLayer_RenameFailedMessage"},
                               {QStringLiteral("   "), "_AvailableTreesLayer_RenameFailedMessage"}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name.toStdString());
        atl::scripted().reset();
        atl::scripted().expectAlert(Platform::AlertFirstButtonReturn, atl::text(r.message));
        treeCard(QStringLiteral("Miller"))->rename(nullptr);
        answerRenameSheet(r.name);
        ASSERT_EQ(atl::scripted().shownAlerts().size(), 1);
        EXPECT_TRUE(atl::scripted().shownAlerts().first().sheet);
        EXPECT_FALSE(atl::scripted().shownAlerts().first().informativeText.isEmpty());
        EXPECT_TRUE(QFileInfo(local + QStringLiteral("/Miller.qvzpkg")).isDir());
        EXPECT_TRUE(treeCard(QStringLiteral("Miller")));
    }
    EXPECT_EQ(QDir(local).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{QStringLiteral("Miller.qvzpkg"), QStringLiteral("Taken.qvzpkg")}));
    EXPECT_FALSE(QFileInfo(Testing::testRoot() + QStringLiteral("/Escaped.qvzpkg")).exists());

    // A free name: the package is renamed and the strip follows the manager's notice.
    atl::scripted().reset();
    treeCard(QStringLiteral("Miller"))->rename(nullptr);
    answerRenameSheet(QStringLiteral("Miller and Garcia"));
    EXPECT_TRUE(atl::scripted().shownAlerts().isEmpty());
    EXPECT_TRUE(QFileInfo(local + QStringLiteral("/Miller and Garcia.qvzpkg")).isDir());
    EXPECT_EQ(cardNames(), (QStringList{QStringLiteral("+"), QStringLiteral("Miller and Garcia"), QStringLiteral("Taken")}));

    // Cancelling changes nothing.
    treeCard(QStringLiteral("Taken"))->rename(nullptr);
    ASSERT_TRUE(window->attachedSheet());
    window->attachedSheet()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    Testing::advance(0);
    EXPECT_TRUE(QFileInfo(local + QStringLiteral("/Taken.qvzpkg")).isDir());
}

TEST_F(AvailableTreesLayerTest, AnOpenTreeIsNeitherRenamedNorDeleted)
{
    const QString path = atl::makeTree(local, QStringLiteral("Open Tree"), 2, 0, atl::day(2024, 1, 1));
    strip->startUpdates();
    AvailableTreeLayer* card = treeCard(QStringLiteral("Open Tree"));
    ASSERT_TRUE(card);
    std::shared_ptr<CoreDataPackageController> package = CoreDataPackageController::getOrCreatePackageControllerForURL(path);
    ASSERT_TRUE(package->open().isNull());

    atl::scripted().expectAlert(Platform::AlertFirstButtonReturn, atl::text("_AvailableTreesLayer_RenameNotPossibleMessage"));
    card->rename(nullptr);
    EXPECT_EQ(window->attachedSheet(), nullptr) << "no rename sheet";
    atl::scripted().expectAlert(Platform::AlertFirstButtonReturn, atl::text("_AvailableTreesLayer_DeleteNotPossibleMessage"));
    card->delete_(nullptr);
    Testing::advance(0);
    ASSERT_EQ(atl::scripted().shownAlerts().size(), 2);
    for (const auto& alert : atl::scripted().shownAlerts()) EXPECT_EQ(alert.buttons, QStringList{atl::commonText("_Common_OKButton")});
    EXPECT_TRUE(QFileInfo(path).isDir());

    package->close();
    CoreDataPackageController::removePackageController(package);
}

TEST_F(AvailableTreesLayerTest, DeleteAsksFirstAndOnlyTheSecondButtonDeletes)
{
    const QString path = atl::makeTree(local, QStringLiteral("Miller"), 2, 0, atl::day(2024, 1, 1));
    strip->startUpdates();

    atl::scripted().expectAlert(Platform::AlertFirstButtonReturn, atl::text("_AvailableTreesLayer_DeleteMessage"));
    treeCard(QStringLiteral("Miller"))->delete_(nullptr);
    Testing::advance(0);
    ASSERT_EQ(atl::scripted().shownAlerts().size(), 1);
    const auto asked = atl::scripted().shownAlerts().first();
    EXPECT_EQ(asked.buttons, (QStringList{atl::commonText("_Common_CancelButton"), atl::commonText("_Common_DeleteButton")}));
    EXPECT_EQ(asked.informativeText, atl::text("_AvailableTreesLayer_DeleteInformative"));
    EXPECT_TRUE(asked.sheet);
    EXPECT_TRUE(QFileInfo(path).isDir()) << "cancelled";

    atl::scripted().expectAlert(Platform::AlertSecondButtonReturn, atl::text("_AvailableTreesLayer_DeleteMessage"));
    treeCard(QStringLiteral("Miller"))->delete_(nullptr);
    Testing::advance(0);
    EXPECT_FALSE(QFileInfo(path).exists());
    EXPECT_EQ(cardNames(), QStringList{QStringLiteral("+")});
}

TEST_F(AvailableTreesLayerTest, DeletingACloudTreeSaysSoAndAFailedDeleteIsReported)
{
    enableCloud();
    const QString path = atl::placeTree(cloud, QStringLiteral("Shared"), 2, 0, atl::day(2024, 1, 1));
    strip->startUpdates();
    Platform::Ref<AvailableTreeLayer> card(treeCard(QStringLiteral("Shared")));
    ASSERT_TRUE(card);

    // Gone behind the chooser's back before the user confirms: the failure shows.
    atl::scripted().expectAlert(Platform::AlertSecondButtonReturn, atl::text("_AvailableTreesLayer_DeleteMessage"));
    atl::scripted().expectAlert(Platform::AlertFirstButtonReturn, atl::text("_AvailableTreesLayer_DeleteFailedMessage"));
    card->delete_(nullptr);
    QDir(path).removeRecursively();
    Testing::advance(0);
    Testing::advance(0);
    const auto alerts = atl::scripted().shownAlerts();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].informativeText, atl::text("_AvailableTreesLayer_iCloudDeleteInformative"));
    EXPECT_EQ(alerts[0].buttons, (QStringList{atl::commonText("_Common_CancelButton"), atl::text("_AvailableTreesLayer_iCloudDeleteButton")}));
    EXPECT_FALSE(alerts[1].informativeText.isEmpty());
}

TEST_F(AvailableTreesLayerTest, CloudBoxMovesALocalTreeAtOnceAndAsksBeforeMovingOneBack)
{
    const QString localPath = atl::makeTree(local, QStringLiteral("Miller"), 2, 0, atl::day(2024, 1, 1));
    strip->startUpdates();

    // Without a cloud folder the move fails, and says so.
    atl::scripted().expectAlert(Platform::AlertFirstButtonReturn);
    treeCard(QStringLiteral("Miller"))->copyToiCloud(nullptr);
    Testing::advance(0);
    ASSERT_EQ(atl::scripted().shownAlerts().size(), 1);
    EXPECT_TRUE(QFileInfo(localPath).isDir());

    enableCloud();
    atl::scripted().reset();
    AvailableTreeLayer* card = treeCard(QStringLiteral("Miller"));
    card->toICloudButton()->mouseDown(Platform::Event());
    card->toICloudButton()->mouseUp(Platform::Event(), true, false);
    Testing::advance(0);
    EXPECT_TRUE(atl::scripted().shownAlerts().isEmpty()) << "moving in asks nothing";
    const QString cloudPath = cloud + QStringLiteral("/Miller.qvzpkg");
    EXPECT_TRUE(QFileInfo(cloudPath).isDir());
    card = treeCard(QStringLiteral("Miller"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->toICloudButton()->icon(), Platform::Images::imageNamed(QStringLiteral("AvailableTreesiCloudCheckboxChecked")));

    atl::scripted().expectAlert(Platform::AlertFirstButtonReturn, atl::text("_AvailableTreesLayer_RemoveFromiCloudMessage"));
    card->copyToiCloud(nullptr);
    Testing::advance(0);
    EXPECT_TRUE(QFileInfo(cloudPath).isDir()) << "cancelled";
    EXPECT_EQ(atl::scripted().shownAlerts().first().buttons,
              (QStringList{atl::commonText("_Common_CancelButton"), atl::text("_AvailableTreesLayer_iCloudRemoveButton")}));

    atl::scripted().expectAlert(Platform::AlertSecondButtonReturn, atl::text("_AvailableTreesLayer_RemoveFromiCloudMessage"));
    treeCard(QStringLiteral("Miller"))->copyToiCloud(nullptr);
    Testing::advance(0);
    EXPECT_FALSE(QFileInfo(cloudPath).exists());
    EXPECT_TRUE(QFileInfo(localPath).isDir());
}

TEST_F(AvailableTreesLayerTest, PressingADownloadingCardOffersTheRescue)
{
    enableCloud();
    Platform::CloudFolder& cloudFolder = Platform::CloudFolder::sharedCloudFolder();
    ASSERT_TRUE(cloudFolder.setPlaceholder(QStringLiteral("Stuck"), 4096, atl::day(2024, 1, 1)));
    strip->startUpdates();
    ASSERT_EQ(cardNames(), (QStringList{QStringLiteral("+"), QStringLiteral("↓Stuck")}));
    Platform::Ref<BaseAvailableTreeLayer> card(strip->availableTreeLayers().at(1));

    // Nothing arrived yet: the rescue cannot bring anything and says so.
    atl::scripted().expectAlert(Platform::AlertSecondButtonReturn, atl::text("_DownloadingAvailableTreesLayer_StuckOnICloudMessage"));
    atl::scripted().expectAlert(Platform::AlertFirstButtonReturn);
    EXPECT_TRUE(card->mouseDown(Platform::Event()));
    EXPECT_TRUE(card->mouseUp(Platform::Event(), true, false));
    Testing::advance(0);
    Testing::advance(0);
    ASSERT_EQ(atl::scripted().shownAlerts().size(), 2);
    EXPECT_EQ(atl::scripted().shownAlerts().first().buttons,
              (QStringList{atl::commonText("_Common_CancelButton"), atl::text("_DownloadingAvailableTreesLayer_RescueFromiCloudButton")}));

    // Part of it is here: the rescue brings it into the local folder.
    const QString stuck = cloud + QStringLiteral("/Stuck.qvzpkg");
    atl::placeTree(cloud, QStringLiteral("Stuck"), 1, 0, atl::day(2024, 1, 1));
    ASSERT_TRUE(cloudFolder.setDownloading(stuck, 30));
    strip->databasesChangedNotification();
    ASSERT_EQ(cardNames(), (QStringList{QStringLiteral("+"), QStringLiteral("↓Stuck")}));
    atl::scripted().reset();
    atl::scripted().expectAlert(Platform::AlertSecondButtonReturn, atl::text("_DownloadingAvailableTreesLayer_StuckOnICloudMessage"));
    strip->availableTreeLayers().at(1)->mouseDown(Platform::Event());
    Testing::advance(0);
    EXPECT_TRUE(QFileInfo(local + QStringLiteral("/Stuck.qvzpkg")).isDir());
    EXPECT_EQ(cardNames(), (QStringList{QStringLiteral("+"), QStringLiteral("Stuck")}));
}

TEST_F(AvailableTreesLayerTest, IconIsReusedUntilTheDatabaseChanges)
{
    const QString path = atl::makeTree(local, QStringLiteral("Cached"), 1, 0, atl::day(2024, 1, 1));
    DatabasesManagerDatabaseInfo::Values values;
    values.isInValidContainer = true;
    values.modificationDate = atl::day(2024, 1, 1);
    auto first = cardFor(path, values);
    auto second = cardFor(path, values);
    EXPECT_EQ(first->iconLayer()->image().cacheKey(), second->iconLayer()->image().cacheKey());
    values.modificationDate = atl::day(2024, 2, 1);
    auto changed = cardFor(path, values);
    EXPECT_NE(changed->iconLayer()->image().cacheKey(), first->iconLayer()->image().cacheKey());
}

TEST_F(AvailableTreesLayerTest, StripRendersGlassyCardsWithTheirContent)
{
    enableCloud();
    atl::makeTree(local, QStringLiteral("Miller Family"), 1234, 317, atl::day(2024, 6, 1));
    const QString garcia = atl::placeTree(cloud, QStringLiteral("Garcia Ancestors of Andalusia and the New World"), 86, 21, atl::day(2024, 3, 1));
    ASSERT_TRUE(Platform::CloudFolder::sharedCloudFolder().setUploading(garcia, 42.7));
    ASSERT_TRUE(Platform::CloudFolder::sharedCloudFolder().setPlaceholder(QStringLiteral("Brother's Tree"), 4096, atl::day(2023, 1, 1)));
    atl::makeTree(manager->orvanta6DatabasesURL(), QStringLiteral("Old Records"), 12, 4, atl::day(2019, 1, 1));
    strip->startUpdates();
    strip->layoutIfNeeded();
    ASSERT_EQ(strip->availableTreeLayers().size(), 5);
    AvailableTreeLayer* hovered = treeCard(QStringLiteral("Miller Family"));
    ASSERT_TRUE(hovered);
    hovered->mouseEntered();

    const QImage image = render(false);
    const QImage background = render(true);
    EXPECT_TRUE(image.save(outputPath(QString())));

    // The glass lightens the background inside a card, not between cards.
    const QColor between = atl::pixelAt(image, 254, 150), inside = atl::pixelAt(image, 290, 60);
    EXPECT_GT(inside.lightness(), between.lightness() + 10);
    // The cards fade out towards the strip's ends; the next arrow shows, the previous one does not.
    EXPECT_TRUE(strip->previousButton()->isHidden());
    EXPECT_FALSE(strip->nextButton()->isHidden());
    for (int y : {30, 60, 150, 250}) {
        EXPECT_EQ(atl::pixelAt(image, 3, y), atl::pixelAt(background, 3, y)) << "nothing of a card in the outer 8 points";
        EXPECT_NE(atl::pixelAt(image, 40, y), atl::pixelAt(background, 40, y)) << "but some of it a little further in";
    }
    // The hovered card's glow reaches beyond its edge.
    const QRectF hoveredFrame = hovered->convertRectToLayer(hovered->bounds(), strip.get());
    EXPECT_GT(atl::pixelAt(image, int(hoveredFrame.right()) + 3, 150).lightness(), between.lightness() + 5);

    // Scrolled to the end: the previous-version tree with its single wide button.
    hovered->mouseExited();
    strip->scrollWheelChanged(QPointF(-2000, 0));
    EXPECT_FALSE(strip->previousButton()->isHidden());
    EXPECT_TRUE(strip->nextButton()->isHidden());
    AvailableTreeLayer* old = treeCard(QStringLiteral("Old Records"));
    ASSERT_TRUE(old);
    old->mouseEntered();
    EXPECT_TRUE(render(false).save(outputPath(QStringLiteral("-end"))));
}

TEST_F(AvailableTreesLayerTest, InTheChooserViewHoverAndClicksReachTheCards)
{
    atl::makeTree(local, QStringLiteral("Miller"), 2, 0, atl::day(2024, 1, 1));
    atl::makeTree(local, QStringLiteral("Garcia"), 2, 0, atl::day(2023, 1, 1));
    BaseCALayerNSView view(QRectF(0, 0, 900, 290));
    view.hostLayer()->addSublayer(strip.get());
    strip->startUpdates();
    strip->layoutIfNeeded();
    AvailableTreeLayer* miller = treeCard(QStringLiteral("Miller"));
    ASSERT_TRUE(miller);
    // Three cards, centred: 733 points of row in 900, moved right by 84.
    ASSERT_EQ(miller->convertRectToLayer(miller->bounds(), view.hostLayer()), QRectF(343, 15, 215, 260));
    const auto at = [&view](Platform::EventType type, double x, double y) {
        return Platform::Event::mouseEvent(type, QPointF(x, y), 0, 0, &view, 1);
    };

    view.mouseMoved(at(Platform::EventType::MouseMoved, 450, 60));
    EXPECT_EQ(view.hoveredResponder(), miller);
    EXPECT_DOUBLE_EQ(miller->shadowOpacity(), 1);
    view.mouseMoved(at(Platform::EventType::MouseMoved, 380, 147)); // onto the open button
    EXPECT_EQ(view.hoveredResponder(), miller->openButton());
    EXPECT_DOUBLE_EQ(miller->shadowOpacity(), 1);
    EXPECT_DOUBLE_EQ(miller->renameButton()->opacity(), 1);
    view.mouseMoved(at(Platform::EventType::MouseMoved, 563, 60)); // the gap between two cards
    EXPECT_EQ(view.hoveredResponder(), strip.get());
    EXPECT_DOUBLE_EQ(miller->shadowOpacity(), 0);
    EXPECT_DOUBLE_EQ(miller->renameButton()->opacity(), 0);

    // A click on the card (not on a button) opens its tree.
    view.mouseDown(at(Platform::EventType::LeftMouseDown, 450, 60));
    view.mouseUp(at(Platform::EventType::LeftMouseUp, 452, 61));
    ASSERT_EQ(controller->documents().size(), 1);
    EXPECT_EQ(documentPath(controller->documents().first()), local + QStringLiteral("/Miller.qvzpkg"));
    strip->removeFromSuperlayer();
}
