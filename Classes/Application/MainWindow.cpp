/*
 * Builds and runs the window of one tree document: a collapsible sidebar list, a pane area, a top
 * bar with pop-ups and a cloud button. registerDocumentNib() lays the parts out and connects them;
 * once setPathPaneContainerController() has run, the document is reached through that controller,
 * and methods that find no document do nothing or answer with an empty value. Notifications drive
 * edit requests, tint changes and the cloud button, some after a delay on the run loop. Closing
 * the window stores its frame, and both closing and destruction stop the progress timer and the
 * delayed calls.
 */
#include "Classes/Application/MainWindow.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/Application/MainMenu.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Foundation/BlurredBackgroundView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"

#include <cmath>

using namespace Platform;

namespace MainWindowDetail {
// Null both for a null controller and for a controller whose document is of another class, so
// callers need a single check.
MyDocument* documentOf(PathPaneContainerController* controller)
{
    return controller ? qobject_cast<MyDocument*>(controller->document()) : nullptr;
}

// Whether the record's entity is the named one or lies below it.
bool isKindOfEntityNamed(const BaseObject* object, const char* name)
{
    // The walk starts at the record's own entity and climbs through the parents, so a record of a
    // subentity of Person also counts as a Person. A null record has no entity and gives false,
    // which lets callers pass the result of a failed lookup straight in.
    for (const EntityDescription* entity = object ? object->entity() : nullptr; entity; entity = entity->superentity())
        if (entity->name() == QLatin1String(name)) return true;
    return false;
}

// The object must not be null. An empty relation, or a value that is no BaseObject, comes back as
// a null reference. The returned Ref is built while the temporary ObjectRef still exists, so there
// is no moment without a holder.
BaseObjectRef relatedRecord(BaseObject* object, const QString& key)
{
    return Platform::Ref<BaseObject>(dynamic_cast<BaseObject*>(object->valueForKey(key).value<ObjectRef>().get()));
}
} // namespace MainWindowDetail

// The handlers registered here capture the bare this pointer, so the destructor has to remove both
// the notification observers and the tint observation. A registration added here needs its
// counterpart there.
MainWindow::MainWindow(const QSizeF& contentSize, QWidget* parent)
    : PathPaneContainerWindow(contentSize, parent)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The frame is kept per tree file; the document restores it next time.
    center.addObserver(this, WindowWillCloseNotification, QVariant::fromValue(static_cast<QObject*>(this)),
                       [this](const Notification&) { windowWillClose(); });
    tintObservation_ = UserDefaults::standardUserDefaults()->addObserver(
        this, UseContextSpecificTintKey, KeyValueObservingOptionNew,
        [this](KeyValueCoding*, const QString&, const KeyValueChange& change) {
            // The notice sent before a change is skipped, because a redraw at that point would
            // still read the old setting through tintColor().
            if (!change.isPrior) NSWindowTintColorAdditions::postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(this);
        });
    center.addObserver(this, ShowEditForObjectNotificationName, QVariant(),
                       [this](const Notification& notification) { requestEditForObject(notification.object); });
    center.addObserver(this, AvailableDatabasesChangedNotification, QVariant(),
                       [this](const Notification&) { updateiCloudButton(); });
}

MainWindow::~MainWindow()
{
    // Delayed calls, the progress timer and the observers all lead back into this object, so they
    // are stopped before its members go.
    RunLoop::main().cancelPreviousPerformRequests(this);
    tearDowniCloudButton();
    if (tintObservation_) UserDefaults::standardUserDefaults()->removeObserver(tintObservation_);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The controller may have been given another placeholder delegate in the meantime; only a link
    // that still points here is cleared.
    if (PathPaneContainerController* controller = pathPaneContainerController())
        if (controller->placeholderDelegate() == this) controller->setPlaceholderDelegate(nullptr);
}

// --- nib

void MainWindow::registerDocumentNib()
{
    const QString name = Nib::canonicalName(DocumentNibName);
    // A second call finds the name registered and leaves the first builder in place, so the method
    // can be called before each document is opened.
    if (Nib::hasNib(name)) return;
    PathPaneContainerController::registerNib();
    // The builder runs for each window that is made, not at registration. The nib's owner is the
    // document: it becomes the controller's document and receives the window, controller and list
    // as outlets.
    Nib::registerNib(name, [](NibContext& nib) {
        auto* window = nib.make<MainWindow>();
        const qreal column = ExpandedSidebarWidth;
        const PathPaneContainerWindowParts parts = makePathPaneContainerWindowParts(nib, window, column);
        const qreal w = parts.contentView->bounds().width();
        const qreal h = parts.contentView->bounds().height();
        // The bottom bar belongs to the pane area; the sidebar column runs down to the window's edge.
        const QRectF bottom = parts.bottomButtonBar->frame();
        // With a content width of 1000 and a column of 200, for example, the bar starts at x 200
        // and is 800 wide. setMainFunctionsListCollapsed() applies the same split later, so the
        // two must agree.
        parts.bottomButtonBar->setFrame(QRectF(column, bottom.y(), w - column, bottom.height()));
        const QRectF sidebarFrame(0, 0, column, h - PathPaneContainerWindow::BackgroundStripHeight);
        auto* left = nib.make<BlurredBackgroundView>(sidebarFrame);
        // The height follows the window while the width stays fixed and the free space on the
        // right grows. A wider window therefore gives its extra room to the pane area, and the
        // sidebar's width changes only through setMainFunctionsListCollapsed().
        left->setAutoresizingMask(ViewHeightSizable | ViewMaxXMargin);
        parts.contentView->addSubview(left);
        auto* list = nib.make<MainWindowFunctionsList>(QRectF(QPointF(0, 0), sidebarFrame.size()));
        list->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        left->addSubview(list);

        auto* controller = nib.make<PathPaneContainerController>();
        controller->setDocument(nib.owner());
        nib.addTopLevelObject(window);
        nib.addTopLevelObject(controller);
        nib.connectOutlet(controller, QStringLiteral("containerView"), parts.paneArea);
        nib.connectOutlet(controller, QStringLiteral("bottomButtonBar"), parts.bottomButtonBar);
        nib.connectOutlet(window, QStringLiteral("functionsList"), list);
        nib.connectOutlet(window, QStringLiteral("leftBackgroundView"), left);
        nib.connectOutlet(list, QStringLiteral("pathPaneContainerController"), controller);
        nib.connectOutlet(list, QStringLiteral("mainWindow"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("window"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("mainWindow"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("pathPaneContainerController"), controller);
        nib.connectOutlet(nib.owner(), QStringLiteral("mainWindowFunctionsList"), list);
        MainMenu::installInWindow(window);
    });
}

void MainWindow::awakeFromNib()
{
    PathPaneContainerWindow::awakeFromNib();
    if (BlurredBackgroundView* left = leftBackgroundView_.data()) left->setMode(0);
}

void MainWindow::setFunctionsList(QObject* list)
{
    functionsList_ = qobject_cast<MainWindowFunctionsList*>(list);
}

void MainWindow::setLeftBackgroundView(QObject* view)
{
    leftBackgroundView_ = qobject_cast<BlurredBackgroundView*>(view);
}

// The base class has to store the controller first, because the lines below read it back through
// pathPaneContainerController(). The collapsed state is restored here since resizing the pane area
// needs the controller's container view.
void MainWindow::setPathPaneContainerController(QObject* controller)
{
    PathPaneContainerWindow::setPathPaneContainerController(controller);
    if (PathPaneContainerController* container = pathPaneContainerController()) {
        container->setPlaceholderDelegate(this);
        restoreMainFunctionsListIsCollapsed();
    }
    // The bar was populated before the document could be reached.
    updateQuickAccessPopUpButtons();
}

// Called both when the bar is filled and when the controller arrives, because either can find the
// document not yet reachable. Each pop-up is enabled only while the document has the controller
// that supplies its menu.
void MainWindow::updateQuickAccessPopUpButtons()
{
    MyDocument* document = MainWindowDetail::documentOf(pathPaneContainerController());
    if (quickAccessPopUpButton_) quickAccessPopUpButton_->setEnabled(document && document->quickAccessController());
    if (labelsQuickAccessPopUpButton_)
        labelsQuickAccessPopUpButton_->setEnabled(document && document->labelsQuickAccessController());
}

void MainWindow::storeFrameForDocumentFile()
{
    MyDocument* document = MainWindowDetail::documentOf(pathPaneContainerController());
    // A document that has never been saved has no local file, so there is no path to build a key
    // from and its frame is not kept.
    if (!document || !document->fileURL().isLocalFile()) return;
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    defaults->setObject(MyDocument::stringFromRect(MyDocument::windowFrame(this)),
                        MyDocument::windowPositionKeyForPath(document->fileURL().toLocalFile()));
    defaults->synchronize();
}

void MainWindow::windowWillClose()
{
    // The frame is looked up through the controller's document, so it is stored before the rest is
    // shut down. Cancelling the delayed calls keeps a pending edit request or cloud refresh from
    // acting on a closed window.
    storeFrameForDocumentFile();
    tearDowniCloudButton();
    RunLoop::main().cancelPreviousPerformRequests(this);
}

// --- sidebar

void MainWindow::restoreMainFunctionsListIsCollapsed()
{
    setMainFunctionsListCollapsed(UserDefaults::standardUserDefaults()->boolForKey(CollapsedKey));
}

// Moves the boundary between the sidebar and the pane area, then stores the choice in the user
// defaults. Asking for the state the window already has changes no frame and writes nothing, but
// the expanded width is still measured on the first such call.
void MainWindow::setMainFunctionsListCollapsed(bool collapsed)
{
    BlurredBackgroundView* left = leftBackgroundView_.data();
    // Zero means not yet measured. Measuring has to come before the early return and before a
    // frame changes: taken after a collapse, the width would be the narrow one and the sidebar
    // could not expand again. A list 220.6 wide is remembered as 220.
    if (originalMainFunctionsListWidth_ == 0) {
        // The first call comes while the window has its nib layout: that width is the expanded one.
        const qreal width = functionsList_ ? functionsList_->frame().width() : (left ? left->frame().width() : 0);
        originalMainFunctionsListWidth_ = qint64(std::trunc(width));
    }
    if (collapsed == mainFunctionsListIsCollapsed_) return;
    mainFunctionsListIsCollapsed_ = collapsed;
    const qreal x = collapsed ? CollapsedSidebarWidth : qreal(originalMainFunctionsListWidth_);

    // With actions disabled inside the transaction, the sidebar, the pane area and the bottom bar
    // jump to their new frames together instead of sliding there one by one.
    Transaction::begin();
    Transaction::setDisableActions(true);
    if (left) {
        const QRectF frame = left->frame();
        left->setFrame(QRectF(frame.x(), frame.y(), x, frame.height()));
    }
    const qreal contentWidth = contentView() ? contentView()->bounds().width() : width();
    PathPaneContainerController* controller = pathPaneContainerController();
    if (View* container = controller ? controller->containerView() : nullptr) {
        const QRectF frame = container->frame();
        // The pane area takes what the sidebar leaves: with a content width of 1000 and x at 220
        // it is 780 wide, starting at 220. Its vertical position and height stay as they were.
        container->setFrame(QRectF(x, frame.y(), contentWidth - x, frame.height()));
    }
    // Our bottom bar sits under the pane area only, so it follows the pane area.
    if (ButtonBar* bottom = bottomButtonBar()) {
        const QRectF frame = bottom->frame();
        bottom->setFrame(QRectF(x, frame.y(), contentWidth - x, frame.height()));
    }
    Transaction::commit();

    if (functionsList_) functionsList_->updateCollapseButton();
    UserDefaults::standardUserDefaults()->setBool(collapsed, CollapsedKey);
    // Comes after the frames are set, because buttonBar() works out the start of the path bar from
    // the list's current right edge.
    if (ButtonBar* top = topButtonBar()) top->alignViews();
}

QString MainWindow::selectedCategoryIdentifier() const
{
    MainWindowFunctionsListCategory* category = functionsList_ ? functionsList_->selectedCategory() : nullptr;
    return category ? category->identifier() : QString();
}

// --- tint

QColor MainWindow::tintColor() const
{
    const QVariant use = UserDefaults::standardUserDefaults()->objectForKey(UseContextSpecificTintKey);
    // A setting that was never stored counts as switched on; only an explicit false gives the
    // invalid colour that stands for no tint. The colour itself stays in tintColor_, so switching
    // the setting back on brings it back without another setTintColor().
    if (use.isValid() && !use.toBool()) return QColor();
    return tintColor_;
}

void MainWindow::setTintColor(const QColor& color)
{
    tintColor_ = color;
    Window::setTintColor(color);
    NSWindowTintColorAdditions::postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(this);
}

// --- placeholder

MainWindow::PlaceholderContent MainWindow::placeholderContentForCategory(const QString& categoryIdentifier,
                                                                         bool treeHasPersons)
{
    struct Row {
        const char* category;
        const char* image;
        const char* keyPart;
    };
    static const Row rows[] = {
        {"editCategory", "EditPanePlaceholder", "EditCategory"},
        {"viewCategory", "ViewPanePlaceholder", "ViewCategory"},
        {"reportsCategory", "ReportsPanePlaceholder", "ReportsCategory"},
        {"publishCategory", "ExportPanePlaceholder", "PublishCategory"},
    };
    // For "editCategory" in a tree with persons this gives the image "EditPanePlaceholder" and the
    // text key "_PathPanePlaceholder_EditCategory_PersonsPresent". An identifier outside the table
    // gives two empty strings, which the caller takes as no image and no text. A new row needs
    // both text keys, with and without persons, in the string table.
    for (const Row& row : rows) {
        if (categoryIdentifier != QLatin1String(row.category)) continue;
        const QString suffix = treeHasPersons ? QStringLiteral("_PersonsPresent") : QStringLiteral("_NoPersonsPresent");
        return {QLatin1String(row.image), QStringLiteral("_PathPanePlaceholder_") + QLatin1String(row.keyPart) + suffix};
    }
    return {};
}

BasePathPaneContainerControllerPlaceholder* MainWindow::pathPaneContainerControllerRequestsPlaceholder(
    PathPaneContainerController*)
{
    auto* placeholder = new PathPaneContainerControllerTextAndImagePlaceholder;
    const QString category = selectedCategoryIdentifier();
    // Without a selected category the placeholder is returned blank; the controller gets an object
    // in every case, not null.
    if (category.isEmpty()) return placeholder;
    const PlaceholderContent content = placeholderContentForCategory(category, treeHasPersons());
    if (!content.imageName.isEmpty()) placeholder->setImage(Images::imageNamed(content.imageName));
    if (!content.textKey.isEmpty()) placeholder->setText(localizedString(content.textKey));
    return placeholder;
}

bool MainWindow::treeHasPersons() const
{
    MyDocument* document = MainWindowDetail::documentOf(pathPaneContainerController());
    ManagedObjectContext* context = document ? document->managedObjectContext() : nullptr;
    // A window whose document or context cannot be reached yet counts as having no persons, so it
    // shows the texts for an empty tree.
    return context && ContextAdditions::personCountInContext(*context) != 0;
}

// --- top bar

ButtonBarPopUpButton* MainWindow::makeBarPopUpButton(const QString& maskImageName)
{
    auto* button = new ButtonBarPopUpButton(Images::imageNamed(maskImageName), QString(), QString(), nullptr,
                                            QString(), false);
    button->setFrame(QRectF(0, 0, 48, 24));
    button->setImageInset(3.0f);
    button->setBorderStyle(1);
    button->setFocusPolicy(Qt::NoFocus);
    // As delegate the window supplies the menu, in menuForButtonBarPopUpButton(), which tells the
    // pop-ups apart by pointer. A new pop-up made here needs a branch there, or its menu is null.
    button->setDelegate(this);
    return button;
}

void MainWindow::populateTopButtonBar(ButtonBar* bar)
{
    if (!bar) return;
    // The buttons are made once and reused, so filling the bar again adds the same views and the
    // enabled and hidden states set on them elsewhere stay valid.
    if (!quickAccessPopUpButton_) quickAccessPopUpButton_ = makeBarPopUpButton(QStringLiteral("ToolbarBookmarks"));
    if (!labelsQuickAccessPopUpButton_)
        labelsQuickAccessPopUpButton_ = makeBarPopUpButton(QStringLiteral("ToolbarLabels"));
    // The quick-access menus come from the document's controllers; without them the pop-ups stay off.
    updateQuickAccessPopUpButtons();
    bar->addView(quickAccessPopUpButton_.data(), false, ButtonBarPositionLeft);
    bar->addView(labelsQuickAccessPopUpButton_.data(), false, ButtonBarPositionLeft);

    if (!deferWindowButton_) {
        auto* button = new ButtonBarButton(Images::imageNamed(QStringLiteral("ToolbarDeferWindow")), QString(), QString(),
                                           this, QStringLiteral("createDeferredWindow:"));
        button->setFrame(QRectF(0, 0, 48, 24));
        button->setImageInset(3.0f);
        button->setBorderStyle(1);
        button->setFocusPolicy(Qt::NoFocus);
        deferWindowButton_ = button;
    }
    bar->addView(deferWindowButton_.data(), false, ButtonBarPositionRight);

    // This call also creates the cloud button when there is none, so it has to come before the
    // button is added. The button joins the bar even while hidden; later updates only show or hide
    // it.
    updateiCloudButton();
    if (moveToiCloudPopUpButton_) bar->addView(moveToiCloudPopUpButton_.data(), false, ButtonBarPositionRight);

    if (PathButtonBarView* path = pathButtonBarView()) {
        bar->addView(path, true, ButtonBarPositionCustom);
        path->show();
    }
}

void MainWindow::buttonBar(ButtonBar* bar, const QList<View*>&, const QRectF& bounds)
{
    PathButtonBarView* path = pathButtonBarView();
    if (!bar || !path) return;
    // The path bar starts where the sidebar column ends, collapsed or not.
    qreal x = 0;
    if (functionsList_) {
        const QRectF list = functionsList_->convertRectToView(functionsList_->bounds(), contentView());
        x = std::trunc(list.x() + list.width());
    }
    // The path bar fills the space between the sidebar's edge and the buttons on the right, less a
    // gap of 12. With bounds 1000 wide, right views of 150 and x at 220, the width is 1000 - 150 -
    // 12 - 220 = 618. Both edges are truncated to whole units.
    const qreal width = std::trunc(bounds.width() - qreal(bar->widthOfCurrentRightViews()) - 12) - x;
    path->setFrame(QRectF(x, bounds.y(), width, bounds.height()));
}

Menu* MainWindow::menuForButtonBarPopUpButton(ButtonBarPopUpButton* button)
{
    if (!button) return nullptr;
    MyDocument* document = MainWindowDetail::documentOf(pathPaneContainerController());
    auto ask = [](QObject* controller, const char* method) -> Menu* {
        Menu* menu = nullptr;
        // The quick-access controllers are held as plain QObjects, so the method is looked up by
        // name and a controller without it gives a null menu. The call must be direct, since a
        // queued one cannot hand back a return value, and the return type is written with its
        // namespace because Qt compares it by name.
        if (controller && controller->metaObject()->indexOfMethod(QByteArray(method) + "()") >= 0)
            QMetaObject::invokeMethod(controller, method, Qt::DirectConnection, Q_RETURN_ARG(Platform::Menu*, menu));
        return menu;
    };
    if (button == quickAccessPopUpButton_.data())
        return ask(document ? document->quickAccessController() : nullptr, "menuForQuickAccessController");
    if (button == labelsQuickAccessPopUpButton_.data())
        return ask(document ? document->labelsQuickAccessController() : nullptr, "menuForLabelsQuickAccessController");
    if (button == moveToiCloudPopUpButton_.data()) {
        // Made anew at each click; it lives until the next one.
        iCloudMenu_ = menuForiCloudButton();
        return iCloudMenu_.get();
    }
    return nullptr;
}

void MainWindow::createDeferredWindow(QObject*)
{
    PathPaneContainerController* controller = pathPaneContainerController();
    BaseFunctionPaneController* pane = controller ? controller->currentPaneController() : nullptr;
    FunctionPaneDescriptionsContainer* container = controller ? controller->functionPaneDescriptionContainer() : nullptr;
    // The last description in the container is the one taken for the new window. Nothing happens
    // without a current pane, with an empty path, or when the pane's class is not registered or
    // does not allow a window of its own.
    if (!pane || !container || container->functionPaneDescriptions().isEmpty()) return;
    const FunctionPaneDescriptionRef description = container->functionPaneDescriptions().last();
    const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(description->functionPaneName());
    if (!paneClass || !paneClass->canBeDeferedFromMainWindow()) return;
    if (MyDocument* document = MainWindowDetail::documentOf(controller))
        document->newPathPaneDeferedWindowForFunctionPaneDescription(description);
}

// --- edit requests

void MainWindow::requestEditForObject(const QVariant& notificationObject)
{
    // The notification carries a map, with the record under the key "object". A missing key or an
    // object of another type ends the request here, before a delayed call is set up.
    const ObjectRef object = notificationObject.toMap().value(QStringLiteral("object")).value<ObjectRef>();
    auto* record = dynamic_cast<BaseObject*>(object.get());
    if (!record) return;
    // The record stays alive until the delayed call runs; requests are not coalesced.
    Ref<BaseObject> keep(record);
    QPointer<MainWindow> self(this);
    RunLoop::main().performAfterDelay(this, EditRequestDelay, [self, keep] {
        if (self) self->delayedEditObject(keep.get());
    });
}

void MainWindow::delayedEditObject(BaseObject* object)
{
    PathPaneContainerController* controller = pathPaneContainerController();
    MyDocument* document = MainWindowDetail::documentOf(controller);
    // The request observer is not tied to one document, so a window can be told of records that
    // belong to another tree. Comparing contexts lets only the window of the record's own document
    // go on. The check runs after the delay, so it sees the document as it is by then.
    if (!object || !document || object->managedObjectContext() != document->managedObjectContext()) return;

    using MainWindowDetail::isKindOfEntityNamed;
    using MainWindowDetail::relatedRecord;
    Ref<BaseObject> target(object);
    // An event or fact is edited in the pane of its person or family.
    if (isKindOfEntityNamed(target.get(), "PersonEvent") || isKindOfEntityNamed(target.get(), "PersonFact"))
        target = relatedRecord(target.get(), QStringLiteral("person"));
    if (isKindOfEntityNamed(target.get(), "FamilyEvent")) target = relatedRecord(target.get(), QStringLiteral("family"));

    QString functionIdentifier;
    if (isKindOfEntityNamed(target.get(), "Person"))
        functionIdentifier = QStringLiteral("EditPersonSheet");
    else if (isKindOfEntityNamed(target.get(), "Family"))
        functionIdentifier = QStringLiteral("EditFamilySheet");
    else
        return;

    MainWindowFunctionsList* list = functionsList_.data();
    MainWindowFunctionsListCategory* category = list ? list->categoryForIdentifier(QStringLiteral("editCategory")) : nullptr;
    MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(functionIdentifier) : nullptr;
    FunctionPaneDescriptionsContainer* container = item ? item->functionPaneDescriptionsContainer() : nullptr;
    if (!container) return;
    const FunctionPaneDescriptionRef description =
        ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(target.get());
    if (!description) return;
    // The container gets its new first description before the item is selected, so the record to
    // edit is in place by the time the list switches to that item.
    container->replaceFunctionPaneAtIndex(0, description, false);
    container->removeFunctionPaneDescriptionsToIndex(0, true);
    list->setSelectedItem(item, category);
}

// --- the cloud pop-up

QString MainWindow::packageURL() const
{
    MyDocument* document = MainWindowDetail::documentOf(pathPaneContainerController());
    std::shared_ptr<CoreDataPackageController> package = document ? document->coreDataPackageController() : nullptr;
    return package ? package->url() : QString();
}

void MainWindow::setRepresentedURL(const QUrl& url)
{
    representedURL_ = url;
    QPointer<MainWindow> self(this);
    // The cloud button follows the new URL after the delay; until then it keeps its earlier look.
    // An empty URL hides it.
    RunLoop::main().performAfterDelay(this, CloudButtonRefreshDelay, [self] {
        if (self) self->updateiCloudButton();
    });
}

// Brings the cloud button in line with the database's state. It runs on filling the bar, after a
// new represented URL and whenever the available databases change, so it has to give the same
// result when called repeatedly.
void MainWindow::updateiCloudButton()
{
    if (!moveToiCloudPopUpButton_) {
        moveToiCloudPopUpButton_ = makeBarPopUpButton(QStringLiteral("MainWindowICloudButtonEnabled"));
        moveToiCloudPopUpButton_->setEnabled(true);
    }
    ButtonBarPopUpButton* button = moveToiCloudPopUpButton_.data();
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    const bool shown = manager && manager->iCloudAvailable() && !representedURL_.isEmpty();
    button->setHidden(!shown);
    if (shown) {
        DatabasesManagerDatabaseInfoRef info = manager->databaseInfoForDatabaseURL(packageURL());
        // A database the manager does not know is treated like one that is not in the cloud: the
        // button offers the move.
        if (!info || !info->isICloudDatabase()) {
            button->setMaskImage(Images::imageNamed(QStringLiteral("ToolbariCloudAvailable")));
            tearDowniCloudButtonProgressTimer();
        } else if (!info->isUploading() || info->isUploaded() || info->percentageUploaded() >= 100) {
            button->setMaskImage(Images::imageNamed(QStringLiteral("ToolbariCloud")));
            tearDowniCloudButtonProgressTimer();
        } else if (!iCloudProgressRedrawTimer_) {
            button->setMaskImage(Images::imageNamed(QStringLiteral("ToolbariCloudProgress1")));
            startiCloudButtonProgressTimer();
        }
    }
    if (ButtonBar* top = topButtonBar()) top->alignViews();
}

std::unique_ptr<Menu> MainWindow::menuForiCloudButton()
{
    auto menu = std::make_unique<Menu>();
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    const QString url = packageURL();
    // An empty path or a missing manager leads to the other branch, so the menu always has one
    // move command, aimed at this window.
    if (manager && !url.isEmpty() && manager->isDatabaseAtURLInICloud(url)) {
        MenuItem* move = menu->addItemWithTitle(localizedString(QStringLiteral("_MainWindow_MoveFromiCloudMenuItem")),
                                                QStringLiteral("moveFromiCloud:"));
        move->setTarget(this);
        if (MyDocumentController* controller = MyDocumentController::shared()) {
            // The separator is added only once a sharing menu exists, so the menu does not end in
            // a bare line. release() gives the submenu out of this function's ownership, and the
            // menu item holds it from then on.
            if (std::unique_ptr<Menu> sharing = controller->iCloudSharingMenuForiCloudDatabaseAtURL(QUrl::fromLocalFile(url))) {
                menu->addItem(MenuItem::separatorItem());
                MenuItem* share = menu->addItemWithTitle(localizedString(QStringLiteral("_MainWindow_ShareICloudDatabase")));
                share->setSubmenu(sharing.release());
            }
        }
    } else {
        MenuItem* move = menu->addItemWithTitle(localizedString(QStringLiteral("_MainWindow_MoveToiCloudMenuItem")),
                                                QStringLiteral("moveToiCloud:"));
        move->setTarget(this);
    }
    return menu;
}

void MainWindow::moveToiCloud(QObject*)
{
    if (DatabasesManager* manager = DatabasesManager::sharedDatabasesManager()) manager->moveDatabaseAtURLToiCloud(packageURL());
}

void MainWindow::moveFromiCloud(QObject*)
{
    const QString table = QStringLiteral("AvailableTreesLayer");
    auto* alert = new Alert(this);
    alert->addButtonWithTitle(localizedString(QStringLiteral("_Common_CancelButton"), QStringLiteral("CoreCommon")));
    alert->addButtonWithTitle(localizedString(QStringLiteral("_AvailableTreesLayer_iCloudRemoveButton"), table));
    alert->setMessageText(localizedString(QStringLiteral("_AvailableTreesLayer_RemoveFromiCloudMessage"), table));
    alert->setInformativeText(localizedString(QStringLiteral("_AvailableTreesLayer_RemoveFromiCloudInformative"), table));
    alert->setIconName(QStringLiteral("DocIcon.icns"));
    QPointer<MainWindow> self(this);
    // The sheet returns at once and the answer arrives later, when the window may be gone; hence
    // the guarded pointer. The alert is deleted through the event loop because it is still running
    // this handler.
    alert->beginSheetModalForWindow(this, [self, alert](int response) {
        if (self) self->removeFromiCloudAlertDidEnd(response);
        alert->deleteLater();
    });
}

void MainWindow::removeFromiCloudAlertDidEnd(int returnCode)
{
    // Only this code starts the move; every other answer leaves the database where it is. The path
    // is read anew here, not when the sheet was opened.
    if (returnCode != 1001) return;
    if (DatabasesManager* manager = DatabasesManager::sharedDatabasesManager())
        manager->moveDatabaseAtURLFromiCloud(packageURL());
}

void MainWindow::startiCloudButtonProgressTimer()
{
    // One repeating timer at a time: overwriting a running one would lose the handle needed to
    // invalidate it.
    if (iCloudProgressRedrawTimer_) return;
    iCloudProgressRedrawTimer_ = RunLoop::main().scheduleTimer(this, CloudAnimationInterval, true,
                                                               [this](Timer&) { iCloudProgressRedrawTimerFired(); });
}

void MainWindow::tearDowniCloudButtonProgressTimer()
{
    if (iCloudProgressRedrawTimer_) iCloudProgressRedrawTimer_->invalidate();
    // Clearing the handle matters as much as stopping the timer, because updateiCloudButton() and
    // startiCloudButtonProgressTimer() take a set handle to mean that the animation is running.
    iCloudProgressRedrawTimer_.reset();
}

void MainWindow::iCloudProgressRedrawTimerFired()
{
    // Runs through the images 1 to 11 in a circle: 0 gives 1, 10 gives 11, and 11 gives 11 % 11 +
    // 1 = 1. A different number of images needs a different divisor.
    currentProgressMoveToiCloudButtonImageIndex_ = currentProgressMoveToiCloudButtonImageIndex_ % 11 + 1;
    if (moveToiCloudPopUpButton_)
        moveToiCloudPopUpButton_->setMaskImage(Images::imageNamed(
            QStringLiteral("ToolbariCloudProgress%1").arg(currentProgressMoveToiCloudButtonImageIndex_)));
}

void MainWindow::tearDowniCloudButton()
{
    tearDowniCloudButtonProgressTimer();
    // The button is hidden, not deleted, and may already be gone when the destructor calls this,
    // hence the check.
    if (moveToiCloudPopUpButton_) moveToiCloudPopUpButton_->hide();
}

#include "moc_MainWindow.cpp"
