#pragma once

#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"

#include <QImage>
#include <QString>

// The person lists of the relationship chart: the shared person list under
// names of their own. The start list whose pane answers no person starts
// without a selection (the shared list would pick someone).
class RelationshipDiagramPane_StartPersonList : public SharedSubView_SectionedPersonList {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("RelationshipDiagramPane_StartPersonList");
    using SharedSubView_SectionedPersonList::SharedSubView_SectionedPersonList;
    static QString subViewDisplayNameForClass();

protected:
    Platform::ManagedObjectRef objectToSelectInitiallyFromPane() override;
    void selectedObjectDidChange(Platform::ManagedObject* object) override;

private:
    bool startsEmpty_ = false;
};

class RelationshipDiagramPane_TargetPersonList : public SharedSubView_SectionedPersonList {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("RelationshipDiagramPane_TargetPersonList");
    using SharedSubView_SectionedPersonList::SharedSubView_SectionedPersonList;
    static QString subViewDisplayNameForClass();

protected:
    Platform::ManagedObjectRef objectToSelectInitiallyFromPane() override;
};

// How two persons are related: the chart at the left, the start person's
// list above the target person's list at the right. The persons are the
// description's "startPersonObject" and "targetPersonObject"; a selection in
// either list stores that list's person (never clearing one), refreshes the
// path title and rebuilds. The chart is rebuilt only while both lists or
// neither have a selection, so picking the first of two persons keeps the
// chart that was there. A change of person takes no history snapshot and
// the pane carries no Handoff information of its own.
//
// The target list starts with the description's target person, else a
// person of the tree drawn at random, so only a start person is missing on
// first opening.
class RelationshipDiagramPane : public BasePersonSelectDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("RelationshipDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("RelationshipDiagramGenerator");
    static inline const QString StartPersonObjectKey = QStringLiteral("startPersonObject");
    static inline const QString TargetPersonObjectKey = QStringLiteral("targetPersonObject");

    using BasePersonSelectDiagramFunctionPaneController::BasePersonSelectDiagramFunctionPaneController;

    // --- class operations
    static QString displayNameOfChart();
    // The chart's name, then " start/target" when the description names both.
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    // Valid while every person the description names is live (none is fine).
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static bool showSearchField() { return false; }
    static bool showPersonListPopoverButton() { return false; }
    static QVariant classDefaultValueForKey(const QString& key);
    static Person* startPersonOfDescription(FunctionPaneDescription* description);
    static Person* targetPersonOfDescription(FunctionPaneDescription* description);

    // --- the pane
    const DiagramGeneratorClass* generatorClass() const override;
    QString optionsNibName() const override { return DiagramOptionsNibs::Relationship; }
    const OptionsPresenterClass* optionsPresenterClass() const override
    {
        return diagramOptionsPresenterClassNamed(DiagramOptionsPresenterWithEventSelectionName);
    }
    QVariant defaultValueForKey(const QString& key) const override;
    SharedSubView_SectionedPersonList* startPersonList() const;
    SharedSubView_SectionedPersonList* targetPersonList() const;
    BaseDiagramGenerator* configuredDiagramGenerator() override;
    void rebuild() override;

    bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const override;
    void updateWithFunctionPaneDescription(FunctionPaneDescription* description) override;
    QVariantMap handoffUserInformation() const override { return {}; }
    void updateWithHandoffUserInformation(const QVariantMap&) override {}
    void populateBottomButtonBar(ButtonBar* bar) override;

    // --- person lists
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList* list, Person* person) override;
    Q_INVOKABLE QVariant personToSelectInitiallyForSectionedPersonList(QObject* list);
    Q_INVOKABLE bool showPersonListSubViewHeader() { return true; }
    Q_INVOKABLE bool shouldShowSearchFieldInSectionedPersonList(QObject*) { return true; }

    static void registerClasses();

private:
    SharedSubView_SectionedPersonList* listNamed(const QString& name) const;
};
