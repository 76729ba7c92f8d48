#pragma once

#include "Classes/FunctionPanes/OptionsPresenter.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class BaseDiagramGenerator;
class QSlider;
namespace Platform {
class PopUpButton;
}

// The options presenter of the person charts: after the chart's own options
// it appends a header view (unless switched off, as the books do) and one
// style view per kind of chart object the generator styles, in this order:
// persons ("diagramPersonObject"), lines ("diagramLineObject"), fan-chart
// persons ("fanDiagramPersonObject").
//
// The style views edit the generator's diagramObjectConfigurationDictionaries
// in place: each control names a kind and a style key, and a change writes
// that one value into the generator's dictionary, then hands the whole
// dictionary once to the options controller as
// "diagramObjectConfigurationDictionaries" (which stores it as a pane setting
// and rebuilds the chart once). Only the "content.<kind>.<key>" paths
// registered when the style nib loaded are taken; others are ignored.
//
// Ownership as OptionsPresenter; the presenter also keeps the top-level
// objects of the header nib and of the style nib. Main thread only.
class DiagramOptionsPresenter : public OptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(Platform::View* headerConfigurationView READ headerConfigurationView WRITE setHeaderConfigurationView)
    Q_PROPERTY(Platform::ObjectController* headerConfigurationController READ headerConfigurationController WRITE
                   setHeaderConfigurationController)
    Q_PROPERTY(Platform::ObjectController* diagramObjectConfigurationsController READ diagramObjectConfigurationsController WRITE
                   setDiagramObjectConfigurationsController)
    Q_PROPERTY(Platform::View* personDiagramObjectConfigigurationView READ personDiagramObjectConfigigurationView WRITE
                   setPersonDiagramObjectConfigigurationView)
    Q_PROPERTY(Platform::View* lineDiagramObjectConfigigurationView READ lineDiagramObjectConfigigurationView WRITE
                   setLineDiagramObjectConfigigurationView)
    Q_PROPERTY(Platform::View* fanDiagramPersonObjectConfigigurationView READ fanDiagramPersonObjectConfigigurationView WRITE
                   setFanDiagramPersonObjectConfigigurationView)
    Q_PROPERTY(QSlider* personDiagramObjectConfigurationViewPictureSizeSlider READ personDiagramObjectConfigurationViewPictureSizeSlider
                   WRITE setPersonDiagramObjectConfigurationViewPictureSizeSlider)
    Q_PROPERTY(Platform::PopUpButton* personDiagramObjectConfigurationViewDrawingModePopUpButton READ
                   personDiagramObjectConfigurationViewDrawingModePopUpButton WRITE
                       setPersonDiagramObjectConfigurationViewDrawingModePopUpButton)
public:
    static inline const QString HeaderNibName = QStringLiteral("BaseDiagramFunctionPaneControllerHeaderConfiguration");
    static inline const QString ConfigurationViewsNibName = QStringLiteral("BaseDiagramFunctionPaneControllerConfigurationViews");
    static inline const QString PersonKind = QStringLiteral("diagramPersonObject");
    static inline const QString LineKind = QStringLiteral("diagramLineObject");
    static inline const QString FanPersonKind = QStringLiteral("fanDiagramPersonObject");
    static inline const QString ConfigurationDictionariesKey = QStringLiteral("diagramObjectConfigurationDictionaries");
    // The dynamic properties a style control carries: which value it edits.
    static inline const char* const KindProperty = "diagramObjectKind";
    static inline const char* const StyleKeyProperty = "diagramObjectStyleKey";

    DiagramOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent = nullptr);
    ~DiagramOptionsPresenter() override;

    // Registers the header and style nibs (idempotent).
    static void registerNibs();

    bool showHeaderConfigurationView() const { return showHeaderConfigurationView_; }
    // Takes effect when set before the options view is first asked for.
    void setShowHeaderConfigurationView(bool show) { showHeaderConfigurationView_ = show; }
    virtual bool canShowHeader() const { return true; }

    // Header, then styles, then the bindings (OptionsPresenter's nibDidLoad).
    void nibDidLoad() override;
    void enableUIBindings() override;
    void disableUIBindings() override;
    void addHeaderConfigurationViewIfNecessary();
    void loadDiagramObjectConfigurationsNibAndAppendToOptionsView();
    void unregisterDiagramObjectsConfigurationObservers();

    // The generator the options controller serves, or null.
    BaseDiagramGenerator* diagramGenerator() const;
    // "content.<kind>.<key>" for every style key of every kind, as
    // registered when the style nib loaded.
    const QStringList& registeredObserverKeyPathsToDiagramObjectConfigurationsController() const { return registeredKeyPaths_; }
    // Writes one style value into the generator's dictionary in place and
    // reports the change (what the style controls call).
    void setDiagramObjectConfigurationValue(const QString& kind, const QString& styleKey, const QVariant& value);
    // The style change handler: for a registered key path, the whole
    // dictionary goes to the options controller once.
    void observeValueForKeyPath(const QString& keyPath);
    // A style control's action: reads the control's kind, key and value.
    Q_INVOKABLE void diagramObjectConfigurationControlChanged(QObject* sender);
    // Shows the generator's current style values in the style controls.
    void fillDiagramObjectConfigurationControls();

    // --- outlets
    Platform::View* headerConfigurationView() const { return headerConfigurationView_.data(); }
    void setHeaderConfigurationView(Platform::View* view) { headerConfigurationView_ = view; }
    Platform::ObjectController* headerConfigurationController() const { return headerConfigurationController_.data(); }
    void setHeaderConfigurationController(Platform::ObjectController* controller) { headerConfigurationController_ = controller; }
    Platform::ObjectController* diagramObjectConfigurationsController() const { return diagramObjectConfigurationsController_.data(); }
    void setDiagramObjectConfigurationsController(Platform::ObjectController* controller)
    {
        diagramObjectConfigurationsController_ = controller;
    }
    Platform::View* personDiagramObjectConfigigurationView() const { return personView_.data(); }
    void setPersonDiagramObjectConfigigurationView(Platform::View* view) { personView_ = view; }
    Platform::View* lineDiagramObjectConfigigurationView() const { return lineView_.data(); }
    void setLineDiagramObjectConfigigurationView(Platform::View* view) { lineView_ = view; }
    Platform::View* fanDiagramPersonObjectConfigigurationView() const { return fanPersonView_.data(); }
    void setFanDiagramPersonObjectConfigigurationView(Platform::View* view) { fanPersonView_ = view; }
    QSlider* personDiagramObjectConfigurationViewPictureSizeSlider() const { return pictureSizeSlider_.data(); }
    void setPersonDiagramObjectConfigurationViewPictureSizeSlider(QSlider* slider) { pictureSizeSlider_ = slider; }
    Platform::PopUpButton* personDiagramObjectConfigurationViewDrawingModePopUpButton() const { return drawingModePopUp_.data(); }
    void setPersonDiagramObjectConfigurationViewDrawingModePopUpButton(Platform::PopUpButton* popup) { drawingModePopUp_ = popup; }

    // The style views appended to the options view, in order (for checks).
    const QList<QPointer<Platform::View>>& appendedViews() const { return appendedViews_; }

private:
    QList<Platform::QObjectPointer> baseDiagramFunctionPaneControllerHeaderConfigurationTopLevelObjects_;
    QPointer<Platform::View> headerConfigurationView_;
    QPointer<Platform::ObjectController> headerConfigurationController_;
    QList<Platform::QObjectPointer> baseDiagramFunctionPaneControllerConfigurationViewsTopLevelObjects_;
    QStringList registeredKeyPaths_;
    QPointer<Platform::ObjectController> diagramObjectConfigurationsController_;
    QPointer<Platform::View> personView_;
    QPointer<Platform::View> lineView_;
    QPointer<Platform::View> fanPersonView_;
    QPointer<QSlider> pictureSizeSlider_;
    QPointer<Platform::PopUpButton> drawingModePopUp_;
    bool showHeaderConfigurationView_ = true;
    bool fillingControls_ = false;
    QList<QPointer<Platform::View>> appendedViews_;
};

// The class objects the chart panes name as their optionsPresenterClass.
inline const QString DiagramOptionsPresenterName = QStringLiteral("DiagramOptionsPresenter");
inline const QString DiagramOptionsPresenterWithEventSelectionName = QStringLiteral("DiagramOptionsPresenterWithEventSelection");
// Registers both presenter classes and every chart options nib (idempotent).
void registerDiagramOptionsPresenters();
// The class object registered under name (registering first when needed);
// null for another name.
const OptionsPresenterClass* diagramOptionsPresenterClassNamed(const QString& name);
