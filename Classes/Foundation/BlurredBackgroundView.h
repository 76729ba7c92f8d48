#pragma once

#include "Platform/UI/View.h"

#include <QPointer>

// A background that shows a translucent material when the system offers a
// visual-effect view (the class named "NSVisualEffectView"), and plain white
// otherwise. mode 1 is the light material, mode 0 the title-bar material;
// state 0 follows the window's active state, 1 is always active.
class BlurredBackgroundView : public Platform::View {
    Q_OBJECT

public:
    explicit BlurredBackgroundView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    // The effect view (owned as a subview), or null.
    Platform::View* backgroundView() const { return backgroundView_; }

    qint64 mode() const { return mode_; }
    void setMode(qint64 mode);
    qint64 state() const { return state_; }
    void setState(qint64 state);

    void drawRect(const QRectF& dirtyRect) override;

private:
    QPointer<Platform::View> backgroundView_;
    qint64 mode_ = 0;
    qint64 state_ = 0;
};

// The visual-effect view of this system: a material painted over a blurred
// copy of what lies behind it in the window (a box blur of the window's
// rendering under the view's rectangle, three passes, radius 12), tinted by
// the material; inactive windows show the material opaque and lighter.
// Registered under the name "NSVisualEffectView".
//   material: 1 light, 3 title bar (others draw as light)
//   state: 0 follows the window's active state, 1 active, 2 inactive
class VisualEffectView : public Platform::View {
    Q_OBJECT
    Q_PROPERTY(qint64 material READ material WRITE setMaterial)
    Q_PROPERTY(qint64 state READ state WRITE setState)

public:
    explicit VisualEffectView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    explicit VisualEffectView(QObject* parent); // for the class registry

    qint64 material() const { return material_; }
    void setMaterial(qint64 material);
    qint64 state() const { return state_; }
    void setState(qint64 state);
    // Whether the material shows as active now.
    bool isShownActive() const;

    void drawRect(const QRectF& dirtyRect) override;

    // A box blur of radius (three passes approximate a Gaussian); public for tests.
    static QImage blurredImage(const QImage& image, int radius);

private:
    QImage backdrop() const;

    qint64 material_ = 1;
    qint64 state_ = 0;
    bool grabbing_ = false;
};
