#include "Classes/Application/ApplicationMain.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ApplicationMain, ScreenshotOfTheFrontWindowIsAPng)
{
    QString error;
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    EXPECT_FALSE(renderFrontWindowToPng(QDir(Testing::testRoot()).filePath("none.png"), &error));
    EXPECT_EQ(error, QStringLiteral("no window is open"));

    QWidget* window = createStartWindow();
    window->show();
    const QString path = QDir(Testing::testRoot()).filePath("front.png");
    ASSERT_TRUE(renderFrontWindowToPng(path, &error)) << qPrintable(error);
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window->size() * window->devicePixelRatio());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvanta"));
    window->close();
}

#include <QCoreApplication>
#include <QProcess>

TEST(ApplicationMain, TheProgramWritesAScreenshotAndQuits)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/orvanta");
    ASSERT_TRUE(QFileInfo::exists(program));
    const QString path = QDir(Testing::testRoot()).filePath("program.png");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Keep the program's settings and databases out of the user's home.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Testing::testRoot() + QStringLiteral("/xdg-config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Testing::testRoot() + QStringLiteral("/xdg-data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), Testing::testRoot() + QStringLiteral("/xdg-cache"));
    process.setProcessEnvironment(env);
    process.start(program, {QStringLiteral("--screenshot"), path});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    EXPECT_FALSE(QImage(path).isNull());

    QProcess missing;
    missing.setProcessEnvironment(env);
    missing.start(program, {QStringLiteral("--screenshot")});
    ASSERT_TRUE(missing.waitForFinished(60000));
    EXPECT_EQ(missing.exitCode(), 2);
}
