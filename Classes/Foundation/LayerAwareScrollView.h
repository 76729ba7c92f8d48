#pragma once

#include "Platform/UI/ScrollView.h"

// A scroll view that passes a change of backing properties (the window moved
// to a screen of another resolution) on to its document view, when the
// document view answers viewDidChangeBackingProperties, so layer-based content
// can update its contents scale.
class LayerAwareScrollView : public Platform::ScrollView {
    Q_OBJECT

public:
    explicit LayerAwareScrollView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    Q_INVOKABLE void viewDidChangeBackingProperties();

protected:
    // A screen change of the window arrives here.
    bool event(QEvent* event) override;

private:
    qreal lastDevicePixelRatio_ = 0;
};
