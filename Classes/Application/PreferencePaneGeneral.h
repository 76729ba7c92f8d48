#pragma once

#include "Classes/Application/VLPreferencePane.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>

// The general preferences: startup, saving and editing choices bound to the
// user defaults in its nib, the opt-in to local usage statistics, and the
// reset of every "do not ask me again" choice.
class PreferencePaneGeneral : public VLPreferencePane {
    Q_OBJECT
public:
    Q_INVOKABLE explicit PreferencePaneGeneral(QObject* parent = nullptr);

    // The settings a confirmation question writes when the user chose not to
    // be asked again, in the order the reset removes them.
    static QStringList warningKeys();

    QAbstractButton* velmoraStatsCheckbox() const { return velmoraStatsCheckbox_.data(); }
    Q_INVOKABLE void setVelmoraStatsCheckbox(QAbstractButton* checkbox) { velmoraStatsCheckbox_ = checkbox; }

    // Every question is asked again; the sender (when it can be) is disabled
    // for good, so the reset cannot be clicked twice.
    Q_INVOKABLE void resetAllWarnings(QObject* sender);
    // Collecting is allowed exactly while the check box is on.
    Q_INVOKABLE void velmoraStatsCheckboxChanged(QObject* sender);
    // The check box follows the statistics service.
    void update() override;

private:
    QPointer<QAbstractButton> velmoraStatsCheckbox_;
};
