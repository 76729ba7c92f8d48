/*
 * Runs the chart editor's window: it lays out a zooming edit view, an inspector and a bottom bar,
 * and turns toolbar, slider and key actions into calls on the edit view or the objects container.
 * The constructor registers the nib and loads the window at once, and windowDidLoad then joins
 * delegate, container, toolbar and selection observation. Closing always goes through a save
 * sheet: windowShouldClose refuses and opens the sheet, and the answer comes back through
 * saveChanges, discardChanges or cancelChanges to closeAndTellClosing. Edits live in the objects
 * container and reach the saved chart only in saveChanges. The edit view is checked for null
 * before it is used, as the controller does not count on it being there.
 */
#include "Classes/FunctionPanes/Charts/DiagramEditWindowController.h"

#include "Classes/Application/MainMenu.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/Charts/DiagramBitmapRendererSaveAsPNG.h"
#include "Classes/FunctionPanes/Charts/DiagramEditViewInspector.h"
#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"
#include "Classes/FunctionPanes/Charts/SavedChart.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/Window.h"

#include <QDateTime>
#include <utility>
#include <QPainter>

#include <cmath>

namespace DiagramEditWindowControllerFile {

// The window's parts, in points: the inspector's width and the bar's height.
constexpr qreal windowWidth = 960;
constexpr qreal windowHeight = 640;
constexpr qreal inspectorWidth = 250;
constexpr qreal bottomBarHeight = 32;

// The Add item's borderless pull-down: its title item shows the item's
// picture instead of a text.
class AddPullDown : public Platform::PopUpButton {
public:
    // The size must agree with the minimum size toolbarItemForItemIdentifier gives the item that
    // carries this view.
    AddPullDown()
        : Platform::PopUpButton(QRectF(0, 0, 56, 32), true)
    {
        setBordered(false);
    }

    // Replaces the base drawing altogether and reads the picture from item 0 on every paint, so
    // the title item has to stay first in the menu. An empty menu or a title without a picture
    // paints nothing.
    void drawRect(const QRectF&) override
    {
        Platform::MenuItem* title = numberOfItems() > 0 ? itemAtIndex(0) : nullptr;
        const QImage image = title ? title->image() : QImage();
        if (image.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The base draws nothing here, so the disabled look has to be made by hand.
        if (!isEnabled()) painter.setOpacity(0.4);
        // Size in points, not pixels: a 64 pixel picture with a device pixel ratio of 2 counts as
        // 32. In a button 56 wide it then starts at (56 - 32) / 2 = 12.
        const QSizeF size = image.deviceIndependentSize();
        painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), image);
    }
};

// The editor class the document opens by name.
class EditorClass : public DiagramEditWindowControllerClass {
public:
    using DiagramEditWindowControllerClass::DiagramEditWindowControllerClass;
    // Answers null without a container, since there would be nothing to edit. A null savedChart is
    // fine: it means a chart not kept yet, for which saveChanges inserts a record.
    Platform::WindowController* createWithDiagramObjectsContainer(DiagramObjectsContainer* container,
                                                                  Platform::ManagedObjectContext* context,
                                                                  Platform::ManagedObject* savedChart,
                                                                  const QString& proposedName, MyDocument*) const override
    {
        if (!container) return nullptr;
        return new DiagramEditWindowController(container, context, savedChart, proposedName);
    }
};

} // namespace DiagramEditWindowControllerFile

DiagramEditWindowController::DiagramEditWindowController(DiagramObjectsContainer* container,
                                                         Platform::ManagedObjectContext* context,
                                                         Platform::ManagedObject* savedChart, const QString& proposedName,
                                                         QObject* parent)
    : Platform::WindowController(WindowNibName, nullptr, parent)
    , container_(container)
    , savedChart_(savedChart)
    , proposedName_(proposedName)
    , context_(context)
{
    // Has to come before window() below, which loads the nib by its name.
    registerNib();
    // The block captures this, so the destructor takes the observation back. It can run at any
    // time from here on, which is why printInfoChanged copes with a missing view or document.
    printInfoObservation_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, MyDocument::PrintInfoChangedNotification, QVariant(), [this](const Platform::Notification&) { printInfoChanged(); });
    // Loaded before the document takes the controller: the document treats
    // a window loaded under it as its main window coming up (it centres the
    // main window again and restores the sidebar's selection).
    window();
}

// Takes back whatever still points at this controller from objects that may outlive it. The view's
// delegate is cleared only while it is still this controller, so one set later by somebody else
// stays.
DiagramEditWindowController::~DiagramEditWindowController()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(printInfoObservation_);
    if (DiagramEditView* view = editView_.data()) {
        if (selectionObservation_) view->removeObserver(selectionObservation_);
        if (view->delegate() == this) view->setDelegate(nullptr);
    }
    // An open sheet keeps itself alive and may outlast the controller; its answer must not arrive
    // here after that.
    if (std::shared_ptr<CustomSaveSheetController> sheet = saveSheet_.lock()) sheet->setDelegate(nullptr);
    // Only the printer made by objectForPrinting is owned here. The pointer is null when none was
    // made, and deleting null does nothing.
    delete printer_.data();
}

// Registers the window's builder once; later editors find the name taken and return. The builder
// captures nothing and reaches the controller through nib.owner(), so one registration serves
// every editor.
void DiagramEditWindowController::registerNib()
{
    using namespace DiagramEditWindowControllerFile;
    const QString name = Platform::Nib::canonicalName(WindowNibName);
    if (Platform::Nib::hasNib(name)) return;
    Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
        auto* window = nib.make<Platform::Window>(QSizeF(windowWidth, windowHeight));
        auto* content = nib.make<Platform::View>(QRectF(0, 0, windowWidth, windowHeight));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        window->setContentView(content);
        // The chart column gets what the inspector leaves: 960 - 250 = 710.
        const qreal chartWidth = windowWidth - inspectorWidth;

        // Only the width and the margin above can stretch, so the bar keeps its height and stays
        // at the bottom edge.
        auto* bar = nib.make<ButtonBar>(QRectF(0, 0, chartWidth, bottomBarHeight));
        bar->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewMaxYMargin);
        content->addSubview(bar);

        // Starts on top of the bar and takes the rest of the height: 640 - 32 = 608. It grows in
        // both directions with the window.
        auto* editView = nib.make<DiagramEditView>(QRectF(0, bottomBarHeight, chartWidth, windowHeight - bottomBarHeight));
        editView->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->addSubview(editView);

        // The stretching left margin holds the inspector at the right edge with its width fixed. A
        // window 100 wider gives a chart of 810 and an inspector that starts at x = 810.
        auto* inspector = nib.make<DiagramEditViewInspector>(QRectF(chartWidth, 0, inspectorWidth, windowHeight));
        inspector->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewHeightSizable);
        content->addSubview(inspector);

        nib.addTopLevelObject(window);
        // The inspector needs its edit view before awakeFromNib, where it starts observing the
        // selection.
        nib.connectOutlet(inspector, QStringLiteral("editView"), editView);
        nib.connectOutlet(nib.owner(), QStringLiteral("window"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("editView"), editView);
        nib.connectOutlet(nib.owner(), QStringLiteral("bottomBar"), bar);
        nib.connectOutlet(nib.owner(), QStringLiteral("inspector"), inspector);
        MainMenu::installInWindow(window);
    });
}

void DiagramEditWindowController::registerClass(Platform::ClassRegistry& registry)
{
    registry.registerClass<DiagramEditWindowControllerFile::EditorClass>(ClassName, QString());
}

// For the editor's own strings only; the bottom bar's zoom texts come from ZoomStringsTable and
// are looked up directly.
QString DiagramEditWindowController::text(const QString& key) const
{
    return Platform::localizedString(key, StringsTable);
}

DiagramEditViewInspector* DiagramEditWindowController::inspector() const
{
    return qobject_cast<DiagramEditViewInspector*>(inspector_.data());
}

void DiagramEditWindowController::setInspector(DiagramEditViewInspector* inspector)
{
    inspector_ = inspector;
}

// Null without a document as well as with one of another class, so callers have to check the
// result.
MyDocument* DiagramEditWindowController::myDocument() const
{
    return qobject_cast<MyDocument*>(document());
}

// ---------------------------------------------------------------- window

void DiagramEditWindowController::windowDidLoad()
{
    // Runs within the constructor's call of window(), before a document has taken the controller;
    // what needs the document is therefore guarded below.
    Platform::Window* window = this->window();
    window->setDelegate(this);
    // Must precede sizeToFit, which moves the slider to the fitted zoom: the slider is made here.
    buildBottomBar();
    installToolbar();

    if (DiagramEditView* view = editView_.data()) {
        // With actions disabled the chart appears at its fitted zoom at once instead of animating
        // to it.
        Platform::Transaction::begin();
        Platform::Transaction::setDisableActions(true);
        view->setDelegate(this);
        // The container goes in before sizeToFit, which needs the chart's contents to work out a
        // zoom factor.
        view->setObjectsContainer(container_.get());
        sizeToFit(nullptr);
        Platform::Transaction::commit();
        selectionObservation_ = view->addObserver(this, DiagramEditView::SelectedObjectsKey, 0,
                                                  [this](Platform::KeyValueCoding*, const QString&,
                                                         const Platform::KeyValueChange&) { updateToolbarItems(); });
    }
    // Sets the delete item's first state, as the observation above only tells of later changes. It
    // also covers a window without an edit view, where the item must be disabled.
    updateToolbarItems();

    // The base titles the window with the document's display name whenever
    // the document renames; the editor keeps its own form of it.
    connect(window, &QWidget::windowTitleChanged, this, [this] {
        Platform::Document* document = this->document();
        if (!document || !isWindowLoaded()) return;
        // Built from the display name and not from the title just set, so the format is never
        // applied twice. Setting the title emits windowTitleChanged again; the comparison ends
        // that second round, as the titles are then equal.
        const QString title = windowTitleForDocumentDisplayName(document->displayName());
        if (this->window()->title() != title) this->window()->setTitle(title);
    });
    // The connection reports only changes to come, so a document that is already set needs its
    // title here.
    if (Platform::Document* document = this->document())
        window->setTitle(windowTitleForDocumentDisplayName(document->displayName()));
}

QString DiagramEditWindowController::windowTitleForDocumentDisplayName(const QString& displayName) const
{
    return Platform::format(text(QStringLiteral("_DiagramEditorWindowTitle")), displayName);
}

Platform::UndoManager* DiagramEditWindowController::windowWillReturnUndoManager(QObject*)
{
    // Nothing of the editor is undoable, and nothing may land in the
    // document's history: a fresh manager every time. The last one stays
    // alive until the next is handed out, as its asker may still hold it.
    if (undoManager_) undoManager_->deleteLater();
    // Parented to the controller, so the last manager handed out goes away with it.
    undoManager_ = new Platform::UndoManager(this);
    return undoManager_.data();
}

// Returns false on every path: the window closes only when closeAndTellClosing calls close().
// While a sheet is still open no second one is made, so repeated clicks on the close button do
// nothing.
bool DiagramEditWindowController::windowShouldClose(QObject*)
{
    if (saveSheet_.lock()) return false;
    // The sheet starts with the title the chart was kept under, or with the proposed name if it
    // has no record or an empty title.
    QString name = savedChart_ ? savedChart_->valueForKey(QStringLiteral("title")).toString() : QString();
    if (name.isEmpty()) name = proposedName_;
    std::shared_ptr<CustomSaveSheetController> sheet = CustomSaveSheetController::initWithSaveName(name);
    sheet->setMessageText(text(QStringLiteral("_DiagramEditor_SaveMessageText")));
    sheet->setInformativeText(text(QStringLiteral("_DiagramEditor_SaveInformativeText")));
    sheet->setDelegate(this);
    // A weak reference: the local pointer carries the sheet until it is open, and afterwards
    // lock() answers null once the sheet is gone, which lets windowShouldClose open a new one.
    saveSheet_ = sheet;
    // The dialog keeps itself alive while shown.
    sheet->openSheetForWindow(window());
    return false;
}

void DiagramEditWindowController::saveChanges(QObject* sender)
{
    auto* sheet = qobject_cast<CustomSaveSheetController*>(sender);
    // Holds the sheet for the length of this method and stands in when the sender is null or no
    // sheet.
    std::shared_ptr<CustomSaveSheetController> kept = saveSheet_.lock();
    if (!sheet) sheet = kept.get();
    const QString name = sheet ? sheet->saveName() : QString();
    // The dialog offers no save without a name; a chart is never kept nameless.
    if (name.isEmpty()) return;
    // A saved chart deleted while its editor was open is not written into:
    // the chart is kept anew.
    if (savedChart_ && (savedChart_->isDeleted() || !savedChart_->managedObjectContext()))
        savedChart_ = Platform::ManagedObjectRef();
    // Reached with a record only when it is still alive in its context, and that one is
    // overwritten. Otherwise a new record is inserted; without a context or a new record nothing
    // is written and the window stays open.
    if (!savedChart_) {
        if (!context_) return;
        savedChart_ = context_->insertNewObject(QStringLiteral("SavedChart"));
        if (!savedChart_) return;
    }
    savedChart_->setValueForKey(name, QStringLiteral("title"));
    // Kept in UTC, so the stored time does not depend on the time zone of the machine.
    savedChart_->setValueForKey(QDateTime::currentDateTimeUtc(), QStringLiteral("date"));
    SavedChartArchiveAndThumbnail::setDataWithDiagramObjectsContainer(savedChart_.get(), container_.get());
    closeAndTellClosing(true);
}

// Leaves savedChart_ untouched, so a chart kept earlier stays as it was last written.
void DiagramEditWindowController::discardChanges(QObject*)
{
    closeAndTellClosing(true);
}

void DiagramEditWindowController::cancelChanges(QObject*)
{
    // The dialog has closed itself; the window stays.
    closeAndTellClosing(false);
}

// Brings the editor forward so the user sees which chart is meant, then asks. The completion is
// stored, not called here: it gets true after a save or discard and false after a cancel, possibly
// long after this method has returned. Only one completion is held at a time.
void DiagramEditWindowController::askToKeepChartBeforeClosing(std::function<void(bool closed)> completion)
{
    closingCompletion_ = std::move(completion);
    if (Platform::Window* editorWindow = window()) editorWindow->makeKeyAndOrderFront();
    // Opens the save dialog unless it is already open; its end answers.
    windowShouldClose(window());
}

void DiagramEditWindowController::closeAndTellClosing(bool closing)
{
    // Emptied before the call, so a completion runs once at most and may itself ask again. After
    // close() only this local and the parameter are used, so nothing here relies on the controller
    // still existing.
    std::function<void(bool)> completion = std::exchange(closingCompletion_, {});
    if (closing) close();
    if (completion) completion(closing);
}

// Keeps one printer for as long as the container stays the same and makes a new one when it
// changes. The controller owns the result: callers must not delete it, nor keep it past the next
// call or the controller's end.
QObject* DiagramEditWindowController::objectForPrinting()
{
    DiagramEditView* view = editView_.data();
    DiagramObjectsContainer* container = view && view->objectsContainer() ? view->objectsContainer() : container_.get();
    if (!printer_ || printer_->objectsContainer() != container) {
        delete printer_.data();
        printer_ = new DiagramPrinter(container);
    }
    // Done on every call, also for a reused printer, because the chart may have been edited since
    // the last one.
    printer_->updateFrameFromContainer();
    return printer_.data();
}

// Hands the document's print settings on to the chart. Without a document, as while the
// constructor runs, the container keeps the settings it has.
void DiagramEditWindowController::printInfoChanged()
{
    MyDocument* document = myDocument();
    DiagramEditView* view = editView_.data();
    DiagramObjectsContainer* container = view && view->objectsContainer() ? view->objectsContainer() : container_.get();
    if (document && container) container->setPrintInfo(document->printInfo());
}

// ---------------------------------------------------------------- bottom bar

void DiagramEditWindowController::buildBottomBar()
{
    ButtonBar* bar = bottomBar_.data();
    if (!bar) return;
    bar->setSpaceBetweenViews(12);
    const int left = int(ButtonBarPositionLeft);
    auto icon = [bar, left](const char* name) {
        auto* image = new Platform::ImageView(QRectF(0, 0, 16, 16));
        image->setImage(Platform::Images::imageNamed(QLatin1String(name), QSizeF(16, 16)));
        bar->addView(image, false, left);
    };
    // The calls from here on give the order in the bar: smaller icon, slider, larger icon, fit
    // button.
    bar->addSpacerWithWidth(16, left);
    icon("ZoomSmallerIcon");
    bar->addSpacerWithWidth(4, left);
    auto* sliderHolder = new Platform::View(QRectF(0, 0, 250, 20));
    auto* slider = new NSBeginEndSlider(Qt::Horizontal, sliderHolder);
    slider->setGeometry(0, 0, 250, 20);
    slider->setAttribute(Qt::WA_MacSmallSize);
    // The slider knows whole numbers only, so zoom factors are multiplied by zoomSliderScale. Were
    // the scale 100, a factor of 0.5 would be position 50. Rounding matters, as a product such as
    // 0.29 * 100 can come out just below 29 and would be cut to 28.
    slider->setRange(int(std::lround(minimumZoom * zoomSliderScale)), int(std::lround(maximumZoom * zoomSliderScale)));
    // Reports while the knob is being dragged, so the chart zooms along with it.
    slider->setContinuous(true);
    slider->setToolTip(Platform::localizedString(QStringLiteral("_BaseDiagramFunctionPaneController_ZoomSliderToolTip"),
                                                 ZoomStringsTable));
    slider->setTarget(this);
    slider->setAction(QStringLiteral("zoomSliderChanged:"));
    zoomSlider_ = slider;
    bar->addView(sliderHolder, false, left);
    bar->addSpacerWithWidth(4, left);
    icon("ZoomLargerIcon");
    bar->addSpacerWithWidth(24, left);
    auto* fit = new ButtonBarButton(
        Platform::Images::imageNamed(QStringLiteral("SizeToFitButton")),
        Platform::localizedString(QStringLiteral("_BaseDiagramFunctionPaneController_SizeToFitButton"), ZoomStringsTable),
        QString(), this, QStringLiteral("sizeToFit:"));
    bar->addView(fit, true, left);
    bar->alignViews();
}

// ---------------------------------------------------------------- toolbar

void DiagramEditWindowController::installToolbar()
{
    auto* toolbar = new Platform::Toolbar(ToolbarIdentifier);
    // Set before the window takes the toolbar, because the items are made by this delegate.
    toolbar->setDelegate(this);
    window()->setToolbar(toolbar);
}

QStringList DiagramEditWindowController::toolbarDefaultItemIdentifiers(Platform::Toolbar*)
{
    const QString flexible = Platform::ToolbarFlexibleSpaceItemIdentifier;
    return {AddItem, DeleteItem, flexible, BringToFrontItem, SendToBackItem, flexible,
            SaveAsPNGItem, SaveAsPDFItem, flexible, PageSetupItem, PrintItem};
}

// Has to name every identifier of the default set. An identifier added here also needs a row in
// the table of toolbarItemForItemIdentifier, except for the flexible space, which the toolbar
// provides itself.
QStringList DiagramEditWindowController::toolbarAllowedItemIdentifiers(Platform::Toolbar*)
{
    return {AddItem, DeleteItem, SaveAsPNGItem, SaveAsPDFItem, PageSetupItem,
            PrintItem, BringToFrontItem, SendToBackItem, Platform::ToolbarFlexibleSpaceItemIdentifier};
}

Platform::ToolbarItem* DiagramEditWindowController::toolbarItemForItemIdentifier(Platform::Toolbar*, QString identifier, bool)
{
    struct ItemInfo {
        const QString& identifier;
        const char* image;
        const char* label;
        // Null for the Add item alone, whose menu entries carry their own actions.
        const char* action;
    };
    // Built on the first call and kept for good. The rows hold references to the identifiers,
    // which therefore have to live as long as the program.
    static const ItemInfo items[] = {
        {AddItem, "ToolbarAddDiagramObject", "_DiagramEditorToolbar_Add", nullptr},
        {DeleteItem, "ToolbarDelete", "_DiagramEditorToolbar_DeleteObjects", "deleteSelectedObjects:"},
        {BringToFrontItem, "ToolbarSendToFront", "_DiagramEditorToolbar_BringToFront", "bringToFront:"},
        {SendToBackItem, "ToolbarSendToBack", "_DiagramEditorToolbar_SendToBack", "sendToBack:"},
        {SaveAsPNGItem, "ToolbarSaveAsPNG", "_DiagramEditorToolbar_SaveAsPNG", "saveAsPNG:"},
        {SaveAsPDFItem, "ToolbarSaveAsPDF", "_DiagramEditorToolbar_SaveAsPDF", "saveAsPDF:"},
        {PageSetupItem, "ToolbarPageSetup", "_DiagramEditorToolbar_PageSetup", "pageSetup:"},
        {PrintItem, "ToolbarPrint", "_DiagramEditorToolbar_Print", "print:"},
    };
    const ItemInfo* info = nullptr;
    for (const ItemInfo& candidate : items)
        if (candidate.identifier == identifier) info = &candidate;
    // Identifiers outside the table, the flexible space among them, get no item from here.
    if (!info) return nullptr;
    // The delete item is made once and kept, to be enabled by the selection.
    if (identifier == DeleteItem && deleteToolbarItem_) return deleteToolbarItem_.data();

    // The delete item belongs to the controller, since it is handed out again on later requests.
    // The others are made anew for each request and get no parent.
    auto* item = new Platform::ToolbarItem(identifier, identifier == DeleteItem ? this : nullptr);
    const QString label = text(QLatin1String(info->label));
    item->setLabel(label);
    item->setPaletteLabel(label);
    // Automatic validation would override the enabled state that updateToolbarItems sets on the
    // delete item.
    item->setAutovalidates(false);
    const QImage image = Platform::Images::imageNamed(QLatin1String(info->image));
    if (identifier == AddItem) {
        auto* pullDown = new DiagramEditWindowControllerFile::AddPullDown;
        Platform::Menu* menu = pullDown->menu();
        // Becomes item 0, the one AddPullDown::drawRect takes its picture from. It has no text and
        // no action, and the commands must come after it.
        menu->addItemWithTitle(QString())->setImage(image, QSizeF(32, 32));
        menu->addItemWithTitle(text(QStringLiteral("_DiagramEditorToolbar_AddText")), QStringLiteral("addTextObject:"))
            ->setTarget(this);
        menu->addItemWithTitle(text(QStringLiteral("_DiagramEditorToolbar_AddLine")), QStringLiteral("addLineObject:"))
            ->setTarget(this);
        item->setView(pullDown);
        item->setMinSize(QSizeF(56, 32));
        // Remembered for addPullDown(). The item is returned before image, target and action are
        // set, as the view draws the picture and the menu entries do the work.
        addPullDown_ = pullDown;
        return item;
    }
    item->setImage(image);
    item->setTarget(this);
    item->setAction(QLatin1String(info->action));
    // Kept so that updateToolbarItems can reach it and the next request gets the same item.
    if (identifier == DeleteItem) deleteToolbarItem_ = item;
    return item;
}

Platform::PopUpButton* DiagramEditWindowController::addPullDown() const
{
    return addPullDown_.data();
}

// Called once at loading and then on each change of the selection. Only the delete item follows
// the selection; the others are left as they are.
void DiagramEditWindowController::updateToolbarItems()
{
    DiagramEditView* view = editView_.data();
    if (deleteToolbarItem_) deleteToolbarItem_->setEnabled(view && !view->selectedObjects().isEmpty());
}

// ---------------------------------------------------------------- editing

void DiagramEditWindowController::addObjectAsOnlySelection(BaseDiagramObject* object)
{
    DiagramEditView* view = editView_.data();
    if (!view || !view->objectsContainer() || !object) return;
    // The object joins the container first, as it can only be ordered among objects that are in
    // it. From here on the container has to keep it, since the callers' references end when they
    // return.
    view->objectsContainer()->addDiagramObject(object);
    view->bringObjectsToFront({object});
    // Drops the previous selection, so that the new object alone is selected and the inspector
    // shows it.
    view->flushSelectedObjects();
    view->addToSelectedObjects(object);
}

void DiagramEditWindowController::addTextObject(QObject*)
{
    DiagramEditView* view = editView_.data();
    if (!view) return;
    // The middle of the visible part, in the chart's own coordinates, so the new object appears in
    // view at any zoom or scroll position.
    const QPointF center = view->centerOfCurrentViewRectInObjectSpace();
    const qreal half = newObjectSide / 2;
    // The centre is moved by half a side to get the corner. With a side of 100 and the centre at
    // (300, 200) the box would run from (250, 150) to (350, 250).
    Platform::Ref<DiagramTextObject> object =
        DiagramTextObject::textObject(text(QStringLiteral("_DiagramEditorToolbar_NewTextObjectText")),
                                      QRectF(center.x() - half, center.y() - half, newObjectSide, newObjectSide));
    addObjectAsOnlySelection(object.get());
}

void DiagramEditWindowController::addLineObject(QObject*)
{
    DiagramEditView* view = editView_.data();
    if (!view) return;
    const QPointF center = view->centerOfCurrentViewRectInObjectSpace();
    // The line is the diagonal of the square a new text box would fill, so both kinds start out
    // equally large and centred.
    const QPointF half(newObjectSide / 2, newObjectSide / 2);
    Platform::Ref<DiagramLineObject> object = DiagramLineObject::lineFromPoint(center - half, center + half);
    addObjectAsOnlySelection(object.get());
}

void DiagramEditWindowController::deleteSelectedObjects(QObject*)
{
    if (DiagramEditView* view = editView_.data()) view->deleteDiagramObjects(view->selectedObjectsList());
}

void DiagramEditWindowController::bringToFront(QObject*)
{
    if (DiagramEditView* view = editView_.data()) view->bringObjectsToFront(view->selectedObjectsList());
}

void DiagramEditWindowController::sendToBack(QObject*)
{
    if (DiagramEditView* view = editView_.data()) view->sendObjectsToBack(view->selectedObjectsList());
}

// The delete key takes the same way as the toolbar's delete item; other keys are ignored here.
void DiagramEditWindowController::handleKeyDownEvent(const Platform::Event& event)
{
    if (event.keyCode() == Platform::KeyCodeDelete) deleteSelectedObjects(nullptr);
}

// ---------------------------------------------------------------- output

void DiagramEditWindowController::saveAsPNG(QObject*)
{
    // Suggests the kept title as file name, or the proposed name while there is none.
    QString name = savedChart_ ? savedChart_->valueForKey(QStringLiteral("title")).toString() : QString();
    if (name.isEmpty()) name = proposedName_;
    DiagramBitmapRendererSaveAsPNG::saveAsPPNGWithWindowForSheets(container_.get(), window(), name);
}

// Makes a printer of its own instead of using printer_, which the controller deletes when the
// container changes or the window's controller ends.
void DiagramEditWindowController::saveAsPDF(QObject*)
{
    QString name = savedChart_ ? savedChart_->valueForKey(QStringLiteral("title")).toString() : QString();
    if (name.isEmpty()) name = proposedName_;
    // The printer keeps itself alive until its panel ends.
    auto* printer = new DiagramPrinter(container_.get());
    printer->saveAsPDFWithWindowForSheets(window(), name);
}

void DiagramEditWindowController::pageSetup(QObject*)
{
    MyDocument* document = myDocument();
    if (!document) return;
    // The dialog works on this local, and the document gets it back only if runPageLayout answers
    // true; a cancelled dialog changes nothing.
    Platform::PrintInfo info = document->printInfo();
    // The document posts the change, which reaches printInfoChanged.
    if (Platform::runPageLayout(info, window())) document->setPrintInfo(info);
}

void DiagramEditWindowController::print(QObject*)
{
    if (MyDocument* document = myDocument()) document->printDocument();
}

// ---------------------------------------------------------------- zoom

void DiagramEditWindowController::zoomSliderChanged(QObject* sender)
{
    auto* slider = qobject_cast<NSBeginEndSlider*>(sender);
    if (!slider) slider = zoomSlider_.data();
    // The reverse of zoomFactorChanged. The cast comes before the division to keep the fraction:
    // with a scale of 100, position 75 gives 0.75.
    if (slider && editView_) editView_->setZoomFactor(float(slider->value()) / zoomSliderScale, false);
}

void DiagramEditWindowController::sizeToFit(QObject*)
{
    DiagramEditView* view = editView_.data();
    if (!view) return;
    // Held to the same limits as the slider's range, so the fitted factor always has a place on
    // it. Note the order: the maximum comes first.
    view->setZoomFactorToFitWithMaxZoomFactor(maximumZoom, minimumZoom, 0);
    zoomFactorChanged();
}

void DiagramEditWindowController::zoomFactorChanged()
{
    // The slider goes to the nearest whole step: with a scale of 100 a factor of 0.6667 would show
    // as 67. Does nothing until both slider and view exist.
    if (zoomSlider_ && editView_) zoomSlider_->setValue(int(std::lround(editView_->zoomFactor() * zoomSliderScale)));
}

#include "moc_DiagramEditWindowController.cpp"
