#pragma once

#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"
#include "Classes/SharedSubViews/LargePersonsListWidget.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"

#include <QPointer>

class Person;
class PersonSelectDiagramFunctionPaneControllerDiagram;
namespace Platform {
class TextField;
}

// A chart of one person: a multi-view pane with the chart at the left
// ("PersonSelectDiagramFunctionPaneControllerDiagram" at "L;0.8;V") and the
// shared person list at the right ("SharedSubView_SectionedPersonList" at
// "R"). The person is the description's "personObject", so the path title,
// Back and Handoff follow the chart's subject.
//
// Selecting a person in the list stores it in the description, redraws the
// path titles, rebuilds and updates Handoff. A selection replacing a person
// already charted takes a history snapshot first, so Back shows the previous
// person's chart; the first selection (the description's person) and an
// update in place from a description take none.
//
// The chart is built when the list makes its first selection. With text in
// the search field a failed build shows "no person for this search"
// (domain "Orvanta_DiagramGenerator", code 1002) instead of the generator's
// error.
//
// Handoff carries the person's ID under "personID"; it is taken only when
// it is a well-formed ID of this document's store naming a person.
class BasePersonSelectDiagramFunctionPaneController : public BaseDiagramFunctionPaneController,
                                                      public SharedSubView_SectionedPersonListProtocol,
                                                      public LargePersonsListWidgetDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString PersonObjectKey = QStringLiteral("personObject");
    static inline const QString PersonListSubViewName = QStringLiteral("SharedSubView_SectionedPersonList");
    static inline const QString ErrorDomain = QStringLiteral("Orvanta_DiagramGenerator");
    static constexpr int NoPersonForSearchFoundErrorCode = 1002;

    explicit BasePersonSelectDiagramFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BasePersonSelectDiagramFunctionPaneController() override;

    // --- class operations
    static QString displayNameOfChart() { return QStringLiteral("NO NAME SET"); }
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        return displayNameWithChartName(displayNameOfChart(), description);
    }
    // The chart's name, then a blank and the description's person's full
    // name when it names one.
    static QString displayNameWithChartName(const QString& chartName, FunctionPaneDescription* description);
    // Only for a description whose person is live (not deleted, in a context).
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static bool showSearchField() { return true; }
    static bool showPersonListPopoverButton() { return true; }
    static bool supportsHandoff() { return true; }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    static QVariant classDefaultValueForKey(const QString& key);
    // The person a "personID" names in context: null for an empty, malformed
    // or foreign ID, a deleted object and anything but a person.
    static Platform::Ref<Person> handoffPerson(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);
    // The description's person, when it is a person.
    static Person* personOfDescription(FunctionPaneDescription* description);

    // --- the pane
    void createContentView() override;
    DiagramView* diagramView() const override;
    PersonSelectDiagramFunctionPaneControllerDiagram* diagramSubView() const;
    SharedSubView_SectionedPersonList* sectionedPersonList() const;
    // The person list's selection (the description's person before the list exists).
    Person* selectedPerson() const;
    // Selects the person in the list, which rebuilds the chart.
    void setSelectedPerson(Person* person);
    bool isCurrentlyUpdatingFunctionPaneDescription() const { return isCurrentlyUpdatingFunctionPaneDescription_; }

    BaseDiagramGenerator* configuredDiagramGenerator() override;
    Platform::Error realErrorForError(const Platform::Error& error) const override;
    QVariant defaultValueForKey(const QString& key) const override;

    // --- pane framework
    bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const override;
    void updateWithFunctionPaneDescription(FunctionPaneDescription* description) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    QVariantMap handoffUserInformation() const override;
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override;
    void populateBottomButtonBar(ButtonBar* bar) override;
    QVariant objectToObserveForDisplayNameChange() const override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // --- person list
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList* list, Person* person) override;
    Q_INVOKABLE QVariant personToSelectInitiallyForSectionedPersonList(QObject* list);
    Q_INVOKABLE void personListDidClickEditButtonForPerson(QVariant person);
    void largePersonsListWidget(LargePersonsListWidget* widget, Person* person) override;
    bool largePersonsListWidgetShouldDisplayEditControls(LargePersonsListWidget*) override { return false; }

    // --- actions
    Q_INVOKABLE void openLargePersonsListWidget(QObject* sender);
    Q_INVOKABLE void zoomToRootObject(QObject* sender);

    // --- bar controls (null until the bar is populated)
    Platform::TextField* searchField() const { return searchField_.data(); }
    ButtonBarButton* zoomToRootObjectButton() const { return zoomToRootObjectButton_.data(); }
    ButtonBarButton* showLargePersonsListButton() const { return showLargePersonsListButton_.data(); }

private:
    QPointer<Platform::TextField> searchField_;
    QPointer<ButtonBarButton> zoomToRootObjectButton_;
    QPointer<ButtonBarButton> showLargePersonsListButton_;
    bool isCurrentlyUpdatingFunctionPaneDescription_ = false;
};
