#pragma once

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "OrvantaCore/Model/Media.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

class BaseFunctionPaneContainerSubViewController;

// What the edit panes of every media kind (picture, PDF, audio, video, web
// address) share. A media pane is opened by the medium's edit-pane
// description, which holds the medium under "mediaObject"; the pane never
// keeps the medium itself but reads it from the description each time.
//
// The pane makes its own content view, a container of two sub-views: the
// edit sheet of the medium and the kind's viewer, side by side by default
// (the split is a pane setting, kept per kind). The sheet shows the kind's
// title and information sections, then the records holding the medium,
// labels (always the sheet's full width), notes, sources, change dates and
// to-dos; it has no border bars.
//
// A kind is a small subclass: it names its pane-name text, its viewer
// sub-view and its two sections, and adds its bar buttons. Its class
// operations call the static helpers below with its own names.
//
// Main thread only.
class ButtonBar;
class ButtonBarButton;

class BaseEditMediaSheetPane : public BaseFunctionPaneController, public EditSheetViewDelegate {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditMediaSheetPanes");
    static inline const QString MediaAttribute = QStringLiteral("mediaObject");
    static inline const QString EditSheetSubViewName = QStringLiteral("SharedSubView_EditSheetView");

    explicit BaseEditMediaSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseEditMediaSheetPane() override;

    static QString text(const QString& key);

    // --- class operations shared by every kind
    // The medium the description holds; null when it holds none.
    static BaseMedia* mediaOf(FunctionPaneDescription* description);
    // YES only for a medium that is not deleted and still in a context.
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    // The kind's pane name, then a blank and the medium's title when the
    // title is set at all (an empty title leaves the blank).
    static QString mediaDisplayNameWithDescription(FunctionPaneDescription* description, const QString& paneNameKey);
    // The pane settings: the sheet and the viewer both available and open,
    // laid out by the grid paths given; other keys from the base.
    static QVariant mediaDefaultValueForKey(const QString& key, const QString& viewerSubViewName,
                                            const QString& sheetLayoutGridPath = QStringLiteral("L;0.5;V"),
                                            const QString& viewerLayoutGridPath = QStringLiteral("R"));

    // A bar button of the kind's viewer: its mask image, its label from
    // "EditMediaSheetPanes", no tool tip, the viewer (which may be null: the
    // button then does nothing) as target; added at position, height fitted.
    static ButtonBarButton* addViewerButton(ButtonBar* bar, QObject* viewer, const QString& image, const QString& labelKey,
                                            const QString& action, int position);

    // --- what a kind names
    virtual QString viewerSubViewName() const = 0;
    virtual QString titleSectionClassName() const = 0;
    virtual QString informationSectionClassName() const = 0;

    // --- pane
    BaseMedia* baseMedia() const { return mediaOf(functionPaneDescription()); }
    // The sheet of the sub-view "SharedSubView_EditSheetView"; null while it is not open.
    EditSheetView* editSheetView() const;
    // The open sub-view controller of that name; null when there is none.
    BaseFunctionPaneContainerSubViewController* subViewControllerNamed(const QString& name) const;
    BaseFunctionPaneContainerSubViewController* viewerSubView() const { return subViewControllerNamed(viewerSubViewName()); }

    // --- BaseFunctionPaneController
    qint64 pathPaneBackgroundMode() const override { return 0; }
    Q_INVOKABLE bool showAvailableSubViewsPopUpButtonIfAvailable() const { return false; }
    // Shows the medium in the sheet and counts the pane's use under its class name.
    void pathPaneContainerControllerDidFinishAddingPane() override;
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;
    bool shouldShowAddToDoButtonInBottomBar() const override { return true; }

    // --- EditSheetViewDelegate
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // The labels take the whole width; every other section keeps its own.
    Q_INVOKABLE float overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64 width);
    // Opens the object's own pane on top of this one; objects without one are ignored.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject* sheet, QVariant object);
    // The object's pane takes this pane's place (a bookmarked medium chosen
    // in the title); objects without one are ignored.
    Q_INVOKABLE void editSheetViewRequestsSelectionOfObjct(QObject* sheet, QVariant object);
    // The medium is gone (its last record relation removed): this pane leaves the path.
    Q_INVOKABLE void editSheetViewDidDeleteCurrentRootObject(QObject* sheet, QVariant object);
};
