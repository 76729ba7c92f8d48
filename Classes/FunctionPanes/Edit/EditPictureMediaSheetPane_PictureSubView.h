#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView_ImageView.h"
// The editor's header leaves its view's type incomplete.
#include "Classes/Media/EditPictureSheet.h"
#include "Classes/Media/EditPictureView.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/Base/Error.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>

namespace Platform {
class ScrollView;
}

// The picture viewer of a picture medium's pane: the picture with its
// regions (the image view) in a scroll view, zoomed by the pane's bar, saved
// as a PNG file, opened in the desktop's viewer through a temporary PNG copy
// and edited in the picture editor.
//
// Saving writes the picture as shown, converted to PNG, atomically (a failed
// write leaves any earlier file as it was) and reports a failure with its
// reason; cancelling the panel does nothing.
//
// The editor's result is stored only when something changed: as PNG data,
// carrying the original's EXIF position along (so the medium still has its
// coordinate), with every region moved with the crop and the turns; regions
// that end up outside the picture are removed and logged. The whole store is
// one undo step.
//
// Main thread only.
class EditPictureMediaSheetPane_PictureSubView : public BaseFunctionPaneContainerSubViewController,
                                                 public EditPictureSheetDelegateProtocol {
    Q_OBJECT
public:
    explicit EditPictureMediaSheetPane_PictureSubView(QObject* parent = nullptr);
    ~EditPictureMediaSheetPane_PictureSubView() override;

    static void registerNib();

    // --- class operations
    // "minFrameSize" {250, 300}; other keys from the base.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseFunctionPaneContainerSubViewController
    // Loads the nib, then shows the pane's medium fitted.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;
    QString nibName() const override { return QStringLiteral("EditPictureMediaSheetPane_PictureSubView.nib"); }
    qint64 backgroundMode() const override { return 11; }
    bool showHeaderTab() const override { return false; }

    // The nib's outlet, and the image view made in it (owned by the scroll view).
    Platform::ScrollView* scrollView() const { return scrollView_.data(); }
    Q_INVOKABLE void setScrollView(Platform::ScrollView* view) { scrollView_ = view; }
    EditPictureMediaSheetPane_PictureSubView_ImageView* imageView() const { return imageView_.data(); }
    // The medium of the pane's description.
    MediaPicture* mediaPicture() const;

    // --- commands (the sender is the clicked button, when there is one)
    // Twice or half the scaling (the image view keeps it within its bounds).
    Q_INVOKABLE void magnifyPlus(QObject* sender = nullptr);
    Q_INVOKABLE void magnifyMinus(QObject* sender = nullptr);
    Q_INVOKABLE void scaleToFit(QObject* sender = nullptr);
    // A save panel for PNG files on the window; OK writes the picture there.
    Q_INVOKABLE void saveAsFile(QObject* sender = nullptr);
    // A new temporary PNG copy opened with the desktop's viewer.
    Q_INVOKABLE void openInPreview(QObject* sender = nullptr);
    // The picture editor on the picture shown, as a sheet on the window.
    Q_INVOKABLE void editPicture(QObject* sender = nullptr);

    // --- the picture editor's delegate
    void pictureSheetDidAlterPicture(const QImage& picture, const PictureEdit& edit) override;

    // Writes the picture shown as PNG to path, replacing the file only once
    // the whole of it is written; false with the reason in error otherwise.
    bool writePictureToPath(const QString& path, Platform::Error* error) const;
    // The temporary copy openInPreview made last; empty before.
    QString lastTemporaryFilePath() const { return lastTemporaryFilePath_; }
    // The editor last opened by editPicture (null once closed).
    EditPictureSheet* editPictureSheet() const { return editPictureSheet_.data(); }

    // PNG data of the image; with a coordinate, an eXIf chunk holding it as
    // GPS latitude and longitude. Empty when the image cannot be written.
    static QByteArray pngData(const QImage& image);
    static QByteArray pngDataWithCoordinate(const QImage& image, double latitude, double longitude);

private:
    void presentError(const QString& messageKey, const Platform::Error& error) const;
    void moveRegionsWithEdit(MediaPicture* picture, const PictureEdit& edit);

    QPointer<Platform::ScrollView> scrollView_;
    QPointer<EditPictureMediaSheetPane_PictureSubView_ImageView> imageView_;
    QPointer<EditPictureSheet> editPictureSheet_;
    QString lastTemporaryFilePath_;
};
