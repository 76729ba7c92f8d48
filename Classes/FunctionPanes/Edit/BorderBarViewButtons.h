#pragma once

#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Platform/UI/View.h"

#include <QFont>
#include <QPointer>
#include <QSizeF>
#include <QString>

namespace Platform { class Menu; }

// A small rounded text button of the connection bars (not flipped): white
// with a faint outline, grey while pressed, the title in the bold system
// font of size 10 truncated in the middle. A release inside sends action
// (a selector) to target with the button, when the target answers it.
class BorderBarViewButton : public Platform::View {
    Q_OBJECT
public:
    static constexpr qreal height = 18;

    explicit BorderBarViewButton(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~BorderBarViewButton() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    // Hides QWidget::font: the button's own title font.
    QFont font() const { return font_; }
    bool mouseIsDown() const { return mouseIsDown_; }

    // The title's width in the font plus 16, by 18.
    QSizeF requiredSize() const;

    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void drawRect(const QRectF& dirtyRect) override;

protected:
    // Sets the pressed look and redraws at once.
    void setMouseIsDown(bool down);

private:
    QString title_;
    QPointer<QObject> target_;
    QString action_;
    QFont font_;
    bool mouseIsDown_ = false;
};

// A bar button that pops its menu up on mouse-down, as a context menu of the
// window's content view with its top left corner at (12, 6) of the button
// (lowered by the button's height less 15 points); the call returns when the
// menu has closed. Without a menu a press only shows the pressed look. A
// menu without a Qt parent becomes the button's; one with an owner stays
// with it.
class BorderBarViewPopUpButton : public BorderBarViewButton {
    Q_OBJECT
public:
    static constexpr qreal menuAnchorHeight = 15;

    explicit BorderBarViewPopUpButton(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~BorderBarViewPopUpButton() override;

    Platform::Menu* menu() const { return menu_.data(); }
    void setMenu(Platform::Menu* menu);

    void mouseDown(const Platform::Event& event) override;

private:
    QPointer<Platform::Menu> menu_;
    bool ownsMenu_ = false;
};

// The bar's configuration button: an image pop-up button with the image
// "BorderBarViewConfigurationPopUpButton" that pops up its own menu on mouse-down.
class BorderBarViewConfigurationPopUpButton : public ImagePopUpButton {
    Q_OBJECT
public:
    explicit BorderBarViewConfigurationPopUpButton(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~BorderBarViewConfigurationPopUpButton() override;
};
