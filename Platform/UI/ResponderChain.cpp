#include "Platform/UI/ResponderChain.h"

#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QMetaMethod>
#include <QPointer>

namespace Platform {

namespace ResponderChainFile {

QPointer<QObject>& delegate()
{
    static QPointer<QObject> object;
    return object;
}

void appendWindowChain(Window* window, QList<QObject*>& chain)
{
    if (!window) return;
    QObject* first = window->firstResponder();
    for (QObject* object = first; object; object = object->parent()) {
        if (!chain.contains(object)) chain << object;
        // A first responder that edits text answers the Edit menu's text
        // commands through its editor before anything further up, unless it
        // answers them itself.
        if (object == first)
            if (QWidget* editor = FieldEditor::textEditorOf(object))
                if (QObject* responder = FieldEditorResponder::forEditor(editor); !chain.contains(responder)) chain << responder;
        if (object == window) break;
    }
    if (QObject* controller = window->windowController(); controller && !chain.contains(controller)) chain << controller;
    if (QObject* document = window->document(); document && !chain.contains(document)) chain << document;
}

const QMetaObject* senderClass(QObject* sender)
{
    return sender ? sender->metaObject() : &QObject::staticMetaObject;
}

} // namespace ResponderChainFile

namespace ResponderChain {

QObject* applicationDelegate()
{
    return ResponderChainFile::delegate();
}

void setApplicationDelegate(QObject* delegate)
{
    ResponderChainFile::delegate() = delegate;
}

QList<QObject*> chain()
{
    QList<QObject*> list;
    ResponderChainFile::appendWindowChain(Window::keyWindow(), list);
    if (Window::mainWindow() != Window::keyWindow()) ResponderChainFile::appendWindowChain(Window::mainWindow(), list);
    if (QObject* delegate = applicationDelegate(); delegate && !list.contains(delegate)) list << delegate;
    return list;
}

QObject* targetForAction(const QString& action, QObject* to, QObject* sender)
{
    const QMetaObject* senderClass = ResponderChainFile::senderClass(sender);
    if (to) return Menu::answersAction(to, action, senderClass) ? to : nullptr;
    for (QObject* object : chain())
        if (Menu::answersAction(object, action, senderClass)) return object;
    return nullptr;
}

bool sendAction(const QString& action, QObject* to, QObject* sender)
{
    QObject* target = targetForAction(action, to, sender);
    return target && Menu::sendAction(action, target, sender);
}

bool validateMenuItem(MenuItem* item)
{
    if (!item || item->action().isEmpty()) return false;
    QObject* target = targetForAction(item->action(), item->target(), item);
    if (!target) return false;
    const QMetaMethod validator = Menu::methodForAction(target, QStringLiteral("validateMenuItem:"), item->metaObject());
    if (!validator.isValid() || validator.returnMetaType() != QMetaType::fromType<bool>()) return true;
    bool enabled = false;
    // The item's QObject pointer is the pointer of its class (QObject is its first base).
    QObject* argument = item;
    void* args[] = {&enabled, &argument};
    QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, validator.methodIndex(), args);
    return enabled;
}

void install()
{
    Menu::setValidationHook([](MenuItem* item) { return validateMenuItem(item); });
    Menu::setNilTargetActionHook([](const QString& action, QObject* sender) { return sendAction(action, nullptr, sender); });
}

} // namespace ResponderChain

} // namespace Platform
