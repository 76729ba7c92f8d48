/*
 * Draws the row of pane buttons and runs the preferences window around it, swapping pane views and
 * resizing the window to fit each one. A pane's nib name is also its toolbar identifier, and that
 * string links a click to a pane: the toolbar hands it to selectionChanged(), which takes the old
 * pane out, sets the new frame, puts the new view in and refreshes it. The toolbar's highlight and
 * the controller's current pane are separate state, so code that selects without a click has to
 * set both. Pane classes need to be registered before the standard panes are added, because panes
 * are made by class name at that moment.
 */
#include "Classes/Application/VLPreferenceWindowController.h"

#include "Classes/Application/PreferencePaneColors.h"
#include "Classes/Application/PreferencePaneDatabase.h"
#include "Classes/Application/PreferencePaneGeneral.h"
#include "Classes/Application/PreferencePaneMaps.h"
#include "Classes/Application/VLPreferencePane.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Layer.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace VLPreferenceWindowControllerFile {

const QString ToolbarIdentifier = QStringLiteral("PreferenceToolbar");
const QString PaneBaseClassName = QStringLiteral("VLPreferencePane");
constexpr qreal ItemMinimumWidth = 52;
constexpr qreal ItemPadding = 12;
constexpr qreal ItemIconSize = 32;
constexpr qreal ToolbarSideMargin = 6;
constexpr double ResizeDuration = 0.2;
constexpr double ResizeFrameInterval = 1.0 / 60.0;

// Measuring and drawing both take their font from here, so the cell widths agree with the labels
// drawn in them.
QFont labelFont()
{
    return Platform::Fonts::systemFontOfSize(11);
}

// Text of the main bundle's default table, English when it has none.
QString text(const QString& key, const QString& english)
{
    // A result equal to the key is taken to mean that the table has no entry.
    const QString found = Platform::localizedString(key);
    return found == key ? english : found;
}

// Moves each edge value in a straight line from a (t = 0) to b (t = 1): x from 100 to 200 at t =
// 0.25 gives 125. Easing is left to the caller.
QRectF interpolated(const QRectF& a, const QRectF& b, double t)
{
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}

// The window itself: a close from the title bar goes the classic way (the
// will-close notice, then hidden), so the controller hears of it and the
// window is kept for the next open.
class PreferenceWindow : public Platform::Window {
public:
    using Platform::Window::Window;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        performClose();
    }
};

} // namespace VLPreferenceWindowControllerFile

// ---------------------------------------------------------------------------
// VLPreferenceToolbar

VLPreferenceToolbar::VLPreferenceToolbar(const QString& identifier, const QRectF& frame, QWidget* parent)
    : View(frame, parent)
    , identifier_(identifier)
{
}

void VLPreferenceToolbar::setItems(const QList<Item>& items)
{
    items_ = items;
    // A selection whose item has gone is dropped without calling the click handler; the next
    // open() sees the empty selection and picks the first item.
    if (!itemIdentifiers().contains(selectedItemIdentifier_)) selectedItemIdentifier_.clear();
    setNeedsDisplay(true);
}

QStringList VLPreferenceToolbar::itemIdentifiers() const
{
    QStringList identifiers;
    for (const Item& item : items_) identifiers << item.identifier;
    return identifiers;
}

// Changes only the highlight. The click handler is not called, so open() and
// selectVLPrefPaneWithIdentifier() call selectionChanged() themselves.
void VLPreferenceToolbar::setSelectedItemIdentifier(const QString& identifier)
{
    if (selectedItemIdentifier_ == identifier) return;
    selectedItemIdentifier_ = identifier;
    setNeedsDisplay(true);
}

void VLPreferenceToolbar::performClickOnItem(const QString& identifier)
{
    if (!itemIdentifiers().contains(identifier)) return;
    setSelectedItemIdentifier(identifier);
    // Called even when the item was already selected, so a click on the current pane's button
    // takes that pane out and shows it afresh.
    if (clicked_) clicked_(identifier);
}

// Measures the labels and fits the cells to the toolbar's present width in up to three steps. With
// a width of 400, 388 is available: five labels of 60 take 72 each (360) and fit. Six would need
// 432, so the padding shrinks to (388 - 360) / 6, about 4.7, and each cell gets about 64.7. Seven
// leave no room for padding, so each gets 388 / 7, about 55.4, and its label is elided.
QList<qreal> VLPreferenceToolbar::itemWidths() const
{
    using namespace VLPreferenceWindowControllerFile;
    const QFontMetricsF metrics(labelFont());
    QList<qreal> labels;
    QList<qreal> widths;
    qreal labelsTotal = 0, total = 0;
    for (const Item& item : items_) {
        const qreal label = std::ceil(metrics.horizontalAdvance(item.label));
        labels << label;
        labelsTotal += label;
        widths << std::max(ItemMinimumWidth, label + ItemPadding);
        total += widths.last();
    }
    const qreal available = bounds().width() - 2 * ToolbarSideMargin;
    // The empty check also keeps the divisions below from running with no items when the toolbar
    // is narrower than its margins.
    if (total <= available || widths.isEmpty()) return widths;
    // Too many for the window: less space around the labels first, then an
    // equal share for every item with its label elided.
    const qreal padding = (available - labelsTotal) / labels.size();
    if (padding >= 4) {
        // The lower bound keeps the icon inside its cell with 2 points on either side, even over a
        // very short label.
        for (qsizetype i = 0; i < labels.size(); ++i) widths[i] = std::max(labels[i] + padding, ItemIconSize + 4);
        return widths;
    }
    std::fill(widths.begin(), widths.end(), available / widths.size());
    return widths;
}

// Allows at least 12 points beyond each label, so at this width itemWidths() finds a padding of 12
// or more and does not reach its eliding step. Eleven labels of 50 need 12 + 11 * 62 = 694.
qreal VLPreferenceToolbar::requiredWidth() const
{
    using namespace VLPreferenceWindowControllerFile;
    const QFontMetricsF metrics(labelFont());
    qreal total = 2 * ToolbarSideMargin;
    for (const Item& item : items_)
        total += std::max(std::ceil(metrics.horizontalAdvance(item.label)) + 12, ItemIconSize + 12);
    return std::ceil(total);
}

// Cells lie side by side from the left margin: after two cells of 52, the third starts at 6 + 104
// = 110. Drawing and hit testing both use this, so a click lands on the cell that is seen.
QRectF VLPreferenceToolbar::rectOfItemAtIndex(qsizetype index) const
{
    using namespace VLPreferenceWindowControllerFile;
    const QList<qreal> widths = itemWidths();
    // The null rectangle contains no point, so an index out of range cannot be hit.
    if (index < 0 || index >= widths.size()) return QRectF();
    qreal x = ToolbarSideMargin;
    for (qsizetype i = 0; i < index; ++i) x += widths[i];
    return QRectF(x, 3, widths[index], bounds().height() - 6);
}

void VLPreferenceToolbar::drawRect(const QRectF&)
{
    using namespace VLPreferenceWindowControllerFile;
    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    if (!context || !context->painter()) return;
    QPainter* painter = context->painter();
    // Paired with the restore() at the end, so the pen, font and antialiasing set here do not
    // carry over into whatever is drawn next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF b = bounds();

    QLinearGradient background(b.topLeft(), b.bottomLeft());
    background.setColorAt(0, QColor::fromRgbF(0.96, 0.96, 0.96));
    background.setColorAt(1, QColor::fromRgbF(0.88, 0.88, 0.88));
    painter->fillRect(b, background);
    painter->setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.22), 1));
    // The half point puts the centre of the one-point pen in the middle of the last row: y = 55.5
    // in a toolbar 56 high. Bounds are flipped, so bottom() is the edge next to the pane.
    painter->drawLine(QPointF(b.left(), b.bottom() - 0.5), QPointF(b.right(), b.bottom() - 0.5));

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter->setFont(font);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const QRectF cell = rectOfItemAtIndex(i);
        if (item.identifier == selectedItemIdentifier_) {
            QPainterPath path;
            path.addRoundedRect(cell.adjusted(1, 0, -1, 0), 5, 5);
            painter->fillPath(path, QColor::fromRgbF(0, 0, 0, 0.11));
            painter->setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.16), 1));
            painter->drawPath(path);
        }
        // Rounded so that the icon starts on a whole point and is not blurred: a cell at x = 6 and
        // 55 wide has its centre at 33.5, and the icon goes to 18 instead of 17.5.
        const QRectF iconRect(std::round(cell.center().x() - ItemIconSize / 2), cell.top() + 2, ItemIconSize,
                              ItemIconSize);
        const QImage icon = item.image.isNull() ? Platform::Images::fallbackImage(QSizeF(ItemIconSize, ItemIconSize))
                                                : item.image;
        // Flipped space: the image's top row goes at the top, upright.
        painter->drawImage(iconRect, icon);
        // The 4 points are the 2-point insets of the text rectangle below; the two must change
        // together, or labels would be clipped instead of elided.
        const QString label = metrics.elidedText(item.label, Qt::ElideRight, cell.width() - 4);
        painter->setPen(QColor::fromRgbF(0.1, 0.1, 0.1));
        painter->drawText(QRectF(cell.left() + 2, iconRect.bottom() + 2, cell.width() - 4, metrics.height() + 2),
                          Qt::AlignHCenter | Qt::AlignTop, label);
    }
    painter->restore();
}

// The event's location is in window coordinates and the cells are in the toolbar's flipped bounds,
// so the point is converted before it is tested. A click in the side margins, or in the 3 points
// above and below the cells, selects nothing.
void VLPreferenceToolbar::mouseDown(const Platform::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (rectOfItemAtIndex(i).contains(point)) {
            performClickOnItem(items_[i].identifier);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// VLPreferenceWindowController

VLPreferenceWindowController::VLPreferenceWindowController(QObject* parent)
    : QObject(parent)
{
}

// The order matters. The timer's callback uses this object directly, so it is stopped first. The
// current pane's view is then taken out of the window, because deleting a Qt widget deletes its
// children too. Only that view needs this, since removeCurrentPane() empties the container before
// another pane goes in.
VLPreferenceWindowController::~VLPreferenceWindowController()
{
    stopResizeAnimation();
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The pane's view belongs to its pane (its nib), not to the window.
    if (currentPane_ && currentPane_->contentView()) {
        Platform::View* view = currentPane_->contentView();
        if (view->superview()) view->removeFromSuperview();
        view->setParent(nullptr);
    }
    delete preferenceWindow_.data();
    // panes() leaves out panes that were deleted elsewhere, so none is deleted twice.
    qDeleteAll(panes());
}

// The base class goes in first because the subclasses name it as their superclass, and only when
// the registry does not hold it yet. Without these entries addPreferencePaneFromNibFileNamed()
// would make plain panes that lack the subclasses' behaviour.
void VLPreferenceWindowController::registerPreferencePaneClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    if (!registry.classNamed(QStringLiteral("VLPreferencePane")))
        registry.registerClass<Platform::QObjectClass<VLPreferencePane>>(QStringLiteral("VLPreferencePane"),
                                                                         QStringLiteral("NSObject"));
    registry.registerClass<Platform::QObjectClass<PreferencePaneGeneral>>(QStringLiteral("PreferencePaneGeneral"),
                                                                          QStringLiteral("VLPreferencePane"));
    registry.registerClass<Platform::QObjectClass<PreferencePaneDatabase>>(QStringLiteral("PreferencePaneDatabase"),
                                                                           QStringLiteral("VLPreferencePane"));
    registry.registerClass<Platform::QObjectClass<PreferencePaneColors>>(QStringLiteral("PreferencePaneColors"),
                                                                         QStringLiteral("VLPreferencePane"));
    registry.registerClass<Platform::QObjectClass<PreferencePaneMaps>>(QStringLiteral("PreferencePaneMaps"),
                                                                       QStringLiteral("VLPreferencePane"));
}

void VLPreferenceWindowController::registerStandardPanes(VLPreferenceWindowController& controller)
{
    using VLPreferenceWindowControllerFile::text;
    struct Registration {
        const char* nib;
        const char* nameKey;
        const char* english;
        const char* image;
        const char* className; // null: the plain pane
    };
    // The order here is the order of the toolbar's buttons, and the first item is the one open()
    // shows when nothing is selected. Nib names must stay unique because panes are looked up by
    // them. A class name unknown to the registry gives a plain pane with the entry's nib, name and
    // icon.
    static const Registration registrations[] = {
        {"PreferencePaneGeneral.nib", "_PreferencePaneGeneralName", "General", "PreferencePaneGeneral",
         "PreferencePaneGeneral"},
        {"PreferencePaneDatabase.nib", "_PreferencePaneNameDatabase", "Database", "PreferencePaneDatabase",
         "PreferencePaneDatabase"},
        {"PreferencePaneColors.nib", "_PreferencePaneColorName", "Colours", "PreferencePaneColor",
         "PreferencePaneColors"},
        {"PreferencePaneMaps.nib", "_PreferencePaneMapsName", "Maps", "PreferencePaneMaps", "PreferencePaneMaps"},
        {"PreferencePaneEventIcons.nib", "_PreferencePaneEventIconsName", "Event Icons", "PreferencePaneEventIcons",
         "PreferencePaneEventIcons"},
        {"PreferencePaneDateFormats.nib", "_PreferencePaneDateFormatsName", "Date Formats",
         "PreferencePaneDateFormats", "PreferencePaneDateFormats"},
        {"PreferencePaneNameFormat.nib", "_PreferencePaneNameFormatName", "Name Format", "PreferencePaneNameFormat",
         nullptr},
        {"PreferencePanePDF.nib", "_PreferencePaneNamePDF", "PDF", "PreferencePanePDF", nullptr},
        {"PreferencePaneFamilySearch.nib", "_PreferencePaneNameFamilySearch", "FamilySearch",
         "PreferencePaneFamilySearch", "PreferencePaneFamilySearch"},
        {"PreferencePaneHistory.nib", "_PreferencePaneNameHistory", "History", "PreferencePaneHistory",
         "PreferencePaneHistory"},
        {"PreferencePaneDefaultValues.nib", "_PreferencePaneDefaultValues", "Default Values",
         "PreferencePaneDefaultValues", "PreferencePaneDefaultValues"},
    };
    for (const Registration& r : registrations) {
        const QString name = text(QString::fromLatin1(r.nameKey), QString::fromLatin1(r.english));
        const QImage icon = Platform::Images::imageNamed(QString::fromLatin1(r.image));
        // Without a class name the default argument applies, which names the base class and so
        // leads to a plain pane.
        if (r.className)
            controller.addPreferencePaneFromNibFileNamed(QString::fromLatin1(r.nib), name, icon,
                                                         QString::fromLatin1(r.className));
        else
            controller.addPreferencePaneFromNibFileNamed(QString::fromLatin1(r.nib), name, icon);
    }
}

// The list holds guarded pointers that turn null when a pane is deleted; skipping them here spares
// the callers a null check.
QList<VLPreferencePane*> VLPreferenceWindowController::panes() const
{
    QList<VLPreferencePane*> list;
    for (const QPointer<VLPreferencePane>& pane : panes_)
        if (pane) list << pane.data();
    return list;
}

// Searches in the order of registration. If two panes shared a nib name, the second could not be
// reached from the toolbar.
VLPreferencePane* VLPreferenceWindowController::paneForNibName(const QString& nibName) const
{
    for (VLPreferencePane* pane : panes())
        if (pane->nibName() == nibName) return pane;
    return nullptr;
}

VLPreferencePane* VLPreferenceWindowController::addPreferencePaneFromNibFileNamed(const QString& nibName,
                                                                                  const QString& paneName,
                                                                                  const QImage& icon,
                                                                                  const QString& customPaneClassName)
{
    using VLPreferenceWindowControllerFile::PaneBaseClassName;
    VLPreferencePane* pane = nullptr;
    const Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // The base class name skips the registry, since the fallback below makes that pane directly.
    if (customPaneClassName != PaneBaseClassName && registry.classNamed(customPaneClassName)) {
        QObject* made = registry.createQObject(customPaneClassName, this);
        pane = qobject_cast<VLPreferencePane*>(made);
        if (!pane) delete made; // a class of that name that is no pane
    }
    if (!pane) pane = new VLPreferencePane(this);
    // Whichever way the pane was made, it ends up owned by the controller.
    pane->setParent(this);
    pane->setPaneName(paneName);
    pane->setNibName(nibName);
    pane->setIcon(icon);
    panes_ << pane;
    // Has to follow setNibName(), as loadNib() does nothing without a name. Loading now means the
    // content view's size is known by the time selectionChanged() reads it. A failed load still
    // leaves the pane in the list, with no view.
    pane->loadNib();
    // A pane added while the window exists joins its toolbar.
    if (toolbar_) rebuildToolbarItems();
    return pane;
}

std::optional<VLPreferenceToolbar::Item> VLPreferenceWindowController::toolbarItemForItemIdentifier(
    const QString& identifier) const
{
    VLPreferencePane* pane = paneForNibName(identifier);
    if (!pane) return std::nullopt;
    return VLPreferenceToolbar::Item{identifier, pane->paneName(), pane->icon()};
}

QStringList VLPreferenceWindowController::toolbarAllowedItemIdentifiers() const
{
    QStringList identifiers;
    for (VLPreferencePane* pane : panes()) identifiers << pane->nibName();
    return identifiers;
}

// Builds the items anew from the live panes, so deleted ones drop out here; setItems() then
// decides whether the selection survives.
void VLPreferenceWindowController::rebuildToolbarItems()
{
    if (!toolbar_) return;
    QList<VLPreferenceToolbar::Item> items;
    for (const QString& identifier : toolbarDefaultItemIdentifiers())
        if (auto item = toolbarItemForItemIdentifier(identifier)) items << *item;
    toolbar_->setItems(items);
}

void VLPreferenceWindowController::removeCurrentPane()
{
    // Told while its view is still in the window, so the pane can read its controls to store
    // pending edits.
    if (currentPane_) currentPane_->paneWillBeRemoved();
    // Cleared so that a later close or selection does not notify the same pane again.
    currentPane_.clear();
    if (!paneContainer_) return;
    // The views stay their panes': taken out, not deleted.
    const QList<Platform::View*> subviews = paneContainer_->subviews();
    // Walks a copy of the list, because each removal changes the container's own.
    for (Platform::View* view : subviews) view->removeFromSuperview();
}

// Does not touch the toolbar's highlight. The old pane goes first, so an identifier without a pane
// leaves the container empty and the window at its size.
void VLPreferenceWindowController::selectionChanged(const QString& itemIdentifier)
{
    removeCurrentPane();
    VLPreferencePane* pane = paneForNibName(itemIdentifier);
    if (!pane || !preferenceWindow_ || !paneContainer_) return;
    currentPane_ = pane;
    Platform::View* view = pane->contentView();
    // A pane whose nib gave no view counts as an empty rectangle; the window then shrinks to the
    // toolbar alone.
    QRectF viewFrame = view ? view->frame() : QRectF();
    // A pane narrower than the toolbar's labels sits centred in a window
    // wide enough for them, so no label is cut.
    const qreal minimumWidth = toolbar_ ? toolbar_->requiredWidth() : 0;
    QRectF contentRect = viewFrame;
    // For a view 400 wide and a toolbar that needs 694, the view moves to floor(294 / 2) = 147 and
    // the content becomes 694 wide.
    if (contentRect.width() < minimumWidth) {
        viewFrame.moveLeft(std::floor((minimumWidth - contentRect.width()) / 2));
        contentRect.setWidth(minimumWidth);
    }

    const QRectF newFrame = frameRectForContentRect(contentRect);
    const qreal t = toolbar_ && toolbar_->isVisible() ? WindowChromeHeight : 0;
    const QRectF old = windowFrame();
    const qreal currentContentWidth = paneContainer_->frame().width();
    // Keeps the top edge and the horizontal centre. From (500, 300, 400 x 378) to a pane of 600 x
    // 450: x = 500 - 200 / 2 = 400, y = 300 + 378 - 450 - 78 = 150 and the height is 528, so the
    // top stays at 678. setX() and setY() of a QRectF move one edge and thereby change the size,
    // which is why width and height are set last.
    QRectF frame;
    frame.setX(old.x() - (newFrame.width() - currentContentWidth) / 2);
    frame.setY(old.y() + old.height() - newFrame.height() - t);
    frame.setWidth(newFrame.width());
    frame.setHeight(newFrame.height() + t);
    setWindowFrame(frame, true, true);

    if (view) {
        paneContainer_->addSubview(view);
        view->setFrame(viewFrame);
        // Qt hides a widget when it gets a new parent, so the view has to be shown explicitly.
        view->show();
    }
    // Last, so the pane refreshes its controls with its view already in place.
    pane->update();
}

void VLPreferenceWindowController::createWindow()
{
    using namespace VLPreferenceWindowControllerFile;
    auto* window = new PreferenceWindow(QSizeF(InitialContentWidth, InitialContentHeight + ToolbarHeight));
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    window->setTitle(Platform::localizedStringFromTable(QStringLiteral("_PREFERENCES"), QStringLiteral("VLPreferences")));
    const qreal width = InitialContentWidth, height = InitialContentHeight + ToolbarHeight;
    auto* root = new Platform::View(QRectF(0, 0, width, height));
    root->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    window->setContentView(root);
    // The root view has y up: the container fills 0 to 300 and the toolbar sits above it, from 300
    // to 356. When the height changes, the container takes up the difference, while the toolbar's
    // flexible lower margin keeps it at the top with its height unchanged.
    auto* container = new Platform::View(QRectF(0, 0, width, InitialContentHeight));
    container->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    root->addSubview(container);
    auto* toolbar = new VLPreferenceToolbar(ToolbarIdentifier, QRectF(0, InitialContentHeight, width, ToolbarHeight));
    toolbar->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewMinYMargin);
    root->addSubview(toolbar);
    // Both callbacks hold this guarded pointer, which turns null with the controller, so a late
    // call does nothing.
    QPointer<VLPreferenceWindowController> self(this);
    toolbar->setItemClickedHandler([self](const QString& identifier) {
        if (self) self->selectionChanged(identifier);
    });

    preferenceWindow_ = window;
    paneContainer_ = container;
    toolbar_ = toolbar;
    // Needs toolbar_ set above, otherwise it returns at once; open() then finds the items ready to
    // select the first.
    rebuildToolbarItems();

    Platform::NotificationCenter::defaultCenter().addObserver(
        this, Platform::WindowWillCloseNotification, QVariant::fromValue<QObject*>(window),
        [self](const Platform::Notification&) {
            if (self) self->windowWillClose();
        });

    // Centred on the screen.
    const QRectF screen = screenFrame();
    const QSizeF size(InitialContentWidth, InitialContentHeight + WindowChromeHeight);
    // The frame includes the title bar, so it is 400 x 378; on a 1440 x 900 screen it lands at
    // (520, 261).
    frame_ = QRectF(std::round(screen.center().x() - size.width() / 2),
                    std::round(screen.center().y() - size.height() / 2), size.width(), size.height());
    applyFrameToWindow(frame_);
}

void VLPreferenceWindowController::open(QObject*)
{
    if (preferenceWindow_) {
        // Refreshes the pane kept from before the window was closed. In a new window
        // selectionChanged() below does this instead.
        if (currentPane_) currentPane_->update();
    } else {
        createWindow();
    }
    // True on the first open, and again if the selected item has since gone. With no panes the
    // window opens empty.
    if (toolbar_ && toolbar_->selectedItemIdentifier().isEmpty() && !toolbar_->items().isEmpty()) {
        const QString first = toolbar_->items().first().identifier;
        toolbar_->setSelectedItemIdentifier(first);
        selectionChanged(first);
    }
    // Shown only after the pane is chosen: setWindowFrame() does not animate a hidden window, so a
    // new one appears at its final size.
    preferenceWindow_->makeKeyAndOrderFront();
}

// The pane stays current and its view stays in place, ready for the next open(). Choosing another
// pane while the window is hidden notifies this one a second time, so paneWillBeRemoved() must
// tolerate being repeated.
void VLPreferenceWindowController::windowWillClose()
{
    if (currentPane_) currentPane_->paneWillBeRemoved();
}

void VLPreferenceWindowController::selectVLPrefPaneWithIdentifier(const QString& identifier)
{
    if (identifier.isEmpty() || !toolbar_) return;
    if (toolbar_->selectedItemIdentifier() == identifier) return;
    // Checked first, because selectionChanged() would take the current pane out even for an
    // unknown identifier.
    if (!toolbar_->itemIdentifiers().contains(identifier)) return;
    toolbar_->setSelectedItemIdentifier(identifier);
    selectionChanged(identifier);
}

// --- the window's frame ------------------------------------------------------

QRectF VLPreferenceWindowController::screenFrame() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->geometry()) : QRectF(0, 0, 1440, 900);
}

QRectF VLPreferenceWindowController::windowFrame() const
{
    return preferenceWindow_ ? frame_ : QRectF();
}

// Sizes the real window only; frame_ is left alone, so the animation can pass frames in between.
// On a screen 900 high, (520, 261, 400 x 378) becomes a client area of 400 x 356 at y = 900 - 261
// - 356 = 283, just below the 22-point title bar.
void VLPreferenceWindowController::applyFrameToWindow(const QRectF& frame)
{
    if (!preferenceWindow_) return;
    // Classic screen space (y up, title bar included) to the client area in
    // Qt's space (y down from the top of the primary screen).
    const qreal screenHeight = screenFrame().height();
    const int width = int(std::lround(frame.width()));
    // A frame lower than the title bar gives a height of zero, not a negative one.
    const int height = std::max(0, int(std::lround(frame.height() - TitleBarHeight)));
    const int x = int(std::lround(frame.x()));
    const int y = int(std::lround(screenHeight - frame.y() - (frame.height() - TitleBarHeight)));
    // Not resizable by the user: only this controller sizes the window.
    preferenceWindow_->setFixedSize(width, height);
    // Comes after setFixedSize(), since Qt keeps a widget's geometry within its minimum and
    // maximum size and the old fixed size would still hold.
    preferenceWindow_->setGeometry(x, y, width, height);
}

// Does nothing when no resize is running. Dropping the timer is also what makes
// isAnimatingResize() false.
void VLPreferenceWindowController::stopResizeAnimation()
{
    if (resizeTimer_) resizeTimer_->invalidate();
    resizeTimer_.reset();
}

void VLPreferenceWindowController::setWindowFrame(const QRectF& frame, bool display, bool animate)
{
    using namespace VLPreferenceWindowControllerFile;
    if (!preferenceWindow_) return;
    stopResizeAnimation();
    const QRectF start = frame_;
    // Holds the target from here on, even while the window is still moving, so windowFrame() and
    // the next selectionChanged() reckon with the final frame.
    frame_ = frame;
    // Goes straight to the target when there is nobody to see the movement, animations are set to
    // finish at once, or there is no earlier frame to start from. The display flag matters only on
    // this path.
    if (!animate || !preferenceWindow_->isVisible() || Platform::Layer::animationsCompleteImmediately() ||
        start.isNull()) {
        applyFrameToWindow(frame);
        if (display) preferenceWindow_->update();
        return;
    }
    Platform::RunLoop& loop = Platform::RunLoop::main();
    animationStart_ = start;
    animationStartTime_ = loop.now();
    resizeTimer_ = loop.scheduleTimer(
        this, ResizeFrameInterval, true,
        [this](Platform::Timer&) {
            // Progress comes from the clock, not from counting ticks, so late ticks make the
            // movement coarser but not longer.
            const double elapsed = Platform::RunLoop::main().now() - animationStartTime_;
            const double linear = std::clamp(elapsed / ResizeDuration, 0.0, 1.0);
            // Slow at both ends: after 0.05 s linear is 0.25 and eased about 0.16, and at 0.1 s
            // both are 0.5.
            const double eased = linear * linear * (3 - 2 * linear);
            // The last step uses the target itself, so the window ends exactly there without
            // rounding left over from the interpolation.
            applyFrameToWindow(linear >= 1 ? frame_ : interpolated(animationStart_, frame_, eased));
            if (linear >= 1) stopResizeAnimation();
        },
        Platform::RunLoopMode::Common);
}

#include "moc_VLPreferenceWindowController.cpp"
