#pragma once

#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/SharedSubViews/EditTableSheet.h"

#include <memory>

// The dialog in which the tree's source repositories (archives, libraries)
// are added, edited in a table (name, address, phone, e-mail and web
// address, sorted by name) and removed. Edits go straight into the tree's
// context and are undone with the tree (the sheet window's undo manager is
// the context's); each addition and each removal is one undo step. Removing
// asks nothing: the repository goes, the sources that named it stay without
// a repository.
//
// "SourceRepositoriesChanged" (default centre, no object, no user
// information) is posted after each addition and removal, and once when the
// sheet closes, whichever way it closes (its Done button, Escape, closing
// the sheet window, or the window it hangs on ending it), so that every open
// source pane rebuilds its repository menu.
//
// Opened by the source pane's repository menu and by the document's
// command: createWithManagedObjectContext(context), then
// openAsSheetModalForWindow(window); the sheet keeps itself alive while open.
class EditSourceRepositoriesSheet : public EditTableSheet {
    Q_OBJECT
public:
    static inline const QString SourceRepositoriesChangedNotification = QStringLiteral("SourceRepositoriesChanged");

    // Use createWithManagedObjectContext.
    explicit EditSourceRepositoriesSheet(Platform::ManagedObjectContext* context);

    // Keeps the context, builds the sheet (the nib needs the context), then
    // makes the sheet the delegate of its window.
    static std::shared_ptr<EditSourceRepositoriesSheet> createWithManagedObjectContext(Platform::ManagedObjectContext* context);

    // A new repository, selected with its name being edited; then the notification.
    Q_INVOKABLE void add(QObject* sender = nullptr) override;
    // The last selected repository goes; then the notification. Nothing
    // without a selection.
    Q_INVOKABLE void remove(QObject* sender = nullptr) override;

    QString nibName() const override { return QStringLiteral("EditSourceRepositoriesSheet.nib"); }
    void nibDidLoad() override;
    QString titleForHeader() const override;
    QSizeF minSheetSize() const override { return QSizeF(520, 260); }
    void sheetDidAppear() override;

    // Outlets (null before the nib loads).
    AquaSelectionInfoTableView* sourceRepositoriesTableView() const
    {
        return static_cast<AquaSelectionInfoTableView*>(tableView_.data());
    }
    Platform::ArrayController* sourceRepositoriesArrayController() const { return arrayController_.data(); }

    static void registerNib();
};

// The class object the document and the source pane find the sheet by
// ("EditSourceRepositoriesSheet").
class EditSourceRepositoriesSheetClass : public ContextSheetClass {
public:
    EditSourceRepositoriesSheetClass()
        : ContextSheetClass(QStringLiteral("EditSourceRepositoriesSheet"), QStringLiteral("BaseSheet"))
    {
    }
    std::shared_ptr<BaseSheet> createWithManagedObjectContext(Platform::ManagedObjectContext* context) const override
    {
        return EditSourceRepositoriesSheet::createWithManagedObjectContext(context);
    }
};
