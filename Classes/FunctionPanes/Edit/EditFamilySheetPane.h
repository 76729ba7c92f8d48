#pragma once

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/Edit/BasePersonAwareEditPane.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPaneBarHost.h"
#include "Classes/SharedSubViews/LargeFamiliesListWidget.h"
#include "Classes/SharedSubViews/PersonContextWidget.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedFamilyList.h"
#include "OrvantaCore/Model/Family.h"

#include <QPointer>
#include <QRectF>

class BaseFloatingWidget;
class ButtonBarButton;
class ButtonBarPopUpButton;

namespace Platform {
class MenuItem;
class TextField;
class Window;
}

// The pane in which the user edits one family: the family list beside an
// edit sheet whose root is the selected family (title, the two partners, the
// family events and the shared sections), with the parents in a bar above and
// the children in a bar below.
//
// Sections and bars are named by class; those not registered yet are left out
// by the sheet. The history command appears only while its widget class is
// registered; the map widget is not available on this system, so there is no
// map button.
//
// Choosing a family in the list takes a history snapshot first (back returns
// to the family shown before), except while the pane follows a new pane
// description. The path's title follows the partners' names.
//
// Deleting asks first unless "SuppressDeleteFamilyAlert" is on; the alert's
// check box is stored whichever button ends it, so a tick with Cancel keeps the
// family and asks no more. A delete is one undo step. Handoff information is
// taken only when it names an existing family of this tree.
//
// Main thread only.
class EditFamilySheetPane : public BasePersonAwareEditPane,
                            public EditSheetViewDelegate,
                            public SharedSubView_SectionedFamilyListProtocol,
                            public PersonContextWidgetDelegate,
                            public LargeFamiliesListWidgetDelegateProtocol,
                            public EditFamilySheetPaneBarHost {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditFamilySheetPane");
    static inline const QString StringsTable = QStringLiteral("EditFamilySheetPane");
    static inline const QString SuppressDeleteAlertKey = QStringLiteral("SuppressDeleteFamilyAlert");
    static inline const QString FamilyAttribute = QStringLiteral("familyObject");

    explicit EditFamilySheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditFamilySheetPane() override;

    static void registerNib();

    // --- class operations
    // The pane's name, followed by the family's name when it has one.
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);
    // YES only for a "familyObject" that is a live family (not deleted, in a context).
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("EditFamilyPane"); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    // The family a Handoff dictionary names under "familyID" in context, or
    // null (logged): malformed IDs, other stores' IDs, deleted objects and
    // objects that are no family find nothing.
    static Family* familyForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);

    // --- sub-views
    EditSheetView* editSheetView() const;
    SharedSubView_SectionedFamilyList* familyList() const;
    Family* selectedFamily() const;
    // The family the sheet shows (kept while the list shows no selection).
    Family* currentFamily() const { return currentFamily_.get(); }

    // --- bar controls (null while the bar lacks them)
    ButtonBarButton* showPersonContextWidgetButton() const { return showPersonContextWidgetButton_.data(); }
    ButtonBarButton* showHistoryWidgetButton() const { return showHistoryWidgetButton_.data(); }
    ButtonBarButton* showLargeFamiliesListButton() const { return showLargeFamiliesListButton_.data(); }
    ButtonBarButton* showMapWidgetButton() const { return showMapWidgetButton_.data(); }
    ButtonBarPopUpButton* furtherActionsButton() const { return furtherActionsButton_.data(); }
    Platform::TextField* searchField() const { return searchField_.data(); }
    QRectF rectForEditSheetAnimation() const { return rectForEditSheetAnimation_; }

    // --- BaseFunctionPaneController
    QString nibName() const override { return QStringLiteral("EditFamilySheetPane.nib"); }
    qint64 pathPaneBackgroundMode() const override { return 0; }
    Q_INVOKABLE bool showAvailableSubViewsPopUpButtonIfAvailable() const { return false; }
    void populateBottomButtonBar(ButtonBar* bar) override;
    // A description of this class with a live family.
    bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const override;
    void updateWithFunctionPaneDescription(FunctionPaneDescription* description) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    QVariantMap handoffUserInformation() const override;
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override;
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;
    bool shouldShowAddToDoButtonInBottomBar() const override { return true; }
    Family* familyToUseForBottomBarButtons() const override { return selectedFamily(); }
    // The path's title follows both partners' names.
    QVariant objectToObserveForDisplayNameChange() const override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // --- EditSheetViewDelegate
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override;
    // The family bars are wired in separately; no bar for now.
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView* sheet) override;
    // 0.6 for the media section, -1 (the section's own) for every other.
    Q_INVOKABLE float overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64 width);
    // Null while the tree has a family; else the placeholder whose button
    // creates the first family.
    Q_INVOKABLE Platform::View* placeholderViewForNoRootObject();
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject* sheet, QVariant object);
    Q_INVOKABLE void editSheetViewRequestsSelectionOfObjct(QObject* sheet, QVariant object);

    // --- family list
    // A null family while the tree has families is ignored.
    void sectionedFamilyList(SharedSubView_SectionedFamilyList* list, Family* family) override;
    Q_INVOKABLE QVariant familyToSelectInitiallyForSectionedFamilyList(QObject* list);
    Q_INVOKABLE bool shouldShowSearchFieldInFamiliesList() { return false; }
    Q_INVOKABLE bool familyListAllowsDeletition() { return true; }
    Q_INVOKABLE void deleteFamilyFromFamilyList(QVariant family);

    // --- widgets
    // Selects the person's representative family (when there is one) and closes the widget.
    void personContextWidgetDidSelectPerson(PersonContextWidget* widget, Person* person) override;
    void largeFamiliesListWidget(LargeFamiliesListWidget* widget, Family* family) override;

    // --- commands (the sender is the clicked button or menu item)
    // Every command of the pane while a family is selected; only adding without one.
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);
    Q_INVOKABLE void addFamily(QObject* sender);
    // Creates a family and selects it, the sheet growing out of the sender.
    Q_INVOKABLE void createFirstFamily(QObject* sender);
    Q_INVOKABLE void deleteFamily(QObject* sender);
    Q_INVOKABLE void openPersonContextWidget(QObject* sender);
    Q_INVOKABLE void openHistoryWidget(QObject* sender);
    Q_INVOKABLE void openLargeFamiliesListWidget(QObject* sender);
    Q_INVOKABLE void openMapWidget(QObject* sender);
    // Selects family in the list; the next sheet grows out of rect (in the
    // sheet's coordinates). The family bars select relatives' families this way.
    void selectFamily(Family* family, const QRectF& rect) override;
    // The delete with the safety question (or without it while suppressed).
    void deleteFamilyWithSafetyQuestion(Family* family);

private:
    void updateButtonsForSelection(bool hasFamily);
    void showWidget(BaseFloatingWidget* widget, QObject* sender, const QSizeF& size = QSizeF());

    FamilyRef currentFamily_;
    QPointer<ButtonBarButton> showPersonContextWidgetButton_;
    QPointer<ButtonBarButton> showHistoryWidgetButton_;
    QPointer<ButtonBarButton> showLargeFamiliesListButton_;
    QPointer<ButtonBarButton> showMapWidgetButton_;
    QPointer<ButtonBarPopUpButton> furtherActionsButton_;
    QPointer<Platform::TextField> searchField_;
    QRectF rectForEditSheetAnimation_;
    bool isCurrentlyUpdatingFunctionPaneDescription_ = false;
};
