#pragma once

#include "Classes/SharedSubViews/EditTableSheet.h"
#include "Platform/UI/PopUpButton.h"

#include <QPointer>
#include <QTableView>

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
class EditLabelsSheet : public EditTableSheet {
    Q_OBJECT
public:
    static inline const QString LabelsChangedNotification = QStringLiteral("LabelsChanged");

    // Use BaseSheet::create<EditLabelsSheet>(context).
    explicit EditLabelsSheet(Platform::ManagedObjectContext* context);

    // Makes the sheet and opens it on window; it keeps itself alive while open.
    static std::shared_ptr<EditLabelsSheet> openForContext(Platform::ManagedObjectContext* context,
                                                           Platform::Window* window);

    Q_INVOKABLE void add(QObject* sender = nullptr) override;
    Q_INVOKABLE void remove(QObject* sender = nullptr) override;
    // The icon pop-up's action: its selected icon goes to the selected labels.
    Q_INVOKABLE void chooseIcon(QObject* sender = nullptr);

    QString nibName() const override;
    void nibDidLoad() override;
    QString titleForHeader() const override;
    QSizeF minSheetSize() const override { return QSizeF(320, 240); }

    // Outlets (null before the nib loads).
    QTableView* labelsTableView() const { return tableView_.data(); }
    Platform::ArrayController* labelsArrayController() const { return arrayController_.data(); }
    Platform::PopUpButton* iconPopUpButton() const { return iconPopUpButton_.data(); }

    static void registerNib();

protected:
    // Also the icon pop-up: the selected label's icon, disabled without selection.
    void updateControls() override;

private:
    QPointer<Platform::PopUpButton> iconPopUpButton_;
};
