/*
 * Handles the general settings that need more than a binding: the statistics check box, whose
 * state lives in the shared statistics service, and the silenced warnings, which are reset by
 * removing their keys from the user defaults.
 */
#include "Classes/Application/PreferencePaneGeneral.h"

#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/UserDefaults.h"

#include <QMetaObject>

PreferencePaneGeneral::PreferencePaneGeneral(QObject* parent)
    : VLPreferencePane(parent)
{
}

QStringList PreferencePaneGeneral::warningKeys()
{
    return {
        QStringLiteral("SuppressDeletePersonAlert"),
        QStringLiteral("SuppressDeleteFamilyAlert"),
        QStringLiteral("SuppressDeleteSourceAlert"),
        QStringLiteral("SuppressDeleteToDoAlert"),
        QStringLiteral("SuppressFamilySearchLogoutAlert"),
        QStringLiteral("SuppressDeleteSavedReportAlert"),
        QStringLiteral("SuppressDeleteSavedViewsAlert"),
        QStringLiteral("SuppressDeleteBookItemAlert"),
        // The place editor's question is a warning like the others: "reset
        // all" would be a surprise if it stayed silenced.
        QStringLiteral("SuppressDeletePlaceAlert"),
    };
}

void PreferencePaneGeneral::resetAllWarnings(QObject* sender)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    for (const QString& key : warningKeys()) defaults->removeObjectForKey(key);
    // The lookup by signature lets any object with an invokable setEnabled(bool) be disabled; a
    // null sender or one without it is passed over, with the keys already removed.
    if (sender && sender->metaObject()->indexOfMethod("setEnabled(bool)") >= 0)
        QMetaObject::invokeMethod(sender, "setEnabled", Qt::DirectConnection, Q_ARG(bool, false));
}

void PreferencePaneGeneral::velmoraStatsCheckboxChanged(QObject* sender)
{
    // The sender stands in only while no check box is connected or the connected one has been
    // destroyed.
    QAbstractButton* box = velmoraStatsCheckbox_ ? velmoraStatsCheckbox_.data() : qobject_cast<QAbstractButton*>(sender);
    if (!box) return;
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(box->isChecked());
}

void PreferencePaneGeneral::update()
{
    VLPreferencePane::update();
    // setChecked() does not emit clicked, the signal the nib connects, so this refresh is not
    // reported back to the service.
    if (velmoraStatsCheckbox_) velmoraStatsCheckbox_->setChecked(VelmoraStats::sharedStats()->collectingStatsAllowed());
}

#include "moc_PreferencePaneGeneral.cpp"
