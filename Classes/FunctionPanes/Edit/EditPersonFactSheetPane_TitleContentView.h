#pragma once

#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "OrvantaCore/Model/Event.h"

#include <QString>

// The large title of a fact's sheet: the fact's description ("Eye colour:
// blue"), with the fact's media header; no subtitle, no bookmark note.
//
// The fact is the page's root object when the section is made and stays the
// same for the section's life; the section redraws when the fact's "type"
// changes. Main thread only.
class EditPersonFactSheetPane_TitleContentView : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    EditPersonFactSheetPane_TitleContentView();
    ~EditPersonFactSheetPane_TitleContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    PersonFact* personFact() const { return personFact_.get(); }
    QString title() const override;
    BaseObjectRef objectForMedia() const override;
    // Redraws counted, so that one can see the title follows the type.
    int observedChanges() const { return observedChanges_; }

private:
    Platform::Ref<PersonFact> personFact_;
    int observedChanges_ = 0;
};
