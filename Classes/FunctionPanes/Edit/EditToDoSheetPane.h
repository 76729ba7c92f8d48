#pragma once

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/Edit/BaseRecordListSheetPane.h"
#include "Classes/SharedSubViews/LargeToDoListWidget.h"
#include "Classes/SharedSubViews/SharedSubView_ToDoList.h"
#include "OrvantaCore/Model/Source.h"

#include <QPointer>

class BaseFunctionPaneContainerSubViewController;
class ButtonBarButton;
class ExternalViewWidget;

namespace Platform {
class TextField;
class View;
class Window;
}

// The pane in which the user keeps the tree's to-dos: an edit sheet of the
// selected to-do (title, information form, the records it is about, its
// note) beside the list of every to-do, filtered by status and by the bar's
// search field. The bar adds and removes to-dos, opens the to-do wizard
// (only while a class "ToDoWizardSheet" is registered), the large to-do list
// and the status filter.
//
// The four status settings ("showOpenToDos" and so on, all on by default)
// reach the list when the pane is added and whenever one changes.
//
// Deleting asks first unless "SuppressDeleteToDoAlert" is on; the alert's check
// box is stored whichever button ends it, so a tick with Cancel keeps the to-do
// and asks no more. Handoff information is taken only when it holds the ID of a
// to-do of this tree.
//
// Main thread only.
class EditToDoSheetPane : public BaseRecordListSheetPane,
                          public EditSheetViewDelegate,
                          public SharedSubView_ToDoListProtocol,
                          public LargeToDoListWidgetDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditToDoSheetPane");
    static inline const QString StringsTable = QStringLiteral("EditToDoSheetPane");
    static inline const QString ToDoAttribute = QStringLiteral("toDoObject");
    static inline const QString HandoffIDKey = QStringLiteral("toDoID");
    static inline const QString SuppressDeleteAlertKey = QStringLiteral("SuppressDeleteToDoAlert");
    static inline const QString ShowOpenToDosKey = QStringLiteral("showOpenToDos");
    static inline const QString ShowWaitingToDosKey = QStringLiteral("showWaitingToDos");
    static inline const QString ShowInProgressToDosKey = QStringLiteral("showInProgressToDos");
    static inline const QString ShowClosedToDosKey = QStringLiteral("showClosedToDos");

    explicit EditToDoSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditToDoSheetPane() override;

    // The pane's nib: its sub-view container and the status filter view.
    static void registerNib();

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("EditToDoPane"); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    // The to-do of context whose ID string userInfo holds under "toDoID":
    // null (logged) for a malformed ID, an ID of another store, of a record
    // that is no to-do, or of a deleted one.
    static ToDo* toDoForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);

    // --- sub-views
    SharedSubView_ToDoList* toDoList() const;
    ToDo* selectedToDo() const;
    ToDo* currentToDo() const { return dynamic_cast<ToDo*>(currentRecord()); }

    // --- bar controls (null before the bar is filled; the wizard's also
    // while no wizard class is registered)
    ButtonBarButton* addButton() const { return addButton_.data(); }
    ButtonBarButton* removeButton() const { return removeButton_.data(); }
    ButtonBarButton* wizardButton() const { return wizardButton_.data(); }
    ButtonBarButton* showLargeToDoListButton() const { return showLargeToDoListButton_.data(); }
    ButtonBarButton* filterOptionsButton() const { return filterOptionsButton_.data(); }
    // The status filter's view (from the nib, owned by the pane).
    Platform::View* filterOptionsView() const { return filterOptionsView_.data(); }
    Q_INVOKABLE void setFilterOptionsView(Platform::View* view) { filterOptionsView_ = view; }

    // --- BaseFunctionPaneController
    QString nibName() const override { return QStringLiteral("EditToDoSheetPane.nib"); }
    qint64 pathPaneBackgroundMode() const override { return 0; }
    Q_INVOKABLE bool showAvailableSubViewsPopUpButtonIfAvailable() const { return false; }
    void populateBottomButtonBar(ButtonBar* bar) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void preferenceValueForKeyHasBeenChanged(const QString& key) override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // --- EditSheetViewDelegate
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    Q_INVOKABLE QString keyForTextInTextObject() { return QStringLiteral("note"); }
    // The sheet owns the view; null while the tree has a to-do.
    Q_INVOKABLE Platform::View* placeholderViewForNoRootObject();

    // --- to-do list
    void toDoListDidSelectToDo(ToDo* toDo) override;
    Q_INVOKABLE QVariant toDoToSelectInitially();
    Q_INVOKABLE bool toDoListAllowsDeletition() { return true; }
    Q_INVOKABLE void deleteToDoFromToDoList(Platform::ObjectRef toDo);

    // --- large list and search field
    void largeToDoListWidget(LargeToDoListWidget* widget, ToDo* toDo) override;
    // From the search field (its delegate): its text becomes the list's search.
    Q_INVOKABLE void controlTextDidChange(QObject* notification);

    // --- commands (the sender is the clicked button, when there is one)
    Q_INVOKABLE void addToDo(QObject* sender = nullptr);
    Q_INVOKABLE void removeToDo(QObject* sender = nullptr);
    Q_INVOKABLE void openWizard(QObject* sender = nullptr);
    Q_INVOKABLE void openLargeToDoListWidget(QObject* sender = nullptr);
    Q_INVOKABLE void openFilterOptionsWidget(QObject* sender = nullptr);
    // Deletes after the question (at once while it is suppressed).
    void deleteToDoWithSafetyQuestion(ToDo* toDo);

    // The floating widgets the pane showed last (null once closed).
    BaseFloatingWidget* largeToDoListWidgetShown() const { return largeListWidget_.data(); }
    ExternalViewWidget* filterOptionsWidget() const { return filterWidget_.data(); }

private:
    // --- BaseRecordListSheetPane
    QString paneName() const override { return PaneName; }
    QString handoffIDKey() const override { return HandoffIDKey; }
    BaseObject* selectedRecord() const override;
    void selectRecordInList(BaseObject* record) override;
    BaseObject* handoffRecordForUserInformation(const QVariantMap& userInfo) const override;
    void applyStatusFilterToList();

    QPointer<ButtonBarButton> addButton_;
    QPointer<ButtonBarButton> removeButton_;
    QPointer<ButtonBarButton> wizardButton_;
    QPointer<ButtonBarButton> showLargeToDoListButton_;
    QPointer<ButtonBarButton> filterOptionsButton_;
    QPointer<Platform::View> filterOptionsView_;
    QPointer<BaseFloatingWidget> largeListWidget_;
    QPointer<ExternalViewWidget> filterWidget_;
};
