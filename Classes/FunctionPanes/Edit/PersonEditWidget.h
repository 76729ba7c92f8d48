#pragma once

#include "Classes/FunctionPanes/Edit/BaseTabbedEditWidget.h"
#include "OrvantaCore/Model/Person.h"

#include <QPointer>

class AlertBoxWidget;
class AutoCompletitionComboBox;
class CheckBoxSelectionView;
namespace Platform {
class ObjectController;
class PopUpButton;
class Window;
} // namespace Platform


// The quick editor of one person: name and gender with labels, events,
// notes and media, with the bottom buttons delete person, add to-do and
// edit person. The person is held; the context is the person's.
//
// Deleting asks first (an alert box on the delete button); confirmed, the
// person goes, and so does each of the person's families that is empty
// without them, all in one undo step; then the delegate hears of it and the
// widget closes. Cancelled, nothing changes and the widget stays open.
//
// Labels: one check box per label of the tree, sorted by title, then the
// private row ("PRIVATE"). A change makes the ticked labels the person's
// labels (replacing the former ones) and the private row their isPrivate.
class PersonEditWidget : public BaseTabbedEditWidget {
    Q_OBJECT
public:
    static inline const QString PrivateIdentifier = QStringLiteral("PRIVATE");
    static constexpr int DeleteButtonTag = 10;
    static constexpr int CancelButtonTag = 0;
    static constexpr int DeleteAlertWidth = 250;

    explicit PersonEditWidget(Person* person, QObject* parent = nullptr);
    ~PersonEditWidget() override;

    Person* person() const { return person_.get(); }
    BaseObject* editedObject() const override;

    // Set by the tree pane, for subclasses' sheets.
    Platform::Window* windowForSheets() const;
    Q_INVOKABLE void setWindowForSheets(Platform::Window* window);

    // --- Actions
    // Asks the delegate to edit the person and closes; nothing when the
    // delegate does not answer.
    Q_INVOKABLE void editPerson(QObject* sender = nullptr);
    // Shows the delete question (see the class comment).
    Q_INVOKABLE void deletePerson(QObject* sender = nullptr);
    Q_INVOKABLE void deletePersonWidgetDidCommit(QObject* widget);
    // Closes the widget, then asks the delegate to edit each selected event.
    Q_INVOKABLE void editEvent(QObject* sender = nullptr) override;
    // The gender pop-up's action: tag 1 is female.
    Q_INVOKABLE void genderPopUpButtonChanged(QObject* sender = nullptr);
    void prepareLabels();
    Q_INVOKABLE void labelsCheckBoxSelectionViewChanged(QObject* sender = nullptr);

    // Only files the person can take as media may be dropped (true for none).
    bool areFilesNamesValidForDrop(const QStringList& paths, ImagesViewer* viewer) override;

    // --- Hooks
    QString nibNameForTabViews() const override;
    void nibForTabViewsDidLoad() override;
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;
    void addBottomButtons() override;
    QString title() const override;

    // --- Outlets (null before the first show)
    Platform::View* nameAndGenderView() const { return nameAndGenderView_.data(); }
    Platform::View* eventsView() const { return eventsView_.data(); }
    Platform::View* notesView() const { return notesView_.data(); }
    Platform::View* mediaView() const { return mediaView_.data(); }
    Platform::ObjectController* personObjectController() const;
    AutoCompletitionComboBox* lastNameAutocompletitionComboBox() const;
    AutoCompletitionComboBox* firstNameAutocompletitionComboBox() const;
    AutoCompletitionComboBox* namePrefixAutocompletitionComboBox() const;
    AutoCompletitionComboBox* nameMiddleAutocompletitionComboBox() const;
    AutoCompletitionComboBox* nameSuffixAutocompletitionComboBox() const;
    AutoCompletitionComboBox* marriedNameAutocompletitionComboBox() const;
    Platform::PopUpButton* genderPopUpButton() const;
    CheckBoxSelectionView* labelsCheckBoxSelectionView() const;
    // The bottom buttons (made at first show).
    Platform::View* deletePersonButton() const { return deletePersonButton_.data(); }
    Platform::View* addToDoButton() const { return addToDoButton_.data(); }
    Platform::View* editPersonButton() const { return editPersonButton_.data(); }
    // The delete question while it is shown.
    AlertBoxWidget* deletePersonAlert() const;

    static void registerNib();

private:
    void showGender();

    Platform::Ref<Person> person_;
    QPointer<Platform::Window> windowForSheets_;
    QPointer<Platform::View> nameAndGenderView_;
    QPointer<Platform::View> eventsView_;
    QPointer<Platform::View> notesView_;
    QPointer<Platform::View> mediaView_;
    QPointer<Platform::ObjectController> personObjectController_;
    QPointer<AutoCompletitionComboBox> lastName_;
    QPointer<AutoCompletitionComboBox> firstName_;
    QPointer<AutoCompletitionComboBox> namePrefix_;
    QPointer<AutoCompletitionComboBox> nameMiddle_;
    QPointer<AutoCompletitionComboBox> nameSuffix_;
    QPointer<AutoCompletitionComboBox> marriedName_;
    QPointer<Platform::PopUpButton> genderPopUpButton_;
    QPointer<CheckBoxSelectionView> labelsCheckBoxSelectionView_;
    QPointer<Platform::View> deletePersonButton_;
    QPointer<Platform::View> addToDoButton_;
    QPointer<Platform::View> editPersonButton_;
    QPointer<AlertBoxWidget> deletePersonAlert_;
};
