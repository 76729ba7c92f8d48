#include "FunctionPanes/Edit/MediaPaneTestSupport.h"
#include "PlatformMedia/MediaFixtures.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_AudioSubView.h"
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_VideoSubView.h"
#include "Classes/FunctionPanes/Edit/MediaPlayerControlsView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/VideoView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TextField.h"

#include <QDir>
#include <QFile>

#include <cfloat>
#include <cmath>

namespace AudioVideoMediaPanesTestFile {

using Platform::ManagedObjectRef;
using Status = Platform::MediaPlayer::Status;

// 25 frames at 10 a second: 2.5 seconds, red for the first second, then blue.
QByteArray film()
{
    QList<QColor> frames;
    for (int i = 0; i < 25; ++i) frames.append(i < 10 ? QColor(220, 0, 0) : QColor(0, 0, 220));
    return MediaFixtures::solidColourAvi(frames, 10, 64, 48);
}

// Runs real events (the media backend works in real time) and moves the run
// loop's virtual clock, on which the viewers poll, in 0.1-second steps until
// done() or the timeout.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return MediaFixtures::waitUntil(
        [&] {
            if (done()) return true;
            Testing::advance(0.1);
            return done();
        },
        timeoutMs);
}

class AudioVideoMediaPanesTest : public MediaPaneTestSupport::AnnasTreeFixture {
protected:
    using AudioPane = EditAudioMediaSheetPane;
    using VideoPane = EditVideoMediaSheetPane;
    using Strip = EditAudioMediaSheetPane_AudioSubView;
    using Viewer = EditVideoMediaSheetPane_VideoSubView;
    using Status = Platform::MediaPlayer::Status;
    static QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), BaseEditMediaSheetPane::StringsTable); }

    // A medium of Anna's made from a file of the bytes given.
    template <class Kind>
    Kind* makeMedium(const QString& fileName, const QByteArray& bytes)
    {
        const QString path = QDir(Testing::testRoot()).filePath(fileName);
        EXPECT_TRUE(MediaFixtures::writeFile(path, bytes));
        QString reason;
        BaseMediaRef made = MediaContainer::createNewMediaWithPath(anna, path, &reason);
        EXPECT_TRUE(made) << reason.toStdString();
        if (!made) return nullptr;
        held.append(ManagedObjectRef(made.get()));
        made->managedObjectContext()->processPendingChanges();
        return dynamic_cast<Kind*>(made.get());
    }

    static bool settled(Platform::MediaPlayer* player)
    {
        return player && MediaFixtures::waitUntil([player] { return player->status() != Status::Loading; });
    }
};

} // namespace AudioVideoMediaPanesTestFile

using AudioVideoMediaPanesTestFile::AudioVideoMediaPanesTest;

// Time text: whole seconds towards zero as minutes and seconds, minutes not
// wrapped into hours.
TEST(MediaPlayerControlsViewTest, TimeTextCutsToWholeSecondsAndKeepsMinutesBeyondAnHour)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {{0, "00:00"},       {0.999, "00:00"},  {59.99, "00:59"}, {75.9, "01:15"},
                          {3600, "60:00"},    {3725, "62:05"},   {-2.5, "00:00"},  {std::nan(""), "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(MediaPlayerControlsView::timeText(c.seconds), QLatin1String(c.expected)) << c.seconds;
}

// The film's end is found with position and length in one unit: a position
// whose raw count merely equals the length's in another unit is no end.
TEST(MediaPlayerControlsViewTest, TheEndOfAFilmIsFoundInOneUnit)
{
    struct Case {
        double position;
        double duration;
        bool atEnd;
    };
    const Case cases[] = {{2.5, 2.5, true},  {2.6, 2.5, true},         {2.4995, 2.5, true}, {2.49, 2.5, false},
                          {0, 0, false},     {1.0 / 600, 1.0, false},  {0.0, 1.0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(EditVideoMediaSheetPane_VideoSubView::standsAtEnd(c.position, c.duration), c.atEnd)
            << c.position << " of " << c.duration;
}

// Both panes follow the media panes' design with their own names, split and
// frame sizes; neither adds bar buttons of its own.
TEST_F(AudioVideoMediaPanesTest, PanesTheirSplitsSectionsAndBars)
{
    MyDocument* document = openAnnasTree(QStringLiteral("AudioVideoPanes"));
    ASSERT_TRUE(document);
    MediaAudio* audio = makeMedium<MediaAudio>(QStringLiteral("Interview.wav"), MediaFixtures::toneWav(1.0));
    MediaVideo* video = makeMedium<MediaVideo>(QStringLiteral("Wedding.avi"), AudioVideoMediaPanesTestFile::film());
    ASSERT_TRUE(audio && video);

    struct Case {
        const char* kind;
        BaseMedia* medium;
        QString paneName;
        QString viewerName;
        QVariant (*paneDefault)(const QString&);
        QVariant (*viewerDefault)(const QString&);
        QString sheetPath;
        QString viewerPath;
        QString minSize;
        QString maxSize;
        const char* paneNameKey;
        const char* unnamedKey;
        const char* informationKey;
    };
    const QString huge = SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    const Case cases[] = {
        {"audio", audio, AudioPane::PaneName, AudioPane::AudioSubViewName, &AudioPane::classDefaultValueForKey,
         &Strip::classDefaultValueForKey, QStringLiteral("R;0.9;H"), QStringLiteral("L"),
         QStringLiteral("{100, 64}"), SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, 64)), "_MediaAudioSheetPaneName",
         "_UnnamedAudio", "_EditAudioMediaSheetPane_InformationContentView_Title"},
        {"video", video, VideoPane::PaneName, VideoPane::VideoSubViewName, &VideoPane::classDefaultValueForKey,
         &Viewer::classDefaultValueForKey, QStringLiteral("L;0.5;V"), QStringLiteral("R"),
         QStringLiteral("{115, 115}"), huge, "_MediaVideoSheetPaneName", "_UnnamedVideo",
         "_EditVideoMediaSheetPane_InformationContentView_Title"},
    };
    PathPaneContainerController* path = document->pathPaneContainerController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* pane = openPane<BaseEditMediaSheetPane>(document, c.medium);
        ASSERT_TRUE(pane);
        EXPECT_EQ(QString::fromLatin1(pane->metaObject()->className()), c.paneName);
        EXPECT_EQ(pane->baseMedia(), c.medium);
        BaseFunctionPaneContainerSubViewController* viewer = pane->viewerSubView();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(QString::fromLatin1(viewer->metaObject()->className()), c.viewerName);
        EXPECT_EQ(viewer->backgroundMode(), 11);
        EXPECT_FALSE(viewer->showHeaderTab());
        EXPECT_EQ(c.paneDefault(c.viewerName + QStringLiteral("_layoutGridPath")).toString(), c.viewerPath);
        EXPECT_EQ(c.paneDefault(QStringLiteral("SharedSubView_EditSheetView_layoutGridPath")).toString(), c.sheetPath);
        EXPECT_EQ(c.paneDefault(QStringLiteral("openFunctionPaneNames")).toStringList(),
                  (QStringList{QStringLiteral("SharedSubView_EditSheetView"), c.viewerName}));
        EXPECT_EQ(c.viewerDefault(QStringLiteral("minFrameSize")).toString(), c.minSize);
        EXPECT_EQ(c.viewerDefault(QStringLiteral("maxFrameSize")).toString(), c.maxSize);
        ASSERT_TRUE(pane->editSheetView());
        EXPECT_EQ(Platform::objectFromVariant<BaseMedia>(pane->editSheetView()->currentRootObject()), c.medium);
        EXPECT_EQ(pane->functionPaneDescription()->displayTitle(),
                  text(c.paneNameKey) + QLatin1Char(' ') + c.medium->title());

        EditSheetViewContentView* page = pane->editSheetView()->currentContentView();
        ASSERT_TRUE(page);
        auto* title = qobject_cast<BaseEditMediaSheetPane_TitleContentView*>(page->subViewWithClass(pane->titleSectionClassName()));
        auto* form = qobject_cast<BaseEditMediaSheetPane_InformationContentView*>(
            page->subViewWithClass(pane->informationSectionClassName()));
        ASSERT_TRUE(title && form);
        EXPECT_EQ(form->title(), text(c.informationKey));
        EXPECT_EQ(form->numberOfControlRows(), 1);
        c.medium->setTitle(QString());
        EXPECT_EQ(title->title(), text(c.unnamedKey));

        // Only the framework's add-to-to-do button.
        ButtonBar* bar = path->bottomButtonBar();
        ASSERT_TRUE(bar);
        QStringList actions;
        for (Platform::View* view : bar->leftViews() + bar->centerViews() + bar->rightViews())
            if (auto* button = qobject_cast<ButtonBarButton*>(view)) actions << button->action();
        EXPECT_EQ(actions, QStringList{QStringLiteral("addToDoForObject:")});

        path->removeLastFunctionPane();
        Testing::advance(0.5);
    }
}

// The strip loads the tone with every control disabled, then spans its
// length. The position is polled every 0.1 seconds on the run loop's clock,
// playing or not; play swaps the buttons, the tone plays to its end with the
// position advancing and the buttons swap back by themselves. The slider sets
// the position at once, while playing too, and a long recording shows its
// length in minutes.
TEST_F(AudioVideoMediaPanesTest, ToneStripPlaysToItsEndWithThePositionPolled)
{
    MyDocument* document = openAnnasTree(QStringLiteral("AudioPlay"));
    ASSERT_TRUE(document);
    MediaAudio* audio = makeMedium<MediaAudio>(QStringLiteral("Tone.wav"), MediaFixtures::toneWav(2.5));
    ASSERT_TRUE(audio);
    auto* pane = openPane<AudioPane>(document, audio);
    ASSERT_TRUE(pane && pane->audioSubView());
    Strip* strip = pane->audioSubView();
    ASSERT_TRUE(strip->playButton() && strip->stopButton() && strip->timeSlider() && strip->currentTimeTextField()
                && strip->endTimeTextField());
    EXPECT_EQ(strip->mediaObjectController()->content(), Platform::toVariant(audio));
    EXPECT_TRUE(strip->timeSlider()->isContinuous());
    EXPECT_EQ(strip->playButton()->action(), QStringLiteral("play:"));
    EXPECT_EQ(strip->stopButton()->action(), QStringLiteral("stop:"));
    EXPECT_EQ(strip->timeSlider()->action(), QStringLiteral("timeSliderChanged:"));
    ASSERT_TRUE(settled(strip->avAudioPlayer()));
    ASSERT_TRUE(strip->hasPlayableRecording());
    EXPECT_EQ(strip->endTimeTextField()->stringValue(), QStringLiteral("00:02"));
    EXPECT_NEAR(MediaPlayerControlsView::sliderMaximumSeconds(strip->timeSlider()), 2.5, 0.05);
    EXPECT_TRUE(strip->playButton()->isEnabled());
    EXPECT_FALSE(strip->stopButton()->isEnabled());
    EXPECT_TRUE(strip->timeSlider()->isEnabled());
    EXPECT_TRUE(strip->isUpdating());

    // Stopped: the slider moves the position; the strip shows it at the next poll.
    MediaPlayerControlsView::setSliderSeconds(strip->timeSlider(), 1.5);
    strip->timeSliderChanged(strip->timeSlider());
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return std::abs(strip->avAudioPlayer()->currentTime() - 1.5) < 0.05; }));
    MediaPlayerControlsView::setSliderSeconds(strip->timeSlider(), 0);
    EXPECT_EQ(strip->currentTimeTextField()->stringValue(), QStringLiteral("00:00")) << "not polled yet";
    Testing::advance(0.1);
    EXPECT_EQ(strip->currentTimeTextField()->stringValue(), QStringLiteral("00:01"));
    EXPECT_NEAR(MediaPlayerControlsView::sliderSeconds(strip->timeSlider()), 1.5, 0.05);
    EXPECT_FALSE(strip->avAudioPlayer()->isPlaying());

    // Back to the start, then played to the end.
    MediaPlayerControlsView::setSliderSeconds(strip->timeSlider(), 0);
    strip->timeSliderChanged(strip->timeSlider());
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return strip->avAudioPlayer()->currentTime() < 0.05; }));
    strip->play();
    EXPECT_FALSE(strip->playButton()->isEnabled());
    EXPECT_TRUE(strip->stopButton()->isEnabled());
    QStringList shown;
    QList<double> knob;
    ASSERT_TRUE(AudioVideoMediaPanesTestFile::runUntil([&] {
        if (shown.isEmpty() || shown.last() != strip->currentTimeTextField()->stringValue())
            shown.append(strip->currentTimeTextField()->stringValue());
        knob.append(MediaPlayerControlsView::sliderSeconds(strip->timeSlider()));
        return strip->playButton()->isEnabled();
    }));
    EXPECT_FALSE(strip->stopButton()->isEnabled());
    EXPECT_FALSE(strip->avAudioPlayer()->isPlaying());
    Testing::advance(0.1);
    EXPECT_EQ(strip->currentTimeTextField()->stringValue(), QStringLiteral("00:02"));
    EXPECT_TRUE(shown.contains(QStringLiteral("00:01"))) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(std::is_sorted(knob.begin(), knob.end())) << "the knob only moves on while playing";
    EXPECT_GT(knob.last(), 2.0);

    // Playing, the slider jumps and the sound plays on from there.
    strip->play();
    ASSERT_TRUE(strip->avAudioPlayer()->isPlaying());
    MediaPlayerControlsView::setSliderSeconds(strip->timeSlider(), 2.0);
    strip->timeSliderChanged(strip->timeSlider());
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return strip->avAudioPlayer()->currentTime() >= 1.95; }));
    EXPECT_TRUE(strip->avAudioPlayer()->isPlaying());
    strip->stop();
    EXPECT_FALSE(strip->avAudioPlayer()->isPlaying());
    EXPECT_TRUE(strip->playButton()->isEnabled());

    // A recording of 75.9 seconds reads 01:15.
    MediaAudio* longer = makeMedium<MediaAudio>(QStringLiteral("Long.wav"), MediaFixtures::toneWav(75.9, 440, 0.5, 2000));
    ASSERT_TRUE(longer);
    auto* longPane = openPane<AudioPane>(document, longer);
    ASSERT_TRUE(longPane && longPane->audioSubView());
    ASSERT_TRUE(settled(longPane->audioSubView()->avAudioPlayer()));
    EXPECT_EQ(longPane->audioSubView()->endTimeTextField()->stringValue(), QStringLiteral("01:15"));
}

// A recording that cannot be played, or whose file is gone, shows "00:00"
// twice with nothing to press or drag; play does nothing.
TEST_F(AudioVideoMediaPanesTest, UnplayableRecordingsOfferNothing)
{
    MyDocument* document = openAnnasTree(QStringLiteral("AudioBroken"));
    ASSERT_TRUE(document);
    struct Case {
        const char* what;
        bool removeFile;
    };
    for (const Case& c : {Case{"damaged file", false}, Case{"missing file", true}}) {
        SCOPED_TRACE(c.what);
        MediaAudio* audio = makeMedium<MediaAudio>(QStringLiteral("Broken.wav"), MediaFixtures::toneWav(1.0));
        ASSERT_TRUE(audio);
        const QString file = audio->audioFilePath();
        ASSERT_FALSE(file.isEmpty());
        if (c.removeFile) ASSERT_TRUE(QFile::remove(file));
        else {
            // The header kept, the rest overwritten with words.
            QByteArray bytes = MediaFixtures::toneWav(1.0).left(12) + QByteArray(4000, 'x');
            ASSERT_TRUE(MediaFixtures::writeFile(file, bytes));
        }
        auto* pane = openPane<AudioPane>(document, audio);
        ASSERT_TRUE(pane && pane->audioSubView());
        Strip* strip = pane->audioSubView();
        MediaFixtures::waitUntil([&] { return strip->avAudioPlayer()->status() != Status::Loading; });
        Testing::advance(0.2);
        EXPECT_FALSE(strip->hasPlayableRecording());
        EXPECT_EQ(strip->currentTimeTextField()->stringValue(), QStringLiteral("00:00"));
        EXPECT_EQ(strip->endTimeTextField()->stringValue(), QStringLiteral("00:00"));
        EXPECT_FALSE(strip->playButton()->isEnabled());
        EXPECT_FALSE(strip->stopButton()->isEnabled());
        EXPECT_FALSE(strip->timeSlider()->isEnabled());
        strip->play();
        EXPECT_FALSE(strip->avAudioPlayer()->isPlaying());
        strip->stop();
        EXPECT_FALSE(strip->playButton()->isEnabled()) << "stop enables play only for a playable recording";
        document->pathPaneContainerController()->removeLastFunctionPane();
        Testing::advance(0.5);
    }
}

// Leaving the pane while the tone plays stops it at once, and the strip
// receives no further polls.
TEST_F(AudioVideoMediaPanesTest, LeavingTheAudioPaneStopsTheSoundAndThePolling)
{
    MyDocument* document = openAnnasTree(QStringLiteral("AudioLeave"));
    ASSERT_TRUE(document);
    MediaAudio* audio = makeMedium<MediaAudio>(QStringLiteral("Tone.wav"), MediaFixtures::toneWav(3.0));
    ASSERT_TRUE(audio);
    auto* pane = openPane<AudioPane>(document, audio);
    ASSERT_TRUE(pane && pane->audioSubView());
    QPointer<Strip> strip = pane->audioSubView();
    QPointer<Platform::MediaPlayer> player = strip->avAudioPlayer();
    ASSERT_TRUE(settled(player));
    strip->play();
    ASSERT_TRUE(player->isPlaying());

    strip->subViewWillBeRemoved();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(strip->isUpdating());
    EXPECT_TRUE(strip->playButton()->isEnabled());
    // Moved on behind the strip's back: no poll shows it.
    player->setCurrentTime(2.0);
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return player->currentTime() >= 1.95; }));
    Testing::advance(0.5);
    EXPECT_EQ(strip->currentTimeTextField()->stringValue(), QStringLiteral("00:00"));
    strip->updateTimeSlider();
    EXPECT_FALSE(strip->isUpdating()) << "a removed strip schedules no more polls";

    // And the real way out: the pane leaves the path, nothing plays on.
    strip->play();
    ASSERT_TRUE(player->isPlaying());
    document->pathPaneContainerController()->removeLastFunctionPane();
    Testing::advance(0.5);
    EXPECT_TRUE(!player || !player->isPlaying());
}

// The film loads with its controls disabled, then spans its whole seconds.
// Play shows its frames; stop pauses it. The slider moves a stopped film and
// leaves it stopped; moving it while playing pauses, seeks, and plays on only
// once the seek has finished (a seek replaced by a later one leaves that to
// the later one; stop meanwhile cancels it). Played to its end, the viewer
// returns to stopped by itself; play there starts from the beginning.
TEST_F(AudioVideoMediaPanesTest, FilmPlaysPausesSeeksAndStopsAtItsEnd)
{
    MyDocument* document = openAnnasTree(QStringLiteral("VideoPlay"));
    ASSERT_TRUE(document);
    MediaVideo* video = makeMedium<MediaVideo>(QStringLiteral("Film.avi"), AudioVideoMediaPanesTestFile::film());
    ASSERT_TRUE(video);
    auto* pane = openPane<VideoPane>(document, video);
    ASSERT_TRUE(pane && pane->videoSubView());
    Viewer* viewer = pane->videoSubView();
    Platform::MediaPlayer* player = viewer->avPlayer();
    ASSERT_TRUE(player && viewer->avPlayerLayer());
    EXPECT_EQ(player->videoView(), viewer->avPlayerLayer());
    EXPECT_EQ(viewer->avPlayerLayer()->parentWidget(), viewer->movieViewSuperView());
    EXPECT_EQ(viewer->mediaObjectController()->content(), Platform::toVariant(video));
    if (player->status() == Status::Loading) {
        EXPECT_FALSE(viewer->playButton()->isEnabled());
        EXPECT_FALSE(viewer->timeSlider()->isEnabled());
    }
    ASSERT_TRUE(settled(player));
    ASSERT_EQ(player->status(), Status::ReadyToPlay) << player->errorString().toStdString();
    EXPECT_EQ(MediaPlayerControlsView::sliderMaximumSeconds(viewer->timeSlider()), 2.0) << "whole seconds of 2.5";
    EXPECT_EQ(viewer->endTimeTextField()->stringValue(), QStringLiteral("00:02"));
    EXPECT_TRUE(viewer->playButton()->isEnabled());
    EXPECT_FALSE(viewer->stopButton()->isEnabled());
    EXPECT_TRUE(viewer->timeSlider()->isEnabled());

    viewer->play();
    EXPECT_FALSE(viewer->playButton()->isEnabled());
    EXPECT_TRUE(viewer->stopButton()->isEnabled());
    ASSERT_TRUE(AudioVideoMediaPanesTestFile::runUntil([&] { return viewer->avPlayerLayer()->frameCount() > 0; }));
    viewer->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(viewer->playButton()->isEnabled());
    EXPECT_FALSE(viewer->stopButton()->isEnabled());

    // Stopped: the film moves and stays stopped.
    MediaPlayerControlsView::setSliderSeconds(viewer->timeSlider(), 1.5);
    viewer->timeSliderChanged(viewer->timeSlider());
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return std::abs(player->currentTime() - 1.5) < 0.05; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(viewer->resumesAfterSeek());
    Testing::advance(0.1);
    EXPECT_EQ(viewer->currentTimeTextField()->stringValue(), QStringLiteral("00:01"));

    // Playing: paused for the seek, played on once it has finished.
    MediaPlayerControlsView::setSliderSeconds(viewer->timeSlider(), 0.2);
    viewer->timeSliderChanged(viewer->timeSlider());
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return player->currentTime() < 0.3; }));
    viewer->play();
    ASSERT_TRUE(player->isPlaying());
    MediaPlayerControlsView::setSliderSeconds(viewer->timeSlider(), 0.5);
    viewer->timeSliderChanged(viewer->timeSlider());
    EXPECT_FALSE(player->isPlaying()) << "paused while seeking";
    EXPECT_TRUE(viewer->resumesAfterSeek());
    // A second move before the first seek finished: that one is replaced and
    // does not play; the latest does, once there.
    MediaPlayerControlsView::setSliderSeconds(viewer->timeSlider(), 1.0);
    viewer->timeSliderChanged(viewer->timeSlider());
    EXPECT_FALSE(player->isPlaying()) << "the replaced seek does not play";
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return player->isPlaying(); }));
    EXPECT_GE(player->currentTime(), 0.95);
    EXPECT_FALSE(viewer->resumesAfterSeek());
    EXPECT_TRUE(viewer->stopButton()->isEnabled());

    // Stop before a seek has finished: it does not play afterwards.
    MediaPlayerControlsView::setSliderSeconds(viewer->timeSlider(), 0.3);
    viewer->timeSliderChanged(viewer->timeSlider());
    viewer->stop();
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return std::abs(player->currentTime() - 0.3) < 0.05; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(player->isPlaying());

    // Played to the end: stopped by itself, at the length.
    viewer->play();
    ASSERT_TRUE(AudioVideoMediaPanesTestFile::runUntil([&] { return viewer->playButton()->isEnabled(); }));
    EXPECT_FALSE(viewer->stopButton()->isEnabled());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->isAtEnd());
    EXPECT_EQ(viewer->currentTimeTextField()->stringValue(), QStringLiteral("00:02"));
    const QColor last = viewer->avPlayerLayer()->currentFrame().pixelColor(32, 24);
    EXPECT_GT(last.blue(), 180);
    EXPECT_LT(last.red(), 40);

    // Play at the end starts from the beginning.
    viewer->play();
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return player->isPlaying(); }));
    EXPECT_LT(player->currentTime(), 1.0);
    Testing::advance(0.1);
    EXPECT_TRUE(viewer->stopButton()->isEnabled()) << "the restart is not taken for the end";

    // Leaving the pane pauses the film at once.
    viewer->subViewWillBeRemoved();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(viewer->playButton()->isEnabled());
}

// A film that cannot be played shows "00:00" twice with all three controls
// disabled, also when it had been playable before.
TEST_F(AudioVideoMediaPanesTest, AFilmThatFailsDisablesEverything)
{
    MyDocument* document = openAnnasTree(QStringLiteral("VideoBroken"));
    ASSERT_TRUE(document);
    MediaVideo* video = makeMedium<MediaVideo>(QStringLiteral("Film.avi"), AudioVideoMediaPanesTestFile::film());
    ASSERT_TRUE(video);
    auto* pane = openPane<VideoPane>(document, video);
    ASSERT_TRUE(pane && pane->videoSubView());
    Viewer* viewer = pane->videoSubView();
    ASSERT_TRUE(settled(viewer->avPlayer()));
    ASSERT_EQ(viewer->endTimeTextField()->stringValue(), QStringLiteral("00:02"));
    MediaPlayerControlsView::setSliderSeconds(viewer->timeSlider(), 1.5);
    viewer->timeSliderChanged(viewer->timeSlider());
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return viewer->avPlayer()->currentTime() > 1.4; }));
    Testing::advance(0.1);
    ASSERT_EQ(viewer->currentTimeTextField()->stringValue(), QStringLiteral("00:01"));

    struct Case {
        const char* what;
        QByteArray bytes; // empty: the file is removed
    };
    const Case cases[] = {{"damaged", QByteArray("just some words, no film\n")},
                          {"removed", QByteArray()}};
    const QString file = video->videoFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes.isEmpty()) ASSERT_TRUE(QFile::remove(file));
        else ASSERT_TRUE(MediaFixtures::writeFile(file, c.bytes));
        viewer->loadVideo();
        ASSERT_TRUE(MediaFixtures::waitUntil([&] { return viewer->avPlayer()->status() != Status::Loading; }));
        EXPECT_NE(viewer->avPlayer()->status(), Status::ReadyToPlay);
        EXPECT_EQ(viewer->currentTimeTextField()->stringValue(), QStringLiteral("00:00"));
        EXPECT_EQ(viewer->endTimeTextField()->stringValue(), QStringLiteral("00:00"));
        EXPECT_FALSE(viewer->playButton()->isEnabled());
        EXPECT_FALSE(viewer->stopButton()->isEnabled());
        EXPECT_FALSE(viewer->timeSlider()->isEnabled());
        viewer->play();
        EXPECT_FALSE(viewer->avPlayer()->isPlaying());
        EXPECT_FALSE(viewer->playButton()->isEnabled());
    }
}
