#pragma once

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Object.h"

#include <QPointer>
#include <QString>

#include <array>

class ControlMatrixLabelTextField;
class FlippedNSView;
class LightBorderedAutoCompletitionComboBox;

namespace Platform {
class ImageView;
class ObjectController;
} // namespace Platform

// One partner of a family's sheet, half the page wide and 216 points high:
// the family (the page's root object at creation) names the partner under
// personKeyInFamily ("man" or "woman", set by the two subclasses).
//
// With a partner the section edits its names in place: six rows of a label
// and a combo box completing from the tree's persons (first, last, middle
// name, prefix, suffix, and the married name, which completes from last
// names), bound without options through an object controller whose content
// is the partner, so every edit goes straight into the person. Without one it
// shows a placeholder image and two buttons: add a new partner (female for
// the key "woman") or pick an existing person.
//
// The section follows the family's partner key (an assignment made anywhere,
// an undo) and switches between the two contents at once; a change that
// arrives after the family was deleted or left its context is ignored.
//
// The title follows the user default "familyMemberLabelDisplayStyle" live
// (no default is registered, so absent reads as 0):
//   0: "Man" or "Woman" by the partner's gender, by the key without partner;
//   1: "Partner 1" for the key "man", "Partner 2" otherwise;
//   other values: no title. No key (the base class): no title either.
//
// While a partner is shown the title strip has an options pull-down (remove
// from family, delete person) and an edit button that asks the sheet's
// delegate to edit the person. Each change to the tree is one undo step;
// deleting the person asks no question (undo brings the person back with
// every family link). Main thread only.
class EditFamilySheetPane_ParentContentView : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    EditFamilySheetPane_ParentContentView();
    ~EditFamilySheetPane_ParentContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    // The family's key of the partner; empty in the base.
    virtual QString personKeyInFamily() const { return QString(); }

    Family* family() const { return family_.get(); }
    // The partner shown; null while the placeholder shows.
    Person* person() const { return person_.get(); }

    QString title() const override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;
    qint64 requiredHeightForWidth(qint64 width) const override;
    QWidget* firstRespondsView() const override;
    QWidget* lastResponderView() const override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    void buildContentViews() override;
    void layoutContentViews() override;
    void unbindContentViews() override;
    void buildButtons() override;

    // --- Actions (sender: the control) ---------------------------------------
    // A new person in the family's context as the partner, one undo step.
    Q_INVOKABLE void addParent(QObject* sender);
    // Opens a person picker at the sender (a view); its commit sets the pick.
    Q_INVOKABLE void addExistingParent(QObject* sender);
    Q_INVOKABLE void addExistingParentWidgetDidSelectPerson(QObject* widget);
    Q_INVOKABLE void editPerson(QObject* sender);
    // Removes the partner from the tree, without a question.
    Q_INVOKABLE void deletePerson(QObject* sender);
    // Clears the family's partner key; the person stays in the tree.
    Q_INVOKABLE void deletePersonFromFamily(QObject* sender);

    // --- The views, for the sheet's tests; null before they are built -----------
    static constexpr int nameRowCount = 6;
    FlippedNSView* viewForPersonContent() const { return viewForPersonContent_.data(); }
    FlippedNSView* viewForPlaceholderContent() const { return viewForPlaceholderContent_.data(); }
    // Row 0 to 5: first, last, middle name, prefix, suffix, married name.
    LightBorderedAutoCompletitionComboBox* nameField(int row) const;
    ControlMatrixLabelTextField* nameLabel(int row) const;
    Platform::Button* addParentButton() const { return addParentButton_.data(); }
    Platform::Button* addExistingParentButton() const { return addExistingParentButton_.data(); }
    Platform::ImageView* parentPlaceholderImageView() const { return parentPlaceholderImageView_.data(); }
    // The title strip's controls while a partner is shown.
    Platform::PopUpButton* personOptionsPopUpButton() const { return personOptionsPopUpButton_.data(); }
    Platform::Button* editPersonButton() const { return editPersonButton_.data(); }

protected:
    // Shows person (or the placeholder without one), rebuilds the buttons and
    // lays the section out.
    void updateWithPerson(Person* person);

private:
    void partnerKeyDidChange();
    void buildPersonContentView();
    void layoutPersonContentView();
    void unbindPersonContentView();
    void buildPlaceholderContentView();
    void layoutPlaceholderContentView();
    bool familyIsLive() const;

    Platform::Ref<Family> family_;
    Platform::Ref<Person> person_;
    Platform::ObjectController* personObjectController_ = nullptr; // owned (child)
    QPointer<FlippedNSView> viewForPersonContent_;
    std::array<QPointer<ControlMatrixLabelTextField>, nameRowCount> labels_;
    std::array<QPointer<LightBorderedAutoCompletitionComboBox>, nameRowCount> fields_;
    bool fieldsBound_ = false;
    QPointer<FlippedNSView> viewForPlaceholderContent_;
    QPointer<Platform::ImageView> parentPlaceholderImageView_;
    QPointer<Platform::Button> addParentButton_;
    QPointer<Platform::Button> addExistingParentButton_;
    QPointer<Platform::PopUpButton> personOptionsPopUpButton_;
    QPointer<Platform::Button> editPersonButton_;
};

// The man's section: the family's key "man".
class EditFamilySheetPane_ManContentView : public EditFamilySheetPane_ParentContentView {
    Q_OBJECT
public:
    QString personKeyInFamily() const override { return QStringLiteral("man"); }
};

// The woman's section: the family's key "woman".
class EditFamilySheetPane_WomanContentView : public EditFamilySheetPane_ParentContentView {
    Q_OBJECT
public:
    QString personKeyInFamily() const override { return QStringLiteral("woman"); }
};
