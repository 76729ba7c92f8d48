#include "FunctionPanes/Edit/MediaPaneTestSupport.h"
#include "FunctionPanes/ExifPictureFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_MediaRelations.h"
#include "Classes/Foundation/AlertBoxWidget.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView_ImageView.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/Media/EditPictureSheet.h"
#include "Classes/Media/EditPictureView.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/Workspace.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace PictureMediaPaneTestFile {

using Platform::ManagedObjectRef;

// 200 × 100: the left half red, the right half blue.
QImage twoColourPicture()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

bool isPng(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8));
}

class PictureMediaPaneTest : public MediaPaneTestSupport::AnnasTreeFixture {
protected:
    using Pane = EditPictureMediaSheetPane;
    using Viewer = EditPictureMediaSheetPane_PictureSubView;
    using Title = EditPictureMediaSheetPane_TitleContentView;
    using Form = EditPictureMediaSheetPane_InformationContentView;
    static QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), Pane::StringsTable); }

    static constexpr double latitude = 48.858222;
    static constexpr double longitude = -2.294500;

    void SetUp() override
    {
        AnnasTreeFixture::SetUp();
        catchDesktopOpens();
        catchLog();
    }

    // A tree with Anna and Ben, Anna's pane open, and a picture of Anna's
    // (stored as a JPEG with a position) with a region for each of them.
    MyDocument* openTreeWithPicture(const QString& name)
    {
        MyDocument* document = openAnnasTree(name, {QStringLiteral("Ben")});
        ben = person(QStringLiteral("Ben"));
        if (!document || !ben) return nullptr;
        picture = makePicture(anna, QStringLiteral("Harbour"));
        return document;
    }

    MediaPicture* makePicture(BaseObject* owner, const QString& title)
    {
        const Platform::Ref<MediaPicture> made = MediaContainer::createNewMediaPicture(owner);
        held.append(ManagedObjectRef(made.get()));
        made->setPictureData(ExifPictureFixture::jpegWithPosition(twoColourPicture(), latitude, longitude));
        made->setTitle(title);
        made->managedObjectContext()->processPendingChanges();
        return made.get();
    }

    // Anna's region in the left half, Ben's in the right half.
    void addRegions()
    {
        setRegion(anna, QRectF(0.1, 0.6, 0.2, 0.3));
        MediaContainer::addMedia(ben, picture);
        setRegion(ben, QRectF(0.6, 0.2, 0.3, 0.5));
    }
    void setRegion(BaseObject* record, const QRectF& rect)
    {
        const MediaRelationRef relation = MediaContainer::relationForMedia(record, picture);
        ASSERT_TRUE(relation);
        relation->setHasMediaRelationAssignment(true);
        relation->mediaRelationAssignment()->setRect(rect);
    }
    std::optional<QRectF> regionOf(BaseObject* record) const
    {
        const MediaRelationRef relation = MediaContainer::relationForMedia(record, picture);
        if (!relation || !relation->mediaRelationAssignment()) return std::nullopt;
        return relation->mediaRelationAssignment()->rect();
    }

    Pane* openPicturePane(MyDocument* document, MediaPicture* medium) { return openPane<Pane>(document, medium); }

    static void expectRectNear(const std::optional<QRectF>& actual, const QRectF& expected, const char* what)
    {
        ASSERT_TRUE(actual.has_value()) << what;
        EXPECT_NEAR(actual->x(), expected.x(), 1e-6) << what;
        EXPECT_NEAR(actual->y(), expected.y(), 1e-6) << what;
        EXPECT_NEAR(actual->width(), expected.width(), 1e-6) << what;
        EXPECT_NEAR(actual->height(), expected.height(), 1e-6) << what;
    }

    Person* ben = nullptr;
    MediaPicture* picture = nullptr;
};

} // namespace PictureMediaPaneTestFile

using PictureMediaPaneTestFile::PictureMediaPaneTest;

// The picture's pane: the sheet's eight sections with the labels at full
// width, the title and the title form following the medium keystroke by
// keystroke, the bar's picture commands aimed at the viewer (and no map
// button), and the pane's settings.
TEST_F(PictureMediaPaneTest, SheetSectionsTitleAndBar)
{
    MyDocument* document = openTreeWithPicture(QStringLiteral("PictureSheet"));
    ASSERT_TRUE(document);
    Pane* pane = openPicturePane(document, picture);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->mediaPicture(), picture);
    ASSERT_TRUE(pane->editSheetView());
    EXPECT_EQ(Platform::objectFromVariant<MediaPicture>(pane->editSheetView()->currentRootObject()), picture);
    EXPECT_EQ(pane->contentSubViewClassNamesForEditSheetView(pane->editSheetView()),
              (QStringList{QStringLiteral("EditPictureMediaSheetPane_TitleContentView"),
                           QStringLiteral("EditPictureMediaSheetPane_InformationContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_MediaRelations"),
                           QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"),
                           QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"),
                           QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")}));
    for (const QString& name : pane->contentSubViewClassNamesForEditSheetView(pane->editSheetView())) {
        EditSheetViewContentView* page = pane->editSheetView()->currentContentView();
        EXPECT_TRUE(page && page->subViewWithClass(name)) << name.toStdString() << " is built";
        for (qint64 width : {120, 600, 2000})
            EXPECT_EQ(pane->overridePercentageWithOfContentSubViewClass(name, width),
                      name == QLatin1String("SharedEditSheetContentSubView_LabelsContentView") ? 1.0f : -1.0f)
                << name.toStdString() << " at " << width;
    }
    ASSERT_EQ(pane->objectsToAddToToDo().size(), 1);
    EXPECT_EQ(pane->objectsToAddToToDo().first().get(), picture);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), text("_MediaPictureSheetPaneName") + QStringLiteral(" Harbour"));

    Title* title = section<Title>(pane, "EditPictureMediaSheetPane_TitleContentView");
    Form* form = section<Form>(pane, "EditPictureMediaSheetPane_InformationContentView");
    ASSERT_TRUE(title && form);
    EXPECT_EQ(title->title(), QStringLiteral("Harbour"));
    EXPECT_EQ(title->objectToBookmark().get(), picture);
    EXPECT_EQ(title->objectForMedia().get(), nullptr);
    EXPECT_EQ(form->title(), text("_EditPictureMediaSheetPane_InformationContentView_Title"));
    ASSERT_EQ(form->numberOfRows(), 1);
    auto* label = qobject_cast<ControlMatrixLabelTextField*>(form->getControlAtRow(0, 0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->stringValue(), text("_TitleTextField"));
    LightBorderedTextField* field = form->textFieldAtRow(0);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->stringValue(), QStringLiteral("Harbour"));
    auto* window = qobject_cast<Platform::Window*>(field->window());
    ASSERT_TRUE(window);
    window->makeFirstResponder(field);
    field->clear();
    const int redraws = title->observedChanges();
    Testing::typeText(field, QStringLiteral("Qu"));
    EXPECT_EQ(picture->title(), QStringLiteral("Qu"));
    Testing::typeText(field, QStringLiteral("ay"));
    EXPECT_EQ(picture->title(), QStringLiteral("Quay"));
    EXPECT_GT(title->observedChanges(), redraws);
    EXPECT_EQ(title->title(), QStringLiteral("Quay"));
    picture->setTitle(QString());
    EXPECT_EQ(title->title(), text("_UnnamedPicture"));

    // The path's name: the pane name, a blank and the title once there is one.
    struct NameCase {
        std::optional<QString> title;
        QString expected;
    };
    const NameCase names[] = {{std::nullopt, text("_MediaPictureSheetPaneName")},
                              {QString(QLatin1String("")), text("_MediaPictureSheetPaneName") + QLatin1Char(' ')},
                              {QStringLiteral("Mill"), text("_MediaPictureSheetPaneName") + QStringLiteral(" Mill")}};
    for (const NameCase& c : names) {
        const Platform::Ref<MediaPicture> other = MediaContainer::createNewMediaPicture(anna);
        held.append(Platform::ManagedObjectRef(other.get()));
        if (c.title) other->setTitle(*c.title);
        const FunctionPaneDescriptionRef description = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(other.get());
        ASSERT_TRUE(description);
        EXPECT_EQ(Pane::displayNameWithDescription(description.get()), c.expected);
    }

    // The bar: viewer, save | zoom in, zoom out, fit, add to-do | edit.
    Viewer* viewer = pane->pictureSubView();
    ASSERT_TRUE(viewer);
    ButtonBar* bar = document->pathPaneContainerController()->bottomButtonBar();
    ASSERT_TRUE(bar);
    auto actions = [](const QList<Platform::View*>& views, QObject* target) {
        QStringList found;
        for (Platform::View* view : views)
            if (auto* button = qobject_cast<ButtonBarButton*>(view); button && button->target() == target) found << button->action();
        return found;
    };
    EXPECT_EQ(actions(bar->leftViews(), viewer), (QStringList{QStringLiteral("openInPreview:"), QStringLiteral("saveAsFile:")}));
    EXPECT_EQ(actions(bar->centerViews(), viewer),
              (QStringList{QStringLiteral("magnifyPlus:"), QStringLiteral("magnifyMinus:"), QStringLiteral("scaleToFit:")}));
    EXPECT_EQ(actions(bar->rightViews(), viewer), QStringList{QStringLiteral("editPicture:")});
    EXPECT_TRUE(actions(bar->centerViews(), pane).filter(QStringLiteral("Map")).isEmpty()) << "no map button";

    // Settings: the sheet on the left half, the viewer on the right.
    EXPECT_EQ(Pane::classDefaultValueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(),
              (QStringList{QStringLiteral("SharedSubView_EditSheetView"), Pane::PictureSubViewName}));
    EXPECT_EQ(Pane::classDefaultValueForKey(QStringLiteral("SharedSubView_EditSheetView_layoutGridPath")).toString(),
              QStringLiteral("L;0.5;V"));
    EXPECT_EQ(Pane::classDefaultValueForKey(Pane::PictureSubViewName + QStringLiteral("_layoutGridPath")).toString(), QStringLiteral("R"));
    EXPECT_EQ(Viewer::classDefaultValueForKey(QStringLiteral("minFrameSize")).toString(), QStringLiteral("{250, 300}"));
    EXPECT_EQ(viewer->backgroundMode(), 11);
    EXPECT_FALSE(viewer->showHeaderTab());
    EXPECT_EQ(pane->pathPaneBackgroundMode(), 0);
}

// Removing the picture's last record, once confirmed, deletes the medium and
// closes its pane (Anna's shows again), and the description is no longer
// valid; a bookmarked picture replaces the pane instead of stacking on it; a
// request to edit something without a pane changes nothing.
TEST_F(PictureMediaPaneTest, DeletionSelectionAndEditRequests)
{
    MyDocument* document = openTreeWithPicture(QStringLiteral("PictureDelete"));
    ASSERT_TRUE(document);
    PathPaneContainerController* path = document->pathPaneContainerController();
    ASSERT_TRUE(path->currentPaneController());
    const QString annasPaneName = path->currentPaneController()->functionPaneDescription()->functionPaneName();
    Pane* pane = openPicturePane(document, picture);
    ASSERT_TRUE(pane);
    const qsizetype depth = path->functionPaneDescriptionContainer()->functionPaneDescriptions().size();

    // Another picture chosen from the bookmarks takes this pane's place.
    MediaPicture* other = makePicture(anna, QStringLiteral("Mill"));
    pane->editSheetViewRequestsSelectionOfObjct(pane->editSheetView(), Platform::toVariant(other));
    Testing::advance(0.5);
    auto* replaced = qobject_cast<Pane*>(path->currentPaneController());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->mediaPicture(), other);
    EXPECT_EQ(path->functionPaneDescriptionContainer()->functionPaneDescriptions().size(), depth);

    // Nothing to open: the path stays as it is.
    replaced->editSheetViewRequestsEditForObject(replaced->editSheetView(), QVariant());
    replaced->editSheetViewRequestsSelectionOfObjct(replaced->editSheetView(), QVariant());
    Testing::advance(0.5);
    EXPECT_EQ(path->currentPaneController(), replaced);
    EXPECT_EQ(path->functionPaneDescriptionContainer()->functionPaneDescriptions().size(), depth);

    // The picture's only record removed, and the question answered with OK.
    auto* relations = section<SharedEditSheetContentSubView_MediaRelations>(replaced, "SharedEditSheetContentSubView_MediaRelations");
    ASSERT_TRUE(relations);
    ASSERT_EQ(relations->mediaRelationsArray().size(), 1);
    const FunctionPaneDescriptionRef description(replaced->functionPaneDescription());
    EXPECT_TRUE(Pane::isPaneValidForFunctionPaneDescription(description.get()));
    Platform::MenuItem remove;
    remove.setRepresentedObject(Platform::toVariant(relations->mediaRelationsArray().first()));
    relations->removeMediaRelation(&remove);
    auto* alert = qobject_cast<AlertBoxWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(alert);
    for (BezelButton* button : alert->contentView()->findChildren<BezelButton*>())
        if (button->tag() == 0) {
            alert->buttonClicked(button);
            break;
        }
    Testing::advance(0.5);
    EXPECT_TRUE(other->isDeleted() || !other->managedObjectContext());
    EXPECT_FALSE(Pane::isPaneValidForFunctionPaneDescription(description.get()));
    ASSERT_TRUE(path->currentPaneController());
    EXPECT_EQ(path->currentPaneController()->functionPaneDescription()->functionPaneName(), annasPaneName);
    EXPECT_EQ(path->functionPaneDescriptionContainer()->functionPaneDescriptions().size(), depth - 1);
    EXPECT_FALSE(Pane::isPaneValidForFunctionPaneDescription(nullptr));
}

// Zooming doubles and halves within 0.05...10; fitting shows the whole
// picture with a margin, also after zooming.
TEST_F(PictureMediaPaneTest, ZoomAndFit)
{
    MyDocument* document = openTreeWithPicture(QStringLiteral("PictureZoom"));
    ASSERT_TRUE(document);
    Pane* pane = openPicturePane(document, picture);
    ASSERT_TRUE(pane && pane->pictureSubView());
    Viewer* viewer = pane->pictureSubView();
    EditPictureMediaSheetPane_PictureSubView_ImageView* image = viewer->imageView();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mediaPicture(), picture);
    EXPECT_EQ(viewer->scrollView()->documentView(), image);

    auto expectFitted = [&](const char* when) {
        EXPECT_TRUE(image->isScaleToFit()) << when;
        const QSizeF area = viewer->scrollView()->frame().size();
        const QSizeF shown = QSizeF(200, 100) * image->scaling();
        EXPECT_LE(shown.width(), area.width()) << when;
        EXPECT_LE(shown.height(), area.height()) << when;
        EXPECT_NEAR(std::max(shown.width() / area.width(), shown.height() / area.height()), 0.95, 0.01) << when;
    };
    expectFitted("on opening");

    struct ZoomCase {
        double from;
        const char* action;
        double to;
    };
    const ZoomCase cases[] = {{1.0, "magnifyPlus:", 2.0}, {1.0, "magnifyMinus:", 0.5},
                              {8.0, "magnifyPlus:", 10.0}, {0.06, "magnifyMinus:", 0.05},
                              {10.0, "magnifyPlus:", 10.0}};
    for (const ZoomCase& c : cases) {
        image->setScaling(c.from);
        if (QLatin1String(c.action) == QLatin1String("magnifyPlus:")) viewer->magnifyPlus();
        else viewer->magnifyMinus();
        EXPECT_DOUBLE_EQ(image->scaling(), c.to) << c.action << " from " << c.from;
        EXPECT_FALSE(image->isScaleToFit());
    }
    viewer->scaleToFit();
    expectFitted("after zooming");
}

// The picture editor's result: a commit without a change stores nothing,
// cancelling stores nothing, a turn stores the turned picture as PNG that
// still carries the position and turns the regions with it; a crop clips the
// regions it cuts and removes (and logs) those it leaves outside. Each store
// undoes as one step.
TEST_F(PictureMediaPaneTest, EditorResultsAreStoredByTheRules)
{
    MyDocument* document = openTreeWithPicture(QStringLiteral("PictureEdit"));
    ASSERT_TRUE(document);
    addRegions();
    Pane* pane = openPicturePane(document, picture);
    ASSERT_TRUE(pane && pane->pictureSubView());
    Viewer* viewer = pane->pictureSubView();
    const QByteArray original = picture->pictureData();
    ASSERT_TRUE(picture->hasCoordinateFromExif());

    // Done without a change, and cancel.
    viewer->editPicture();
    ASSERT_TRUE(viewer->editPictureSheet());
    viewer->editPictureSheet()->commit();
    Testing::advance(0.5);
    EXPECT_EQ(picture->pictureData(), original) << "untouched without a change";
    viewer->editPicture();
    ASSERT_TRUE(viewer->editPictureSheet());
    viewer->editPictureSheet()->rotateRight();
    viewer->editPictureSheet()->close();
    Testing::advance(0.5);
    EXPECT_EQ(picture->pictureData(), original) << "untouched by a cancel";

    // A quarter turn clockwise, through the editor.
    viewer->editPicture();
    ASSERT_TRUE(viewer->editPictureSheet());
    viewer->editPictureSheet()->rotateRight();
    viewer->editPictureSheet()->commit();
    Testing::advance(0.5);
    const QByteArray turned = picture->pictureData();
    EXPECT_TRUE(PictureMediaPaneTestFile::isPng(turned));
    EXPECT_EQ(picture->picture().size(), QSize(100, 200));
    EXPECT_EQ(viewer->imageView()->image().size(), QSize(100, 200)) << "the viewer shows the new picture";
    EXPECT_TRUE(viewer->imageView()->isScaleToFit());
    EXPECT_TRUE(picture->hasCoordinateFromExif()) << "the position is kept";
    EXPECT_NEAR(picture->latitudeFromExifData(), latitude, 1e-6);
    EXPECT_NEAR(picture->longitudeFromExifData(), longitude, 1e-6);
    // Turned clockwise, the left edge is the top: (x, y, w, h) → (y, 1 − x − w, h, w).
    expectRectNear(regionOf(anna), QRectF(0.6, 0.7, 0.3, 0.2), "Anna's region turned");
    expectRectNear(regionOf(ben), QRectF(0.2, 0.1, 0.5, 0.3), "Ben's region turned");

    // One undo takes back the picture and the regions.
    Platform::UndoManager* undo = picture->managedObjectContext()->undoManager();
    ASSERT_TRUE(undo);
    undo->undo();
    EXPECT_EQ(picture->pictureData(), original);
    expectRectNear(regionOf(anna), QRectF(0.1, 0.6, 0.2, 0.3), "Anna's region back");

    // The left 150 pixels kept: Anna's region (20...60 across) stays whole,
    // Ben's (120...180) is cut at the new edge.
    PictureEdit crop;
    crop.originalSize = QSize(200, 100);
    crop.cropRect = QRectF(0, 0, 150, 100);
    viewer->pictureSheetDidAlterPicture(PictureMediaPaneTestFile::twoColourPicture().copy(0, 0, 150, 100), crop);
    expectRectNear(regionOf(anna), QRectF(20.0 / 150, 0.6, 40.0 / 150, 0.3), "Anna's region moved");
    expectRectNear(regionOf(ben), QRectF(120.0 / 150, 0.2, 30.0 / 150, 0.5), "Ben's region clipped");
    EXPECT_TRUE(picture->hasCoordinateFromExif());

    // Then only the left 100 pixels of that: Ben's region is left outside.
    PictureEdit narrow;
    narrow.originalSize = QSize(150, 100);
    narrow.cropRect = QRectF(0, 0, 100, 100);
    logged.clear();
    viewer->pictureSheetDidAlterPicture(PictureMediaPaneTestFile::twoColourPicture().copy(0, 0, 100, 100), narrow);
    EXPECT_EQ(regionOf(ben), std::nullopt) << "removed";
    EXPECT_TRUE(MediaContainer::relationForMedia(ben, picture)) << "Ben still has the picture";
    EXPECT_TRUE(regionOf(anna).has_value());
    EXPECT_EQ(logged.filter(QStringLiteral("outside")).size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(picture->picture().size(), QSize(100, 100));
    EXPECT_EQ(picture->picture().pixel(10, 10), qRgb(255, 0, 0));
}

// Saving writes the picture as shown as a PNG file, whatever the medium
// stores (here a JPEG); a file that cannot be written is reported with its
// reason and leaves nothing; cancelling writes and shows nothing.
TEST_F(PictureMediaPaneTest, SaveAsPng)
{
    MyDocument* document = openTreeWithPicture(QStringLiteral("PictureSave"));
    ASSERT_TRUE(document);
    Pane* pane = openPicturePane(document, picture);
    ASSERT_TRUE(pane && pane->pictureSubView());
    Viewer* viewer = pane->pictureSubView();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A path below a plain file cannot be written, also with every permission.
    const QString plainFile = folder.filePath(QStringLiteral("plain"));
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString saved = folder.filePath(QStringLiteral("Harbour.png"));
    {
        // An earlier file of that name is replaced whole.
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'z'));
    }

    ASSERT_NO_FATAL_FAILURE(MediaPaneTestSupport::expectSaveCases({{"saved", saved, false},
                                                                   {"unwritable", plainFile + QStringLiteral("/Harbour.png"), true},
                                                                   {"cancelled", QString(), false}},
                                                                  QStringLiteral("png"), text("_SavePictureFailedMessage"),
                                                                  [viewer] { viewer->saveAsFile(); }));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(PictureMediaPaneTestFile::isPng(bytes));
    QImage read;
    ASSERT_TRUE(read.loadFromData(bytes, "png"));
    EXPECT_EQ(read.size(), QSize(200, 100));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";
}

// Each opening in the desktop's viewer writes a new temporary PNG copy and
// opens that.
TEST_F(PictureMediaPaneTest, OpenInViewerMakesANewCopyEachTime)
{
    MyDocument* document = openTreeWithPicture(QStringLiteral("PictureViewer"));
    ASSERT_TRUE(document);
    Pane* pane = openPicturePane(document, picture);
    ASSERT_TRUE(pane && pane->pictureSubView());
    Viewer* viewer = pane->pictureSubView();
    QString second;
    ASSERT_NO_FATAL_FAILURE(MediaPaneTestSupport::expectEachOpeningANewCopy(viewer, opened, QStringLiteral(".png"), second));
    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(PictureMediaPaneTestFile::isPng(file.readAll()));
}

// The position written into a stored PNG reads back in every hemisphere; a
// cut-off PNG, or one whose position comes after the image data, has none.
TEST(PictureMediaPanePng, PositionInThePngReadsBack)
{
    const QImage image = PictureMediaPaneTestFile::twoColourPicture();
    struct Case {
        double latitude, longitude;
    };
    for (const Case c : {Case{48.858222, 2.2945}, Case{-33.856784, 151.215297}, Case{40.689247, -74.044502}, Case{-0.5, -0.25}}) {
        const QByteArray png = EditPictureMediaSheetPane_PictureSubView::pngDataWithCoordinate(image, c.latitude, c.longitude);
        ASSERT_TRUE(PictureMediaPaneTestFile::isPng(png));
        QImage read;
        ASSERT_TRUE(read.loadFromData(png, "png")) << "still a valid PNG";
        EXPECT_EQ(read.pixel(10, 10), qRgb(255, 0, 0));
        double latitude = 0, longitude = 0;
        ASSERT_TRUE(MediaPicture::coordinateFromExifData(png, &latitude, &longitude)) << c.latitude << ", " << c.longitude;
        EXPECT_NEAR(latitude, c.latitude, 1e-7);
        EXPECT_NEAR(longitude, c.longitude, 1e-7);
    }

    const QByteArray png = EditPictureMediaSheetPane_PictureSubView::pngDataWithCoordinate(image, 10, 20);
    const qsizetype exif = png.indexOf("eXIf");
    ASSERT_GT(exif, 0);
    const quint32 length = qFromBigEndian<quint32>(png.constData() + exif - 4);
    // Cut anywhere before the chunk's data ends: no position, and nothing
    // read beyond the bytes given.
    for (qsizetype end = exif - 4; end < exif + 4 + qsizetype(length); ++end) {
        double latitude = -1, longitude = -1;
        EXPECT_FALSE(MediaPicture::coordinateFromExifData(png.left(end), &latitude, &longitude)) << "cut at " << end;
        EXPECT_EQ(latitude, -1);
    }
    // The chunk moved behind the image data is not looked at.
    const QByteArray chunk = png.mid(exif - 4, 12 + length);
    QByteArray late = png;
    late.remove(exif - 4, chunk.size());
    late.insert(late.indexOf("IEND") - 4, chunk);
    EXPECT_FALSE(MediaPicture::coordinateFromExifData(late, nullptr, nullptr));
    EXPECT_FALSE(MediaPicture::coordinateFromExifData(EditPictureMediaSheetPane_PictureSubView::pngData(image), nullptr, nullptr));
}
