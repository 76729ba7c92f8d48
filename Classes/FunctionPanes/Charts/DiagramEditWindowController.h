#pragma once

#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/Charts/DiagramEditView.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "Platform/Base/Ref.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/WindowController.h"

#include <QPointer>
#include <QString>

#include <memory>

class ButtonBar;
class CustomSaveSheetController;
class DiagramEditViewInspector;
class DiagramPrinter;
class NSBeginEndSlider;

namespace Platform {
class ClassRegistry;
class ManagedObjectContext;
class PopUpButton;
class Toolbar;
class ToolbarItem;
class UndoManager;
}

// The chart editor: one window per edited chart, owned by the document. It
// edits its own objects container (a fresh copy from a chart pane, or one
// read from a saved chart) in the edit view, with the inspector at the side,
// a toolbar of editing and output commands and the zoom controls in the
// bottom bar.
//
// Closing is always refused at first: a save-or-discard dialog asks for the
// name. Save stores the chart into its saved chart (inserting one the first
// time) with a fresh thumbnail and closes; discard closes and stores
// nothing, so a saved chart the editor came from keeps what it had; cancel
// keeps the window open.
//
// The editor's edits never reach the document's undo history: the window
// answers a new, empty undo manager each time it is asked.
//
// Main thread only.
class DiagramEditWindowController : public Platform::WindowController,
                                    public DiagramViewDelegateProtocol,
                                    public DiagramEditViewDelegateProtocol,
                                    public DiagramEditWindowControllerProtocol {
    Q_OBJECT

public:
    static inline const QString WindowNibName = QStringLiteral("DiagramEditWindow");
    static inline const QString ToolbarIdentifier = QStringLiteral("DiagramEditWindowToolbar");
    static inline const QString StringsTable = QStringLiteral("DiagramEditor");
    static inline const QString ZoomStringsTable = QStringLiteral("BaseReportAndDiagramPanes");
    static inline const QString ClassName = QStringLiteral("DiagramEditWindowController");
    // Toolbar item identifiers.
    static inline const QString AddItem = QStringLiteral("Add");
    static inline const QString DeleteItem = QStringLiteral("Delete");
    static inline const QString BringToFrontItem = QStringLiteral("BringToFront");
    static inline const QString SendToBackItem = QStringLiteral("SendToBack");
    static inline const QString SaveAsPNGItem = QStringLiteral("SaveAsPNG");
    static inline const QString SaveAsPDFItem = QStringLiteral("SaveAsPDF");
    static inline const QString PageSetupItem = QStringLiteral("PageSetup");
    static inline const QString PrintItem = QStringLiteral("Print");

    static constexpr float minimumZoom = 0.02f;
    static constexpr float maximumZoom = 2.0f;
    // The zoom slider works in whole steps of this fraction of a zoom unit.
    static constexpr int zoomSliderScale = 1000;
    // Side of a new text box, and of the square a new line crosses.
    static constexpr qreal newObjectSide = 100;

    // initWithDiagramObjectsContainer:andManagedObjectContext:andAssociatedSavedChart:andProposedName:
    DiagramEditWindowController(DiagramObjectsContainer* container, Platform::ManagedObjectContext* context,
                                Platform::ManagedObject* savedChart, const QString& proposedName, QObject* parent = nullptr);
    ~DiagramEditWindowController() override;

    // The window "nib" (once) and the class the document opens editors with.
    static void registerNib();
    static void registerClass(Platform::ClassRegistry& registry);

    DiagramObjectsContainer* container() const { return container_.get(); }
    Platform::ManagedObject* savedChart() const { return savedChart_.get(); }
    Platform::ManagedObject* editedSavedChart() const override { return savedChart_.get(); }
    void askToKeepChartBeforeClosing(std::function<void(bool closed)> completion) override;
    QString proposedName() const { return proposedName_; }
    Platform::ManagedObjectContext* managedObjectContext() const { return context_.data(); }

    // --- outlets of the nib
    DiagramEditView* editView() const { return editView_.data(); }
    Q_INVOKABLE void setEditView(DiagramEditView* view) { editView_ = view; }
    ButtonBar* bottomBar() const { return bottomBar_.data(); }
    Q_INVOKABLE void setBottomBar(ButtonBar* bar) { bottomBar_ = bar; }
    DiagramEditViewInspector* inspector() const;
    Q_INVOKABLE void setInspector(DiagramEditViewInspector* inspector);

    NSBeginEndSlider* zoomSlider() const { return zoomSlider_.data(); }
    Platform::ToolbarItem* deleteToolbarItem() const { return deleteToolbarItem_.data(); }
    std::shared_ptr<CustomSaveSheetController> saveSheet() const { return saveSheet_.lock(); }
    // The pull-down of the Add item (null until the toolbar is built).
    Platform::PopUpButton* addPullDown() const;

    // --- window
    // "_DiagramEditorWindowTitle" as a format of the document's display name.
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;
    Q_INVOKABLE Platform::UndoManager* windowWillReturnUndoManager(QObject* window);
    // Never agrees: opens the save-or-discard dialog instead (once).
    Q_INVOKABLE bool windowShouldClose(QObject* window);
    // The save dialog's callbacks.
    Q_INVOKABLE void saveChanges(QObject* sheet);
    Q_INVOKABLE void discardChanges(QObject* sheet);
    Q_INVOKABLE void cancelChanges(QObject* sheet);
    // What the document prints: the edited container's pages.
    Q_INVOKABLE QObject* objectForPrinting();
    // The document's current page setup to the container.
    void printInfoChanged();

    // --- toolbar delegate
    Q_INVOKABLE QStringList toolbarDefaultItemIdentifiers(Platform::Toolbar* toolbar);
    Q_INVOKABLE QStringList toolbarAllowedItemIdentifiers(Platform::Toolbar* toolbar);
    Q_INVOKABLE Platform::ToolbarItem* toolbarItemForItemIdentifier(Platform::Toolbar* toolbar, QString identifier,
                                                                    bool willBeInsertedIntoToolbar);
    // The delete item is enabled exactly while something is selected.
    void updateToolbarItems();

    // --- actions (the sender is the item, menu item or control)
    Q_INVOKABLE void addTextObject(QObject* sender);
    Q_INVOKABLE void addLineObject(QObject* sender);
    Q_INVOKABLE void deleteSelectedObjects(QObject* sender);
    Q_INVOKABLE void bringToFront(QObject* sender);
    Q_INVOKABLE void sendToBack(QObject* sender);
    Q_INVOKABLE void saveAsPNG(QObject* sender);
    Q_INVOKABLE void saveAsPDF(QObject* sender);
    Q_INVOKABLE void pageSetup(QObject* sender);
    Q_INVOKABLE void print(QObject* sender);
    Q_INVOKABLE void zoomSliderChanged(QObject* sender);
    Q_INVOKABLE void sizeToFit(QObject* sender);

    // --- edit view delegate
    // The delete key (key code 51) deletes the selection; other keys are ignored.
    void handleKeyDownEvent(const Platform::Event& event) override;
    void zoomFactorChanged() override;
    bool respondsToZoomLimits() const override { return true; }
    float minimumZoomFactor() override { return minimumZoom; }
    float maximumZoomFactor() override { return maximumZoom; }

protected:
    void windowDidLoad() override;

private:
    void buildBottomBar();
    void installToolbar();
    // Adds object on top of the chart as the only selection.
    void addObjectAsOnlySelection(BaseDiagramObject* object);
    MyDocument* myDocument() const;
    QString text(const QString& key) const;

    Platform::Ref<DiagramObjectsContainer> container_;
    Platform::ManagedObjectRef savedChart_;
    QString proposedName_;
    QPointer<Platform::ManagedObjectContext> context_;
    QPointer<DiagramEditView> editView_;
    QPointer<ButtonBar> bottomBar_;
    QPointer<QObject> inspector_; // a DiagramEditViewInspector
    QPointer<NSBeginEndSlider> zoomSlider_;
    QPointer<Platform::ToolbarItem> deleteToolbarItem_;
    QPointer<Platform::PopUpButton> addPullDown_;
    std::weak_ptr<CustomSaveSheetController> saveSheet_;
    void closeAndTellClosing(bool closing);
    // Told how the save dialog ended when the tree's closing asked.
    std::function<void(bool closed)> closingCompletion_;
    QPointer<Platform::UndoManager> undoManager_;
    QPointer<DiagramPrinter> printer_;
    quint64 printInfoObservation_ = 0;
    quint64 selectionObservation_ = 0;
};
