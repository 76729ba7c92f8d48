#pragma once

#include "Classes/Foundation/BaseSheet.h"
#include "OrvantaCore/Model/Place.h"

#include <QList>
#include <QPointer>

namespace Platform {
class ArrayController;
class Button;
} // namespace Platform
class AquaSelectionContextualTableView;
class EditPlacesSheetPane_MergePlacesSheet;

// Adopted by whoever opens the merge sheet (a QObject).
class EditPlacesSheetPane_MergePlacesSheetDelegate {
public:
    virtual ~EditPlacesSheetPane_MergePlacesSheetDelegate() = default;
    // After the merge, with the surviving place; the sheet closes right after.
    virtual void mergePlacesSheet(EditPlacesSheetPane_MergePlacesSheet* sheet, Place* resultingPlace) = 0;
    // Whenever the sheet closes, merged or not.
    virtual void mergePlacesSheetWillClose(EditPlacesSheetPane_MergePlacesSheet* sheet) = 0;
};

// The sheet in which the user picks which of several places survives a merge:
// a list of the places (one selectable row), a close and a merge button. The
// merge (button or double click on a row) runs Place::mergePlaces with every
// listed place and the chosen one, which keeps the events, citations, media
// and other references of all of them, as one undo step; without a chosen
// place it does nothing (the button is disabled then).
//
// Made with BaseSheet::create<EditPlacesSheetPane_MergePlacesSheet>(places),
// opened with openAsSheetModalForWindow; it keeps itself alive while open.
class EditPlacesSheetPane_MergePlacesSheet : public BaseSheet {
    Q_OBJECT
public:
    // Keeps its own copy of the list (references to the places).
    explicit EditPlacesSheetPane_MergePlacesSheet(const QList<Place*>& placesToMerge);
    ~EditPlacesSheetPane_MergePlacesSheet() override;

    Q_INVOKABLE void mergePlaces(QObject* sender = nullptr);
    // Tells the delegate mergePlacesSheetWillClose first (once), then closes
    // as the base does.
    Q_INVOKABLE void close(QObject* sender = nullptr);

    QString nibName() const override;
    void nibDidLoad() override;
    // Watches the sheet window, so that however it ends the delegate hears it.
    void sheetWillAppear() override;
    // Fits the columns to the table's shown width.
    void sheetDidAppear() override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    QSizeF minSheetSize() const override { return QSizeF(400, 300); }

    QList<Place*> placesToMergeArray() const;
    QObject* mergePlacesSheetDelegate() const { return delegate_.data(); }
    // Not owned; it adopts EditPlacesSheetPane_MergePlacesSheetDelegate.
    void setMergePlacesSheetDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- outlets (null before the nib loads)
    Platform::ArrayController* placesToMergeArrayController() const { return controller_.data(); }
    AquaSelectionContextualTableView* placesListTableView() const { return table_.data(); }
    Platform::Button* mergeButton() const { return mergeButton_.data(); }
    Platform::Button* closeButton() const { return closeButton_.data(); }

    static void registerNib();

private:
    void updateMergeButton();

    QList<Platform::Ref<Place>> placesToMerge_;
    QPointer<QObject> delegate_;
    QPointer<Platform::ArrayController> controller_;
    QPointer<AquaSelectionContextualTableView> table_;
    QPointer<Platform::Button> mergeButton_, closeButton_;
    QPointer<QObject> watcher_;
    bool closing_ = false;
};
