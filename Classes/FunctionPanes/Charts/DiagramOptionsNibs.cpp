/*
 * Turns a table of chart options into registered nibs. Each table entry holds a nib name, its
 * option rows and whether an event selector belongs below them. Registration only stores a builder
 * per name; the views are made later, when a nib is instantiated, by laying out the rows, adding
 * the selector and then connecting the result to the nib's owner.
 */
#include "Classes/FunctionPanes/Charts/DiagramOptionsNibs.h"

#include "Classes/FunctionPanes/OptionsNibRows.h"

#include "Classes/SharedSubViews/EventSelectorView.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QList>

namespace DiagramOptionsNibsFile {

using OptionsNibRows::Kind;
using OptionsNibRows::Option;

// One table entry. An entry may have no options at all, as the relationship chart does, and then
// its view holds just the event selector.
struct OptionsNib {
    QString name;
    QList<Option> options;
    bool eventSelection;
};

// The ranges are the generators' own (validatedOptionValue).
const QList<OptionsNib>& nibs()
{
    // The fields run key, kind, lowest value, highest value, title key and choice titles. The
    // three ancestor charts share these two options, so a changed range here changes all three.
    static const Option ancestorGenerations{"numberOfGenerations", Kind::Integer, 1, 30, "_DiagramOptions_Generations", {}};
    static const Option showNumbers{"showNumbers", Kind::Bool, 0, 1, "_DiagramOptions_ShowNumbers", {}};
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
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
// Used both as the room reserved below the rows and as the selector's own height; the two must
// agree or the selector would overlap the rows or leave a gap.
constexpr int kEventSelectorHeight = 220;

void build(Platform::NibContext& nib, const OptionsNib& description)
{
    // The last argument is the extra height below the rows: 220 with an event selector, 0 without.
    const OptionsNibRows::Rows rows = OptionsNibRows::build(nib, description.options, QStringLiteral("BaseReportAndDiagramPanes"),
                                                            description.eventSelection ? kEventSelectorHeight : 0);
    if (description.eventSelection) {
        // Frames of views count from the bottom: the selector fills the lower part.
        EventSelectorView* selector = EventSelectorView::create(QRectF(0, 0, rows.view->frame().width(), kEventSelectorHeight), rows.view);
        // Leaves the gap below the selector flexible, so it keeps its distance from the top when
        // the view's height changes.
        selector->setAutoresizingMask(Platform::ViewMinYMargin);
        // Presenters without event selection leave the selector unbound.
        if (nib.owner() && nib.owner()->metaObject()->indexOfProperty("eventSelectorView") >= 0)
            nib.connectOutlet(nib.owner(), QStringLiteral("eventSelectorView"), static_cast<QObject*>(selector));
    }
    OptionsNibRows::connectToOwner(nib, rows);
}

} // namespace DiagramOptionsNibsFile

void DiagramOptionsNibs::registerNibs()
{
    for (const DiagramOptionsNibsFile::OptionsNib& description : DiagramOptionsNibsFile::nibs()) {
        // Names already known are skipped, so a repeated call changes nothing.
        if (Platform::Nib::hasNib(description.name)) continue;
        // The builder runs long after this loop, so it captures its own copy of the entry instead
        // of a reference to the loop variable.
        const DiagramOptionsNibsFile::OptionsNib copy = description;
        Platform::Nib::registerNib(description.name, [copy](Platform::NibContext& nib) { DiagramOptionsNibsFile::build(nib, copy); });
    }
}
