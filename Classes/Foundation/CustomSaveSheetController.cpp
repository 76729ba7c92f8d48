/*
 * Builds a name-asking dialog in code as a nib, runs it as a sheet or application-modal, and
 * reports which button ended it. The constructor instantiates the nib, whose builder wires the
 * buttons and fills the outlets; after that, most methods test an outlet before using it, since it
 * stays null when the nib did not load. Both ways of opening go through beginRun, and each button
 * action sets its flag, calls closeWindow and then tells the delegate. running_ ties these steps
 * together: it refuses a second opening and makes a repeated close harmless.
 */
#include "Classes/Foundation/CustomSaveSheetController.h"

#include "Classes/Foundation/DialogWindowSupport.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/View.h"

#include <QMutexLocker>
#include <QPixmap>

using namespace Platform;

namespace CustomSaveSheetControllerDetail {

QString text(const char* key)
{
    return localizedStringFromTable(QString::fromLatin1(key), QStringLiteral("ProgressWindow"));
}

// Auto-default is off so that a button gaining focus does not take over as the default one; the
// nib builder gives that role to Save alone.
QPushButton* makeButton(QWidget* parent, const QRect& geometry, const QString& title, const QString& name)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

} // namespace CustomSaveSheetControllerDetail

// The nib has to be instantiated first, because that sets saveName_ and saveButton_. An empty
// saveName leaves the field as the nib made it. The last call gives Save its first state: disabled
// for an empty field, enabled once a name is filled in.
CustomSaveSheetController::CustomSaveSheetController(const QString& saveName, QObject* parent) : QObject(parent)
{
    if (std::shared_ptr<Nib> nib = NibCache::nibNamed(QString::fromLatin1(kNibName)))
        nib->instantiateWithOwner(this, &topLevelObjects_);
    if (saveName_) {
        saveName_->setDelegate(this);
        if (!saveName.isEmpty()) saveName_->setStringValue(saveName);
    }
    updateSaveButton();
}

// A controller owned by a shared_ptr holds itself while it runs, so the branch below serves one
// without such an owner, for which beginRun could store no self-reference. The sheet is taken down
// before the nib's objects are let go.
CustomSaveSheetController::~CustomSaveSheetController()
{
    if (running_ && saveSheet_) {
        // The modal session is aborted only when it belongs to this sheet; another window may have
        // started its own on top.
        if (isRunningModal_ && ModalSession::modalWindow() == saveSheet_.data()) ModalSession::abortModal();
        DialogWindowSupport::endSheetOrOrderOut(saveSheet_.data());
    }
    topLevelObjects_.clear();
}

void CustomSaveSheetController::registerNib()
{
    // NibCache looks the nib up by the same name, so this has to run before the first controller
    // is constructed. A second call leaves the existing registration alone.
    if (Nib::hasNib(QString::fromLatin1(kNibName))) return;
    Nib::registerNib(QString::fromLatin1(kNibName), [](NibContext& nib) {
        using namespace CustomSaveSheetControllerDetail;
        const int width = 440;
        const int height = 176;
        const DialogWindowSupport::AlertLayout layout = DialogWindowSupport::makeAlertLayout(
            nib, width, height, QStringLiteral("saveMessageText"), QStringLiteral("saveInformativeText"), 42);
        Window* window = layout.window;
        window->setTitle(text("_CustomSaveSheet_Title"));
        View* content = layout.content;
        QLabel* icon = layout.icon;
        QLabel* message = layout.headline;
        message->setText(text("_CustomSaveSheet_MessageText"));
        QLabel* informative = layout.informative;
        auto* nameLabel = DialogWindowSupport::makeLabel(content, QRect(100, 88, 44, 20), Fonts::systemFontOfSize(13), QStringLiteral("nameLabel"));
        nameLabel->setText(text("_CustomSaveSheet_NameLabel"));
        nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* field = new TextField(content);
        field->setObjectName(QStringLiteral("saveName"));
        field->setFont(Fonts::systemFontOfSize(13));
        // The field starts at 148 and is 440 - 168 = 272 wide, so it ends at 420, in line with the
        // right edge of Save.
        field->setGeometry(148, 86, width - 168, 24);

        // 176 - 20 - 28 = 128: the row of buttons keeps 20 below it.
        const int buttonY = height - 20 - 28;
        auto* discard = makeButton(content, QRect(100, buttonY, 96, 28), text("_CustomSaveSheet_DiscardButton"),
                                   QStringLiteral("discardButton"));
        // Placed from the right edge: Save starts at 440 - 20 - 96 = 324 and Cancel at 220, which
        // leaves a gap of 8 between them. Discard stands apart at 100, so hiding it leaves no hole
        // between the other two.
        auto* cancel = makeButton(content, QRect(width - 20 - 96 - 8 - 96, buttonY, 96, 28),
                                  text("_CustomSaveSheet_CancelButton"), QStringLiteral("cancelButton"));
        auto* save = makeButton(content, QRect(width - 20 - 96, buttonY, 96, 28), text("_CustomSaveSheet_SaveButton"),
                                QStringLiteral("saveButton"));
        save->setDefault(true);

        // With an owner of another class the cast gives null and the buttons stay unconnected,
        // though the window is still built.
        if (auto* owner = qobject_cast<CustomSaveSheetController*>(nib.owner())) {
            QPointer<CustomSaveSheetController> guarded(owner);
            auto wire = [&](QPushButton* button, void (CustomSaveSheetController::*action)(QObject*)) {
                // The owner is the connection's context, so the connection ends with it. The
                // lambda keeps just a QPointer and thus does not prolong the controller's life;
                // button is the signal's sender and so exists whenever this runs.
                QObject::connect(button, &QPushButton::clicked, owner, [guarded, button, action] {
                    if (guarded) (guarded.data()->*action)(button);
                });
            };
            wire(save, &CustomSaveSheetController::saveChanges);
            wire(cancel, &CustomSaveSheetController::cancelChanges);
            wire(discard, &CustomSaveSheetController::discardChanges);
        }

        nib.addTopLevelObject(window);
        // These outlet names pair with the Q_INVOKABLE setters in the header, such as saveName
        // with setSaveName; keep both sides in step when renaming.
        nib.connectOutlet(nib.owner(), QStringLiteral("saveSheet"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("saveName"), field);
        nib.connectOutlet(nib.owner(), QStringLiteral("saveMessageText"), message);
        nib.connectOutlet(nib.owner(), QStringLiteral("saveInformativeText"), informative);
        nib.connectOutlet(nib.owner(), QStringLiteral("iconView"), icon);
        nib.connectOutlet(nib.owner(), QStringLiteral("saveButton"), save);
        nib.connectOutlet(nib.owner(), QStringLiteral("cancelButton"), cancel);
        nib.connectOutlet(nib.owner(), QStringLiteral("discardButton"), discard);
    });
}

// Clears the answer of the previous run, which stays readable until now, and records which way
// closeWindow has to end this one. lock() gives null, without throwing, when no shared_ptr owns
// the controller; the caller must then keep it alive.
void CustomSaveSheetController::beginRun(bool modal)
{
    saveButtonPressed_ = false;
    cancelButtonPressed_ = false;
    discardButtonPressed_ = false;
    isRunningModal_ = modal;
    running_ = true;
    selfWhileRunning_ = weak_from_this().lock();
}

void CustomSaveSheetController::runModal()
{
    // Without its window (the nib failed) or while shown, there is nothing to run.
    if (!saveSheet_ || running_) return;
    // Must come before the modal loop: the call below returns only when the run is over, and
    // closeWindow does nothing while running_ is false.
    beginRun(true);
    if (saveName_) saveName_->setFocus();
    ModalSession::runModalForWindow(saveSheet_.data());
}

// Returns at once, unlike runModal, so the answer comes through the delegate. A null window is
// refused before any state changes.
void CustomSaveSheetController::openSheetForWindow(Window* window)
{
    if (!saveSheet_ || !window || running_) return;
    beginRun(false);
    window->beginSheet(saveSheet_.data());
    if (saveName_) saveName_->setFocus();
}

void CustomSaveSheetController::closeWindow()
{
    if (!running_) return;
    // Cleared before the window is touched, so that a call coming back here during the closing
    // returns at once.
    running_ = false;
    if (saveSheet_) {
        if (isRunningModal_) {
            // A session that another window has started meanwhile is left running.
            if (ModalSession::modalWindow() == saveSheet_.data()) ModalSession::stopModal();
            saveSheet_->performClose();
        } else {
            DialogWindowSupport::endSheetOrOrderOut(saveSheet_.data());
        }
    }
    // Handed on instead of reset here: this may be running inside a button's click, and dropping
    // the last reference now would destroy the controller beneath its own method.
    DialogWindowSupport::releaseAtEndOfPass(std::move(selfWhileRunning_));
}

QString CustomSaveSheetController::saveName() const
{
    return saveName_ ? saveName_->stringValue() : QString();
}

void CustomSaveSheetController::tellDelegate(const QString& callback)
{
    // A delegate destroyed while the dialog was open reads as null here, and the answer then
    // remains in the flags alone.
    QObject* delegate = delegate_.data();
    if (!delegate) return;
    const QString withArgument = callback + QLatin1Char(':');
    if (Menu::answersAction(delegate, withArgument, &CustomSaveSheetController::staticMetaObject)) {
        Menu::sendAction(withArgument, delegate, this);
    } else if (Menu::answersAction(delegate, callback)) {
        Menu::sendAction(callback, delegate, nullptr);
    }
}

void CustomSaveSheetController::saveChanges(QObject*)
{
    // Held across the delegate's call, which may drop the caller's reference.
    auto keep = weak_from_this().lock();
    // The flag is set before closing, so it is in place when the modal run ends. The delegate
    // comes last: it finds running_ false and may open the dialog again, which makes beginRun
    // clear the flags.
    saveButtonPressed_ = true;
    closeWindow();
    tellDelegate(QStringLiteral("saveChanges"));
}

void CustomSaveSheetController::discardChanges(QObject*)
{
    auto keep = weak_from_this().lock();
    discardButtonPressed_ = true;
    closeWindow();
    tellDelegate(QStringLiteral("discardChanges"));
}

void CustomSaveSheetController::cancelChanges(QObject*)
{
    auto keep = weak_from_this().lock();
    cancelButtonPressed_ = true;
    closeWindow();
    tellDelegate(QStringLiteral("cancelChanges"));
}

void CustomSaveSheetController::controlTextDidChange(QObject*)
{
    updateSaveButton();
}

// Answers true for both commands even when nothing happens, so Return with an empty name is
// consumed and not passed on.
bool CustomSaveSheetController::doCommandBySelector(QObject*, QString selector)
{
    if (selector == QLatin1String("insertNewline:")) {
        // running_ is tested here because saveChanges tells the delegate whether or not a run is
        // on.
        if (saveButton_ && saveButton_->isEnabled() && running_) saveChanges(saveButton_.data());
        return true;
    }
    if (selector == QLatin1String("cancelOperation:")) {
        if (running_) cancelChanges(cancelButton_.data());
        return true;
    }
    return false;
}

void CustomSaveSheetController::updateSaveButton()
{
    // The name is not trimmed: a single space already enables Save.
    if (saveButton_) saveButton_->setEnabled(!saveName().isEmpty());
}

void CustomSaveSheetController::setDiscardButtonHidden(bool hidden)
{
    if (discardButton_) discardButton_->setHidden(hidden);
}

void CustomSaveSheetController::setMessageText(const QString& text)
{
    if (saveMessageText_) saveMessageText_->setText(text);
}

void CustomSaveSheetController::setInformativeText(const QString& text)
{
    if (saveInformativeText_) saveInformativeText_->setText(text);
}

void CustomSaveSheetController::setIcon(const QImage& image)
{
    DialogWindowSupport::setIconImage(iconView_.data(), image);
}

void CustomSaveSheetController::setSaveButtonTitle(const QString& title)
{
    if (saveButton_) saveButton_->setText(title);
}

void CustomSaveSheetController::setModalWindowTitle(const QString& title)
{
    if (saveSheet_) saveSheet_->setTitle(title);
}

QVariant CustomSaveSheetController::userData() const
{
    // The copy to return is made while the lock is held, so a setUserData on another thread cannot
    // change it halfway. Just userData_ has this protection.
    QMutexLocker locker(&userDataMutex_);
    return userData_;
}

void CustomSaveSheetController::setUserData(const QVariant& data)
{
    QMutexLocker locker(&userDataMutex_);
    userData_ = data;
}

#include "moc_CustomSaveSheetController.cpp"
