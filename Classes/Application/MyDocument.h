#pragma once

#include <functional>

#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "Platform/UI/Menu.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Ref.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/PageOutput.h"
#include "Platform/UI/Window.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class BaseSheet;
class DiagramObjectsContainer;
class FamilySearchCoordinator;
class MyDocument;
class MainWindowFunctionsList;
class GedcomImporterWarningSheetInterface;
class PathPaneDeferedWindowController;
class PersonDuplicateSearch;
class MainWindow;
class PathPaneContainerController;
class ProgressWindow;

namespace Platform {
class DocumentController;
class OpenPanel;
class ManagedObject;
class ManagedObjectContext;
class ManagedObjectModel;
class Timer;
}

// An object for printing that lays out its own pages for a page setup (a
// chart's print view): the document prints those pages instead of a
// snapshot of a view.
class PagedPrintingProtocol {
public:
    virtual ~PagedPrintingProtocol() = default;
    virtual std::optional<Platform::PageOutput> pageOutputForPrintInfo(const Platform::PrintInfo& printInfo,
                                                                       Platform::Error* error) = 0;
};

// What the document asks of an open chart editor: the saved chart it edits
// (null while the chart has never been saved), so that a saved chart opens
// in one editor only.
class DiagramEditWindowControllerProtocol {
public:
    virtual ~DiagramEditWindowControllerProtocol() = default;
    virtual Platform::ManagedObject* editedSavedChart() const = 0;
    // Before the tree closes: the editor asks whether to keep its chart
    // (save, discard or cancel); completion hears whether it closed.
    virtual void askToKeepChartBeforeClosing(std::function<void(bool closed)> completion) = 0;
};

// The chart editor window, reached by its class name "DiagramEditWindowController".
class DiagramEditWindowControllerClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    // A controller editing container (kept by it) for the document's
    // context, the saved chart it came from (or null) and a proposed name;
    // its window is not shown yet.
    virtual Platform::WindowController* createWithDiagramObjectsContainer(DiagramObjectsContainer* container,
                                                                          Platform::ManagedObjectContext* context,
                                                                          Platform::ManagedObject* savedChart,
                                                                          const QString& proposedName,
                                                                          MyDocument* document) const = 0;
};

// One open family tree. The tree's package is held through the framework's
// package controller, whose context every pane edits and whose undo
// manager is the document's. The document loads the main window from the
// nib "MyDocument", keeps the tree's FamilySearch coordinator and page
// setup, routes printing to the key window or its pane, and closes the
// package (deleting it when it never left the temporary folder) when it
// closes.
//
// Saving goes through the package controller: a tree with a file is saved
// in place; a new tree is first named (a dialog run application-modally,
// asking again while the name is taken by a local database) and moved into
// the local databases folder.
//
// The bookmarks and labels quick-access controllers are made by class name
// ("QuickAccessController", "LabelsQuickAccessController") when their library
// has registered them; without them the document has none.
//
// Main thread only.
class MyDocument : public Platform::Document, public CoreDataPackageControllerDelegateProtocol {
    Q_OBJECT

public:
    static inline const QString WindowNibName = QStringLiteral("MyDocument");
    static inline const QString PrintInfoChangedNotification = QStringLiteral("PrintInfoChanged");
    static inline const QString PreferencePaneFamilySearchDidDisableFamilySearchNotification =
        QStringLiteral("PreferencePaneFamilySearchDidDisableFamilySearch");
    static inline const QString MediaVideoWillBeginConvertingVideoNotification =
        QStringLiteral("MediaVideoWillBeginConvertingVideo");
    static inline const QString MediaVideoDidFinishConvertingVideoNotification =
        QStringLiteral("MediaVideoDidFinishConvertingVideo");
    // "WindowPositionOfFile_%@" with the file's path.
    static inline const QString WindowPositionOfFileKeyFormat = QStringLiteral("WindowPositionOfFile_%@");
    // How much lower than standard sheets are attached.
    static constexpr double SheetOffset = 33;
    static constexpr int MaximumDisplayNameLength = 30;
    static constexpr double RestoreFunctionPaneSelectionDelay = 0.1;

    explicit MyDocument(QObject* parent = nullptr);
    ~MyDocument() override;

    // Makes MyDocument the document class of the tree database type (and
    // registers the type with the extension "qvzpkg" when the controller
    // does not know it yet).
    static void registerDocumentClass(Platform::DocumentController& controller);

    // --- making and reading
    void init() override;
    bool initWithContentsOfURL(const QUrl& url, const QString& type, Platform::Error* error) override;
    bool readFromURL(const QUrl& url, const QString& type, Platform::Error* error) override;

    // --- the tree
    std::shared_ptr<CoreDataPackageController> coreDataPackageController() const { return packageController_; }
    Platform::ManagedObjectContext* managedObjectContext() const;
    static std::shared_ptr<const Platform::ManagedObjectModel> managedObjectModel();
    FamilySearchCoordinator* familySearchCoordinator() const { return familySearchCoordinator_; }
    // The identifier that prefixes per-tree settings; empty without a package.
    QString databaseIdentifier() const;
    bool isPreexistingDocument() const { return isPreexistingDocument_; }
    Platform::Ref<Person> globalPersonToSelectFirst() const { return globalPersonToSelectFirst_; }
    void setGlobalPersonToSelectFirst(const Platform::Ref<Person>& person) { globalPersonToSelectFirst_ = person; }
    // Also "globalPersonToSelectFirst" by key-value coding (a person as
    // Ref<Object>; anything else clears it), for the person lists.
    QVariant valueForKey(const QString& key) const override;
    void applyValueForKey(const QVariant& value, const QString& key) override;
    bool printInfoHasBeenChangedManually() const { return printInfoHasBeenChangedManually_; }
    void setGedcomImporterWarningSheetToPresentAfterOpen(std::shared_ptr<GedcomImporterWarningSheetInterface> sheet)
    {
        warningSheetToPresentAfterOpen_ = std::move(sheet);
    }
    GedcomImporterWarningSheetInterface* gedcomImporterWarningSheetToPresentAfterOpen() const
    {
        return warningSheetToPresentAfterOpen_.get();
    }
    // Never reports the package as changed on disk by someone else.
    QDateTime fileModificationDate() const override { return QDateTime(); }
    // The progress sheet of a running video conversion, else null.
    ProgressWindow* currentMediaConversionProgressWindow() const { return currentMediaConversionProgressWindow_.get(); }

    // --- outlets of the nib
    MainWindow* mainWindow() const;
    Platform::Window* mainWindowAsWindow() const { return mainWindow_.data(); }
    Q_INVOKABLE void setMainWindow(Platform::Window* window);
    PathPaneContainerController* pathPaneContainerController() const { return pathPaneContainerController_.data(); }
    // The outlet takes any object; only a PathPaneContainerController is kept.
    Q_INVOKABLE void setPathPaneContainerController(QObject* controller);
    MainWindowFunctionsList* mainWindowFunctionsList() const { return mainWindowFunctionsList_.data(); }
    Q_INVOKABLE void setMainWindowFunctionsList(QObject* list);
    // The controllers behind the top bar's bookmarks and labels pop-ups
    // (objects answering menuForQuickAccessController() and
    // menuForLabelsQuickAccessController()), made by init() and owned by the
    // document; null when their classes are not registered.
    QObject* quickAccessController() const { return quickAccessController_.data(); }
    void setQuickAccessController(QObject* controller) { quickAccessController_ = controller; }
    QObject* labelsQuickAccessController() const { return labelsQuickAccessController_.data(); }
    void setLabelsQuickAccessController(QObject* controller) { labelsQuickAccessController_ = controller; }

    // --- window
    QString windowNibName() const override { return WindowNibName; }
    void windowControllerDidLoadNib(Platform::WindowController* controller) override;
    void restoreFunctionPaneSelection();
    void delayedRestoreFunctionPaneSelection();
    bool isRestoreFunctionPaneSelectionPending() const { return restoreTimer_ != nullptr; }
    void showWindows() override;
    Platform::Window* windowForSheet() override;
    // Sheets hang 33 points lower than standard.
    QRectF willPositionSheet(Platform::Window* window, Platform::Window* sheet, const QRectF& rect) const;
    bool shouldPopUpDocumentPathMenu(Platform::Window*) const { return false; }
    QString displayName() const override;
    // The display-name rule on a standard display name: at most 30
    // characters then "…", and without its path extension.
    static QString shortenedDisplayName(const QString& standardDisplayName);

    // --- window frames per file ("{{x, y}, {w, h}}", screen space with y up)
    static QString windowPositionKeyForPath(const QString& path);
    static QString stringFromRect(const QRectF& rect);
    // nullopt for a string that is no rectangle.
    static std::optional<QRectF> rectFromString(const QString& string);
    static QRectF windowFrame(const Platform::Window* window);
    static void setWindowFrame(Platform::Window* window, const QRectF& frame);
    // Horizontally centred, a little above the middle of the screen.
    static void centerWindow(Platform::Window* window);

    // --- changes, saving and closing
    void controlDidBeginEditing(QObject* control);
    bool saveDocument() override;
    void autosaveDocument() override;
    // Drops the unsaved changes: the context rolls back and the document is unchanged again.
    void revertDocumentToSaved();
    Q_INVOKABLE void nameInUseAlertDone(QObject* alert);
    void setFileURL(const QUrl& url) override;
    void canCloseDocumentWithDelegate(std::function<void(bool shouldClose)> delegate) override;
    void close() override;

    // --- printing
    bool checkIfCurrentViewHandlesPrintingWithoutDocument() const;
    QObject* findObjectForPrinting() const;
    bool printDocument() override;
    // The print operation of the object for printing with the document's
    // page setup and the key window's pagination; nullopt when nothing prints.
    std::optional<Platform::PageOutput> printOperationWithSettings(Platform::Error* error = nullptr) const;
    void didPrint(bool didPrintSuccessfully);
    // Keeps the page setup and posts "PrintInfoChanged" with the document as object.
    void setPrintInfo(const Platform::PrintInfo& info) override;

    // --- the chart editor
    // A chart editor window controller for container (with the saved chart
    // it shows, or none), added to the document's window controllers with
    // its window shown; null (logged) while no editor class is registered.
    // A saved chart already open in an editor brings that editor to the
    // front instead: two editors of one saved chart would each overwrite
    // the other's save.
    Platform::WindowController* newDiagramEditWindowControllerForDiagramObjectsContainer(
        DiagramObjectsContainer* container, Platform::ManagedObject* savedChart, const QString& proposedName);
    Platform::WindowController* newDiagramEditWindowControllerForDiagramObjectsContainer(DiagramObjectsContainer* container,
                                                                                      const QString& proposedName)
    {
        return newDiagramEditWindowControllerForDiagramObjectsContainer(container, nullptr, proposedName);
    }
    // The action is the action's "action" property, else its data, else its object name.
    bool validateMenuItem(QAction* item) override;
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);
    // The document's own rules for a selector; nullopt leaves it to the standard.
    std::optional<bool> validateAction(const QString& action) const;

    // --- commands of the tree
    // GEDCOM into the open tree as one undoable step (open panel as a sheet).
    Q_INVOKABLE void addGedcomFile(QObject* sender);
    // GEDCOM into the open tree, then a duplicate search of the old persons
    // against the new ones; not undoable as one step.
    Q_INVOKABLE void mergeGedcomFile(QObject* sender);
    Q_INVOKABLE void openAdressBookImport(QObject* sender);
    Q_INVOKABLE void openEditLabelsSheet(QObject* sender);
    Q_INVOKABLE void openFindMissingCoordinatesForPlacesSheet(QObject* sender);
    Q_INVOKABLE void openMergePersonsSheet(QObject* sender);
    Q_INVOKABLE void openSearchAndReplaceSheet(QObject* sender);
    // Shows the search function of the Edit category at its root pane.
    Q_INVOKABLE void performSearch(QObject* sender);
    Q_INVOKABLE void openEditSourceRepositoriesSheet(QObject* sender);
    Q_INVOKABLE void showSlideshowConfigurationSheet(QObject* sender);
    Q_INVOKABLE void resetKekuleNumbers(QObject* sender);
    Q_INVOKABLE void setKekuleNumber(QObject* sender);
    // A manual backup of the tree's file, with a progress sheet while it runs.
    Q_INVOKABLE void createBackup(QObject* sender);
    // Asks for a target (save panel) and exports the package there; the tree
    // is saved, closed and opened again, so this document is gone afterwards.
    Q_INVOKABLE void exportQVZ(QObject* sender);
    // The class a command's dialog is made from ("openEditLabelsSheet:" ->
    // "EditLabelsSheet"), empty for other actions.
    static QString dialogClassNameForAction(const QString& action);

    // --- windows for panes
    // A deferred pane window 32 points right of and below the window for
    // sheets (at (32, -32) without one), same size; added to the window
    // controllers (which own it) and shown.
    PathPaneDeferedWindowController* newPathPaneDeferedWindowForFunctionPaneDescription(
        const FunctionPaneDescriptionRef& description);

private:
    // Runs an open panel for a GEDCOM file as a sheet; then the media choice.
    void chooseGedcomFile(const QString& messageKey,
                          std::function<void(const QString& path, bool importMedia, const QString& mediaFolder)> then);
    // importFileAtPath with a progress sheet; a failure (not a cancel) is shown.
    Platform::Error importGedcomIntoTree(const QString& path, bool importMedia, const QString& mediaFolder);
    void mergeGedcomFileDidEnd(const QString& path, bool importMedia, const QString& mediaFolder);
    void openContextSheet(const QString& className);
    void openPersonDuplicateSearchSheet(std::shared_ptr<PersonDuplicateSearch> search);
    void observeNotifications();
    void initMediaConversionProgressHandling();
    void deallocMediaConversionProgressHandling();
    void mediaConversionDidStart(const QVariant& object);
    void mediaConversionDidEnd(const QVariant& object);
    void makeFamilySearchCoordinatorIfNeeded();
    void makeQuickAccessControllers();
    void coreDataPackageControllerDidChangeURL(const QVariant& object);
    void preferencePaneFamilySearchDidDisableFamilySearch();
    bool chooseNameAndMoveNewTree();
    bool isContextOfThisDocument(const QVariant& object) const;
    QObject* currentPane() const;

    std::shared_ptr<CoreDataPackageController> packageController_;
    FamilySearchCoordinator* familySearchCoordinator_ = nullptr; // child
    std::shared_ptr<GedcomImporterWarningSheetInterface> warningSheetToPresentAfterOpen_;
    QPointer<PathPaneContainerController> pathPaneContainerController_;
    QPointer<MainWindowFunctionsList> mainWindowFunctionsList_;
    QPointer<QObject> quickAccessController_;
    QPointer<QObject> labelsQuickAccessController_;
    QPointer<Platform::Window> mainWindow_;
    Platform::Ref<Person> globalPersonToSelectFirst_;
    std::shared_ptr<ProgressWindow> currentMediaConversionProgressWindow_;
    std::shared_ptr<Platform::Timer> restoreTimer_;
    bool isPreexistingDocument_ = false;
    bool printInfoHasBeenChangedManually_ = false;
    bool initialized_ = false;
    quint64 mediaStartObservation_ = 0;
    quint64 mediaEndObservation_ = 0;
};
