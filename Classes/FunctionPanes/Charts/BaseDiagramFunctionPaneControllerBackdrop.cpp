// The backdrop part of the chart pane base: the popover with the catalogue's
// browser and the backdrop settings.
#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Charts/DiagramBackdropObject.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/ImageBrowserView.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace BaseDiagramFunctionPaneControllerBackdropFile {

// Keys are looked up in the pane's own StringsTable, so a caption added to the popover needs its
// entry in that table.
QString text(const QString& key)
{
    return Platform::localizedString(key, BaseDiagramFunctionPaneController::StringsTable);
}

// The Qt parent owns the label, so callers may drop the returned pointer. The geometry is in Qt's
// top-down coordinates and needs no flip, unlike the frames that go through placeFromTop.
QLabel* label(const char* key, const QRect& geometry, QWidget* parent)
{
    auto* result = new QLabel(text(QLatin1String(key)), parent);
    result->setGeometry(geometry);
    return result;
}

// Shared by the content view's frame and by placeFromTop, so both follow when it changes. The
// lowest row starts at 356 and is 22 high, which ends at 378 and leaves 22 points below it.
constexpr int kPopoverHeight = 400;

// Platform views count from the bottom: placed from the popover's top.
void placeFromTop(Platform::View* view, int x, int top, int width, int height)
{
    // The add button, with top 194 and height 24, gets y = 400 - 194 - 24 = 182 from the bottom.
    view->setFrame(QRectF(x, kPopoverHeight - top - height, width, height));
}

// Padding slider steps are points; opacity steps are hundredths.
constexpr int kMaximumPadding = 200;

} // namespace BaseDiagramFunctionPaneControllerBackdropFile

// The popover: browser, add and remove, the switch, padding, opacity, tint
// and border mode. Plain widgets are placed from the top.
struct BaseDiagramFunctionPaneControllerBackdropNib {
    // Runs when loadDiagramBackdropConfigurationsNib instantiates the nib with the pane as owner.
    // The controls are children of content, which is the one top-level object. Action strings name
    // the pane's methods, such as addUserBackdrop:, so renaming a method means changing its string
    // here too.
    static void build(Platform::NibContext& nib)
    {
        using namespace BaseDiagramFunctionPaneControllerBackdropFile;
        auto* pane = qobject_cast<BaseDiagramFunctionPaneController*>(nib.owner());
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 340, kPopoverHeight));
        nib.addTopLevelObject(content);
        auto* browser = new Platform::ImageBrowserView(content);
        browser->setGeometry(10, 10, 320, 180);
        browser->setZoomValue(0.3);
        auto* add = new Platform::Button(QRectF(), content);
        placeFromTop(add, 10, 194, 32, 24);
        add->setTitle(QStringLiteral("+"));
        add->setToolTip(text(QStringLiteral("_BaseDiagramFunctionPaneController_AddBackdrop")));
        add->setAction(QStringLiteral("addUserBackdrop:"));
        auto* remove = new Platform::Button(QRectF(), content);
        placeFromTop(remove, 46, 194, 32, 24);
        remove->setTitle(QStringLiteral("\u2212"));
        remove->setToolTip(text(QStringLiteral("_BaseDiagramFunctionPaneController_RemoveBackdrop")));
        remove->setAction(QStringLiteral("removeUserBackdrop:"));
        // Nothing is selected yet. imageBrowserSelectionDidChange shows the button once the
        // selected image is one that the catalogue allows to be removed.
        remove->setHidden(true);
        auto* enable = new Platform::Button(QRectF(), content);
        placeFromTop(enable, 10, 228, 320, 18);
        enable->setButtonType(Platform::ButtonType::Switch);
        enable->setTitle(text(QStringLiteral("_BaseDiagramFunctionPaneController_EnableBackdrop")));
        enable->setAction(QStringLiteral("backdropEnableChanged:"));
        label("_BaseDiagramFunctionPaneController_BackdropPadding", QRect(10, 256, 100, 20), content);
        auto* padding = new NSBeginEndSlider(Qt::Horizontal, content);
        padding->setGeometry(120, 256, 210, 20);
        // One step is one point, so backdropPaddingChanged stores the slider value without scaling
        // it.
        padding->setRange(0, kMaximumPadding);
        padding->setAction(QStringLiteral("backdropPaddingChanged:"));
        label("_BaseDiagramFunctionPaneController_BackdropOpacity", QRect(10, 286, 100, 20), content);
        auto* opacity = new NSBeginEndSlider(Qt::Horizontal, content);
        opacity->setGeometry(120, 286, 210, 20);
        // The slider works in whole numbers while the preference is a fraction:
        // backdropOpacityChanged divides by 100 and fillBackdropControls multiplies by 100, so
        // position 35 stands for 0.35.
        opacity->setRange(0, 100);
        opacity->setAction(QStringLiteral("backdropOpacityChanged:"));
        label("_BaseDiagramFunctionPaneController_BackdropTint", QRect(10, 318, 100, 22), content);
        auto* tint = new Platform::ColorWell(content);
        tint->setGeometry(120, 318, 44, 22);
        tint->setAction(QStringLiteral("backdropTintChanged:"));
        auto* resetTint = new Platform::Button(QRectF(), content);
        placeFromTop(resetTint, 172, 318, 100, 22);
        resetTint->setTitle(text(QStringLiteral("_BaseDiagramFunctionPaneController_ResetTint")));
        resetTint->setAction(QStringLiteral("resetTintColor:"));
        label("_BaseDiagramFunctionPaneController_BackdropBorder", QRect(10, 356, 100, 22), content);
        auto* border = new Platform::PopUpButton(QRectF(), false, content);
        placeFromTop(border, 120, 356, 210, 22);
        // The position in this list is what gets stored as the border mode, and
        // fillBackdropControls selects by the same index. Reordering the entries would change the
        // meaning of preferences already saved.
        for (const char* key : {"_BaseDiagramFunctionPaneController_BorderNone", "_BaseDiagramFunctionPaneController_BorderLine",
                                "_BaseDiagramFunctionPaneController_BorderDoubleFrame"})
            border->addItemWithTitle(text(QLatin1String(key)));
        border->setAction(QStringLiteral("backdropBorderModeChanged:"));
        // With an owner of another class the cast gives null: the views are still built, but no
        // control gets a target and no pane member is set.
        if (pane) {
            for (Platform::Button* button : {add, remove, enable, resetTint}) button->setTarget(pane);
            padding->setTarget(pane);
            opacity->setTarget(pane);
            tint->setTarget(pane);
            border->setTarget(pane);
            // From here on the pane reaches its controls through these members. Its methods test
            // each for null, because they can also run before the nib is loaded or after the views
            // are gone.
            pane->backgroundOptionsConfigurationView_ = content;
            pane->backdropImageBrowserView_ = browser;
            pane->backdropDeleteButton_ = remove;
            pane->backdropEnableButton_ = enable;
            pane->backdropPaddingSlider_ = padding;
            pane->backdropOpacitySlider_ = opacity;
            pane->backdropTintWell_ = tint;
            pane->backdropBorderModePopUp_ = border;
        }
    }
};

// ---------------------------------------------------------------- the item

QString BaseDiagramFunctionPaneControllerImageBrowserBackdropItem::identifierForPreferences() const
{
    // The file name alone identifies an image: "/a/b/Oak.png" becomes "Oak.png", so a stored
    // choice does not depend on the folder. Two images with the same file name cannot be told
    // apart. Without a path the result is empty, which backdropItemForIdentifier never matches.
    return QFileInfo(backdropDictionary_.value(DiagramBackdropObject::ImagePathKey).toString()).fileName();
}

// Hands out the stored path as it is and decodes no image here; a dictionary without the key gives
// an invalid QVariant.
QVariant BaseDiagramFunctionPaneControllerImageBrowserBackdropItem::imageRepresentation() const
{
    return backdropDictionary_.value(DiagramBackdropObject::ImagePathKey);
}

// Answers the browser's string keys from the item's methods and leaves unknown keys to the base
// class. The title drops only the last suffix, so "Oak.v2.png" is shown as "Oak.v2".
QVariant BaseDiagramFunctionPaneControllerImageBrowserBackdropItem::valueForKey(const QString& key) const
{
    if (key == QLatin1String("imageUID")) return imageUID();
    if (key == QLatin1String("imageRepresentationType")) return imageRepresentationType();
    if (key == QLatin1String("imageRepresentation")) return imageRepresentation();
    if (key == QLatin1String("imageTitle")) return QFileInfo(identifierForPreferences()).completeBaseName();
    if (key == QLatin1String("backdropDictionary")) return backdropDictionary_;
    return Platform::Object::valueForKey(key);
}

// ---------------------------------------------------------------- the pane

void BaseDiagramFunctionPaneController::registerBackdropNib()
{
    // The check makes repeated calls do nothing, so the builder is registered once per name
    // however many panes ask for it.
    if (!Platform::Nib::hasNib(BackdropNibName)) Platform::Nib::registerNib(BackdropNibName, &BaseDiagramFunctionPaneControllerBackdropNib::build);
}

// Builds the popover's views on first use. For a chart without backdrop support it returns before
// the flag is set, so a later call can still load them if the generator class has changed by then.
void BaseDiagramFunctionPaneController::loadDiagramBackdropConfigurationsNib()
{
    const DiagramGeneratorClass* generatorClass = this->generatorClass();
    if (backdropNibLoaded_ || !generatorClass || !generatorClass->supportsBackdrop()) return;
    // Set before the work starts, so a nested call returns at once and a load that fails is not
    // tried again.
    backdropNibLoaded_ = true;
    // The callback holds a bare pointer to the pane, so the observation must be removed before the
    // pane dies; prepareBackgdropConfigurationsForPaneRemoval does that with this token.
    backdropsObservation_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, DiagramBackdropObject::AvailableBackdropsChangedNotification, QVariant(),
        [this](const Platform::Notification&) { availableBackdropsChanged(); });
    registerNibs();
    const std::shared_ptr<Platform::Nib> nib = NibCache::nibNamed(BackdropNibName);
    // Instantiating runs the builder, which fills the pane's view members read just below. A
    // failure is only logged: the members stay null and backgroundOptions then returns without
    // showing a popover.
    if (!nib || !nib->instantiateWithOwner(this, &baseDiagramFunctionPaneControllerBackdropConfigurationViewsTopLevelObjects_))
        Platform::logf(QStringLiteral("Widget NIB %@ not found"), BackdropNibName);
    if (Platform::ImageBrowserView* browser = backdropImageBrowserView_.data()) {
        browser->setDataSource(this);
        browser->setDelegate(this);
    }
    // Comes after the data source is set, because it makes the browser reload from this pane.
    availableBackdropsChanged();
    // Still needed after the call above, since imageBrowserSelectionDidChange returns before
    // filling the controls when nothing is selected.
    fillBackdropControls();
}

// Undoes loadDiagramBackdropConfigurationsNib. The observer goes first, so a catalogue change can
// no longer reach the views while they are being taken down.
void BaseDiagramFunctionPaneController::prepareBackgdropConfigurationsForPaneRemoval()
{
    if (backdropsObservation_) Platform::NotificationCenter::defaultCenter().removeObserver(backdropsObservation_);
    // Zero means that nothing is observed, so a second call skips the removal.
    backdropsObservation_ = 0;
    // A content view that still has a parent is not deleted below, so the browser may outlive this
    // call and must not call back into the pane.
    if (Platform::ImageBrowserView* browser = backdropImageBrowserView_.data()) {
        browser->setDelegate(nullptr);
        browser->setDataSource(nullptr);
    }
    if (ExternalViewWidget* widget = backdropWidget_.data()) {
        widget->close();
        delete widget;
    }
    // The popover's view is ours while no popover holds it.
    if (Platform::View* content = backgroundOptionsConfigurationView_.data(); content && !content->parent()) delete content;
}

// Rebuilds the whole item list from the catalogue. Bare item pointers, such as those from
// backdropItemForIdentifier, must not be kept across this call, because the list gives up its
// references to the old items.
void BaseDiagramFunctionPaneController::availableBackdropsChanged()
{
    availableBackdropItems_.clear();
    for (const QVariantMap& dictionary : DiagramBackdropObject::availableBackdropImageDictionaries())
        availableBackdropItems_ << Platform::make<BaseDiagramFunctionPaneControllerImageBrowserBackdropItem>(dictionary);
    // The browser reloads first, then the selection handler checks the selection against the new
    // list size and hides the remove button if nothing valid is selected.
    if (Platform::ImageBrowserView* browser = backdropImageBrowserView_.data()) {
        browser->reloadData();
        imageBrowserSelectionDidChange(browser);
    }
}

// The pointer is borrowed from the item list. An empty identifier gives null at once, as does one
// whose image has left the catalogue; if names repeat, the first match wins.
BaseDiagramFunctionPaneControllerImageBrowserBackdropItem*
BaseDiagramFunctionPaneController::backdropItemForIdentifier(const QString& identifier) const
{
    if (identifier.isEmpty()) return nullptr;
    for (const auto& item : availableBackdropItems_)
        if (item->identifierForPreferences() == identifier) return item.get();
    return nullptr;
}

// Gives a backdrop that is switched on without a chosen image the first one of the catalogue.
// Writing the image identifier cannot loop back into this, since that key fails the first test.
void BaseDiagramFunctionPaneController::backdropPreferenceKeyHasBeenChanged(const QString& key)
{
    if (key != EnableBackdropKey) return;
    // A backdrop switched off, or one that already has an image, is left alone.
    if (!valueForKey(EnableBackdropKey).toBool() || !valueForKey(BackdropImageIdentifierKey).toString().isEmpty()) return;
    if (availableBackdropItems_.isEmpty()) return;
    if (Platform::ImageBrowserView* browser = backdropImageBrowserView_.data()) {
        // The handler is called directly, so the identifier is stored whether or not the browser
        // reports a selection made by code.
        browser->setSelectionIndexes(QList<qint64>{0});
        imageBrowserSelectionDidChange(browser);
    } else {
        // Without a browser there is no selection to go through, so the first item's identifier is
        // stored directly.
        setValueForKey(availableBackdropItems_.first()->identifierForPreferences(), BackdropImageIdentifierKey);
    }
}

// Copies the stored preferences into the controls. While the flag is set the change handlers
// ignore their senders; otherwise a stored opacity of 0.337, shown as 34, could be written back as
// 0.34.
void BaseDiagramFunctionPaneController::fillBackdropControls()
{
    fillingBackdropControls_ = true;
    bool ok = false;
    if (Platform::Button* enable = backdropEnableButton_.data()) enable->setState(valueForKey(EnableBackdropKey).toBool() ? 1 : 0);
    if (NSBeginEndSlider* padding = backdropPaddingSlider_.data()) {
        // A missing, non-numeric or non-finite value falls back to 24 points. The finite test
        // comes before lround, whose result for NaN or infinity is unspecified.
        const double value = valueForKey(BackdropPaddingKey).toDouble(&ok);
        padding->setValue(ok && std::isfinite(value) ? int(std::lround(value)) : 24);
    }
    if (NSBeginEndSlider* opacity = backdropOpacitySlider_.data()) {
        const double value = valueForKey(BackdropOpacityKey).toDouble(&ok);
        // Rounding matters: 0.29 * 100 is slightly below 29 in floating point, and plain
        // truncation would show 28. Without a usable value the slider stands at 50, which is half
        // opacity.
        opacity->setValue(ok && std::isfinite(value) ? int(std::lround(value * 100)) : 50);
    }
    if (Platform::ColorWell* tint = backdropTintWell_.data())
        tint->setColor(DiagramBackdropObject::tintColorFromStoredValue(valueForKey(BackdropTintColorKey)));
    // A missing value reads as 0 and selects the first entry; an out-of-range number such as 7 is
    // held to the last mode, so the index stays within the menu.
    if (Platform::PopUpButton* border = backdropBorderModePopUp_.data())
        border->selectItemAtIndex(std::clamp(valueForKey(BackdropBorderModeKey).toInt(), 0, int(DiagramBackdropObject::BorderModeDoubleFrame)));
    fillingBackdropControls_ = false;
}

// Opens the popover below its button. The views are loaded on demand, then brought in line with
// the stored preferences, since these may have changed since the last time it was open.
void BaseDiagramFunctionPaneController::backgroundOptions(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    loadDiagramBackdropConfigurationsNib();
    Platform::View* content = backgroundOptionsConfigurationView_.data();
    // Null when the chart has no backdrop support or the nib could not be loaded.
    if (!content) return;
    fillBackdropControls();
    if (Platform::ImageBrowserView* browser = backdropImageBrowserView_.data()) {
        browser->reloadData();
        const QString identifier = valueForKey(BackdropImageIdentifierKey).toString();
        for (qsizetype index = 0; index < availableBackdropItems_.size(); ++index) {
            // An empty or unknown identifier matches no item, and the browser's selection is then
            // left as it is.
            if (availableBackdropItems_.at(index)->identifierForPreferences() != identifier) continue;
            browser->setSelectionIndexes(QList<qint64>{qint64(index)});
            // The identifier equals the stored one here, so the handler writes no preference and
            // only updates the remove button and the controls.
            imageBrowserSelectionDidChange(browser);
            break;
        }
    }
    if (ExternalViewWidget* old = backdropWidget_.data()) delete old;
    backdropWidget_ = new ExternalViewWidget(content, this, this);
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // Called without a view as sender, the popover is attached to the pane's own options button.
    if (!anchor) anchor = backgroundOptionsButton();
    backdropWidget_->showAttachedToView(anchor, content->frame().size(), Platform::RectEdge::MinY);
}

// Adds the file to the catalogue and makes it the current backdrop. Returns false, with no
// preference changed, when the catalogue refuses the file.
bool BaseDiagramFunctionPaneController::addUserBackdropFromPath(const QString& path)
{
    QString problem;
    const QString identifier = DiagramBackdropObject::addUserBackdropFromFile(path, &problem);
    // An empty identifier is the sign of failure; the reason is in problem and is shown after the
    // bare file name, without the folder.
    if (identifier.isEmpty()) {
        Platform::Alert* alert = Platform::Alert::alertWithMessageText(
            BaseDiagramFunctionPaneControllerBackdropFile::text(QStringLiteral("_BaseDiagramFunctionPaneController_BackdropNotReadable")),
            QString(), QString(), QString(), QFileInfo(path).fileName() + QStringLiteral(": ") + problem);
        alert->runModal();
        return false;
    }
    setValueForKey(true, EnableBackdropKey);
    // Written last, so the new image replaces whichever one was stored before.
    setValueForKey(identifier, BackdropImageIdentifierKey);
    return true;
}

void BaseDiagramFunctionPaneController::addUserBackdrop(QObject* sender)
{
    Q_UNUSED(sender);
    Platform::OpenPanel* panel = Platform::OpenPanel::openPanel();
    panel->setMessage(BaseDiagramFunctionPaneControllerBackdropFile::text(QStringLiteral("_BaseDiagramFunctionPaneController_SelectBackdropFile")));
    panel->setAllowedFileTypes({QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("tiff")});
    // The sheet answers after this method has returned, and the pane or the panel may be gone by
    // then. The guarded pointers turn null in that case and the callback does nothing.
    QPointer<BaseDiagramFunctionPaneController> self(this);
    QPointer<Platform::OpenPanel> guardedPanel(panel);
    panel->beginSheetModalForWindow(paneWindow(), [self, guardedPanel](int response) {
        if (!self || !guardedPanel || response != Platform::ModalResponseOK || guardedPanel->URLs().isEmpty()) return;
        // Only the first chosen file is added; cancelling the panel changes nothing.
        self->addUserBackdropFromPath(guardedPanel->URLs().first());
    });
}

void BaseDiagramFunctionPaneController::removeUserBackdrop(QObject* sender)
{
    Q_UNUSED(sender);
    Platform::ImageBrowserView* browser = backdropImageBrowserView_.data();
    if (!browser || browser->selectionIndexes().isEmpty()) return;
    // Takes the last selected index, as imageBrowserSelectionDidChange does, so the image removed
    // is the one for which the button was shown.
    const qint64 index = browser->selectionIndexes().last();
    if (index < 0 || index >= availableBackdropItems_.size()) return;
    // Copied out before the removal, because availableBackdropsChanged empties the item list and
    // the item may not survive it.
    const QString identifier = availableBackdropItems_.at(index)->identifierForPreferences();
    // If the catalogue refuses, the preferences stay as they are.
    if (!DiagramBackdropObject::removeImageFromAvailableBackdropImages(identifier)) return;
    // The backdrop is switched off before the image is cleared, so between the two writes the
    // preferences never say "on" without naming an image.
    setValueForKey(false, EnableBackdropKey);
    setValueForKey(QVariant(), BackdropImageIdentifierKey);
}

void BaseDiagramFunctionPaneController::resetTintColor(QObject* sender)
{
    Q_UNUSED(sender);
    // An invalid QVariant clears the stored tint. The controls are filled again so that the well
    // shows the colour that stands for no stored value.
    setValueForKey(QVariant(), BackdropTintColorKey);
    fillBackdropControls();
}

void BaseDiagramFunctionPaneController::backdropEnableChanged(QObject* sender)
{
    auto* button = qobject_cast<Platform::Button*>(sender);
    // Ignores state changes made by fillBackdropControls, as the other change handlers below do;
    // only a user's change reaches the preference.
    if (!button || fillingBackdropControls_) return;
    setValueForKey(button->state() != 0, EnableBackdropKey);
}

void BaseDiagramFunctionPaneController::backdropPaddingChanged(QObject* sender)
{
    auto* slider = qobject_cast<NSBeginEndSlider*>(sender);
    if (!slider || fillingBackdropControls_) return;
    setValueForKey(double(slider->value()), BackdropPaddingKey);
}

void BaseDiagramFunctionPaneController::backdropOpacityChanged(QObject* sender)
{
    auto* slider = qobject_cast<NSBeginEndSlider*>(sender);
    if (!slider || fillingBackdropControls_) return;
    // The divisor is a double on purpose: with whole numbers every position below 100 would give
    // 0.
    setValueForKey(slider->value() / 100.0, BackdropOpacityKey);
}

void BaseDiagramFunctionPaneController::backdropTintChanged(QObject* sender)
{
    auto* well = qobject_cast<Platform::ColorWell*>(sender);
    if (!well || fillingBackdropControls_) return;
    // storedValueForTintColor is the counterpart of tintColorFromStoredValue in
    // fillBackdropControls; the stored form must stay readable by both.
    setValueForKey(DiagramBackdropObject::storedValueForTintColor(well->color()), BackdropTintColorKey);
}

void BaseDiagramFunctionPaneController::backdropBorderModeChanged(QObject* sender)
{
    auto* popup = qobject_cast<Platform::PopUpButton*>(sender);
    // A negative index means that no entry is selected and must not be stored as a mode.
    if (!popup || fillingBackdropControls_ || popup->indexOfSelectedItem() < 0) return;
    setValueForKey(int(popup->indexOfSelectedItem()), BackdropBorderModeKey);
}

qint64 BaseDiagramFunctionPaneController::numberOfItemsInImageBrowser(Platform::ImageBrowserView* browser)
{
    Q_UNUSED(browser);
    return availableBackdropItems_.size();
}

QVariant BaseDiagramFunctionPaneController::imageBrowserItemAtIndex(Platform::ImageBrowserView* browser, qint64 index)
{
    Q_UNUSED(browser);
    // An index outside the current list gives an invalid QVariant instead of reading past its end.
    if (index < 0 || index >= availableBackdropItems_.size()) return {};
    return QVariant::fromValue(Platform::Ref<Platform::Object>(availableBackdropItems_.at(index).get()));
}

// A double click has no effect of its own; an image is chosen through the selection alone.
void BaseDiagramFunctionPaneController::imageBrowserCellWasDoubleClickedAtIndex(Platform::ImageBrowserView* browser, qint64 index)
{
    Q_UNUSED(browser);
    Q_UNUSED(index);
}

// Makes the last selected image the current backdrop and brings the controls in line. It is called
// by the browser as its delegate and also directly by this class after it changes the selection or
// the list.
void BaseDiagramFunctionPaneController::imageBrowserSelectionDidChange(Platform::ImageBrowserView* browser)
{
    if (!browser) return;
    const QList<qint64> selection = browser->selectionIndexes();
    Platform::Button* remove = backdropDeleteButton_.data();
    // With no valid selection the stored image is kept and only the remove button goes away.
    if (selection.isEmpty() || selection.last() < 0 || selection.last() >= availableBackdropItems_.size()) {
        if (remove) remove->setHidden(true);
        return;
    }
    const QString identifier = availableBackdropItems_.at(selection.last())->identifierForPreferences();
    // Comparing first keeps a call that merely synchronises the view from writing preferences or
    // switching a disabled backdrop on.
    if (identifier != valueForKey(BackdropImageIdentifierKey).toString()) {
        setValueForKey(identifier, BackdropImageIdentifierKey);
        // Choosing another image also switches the backdrop on. The identifier is stored first, so
        // backdropPreferenceKeyHasBeenChanged finds an image and does not pick the first one
        // instead.
        if (!valueForKey(EnableBackdropKey).toBool()) setValueForKey(true, EnableBackdropKey);
    }
    if (remove) remove->setHidden(!DiagramBackdropObject::imageForNameCanBeRemovedFromAvailableBackdropImages(identifier));
    fillBackdropControls();
}
