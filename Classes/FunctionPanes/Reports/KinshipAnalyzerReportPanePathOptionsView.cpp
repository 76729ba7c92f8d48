/*
 * Builds the relatives diagram from one static table, kBoxes, whose row number is also the Box
 * value and the index into rects_ and controls_. awakeFromNib turns the rows into rectangles and
 * bound controls; each drawing pass then takes the rectangles as they are and asks isBoxEnabled
 * for the colours. The drawing never looks at the controls: flag and depth read the presenter's
 * options controller instead. The presenter has to be set before awakeFromNib, because a control
 * is bound only at the moment it is made.
 */
#include "Classes/FunctionPanes/Reports/KinshipAnalyzerReportPanePathOptionsView.h"

#include "Classes/FunctionPanes/OptionsPresenter.h"
#include "OrvantaCore/Drawing/VLDrawing_CGContextDrawingHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_CGContextPathHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPaintEvent>
#include <QSlider>

namespace KinshipAnalyzerReportPanePathOptionsViewFile {

using View = KinshipAnalyzerReportPanePathOptionsView;

// The pitch of the grid: a box plus a gap of 12 points, so 165 + 12 = 177 across and 40 + 12 = 52
// down.
constexpr qreal kColumn = View::BoxWidth + 12;
constexpr qreal kRow = View::BoxHeight + 12;

// One box of the diagram: where it sits relative to the person's box (in
// points), its label, and its control (a check box with a title, or a slider
// with its range; none for the person). The option keys are the kinship
// analyser report generator's.
struct BoxLayout {
    // The view is flipped, so a negative dy lies above the person's box and a positive one below;
    // a negative dx lies to its left.
    qreal dx;
    qreal dy;
    const char* identifierKey;
    const char* optionKey; // null: no control
    const char* titleKey;  // null: a slider
    // The slider's upper end in generations, its lower end being 0. Rows without a slider carry 0
    // here, which is not read.
    int maximum;
};

// In the order of View::Box. The uncles-and-aunts boxes sit half a column
// out of the grid, above the gap between the person's siblings and the
// siblings of uncles and aunts.
const BoxLayout kBoxes[View::BoxCount] = {
    {0, 0, "_KinshipAnalyzerReportPanePathOptionsView_RootPersonIdentifier", nullptr, nullptr, 0},
    {-kColumn, 0, "_KinshipAnalyzerReportPanePathOptionsView_PartnerIdentifier", "showPartners",
     "_KinshipAnalyzerReportPanePathOptionsView_PartnerEnabledCheckBoxTitle", 0},
    {0, -kRow, "_KinshipAnalyzerReportPanePathOptionsView_ParentsIdentifier", "showParents",
     "_KinshipAnalyzerReportPanePathOptionsView_ParentsEnabledCheckBoxTitle", 0},
    {0, -2 * kRow, "_KinshipAnalyzerReportPanePathOptionsView_GrandparentsDepthIdentifier", "grandparentsDepth", nullptr,
     48},
    {-kColumn, -kRow, "_KinshipAnalyzerReportPanePathOptionsView_ParentsInLawIdentifier", "showParentsInLaw",
     "_KinshipAnalyzerReportPanePathOptionsView_ParentsInLawEnabledCheckBoxTitle", 0},
    {-kColumn, -2 * kRow, "_KinshipAnalyzerReportPanePathOptionsView_GrandparentsInLawDepthIdentifier",
     "grandparentsInLawDepth", nullptr, 48},
    {0, kRow, "_KinshipAnalyzerReportPanePathOptionsView_ChildrenIdentifier", "showChildren",
     "_KinshipAnalyzerReportPanePathOptionsView_ChildrenEnabledCheckBoxTitle", 0},
    {0, 2 * kRow, "_KinshipAnalyzerReportPanePathOptionsView_GrandchildrenDepthIdentifier", "grandchildrenDepth", nullptr,
     48},
    // "Inlaw" with a lower-case l is the key's spelling in the table.
    {-kColumn, kRow, "_KinshipAnalyzerReportPanePathOptionsView_ChildrenInlawIdentifier", "showChildrenInLaw",
     "_KinshipAnalyzerReportPanePathOptionsView_ChildrenInLawEnabledCheckBoxTitle", 0},
    {-kColumn, 2 * kRow, "_KinshipAnalyzerReportPanePathOptionsView_GrandchildrenInLawDepthIdentifier",
     "grandchildrenInLawDepth", nullptr, 48},
    {kColumn, 0, "_KinshipAnalyzerReportPanePathOptionsView_BrothersAndSistersIdentifier", "showBrothersAndSisters",
     "_KinshipAnalyzerReportPanePathOptionsView_BrothersAndSistersEnabledCheckBoxTitle", 0},
    {-2 * kColumn, 0, "_KinshipAnalyzerReportPanePathOptionsView_BrothersAndSistersInLawIdentifier",
     "showBrothersAndSistersInLaw",
     "_KinshipAnalyzerReportPanePathOptionsView_BrothersAndSistersInLawEnabledCheckBoxTitle", 0},
    // Nephews and nieces in law reach 12 generations only, as the generator takes them.
    {-2 * kColumn, kRow, "_KinshipAnalyzerReportPanePathOptionsView_NephewsAndNeicesInLawDepthIdentifier",
     "nephewsAndNeicesInLawDepth", nullptr, 12},
    {kColumn, kRow, "_KinshipAnalyzerReportPanePathOptionsView_NephewsAndNeicesDepthIdentifier", "nephewsAndNeicesDepth",
     nullptr, 48},
    {1.5 * View::BoxWidth + 12, -kRow, "_KinshipAnalyzerReportPanePathOptionsView_UnclesAndAuntsDepthIdentifier",
     "unclesAndAuntsDepth", nullptr, 48},
    {2.5 * View::BoxWidth + 24, -kRow, "_KinshipAnalyzerReportPanePathOptionsView_UnclesAndAuntsInLawIdentifier",
     "showUnclesAndAuntsInLaw", "_KinshipAnalyzerReportPanePathOptionsView_UnclesAndAuntsInLawEnabledCheckBoxTitle", 0},
    {2 * kColumn, 0, "_KinshipAnalyzerReportPanePathOptionsView_SiblingsOfUnclesAndAuntsDepthIdentifier",
     "siblingsOfUnclesAndAuntsDepth", nullptr, 48},
};

// The sixteen connecting lines, drawn under the boxes whatever the options.
const View::Box kLines[][2] = {
    {View::RootPerson, View::Partner},
    {View::RootPerson, View::Parents},
    {View::Parents, View::Grandparents},
    {View::Partner, View::ParentsInLaw},
    {View::ParentsInLaw, View::GrandparentsInLaw},
    {View::RootPerson, View::Children},
    {View::Children, View::Grandchildren},
    {View::Children, View::ChildrenInLaw},
    {View::Grandchildren, View::GrandchildrenInLaw},
    {View::RootPerson, View::BrothersAndSisters},
    {View::BrothersAndSisters, View::NephewsAndNeices},
    {View::BrothersAndSistersInLaw, View::NephewsAndNeicesInLaw},
    {View::Partner, View::BrothersAndSistersInLaw},
    {View::Parents, View::UnclesAndAunts},
    {View::UnclesAndAunts, View::UnclesAndAuntsInLaw},
    {View::UnclesAndAunts, View::SiblingsOfUnclesAndAunts},
};

QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), View::StringsTable);
}

// The control fills the lower part of its box, below the box's label.
QRectF controlFrame(const QRectF& box)
{
    // Four points are left free on either side (157 = 165 - 8). The control starts at y + 20, just
    // where the 16-point label strip that begins at y + 4 ends, and leaves 6 points to the bottom
    // edge.
    return QRectF(box.x() + 4, box.y() + 20, 157, 14);
}

} // namespace KinshipAnalyzerReportPanePathOptionsViewFile

using namespace KinshipAnalyzerReportPanePathOptionsViewFile;

// Makes no controls: the rectangles stay empty and the control slots null until the layout runs.
KinshipAnalyzerReportPanePathOptionsView::KinshipAnalyzerReportPanePathOptionsView(const QRectF& frame,
                                                                                   QWidget* parent)
    : Platform::View(frame, parent)
{
}

KinshipAnalyzerReportPanePathOptionsView::~KinshipAnalyzerReportPanePathOptionsView()
{
    // Runs while the controls are still alive. Left to QWidget's destructor, the children would be
    // deleted without having been unbound first.
    teardown();
}

// Ties the control's value to a key path such as "selection.showPartners". Only the two add
// methods call this, once for each control they make.
void KinshipAnalyzerReportPanePathOptionsView::bindValue(QWidget* control, const QString& optionKey)
{
    OptionsPresenter* presenter = presenter_.data();
    Platform::ObjectController* controller = presenter ? presenter->UIBindingsController() : nullptr;
    if (!controller) return; // unbound until a presenter with its controller is connected
    Platform::bind(control, Platform::ValueBinding, controller, QStringLiteral("selection.") + optionKey);
}

// The rectangle is in the view's own coordinates, which the button takes as they are, unlike the
// slider. The small size and the 8-point font suit the 14-point-high frame from controlFrame.
Platform::Button* KinshipAnalyzerReportPanePathOptionsView::addCheckBoxButtonInRect(const QRectF& rect,
                                                                                    const QString& titleKey,
                                                                                    const QString& binding)
{
    auto* button = new Platform::Button(rect);
    button->setButtonType(Platform::ButtonType::Switch);
    button->setControlSize(Platform::ControlSize::Mini);
    button->setFont(Platform::Fonts::systemFontOfSize(8));
    button->setTitle(Platform::localizedString(titleKey, StringsTable));
    addSubview(button);
    bindValue(button, binding);
    return button;
}

QSlider* KinshipAnalyzerReportPanePathOptionsView::addSliderInRect(const QRectF& rect, int minimum, int maximum,
                                                                   const QString& binding)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    // A QSlider is a plain widget, so the rectangle is mapped from view to widget coordinates and
    // rounded to whole pixels.
    slider->setGeometry(boundsToWidgetTransform().mapRect(rect).toRect());
    // Mini: a small handle in a 14-point-high frame.
    slider->setAttribute(Qt::WA_MacMiniSize);
    // Set before the binding, as QSlider clamps a value to the range in force when the value
    // arrives.
    slider->setRange(minimum, maximum);
    // Not continuous: the option changes when the knob is released, not on
    // every step of a drag (each change regenerates the report).
    slider->setTracking(false);
    // Qt keeps a child added to an already visible parent hidden until it is shown explicitly.
    slider->show();
    bindValue(slider, binding);
    return slider;
}

// Can be run again after a change of bounds: rectangles are computed afresh, living controls are
// only moved and keep their bindings, and missing ones are made. With bounds of 1000 by 300 at the
// origin, x0 is 378 and y0 is 130, so the partner's box starts at (201, 130) and its check box at
// (205, 150).
void KinshipAnalyzerReportPanePathOptionsView::calculatePositionsAndGenerateControls()
{
    const QRectF area = bounds();
    // The boxes reach from 354 left of x0 to 601.5 right of it, the right end being the in-laws of
    // uncles and aunts. Starting 122 left of the middle therefore centres the diagram as a whole
    // (476 points to one side, 479.5 to the other), not the person's box.
    const qreal x0 = area.x() + area.width() / 2 - 122;
    // Half of the box height, so the person's row is centred exactly, with two rows above it and
    // two below.
    const qreal y0 = area.y() + area.height() / 2 - 20;
    for (int box = 0; box < BoxCount; ++box) {
        const BoxLayout& layout = kBoxes[box];
        rects_[box] = QRectF(x0 + layout.dx, y0 + layout.dy, BoxWidth, BoxHeight);
        // The person's box gets its rectangle but no control.
        if (!layout.optionKey) continue;
        const QRectF frame = controlFrame(rects_[box]);
        // The slot is a QPointer, so it reads null for a control never made and for one deleted
        // since; both cases fall through to making a new one.
        if (QWidget* control = controls_[box].data()) {
            // The button takes view coordinates through setFrame, while the slider needs the same
            // mapping as when it was made.
            if (auto* button = qobject_cast<Platform::Button*>(control)) button->setFrame(frame);
            else control->setGeometry(boundsToWidgetTransform().mapRect(frame).toRect());
            continue;
        }
        const QString key = QLatin1String(layout.optionKey);
        // A title key marks a check box row; without one the row is a slider from 0 to its
        // maximum.
        if (layout.titleKey) controls_[box] = addCheckBoxButtonInRect(frame, QLatin1String(layout.titleKey), key);
        else controls_[box] = addSliderInRect(frame, 0, layout.maximum, key);
    }
}

void KinshipAnalyzerReportPanePathOptionsView::awakeFromNib()
{
    calculatePositionsAndGenerateControls();
}

void KinshipAnalyzerReportPanePathOptionsView::teardown()
{
    for (QPointer<QWidget>& control : controls_) {
        if (QWidget* widget = control.data()) {
            // The binding is released first, while the widget it refers to still exists.
            Platform::unbind(widget, Platform::ValueBinding);
            // Deleting a child also takes it off its parent's list, so the view will not delete it
            // a second time.
            delete widget;
        }
        control = nullptr;
    }
}

QWidget* KinshipAnalyzerReportPanePathOptionsView::controlForBox(Box box) const
{
    return controls_[box].data();
}

// False without a presenter or options controller, and for a missing value, so an unconnected view
// draws every box but the person's in red.
bool KinshipAnalyzerReportPanePathOptionsView::flag(const QString& key) const
{
    OptionsPresenter* presenter = presenter_.data();
    BaseOptionsController* options = presenter ? presenter->optionsController() : nullptr;
    return options && options->valueForKey(key).toBool();
}

// Falls back to 0, which isBoxEnabled treats as switched off.
int KinshipAnalyzerReportPanePathOptionsView::depth(const QString& key) const
{
    OptionsPresenter* presenter = presenter_.data();
    BaseOptionsController* options = presenter ? presenter->optionsController() : nullptr;
    return options ? options->valueForKey(key).toInt() : 0;
}

bool KinshipAnalyzerReportPanePathOptionsView::isBoxEnabled(Box box) const
{
    // Each box is green only while the path to it from the person is open:
    // grandparents need the parents, in-laws the partner, and so on.
    auto on = [this](const char* key) { return flag(QLatin1String(key)); };
    // A slider at its minimum of 0 closes its box; any depth from 1 up opens it.
    auto deep = [this](const char* key) { return depth(QLatin1String(key)) > 0; };
    switch (box) {
    case RootPerson: return true;
    case Partner: return on("showPartners");
    case Parents: return on("showParents");
    case Grandparents: return on("showParents") && deep("grandparentsDepth");
    case ParentsInLaw: return on("showParentsInLaw") && on("showPartners");
    case GrandparentsInLaw: return on("showPartners") && on("showParentsInLaw") && deep("grandparentsInLawDepth");
    case Children: return on("showChildren");
    case Grandchildren: return on("showChildren") && deep("grandchildrenDepth");
    case ChildrenInLaw: return on("showChildren") && on("showChildrenInLaw");
    case GrandchildrenInLaw:
        // Hangs on the grandchildren, as its connecting line does, and so does not ask for the
        // children's in-laws.
        return on("showChildren") && deep("grandchildrenDepth") && deep("grandchildrenInLawDepth");
    case BrothersAndSisters: return on("showBrothersAndSisters");
    case BrothersAndSistersInLaw:
        // Two paths lead here, through the person's siblings or through the partner; either one is
        // enough besides the box's own option.
        return on("showBrothersAndSistersInLaw") && (on("showBrothersAndSisters") || on("showPartners"));
    case NephewsAndNeicesInLaw: return on("showBrothersAndSistersInLaw") && deep("nephewsAndNeicesInLawDepth");
    case NephewsAndNeices: return on("showBrothersAndSisters") && deep("nephewsAndNeicesDepth");
    case UnclesAndAunts: return on("showParents") && deep("unclesAndAuntsDepth");
    case UnclesAndAuntsInLaw:
        return on("showParents") && on("showUnclesAndAuntsInLaw") && deep("unclesAndAuntsDepth");
    case SiblingsOfUnclesAndAunts:
        // Needs three options together. With unclesAndAuntsDepth at 0 the box is red whatever its
        // own slider says.
        return deep("siblingsOfUnclesAndAuntsDepth") && on("showParents") && deep("unclesAndAuntsDepth");
    }
    // Reached only by a value outside the enumeration, since each Box has its case. A new Box
    // needs a case here and a row at the same position in kBoxes.
    return false;
}

void KinshipAnalyzerReportPanePathOptionsView::drawPersonBoxInRect(const QRectF& rect, const QString& identifierKey,
                                                                   bool enabled)
{
    const QColor base = enabled ? QColor::fromRgbF(0.75, 1.0, 0.75) : QColor::fromRgbF(1.0, 0.5, 0.5);
    // Mixed with a little black, so the gradient darkens towards the lower edge.
    const QColor bottom = Platform::Colors::blendedColorWithFraction(base, 0.1, Qt::black);

    // Confines the clip to the gradient. If it stayed in force it would cut off the outer half of
    // the border, which is stroked along the same path, and whatever is drawn afterwards.
    Platform::GraphicsContext::saveGraphicsState();
    Platform::BezierPath path = VLDrawing_CGContextPathHelper::roundRectPath(rect, 10);
    path.addClip();
    VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(QPointF(rect.x(), rect.top()),
                                                           QPointF(rect.x(), rect.bottom()), base, bottom);
    Platform::GraphicsContext::restoreGraphicsState();

    Platform::Colors::setStroke(QColor::fromRgbF(0, 0, 0, 0.25));
    path.setLineWidth(1.5);
    path.stroke();

    const QRectF labelRect(rect.x() + 4, rect.y() + 4, rect.width() - 8, 16);
    VLDrawing_StringDrawingHelper::drawBlackEmbossedString(Platform::localizedString(identifierKey, StringsTable),
                                                           labelRect, Platform::Fonts::boldSystemFontOfSize(10), 1, 5);
}

void KinshipAnalyzerReportPanePathOptionsView::drawLineFromRect(const QRectF& from, const QRectF& to)
{
    Platform::GraphicsContext::saveGraphicsState();
    Platform::Colors::setStroke(Platform::Colors::colorWithAlphaComponent(Platform::Colors::darkGrayColor(), 0.9));
    Platform::BezierPath line;
    // Runs from centre to centre; the boxes painted later cover the ends. Between neighbours in
    // the grid only the 12-point gap stays visible.
    line.moveToPoint(from.center());
    line.lineToPoint(to.center());
    line.setLineWidth(3);
    line.stroke();
    Platform::GraphicsContext::restoreGraphicsState();
}

void KinshipAnalyzerReportPanePathOptionsView::drawRect(const QRectF&)
{
    // The lines must come before the boxes, or they would run across labels and fills. The dirty
    // rectangle is ignored and the whole diagram drawn.
    for (const auto& line : kLines) drawLineFromRect(rects_[line[0]], rects_[line[1]]);
    for (int box = 0; box < BoxCount; ++box)
        drawPersonBoxInRect(rects_[box], QLatin1String(kBoxes[box].identifierKey), isBoxEnabled(Box(box)));
}

void KinshipAnalyzerReportPanePathOptionsView::paintEvent(QPaintEvent* event)
{
    // A pass for part of the view (a check box repainting itself) asks for a
    // whole one, so boxes that depend on the changed option are recoloured.
    if (!event->rect().contains(rect())) update();
    Platform::View::paintEvent(event);
}
