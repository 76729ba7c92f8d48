#pragma once

#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/Edit/BasePersonAwareEditPane.h"
#include "Classes/SharedSubViews/LargePersonsListWidget.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"
#include "OrvantaCore/TreeView/PersonContextView.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class BaseFloatingWidget;
class BaseTabbedEditWidget;
class ButtonBarButton;
class ButtonBarPopUpButton;
class ExternalViewWidget;
class MyTreeEditPane_PersonContext;

namespace Platform {
class TextField;
class Timer;
class Window;
}

// The interactive tree: the person list beside a tree view whose root is the
// selected person. The user edits persons and families in floating widgets
// over the tree and adds relatives by clicking the ghost persons the view
// offers around the root.
//
// Settings. Twelve display settings ("personYSpacingV2" … "zoom", see
// viewSettingKeys) go to the tree view whenever one is stored, and all of
// them, in that order, when the content view is placed. The zoom slider
// stores "zoom" as it moves. "openEditWindowAfterCreate" decides whether a
// person made from a ghost (or the first person of an empty tree) opens its
// edit widget once the tree shows it.
//
// Selection. Choosing a person in the list re-roots the tree unless that
// person is already the root; a re-root closes the widget, drops the empty
// tree overlay and takes a history snapshot (not for the first tree, and not
// while the pane follows a new description). No selection in a tree without
// persons shows the empty-tree overlay.
//
// Widgets. At most one floating widget stands over the tree (currentWidget):
// every show closes the one before, and so do a re-root and a click on a
// person. It follows its element while the tree scrolls. Ghosts are offered
// only while no floating widget is open at all.
//
// Ghosts. A click on a ghost makes a new person related to the root by the
// ghost's role (son 1, daughter 2, father 3, mother 4, husband 5, wife 6,
// brother 7, sister 8), in the root's first fitting family or a new one,
// with last names as the two "automaticallyAddLastNamesTo…" user defaults
// say, as one undo step; its edit widget opens after ghostEditDelay.
//
// Deleting asks first unless "SuppressDeletePersonAlert" is on; the alert's
// check box is stored whichever button ends it, so a tick with Cancel keeps the
// person and asks no more. Handoff information is taken only when it names an
// existing person of this tree.
//
// The FamilySearch widget of the tree ("MyTreeEditPaneFamilySearchPersonEditWidget"),
// the duplicate search and merge sheets and the research assistant are found
// by class name; their commands do nothing while those classes are absent.
//
// Main thread only.
class MyTreeEditPane : public BasePersonAwareEditPane,
                       public SharedSubView_SectionedPersonListProtocol,
                       public PersonContextViewDelegateProtocol,
                       public LargePersonsListWidgetDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("MyTreeEditPane");
    static inline const QString StringsTable = QStringLiteral("MyTreeEditPane");
    static inline const QString PersonContextSubViewName = QStringLiteral("MyTreeEditPane_PersonContext");
    static inline const QString PersonListSubViewName = QStringLiteral("SharedSubView_SectionedPersonList");
    static inline const QString OpenEditWindowAfterCreateKey = QStringLiteral("openEditWindowAfterCreate");
    static inline const QString ZoomKey = QStringLiteral("zoom");
    static inline const QString SuppressDeleteAlertKey = QStringLiteral("SuppressDeletePersonAlert");
    static inline const QString AddLastNamesToPartnersKey = QStringLiteral("automaticallyAddLastNamesToInsertedPartners");
    static inline const QString AddLastNamesToChildrenAndParentsKey =
        QStringLiteral("automaticallyAddLastNamesToInsertedChildrenAndParents");
    // Seconds until the edit widget of a person made from a ghost opens (the
    // tree has redrawn with the person by then).
    static constexpr float ghostEditDelay = 0.1f;
    // The same for the first person of an empty tree.
    static constexpr float firstPersonEditDelay = 0.75f;

    // The settings that reach the tree view, in the order they are pushed.
    static const QStringList& viewSettingKeys();

    explicit MyTreeEditPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~MyTreeEditPane() override;

    static void registerNib();

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return PaneName; }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);

    // --- sub-views (null before the content is built)
    PersonContextView* personContextView() const;
    MyTreeEditPane_PersonContext* personContextSubView() const;
    SharedSubView_SectionedPersonList* sectionedPersonList() const;
    Person* selectedPerson() const;

    // --- bar controls (null while the bar lacks them)
    ButtonBarPopUpButton* furtherActionsButton() const { return furtherActionsButton_.data(); }
    ButtonBarButton* showLargePersonsListButton() const { return showLargePersonsListButton_.data(); }
    ButtonBarButton* showMapWidgetButton() const { return showMapWidgetButton_.data(); }
    ButtonBarButton* optionsButton() const { return optionsButton_.data(); }
    NSBeginEndSlider* zoomSlider() const { return zoomSlider_.data(); }
    Platform::TextField* searchField() const { return searchField_.data(); }
    // The nib's options view (its controls edit the pane's settings; the
    // pane owns it).
    Platform::View* optionsView() const { return optionsView_.data(); }
    Q_INVOKABLE void setOptionsView(Platform::View* view) { optionsView_ = view; }
    ExternalViewWidget* optionsWidget() const { return optionsWidget_; }

    // --- the widget over the tree
    BaseFloatingWidget* currentWidget() const { return currentWidget_.data(); }
    PersonContextViewElement* focusedElementForWidget() const { return focusedElementForWidget_.get(); }
    // Whether an edit widget is due to open for a new person.
    bool hasPendingEditTimer() const;
    Person* personOfPendingEditTimer() const;

    // --- BaseFunctionPaneController
    QString nibName() const override { return QStringLiteral("MyTreeEditPane.nib"); }
    qint64 pathPaneBackgroundMode() const override { return 1000; }
    void populateBottomButtonBar(ButtonBar* bar) override;
    void contentViewDidAddToSuperView() override;
    void preferenceValueForKeyHasBeenChanged(const QString& key) override;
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

    // --- person list
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList* list, Person* person) override;
    Q_INVOKABLE bool shouldShowFamilySearchColumn();
    Q_INVOKABLE void personListDidClickEditButtonForPerson(QVariant person);
    Q_INVOKABLE QVariant personToSelectInitiallyForSectionedPersonList(QObject* list);
    Q_INVOKABLE bool personListAllowsDeletition() { return true; }
    Q_INVOKABLE void deletePersonFromPersonList(QVariant person);

    // --- large persons list
    void largePersonsListWidget(LargePersonsListWidget* widget, Person* person) override;
    bool largePersonsListWidgetShouldDisplayEditControls(LargePersonsListWidget* widget) override
    {
        Q_UNUSED(widget);
        return true;
    }
    Q_INVOKABLE void largePersonsListWidget(QObject* widget, QVariant person1, QVariant person2);

    // --- commands (the sender is the clicked control or menu item)
    Q_INVOKABLE void addPerson(QObject* sender);
    Q_INVOKABLE void editPerson(QObject* sender);
    Q_INVOKABLE void deletePerson(QObject* sender);
    Q_INVOKABLE void searchForDuplicatePersons(QObject* sender);
    Q_INVOKABLE void openLargePersonsListWidget(QObject* sender);
    Q_INVOKABLE void openOptionsWidget(QObject* sender);
    Q_INVOKABLE void openMapWidget(QObject* sender);
    Q_INVOKABLE void zoomSliderChanged(QObject* sender);
    Q_INVOKABLE void zoomSliderDidBegin(QObject* sender);
    Q_INVOKABLE void zoomSliderDidEnd(QObject* sender);
    Q_INVOKABLE void setKekuleNumber(QObject* sender);
    Q_INVOKABLE void resetKekuleNumber(QObject* sender);
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);
    // The delete with the safety question (or without it while suppressed).
    void deletePersonWithSafetyQuestion(Person* person);

    // --- the tree view's delegate
    FamilySearchCoordinator* familySearchCoordinator() override;
    void didClickEditButtonForPerson(PersonContextViewPerson* element) override;
    void didRightClickOnPerson(PersonContextViewPerson* element) override;
    void didClickEditButtonForFamilyConnection(PersonContextViewFamilyConnection* connection) override;
    void didDoubleClickOnFamilyConnection(PersonContextViewFamilyConnection* connection) override;
    void didDoubleClickOnPerson(PersonContextViewPerson* element) override;
    void didClickOnPerson(PersonContextViewPerson* element) override;
    void didClickOnPlaceholerPerson(PersonContextViewDuplicatePlaceholderPerson* element) override;
    // Makes the ghost's relative of the tree's root (createPersonForGhostRole)
    // and opens its edit widget after ghostEditDelay.
    void didClickOnGhost(PersonContextViewGhostPerson* ghost) override;
    // What a click on a ghost of role does for root, as one undo step: the
    // new relative, placed in the root's first fitting family or a new one,
    // with the last names the user defaults ask for; null when the role
    // makes nobody (an unknown role, a sibling of a root that is a child in
    // no family or in several).
    Person* createPersonForGhostRole(int role, Person* root);
    bool personContextViewBackgroundHasShadowOnLeftSide() override;
    void personContextViewWillRegenerateForPerson(PersonContextView* view, Person* person) override;
    void personContextViewDidScrollDueToUserAction(bool userAction) override;
    void personContextViewDidScroll() override;
    bool shouldShowGhostPersons() override;
    bool drawPersonContextViewBackground(PersonContextView* view, const QRectF& bounds,
                                         Platform::GraphicsContext* context) override;
    void personContextViewWantsToDeletePerson(PersonContextView* view, Person* person) override;

    // --- the widget over the tree
    // Opens person's edit widget after delay seconds, replacing a pending
    // request; nothing while "openEditWindowAfterCreate" is off. A null
    // person only cancels the pending request.
    void openEditWindowForPerson(Person* person, float delay);
    void delayedEditTimerForPersonFired();
    // Closes the widget before, then shows widget at element (the pane takes
    // over the creator's hold on it).
    void showFloatingWidget(BaseFloatingWidget* widget, PersonContextViewElement* element);
    void closeCurrentWidget();
    Q_INVOKABLE void widgetWillClose(QObject* widget);

    // --- the tabbed widgets' delegate
    Q_INVOKABLE void baseTabbedEditWidgetRequestsEditForObject(BaseTabbedEditWidget* widget, QVariant object);
    Q_INVOKABLE void baseTabbedEditWidgetDidDeleteObject(BaseTabbedEditWidget* widget, QVariant object);
    Q_INVOKABLE Platform::Window* baseTabbedEditWidgetRequestsWindowForSheet(BaseTabbedEditWidget* widget);

    // Appends the edit pane of object (a person or family) to the path (one
    // history step), the object set again under attributeKey when given.
    void appendEditPaneForObject(Platform::ManagedObject* object, const QString& attributeKey = QString());

private:
    QObject* document() const;
    bool isLoggedInToFamilySearch() const;
    void pushViewSetting(const QString& key);
    void updateControlsForSelection(bool hasPerson);
    void familySearchLoginChanged();
    void showAttachedWidget(BaseFloatingWidget* widget, QObject* sender, const QSizeF& size = QSizeF());

    QPointer<ButtonBarPopUpButton> furtherActionsButton_;
    QPointer<ButtonBarButton> showLargePersonsListButton_;
    QPointer<ButtonBarButton> showMapWidgetButton_;
    QPointer<ButtonBarButton> optionsButton_;
    QPointer<NSBeginEndSlider> zoomSlider_;
    QPointer<Platform::TextField> searchField_;
    QPointer<Platform::View> optionsView_;
    ExternalViewWidget* optionsWidget_ = nullptr; // owned (the creator's hold)

    QPointer<BaseFloatingWidget> currentWidget_;  // the creator's hold is ours
    Platform::Ref<PersonContextViewElement> focusedElementForWidget_;
    std::shared_ptr<Platform::Timer> delayedEditTimerForPerson_;
    Platform::ManagedObjectRef delayedEditPerson_;

    bool isCurrentlyUpdatingFunctionPaneDescription_ = false;
    QList<quint64> notificationTokens_;
};
