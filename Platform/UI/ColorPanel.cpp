#include "Platform/UI/ColorPanel.h"

#include "Platform/UI/Bindings.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ResponderChain.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace Platform {

namespace ColorPanelDetail {

QPointer<ColorPanel>& shared()
{
    static QPointer<ColorPanel> panel;
    return panel;
}

} // namespace ColorPanelDetail

// MARK: - ColorPanel

ColorPanel::ColorPanel(QObject* parent) : QObject(parent) {}

ColorPanel::~ColorPanel()
{
    // The shared panel goes with the application; by then its widgets may no
    // longer be taken apart safely, and the process ends anyway.
    if (!QCoreApplication::closingDown()) delete dialog_.data();
}

ColorPanel* ColorPanel::sharedColorPanel()
{
    QPointer<ColorPanel>& panel = ColorPanelDetail::shared();
    if (!panel) panel = new ColorPanel(qApp);
    return panel;
}

bool ColorPanel::sharedColorPanelExists()
{
    return !ColorPanelDetail::shared().isNull();
}

void ColorPanel::setShowsAlpha(bool shows)
{
    showsAlpha_ = shows;
    if (dialog_) dialog_->setOption(QColorDialog::ShowAlphaChannel, shows);
}

void ColorPanel::setColor(const QColor& color)
{
    color_ = color;
    if (dialog_) {
        settingDialog_ = true;
        dialog_->setCurrentColor(color);
        settingDialog_ = false;
    }
}

void ColorPanel::chooseColor(const QColor& color)
{
    QColor chosen = color;
    if (!showsAlpha_ && chosen.isValid()) chosen.setAlphaF(1.0);
    color_ = chosen;
    emit colorChosen(chosen);
    if (activeWell_) activeWell_->takeColorFromPanel(chosen);
    else ResponderChain::sendAction(QStringLiteral("changeColor:"), nullptr, this);
}

void ColorPanel::setActiveWell(ColorWell* well)
{
    if (activeWell_ == well) return;
    QPointer<ColorWell> old = activeWell_;
    activeWell_ = well;
    if (old) old->update();
    if (well) {
        setColor(well->color());
        well->update();
    }
}

void ColorPanel::orderFront()
{
    if (!dialog_) {
        dialog_ = new QColorDialog;
        dialog_->setObjectName(QStringLiteral("ColorPanel"));
        dialog_->setOption(QColorDialog::DontUseNativeDialog);
        dialog_->setOption(QColorDialog::NoButtons);
        dialog_->setOption(QColorDialog::ShowAlphaChannel, showsAlpha_);
        dialog_->setModal(false);
        dialog_->setWindowFlag(Qt::Tool, true);
        dialog_->setCurrentColor(color_);
        connect(dialog_, &QColorDialog::currentColorChanged, this, [this](const QColor& color) {
            // The chooser also announces what it was set to (when shown, say): only changes count.
            if (!settingDialog_ && color != color_) chooseColor(color);
        });
    }
    dialog_->show();
    dialog_->raise();
}

QColorDialog* ColorPanel::dialog() const
{
    return dialog_;
}

void ColorPanel::orderOut()
{
    if (dialog_) dialog_->hide();
}

bool ColorPanel::isVisible() const
{
    return dialog_ && dialog_->isVisible();
}

// MARK: - ColorWell

ColorWell::ColorWell(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

ColorWell::~ColorWell()
{
    if (ColorPanel::sharedColorPanelExists() && ColorPanel::sharedColorPanel()->activeWell_ == this)
        ColorPanel::sharedColorPanel()->activeWell_ = nullptr;
}

void ColorWell::setColor(const QColor& color)
{
    color_ = color;
    if (isActive()) ColorPanel::sharedColorPanel()->setColor(color);
    update();
}

void ColorWell::setValue(const QVariant& value)
{
    setColor(value.canConvert<QColor>() ? value.value<QColor>() : QColor());
}

bool ColorWell::isActive() const
{
    return ColorPanel::sharedColorPanelExists() && ColorPanel::sharedColorPanel()->activeWell() == this;
}

void ColorWell::activate(bool exclusive)
{
    Q_UNUSED(exclusive);
    ColorPanel* panel = ColorPanel::sharedColorPanel();
    panel->setActiveWell(this);
    panel->orderFront();
}

void ColorWell::deactivate()
{
    if (isActive()) ColorPanel::sharedColorPanel()->setActiveWell(nullptr);
}

void ColorWell::setBordered(bool bordered)
{
    bordered_ = bordered;
    update();
}

void ColorWell::takeColorFromPanel(const QColor& color)
{
    color_ = color;
    update();
    writeBackBindingValue(this, ValueBinding, color);
    if (action_.isEmpty()) return;
    if (target_) Menu::sendAction(action_, target_, this);
    else ResponderChain::sendAction(action_, nullptr, this);
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRectF swatch = rect();
    if (bordered_) {
        // A raised frame, pressed in while the well is active.
        painter.fillRect(rect(), isActive() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        swatch = QRectF(rect()).adjusted(4, 4, -4, -4);
    }
    // A checkerboard shows through a translucent colour.
    if (!color_.isValid() || color_.alpha() < 255) {
        const int cell = 5;
        painter.save();
        painter.setClipRect(swatch);
        for (int y = int(swatch.top()); y < swatch.bottom(); y += cell)
            for (int x = int(swatch.left()); x < swatch.right(); x += cell)
                painter.fillRect(QRect(x, y, cell, cell),
                                 ((x - int(swatch.left())) / cell + (y - int(swatch.top())) / cell) % 2 ? Qt::lightGray : Qt::white);
        painter.restore();
    }
    if (color_.isValid()) painter.fillRect(swatch, color_);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5));
}

void ColorWell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    activate(true);
}

} // namespace Platform

#include "moc_ColorPanel.cpp"
