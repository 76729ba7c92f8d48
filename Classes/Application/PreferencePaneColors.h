#pragma once

#include "Classes/Application/VLPreferencePane.h"

#include "Platform/Base/Ref.h"
#include "Platform/Base/UserDefaults.h"

#include <QStringList>

// The colours preferences: colour wells for persons and the sidebar's
// categories (bound to their settings in the nib) and the reset to the
// standard colours. From its creation to its end the pane keeps the
// framework's cached person colours in step with "manColor", "womanColor"
// and "childColor", whoever changes them.
class PreferencePaneColors : public VLPreferencePane {
    Q_OBJECT
public:
    Q_INVOKABLE explicit PreferencePaneColors(QObject* parent = nullptr);
    ~PreferencePaneColors() override;

    static QStringList observedColorKeys();

    // The standard colours again, overwriting the user's.
    Q_INVOKABLE void resetColors(QObject* sender);

private:
    // The defaults observed (tests may replace the standard ones meanwhile).
    Platform::Ref<Platform::UserDefaults> observedDefaults_;
    QList<quint64> observations_;
};
