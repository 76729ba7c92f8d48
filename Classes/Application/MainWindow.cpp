#include "Classes/Application/MainWindow.h"

#include "Classes/Application/MyDocument.h"
#include "Classes/Application/PathPaneContainerControllerPlaceholder.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Nib.h"

MainWindow::MainWindow(const QSizeF& contentSize, QWidget* parent)
    : PathPaneContainerWindow(contentSize, parent)
{
    // The frame is kept per tree file; the document restores it next time.
    Platform::NotificationCenter::defaultCenter().addObserver(
        this, Platform::WindowWillCloseNotification, QVariant::fromValue(static_cast<QObject*>(this)),
        [this](const Platform::Notification&) { storeFrameForDocumentFile(); });
}

void MainWindow::storeFrameForDocumentFile()
{
    PathPaneContainerController* controller = pathPaneContainerController();
    auto* document = controller ? qobject_cast<MyDocument*>(controller->document()) : nullptr;
    if (!document || !document->fileURL().isLocalFile()) return;
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    defaults->setObject(MyDocument::stringFromRect(MyDocument::windowFrame(this)),
                        MyDocument::windowPositionKeyForPath(document->fileURL().toLocalFile()));
    defaults->synchronize();
}

MainWindow::~MainWindow()
{
    if (PathPaneContainerController* controller = pathPaneContainerController())
        if (controller->placeholderDelegate() == this) controller->setPlaceholderDelegate(nullptr);
}

void MainWindow::registerDocumentNib()
{
    const QString name = Platform::Nib::canonicalName(DocumentNibName);
    if (Platform::Nib::hasNib(name)) return;
    PathPaneContainerController::registerNib();
    Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
        auto* window = nib.make<MainWindow>();
        const PathPaneContainerWindowParts parts = makePathPaneContainerWindowParts(nib, window);
        auto* controller = nib.make<PathPaneContainerController>();
        controller->setDocument(nib.owner());
        nib.addTopLevelObject(window);
        nib.addTopLevelObject(controller);
        nib.connectOutlet(controller, QStringLiteral("containerView"), parts.paneArea);
        nib.connectOutlet(controller, QStringLiteral("bottomButtonBar"), parts.bottomButtonBar);
        nib.connectOutlet(nib.owner(), QStringLiteral("window"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("mainWindow"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("pathPaneContainerController"), controller);
    });
}

void MainWindow::setPathPaneContainerController(QObject* controller)
{
    PathPaneContainerWindow::setPathPaneContainerController(controller);
    if (PathPaneContainerController* container = pathPaneContainerController()) container->setPlaceholderDelegate(this);
}

MainWindow::PlaceholderContent MainWindow::placeholderContentForCategory(const QString& categoryIdentifier,
                                                                         bool treeHasPersons)
{
    struct Row {
        const char* category;
        const char* image;
        const char* keyPart;
    };
    static const Row rows[] = {
        {"editCategory", "EditPanePlaceholder", "EditCategory"},
        {"viewCategory", "ViewPanePlaceholder", "ViewCategory"},
        {"reportsCategory", "ReportsPanePlaceholder", "ReportsCategory"},
        {"publishCategory", "ExportPanePlaceholder", "PublishCategory"},
    };
    for (const Row& row : rows) {
        if (categoryIdentifier != QLatin1String(row.category)) continue;
        const QString suffix = treeHasPersons ? QStringLiteral("_PersonsPresent") : QStringLiteral("_NoPersonsPresent");
        return {QLatin1String(row.image), QStringLiteral("_PathPanePlaceholder_") + QLatin1String(row.keyPart) + suffix};
    }
    return {};
}

BasePathPaneContainerControllerPlaceholder* MainWindow::pathPaneContainerControllerRequestsPlaceholder(
    PathPaneContainerController*)
{
    auto* placeholder = new PathPaneContainerControllerTextAndImagePlaceholder;
    const QString category = selectedCategoryIdentifier();
    if (category.isEmpty()) return placeholder;
    const PlaceholderContent content = placeholderContentForCategory(category, treeHasPersons());
    if (!content.imageName.isEmpty()) placeholder->setImage(Platform::Images::imageNamed(content.imageName));
    if (!content.textKey.isEmpty()) placeholder->setText(Platform::localizedString(content.textKey));
    return placeholder;
}

bool MainWindow::treeHasPersons() const
{
    PathPaneContainerController* controller = pathPaneContainerController();
    auto* document = controller ? qobject_cast<MyDocument*>(controller->document()) : nullptr;
    Platform::ManagedObjectContext* context = document ? document->managedObjectContext() : nullptr;
    return context && ContextAdditions::personCountInContext(*context) != 0;
}
