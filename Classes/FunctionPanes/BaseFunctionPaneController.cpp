/*
 * Implements the shared behaviour of panes: it holds the description and the container controller,
 * offers the hooks the framework calls, and fills a bottom bar. A bar is found through one
 * process-wide lookup function, then filled between beginPopulating and endPopulating. Content
 * views and the add-to-do widget are reached by Qt method signature or by registered class name,
 * so this code needs no compile-time knowledge of their concrete types, and an absent method or
 * class just drops that feature. The functions at the end connect pane classes to the class
 * registry and the path bar.
 */
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"

#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMetaObject>

namespace BaseFunctionPaneControllerFile {

// A function-local static is built on first use, so installing or reading the lookup doesn't
// depend on the initialisation order of other globals. All panes share it, and it starts out
// empty.
BaseFunctionPaneController::BottomButtonBarLookup& bottomButtonBarLookup()
{
    static BaseFunctionPaneController::BottomButtonBarLookup lookup;
    return lookup;
}

// Whether object declares the Q_INVOKABLE of that normalised signature.
bool answers(const QObject* object, const char* signature)
{
    // Asking first matters because invokeMethod logs a warning when the method is missing. The
    // signature must match moc's normalised text exactly, without extra spaces. A null object
    // answers false, so callers pass contentView() unchecked.
    return object && object->metaObject()->indexOfMethod(signature) >= 0;
}

} // namespace BaseFunctionPaneControllerFile

// ---------------------------------------------------------------------------
// BaseFunctionPaneSearchField

BaseFunctionPaneSearchField::BaseFunctionPaneSearchField(QWidget* parent)
    : Platform::TextField(parent)
{
    setClearButtonEnabled(true);
}

void BaseFunctionPaneSearchField::keyPressEvent(QKeyEvent* event)
{
    // The field's edits are not undoable: the shortcuts pass on to the window.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // An ignored key event propagates to the parent widget; the base class would otherwise
        // consume it for its own undo stack.
        event->ignore();
        return;
    }
    Platform::TextField::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// BaseFunctionPaneController

BaseFunctionPaneController::BaseFunctionPaneController(FunctionPaneDescription* description, QObject* parent)
    : NibLoadingPaneController(parent)
    , description_(description)
{
}

// The QPointer reads null if a bar has already deleted the button, so it is never deleted twice.
BaseFunctionPaneController::~BaseFunctionPaneController()
{
    // The button is ours unless a bar still shows it (then the bar deletes it).
    if (ButtonBarButton* button = addToDoButtonBarButton_.data(); button && !button->parent()) delete button;
}

Platform::TextField* BaseFunctionPaneController::standardSearchFieldForBarWithWidth(qint64 width)
{
    auto* field = new BaseFunctionPaneSearchField();
    field->setGeometry(0, 0, int(width), 22);
    return field;
}

QString BaseFunctionPaneController::displayNameWithDescription(FunctionPaneDescription* description)
{
    Q_UNUSED(description);
    return QStringLiteral("No Display Name has been set");
}

void BaseFunctionPaneController::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    description_ = FunctionPaneDescriptionRef(description);
}

void BaseFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane()
{
    Platform::View* content = contentView();
    if (BaseFunctionPaneControllerFile::answers(content, "pathPaneContainerControllerDidFinishAddingPane()"))
        QMetaObject::invokeMethod(content, "pathPaneContainerControllerDidFinishAddingPane", Qt::DirectConnection);
}

// Focus moves only if the content view already sits in a Platform::Window; in any other top-level
// widget the cast gives null and focus stays as it was.
void BaseFunctionPaneController::contentViewDidAddToSuperView()
{
    NibLoadingPaneController::contentViewDidAddToSuperView();
    QWidget* responder = firstResponderAfterNibDidLoad();
    if (!responder || !contentView()) return;
    if (auto* window = qobject_cast<Platform::Window*>(contentView()->window())) window->makeFirstResponder(responder);
}

void BaseFunctionPaneController::addToDoButtonToBottomBar(ButtonBar* bar)
{
    if (!bar) return;
    bar->addView(toDoButtonForBottomBar(), true, int(ButtonBarPositionLeft));
}

// The button is created without a parent, which the destructor relies on to tell whether a bar
// holds it. If a bar deletes the button, the QPointer becomes null and the next call makes a new
// one.
ButtonBarButton* BaseFunctionPaneController::toDoButtonForBottomBar()
{
    if (!addToDoButtonBarButton_) {
        addToDoButtonBarButton_ = new ButtonBarButton(
            Platform::Images::imageNamed(QStringLiteral("AddToDoButton")),
            Platform::localizedString(QStringLiteral("_BaseFunctionPaneController_AddToDoButton")),
            Platform::localizedString(QStringLiteral("_BaseFunctionPaneController_AddToDoButtonToolTop")), this,
            QStringLiteral("addToDoForObject:"));
    }
    return addToDoButtonBarButton_.data();
}

bool BaseFunctionPaneController::addToDoWidgetIsAvailable()
{
    const Platform::ClassObject* widgetClass = Platform::ClassRegistry::shared().classNamed(QStringLiteral("AddToDoWidget"));
    return widgetClass && widgetClass->isSubclassOfClass(QStringLiteral("BaseFloatingWidget"));
}

void BaseFunctionPaneController::addToDoForObject(QObject* sender)
{
    Q_UNUSED(sender);
    if (!addToDoWidgetIsAvailable()) return;
    // Runs before the new widget exists, so the current topmost widget closes even if creation
    // then fails.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    QObject* made = Platform::ClassRegistry::shared().createQObject(QStringLiteral("AddToDoWidget"));
    auto* widget = qobject_cast<BaseFloatingWidget*>(made);
    if (!widget) {
        // Covers both failures: nothing was made (deleting null does nothing), or the object is of
        // another type and would leak.
        delete made;
        Platform::logf(QStringLiteral("No add-to-do widget available for %@"), QString::fromLatin1(metaObject()->className()));
        return;
    }
    QVariantList objects;
    for (const Platform::ManagedObjectRef& object : objectsToAddToToDo()) objects.append(Platform::toVariant(object));
    // The widget takes the document's context and the objects before it is shown.
    if (BaseFunctionPaneControllerFile::answers(widget, "setUpWithManagedObjectContext(QObject*,QVariantList)"))
        QMetaObject::invokeMethod(widget, "setUpWithManagedObjectContext", Qt::DirectConnection,
                                  Q_ARG(QObject*, managedObjectContext()), Q_ARG(QVariantList, objects));
    // (-1, -1) keeps the widget's own size; it keeps itself alive while shown.
    widget->showAttachedToView(toDoButtonForBottomBar(), QSizeF(-1, -1), Platform::RectEdge::MinY);
    // Gives up the reference held here since creation. It has to come after showing, when the
    // widget holds itself, and the pointer should not be used afterwards.
    widget->release();
}

// Does nothing without a container controller or an installed lookup. A lookup that returns null
// is caught by the overload below.
void BaseFunctionPaneController::startBottomButtonBarPopulate()
{
    const BottomButtonBarLookup& lookup = BaseFunctionPaneControllerFile::bottomButtonBarLookup();
    if (!pathPaneContainerController_ || !lookup) return;
    startBottomButtonBarPopulate(lookup(pathPaneContainerController_));
}

// The null check comes before beginPopulating and nothing returns early after it, so the two calls
// stay paired. Subclasses add buttons by overriding populateBottomButtonBar and need not open the
// bracket themselves.
void BaseFunctionPaneController::startBottomButtonBarPopulate(ButtonBar* bar)
{
    if (!bar) return;
    bar->beginPopulating();
    Platform::View* content = contentView();
    if (BaseFunctionPaneControllerFile::answers(content, "populateBottomButtonBar(ButtonBar*)"))
        QMetaObject::invokeMethod(content, "populateBottomButtonBar", Qt::DirectConnection, Q_ARG(ButtonBar*, bar));
    populateBottomButtonBar(bar);
    if (shouldShowAddToDoButtonInBottomBar() && addToDoWidgetIsAvailable()) addToDoButtonToBottomBar(bar);
    bar->endPopulating();
}

// Replaces the lookup for all panes at once; passing an empty function makes
// startBottomButtonBarPopulate() do nothing again.
void BaseFunctionPaneController::setBottomButtonBarLookup(BottomButtonBarLookup lookup)
{
    BaseFunctionPaneControllerFile::bottomButtonBarLookup() = std::move(lookup);
}

// The field is set before the hook runs, so an override can already use
// pathPaneContainerController(). Passing null clears the field without calling the hook.
void BaseFunctionPaneController::setPathPaneContainerController(PathPaneContainerController* controller)
{
    pathPaneContainerController_ = controller;
    if (controller) didAssignPathPaneContainerController();
}

// A pane made through the class object's createQObject has no description, so callers must expect
// null.
Platform::ManagedObjectContext* BaseFunctionPaneController::managedObjectContext() const
{
    return description_ ? description_->managedObjectContext() : nullptr;
}

// ---------------------------------------------------------------------------

const BaseFunctionPaneControllerClass* functionPaneControllerClassNamed(const QString& name)
{
    return Platform::ClassRegistry::shared().classNamed<BaseFunctionPaneControllerClass>(name);
}

void installPathBarBackForwardLookup()
{
    // The class is looked up on each call, not captured here, so pane classes registered after
    // installation are found too.
    PathButtonBarView::setBackForwardSupportLookup([](const QString& functionPaneName) {
        const BaseFunctionPaneControllerClass* paneClass = functionPaneControllerClassNamed(functionPaneName);
        return paneClass && paneClass->supportsBackForwardPathNavigation();
    });
}

void registerBaseFunctionPaneControllerClass(Platform::ClassRegistry& registry)
{
    // The template forwards to the base's own static functions, giving this entry their default
    // answers, and unlike the plain class object it can create panes.
    registry.registerClass<BaseFunctionPaneControllerClassOf<BaseFunctionPaneController>>(
        QStringLiteral("BaseFunctionPaneController"), QStringLiteral("NibLoadingPaneController"));
}

#include "moc_BaseFunctionPaneController.cpp"
