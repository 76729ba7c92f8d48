#pragma once

#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include <memory>

// The dialog that asks for a name and offers Save, Discard and Cancel, as a
// sheet on a window (the result reaches the delegate) or application-modal
// (runModal returns, then the caller reads the flags and saveName()).
//
// Delegate callbacks, each optional, as Q_INVOKABLEs: `saveChanges(QObject*)`,
// `discardChanges(QObject*)`, `cancelChanges(QObject*)` with the controller as
// argument; when the delegate has not that form, the form without argument
// (`saveChanges()`, ...). The delegate is not retained.
//
// Ownership: held by std::shared_ptr (initWithSaveName answers one). From
// runModal or openSheetForWindow until a button ends it, it holds a reference
// to itself, given up at the end of the event that ended it.
class CustomSaveSheetController : public QObject, public std::enable_shared_from_this<CustomSaveSheetController> {
    Q_OBJECT
public:
    static constexpr const char* kNibName = "CustomSaveSheet";

    explicit CustomSaveSheetController(const QString& saveName = QString(), QObject* parent = nullptr);
    ~CustomSaveSheetController() override;

    static std::shared_ptr<CustomSaveSheetController> initWithSaveName(const QString& saveName)
    {
        return std::make_shared<CustomSaveSheetController>(saveName);
    }

    // Registers the "CustomSaveSheet" nib (idempotent); done at start-up.
    static void registerNib();

    void runModal();
    void openSheetForWindow(Platform::Window* window);
    void closeWindow();

    QString saveName() const;

    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- actions of the buttons
    Q_INVOKABLE void saveChanges(QObject* sender);
    Q_INVOKABLE void discardChanges(QObject* sender);
    Q_INVOKABLE void cancelChanges(QObject* sender);
    // The name field's delegate callback.
    Q_INVOKABLE void controlTextDidChange(QObject* notification);
    // Return in the name field saves (while Save is enabled), Escape cancels.
    Q_INVOKABLE bool doCommandBySelector(QObject* control, QString selector);

    void setDiscardButtonHidden(bool hidden);
    void setMessageText(const QString& text);
    void setInformativeText(const QString& text);
    void setIcon(const QImage& image);
    void setSaveButtonTitle(const QString& title);
    void setModalWindowTitle(const QString& title);

    QVariant userData() const;
    void setUserData(const QVariant& data);

    bool saveButtonPressed() const { return saveButtonPressed_; }
    bool cancelButtonPressed() const { return cancelButtonPressed_; }
    bool discardButtonPressed() const { return discardButtonPressed_; }
    bool isRunningModal() const { return isRunningModal_; }

    // --- outlets (set by the nib)
    Platform::Window* saveSheet() const { return saveSheet_.data(); }
    Q_INVOKABLE void setSaveSheet(Platform::Window* window) { saveSheet_ = window; }
    Platform::TextField* saveNameField() const { return saveName_.data(); }
    Q_INVOKABLE void setSaveName(Platform::TextField* field) { saveName_ = field; }
    QLabel* saveMessageText() const { return saveMessageText_.data(); }
    Q_INVOKABLE void setSaveMessageText(QLabel* field) { saveMessageText_ = field; }
    QLabel* saveInformativeText() const { return saveInformativeText_.data(); }
    Q_INVOKABLE void setSaveInformativeText(QLabel* field) { saveInformativeText_ = field; }
    QLabel* iconView() const { return iconView_.data(); }
    Q_INVOKABLE void setIconView(QLabel* view) { iconView_ = view; }
    QPushButton* saveButton() const { return saveButton_.data(); }
    Q_INVOKABLE void setSaveButton(QPushButton* button) { saveButton_ = button; }
    QPushButton* cancelButton() const { return cancelButton_.data(); }
    Q_INVOKABLE void setCancelButton(QPushButton* button) { cancelButton_ = button; }
    QPushButton* discardButton() const { return discardButton_.data(); }
    Q_INVOKABLE void setDiscardButton(QPushButton* button) { discardButton_ = button; }

private:
    void updateSaveButton();
    void beginRun(bool modal);
    // Sends callback (e.g. "saveChanges") to the delegate: with the controller
    // when it answers that form, else without argument, else nothing.
    void tellDelegate(const QString& callback);

    QPointer<Platform::Window> saveSheet_;
    QPointer<Platform::TextField> saveName_;
    QPointer<QLabel> saveMessageText_;
    QPointer<QLabel> saveInformativeText_;
    QPointer<QLabel> iconView_;
    QPointer<QPushButton> saveButton_;
    bool saveButtonPressed_ = false;
    QPointer<QPushButton> cancelButton_;
    bool cancelButtonPressed_ = false;
    QPointer<QPushButton> discardButton_;
    bool discardButtonPressed_ = false;
    QPointer<QObject> delegate_;
    mutable QMutex userDataMutex_;
    QVariant userData_;
    bool isRunningModal_ = false;

    QList<Platform::QObjectPointer> topLevelObjects_;
    bool running_ = false;
    std::shared_ptr<CustomSaveSheetController> selfWhileRunning_;
};
