#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/TextField.h"

#include <QPointer>
#include <QSizeF>

#include <functional>
#include <initializer_list>

class BaseFloatingWidget;
class BaseFunctionPaneContainerSubViewController;
class BaseObject;
class EditSheetView;

namespace Platform {
class ManagedObjectContext;
class NibContext;
class Window;
}

// The base of the panes that edit one record of a kind at a time in an edit
// sheet beside a list of every record of that kind (places, sources,
// to-dos). The description keeps the shown record under the pane's record
// attribute, so back and forward, the path's title and Handoff follow the
// list's selection; subclasses keep their list and bar and call the steps
// here.
//
// Main thread only.
class BaseRecordListSheetPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    BaseRecordListSheetPane(FunctionPaneDescription* description, const QString& recordAttribute, QObject* parent = nullptr);
    ~BaseRecordListSheetPane() override;

    // Registers the pane nib of that name: a container of the pane's
    // sub-views as its content view; more adds the pane's own objects.
    static void registerPaneNib(const QString& name, std::function<void(Platform::NibContext&)> more = {});

    // The record under attribute of description; null without one.
    static BaseObject* describedRecord(FunctionPaneDescription* description, const QString& attribute);
    // Not deleted and still in a context.
    static bool isLiveRecord(const BaseObject* record);
    // The live T of context whose ID string userInfo holds under idKey; null
    // (logged, naming what) for a malformed ID, an ID of another store, of a
    // record of another kind, or of a deleted one.
    template <class T>
    static T* handoffObject(const QVariantMap& userInfo, const QString& idKey, Platform::ManagedObjectContext* context, const char* what)
    {
        return dynamic_cast<T*>(handoffRecord(userInfo, idKey, context, what, [](BaseObject* object) {
            return dynamic_cast<T*>(object) != nullptr;
        }));
    }

    EditSheetView* editSheetView() const;
    // The bar's search field (null before the bar is filled).
    Platform::TextField* searchField() const { return searchField_.data(); }

    // From the sheet: object opens in the pane that edits it, after this one.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject* sheet, QVariant object);

    // The description is this pane's and holds a live record.
    bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const override;
    // Follows the description without adding a history step.
    void updateWithFunctionPaneDescription(FunctionPaneDescription* description) override;
    QVariantMap handoffUserInformation() const override;
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override;
    QVariant objectToObserveForDisplayNameChange() const override;

protected:
    // --- what subclasses answer
    virtual QString paneName() const = 0;
    virtual QString handoffIDKey() const = 0;
    virtual BaseObject* selectedRecord() const = 0;
    // Selects record in the pane's list (null: nothing).
    virtual void selectRecordInList(BaseObject* record) = 0;
    virtual BaseObject* handoffRecordForUserInformation(const QVariantMap& userInfo) const = 0;

    // --- shared steps
    BaseFunctionPaneContainerSubViewController* subViewControllerNamed(const QString& name) const;
    Platform::Window* paneWindow() const;
    BaseObject* currentRecord() const;
    // The first steps of showing the record the list selected: a history
    // step back to the record shown before (not while following a
    // description, and only after a record was shown, a live one when
    // onlyAfterLiveRecord), the description attribute and the path's title,
    // and the sheet rebuilt. The subclass then updates its controls and
    // calls finishShowingRecord.
    void beginShowingRecord(BaseObject* record, bool onlyAfterLiveRecord);
    void finishShowingRecord();
    // The standard bar search field of width points, at the bar's right;
    // it becomes searchField().
    Platform::TextField* addSearchFieldToBar(ButtonBar* bar, qint64 width);
    // Hands the search field to list, which keeps it to empty it when it
    // drops a search. With paneStaysDelegate the pane hears the typing and
    // passes it on (searchListWithField); otherwise the list becomes the
    // field's delegate.
    template <class List>
    void handSearchFieldToList(List* list, bool paneStaysDelegate)
    {
        if (!list) return;
        list->setExternalProvidedSearchField(searchField_.data());
        if (paneStaysDelegate && searchField_) searchField_->setDelegate(this);
    }
    // The search field's text (when notification is that field) becomes list's search.
    template <class List>
    void searchListWithField(List* list, QObject* notification)
    {
        auto* field = qobject_cast<Platform::TextField*>(notification);
        if (!field || field != searchField_ || !list) return;
        list->setSearchString(field->stringValue());
    }
    // Deletes record with remove after the question message (at once while
    // suppressKey is on); a record the sheet shows is let go of first.
    void deleteRecordAfterQuestion(BaseObject* record, const QString& message, const QString& suppressKey,
                                   std::function<void(Platform::ManagedObjectContext&, BaseObject*)> remove);
    // The size of a large list popover: the content view inset by 32 points
    // on each side.
    QSizeF largeListWidgetSize() const;
    // Shows widget below the first of anchors that is a view (nothing when none is).
    static void showAttached(BaseFloatingWidget* widget, std::initializer_list<QObject*> anchors, const QSizeF& size);
    // Processes the insertion of record so that the list knows it, then selects it.
    void selectAddedRecord(BaseObject* record);
    // Counts the pane's use under its class name.
    void countPaneUse() const;

    bool isCurrentlyUpdatingFunctionPaneDescription() const { return isCurrentlyUpdatingFunctionPaneDescription_; }

private:
    static BaseObject* handoffRecord(const QVariantMap& userInfo, const QString& idKey, Platform::ManagedObjectContext* context,
                                     const char* what, bool (*isWanted)(BaseObject*));

    QString recordAttribute_;
    Platform::ManagedObjectRef currentRecord_;
    QPointer<Platform::TextField> searchField_;
    bool isCurrentlyUpdatingFunctionPaneDescription_ = false;
};
