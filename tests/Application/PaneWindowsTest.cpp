/*
 * These tests drive the windows around the panes: the window that draws a top strip and holds the
 * button bars, the deferred window for a single path, the main window from the document nib and
 * the start-up window. Small panes, sub-views, documents and widgets stand in for real content,
 * and the fixture registers their classes and nibs. Much of the windows' work is put off to the
 * end of the event or to a timer, so tests call finishEvent() or advance the test time before they
 * look at the result. The class registry, nib cache, user defaults and the animation switch are
 * shared by the whole process.
 */
#include "Classes/Application/AvailableTreesLayer.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/FunctionPanes/PathPaneContainerWindow.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Application/StartupWindowController.h"

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/FunctionPaneSubViewContainerView.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Layers/BlobsBackgroundView.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/Base/UserDefaults.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace PaneWindowsTestCpp {

using Platform::View;

// A pane with an empty content view, titled "Persons".
class PWPlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Static, because the class object answers for the name. It becomes the first half of the
    // window title, as in "Persons - Miller Family".
    static QString displayNameWithDescription(FunctionPaneDescription*) { return QStringLiteral("Persons"); }
    QString nibName() const override { return QStringLiteral("PWPlainPane"); }
};

// A multi-view pane: two sub-views stacked, the upper one a fifth high.
class PWMultiPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString displayNameWithDescription(FunctionPaneDescription*) { return QStringLiteral("Overview"); }
    // Supplies the layout as class defaults, which apply as long as no setting is stored. The
    // first key lists the sub-views to open, and each of them then has a layout entry under its
    // own name. The share of 0.2 gives the upper view about 60 of the pane's 300 points.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return QStringList{"PWUpper", "PWLower"};
        if (key == QLatin1String("PWUpper_layoutGridPath")) return QStringLiteral("L;0.2;H");
        if (key == QLatin1String("PWLower_layoutGridPath")) return QStringLiteral("R");
        return QVariant();
    }
    QString nibName() const override { return QStringLiteral("PWMultiPane"); }
};

// A view counting the presses that reach it.
class PressCountingView : public View {
    Q_OBJECT
public:
    using View::View;
    // Does not call the base version, so a press ends here and is counted once.
    void mouseDown(const Platform::Event&) override { ++presses; }
    int presses = 0;
};

// Common part of the two sub-views. It makes its content in code instead of loading a nib, and
// keeps a pointer to it so that tests can read the number of presses.
class PWSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    using BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController;
    static QVariant classDefaultValueForKey(const QString& key)
    {
        // Keeps the minimum small, so that the upper view fits with its fifth of the height and
        // both views leave room for the divider to move. Other keys go on to the base class.
        if (key == QLatin1String("minFrameSize")) return QStringLiteral("{50, 50}");
        return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
    }
    // The content view is set before the base version runs, so that the base already finds one
    // when it sets the sub-view up.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override
    {
        content = new PressCountingView(QRectF(0, 0, 100, 100));
        // Lets the content grow with the frame it is given. It starts at 100 by 100, and the
        // presses sent to the divider must find it wherever the sub-view reaches.
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        setContentView(content);
        BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    }
    // Does not own the view, and turns null by itself if the view is deleted first.
    QPointer<PressCountingView> content;
};
class PWUpper : public PWSubView {
    Q_OBJECT
public:
    using PWSubView::PWSubView;
    // The name belongs to the class, so it can be asked for before any sub-view exists.
    static QString subViewDisplayNameForClass() { return QStringLiteral("Persons"); }
};
class PWLower : public PWSubView {
    Q_OBJECT
public:
    using PWSubView::PWSubView;
    static QString subViewDisplayNameForClass() { return QStringLiteral("Events"); }
};

class PWDocument : public Platform::Document {
    Q_OBJECT
public:
    // Becomes the second half of a window title.
    QString displayName() const override { return QStringLiteral("Miller Family"); }
};

// The document's side of the "MyDocument" nib.
class FakeDocumentOwner : public QObject {
    Q_OBJECT
public:
    // The nib connects its outlets by name, and these invokable setters receive them. The pointers
    // below do not own what they are given, so the nib's top-level list has to keep the objects
    // alive.
    Q_INVOKABLE void setWindow(Platform::Window* w) { window = w; }
    Q_INVOKABLE void setMainWindow(Platform::Window* w) { mainWindow = w; }
    Q_INVOKABLE void setPathPaneContainerController(PathPaneContainerController* c) { controller = c; }
    QPointer<Platform::Window> window;
    QPointer<Platform::Window> mainWindow;
    QPointer<PathPaneContainerController> controller;
};

// A document controller whose import may or may not yield a document.
class PWDocumentController : public Platform::DocumentController {
    Q_OBJECT
public:
    // Invokable by name with the sender as its argument, in the form of an action. The count goes
    // up even when no document results, which lets a test tell a failed import from one that did
    // not run.
    Q_INVOKABLE void importGedcomFile(QObject*)
    {
        ++imports;
        // A new document in the controller's list is the only sign of success the import gives; it
        // returns nothing.
        if (importYieldsDocument) addDocument(new PWDocument);
    }
    bool importYieldsDocument = false;
    int imports = 0;
};

// A floating widget with an empty 100 by 80 view, needed only to have some widget open.
class PWFloatingWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    QString nibName() const override { return QStringLiteral("PWWidget"); }
};

// The name has to be one that the fixture registers, since the pane is later created from it. The
// second argument is left null.
FunctionPaneDescriptionRef describe(const char* paneName)
{
    return FunctionPaneDescription::create(QString::fromLatin1(paneName), nullptr);
}

QString renderPath(const QString& name)
{
    // Pictures are written only when this variable names a directory. Otherwise the empty result
    // tells the caller to skip them, so a normal run leaves no files behind.
    const QString dir = qEnvironmentVariable("PANE_WINDOWS_RENDER_DIR");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

// Sends a left-button mouse event to the widget of window at windowPoint (Qt
// pixels), through the application as the window system would.
QWidget* sendMouse(QWidget* window, QEvent::Type type, const QPoint& windowPoint)
{
    // childAt() gives the innermost visible child at the point, or null where there is only the
    // window itself.
    QWidget* target = window->childAt(windowPoint);
    if (!target) target = window;
    // The receiver expects the point in its own coordinates, so it is mapped from the window to
    // the target.
    const QPointF local = target->mapFrom(window, windowPoint);
    // Qt keeps the button that caused an event apart from the buttons held during it. A move has
    // no causing button but the left one held; a release is caused by the left one and leaves none
    // held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    // The event is delivered before this call returns, so it may live on the stack. Going through
    // the application lets event filters see it first.
    QApplication::sendEvent(target, &event);
    return target;
}

// Registers the classes and nibs used below before every test, and offers helpers to finish an
// event and to open a deferred window.
class PaneWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops nibs that earlier suites may have left under the same names.
        NibCache::removeAllNibs();
        registerClassesFoundationClasses();
        auto& registry = Platform::ClassRegistry::shared();
        // The base pane class comes before the two test panes, which name it as their superclass.
        registerBaseFunctionPaneControllerClass(registry);
        registry.registerClass<BaseFunctionPaneControllerClassOf<PWPlainPane>>(QStringLiteral("PWPlainPane"),
                                                                              QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<PWMultiPane>>(QStringLiteral("PWMultiPane"),
                                                                              QStringLiteral("BaseFunctionPaneController"));
        // The base of the sub-views is registered here with no superclass. PWUpper and PWLower
        // follow, since they refer to it by name.
        registry.registerClass<PreferenceSavingPaneControllerClassOf<BaseFunctionPaneContainerSubViewController,
                                                                     BaseFunctionPaneContainerSubViewControllerClass>>(
            QStringLiteral("BaseFunctionPaneContainerSubViewController"), QString());
        registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<PWUpper>>(
            QStringLiteral("PWUpper"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
        registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<PWLower>>(
            QStringLiteral("PWLower"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
        PathPaneContainerController::registerNib();
        // The owner of the nib is the pane being loaded, and the outlet makes this plain view its
        // content.
        Platform::Nib::registerNib(QStringLiteral("PWPlainPane"), [](Platform::NibContext& nib) {
            View* content = nib.make<View>(QRectF(0, 0, 300, 300));
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
        Platform::Nib::registerNib(QStringLiteral("PWMultiPane"), [](Platform::NibContext& nib) {
            auto* content = nib.make<FunctionPaneContainerView>(QRectF(0, 0, 300, 300));
            content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
            // The container gets its pane from the nib's owner. It needs the pane to find out
            // which sub-views to open and how to lay them out.
            content->setFunctionPaneController(qobject_cast<BaseFunctionPaneController*>(nib.owner()));
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
        Platform::Nib::registerNib(QStringLiteral("PWWidget"), [](Platform::NibContext& nib) {
            View* content = nib.make<View>(QRectF(0, 0, 100, 80));
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
    }
    void TearDown() override
    {
        // Finishes pending work while the nibs and classes of the test are still in place, and
        // only then empties the cache.
        finishEvent();
        // Panes load their nibs through the cache: later suites register their own builders.
        NibCache::removeAllNibs();
    }

    static void finishEvent()
    {
        // First runs what was put off to the end of the pass, which may itself ask for deletions.
        // Deferred deletions have to be sent by name, because without a running event loop Qt does
        // not deliver them on its own.
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A deferred window showing one pane of the given class.
    std::unique_ptr<PathPaneDeferedWindowController> deferedWindow(const char* paneName)
    {
        // The window is created by asking for it, and finishEvent() then lets the pane load and
        // take its place. The caller owns the controller and has to keep it for as long as it uses
        // the window.
        auto controller = std::make_unique<PathPaneDeferedWindowController>(describe(paneName), nullptr);
        controller->window()->show();
        finishEvent();
        return controller;
    }
};

// Runs an action and counts the notifications of one name posted meanwhile, from whatever object.
// If lastObject is given it receives the sender of the last one, and it keeps its old value when
// none arrives.
int countNotifications(const QString& name, const std::function<void()>& action, QVariant* lastObject = nullptr)
{
    int count = 0;
    // The block refers to local variables, and so does the observer's life: it is destroyed when
    // the function returns, which ties the observation to this call.
    QObject observer;
    Platform::NotificationCenter::defaultCenter().addObserver(&observer, name, QVariant(),
                                                              [&](const Platform::Notification& n) {
                                                                  ++count;
                                                                  if (lastObject) *lastObject = n.object;
                                                              });
    action();
    return count;
}

} // namespace PaneWindowsTestCpp

using namespace PaneWindowsTestCpp;

// ---------------------------------------------------------------------------
// Background

TEST_F(PaneWindowsTest, BackgroundStripHeightAndColoursFollowMainStateAndFullScreen)
{
    // Main state and full screen are independent: the first decides the grey values, the second
    // the height of the strip. The four rows cover every combination.
    struct Case {
        const char* name;
        bool main;
        bool fullScreen;
        int strip;
        int top;    // grey value at the top
        int bottom; // just above the line
    };
    const Case cases[] = {
        {"main window", true, false, 55, 231, 210},
        {"main window in full screen", true, true, 33, 231, 210},
        {"other window", false, false, 55, 246, 246},
        {"other window in full screen", false, true, 33, 246, 246},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathPaneContainerWindow window(QSizeF(300, 200));
        // A second window exists in every row, but it comes to the front only where the first one
        // must lose its main state.
        PathPaneContainerWindow other(QSizeF(300, 200));
        window.makeKeyAndOrderFront();
        if (!c.main) other.makeKeyAndOrderFront();
        ASSERT_EQ(window.isMainWindow(), c.main);
        // Posts the notification instead of really entering full screen, which would depend on the
        // window system. The window has to be the object, because that tells it that the notice
        // concerns itself.
        if (c.fullScreen)
            Platform::NotificationCenter::defaultCenter().postNotificationName(
                PathPaneContainerWindow::WindowWillEnterFullScreenNotification, QVariant::fromValue<QObject*>(&window));
        // Called by hand so that the background is drawn with the state just set up, without
        // changing the size.
        window.windowDidResize();

        const QImage image = window.backgroundImage();
        ASSERT_EQ(image.size(), QSize(300, 200));
        // The strip is a gradient, so its first row may differ slightly from the pure end colour;
        // the tolerance allows for that.
        EXPECT_NEAR(qRed(image.pixel(150, 0)), c.top, 2);
        // The strip's last row holds the line, so the gradient ends one row earlier. For a strip
        // of 55 that is row 53, with the line in row 54 and white from row 55.
        EXPECT_NEAR(qRed(image.pixel(150, c.strip - 2)), c.bottom, 2);
        // The line: black at 25 % over the strip's last row.
        EXPECT_NEAR(qRed(image.pixel(150, c.strip - 1)), c.bottom * 0.75, 3);
        EXPECT_EQ(image.pixel(150, c.strip), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(10, 199), qRgb(255, 255, 255));
        // The drawn image must also be what the window is filled with, so the palette's brush has
        // to carry the same picture.
        EXPECT_EQ(window.palette().brush(QPalette::Window).textureImage(), image);
    }
}

TEST_F(PaneWindowsTest, BackgroundRepaintsOnResizeAndLeavingFullScreen)
{
    PathPaneContainerWindow window(QSizeF(300, 200));
    window.show();
    // The variant holds a QObject pointer and not the window's own type, so that it matches the
    // form in which the window is registered as the object.
    const QVariant self = QVariant::fromValue<QObject*>(&window);
    auto& center = Platform::NotificationCenter::defaultCenter();
    center.postNotificationName(PathPaneContainerWindow::WindowWillEnterFullScreenNotification, self);
    EXPECT_TRUE(window.isInFullScreenMode());
    // The notification changes the mode, and the new size then causes a drawing with it. Row 40 is
    // a good probe: it lies below a strip of 33 but inside one of 55.
    window.resize(320, 240);
    EXPECT_EQ(window.backgroundImage().size(), QSize(320, 240));
    EXPECT_EQ(window.backgroundImage().pixel(5, 40), qRgb(255, 255, 255)); // below the 33-point strip

    center.postNotificationName(PathPaneContainerWindow::WindowWillExitFullScreenNotification, self);
    EXPECT_FALSE(window.isInFullScreenMode());
    window.resize(300, 200);
    EXPECT_NE(window.backgroundImage().pixel(5, 40), qRgb(255, 255, 255)); // inside the 55-point strip
}

// ---------------------------------------------------------------------------
// First responder

TEST_F(PaneWindowsTest, OnlyASuccessfulFirstResponderChangeIsAnnounced)
{
    PathPaneContainerWindow window(QSizeF(300, 200));
    auto* content = new View(QRectF(0, 0, 300, 200));
    window.setContentView(content);
    // Three candidates: one that can take the focus, one that is disabled, and one that belongs to
    // no part of this window. Only the first may be announced.
    auto* field = new QLineEdit(content);
    auto* disabled = new QLineEdit(content);
    disabled->setEnabled(false);
    QLineEdit foreign;
    window.show();

    const QString name = PathPaneContainerWindow::ControlDidBecomeFirstResponderNotification;
    QVariant object;
    // The announcement must come exactly once and carry the control, so that listeners know which
    // one is meant.
    EXPECT_EQ(countNotifications(name, [&] { EXPECT_TRUE(window.makeFirstResponder(field)); }, &object), 1);
    EXPECT_EQ(object.value<QObject*>(), field);
    // A refused change returns false and stays silent, so listeners do not take a disabled control
    // for the current one.
    EXPECT_EQ(countNotifications(name, [&] { EXPECT_FALSE(window.makeFirstResponder(disabled)); }), 0);
    EXPECT_EQ(countNotifications(name, [&] { EXPECT_FALSE(window.makeFirstResponder(&foreign)); }), 0);
    // None: the window itself answers.
    EXPECT_EQ(countNotifications(name, [&] { EXPECT_TRUE(window.makeFirstResponder(nullptr)); }, &object), 1);
    EXPECT_EQ(object.value<QObject*>(), &window);
}

TEST_F(PaneWindowsTest, FocusIsAnnouncedWithTheFieldItselfForTheEditorOfAMultiLineField)
{
    PathPaneContainerWindow window(QSizeF(300, 200));
    auto* content = new View(QRectF(0, 0, 300, 200));
    window.setContentView(content);
    auto* single = new QLineEdit(content);
    auto* multi = new Platform::MultiLineTextField(QRectF(10, 40, 200, 60), content);
    // Qt gives real keyboard focus only within the active window. Both calls are needed for the
    // direct setFocus() calls below to produce focus events.
    window.makeKeyAndOrderFront();
    QApplication::setActiveWindow(&window);

    const QString name = PathPaneContainerWindow::ControlDidBecomeFirstResponderNotification;
    QVariant object;
    // The multi-line field edits through an inner text view, yet the announcement has to name the
    // field that the caller passed.
    EXPECT_EQ(countNotifications(name, [&] { EXPECT_TRUE(window.makeFirstResponder(multi)); }, &object), 1);
    EXPECT_EQ(object.value<QObject*>(), multi);
    // Focus the user moves (a click, Tab) reaches the widgets directly.
    EXPECT_EQ(countNotifications(name, [&] { single->setFocus(Qt::MouseFocusReason); }, &object), 1);
    EXPECT_EQ(object.value<QObject*>(), single);
    // Here the inner view gets the focus straight from Qt. The window has to find the field around
    // it, or listeners would be told of a view they do not know.
    EXPECT_EQ(countNotifications(name, [&] { multi->textView()->setFocus(Qt::TabFocusReason); }, &object), 1);
    EXPECT_EQ(object.value<QObject*>(), multi);
}

// ---------------------------------------------------------------------------
// Deferred windows

TEST_F(PaneWindowsTest, DeferedWindowShowsTheDescriptionAsItsRootWithItsOwnBars)
{
    auto controller = deferedWindow("PWPlainPane");
    auto* window = controller->pathPaneContainerWindow();
    ASSERT_NE(window, nullptr);
    PathPaneContainerController* panes = controller->pathPaneContainerController();
    ASSERT_NE(panes, nullptr);
    ASSERT_NE(panes->functionPaneDescriptionContainer(), nullptr);
    // The path starts with the described pane alone, so that pane is both root and current one.
    EXPECT_EQ(panes->functionPaneDescriptionContainer()->functionPaneDescriptions().size(), 1);
    EXPECT_NE(dynamic_cast<PWPlainPane*>(panes->currentPaneController()), nullptr);
    EXPECT_EQ(panes->pathPaneBackgroundView()->shadowMode(), 2);
    // The window registered the controller and handed it its path bar, which sits in the top bar.
    EXPECT_EQ(window->pathPaneContainerController(), panes);
    // Controller and window must share the same bars. With two separate ones, the controller would
    // fill a bar that is not on screen.
    EXPECT_EQ(panes->pathButtonBarView(), window->pathButtonBarView());
    EXPECT_EQ(panes->bottomButtonBar(), window->bottomButtonBar());
    ASSERT_NE(window->topButtonBar(), nullptr);
    EXPECT_TRUE(window->topButtonBar()->customLayoutedViews().contains(window->pathButtonBarView()));
    // As the delegate the window is told when the bar is laid out, and it then gives the path bar
    // its frame.
    EXPECT_EQ(window->topButtonBar()->delegate(), window);
    EXPECT_FALSE(window->topButtonBar()->drawBlackLineAtTop());
    EXPECT_FALSE(window->topButtonBar()->drawBlackLineAtBottom());
    EXPECT_TRUE(window->bottomButtonBar()->drawBlackLineAtTop());
    EXPECT_EQ(window->topButtonBar()->spaceBetweenViews(), 8);
    // The behaviour is a set of flags, so only this one is tested and others may be set beside it.
    EXPECT_TRUE(window->collectionBehavior() & PathPaneContainerWindow::WindowCollectionBehaviorFullScreenPrimary);
}

TEST_F(PaneWindowsTest, DeferedWindowTitleAndFrameFollowTheDocumentWindow)
{
    PWDocument document;
    auto* controller = new PathPaneDeferedWindowController(describe("PWPlainPane"), &document);
    // Adding the controller connects the window with the document, whose name then appears in the
    // title.
    document.addWindowController(controller);
    EXPECT_EQ(controller->window()->title(), QStringLiteral("Persons - Miller Family"));
    EXPECT_EQ(controller->pathPaneContainerController()->document(), &document);

    // Going deeper adds to this window's path; the title keeps the root's name.
    controller->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(describe("PWMultiPane"));
    controller->synchronizeWindowTitleWithDocumentName();
    EXPECT_EQ(controller->window()->title(), QStringLiteral("Persons - Miller Family"));

    // The new window is shifted by 32 points and keeps its size: x goes from 100 to 132 and y from
    // 300 to 268.
    EXPECT_EQ(PathPaneDeferedWindowController::deferedWindowFrameForDocumentWindowFrame(QRectF(100, 300, 800, 560)),
              QRectF(132, 268, 800, 560));
    // In AppKit's screen space down is a smaller y: on screen 32 pixels lower.
    PathPaneContainerWindow documentWindow(QSizeF(800, 560));
    // Geometry is in Qt's space with y growing downwards, while frame() uses the flipped one.
    // Going through both shows that the shift has the right direction: 80 becomes 112 on screen.
    documentWindow.setGeometry(QRect(100, 80, 800, 560));
    auto* window = controller->pathPaneContainerWindow();
    window->setFrame(PathPaneDeferedWindowController::deferedWindowFrameForDocumentWindowFrame(documentWindow.frame()));
    EXPECT_EQ(window->geometry(), QRect(132, 112, 800, 560));
}

// ---------------------------------------------------------------------------
// Menu validation and actions

TEST_F(PaneWindowsTest, MenuItemsFollowThePathHistoryAndFloatingWidgets)
{
    auto controller = deferedWindow("PWPlainPane");
    auto* window = controller->pathPaneContainerWindow();
    FunctionPaneDescriptionsContainer* path = controller->pathPaneContainerController()->functionPaneDescriptionContainer();
    // Validation goes by the action name of an item, not by its title. The fourth item has an
    // action the window does not treat, and such items stay enabled.
    Platform::MenuItem close(QStringLiteral("Close Pane"), QStringLiteral("closeCurrentPane:"));
    Platform::MenuItem back(QStringLiteral("Back"), QStringLiteral("goBackInHistory:"));
    Platform::MenuItem forward(QStringLiteral("Forward"), QStringLiteral("goForwardInHistory:"));
    Platform::MenuItem other(QStringLiteral("Other"), QStringLiteral("somethingElse:"));

    // One pane: nothing to close, no history.
    EXPECT_FALSE(window->validateMenuItem(&close));
    EXPECT_FALSE(window->validateMenuItem(&back));
    EXPECT_FALSE(window->validateMenuItem(&forward));
    EXPECT_TRUE(window->validateMenuItem(&other));

    // The second pane makes the path two long, so there is something to close, and it adds a
    // history step to go back to.
    path->addFunctionPaneDescription(describe("PWPlainPane"), true);
    EXPECT_TRUE(window->validateMenuItem(&close));
    EXPECT_TRUE(window->validateMenuItem(&back));
    {
        // A floating widget open: no history moves.
        View anchor(QRectF(0, 0, 300, 200));
        // The widget is placed relative to its anchor, so the anchor needs a position on screen
        // and has to be visible.
        anchor.setGeometry(QRect(200, 200, 300, 200));
        anchor.show();
        PWFloatingWidget widget;
        // Any visible floating widget blocks the history, even one that has nothing to do with
        // this window. Closing a pane is still allowed.
        widget.showAtPoint(QPointF(10, 10), &anchor);
        ASSERT_TRUE(BaseFloatingWidget::isAnyWidgetVisible());
        EXPECT_FALSE(window->validateMenuItem(&back));
        EXPECT_TRUE(window->validateMenuItem(&close));
    }
    // The widget and its anchor are gone at the end of the block. Whatever they put off is
    // finished here, before the path changes.
    finishEvent();

    // Closing takes the last pane off the path and leaves the root, so the item is disabled again.
    // It is a new step in the history and not a move back, hence nothing to go forward to yet.
    window->closeCurrentPane(nullptr);
    EXPECT_EQ(path->functionPaneDescriptions().size(), 1);
    EXPECT_FALSE(window->validateMenuItem(&close));
    ASSERT_FALSE(path->canGoForwardInHistory());
    // Moving back is what makes a forward step available, and moving forward uses it up again.
    window->goBackInHistory(nullptr);
    EXPECT_TRUE(path->canGoForwardInHistory());
    EXPECT_TRUE(window->validateMenuItem(&forward));
    window->goForwardInHistory(nullptr);
    EXPECT_FALSE(path->canGoForwardInHistory());
    EXPECT_FALSE(window->validateMenuItem(&forward));
}

TEST_F(PaneWindowsTest, PathBarFillsTheRoomBetweenTheBarsGroups)
{
    PathPaneContainerWindow window(QSizeF(600, 200));
    // A bar on its own, not one of the window's, so the widths of both groups are known and the
    // window is used only as the delegate.
    ButtonBar bar(QRectF(0, 0, 600, 33));
    bar.addView(new View(QRectF(0, 0, 50, 24)), false, ButtonBarPositionLeft);
    bar.addView(new View(QRectF(0, 0, 48, 24)), false, ButtonBarPositionRight);
    // The widths are asked from the bar and not taken as 50 and 48, because the bar may count
    // spacing as well.
    const qint64 left = bar.widthOfCurrentLeftViews();
    const qint64 right = bar.widthOfCurrentRightViews();
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);

    // The odd width of 600.75 shows the rounding. If the right group took 60 points, the room
    // would end at 528.75, cut to 528, and the left group's width would be subtracted after that.
    // Position and height are passed on unchanged.
    window.buttonBar(&bar, {}, QRectF(0, 2, 600.75, 33));
    // The room up to 12 points before the right group, cut to whole points.
    EXPECT_EQ(window.pathButtonBarView()->frame(), QRectF(left, 2, std::trunc(600.75 - right - 12) - left, 33));
}

TEST_F(PaneWindowsTest, PrintingQuestionsGoToTheCurrentPane)
{
    auto controller = deferedWindow("PWPlainPane");
    auto* window = controller->pathPaneContainerWindow();
    BaseFunctionPaneController* pane = controller->pathPaneContainerController()->currentPaneController();
    ASSERT_NE(pane, nullptr);
    // The window has no printing settings of its own. Its answers are compared with the pane's and
    // not with fixed values, so the test holds whatever the pane's defaults are.
    EXPECT_EQ(window->horizontalPagination(), pane->horizontalPagination());
    EXPECT_EQ(window->verticalPagination(), pane->verticalPagination());
    EXPECT_EQ(window->objectForPrinting(), pane->objectForPrinting());
    // These two answers are given with a pane on show, so a current pane alone does not make the
    // window print without a document.
    EXPECT_FALSE(window->handlesPrintingWithoutDocument());
    EXPECT_FALSE(window->printNowWithoutDocument());
}

// ---------------------------------------------------------------------------
// Divider drags

TEST_F(PaneWindowsTest, DividerDragIsRoutedPastTheSubViewsOtherClicksReachThem)
{
    // Opens the pane with two stacked sub-views and a divider between them. The drag has to reach
    // the container although a sub-view lies on top of the divider's edge.
    auto controller = deferedWindow("PWMultiPane");
    auto* window = controller->pathPaneContainerWindow();
    auto* container = qobject_cast<FunctionPaneContainerView*>(
        controller->pathPaneContainerController()->currentPaneController()->contentView());
    ASSERT_NE(container, nullptr);
    // The sub-views are found by the names under which their classes are registered. The content
    // pointers are checked too, since the press counts are read from them.
    auto* upper = dynamic_cast<PWSubView*>(container->functionPaneSubViewControllerWithName(QStringLiteral("PWUpper")));
    auto* lower = dynamic_cast<PWSubView*>(container->functionPaneSubViewControllerWithName(QStringLiteral("PWLower")));
    ASSERT_TRUE(upper && lower && upper->content && lower->content);

    // A point of the divider, found down the middle of the pane; the press
    // lands on a view that would take it itself.
    const int x = container->mapTo(window, QPoint(container->width() / 2, 0)).x();
    // Asks the container whether a press at this height would catch the divider, without sending
    // one. The point has to be turned into the event's base coordinates first, as its y axis
    // differs from that of Qt.
    auto hits = [&](int y) {
        const QPointF base = Platform::Event::baseLocation(window, QPointF(x, y));
        return container->checkForSplitterHitWithEvent(
            Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, base, 0, 0, window, 1));
    };
    int dividerY = -1;
    // Goes down from the top and stops at the first row that hits the divider while another view
    // than the container lies there. A row where the container is on top would get its press
    // without any redirection and prove nothing.
    for (int y = 0; y < window->height() && dividerY < 0; ++y)
        if (hits(y) && window->childAt(QPoint(x, y)) != container) dividerY = y;
    ASSERT_GE(dividerY, 0) << "no divider inside a sub-view's frame";
    const QRectF upperFrame = upper->view()->frame();

    sendMouse(window, QEvent::MouseButtonPress, QPoint(x, dividerY));
    // From the press on, the window sends mouse events to the container. The sub-views have
    // counted no press, so the event was caught before it was delivered.
    EXPECT_EQ(window->viewToRedirectMouseEvents(), container);
    EXPECT_NE(container->splitterDragNode(), nullptr);
    EXPECT_EQ(upper->content->presses + lower->content->presses, 0);
    // The pointer is now over the lower sub-view, which would normally receive the move. The drag
    // goes on only because the redirection is still in force; the release ends it.
    sendMouse(window, QEvent::MouseMove, QPoint(x, dividerY + 60));
    sendMouse(window, QEvent::MouseButtonRelease, QPoint(x, dividerY + 60));
    EXPECT_EQ(window->viewToRedirectMouseEvents(), nullptr);
    EXPECT_EQ(container->splitterDragNode(), nullptr);
    // The upper view grows by the distance of the drag. A few points of tolerance allow for
    // rounding and for where on the divider it was caught.
    EXPECT_NEAR(upper->view()->frame().height(), upperFrame.height() + 60, 3);

    // A click inside the lower sub-view's content reaches it.
    const QPoint inside = lower->content->mapTo(window, lower->content->rect().center());
    sendMouse(window, QEvent::MouseButtonPress, inside);
    sendMouse(window, QEvent::MouseButtonRelease, inside);
    // Exactly one press also shows that none of the earlier events got through late.
    EXPECT_EQ(lower->content->presses, 1);
    EXPECT_EQ(window->viewToRedirectMouseEvents(), nullptr);
}

// ---------------------------------------------------------------------------
// The document's nib

TEST_F(PaneWindowsTest, DocumentNibGivesAMainWindowWhosePaneAreaShowsThePath)
{
    // The nib must be registered before it is instantiated by name; the fixture does not do this
    // one.
    MainWindow::registerDocumentNib();
    FakeDocumentOwner owner;
    // Keeps the top-level objects for the whole test. The owner has only weak pointers to them.
    QList<Platform::QObjectPointer> topLevel;
    ASSERT_TRUE(Platform::Nib(MainWindow::DocumentNibName).instantiateWithOwner(&owner, &topLevel));
    auto* window = qobject_cast<MainWindow*>(owner.window.data());
    ASSERT_NE(window, nullptr);
    // Two outlets lead to the same window, so the owner can reach it under either name.
    EXPECT_EQ(owner.mainWindow, window);
    PathPaneContainerController* panes = owner.controller.data();
    ASSERT_NE(panes, nullptr);
    // The owner of the nib is passed on as the document of the panes, though here it is a plain
    // object.
    EXPECT_EQ(panes->document(), &owner);
    EXPECT_EQ(window->pathPaneContainerController(), panes);
    // The controller knows its delegate by the protocol type. The cast brings the window to that
    // type first, so that like pointers are compared.
    EXPECT_EQ(panes->placeholderDelegate(), static_cast<PathPaneContainerControllerPlaceholderDelegateProtocol*>(window));
    EXPECT_EQ(panes->bottomButtonBar(), window->bottomButtonBar());
    EXPECT_EQ(panes->pathButtonBarView(), window->pathButtonBarView());

    // Without a path the placeholder comes after its delay.
    window->show();
    // Moves the test time past the delay, so the placeholder can appear without real waiting.
    Testing::advance(0.3);
    EXPECT_NE(qobject_cast<PathPaneContainerControllerTextAndImagePlaceholder*>(panes->currentPlaceholder()), nullptr);

    // The local reference keeps the path alive while the controller is given the bare pointer.
    auto path = FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(describe("PWMultiPane"));
    panes->setFunctionPaneDescriptionContainer(path.get());
    // The pane is loaded and placed at the end of the event, so the checks have to wait for that.
    finishEvent();
    BaseFunctionPaneController* pane = panes->currentPaneController();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->contentView(), nullptr);
    EXPECT_TRUE(window->isAncestorOf(pane->contentView()));
    // A shown pane replaces the placeholder; both at once would overlap in the same area.
    EXPECT_EQ(panes->currentPlaceholder(), nullptr);
    // The pane area lies between the bars.
    const QRect area = pane->contentView()->geometry().translated(pane->contentView()->parentWidget()->mapTo(window, QPoint()));
    // The area was mapped to window coordinates above, since the pane's geometry counts from its
    // parent. It may not begin before the strip ends.
    EXPECT_GE(area.top(), int(PathPaneContainerWindow::BackgroundStripHeight));
    EXPECT_LE(area.bottom(), window->height() - 32);

    // The size and the front position matter for the picture only, which is taken when a directory
    // has been set.
    window->resize(1000, 640);
    window->makeKeyAndOrderFront();
    if (const QString file = renderPath(QStringLiteral("main-window.png")); !file.isEmpty()) window->grab().save(file);
}

TEST_F(PaneWindowsTest, PlaceholderContentByCategory)
{
    // Category and presence of persons together choose the content. The flag decides the ending of
    // the text key: true gives "_PersonsPresent" and false "_NoPersonsPresent".
    struct Case {
        const char* category;
        bool persons;
        const char* image;
        const char* key;
    };
    const Case cases[] = {
        {"editCategory", true, "EditPanePlaceholder", "_PathPanePlaceholder_EditCategory_PersonsPresent"},
        {"viewCategory", false, "ViewPanePlaceholder", "_PathPanePlaceholder_ViewCategory_NoPersonsPresent"},
        {"reportsCategory", true, "ReportsPanePlaceholder", "_PathPanePlaceholder_ReportsCategory_PersonsPresent"},
        {"publishCategory", false, "ExportPanePlaceholder", "_PathPanePlaceholder_PublishCategory_NoPersonsPresent"},
        {"toolsCategory", true, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // A static function, so the choice can be tested without a window or a document.
        const auto content = MainWindow::placeholderContentForCategory(QString::fromLatin1(c.category), c.persons);
        EXPECT_EQ(content.imageName, QString::fromLatin1(c.image));
        EXPECT_EQ(content.textKey, QString::fromLatin1(c.key));
    }
}

// ---------------------------------------------------------------------------
// The start-up window

TEST_F(PaneWindowsTest, StartupWindowOpensClosesAndRestartsItsBackground)
{
    StartupWindowController controller;
    // Opening creates the window, so it can be asked for only after this call.
    controller.open(nullptr);
    Platform::Window* window = controller.startupWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    ASSERT_NE(controller.blobsBackgroundView(), nullptr);
    EXPECT_TRUE(controller.blobsBackgroundView()->isAnimating());
    // The layout from the bottom up: info 185 below the top, the bar's border line only.
    EXPECT_EQ(controller.appInfoContainerLayer()->frame(), QRectF(20, 415, 860, 160));
    // Counted within the info container, which the logo fills completely, so its origin is zero.
    EXPECT_EQ(controller.appLogoLayer()->frame(), QRectF(0, 0, 860, 160));
    // One point wider than the window on the left, the right and the bottom: -1 and 902 for a
    // width of 900. The border on those sides falls outside and only the top line is seen.
    EXPECT_EQ(controller.bottomButtonBarBackground()->frame(), QRectF(-1, -1, 902, 50));
    // Half of the container's width less 24, which is 406.
    EXPECT_EQ(controller.appVersionLayer()->frame().x(), 860 / 2 - 24);
    EXPECT_EQ(controller.appVersionLayer()->frame().height(), 22);
    EXPECT_TRUE(controller.appVersionLayer()->string().contains(QCoreApplication::applicationVersion()));

    if (const QString file = renderPath(QStringLiteral("startup-window.png")); !file.isEmpty()) {
        // Gives the background two seconds to move before the picture is taken.
        Testing::advance(2);
        window->grab().save(file);
    }

    controller.close(nullptr);
    EXPECT_FALSE(window->isVisible());
    // The window is hidden at once, while the background's stop is checked a moment of test time
    // later.
    Testing::advance(0.02);
    EXPECT_FALSE(controller.blobsBackgroundView()->isAnimating());

    // A second opening reuses the window and restarts the background.
    controller.open(nullptr);
    // The same pointer as before, so the layers and observers set up for the first opening stay in
    // use.
    EXPECT_EQ(controller.startupWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller.blobsBackgroundView()->isAnimating());
    controller.close(nullptr);
    Testing::advance(0.02);
}

TEST_F(PaneWindowsTest, StartupWindowClosesAfterAnImportOnlyWhenADocumentResults)
{
    PWDocumentController documents;
    StartupWindowController controller;
    // Set before anything is opened, so that the import goes to this controller and its documents
    // are the ones looked at.
    controller.setDocumentController(&documents);

    // The backup manager opens the chooser first.
    controller.manageBackups(nullptr);
    ASSERT_NE(controller.startupWindow(), nullptr);
    EXPECT_TRUE(controller.startupWindow()->isVisible());

    // The button is passed as the sender, as a click would do. This import runs but yields
    // nothing, and the chooser must stay so that the user can pick something else.
    controller.importGedcom(controller.importGEDButton());
    EXPECT_EQ(documents.imports, 1);
    EXPECT_TRUE(controller.startupWindow()->isVisible());

    // The second import is the same call with the opposite outcome, so the closing can only be due
    // to the new document.
    documents.importYieldsDocument = true;
    controller.importGedcom(controller.importGEDButton());
    EXPECT_EQ(documents.imports, 2);
    EXPECT_FALSE(controller.startupWindow()->isVisible());
    Testing::advance(0.02);
}

TEST_F(PaneWindowsTest, StartupWindowShowsTheTreeStripAndBlursTheTitleOnEveryOpening)
{
    // The sweep runs in time here, not all at once.
    const bool wasImmediate = Platform::Layer::animationsCompleteImmediately();
    // The switch applies to all layers of the process. Its former value is put back at the end, or
    // later tests would run with timed animations.
    Platform::Layer::setAnimationsCompleteImmediately(false);
    StartupWindowController controller;
    controller.open(nullptr);
    AvailableTreesLayer* strip = controller.availableTreesLayer();
    ASSERT_NE(strip, nullptr);
    // The strip: 290 points high, 80 above the bottom, the whole width.
    EXPECT_EQ(strip->frame(), QRectF(0, 80, 900, 290));
    // The strip keeps itself up to date only while the window is open. Closing turns this off and
    // reopening turns it on again.
    EXPECT_TRUE(strip->updatesEnabled());
    // The newsletter button leads nowhere in this build and stays hidden.
    ASSERT_NE(controller.newsletterSubscriptionButton(), nullptr);
    EXPECT_TRUE(controller.newsletterSubscriptionButton()->isHidden());

    Platform::Layer* info = controller.appInfoContainerLayer();
    // The blur is not there at the start. It is present after 1.6 seconds and gone again at 3.8
    // seconds in all, so the filter exists only during the sweep.
    EXPECT_TRUE(info->blurFilterName().isEmpty());
    Testing::advance(1.6);
    EXPECT_EQ(info->blurFilterName(), QStringLiteral("zoom"));
    // The filter alone would be a fixed blur; this animation is what changes its strength over
    // time.
    EXPECT_TRUE(info->animationForKey(QStringLiteral("amount")));
    Testing::advance(2.2);
    EXPECT_TRUE(info->blurFilterName().isEmpty());

    controller.close(nullptr);
    EXPECT_FALSE(strip->updatesEnabled());
    controller.open(nullptr);
    EXPECT_TRUE(strip->updatesEnabled());
    // The same wait as after the first opening, which shows that the sweep is scheduled anew each
    // time and not once per controller.
    Testing::advance(1.6);
    EXPECT_EQ(info->blurFilterName(), QStringLiteral("zoom"));
    controller.close(nullptr);
    // Lets the running sweep come to its end before the switch is set back.
    Testing::advance(3);
    Platform::Layer::setAnimationsCompleteImmediately(wasImmediate);
}

TEST_F(PaneWindowsTest, TheNewsletterIsOfferedByItselfOnlyInTheFifthRunAndOnce)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Four is the run just before the offer and five the one that makes it, so the pair shows that
    // the offer does not come early.
    for (const qint64 count : {qint64(4), qint64(5)}) {
        // Written before the controller exists, so that the count is in place whenever it is read.
        // The setting stays in the defaults, and the second pass overwrites it.
        defaults->setInteger(count, QStringLiteral("LaunchCountV74"));
        // A new controller for each count, because it remembers whether the sheet was shown.
        StartupWindowController controller;
        controller.open(nullptr);
        EXPECT_EQ(controller.didShowNewsletterSheet(), count == 5) << count;
        controller.close(nullptr);
        controller.open(nullptr);
        // After a second opening with the same count the answer is unchanged: still false for 4
        // and still true for 5.
        EXPECT_EQ(controller.didShowNewsletterSheet(), count == 5);
        controller.close(nullptr);
        // Lets work started by opening and closing run out before the controller is destroyed.
        Testing::advance(1);
    }
}

#include "PaneWindowsTest.moc"
