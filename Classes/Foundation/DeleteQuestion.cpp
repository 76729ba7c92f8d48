/*
 * Asks for confirmation before a deletion, with a stored setting that can skip the question. With
 * the setting on, the confirm callback runs before the function returns; otherwise a sheet is
 * started and the answer arrives later in the completion handler. That handler owns both callbacks
 * and watches alert and owner through guarded pointers, since either may be gone by then.
 */
#include "Classes/Foundation/DeleteQuestion.h"

#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"

#include <QPointer>

Platform::Alert* askDeleteQuestion(QObject* owner, QWidget* window, const QString& message, const QString& suppressKey,
                                   std::function<void()> onConfirm, std::function<void()> onAnswer)
{
    // On this path onAnswer is not called; only onConfirm is.
    if (Platform::UserDefaults::standardUserDefaults()->boolForKey(suppressKey)) {
        if (onConfirm) onConfirm();
        return nullptr;
    }
    auto* alert = new Platform::Alert(owner);
    alert->setMessageText(message);
    const QString table = QStringLiteral("CoreCommon");
    const QString bundle = QStringLiteral("OrvantaCore");
    // Delete must be added first: the handler recognises it by AlertFirstButtonReturn.
    alert->addButtonWithTitle(Platform::localizedString(QStringLiteral("_Common_DeleteButton"), table, bundle));
    alert->addButtonWithTitle(Platform::localizedString(QStringLiteral("_Common_CancelButton"), table, bundle));
    alert->setShowsSuppressionButton(true);
    QPointer<Platform::Alert> guard(alert);
    QPointer<QObject> alive(owner);
    // A cleared QPointer looks the same as one that was null from the start, so this flag tells a
    // dead owner from no owner.
    const bool hasOwner = owner != nullptr;
    alert->beginSheetModalForWindow(window, [guard, alive, hasOwner, suppressKey, onConfirm = std::move(onConfirm),
                                             onAnswer = std::move(onAnswer)](int returnCode) {
        const bool suppress = guard && guard->suppressionButtonState();
        if (guard) guard->deleteLater();
        const bool ownerAlive = !hasOwner || alive;
        if (ownerAlive && onAnswer) onAnswer();
        if (returnCode == Platform::AlertFirstButtonReturn && ownerAlive && onConfirm) onConfirm();
        // The box speaks for the next questions whatever this one's answer was.
        Platform::UserDefaults::standardUserDefaults()->setBool(suppress, suppressKey);
    });
    return alert;
}
