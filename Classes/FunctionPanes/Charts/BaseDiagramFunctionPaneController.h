#pragma once

#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Ref.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageBrowserView.h"
#include "Platform/UI/PopUpButton.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class ButtonBar;
class ButtonBarButton;
class ButtonBarPopUpButton;
class CustomSaveSheetController;
class DiagramPrinter;
class ExternalViewWidget;
class Person;

namespace Platform {
class ColorWell;
class ManagedObject;
class Menu;
class View;
class Window;
}

// One picture of the backdrop catalogue as the backdrop browser shows it.
// Every item is an image of its own (its UID is its identity), even when two
// items are made from the same dictionary.
class BaseDiagramFunctionPaneControllerImageBrowserBackdropItem : public Platform::Object {
public:
    explicit BaseDiagramFunctionPaneControllerImageBrowserBackdropItem(const QVariantMap& backdropDictionary)
        : backdropDictionary_(backdropDictionary)
    {
    }
    QString className() const override { return QStringLiteral("BaseDiagramFunctionPaneControllerImageBrowserBackdropItem"); }
    const QVariantMap& backdropDictionary() const { return backdropDictionary_; }
    // The picture's file name: what the settings store.
    QString identifierForPreferences() const;
    QString imageUID() const { return QString::number(qint64(reinterpret_cast<quintptr>(this))); }
    QString imageRepresentationType() const { return Platform::ImageBrowserPathRepresentationType; }
    QVariant imageRepresentation() const;
    QVariant valueForKey(const QString& key) const override;

private:
    QVariantMap backdropDictionary_;
};

// The base of every chart pane. It owns one generator (made lazily from
// generatorClass and kept for the pane's life) and one objects container,
// which every rebuild fills again and a DiagramView of the subclass shows.
// The bottom bar holds the zoom slider, size to fit, the share menu (print,
// save as chart, PNG, PDF), the chart editor button and the language popover.
//
// Rebuilding: the generator is configured (backdrop settings, language,
// date reformatting, the pane's options, then whatever the subclass adds),
// the container gets the document's page setup with multiple pages off, the
// generator builds into it, everything is centred, the title is added only
// after a build without error, and the error (if any) goes to the view's
// error badge. Then the chart is fitted (when "alwaysSizeToFitCharts" is on)
// or centred on the generator's root object, and the bar's buttons that need
// a chart are enabled exactly when the container holds objects.
//
// Every stored setting rebuilds once, except the chart object styles
// ("diagramObjectConfigurationDictionaries"), which the options presenters
// store and apply themselves. "PrintInfoChanged" from any document hands this
// pane's own document's page setup to the container without rebuilding.
//
// Colours among the settings ("backdropTintColor") are stored as "#rrggbbaa"
// text, never as archived objects; an unreadable value is the default white.
//
// Backdrops (generators whose class supports them): the settings
// "enableBackdrop", "backdropImageIdentifier" (a picture's file name in the
// catalogue), "backdropPadding", "backdropOpacity", "backdropTintColor" and
// "backdropBorderMode" go to the generator before every build; the
// background button's popover shows the catalogue in a browser with add and
// remove buttons and the other controls. Every catalogue change refreshes
// the browser of every open chart pane.
//
// Main thread only.
class BaseDiagramFunctionPaneController : public BaseOptionsFunctionPaneController,
                                          public DiagramViewDelegateProtocol,
                                          public Platform::ImageBrowserDataSource,
                                          public Platform::ImageBrowserDelegate {
    Q_OBJECT
    Q_PROPERTY(Platform::View* languageContentView READ languageContentView WRITE setLanguageContentView)
    Q_PROPERTY(Platform::PopUpButton* languagePopupButton READ languagePopupButton WRITE setLanguagePopupButton)
    Q_PROPERTY(Platform::Button* languageShouldReformatDatesButton READ languageShouldReformatDatesButton WRITE
                   setLanguageShouldReformatDatesButton)
public:
    static inline const QString StringsTable = QStringLiteral("BaseReportAndDiagramPanes");
    static inline const QString EditorStringsTable = QStringLiteral("DiagramEditor");
    static inline const QString LanguageNibName = QStringLiteral("BaseDiagramFunctionPaneControllerLanguage");
    static inline const QString LocalizationIdentifierKey = QStringLiteral("localizationIdentifier");
    static inline const QString ReformatDatesKey = QStringLiteral("languageShouldReformatDates");
    static inline const QString BackdropNibName = QStringLiteral("BaseDiagramFunctionPaneControllerBackdropConfigurationViews");
    static inline const QString EnableBackdropKey = QStringLiteral("enableBackdrop");
    static inline const QString BackdropImageIdentifierKey = QStringLiteral("backdropImageIdentifier");
    static inline const QString BackdropBorderModeKey = QStringLiteral("backdropBorderMode");
    static inline const QString BackdropPaddingKey = QStringLiteral("backdropPadding");
    static inline const QString BackdropOpacityKey = QStringLiteral("backdropOpacity");
    static inline const QString BackdropTintColorKey = QStringLiteral("backdropTintColor");
    static inline const QString ConfigurationDictionariesKey = QStringLiteral("diagramObjectConfigurationDictionaries");
    static inline const QString AlwaysSizeToFitChartsKey = QStringLiteral("alwaysSizeToFitCharts");
    // The zoom slider works in whole steps of this fraction of a zoom unit.
    static constexpr int zoomSliderScale = 1000;

    explicit BaseDiagramFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseDiagramFunctionPaneController() override;

    // Registers the language and backdrop popovers' nibs (idempotent).
    static void registerNibs();
    static void registerBackdropNib();

    // --- class operations
    static bool displayLoadingScreenPriorToOpen() { return true; }

    // --- what subclasses override
    // Null: the pane never builds.
    virtual const DiagramGeneratorClass* generatorClass() const { return nullptr; }
    virtual DiagramView* diagramView() const { return nullptr; }
    // A new chart view of the pane's kind (the panes' views are made with it).
    virtual DiagramView* newDiagramView(const QRectF& frame) const { return new DiagramView(frame); }
    // Builds the pane's content view (called once from the constructor of
    // the subclass that makes one; nothing here).
    virtual void createContentView() {}
    // The generator with backdrop, language, date flag and options applied
    // (subclasses call this first and add their person and title); null
    // without a generator class.
    virtual BaseDiagramGenerator* configuredDiagramGenerator();
    virtual Platform::Error realErrorForError(const Platform::Error& error) const { return error; }
    virtual int zoomFittingMode() const { return 0; }
    float minimumZoomFactor() override { return 0.02f; }
    float maximumZoomFactor() override { return 2.0f; }
    bool respondsToZoomLimits() const override { return true; }
    virtual void rebuild();

    // --- the chart
    // Made on first request from generatorClass; null without one.
    BaseDiagramGenerator* diagramGenerator();
    DiagramObjectsContainer* objectsContainer() const { return objectsContainer_.get(); }
    // The generator's backdrop values from the settings (the backdrop
    // options themselves come later).
    virtual void setBackdropPropertiesForGenerator(BaseDiagramGenerator* generator);
    // Switching the backdrop on without a chosen picture selects the first one.
    virtual void backdropPreferenceKeyHasBeenChanged(const QString& key);

    // --- backdrops (only in panes whose generator class supports them)
    // Observes the catalogue, loads the popover's nib and fills the list (once).
    void loadDiagramBackdropConfigurationsNib();
    void prepareBackgdropConfigurationsForPaneRemoval();
    // Makes the list again from the catalogue and reloads the browser.
    void availableBackdropsChanged();
    // The item of that identifier, or null.
    BaseDiagramFunctionPaneControllerImageBrowserBackdropItem* backdropItemForIdentifier(const QString& identifier) const;
    const QList<Platform::Ref<BaseDiagramFunctionPaneControllerImageBrowserBackdropItem>>& availableBackdropItems() const
    {
        return availableBackdropItems_;
    }
    Platform::View* backgroundOptionsConfigurationView() const { return backgroundOptionsConfigurationView_.data(); }
    Platform::ImageBrowserView* backdropImageBrowserView() const { return backdropImageBrowserView_.data(); }
    Platform::Button* backdropDeleteButton() const { return backdropDeleteButton_.data(); }
    ExternalViewWidget* backdropWidget() const { return backdropWidget_.data(); }
    // Adds the picture at path as a user backdrop and chooses it (what the
    // open panel's OK does); false, with an alert, when it holds no picture.
    bool addUserBackdropFromPath(const QString& path);
    // Fills the popover's controls from the settings.
    void fillBackdropControls();

    qint64 numberOfItemsInImageBrowser(Platform::ImageBrowserView* browser) override;
    QVariant imageBrowserItemAtIndex(Platform::ImageBrowserView* browser, qint64 index) override;
    void imageBrowserCellWasDoubleClickedAtIndex(Platform::ImageBrowserView* browser, qint64 index) override;
    void imageBrowserSelectionDidChange(Platform::ImageBrowserView* browser) override;
    // The page setup of the pane's document (the default page setup without one).
    Platform::PrintInfo documentPrintInfo() const;
    QObject* document() const;
    Platform::Window* paneWindow() const;
    // The pane's name as the path bar shows it (the class's display name).
    QString paneDisplayName() const;

    // --- pane framework
    qint64 pathPaneBackgroundMode() const override { return 11; }
    // A print view over the objects container (kept by the pane).
    QObject* objectForPrinting() const override;
    QVariant optionsObject() const override;
    void optionsDidChange() override { rebuild(); }
    QVariant defaultValueForKey(const QString& key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString& key) override;
    void populateBottomButtonBar(ButtonBar* bar) override;
    void contentViewDidAddToSuperView() override;
    void printInfoChanged();

    // --- the chart view's delegate
    void zoomFactorChanged() override;
    bool respondsToDiagramObjectValidForMouseDown() const override { return true; }
    bool diagramObjectValidForMouseDown(BaseDiagramObject* object) override;
    // A click on a person's box opens the person bubble there (light, with
    // the content for that person); other objects open nothing.
    void diagramObjectHasBeenClicked(BaseDiagramObject* object) override;
    void mouseHasEnteredDiagramObject(BaseDiagramObject* object) override;
    void mouseHasExitedDiagramObject(BaseDiagramObject* object) override;

    // --- the person bubble
    // A column 200 points wide: edit, a 4-point space, then the tree,
    // ancestor, descendant and hourglass chart buttons, each carrying the
    // person. Empty without a person.
    Platform::Ref<Platform::Layer> contentLayerForBubbleForPerson(Person* person);
    // A light button 100 by 24 with a 10-point title at the left, aimed at the pane.
    Platform::Ref<TextButtonLayer> createNewButtonLayer();
    // Each closes the bubble first; the person is the sender's user data.
    // Edit appends the person's edit pane. A chart button changes the
    // person of a pane of that very chart (with a history entry) and
    // appends a new pane of that chart everywhere else.
    Q_INVOKABLE void bubbleEditPersonClicked(Platform::Layer* sender);
    Q_INVOKABLE void bubbleTreeChartClicked(Platform::Layer* sender);
    Q_INVOKABLE void bubbleAncestorChartClicked(Platform::Layer* sender);
    Q_INVOKABLE void bubbleDescendantChartClicked(Platform::Layer* sender);
    Q_INVOKABLE void bubbleHourglassChartClicked(Platform::Layer* sender);

    // --- bar and menus
    Q_INVOKABLE Platform::Menu* menuForButtonBarPopUpButton(ButtonBarPopUpButton* button);
    // The share menu as it pops up (made anew each time; the caller owns it).
    Platform::Menu* newShareMenu();

    // --- actions (the sender is the control or menu item)
    Q_INVOKABLE void zoomSliderChanged(QObject* sender);
    Q_INVOKABLE void sizeToFit(QObject* sender);
    Q_INVOKABLE void printGraphics(QObject* sender);
    Q_INVOKABLE void saveGraphics(QObject* sender);
    Q_INVOKABLE void saveAsPNG(QObject* sender);
    Q_INVOKABLE void saveAsPDF(QObject* sender);
    Q_INVOKABLE void editGraphics(QObject* sender);
    Q_INVOKABLE void selectLanguage(QObject* sender);
    Q_INVOKABLE void languagePopupChanged(QObject* sender);
    Q_INVOKABLE void languageReformatDatesChanged(QObject* sender);
    // The backdrop popover, below the sender.
    Q_INVOKABLE void backgroundOptions(QObject* sender);
    Q_INVOKABLE void addUserBackdrop(QObject* sender);
    Q_INVOKABLE void removeUserBackdrop(QObject* sender);
    Q_INVOKABLE void resetTintColor(QObject* sender);
    // The popover's controls.
    Q_INVOKABLE void backdropEnableChanged(QObject* sender);
    Q_INVOKABLE void backdropPaddingChanged(QObject* sender);
    Q_INVOKABLE void backdropOpacityChanged(QObject* sender);
    Q_INVOKABLE void backdropTintChanged(QObject* sender);
    Q_INVOKABLE void backdropBorderModeChanged(QObject* sender);
    // The save-as-chart dialog's Save.
    Q_INVOKABLE void saveChanges(QObject* sender);
    // A new, separate container with the chart as the generator last built
    // it, moved to the bottom left: what the chart editor opens.
    Platform::Ref<DiagramObjectsContainer> newEditableCopyOfDiagram();

    // --- bar controls (null until the bar is populated)
    NSBeginEndSlider* zoomSlider() const { return zoomSlider_.data(); }
    ButtonBarButton* sizeToFitButton() const { return sizeToFitButton_.data(); }
    ButtonBarButton* editButton() const { return editButton_.data(); }
    ButtonBarPopUpButton* shareSheetPopupButton() const { return shareSheetPopupButton_.data(); }
    ButtonBarButton* backgroundOptionsButton() const { return backgroundOptionsButton_.data(); }
    ButtonBarButton* languageButton() const { return languageButton_.data(); }
    std::shared_ptr<CustomSaveSheetController> saveSheet() const { return saveSheet_.lock(); }

    // --- language nib outlets
    Platform::View* languageContentView() const { return languageContentView_.data(); }
    void setLanguageContentView(Platform::View* view) { languageContentView_ = view; }
    Platform::PopUpButton* languagePopupButton() const { return languagePopupButton_.data(); }
    void setLanguagePopupButton(Platform::PopUpButton* button) { languagePopupButton_ = button; }
    Platform::Button* languageShouldReformatDatesButton() const { return languageShouldReformatDatesButton_.data(); }
    void setLanguageShouldReformatDatesButton(Platform::Button* button) { languageShouldReformatDatesButton_ = button; }
    ExternalViewWidget* languageWidget() const { return languageWidget_.data(); }

protected:
    // Enables the buttons that need a chart exactly when the container holds objects.
    void updateBottomBarButtons();
    // Closes the bubble and shows person in a pane of paneName: the pane
    // itself when it is one (then it only changes its person), else a new one.
    void openChartFromBubble(Platform::Layer* sender, const QString& paneName);

public:
    // Loads the language popover's nib once (with the pane as owner) and
    // fills its controls from the settings.
    void loadLanguageNib();
    void fillLanguageControls();

private:
    bool languageNibLoaded_ = false;

    std::unique_ptr<BaseDiagramGenerator> diagramGenerator_;
    Platform::Ref<DiagramObjectsContainer> objectsContainer_;
    mutable QPointer<DiagramPrinter> printer_;
    QPointer<NSBeginEndSlider> zoomSlider_;
    QPointer<ButtonBarButton> sizeToFitButton_;
    QPointer<ButtonBarButton> editButton_;
    QPointer<ButtonBarPopUpButton> shareSheetPopupButton_;
    QPointer<ButtonBarButton> backgroundOptionsButton_;
    QPointer<ButtonBarButton> languageButton_;
    std::weak_ptr<CustomSaveSheetController> saveSheet_;
    QPointer<Platform::View> languageContentView_;
    QPointer<Platform::PopUpButton> languagePopupButton_;
    QPointer<Platform::Button> languageShouldReformatDatesButton_;
    QList<Platform::QObjectPointer> languageNibTopLevelObjects_;
    QPointer<ExternalViewWidget> languageWidget_;
    quint64 printInfoObservation_ = 0;

    QList<Platform::Ref<BaseDiagramFunctionPaneControllerImageBrowserBackdropItem>> availableBackdropItems_;
    QList<Platform::QObjectPointer> baseDiagramFunctionPaneControllerBackdropConfigurationViewsTopLevelObjects_;
    QPointer<Platform::View> backgroundOptionsConfigurationView_;
    QPointer<Platform::ImageBrowserView> backdropImageBrowserView_;
    QPointer<Platform::Button> backdropDeleteButton_;
    QPointer<Platform::Button> backdropEnableButton_;
    QPointer<NSBeginEndSlider> backdropPaddingSlider_;
    QPointer<NSBeginEndSlider> backdropOpacitySlider_;
    QPointer<Platform::ColorWell> backdropTintWell_;
    QPointer<Platform::PopUpButton> backdropBorderModePopUp_;
    QPointer<ExternalViewWidget> backdropWidget_;
    bool backdropNibLoaded_ = false;
    bool fillingBackdropControls_ = false;
    quint64 backdropsObservation_ = 0;

    friend struct BaseDiagramFunctionPaneControllerBackdropNib;
};

// The class object of chart panes: class operations as for every pane.
template <class T>
using BaseDiagramFunctionPaneControllerClassOf = BaseFunctionPaneControllerClassOf<T>;
