/*
 * Turns a pane's stored settings into a displayed, printed and exported report. A settings change
 * arrives in preferenceValueForKeyHasBeenChanged, which picks how much rebuildElements redoes;
 * that method configures the generator, hands its elements and style to the ReportView and copies
 * the background settings into a renderer held by the view's controller. Printing and PDF export
 * run no new generation: they build a second view from the elements, style and renderer of the
 * shown one. Page setup comes from the document, which is reached through the path container, so
 * print info and scroll position are applied once the pane has been added there. Many steps
 * tolerate a missing view, description or container, because a pane may exist before these do.
 */
#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"

#include "Classes/Application/MyDocument.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/SavedReport.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/BaseReportGeneratorLightStyle.h"
#include "OrvantaCore/Reports/ReportPDFWriter.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Window.h"

#include <QDateTime>
#include <QRectF>
#include <QSaveFile>

#include <cmath>

namespace BaseReportFunctionPaneControllerFile {

QString text(const QString& key)
{
    return Platform::localizedString(key, BaseReportFunctionPaneController::StringsTable);
}

} // namespace BaseReportFunctionPaneControllerFile

BaseReportFunctionPaneController::BaseReportFunctionPaneController(FunctionPaneDescription* description, QObject* parent)
    : BaseOptionsFunctionPaneController(description, parent)
{
    // Both callbacks capture this as a raw pointer, so the registrations must not outlive the
    // pane; the destructor removes them under the same observer.
    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ImagePopUpWillPopUpNotification, QVariant(),
                       [this](const Platform::Notification& note) { popUpButtonWillOpen(note.object.value<QObject*>()); });
    // From any document: each pane takes its own document's page setup.
    center.addObserver(this, MyDocument::PrintInfoChangedNotification, QVariant(),
                       [this](const Platform::Notification&) { printInfoChanged(); });
}

BaseReportFunctionPaneController::~BaseReportFunctionPaneController()
{
    // Comes first so that no notification can call into a pane that is already being taken apart.
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (ReportView* view = reportView()) {
        if (view->reportViewDelegate() == this) view->setReportViewDelegate(nullptr);
        if (view->reportController()->reportControllerDelegate() == this) view->reportController()->setReportControllerDelegate(nullptr);
    }
    // The print view has no other owner here. The QPointer reads null if the view was already
    // destroyed elsewhere, and deleting null does nothing.
    delete printView_.data();
    // Bar controls still in no bar are ours.
    for (QWidget* control : {static_cast<QWidget*>(editButton_.data()), static_cast<QWidget*>(shareSheetPopupButton_.data()),
                             static_cast<QWidget*>(styleButton_.data()), static_cast<QWidget*>(languageButton_.data()),
                             static_cast<QWidget*>(paginationButton_.data()), static_cast<QWidget*>(pageBackgroundButton_.data()),
                             static_cast<QWidget*>(zoomPopupButton_.data())})
        if (control && !control->parent()) delete control;
    // A content view with a parent belongs to that parent, as is usual in Qt, so it is deleted
    // here just when it was never placed in a view or has been taken out again.
    if (Platform::View* content = contentView(); content && !content->parent()) delete content;
}

const QStringList& BaseReportFunctionPaneController::rendererOnlyKeys()
{
    // A key in this list must influence nothing the generator or the style reads, since its change
    // skips generation and the view keeps its old elements. Background keys left out, such as the
    // watermark opacity, take the full path, which updates the renderer as well.
    static const QStringList keys{PageBorderKey,         PageBorderColorKey,       TopOrnamentIdentifierKey,
                                  BottomOrnamentIdentifierKey, TopOrnamentOpacityKey, BottomOrnamentOpacityKey,
                                  WatermarkDataKey,      UseSeparatePagesKey};
    return keys;
}

QList<int> BaseReportFunctionPaneController::zoomPercentages()
{
    // Each number serves as menu title, item tag and stored setting alike. populateBottomButtonBar
    // places its separators by testing for 100 and 150, so changing those two entries affects the
    // menu's grouping.
    return {25, 50, 75, 100, 150, 200, 300, 400};
}

// ---------------------------------------------------------------- generator

BaseReportGenerator* BaseReportFunctionPaneController::reportGenerator()
{
    // A missing class or description yields null without being remembered, so a later call tries
    // again. Once created, the generator is reused, and settings made on it for one report persist
    // until they are overwritten.
    if (!reportGenerator_) {
        const ReportGeneratorClass* generatorClass = reportGeneratorClass();
        FunctionPaneDescription* description = functionPaneDescription();
        if (!generatorClass || !description) return nullptr;
        reportGenerator_ = generatorClass->create(description->managedObjectContext());
    }
    return reportGenerator_.get();
}

BaseReportGenerator* BaseReportFunctionPaneController::configuredReportGenerator()
{
    // Runs before each generation because the generator is kept between reports; options changed
    // since the last run would otherwise not reach it.
    BaseReportGenerator* generator = reportGenerator();
    if (generator) generator->configureWithOptionsController(optionsController());
    return generator;
}

QVariant BaseReportFunctionPaneController::optionsObject() const
{
    // Asking for the options object may create the generator, which changes a member; hence the
    // const_cast in a const method. Without a generator the answer is an invalid QVariant.
    BaseReportGenerator* generator = const_cast<BaseReportFunctionPaneController*>(this)->reportGenerator();
    return generator ? Platform::toVariant(generator) : QVariant();
}

QImage BaseReportFunctionPaneController::imageForSettingKey(const QString& key) const
{
    // The setting may hold a ready QImage or encoded image bytes. Missing data and bytes that
    // QImage cannot decode both end as a null image, so callers have one case to test.
    const QVariant value = valueForKey(key);
    if (value.typeId() == QMetaType::QImage) return value.value<QImage>();
    const QByteArray data = value.toByteArray();
    return data.isEmpty() ? QImage() : QImage::fromData(data);
}

// ---------------------------------------------------------------- regeneration

void BaseReportFunctionPaneController::rebuildElements(bool elements, bool pageBackgroundRendererProperties)
{
    // Runs even for a background-only update, before any setting is read, so an override must not
    // assume that a generation follows.
    reportWillRebuild();
    ReportView* view = reportView();
    BaseReportGenerator* generator = nullptr;
    // The generator stays null when elements is false, and the renderer part below relies on that
    // to leave its language alone. If no generator can be made, the view keeps the elements it
    // had.
    if (elements) {
        generator = configuredReportGenerator();
        if (generator) {
            // An identifier no style knows keeps its setting but shows the light style.
            const ReportStyleClass* styleClass =
                BaseReportGeneratorBaseStyle::styleClassForIdentifier(valueForKey(StyleIdentifierKey).toString());
            // A fresh style is made for each generation, so font scaling is applied to a new
            // object and does not build up over repeated rebuilds.
            Platform::Ref<BaseReportGeneratorBaseStyle> style =
                styleClass ? styleClass->create() : BaseReportGeneratorBaseStyle::defaultStyle();
            style->setFontScaling(valueForKey(StyleFontScalingKey).toDouble());
            generator->setStyle(style);
            generator->setLocalizationIdentifier(valueForKey(LocalizationIdentifierKey).toString());
            generator->setShouldReformatAllDatesToLocalized(valueForKey(ReformatDatesKey).toBool());
            generator->setIncludeCitations(valueForKey(IncludeCitationsKey).toBool());
            generator->setTitleFirstImage(styleLeftEmblemImage());
            generator->setTitleSecondImage(styleRightEmblemImage());
            Platform::Error error;
            // Generation runs even without a view, and the count rises whether or not it reported
            // an error. The elements and the error are then passed by reference to
            // adjustGeneratedReport, so a subclass can replace either before the view receives
            // them.
            ReportElementList generated = generator->generateReportElementsWithError(&error);
            ++generationCount_;
            adjustGeneratedReport(generated, error);
            if (view) {
                view->setMaximumReportViewPageWidthForContinousPage(maximumReportViewPageWidthForContinousPage());
                view->setErrorToDisplay(error);
                // The style is read back from the generator, so the view draws with the style the
                // elements were generated with.
                view->setReportElementsToDisplay(generated, Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
            }
        }
    }
    if (pageBackgroundRendererProperties && view) {
        ReportController* controller = view->reportController();
        Platform::Ref<ReportPageBackgroundRenderer> renderer(controller->pageBackgroundRenderer());
        // The renderer is created once per controller and changed in place afterwards. Print views
        // hold a reference to the same object, so a later settings change reaches a print view
        // that still exists.
        if (!renderer) {
            renderer = Platform::Ref<ReportPageBackgroundRenderer>(new ReportPageBackgroundRenderer());
            controller->setPageBackgroundRenderer(renderer);
        }
        // On a background-only update there is no generator at this point, and the renderer keeps
        // the language given by the last full rebuild.
        if (generator) renderer->setLocalizationIdentifier(generator->localizationIdentifier());
        renderer->setPageBorder(valueForKey(PageBorderKey).toInt());
        renderer->setPageBorderColor(VLDrawing_ColorsHelper::plattformColorFromString(valueForKey(PageBorderColorKey).toString()));
        renderer->setTopOrnamentIdentifier(valueForKey(TopOrnamentIdentifierKey).toString());
        renderer->setBottomOrnamentIdentifier(valueForKey(BottomOrnamentIdentifierKey).toString());
        renderer->setTopOrnamentOpacity(valueForKey(TopOrnamentOpacityKey).toDouble());
        renderer->setBottomOrnamentOpacity(valueForKey(BottomOrnamentOpacityKey).toDouble());
        renderer->setWatermarkOpacity(valueForKey(WatermarkOpacityKey).toDouble());
        renderer->setWatermarkSize(valueForKey(WatermarkSizeKey).toDouble());
        renderer->setWatermarkPositon(valueForKey(WatermarkPositionKey).toInt());
        renderer->setWatermarkImage(pageBackgroundWatermark());
        renderer->setShowPageNumber(valueForKey(PageNumberEnabledKey).toBool());
        renderer->setPageNumberOpacity(valueForKey(PageNumberOpacityKey).toDouble());
        renderer->setPageNumberAlignment(valueForKey(PageNumberAlignmentKey).toInt());
        // The page mode belongs to the view, not the renderer, but is set here so that a change of
        // UseSeparatePagesKey takes effect without a new generation.
        view->setShowSeperatePagesAccordingToPrintInfo(valueForKey(UseSeparatePagesKey).toBool());
    }
    // Comes last because the buttons depend on whether the view now has elements; a report that
    // came out empty disables sharing.
    updateBottomBarButtons();
}

void BaseReportFunctionPaneController::updateBottomBarButtons()
{
    // Without a view both buttons go off. The controls are tested for null because a rebuild can
    // run before the bottom bar has been filled or after its controls are gone.
    ReportView* view = reportView();
    const bool hasElements = view && !view->reportElementsToDisplay().isEmpty();
    if (ButtonBarPopUpButton* share = shareSheetPopupButton_.data()) share->setEnabled(hasElements);
    // The one place that decides whether Edit can work.
    if (ButtonBarButton* edit = editButton_.data()) edit->setEnabled(hasElements && hasReportEditor());
}

// ---------------------------------------------------------------- settings

QVariant BaseReportFunctionPaneController::defaultValueForKey(const QString& key) const
{
    // Built on the first call and shared by all panes, so it may hold nothing that depends on a
    // pane or changes while the program runs. Fractions are floats to match what setFloatSetting
    // stores.
    static const QHash<QString, QVariant> defaults = [] {
        QHash<QString, QVariant> table;
        table.insert(ZoomKey, 100);
        table.insert(StyleIdentifierKey, QStringLiteral("BaseReportGeneratorLightStyle"));
        table.insert(StyleFontScalingKey, 1.0f);
        table.insert(ReformatDatesKey, false);
        table.insert(IncludeCitationsKey, true);
        table.insert(PageBorderKey, 0);
        table.insert(PageBorderColorKey, VLDrawing_ColorsHelper::stringFromPlattformColor(QColor::fromRgbF(0.35f, 0.35f, 0.35f, 1.0f)));
        table.insert(TopOrnamentOpacityKey, 0.5f);
        table.insert(BottomOrnamentOpacityKey, 0.5f);
        table.insert(WatermarkOpacityKey, 0.25f);
        table.insert(WatermarkSizeKey, 0.5f);
        table.insert(WatermarkPositionKey, 5);
        table.insert(PageNumberOpacityKey, 0.5f);
        table.insert(PageNumberAlignmentKey, 1);
        return table;
    }();
    // Asked for on each call instead of being kept in the static table, which would freeze the
    // language found at the first lookup.
    if (key == LocalizationIdentifierKey) return LocalizationManager::defaultLocalizationIdentifier();
    const auto found = defaults.constFind(key);
    if (found != defaults.constEnd()) return found.value();
    return BaseOptionsFunctionPaneController::defaultValueForKey(key);
}

void BaseReportFunctionPaneController::setFloatSetting(const QString& key, double value)
{
    setValueForKey(QVariant(float(value)), key);
}

void BaseReportFunctionPaneController::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    // The base class is told about every key first, including the zoom, which needs no rebuild
    // here.
    BaseOptionsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
    // The zoom pop-up has set the view's zoom already.
    if (key == ZoomKey) return;
    if (rendererOnlyKeys().contains(key))
        rebuildElements(false, true);
    else
        rebuildElements(true, true);
}

void BaseReportFunctionPaneController::printInfoChanged()
{
    // The notification is accepted from any sender, so this may run for another document's change;
    // it then sets this pane's own print info again. Elements are not regenerated.
    if (ReportView* view = reportView()) view->setPrintInfo(documentPrintInfo());
}

// ---------------------------------------------------------------- pane framework

QObject* BaseReportFunctionPaneController::document() const
{
    // Null until the pane belongs to a path container. Printing and page setup both go through
    // here, so they have no document before that.
    PathPaneContainerController* path = pathPaneContainerController();
    return path ? path->document() : nullptr;
}

std::optional<Platform::PrintInfo> BaseReportFunctionPaneController::documentPrintInfo() const
{
    // An empty optional means there is no document to ask. The print and PDF paths replace it with
    // a default PrintInfo, while the shown view is given the empty value itself.
    if (auto* doc = qobject_cast<Platform::Document*>(document())) return doc->printInfo();
    return std::nullopt;
}

Platform::Window* BaseReportFunctionPaneController::paneWindow() const
{
    Platform::View* content = contentView();
    // Null when there is no content view or its top-level widget is not a Platform::Window;
    // callers pass the result on as the sheet's parent window.
    return content ? qobject_cast<Platform::Window*>(content->window()) : nullptr;
}

QString BaseReportFunctionPaneController::paneDisplayName() const
{
    FunctionPaneDescription* description = functionPaneDescription();
    // The class registered under the description's pane name wins. If there is none, the Qt class
    // name of the concrete pane is tried, which metaObject() supplies even though this is base
    // class code, and last the general base name.
    const BaseFunctionPaneControllerClass* paneClass =
        description ? functionPaneControllerClassNamed(description->functionPaneName()) : nullptr;
    if (!paneClass) paneClass = functionPaneControllerClassNamed(QString::fromLatin1(metaObject()->className()));
    return paneClass ? paneClass->displayNameWithDescription(description)
                     : BaseFunctionPaneController::displayNameWithDescription(description);
}

Platform::View* BaseReportFunctionPaneController::mainContentView() const
{
    return reportView();
}

void BaseReportFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseOptionsFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    ReportView* view = reportView();
    if (!view) return;
    view->reportController()->setReportControllerDelegate(this);
    // Page setup can be read now because the document is reached through the path container; a
    // pane not yet added would get an empty value.
    view->setPrintInfo(documentPrintInfo());
    view->setShowSeperatePagesAccordingToPrintInfo(valueForKey(UseSeparatePagesKey).toBool());
    view->setReportViewDelegate(this);
    // Applies the pop-up's selected percentage to the view, which has had no zoom factor from this
    // class until now. Without a pop-up, zoomChanged uses the stored setting.
    zoomChanged(zoomPopupButton_.data());
    FunctionPaneDescription* description = functionPaneDescription();
    const QVariant rect = description ? description->localFunctionPaneAttributes().value(LastVisibleRectAttribute) : QVariant();
    if (rect.isValid()) view->scrollRectToVisibleAfterNextRelayout(rect.toRectF());
}

ReportView* BaseReportFunctionPaneController::newPrintReportView() const
{
    ReportView* source = reportView();
    auto* print = new ReportView(documentPrintInfo().value_or(Platform::PrintInfo()));
    // Switched off before the elements are set, because pdfData passes the view's controller to
    // the PDF writer straight after this method returns, with no event loop turn for a postponed
    // update.
    print->setUseDelayedUpdate(false);
    if (source) {
        // Background renderer, elements and style come from the shown view, so print and PDF
        // output match the screen without another generation. If there is no shown view, the print
        // view is returned without elements.
        print->reportController()->setPageBackgroundRenderer(
            Platform::Ref<ReportPageBackgroundRenderer>(source->reportController()->pageBackgroundRenderer()));
        print->setReportElementsToDisplay(source->reportElementsToDisplay(),
                                          Platform::Ref<BaseReportGeneratorBaseStyle>(source->style()));
    }
    return print;
}

QObject* BaseReportFunctionPaneController::objectForPrinting() const
{
    // One print view is kept at a time, and each call destroys the previous one. A caller must not
    // hold on to an earlier result after asking again.
    delete printView_.data();
    printView_ = newPrintReportView();
    return printView_.data();
}

// ---------------------------------------------------------------- delegates

void BaseReportFunctionPaneController::reportViewDidScroll(ReportView* view)
{
    Q_UNUSED(view); // the pane's own view is the one kept
    FunctionPaneDescription* description = functionPaneDescription();
    if (!description) return;
    ReportView* shown = reportView();
    // Stored on the description, not the pane, so the position outlives this controller and
    // pathPaneContainerControllerDidFinishAddingPane can read it back. With no view an empty
    // rectangle replaces the old value.
    description->setLocalFunctionPaneAttribute(LastVisibleRectAttribute, shown ? shown->visibleRect() : QRectF());
}

void BaseReportFunctionPaneController::reportControllerDidClickOnElementWithAttribute(ReportController* controller,
                                                                                     const QString& attribute, const QVariant& value)
{
    Q_UNUSED(controller);
    // Other attributes are ignored here; the value is read as an object ID just for this one.
    if (attribute != ReportControllerObjectIDAttribute) return;
    FunctionPaneDescription* description = functionPaneDescription();
    Platform::ManagedObjectContext* context = description ? description->managedObjectContext() : nullptr;
    PathPaneContainerController* path = pathPaneContainerController();
    if (!context || !path) return;
    // The reference is held until the method ends, which keeps the object alive while the raw
    // record pointer is used. A failed lookup gives null, which both casts below turn into an
    // early return.
    const Platform::ManagedObjectRef object = context->objectForID(value.toString());
    auto* record = dynamic_cast<BaseObject*>(object.get());
    if (!record && !dynamic_cast<Place*>(object.get())) return;
    FunctionPaneDescriptionRef edit =
        record ? ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(record) : FunctionPaneDescriptionRef();
    if (!edit) return;
    path->appendFunctionPaneWithFunctionPaneDescription(edit);
}

// ---------------------------------------------------------------- bottom bar

void BaseReportFunctionPaneController::populateBottomButtonBar(ButtonBar* bar)
{
    using BaseReportFunctionPaneControllerFile::text;
    BaseOptionsFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar) return;
    // Actions are passed as strings such as "selectStyle:", which stand for the invokable method
    // selectStyle. The compiler does not check them, so renaming a method means changing its
    // string too.
    auto button = [this](const char* image, const char* label, const char* toolTip, const char* action) {
        return new ButtonBarButton(Platform::Images::imageNamed(QLatin1String(image)), text(QLatin1String(label)),
                                   toolTip ? text(QLatin1String(toolTip)) : QString(), this, QLatin1String(action));
    };
    editButton_ = button("EditObjectButton", "_BaseReportFunctionPaneController_EditButton", nullptr, "editReport:");
    bar->addView(editButton_.data(), true, int(ButtonBarPositionCenter));
    // This button has neither target nor action of its own; its menu comes from
    // menuForButtonBarPopUpButton, with the pane as delegate.
    auto* share = new ButtonBarPopUpButton(Platform::Images::imageNamed(QStringLiteral("ShareButton")),
                                           text(QStringLiteral("_BaseReportFunctionPaneController_ShareButton")),
                                           text(QStringLiteral("_BaseReportFunctionPaneController_ShareButtonToolTip")), nullptr,
                                           QString());
    share->setDelegate(this);
    shareSheetPopupButton_ = share;
    bar->addView(share, true, int(ButtonBarPositionCenter));
    bar->addSpacerWithWidth(24, int(ButtonBarPositionCenter));
    styleButton_ = button("StyleButton", "_BaseReportFunctionPaneController_StyleButton", nullptr, "selectStyle:");
    bar->addView(styleButton_.data(), true, int(ButtonBarPositionCenter));
    languageButton_ = button("LanguageButton", "_BaseReportFunctionPaneController_LanguageButton", nullptr, "selectLanguage:");
    bar->addView(languageButton_.data(), true, int(ButtonBarPositionCenter));
    paginationButton_ = button("PaginationButton", "_BaseReportFunctionPaneController_PaginationButton", nullptr, "selectPagination:");
    bar->addView(paginationButton_.data(), true, int(ButtonBarPositionCenter));
    pageBackgroundButton_ =
        button("PageBackgroundButton", "_BaseReportFunctionPaneController_PageBackgroundButton", nullptr, "selectPageBackground:");
    bar->addView(pageBackgroundButton_.data(), true, int(ButtonBarPositionCenter));

    bar->addSpacerWithWidth(10, int(ButtonBarPositionLeft));
    auto* zoom = new Platform::PopUpButton(QRectF(0, 0, 90, 32), false);
    zoom->setBezelStyle(Platform::BezelStyle::TexturedRounded);
    const QList<int> percentages = zoomPercentages();
    for (int percent : percentages) {
        // Separators around 100 %.
        if (percent == 100 || percent == 150) zoom->menu()->addItem(Platform::MenuItem::separatorItem());
        Platform::MenuItem* item = zoom->menu()->addItemWithTitle(QString::number(percent) + QLatin1Char('%'));
        item->setTag(percent);
    }
    // A stored zoom the menu does not offer, say 110, falls back to the 100 % item; the next
    // zoomChanged then writes 100 over the setting.
    if (!zoom->selectItemWithTag(valueForKey(ZoomKey).toInt())) zoom->selectItemWithTag(100);
    zoom->setTarget(this);
    zoom->setAction(QStringLiteral("zoomChanged:"));
    zoomPopupButton_ = zoom;
    bar->addView(zoom, false, int(ButtonBarPositionLeft));
    // Sets the starting state of the new buttons, since elements may already have been generated
    // before the bar existed and no further rebuild need follow.
    updateBottomBarButtons();
}

Platform::Menu* BaseReportFunctionPaneController::menuForButtonBarPopUpButton(ButtonBarPopUpButton* button)
{
    // The pane is delegate for one pop-up, and any other button, or null, gets no menu. The test
    // must come before newShareMenu, whose result has no parent until it is given one below.
    if (!button || button != shareSheetPopupButton_.data()) return nullptr;
    Platform::Menu* menu = newShareMenu();
    // Parenting gives the button ownership, so Qt deletes the menu with it at the latest.
    menu->setParent(button);
    return menu;
}

Platform::Menu* BaseReportFunctionPaneController::newShareMenu()
{
    using BaseReportFunctionPaneControllerFile::text;
    // Created without a parent, so whoever calls this owns the menu. Each item targets the pane
    // directly, and the actions do not depend on which control showed the menu.
    auto* menu = new Platform::Menu(QString());
    auto item = [this, menu](const char* key, const char* action) {
        menu->addItemWithTitle(text(QLatin1String(key)), QLatin1String(action))->setTarget(this);
    };
    item("_BaseReportFunctionPaneController_PrintMenu", "printReport:");
    menu->addItem(Platform::MenuItem::separatorItem());
    item("_BaseReportFunctionPaneController_Save", "saveReport:");
    menu->addItem(Platform::MenuItem::separatorItem());
    item("_BaseReportFunctionPaneController_SaveAsPDF", "saveAsPDF:");
    // No system sharing services exist on this platform: the menu ends here.
    return menu;
}

// ---------------------------------------------------------------- actions

void BaseReportFunctionPaneController::zoomChanged(QObject* sender)
{
    // The sender may be null or some other object; the pane's own pop-up is then used, and failing
    // that the stored zoom. A tag of zero or less names no percentage and changes nothing.
    auto* popup = qobject_cast<Platform::PopUpButton*>(sender);
    if (!popup) popup = zoomPopupButton_.data();
    const qint64 tag = popup ? popup->selectedTag() : valueForKey(ZoomKey).toInt();
    if (tag <= 0) return;
    // The view takes a factor, not a percentage: tag 150 becomes 1.5.
    if (ReportView* view = reportView()) view->setZoomFactor(float(tag) / 100.0f);
    // Writes just on a real difference, so re-applying the zoom when the pane is added does not
    // touch the settings. The view is already zoomed here, which is why the change handler returns
    // early for this key.
    if (valueForKey(ZoomKey).toInt() != tag) setValueForKey(QVariant(int(tag)), ZoomKey);
}

void BaseReportFunctionPaneController::printReport(QObject*)
{
    if (auto* doc = qobject_cast<Platform::Document*>(document())) doc->printDocument();
}

void BaseReportFunctionPaneController::saveReport(QObject*)
{
    std::shared_ptr<CustomSaveSheetController> sheet = CustomSaveSheetController::initWithSaveName(paneDisplayName());
    sheet->setMessageText(Platform::localizedString(QStringLiteral("_ReportEditor_SaveMessageText")));
    sheet->setInformativeText(Platform::localizedString(QStringLiteral("_ReportEditor_SaveInformativeText")));
    sheet->setDiscardButtonHidden(true);
    sheet->setDelegate(this);
    // Held as a weak pointer, so the pane does not prolong the dialog's life; saveChanges can
    // still find the dialog through it while it is open.
    saveSheet_ = sheet;
    // The dialog keeps itself alive while shown.
    sheet->openSheetForWindow(paneWindow());
}

void BaseReportFunctionPaneController::saveChanges(QObject* sender)
{
    auto* sheet = qobject_cast<CustomSaveSheetController*>(sender);
    // Locking keeps the dialog alive for the rest of this method when the pane's reference stands
    // in for a sender that is not a save sheet.
    std::shared_ptr<CustomSaveSheetController> kept = saveSheet_.lock();
    if (!sheet) sheet = kept.get();
    FunctionPaneDescription* description = functionPaneDescription();
    Platform::ManagedObjectContext* context = description ? description->managedObjectContext() : nullptr;
    ReportView* view = reportView();
    if (!sheet || !context || !view) return;
    // Fetched before the record is inserted, so a report that yields no data leaves no blank
    // SavedReport behind in the context.
    const QByteArray data = view->reportController()->dataFromReportController();
    if (data.isEmpty()) {
        // Say why nothing was stored rather than storing nothing silently.
        presentAlert(BaseReportFunctionPaneControllerFile::text(QStringLiteral("_BaseReportFunctionPaneController_SaveFailed")),
                     BaseReportFunctionPaneControllerFile::text(QStringLiteral("_BaseReportFunctionPaneController_SaveFailedNoData")));
        return;
    }
    const SavedReportRef report = Platform::ref_cast<SavedReport>(context->insertNewObject(QStringLiteral("SavedReport")));
    if (!report) return;
    report->setTitle(sheet->saveName());
    // Stored in UTC, so the saved moment does not depend on the time zone of the computer.
    report->setDate(QDateTime::currentDateTimeUtc());
    report->setReportControllerData(data);
    report->setThumbnailData({});
}

void BaseReportFunctionPaneController::editReport(QObject*)
{
    // The report editor window is not there yet; hasReportEditor keeps the button off.
    if (!hasReportEditor()) return;
}

QByteArray BaseReportFunctionPaneController::pdfData(QString* error) const
{
    // Declared before the writer, which is given this view's controller. Locals are destroyed in
    // reverse order, so the view outlives the writer on every return.
    std::unique_ptr<ReportView> print(newPrintReportView());
    const Platform::PrintInfo info = documentPrintInfo().value_or(Platform::PrintInfo());
    ReportPDFWriter writer({ReportPDFContainer{print->reportController(), paneDisplayName(), 0}},
                           ReportPageFormat::defaultPageFormatsWithPrintInfo(&info));
    writer.setPdfInfo_Title(paneDisplayName());
    const QByteArray data = writer.generatePDFData();
    // Empty data is the sign of failure; error may be null and is left untouched on success.
    if (data.isEmpty() && error) *error = writer.errorString();
    return data;
}

bool BaseReportFunctionPaneController::writePDFToPath(const QString& path, QString* error) const
{
    const QByteArray data = pdfData(error);
    // Leaves before the target is opened, so a failed generation does not affect an existing file.
    // The reason has already been stored by pdfData.
    if (data.isEmpty()) return false;
    // Whole or not at all: a temporary file beside the target replaces it.
    QSaveFile file(path);
    // The order matters: a short write, for example 900 of 1000 bytes, stops the chain before
    // commit. QSaveFile then discards its temporary file when destroyed, and the earlier file at
    // path remains.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

void BaseReportFunctionPaneController::saveAsPDF(QObject*)
{
    Platform::SavePanel* panel = Platform::SavePanel::savePanel();
    panel->setAllowedFileTypes({QStringLiteral("pdf")});
    QString name = paneDisplayName();
    // Ignoring case avoids a doubled ending: "Report" becomes "Report.pdf", while "Report.PDF"
    // stays as it is.
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) name += QStringLiteral(".pdf");
    panel->setNameFieldStringValue(name);
    // The pane may be closed while the panel is open. The QPointer then reads null and the
    // callback returns, where a captured this would dangle.
    QPointer<BaseReportFunctionPaneController> self(this);
    panel->beginSheetModalForWindow(paneWindow(), [self, panel](int response) {
        if (!self || response != Platform::ModalResponseOK || panel->URL().isEmpty()) return;
        QString why;
        if (!self->writePDFToPath(panel->URL(), &why))
            self->presentAlert(BaseReportFunctionPaneControllerFile::text(QStringLiteral("_BaseReportFunctionPaneController_PDFWriteFailed")),
                               why);
    });
}

void BaseReportFunctionPaneController::presentAlert(const QString& message, const QString& information) const
{
    Platform::Alert* alert = Platform::Alert::alertWithMessageText(message, QString(), QString(), QString(), information);
    // Blocks until the alert is dismissed, so callers such as saveChanges continue just after the
    // user has answered.
    alert->runModal();
}
