/*
 * Forwards a change of the device pixel ratio to the document view, recording each ratio so that a
 * screen change at the same ratio is ignored.
 */
#include "Classes/Foundation/LayerAwareScrollView.h"

#include <QEvent>
#include <QMetaObject>

using namespace Platform;

LayerAwareScrollView::LayerAwareScrollView(const QRectF& frame, QWidget* parent)
    : ScrollView(frame, parent)
{
}

void LayerAwareScrollView::viewDidChangeBackingProperties()
{
    // The scroll view itself keeps nothing scale-dependent.
    lastDevicePixelRatio_ = devicePixelRatioF();
    View* document = documentView();
    if (!document)
        return;
    // The method is found by name in the meta-object, so it must be invokable.
    const QMetaObject* meta = document->metaObject();
    if (meta->indexOfMethod("viewDidChangeBackingProperties()") >= 0)
        QMetaObject::invokeMethod(document, "viewDidChangeBackingProperties", Qt::DirectConnection);
}

bool LayerAwareScrollView::event(QEvent* event)
{
    const bool handled = ScrollView::event(event);
    // The stored ratio starts at 0, so until one is recorded a screen change counts as different.
    if (event->type() == QEvent::ScreenChangeInternal && devicePixelRatioF() != lastDevicePixelRatio_)
        viewDidChangeBackingProperties();
    return handled;
}

#include "moc_LayerAwareScrollView.cpp"
