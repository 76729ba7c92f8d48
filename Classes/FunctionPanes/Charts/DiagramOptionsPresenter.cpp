/*
 * Adds the appearance section to a chart's options view and carries style edits back to the
 * generator. Two nibs built in code supply a header and one view per style kind, and each control
 * in those views is tagged with its kind and style key. After the options nib loads, the views for
 * the kinds the generator knows are appended and filled from its style dictionaries. A changed
 * control then sends its value through the generator's dictionaries to the options controller.
 * Programmatic filling sets a flag that keeps it from being taken for user edits.
 */
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"

#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenterWithEventSelection.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/View.h"

#include <QDoubleSpinBox>
#include <QFont>
#include <QLabel>

#include <cmath>

namespace DiagramOptionsPresenterFile {

const QString kStringsTable = QStringLiteral("BaseReportAndDiagramPanes");

QString text(const QString& key)
{
    return Platform::localizedString(key, kStringsTable);
}

// Picks the widget of a row and with it the type that is written back: a color string for Color, a
// double for Number and Slider, a bool for Check and DrawingMode.
enum class Control { Color, Number, Slider, Check, DrawingMode };

// One line of a style view. The minimum and maximum are applied to Number and Slider rows alone;
// the 0 and 1 of the other rows are not read when the control is built.
struct StyleRow {
    const char* key;
    Control control;
    double minimum;
    double maximum;
    const char* title;
};

// The rows of each style view; keys the generator's dictionary lacks are
// still shown but never written (their key path is not registered).
const QList<StyleRow>& personRows()
{
    static const QList<StyleRow> rows{
        {"maleFillColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_MaleFillColor"},
        {"femaleFillColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_FemaleFillColor"},
        {"unknownFillColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_UnknownFillColor"},
        {"borderColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_BorderColor"},
        {"textColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_TextColor"},
        {"boxWidth", Control::Number, 80, 400, "_DiagramOptionsPresenter_BoxWidth"},
        {"cornerRadius", Control::Number, 0, 20, "_DiagramOptionsPresenter_CornerRadius"},
        {"pictureSize", Control::Slider, 16, 96, "_DiagramOptionsPresenter_PictureSize"},
        {"useGradient", Control::DrawingMode, 0, 1, "_DiagramOptionsPresenter_DrawingMode"},
        {"showPictures", Control::Check, 0, 1, "_DiagramOptionsPresenter_ShowPictures"},
        {"shadow", Control::Check, 0, 1, "_DiagramOptionsPresenter_Shadow"},
    };
    return rows;
}

const QList<StyleRow>& lineRows()
{
    static const QList<StyleRow> rows{
        {"lineColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_LineColor"},
        {"lineWidth", Control::Number, 0.25, 6, "_DiagramOptionsPresenter_LineWidth"},
    };
    return rows;
}

const QList<StyleRow>& fanPersonRows()
{
    static const QList<StyleRow> rows{
        {"maleFillColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_MaleFillColor"},
        {"femaleFillColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_FemaleFillColor"},
        {"unknownFillColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_UnknownFillColor"},
        {"emptyFillColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_EmptyFillColor"},
        {"borderColor", Control::Color, 0, 0, "_DiagramOptionsPresenter_BorderColor"},
    };
    return rows;
}

constexpr int kWidth = 300;
constexpr int kRowHeight = 26;
constexpr int kTitleHeight = 26;

// Platform views count from the bottom: placed from the top of their view.
void placeFromTop(Platform::View* view, int parentHeight, int x, int top, int width, int height)
{
    // Example: in a view 318 high, a control 18 high placed 262 from the top gets y = 318 - 262 -
    // 18 = 38.
    view->setFrame(QRectF(x, parentHeight - top - height, width, height));
    // The gap below may stretch, so the distance from the top stays fixed when the parent grows.
    view->setAutoresizingMask(Platform::ViewMinYMargin);
}

// One style view: a bold title over one row per style value.
Platform::View* buildStyleView(Platform::NibContext& nib, const QString& kind, const char* title, const QList<StyleRow>& rows)
{
    // Null when the nib's owner is not a DiagramOptionsPresenter; the controls are then still
    // created, but their changes reach nobody.
    auto* owner = qobject_cast<DiagramOptionsPresenter*>(nib.owner());
    // The 11 person rows give 26 + 11 * 26 + 6 = 318, the two line rows 26 + 2 * 26 + 6 = 84.
    const int height = kTitleHeight + int(rows.size()) * kRowHeight + 6;
    auto* view = nib.make<Platform::View>(QRectF(0, 0, kWidth, height));
    // Appended views stay where they are put while later ones go below.
    view->setAutoresizingMask(Platform::ViewMinYMargin);
    nib.addTopLevelObject(view);
    auto* heading = new QLabel(text(QLatin1String(title)), view);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setGeometry(10, 4, kWidth - 20, 18);
    int y = kTitleHeight;
    for (const StyleRow& row : rows) {
        auto* label = new QLabel(text(QLatin1String(row.title)), view);
        // Plain Qt widgets count y from the top, so y is used as it is here. The check boxes and
        // pop-ups below are Platform views and need placeFromTop to land on the same row.
        label->setGeometry(10, y + 2, 130, 18);
        QWidget* control = nullptr;
        const QString action = QStringLiteral("diagramObjectConfigurationControlChanged:");
        switch (row.control) {
        case Control::Color: {
            auto* well = new Platform::ColorWell(view);
            well->setGeometry(150, y, 44, 22);
            well->setAction(action);
            well->setTarget(owner);
            control = well;
            break;
        }
        case Control::Number: {
            auto* spin = new QDoubleSpinBox(view);
            spin->setGeometry(150, y, 80, 22);
            spin->setRange(row.minimum, row.maximum);
            // A small maximum marks a value that needs fractions: the line width (up to 6) gets
            // two decimals and steps of 0.25, while the corner radius (up to 20) gets whole
            // numbers.
            spin->setDecimals(row.maximum <= 10 ? 2 : 0);
            spin->setSingleStep(row.maximum <= 10 ? 0.25 : 1);
            // Without this each typed digit would emit valueChanged: typing 120 would pass on
            // intermediate values before the number is complete.
            spin->setKeyboardTracking(false);
            // The spin box has no target and action, so the lambda passes it on as the sender.
            // With the owner as context object, the connection ends when the owner is destroyed.
            if (owner)
                QObject::connect(spin, &QDoubleSpinBox::valueChanged, owner,
                                 [owner, spin](double) { owner->diagramObjectConfigurationControlChanged(spin); });
            control = spin;
            break;
        }
        case Control::Slider: {
            auto* slider = new NSBeginEndSlider(Qt::Horizontal, view);
            slider->setGeometry(150, y, 140, 22);
            slider->setRange(int(row.minimum), int(row.maximum));
            slider->setAction(action);
            slider->setTarget(owner);
            control = slider;
            // The person view's slider and drawing mode pop-up get outlets of their own because
            // the presenter has to disable them for genograms.
            if (kind == DiagramOptionsPresenter::PersonKind)
                nib.connectOutlet(owner, QStringLiteral("personDiagramObjectConfigurationViewPictureSizeSlider"),
                                  static_cast<QObject*>(slider));
            break;
        }
        case Control::Check: {
            auto* check = new Platform::Button(QRectF(), view);
            placeFromTop(check, height, 150, y + 2, 140, 18);
            check->setButtonType(Platform::ButtonType::Switch);
            check->setAction(action);
            check->setTarget(owner);
            control = check;
            break;
        }
        case Control::DrawingMode: {
            auto* popup = new Platform::PopUpButton(QRectF(), false, view);
            placeFromTop(popup, height, 150, y, 140, 22);
            // The order of the two items carries meaning: index 0 stands for false and index 1 for
            // true in useGradient, both when the pop-up is filled and when it is read.
            popup->addItemWithTitle(text(QStringLiteral("_DiagramOptionsPresenter_DrawingModeFlat")));
            popup->addItemWithTitle(text(QStringLiteral("_DiagramOptionsPresenter_DrawingModeGradient")));
            popup->setAction(action);
            popup->setTarget(owner);
            control = popup;
            if (kind == DiagramOptionsPresenter::PersonKind)
                nib.connectOutlet(owner, QStringLiteral("personDiagramObjectConfigurationViewDrawingModePopUpButton"),
                                  static_cast<QObject*>(popup));
            break;
        }
        }
        // These two properties are how a control is recognised later. Changes from a control
        // without them are ignored, and filling passes over children without a kind, such as the
        // labels.
        control->setProperty(DiagramOptionsPresenter::KindProperty, kind);
        control->setProperty(DiagramOptionsPresenter::StyleKeyProperty, QString::fromLatin1(row.key));
        y += kRowHeight;
    }
    return view;
}

// Builds all three style views whatever the chart is; the presenter later appends just those whose
// kind the generator has. The outlets set here must be in place before the presenter reads its
// view pointers.
void buildConfigurationViewsNib(Platform::NibContext& nib)
{
    auto* controller = nib.make<Platform::ObjectController>();
    nib.addTopLevelObject(controller);
    nib.connectOutlet(nib.owner(), QStringLiteral("diagramObjectConfigurationsController"), controller);
    nib.connectOutlet(nib.owner(), QStringLiteral("personDiagramObjectConfigigurationView"),
                      buildStyleView(nib, DiagramOptionsPresenter::PersonKind, "_DiagramOptionsPresenter_PersonStyles", personRows()));
    nib.connectOutlet(nib.owner(), QStringLiteral("lineDiagramObjectConfigigurationView"),
                      buildStyleView(nib, DiagramOptionsPresenter::LineKind, "_DiagramOptionsPresenter_LineStyles", lineRows()));
    nib.connectOutlet(nib.owner(), QStringLiteral("fanDiagramPersonObjectConfigigurationView"),
                      buildStyleView(nib, DiagramOptionsPresenter::FanPersonKind, "_DiagramOptionsPresenter_FanPersonStyles",
                                     fanPersonRows()));
}

// Builds the strip above the style views: a thin rule with a bold heading under it. Its controller
// starts without content and receives the options controller when the bindings are enabled.
void buildHeaderNib(Platform::NibContext& nib)
{
    auto* controller = nib.make<Platform::ObjectController>();
    nib.addTopLevelObject(controller);
    auto* view = nib.make<Platform::View>(QRectF(0, 0, kWidth, 30));
    view->setAutoresizingMask(Platform::ViewMinYMargin);
    nib.addTopLevelObject(view);
    auto* rule = new QFrame(view);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(10, 2, kWidth - 20, 2);
    auto* heading = new QLabel(text(QStringLiteral("_DiagramOptionsPresenter_AppearanceHeader")), view);
    QFont bold = heading->font();
    bold.setBold(true);
    // The heading is one point larger than the default font, which sets it off from the bold
    // titles of the style views.
    bold.setPointSizeF(bold.pointSizeF() + 1);
    heading->setFont(bold);
    heading->setGeometry(10, 8, kWidth - 20, 20);
    nib.connectOutlet(nib.owner(), QStringLiteral("headerConfigurationView"), view);
    nib.connectOutlet(nib.owner(), QStringLiteral("headerConfigurationController"), controller);
}

QString keyPath(const QString& kind, const QString& styleKey)
{
    // Kind "a" and style key "lineWidth" give "content.a.lineWidth". Both parts go in through one
    // arg call, so a percent sign in the kind is not taken for the second placeholder.
    return QStringLiteral("content.%1.%2").arg(kind, styleKey);
}

} // namespace DiagramOptionsPresenterFile

DiagramOptionsPresenter::DiagramOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent)
    : OptionsPresenter(optionsController, nibName, parent)
{
    // Read when the nib loads, so a change to this flag has an effect only before that.
    showHeaderConfigurationView_ = true;
}

DiagramOptionsPresenter::~DiagramOptionsPresenter()
{
    // Clearing the key paths first makes any change that still arrives during teardown end without
    // a write. The bindings are then cut before the top-level objects of the two nibs are
    // released.
    unregisterDiagramObjectsConfigurationObservers();
    disableUIBindings();
    baseDiagramFunctionPaneControllerHeaderConfigurationTopLevelObjects_.clear();
    baseDiagramFunctionPaneControllerConfigurationViewsTopLevelObjects_.clear();
}

// Called before each of the two nib lookups, so the lookups don't depend on an earlier
// registration. The hasNib checks make repeated calls harmless.
void DiagramOptionsPresenter::registerNibs()
{
    using namespace DiagramOptionsPresenterFile;
    if (!Platform::Nib::hasNib(HeaderNibName)) Platform::Nib::registerNib(HeaderNibName, &buildHeaderNib);
    if (!Platform::Nib::hasNib(ConfigurationViewsNibName))
        Platform::Nib::registerNib(ConfigurationViewsNibName, &buildConfigurationViewsNib);
}

// The generator is the options controller's options object. The result is null without a
// controller or when that object is of another class, and callers then leave the styles alone.
BaseDiagramGenerator* DiagramOptionsPresenter::diagramGenerator() const
{
    BaseOptionsController* controller = optionsController();
    if (!controller) return nullptr;
    return qobject_cast<BaseDiagramGenerator*>(controller->optionsObject().value<QObject*>());
}

// The header has to be added before the style views it introduces. Both are in place before the
// base class does its own work, which therefore meets the complete options view.
void DiagramOptionsPresenter::nibDidLoad()
{
    addHeaderConfigurationViewIfNecessary();
    loadDiagramObjectConfigurationsNibAndAppendToOptionsView();
    OptionsPresenter::nibDidLoad();
}

void DiagramOptionsPresenter::addHeaderConfigurationViewIfNecessary()
{
    // Both conditions must hold: the presenter must be able to show a header, and the flag must
    // not have been turned off.
    if (!canShowHeader() || !showHeaderConfigurationView_) return;
    registerNibs();
    // A missing header nib leaves the header out.
    const std::shared_ptr<Platform::Nib> nib = NibCache::nibNamed(HeaderNibName);
    if (!nib || !nib->instantiateWithOwner(this, &baseDiagramFunctionPaneControllerHeaderConfigurationTopLevelObjects_)) return;
    if (Platform::View* header = headerConfigurationView_.data()) {
        addViewToOptionsView(header);
        // Records the view as one added here, in contrast to those that came with the options nib.
        appendedViews_ << header;
    }
}

// Loads the style views, notes which values may be edited, appends the views that apply and fills
// their controls. Without a generator there is nothing to style, so no view is added.
void DiagramOptionsPresenter::loadDiagramObjectConfigurationsNibAndAppendToOptionsView()
{
    BaseDiagramGenerator* generator = diagramGenerator();
    if (!generator) return;
    registerNibs();
    const std::shared_ptr<Platform::Nib> nib = NibCache::nibNamed(ConfigurationViewsNibName);
    if (!nib || !nib->instantiateWithOwner(this, &baseDiagramFunctionPaneControllerConfigurationViewsTopLevelObjects_)) return;
    // A reference to the generator's own map, while the controller below receives a copy. That is
    // why the content has to be set again after each later edit.
    const QVariantMap& styles = generator->diagramObjectConfigurationDictionaries();
    if (Platform::ObjectController* controller = diagramObjectConfigurationsController_.data())
        controller->setContent(QVariant(styles));
    // Rebuilt from what the generator has now: one path per kind and style key. These paths are
    // the list of values that may be written, checked on every edit.
    registeredKeyPaths_.clear();
    for (auto kind = styles.cbegin(); kind != styles.cend(); ++kind) {
        const QVariantMap values = kind.value().toMap();
        for (auto key = values.cbegin(); key != values.cend(); ++key)
            registeredKeyPaths_ << DiagramOptionsPresenterFile::keyPath(kind.key(), key.key());
    }
    const std::pair<QString, Platform::View*> views[] = {
        {PersonKind, personView_.data()}, {LineKind, lineView_.data()}, {FanPersonKind, fanPersonView_.data()}};
    for (const auto& [kind, view] : views) {
        // A kind the generator lacks keeps its view out of the options, though the view was built
        // with the others.
        if (!view || !styles.contains(kind)) continue;
        addViewToOptionsView(view);
        appendedViews_ << view;
    }
    // A genogram draws symbols, not boxes: no pictures, no drawing modes.
    if (BaseDiagramGenerator::generatorClassNamed(QStringLiteral("GenogramDiagramGenerator"))
        && generator->className() == QLatin1String("GenogramDiagramGenerator")) {
        // Disabling affects input alone; the fill that follows still gives these controls their
        // stored values.
        if (QSlider* slider = pictureSizeSlider_.data()) slider->setEnabled(false);
        if (Platform::PopUpButton* popup = drawingModePopUp_.data()) popup->setEnabled(false);
    }
    fillDiagramObjectConfigurationControls();
}

// With no paths registered, both the setter and the observer method return early, so style edits
// stop until the views are loaded again.
void DiagramOptionsPresenter::unregisterDiagramObjectsConfigurationObservers()
{
    registeredKeyPaths_.clear();
}

void DiagramOptionsPresenter::enableUIBindings()
{
    OptionsPresenter::enableUIBindings();
    // The header can be absent, so its controller is checked first. It receives the options
    // controller itself as content, not the generator.
    if (Platform::ObjectController* header = headerConfigurationController_.data())
        header->setContent(QVariant::fromValue(static_cast<QObject*>(optionsController())));
}

void DiagramOptionsPresenter::disableUIBindings()
{
    OptionsPresenter::disableUIBindings();
    // Drops the pointer to the options controller, so the header doesn't hold on to it once the
    // bindings are off.
    if (Platform::ObjectController* header = headerConfigurationController_.data()) header->setContent(QVariant());
}

// Writes one style value into the generator, refreshes the bound controller and then notifies the
// options controller. The call has no effect without a generator, for an unregistered path or for
// an unchanged value.
void DiagramOptionsPresenter::setDiagramObjectConfigurationValue(const QString& kind, const QString& styleKey, const QVariant& value)
{
    BaseDiagramGenerator* generator = diagramGenerator();
    const QString path = DiagramOptionsPresenterFile::keyPath(kind, styleKey);
    if (!generator || !registeredKeyPaths_.contains(path)) return;
    QVariantMap& styles = generator->diagramObjectConfigurationDictionaries();
    // The inner map is a copy held in a QVariant, so changing it alone would not alter the
    // generator; it has to be inserted back under its kind.
    QVariantMap values = styles.value(kind).toMap();
    // Stops here when the value is already stored, so the options controller isn't told of a
    // change that didn't happen.
    if (values.value(styleKey) == value) return;
    values.insert(styleKey, value);
    styles.insert(kind, values);
    if (Platform::ObjectController* controller = diagramObjectConfigurationsController_.data())
        controller->setContent(QVariant(styles));
    observeValueForKeyPath(path);
}

// Passes a style change on to the options controller. The path serves only as a check that the
// value is registered; what is handed over does not depend on it.
void DiagramOptionsPresenter::observeValueForKeyPath(const QString& keyPath)
{
    BaseDiagramGenerator* generator = diagramGenerator();
    BaseOptionsController* controller = optionsController();
    if (!generator || !controller || !registeredKeyPaths_.contains(keyPath)) return;
    // The complete dictionaries go over under a single key, even when one color changed. The
    // generator must therefore already hold the new value when this runs.
    controller->setValueForKey(QVariant(generator->diagramObjectConfigurationDictionaries()), ConfigurationDictionariesKey);
}

// The common end point of the controls: it reads kind and style key from the sender, converts its
// state by widget type and passes the value to the setter.
void DiagramOptionsPresenter::diagramObjectConfigurationControlChanged(QObject* sender)
{
    // Changes made while the controls are being filled come from the program, not the user, and
    // must not be written back.
    if (!sender || fillingControls_) return;
    const QString kind = sender->property(KindProperty).toString();
    const QString styleKey = sender->property(StyleKeyProperty).toString();
    if (kind.isEmpty() || styleKey.isEmpty()) return;
    QVariant value;
    if (auto* well = qobject_cast<Platform::ColorWell*>(sender))
        value = DiagramStyles::colorString(well->color());
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(sender))
        value = spin->value();
    else if (auto* slider = qobject_cast<QSlider*>(sender))
        value = double(slider->value());
    else if (auto* popup = qobject_cast<Platform::PopUpButton*>(sender))
        value = popup->indexOfSelectedItem() == 1;
    else if (auto* button = qobject_cast<Platform::Button*>(sender))
        value = button->state() != 0;
    // A sender of a type not handled above leaves the value invalid, and nothing is stored.
    if (!value.isValid()) return;
    setDiagramObjectConfigurationValue(kind, styleKey, value);
}

// Shows the generator's current styles in the controls. It goes through all three views, including
// those not appended, since each is filled by its tags alone.
void DiagramOptionsPresenter::fillDiagramObjectConfigurationControls()
{
    BaseDiagramGenerator* generator = diagramGenerator();
    if (!generator) return;
    // Setting a spin box emits valueChanged, which would call back into this presenter. Without
    // the flag, a value clamped to the control's range, or a mere fallback, would end up in the
    // generator.
    fillingControls_ = true;
    for (Platform::View* view : {personView_.data(), lineView_.data(), fanPersonView_.data()}) {
        if (!view) continue;
        for (QWidget* control : view->findChildren<QWidget*>()) {
            const QString kind = control->property(KindProperty).toString();
            const QString styleKey = control->property(StyleKeyProperty).toString();
            if (kind.isEmpty()) continue;
            // For styles without an entry, the fallbacks handed over below are white for colors
            // and the control's minimum for numbers. Slider values are rounded to the nearest
            // whole number, so 47.6 shows as 48.
            const QVariantMap style = generator->styleForKind(kind);
            if (auto* well = qobject_cast<Platform::ColorWell*>(control))
                well->setColor(DiagramStyles::colorValue(style, styleKey, Qt::white));
            else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
                spin->setValue(DiagramStyles::numberValue(style, styleKey, spin->minimum()));
            else if (auto* slider = qobject_cast<QSlider*>(control))
                slider->setValue(int(std::lround(DiagramStyles::numberValue(style, styleKey, slider->minimum()))));
            else if (auto* popup = qobject_cast<Platform::PopUpButton*>(control))
                popup->selectItemAtIndex(DiagramStyles::boolValue(style, styleKey) ? 1 : 0);
            else if (auto* button = qobject_cast<Platform::Button*>(control))
                button->setState(DiagramStyles::boolValue(style, styleKey) ? 1 : 0);
        }
    }
    // Must be reset after the loop; if it stayed set, every later user edit would be ignored.
    fillingControls_ = false;
}

// Registers the two presenter classes and their nibs. The plain presenter comes first because the
// one with event selection names it as its superclass.
void registerDiagramOptionsPresenters()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // A name that is already taken is left as it is, which lets the lookup below call this
    // function each time.
    if (!registry.classNamed(DiagramOptionsPresenterName))
        registry.registerClass<OptionsPresenterClassOf<DiagramOptionsPresenter>>(DiagramOptionsPresenterName, QStringLiteral("OptionsPresenter"));
    if (!registry.classNamed(DiagramOptionsPresenterWithEventSelectionName))
        registry.registerClass<OptionsPresenterClassOf<DiagramOptionsPresenterWithEventSelection>>(
            DiagramOptionsPresenterWithEventSelectionName, DiagramOptionsPresenterName);
    DiagramOptionsPresenter::registerNibs();
    DiagramOptionsNibs::registerNibs();
}

const OptionsPresenterClass* diagramOptionsPresenterClassNamed(const QString& name)
{
    // Other names are turned away before anything is registered, so asking for an unrelated
    // presenter has no side effects.
    if (name != DiagramOptionsPresenterName && name != DiagramOptionsPresenterWithEventSelectionName) return nullptr;
    registerDiagramOptionsPresenters();
    // The cast gives null if the class registered under this name is not an options presenter
    // class, so callers have to check the result.
    return dynamic_cast<const OptionsPresenterClass*>(Platform::ClassRegistry::shared().classNamed(name));
}

#include "moc_DiagramOptionsPresenter.cpp"
