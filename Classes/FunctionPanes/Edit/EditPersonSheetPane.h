#pragma once

#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/Edit/BasePersonAwareEditPane.h"
#include "Classes/SharedSubViews/LargePersonsListWidget.h"
#include "Classes/SharedSubViews/PersonContextWidget.h"
#include "Classes/SharedSubViews/SharedSubView_PersonContext.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"

#include <QPointer>
#include <QRectF>

class ButtonBarButton;
class ButtonBarPopUpButton;
class FamilySearchCoordinator;
class FamilySearchPersonStatusController;
class SharedSubView_EditSheetView;

namespace Platform {
class MenuItem;
class TextField;
class Window;
}

// The pane in which the user edits one person: the person list beside an
// edit sheet whose root is the selected person (title, name form, the
// person's events, facts and the shared sections), the parents in a bar above
// and partners with children below, and optionally the person's family tree.
//
// Sections and bars are named by class; those not registered yet are left out
// by the sheet. The FamilySearch, history, map and duplicate-search commands
// appear only while their classes are registered (and, for FamilySearch,
// while the document is logged in; for the map, while the map widget reports
// itself available).
//
// Deleting asks first unless "SuppressDeletePersonAlert" is on; the alert's
// check box is stored whichever button ends it, so a tick with Cancel keeps the
// person and asks no more. Handoff information is taken only when it names an
// existing person of this tree.
//
// Main thread only.
class EditPersonSheetPane : public BasePersonAwareEditPane,
                            public EditSheetViewDelegate,
                            public SharedSubView_SectionedPersonListProtocol,
                            public PersonContextWidgetDelegate,
                            public LargePersonsListWidgetDelegateProtocol,
                            public SharedSubView_PersonContextProtocol,
                            public MapKitWidgetDelegate {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditPersonSheetPane");
    static inline const QString StringsTable = QStringLiteral("EditPersonSheetPane");
    static inline const QString ShowPersonContextKey = QStringLiteral("showPersonContextInEditSheetViews");
    static inline const QString SuppressDeleteAlertKey = QStringLiteral("SuppressDeletePersonAlert");

    explicit EditPersonSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditPersonSheetPane() override;

    static void registerNib();

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("EditPersonPane"); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    // The person a Handoff dictionary names in context, or null (logged).
    static Person* personForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);

    // --- sub-views
    EditSheetView* editSheetView() const;
    SharedSubView_SectionedPersonList* sectionedPersonList() const;
    SharedSubView_PersonContext* personContext() const;
    Person* selectedPerson() const;

    // --- bar controls (null while the bar lacks them)
    ButtonBarButton* showPersonContextWidgetButton() const { return showPersonContextWidgetButton_.data(); }
    ButtonBarButton* showMapWidgetButton() const { return showMapWidgetButton_.data(); }
    ButtonBarButton* showHistoryWidgetButton() const { return showHistoryWidgetButton_.data(); }
    ButtonBarButton* showLargePersonsListButton() const { return showLargePersonsListButton_.data(); }
    ButtonBarButton* familySearchButtonInBar() const { return familySearchButton_.data(); }
    ButtonBarPopUpButton* furtherActionsButton() const { return furtherActionsButton_.data(); }
    Platform::TextField* searchField() const { return searchField_.data(); }
    FamilySearchPersonStatusController* familySearchPersonStatusController() const { return familySearchStatus_.get(); }
    QRectF rectForEditSheetAnimation() const { return rectForEditSheetAnimation_; }

    // --- BaseFunctionPaneController
    QString nibName() const override { return QStringLiteral("EditPersonSheetPane.nib"); }
    qint64 pathPaneBackgroundMode() const override { return 0; }
    Q_INVOKABLE bool showAvailableSubViewsPopUpButtonIfAvailable() const { return false; }
    void populateBottomButtonBar(ButtonBar* bar) override;
    bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const override;
    void updateWithFunctionPaneDescription(FunctionPaneDescription* description) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void paneWillBeRemoved() override;
    QVariantMap handoffUserInformation() const override;
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override;
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;
    bool shouldShowAddToDoButtonInBottomBar() const override { return true; }
    Person* personToUseForBottomBarButtons() const override { return selectedPerson(); }
    Family* familyToUseForBottomBarButtons() const override;
    QVariant objectToObserveForDisplayNameChange() const override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // --- EditSheetViewDelegate
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView* sheet) override;
    Q_INVOKABLE Platform::View* placeholderViewForNoRootObject();
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject* sheet, QVariant object);
    Q_INVOKABLE void editSheetViewRequestsSelectionOfObjct(QObject* sheet, QVariant object);

    // --- person list
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList* list, Person* person) override;
    Q_INVOKABLE bool personListAllowsDeletition() { return true; }
    Q_INVOKABLE void deletePersonFromPersonList(QVariant person);
    Q_INVOKABLE bool shouldShowFamilySearchColumn();
    Q_INVOKABLE bool personListShouldUseDelayedFetching() { return true; }
    Q_INVOKABLE QVariant personToSelectInitiallyForSectionedPersonList(QObject* list);

    // --- widgets
    void personContextWidgetDidSelectPerson(PersonContextWidget* widget, Person* person) override;
    void largePersonsListWidget(LargePersonsListWidget* widget, Person* person) override;
    bool largePersonsListWidgetShouldDisplayEditControls(LargePersonsListWidget* widget) override { Q_UNUSED(widget); return true; }
    Q_INVOKABLE void largePersonsListWidget(QObject* widget, QVariant person1, QVariant person2);
    void sharedSubViewPersonContextViewDidSelectPerson(Person* person) override;
    // A place chosen on the map opens in its own pane, appended to the path.
    void mapKitWidget(MapKitWidget* widget, Place* place) override;

    // --- commands (the sender is the clicked button or menu item)
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);
    Q_INVOKABLE void addPerson(QObject* sender);
    Q_INVOKABLE void createFirstPerson(QObject* sender);
    Q_INVOKABLE void deletePerson(QObject* sender);
    Q_INVOKABLE void searchForDuplicatePersons(QObject* sender);
    Q_INVOKABLE void showReferenceNumbers(QObject* sender);
    Q_INVOKABLE void setKekuleNumber(QObject* sender);
    Q_INVOKABLE void resetKekuleNumber(QObject* sender);
    Q_INVOKABLE void openPersonContextWidget(QObject* sender);
    Q_INVOKABLE void openMapWidget(QObject* sender);
    Q_INVOKABLE void openHistoryWidget(QObject* sender);
    Q_INVOKABLE void openLargePersonsListWidget(QObject* sender);
    Q_INVOKABLE void familySearchButtonClicked(QObject* sender);
    // Selects person; the next sheet grows out of rect (in the sheet's space).
    void selectPerson(Person* person, const QRectF& rect);
    // The delete with the safety question (or without it while suppressed).
    void deletePersonWithSafetyQuestion(Person* person);

    // The FamilySearch status follows the selected person while logged in.
    void updateFamilySearchStateWithNewPerson(Person* person);
    void stopFamilySearch();

private:
    class QObject* document() const;
    FamilySearchCoordinator* familySearchCoordinator() const;
    bool isLoggedInToFamilySearch() const;
    ButtonBarButton* makeFamilySearchButton();
    void updateButtonsForSelection(bool hasPerson);
    void familySearchLoginChanged();
    void showPersonContextSettingChanged();
    void showWidget(class BaseFloatingWidget* widget, QObject* sender, const QSizeF& size = QSizeF());

    QPointer<ButtonBarButton> showPersonContextWidgetButton_;
    QPointer<ButtonBarButton> showMapWidgetButton_;
    QPointer<ButtonBarButton> showHistoryWidgetButton_;
    QPointer<ButtonBarButton> showLargePersonsListButton_;
    QPointer<ButtonBarButton> familySearchButton_;
    QPointer<ButtonBarPopUpButton> furtherActionsButton_;
    QPointer<Platform::TextField> searchField_;
    QRectF rectForEditSheetAnimation_;
    std::unique_ptr<FamilySearchPersonStatusController> familySearchStatus_;
    quint64 familySearchStateToken_ = 0;
    bool isCurrentlyUpdatingFunctionPaneDescription_ = false;
    quint64 defaultsToken_ = 0;
    QList<quint64> notificationTokens_;
};
