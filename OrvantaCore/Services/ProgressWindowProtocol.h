#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// The calls a long framework job makes on a progress window. The window runs
// on the main thread; a job on a worker thread talks to it through a
// ProgressWindowProxy.
class ProgressWindowProtocol {
public:
    virtual ~ProgressWindowProtocol() = default;

    virtual void open() = 0;
    virtual void close() = 0;
    // >= 0: a determinate percentage 0-100; < 0: indeterminate.
    virtual void setProgress(float progress) = 0;
    virtual float progress() const = 0;
    virtual void setHeadlineTextString(const QString& text) = 0;
    virtual void setInformativeTextString(const QString& text) = 0;
    virtual void setProgressTextUnderIndicator(const QString& text) = 0;
    // An image by its resource name, or an image itself.
    virtual void setIcon(const QString& imageName) = 0;
    virtual void setIcon(const QImage& image) = 0;
    // Target and action in one: called on the main thread when the user
    // cancels. An empty function hides the cancel button.
    virtual void setCancelAction(std::function<void()> action) = 0;
};

// A progress window that may be called from any thread. Every call is
// forwarded to the target on the main thread, in the order made; rapid
// progress values between two other calls are coalesced into the latest.
// Cancelling (the target's cancel button, or cancel() on the main thread)
// sets a flag the worker polls with isCancelled(), then runs the worker's
// cancel action on the main thread.
// Make it on the main thread. The target must outlive it or be a QObject
// given as targetObject, in which case calls stop when it is destroyed.
class ProgressWindowProxy : public ProgressWindowProtocol {
public:
    explicit ProgressWindowProxy(ProgressWindowProtocol* target, QObject* targetObject = nullptr);
    ~ProgressWindowProxy() override;

    void open() override;
    void close() override;
    void setProgress(float progress) override;
    float progress() const override;
    void setHeadlineTextString(const QString& text) override;
    void setInformativeTextString(const QString& text) override;
    void setProgressTextUnderIndicator(const QString& text) override;
    void setIcon(const QString& imageName) override;
    void setIcon(const QImage& image) override;
    void setCancelAction(std::function<void()> action) override;

    bool isCancelled() const;
    void cancel(); // main thread

    struct State;

private:
    void post(std::function<void(ProgressWindowProtocol*)> call);

    std::shared_ptr<State> state_;
};

// Records every call in order, for tests of the jobs that drive a window.
class RecordingProgressWindow : public ProgressWindowProtocol {
public:
    struct Call {
        QString name;    // "open", "close", "setProgress", "setHeadlineTextString", ...
        QVariant value;  // the argument (float, QString, QImage), invalid for none
        bool onMainThread = true;
    };

    void open() override;
    void close() override;
    void setProgress(float progress) override;
    float progress() const override;
    void setHeadlineTextString(const QString& text) override;
    void setInformativeTextString(const QString& text) override;
    void setProgressTextUnderIndicator(const QString& text) override;
    void setIcon(const QString& imageName) override;
    void setIcon(const QImage& image) override;
    void setCancelAction(std::function<void()> action) override;

    // What the user does: presses the cancel button.
    void pressCancel();

    QList<Call> calls() const;
    QStringList callNames() const;
    QList<float> progressValues() const;
    bool isOpen() const;
    bool hasCancelAction() const;

    // Called after each call is recorded (e.g. to cancel half-way).
    std::function<void(const Call&)> onCall;

private:
    void record(const QString& name, const QVariant& value);

    mutable QMutex mutex_;
    QList<Call> calls_;
    float progress_ = 0;
    bool open_ = false;
    std::function<void()> cancelAction_;
};
