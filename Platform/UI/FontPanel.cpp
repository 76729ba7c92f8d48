#include "Platform/UI/FontPanel.h"

#include "Platform/UI/Fonts.h"
#include "Platform/UI/ResponderChain.h"

#include <QApplication>
#include <QFontDialog>

namespace Platform {

namespace FontPanelDetail {

QPointer<FontPanel>& shared()
{
    static QPointer<FontPanel> panel;
    return panel;
}

// The chooser works in point sizes; the application's fonts in pixel sizes.
QFont toDialog(const QFont& font)
{
    QFont shown = font;
    const qreal size = Fonts::pointSize(font);
    if (size > 0) shown.setPointSizeF(size);
    return shown;
}

QFont fromDialog(const QFont& font)
{
    QFont chosen = font;
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    if (size > 0) chosen.setPixelSize(qRound(size));
    return chosen;
}

} // namespace FontPanelDetail

FontPanel::FontPanel(QObject* parent) : QObject(parent) {}

FontPanel::~FontPanel()
{
    // The shared panel goes with the application; by then its widgets may no
    // longer be taken apart safely, and the process ends anyway.
    if (!QCoreApplication::closingDown()) delete dialog_.data();
}

FontPanel* FontPanel::sharedFontPanel()
{
    QPointer<FontPanel>& panel = FontPanelDetail::shared();
    if (!panel) panel = new FontPanel(qApp);
    return panel;
}

bool FontPanel::sharedFontPanelExists()
{
    return !FontPanelDetail::shared().isNull();
}

void FontPanel::setPanelFont(const QFont& font, bool isMultiple)
{
    base_ = font;
    multiple_ = isMultiple;
    chosen_.reset();
    if (dialog_) {
        settingDialog_ = true;
        dialog_->setCurrentFont(FontPanelDetail::toDialog(font));
        settingDialog_ = false;
    }
}

QFont FontPanel::panelConvertFont(const QFont& font) const
{
    if (!chosen_) return font;
    const QFont& chosen = *chosen_;
    QFont converted = font;
    if (chosen.family() != base_.family()) converted.setFamily(chosen.family());
    if (Fonts::pointSize(chosen) != Fonts::pointSize(base_)) converted.setPixelSize(qRound(Fonts::pointSize(chosen)));
    if (Fonts::isBold(chosen) != Fonts::isBold(base_)) converted.setWeight(chosen.weight());
    if (Fonts::isItalic(chosen) != Fonts::isItalic(base_)) converted.setItalic(chosen.italic());
    return converted;
}

bool FontPanel::chooseFont(const QFont& font)
{
    chosen_ = font;
    emit fontChosen(font);
    return ResponderChain::sendAction(QStringLiteral("changeFont:"), nullptr, this);
}

void FontPanel::orderFront()
{
    if (!dialog_) {
        dialog_ = new QFontDialog;
        dialog_->setObjectName(QStringLiteral("FontPanel"));
        dialog_->setOption(QFontDialog::DontUseNativeDialog);
        dialog_->setOption(QFontDialog::NoButtons);
        dialog_->setModal(false);
        dialog_->setWindowFlag(Qt::Tool, true);
        dialog_->setCurrentFont(FontPanelDetail::toDialog(base_));
        connect(dialog_, &QFontDialog::currentFontChanged, this, [this](const QFont& font) {
            // The chooser also announces what it was set to: only changes count.
            const QFont chosen = FontPanelDetail::fromDialog(font);
            if (!settingDialog_ && chosen != chosen_.value_or(base_)) chooseFont(chosen);
        });
    }
    dialog_->show();
    dialog_->raise();
}

QFontDialog* FontPanel::dialog() const
{
    return dialog_;
}

void FontPanel::orderOut()
{
    if (dialog_) dialog_->hide();
}

bool FontPanel::isVisible() const
{
    return dialog_ && dialog_->isVisible();
}

} // namespace Platform

#include "moc_FontPanel.cpp"
