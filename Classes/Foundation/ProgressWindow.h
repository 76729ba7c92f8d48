#pragma once

#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>

// The bar of the progress window: 0 to 100 with fractions kept (the Qt bar
// beneath shows hundredths), or indeterminate, which leaves the value alone.
class ProgressWindow_Indicator : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressWindow_Indicator(QWidget* parent = nullptr);

    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    double minValue() const { return 0; }
    double maxValue() const { return 100; }
    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    // The indeterminate bar's motion runs off the event loop's animation
    // timer, so these only record what was asked for.
    bool usesThreadedAnimation() const { return threaded_; }
    void setUsesThreadedAnimation(bool on) { threaded_ = on; }
    void startAnimation(QObject* sender = nullptr);
    void stopAnimation(QObject* sender = nullptr);
    bool isAnimating() const { return animating_; }

private:
    void apply();

    double value_ = 0;
    bool indeterminate_ = false;
    bool threaded_ = false;
    bool animating_ = false;
};

// The progress panel of long operations: a headline, an informative line, a
// bar (determinate 0-100 or indeterminate), a small text under the bar, an
// icon and a Cancel button shown only while there is somebody to cancel. It
// opens as a sheet on a window or as a free-standing centred panel.
//
// Ownership: held by std::shared_ptr (initWithWindowForSheet answers one).
// While open it holds a reference to itself, so its creator may let go once it
// is open; close() gives that reference up at the end of the current event, so
// a Cancel handler may close it from inside the button's click.
//
// Main thread only. A job on a worker thread drives it through a
// ProgressWindowProxy (give the window as the proxy's targetObject, so that
// calls stop once the window is gone); the proxy installs its cancel function,
// which shows Cancel and sets the flag the worker polls.
class ProgressWindow : public QObject, public ProgressWindowProtocol, public std::enable_shared_from_this<ProgressWindow> {
    Q_OBJECT
public:
    static constexpr const char* kNibName = "ProgressWindow";

    explicit ProgressWindow(Platform::Window* windowForSheet = nullptr, QObject* parent = nullptr);
    ~ProgressWindow() override;

    static std::shared_ptr<ProgressWindow> initWithWindowForSheet(Platform::Window* windowForSheet)
    {
        return std::make_shared<ProgressWindow>(windowForSheet);
    }

    // Registers the "ProgressWindow" nib (idempotent); done at start-up.
    static void registerNib();

    // --- ProgressWindowProtocol
    void open() override;
    void close() override;
    void setProgress(float progress) override;
    float progress() const override;
    void setHeadlineTextString(const QString& text) override;
    void setInformativeTextString(const QString& text) override;
    void setProgressTextUnderIndicator(const QString& text) override;
    void setIcon(const QString& imageName) override;
    void setIcon(const QImage& image) override;
    // Target and action in one; an empty function takes it away again.
    void setCancelAction(std::function<void()> action) override;

    // --- target and action
    // The selector names a method of the target taking no argument
    // ("cancelImport"); the target is not retained.
    void setCancelAction(const QString& selector);
    QString cancelAction() const { return cancelAction_; }
    void setCancelTarget(QObject* target);
    QObject* cancelTarget() const { return cancelTarget_.data(); }
    void updateCancelButtonVisibility();

    Q_INVOKABLE void cancelButtonPressed(QObject* sender = nullptr);

    // --- state
    bool isOpen() const { return isOpen_; }
    Platform::Window* windowForSheet() const { return windowForSheet_.data(); }
    const QList<Platform::QObjectPointer>& topLevelObjects() const { return topLevelObjects_; }

    // --- outlets (set by the nib)
    Platform::Window* progressWindow() const { return progressWindow_.data(); }
    Q_INVOKABLE void setProgressWindow(Platform::Window* window) { progressWindow_ = window; }
    ProgressWindow_Indicator* indicator() const { return indicator_.data(); }
    Q_INVOKABLE void setIndicator(ProgressWindow_Indicator* indicator) { indicator_ = indicator; }
    QLabel* headlineText() const { return headlineText_.data(); }
    Q_INVOKABLE void setHeadlineText(QLabel* field) { headlineText_ = field; }
    QLabel* informativeText() const { return informativeText_.data(); }
    Q_INVOKABLE void setInformativeText(QLabel* field) { informativeText_ = field; }
    QLabel* progressText() const { return progressText_.data(); }
    Q_INVOKABLE void setProgressText(QLabel* field) { progressText_ = field; }
    QLabel* iconView() const { return iconView_.data(); }
    Q_INVOKABLE void setIconView(QLabel* view) { iconView_ = view; }
    QPushButton* cancelButton() const { return cancelButton_.data(); }
    Q_INVOKABLE void setCancelButton(QPushButton* button) { cancelButton_ = button; }

private:
    static void redrawNow(QWidget* widget);

    QList<Platform::QObjectPointer> topLevelObjects_;
    QPointer<Platform::Window> windowForSheet_;
    bool isOpen_ = false;
    QString cancelAction_;
    QPointer<QObject> cancelTarget_;
    std::function<void()> cancelFunction_;
    QPointer<Platform::Window> progressWindow_;
    QPointer<ProgressWindow_Indicator> indicator_;
    QPointer<QLabel> headlineText_;
    QPointer<QLabel> informativeText_;
    QPointer<QLabel> progressText_;
    QPointer<QLabel> iconView_;
    QPointer<QPushButton> cancelButton_;
    std::shared_ptr<ProgressWindow> selfWhileOpen_;
};
