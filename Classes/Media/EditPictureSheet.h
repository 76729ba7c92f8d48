#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Media/PictureEditGeometry.h"

#include <QImage>
#include <QPointer>

class EditPictureView;
class QSlider;

// Told what the picture editor made of the picture it was given.
class EditPictureSheetDelegateProtocol {
public:
    virtual ~EditPictureSheetDelegateProtocol() = default;
    // picture: the cropped, turned and adjusted picture, exactly the crop
    // rectangle's size in picture pixels. edit: how its shape came from the
    // picture handed in (turns, then the crop), for moving the picture's
    // regions with it (PictureEditGeometry::regionAfterEdit). Called on commit
    // only when something changed: a commit without a change calls nothing,
    // so the caller keeps its stored picture as it is.
    virtual void pictureSheetDidAlterPicture(const QImage& picture, const PictureEdit& edit) = 0;
};

// The picture editor: a resizable sheet in which the user crops a picture,
// turns it by quarter turns and adjusts its hue, brightness (gamma),
// sharpness and noise, then hands the result back to the delegate. The
// adjustments sit in a popover opened by the sheet's adjustments button.
//
// Use: auto sheet = BaseSheet::create<EditPictureSheet>(image);
// sheet->setDelegate(me); sheet->openAsSheetModalForWindow(window);
// The sheet keeps itself alive while open.
class EditPictureSheet : public BaseSheet {
    Q_OBJECT
public:
    explicit EditPictureSheet(const QImage& imageToEdit);
    ~EditPictureSheet() override;

    // The delegate, held weakly, gets the result when it adopts
    // EditPictureSheetDelegateProtocol.
    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- Actions (each takes the sender, as a button action does)
    // Shows the adjustments popover below the sender (nothing without one).
    Q_INVOKABLE void showFilterOptionsWidget(QObject* sender = nullptr);
    // Any adjustment slider: passes the four sliders' values to the view.
    Q_INVOKABLE void filterOptionsChanged(QObject* sender = nullptr);
    // Hands the result to the delegate (when something changed), then closes.
    Q_INVOKABLE void commit(QObject* sender = nullptr);
    Q_INVOKABLE void rotateLeft(QObject* sender = nullptr);
    Q_INVOKABLE void rotateRight(QObject* sender = nullptr);

    // The edit as it stands (turns and crop relative to the picture handed in).
    PictureEdit pictureEdit() const;

    // --- BaseSheet hooks
    QString nibName() const override;
    bool isResizable() const override { return true; }
    QString titleForHeader() const override;
    qint64 headerStyle() const override { return 1; }
    QSizeF minSheetSize() const override { return QSizeF(550, 400); }
    void nibDidLoad() override;

    // --- Outlets (null before the nib loads)
    EditPictureView* editPictureView() const { return editPictureView_.data(); }
    Q_INVOKABLE void setEditPictureView(EditPictureView* view);
    Platform::View* viewForFilterOptionsWidget() const { return viewForFilterOptionsWidget_.data(); }
    Q_INVOKABLE void setViewForFilterOptionsWidget(Platform::View* view) { viewForFilterOptionsWidget_ = view; }
    QSlider* filterHueSlider() const { return filterHueSlider_.data(); }
    Q_INVOKABLE void setFilterHueSlider(QSlider* slider) { filterHueSlider_ = slider; }
    QSlider* filterBrightnessSlider() const { return filterBrightnessSlider_.data(); }
    Q_INVOKABLE void setFilterBrightnessSlider(QSlider* slider) { filterBrightnessSlider_ = slider; }
    QSlider* filterSharpnessSlider() const { return filterSharpnessSlider_.data(); }
    Q_INVOKABLE void setFilterSharpnessSlider(QSlider* slider) { filterSharpnessSlider_ = slider; }
    QSlider* filterNoiseReductionSlider() const { return filterNoiseReductionSlider_.data(); }
    Q_INVOKABLE void setFilterNoiseReductionSlider(QSlider* slider) { filterNoiseReductionSlider_ = slider; }
    ExternalViewWidget* filterOptionsWidget() const { return filterOptionsWidget_.data(); }

    static void registerNib();

private:
    QImage imageToEdit_;
    QPointer<QObject> delegate_;
    QPointer<ExternalViewWidget> filterOptionsWidget_;
    QPointer<EditPictureView> editPictureView_;
    QPointer<Platform::View> viewForFilterOptionsWidget_;
    QPointer<QSlider> filterHueSlider_;
    QPointer<QSlider> filterBrightnessSlider_;
    QPointer<QSlider> filterSharpnessSlider_;
    QPointer<QSlider> filterNoiseReductionSlider_;
};
