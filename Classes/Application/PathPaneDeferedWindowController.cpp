/*
 * Gives one pane a window of its own and keeps that window's title in the form "root pane -
 * document". The constructor registers the nib and loads the window, which fills the container
 * controller's outlet; only then can document and description be handed over. Later changes arrive
 * through setDocument or the window's own title signal, and both end in synchronizeTitle, which
 * puts the combined title back.
 */
#include "Classes/Application/PathPaneDeferedWindowController.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/Application/MainMenu.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/PathPaneContainerWindow.h"
#include "Platform/Base/Format.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/Nib.h"

PathPaneDeferedWindowController::PathPaneDeferedWindowController(const FunctionPaneDescriptionRef& description,
                                                                 Platform::Document* document, QObject* parent)
    : Platform::WindowController(WindowNibName, nullptr, parent)
{
    // The nib has to be registered before window() looks it up by name. That call also connects
    // pathPaneContainerController_, so the outlet can be read only after it.
    registerNib();
    Platform::Window* loaded = window();
    if (PathPaneContainerController* controller = pathPaneContainerController_.data()) {
        controller->setDocument(document);
        if (description) {
            auto container = FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(description);
            controller->setFunctionPaneDescriptionContainer(container.get());
        }
        if (PathPaneBackgroundView* background = controller->pathPaneBackgroundView()) background->setShadowMode(2);
    }
    if (loaded) {
        // The base sets the document's display name whenever the document
        // renames; the window keeps its own form of the title.
        connect(loaded, &QWidget::windowTitleChanged, this, [this] { synchronizeTitle(); });
    }
}

PathPaneDeferedWindowController::~PathPaneDeferedWindowController() = default;

void PathPaneDeferedWindowController::registerNib()
{
    const QString name = Platform::Nib::canonicalName(WindowNibName);
    // Each new controller comes through here, so a name already registered ends the call and the
    // builder is registered once.
    if (Platform::Nib::hasNib(name)) return;
    PathPaneContainerController::registerNib();
    Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
        auto* window = nib.make<PathPaneContainerWindow>(QSizeF(800, 560));
        const PathPaneContainerWindowParts parts = makePathPaneContainerWindowParts(nib, window);
        auto* controller = nib.make<PathPaneContainerController>();
        nib.addTopLevelObject(window);
        nib.addTopLevelObject(controller);
        nib.connectOutlet(controller, QStringLiteral("containerView"), parts.paneArea);
        nib.connectOutlet(controller, QStringLiteral("bottomButtonBar"), parts.bottomButtonBar);
        // Outlets on the owner are set by name; "pathPaneContainerController" has to match the
        // property declared in the header.
        nib.connectOutlet(nib.owner(), QStringLiteral("window"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("pathPaneContainerController"), controller);
        MainMenu::installInWindow(window);
    });
}

PathPaneContainerWindow* PathPaneDeferedWindowController::pathPaneContainerWindow()
{
    return qobject_cast<PathPaneContainerWindow*>(window());
}

void PathPaneDeferedWindowController::setDocument(Platform::Document* document)
{
    Platform::WindowController::setDocument(document);
    // Hands on the document the base now holds, and does so before the title is worked out,
    // because the title depends on the container's path.
    if (pathPaneContainerController_) pathPaneContainerController_->setDocument(this->document());
    synchronizeTitle();
}

QString PathPaneDeferedWindowController::windowTitleForDocumentDisplayName(const QString& displayName) const
{
    FunctionPaneDescriptionsContainer* container =
        pathPaneContainerController_ ? pathPaneContainerController_->functionPaneDescriptionContainer() : nullptr;
    if (!container || container->functionPaneDescriptions().isEmpty()) return displayName;
    // Only the first description, the root of the path, names the window, so entries further along
    // the path leave the title alone. A pane named "Family" in the document "Smith" gives "Family
    // - Smith".
    FunctionPaneDescription* root = container->functionPaneDescriptions().first().get();
    const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(root->functionPaneName());
    const QString paneName = paneClass ? paneClass->displayNameWithDescription(root) : QString();
    return Platform::format(QStringLiteral("%@ - %@"), paneName, displayName);
}

QRectF PathPaneDeferedWindowController::deferedWindowFrameForDocumentWindowFrame(const QRectF& documentWindowFrame)
{
    // In AppKit's screen space y grows upwards, so moving down means subtracting: an origin of
    // (100, 500) becomes (132, 468).
    return documentWindowFrame.translated(DeferedWindowOffset, -DeferedWindowOffset);
}

void PathPaneDeferedWindowController::synchronizeTitle()
{
    Platform::Document* document = this->document();
    // setTitle can emit windowTitleChanged, which is connected to this method; the flag stops that
    // nested call. Testing isWindowLoaded first keeps window() from loading the nib just for a
    // title.
    if (synchronizingTitle_ || !document || !isWindowLoaded()) return;
    const QString title = windowTitleForDocumentDisplayName(document->displayName());
    Platform::Window* w = window();
    if (w->title() == title) return;
    synchronizingTitle_ = true;
    w->setTitle(title);
    synchronizingTitle_ = false;
}

#include "moc_PathPaneDeferedWindowController.cpp"
