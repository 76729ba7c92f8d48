/*
 * Tests the chooser that adds media to a record by driving AddMediaController through its real
 * widget, with the sheets, file panels and alerts around it replaced. Sheet classes are swapped by
 * name in the shared class registry, and the fakes write what they were asked into one static log.
 * Panels and alerts take their answers from a script, so a test queues the answer first, then
 * clicks a row, then delivers it. The results are read from the media of a person who already has
 * one medium titled "Old", and from the lists a recording delegate was told. Registry and log
 * outlive a single test, so SetUp puts both back to a known state.
 */
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonsOptionsWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Media/AddMediaController.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/MediaSelectionWidget.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace AddMediaControllerTestFile {

using Platform::ClassObject;
using Platform::ClassRegistry;

// What the fake sheets were asked.
struct SheetLog {
    QStringList opened;                 // class names, in order
    // A QPointer turns null by itself when the delegate is destroyed, so the log, which lives
    // longer than any controller, holds no dangling delegate.
    QPointer<QObject> delegate;         // of the last sheet made
    // Stays at -1 until the photo-library fake is asked for a sheet. The modes the tests expect
    // are 0 and 1, so -1 means that it was not asked.
    int apertureIPhotoMode = -1;
    Platform::Window* window = nullptr; // of the last sheet opened
    BaseObject* container = nullptr;
};
SheetLog& sheetLog()
{
    // One instance serves the whole process, because the fakes are built inside the registry and
    // have no way to reach the fixture. Assigning {} to it starts a fresh log.
    static SheetLog log;
    return log;
}

// Stands in for the picture, scan, audio and video sheets. It notes its class name when it is
// opened, not when it is made, so an entry in the log proves that the controller went on to open
// the sheet.
class FakeSheet : public MediaContainerSheetInterface {
public:
    explicit FakeSheet(QString name) : name_(std::move(name)) {}
    void openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer) override
    {
        sheetLog().opened.append(name_);
        sheetLog().window = window;
        sheetLog().container = mediaContainer;
    }

private:
    QString name_;
};

// Each fake class answers its availability as registered.
class FakeRecordPictureSheetClass : public RecordPictureSheetClass {
public:
    FakeRecordPictureSheetClass(QString name, QString super, bool available)
        : RecordPictureSheetClass(std::move(name), std::move(super)), available_(available) {}
    bool canRecordPictureWithSheet() const override { return available_; }
    std::shared_ptr<MediaContainerSheetInterface> createRecordPictureSheet() const override
    {
        return std::make_shared<FakeSheet>(className());
    }
    // Fixed when the class is registered. To change the answer, a test registers the class again.
    bool available_;
};

class FakeScanPictureSheetClass : public ScanPictureSheetClass {
public:
    FakeScanPictureSheetClass(QString name, QString super, bool available)
        : ScanPictureSheetClass(std::move(name), std::move(super)), available_(available) {}
    bool isScanPictureSheetAvailable() const override { return available_; }
    std::shared_ptr<MediaContainerSheetInterface> createScanPictureSheet() const override
    {
        return std::make_shared<FakeSheet>(className());
    }
    bool available_;
};

class FakeRecordAudioSheetClass : public RecordAudioSheetClass {
public:
    // The bool is taken and ignored, since this class is not asked about availability. It has to
    // be there because registerFake passes the same three arguments for every fake.
    FakeRecordAudioSheetClass(QString name, QString super, bool) : RecordAudioSheetClass(std::move(name), std::move(super)) {}
    std::shared_ptr<MediaContainerSheetInterface> createRecordAudioSheet(QObject* delegate) const override
    {
        // The delegate is handed over at creation and the window only at opening, so the log fills
        // in two steps.
        sheetLog().delegate = delegate;
        return std::make_shared<FakeSheet>(className());
    }
};

class FakeRecordVideoSheetClass : public RecordVideoSheetClass {
public:
    FakeRecordVideoSheetClass(QString name, QString super, bool available)
        : RecordVideoSheetClass(std::move(name), std::move(super)), available_(available) {}
    bool canRecordVideoWithSheet() const override { return available_; }
    std::shared_ptr<MediaContainerSheetInterface> createRecordVideoSheet(QObject* delegate) const override
    {
        sheetLog().delegate = delegate;
        return std::make_shared<FakeSheet>(className());
    }
    bool available_;
};

// The library sheets make no real sheet: the test reads what was asked.
class FakeAppleMediaLibrarySheetClass : public AppleMediaLibrarySheetClass {
public:
    FakeAppleMediaLibrarySheetClass(QString name, QString super, bool available)
        : AppleMediaLibrarySheetClass(std::move(name), std::move(super)), available_(available) {}
    bool appleMediaLibrarySheetIsAvailable() const override { return available_; }
    std::shared_ptr<BaseSheet> createAppleMediaLibrarySheet(QObject* delegate) const override
    {
        // Logged here at creation, because the null returned below leaves no sheet that could log
        // its own opening. Window and container therefore stay null in the log for this class.
        sheetLog().opened.append(className());
        sheetLog().delegate = delegate;
        return nullptr;
    }
    bool available_;
};

class FakeApertureIPhotoSheetClass : public ApertureIPhotoSheetClass {
public:
    // Takes the bool only to fit registerFake, like the audio fake.
    FakeApertureIPhotoSheetClass(QString name, QString super, bool)
        : ApertureIPhotoSheetClass(std::move(name), std::move(super)) {}
    std::shared_ptr<BaseSheet> createApertureIPhotoSheet(int mode, QObject* delegate) const override
    {
        sheetLog().opened.append(className());
        // The same class serves two rows of the chooser, and the mode is the only thing in the log
        // that tells them apart.
        sheetLog().apertureIPhotoMode = mode;
        sheetLog().delegate = delegate;
        return nullptr;
    }
};

// The names under which the fakes are registered. A new sheet class has to be added here too, or a
// fake registered for one test would still be there in the next.
const QStringList& sheetClassNames()
{
    static const QStringList names{QStringLiteral("RecordPictureSheet"), QStringLiteral("ScanPictureSheet"),
                                   QStringLiteral("RecordAudioSheet"),   QStringLiteral("RecordVideoSheet"),
                                   QStringLiteral("AppleMediaLibrarySheet"), QStringLiteral("ApertureIPhotoSheet")};
    return names;
}

// A plain class object in place of a fake: the chooser treats it as absent.
void unregisterSheetClasses()
{
    // Nothing is taken out of the registry: the name is registered again with a class object that
    // has none of the sheet interfaces.
    for (const QString& name : sheetClassNames()) ClassRegistry::shared().registerClass<ClassObject>(name, QStringLiteral("BaseSheet"));
}

// Registers a fake under the name of the sheet class it stands for. The three arguments match the
// constructor that every fake has, so one template serves them all.
template <class Fake>
void registerFake(const char* name, bool available = true)
{
    ClassRegistry::shared().registerClass<Fake>(QLatin1String(name), QStringLiteral("BaseSheet"), available);
}

// The delegate: every list it was told.
class Recorder : public QObject, public AddMediaControllerDelegateProtocol {
public:
    void didAddMedia(const QList<BaseMediaRef>& media) override { calls.append(media); }
    // One element for each report, so a test can tell one report of three media from three reports
    // of one.
    QList<QList<BaseMediaRef>> calls;
};

QStringList titlesOf(const QList<BaseMediaRef>& media)
{
    QStringList titles;
    for (const BaseMediaRef& m : media) titles.append(m->title());
    return titles;
}

} // namespace AddMediaControllerTestFile

// Gives each test a person with one medium, a window with a view to attach the chooser to, a
// folder for the files to choose and a controller that reports to the recorder. GoogleTest builds
// a new fixture for every test, so nothing in these members carries over.
class AddMediaControllerTest : public TreeFixture {
protected:
    using Recorder = AddMediaControllerTestFile::Recorder;

    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        registerClassesMediaClasses();
        NibCache::removeAllNibs();
        // Runs after the registration calls above, so that anything they put under the sheet names
        // is replaced and each test starts without sheets.
        AddMediaControllerTestFile::unregisterSheetClasses();
        AddMediaControllerTestFile::sheetLog() = {};
        // A panel or alert that the test did not script becomes a test failure.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        ASSERT_TRUE(files.isValid());
        window = std::make_unique<Platform::Window>(QSizeF(500, 400));
        anchor = new Platform::View(QRectF(0, 0, 500, 400));
        window->setContentView(anchor);
        window->makeKeyAndOrderFront();
        person = BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
        // One medium the record shows already: new ones go behind it.
        Platform::Ref<MediaURL> old = MediaContainer::createNewMediaURL(person.get());
        // The tests look for this title at the front of the list to see that new media went behind
        // it.
        old->setTitle(QStringLiteral("Old"));
        context->processPendingChanges();
        controller = std::make_unique<AddMediaController>(person.get(), window.get(), context.get(), anchor);
        // The delegate belongs to this one controller. A test that makes a new controller and
        // wants its reports has to set the recorder again.
        controller->setDelegate(&recorder);
    }
    // The controller goes first, then a chooser the test may have left open, and the window last.
    // Events are finished in between, so that deferred deletions run while the window still
    // exists.
    void TearDown() override
    {
        controller.reset();
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        window.reset();
        finishEvent();
        AddMediaControllerTestFile::unregisterSheetClasses();
    }
    // Runs the work put off to the end of the run loop pass, then the deferred deletions. The
    // tests run no Qt event loop, and Qt carries out deleteLater() outside one only when
    // DeferredDelete events are asked for by type, as here. The null receiver means all objects.
    static void finishEvent()
    {
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Writes the bytes into this test's own folder and returns the path. Writing the same name
    // twice in a test replaces the first file. A file that cannot be opened fails the test, but
    // the path is returned all the same.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The content is PNG whatever the name says. The test of refused files relies on this to make
    // a picture called "Still.mov".
    QString writePicture(const QString& name)
    {
        const QString path = QDir(files.path()).filePath(name);
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString writePDF(const QString& name)
    {
        return writeFile(name, "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    }
    // The length is given because the bytes contain zeros, at which a plain C string would end: 3
    // for "ID3", 7 for the rest of the tag header and 5 for "sound" make 15.
    QString writeAudio(const QString& name) { return writeFile(name, QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00sound", 15)); }
    QString writeVideo(const QString& name)
    {
        // A 20-byte "ftyp" box; its size leads it.
        static constexpr char header[] = "\x00\x00\x00\x14" "ftypqt  \x00\x00\x00\x00qt  ";
        // Size 4, "ftyp" 4, brand 4, version 4 and one compatible brand 4 make 20, which is 0x14;
        // the subtracted 1 is the literal's closing zero. The literal is split after \x14 because
        // the "f" that follows is a hex digit and would be read as part of the escape.
        static_assert(sizeof(header) - 1 == 0x14);
        return writeFile(name, QByteArray(header, sizeof(header) - 1));
    }

    // The chooser's rows as their actions, with "|" for each 8-point gap and
    // "||" for the 18-point gap before a row.
    static QStringList chooserRows(const AddMediaController* of)
    {
        // Turns the layout into a list of words that can be compared with one line of text. It
        // measures each button against the bottom of the one before, so it depends on the subviews
        // being stored from top to bottom.
        QStringList rows;
        ButtonsOptionsWidget* widget = of->createWidget();
        if (!widget || !widget->contentView()) return rows;
        // Starting from 0 treats the top edge as the end of a row, so a first button that sits
        // exactly one buttonSpacing down counts as having no gap.
        double bottom = 0;
        for (Platform::View* view : widget->contentView()->subviews()) {
            auto* button = qobject_cast<BezelButton*>(view);
            if (!button) continue;
            // What remains after the ordinary spacing. If the last row ended at 100 and the next
            // begins at 108 plus buttonSpacing, the gap is 8 and a "|" goes before the row.
            const double gap = button->frame().y() - bottom - ButtonsOptionsWidget::buttonSpacing;
            // The comparisons are exact. A gap that fits neither constant is written out with its
            // number, so a wrong distance shows up in the failed comparison instead of being
            // dropped.
            if (gap == AddMediaController::groupSpacing) rows.append(QStringLiteral("|"));
            else if (gap == AddMediaController::existingMediaSpacing) rows.append(QStringLiteral("||"));
            else if (gap != 0) rows.append(QStringLiteral("gap %1").arg(gap));
            rows.append(button->action());
            bottom = button->frame().bottom();
        }
        return rows;
    }
    // Finds a row by its action, as titles can be translated. It returns null when the chooser
    // does not offer the row, and it uses the widget unchecked, so the chooser must have been
    // opened before.
    BezelButton* buttonFor(const QString& action) const
    {
        for (Platform::View* view : controller->createWidget()->contentView()->subviews())
            if (auto* button = qobject_cast<BezelButton*>(view); button && button->action() == action) return button;
        return nullptr;
    }
    // Opens the chooser and clicks the row of the action.
    void click(const char* action)
    {
        controller->open();
        finishEvent();
        BezelButton* button = buttonFor(QLatin1String(action));
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(button) << action;
        EXPECT_TRUE(button->performClick());
        finishEvent();
    }
    // Runs a panel's or alert's completion.
    static void deliverAnswers()
    {
        // Advances no time and only lets through what is already due. An answer that leads to
        // another question needs one call for each.
        Testing::advance(0);
        finishEvent();
    }

    QStringList recordTitles() const { return AddMediaControllerTestFile::titlesOf(MediaContainer::allMedia(person.get())); }
    // Counts the media in the whole context, not just the person's. That exposes a medium left
    // behind without a record, and tells a linked medium from a copied one.
    qint64 mediaCount() { return context->countForFetchRequest(Platform::FetchRequest(QStringLiteral("BaseMedia"))); }
    bool chooserIsOpen() const { return controller->createWidget() && controller->createWidget()->isOpen(); }

    QTemporaryDir files{QDir(Testing::testRoot()).filePath(QStringLiteral("chosen-XXXXXX"))};
    std::unique_ptr<Platform::Window> window;
    Platform::View* anchor = nullptr;
    BaseObjectRef person;
    Recorder recorder;
    // Declared last and so destroyed first, before the recorder, person and window it was given as
    // plain pointers.
    std::unique_ptr<AddMediaController> controller;
};

// Which rows the chooser offers depends on the sheet classes registered and
// on what they answer; the gaps stay where they are.
TEST_F(AddMediaControllerTest, ChooserRowsFollowTheRegisteredSheetClasses)
{
    using namespace AddMediaControllerTestFile;
    // registerClasses runs before the case's controller is made, and rows is the complete chooser
    // expected from it.
    struct Case {
        const char* name;
        std::function<void()> registerClasses;
        QStringList rows;
    };
    // Splits at every single blank, so the texts below must not contain two in a row.
    const auto rows = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    const QList<Case> cases{
        {"nothing registered", [] {},
         rows("addPicture: | addPDF: | addAudio: | addVideo: | addURL: || addExistingMedia:")},
        {"everything, without the media library",
         [] {
             // Registered in a different order from the rows expected below, which shows that the
             // order of the rows does not come from the registration.
             registerFake<FakeApertureIPhotoSheetClass>("ApertureIPhotoSheet");
             registerFake<FakeRecordPictureSheetClass>("RecordPictureSheet");
             registerFake<FakeScanPictureSheetClass>("ScanPictureSheet");
             registerFake<FakeRecordAudioSheetClass>("RecordAudioSheet");
             registerFake<FakeRecordVideoSheetClass>("RecordVideoSheet");
         },
         rows("addPicture: addFromIPhotoPicture: addFromAperturePicture: recordPicture: scanPicture: | addPDF: | "
              "addAudio: recordAudio: | addVideo: recordVideo: | addURL: || addExistingMedia:")},
        {"the media library first, the photo-library rows gone",
         [] {
             registerFake<FakeAppleMediaLibrarySheetClass>("AppleMediaLibrarySheet");
             // Registered as well, to show that an available media library wins:
             // addFromIPhotoPicture: moves ahead of addPicture: and addFromAperturePicture:
             // disappears.
             registerFake<FakeApertureIPhotoSheetClass>("ApertureIPhotoSheet");
         },
         rows("addFromIPhotoPicture: addPicture: | addPDF: | addAudio: | addVideo: | addURL: || addExistingMedia:")},
        {"a media library that is not available leaves the photo-library rows",
         [] {
             registerFake<FakeAppleMediaLibrarySheetClass>("AppleMediaLibrarySheet", false);
             registerFake<FakeApertureIPhotoSheetClass>("ApertureIPhotoSheet");
         },
         rows("addPicture: addFromIPhotoPicture: addFromAperturePicture: | addPDF: | addAudio: | addVideo: | addURL: || "
              "addExistingMedia:")},
        {"registered without a camera or scanner",
         [] {
             registerFake<FakeRecordPictureSheetClass>("RecordPictureSheet", false);
             registerFake<FakeScanPictureSheetClass>("ScanPictureSheet", false);
             registerFake<FakeRecordVideoSheetClass>("RecordVideoSheet", false);
             // The audio class has no availability to answer, so being registered is enough for
             // recordAudio: to appear among the refused ones.
             registerFake<FakeRecordAudioSheetClass>("RecordAudioSheet");
         },
         rows("addPicture: | addPDF: | addAudio: recordAudio: | addVideo: | addURL: || addExistingMedia:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry keeps the classes of the case before, so each case begins by clearing them.
        unregisterSheetClasses();
        c.registerClasses();
        // A new controller for every case, since one that has built its chooser keeps those rows.
        controller = std::make_unique<AddMediaController>(person.get(), window.get(), context.get(), anchor);
        controller->open();
        finishEvent();
        ASSERT_TRUE(chooserIsOpen());
        EXPECT_EQ(chooserRows(controller.get()), c.rows);
        // Every row shows a text and an icon of its own, not a key.
        for (Platform::View* view : controller->createWidget()->contentView()->subviews()) {
            auto* button = qobject_cast<BezelButton*>(view);
            // Also requires that the chooser holds nothing but buttons. chooserRows passes over
            // other views, so they would go unnoticed there.
            ASSERT_TRUE(button);
            EXPECT_FALSE(button->title().startsWith(QLatin1Char('_'))) << button->title().toStdString();
            EXPECT_FALSE(button->image().isNull()) << button->action().toStdString();
        }
        controller->createWidget()->close();
        finishEvent();
    }
}

// The rows are decided when the chooser is first built: a camera that
// appears later is not offered by the same controller, only by a new one.
TEST_F(AddMediaControllerTest, ChooserIsBuiltOnceAndReused)
{
    controller->open();
    finishEvent();
    ButtonsOptionsWidget* first = controller->createWidget();
    const QStringList rows = chooserRows(controller.get());
    first->close();
    finishEvent();

    AddMediaControllerTestFile::registerFake<AddMediaControllerTestFile::FakeRecordPictureSheetClass>("RecordPictureSheet");
    controller->open();
    finishEvent();
    // The same pointer proves that the widget was kept, not rebuilt with equal rows.
    EXPECT_EQ(controller->createWidget(), first);
    EXPECT_TRUE(chooserIsOpen());
    EXPECT_EQ(chooserRows(controller.get()), rows);
    EXPECT_FALSE(chooserRows(controller.get()).contains(QStringLiteral("recordPicture:")));

    // Shares the person, window and view with the first controller, so only the time of building
    // can account for the different rows.
    AddMediaController later(person.get(), window.get(), context.get(), anchor);
    controller->createWidget()->close();
    finishEvent();
    later.open();
    finishEvent();
    EXPECT_NE(later.createWidget(), first);
    EXPECT_TRUE(chooserRows(&later).contains(QStringLiteral("recordPicture:")));
    later.createWidget()->close();
    finishEvent();
}

// Several picture files: created in the panel's order, behind the media the
// record had, and told to the delegate in one list; the chooser closes.
TEST_F(AddMediaControllerTest, PictureFilesAreAddedInThePanelsOrderBehindTheOthers)
{
    // Neither in alphabetical order nor in its reverse, so sorting anywhere on the way would show
    // in the titles.
    const QStringList chosen{writePicture(QStringLiteral("Berta.png")), writePicture(QStringLiteral("Anna.png")),
                             writePicture(QStringLiteral("Carl.png"))};
    Testing::answerer().expectOpenPanel(chosen);
    click("addPicture:");
    // The answer to the panel has not been delivered yet: the chooser closes on the click, not
    // when the files arrive.
    EXPECT_FALSE(chooserIsOpen());
    deliverAnswers();

    EXPECT_EQ(recordTitles(), (QStringList{"Old", "Berta", "Anna", "Carl"}));
    ASSERT_EQ(recorder.calls.size(), 1);
    EXPECT_EQ(AddMediaControllerTestFile::titlesOf(recorder.calls.at(0)), (QStringList{"Berta", "Anna", "Carl"}));
    for (const BaseMediaRef& m : recorder.calls.at(0)) EXPECT_TRUE(dynamic_cast<MediaPicture*>(m.get()));

    const auto panels = Testing::answerer().shownPanels();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels.at(0).sheet);
    EXPECT_EQ(panels.at(0).kind, QStringLiteral("open"));
    for (const char* type : {"png", "jpg", "jpeg", "tiff"})
        EXPECT_TRUE(panels.at(0).allowedFileTypes.contains(QLatin1String(type))) << type;
    EXPECT_FALSE(panels.at(0).allowedFileTypes.contains(QStringLiteral("pdf")));
}

// Each file row: its panel's types, one file (several for PDFs), the kind of
// medium made, moved behind the others and reported alone.
TEST_F(AddMediaControllerTest, EachFileRowAddsItsKindOfMedium)
{
    struct Case {
        const char* action;
        QStringList files;
        QStringList allowedTypes;
        // Checks the class of the medium made, which its title would not show.
        std::function<bool(BaseMedia*)> isKind;
    };
    const QList<Case> cases{
        {"addPDF:", {writePDF(QStringLiteral("Register.pdf")), writePDF(QStringLiteral("Census.pdf"))}, {"pdf"},
         [](BaseMedia* m) { return dynamic_cast<MediaPDF*>(m) != nullptr; }},
        {"addAudio:", {writeAudio(QStringLiteral("Interview.mp3"))}, {"wav", "m4a", "mp3", "mp4", "mpa"},
         [](BaseMedia* m) { return dynamic_cast<MediaAudio*>(m) != nullptr; }},
        {"addAudio:", {writeFile(QStringLiteral("Song.wav"), QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16))},
         {"wav", "m4a", "mp3", "mp4", "mpa"}, [](BaseMedia* m) { return dynamic_cast<MediaAudio*>(m) != nullptr; }},
        {"addVideo:", {writeVideo(QStringLiteral("Wedding.mov"))}, {"mp4", "mov", "avi", "m4v"},
         [](BaseMedia* m) { return dynamic_cast<MediaVideo*>(m) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        recorder.calls.clear();
        // Forgets the panels of earlier cases, so that the one panel counted below belongs to this
        // case.
        Testing::answerer().reset();
        // The cases share one person, so the list grows: "Old" at first, then "Old", "Register",
        // "Census" before the first audio file. Expected titles are therefore built on what was
        // there before.
        const QStringList before = recordTitles();
        Testing::answerer().expectOpenPanel(c.files);
        click(c.action);
        deliverAnswers();

        ASSERT_EQ(recorder.calls.size(), 1);
        const QList<BaseMediaRef> added = recorder.calls.at(0);
        ASSERT_EQ(added.size(), c.files.size());
        QStringList expected = before;
        // The title is the file name without its last suffix: "Register.pdf" becomes "Register".
        for (const QString& file : c.files) expected.append(QFileInfo(file).completeBaseName());
        EXPECT_EQ(recordTitles(), expected);
        for (const BaseMediaRef& m : added) EXPECT_TRUE(c.isKind(m.get()));
        ASSERT_EQ(Testing::answerer().shownPanels().size(), 1);
        // Compares the entire list, including its order.
        EXPECT_EQ(Testing::answerer().shownPanels().at(0).allowedFileTypes, c.allowedTypes);
        EXPECT_FALSE(chooserIsOpen());
    }
}

// A file the record cannot take is named with its reason in an alert; the
// good files of the same panel are added all the same.
TEST_F(AddMediaControllerTest, RefusedFilesAreNamedAndAddNothing)
{
    struct Case {
        const char* action;
        QStringList files;
        QStringList added;            // titles reported, in order
        const char* message;          // part of the alert's message
        QStringList reasonsMention;   // file names the alert's text names
    };
    // The files are written while this list is built, before any panel opens. "Gone.pdf" is only a
    // path and is never written.
    const QList<Case> cases{
        {"addPicture:", {writeFile(QStringLiteral("Broken.png"), "not a picture at all")}, {}, "file could not be added",
         {"Broken.png"}},
        {"addPicture:",
         {writePicture(QStringLiteral("Good.png")), writeFile(QStringLiteral("Bad.png"), "text"),
          writeFile(QStringLiteral("Empty.png"), QByteArray())},
         {"Good"}, "2 files could not be added", {"Bad.png", "Empty.png"}},
        {"addPDF:", {writeFile(QStringLiteral("Letter.pdf"), "Dear Sir,")}, {}, "file could not be added", {"Letter.pdf"}},
        {"addAudio:", {writeFile(QStringLiteral("Noise.mp3"), "no sound in here")}, {}, "file could not be added",
         {"Noise.mp3"}},
        {"addVideo:", {writePicture(QStringLiteral("Still.mov"))}, {}, "file could not be added", {"Still.mov"}},
        // The file went away while the panel was open.
        {"addPDF:", {QDir(files.path()).filePath(QStringLiteral("Gone.pdf"))}, {}, "file could not be added", {"Gone.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action + (" " + c.files.join(QLatin1Char(',')).toStdString()));
        recorder.calls.clear();
        Testing::answerer().reset();
        const QStringList before = recordTitles();
        const qint64 count = mediaCount();
        Testing::answerer().expectOpenPanel(c.files);
        // Queued along with the panel, because the alert comes up while the panel's answer is
        // being handled, when the test cannot step in.
        Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QLatin1String(c.message));
        click(c.action);
        deliverAnswers();
        // The first call delivers the chosen files, which raises the alert; the second delivers
        // the alert's answer.
        deliverAnswers();

        EXPECT_EQ(recordTitles(), before + c.added);
        // The titles show only what the record holds. The count also catches a medium that was
        // created for a refused file and left in the context. With "Good.png" and two bad files it
        // grows by exactly 1.
        EXPECT_EQ(mediaCount(), count + c.added.size());
        // When no file was taken the delegate is not called at all, not even with an empty list.
        if (c.added.isEmpty()) {
            EXPECT_TRUE(recorder.calls.isEmpty());
        } else {
            ASSERT_EQ(recorder.calls.size(), 1);
            EXPECT_EQ(AddMediaControllerTestFile::titlesOf(recorder.calls.at(0)), c.added);
        }
        const auto alerts = Testing::answerer().shownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.at(0).sheet);
        for (const QString& name : c.reasonsMention) EXPECT_TRUE(alerts.at(0).informativeText.contains(name)) << name.toStdString();
        // Nothing left in the script means that both the panel and the alert were really shown.
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    }
}

// Cancelling a panel adds nothing, reports nothing and shows no alert.
TEST_F(AddMediaControllerTest, CancelledPanelsAddNothing)
{
    const qint64 count = mediaCount();
    for (const char* action : {"addPicture:", "addPDF:", "addAudio:", "addVideo:"}) {
        SCOPED_TRACE(action);
        // An empty list of files stands for a cancelled panel.
        Testing::answerer().expectOpenPanel({});
        click(action);
        deliverAnswers();
    }
    // The answerer is not reset between the rounds, so it has collected one panel for each of the
    // four rows.
    EXPECT_EQ(Testing::answerer().shownPanels().size(), 4);
    EXPECT_EQ(mediaCount(), count);
    EXPECT_EQ(recordTitles(), QStringList{"Old"});
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_TRUE(Testing::answerer().shownAlerts().isEmpty());
}

// A new web link: an empty link medium behind the others, reported alone.
TEST_F(AddMediaControllerTest, WebLinkRowAddsAnEmptyLink)
{
    click("addURL:");
    EXPECT_FALSE(chooserIsOpen());
    const QList<BaseMediaRef> media = MediaContainer::allMedia(person.get());
    ASSERT_EQ(media.size(), 2);
    auto* link = dynamic_cast<MediaURL*>(media.at(1).get());
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->url().isEmpty());
    ASSERT_EQ(recorder.calls.size(), 1);
    ASSERT_EQ(recorder.calls.at(0).size(), 1);
    EXPECT_EQ(recorder.calls.at(0).at(0).get(), link);
    EXPECT_TRUE(Testing::answerer().shownPanels().isEmpty());

    // A delegate that does not take the report is not told; the link is made.
    QObject bystander;
    // A plain QObject without the delegate protocol. It takes the recorder's place, so the
    // recorder keeps its single call while the record grows to three media: "Old" and two links.
    controller->setDelegate(&bystander);
    click("addURL:");
    EXPECT_EQ(MediaContainer::allMedia(person.get()).size(), 3);
    EXPECT_EQ(recorder.calls.size(), 1);
}

// Without a view to attach to, nothing is shown; a view set later is used.
TEST_F(AddMediaControllerTest, ChooserNeedsARelationView)
{
    controller->setWidgetRelationView(nullptr);
    controller->open();
    finishEvent();
    EXPECT_FALSE(chooserIsOpen());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("no view to attach the chooser to")));

    auto* button = new Platform::View(QRectF(10, 10, 24, 24));
    anchor->addSubview(button);
    // The same controller is used again, so a failed attempt to open must not keep it from opening
    // later.
    controller->setWidgetRelationView(button);
    controller->open();
    finishEvent();
    ASSERT_TRUE(chooserIsOpen());
    EXPECT_EQ(controller->createWidget()->attachedToView(), button);
}

// The existing-media picker: nothing chosen adds nothing; a chosen medium is
// linked behind the others (not copied) and reported; the picker is reused.
TEST_F(AddMediaControllerTest, ExistingMediumIsLinkedFromThePicker)
{
    // The medium belongs to a family, so it is in the context but not yet among the person's
    // media.
    BaseObjectRef family(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Family")).get()));
    Platform::Ref<MediaPDF> shared = MediaContainer::createNewMediaPDFWithPath(family.get(), writePDF(QStringLiteral("Deed.pdf")));
    ASSERT_TRUE(shared);
    context->processPendingChanges();
    // Taken after the shared medium exists. Linking must leave this number alone, while a copy
    // would raise it by one.
    const qint64 count = mediaCount();

    click("addExistingMedia:");
    MediaSelectionWidget* picker = controller->mediaSelectionWidget();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isOpen());
    EXPECT_EQ(picker->currentSize(), QSizeF(AddMediaController::pickerWidth, AddMediaController::pickerHeight));

    // Committing without a choice adds nothing.
    picker->commit();
    finishEvent();
    EXPECT_EQ(recordTitles(), QStringList{"Old"});
    EXPECT_TRUE(recorder.calls.isEmpty());

    // Called directly instead of through the chooser, to show that the picker kept from the first
    // time opens again.
    controller->addExistingMedia();
    finishEvent();
    EXPECT_EQ(controller->mediaSelectionWidget(), picker);
    ASSERT_TRUE(picker->isOpen());
    Platform::ArrayController* list = picker->mediaArrayController();
    ASSERT_TRUE(list);
    // Makes the choice in the picker's array controller, from which commit() has to pick it up.
    ASSERT_TRUE(list->setSelectedObjects({Platform::toVariant(shared.get())}));
    picker->commit();
    finishEvent();

    EXPECT_EQ(recordTitles(), (QStringList{"Old", "Deed"}));
    EXPECT_EQ(MediaContainer::allMedia(family.get()).size(), 1) << "the family keeps it";
    EXPECT_EQ(mediaCount(), count) << "linked, not copied";
    ASSERT_EQ(recorder.calls.size(), 1);
    ASSERT_EQ(recorder.calls.at(0).size(), 1);
    // The very same object is reported, not one that merely has the same title.
    EXPECT_EQ(recorder.calls.at(0).at(0).get(), shared.get());
}

// Photos handed over by a photo-library sheet: titled from their title and
// date, dated, in order behind the others; a photo whose file is refused is
// skipped and named.
TEST_F(AddMediaControllerTest, ImportedPhotosAreTitledAndDated)
{
    const QDateTime taken(QDate(1962, 7, 14), QTime(10, 30), Qt::UTC);
    // Formatted by the same parser the titles are expected to use, so the test does not depend on
    // how the default format looks.
    const QString dateText = DateParser::stringFromDateInDefaultFormat(taken);
    // With an empty text the photo without a title would be expected to have none, and the check
    // of its date title would prove nothing.
    ASSERT_FALSE(dateText.isEmpty());
    const QVariantList photos{
        QVariantMap{{"imagePath", writePicture(QStringLiteral("p1.png"))}, {"title", "Beach"}, {"date", taken}},
        QVariantMap{{"imagePath", writePicture(QStringLiteral("p2.png"))}, {"date", taken}},
        QVariantMap{{"imagePath", writePicture(QStringLiteral("p3.png"))}, {"title", "Garden"}},
        QVariantMap{{"imagePath", writeFile(QStringLiteral("p4.png"), "broken")}, {"title", "Lost"}},
    };
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("file could not be added"));
    // Calls the delegate method as the sheet would, with no sheet behind it. Three of the four
    // photos are usable, so with "Old" the record ends up with four media.
    controller->appleMediaLibrarySheet(nullptr, photos);
    deliverAnswers();

    const QList<BaseMediaRef> media = MediaContainer::allMedia(person.get());
    ASSERT_EQ(media.size(), 4);
    EXPECT_EQ(AddMediaControllerTestFile::titlesOf(media),
              (QStringList{"Old", QStringLiteral("Beach (%1)").arg(dateText), dateText, "Garden"}));
    EXPECT_EQ(media.at(1)->creationDate(), taken);
    EXPECT_EQ(media.at(2)->creationDate(), taken);
    EXPECT_NE(media.at(3)->creationDate(), taken) << "no date, no creation date of the photo";
    ASSERT_EQ(recorder.calls.size(), 1);
    // Everything behind "Old", in the same order and as the same objects, told in a single report.
    EXPECT_EQ(recorder.calls.at(0), media.mid(1));
    ASSERT_EQ(Testing::answerer().shownAlerts().size(), 1);
    EXPECT_TRUE(Testing::answerer().shownAlerts().at(0).informativeText.contains(QStringLiteral("p4.png")));

    // The older photo-library sheet hands over the same dictionaries.
    recorder.calls.clear();
    // Has neither title nor date, so its title stays empty, unlike a file from the picture panel,
    // which is titled after its name.
    controller->apertureIPhotoSheetImportPhotos({QVariantMap{{"imagePath", writePicture(QStringLiteral("p5.png"))}}});
    EXPECT_EQ(recordTitles().size(), 5);
    ASSERT_EQ(recorder.calls.size(), 1);
    EXPECT_TRUE(recorder.calls.at(0).at(0)->title().isEmpty()) << "no title given, none kept";
}

// The sheet rows open their registered sheets on the window for the record;
// recordings come back through the controller, which orders and reports them.
TEST_F(AddMediaControllerTest, SheetRowsOpenTheirSheetsAndRecordingsAreReported)
{
    using namespace AddMediaControllerTestFile;
    registerFake<FakeRecordPictureSheetClass>("RecordPictureSheet");
    registerFake<FakeScanPictureSheetClass>("ScanPictureSheet");
    registerFake<FakeRecordAudioSheetClass>("RecordAudioSheet");
    registerFake<FakeRecordVideoSheetClass>("RecordVideoSheet");
    registerFake<FakeApertureIPhotoSheetClass>("ApertureIPhotoSheet");
    controller = std::make_unique<AddMediaController>(person.get(), window.get(), context.get(), anchor);
    // The controller made in SetUp was the one that knew the recorder; the new one has to be told.
    controller->setDelegate(&recorder);

    struct Case {
        const char* action;
        const char* sheet;
        // False for the two picture sheets, which are created without a delegate.
        bool delegateIsController;
        int mode;
    };
    const QList<Case> cases{
        {"recordPicture:", "RecordPictureSheet", false, -1},
        {"scanPicture:", "ScanPictureSheet", false, -1},
        {"recordAudio:", "RecordAudioSheet", true, -1},
        {"recordVideo:", "RecordVideoSheet", true, -1},
        {"addFromIPhotoPicture:", "ApertureIPhotoSheet", true, 0},
        {"addFromAperturePicture:", "ApertureIPhotoSheet", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Clears the log for each row, so that a null delegate or a mode of -1 below means not set
        // in this case, not left over from the last.
        sheetLog() = {};
        click(c.action);
        EXPECT_EQ(sheetLog().opened, QStringList{QLatin1String(c.sheet)});
        EXPECT_EQ(sheetLog().delegate.data(), c.delegateIsController ? controller.get() : nullptr);
        EXPECT_EQ(sheetLog().apertureIPhotoMode, c.mode);
        // Only the rows with mode -1 return a fake sheet that can be opened. The photo-library
        // fake returns null, so for it no window or container is logged.
        if (c.mode < 0) {
            EXPECT_EQ(sheetLog().window, window.get());
            EXPECT_EQ(sheetLog().container, person.get());
        }
        EXPECT_FALSE(chooserIsOpen());
    }
    EXPECT_TRUE(recorder.calls.isEmpty()) << "opening a sheet adds nothing";

    // A recording made by the sheet comes back to be ordered and reported.
    Platform::Ref<MediaAudio> sound = MediaContainer::createNewMediaAudioWithPath(person.get(), writeAudio(QStringLiteral("Talk.mp3")));
    // Moved to the front on purpose: the list now reads "Talk", "Old", so only the controller's
    // own ordering can turn it into "Old", "Talk".
    MediaContainer::orderMediaToFront(person.get(), sound.get());
    ASSERT_EQ(recordTitles().first(), QStringLiteral("Talk"));
    // Still the delegate logged by the last case, which is the controller. The cast also shows
    // that it implements the audio protocol.
    dynamic_cast<RecordAudioSheetDelegateProtocol*>(sheetLog().delegate.data())->recordAudioSheetDidAddMedia(sound.get());
    EXPECT_EQ(recordTitles(), (QStringList{"Old", "Talk"}));
    Platform::Ref<MediaVideo> film = MediaContainer::createNewMediaVideoWithPath(person.get(), writeVideo(QStringLiteral("Walk.mov")));
    MediaContainer::orderMediaToFront(person.get(), film.get());
    controller->recordVideoSheetDidAddMedia(film.get());
    EXPECT_EQ(recordTitles(), (QStringList{"Old", "Talk", "Walk"}));
    ASSERT_EQ(recorder.calls.size(), 2);
    EXPECT_EQ(recorder.calls.at(0), QList<BaseMediaRef>{BaseMediaRef(sound.get())});
    EXPECT_EQ(recorder.calls.at(1), QList<BaseMediaRef>{BaseMediaRef(film.get())});
}

// With the media library available, both photo-library rows open it.
TEST_F(AddMediaControllerTest, MediaLibraryTakesBothPhotoLibraryCommands)
{
    using namespace AddMediaControllerTestFile;
    registerFake<FakeAppleMediaLibrarySheetClass>("AppleMediaLibrarySheet");
    registerFake<FakeApertureIPhotoSheetClass>("ApertureIPhotoSheet");
    // Called directly, because a chooser with the media library has no row for
    // addFromAperturePicture:.
    controller->addFromIPhotoPicture();
    controller->addFromAperturePicture();
    EXPECT_EQ(sheetLog().opened, (QStringList{"AppleMediaLibrarySheet", "AppleMediaLibrarySheet"}));
    EXPECT_EQ(sheetLog().delegate.data(), controller.get());
    // The older class is registered too, yet it was never asked to make a sheet.
    EXPECT_EQ(sheetLog().apertureIPhotoMode, -1);
}

// Without any sheet class the sheet commands do nothing and break nothing.
TEST_F(AddMediaControllerTest, SheetCommandsWithoutTheirClassesDoNothing)
{
    // SetUp has left plain class objects under all the sheet names, so nothing needs to be removed
    // here.
    const qint64 count = mediaCount();
    // Pointers to members let one loop run all six commands, each with a null sender.
    for (auto command : {&AddMediaController::recordPicture, &AddMediaController::scanPicture, &AddMediaController::recordAudio,
                         &AddMediaController::recordVideo, &AddMediaController::addFromIPhotoPicture,
                         &AddMediaController::addFromAperturePicture})
        (controller.get()->*command)(nullptr);
    finishEvent();
    EXPECT_EQ(mediaCount(), count);
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_TRUE(AddMediaControllerTestFile::sheetLog().opened.isEmpty());
}

// A panel still open when its controller goes adds its files all the same.
TEST_F(AddMediaControllerTest, PanelOutlivingTheControllerStillAdds)
{
    Testing::answerer().expectOpenPanel({writePicture(QStringLiteral("Late.png"))});
    click("addPicture:");
    // Destroyed between the click and the answer, so what happens when the files arrive cannot
    // depend on the controller still being there.
    controller.reset();
    finishEvent();
    deliverAnswers();
    EXPECT_EQ(recordTitles(), (QStringList{"Old", "Late"}));
    // The recorder belongs to the fixture and is still alive, and it is told of the late file even
    // though the controller is gone.
    ASSERT_EQ(recorder.calls.size(), 1);
}
