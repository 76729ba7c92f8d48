#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Platform/Store/ManagedObject.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <QPointer>

class BaseFunctionPaneContainerSubViewController;
class ButtonBarPopUpButton;
class Family;
class Person;

namespace Platform {
class NibContext;
class TextField;
class Window;
}

// The base of the panes that show one person or family at a time (the person
// and family edit panes, the interactive tree). It adds the "further views"
// pop-up to the bottom bar, whose entries open a chart, report, the virtual
// tree, the web search or the interactive tree for the subclass's person (or
// family) by appending a new description to the path; and it takes a
// description as valid only while its "personObject" is a live person.
//
// The entries read the object when chosen, so a change of selection needs no
// new menu. The interactive tree does not offer itself.
class BasePersonAwareEditPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    explicit BasePersonAwareEditPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BasePersonAwareEditPane() override;

    // --- class operations
    // YES only for a "personObject" that is a person, not deleted and still
    // in a context.
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    // Whether a description attribute holds a live object (not deleted, in a
    // context); shared with the family pane's test on "familyObject".
    static bool attributeIsLiveObject(FunctionPaneDescription* description, const QString& key, const QString& entityName);
    // The object of context whose ID string Handoff information holds under
    // idKey (null for malformed IDs, other stores' IDs and deleted objects).
    // Anything but a T is ignored with a log line naming what was wanted.
    template <class T>
    static T* handoffObject(const QVariantMap& userInfo, const QString& idKey, Platform::ManagedObjectContext* context,
                            const char* what)
    {
        const QString id = userInfo.value(idKey).toString();
        auto* object = dynamic_cast<T*>(handoffObjectForID(id, context).get());
        if (!object) logIgnoredHandoff(id, what);
        return object;
    }

    // --- what subclasses answer (null here)
    virtual Person* personToUseForBottomBarButtons() const { return nullptr; }
    virtual Family* familyToUseForBottomBarButtons() const { return nullptr; }

    // --- what the person, family and tree panes share
    // Registers the pane nib of that name: a container of the pane's
    // sub-views as its content view; more adds the pane's own objects.
    static void registerPaneNib(const QString& name, std::function<void(Platform::NibContext&)> more = {});
    // The pane's sub-view controller of that name (null before the content
    // is built or when the layout leaves it out).
    BaseFunctionPaneContainerSubViewController* subViewControllerNamed(const QString& name) const;
    // The window the pane is shown in (sheets go there); null before it is placed.
    Platform::Window* paneWindow() const;
    // Runs deleteIt after the question message on the pane's window, or at
    // once while the user default suppressKey is on. The alert's box
    // switches the question off only when the delete is confirmed; a
    // cancelled question changes nothing.
    void deleteAfterSafetyQuestion(const QString& message, const QString& suppressKey, std::function<void()> deleteIt);
    // The standard bar search field of width points, at the bar's right.
    Platform::TextField* addSearchFieldToBar(ButtonBar* bar, qint64 width);
    // The size of a large list popover: the content view inset by 32 points
    // on each side.
    QSizeF largeListWidgetSize() const;
    // Counts the pane's use under its class name.
    void countPaneUse() const;
    // The person commands (nothing without the person or the class that
    // does the work): a duplicate search for the person, the merge of two
    // persons, Kekule numbers from the person and their reset.
    void searchForDuplicatesOfPerson(Person* person);
    void openMergeSheetForPersons(Person* person1, Person* person2);
    void generateKekuleNumbersFromPerson(Person* person);
    void resetAllKekuleNumbers();

    // Made by populateBottomButtonBar; subclasses enable it with their selection.
    ButtonBarPopUpButton* furtherViewsButton() const { return furtherViewsButton_.data(); }

    // Adds the further-views pop-up to the bar's centre group. Subclasses call
    // it where the button is to stand among their own buttons.
    void populateBottomButtonBar(ButtonBar* bar) override;

    // The menu image: the named image at a sixth of its width and height.
    static QImage resizeImageForFurtherViewsMenu(const QImage& image);
    // The size the further-views pictures are read at, so that a sixth of it
    // is the usual 16-point menu picture.
    static constexpr double furtherViewsSourceImageSize = 96;

    // --- the menu's actions (the sender is not used)
    Q_INVOKABLE void showInMyTreeEditPane(QObject* sender);
    Q_INVOKABLE void createTreeChart(QObject* sender);
    Q_INVOKABLE void createHourglassChart(QObject* sender);
    Q_INVOKABLE void createAncestorChart(QObject* sender);
    Q_INVOKABLE void createGenogramChart(QObject* sender);
    Q_INVOKABLE void createDescendantChart(QObject* sender);
    Q_INVOKABLE void createFanChart(QObject* sender);
    Q_INVOKABLE void createVirtualTreeChart(QObject* sender);
    Q_INVOKABLE void createPersonReport(QObject* sender);
    Q_INVOKABLE void createFamilyGroupReport(QObject* sender);
    Q_INVOKABLE void openWebSearch(QObject* sender);

private:
    static Platform::ManagedObjectRef handoffObjectForID(const QString& id, Platform::ManagedObjectContext* context);
    static void logIgnoredHandoff(const QString& id, const char* what);

    void openPane(const QString& paneName, const QString& attributeKey, Platform::ManagedObject* object);
    void openForPerson(const QString& paneName);

    QPointer<ButtonBarPopUpButton> furtherViewsButton_;
};
