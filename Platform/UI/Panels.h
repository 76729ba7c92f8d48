#pragma once

#include "Platform/UI/Alert.h"
#include "Platform/UI/ModalDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace Platform {

// Picks a file name to save to. In the application it shows a (non-native)
// QFileDialog below the panel's message; under an installed ScriptedAnswerer
// nothing is shown (see ScriptedAnswerer.h for the timing of answers).
// Paths are local file paths as strings.
//
// Ownership follows Alert: a panel with a parent belongs to its parent; one
// without a parent deletes itself (deleteLater) after its sheet's completion
// has run; one made by savePanel()/openPanel() and run with runModal()
// without a parent deletes itself after runModal returns (readable until
// control returns to the event loop). Deleting a panel while shown closes it
// without calling its completion.
class SavePanel : public ModalDialogController {
    Q_OBJECT
public:
    explicit SavePanel(QObject* parent = nullptr);
    ~SavePanel() override;

    static SavePanel* savePanel();

    QString message() const { return message_; }
    void setMessage(const QString& message) { message_ = message; }
    QString prompt() const { return prompt_; }                // the OK button's title; empty = the dialog's own
    void setPrompt(const QString& prompt) { prompt_ = prompt; }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString nameFieldStringValue() const { return nameFieldStringValue_; }
    void setNameFieldStringValue(const QString& name) { nameFieldStringValue_ = name; }
    QString directoryURL() const { return directoryURL_; }
    void setDirectoryURL(const QString& path) { directoryURL_ = path; }
    // Extensions without dots, compared without regard to case; empty = any.
    QStringList allowedFileTypes() const { return allowedFileTypes_; }
    void setAllowedFileTypes(const QStringList& extensions);
    bool canCreateDirectories() const { return canCreateDirectories_; }
    void setCanCreateDirectories(bool can) { canCreateDirectories_ = can; }
    // On: the name field leaves out the allowed extension the name ends in
    // ("Chart" for "Chart.png"); the chosen path still gets it. Default off.
    bool isExtensionHidden() const { return extensionHidden_; }
    void setExtensionHidden(bool hidden) { extensionHidden_ = hidden; }
    // The name as the name field shows it.
    QString displayedNameFieldStringValue() const;

    // Shown below the file chooser, as wide as the panel. The panel takes
    // it and deletes it with itself (or with a new one); its controls keep
    // their values after the panel ends, so a completion can read them. The
    // panel's dialog gives it back before it goes. Null removes it.
    QWidget* accessoryView() const { return accessoryView_; }
    void setAccessoryView(QWidget* view);

    // The chosen path after OK, else empty. A save panel with allowed types
    // adds the first of them as extension when the chosen name ends in none.
    QString URL() const { return url_; }

    // ModalResponseOK / ModalResponseCancel. Runs the end-of-pass calls first
    // and raises RunLoop::main()'s modal depth while shown.
    using ModalDialogController::runModal;
    // As a sheet on window (null: application-modal look); completion gets
    // ModalResponseOK / ModalResponseCancel later, URL() is set by then.
    using ModalDialogController::beginSheetModalForWindow;
    // The dialog while shown, else null (always null under the answerer).
    using ModalDialogController::window;

    // The dialog runModal and beginSheet show, built and not shown; the
    // caller owns it. Its QFileDialog is a child; once accepted, the dialog's
    // "chosenPaths" property holds the chosen paths.
    QDialog* buildDialog(QWidget* parent = nullptr) const;

    // Folders with one of these extensions are file packages: an open panel
    // chooses them as files unless it treats packages as directories.
    // Default: "qvzpkg".
    static QStringList filePackageExtensions();
    static void setFilePackageExtensions(const QStringList& extensions);
    static bool isFilePackageAtPath(const QString& path);

    // Why paths cannot be this panel's answer (several paths, a directory,
    // a path inside a package, a type it does not allow, ...), or empty.
    virtual QString problemWithChoice(const QStringList& paths) const;

protected:
    virtual QString kind() const { return QStringLiteral("save"); }
    virtual void acceptChoice(const QStringList& paths);
    virtual void clearChoice();
    bool hasAllowedExtension(const QString& path) const;

    QString url_;

private:
    friend class ScriptedAnswerer;

    QString logName() const override { return kind() + QStringLiteral(" panel"); }
    QString logNoun() const override { return QStringLiteral("panel"); }
    int errorResponse() const override { return ModalResponseCancel; }
    void prepareToShow() override { clearChoice(); }
    std::function<int()> takeScriptedAnswer(ScriptedAnswerer& answerer, bool sheet) override;
    QDialog* createDialog(QWidget* parent) const override { return buildDialog(parent); }
    int responseFromDialog(QDialog* dialog) override;

    QString message_, prompt_, title_, nameFieldStringValue_, directoryURL_;
    QStringList allowedFileTypes_;
    bool canCreateDirectories_ = true;
    bool extensionHidden_ = false;
    QPointer<QWidget> accessoryView_;
};

// Picks existing files or folders.
class OpenPanel : public SavePanel {
    Q_OBJECT
public:
    explicit OpenPanel(QObject* parent = nullptr);

    static OpenPanel* openPanel();

    bool canChooseFiles() const { return canChooseFiles_; }                      // default true
    void setCanChooseFiles(bool can) { canChooseFiles_ = can; }
    bool canChooseDirectories() const { return canChooseDirectories_; }          // default false
    void setCanChooseDirectories(bool can) { canChooseDirectories_ = can; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }    // default false
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    // Packages (see filePackageExtensions) are chosen as files when false
    // (the default), browsed as folders when true.
    bool treatsFilePackagesAsDirectories() const { return treatsFilePackagesAsDirectories_; }
    void setTreatsFilePackagesAsDirectories(bool treats) { treatsFilePackagesAsDirectories_ = treats; }

    // The chosen paths after OK, else empty; URL() is the first of them.
    QStringList URLs() const { return urls_; }

    QString problemWithChoice(const QStringList& paths) const override;

protected:
    QString kind() const override { return QStringLiteral("open"); }
    void acceptChoice(const QStringList& paths) override;
    void clearChoice() override;

private:
    bool canChooseFiles_ = true;
    bool canChooseDirectories_ = false;
    bool allowsMultipleSelection_ = false;
    bool treatsFilePackagesAsDirectories_ = false;
    QStringList urls_;
};

} // namespace Platform
