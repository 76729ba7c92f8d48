#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

class AquaSelectionInfoTableView;
class QPushButton;
namespace Platform {
class ArrayController;
class ManagedObjectContext;
class MultiLineTextField;
class PopUpButton;
class TextField;
} // namespace Platform

// The popover that makes a new to-do for some records, or attaches them to a
// to-do the tree already has (double-click in the list, or its button).
//
// The context is not held (its document outlives the popover); the records
// are. Both actions write into the context and then commit, which closes the
// widget and sends the commit action when a target is set. The title starts
// with the description of the last record (empty without records).
//
// Made by name ("AddToDoWidget") by the panes' add-to-do button, which hands
// over the context and the records with setUpWithManagedObjectContext before
// showing it.
class AddToDoWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit AddToDoWidget(QObject* parent = nullptr);
    AddToDoWidget(Platform::ManagedObjectContext* context, const QList<Platform::ManagedObjectRef>& objectsForToDo,
                  QObject* parent = nullptr);
    ~AddToDoWidget() override;

    // For callers that make the widget by name: records as Ref<Object>
    // variants (anything else is skipped). Only before the first show.
    Q_INVOKABLE void setUpWithManagedObjectContext(QObject* context, QVariantList objects);

    Platform::ManagedObjectContext* context() const { return context_.data(); }
    const QList<Platform::ManagedObjectRef>& objectsForToDo() const { return objectsForToDo_; }

    // A new to-do with the fields' values and the records, then commit.
    // Nothing happens without a context.
    Q_INVOKABLE void addNewToDo(QObject* sender = nullptr);
    // The records go to the last selected to-do of the list, then commit;
    // nothing at all without a selection.
    Q_INVOKABLE void addExistingToDo(QObject* sender = nullptr);

    QString nibName() const override;
    void nibDidLoad() override;

    // Outlets (null before the first show).
    Platform::TextField* titleTextField() const { return titleTextField_.data(); }
    Platform::TextField* dateTextField() const { return dateTextField_.data(); }
    Platform::PopUpButton* priorityPopUpButton() const { return priorityPopUpButton_.data(); }
    Platform::PopUpButton* typePopUpButton() const { return typePopUpButton_.data(); }
    Platform::MultiLineTextField* noteTextView() const { return noteTextView_.data(); }
    AquaSelectionInfoTableView* toDosTableView() const { return toDosTableView_.data(); }
    Platform::ArrayController* toDosArrayController() const { return toDosArrayController_.data(); }
    QPushButton* addNewButton() const { return addNewButton_.data(); }
    QPushButton* addExistingButton() const { return addExistingButton_.data(); }

    // The builder of "AddToDoWidget.nib"; the constructor calls it, the
    // library's registration too.
    static void registerNib();

private:
    QPointer<Platform::ManagedObjectContext> context_;
    QList<Platform::ManagedObjectRef> objectsForToDo_;
    QPointer<Platform::TextField> titleTextField_;
    QPointer<Platform::TextField> dateTextField_;
    QPointer<Platform::PopUpButton> priorityPopUpButton_;
    QPointer<Platform::PopUpButton> typePopUpButton_;
    QPointer<Platform::MultiLineTextField> noteTextView_;
    QPointer<AquaSelectionInfoTableView> toDosTableView_;
    QPointer<Platform::ArrayController> toDosArrayController_;
    QPointer<QPushButton> addNewButton_;
    QPointer<QPushButton> addExistingButton_;
};
