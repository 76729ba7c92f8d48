/*
 * Runs a progress panel whose widgets are built by a registered nib and handed to the window as
 * outlets. The constructor instantiates the nib, so registration has to come first; without it the
 * outlets stay null and the setters return without effect. Setters change a widget and repaint at
 * once, which keeps the panel current while the main thread is busy. The cancel setters feed one
 * visibility rule, and a click goes to either the target or the function. Opening takes a
 * reference to the window itself, which closing hands on for later release.
 */
#include "Classes/Foundation/ProgressWindow.h"

#include "Classes/Foundation/DialogWindowSupport.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cmath>

using namespace Platform;

namespace ProgressWindowDetail {

// The bar keeps hundredths of a percent.
constexpr int kBarScale = 100;

// The panel's texts come from the main bundle's default table; a build whose
// default table lacks them falls back to the window's own table.
QString localizedText(const QString& key)
{
    // An answer equal to the key counts as a missing text, so a translation that is identical to
    // its key also goes on to the second table.
    const QString text = localizedString(key);
    if (text != key) return text;
    return localizedStringFromTable(key, QStringLiteral("ProgressWindow"));
}

using DialogWindowSupport::makeLabel;

} // namespace ProgressWindowDetail

// --- ProgressWindow_Indicator ---------------------------------------------------

ProgressWindow_Indicator::ProgressWindow_Indicator(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    apply();
}

void ProgressWindow_Indicator::setDoubleValue(double value)
{
    // Out-of-range values are clamped rather than refused: 150 is kept as 100, -5 as 0. While the
    // bar is indeterminate the new value is only stored, and shows once the bar turns determinate.
    value_ = std::clamp(value, minValue(), maxValue());
    apply();
}

void ProgressWindow_Indicator::setIndeterminate(bool indeterminate)
{
    if (indeterminate_ == indeterminate) return;
    indeterminate_ = indeterminate;
    apply();
}

void ProgressWindow_Indicator::startAnimation(QObject*)
{
    animating_ = true;
}

void ProgressWindow_Indicator::stopAnimation(QObject*)
{
    animating_ = false;
}

// Brings the Qt bar in line with value_ and indeterminate_; whatever changes either field has to
// call it afterwards.
void ProgressWindow_Indicator::apply()
{
    using namespace ProgressWindowDetail;
        using DialogWindowSupport::AlertLayout;
        using DialogWindowSupport::makeAlertLayout;
    if (indeterminate_) {
        // Qt's busy bar; the value is kept for when the bar turns determinate.
        setRange(0, 0);
        return;
    }
    // The range is restored before the value, because the busy state leaves it at 0 to 0. It
    // becomes 0 to 10000, so 33.337 shows as 3334 while doubleValue() still answers 33.337.
    setRange(0, int(maxValue()) * kBarScale);
    setValue(int(std::lround(value_ * kBarScale)));
}

// --- ProgressWindow ------------------------------------------------------------

ProgressWindow::ProgressWindow(Window* windowForSheet, QObject* parent) : QObject(parent), windowForSheet_(windowForSheet)
{
    // The nib reaches the outlets through this object as its owner. The title and the Cancel
    // button can only be set up after that.
    if (std::shared_ptr<Nib> nib = NibCache::nibNamed(QString::fromLatin1(kNibName)))
        nib->instantiateWithOwner(this, &topLevelObjects_);
    if (progressWindow_) progressWindow_->setTitle(ProgressWindowDetail::localizedText(QStringLiteral("_ProgressWindow_Title")));
    updateCancelButtonVisibility();
}

ProgressWindow::~ProgressWindow()
{
    // A window still showing goes down with its sheet ended, so that its parent
    // is not left blocked.
    if (isOpen_ && progressWindow_) DialogWindowSupport::endSheetOrOrderOut(progressWindow_.data());
    topLevelObjects_.clear();
}

void ProgressWindow::registerNib()
{
    // A second call leaves the first registration in place.
    if (Nib::hasNib(QString::fromLatin1(kNibName))) return;
    Nib::registerNib(QString::fromLatin1(kNibName), [](NibContext& nib) {
        using namespace ProgressWindowDetail;
        using DialogWindowSupport::AlertLayout;
        using DialogWindowSupport::makeAlertLayout;
        const int width = 460;
        const int height = 164;
        const AlertLayout layout = makeAlertLayout(nib, width, height, QStringLiteral("headlineText"),
                                                   QStringLiteral("informativeText"), 40);
        Window* window = layout.window;
        View* content = layout.content;
        QLabel* icon = layout.icon;
        QLabel* headline = layout.headline;
        QLabel* informative = layout.informative;
        auto* bar = new ProgressWindow_Indicator(content);
        bar->setObjectName(QStringLiteral("indicator"));
        // The bar runs from x = 100 to 440, which leaves a margin of 20 in the width of 460. The
        // Cancel button below ends at the same right edge (344 + 96).
        bar->setGeometry(100, 78, width - 120, 18);
        auto* under = makeLabel(content, QRect(100, 100, width - 120, 16), Fonts::systemFontOfSize(10),
                                QStringLiteral("progressText"));
        QPalette palette = under->palette();
        palette.setColor(QPalette::WindowText, QColor(96, 96, 96));
        under->setPalette(palette);
        auto* cancel = new QPushButton(localizedText(QStringLiteral("_ProgressWindow_CancelButton")), content);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setAutoDefault(false);
        cancel->setGeometry(width - 20 - 96, 122, 96, 28);
        // The click is wired only when the owner is a ProgressWindow. With the owner as context
        // object, Qt drops the connection when the owner is destroyed.
        if (auto* owner = qobject_cast<ProgressWindow*>(nib.owner())) {
            QPointer<ProgressWindow> guarded(owner);
            QObject::connect(cancel, &QPushButton::clicked, owner, [guarded] {
                if (guarded) guarded->cancelButtonPressed(guarded->cancelButton());
            });
        }

        nib.addTopLevelObject(window);
        nib.connectOutlet(nib.owner(), QStringLiteral("progressWindow"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("indicator"), bar);
        nib.connectOutlet(nib.owner(), QStringLiteral("headlineText"), headline);
        nib.connectOutlet(nib.owner(), QStringLiteral("informativeText"), informative);
        nib.connectOutlet(nib.owner(), QStringLiteral("progressText"), under);
        nib.connectOutlet(nib.owner(), QStringLiteral("iconView"), icon);
        nib.connectOutlet(nib.owner(), QStringLiteral("cancelButton"), cancel);
    });
}

void ProgressWindow::redrawNow(QWidget* widget)
{
    // Workers report from inside long operations on the main thread, between
    // which no event loop runs: paint now rather than when events are next seen.
    if (widget && widget->isVisible()) widget->repaint();
}

void ProgressWindow::open()
{
    // A second open() is ignored, so the sheet is not begun twice and the self reference is taken
    // once.
    if (isOpen_ || !progressWindow_) return;
    // lock() answers null for a window not held by a shared_ptr, where shared_from_this() would
    // throw. Such a window still opens, but its creator has to keep it alive.
    selfWhileOpen_ = weak_from_this().lock();
    if (windowForSheet_) {
        windowForSheet_->beginSheet(progressWindow_.data());
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = progressWindow_->frameGeometry();
            // Centred within the available area, which leaves out space taken by things like a
            // task bar or dock.
            frame.moveCenter(screen->availableGeometry().center());
            progressWindow_->move(frame.topLeft());
        }
    }
    progressWindow_->makeKeyAndOrderFront();
    if (indicator_) {
        indicator_->setUsesThreadedAnimation(true);
        indicator_->startAnimation(this);
    }
    // The first paint is forced here, since the caller may start its long job straight after
    // open().
    redrawNow(progressWindow_.data());
    isOpen_ = true;
}

void ProgressWindow::close()
{
    if (!isOpen_) return;
    if (progressWindow_) {
        // The sheet's actual parent decides how to close. When there was no window to attach to,
        // or the panel is no longer a sheet, it is closed like an ordinary window.
        Window* parent = windowForSheet_ ? progressWindow_->sheetParent() : nullptr;
        if (parent) {
            parent->endSheet(progressWindow_.data());
        } else {
            progressWindow_->performClose();
        }
    }
    if (indicator_) indicator_->stopAnimation(this);
    isOpen_ = false;
    // Has to stay last: this may be the only reference left. The move empties the member and so
    // ends the cycle of the window owning itself, while the object outlives the rest of this call.
    DialogWindowSupport::releaseAtEndOfPass(std::move(selfWhileOpen_));
}

void ProgressWindow::setProgress(float progress)
{
    if (!indicator_) return;
    // A negative value asks for the busy bar: -1 turns it indeterminate, 42.5 turns it determinate
    // at 42.5. NaN fails this comparison as well and so shows as busy.
    if (progress >= 0) {
        indicator_->setIndeterminate(false);
        indicator_->setDoubleValue(progress);
    } else {
        indicator_->setIndeterminate(true);
    }
    redrawNow(progressWindow_.data());
}

float ProgressWindow::progress() const
{
    // The last determinate value is answered even while the bar is busy, and 0 without a bar.
    return indicator_ ? float(indicator_->doubleValue()) : 0.0f;
}

void ProgressWindow::setHeadlineTextString(const QString& text)
{
    if (!headlineText_) return;
    headlineText_->setText(text);
    redrawNow(headlineText_.data());
}

void ProgressWindow::setInformativeTextString(const QString& text)
{
    if (!informativeText_) return;
    informativeText_->setText(text);
    redrawNow(informativeText_.data());
}

void ProgressWindow::setProgressTextUnderIndicator(const QString& text)
{
    if (!progressText_) return;
    progressText_->setText(text);
    redrawNow(progressText_.data());
}

void ProgressWindow::setIcon(const QString& imageName)
{
    // An empty name passes a null image on without an image lookup.
    setIcon(imageName.isEmpty() ? QImage() : Images::imageNamed(imageName, QSizeF(64, 64)));
}

void ProgressWindow::setIcon(const QImage& image)
{
    if (!iconView_) return;
    DialogWindowSupport::setIconImage(iconView_.data(), image);
    redrawNow(iconView_.data());
}

void ProgressWindow::setCancelAction(std::function<void()> action)
{
    // Independent of the target and selector: setting or emptying the function leaves those two
    // untouched.
    cancelFunction_ = std::move(action);
    updateCancelButtonVisibility();
}

void ProgressWindow::setCancelAction(const QString& selector)
{
    cancelAction_ = selector;
    updateCancelButtonVisibility();
}

void ProgressWindow::setCancelTarget(QObject* target)
{
    cancelTarget_ = target;
    updateCancelButtonVisibility();
}

void ProgressWindow::updateCancelButtonVisibility()
{
    if (!cancelButton_) return;
    // A target without a selector, or a selector without a target, does not count. The two can
    // therefore be set in either order, and the button appears with the second.
    const bool canCancel = (cancelTarget_ && !cancelAction_.isEmpty()) || bool(cancelFunction_);
    cancelButton_->setHidden(!canCancel);
}

void ProgressWindow::cancelButtonPressed(QObject*)
{
    // The panel stays open: whoever runs the job closes it once it stopped.
    if (cancelTarget_ && !cancelAction_.isEmpty()) {
        // The target and selector win when a function is set too; the function then does not run.
        Menu::sendAction(cancelAction_, cancelTarget_.data(), nullptr);
    } else if (cancelFunction_) {
        // A copy, in case the action replaces the window's cancel function.
        const std::function<void()> action = cancelFunction_;
        action();
    }
}

#include "moc_ProgressWindow.cpp"
