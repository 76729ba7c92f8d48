#pragma once

#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "OrvantaCore/Model/Place.h"

#include <QString>

// The large title of a place's sheet: the place's location string, or
// "_UnnamedPlace" while every name part is empty. No subtitle, no bookmark
// note, no media header.
//
// The place is the page's root object when the section is made and stays the
// same for the section's life; the section redraws whenever the location
// string changes, so a name typed into the name form shows at once. A root
// object that is no place gives an empty title. Main thread only.
class EditPlaceSheetPane_TitleContentView : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditPlaceSheetPane");

    EditPlaceSheetPane_TitleContentView();
    ~EditPlaceSheetPane_TitleContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Place* place() const { return place_.get(); }
    QString title() const override;
    // Redraws counted, so that one can see the title follows its place.
    int observedChanges() const { return observedChanges_; }

private:
    Platform::Ref<Place> place_;
    int observedChanges_ = 0;
};
