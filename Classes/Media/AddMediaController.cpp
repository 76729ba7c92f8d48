/*
 * Adds media to one container from files, a web link, the existing media, photo libraries and
 * recording sheets. The chooser's buttons call the add, record and scan methods by name; media
 * made or attached here are ordered to the back, and then the delegate is told. File panels work
 * from their own copy of the targets, since they may end after the controller. Optional sheets are
 * looked up in a class registry by name, and the chooser leaves out the buttons whose sheets are
 * not available. The sheets that record or scan a picture get the container but not this
 * controller, so their results do not pass through here.
 */
#include "Classes/Media/AddMediaController.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonsOptionsWidget.h"
#include "Classes/SharedSubViews/MediaSelectionWidget.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Model/DateParser.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QByteArray>
#include <QDateTime>
#include <QImageReader>
#include <QSet>
#include <QVariantMap>

namespace AddMediaControllerDetail {

// Where a panel's files go once it ends: the panel may outlive the
// controller, so it keeps what it needs itself.
struct Recipient {
    // The container is held by reference for as long as the panel's handler lives. The window and
    // the delegate are held weakly: either may be gone when the panel ends, and is then passed on
    // as null.
    BaseObjectRef container;
    QPointer<Platform::Window> window;
    QPointer<QObject> delegate;
};

void report(QObject* delegate, const QList<BaseMediaRef>& media)
{
    // The delegate hears nothing when no medium was added.
    if (media.isEmpty()) return;
    // The delegate is kept as a plain QObject, so the cast finds out whether it implements the
    // protocol; a null or unrelated one is passed over.
    if (auto* protocol = dynamic_cast<AddMediaControllerDelegateProtocol*>(delegate)) protocol->didAddMedia(media);
}

void orderToBack(BaseObject* container, const QList<BaseMediaRef>& media)
{
    // Moved one by one in the list's order, so the last medium of the list is also the last one
    // sent to the back.
    for (const BaseMediaRef& medium : media) MediaContainer::orderMediaToBack(container, medium.get());
}

// One alert naming every refused file with its reason; on the window as a
// sheet when there is one.
void showRefusals(Platform::Window* window, const QStringList& reasons)
{
    // Callers pass their list without checking it; an empty one shows no alert.
    if (reasons.isEmpty()) return;
    for (const QString& reason : reasons) Platform::log(QStringLiteral("A medium was not added: %1").arg(reason));
    auto* alert = new Platform::Alert;
    alert->setAlertStyle(Platform::AlertStyleWarning);
    // A single refusal has its own wording without a number; with three, the message is formatted
    // with the count 3. The reasons follow below it, one to a line.
    if (reasons.size() == 1)
        alert->setMessageText(Platform::localizedString(QStringLiteral("_AddMediaController_FileNotAddedMessage")));
    else
        alert->setMessageText(Platform::format(Platform::localizedString(QStringLiteral("_AddMediaController_FilesNotAddedMessage")),
                                               qint64(reasons.size())));
    alert->setInformativeText(reasons.join(QLatin1Char('\n')));
    alert->addButtonWithTitle(Platform::localizedString(QStringLiteral("_AddMediaController_OKButton")));
    // The sheet returns at once and its answer is not needed, hence the empty handler. Without a
    // window the alert runs modally and holds up the caller until it is closed.
    if (window)
        alert->beginSheetModalForWindow(window, [](int) {});
    else
        alert->runModal();
}

using Kind = AddMediaController::FileKind;

BaseMediaRef createMedia(BaseObject* container, const QString& path, Kind kind, QString* reason)
{
    // Each kind has its own creator and result type; wrapping them in the common reference lets
    // addFiles treat them alike. A refused file gives a null reference, with the creator's
    // explanation, if it has one, in reason.
    switch (kind) {
    case Kind::Picture: return BaseMediaRef(MediaContainer::createNewMediaPictureWithPath(container, path, reason).get());
    case Kind::PDF: return BaseMediaRef(MediaContainer::createNewMediaPDFWithPath(container, path, reason).get());
    case Kind::Audio: return BaseMediaRef(MediaContainer::createNewMediaAudioWithPath(container, path, reason).get());
    case Kind::Video: return BaseMediaRef(MediaContainer::createNewMediaVideoWithPath(container, path, reason).get());
    }
    // Reached only by a value outside the enumeration; addFiles then counts the file as refused.
    return {};
}

// The files of an ended panel, in the panel's order.
void addFiles(const Recipient& recipient, const QStringList& paths, Kind kind)
{
    BaseObject* container = recipient.container.get();
    QList<BaseMediaRef> added;
    QStringList refusals;
    for (const QString& path : paths) {
        QString reason;
        BaseMediaRef medium = createMedia(container, path, kind, &reason);
        // One refused file does not stop the others: of four files with one refused, the delegate
        // gets three media and the alert names one.
        if (!medium) {
            // A creator may refuse without a reason. The general text with the path stands in, so
            // that the alert has no blank line.
            refusals.append(reason.isEmpty() ? Platform::format(Platform::localizedString(QStringLiteral(
                                                                    "_AddMediaController_FileNotAddedReason")),
                                                                path)
                                             : reason);
            continue;
        }
        added.append(medium);
    }
    // Ordered before the report, so the delegate finds the media in their final places. The alert
    // comes last because without a window it blocks.
    orderToBack(container, added);
    report(recipient.delegate.data(), added);
    showRefusals(recipient.window.data(), refusals);
}

template <class SheetClass>
const SheetClass* sheetClass(const char* name)
{
    // The callers take a null answer to mean that the feature is not there.
    return Platform::ClassRegistry::shared().classNamed<SheetClass>(QLatin1String(name));
}

QImage chooserIcon(const char* name)
{
    return VLDrawing_ImagesHelper::imageNamed(QLatin1String(name));
}

} // namespace AddMediaControllerDetail

// No interface is built here: the chooser and the picker are made on first use and then kept.
AddMediaController::AddMediaController(BaseObject* mediaContainer, Platform::Window* windowForSheet,
                                       Platform::ManagedObjectContext* context, Platform::View* widgetRelationView,
                                       QObject* parent)
    : QObject(parent),
      mediaContainer_(mediaContainer),
      windowForSheet_(windowForSheet),
      context_(context),
      widgetRelationView_(widgetRelationView)
{
}

AddMediaController::~AddMediaController()
{
    // Both belong to the controller (Qt children) and go with it; closed
    // first so that no popover outlives its owner on screen.
    if (createWidget_) {
        // The link back is cut before closing, so that closing cannot call into a controller that
        // is being destroyed.
        createWidget_->setDelegate(nullptr);
        createWidget_->close();
    }
    if (mediaSelectionWidget_) {
        mediaSelectionWidget_->setCommitTarget(nullptr);
        mediaSelectionWidget_->close();
    }
}

// --- Availability ----------------------------------------------------------

bool AddMediaController::isAppleMediaLibraryAvailable()
{
    const auto* cls = AddMediaControllerDetail::sheetClass<AppleMediaLibrarySheetClass>("AppleMediaLibrarySheet");
    // Two conditions: the sheet's class must be registered, and it must itself say that the
    // library can be used.
    return cls && cls->appleMediaLibrarySheetIsAvailable();
}

bool AddMediaController::isApertureIPhotoAvailable()
{
    // Being registered is enough here; the class is not asked any further.
    return AddMediaControllerDetail::sheetClass<ApertureIPhotoSheetClass>("ApertureIPhotoSheet") != nullptr;
}

bool AddMediaController::canRecordPicture()
{
    const auto* cls = AddMediaControllerDetail::sheetClass<RecordPictureSheetClass>("RecordPictureSheet");
    return cls && cls->canRecordPictureWithSheet();
}

bool AddMediaController::canScanPicture()
{
    const auto* cls = AddMediaControllerDetail::sheetClass<ScanPictureSheetClass>("ScanPictureSheet");
    return cls && cls->isScanPictureSheetAvailable();
}

bool AddMediaController::canRecordAudio()
{
    return AddMediaControllerDetail::sheetClass<RecordAudioSheetClass>("RecordAudioSheet") != nullptr;
}

bool AddMediaController::canRecordVideo()
{
    const auto* cls = AddMediaControllerDetail::sheetClass<RecordVideoSheetClass>("RecordVideoSheet");
    return cls && cls->canRecordVideoWithSheet();
}

QStringList AddMediaController::pictureFileTypes()
{
    // The list comes from the image formats Qt can read at run time, so it depends on the image
    // plugins installed. Lower case comes before the comparison, so that "PNG" and "png" would
    // count as one type.
    QStringList types;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString type = QString::fromLatin1(format).toLower();
        if (!types.contains(type)) types.append(type);
    }
    return types;
}

QStringList AddMediaController::pdfFileTypes()
{
    return {QStringLiteral("pdf")};
}

QStringList AddMediaController::audioFileTypes()
{
    // "mp4" is listed for video as well. The button that was pressed decides the kind of medium,
    // not the file's extension.
    return {QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("mp4"), QStringLiteral("mpa")};
}

QStringList AddMediaController::videoFileTypes()
{
    return {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi"), QStringLiteral("m4v")};
}

// --- The chooser -----------------------------------------------------------

void AddMediaController::buildCreateWidget()
{
    using AddMediaControllerDetail::chooserIcon;
    // The chooser is built once and kept, so its buttons show what was available when it was first
    // opened.
    auto* widget = new ButtonsOptionsWidget(this);
    createWidget_ = widget;
    // The action strings name this class's methods; the colon at the end stands for the sender
    // argument, as in "addPicture:" for addPicture(QObject*). They must change together with the
    // methods.
    const auto add = [this, widget](const char* key, const char* image, const char* action) {
        widget->addButtonWithTitle(Platform::localizedString(QLatin1String(key)), chooserIcon(image), this, QLatin1String(action));
    };
    // Decides two things: whether the library's button leads the list, and whether the iPhoto and
    // Aperture buttons are left out. The library button shares its action with iPhoto, and
    // openPhotoLibrary makes the same choice again when it is pressed.
    const bool mediaLibrary = isAppleMediaLibraryAvailable();
    if (mediaLibrary)
        add("_AddMediaController_AddPictureFromAppleMediaLibraryButton", "MediaAddPictureFromAppleMediaLibraryIcon.png",
            "addFromIPhotoPicture:");
    add("_AddMediaController_AddPictureFromFileButton", "MediaAddPictureIcon.png", "addPicture:");
    if (!mediaLibrary && isApertureIPhotoAvailable()) {
        add("_AddMediaController_AddPictureFromIPhotoButton", "MediaAddPictureFromIPhotoIcon.png", "addFromIPhotoPicture:");
        add("_AddMediaController_AddPictureFromApertureButton", "MediaAddPictureFromApertureIcon.png",
            "addFromAperturePicture:");
    }
    if (canRecordPicture()) add("_AddMediaController_RecordPictureButton", "MediaRecordPictureIcon.png", "recordPicture:");
    if (canScanPicture()) add("_AddMediaController_ScanPictureButton", "MediaScanPictureIcon.png", "scanPicture:");
    widget->insertSpacing(groupSpacing);
    add("_AddMediaController_AddPDFButton", "MediaAddPDFIcon.png", "addPDF:");
    widget->insertSpacing(groupSpacing);
    add("_AddMediaController_AddAudioButton", "MediaAddAudioIcon.png", "addAudio:");
    if (canRecordAudio()) add("_AddMediaController_RecordAudioButton", "MediaRecordAudioIcon.png", "recordAudio:");
    widget->insertSpacing(groupSpacing);
    add("_AddMediaController_AddVideoButton", "MediaAddVideoIcon.png", "addVideo:");
    if (canRecordVideo()) add("_AddMediaController_RecordVideoButton", "MediaRecordVideoIcon.png", "recordVideo:");
    widget->insertSpacing(groupSpacing);
    add("_AddMediaController_AddURLButton", "MediaAddURLIcon.png", "addURL:");
    widget->insertSpacing(existingMediaSpacing);
    add("_AddMediaController_AddExistingMedia", "MediaAddExistingMediaIcon.png", "addExistingMedia:");
}

void AddMediaController::open()
{
    if (!createWidget_) buildCreateWidget();
    // The view to attach to may have gone since construction; the chooser is then built but not
    // shown.
    if (!widgetRelationView_) {
        Platform::log(QStringLiteral("AddMediaController: no view to attach the chooser to"));
        return;
    }
    createWidget_->showAttachedToView(widgetRelationView_.data(), QSizeF(), Platform::RectEdge::MinY);
}

void AddMediaController::closeCreateWidget()
{
    if (createWidget_) createWidget_->close();
}

// --- Files -----------------------------------------------------------------

void AddMediaController::chooseFiles(FileKind kind)
{
    // Every file path closes the chooser: a popover left open would sit
    // over the panel.
    closeCreateWidget();
    auto* panel = new Platform::OpenPanel;
    // Pictures and PDFs can be chosen several at a time; for audio and video the panel keeps its
    // own default.
    switch (kind) {
    case FileKind::Picture:
        panel->setAllowedFileTypes(pictureFileTypes());
        panel->setAllowsMultipleSelection(true);
        break;
    case FileKind::PDF:
        panel->setAllowedFileTypes(pdfFileTypes());
        panel->setAllowsMultipleSelection(true);
        break;
    case FileKind::Audio: panel->setAllowedFileTypes(audioFileTypes()); break;
    case FileKind::Video: panel->setAllowedFileTypes(videoFileTypes()); break;
    }
    AddMediaControllerDetail::Recipient recipient{mediaContainer_, windowForSheet_, delegate_};
    // The handler captures this guard and the copied recipient, not the controller, so it depends
    // on neither still being there when the panel ends.
    QPointer<Platform::OpenPanel> guardedPanel = panel;
    panel->beginSheetModalForWindow(windowForSheet_.data(), [recipient, guardedPanel, kind](int response) {
        // A cancelled panel, or one already destroyed, adds nothing.
        if (response != Platform::ModalResponseOK || !guardedPanel) return;
        AddMediaControllerDetail::addFiles(recipient, guardedPanel->URLs(), kind);
    });
}

void AddMediaController::addPicture(QObject*)
{
    chooseFiles(FileKind::Picture);
}

void AddMediaController::addPDF(QObject*)
{
    chooseFiles(FileKind::PDF);
}

void AddMediaController::addAudio(QObject*)
{
    chooseFiles(FileKind::Audio);
}

void AddMediaController::addVideo(QObject*)
{
    chooseFiles(FileKind::Video);
}

// --- A web link and an existing medium --------------------------------------

void AddMediaController::addURL(QObject*)
{
    // The link is created right away, without asking for an address. If none is made, the chooser
    // still closes but nothing is reported.
    Platform::Ref<MediaURL> link = MediaContainer::createNewMediaURL(mediaContainer_.get());
    closeCreateWidget();
    if (link) orderAndReport({BaseMediaRef(link.get())});
}

void AddMediaController::addExistingMedia(QObject*)
{
    // The picker is made once and reused. Its commit comes back by name to selectMediaDidCommit,
    // which takes no sender, so this action has no colon.
    if (!mediaSelectionWidget_) {
        auto* picker = new MediaSelectionWidget(context_, this);
        picker->setCommitTarget(this);
        picker->setCommitAction(QStringLiteral("selectMediaDidCommit"));
        mediaSelectionWidget_ = picker;
        // Built before its first show, so that the size below is not lost
        // to the nib's own when the popover is made around it.
        picker->createNibAndWindow();
    }
    if (!widgetRelationView_) return;
    mediaSelectionWidget_->showAttachedToView(widgetRelationView_.data(), QSizeF(pickerWidth, pickerHeight),
                                              Platform::RectEdge::MinY);
}

void AddMediaController::selectMediaDidCommit()
{
    // Nothing happens if no medium is selected, or if the container does not accept it. The
    // delegate is told only after addMedia has succeeded.
    BaseMedia* medium = mediaSelectionWidget_ ? mediaSelectionWidget_->selectedMedia() : nullptr;
    if (!medium) return;
    if (!MediaContainer::addMedia(mediaContainer_.get(), medium)) return;
    orderAndReport({BaseMediaRef(medium)});
}

void AddMediaController::orderAndReport(const QList<BaseMediaRef>& media)
{
    // The order is settled first, so that the delegate sees the finished state.
    AddMediaControllerDetail::orderToBack(mediaContainer_.get(), media);
    AddMediaControllerDetail::report(delegate_.data(), media);
}

// --- Sheets ------------------------------------------------------------------

void AddMediaController::openPhotoLibrary(int apertureIPhotoMode)
{
    // The mode matters only to the iPhoto and Aperture sheet: the callers pass 0 for iPhoto and 1
    // for Aperture. When the media library is available it is used for either mode. If neither
    // sheet can be made, the chooser just closes.
    closeCreateWidget();
    std::shared_ptr<BaseSheet> sheet;
    if (isAppleMediaLibraryAvailable()) {
        if (const auto* cls = AddMediaControllerDetail::sheetClass<AppleMediaLibrarySheetClass>("AppleMediaLibrarySheet"))
            sheet = cls->createAppleMediaLibrarySheet(this);
    } else if (const auto* cls = AddMediaControllerDetail::sheetClass<ApertureIPhotoSheetClass>("ApertureIPhotoSheet")) {
        sheet = cls->createApertureIPhotoSheet(apertureIPhotoMode, this);
    }
    // An open sheet keeps itself alive.
    if (sheet) sheet->openAsSheetModalForWindow(windowForSheet_.data());
}

void AddMediaController::addFromIPhotoPicture(QObject*)
{
    openPhotoLibrary(0);
}

void AddMediaController::addFromAperturePicture(QObject*)
{
    openPhotoLibrary(1);
}

void AddMediaController::recordPicture(QObject*)
{
    // The sheet gets the container to work on, but no pointer to this controller. The chooser
    // closes afterwards even if no sheet could be made.
    if (const auto* cls = AddMediaControllerDetail::sheetClass<RecordPictureSheetClass>("RecordPictureSheet"))
        if (std::shared_ptr<MediaContainerSheetInterface> sheet = cls->createRecordPictureSheet())
            sheet->openSheetWithSheetWindow(windowForSheet_.data(), mediaContainer_.get());
    closeCreateWidget();
}

void AddMediaController::scanPicture(QObject*)
{
    // Works like recordPicture: a missing class or a null sheet opens nothing, and the chooser
    // closes all the same.
    if (const auto* cls = AddMediaControllerDetail::sheetClass<ScanPictureSheetClass>("ScanPictureSheet"))
        if (std::shared_ptr<MediaContainerSheetInterface> sheet = cls->createScanPictureSheet())
            sheet->openSheetWithSheetWindow(windowForSheet_.data(), mediaContainer_.get());
    closeCreateWidget();
}

void AddMediaController::recordAudio(QObject*)
{
    // Unlike the picture sheets, this one is given the controller, so that its medium can come
    // back through recordAudioSheetDidAddMedia.
    if (const auto* cls = AddMediaControllerDetail::sheetClass<RecordAudioSheetClass>("RecordAudioSheet"))
        if (std::shared_ptr<MediaContainerSheetInterface> sheet = cls->createRecordAudioSheet(this))
            sheet->openSheetWithSheetWindow(windowForSheet_.data(), mediaContainer_.get());
    closeCreateWidget();
}

void AddMediaController::recordVideo(QObject*)
{
    // Here the chooser closes before the sheet opens, while the other recording methods close it
    // afterwards.
    closeCreateWidget();
    if (const auto* cls = AddMediaControllerDetail::sheetClass<RecordVideoSheetClass>("RecordVideoSheet"))
        if (std::shared_ptr<MediaContainerSheetInterface> sheet = cls->createRecordVideoSheet(this))
            sheet->openSheetWithSheetWindow(windowForSheet_.data(), mediaContainer_.get());
}

void AddMediaController::recordAudioSheetDidAddMedia(BaseMedia* media)
{
    // The medium is not added to the container here, only ordered and reported; null is ignored.
    if (media) orderAndReport({BaseMediaRef(media)});
}

void AddMediaController::recordVideoSheetDidAddMedia(BaseMedia* media)
{
    // Handled just like a recorded sound.
    if (media) orderAndReport({BaseMediaRef(media)});
}

// Each entry is a map with the keys "imagePath", "title" and "date". Pictures are made one by one,
// and those that fail are collected for a single alert at the end, as with the files of a panel.
void AddMediaController::apertureIPhotoSheetImportPhotos(const QVariantList& photos)
{
    BaseObject* container = mediaContainer_.get();
    QList<BaseMediaRef> added;
    QStringList refusals;
    for (const QVariant& entry : photos) {
        const QVariantMap photo = entry.toMap();
        QString reason;
        Platform::Ref<MediaPicture> picture =
            MediaContainer::createNewMediaPictureWithPath(container, photo.value(QStringLiteral("imagePath")).toString(), &reason);
        if (!picture) {
            refusals.append(reason);
            continue;
        }
        QString title = photo.value(QStringLiteral("title")).toString();
        const QVariant dateValue = photo.value(QStringLiteral("date"));
        // Without a date the title stays as it came and no creation date is set.
        if (dateValue.isValid()) {
            const QDateTime date = dateValue.toDateTime();
            const QString dateString = DateParser::stringFromDateInDefaultFormat(date);
            // A date that yields no text is left out altogether, from the title and from the
            // creation date.
            if (!dateString.isEmpty()) {
                // The date joins the title: "Beach" becomes "Beach (date)", with the date in the
                // default format. A photo without a title is named by its date alone.
                title = title.isEmpty() ? dateString : Platform::format(QStringLiteral("%@ (%@)"), title, dateString);
                picture->setCreationDate(date);
            }
        }
        picture->setTitle(title);
        added.append(BaseMediaRef(picture.get()));
    }
    // The delegate gets all imported pictures in one call, and none if the list is empty; the
    // alert follows, as it may block.
    orderAndReport(added);
    AddMediaControllerDetail::showRefusals(windowForSheet_.data(), refusals);
}

void AddMediaController::appleMediaLibrarySheet(QObject*, const QVariantList& photos)
{
    // This sheet delivers its photos as the same kind of list, so both imports share one path; the
    // sender is not needed.
    apertureIPhotoSheetImportPhotos(photos);
}

#include "moc_AddMediaController.cpp"
