/*
 * Small stateless helpers that lead from a chosen or handed-over object to what a pane shows for
 * it. Handoff IDs are resolved through the context and then pass the live test, so a caller gets
 * either a usable record or null. The rest place the search field, size the list popover and open
 * the edit pane.
 */
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <algorithm>

namespace ObjectSelectPaneSupport {

bool isLiveObject(const Platform::ManagedObject* object)
{
    // Null is tested first, so the result of a failed lookup can be passed straight in.
    return object && !object->isDeleted() && object->managedObjectContext();
}

Platform::ManagedObjectRef objectForHandoffID(const QVariantMap& userInfo, const QString& idKey,
                                              Platform::ManagedObjectContext* context)
{
    const QString id = userInfo.value(idKey).toString();
    // objectForID answers null for malformed IDs, other stores' IDs and deleted objects.
    if (!context || id.isEmpty()) return {};
    Platform::ManagedObjectRef object = context->objectForID(id);
    return isLiveObject(object.get()) ? object : Platform::ManagedObjectRef();
}

void logIgnoredHandoff(const QString& id, const char* what)
{
    // Both values go into one arg call, so a "%1" inside the received ID is printed as it is and
    // not replaced.
    Platform::log(QStringLiteral("Ignoring Handoff information without a %1 of this tree: \"%2\"").arg(QString::fromLatin1(what), id));
}

Platform::TextField* addSearchFieldToBar(ButtonBar* bar, qint64 width)
{
    Platform::TextField* field = BaseFunctionPaneController::standardSearchFieldForBarWithWidth(width);
    // The bar lays out views; the field (a line edit) sits in one of its size.
    auto* holder = new Platform::View(QRectF(QPointF(), QSizeF(field->width(), field->height())));
    // The holder becomes the field's Qt parent and so destroys it along with itself.
    field->setParent(holder);
    field->move(0, 0);
    if (bar) bar->addView(holder, false, int(ButtonBarPositionRight));
    return field;
}

QSizeF largeListWidgetSize(const BaseFunctionPaneController* pane)
{
    Platform::View* content = pane ? pane->contentView() : nullptr;
    if (!content) return QSizeF();
    // A content view of 800 by 500 gives 736 by 436. One only 50 wide gives a width of 0 instead
    // of -14.
    return QSizeF(std::max(0.0, content->bounds().width() - 64), std::max(0.0, content->bounds().height() - 64));
}

void appendEditPaneForObject(BaseFunctionPaneController* pane, Platform::ManagedObject* object)
{
    auto* record = dynamic_cast<BaseObject*>(object);
    PathPaneContainerController* path = pane ? pane->pathPaneContainerController() : nullptr;
    if (!record || !path) return;
    // An object whose class has no edit pane yields a null description, and the path stays
    // unchanged.
    if (FunctionPaneDescriptionRef edit = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(record))
        path->appendFunctionPaneWithFunctionPaneDescription(edit);
}

} // namespace ObjectSelectPaneSupport
