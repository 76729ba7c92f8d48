// The whole application as a new user meets it: the sample tree and real
// GEDCOM files opened through the document controller, every function of the
// sidebar chosen, the first, a middle and the last row of each list clicked,
// every record kind's edit pane opened on a record rich in media, sources,
// notes and relatives, and every bottom-bar button (and each item of its
// menu) pressed. Nothing may fault, and every press must do something that
// shows: a widget, sheet, window, alert or panel, a change of the path, the
// function or the tree, the pasteboard, the focus or an opened address.

#include "support/AppDriver.h"
#include "support/TestSupport.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include "Classes/Foundation/ButtonBarButtons.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace SmokeTestFile {

QString sharedGedcomFolder()
{
    // Beside the project's root, as the shared files are kept.
    return QDir::cleanPath(QStringLiteral(ORVANTA_SOURCE_DIR "/../shared/gedcom"));
}

// Functions whose pane is not built yet show the placeholder; their
// buttons are the placeholder's.
bool showsAPane(MyDocument* document)
{
    return !AppDriver::currentPaneClassName(document).isEmpty();
}

// Commands whose effect the walk's starting point may already show: "Fit"
// on a picture the pane shows fitted from the start, and on a map that has
// no geolocated place to fit (the shared files have no coordinates).
bool mayShowNothing(const QString& function, const QString& action)
{
    // The 3D tree's generations and the globe's zoom change only their
    // OpenGL drawing, which the offscreen platform the smoke test runs on
    // does not have.
    return action == QLatin1String("scaleToFit:")
        || (function == QLatin1String("MapsDiagram") && action == QLatin1String("sizeToFit:"))
        || (function == QLatin1String("NewVirtualTree") && action == QLatin1String("collectModeChanged:"))
        || (function == QLatin1String("NewVirtualGlobe")
            && (action == QLatin1String("zoomIn:") || action == QLatin1String("zoomOut:")));
}

class SmokeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppDriver::registerApplicationClasses();
        AppDriver::answerEverythingQuietly();
        app = std::make_unique<AppDriver::Application>();
    }

    void TearDown() override
    {
        app.reset();
        Testing::answerer().reset();
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << "unexpected " << qPrintable(what); });
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
    }

    void fault(const QString& where, const QString& what) { faults.append(where + QStringLiteral(": ") + what); }

    void checkTree(MyDocument* document, const QString& where)
    {
        const QString broken = AppDriver::checkRelations(document->managedObjectContext());
        if (!broken.isEmpty()) fault(where, broken);
    }

    // The first, a middle and the last row of every list the pane shows.
    void clickRowsOfLists(MyDocument* document, const QString& where)
    {
        const QList<QAbstractItemView*> lists = AppDriver::visibleLists(document);
        for (int i = 0; i < lists.size(); ++i) {
            const QList<QAbstractItemView*> now = AppDriver::visibleLists(document);
            if (i >= now.size()) break;
            QAbstractItemView* list = now.at(i);
            const int rows = AppDriver::rowCount(list);
            for (int row : {0, rows / 2, rows - 1}) {
                if (row < 0 || row >= AppDriver::rowCount(list)) continue;
                AppDriver::clickRow(list, row);
                AppDriver::settle(0.3);
                if (!AppDriver::visibleLists(document).contains(list)) break; // the pane changed under the click
            }
            checkTree(document, where + QStringLiteral(", ") + AppDriver::describeList(list));
        }
    }

    // Presses every enabled button of the bottom bar, and every item of a
    // pop-up button's menu, each from the same starting point.
    void pressEveryButton(MyDocument* document, const QString& functionIdentifier, const QString& where)
    {
        const int count = int(AppDriver::bottomBarButtons(document).size());
        for (int i = 0; i < count; ++i) {
            QList<ButtonBarButton*> buttons = AppDriver::bottomBarButtons(document);
            if (i >= buttons.size()) break;
            const QString name = AppDriver::describeButton(buttons.at(i));
            QStringList choices{QString()};
            if (AppDriver::isPopUpButton(buttons.at(i))) {
                choices = AppDriver::menuItemTitles(buttons.at(i));
                AppDriver::dismissAll(document, keep);
                if (choices.isEmpty()) fault(where, name + QStringLiteral(" offers an empty menu"));
            }
            for (const QString& choice : choices) {
                buttons = AppDriver::bottomBarButtons(document);
                ButtonBarButton* button = i < buttons.size() ? buttons.at(i) : nullptr;
                if (!button || AppDriver::describeButton(button) != name) break; // the bar changed
                const QString what = choice.isEmpty() ? name : name + QStringLiteral(" → \"") + choice + QLatin1Char('"');
                AppDriver::Snapshot before = AppDriver::snapshot(document);
                AppDriver::press(button, choice);
                AppDriver::settle(0.5);
                AppDriver::Snapshot after = AppDriver::snapshot(document, false);
                if (!choice.isEmpty()) after.menusShown = before.menusShown; // the menu itself is not the item's doing
                after.pixels = before.pixels;
                if (AppDriver::difference(before, after).isEmpty()) {
                    AppDriver::addPixels(after, document);
                    if (AppDriver::difference(before, after).isEmpty() && !mayShowNothing(functionIdentifier, button->action()))
                        fault(where, what + QStringLiteral(" does nothing"));
                }
                AppDriver::dismissAll(document, keep);
                checkTree(document, where + QStringLiteral(" after ") + what);
                // Back to where the walk stands.
                if (AppDriver::snapshot(document).function != functionIdentifier) AppDriver::selectFunction(document, functionIdentifier);
                restorePath(document, before.pathLength);
            }
        }
    }

    void restorePath(MyDocument* document, qint64 length)
    {
        for (int guard = 0; guard < 8 && AppDriver::snapshot(document).pathLength > length; ++guard) {
            if (PathPaneContainerController* controller = document->pathPaneContainerController()) controller->removeLastFunctionPane();
            AppDriver::settle(0.3);
        }
    }

    void walkEveryFunction(MyDocument* document, const QString& tree, bool pressButtons)
    {
        keep = AppDriver::snapshot(document).windows;
        for (const AppDriver::Function& function : AppDriver::functions(document)) {
            const QString where = tree + QStringLiteral(" / ") + function.identifier;
            SCOPED_TRACE(qPrintable(where));
            ASSERT_TRUE(AppDriver::selectFunction(document, function.identifier)) << qPrintable(where);
            if (!showsAPane(document)) continue;
            clickRowsOfLists(document, where);
            if (pressButtons) pressEveryButton(document, function.identifier, where);
            AppDriver::dismissAll(document, keep);
        }
    }

    // For every record kind with an edit pane: the record with the most
    // related objects (media, sources, notes, relatives), its pane opened on
    // the persons function's path, its lists clicked and buttons pressed.
    void openEveryRecordKind(MyDocument* document, const QString& tree, bool pressButtons)
    {
        Platform::ManagedObjectContext* context = document->managedObjectContext();
        keep = AppDriver::snapshot(document).windows;
        QSet<QString> seen;
        for (const ObjectEditFunctionPaneDescriptions::EditPane& kind : ObjectEditFunctionPaneDescriptions::editPanes()) {
            if (seen.contains(kind.entityName) || !context->entity(kind.entityName)) continue;
            seen.insert(kind.entityName);
            Platform::FetchRequest request(kind.entityName);
            request.includesSubentities = false;
            Platform::ManagedObjectRef richest;
            qint64 most = -1;
            for (const Platform::ManagedObjectRef& record : context->executeFetchRequest(request)) {
                qint64 related = 0;
                for (const QString& key : record->entity()->relationshipNames())
                    related += record->entity()->property(key)->kind == Platform::EntityDescription::PropertyKind::ToMany
                                   ? record->countForKey(key)
                                   : (record->objectForKey(key) ? 1 : 0);
                if (related > most) {
                    most = related;
                    richest = record;
                }
            }
            if (!richest) continue;
            const QString where = tree + QStringLiteral(" / ") + kind.functionPaneName + QStringLiteral(" of ") + richest->description();
            SCOPED_TRACE(qPrintable(where));
            ASSERT_TRUE(AppDriver::selectFunction(document, QStringLiteral("EditPersonSheet")));
            ASSERT_TRUE(AppDriver::openEditPane(document, dynamic_cast<BaseObject*>(richest.get()))) << qPrintable(where);
            EXPECT_EQ(AppDriver::snapshot(document).topPane, kind.functionPaneName);
            clickRowsOfLists(document, where);
            if (pressButtons) pressEveryButton(document, QStringLiteral("EditPersonSheet"), where);
            AppDriver::dismissAll(document, keep);
            restorePath(document, 1);
        }
    }

    std::unique_ptr<AppDriver::Application> app;
    QList<QPointer<QWidget>> keep;
    QStringList faults;
};

TEST_F(SmokeTest, EveryFunctionListAndButtonOfTheSampleTree)
{
    QString error;
    MyDocument* document = app->openSampleTree(&error);
    ASSERT_TRUE(document) << qPrintable(error);
    walkEveryFunction(document, QStringLiteral("Sample Tree"), true);
    openEveryRecordKind(document, QStringLiteral("Sample Tree"), true);
}

// One test per file, so that they run side by side.
class SmokeGedcomTest : public SmokeTest, public ::testing::WithParamInterface<QString> {};

// Every file's functions, lists and record panes; the buttons, whose
// effects depend little on the data, on the files of other programs' kinds
// (media references; an ANSI file) besides the sample tree.
TEST_P(SmokeGedcomTest, EveryFunctionListAndButtonOfAnImportedFile)
{
    const QString path = QDir(sharedGedcomFolder()).filePath(GetParam());
    if (!QFileInfo::exists(path)) GTEST_SKIP() << "no shared GEDCOM file " << qPrintable(path);
    const bool pressButtons = GetParam() == QLatin1String("kennedy.ged") || GetParam() == QLatin1String("washington.ged");
    QString error;
    MyDocument* document = app->importGedcom(path, &error);
    ASSERT_TRUE(document) << qPrintable(error);
    walkEveryFunction(document, GetParam(), pressButtons);
    openEveryRecordKind(document, GetParam(), pressButtons);
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, SmokeGedcomTest,
                         ::testing::Values(QStringLiteral("basic.ged"), QStringLiteral("bronte.ged"), QStringLiteral("shakespeare.ged"),
                                           QStringLiteral("bach.ged"), QStringLiteral("kennedy.ged"), QStringLiteral("bourbon.ged"),
                                           QStringLiteral("tudor.ged"), QStringLiteral("washington.ged"), QStringLiteral("ivar.ged")),
                         [](const ::testing::TestParamInfo<QString>& info) { return QFileInfo(info.param).baseName().toStdString(); });

} // namespace SmokeTestFile
