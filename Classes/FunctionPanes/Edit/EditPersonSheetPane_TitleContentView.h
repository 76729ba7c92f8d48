#pragma once

#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "OrvantaCore/Model/Person.h"

#include <QString>

// The large title of a person's sheet: the person's name with married name
// and Kekule number, a subtitle saying how the person is related to the
// person shown before (the sheet's previousRootObject) and the person's age,
// the bookmark note and the media header of the person.
//
// The person is the page's root object when the section is made and stays
// the same for the section's life. The section redraws when the person's
// "fullNameWithMarriedNameAndKekule", "isFemale", "kekule" or
// "displayPersonAge" changes. A root object that is no person gives an empty
// title, no subtitle and no headers. Main thread only.
class EditPersonSheetPane_TitleContentView : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    EditPersonSheetPane_TitleContentView();
    ~EditPersonSheetPane_TitleContentView() override;

    // Keeps the page's root object as the person before the base builds the
    // headers (which ask for it), then observes the four keys.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Person* person() const { return person_.get(); }

    // The person's fullNameWithMarriedNameAndKekule.
    QString title() const override;
    // The relation to the previous root object and the age (see
    // subTitleForPersons); empty once the section has left its sheet.
    QString subTitle() const override;
    BaseObjectRef objectToBookmark() const override;
    BaseObjectRef objectForMedia() const override;

    // How person is related to previous, in the texts of the table
    // "EditPersonSheetPane" filled with previous's full name, followed by the
    // person's age when it has one: "Son of Anna Berg - Age: 42 years".
    // The rules are tried in this order and the last one that matches wins:
    // previous is a parent (from father / from mother, by the person's
    // gender), a child (from son / from daughter, by previous's gender and
    // whether the person is the father or mother), a partner, a sibling.
    // A previous that is no person gives no relation text; without relation
    // and age the answer is empty.
    static QString subTitleForPersons(const Person* person, const QVariant& previous);

private:
    Platform::Ref<Person> person_;
};
