#pragma once

#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"

#include <QPointer>
#include <QString>

class Person;

// A chart of one person that fills the pane: the chart view is the whole
// content view. The person is the description's "personObject" (the person
// panes open these charts by name with it). The chart is built when the pane
// has been added and counts one use of the pane then. Configuring sets the
// generator's person and, when there is one, the header title "<chart name>
// <full name>"; without a person the generator keeps its title and reports
// its error on the chart's badge.
class SinglePersonDiagramPane : public BaseDiagramFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString PersonObjectKey = QStringLiteral("personObject");

    explicit SinglePersonDiagramPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~SinglePersonDiagramPane() override;

    static bool supportsHandoff() { return true; }

    // The description's person (null when it names none).
    Person* selectedPerson() const;

    DiagramView* diagramView() const override { return diagramView_.data(); }
    void createContentView() override;
    BaseDiagramGenerator* configuredDiagramGenerator() override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    QVariantMap handoffUserInformation() const override;
    QVariant objectToObserveForDisplayNameChange() const override;
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // "<chart name> <full name>" for the path bar (the chart name alone without a person).
    static QString displayNameForChart(const QString& chartNameKey, FunctionPaneDescription* description);

private:
    QPointer<DiagramView> diagramView_;
};
