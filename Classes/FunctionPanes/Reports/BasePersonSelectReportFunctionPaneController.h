#pragma once

#include "Classes/FunctionPanes/Reports/BaseObjectSelectReportFunctionPaneController.h"
#include "Classes/SharedSubViews/LargePersonsListWidget.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"

class Person;

// A report about one person, beside the shared person list
// ("SharedSubView_SectionedPersonList"); the person is the description's
// "personObject" (see BaseObjectSelectReportFunctionPaneController for the
// layout, the selection change and the search badge). The list selects
// first the description's person, else the person last chosen in any person
// list of the document, else the tree's start person.
//
// Concrete panes give the generator selectedPerson() in
// configuredReportGenerator. Handoff carries the person's ID under
// "personID"; it is taken only when it is an ID of this document's store
// naming a live person.
class BasePersonSelectReportFunctionPaneController : public BaseObjectSelectReportFunctionPaneController,
                                                     public SharedSubView_SectionedPersonListProtocol,
                                                     public LargePersonsListWidgetDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString PersonObjectKey = QStringLiteral("personObject");
    static inline const QString PersonListSubViewName = QStringLiteral("SharedSubView_SectionedPersonList");
    static inline const QString HandoffPersonIDKey = QStringLiteral("personID");

    explicit BasePersonSelectReportFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BasePersonSelectReportFunctionPaneController() override;

    // --- class operations
    // The report's name, then a blank and the description's person's full
    // name when it names one (for the concrete panes' display names).
    static QString displayNameWithReportName(const QString& reportName, FunctionPaneDescription* description);
    // Only for a description whose person is live (not deleted, in a context).
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static bool supportsHandoff() { return true; }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    // The two sub-views and their places.
    static QVariant classDefaultValueForKey(const QString& key);
    // The live person a "personID" of userInfo names in context, else null.
    static Platform::Ref<Person> handoffPerson(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);
    static Person* personOfDescription(FunctionPaneDescription* description);

    QVariant defaultValueForKey(const QString& key) const override;

    // --- the person
    SharedSubView_SectionedPersonList* sectionedPersonList() const;
    // The list's selection (the description's person before the list exists).
    Person* selectedPerson() const;
    // Selects the person in the list, which regenerates the report.
    void setSelectedPerson(Person* person);

    // --- layout answers
    QString subjectAttributeKey() const override { return PersonObjectKey; }
    QString listSubViewName() const override { return PersonListSubViewName; }
    Platform::ManagedObject* subjectOfDescription(FunctionPaneDescription* description) const override;
    QString noObjectForSearchFoundKey() const override
    {
        return QStringLiteral("_BasePersonSelectReportFunctionPaneController_NoPersonForSearchFound");
    }
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // --- Handoff
    QVariantMap handoffUserInformation() const override;
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override;

    // --- person list
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList* list, Person* person) override;
    Q_INVOKABLE QVariant personToSelectInitiallyForSectionedPersonList(QObject* list);
    Q_INVOKABLE void personListDidClickEditButtonForPerson(QVariant person);
    void largePersonsListWidget(LargePersonsListWidget* widget, Person* person) override;
    bool largePersonsListWidgetShouldDisplayEditControls(LargePersonsListWidget*) override { return false; }

    // --- actions
    Q_INVOKABLE void openLargePersonsListWidget(QObject* sender);

protected:
    void selectObjectInList(Platform::ManagedObject* object) override;
    ButtonBarButton* newLargeListButton() override;
    BaseFloatingWidget* newLargeListWidget() override;
};
