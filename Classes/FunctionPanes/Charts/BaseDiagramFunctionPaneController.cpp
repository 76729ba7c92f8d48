/*
 * Shows one generated chart in a pane with controls for zoom, editing, printing, saving, language
 * and backdrop. Settings drive it through rebuild(), which configures the generator and refills
 * one objects container that the view, printer, saved charts and PNG and PDF output share. Editing
 * instead gets a container of its own. The generator is made on first use and kept, and the
 * language nib waits until the content view has a superview, because both need the finished pane.
 * A click on a person opens a bubble whose buttons change this chart or append another pane.
 */
#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/BubbleLayer.h"
#include "Classes/FunctionPanes/Charts/DiagramBitmapRendererSaveAsPNG.h"
#include "Classes/FunctionPanes/Charts/LayerOrderingLayer.h"
#include "Classes/FunctionPanes/Charts/SavedChart.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Model/Person.h"
#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramBackdropObject.h"
#include "OrvantaCore/Charts/DiagramBitmapRenderer.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QColor>
#include <QDateTime>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace BaseDiagramFunctionPaneControllerFile {

QString text(const QString& key)
{
    return Platform::localizedString(key, BaseDiagramFunctionPaneController::StringsTable);
}

// The popover: the language pop-up above the check box.
void buildLanguageNib(Platform::NibContext& nib)
{
    // Frames of views count from the bottom (the content view is unflipped).
    auto* content = nib.make<Platform::View>(QRectF(0, 0, 260, 80));
    nib.addTopLevelObject(content);
    auto* label = new QLabel(text(QStringLiteral("_BaseDiagramFunctionPaneController_LanguageLabel")), content);
    label->setGeometry(12, 8, 236, 18); // a plain widget: from the top
    // Counted from the bottom of the 80 high content, the pop-up covers 28 to 50, which is 30 to
    // 52 from the top, just under the label that ends at 26. The check box covers 4 to 22 from the
    // bottom, below both.
    auto* popup = new Platform::PopUpButton(QRectF(12, 28, 236, 22), false, content);
    popup->setAction(QStringLiteral("languagePopupChanged:"));
    auto* reformat = new Platform::Button(QRectF(12, 4, 236, 18), content);
    reformat->setButtonType(Platform::ButtonType::Switch);
    reformat->setTitle(text(QStringLiteral("_BaseDiagramFunctionPaneController_ReformatDates")));
    reformat->setAction(QStringLiteral("languageReformatDatesChanged:"));
    if (QObject* owner = nib.owner()) {
        popup->setTarget(owner);
        reformat->setTarget(owner);
    }
    nib.connectOutlet(nib.owner(), QStringLiteral("languageContentView"), content);
    // Outlets are matched by name: fillLanguageControls and selectLanguage later read the controls
    // through the owner's fields, so a name changed here must be changed there too.
    nib.connectOutlet(nib.owner(), QStringLiteral("languagePopupButton"), popup);
    nib.connectOutlet(nib.owner(), QStringLiteral("languageShouldReformatDatesButton"), reformat);
}

QImage iconImage(const char* name)
{
    return Platform::Images::imageNamed(QLatin1String(name), QSizeF(16, 16));
}

} // namespace BaseDiagramFunctionPaneControllerFile

// The objects container is made here and kept for the pane's whole life; rebuild() empties and
// refills it. The observer captures this, so the destructor must remove it.
BaseDiagramFunctionPaneController::BaseDiagramFunctionPaneController(FunctionPaneDescription* description, QObject* parent)
    : BaseOptionsFunctionPaneController(description, parent), objectsContainer_(DiagramObjectsContainer::container())
{
    // From any document: each pane takes its own document's page setup.
    printInfoObservation_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, MyDocument::PrintInfoChangedNotification, QVariant(), [this](const Platform::Notification&) { printInfoChanged(); });
    // The language nib is loaded once the pane is complete (it reads settings,
    // which name the pane's own class).
}

BaseDiagramFunctionPaneController::~BaseDiagramFunctionPaneController()
{
    // First, so that no page setup change can call into a pane that is half torn down.
    Platform::NotificationCenter::defaultCenter().removeObserver(printInfoObservation_);
    prepareBackgdropConfigurationsForPaneRemoval();
    if (DiagramView* view = diagramView()) {
        // The view may outlive the pane and may have another delegate by now; its delegate is
        // cleared just when it is this pane.
        if (view->delegate() == this) view->setDelegate(nullptr);
        view->setObjectsContainer(nullptr);
    }
    if (ExternalViewWidget* widget = languageWidget_.data()) {
        widget->close();
        delete widget;
    }
    // Goes before the members do, since it was made on objectsContainer_.
    if (DiagramPrinter* printer = printer_.data()) delete printer;
    // Bar controls still in no bar are ours.
    for (QWidget* control : {static_cast<QWidget*>(sizeToFitButton_.data()), static_cast<QWidget*>(editButton_.data()),
                             static_cast<QWidget*>(shareSheetPopupButton_.data()),
                             static_cast<QWidget*>(backgroundOptionsButton_.data()), static_cast<QWidget*>(languageButton_.data())})
        if (control && !control->parent()) delete control;
    // A content view that never found a superview is ours too.
    if (Platform::View* content = contentView(); content && !content->parent()) delete content;
}

void BaseDiagramFunctionPaneController::registerNibs()
{
    // Called for each pane that loads the language nib, while the registration is shared, so it is
    // made once.
    if (!Platform::Nib::hasNib(LanguageNibName))
        Platform::Nib::registerNib(LanguageNibName, &BaseDiagramFunctionPaneControllerFile::buildLanguageNib);
    registerBackdropNib();
}

void BaseDiagramFunctionPaneController::loadLanguageNib()
{
    if (languageNibLoaded_) return;
    // Set before the attempt, so a nib that fails to load is logged once and not tried again;
    // selectLanguage then finds no content view and shows nothing.
    languageNibLoaded_ = true;
    registerNibs();
    const std::shared_ptr<Platform::Nib> nib = NibCache::nibNamed(LanguageNibName);
    if (!nib || !nib->instantiateWithOwner(this, &languageNibTopLevelObjects_)) {
        Platform::logf(QStringLiteral("Widget NIB %@ not found"), LanguageNibName);
        return;
    }
    fillLanguageControls();
}

void BaseDiagramFunctionPaneController::fillLanguageControls()
{
    if (Platform::PopUpButton* popup = languagePopupButton_.data()) {
        // Runs on loading and at each opening of the popover; without clearing, the list would
        // grow by a full set each time.
        popup->removeAllItems();
        const QString current = valueForKey(LocalizationIdentifierKey).toString();
        Platform::MenuItem* selected = nullptr;
        for (const QString& identifier : LocalizationManager::allAvailableLocalizationsIdentifiers()) {
            Platform::MenuItem* item = popup->menu()->addItemWithTitle(LocalizationManager::localizationNameForIdentifier(identifier));
            // The title is for reading; languagePopupChanged stores the identifier carried here.
            item->setRepresentedObject(identifier);
            if (identifier == current) selected = item;
        }
        popup->selectItem(selected);
    }
    if (Platform::Button* check = languageShouldReformatDatesButton_.data())
        check->setState(valueForKey(ReformatDatesKey).toBool() ? 1 : 0);
}

// ---------------------------------------------------------------- generator

BaseDiagramGenerator* BaseDiagramFunctionPaneController::diagramGenerator()
{
    if (!diagramGenerator_) {
        // this-> is required: the local variable has the method's name and hides it within its own
        // initializer.
        const DiagramGeneratorClass* generatorClass = this->generatorClass();
        // Null when the pane has no generator class; callers must check for it. Nothing is stored
        // then, so the next call asks again.
        if (!generatorClass) return nullptr;
        diagramGenerator_ = generatorClass->create();
    }
    return diagramGenerator_.get();
}

void BaseDiagramFunctionPaneController::setBackdropPropertiesForGenerator(BaseDiagramGenerator* generator)
{
    if (!generator) return;
    generator->setEnableBackdrop(valueForKey(EnableBackdropKey).toBool());
    if (generator->enableBackdrop()) {
        // A stored name the catalogue does not know hands over no picture.
        BaseDiagramFunctionPaneControllerImageBrowserBackdropItem* item =
            backdropItemForIdentifier(valueForKey(BackdropImageIdentifierKey).toString());
        QString path;
        // Three outcomes: a listed item gives its path, a missing list asks the catalogue, and a
        // filled list without the name leaves the path empty.
        if (item) {
            path = item->backdropDictionary().value(DiagramBackdropObject::ImagePathKey).toString();
        } else if (availableBackdropItems_.isEmpty()) {
            // The list is made with the popover; before that the catalogue answers.
            path = DiagramBackdropObject::imagePathForIdentifier(valueForKey(BackdropImageIdentifierKey).toString());
        }
        // Passed on even when empty, because the generator is kept between rebuilds and would
        // otherwise go on with the last picture.
        generator->setPathToBackdropImage(path);
    }
    // The look values go over whether or not the backdrop is on (they draw nothing while it is off).
    bool ok = false;
    const double padding = valueForKey(BackdropPaddingKey).toDouble(&ok);
    generator->setBackdropPadding(ok && std::isfinite(padding) ? std::clamp(padding, 0.0, 400.0) : 24.0);
    const double opacity = valueForKey(BackdropOpacityKey).toDouble(&ok);
    generator->setBackdropOpacity(ok && std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.5);
    // Stored as "#rrggbbaa" text; anything unreadable is the default white.
    generator->setBackdropTintingPlatformColor(DiagramBackdropObject::tintColorFromStoredValue(valueForKey(BackdropTintColorKey)));
    const int border = valueForKey(BackdropBorderModeKey).toInt(&ok);
    generator->setBackdropBorderMode(ok ? std::clamp(border, 0, int(DiagramBackdropObject::BorderModeDoubleFrame)) : 0);
}

BaseDiagramGenerator* BaseDiagramFunctionPaneController::configuredDiagramGenerator()
{
    BaseDiagramGenerator* generator = diagramGenerator();
    if (!generator) return nullptr;
    setBackdropPropertiesForGenerator(generator);
    generator->setLocalizationIdentifier(valueForKey(LocalizationIdentifierKey).toString());
    generator->setShouldReformatAllDatesToLocalized(valueForKey(ReformatDatesKey).toBool());
    // The stored chart object styles go with the options.
    const QVariant styles = valueForKey(ConfigurationDictionariesKey);
    if (styles.typeId() == QMetaType::QVariantMap && !styles.toMap().isEmpty())
        generator->setDiagramObjectConfigurationDictionaries(styles.toMap());
    // On first use optionsController() calls optionsObject(), which calls diagramGenerator()
    // again; that ends there because the generator is already stored. Running last, the options
    // override whatever they share with the settings above.
    generator->configureWithOptionsController(optionsController());
    return generator;
}

QVariant BaseDiagramFunctionPaneController::optionsObject() const
{
    // Asking for the options object may have to make the generator, which changes a field, so
    // constness is cast away.
    auto* self = const_cast<BaseDiagramFunctionPaneController*>(this);
    BaseDiagramGenerator* generator = self->diagramGenerator();
    return generator ? QVariant::fromValue<QObject*>(generator) : QVariant();
}

// ---------------------------------------------------------------- rebuilding

QObject* BaseDiagramFunctionPaneController::document() const
{
    // Null while the pane is in no path; documentPrintInfo then answers a default page setup and
    // printGraphics does nothing.
    PathPaneContainerController* path = pathPaneContainerController();
    return path ? path->document() : nullptr;
}

Platform::PrintInfo BaseDiagramFunctionPaneController::documentPrintInfo() const
{
    if (auto* doc = qobject_cast<Platform::Document*>(document())) return doc->printInfo();
    return Platform::PrintInfo();
}

Platform::Window* BaseDiagramFunctionPaneController::paneWindow() const
{
    Platform::View* content = contentView();
    return content ? qobject_cast<Platform::Window*>(content->window()) : nullptr;
}

QString BaseDiagramFunctionPaneController::paneDisplayName() const
{
    // The class the pane was made as (by its description's name), else its own.
    FunctionPaneDescription* description = functionPaneDescription();
    const BaseFunctionPaneControllerClass* paneClass =
        description ? functionPaneControllerClassNamed(description->functionPaneName()) : nullptr;
    // Second try, for a pane without a description or with a name no class answers to. The result
    // titles the edit window and is the name handed over for saved charts, PNG and PDF.
    if (!paneClass) paneClass = functionPaneControllerClassNamed(QString::fromLatin1(metaObject()->className()));
    return paneClass ? paneClass->displayNameWithDescription(functionPaneDescription())
                     : BaseFunctionPaneController::displayNameWithDescription(functionPaneDescription());
}

void BaseDiagramFunctionPaneController::rebuild()
{
    // Without a generator everything stays as it was, the shown chart and the buttons included.
    BaseDiagramGenerator* generator = configuredDiagramGenerator();
    if (!generator) return;
    DiagramView* view = diagramView();
    DiagramObjectsContainer* container = objectsContainer_.get();
    // Clearing, building and centring form one batch. The build error is kept and read only after
    // endChanges, so a failed build cannot leave the batch open.
    container->beginChanges();
    container->setPrintInfo(documentPrintInfo());
    container->setPrintToMultiplePages(false);
    if (view) {
        // Set on each rebuild, since the view may have been missing at an earlier one.
        view->setDelegate(this);
        view->setObjectsContainer(container);
    }
    // The same container is filled again: the last chart goes first.
    container->removeAllObjects();
    const Platform::Error error = generator->buildDiagramInObjectsContainer(container);
    container->centerAllObjects();
    container->endChanges();
    // After centring, so the title does not count in it; a failed build gets no title.
    if (error.isNull()) generator->addTitleToDiagramObjectsContainer(container);
    // The backdrop goes behind everything, the title included.
    if (error.isNull() && generatorClass() && generatorClass()->supportsBackdrop()) {
        container->beginChanges();
        DiagramBackdropObject::addBackdropToDiagramObjectsContainer(*generator, container);
        container->endChanges();
    }
    // If this answers null for a build error, the badge is removed as after a success, though
    // title and backdrop were already skipped.
    const Platform::Error shown = realErrorForError(error);
    if (view) {
        if (shown.isNull())
            view->removeErrorBadge();
        else
            view->presentErrorBadgeWithError(shown);
    }
    // A setting that was never stored reads as 0, which leads to the branch that focuses on the
    // root object; with no root either, the view is not moved.
    if (Platform::UserDefaults::standardUserDefaults()->objectForKey(AlwaysSizeToFitChartsKey).toDouble() != 0) {
        sizeToFit(nullptr);
    } else if (BaseDiagramObject* root = generator->rootObject(); root && view) {
        view->focusOnDiagramObject(root);
    }
    updateBottomBarButtons();
}

void BaseDiagramFunctionPaneController::updateBottomBarButtons()
{
    const bool hasObjects = !objectsContainer_->objects().isEmpty();
    // Buttons are null before the bar is filled or once it has dropped them. The language button
    // is not in the list, so the language can be changed even while the chart is empty.
    for (QWidget* button : {static_cast<QWidget*>(shareSheetPopupButton_.data()), static_cast<QWidget*>(editButton_.data()),
                            static_cast<QWidget*>(sizeToFitButton_.data()), static_cast<QWidget*>(backgroundOptionsButton_.data())})
        if (button) button->setEnabled(hasObjects);
}

// ---------------------------------------------------------------- settings

QVariant BaseDiagramFunctionPaneController::defaultValueForKey(const QString& key) const
{
    if (key == LocalizationIdentifierKey) return LocalizationManager::defaultLocalizationIdentifier();
    // These stand for settings never stored; setBackdropPropertiesForGenerator repeats 24 and 0.5
    // for stored values it cannot read, so change both places together.
    if (key == BackdropPaddingKey) return 24.0;
    if (key == BackdropOpacityKey) return 0.5;
    if (key == BackdropTintColorKey) return QStringLiteral("#ffffff"); // white; "#rrggbbaa" is read too
    return BaseOptionsFunctionPaneController::defaultValueForKey(key);
}

// One changed key means one full rebuild, whichever it is apart from the styles.
// languagePopupChanged and languageReformatDatesChanged rely on this: they store their value and
// do no redrawing themselves.
void BaseDiagramFunctionPaneController::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    // The styles are applied by the options presenters, which rebuild themselves.
    if (key != ConfigurationDictionariesKey) rebuild();
    backdropPreferenceKeyHasBeenChanged(key);
    BaseOptionsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

void BaseDiagramFunctionPaneController::printInfoChanged()
{
    // The notification can come from any document. Reading this pane's own document again means
    // another document's change just sets the same value. The objects are not rebuilt.
    objectsContainer_->setPrintInfo(documentPrintInfo());
}

QObject* BaseDiagramFunctionPaneController::objectForPrinting() const
{
    // Made at the first request and kept; the frame is brought up to date each time because
    // rebuild() may have refilled the container since.
    if (!printer_) printer_ = new DiagramPrinter(objectsContainer_.get());
    printer_->updateFrameFromContainer();
    return printer_.data();
}

// ---------------------------------------------------------------- bottom bar

void BaseDiagramFunctionPaneController::populateBottomButtonBar(ButtonBar* bar)
{
    using BaseDiagramFunctionPaneControllerFile::text;
    BaseOptionsFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar) return;
    // The action names are text looked up on this pane, so a renamed handler must be changed here
    // as well. A null toolTip gives a button without one.
    auto button = [this](const char* image, const char* label, const char* toolTip, const char* action) {
        return new ButtonBarButton(Platform::Images::imageNamed(QLatin1String(image)), text(QLatin1String(label)),
                                   toolTip ? text(QLatin1String(toolTip)) : QString(), this, QLatin1String(action));
    };
    const DiagramGeneratorClass* generatorClass = this->generatorClass();
    if (generatorClass && generatorClass->supportsBackdrop()) {
        backgroundOptionsButton_ =
            button("BackgroundButton", "_BaseDiagramFunctionPaneController_BackgroundButton", nullptr, "backgroundOptions:");
        bar->addView(backgroundOptionsButton_.data(), true, int(ButtonBarPositionRight));
    }
    editButton_ = button("EditObjectButton", "_BaseDiagramFunctionPaneController_EditButton", nullptr, "editGraphics:");
    bar->addView(editButton_.data(), true, int(ButtonBarPositionCenter));
    sizeToFitButton_ = button("SizeToFitButton", "_BaseDiagramFunctionPaneController_SizeToFitButton",
                              "_BaseDiagramFunctionPaneController_SizeToFitButtonToolTip", "sizeToFit:");
    bar->addView(sizeToFitButton_.data(), true, int(ButtonBarPositionLeft));

    auto icon = [bar](const char* name) {
        auto* image = new Platform::ImageView(QRectF(0, 0, 16, 16));
        image->setImage(BaseDiagramFunctionPaneControllerFile::iconImage(name));
        bar->addView(image, false, int(ButtonBarPositionLeft));
    };
    icon("ZoomSmallerIcon");
    auto* sliderHolder = new Platform::View(QRectF(0, 0, 140, 20));
    auto* slider = new NSBeginEndSlider(Qt::Horizontal, sliderHolder);
    slider->setGeometry(0, 0, 140, 20);
    // The slider counts in whole steps, zoom factor times zoomSliderScale. With a scale of 100,
    // for example, a zoom of 0.25 would be step 25, and zoomSliderChanged divides by the same
    // scale to get 0.25 back.
    slider->setRange(int(std::lround(minimumZoomFactor() * zoomSliderScale)), int(std::lround(maximumZoomFactor() * zoomSliderScale)));
    slider->setContinuous(true);
    slider->setToolTip(text(QStringLiteral("_BaseDiagramFunctionPaneController_ZoomSliderToolTip")));
    // Placed before target and action are set, so this first position sends no zoomSliderChanged:.
    if (DiagramView* view = diagramView()) slider->setValue(int(std::lround(view->zoomFactor() * zoomSliderScale)));
    slider->setTarget(this);
    slider->setAction(QStringLiteral("zoomSliderChanged:"));
    zoomSlider_ = slider;
    bar->addView(sliderHolder, false, int(ButtonBarPositionLeft));
    icon("ZoomLargerIcon");

    auto* share = new ButtonBarPopUpButton(Platform::Images::imageNamed(QStringLiteral("ShareButton")),
                                           text(QStringLiteral("_BaseDiagramFunctionPaneController_ShareButton")),
                                           text(QStringLiteral("_BaseDiagramFunctionPaneController_ShareButtonToolTip")), nullptr,
                                           QString());
    // The button has no target or action of its own; its menu is requested from the delegate
    // through menuForButtonBarPopUpButton.
    share->setDelegate(this);
    shareSheetPopupButton_ = share;
    bar->addView(share, true, int(ButtonBarPositionCenter));
    languageButton_ = button("LanguageButton", "_BaseReportFunctionPaneController_LanguageButton", nullptr, "selectLanguage:");
    bar->addView(languageButton_.data(), true, int(ButtonBarPositionCenter));
    // The buttons are new, so they take their enabled state from the chart already in the
    // container.
    updateBottomBarButtons();
}

void BaseDiagramFunctionPaneController::contentViewDidAddToSuperView()
{
    BaseOptionsFunctionPaneController::contentViewDidAddToSuperView();
    // Returns at once when the nib has been loaded, so the content view may be added more than
    // once.
    loadLanguageNib();
    loadDiagramBackdropConfigurationsNib();
    // Moves the slider to the view's zoom, which the bar could not do if it was filled before the
    // view existed.
    zoomFactorChanged();
}

Platform::Menu* BaseDiagramFunctionPaneController::menuForButtonBarPopUpButton(ButtonBarPopUpButton* button)
{
    if (!button || button != shareSheetPopupButton_.data()) return nullptr;
    // A new menu each time, owned by nobody until the setParent call below.
    Platform::Menu* menu = newShareMenu();
    // The button pops it up and is done with it then.
    menu->setParent(button);
    return menu;
}

Platform::Menu* BaseDiagramFunctionPaneController::newShareMenu()
{
    using BaseDiagramFunctionPaneControllerFile::text;
    auto* menu = new Platform::Menu(QString());
    auto item = [this, menu](const char* key, const char* action) {
        menu->addItemWithTitle(text(QLatin1String(key)), QLatin1String(action))->setTarget(this);
    };
    item("_BaseDiagramFunctionPaneController_PrintMenu", "printGraphics:");
    menu->addItem(Platform::MenuItem::separatorItem());
    item("_BaseDiagramFunctionPaneController_SaveAsDiagram", "saveGraphics:");
    menu->addItem(Platform::MenuItem::separatorItem());
    item("_BaseDiagramFunctionPaneController_SaveAsPNG", "saveAsPNG:");
    item("_BaseDiagramFunctionPaneController_SaveAsPDF", "saveAsPDF:");
    // No system sharing service exists here, so the menu ends with the PDF.
    return menu;
}

// ---------------------------------------------------------------- view delegate

void BaseDiagramFunctionPaneController::zoomFactorChanged()
{
    DiagramView* view = diagramView();
    if (!view || !zoomSlider_) return;
    zoomSlider_->setValue(int(std::lround(view->zoomFactor() * zoomSliderScale)));
}

bool BaseDiagramFunctionPaneController::diagramObjectValidForMouseDown(BaseDiagramObject* object)
{
    // Everything but lines can be pressed. A null object also answers true, since the cast of null
    // gives null.
    return !dynamic_cast<DiagramLineObject*>(object);
}

void BaseDiagramFunctionPaneController::mouseHasEnteredDiagramObject(BaseDiagramObject* object)
{
    // Highlights persons and nothing else; a null object fails the cast too, so it is not used
    // below.
    if (!dynamic_cast<DiagramPersonObject*>(object)) return;
    BaseDiagramObjectLayer* layer = object->layerForZoomFactor(0);
    if (!layer) return;
    // Raised above its neighbours so they do not cover the shadow; mouseHasExitedDiagramObject
    // puts back the object's own position.
    layer->setZPosition(1000);
    layer->setShadowColor(QColor::fromRgbF(0, 0, 0.25, 1));
    layer->setShadowOpacity(0.4);
    layer->setShadowOffset(QSizeF(0, 0));
    layer->setShadowRadius(5);
}

void BaseDiagramFunctionPaneController::mouseHasExitedDiagramObject(BaseDiagramObject* object)
{
    if (!dynamic_cast<DiagramPersonObject*>(object)) return;
    BaseDiagramObjectLayer* layer = object->layerForZoomFactor(0);
    if (!layer) return;
    layer->setZPosition(object->zPosition());
    // Opacity 0 is enough to hide the shadow; its colour, offset and radius are left set and are
    // set again on the next entry.
    layer->setShadowOpacity(0);
}

// ---------------------------------------------------------------- actions

void BaseDiagramFunctionPaneController::zoomSliderChanged(QObject* sender)
{
    auto* slider = qobject_cast<NSBeginEndSlider*>(sender);
    if (!slider) slider = zoomSlider_.data();
    DiagramView* view = diagramView();
    if (slider && view) view->setZoomFactor(float(slider->value()) / zoomSliderScale, false);
}

void BaseDiagramFunctionPaneController::sizeToFit(QObject*)
{
    DiagramView* view = diagramView();
    if (!view) return;
    // The limits come from the slider, so the fitted zoom stays within what it can show; without a
    // slider the pane's own limits are used. The maximum is passed before the minimum.
    const float maximum = zoomSlider_ ? float(zoomSlider_->maximum()) / zoomSliderScale : maximumZoomFactor();
    const float minimum = zoomSlider_ ? float(zoomSlider_->minimum()) / zoomSliderScale : minimumZoomFactor();
    view->setZoomFactorToFitWithMaxZoomFactor(maximum, minimum, zoomFittingMode());
}

void BaseDiagramFunctionPaneController::printGraphics(QObject*)
{
    if (auto* doc = qobject_cast<Platform::Document*>(document())) doc->printDocument();
}

void BaseDiagramFunctionPaneController::saveGraphics(QObject*)
{
    std::shared_ptr<CustomSaveSheetController> sheet = CustomSaveSheetController::initWithSaveName(paneDisplayName());
    sheet->setMessageText(Platform::localizedString(QStringLiteral("_DiagramEditor_SaveMessageText"), EditorStringsTable));
    sheet->setInformativeText(Platform::localizedString(QStringLiteral("_DiagramEditor_SaveInformativeText"), EditorStringsTable));
    sheet->setDiscardButtonHidden(true);
    sheet->setDelegate(this);
    // saveSheet_ does not keep the dialog alive; saveChanges locks it when the answer comes, and
    // that lock can give null.
    saveSheet_ = sheet;
    // The dialog keeps itself alive while shown.
    sheet->openSheetForWindow(paneWindow());
}

void BaseDiagramFunctionPaneController::saveChanges(QObject* sender)
{
    auto* sheet = qobject_cast<CustomSaveSheetController*>(sender);
    // Holds the dialog for the rest of this method when it is used in place of a missing sender.
    std::shared_ptr<CustomSaveSheetController> kept = saveSheet_.lock();
    if (!sheet) sheet = kept.get();
    FunctionPaneDescription* description = functionPaneDescription();
    Platform::ManagedObjectContext* context = description ? description->managedObjectContext() : nullptr;
    if (!sheet || !context) return;
    const Platform::ManagedObjectRef chart = context->insertNewObject(QStringLiteral("SavedChart"));
    if (!chart) return;
    chart->setValueForKey(sheet->saveName(), QStringLiteral("title"));
    chart->setValueForKey(QDateTime::currentDateTimeUtc(), QStringLiteral("date"));
    // Archives the container as it is now, so a rebuild made while the dialog was open is in the
    // saved chart.
    SavedChartArchiveAndThumbnail::setDataWithDiagramObjectsContainer(chart.get(), objectsContainer_.get());
}

void BaseDiagramFunctionPaneController::saveAsPNG(QObject*)
{
    DiagramBitmapRendererSaveAsPNG::saveAsPPNGWithWindowForSheets(objectsContainer_.get(), paneWindow(), paneDisplayName());
}

void BaseDiagramFunctionPaneController::saveAsPDF(QObject*)
{
    // The printer keeps itself alive until its panel ends.
    auto* printer = new DiagramPrinter(objectsContainer_.get());
    // This is not printer_, which the destructor deletes with the pane; this printer ends itself.
    printer->saveAsPDFWithWindowForSheets(paneWindow(), paneDisplayName());
}

// Builds the chart a second time into a fresh container, so edits do not reach the one on show. No
// backdrop is added, and the title is added even after a build error, unlike in rebuild().
Platform::Ref<DiagramObjectsContainer> BaseDiagramFunctionPaneController::newEditableCopyOfDiagram()
{
    // The generator as last configured; it is not configured again.
    BaseDiagramGenerator* generator = diagramGenerator();
    if (!generator) return {};
    Platform::Ref<DiagramObjectsContainer> copy = DiagramObjectsContainer::container();
    copy->beginChanges();
    copy->setPrintInfo(documentPrintInfo());
    copy->setPrintToMultiplePages(false);
    const Platform::Error error = generator->buildDiagramInObjectsContainer(copy.get());
    Q_UNUSED(error); // the editor shows what was built
    generator->addTitleToDiagramObjectsContainer(copy.get());
    // After the title, so it moves along with the other objects.
    copy->moveAllObjectsToBottomLeft();
    copy->endChanges();
    return copy;
}

void BaseDiagramFunctionPaneController::editGraphics(QObject*)
{
    Platform::Ref<DiagramObjectsContainer> copy = newEditableCopyOfDiagram();
    if (!copy) return;
    // copy is released when this method returns, so the edit window has to hold a reference of its
    // own to keep the container.
    if (auto* doc = qobject_cast<MyDocument*>(document()))
        doc->newDiagramEditWindowControllerForDiagramObjectsContainer(copy.get(), paneDisplayName());
}

void BaseDiagramFunctionPaneController::selectLanguage(QObject* sender)
{
    // May already destroy an earlier language popover; languageWidget_ then reads null further
    // down.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    loadLanguageNib();
    Platform::View* content = languageContentView_.data();
    if (!content) return;
    // Filled again at each opening, so settings changed elsewhere are shown.
    fillLanguageControls();
    if (ExternalViewWidget* old = languageWidget_.data()) delete old;
    languageWidget_ = new ExternalViewWidget(content, this, this);
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // Called with something other than a view, the popover hangs on the language button. Its size
    // is that of the nib's content, built as 260 by 80.
    if (!anchor) anchor = languageButton_.data();
    languageWidget_->showAttachedToView(anchor, content->frame().size(), Platform::RectEdge::MinY);
}

void BaseDiagramFunctionPaneController::languagePopupChanged(QObject* sender)
{
    auto* popup = qobject_cast<Platform::PopUpButton*>(sender);
    if (!popup) popup = languagePopupButton_.data();
    Platform::MenuItem* item = popup ? popup->selectedItem() : nullptr;
    // No selection stores nothing, so the language in use is kept.
    if (!item) return;
    setValueForKey(item->representedObject().toString(), LocalizationIdentifierKey);
}

void BaseDiagramFunctionPaneController::languageReformatDatesChanged(QObject* sender)
{
    auto* check = qobject_cast<Platform::Button*>(sender);
    if (!check) check = languageShouldReformatDatesButton_.data();
    if (!check) return;
    setValueForKey(check->state() != 0, ReformatDatesKey);
}

// ---------------------------------------------------------------- the person bubble

void BaseDiagramFunctionPaneController::diagramObjectHasBeenClicked(BaseDiagramObject* object)
{
    Person* person = object ? object->person() : nullptr;
    DiagramView* view = diagramView();
    // Objects that stand for no person, and a click without a view, open no bubble.
    if (!person || !view) return;
    Platform::Ref<BubbleLayer> bubble = BubbleLayer::bubble();
    bubble->setColorMode(1);
    bubble->setContentLayer(contentLayerForBubbleForPerson(person).get());
    view->presentPopup(bubble.get(), object);
}

// Sets what the bubble's rows have in common; contentLayerForBubbleForPerson adds title, icon,
// action and person.
Platform::Ref<TextButtonLayer> BaseDiagramFunctionPaneController::createNewButtonLayer()
{
    Platform::Ref<TextButtonLayer> button = TextButtonLayer::layer();
    button->setStandardLightWhiteBorderAndBackground();
    button->setFrame(QRectF(0, 0, 100, 24));
    button->setTitleFontSize(10);
    button->setTitleAlignment(0);
    button->setTarget(this);
    button->setAutoresizingMask(8);
    button->setTitleShadowOpacity(0);
    return button;
}

Platform::Ref<Platform::Layer> BaseDiagramFunctionPaneController::contentLayerForBubbleForPerson(Person* person)
{
    Platform::Ref<LayerOrderingLayer> stack = LayerOrderingLayer::layerWithWidth(200);
    // An empty stack, not null, so diagramObjectHasBeenClicked can pass the result on unchecked.
    if (!person) return stack;
    struct Row {
        const char* icon;
        const char* label;
        const char* action;
    };
    // The virtual-tree button joins when the virtual tree exists.
    static const Row rows[] = {
        {"EditPersonMaskIcon", "_BaseDiagramFunctionPaneController_EditPersonButtton", "bubbleEditPersonClicked:"},
        {"TreeDiagramMaskIcon", "_BaseDiagramFunctionPaneController_TreeDiagramButtton", "bubbleTreeChartClicked:"},
        {"AncestorDiagramMaskIcon", "_BaseDiagramFunctionPaneController_AncestorDiagramButtton", "bubbleAncestorChartClicked:"},
        {"DescendantDiagramMaskIcon", "_BaseDiagramFunctionPaneController_DescendantDiagramButtton", "bubbleDescendantChartClicked:"},
        {"HourglassDiagramMaskIcon", "_BaseDiagramFunctionPaneController_HourglassDiagramButtton", "bubbleHourglassChartClicked:"},
    };
    stack->beginAddingLayers();
    bool first = true;
    for (const Row& row : rows) {
        Platform::Ref<TextButtonLayer> button = createNewButtonLayer();
        button->setTitle(BaseDiagramFunctionPaneControllerFile::text(QLatin1String(row.label)));
        button->setIcon(VLDrawing_ImagesHelper::createColorizedImage(Platform::Images::imageNamed(QLatin1String(row.icon)), Qt::black));
        button->setAction(QLatin1String(row.action));
        // The person travels with the button; personOfBubbleButton reads it back when the action
        // arrives.
        button->setUserData(Platform::toVariant(person));
        button->setTitleColor(QColor::fromRgbF(0.2, 0.2, 0.2));
        button->setMouseOverHighlight(false);
        button->setBorderColor(QColor::fromRgbF(0, 0, 0, 0.25));
        stack->addLayer(button.get());
        // A gap of 4 after the first row sets the edit button apart from the four chart buttons.
        if (first) stack->addSpace(4);
        first = false;
    }
    stack->endAddingLayers();
    return stack;
}

namespace BaseDiagramFunctionPaneControllerFile {

Person* personOfBubbleButton(Platform::Layer* sender)
{
    auto* button = dynamic_cast<TextButtonLayer*>(sender);
    // Null for a sender of another type and for user data that holds no Person; the callers then
    // open nothing.
    return button ? Platform::objectFromVariant<Person>(button->userData()) : nullptr;
}

} // namespace BaseDiagramFunctionPaneControllerFile

void BaseDiagramFunctionPaneController::bubbleEditPersonClicked(Platform::Layer* sender)
{
    if (DiagramView* view = diagramView()) view->removeCurrentPopup();
    Person* person = BaseDiagramFunctionPaneControllerFile::personOfBubbleButton(sender);
    PathPaneContainerController* path = pathPaneContainerController();
    if (!person || !path) return;
    // Null when there is no edit pane for the person; nothing is appended then.
    if (FunctionPaneDescriptionRef edit = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(person)) {
        edit->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), Platform::toVariant(person));
        path->appendFunctionPaneWithFunctionPaneDescription(edit);
    }
}

void BaseDiagramFunctionPaneController::openChartFromBubble(Platform::Layer* sender, const QString& paneName)
{
    if (DiagramView* view = diagramView()) view->removeCurrentPopup();
    Person* person = BaseDiagramFunctionPaneControllerFile::personOfBubbleButton(sender);
    if (!person) return;
    // A chart of the wanted kind changes its person in place instead of adding a pane. In an
    // AncestorDiagramPane, "AncestorDiagramPane" takes this way and "TreeDiagramPane" goes on to
    // append; so does a pane of the right class that selects no person.
    if (inherits(paneName.toLatin1().constData()))
        if (auto* self = qobject_cast<BasePersonSelectDiagramFunctionPaneController*>(this)) {
            self->setSelectedPerson(person);
            return;
        }
    PathPaneContainerController* path = pathPaneContainerController();
    if (!path) return;
    FunctionPaneDescriptionRef description = FunctionPaneDescription::create(paneName, managedObjectContext());
    // The new pane gets its person under this key, the same one bubbleEditPersonClicked uses.
    description->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), Platform::toVariant(person));
    path->appendFunctionPaneWithFunctionPaneDescription(description);
}

void BaseDiagramFunctionPaneController::bubbleTreeChartClicked(Platform::Layer* sender)
{
    // The name serves twice in openChartFromBubble, as a C++ class name for inherits and as the
    // pane name of the new description, so both must agree.
    openChartFromBubble(sender, QStringLiteral("TreeDiagramPane"));
}

void BaseDiagramFunctionPaneController::bubbleAncestorChartClicked(Platform::Layer* sender)
{
    openChartFromBubble(sender, QStringLiteral("AncestorDiagramPane"));
}

void BaseDiagramFunctionPaneController::bubbleDescendantChartClicked(Platform::Layer* sender)
{
    openChartFromBubble(sender, QStringLiteral("DescendantDiagramPane"));
}

void BaseDiagramFunctionPaneController::bubbleHourglassChartClicked(Platform::Layer* sender)
{
    openChartFromBubble(sender, QStringLiteral("HourglassDiagramPane"));
}
