#pragma once

#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "OrvantaCore/Model/Source.h"

#include <QString>

// The large title of a source's sheet: the source's title, or its object
// description while it has none, with the bookmark note and the media header
// of the source. No subtitle.
//
// The source is the page's root object when the section is made and stays
// the same for the section's life; the section redraws whenever its "title"
// changes, so a title typed into the form shows at once. A root object that
// is no source gives an empty title and no headers. Main thread only.
class EditSourceSheetPane_TitleContentView : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    EditSourceSheetPane_TitleContentView();
    ~EditSourceSheetPane_TitleContentView() override;

    // Keeps the page's root object as the source before the base builds the
    // headers (which ask for it), then observes its title.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Source* source() const { return source_.get(); }
    QString title() const override;
    BaseObjectRef objectToBookmark() const override { return BaseObjectRef(source_.get()); }
    BaseObjectRef objectForMedia() const override { return BaseObjectRef(source_.get()); }
    // Redraws counted, so that one can see the title follows its source.
    int observedChanges() const { return observedChanges_; }

private:
    SourceRef source_;
    int observedChanges_ = 0;
};
