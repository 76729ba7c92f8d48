#pragma once

#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"

#include <QPointer>

class BaseFloatingWidget;
class PersonSelectReportFunctionPaneControllerDiagram;
class SharedSubView_SectionedObjectList;
namespace Platform {
class ManagedObject;
class TextField;
}

// What the person-select and family-select report layouts share: a report
// about the one object chosen in a shared list beside it. The content view
// is a sub-view container: the report sub-view
// ("PersonSelectReportFunctionPaneControllerDiagram", "L;0.8;V") at the
// left, the list at the right ("R"). The chosen object is kept in the
// description's local attributes (subjectAttributeKey), so the path title,
// Back and Handoff follow the report's subject.
//
// A selection change stores the object, redraws the path titles, scrolls the
// report to the top (unless a restored position is waiting), regenerates and
// updates Handoff. It takes a history snapshot first when it replaces an
// object whose report is shown, so Back shows the previous report; the list's
// first selection, an empty report and an update in place from a description
// take none.
//
// While the list holds a search (typed in the bar's search field) that finds
// nobody, the report view shows no report, only its badge saying so
// (errorStringForReportView); the list keeps its selection meanwhile, and
// the report of it comes back once the search finds somebody or is cleared.
//
// Main thread only.
class BaseObjectSelectReportFunctionPaneController : public BaseReportFunctionPaneController {
    Q_OBJECT
public:
    static inline const QString ReportSubViewName = QStringLiteral("PersonSelectReportFunctionPaneControllerDiagram");
    static inline const QString ErrorDomain = QStringLiteral("Orvanta_ReportPane");
    static constexpr int NoObjectForSearchFoundErrorCode = 1;

    explicit BaseObjectSelectReportFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseObjectSelectReportFunctionPaneController() override;

    // The settings of the two sub-views, for the list sub-view named listName.
    static QVariant layoutDefaultValueForKey(const QString& key, const QString& listName);

    // --- what the person and family layouts answer
    virtual QString subjectAttributeKey() const = 0;
    virtual QString listSubViewName() const = 0;
    // The description's object, when it is of the layout's kind.
    virtual Platform::ManagedObject* subjectOfDescription(FunctionPaneDescription* description) const = 0;
    virtual QString noObjectForSearchFoundKey() const = 0;

    // --- the content
    void createContentView() override;
    PersonSelectReportFunctionPaneControllerDiagram* reportSubView() const;
    ReportView* reportView() const override;
    // The open list sub-view (null before it is made or when closed).
    SharedSubView_SectionedObjectList* objectList() const;
    // The list's selection as a model object (null without the list).
    Platform::ManagedObject* selectedObjectOfList() const;

    // --- the report view's texts
    // Null while the search field is empty, else the layout's "nothing found" text.
    QString errorStringForReportView(ReportView* view) override;
    // Whether the list holds a search that lets nobody through.
    bool searchFindsNobody() const;
    // No elements and the search text as the error while searchFindsNobody.
    void adjustGeneratedReport(ReportElementList& elements, Platform::Error& error) override;

    // --- pane framework
    bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const override;
    void updateWithFunctionPaneDescription(FunctionPaneDescription* description) override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void populateBottomButtonBar(ButtonBar* bar) override;
    QVariant objectToObserveForDisplayNameChange() const override;

    bool isCurrentlyUpdatingFunctionPaneDescription() const { return isCurrentlyUpdatingFunctionPaneDescription_; }
    // Null until the bar is populated.
    Platform::TextField* searchField() const { return searchField_.data(); }
    ButtonBarButton* largeListButton() const { return largeListButton_.data(); }

protected:
    // The selection change (see the class comment); object may be null.
    void listDidSelectObject(Platform::ManagedObject* object);
    // Asks the list to select object (the list reports back as a selection
    // change); before the list exists the change is applied directly.
    virtual void selectObjectInList(Platform::ManagedObject* object) = 0;
    // The large list button of the layout (added at the bar's right).
    virtual ButtonBarButton* newLargeListButton() = 0;
    // A spacer between the large list button and the search field.
    virtual bool hasSpacerAfterLargeListButton() const { return false; }
    // A new large list widget with this pane as its delegate, or null.
    virtual BaseFloatingWidget* newLargeListWidget() = 0;
    // Closes the topmost widget and shows a new large list widget attached
    // to sender (else the bar's button), inset 32 points inside the pane.
    void openLargeListWidgetFrom(QObject* sender);

private:
    // Regenerates when the search starts or stops finding nobody.
    void searchDidChange();

    QPointer<Platform::TextField> searchField_;
    QPointer<ButtonBarButton> largeListButton_;
    bool isCurrentlyUpdatingFunctionPaneDescription_ = false;
    bool showsNothingFound_ = false;
};
