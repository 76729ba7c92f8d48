/*
 * Sets up the globe pane and connects its parts. registerClasses makes the pane, its two sub-views
 * and their nibs known by name; nibDidLoad then creates the container in which the sub-views are
 * found. The globe view reads the settings through settingForKey, the zoom buttons act on that
 * view, and a change to the year filter rebuilds the person list. Both sub-views are looked up by
 * name at each use and may be absent, so the actions on them do nothing in that case.
 */
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"
#include "Classes/FunctionPanes/OptionsNibRows.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_MainView.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_PersonSelection.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Nib.h"

#include <QDate>

namespace VirtualGlobePaneFile {

QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), VirtualGlobePane::StringsTable);
}

// The options popover: every setting of the pane, as a labelled row.
void buildOptionsNib(Platform::NibContext& nib)
{
    using OptionsNibRows::Kind;
    // The list is static, so it holds text keys and leaves the translation to the strings table
    // passed to build. The labels of a choice stand in the order of their values: for mapLanguage
    // 0 is national and 1 international, the numbers the tile sets use.
    static const QList<OptionsNibRows::Option> options{
        {"showLights", Kind::Bool, 0, 0, "_VirtualGlobePane_Options_ShowLights", {}},
        {"showStars", Kind::Bool, 0, 0, "_VirtualGlobePane_Options_ShowStars", {}},
        {"showConnectionLines", Kind::Choice, 0, 0, "_VirtualGlobePane_Options_ShowConnectionLines",
         {"_VirtualGlobePane_Options_ConnectionLines_None", "_VirtualGlobePane_Options_ConnectionLines_All",
          "_VirtualGlobePane_Options_ConnectionLines_Selected"}},
        {"animateConnectionLines", Kind::Bool, 0, 0, "_VirtualGlobePane_Options_AnimateConnectionLines", {}},
        {"mapLanguage", Kind::Choice, 0, 0, "_VirtualGlobePane_Options_MapLanguage",
         {"_VirtualGlobePane_Options_MapLanguage_National", "_VirtualGlobePane_Options_MapLanguage_International"}},
        {"onlyShowEventsInTimeFrame", Kind::Bool, 0, 0, "_VirtualGlobePane_Options_OnlyShowEventsInTimeFrame", {}},
        {"minYearString", Kind::Integer, 1, 9999, "_VirtualGlobePane_Options_MinYear", {}},
        {"maxYearString", Kind::Integer, 1, 9999, "_VirtualGlobePane_Options_MaxYear", {}},
    };
    const OptionsNibRows::Rows rows = OptionsNibRows::build(nib, options, VirtualGlobePane::StringsTable, 0, 340);
    OptionsNibRows::connectToOwner(nib, rows);
}

} // namespace VirtualGlobePaneFile

VirtualGlobePane::VirtualGlobePane(FunctionPaneDescription* description, QObject* parent)
    : BaseOptionsFunctionPaneController(description, parent)
{
}

VirtualGlobePane::~VirtualGlobePane() = default;

// The same eight keys, in the same order, as the rows of buildOptionsNib. A new setting needs an
// entry here, a row there and a default in classDefaultValueForKey.
QStringList VirtualGlobePane::optionKeys()
{
    return {QStringLiteral("showLights"),
            QStringLiteral("showStars"),
            QStringLiteral("showConnectionLines"),
            QStringLiteral("animateConnectionLines"),
            QStringLiteral("mapLanguage"),
            QStringLiteral("onlyShowEventsInTimeFrame"),
            QStringLiteral("minYearString"),
            QStringLiteral("maxYearString")};
}

// Tries the keys handled one by one, then the table, then the base class, so an entry here takes
// precedence over a base class default for the same key.
QVariant VirtualGlobePane::classDefaultValueForKey(const QString& key)
{
    // Filled once, at the first call, so only values that stay constant belong here. The layout
    // keys are composed from the sub-view names and therefore follow a change of those names.
    static const QVariantMap defaults{
        {QStringLiteral("showLights"), false},
        {QStringLiteral("showStars"), true},
        {QStringLiteral("showConnectionLines"), 1},
        {QStringLiteral("animateConnectionLines"), true},
        {QStringLiteral("mapLanguage"), 0},
        {QStringLiteral("minYearString"), QStringLiteral("1500")},
        {QStringLiteral("onlyShowEventsInTimeFrame"), false},
        {VirtualGlobePane_MainView::SubViewName + QLatin1String("_layoutGridPath"), QStringLiteral("L;0.99;V")},
        {VirtualGlobePane_PersonSelection::SubViewName + QLatin1String("_layoutGridPath"), QStringLiteral("R")},
    };
    // Worked out at each call, because in the static table the year would remain that of the first
    // call. A call in 2030 gives "2031", as text like the default of minYearString.
    if (key == QLatin1String("maxYearString"))
        return Platform::format(QStringLiteral("%d"), QDate::currentDate().year() + 1);
    // Both sub-views are available, and both are open by default.
    if (key == QLatin1String("openFunctionPaneNames") || key == QLatin1String("availableFunctionPaneNames"))
        return QStringList{VirtualGlobePane_MainView::SubViewName, VirtualGlobePane_PersonSelection::SubViewName};
    const auto found = defaults.constFind(key);
    if (found != defaults.constEnd()) return found.value();
    return BaseOptionsFunctionPaneController::classDefaultValueForKey(key);
}

QString VirtualGlobePane::displayNameWithDescription(FunctionPaneDescription*)
{
    return Platform::localizedString(QStringLiteral("_VitualGlobePaneName"));
}

QImage VirtualGlobePane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("VirtualGlobeMaskIcon"));
}

void VirtualGlobePane::registerClasses(Platform::ClassRegistry& registry)
{
    // The second argument names the superclass as plain text, so the compiler does not notice when
    // it no longer matches that class's name.
    registry.registerClass<BaseFunctionPaneControllerClassOf<VirtualGlobePane>>(
        PaneName, QStringLiteral("BaseOptionsFunctionPaneController"));
    const QString subView = QStringLiteral("BaseFunctionPaneContainerSubViewController");
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<VirtualGlobePane_MainView>>(
        VirtualGlobePane_MainView::SubViewName, subView);
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<VirtualGlobePane_PersonSelection>>(
        VirtualGlobePane_PersonSelection::SubViewName, subView);
    // The content is made in code; the nib only gives the pane its moment to do so.
    if (!Platform::Nib::hasNib(QStringLiteral("VirtualGlobePane.nib")))
        Platform::Nib::registerNib(QStringLiteral("VirtualGlobePane.nib"), [](Platform::NibContext&) {});
    // The hasNib tests here and above leave a nib already registered under the name in place, so a
    // repeated call does not replace it.
    if (!Platform::Nib::hasNib(OptionsNibName))
        Platform::Nib::registerNib(OptionsNibName, &VirtualGlobePaneFile::buildOptionsNib);
    VirtualGlobePane_MainView::registerNib();
    VirtualGlobePane_PersonSelection::registerNib();
}

void VirtualGlobePane::nibDidLoad()
{
    BaseOptionsFunctionPaneController::nibDidLoad();
    // A content view that is already there is kept, whether it came from the base class or from an
    // earlier load.
    if (contentView()) return;
    // The size is only a starting value; with width and height both sizable the container follows
    // its parent.
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    // Set before the container is installed, so that whatever the installing sets off finds the
    // controller in place.
    content->setFunctionPaneController(this);
    setContentView(content);
}

// Null when there is no container yet, or when the container has no sub-view of this name and
// type. qobject_cast accepts null, so one test is enough for the whole chain. Callers have to
// check the result.
VirtualGlobePane_MainView* VirtualGlobePane::mainView() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? qobject_cast<VirtualGlobePane_MainView*>(
                           container->functionPaneSubViewControllerWithName(VirtualGlobePane_MainView::SubViewName))
                     : nullptr;
}

// Finds the person list as mainView finds the globe, and is null under the same conditions.
VirtualGlobePane_PersonSelection* VirtualGlobePane::personSelection() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? qobject_cast<VirtualGlobePane_PersonSelection*>(container->functionPaneSubViewControllerWithName(
                           VirtualGlobePane_PersonSelection::SubViewName))
                     : nullptr;
}

void VirtualGlobePane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseOptionsFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // Counted when the pane has finished being added, not when it is constructed, so an instance
    // that is never added does not count.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}

void VirtualGlobePane::populateBottomButtonBar(ButtonBar* bar)
{
    using namespace VirtualGlobePaneFile;
    BaseOptionsFunctionPaneController::populateBottomButtonBar(bar);
    // The base class has been called by now, so it receives a null bar as well; only the zoom
    // buttons are left out.
    if (!bar) return;
    // The action is given as text with this pane as its target: "zoomIn:" stands for
    // zoomIn(QObject*). Renaming either zoom method means changing its text here too.
    zoomInButton_ = new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("LoupePlus")),
                                        text("_VirtualGlobePane_ZoomIn"), text("_VirtualGlobePane_ZoomInTooltip"), this,
                                        QStringLiteral("zoomIn:"));
    bar->addView(zoomInButton_.data(), true, int(ButtonBarPositionCenter));
    zoomOutButton_ = new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("LoupeMinus")),
                                         text("_VirtualGlobePane_ZoomOut"), text("_VirtualGlobePane_ZoomOutTooltip"),
                                         this, QStringLiteral("zoomOut:"));
    bar->addView(zoomOutButton_.data(), true, int(ButtonBarPositionCenter));
}

void VirtualGlobePane::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    // The list is rebuilt for these keys alone, and for the two years even while
    // onlyShowEventsInTimeFrame is off. The base class hears of every key, after the rebuild.
    if (key == QLatin1String("minYearString") || key == QLatin1String("maxYearString")
        || key == QLatin1String("onlyShowEventsInTimeFrame"))
        rebuild();
    BaseOptionsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

// Lets the globe view read settings through VirtualGlobeFunctionPaneInterface without knowing this
// class.
QVariant VirtualGlobePane::settingForKey(const QString& key) const
{
    return valueForKey(key);
}

// Both steps can be null, the sub-view and its OpenGL view, and the press then has no effect. The
// sender is not used.
void VirtualGlobePane::zoomIn(QObject*)
{
    if (VirtualGlobePane_MainView* main = mainView())
        if (OSMOpenGLView* view = main->openGLView()) view->zoomIn();
}

void VirtualGlobePane::zoomOut(QObject*)
{
    if (VirtualGlobePane_MainView* main = mainView())
        if (OSMOpenGLView* view = main->openGLView()) view->zoomOut();
}

// Addresses the person list only; without one there is nothing to rebuild.
void VirtualGlobePane::rebuild()
{
    if (VirtualGlobePane_PersonSelection* list = personSelection()) list->rebuild();
}

void VirtualGlobePane::personSelectionDoubleClickedPerson(BaseObject* person)
{
    // A double-click that brings no person opens nothing.
    if (person) ObjectSelectPaneSupport::appendEditPaneForObject(this, person);
}
