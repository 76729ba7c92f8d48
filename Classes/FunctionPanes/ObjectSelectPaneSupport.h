#pragma once

#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"
#include "Platform/Store/ManagedObject.h"

#include <QSizeF>
#include <QString>
#include <QVariantMap>

class BaseFunctionPaneController;
class ButtonBar;

namespace Platform {
class ManagedObjectContext;
class TextField;
}

// What the panes that show one chosen person or family beside a list share
// (the chart and report layouts, the edit panes): the live test of the
// object in a description, the object named by Handoff information, the
// bar's search field and the size of the large list popover.
//
// Main thread only.
namespace ObjectSelectPaneSupport {

// Not deleted and still in a context.
bool isLiveObject(const Platform::ManagedObject* object);

// The object under key in the description's local attributes when it is a T.
template <class T>
T* describedObject(FunctionPaneDescription* description, const QString& key);

// Whether the description holds a live T under key.
template <class T>
bool describesLiveObject(FunctionPaneDescription* description, const QString& key)
{
    return isLiveObject(describedObject<T>(description, key));
}

// The object of context whose ID string userInfo holds under idKey: null for
// a missing, empty or malformed ID, an ID of another store and a deleted object.
Platform::ManagedObjectRef objectForHandoffID(const QVariantMap& userInfo, const QString& idKey,
                                              Platform::ManagedObjectContext* context);
// Logs Handoff information refused for want of a record of that kind.
void logIgnoredHandoff(const QString& id, const char* what);

// The T that objectForHandoffID finds, held; anything else is refused with
// a log line naming what was wanted.
template <class T>
Platform::Ref<T> handoffObject(const QVariantMap& userInfo, const QString& idKey, Platform::ManagedObjectContext* context,
                               const char* what)
{
    Platform::Ref<T> object = Platform::ref_cast<T>(objectForHandoffID(userInfo, idKey, context));
    if (!object) logIgnoredHandoff(userInfo.value(idKey).toString(), what);
    return object;
}

// The standard bar search field of width points, added at the bar's right
// (in a holder view of its size, since the bar lays out views).
Platform::TextField* addSearchFieldToBar(ButtonBar* bar, qint64 width);

// The size of a large list popover: the pane's content view inset by 32
// points on each side (empty without a content view).
QSizeF largeListWidgetSize(const BaseFunctionPaneController* pane);

// Appends the object's edit pane to the pane's path; nothing for an object
// without one or a pane not shown.
void appendEditPaneForObject(BaseFunctionPaneController* pane, Platform::ManagedObject* object);

} // namespace ObjectSelectPaneSupport

template <class T>
T* ObjectSelectPaneSupport::describedObject(FunctionPaneDescription* description, const QString& key)
{
    return description ? Platform::objectFromVariant<T>(description->localFunctionPaneAttributes().value(key)) : nullptr;
}
