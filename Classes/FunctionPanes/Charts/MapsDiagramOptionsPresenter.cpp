/*
 * Builds the options view of the maps chart in code and registers it as a nib with its presenter
 * class. A table of rows drives the builder: each row becomes a heading or a control, and each
 * control is bound to one key of the object controller's selection, so the values travel through
 * bindings and not through presenter code. The view and the controller reach the nib's owner
 * through outlets. After loading, the presenter only adjusts the checkbox for the user's location.
 */
#include "Classes/FunctionPanes/Charts/MapsDiagramOptionsPresenter.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/ServiceAvailability.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/View.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QList>
#include <QSpinBox>

namespace MapsDiagramOptionsPresenterFile {

// Chooses a row's control: a whole-number spin box, a spin box with one decimal, a checkbox, or a
// bold heading that is bound to nothing.
enum class Kind { Integer, Seconds, Bool, Header };

// The key is the property name used in the binding and is null for headings; the title is a key
// for the strings table, not text to show.
struct Option {
    const char* key;
    Kind kind;
    const char* title;
};

QString text(const char* key) { return Platform::localizedString(QLatin1String(key), MapsDiagramOptionsPresenter::Table); }

constexpr int kWidth = 320;
constexpr int kRowHeight = 24;

void buildOptionsNib(Platform::NibContext& nib)
{
    static const QList<Option> options{
        {nullptr, Kind::Header, "_MapsOptions_SlideshowHeader"},
        {"SlideshowYearStep", Kind::Integer, "_MapsOptions_SlideshowYearStep"},
        {"SlideshowStepDelay", Kind::Seconds, "_MapsOptions_SlideshowStepDelay"},
        {"JumpOverYearsWithoutEvents", Kind::Bool, "_MapsOptions_JumpOverYearsWithoutEvents"},
        {"SlideshowOnlyIncreaseToYear", Kind::Bool, "_MapsOptions_SlideshowOnlyIncreaseToYear"},
        {"SlideshowSizeToFitWithEachStep", Kind::Bool, "_MapsOptions_SlideshowSizeToFitWithEachStep"},
        {"SlideshowAlwaysStartsAtCurrentFromYear", Kind::Bool, "_MapsOptions_SlideshowAlwaysStartsAtCurrentFromYear"},
        {nullptr, Kind::Header, "_MapsOptions_MapHeader"},
        {"ShowUserLocation", Kind::Bool, "_MapsOptions_ShowUserLocation"},
        {"DisplayConnectionLinesIfPresent", Kind::Bool, "_MapsOptions_DisplayConnectionLinesIfPresent"},
        {"DisplayMinimalOrMaximalValuesIfPresent", Kind::Bool, "_MapsOptions_DisplayMinimalOrMaximalValuesIfPresent"},
        {"AlwaysSizeToFitForNewDatasource", Kind::Bool, "_MapsOptions_AlwaysSizeToFitForNewDatasource"},
    };
    auto* controller = nib.make<Platform::ObjectController>();
    nib.addTopLevelObject(controller);
    // Twelve rows of 24 and a margin of 6 above and below: 12 * 24 + 12 = 300.
    const int height = int(options.size()) * kRowHeight + 12;
    auto* view = nib.make<Platform::View>(QRectF(0, 0, kWidth, height));
    nib.addTopLevelObject(view);
    // Platform views count from the bottom: rows are placed from the top.
    const auto placeFromTop = [height](Platform::View* v, int x, int top, int w, int h) {
        // The "ShowUserLocation" row starts at 6 + 8 * 24 = 198, so its checkbox has top 200 and
        // height 18 and lands at 300 - 200 - 18 = 82. The Qt labels and spin boxes count from the
        // top and are placed directly.
        v->setFrame(QRectF(x, height - top - h, w, h));
    };
    int y = 6;
    for (const Option& option : options) {
        const QString keyPath = option.key ? QStringLiteral("selection.") + QLatin1String(option.key) : QString();
        switch (option.kind) {
        case Kind::Header: {
            // The title goes into rich text, so it is escaped; a "<" or "&" in a translation would
            // otherwise be read as markup.
            auto* header = new QLabel(QStringLiteral("<b>%1</b>").arg(text(option.title).toHtmlEscaped()), view);
            header->setGeometry(10, y + 3, kWidth - 20, 18);
            break;
        }
        case Kind::Integer: {
            auto* label = new QLabel(text(option.title), view);
            label->setGeometry(20, y + 3, 180, 18);
            auto* spin = new QSpinBox(view);
            spin->setGeometry(210, y, 80, 22);
            // Set before binding: a new spin box allows only 0 to 99 and would cut a larger value
            // down to 99.
            spin->setRange(1, 500);
            // While 25 is being typed the intermediate 2 is not reported; the value counts once
            // editing ends.
            spin->setKeyboardTracking(false);
            nib.bind(spin, Platform::ValueBinding, controller, keyPath);
            break;
        }
        case Kind::Seconds: {
            auto* label = new QLabel(text(option.title), view);
            label->setGeometry(20, y + 3, 180, 18);
            auto* spin = new QDoubleSpinBox(view);
            spin->setGeometry(210, y, 80, 22);
            spin->setRange(0.5, 60.0);
            spin->setSingleStep(0.5);
            spin->setDecimals(1);
            spin->setKeyboardTracking(false);
            nib.bind(spin, Platform::ValueBinding, controller, keyPath);
            break;
        }
        case Kind::Bool: {
            auto* check = new Platform::Button(QRectF(), view);
            placeFromTop(check, 20, y + 2, kWidth - 30, 18);
            check->setButtonType(Platform::ButtonType::Switch);
            check->setTitle(text(option.title));
            nib.bind(check, Platform::ValueBinding, controller, keyPath);
            // The outlet is connected only if the owner declares such a property, so the nib can
            // also be loaded by an owner without one.
            if (QLatin1String(option.key) == QLatin1String("ShowUserLocation") && nib.owner()
                && nib.owner()->metaObject()->indexOfProperty("showUserLocationButton") >= 0)
                nib.connectOutlet(nib.owner(), QStringLiteral("showUserLocationButton"), static_cast<QObject*>(check));
            break;
        }
        }
        y += kRowHeight;
    }
    nib.connectOutlet(nib.owner(), QStringLiteral("optionsView"), view);
    nib.connectOutlet(nib.owner(), QStringLiteral("UIBindingsController"), controller);
}

} // namespace MapsDiagramOptionsPresenterFile

MapsDiagramOptionsPresenter::MapsDiagramOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName,
                                                         QObject* parent)
    : OptionsPresenter(optionsController, nibName, parent)
{
}

MapsDiagramOptionsPresenter::~MapsDiagramOptionsPresenter() = default;

void MapsDiagramOptionsPresenter::registerClasses(Platform::ClassRegistry& registry)
{
    // The class and the nib are tested separately, so a repeated call registers neither twice.
    if (!registry.classNamed(ClassName))
        registry.registerClass<OptionsPresenterClassOf<MapsDiagramOptionsPresenter>>(ClassName, QStringLiteral("OptionsPresenter"));
    if (!Platform::Nib::hasNib(NibName)) Platform::Nib::registerNib(NibName, &MapsDiagramOptionsPresenterFile::buildOptionsNib);
}

void MapsDiagramOptionsPresenter::nibDidLoad()
{
    OptionsPresenter::nibDidLoad();
    // The button is null if the outlet was not connected. With location services off the checkbox
    // stays visible but cannot be changed; this is checked once per load.
    if (Platform::Button* button = showUserLocationButton_.data())
        button->setEnabled(Platform::ServiceAvailability::locationServicesEnabled());
}
