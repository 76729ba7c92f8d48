/*
 * Builds and drives the picture editing sheet, whose view holds the picture and carries out the
 * edits. registerNib() supplies a builder that makes the views and ties sliders and buttons to
 * actions sent by name to the sheet. Once the nib has loaded, nibDidLoad() moves the picture into
 * the view and prepares the popover. After that the actions pass turns and slider values on to the
 * view, and commit() reads the result back from it, tells the delegate and closes. The outlets are
 * weak pointers, so the methods cope with a view that is not there.
 */
#include "Classes/Media/EditPictureSheet.h"

#include "Classes/Media/MediaSheetNib.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Media/EditPictureView.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/ImageFilters.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Popover.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace EditPictureSheetDetail {

const QString nibBaseName = QStringLiteral("EditPictureSheet");
// Sliders count in whole steps: a value is the slider's position divided by
// its scale (kept on the slider, so each slider has the resolution its
// filter needs).
const char* const valueScaleProperty = "editPictureValueScale";

QString text(const QString& key)
{
    return Platform::localizedString(key);
}

// Turns the whole-number position back into the filter's value: position 250 at scale 1000 gives
// 0.25. The fallback covers a slider that is not connected and one without the scale property,
// whose unset value reads as 0 and must not become a divisor.
double sliderValue(const QSlider* slider, double fallback)
{
    if (!slider)
        return fallback;
    const double scale = slider->property(valueScaleProperty).toDouble();
    return scale > 0 ? slider->value() / scale : fallback;
}

// Rounding puts limits and start on the nearest step: a start of 0.02 at scale 10000 becomes
// position 200, which sliderValue() reads back as 0.02. A limit between two steps can move by up
// to half a step.
QSlider* makeSlider(const Platform::FilterParameterRange& range, double scale, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setProperty(valueScaleProperty, scale);
    slider->setRange(int(std::lround(range.minimum * scale)), int(std::lround(range.maximum * scale)));
    // The range has to be set before this, since a slider clamps its value to the range it has at
    // that moment (0 to 99 when new).
    slider->setValue(int(std::lround(range.start * scale)));
    slider->setMinimumWidth(180);
    return slider;
}

} // namespace EditPictureSheetDetail

// Registers the nib here so that it is known before the sheet loads it. The picture waits in
// imageToEdit_ until nibDidLoad() hands it to the view.
EditPictureSheet::EditPictureSheet(const QImage& imageToEdit) : imageToEdit_(imageToEdit)
{
    registerNib();
}

EditPictureSheet::~EditPictureSheet()
{
    // The popover goes first, so the adjustments view comes back to the nib's
    // objects (which delete it) instead of staying in a popover nobody owns.
    delete filterOptionsWidget_.data();
    // Null when the nib never loaded or the view is already deleted; otherwise the view is left
    // with a null picture.
    if (editPictureView_)
        editPictureView_->setImage(QImage());
}

QString EditPictureSheet::nibName() const
{
    // The name carries the ".nib" ending, while registerNib() registers nibBaseName without it; a
    // rename has to change both.
    return QStringLiteral("EditPictureSheet.nib");
}

QString EditPictureSheet::titleForHeader() const
{
    return EditPictureSheetDetail::text(QStringLiteral("_EditPictureSheet_HeaderTitle"));
}

void EditPictureSheet::setEditPictureView(EditPictureView* view)
{
    editPictureView_ = view;
}

// Needs the outlets connected first, and is meant to run once: a second run would give the view
// the null picture left in imageToEdit_.
void EditPictureSheet::nibDidLoad()
{
    // Drops a delegate set earlier, so callers set theirs after the nib has loaded.
    delegate_ = nullptr;
    if (viewForFilterOptionsWidget_) {
        filterOptionsWidget_ = new ExternalViewWidget(viewForFilterOptionsWidget_.data(), nullptr, this);
        filterOptionsWidget_->setCustomTitle(EditPictureSheetDetail::text(QStringLiteral("_EditPictureSheet_FilterWidgetTitle")));
    }
    if (editPictureView_)
        editPictureView_->setImage(imageToEdit_);
    // The view holds the picture from here on.
    imageToEdit_ = QImage();
}

void EditPictureSheet::showFilterOptionsWidget(QObject* sender)
{
    if (!filterOptionsWidget_)
        return;
    // The popover hangs on the sender if that is a Platform::View, else on the sender's parent,
    // else on the picture view. A plain push button in the bottom bar would thus open it at the
    // bar.
    auto* anchor = qobject_cast<Platform::View*>(sender);
    if (!anchor && sender)
        anchor = qobject_cast<Platform::View*>(sender->parent());
    if (!anchor)
        anchor = editPictureView_.data();
    if (!anchor)
        return;
    // -1 by -1 keeps the adjustments view at its own size.
    filterOptionsWidget_->showAttachedToView(anchor, QSizeF(-1, -1), Platform::RectEdge::MinY);
}

// Ignores the sender and reads all four sliders each time, so the view gets a complete set of
// values whichever slider moved.
void EditPictureSheet::filterOptionsChanged(QObject*)
{
    EditPictureView* view = editPictureView_.data();
    if (!view)
        return;
    using namespace Platform::ImageFilters;
    // Undoes the negated binary logarithm the slider runs over: value 0 gives power 1 (neutral), 1
    // gives 0.5 and -1 gives 2. The fallback 0.0 is therefore the neutral power too.
    view->setBrightness(float(std::exp2(-EditPictureSheetDetail::sliderValue(filterBrightnessSlider_, 0.0))));
    view->setHueAngle(float(EditPictureSheetDetail::sliderValue(filterHueSlider_, hueAngleRange.start)));
    view->setSharpness(float(EditPictureSheetDetail::sliderValue(filterSharpnessSlider_, sharpnessRange.start)));
    view->setNoiseReduction(
        float(EditPictureSheetDetail::sliderValue(filterNoiseReductionSlider_, noiseLevelRange.start)));
}

// The turn is kept by the view alone; pictureEdit() reads it back from there.
void EditPictureSheet::rotateLeft(QObject* sender)
{
    if (editPictureView_)
        editPictureView_->rotateLeft(sender);
}

void EditPictureSheet::rotateRight(QObject* sender)
{
    if (editPictureView_)
        editPictureView_->rotateRight(sender);
}

PictureEdit EditPictureSheet::pictureEdit() const
{
    // Without a view the answer is a default-made PictureEdit.
    return editPictureView_ ? editPictureView_->pictureEdit() : PictureEdit();
}

void EditPictureSheet::commit(QObject* sender)
{
    EditPictureView* view = editPictureView_.data();
    // Nothing changed: the caller keeps the picture it has, rather than
    // storing a re-encoded copy of it.
    if (view && view->pictureHasBeenAltered()) {
        // The protocol is no QObject, hence dynamic_cast rather than qobject_cast. A delegate that
        // is gone or does not adopt the protocol gives null, and the result is then not even made.
        if (auto* delegate = dynamic_cast<EditPictureSheetDelegateProtocol*>(delegate_.data())) {
            const QImage result = view->croppedImage();
            if (result.isNull())
                Platform::log(QStringLiteral("The edited picture could not be made; the picture stays as it was."));
            else
                delegate->pictureSheetDidAlterPicture(result, view->pictureEdit());
        }
    }
    // Reached on each path, also when nothing changed or the picture could not be made. It comes
    // after the delegate's call, so the sheet has to outlive that call.
    close(sender);
}

void EditPictureSheet::registerNib()
{
    // The builder gets its sheet as owner and captures nothing.
    MediaSheetNib::registerOwnedNib<EditPictureSheet>(EditPictureSheetDetail::nibBaseName, [](Platform::NibContext& nib,
                                                                                           EditPictureSheet* owner) {
        using namespace EditPictureSheetDetail;
        const qreal width = 720;
        const qreal height = 500;
        // The weak pointer makes a late action do nothing once the sheet is gone.
        QPointer<EditPictureSheet> guarded(owner);
        const auto send = [guarded](QObject* sender, const QString& action) {
            if (guarded)
                Platform::Menu::sendAction(action, guarded.data(), sender);
        };

        // The working area fills the content.
        Platform::View* content = MediaSheetNib::makeContentView(nib, width, height);
        auto* pictureView = nib.make<EditPictureView>(QRectF(0, 0, width, height));
        pictureView->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->addSubview(pictureView);

        // The adjustments, shown in the popover.
        Platform::View* filters = nib.make<Platform::View>(QRectF(0, 0, 300, 150));
        auto* grid = new QGridLayout(filters);
        grid->setContentsMargins(12, 10, 12, 10);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(8);
        using namespace Platform::ImageFilters;
        QSlider* hue = makeSlider(hueAngleRange, 1000, filters);
        // Brightness runs over the gamma power's binary logarithm, negated: the
        // picture brightens to the right and the neutral power sits in the middle.
        QSlider* brightness = makeSlider({-std::log2(gammaPowerRange.maximum), -std::log2(gammaPowerRange.minimum), 0.0},
                                         1000, filters);
        QSlider* sharpness = makeSlider(sharpnessRange, 1000, filters);
        // Steps of 0.0001, ten times finer than the other sliders' 0.001.
        QSlider* noise = makeSlider(noiseLevelRange, 10000, filters);
        const QList<QPair<QString, QSlider*>> rows{
            {QStringLiteral("_EditPictureSheet_HueLabel"), hue},
            {QStringLiteral("_EditPictureSheet_BrightnessLabel"), brightness},
            {QStringLiteral("_EditPictureSheet_SharpnessLabel"), sharpness},
            {QStringLiteral("_EditPictureSheet_NoiseReductionLabel"), noise},
        };
        int row = 0;
        for (const auto& [key, slider] : rows) {
            auto* label = new QLabel(text(key), filters);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, row, 0);
            grid->addWidget(slider, row, 1);
            // Connected after makeSlider() has set the start value, so building the sliders sends
            // no action. The slider is captured by an initializer because C++17 does not let a
            // lambda capture a structured binding directly.
            QObject::connect(slider, &QSlider::valueChanged, owner, [send, slider = slider] {
                send(slider, QStringLiteral("filterOptionsChanged:"));
            });
            ++row;
        }

        // The bottom bar: turns and adjustments at the left, cancel and done
        // at the right.
        Platform::View* bar = nib.make<Platform::View>(QRectF(0, 0, width, 44));
        bar->setAutoresizingMask(Platform::ViewWidthSizable);
        auto* layout = new QHBoxLayout(bar);
        layout->setContentsMargins(16, 8, 16, 8);
        layout->setSpacing(8);
        auto* turnLeft = new QPushButton(text(QStringLiteral("_EditPictureSheet_RotateLeftButton")), bar);
        auto* turnRight = new QPushButton(text(QStringLiteral("_EditPictureSheet_RotateRightButton")), bar);
        // Takes its target and action by name, so it needs no clicked connection below, unlike the
        // other buttons.
        auto* adjust = new FloatingWidgetBottomButton(text(QStringLiteral("_EditPictureSheet_FilterButton")), owner,
                                                      QStringLiteral("showFilterOptionsWidget:"));
        adjust->setParent(bar);
        auto* cancel = new QPushButton(
            Platform::localizedString(QStringLiteral("_Common_CancelButton"), QStringLiteral("CoreCommon"),
                                      QStringLiteral("OrvantaCore")),
            bar);
        auto* done = new QPushButton(Platform::localizedString(QStringLiteral("_Common_Done"), QStringLiteral("CoreCommon"),
                                                               QStringLiteral("OrvantaCore")),
                                     bar);
        // In a dialog an auto-default button takes the Return key while it has the focus;
        // switching that off leaves Return to Done.
        for (QPushButton* button : {turnLeft, turnRight, cancel})
            button->setAutoDefault(false);
        done->setDefault(true);
        done->setMinimumWidth(96);
        turnLeft->setObjectName(QStringLiteral("rotateLeftButton"));
        turnRight->setObjectName(QStringLiteral("rotateRightButton"));
        adjust->setObjectName(QStringLiteral("filterButton"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        done->setObjectName(QStringLiteral("doneButton"));
        layout->addWidget(turnLeft);
        layout->addWidget(turnRight);
        layout->addWidget(adjust);
        // Made without a parent (so hidden until shown) and sized by its frame,
        // which the layout does not ask.
        adjust->setMinimumSize(adjust->frame().size().toSize());
        adjust->setVisible(true);
        layout->addStretch(1);
        layout->addWidget(cancel);
        layout->addWidget(done);
        // Each lambda can hold its button as a plain pointer, because the connection ends with the
        // button. Cancel sends "close:" directly, so the delegate hears nothing, while Done goes
        // through commit().
        QObject::connect(turnLeft, &QPushButton::clicked, owner, [send, turnLeft] { send(turnLeft, QStringLiteral("rotateLeft:")); });
        QObject::connect(turnRight, &QPushButton::clicked, owner,
                         [send, turnRight] { send(turnRight, QStringLiteral("rotateRight:")); });
        QObject::connect(cancel, &QPushButton::clicked, owner, [send, cancel] { send(cancel, QStringLiteral("close:")); });
        QObject::connect(done, &QPushButton::clicked, owner, [send, done] { send(done, QStringLiteral("commit:")); });

        nib.addTopLevelObject(content);
        nib.addTopLevelObject(filters);
        nib.addTopLevelObject(bar);
        // Outlets are matched by strings, so the compiler does not notice when a name here and the
        // sheet's setter part ways. A slider left unconnected would make sliderValue() return its
        // fallback for good.
        nib.connectOutlet(owner, QStringLiteral("contentView"), content);
        nib.connectOutlet(owner, QStringLiteral("bottomBarContentView"), bar);
        nib.connectOutlet(owner, QStringLiteral("editPictureView"), pictureView);
        nib.connectOutlet(owner, QStringLiteral("viewForFilterOptionsWidget"), filters);
        nib.connectOutlet(owner, QStringLiteral("filterHueSlider"), hue);
        nib.connectOutlet(owner, QStringLiteral("filterBrightnessSlider"), brightness);
        nib.connectOutlet(owner, QStringLiteral("filterSharpnessSlider"), sharpness);
        nib.connectOutlet(owner, QStringLiteral("filterNoiseReductionSlider"), noise);
    });
}

#include "moc_EditPictureSheet.cpp"
