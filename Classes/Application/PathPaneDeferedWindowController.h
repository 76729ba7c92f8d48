#pragma once

#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Platform/UI/WindowController.h"

#include <QPointer>
#include <QRectF>
#include <QString>

class PathPaneContainerController;
class PathPaneContainerWindow;

namespace Platform {
class Document;
}

// Shows one pane in a window of its own, deferred from the main window: the
// window ("PathPaneDeferedWindow", a PathPaneContainerWindow with its bars and
// a path pane container controller) starts with the description as the root
// of its own path, so it has its own path, history and bars. Its title is the
// root pane's display name, " - " and the document's display name.
//
// The document that adds the controller to its window controllers owns it;
// the nib's objects (window and container controller) go with it.
//
// Main thread only.
class PathPaneDeferedWindowController : public Platform::WindowController {
    Q_OBJECT
    Q_PROPERTY(PathPaneContainerController* pathPaneContainerController READ pathPaneContainerController WRITE
                   setPathPaneContainerController)

public:
    static inline const QString WindowNibName = QStringLiteral("PathPaneDeferedWindow");
    // How far a deferred window sits from the document's window (AppKit's
    // screen space: right and down).
    static constexpr qreal DeferedWindowOffset = 32;

    // initWithFunctionPaneDescription:andDocument: loads the window at once.
    PathPaneDeferedWindowController(const FunctionPaneDescriptionRef& description, Platform::Document* document,
                                    QObject* parent = nullptr);
    ~PathPaneDeferedWindowController() override;

    // Registers "PathPaneDeferedWindow" (once).
    static void registerNib();

    PathPaneContainerController* pathPaneContainerController() const { return pathPaneContainerController_.data(); }
    void setPathPaneContainerController(PathPaneContainerController* controller)
    {
        pathPaneContainerController_ = controller;
    }
    PathPaneContainerWindow* pathPaneContainerWindow();

    // The base's handling, then the container controller follows the document.
    void setDocument(Platform::Document* document) override;

    // "<root pane's display name> - <display name>" while the path holds a
    // description; otherwise the display name as it is.
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;

    // The frame of a window deferred from a window with documentWindowFrame
    // (AppKit screen space): 32 points right and 32 points down, same size.
    static QRectF deferedWindowFrameForDocumentWindowFrame(const QRectF& documentWindowFrame);

private:
    void synchronizeTitle();

    QPointer<PathPaneContainerController> pathPaneContainerController_;
    bool synchronizingTitle_ = false;
};
