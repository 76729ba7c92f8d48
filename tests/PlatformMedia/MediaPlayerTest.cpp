/*
 * Drives a real MediaPlayer through loading, playing, seeking, failing and unloading, with a tone
 * and a short film written into the test root. The helpers write a file and return its path; a
 * test hands that to setFile, waits in settles until the status leaves Loading, and only then
 * plays or seeks. Two clocks are in use: loading, playback and seeks are awaited in real time with
 * waitUntil, while periodic observers are stepped with Testing::advance. Callbacks and recorded
 * signals fill logs local to the test, and the assertions read those.
 */
#include "MediaFixtures.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/VideoView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

using Platform::MediaPlayer;
using Platform::VideoView;

namespace MediaPlayerTestHelpers {

using Status = MediaPlayer::Status;

// A failed write marks the test as failed but the path is still returned: ASSERT macros return
// void, so a function with a result has to use EXPECT.
QString mediaFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(Testing::testRoot()).filePath(name);
    EXPECT_TRUE(MediaFixtures::writeFile(path, bytes));
    return path;
}

// Every call writes the same tone.wav, so a tone of another length replaces the earlier one on
// disk.
QString tone(double seconds = 1.0)
{
    return mediaFile(QStringLiteral("tone.wav"), MediaFixtures::toneWav(seconds));
}

// Half a second of red, then half a second of blue, at 10 frames a second.
QString film()
{
    QList<QColor> frames;
    // Frames 0 to 4 are red and 5 to 9 blue; ten frames at 10 a second make the 1.0 second the
    // load test expects.
    for (int i = 0; i < 10; ++i) frames.append(i < 5 ? QColor(220, 0, 0) : QColor(0, 0, 220));
    return mediaFile(QStringLiteral("film.avi"), MediaFixtures::solidColourAvi(frames, 10, 64, 48));
}

// True for any status but Loading, Failed included, so callers still have to check which one was
// reached. False means waitUntil's ten seconds ran out.
bool settles(MediaPlayer& player)
{
    return MediaFixtures::waitUntil([&] { return player.status() != Status::Loading; });
}

} // namespace MediaPlayerTestHelpers

using namespace MediaPlayerTestHelpers;

TEST(MediaPlayerTest, GeneratedToneAndFilmLoadWithTheirDurations)
{
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to; the file is written
        // only when its case runs.
        QString (*make)();
        double duration;
        bool video;
    };
    const Case cases[] = {
        {"tone", [] { return tone(1.0); }, 1.0, false},
        {"film", [] { return film(); }, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaPlayer player;
        EXPECT_EQ(player.status(), Status::Empty);
        // Connected before setFile, so that changes made during the call are logged too.
        auto statuses = MediaFixtures::record(&player, &MediaPlayer::statusChanged);
        player.setFile(c.make());
        // No events have run since setFile, so Loading has to be set within the call itself, with
        // no duration known yet.
        EXPECT_EQ(player.status(), Status::Loading);
        EXPECT_EQ(player.duration(), 0.0);
        ASSERT_TRUE(settles(player));
        ASSERT_EQ(player.status(), Status::ReadyToPlay) << player.errorString().toStdString();
        EXPECT_NEAR(player.duration(), c.duration, 0.05);
        EXPECT_EQ(player.hasVideo(), c.video);
        EXPECT_EQ(player.currentTime(), 0.0);
        EXPECT_FALSE(player.isPlaying());
        ASSERT_FALSE(statuses->isEmpty());
        EXPECT_EQ(std::get<0>(statuses->last()), Status::ReadyToPlay);
    }
}

TEST(MediaPlayerTest, ToneAndFilmPlayToTheirEndAndStartOverOnPlay)
{
    for (const QString& path : {tone(0.6), film()}) {
        SCOPED_TRACE(path.toStdString());
        MediaPlayer player;
        player.setFile(path);
        ASSERT_TRUE(settles(player));
        ASSERT_EQ(player.status(), Status::ReadyToPlay);
        // Connected after loading, so both logs hold only what playback causes.
        auto ends = MediaFixtures::record(&player, &MediaPlayer::didPlayToEnd);
        auto rates = MediaFixtures::record(&player, &MediaPlayer::rateChanged);
        player.play();
        // Playing may begin only once the event loop has run, hence a wait and not a direct check.
        ASSERT_TRUE(MediaFixtures::waitUntil([&] { return player.isPlaying(); }));
        EXPECT_EQ(player.rate(), 1.0);
        ASSERT_TRUE(MediaFixtures::waitUntil([&] { return !ends->isEmpty(); }));
        EXPECT_EQ(ends->size(), 1);
        EXPECT_FALSE(player.isPlaying());
        EXPECT_TRUE(player.isAtEnd());
        ASSERT_FALSE(rates->isEmpty());
        EXPECT_EQ(std::get<0>(rates->last()), 0.0);

        // At the end, play starts again from the beginning.
        player.play();
        ASSERT_TRUE(MediaFixtures::waitUntil([&] { return player.isPlaying(); }));
        EXPECT_FALSE(player.isAtEnd());
        // Half is 0.3 s for the tone and 0.5 s for the film; a player that stayed at its end would
        // report about the full length.
        EXPECT_LT(player.currentTime(), player.duration() / 2);
        player.pause();
        EXPECT_FALSE(player.isPlaying());
    }
}

TEST(MediaPlayerTest, FilesThatCannotBePlayedFailAndIgnoreCommands)
{
    struct Case {
        const char* name;
        QString path;
    };
    const QString root = Testing::testRoot();
    const Case cases[] = {
        {"missing file", QDir(root).filePath(QStringLiteral("missing.wav"))},
        {"text named as sound", mediaFile(QStringLiteral("notes.wav"), QByteArray("just some words, no sound\n"))},
        {"empty file", mediaFile(QStringLiteral("empty.mp4"), QByteArray())},
        {"folder", root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaPlayer player;
        player.setFile(c.path);
        ASSERT_TRUE(settles(player));
        EXPECT_EQ(player.status(), Status::Failed);
        EXPECT_FALSE(player.errorString().isEmpty());
        EXPECT_EQ(player.duration(), 0.0);
        player.play();
        EXPECT_FALSE(player.isPlaying());
        bool called = false;
        // Both flags start as the opposite of what is expected, so the checks pass only if the
        // callback really ran and passed false.
        bool finished = true;
        player.seek(0.5, [&](bool f) {
            called = true;
            finished = f;
        });
        // No events are run after seek, so on a failed file the callback has to come from within
        // the call.
        EXPECT_TRUE(called);
        EXPECT_FALSE(finished);
    }
}

TEST(MediaPlayerTest, ALoadedFileCanBeReplacedAndUnloaded)
{
    MediaPlayer player;
    player.setFile(QDir(Testing::testRoot()).filePath(QStringLiteral("missing.wav")));
    ASSERT_TRUE(settles(player));
    ASSERT_EQ(player.status(), Status::Failed);
    // The failed status must not stick: the same player takes a good file next.
    player.setFile(tone(0.5));
    ASSERT_TRUE(settles(player));
    EXPECT_EQ(player.status(), Status::ReadyToPlay);
    EXPECT_NEAR(player.duration(), 0.5, 0.05);
    player.setFile(QString());
    // An empty path unloads at once, so there is nothing to wait for with settles.
    EXPECT_EQ(player.status(), Status::Empty);
    EXPECT_EQ(player.duration(), 0.0);
}

TEST(MediaPlayerTest, SeeksCompleteOnceTheLatestWinsAndTargetsAreClamped)
{
    MediaPlayer player;
    player.setFile(tone(1.0));
    ASSERT_TRUE(settles(player));
    ASSERT_EQ(player.status(), Status::ReadyToPlay);

    QList<std::pair<int, bool>> completions;
    player.seek(0.2, [&](bool f) { completions.append({1, f}); });
    // Issued before any event runs, while the first seek is still pending.
    player.seek(0.5, [&](bool f) { completions.append({2, f}); });
    // The replaced seek is told at once; the latest once the player is there.
    ASSERT_EQ(completions.size(), 1);
    EXPECT_EQ(completions[0], std::make_pair(1, false));
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return completions.size() == 2; }));
    EXPECT_EQ(completions[1], std::make_pair(2, true));
    EXPECT_NEAR(player.currentTime(), 0.5, 0.02);
    EXPECT_FALSE(player.isPlaying());

    struct Case {
        double target;
        double expected;
    };
    // Targets are held to the file's length: -3.0 lands on 0.0 and 25.0 on 1.0, while 0.25 is
    // kept.
    for (const Case& c : {Case{-3.0, 0.0}, Case{25.0, 1.0}, Case{0.25, 0.25}}) {
        SCOPED_TRACE(c.target);
        bool done = false;
        // Stores the result and not just the call, so a seek reported as unfinished would leave
        // the wait below to time out.
        player.seek(c.target, [&](bool f) { done = f; });
        ASSERT_TRUE(MediaFixtures::waitUntil([&] { return done; }));
        EXPECT_NEAR(player.currentTime(), c.expected, 0.02);
    }

    // A seek the player is destroyed before completing never calls back.
    auto doomed = std::make_unique<MediaPlayer>();
    doomed->setFile(tone(1.0));
    ASSERT_TRUE(settles(*doomed));
    bool calledAfterDeath = false;
    doomed->seek(0.3, [&](bool) { calledAfterDeath = true; });
    doomed.reset();
    // Gives a callback still in the queue its chance to arrive before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(calledAfterDeath);
}

TEST(MediaPlayerTest, SettingTheTimeWhileStoppedIsWherePlayStarts)
{
    MediaPlayer player;
    player.setFile(tone(1.0));
    ASSERT_TRUE(settles(player));
    player.setCurrentTime(0.7);
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return std::abs(player.currentTime() - 0.7) < 0.02; }));
    player.play();
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return player.isPlaying(); }));
    // Slightly under 0.7 to allow for imprecise positioning; play from the beginning would report
    // a time near zero.
    EXPECT_GE(player.currentTime(), 0.65);
}

TEST(MediaPlayerTest, PeriodicObserversReportTheTimeOnTheRunLoopUntilRemoved)
{
    auto player = std::make_unique<MediaPlayer>();
    player->setFile(tone(1.0));
    ASSERT_TRUE(settles(*player));
    // The player is placed at 0.4 and never played, so its time stands still and each report must
    // carry that value.
    bool seekDone = false;
    player->seek(0.4, [&](bool f) { seekDone = f; });
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return seekDone; }));

    QList<double> reported;
    QList<double> other;
    const quint64 token = player->addPeriodicTimeObserver(0.1, [&](double t) { reported.append(t); });
    player->addPeriodicTimeObserver(0.25, [&](double t) { other.append(t); });
    EXPECT_NE(token, 0u);
    // In 0.35 s the 0.1 observer fires at 0.1, 0.2 and 0.3, the 0.25 one just once.
    Testing::advance(0.35);
    ASSERT_EQ(reported.size(), 3);
    for (double t : reported) EXPECT_NEAR(t, 0.4, 0.02);
    EXPECT_EQ(other.size(), 1);

    player->removeTimeObserver(token);
    // The clock now stands at 0.85: the remaining observer has added 0.5 and 0.75, making three,
    // and the removed one nothing.
    Testing::advance(0.5);
    EXPECT_EQ(reported.size(), 3);
    EXPECT_EQ(other.size(), 3);

    player.reset();
    // Four more intervals of 0.25 pass, but the observers ended with their player.
    Testing::advance(1.0);
    EXPECT_EQ(other.size(), 3);
}

TEST(MediaPlayerTest, FilmFramesReachTheVideoViewFittedInItsBounds)
{
    VideoView view(QRectF(0, 0, 200, 100));
    EXPECT_TRUE(view.frameRect().isEmpty());
    MediaPlayer player;
    player.setVideoView(&view);
    player.setFile(film());
    ASSERT_TRUE(settles(player));
    ASSERT_EQ(player.status(), Status::ReadyToPlay);
    auto ends = MediaFixtures::record(&player, &MediaPlayer::didPlayToEnd);
    player.play();
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return !ends->isEmpty(); }));
    ASSERT_FALSE(view.currentFrame().isNull());
    EXPECT_EQ(view.currentFrame().size(), QSize(64, 48));
    // The last frames are blue.
    const QColor last = view.currentFrame().pixelColor(32, 24);
    // The frames were written as (0, 0, 220); the loose limits leave room for colour conversion on
    // the way to the view.
    EXPECT_LT(last.red(), 40);
    EXPECT_GT(last.blue(), 180);
    // 64 × 48 in 200 × 100: the full height, centred.
    const QRectF rect = view.frameRect();
    EXPECT_NEAR(rect.height(), 100.0, 0.01);
    EXPECT_NEAR(rect.width(), 100.0 * 64 / 48, 0.01);
    EXPECT_NEAR(rect.center().x(), 100.0, 0.01);

    // What a user sees: the frame between black bars.
    const QImage shown = view.grab().toImage();
    // The picture is about 133 wide and centred, so it covers x from 33 to 167: x = 5 lies in the
    // left bar, x = 100 in the picture.
    EXPECT_EQ(shown.pixelColor(5, 50), QColor(Qt::black));
    const QColor middle = shown.pixelColor(100, 50);
    EXPECT_GT(middle.blue(), 180);
    EXPECT_LT(middle.red(), 40);
}

TEST(MediaPlayerTest, AFilmPlaysOnToItsEndWhenItsViewGoesAway)
{
    auto view = std::make_unique<VideoView>(QRectF(0, 0, 200, 100));
    MediaPlayer player;
    player.setVideoView(view.get());
    player.setFile(film());
    ASSERT_TRUE(settles(player));
    auto ends = MediaFixtures::record(&player, &MediaPlayer::didPlayToEnd);
    player.play();
    // Waits for a first frame, so the view is destroyed while the film is feeding it.
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return view->frameCount() > 0; }));
    view.reset();
    // The player has to forget the view by itself, since nobody calls setVideoView again.
    EXPECT_EQ(player.videoView(), nullptr);
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return !ends->isEmpty(); }));
    EXPECT_TRUE(player.isAtEnd());
}
