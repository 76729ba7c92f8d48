#pragma once

#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "OrvantaCore/Model/Source.h"

#include <QString>

// The large title of a to-do's sheet: the to-do's title, or the general text
// of an untitled to-do. No subtitle, no bookmark note, no media header.
//
// The to-do is the page's root object when the section is made and stays
// the same for the section's life; the section redraws whenever its "title"
// changes, so a title typed into the form shows at once. A root object that
// is no to-do gives an empty title. Main thread only.
class EditToDoSheetPane_TitleContentView : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    EditToDoSheetPane_TitleContentView();
    ~EditToDoSheetPane_TitleContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    ToDo* toDo() const { return toDo_.get(); }
    QString title() const override;
    // Redraws counted, so that one can see the title follows its to-do.
    int observedChanges() const { return observedChanges_; }

private:
    Platform::Ref<ToDo> toDo_;
    int observedChanges_ = 0;
};
