/*
 * Shows save and open panels and turns their results into chosen paths. buildDialog puts a
 * QFileDialog into a plain QDialog, between the message and the accessory view; when the inner
 * dialog finishes, its paths go into a property of the outer one, where responseFromDialog picks
 * them up for acceptChoice. A scripted answer shows no dialog but ends in the same acceptChoice.
 * The rules for a valid choice are put into words by problemWithChoice. One list of package
 * extensions, shared by all panels, decides which folders count as files.
 */
#include "Platform/UI/Panels.h"

#include "Platform/UI/ScriptedAnswerer.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace Platform {

namespace PanelsCpp {

// buildDialog's finished handler writes this property and responseFromDialog reads it, so both
// must use the same name.
constexpr const char* ChosenPathsProperty = "chosenPaths";

// Answers a reference, so setFilePackageExtensions can assign through it. The static is built on
// first use and so does not depend on the order in which globals are set up.
QStringList& packageExtensions()
{
    static QStringList extensions{ QStringLiteral("qvzpkg") };
    return extensions;
}

// The package a path lies inside (not the path itself), or empty.
QString enclosingPackage(const QString& path)
{
    // Starting at the parent is what leaves the path itself out: for /a/b.qvzpkg/c/d.txt the loop
    // tries /a/b.qvzpkg/c, then answers /a/b.qvzpkg.
    QString dir = QFileInfo(path).absolutePath();
    while (!dir.isEmpty()) {
        if (SavePanel::isFilePackageAtPath(dir)) return dir;
        const QString up = QFileInfo(dir).absolutePath();
        // The root is its own parent, so without this test the loop would not end there.
        if (up == dir) break;
        dir = up;
    }
    return QString();
}

// What the file dialog may choose beyond what its file mode allows.
struct DirectoryChoice {
    bool packagesAsFiles = false;    // an open panel choosing packages as files
    bool directoriesToo = false;     // an open panel choosing files and folders
};

// QFileDialog chooses either files or folders; an open panel may choose both,
// and packages (folders) as files. Choosing happens on OK for a selected
// folder, and on entering a package by double-click.
class PanelFileDialog : public QFileDialog {
public:
    PanelFileDialog(QWidget* parent, DirectoryChoice choice)
        : QFileDialog(parent)
        , choice_(choice)
    {
        // Only a folder entered while the dialog is visible counts, so setting the start directory
        // beforehand cannot end the dialog with a choice.
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& dir) {
            if (isVisible() && choice_.packagesAsFiles && SavePanel::isFilePackageAtPath(dir)) choose({ dir });
        });
    }

    // Ends the dialog itself when every selected folder may be chosen as it is; otherwise
    // QFileDialog decides. A single plain folder in the selection is enough to hand the whole
    // selection to the base class, unless directoriesToo is set.
    void accept() override
    {
        const QStringList selected = selectedFiles();
        bool anyChosenDirectory = false;
        for (const QString& path : selected) {
            if (!QFileInfo(path).isDir()) continue;
            const bool package = SavePanel::isFilePackageAtPath(path);
            if (!(package && choice_.packagesAsFiles) && !choice_.directoriesToo) {
                QFileDialog::accept();   // a plain folder: let the dialog enter it
                return;
            }
            anyChosenDirectory = true;
        }
        // In its file modes QFileDialog::accept would enter a selected folder instead of returning
        // it, so a selection with a folder goes through choose().
        if (anyChosenDirectory) {
            choose(selected);
            return;
        }
        QFileDialog::accept();
    }

    // chosen_ stays empty when QFileDialog accepted the selection by itself, and then its own list
    // is the answer.
    QStringList chosenPaths() const { return chosen_.isEmpty() ? selectedFiles() : chosen_; }

private:
    // Calls QDialog::accept directly, past both the override above and QFileDialog's version,
    // which would look at the folder again.
    void choose(const QStringList& paths)
    {
        chosen_ = paths;
        QDialog::accept();
    }

    DirectoryChoice choice_;
    QStringList chosen_;
};

} // namespace PanelsCpp

// ---- SavePanel

SavePanel::SavePanel(QObject* parent)
    : ModalDialogController(parent)
{
}

// The view may have been deleted elsewhere already; the QPointer is null then and the delete does
// nothing.
SavePanel::~SavePanel()
{
    delete accessoryView_.data();
}

void SavePanel::setAccessoryView(QWidget* view)
{
    // Setting the same view again must stop here, or the delete below would destroy the view that
    // is about to be stored.
    if (accessoryView_ == view) return;
    delete accessoryView_.data();
    accessoryView_ = view;
    if (view) view->setParent(nullptr);
}

// Cuts the first type in list order that the name ends in: "Chart.PNG" with type "png" shows as
// "Chart". A name that is nothing but the suffix, such as ".png", stays whole, so the field is not
// left blank.
QString SavePanel::displayedNameFieldStringValue() const
{
    if (!extensionHidden_) return nameFieldStringValue_;
    for (const QString& type : allowedFileTypes_) {
        const QString suffix = QLatin1Char('.') + type;
        if (nameFieldStringValue_.size() > suffix.size() && nameFieldStringValue_.endsWith(suffix, Qt::CaseInsensitive))
            return nameFieldStringValue_.chopped(suffix.size());
    }
    return nameFieldStringValue_;
}

SavePanel* SavePanel::savePanel()
{
    auto* panel = new SavePanel;
    panel->madeByFactory_ = true;
    return panel;
}

// Keeps the order given, because acceptChoice appends the first type. { ".PNG", "png", "" } leaves
// just "PNG".
void SavePanel::setAllowedFileTypes(const QStringList& extensions)
{
    allowedFileTypes_.clear();
    for (QString extension : extensions) {
        // Callers sometimes pass ".ged"; a dot is never part of the extension.
        while (extension.startsWith(QLatin1Char('.'))) extension.remove(0, 1);
        if (!extension.isEmpty() && !allowedFileTypes_.contains(extension, Qt::CaseInsensitive))
            allowedFileTypes_.append(extension);
    }
}

QStringList SavePanel::filePackageExtensions()
{
    return PanelsCpp::packageExtensions();
}

// Replaces the list for panels that already exist too. Entries must have no leading dot: they are
// compared with QFileInfo::suffix(), and unlike in setAllowedFileTypes no dots are removed here.
void SavePanel::setFilePackageExtensions(const QStringList& extensions)
{
    PanelsCpp::packageExtensions() = extensions;
}

// The folder must exist on disk; a path that merely ends in a package extension is no package.
bool SavePanel::isFilePackageAtPath(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && PanelsCpp::packageExtensions().contains(info.suffix(), Qt::CaseInsensitive);
}

// Compares the end of the name instead of its suffix(), so a type with a dot inside, such as
// "tar.gz", works. Something must stand before the dot: ".png" does not count as having the type
// "png".
bool SavePanel::hasAllowedExtension(const QString& path) const
{
    if (allowedFileTypes_.isEmpty()) return true;
    const QString name = QFileInfo(path).fileName();
    for (const QString& type : allowedFileTypes_) {
        if (name.size() > type.size() + 1 && name.endsWith(QLatin1Char('.') + type, Qt::CaseInsensitive)) return true;
    }
    return false;
}

QString SavePanel::problemWithChoice(const QStringList& paths) const
{
    if (paths.size() != 1) return QStringLiteral("a save panel chooses one path, not %1").arg(paths.size());
    const QString& path = paths.constFirst();
    // A path ending in a slash has an empty file name and is refused here.
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty()) return QStringLiteral("\"%1\" names no file").arg(path);
    if (QFileInfo(path).isDir() && !isFilePackageAtPath(path))
        return QStringLiteral("\"%1\" is a folder, not a file name").arg(path);
    return QString();
}

void SavePanel::acceptChoice(const QStringList& paths)
{
    QString path = paths.value(0);
    // With no allowed types hasAllowedExtension is true, so constFirst() is not reached on an
    // empty list. With types png and pdf, "Chart" becomes "Chart.png", "Chart.pdf" stays, and
    // "Chart.v2" becomes "Chart.v2.png".
    if (!hasAllowedExtension(path)) path += QLatin1Char('.') + allowedFileTypes_.constFirst();
    url_ = path;
}

void SavePanel::clearChoice()
{
    url_.clear();
}

QDialog* SavePanel::buildDialog(QWidget* parent) const
{
    // Null for a save panel; the tests of open below pick the kind of dialog.
    auto* open = qobject_cast<const OpenPanel*>(this);
    PanelsCpp::DirectoryChoice choice;
    // A panel for folders only leaves both choices off, as QFileDialog's Directory mode already
    // returns folders.
    if (open && open->canChooseFiles()) {
        choice.packagesAsFiles = !open->treatsFilePackagesAsDirectories();
        choice.directoriesToo = open->canChooseDirectories();
    }

    auto* dialog = new QDialog(parent);
    dialog->setObjectName(open ? QStringLiteral("OpenPanel") : QStringLiteral("SavePanel"));
    dialog->setWindowTitle(title_);
    auto* layout = new QVBoxLayout(dialog);

    auto* label = new QLabel(message_, dialog);
    label->setObjectName(QStringLiteral("PanelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setVisible(!message_.isEmpty());
    layout->addWidget(label);

    auto* files = new PanelsCpp::PanelFileDialog(dialog, choice);
    files->setWindowFlags(Qt::Widget);   // embedded below the message
    // A native dialog could not sit in this layout, and PanelFileDialog::accept depends on Qt's
    // own dialog.
    files->setOption(QFileDialog::DontUseNativeDialog);
    // ReadOnly takes away renaming and deleting in the file list as well as creating folders.
    files->setOption(QFileDialog::ReadOnly, !canCreateDirectories_);
    if (open) {
        files->setAcceptMode(QFileDialog::AcceptOpen);
        // When files and folders may both be chosen the mode is still a file mode; directoriesToo
        // adds the folders in accept().
        if (!open->canChooseFiles() && open->canChooseDirectories())
            files->setFileMode(QFileDialog::Directory);
        else
            files->setFileMode(open->allowsMultipleSelection() ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    } else {
        files->setAcceptMode(QFileDialog::AcceptSave);
        files->setFileMode(QFileDialog::AnyFile);
    }
    if (!allowedFileTypes_.isEmpty()) {
        QStringList patterns;
        for (const QString& type : allowedFileTypes_) patterns.append(QStringLiteral("*.") + type);
        // One filter holds all the types, such as "*.png *.pdf", so they are listed together.
        files->setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    if (!prompt_.isEmpty()) files->setLabelText(QFileDialog::Accept, prompt_);
    // The directory comes before the name, since selectFile looks for a bare name in the directory
    // being shown.
    if (!directoryURL_.isEmpty()) files->setDirectory(directoryURL_);
    if (!nameFieldStringValue_.isEmpty()) files->selectFile(displayedNameFieldStringValue());
    layout->addWidget(files);
    // The handler below holds this QPointer too, so a view deleted while the dialog is up is seen
    // as null there.
    QPointer<QWidget> accessory = accessoryView_;
    if (accessory) {
        accessory->setObjectName(accessory->objectName().isEmpty() ? QStringLiteral("PanelAccessoryView") : accessory->objectName());
        accessory->setSizePolicy(QSizePolicy::Expanding, accessory->sizePolicy().verticalPolicy());
        layout->addWidget(accessory);
        accessory->show();
    }

    connect(files, &QDialog::finished, dialog, [dialog, files, accessory](int result) {
        // The accessory is the panel's: it leaves before the dialog goes.
        if (accessory) accessory->setParent(nullptr);
        // The paths must be stored before done(), which ends the outer dialog. After a cancel the
        // property stays unset and reads as an empty list.
        if (result == QDialog::Accepted) dialog->setProperty(PanelsCpp::ChosenPathsProperty, files->chosenPaths());
        dialog->done(result);
    });
    return dialog;
}

int SavePanel::responseFromDialog(QDialog* dialog)
{
    if (!dialog || dialog->result() != QDialog::Accepted) return ModalResponseCancel;
    const QStringList paths = dialog->property(PanelsCpp::ChosenPathsProperty).toStringList();
    // An accepted dialog that yields no paths counts as a cancel, so acceptChoice gets at least
    // one path from here.
    if (paths.isEmpty()) return ModalResponseCancel;
    acceptChoice(paths);
    return ModalResponseOK;
}

// Asks the answerer at once but applies the answer only when the returned function runs. That
// function holds a plain pointer to the panel, which must still exist then.
std::function<int()> SavePanel::takeScriptedAnswer(ScriptedAnswerer& answerer, bool sheet)
{
    const auto answer = answerer.answerPanel(*this, sheet);
    return [this, answer] {
        if (answer.response == ModalResponseOK) acceptChoice(answer.paths);
        return answer.response;
    };
}

// ---- OpenPanel

OpenPanel::OpenPanel(QObject* parent)
    : SavePanel(parent)
{
    // Changes the save panel's default of true, which makes the file list ReadOnly in buildDialog.
    setCanCreateDirectories(false);
}

OpenPanel* OpenPanel::openPanel()
{
    auto* panel = new OpenPanel;
    panel->madeByFactory_ = true;
    return panel;
}

QString OpenPanel::problemWithChoice(const QStringList& paths) const
{
    if (paths.isEmpty()) return QStringLiteral("an open panel answering OK chooses at least one path");
    if (paths.size() > 1 && !allowsMultipleSelection_)
        return QStringLiteral("%1 paths chosen, but the panel does not allow multiple selection").arg(paths.size());
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const bool package = isFilePackageAtPath(path);
        // Packages count as files unless they are browsed as folders, so by default Book.qvzpkg
        // needs canChooseFiles_ and an allowed extension. A path that does not exist also counts
        // as a file.
        const bool asDirectory = info.isDir() && !(package && !treatsFilePackagesAsDirectories_);
        if (asDirectory && !canChooseDirectories_)
            return QStringLiteral("\"%1\" is a folder, but the panel cannot choose folders").arg(path);
        if (!asDirectory && !canChooseFiles_)
            return QStringLiteral("\"%1\" is a file, but the panel cannot choose files").arg(path);
        if (!asDirectory && !hasAllowedExtension(path))
            return QStringLiteral("\"%1\" is not of the allowed types (%2)").arg(path, allowedFileTypes().join(QStringLiteral(", ")));
        if (!treatsFilePackagesAsDirectories_) {
            const QString enclosing = PanelsCpp::enclosingPackage(path);
            if (!enclosing.isEmpty())
                return QStringLiteral("\"%1\" lies inside the package \"%2\", which the panel does not open")
                    .arg(path, enclosing);
        }
    }
    return QString();
}

// Unlike the save panel, adds no extension: the paths are kept as they were chosen.
void OpenPanel::acceptChoice(const QStringList& paths)
{
    urls_ = paths;
    url_ = paths.value(0);
}

// Both fields are cleared together so URL() stays the first of URLs(). prepareToShow calls this,
// which keeps an earlier choice from outliving a later cancel.
void OpenPanel::clearChoice()
{
    urls_.clear();
    url_.clear();
}

} // namespace Platform

#include "moc_Panels.cpp"
