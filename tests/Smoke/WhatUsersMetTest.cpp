// The faults a new user met, walked as the user walked them: the sample
// tree's sources with the records that cite them, a person with a picture,
// and the families of a real GEDCOM file with their children. Each showed
// records that only a temporary reference had held, already freed.

#include "support/AppDriver.h"
#include "support/TestSupport.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Platform/UI/Button.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/Edit/PersonConnectionBorderBarView.h"
#include "Classes/FunctionPanes/Edit/SourceObjectsContentView_SourceObjectsContentView.h"
#include "Classes/Media/TiledImagesViewer.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TableModels.h"

#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace WhatUsersMetTestFile {

// Gives each test its own application, with questions answered quietly, and a way to find the main
// list of the chosen function.
class WhatUsersMetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppDriver::registerApplicationClasses();
        AppDriver::answerEverythingQuietly();
        app = std::make_unique<AppDriver::Application>();
    }

    void TearDown() override
    {
        // The application goes first, while the quiet answers from SetUp still stand; only then
        // are they cleared and anything unexpected made a test failure.
        app.reset();
        Testing::answerer().reset();
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << "unexpected " << qPrintable(what); });
    }

    // The function's own list of records (the widest list of the window).
    QAbstractItemView* recordList(MyDocument* document)
    {
        // Width is measured in rows, not pixels. The strict comparison keeps the first list on a
        // tie: with 3, 12 and 12 rows the second list wins. With no visible list the result is
        // null, which the callers assert against. Call it after selectFunction, since it looks
        // only at what is showing.
        QAbstractItemView* widest = nullptr;
        for (QAbstractItemView* list : AppDriver::visibleLists(document))
            if (!widest || AppDriver::rowCount(list) > AppDriver::rowCount(widest)) widest = list;
        return widest;
    }

    std::unique_ptr<AppDriver::Application> app;
};

TEST_F(WhatUsersMetTest, TheSampleTreesSourcesShowTheRecordsThatCiteThem)
{
    QString error;
    MyDocument* document = app->openSampleTree(&error);
    ASSERT_TRUE(document) << qPrintable(error);
    ASSERT_TRUE(AppDriver::selectFunction(document, QStringLiteral("EditSourceSheet")));
    QAbstractItemView* sources = recordList(document);
    ASSERT_TRUE(sources);
    const int rows = AppDriver::rowCount(sources);
    // A minimum keeps the loop below from passing on a nearly empty list.
    ASSERT_GE(rows, 10);
    int citingRecordsShown = 0;
    for (int row = 0; row < rows; ++row) {
        AppDriver::clickRow(sources, row);
        AppDriver::settle(0.3);
        // Looked up again after every click, so that no pointer from the previous row's pane is
        // used.
        const auto sections = document->mainWindowAsWindow()->findChildren<SourceObjectsContentView_SourceObjectsContentView*>();
        ASSERT_EQ(sections.size(), 1) << "row " << row;
        SourceObjectsContentView_SourceObjectsContentView* citedBy = sections.first();
        // A source without citations passes with no checks; the total after the loop makes sure
        // that enough citations were seen overall.
        for (qint64 i = 0; i < citedBy->numberOfRows(); ++i) {
            const QVariant citation = citedBy->representedObjectForRow(i);
            const QString record = citedBy->valueForRowWithRepresentedObject(citation, 1).toString();
            EXPECT_FALSE(record.isEmpty()) << "row " << row << ", citation " << i;
            ++citingRecordsShown;
        }
    }
    EXPECT_GT(citingRecordsShown, 20);
}

TEST_F(WhatUsersMetTest, APersonWithAPictureShowsItInTheMediaSection)
{
    QString error;
    MyDocument* document = app->openSampleTree(&error);
    ASSERT_TRUE(document) << qPrintable(error);
    ASSERT_TRUE(AppDriver::selectFunction(document, QStringLiteral("EditPersonSheet")));
    // The search below needs itemAtRow to get from a row to its Person, so the list must be an
    // outline view; any other kind gives null here.
    auto* persons = dynamic_cast<Platform::OutlineView*>(recordList(document));
    ASSERT_TRUE(persons);
    int pictured = 0;
    for (const QString& name : {QStringLiteral("Oliver Brekke"), QStringLiteral("Halvor Olsen Brekke")}) {
        SCOPED_TRACE(qPrintable(name));
        int row = -1;
        // Rows that hold no Person are passed over, and the row < 0 condition stops the search at
        // the first match. If the name is not found, row stays -1 and the assertion after the loop
        // fails.
        for (int r = 0; r < persons->numberOfRows() && row < 0; ++r)
            if (auto* person = Platform::objectFromVariant<Person>(persons->itemAtRow(r)); person && person->fullName() == name) row = r;
        ASSERT_GE(row, 0);
        AppDriver::clickRow(persons, row);
        // The thumbnails are read by workers: wait for them, briefly.
        TiledImagesViewer* viewer = nullptr;
        bool loaded = false;
        QElapsedTimer clock;
        clock.start();
        // Polls about every 0.2 seconds and leaves as soon as the pictures are in, so the ten
        // seconds are spent only when something fails to load.
        while (!loaded && clock.elapsed() < 10000) {
            AppDriver::settle(0.2);
            // Settling comes before the lookup, so even the first round sees the window after the
            // click has had time to act. The viewer is fetched anew each round because the pane
            // may not have one yet.
            const auto viewers = document->mainWindowAsWindow()->findChildren<TiledImagesViewer*>();
            viewer = viewers.isEmpty() ? nullptr : viewers.first();
            // The check for an empty list matters: all_of is true for no items, and a viewer still
            // without thumbnails would count as loaded.
            loaded = viewer && !viewer->itemViews().isEmpty()
                  && std::all_of(viewer->itemViews().begin(), viewer->itemViews().end(),
                                 [](TiledImagesViewerItemView* item) { return !item->image().isNull(); });
        }
        // Stops here if the wait ended without a viewer, since the count below reads through the
        // pointer.
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(loaded) << "every picture of the person shows";
        pictured += int(viewer->itemViews().size());
    }
    // Loaded requires at least one item view, so two persons who both pass bring the sum to 2 or
    // more.
    EXPECT_GE(pictured, 2);
}

TEST_F(WhatUsersMetTest, TheFamiliesOfARealFileShowTheirChildren)
{
    const QString path = QDir::cleanPath(QStringLiteral(ORVANTA_SOURCE_DIR "/../shared/gedcom/kennedy.ged"));
    // Checked before the import, so a checkout without the shared folder reports a skip and not a
    // failure.
    if (!QFileInfo::exists(path)) GTEST_SKIP() << "no shared GEDCOM file " << qPrintable(path);
    QString error;
    MyDocument* document = app->importGedcom(path, &error);
    ASSERT_TRUE(document) << qPrintable(error);
    ASSERT_TRUE(AppDriver::selectFunction(document, QStringLiteral("EditFamilySheet")));
    QAbstractItemView* families = recordList(document);
    ASSERT_TRUE(families);
    const int rows = AppDriver::rowCount(families);
    ASSERT_GE(rows, 20);
    int childrenShown = 0;
    for (int row = 0; row < rows; ++row) {
        AppDriver::clickRow(families, row);
        AppDriver::settle(0.3);
        for (PersonConnectionBorderBarViewSubView* tile :
             document->mainWindowAsWindow()->findChildren<PersonConnectionBorderBarViewSubView*>()) {
            // findChildren also returns hidden tiles, and a tile may have no person; neither shows
            // a record that could be checked.
            if (!tile->isVisible() || !tile->person()) continue;
            EXPECT_FALSE(tile->person()->isDeleted());
            EXPECT_FALSE(tile->person()->fullName().isEmpty()) << "row " << row;
            // Counts tiles, not distinct persons: someone shown under two families adds two.
            ++childrenShown;
        }
    }
    // Asks for more than one tile per family on average; 20 families need at least 21, though a
    // single family may show none.
    EXPECT_GT(childrenShown, rows);
}

} // namespace WhatUsersMetTestFile
