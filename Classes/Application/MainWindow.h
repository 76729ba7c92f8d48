#pragma once

#include "Classes/Application/PathPaneContainerController.h"
#include "Classes/Application/PathPaneContainerWindow.h"

#include <QString>

// The window of one open tree: the window of the document's nib "MyDocument".
// Beyond the pane-window behaviour it inherits, it supplies the placeholder
// the pane area shows when no function's pane is there.
//
// Main thread only.
class MainWindow : public PathPaneContainerWindow, public PathPaneContainerControllerPlaceholderDelegateProtocol {
    Q_OBJECT

public:
    static inline const QString DocumentNibName = QStringLiteral("MyDocument");

    explicit MainWindow(const QSizeF& contentSize = QSizeF(1100, 720), QWidget* parent = nullptr);
    ~MainWindow() override;
    // Stores the frame under "WindowPositionOfFile_<path>" of the document's
    // file; sent when the window closes.
    void storeFrameForDocumentFile();

    // Registers the nib "MyDocument" (once): this window with its top and
    // bottom bars and the pane area run by a PathPaneContainerController
    // (an object of the nib; its document is the nib's owner). Outlets of the
    // owner: "window", "mainWindow", "pathPaneContainerController".
    static void registerDocumentNib();

    // The inherited setter, then the window becomes the controller's placeholder delegate.
    Q_INVOKABLE void setPathPaneContainerController(QObject* controller) override;

    // A text-and-image placeholder chosen by the selected sidebar category;
    // without one, a placeholder without image and text.
    BasePathPaneContainerControllerPlaceholder* pathPaneContainerControllerRequestsPlaceholder(
        PathPaneContainerController* controller) override;

    // The identifier of the sidebar's selected category; empty for none.
    virtual QString selectedCategoryIdentifier() const { return QString(); }

    // The placeholder's image name and text key for a category; both empty
    // for a category without a placeholder.
    struct PlaceholderContent {
        QString imageName;
        QString textKey;
    };
    static PlaceholderContent placeholderContentForCategory(const QString& categoryIdentifier, bool treeHasPersons);

private:
    bool treeHasPersons() const;
};
