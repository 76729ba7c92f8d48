#pragma once

#include "Platform/Base/KeyValueCoding.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class BaseOptionsController;

// Stores and reads option values for an options controller (adopted by the
// options panes, which keep them as pane settings). Every call is optional:
// the defaults store nothing and answer nothing (an invalid QVariant).
class OptionsSavingDelegateProtocol {
public:
    virtual ~OptionsSavingDelegateProtocol() = default;
    virtual void saveValue(const QVariant& value, const QString& key) { Q_UNUSED(value); Q_UNUSED(key); }
    virtual QVariant loadValueForKey(const QString& key) { Q_UNUSED(key); return {}; }
    virtual void optionsDidChange() {}
};

// What shows an options controller's options (the application subclasses it
// with its nib-loading presenter). Owned by the controller it is handed to.
class BaseOptionsPresenter : public QObject {
public:
    explicit BaseOptionsPresenter(BaseOptionsController* optionsController = nullptr, QObject* parent = nullptr);
    BaseOptionsController* optionsController() const { return optionsController_; }

private:
    QPointer<BaseOptionsController> optionsController_;
};

// The options of one object (a chart or report generator, or none), reached
// by key-value coding: controls bind to option keys of the controller. A
// value written is kept, handed to the options object (when it has one),
// saved through the saving delegate, and followed by the delegate's
// optionsDidChange. A value read is the one last written, else the
// delegate's stored value, else the options object's own.
class BaseOptionsController : public QObject, public Platform::KeyValueCoding {
public:
    explicit BaseOptionsController(const QVariant& optionsObject = QVariant(), QObject* parent = nullptr);
    ~BaseOptionsController() override;

    QString className() const override { return QStringLiteral("BaseOptionsController"); }

    QVariant optionsObject() const { return optionsObject_; }

    // delegate must derive from OptionsSavingDelegateProtocol (others are ignored); not owned.
    void setOptionsSavingDelegate(QObject* delegate);
    QObject* optionsSavingDelegate() const { return delegate_; }

    BaseOptionsPresenter* optionsPresenter() const { return presenter_; }
    // Keeps the presenter (deleting the previous one).
    void setOptionsPresenter(BaseOptionsPresenter* presenter);

    // Ends the controller's work: drops the presenter, the delegate and the
    // options object; later writes are kept but saved nowhere.
    void tearDown();

    QVariant valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;

private:
    OptionsSavingDelegateProtocol* savingDelegate() const;

    QVariant optionsObject_;
    QPointer<QObject> delegate_;
    QPointer<BaseOptionsPresenter> presenter_;
    QVariantMap values_;
    bool tornDown_ = false;
};
