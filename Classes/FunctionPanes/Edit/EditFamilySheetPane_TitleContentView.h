#pragma once

#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "OrvantaCore/Model/Family.h"

#include <QString>

// The large title of a family's sheet: the family's name ("Miller & Smith"),
// or its object description when the partners have no last names, with the
// bookmark note and the media header of the family. No subtitle.
//
// The family is the page's root object when the section is made and stays
// the same for the section's life. The section redraws when either partner's
// "fullName" changes, unless the family has been deleted or has left its
// context. A root object that is no family gives an empty title and no
// headers. Main thread only.
class EditFamilySheetPane_TitleContentView : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    EditFamilySheetPane_TitleContentView();
    ~EditFamilySheetPane_TitleContentView() override;

    // Keeps the page's root object as the family before the base builds the
    // headers (which ask for it), then observes the partners' names.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Family* family() const { return family_.get(); }

    QString title() const override;
    BaseObjectRef objectToBookmark() const override;
    BaseObjectRef objectForMedia() const override;

private:
    FamilyRef family_;
};
