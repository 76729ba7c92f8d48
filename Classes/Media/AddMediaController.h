#pragma once

#include "Classes/Media/AddMediaSourceClasses.h"
#include "OrvantaCore/Model/Media.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ButtonsOptionsWidget;
class MediaSelectionWidget;

namespace Platform {
class ManagedObjectContext;
class OpenPanel;
class View;
class Window;
} // namespace Platform

// Told which media a record got through an add-media controller.
class AddMediaControllerDelegateProtocol {
public:
    virtual ~AddMediaControllerDelegateProtocol() = default;
    // The new media in the order they were added, after each completed
    // addition (never empty).
    virtual void didAddMedia(const QList<BaseMediaRef>& media) = 0;
};

// The one way a record gets new media. open() shows a chooser (a popover of
// push buttons) attached to the relation view; each button leads to one
// source: picture, PDF, audio and video files (open panels as sheets on the
// window), a new web link, a medium the tree already has (a picker), and,
// when their sheet classes are registered and available (see
// AddMediaSourceClasses.h), the photo libraries, the camera, the scanner and
// the microphone.
//
// Every path but the camera picture and the scanner (whose sheets add their
// medium themselves) ends alike: the container makes or links each medium,
// the medium moves behind all media the record already shows, and the
// delegate, when it adopts AddMediaControllerDelegateProtocol, gets the new
// media in one list. A file the container refuses (missing, unreadable, not
// of the kind) adds nothing and is named with the reason in one alert after
// the others were added; a cancelled panel, sheet or picker adds nothing.
//
// The chooser is built on the first open() and reused: which rows it has is
// decided then, so a camera that appears later is offered by a controller
// made after that. The chooser and the picker belong to the controller. A
// panel still open when the controller goes adds its files all the same (to
// the record, reported to the delegate if it is still there).
//
// Ownership: the owner keeps the controller for as long as it shows the
// record (one per record view). The container is held; the window, the
// context, the relation view and the delegate are not (the context must
// outlive the picker).
class AddMediaController : public QObject,
                           public RecordAudioSheetDelegateProtocol,
                           public RecordVideoSheetDelegateProtocol,
                           public ApertureIPhotoSheetDelegateProtocol,
                           public AppleMediaLibrarySheetDelegate {
    Q_OBJECT
public:
    // Gaps of the chooser between its groups of rows, in points.
    static constexpr int groupSpacing = 8;
    static constexpr int existingMediaSpacing = 18;
    // The existing-media picker's size, in points.
    static constexpr double pickerWidth = 300;
    static constexpr double pickerHeight = 500;

    AddMediaController(BaseObject* mediaContainer, Platform::Window* windowForSheet, Platform::ManagedObjectContext* context,
                       Platform::View* widgetRelationView, QObject* parent = nullptr);
    ~AddMediaController() override;

    BaseObject* mediaContainer() const { return mediaContainer_.get(); }
    Platform::View* widgetRelationView() const { return widgetRelationView_.data(); }
    // Callers whose anchor moves set it before every open().
    void setWidgetRelationView(Platform::View* view) { widgetRelationView_ = view; }
    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // Shows the chooser below the relation view; nothing without one.
    void open();

    // --- Chooser actions (each takes the sender, as a button action does)
    Q_INVOKABLE void addFromIPhotoPicture(QObject* sender = nullptr);
    Q_INVOKABLE void addPicture(QObject* sender = nullptr);
    Q_INVOKABLE void addFromAperturePicture(QObject* sender = nullptr);
    Q_INVOKABLE void recordPicture(QObject* sender = nullptr);
    Q_INVOKABLE void scanPicture(QObject* sender = nullptr);
    Q_INVOKABLE void addPDF(QObject* sender = nullptr);
    Q_INVOKABLE void addAudio(QObject* sender = nullptr);
    Q_INVOKABLE void recordAudio(QObject* sender = nullptr);
    Q_INVOKABLE void addVideo(QObject* sender = nullptr);
    Q_INVOKABLE void recordVideo(QObject* sender = nullptr);
    Q_INVOKABLE void addURL(QObject* sender = nullptr);
    Q_INVOKABLE void addExistingMedia(QObject* sender = nullptr);

    // The picker's commit: links its selected medium (nothing when none).
    Q_INVOKABLE void selectMediaDidCommit();

    // --- Callbacks of the sheets
    // Each photo import dictionary becomes a picture titled with its title,
    // followed by " (date)" when it has a date (the date alone without a
    // title), with the date as creation date; photos whose file is refused
    // are skipped and named in one alert.
    void apertureIPhotoSheetImportPhotos(const QVariantList& photos) override;
    void appleMediaLibrarySheet(QObject* sheet, const QVariantList& photos) override;
    void recordAudioSheetDidAddMedia(BaseMedia* media) override;
    void recordVideoSheetDidAddMedia(BaseMedia* media) override;

    // Whether the chooser offers each source, as open() would build it now.
    static bool isAppleMediaLibraryAvailable();
    static bool isApertureIPhotoAvailable();
    static bool canRecordPicture();
    static bool canScanPicture();
    static bool canRecordAudio();
    static bool canRecordVideo();

    // The file types the panels allow (extensions): every picture format
    // this program reads; "pdf"; the audio and the video extensions.
    static QStringList pictureFileTypes();
    static QStringList pdfFileTypes();
    static QStringList audioFileTypes();
    static QStringList videoFileTypes();

    // The kinds of file the panels add.
    enum class FileKind { Picture, PDF, Audio, Video };

    // --- parts (null before first use)
    ButtonsOptionsWidget* createWidget() const { return createWidget_.data(); }
    MediaSelectionWidget* mediaSelectionWidget() const { return mediaSelectionWidget_.data(); }

private:
    void buildCreateWidget();
    void closeCreateWidget();
    void chooseFiles(FileKind kind);
    void openPhotoLibrary(int apertureIPhotoMode);
    void orderAndReport(const QList<BaseMediaRef>& media);

    BaseObjectRef mediaContainer_;
    QPointer<Platform::Window> windowForSheet_;
    Platform::ManagedObjectContext* context_ = nullptr;
    QPointer<Platform::View> widgetRelationView_;
    QPointer<QObject> delegate_;
    QPointer<ButtonsOptionsWidget> createWidget_;
    QPointer<MediaSelectionWidget> mediaSelectionWidget_;
};
