#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"

#include "Classes/SharedSubViews/EventSelectorView.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/View.h"

#include <QLabel>
#include <QList>
#include <QSpinBox>

namespace DiagramOptionsNibsFile {

enum class Kind { Integer, Bool, Choice };

struct Option {
    const char* key;
    Kind kind;
    int minimum;
    int maximum;
    const char* title;
    QList<const char*> choices; // titles of 0, 1, ... for a choice
};

struct OptionsNib {
    QString name;
    QList<Option> options;
    bool eventSelection;
};

QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("BaseReportAndDiagramPanes"));
}

// The ranges are the generators' own (validatedOptionValue).
const QList<OptionsNib>& nibs()
{
    static const Option ancestorGenerations{"numberOfGenerations", Kind::Integer, 1, 30, "_DiagramOptions_Generations", {}};
    static const Option showNumbers{"showNumbers", Kind::Bool, 0, 1, "_DiagramOptions_ShowNumbers", {}};
    static const QList<OptionsNib> all{
        {DiagramOptionsNibs::Ancestor, {ancestorGenerations, showNumbers}, true},
        {DiagramOptionsNibs::DoubleAncestor, {ancestorGenerations, showNumbers}, true},
        {DiagramOptionsNibs::FractalAncestor, {ancestorGenerations, showNumbers}, true},
        {DiagramOptionsNibs::Descendant,
         {{"numberOfGenerations", Kind::Integer, 1, 30, "_DiagramOptions_Generations", {}},
          {"showPartners", Kind::Bool, 0, 1, "_DiagramOptions_ShowPartners", {}}},
         true},
        {DiagramOptionsNibs::Fan,
         {{"numberOfGenerations", Kind::Integer, 1, 15, "_DiagramOptions_Generations", {}},
          {"fanAngle", Kind::Integer, 90, 360, "_DiagramOptions_FanAngle", {}},
          {"colorMode", Kind::Choice, 0, 1, "_DiagramOptions_ColorMode",
           {"_DiagramOptions_ColorModeGender", "_DiagramOptions_ColorModeGeneration"}}},
         false},
        {DiagramOptionsNibs::Genogram,
         {{"numberOfAncestorGenerations", Kind::Integer, 0, 2, "_DiagramOptions_AncestorGenerations", {}},
          {"numberOfDescendantGenerations", Kind::Integer, 0, 10, "_DiagramOptions_DescendantGenerations", {}}},
         true},
        {DiagramOptionsNibs::Hourglass,
         {{"numberOfAncestorGenerations", Kind::Integer, 1, 30, "_DiagramOptions_AncestorGenerations", {}},
          {"numberOfDescendantGenerations", Kind::Integer, 1, 30, "_DiagramOptions_DescendantGenerations", {}}},
         true},
        {DiagramOptionsNibs::Tree,
         {{"numberOfGenerations", Kind::Integer, 1, 200, "_DiagramOptions_Generations", {}},
          {"maximumPersons", Kind::Integer, 1, 40000, "_DiagramOptions_MaximumPersons", {}}},
         true},
        // The relationship chart has no options of its own: the events its boxes show.
        {DiagramOptionsNibs::Relationship, {}, true},
        {DiagramOptionsNibs::NameDistribution,
         {{"numberOfNames", Kind::Integer, 1, 200, "_DiagramOptions_NumberOfNames", {}},
          {"nameType", Kind::Choice, 0, 2, "_DiagramOptions_NameType",
           {"_DiagramOptions_NameTypeLastNames", "_DiagramOptions_NameTypeMaleFirstNames", "_DiagramOptions_NameTypeFemaleFirstNames"}}},
         false},
    };
    return all;
}

constexpr int kWidth = 300;

// Platform views count from the bottom: placed from the top and kept there
// when the options view grows.
void placeFromTop(Platform::View* view, int parentHeight, int x, int top, int width, int height)
{
    view->setFrame(QRectF(x, parentHeight - top - height, width, height));
    view->setAutoresizingMask(Platform::ViewMinYMargin);
}
constexpr int kRowHeight = 28;
constexpr int kEventSelectorHeight = 220;

void build(Platform::NibContext& nib, const OptionsNib& description)
{
    auto* controller = nib.make<Platform::ObjectController>();
    nib.addTopLevelObject(controller);
    const int rowsHeight = int(description.options.size()) * kRowHeight + 8;
    const int height = rowsHeight + (description.eventSelection ? kEventSelectorHeight : 0);
    auto* view = nib.make<Platform::View>(QRectF(0, 0, kWidth, height));
    nib.addTopLevelObject(view);
    // Rows are plain widgets placed from the top, so they stay at the top
    // when views are appended below.
    int y = 6;
    for (const Option& option : description.options) {
        const QString keyPath = QStringLiteral("selection.") + QLatin1String(option.key);
        auto* label = new QLabel(text(option.title), view);
        label->setGeometry(10, y + 3, 150, 18);
        switch (option.kind) {
        case Kind::Integer: {
            auto* spin = new QSpinBox(view);
            spin->setGeometry(170, y, 90, 22);
            spin->setRange(option.minimum, option.maximum);
            spin->setKeyboardTracking(false);
            nib.bind(spin, Platform::ValueBinding, controller, keyPath);
            break;
        }
        case Kind::Bool: {
            auto* check = new Platform::Button(QRectF(), view);
            placeFromTop(check, height, 170, y + 2, 120, 18);
            check->setButtonType(Platform::ButtonType::Switch);
            nib.bind(check, Platform::ValueBinding, controller, keyPath);
            break;
        }
        case Kind::Choice: {
            auto* popup = new Platform::PopUpButton(QRectF(), false, view);
            placeFromTop(popup, height, 170, y, 120, 22);
            for (const char* choice : option.choices) popup->addItemWithTitle(text(choice));
            nib.bind(popup, Platform::SelectedIndexBinding, controller, keyPath);
            break;
        }
        }
        y += kRowHeight;
    }
    if (description.eventSelection) {
        // Frames of views count from the bottom: the selector fills the lower part.
        EventSelectorView* selector = EventSelectorView::create(QRectF(0, 0, kWidth, kEventSelectorHeight), view);
        selector->setAutoresizingMask(Platform::ViewMinYMargin);
        // Presenters without event selection leave the selector unbound.
        if (nib.owner() && nib.owner()->metaObject()->indexOfProperty("eventSelectorView") >= 0)
            nib.connectOutlet(nib.owner(), QStringLiteral("eventSelectorView"), static_cast<QObject*>(selector));
    }
    nib.connectOutlet(nib.owner(), QStringLiteral("optionsView"), view);
    nib.connectOutlet(nib.owner(), QStringLiteral("UIBindingsController"), controller);
}

} // namespace DiagramOptionsNibsFile

void DiagramOptionsNibs::registerNibs()
{
    for (const DiagramOptionsNibsFile::OptionsNib& description : DiagramOptionsNibsFile::nibs()) {
        if (Platform::Nib::hasNib(description.name)) continue;
        const DiagramOptionsNibsFile::OptionsNib copy = description;
        Platform::Nib::registerNib(description.name, [copy](Platform::NibContext& nib) { DiagramOptionsNibsFile::build(nib, copy); });
    }
}
