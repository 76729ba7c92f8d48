#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"

#include <QPointer>

class AquaSelectionContextualTableView;
class ButtonBarButton;

namespace Platform {
class Alert;
class ArrayController;
class ClassRegistry;
class Menu;
class Window;
} // namespace Platform

// The pane that lists the tree's saved charts (thumbnail, title, date),
// live from the document's context, and opens one in the chart editor or
// deletes the selection. Both bar buttons are enabled only while something
// is selected; the list's contextual menu, its delete key and its double
// click (edit) do the same as the buttons.
//
// Deleting asks first unless "SuppressDeleteSavedViewsAlert" is on; the alert's
// check box is stored whichever button ends it, so a tick with Cancel keeps the
// chart and asks no more. A saved chart whose archive cannot be read shows an
// alert on the pane's window and stays as it is.
//
// Main thread only.
class SavedDiagramsPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("SavedDiagramsPane");
    static inline const QString SavedChartEntityName = QStringLiteral("SavedChart");
    static inline const QString SuppressDeleteAlertKey = QStringLiteral("SuppressDeleteSavedViewsAlert");
    // Column identifiers of the list.
    static inline const QString ThumbnailColumn = QStringLiteral("thumbnail");
    static inline const QString TitleColumn = QStringLiteral("title");
    static inline const QString DateColumn = QStringLiteral("date");

    explicit SavedDiagramsPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~SavedDiagramsPane() override;

    // The pane class, its nib and the list's value transformers.
    static void registerClasses(Platform::ClassRegistry& registry);
    // The list's date text: the medium date style of the user's locale
    // (abbreviated month, no weekday, no time), in local time.
    static QString mediumDateString(const QDateTime& date);

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static bool supportsBackForwardPathNavigation() { return false; }

    // --- BaseFunctionPaneController
    QString nibName() const override { return QStringLiteral("SavedDiagramsPane.nib"); }
    void nibDidLoad() override;
    qint64 pathPaneBackgroundMode() const override { return 1000; }
    void populateBottomButtonBar(ButtonBar* bar) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;

    // --- outlets (from the nib; the buttons once the bar is filled)
    Platform::ArrayController* savedDiagramsArrayController() const { return savedDiagramsArrayController_.data(); }
    AquaSelectionContextualTableView* savedDiagramsTableView() const { return savedDiagramsTableView_.data(); }
    ButtonBarButton* removeButton() const { return removeButton_.data(); }
    ButtonBarButton* editButton() const { return editButton_.data(); }

    // --- the list's delegates
    // Remove and edit for a non-empty selection, else no menu. The menu is
    // the pane's until the next one is asked for.
    Q_INVOKABLE Platform::Menu* menuForSelectedObjects(const QVariantList& objects);
    Q_INVOKABLE bool aquaSelectionContextualTableViewPerformDeleteAction();

    // --- commands
    // Deletes the selected saved charts after the question (at once while
    // it is suppressed).
    Q_INVOKABLE void removeChart(QObject* sender = nullptr);
    // Opens the one selected saved chart in the chart editor; nothing for
    // none or several.
    Q_INVOKABLE void editChart(QObject* sender = nullptr);

private:
    friend struct SavedDiagramsPaneNib;

    void updateButtons();
    void deleteSavedCharts(const QVariantList& charts);
    void showOpenError(Platform::ManagedObject* chart, const Platform::Error& error);
    Platform::Window* paneWindow() const;

    QPointer<Platform::ArrayController> savedDiagramsArrayController_;
    QPointer<AquaSelectionContextualTableView> savedDiagramsTableView_;
    QPointer<ButtonBarButton> removeButton_;
    QPointer<ButtonBarButton> editButton_;
    QPointer<Platform::Menu> contextualMenu_;
    QPointer<Platform::Alert> pendingQuestion_;
    quint64 selectionObservation_ = 0;
};
