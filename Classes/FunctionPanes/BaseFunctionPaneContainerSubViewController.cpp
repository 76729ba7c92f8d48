/*
 * Runs one sub view of a function pane: it loads the content view from a nib, builds a wrapper
 * view with an optional bottom button bar, lays both out and names the settings kept for each
 * pane. initWithFunctionPaneContainerView has to come first, since the pane, its description and
 * its context are all reached through that container. The content and the bar enter the wrapper
 * only when hideContentView is called to show them. A derived controller swaps views in and out of
 * the content area and can show a loading indicator there.
 */
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneLayoutGrid.h"
#include "Classes/FunctionPanes/FunctionPaneSubViewContainerView.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Window.h"

#include <QRegularExpression>
#include <cfloat>
#include <cmath>

using namespace Platform;

namespace BaseFunctionPaneContainerSubViewControllerDetail {

// A number as %g writes it: six significant digits, the shorter of the fixed
// and exponent forms, trailing zeros dropped.
QString shortestGeneralForm(qreal value)
{
    return QString::number(value, 'g', 6);
}

} // namespace BaseFunctionPaneContainerSubViewControllerDetail

// ---------------------------------------------------------------- SubViewFrameSizes

namespace SubViewFrameSizes {

// Six digits make the round trip through sizeFromString inexact for large values: a width of
// 1234567 is written as 1.23457e+06 and read back as 1234570.
QString stringFromSize(const QSizeF& size)
{
    using BaseFunctionPaneContainerSubViewControllerDetail::shortestGeneralForm;
    return QStringLiteral("{%1, %2}").arg(shortestGeneralForm(size.width()), shortestGeneralForm(size.height()));
}

QSizeF sizeFromString(const QString& text, bool* ok)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*,\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*\}\s*$)"));
    // The pattern is anchored at both ends: "{100, 50.5}" reads as 100 by 50.5, while "100, 50" or
    // text after the brace fails.
    const QRegularExpressionMatch match = pattern.match(text);
    bool widthOk = false;
    bool heightOk = false;
    double width = 0;
    double height = 0;
    if (match.hasMatch()) {
        width = match.captured(1).toDouble(&widthOk);
        height = match.captured(2).toDouble(&heightOk);
    }
    const bool valid = widthOk && heightOk;
    if (ok) *ok = valid;
    return valid ? QSizeF(width, height) : QSizeF(0, 0);
}

} // namespace SubViewFrameSizes

// ---------------------------------------------------------------- BaseFunctionPaneContainerSubViewController

BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController(QObject* parent)
    : PreferenceSavingPaneController(parent)
{
}

BaseFunctionPaneContainerSubViewController::~BaseFunctionPaneContainerSubViewController()
{
    FunctionPaneSubViewContainerView* wrapper = subView_.data();
    // The wrapper points back at this controller, so the link is cut before the teardown starts;
    // the wrapper itself is deleted further down.
    if (wrapper) wrapper->setController(nullptr);

    // The bar may be in the wrapper or in no view, so it is deleted on its own; a deleted child
    // leaves its parent, and the wrapper does not delete it again.
    delete bottomButtonBar_.data();

    // A content view in no view that no top-level object holds has no other
    // owner; one inside the wrapper goes with the wrapper.
    if (View* content = contentView_.data(); content && !content->parent()) {
        // The top-level list owns its objects, so deleting one of them here would free it twice.
        bool topLevel = false;
        for (const QObjectPointer& object : std::as_const(contentTopLevelObjects_))
            if (object.get() == content) topLevel = true;
        if (!topLevel) delete content;
    }
    delete wrapper;
    contentTopLevelObjects_.clear();
    disableUIBindings();
}

void BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    numberOfItemsForDisplayName_ = -1;
    functionPaneContainerView_ = containerView;
    // The container has to be stored by now: the build step below asks for the pane's style
    // through it.
    loadContentViewNib();
    buildContainerViewsAndAddContentView();
}

QVariant BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(100, 100));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    return QVariant();
}

QString BaseFunctionPaneContainerSubViewController::subViewDisplayName() const
{
    if (auto* cls = dynamic_cast<const BaseFunctionPaneContainerSubViewControllerClass*>(classObject()))
        return cls->subViewDisplayName();
    return subViewDisplayNameForClass();
}

qint64 BaseFunctionPaneContainerSubViewController::marginsForContent() const
{
    const BaseFunctionPaneController* pane = functionPane();
    // The 6-point margin applies only when a pane exists and its style is not 0.
    return pane && pane->functionPaneContainerViewStyle() != 0 ? 6 : 0;
}

// ---- settings

QString BaseFunctionPaneContainerSubViewController::globalKeyForKey(const QString& key) const
{
    // The pane may change (or arrive) after the first key was read, so the
    // name is not cached.
    const BaseFunctionPaneController* pane = functionPane();
    const QString paneName = pane ? pane->classNameForSavingPreferences() : QStringLiteral("(null)");
    // For a pane name P, a class C and the key minFrameSize this gives P_C_minFrameSize, so the
    // same sub view keeps separate settings in each pane.
    return paneName + QLatin1Char('_') + className() + QLatin1Char('_') + key;
}

QVariant BaseFunctionPaneContainerSubViewController::valueForUndefinedKey(const QString& key) const
{
    // The first source with a valid value wins: the inherited lookup, then the class defaults for
    // an unregistered class, then the pane's defaults.
    QVariant value = PreferenceSavingPaneController::valueForUndefinedKey(key);
    if (value.isValid()) return value;
    // A class nobody registered still has the class defaults of its base.
    if (!classObject()) {
        value = classDefaultValueForKey(key);
        if (value.isValid()) return value;
    }
    return defaultValueForKeyFromFunctionPane(key);
}

QVariant BaseFunctionPaneContainerSubViewController::defaultValueForKeyFromFunctionPane(const QString& key) const
{
    const BaseFunctionPaneController* pane = functionPane();
    if (!pane || key.isNull()) return QVariant();
    return pane->classDefaultValueForKeyFromClassObject(className() + QLatin1Char('_') + key);
}

// ---- building

QRectF BaseFunctionPaneContainerSubViewController::contentRect() const
{
    const FunctionPaneSubViewContainerView* wrapper = subView_.data();
    if (!wrapper) return QRectF();
    const QSizeF size = wrapper->bounds().size();
    const qreal m = marginsForContent();
    // y counts up from the bottom, where the button bar sits. A 300 by 200 wrapper with margin 6,
    // a filled bar and no header tab gives x 6, y 26, width 288 and height 168.
    qreal x = m;
    qreal width = size.width() - 2 * m;
    qreal y = m + 20;
    qreal height = size.height() - 20 - 2 * m;
    if (showHeaderTab()) {
        const qint64 style = functionPane() ? functionPane()->functionPaneContainerViewStyle() : 0;
        // The header tab is at the top, so only the height shrinks and y stays.
        height -= wrapper->rectForTopBarWithStyle(style).height();
    }
    const ButtonBar* bar = bottomButtonBar_.data();
    // Without a bar its 20 points go back to the content: the same example gives y 6 and height
    // 188.
    if (!bar || !bar->hasItems()) {
        y = m;
        height += 20;
    }
    return QRectF(x, y, width, height);
}

void BaseFunctionPaneContainerSubViewController::buildContainerViewsAndAddContentView()
{
    // A provisional size; setContainerFrame gives the wrapper its real frame, and hideContentView
    // gives the bar its own when it is shown.
    auto* wrapper = new FunctionPaneSubViewContainerView(QRectF(0, 0, 1000, 500));
    wrapper->setController(this);
    subView_ = wrapper;

    auto* bar = new ButtonBar(QRectF(0, 0, 1000, 20));
    bar->setAutoresizingMask(ViewWidthSizable | ViewMaxYMargin);
    bar->setSpaceAtTopAndBottom(0);
    bar->beginPopulating();
    // Stored before populateBottomButtonBar runs, which takes no argument and so finds the bar
    // through this member.
    bottomButtonBar_ = bar;
    populateBottomButtonBar();
    bar->endPopulating();

    if (bar->hasItems()) {
        const BaseFunctionPaneController* pane = functionPane();
        if (!pane || pane->functionPaneContainerViewStyle() == 0) bar->setDrawBlackLineAtBottom(false);
    } else {
        // An empty bar is dropped, so contentRect and hideContentView take their path without a
        // bar. The pointer is cleared before the delete.
        bottomButtonBar_ = nullptr;
        delete bar;
    }
}

void BaseFunctionPaneContainerSubViewController::loadContentViewNib()
{
    if (contentView_) return;
    // No nib is an empty content area, said nowhere.
    if (const std::shared_ptr<Nib> nib = NibCache::nibNamed(nibName()))
        nib->instantiateWithOwner(this, &contentTopLevelObjects_);
    enableUIBindings();
}

void BaseFunctionPaneContainerSubViewController::hideContentView(bool hide, bool orderFront, bool makeFirstResponder)
{
    FunctionPaneSubViewContainerView* wrapper = subView_.data();
    if (!wrapper) return;
    const QRectF rect = contentRect();

    if (View* content = contentView_.data()) {
        // Views already in the wanted state are left alone, so a repeated call neither adds twice
        // nor resets the frame.
        if (!content->superview() && !hide) {
            content->setFrame(rect);
            wrapper->addSubview(content);
        } else if (content->superview() && hide) {
            content->removeFromSuperview();
        }
    }
    if (ButtonBar* bar = bottomButtonBar_.data()) {
        if (!bar->superview() && !hide) {
            // Fills the gap contentRect left: with y 26 for the content the bar lies from 6 to 26.
            bar->setFrame(QRectF(rect.x(), rect.y() - 20, rect.width(), 20));
            wrapper->addSubview(bar);
        } else if (bar->superview() && hide) {
            bar->removeFromSuperview();
        }
    }
    if (orderFront) {
        // Adding the wrapper again to the view it is already in moves it in front of its siblings;
        // without a superview there is no order to change.
        if (View* superview = wrapper->superview()) superview->addSubview(wrapper);
    }
    View* content = contentView_.data();
    // Focus moves only while the content is in the wrapper, so a call that hides it never changes
    // the first responder.
    if (content && content->superview() && makeFirstResponder) {
        if (auto* window = qobject_cast<Window*>(content->QWidget::window())) window->makeFirstResponder(firstKeyView());
    }
}

// ---- reached objects

FunctionPaneSubViewContainerView* BaseFunctionPaneContainerSubViewController::view() const
{
    return subView_.data();
}

FunctionPaneContainerView* BaseFunctionPaneContainerSubViewController::functionPaneContainerView() const
{
    return functionPaneContainerView_.data();
}

BaseFunctionPaneController* BaseFunctionPaneContainerSubViewController::functionPane() const
{
    // The start of the chain to the pane, its description, its context and the path pane
    // container; each step answers null when the one before it is missing, so callers must check.
    const FunctionPaneContainerView* container = functionPaneContainerView_.data();
    return container ? container->functionPaneController() : nullptr;
}

FunctionPaneDescription* BaseFunctionPaneContainerSubViewController::functionPaneDescription() const
{
    const BaseFunctionPaneController* pane = functionPane();
    return pane ? pane->functionPaneDescription() : nullptr;
}

Platform::ManagedObjectContext* BaseFunctionPaneContainerSubViewController::managedObjectContext() const
{
    const FunctionPaneDescription* description = functionPaneDescription();
    return description ? description->managedObjectContext() : nullptr;
}

PathPaneContainerController* BaseFunctionPaneContainerSubViewController::pathPaneContainerController() const
{
    const BaseFunctionPaneController* pane = functionPane();
    return pane ? pane->pathPaneContainerController() : nullptr;
}

// ---- actions and layout

void BaseFunctionPaneContainerSubViewController::closeButton(QObject* sender)
{
    Q_UNUSED(sender);
    if (FunctionPaneContainerView* container = functionPaneContainerView_.data())
        container->closeFunctionPaneWithName(className());
}

void BaseFunctionPaneContainerSubViewController::setContainerFrame(const QRectF& frame)
{
    if (FunctionPaneSubViewContainerView* wrapper = subView_.data()) wrapper->setFrame(frame);
}

QRectF BaseFunctionPaneContainerSubViewController::containerFrame() const
{
    const FunctionPaneSubViewContainerView* wrapper = subView_.data();
    return wrapper ? wrapper->frame() : QRectF();
}

int BaseFunctionPaneContainerSubViewController::compareViewOrdering(const BaseFunctionPaneContainerSubViewController* other) const
{
    if (!other || other == this) return 0;
    if (leafNode_ && leafNode_ == other->leafNode_)
        return leafNode_->frontmostController() == this ? -1 : 1;
    // Frames of the wrappers, in the container view's flipped space.
    const QRectF mine = containerFrame();
    const QRectF theirs = other->containerFrame();
    // Top to bottom, then left to right: a wrapper at y 0 and x 300 comes before one at y 200 and
    // x 0. Equal frames compare as 0.
    if (mine.y() < theirs.y()) return -1;
    if (mine.y() > theirs.y()) return 1;
    if (mine.x() < theirs.x()) return -1;
    if (mine.x() > theirs.x()) return 1;
    return 0;
}

void BaseFunctionPaneContainerSubViewController::setNumberOfItemsForDisplayName(int number)
{
    // This path announces the change itself, while applyValueForKey stores directly; going through
    // here from there would announce it twice.
    changeValueForKey(QStringLiteral("numberOfItemsForDisplayName"), [&] { storeNumberOfItemsForDisplayName(number); });
}

void BaseFunctionPaneContainerSubViewController::applyValueForKey(const QVariant& value, const QString& key)
{
    // setValueForKey has announced the change already.
    if (key == QLatin1String("numberOfItemsForDisplayName")) {
        bool ok = false;
        const int number = value.toInt(&ok);
        // A value that is not a number becomes -1, the state that
        // initWithFunctionPaneContainerView starts with.
        storeNumberOfItemsForDisplayName(ok ? number : -1);
        return;
    }
    PreferenceSavingPaneController::applyValueForKey(value, key);
}

void BaseFunctionPaneContainerSubViewController::storeNumberOfItemsForDisplayName(int number)
{
    numberOfItemsForDisplayName_ = number;
    if (FunctionPaneSubViewContainerView* wrapper = subView_.data()) {
        const qint64 style = functionPane() ? functionPane()->functionPaneContainerViewStyle() : 0;
        wrapper->setNeedsDisplayInRect(wrapper->rectForTopBarWithStyle(style));
    }
}

void BaseFunctionPaneContainerSubViewController::saveLayoutGridPath()
{
    // With no leaf node the path saved earlier stays as it is.
    if (!leafNode_) return;
    setValueForKey(leafNode_->layoutGridPathForController(this), QStringLiteral("layoutGridPath"));
}

// ---------------------------------------------------------------- switchable content

BaseFunctionPaneContainerSubViewSwitchableContentController::~BaseFunctionPaneContainerSubViewSwitchableContentController()
{
    // Both views sit in the content view, which the base destructor may delete, so they are taken
    // out while it still exists.
    removeLoadingIndicator();
    removeCurrentView();
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::registerNib()
{
    Nib::registerNib(QStringLiteral("FunctionPaneContainerSubViewSwitchableContentController"), [](NibContext& context) {
        auto* content = context.make<View>(QRectF(0, 0, 400, 300));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        context.addTopLevelObject(content);
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

BaseSwitchableContentView* BaseFunctionPaneContainerSubViewSwitchableContentController::currentContentView() const
{
    return currentView_.data();
}

PathPaneContainerProgressIndicator* BaseFunctionPaneContainerSubViewSwitchableContentController::loadingIndicator() const
{
    return loadingIndicator_.data();
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::removeCurrentView()
{
    BaseSwitchableContentView* view = currentView_.data();
    // Cleared first, so code that runs during the removal already sees no current view.
    currentView_ = nullptr;
    if (!view) return;
    view->removeFromSuperview();
    delete view;
}

bool BaseFunctionPaneContainerSubViewSwitchableContentController::isCurrentContentViewKindOfClassString(const QString& className) const
{
    const BaseSwitchableContentView* view = currentView_.data();
    if (!view || className.isEmpty()) return false;
    // Class names are registered without their C++ namespace.
    const auto plainName = [](const QMetaObject* meta) {
        const QString name = QString::fromLatin1(meta->className());
        const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
        return separator < 0 ? name : name.mid(separator + 2);
    };
    // The C++ class chain is tried first, then the registry's own, which may name parents the meta
    // objects do not.
    for (const QMetaObject* meta = view->metaObject(); meta; meta = meta->superClass())
        if (className == plainName(meta)) return true;
    const ClassObject* cls = ClassRegistry::shared().classNamed(plainName(view->metaObject()));
    return cls && cls->isSubclassOfClass(className);
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::instantiateContentViewWithClassName(const QString& className,
                                                                                                      const QVariant& userInfo)
{
    // The old view goes first, so an empty, unknown or unsuitable class name leaves the content
    // area empty.
    removeCurrentView();
    if (className.isEmpty()) return;
    QObject* object = ClassRegistry::shared().createQObject(className);
    auto* view = qobject_cast<BaseSwitchableContentView*>(object);
    if (!view) {
        delete object;
        return;
    }
    // Set before the init call, so code reached from it can already find the view through
    // currentContentView.
    currentView_ = view;
    view->initWithSuperview(contentView(), userInfo, this);
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::displayLoadingIndicator()
{
    View* content = contentView();
    if (loadingIndicator_ || !content) return;
    const QSizeF size = content->frame().size();
    // Centres a 32-point square: 400 by 300 gives 184, 134. Rounding up keeps odd sizes on whole
    // points, so a width of 401 gives 185, not 184.5.
    const QRectF frame(std::ceil(size.width() / 2 - 16), std::ceil(size.height() / 2 - 16), 32, 32);
    auto* indicator = new PathPaneContainerProgressIndicator(frame);
    // Four flexible margins and a fixed size keep the indicator centred when the content view is
    // resized.
    indicator->setAutoresizingMask(ViewMinXMargin | ViewMaxXMargin | ViewMinYMargin | ViewMaxYMargin);
    content->addSubview(indicator);
    indicator->startAnimation();
    loadingIndicator_ = indicator;
}

void BaseFunctionPaneContainerSubViewSwitchableContentController::removeLoadingIndicator()
{
    PathPaneContainerProgressIndicator* indicator = loadingIndicator_.data();
    loadingIndicator_ = nullptr;
    if (!indicator) return;
    indicator->removeFromSuperview();
    delete indicator;
}

// ---------------------------------------------------------------- BaseSwitchableContentView

BaseSwitchableContentView::BaseSwitchableContentView(const QRectF& frame, QWidget* parent)
    : NibLoadingView(frame, parent)
{
}

BaseSwitchableContentView* BaseSwitchableContentView::initWithSuperview(
    Platform::View* superview, const QVariant& userInfo, BaseFunctionPaneContainerSubViewSwitchableContentController* host)
{
    userInfo_ = userInfo;
    host_ = host;
    // The info and the host are stored first, so that whatever the base call runs can already read
    // them.
    NibLoadingView::initWithSuperview(superview);
    return this;
}

#include "moc_BaseFunctionPaneContainerSubViewController.cpp"
