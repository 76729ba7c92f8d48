#pragma once

#include "Classes/Foundation/BaseSheet.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/PopUpButton.h"

#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace Platform {
class UndoManager;
} // namespace Platform

// The sheet in which the tree's labels are made, given titles and icons, and
// deleted. Its edits go through the tree's undo manager (undone with the
// document). Posts "LabelsChanged" (default centre, no object) after adding,
// after removing and when it closes.
//
// Removing a label takes it off every object that carried it (the store's
// nullify rule); the objects stay.
//
// "LabelsChanged" goes out once per close, whichever way the sheet closes:
// its Done button, Escape, closing the sheet window, or the window it hangs
// on ending it.
//
// The icon pop-up under the table shows the selected label's icon and sets
// the chosen one on every selected label; it is disabled without selection.
//
// Opened by the document's command, by the labels popover and by the labels
// section of edit sheets: EditLabelsSheet::openForContext(context, window).
class EditLabelsSheet : public BaseSheet {
    Q_OBJECT
public:
    static inline const QString LabelsChangedNotification = QStringLiteral("LabelsChanged");

    // Use BaseSheet::create<EditLabelsSheet>(context).
    explicit EditLabelsSheet(Platform::ManagedObjectContext* context);
    ~EditLabelsSheet() override;

    // Makes the sheet and opens it on window; it keeps itself alive while open.
    static std::shared_ptr<EditLabelsSheet> openForContext(Platform::ManagedObjectContext* context,
                                                           Platform::Window* window);

    Platform::ManagedObjectContext* managedObjectContext() const { return context_.data(); }
    // The sheet window's delegate answer: the context's undo manager.
    Q_INVOKABLE Platform::UndoManager* windowWillReturnUndoManager(QObject* window) const;

    Q_INVOKABLE void add(QObject* sender = nullptr);
    Q_INVOKABLE void remove(QObject* sender = nullptr);
    // Posts "LabelsChanged" (when open), then closes as the base does.
    Q_INVOKABLE void close(QObject* sender = nullptr);
    // The icon pop-up's action: its selected icon goes to the selected labels.
    Q_INVOKABLE void chooseIcon(QObject* sender = nullptr);

    QString nibName() const override;
    void nibDidLoad() override;
    bool isResizable() const override { return true; }
    QString titleForHeader() const override;
    QSizeF minSheetSize() const override { return QSizeF(320, 240); }
    void sheetWillAppear() override;

    // Outlets (null before the nib loads).
    QTableView* labelsTableView() const { return labelsTableView_.data(); }
    Platform::ArrayController* labelsArrayController() const { return labelsArrayController_.data(); }
    Platform::PopUpButton* iconPopUpButton() const { return iconPopUpButton_.data(); }
    QPushButton* addButton() const { return addButton_.data(); }
    QPushButton* removeButton() const { return removeButton_.data(); }

    static void registerNib();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void postLabelsChanged();
    void updateIconControls();

    QPointer<Platform::ManagedObjectContext> context_;
    QPointer<QTableView> labelsTableView_;
    QPointer<Platform::ArrayController> labelsArrayController_;
    QPointer<Platform::PopUpButton> iconPopUpButton_;
    QPointer<QPushButton> addButton_;
    QPointer<QPushButton> removeButton_;
    bool closing_ = false;
    bool watchingSheetWindow_ = false;
};
