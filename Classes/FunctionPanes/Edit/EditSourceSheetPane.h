#pragma once

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/Edit/BaseRecordListSheetPane.h"
#include "Classes/SharedSubViews/LargeSourcesListWidget.h"
#include "Classes/SharedSubViews/SharedSubView_SourceList.h"
#include "OrvantaCore/Model/Source.h"

#include <QPointer>

#include <memory>

class BaseFunctionPaneContainerSubViewController;
class BaseSheet;
class ButtonBarButton;
class FamilySearchCoordinator;

namespace Platform {
class TextField;
class View;
class Window;
}

// The class object a "FamilySearchManageSourcesViewSheet" registers: the sheet
// that manages the FamilySearch sources of the logged-in user, made with the
// document's coordinator and opened as a sheet by the caller.
class FamilySearchManageSourcesViewSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual std::shared_ptr<BaseSheet> createWithFamilySearchCoordinator(FamilySearchCoordinator* coordinator) const = 0;
};

// The pane in which the user keeps the tree's sources: an edit sheet of the
// selected source (title, information form, text, the records citing it,
// media, labels, notes, dates, to-dos) beside the list of every source,
// searched by the bar's field. The bar adds and removes sources, opens the
// large source list, offers the add-to-do button and, while the user is
// logged in to FamilySearch with upload rights, the management of the
// FamilySearch sources (a class "FamilySearchManageSourcesViewSheet"; without
// one the button only logs).
//
// The description keeps the shown source under "sourceObject", so back and
// forward, the path's title and Handoff ("sourceID") follow the selection.
//
// Deleting asks first unless "SuppressDeleteSourceAlert" is on; the alert's
// check box is stored whichever button ends it, so a tick with Cancel keeps the
// source and asks no more. Handoff information is taken only when it holds the
// ID of a source of this tree.
//
// Main thread only.
class EditSourceSheetPane : public BaseRecordListSheetPane,
                            public EditSheetViewDelegate,
                            public SharedSubView_SourceListProtocol,
                            public LargeSourcesListWidgetDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditSourceSheetPane");
    static inline const QString StringsTable = QStringLiteral("EditSourceSheetPane");
    static inline const QString SourceAttribute = QStringLiteral("sourceObject");
    static inline const QString HandoffIDKey = QStringLiteral("sourceID");
    static inline const QString SuppressDeleteAlertKey = QStringLiteral("SuppressDeleteSourceAlert");
    static inline const QString FamilySearchSheetClassName = QStringLiteral("FamilySearchManageSourcesViewSheet");

    explicit EditSourceSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditSourceSheetPane() override;

    // The pane's nib: the container of its sub-views.
    static void registerNib();

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);
    // Only for a description whose "sourceObject" is a live source.
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("EditSourcePane"); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    // The source of context whose ID string userInfo holds under "sourceID":
    // null (logged) for a malformed ID, an ID of another store, of a record
    // that is no source, or of a deleted one.
    static Source* sourceForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);

    // --- sub-views
    SharedSubView_SourceList* sourceList() const;
    Source* selectedSource() const;
    // The source the sheet was last rebuilt with.
    Source* currentSource() const { return dynamic_cast<Source*>(currentRecord()); }

    // --- bar controls (null before the bar is filled; the FamilySearch
    // button also while it is not offered)
    ButtonBarButton* addButton() const { return addButton_.data(); }
    ButtonBarButton* removeButton() const { return removeButton_.data(); }
    ButtonBarButton* showLargeSourcesListButton() const { return showLargeSourcesListButton_.data(); }
    ButtonBarButton* familySearchButton() const { return familySearchButton_.data(); }

    // --- BaseFunctionPaneController
    QString nibName() const override { return QStringLiteral("EditSourceSheetPane.nib"); }
    qint64 pathPaneBackgroundMode() const override { return 0; }
    Q_INVOKABLE bool showAvailableSubViewsPopUpButtonIfAvailable() const { return false; }
    bool shouldShowAddToDoButtonInBottomBar() const override { return true; }
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;
    void populateBottomButtonBar(ButtonBar* bar) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // --- EditSheetViewDelegate
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) override;
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Media take 0.6 of the width (labels sit beside them); the others keep theirs.
    Q_INVOKABLE float overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64 width);
    // Only while the tree has no source at all (the sheet owns the view).
    Q_INVOKABLE Platform::View* placeholderViewForNoRootObject();
    Q_INVOKABLE void editSheetViewRequestsSelectionOfObjct(QObject* sheet, QVariant object);

    // --- source list
    void sourceListDidSelectSource(Source* source) override;
    Q_INVOKABLE QVariant sourceToSelectInitially();
    Q_INVOKABLE bool sourceListAllowsDeletition() { return true; }
    Q_INVOKABLE void deleteSourceFromSourceList(Platform::ObjectRef source);

    // --- large list and search field
    void largeSourcesListWidget(LargeSourcesListWidget* widget, Source* source) override;
    // From the search field (its delegate): its text becomes the list's search.
    Q_INVOKABLE void controlTextDidChange(QObject* notification);

    // --- commands (the sender is the clicked button, when there is one)
    Q_INVOKABLE void addSource(QObject* sender = nullptr);
    Q_INVOKABLE void removeSource(QObject* sender = nullptr);
    Q_INVOKABLE void openLargeSourcesListWidget(QObject* sender = nullptr);
    Q_INVOKABLE void familySearchButtonClicked(QObject* sender = nullptr);
    // Deletes after the question (at once while it is suppressed).
    void deleteSourceWithSafetyQuestion(Source* source);

    // The large list the pane showed last (null once closed).
    LargeSourcesListWidget* largeSourcesListWidgetShown() const { return largeListWidget_.data(); }

private:
    // --- BaseRecordListSheetPane
    QString paneName() const override { return PaneName; }
    QString handoffIDKey() const override { return HandoffIDKey; }
    BaseObject* selectedRecord() const override;
    void selectRecordInList(BaseObject* record) override;
    BaseObject* handoffRecordForUserInformation(const QVariantMap& userInfo) const override;
    FamilySearchCoordinator* familySearchCoordinator() const;
    // A new FamilySearch button when the coordinator is logged in with upload
    // rights; null otherwise.
    ButtonBarButton* makeFamilySearchButton();

    QPointer<ButtonBarButton> addButton_;
    QPointer<ButtonBarButton> removeButton_;
    QPointer<ButtonBarButton> showLargeSourcesListButton_;
    QPointer<ButtonBarButton> familySearchButton_;
    QPointer<LargeSourcesListWidget> largeListWidget_;
};
