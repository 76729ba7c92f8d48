#pragma once

#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "Platform/Base/RunLoop.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// Target and action of a button layer. Layers are not QObjects, so the action
// is looked up in the target's meta-object by the selector's first keyword:
// "openTree:" calls
//     Q_INVOKABLE void openTree(Platform::Layer* sender);
// and a selector without a colon ("addStartPerson") a method without
// arguments. A handler set with setHandler runs instead of the target, for
// code that is not a QObject. A missing target or method logs once per
// layer and does nothing.
class LayerTargetAction {
public:
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; reported_ = false; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; reported_ = false; }
    void setHandler(std::function<void(Platform::Layer*)> handler) { handler_ = std::move(handler); }
    bool hasHandler() const { return bool(handler_); }

    // Answers whether something was called.
    bool send(Platform::Layer* sender);

private:
    QPointer<QObject> target_;
    QString action_;
    std::function<void(Platform::Layer*)> handler_;
    bool reported_ = false;
};

// A rounded button layer with a title and an optional icon. The look is the
// layer's own background colour, corner radius and border plus a brighter
// tint while hovered (mouseOverHighlight) and a darker one while pressed.
// The action goes out once, on a release inside the button.
class TextButtonLayer : public CALayerResponder {
public:
    // Space between the bounds' sides and the content.
    static constexpr double kHorizontalPadding = 8;

    TextButtonLayer();
    ~TextButtonLayer() override;
    static Platform::Ref<TextButtonLayer> layer() { return Platform::make<TextButtonLayer>(); }

    QString title() const { return title_; }
    void setTitle(const QString& title);
    // The system font of 13 points by default; setTitleFontSize keeps the family.
    QFont titleFont() const { return titleFont_; }
    void setTitleFont(const QFont& font);
    double titleFontSize() const { return titleFont_.pixelSize(); }
    void setTitleFontSize(double size);
    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor& color);
    // A soft black shadow under the title; 0.5 by default, 0 for none.
    double titleShadowOpacity() const { return titleShadowOpacity_; }
    void setTitleShadowOpacity(double opacity);
    double titleShadowBlurRadius() const { return titleShadowBlurRadius_; }
    void setTitleShadowBlurRadius(double radius);
    // 0 left, 1 centred (default), 2 right.
    int titleAlignment() const { return titleAlignment_; }
    void setTitleAlignment(int alignment);

    QImage icon() const { return icon_; }
    void setIcon(const QImage& icon);
    // The width the icon takes (fitted into it and the height, proportions kept).
    double iconWidth() const { return iconWidth_; }
    void setIconWidth(double width);
    // Space between the icon and the title.
    double iconXSpacing() const { return iconXSpacing_; }
    void setIconXSpacing(double spacing);
    // Off: the icon sits at the left edge and the title aligns in the rest.
    // On: icon and title form one group aligned as the title says.
    bool placeIconDirectlyOnLabel() const { return placeIconDirectlyOnLabel_; }
    void setPlaceIconDirectlyOnLabel(bool on);

    bool mouseOverHighlight() const { return mouseOverHighlight_; }
    void setMouseOverHighlight(bool on);
    // Disabled: title and icon at half strength, no highlight, no action.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }

    QVariant userData() const { return userData_; }
    void setUserData(const QVariant& data) { userData_ = data; }

    QObject* target() const { return action_.target(); }
    void setTarget(QObject* target) { action_.setTarget(target); }
    QString action() const { return action_.action(); }
    void setAction(const QString& action) { action_.setAction(action); }
    void setActionHandler(std::function<void(Platform::Layer*)> handler) { action_.setHandler(std::move(handler)); }

    // Title width + paddings + icon width and spacing, whole points.
    qint64 requiredWidth() const;

    // Light: white background at alpha 0.85, white border at alpha 0.9 one
    // point wide, corner radius 6, dark grey title (0.2), no title shadow.
    void setStandardLightWhiteBorderAndBackground();
    // Dark: grey background (0.78) at alpha 0.85, black border at alpha 0.45
    // one point wide, corner radius 6, near-black title (0.1), no title shadow.
    void setStandardDarkBorderAndBackground();

    bool mouseEntered() override;
    bool mouseExited() override;
    bool mouseDown(const Platform::Event& event) override;
    bool mouseUp(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown) override;

    void drawInContext(Platform::GraphicsContext& context) override;

private:
    QString title_;
    QFont titleFont_;
    QColor titleColor_{Qt::black};
    double titleShadowOpacity_ = 0.5;
    double titleShadowBlurRadius_ = 2;
    int titleAlignment_ = 1;
    QImage icon_;
    double iconWidth_ = 16;
    double iconXSpacing_ = 4;
    bool placeIconDirectlyOnLabel_ = false;
    bool mouseOverHighlight_ = true;
    bool enabled_ = true;
    bool hovered_ = false;
    bool pressed_ = false;
    QVariant userData_;
    LayerTargetAction action_;
};

// An image button layer: the image fitted into the bounds (proportions kept,
// centred, upright), darkened (or the alternate image) while pressed, at half
// strength while disabled. The action goes out on a release inside, or, with
// a repeat interval, at once on the press and then every interval while the
// mouse stays down.
class ButtonLayer : public CALayerResponder {
public:
    ButtonLayer();
    ~ButtonLayer() override;
    static Platform::Ref<ButtonLayer> layer() { return Platform::make<ButtonLayer>(); }

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    // Shown while pressed instead of the darkened image, when set.
    QImage alternateImage() const { return alternateImage_; }
    void setAlternateImage(const QImage& image);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isPressed() const { return pressed_; }

    QVariant userData() const { return userData_; }
    void setUserData(const QVariant& data) { userData_ = data; }

    QObject* target() const { return action_.target(); }
    void setTarget(QObject* target) { action_.setTarget(target); }
    QString action() const { return action_.action(); }
    void setAction(const QString& action) { action_.setAction(action); }
    void setActionHandler(std::function<void(Platform::Layer*)> handler) { action_.setHandler(std::move(handler)); }

    // Seconds; 0 (the default) sends on release only.
    double actionRepeatIntervalWhenMouseDown() const { return repeatInterval_; }
    void setActionRepeatIntervalWhenMouseDown(double seconds);
    // Whether the repeat timer runs.
    bool isRepeating() const { return bool(repeatTimer_); }

    bool mouseDown(const Platform::Event& event) override;
    bool mouseUp(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown) override;

    void drawInContext(Platform::GraphicsContext& context) override;

private:
    void repeatTick();
    void stopRepeating();

    QImage image_;
    QImage alternateImage_;
    bool enabled_ = true;
    bool pressed_ = false;
    QVariant userData_;
    LayerTargetAction action_;
    double repeatInterval_ = 0;
    std::shared_ptr<Platform::Timer> repeatTimer_;
    // The tree's root at the press (compared, never followed): the repeat
    // stops once the layer leaves that tree or the tree loses its host.
    Platform::Layer* rootAtPress_ = nullptr;
    bool hostedAtPress_ = false;
};
