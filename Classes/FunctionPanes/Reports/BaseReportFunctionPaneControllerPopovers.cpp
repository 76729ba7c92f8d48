// The appearance popovers of the report pane base: style, pagination,
// language and page background. Each control writes one pane setting; the
// pane's reaction to the setting (regeneration, renderer only, page mode)
// is decided where every setting change arrives.
#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneControllerPopovers.h"

#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/View.h"

#include <QImageReader>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace BaseReportFunctionPaneControllerPopoversFile {

using Popovers = BaseReportFunctionPaneControllerPopovers;
using Pane = BaseReportFunctionPaneController;

// Labels and titles pass their keys through here, so a control is built with its localized wording
// already in place. The keys are plain char literals, which lets the static item tables hold them
// untranslated until a menu is filled.
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), Pane::StringsTable);
}

// Chosen pictures are kept in the settings; a photograph is brought down to
// what a printed page can show so that the settings stay small.
constexpr int kMaximumEmblemSide = 1024;
constexpr int kMaximumWatermarkSide = 2048;

// Placing controls in a popover of the given height: platform views count
// from the bottom of their unflipped superview, plain widgets from the top.
struct Placer {
    // The parent of every control the placer makes. It must be the view whose frame has the height
    // given below, because view() measures from that view's lower edge.
    Platform::View* content;
    // If this differed from the content's real height, platform views would shift against the
    // labels and sliders beside them, since only view() uses it. The builders pass one kHeight
    // constant to both the frame and the placer for that reason.
    int height;

    template <class V>
    V* view(V* made, int x, int top, int width, int rowHeight) const
    {
        // Callers give the distance from the top, and this turns it into a lower edge counted from
        // the bottom. In the style popover, 206 high, a pop-up 22 high with top 10 gets y = 206 -
        // 10 - 22 = 174, so its upper edge lies at 196, ten below the top.
        made->setFrame(QRectF(x, height - top - rowHeight, width, rowHeight));
        return made;
    }
    QLabel* label(const char* key, int x, int top, int width) const
    {
        // The label becomes a Qt child of the content and is deleted with it. Being a plain
        // widget, it takes top as its y without conversion.
        auto* result = new QLabel(text(key), content);
        result->setGeometry(x, top, width, 20);
        return result;
    }
    // A slider counts in whole steps, and the range limits are steps too. sliderSteps() and
    // sliderValue() convert between these and the fractional numbers kept in the settings. It is
    // placed like a label, with top used directly.
    NSBeginEndSlider* slider(int x, int top, int width, Popovers::SliderRange range, const char* action) const
    {
        auto* result = new NSBeginEndSlider(Qt::Horizontal, content);
        result->setGeometry(x, top, width, 20);
        result->setRange(range.minimum, range.maximum);
        result->setAction(QLatin1String(action));
        return result;
    }
    // The control starts with an empty rectangle because view() sets its frame straight
    // afterwards. Only the action name is set here; the receiver comes later from targetOwner().
    Platform::Button* checkBox(const char* key, int x, int top, int width, const char* action) const
    {
        auto* result = view(new Platform::Button(QRectF(), content), x, top, width, 18);
        result->setButtonType(Platform::ButtonType::Switch);
        result->setTitle(text(key));
        result->setAction(QLatin1String(action));
        return result;
    }
    Platform::Button* pushButton(const char* key, int x, int top, int width, const char* action) const
    {
        auto* result = view(new Platform::Button(QRectF(), content), x, top, width, 24);
        result->setTitle(text(key));
        result->setAction(QLatin1String(action));
        return result;
    }
    Platform::PopUpButton* popUp(int x, int top, int width, const char* action) const
    {
        auto* result = view(new Platform::PopUpButton(QRectF(), false, content), x, top, width, 22);
        result->setAction(QLatin1String(action));
        return result;
    }
    Platform::ImageView* imageView(int x, int top, int side) const
    {
        auto* result = view(new Platform::ImageView(QRectF(), content), x, top, side, side);
        // Large pictures are shrunk to fit the square with their proportions kept, while small
        // ones are shown at their own size.
        result->setImageScaling(Platform::ImageScaling::ProportionallyDown);
        result->setImageFrameStyle(Platform::ImageFrameStyle::GrayBezel);
        return result;
    }
};

// Appends to whatever the menu already holds, so it is meant for a freshly built pop-up. The tag
// is the number that the change handlers store and the load methods look up; the order of the
// items affects only the display.
void fillTaggedMenu(Platform::PopUpButton* popup, const QList<Popovers::TaggedItem>& items)
{
    for (const Popovers::TaggedItem& entry : items) popup->menu()->addItemWithTitle(text(entry.titleKey))->setTag(entry.tag);
}

// Every control of a nib sends its action to the pane that owns the nib.
void targetOwner(Platform::NibContext& nib, Platform::View* content)
{
    // The search goes through all descendants at the moment of the call, so a builder must call
    // this after making its last control. One added later would have an action but no receiver.
    // Labels and image views send nothing here and are passed over.
    QObject* owner = nib.owner();
    if (!owner) return;
    for (QObject* child : content->findChildren<QObject*>()) {
        if (auto* button = qobject_cast<Platform::Button*>(child)) button->setTarget(owner);
        else if (auto* popup = qobject_cast<Platform::PopUpButton*>(child)) popup->setTarget(owner);
        else if (auto* slider = qobject_cast<NSBeginEndSlider*>(child)) slider->setTarget(owner);
        else if (auto* well = qobject_cast<Platform::ColorWell*>(child)) well->setTarget(owner);
    }
}

// Gives null when the nib's owner is not a report pane. The builders then still produce the views
// but connect no outlets.
Popovers* popoversOfOwner(Platform::NibContext& nib)
{
    auto* pane = qobject_cast<Pane*>(nib.owner());
    return pane ? &pane->popovers() : nullptr;
}

// Builds the style popover and hands its controls to the owner's outlets. The style pop-up is left
// empty and all values unset, because the list of styles and the current settings are read
// afterwards by loadStylesNib().
void buildStylesNib(Platform::NibContext& nib)
{
    constexpr int kHeight = 206;
    auto* content = nib.make<Platform::View>(QRectF(0, 0, 340, kHeight));
    nib.addTopLevelObject(content);
    const Placer place{content, kHeight};
    place.label("_BaseReportFunctionPaneController_StyleLabel", 12, 12, 96);
    auto* style = place.popUp(110, 10, 218, "stylePopupChanged:");
    auto* textual = place.checkBox("_BaseReportFunctionPaneController_UseTextualStyle", 12, 42, 316, "useTextualStyleButtonClicked:");
    place.label("_BaseReportFunctionPaneController_LeftEmblem", 12, 70, 150);
    place.label("_BaseReportFunctionPaneController_RightEmblem", 176, 70, 150);
    auto* leftImage = place.imageView(12, 94, 60);
    auto* selectLeft = place.pushButton("_BaseReportFunctionPaneController_ChooseImage", 76, 94, 90, "selectLeftEmblem:");
    auto* removeLeft = place.pushButton("_BaseReportFunctionPaneController_RemoveImage", 76, 122, 90, "removeLeftEmblem:");
    auto* rightImage = place.imageView(176, 94, 60);
    auto* selectRight = place.pushButton("_BaseReportFunctionPaneController_ChooseImage", 240, 94, 90, "selectRightEmblem:");
    auto* removeRight = place.pushButton("_BaseReportFunctionPaneController_RemoveImage", 240, 122, 90, "removeRightEmblem:");
    place.label("_BaseReportFunctionPaneController_FontScaling", 12, 170, 96);
    auto* scaling = place.slider(110, 170, 218, Popovers::FontScalingRange, "fontScalingSliderChanged:");
    targetOwner(nib, content);
    // The outlets passed to senderOr() are QPointers, so they turn null by themselves when their
    // controls are destroyed. That is why later code tests each one before use and why
    // releaseNib() does not reset them.
    if (Popovers* p = popoversOfOwner(nib)) {
        p->styleContentView = content;
        p->stylePopupButton = style;
        p->useTextualStyleButton = textual;
        p->styleLeftEmblemImageView = leftImage;
        p->styleRightEmblemImageView = rightImage;
        p->styleSelectLeftEmblemButton = selectLeft;
        p->styleSelectRightEmblemButton = selectRight;
        p->styleRemoveLeftEmblemButton = removeLeft;
        p->styleRemoveRightEmblemButton = removeRight;
        p->styleFontScalingSlider = scaling;
    }
}

// The alignment menu can be filled here because its items come from a fixed table. The selection,
// the check marks and the enabled state depend on the settings and are left to
// loadPaginationNib().
void buildPaginationNib(Platform::NibContext& nib)
{
    constexpr int kHeight = 170;
    auto* content = nib.make<Platform::View>(QRectF(0, 0, 300, kHeight));
    nib.addTopLevelObject(content);
    const Placer place{content, kHeight};
    auto* separate = place.checkBox("_BaseReportFunctionPaneController_SeparatePages", 12, 12, 276, "paginationChanged:");
    auto* pageSetup = place.pushButton("_BaseReportFunctionPaneController_PageSetup", 30, 36, 150, "openPageSetup:");
    auto* numbers = place.checkBox("_BaseReportFunctionPaneController_PageNumbers", 12, 76, 276, "pageNumberEnabledChanged:");
    place.label("_BaseReportFunctionPaneController_PageNumberAlignment", 30, 104, 78);
    auto* alignment = place.popUp(110, 102, 178, "pageNumberAlignmentChanged:");
    fillTaggedMenu(alignment, Popovers::pageNumberAlignmentItems());
    place.label("_BaseReportFunctionPaneController_Opacity", 30, 136, 78);
    auto* opacity = place.slider(110, 136, 178, Popovers::OpacityRange, "pageNumberOpacityChanged:");
    targetOwner(nib, content);
    if (Popovers* p = popoversOfOwner(nib)) {
        p->paginationContentView = content;
        p->paginationUseSeparatePagesCheckBoxButton = separate;
        p->paginationPageSetupButton = pageSetup;
        p->paginationPageNumberEnabledButton = numbers;
        p->paginationPageNumberAlignmentPopupButton = alignment;
        p->paginationPageNumberOpacitySlider = opacity;
    }
}

// Only the frame of the language popover is made here; loadLanguageNib() adds the languages, which
// come from the localization manager.
void buildLanguageNib(Platform::NibContext& nib)
{
    constexpr int kHeight = 92;
    auto* content = nib.make<Platform::View>(QRectF(0, 0, 280, kHeight));
    nib.addTopLevelObject(content);
    const Placer place{content, kHeight};
    place.label("_BaseReportFunctionPaneController_LanguageLabel", 12, 10, 256);
    auto* language = place.popUp(12, 32, 256, "languagePopupChanged:");
    auto* reformat = place.checkBox("_BaseReportFunctionPaneController_ReformatDates", 12, 64, 256, "languageReformatDatesChanged:");
    targetOwner(nib, content);
    if (Popovers* p = popoversOfOwner(nib)) {
        p->languageContentView = content;
        p->languagePopupButton = language;
        p->languageShouldReformatDatesButton = reformat;
    }
}

// Border and watermark position get their fixed menus at once. Both ornament pop-ups stay empty
// until loadPageBackgroundNib() gives each of them a copy of the ornament menu.
void buildPageBackgroundNib(Platform::NibContext& nib)
{
    constexpr int kHeight = 318;
    auto* content = nib.make<Platform::View>(QRectF(0, 0, 340, kHeight));
    nib.addTopLevelObject(content);
    const Placer place{content, kHeight};
    place.label("_BaseReportFunctionPaneController_Border", 12, 12, 118);
    auto* border = place.popUp(134, 10, 136, "pageBorderChanged:");
    fillTaggedMenu(border, Popovers::borderItems());
    auto* color = new Platform::ColorWell(content);
    // The color well is placed from the top like a label, so its y of 10 and height of 22 line up
    // with the border pop-up, which gets the same numbers through the placer.
    color->setGeometry(278, 10, 50, 22);
    color->setAction(QStringLiteral("pageBorderColorChanged:"));
    place.label("_BaseReportFunctionPaneController_TopOrnament", 12, 44, 118);
    auto* top = place.popUp(134, 42, 194, "topOrnamentChanged:");
    place.label("_BaseReportFunctionPaneController_Opacity", 30, 72, 100);
    auto* topOpacity = place.slider(134, 72, 194, Popovers::OpacityRange, "topOrnamentOpacityChanged:");
    place.label("_BaseReportFunctionPaneController_BottomOrnament", 12, 104, 118);
    auto* bottom = place.popUp(134, 102, 194, "bottomOrnamentChanged:");
    place.label("_BaseReportFunctionPaneController_Opacity", 30, 132, 100);
    auto* bottomOpacity = place.slider(134, 132, 194, Popovers::OpacityRange, "bottomOrnamentOpacityChanged:");
    place.label("_BaseReportFunctionPaneController_Watermark", 12, 166, 118);
    auto* watermark = place.imageView(134, 164, 60);
    auto* select = place.pushButton("_BaseReportFunctionPaneController_ChooseImage", 202, 164, 126, "selectWatermarkImage:");
    auto* remove = place.pushButton("_BaseReportFunctionPaneController_RemoveImage", 202, 192, 126, "deleteWatermarkImage:");
    place.label("_BaseReportFunctionPaneController_Opacity", 30, 230, 100);
    auto* opacity = place.slider(134, 230, 194, Popovers::OpacityRange, "watermarkImageOpacityChanged:");
    place.label("_BaseReportFunctionPaneController_WatermarkSize", 30, 258, 100);
    auto* size = place.slider(134, 258, 194, Popovers::WatermarkSizeRange, "watermarkImageSizeChanged:");
    place.label("_BaseReportFunctionPaneController_WatermarkPosition", 30, 286, 100);
    auto* position = place.popUp(134, 284, 194, "watermarkImagePositionChanged:");
    fillTaggedMenu(position, Popovers::watermarkPositionItems());
    targetOwner(nib, content);
    if (Popovers* p = popoversOfOwner(nib)) {
        p->pageBackgroundContentView = content;
        p->pageBackgroundBorderPopupButton = border;
        p->pageBackgroundBorderColorWell = color;
        p->pageBackgroundTopOrnamentPopupButton = top;
        p->pageBackgroundTopOrnamentOpacitySlider = topOpacity;
        p->pageBackgroundBottomOrnamentPopupButton = bottom;
        p->pageBackgroundBottomOrnamentOpacitySlider = bottomOpacity;
        p->pageBackgroundWatermarkImageView = watermark;
        p->pageBackgroundSelectWatermarkImage = select;
        p->pageBackgroundDeleteWatermarkImage = remove;
        p->pageBackgroundWatermarkOpacitySlider = opacity;
        p->pageBackgroundWatermarkSizeSlider = size;
        p->pageBackgroundWatermarkPositionPopupButton = position;
    }
}

// ---- reading and writing the controls

int sliderSteps(const QVariant& value, Popovers::SliderRange range)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A setting that is absent or not a number puts the slider at its lower end. NaN and infinity
    // must be caught before the rounding below, which has no defined result for them.
    if (!ok || !std::isfinite(number)) return range.minimum;
    // Rounds to the nearest step and then limits the result to the slider's range. With 100 steps
    // per unit, for instance, 0.456 would become 46, and a number beyond the range would land on
    // the nearer limit.
    return std::clamp(int(std::lround(number * Popovers::SliderStepsPerUnit)), range.minimum, range.maximum);
}

// The inverse of sliderSteps(), apart from what rounding to whole steps has lost. The conversion
// to double comes before the division so that fractions survive even with a whole number as
// divisor.
double sliderValue(const NSBeginEndSlider* slider)
{
    return double(slider->value()) / Popovers::SliderStepsPerUnit;
}

// Takes the control that sent the action, or the outlet when the sender is null or of another
// type, so a handler also works when called without a sender. The result can still be null if the
// outlet is empty, and the handlers check for that.
template <class T>
T* senderOr(QObject* sender, const QPointer<T>& outlet)
{
    if (auto* control = qobject_cast<T*>(sender)) return control;
    return outlet.data();
}

// Accepts null, so callers can pass an outlet's pointer without testing whether its nib was built.
void setEnabled(QWidget* control, bool enabled)
{
    if (control) control->setEnabled(enabled);
}

// The ornament an item represents (null for the first item, which is none).
ReportOrnament* ornamentOfItem(const Platform::MenuItem* item)
{
    return item ? Platform::objectFromVariant<ReportOrnament>(item->representedObject()) : nullptr;
}

// Needs the menu to be in place already, with the none item at index 0. An empty identifier, or
// one that no item carries, selects that first item. Only the display changes: an unknown
// identifier in the settings stays there until the user picks something.
void selectOrnament(Platform::PopUpButton* popup, const QString& identifier)
{
    for (qint64 index = 0; index < popup->numberOfItems(); ++index) {
        const ReportOrnament* ornament = ornamentOfItem(popup->itemAtIndex(index));
        if (ornament && !identifier.isEmpty() && ornament->identifier() == identifier) {
            popup->selectItemAtIndex(index);
            return;
        }
    }
    popup->selectItemAtIndex(0);
}

// A picture the user chose: one file of a picture type, read whole. Null
// when cancelled or when the file is no picture.
QImage chooseImageFile(int maximumSide)
{
    Platform::OpenPanel* panel = Platform::OpenPanel::openPanel();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setAllowedFileTypes({QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif")});
    panel->setMessage(text("_BaseReportFunctionPaneController_ChooseImageMessage"));
    // Cancelling and confirming without a file are treated alike: the null image tells the caller
    // to keep the present picture.
    if (panel->runModal() != Platform::ModalResponseOK || panel->URLs().isEmpty()) return {};
    const QString path = panel->URLs().first();
    QImageReader reader(path);
    // Must be set before read(). It applies the orientation recorded in the file, so a photograph
    // taken sideways arrives upright and the size check below sees its final width and height.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        Platform::logf(QStringLiteral("The picture %@ could not be read: %@"), path, reader.errorString());
        return {};
    }
    // The longer side decides, and smaller pictures are never enlarged. With a limit of 1024, a
    // picture of 4000 by 3000 becomes 1024 by 768, while one of 800 by 600 is returned unchanged.
    if (image.width() > maximumSide || image.height() > maximumSide)
        image = image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace BaseReportFunctionPaneControllerPopoversFile

// ---------------------------------------------------------------- the popovers' tables

const QList<BaseReportFunctionPaneControllerPopovers::TaggedItem>& BaseReportFunctionPaneControllerPopovers::borderItems()
{
    // The renderer's border kinds.
    static const QList<TaggedItem> items{{0, "_BaseReportFunctionPaneController_BorderNone"},
                                         {1, "_BaseReportFunctionPaneController_BorderThinLine"},
                                         {2, "_BaseReportFunctionPaneController_BorderDoubleLine"},
                                         {3, "_BaseReportFunctionPaneController_BorderThickAndThin"},
                                         {4, "_BaseReportFunctionPaneController_BorderRounded"},
                                         {5, "_BaseReportFunctionPaneController_BorderCorners"}};
    // The tags are the numbers stored under the border setting, so changing one gives existing
    // settings another meaning. Tag 0 has a special role: pageBorderChanged() and
    // loadPageBackgroundNib() disable the color well for it.
    return items;
}

// A tag is three times the row plus the column plus 1, both counted from 0: the bottom row's
// middle cell is 2 * 3 + 1 + 1 = 8. Since the tags start at 1, an absent setting, which reads as
// 0, matches no item and leaves the pop-up without a selection.
const QList<BaseReportFunctionPaneControllerPopovers::TaggedItem>& BaseReportFunctionPaneControllerPopovers::watermarkPositionItems()
{
    // The renderer's positions: a three by three grid, row by row from the top.
    static const QList<TaggedItem> items{{1, "_BaseReportFunctionPaneController_PositionTopLeft"},
                                         {2, "_BaseReportFunctionPaneController_PositionTop"},
                                         {3, "_BaseReportFunctionPaneController_PositionTopRight"},
                                         {4, "_BaseReportFunctionPaneController_PositionLeft"},
                                         {5, "_BaseReportFunctionPaneController_PositionCentre"},
                                         {6, "_BaseReportFunctionPaneController_PositionRight"},
                                         {7, "_BaseReportFunctionPaneController_PositionBottomLeft"},
                                         {8, "_BaseReportFunctionPaneController_PositionBottom"},
                                         {9, "_BaseReportFunctionPaneController_PositionBottomRight"}};
    return items;
}

// Here 0 is a real choice, unlike in the watermark table, so an absent setting, which reads as 0,
// shows as left alignment.
const QList<BaseReportFunctionPaneControllerPopovers::TaggedItem>& BaseReportFunctionPaneControllerPopovers::pageNumberAlignmentItems()
{
    // The renderer's alignments.
    static const QList<TaggedItem> items{{0, "_BaseReportFunctionPaneController_AlignLeft"},
                                         {1, "_BaseReportFunctionPaneController_AlignCentre"},
                                         {2, "_BaseReportFunctionPaneController_AlignRight"},
                                         {3, "_BaseReportFunctionPaneController_AlignOuterEdge"}};
    return items;
}

void BaseReportFunctionPaneControllerPopovers::registerNibs()
{
    using namespace BaseReportFunctionPaneControllerPopoversFile;
    const std::pair<QString, Platform::NibBuilder> nibs[] = {{StylesNibName, &buildStylesNib},
                                                             {PaginationNibName, &buildPaginationNib},
                                                             {LanguageNibName, &buildLanguageNib},
                                                             {PageBackgroundNibName, &buildPageBackgroundNib}};
    // A name that is already registered is left alone. This lets loadPopoverNib() call the method
    // before every load without replacing a builder.
    for (const auto& [name, builder] : nibs)
        if (!Platform::Nib::hasNib(name)) Platform::Nib::registerNib(name, builder);
}

BaseReportFunctionPaneControllerPopovers::~BaseReportFunctionPaneControllerPopovers()
{
    // The popover hands its content view back before the nibs' objects go.
    if (ExternalViewWidget* shown = widget.data()) {
        // A destructor's body runs before its members are destroyed, so the popover goes while the
        // lists of nib objects still exist. It is deleted directly because a deferred deletion
        // would come after them.
        shown->close();
        delete shown;
    }
}

void BaseReportFunctionPaneController::PopoversDeleter::operator()(BaseReportFunctionPaneControllerPopovers* popovers) const
{
    // Deleting needs the complete class, which is known here. Code that sees only its declaration
    // can still destroy the pane's pointer through this operator.
    delete popovers;
}

// ---------------------------------------------------------------- the pane: common

BaseReportFunctionPaneControllerPopovers& BaseReportFunctionPaneController::popovers()
{
    // Made on first use, so any caller may rely on the reference. The release methods test
    // popovers_ itself instead, since going through here would create the object merely to empty
    // it.
    if (!popovers_) popovers_.reset(new BaseReportFunctionPaneControllerPopovers);
    return *popovers_;
}

namespace BaseReportFunctionPaneControllerPopoversFile {

// The picture stored under key, decoded again only when the stored data changed.
QImage keptImage(const BaseReportFunctionPaneController& pane, const QString& key, Popovers::KeptImage& kept)
{
    const QVariant value = pane.valueForKey(key);
    // A setting that already holds a picture is returned directly and does not touch the kept
    // copy.
    if (value.typeId() == QMetaType::QImage) return value.value<QImage>();
    const QByteArray data = value.toByteArray();
    // The read flag separates "not looked at yet" from "looked at and empty", which the bytes
    // alone cannot do. Whatever the decoding gives, even a null image, is kept until the stored
    // bytes differ.
    if (!kept.read || data != kept.data) {
        kept.data = data;
        kept.image = data.isEmpty() ? QImage() : VLDrawing_ImagesHelper::platformImageFromDataFromPreferences(data);
        kept.read = true;
    }
    return kept.image;
}

// The picture taken and its data stored: the pane has the picture before the
// store causes the regeneration or renderer update that uses it.
void storeImage(BaseReportFunctionPaneController& pane, const QString& key, Popovers::KeptImage& kept, const QImage& image)
{
    // Picture and bytes are kept together, so when keptImage() next compares the setting with
    // kept.data it finds them equal and returns this picture without decoding it again.
    kept.image = image;
    kept.data = image.isNull() ? QByteArray() : VLDrawing_ImagesHelper::dataForPreferencesFromPlatformImage(image);
    kept.read = true;
    // Removing a picture stores an invalid value rather than empty bytes. keptImage() reads that
    // as empty data, which matches the kept state set above.
    pane.setValueForKey(image.isNull() ? QVariant() : QVariant(kept.data), key);
}

} // namespace BaseReportFunctionPaneControllerPopoversFile

// Works from the setting and the kept copy alone, so the picture is available whether or not the
// style popover has been built.
QImage BaseReportFunctionPaneController::styleLeftEmblemImage()
{
    return BaseReportFunctionPaneControllerPopoversFile::keptImage(*this, StyleLeftEmblemImageDataKey, popovers().styleLeftEmblemImage);
}

QImage BaseReportFunctionPaneController::styleRightEmblemImage()
{
    return BaseReportFunctionPaneControllerPopoversFile::keptImage(*this, StyleRightEmblemImageDataKey, popovers().styleRightEmblemImage);
}

QImage BaseReportFunctionPaneController::pageBackgroundWatermark()
{
    return BaseReportFunctionPaneControllerPopoversFile::keptImage(*this, WatermarkDataKey, popovers().pageBackgroundWatermark);
}

void BaseReportFunctionPaneController::contentViewDidAddToSuperView()
{
    // The base class finishes its own setup first. All four popovers are then filled in advance,
    // so the later load calls in the select methods return at once unless a nib has been released
    // in between.
    BaseOptionsFunctionPaneController::contentViewDidAddToSuperView();
    loadStylesNib();
    loadPaginationNib();
    loadLanguageNib();
    loadPageBackgroundNib();
}

namespace BaseReportFunctionPaneControllerPopoversFile {

// Loads a nib once with the pane as owner; a missing nib leaves its outlets
// empty and is logged.
void loadPopoverNib(BaseReportFunctionPaneController* pane, const QString& name, bool& loaded, QList<Platform::QObjectPointer>& topLevel)
{
    if (loaded) return;
    // Set before the nib is built, so a failed load is not tried and logged again on every click.
    // Only releaseNib() clears the flag and allows another attempt.
    loaded = true;
    // Registration has to come before the lookup below, which finds a nib by its name.
    Popovers::registerNibs();
    const std::shared_ptr<Platform::Nib> nib = NibCache::nibNamed(name);
    if (!nib || !nib->instantiateWithOwner(pane, &topLevel)) Platform::logf(QStringLiteral("Widget NIB %@ not found"), name);
}

// Shows a popover's view attached to the bar button that asked for it.
void showPopover(BaseReportFunctionPaneController* pane, Popovers& p, Platform::View* content, QObject* sender, Platform::View* button)
{
    // Without content, as after a failed nib load, nothing is shown and a popover that is already
    // open stays.
    if (!content) return;
    // The pane keeps one popover at a time in p.widget, so the old one is removed before the
    // pointer is overwritten.
    if (ExternalViewWidget* old = p.widget.data()) delete old;
    p.widget = new ExternalViewWidget(content, pane, pane);
    // The popover hangs on the view that sent the action. When the call came from something else,
    // such as a menu item or no sender at all, it hangs on the bar button supplied by the caller.
    auto* anchor = qobject_cast<Platform::View*>(sender);
    if (!anchor) anchor = button;
    // A null size keeps the content's own.
    p.widget->showAttachedToView(anchor, QSizeF(), Platform::RectEdge::MinY);
}

void releaseNib(QList<Platform::QObjectPointer>& topLevel, bool& loaded, Popovers& p, Platform::View* content)
{
    // A popover still showing this view gives it back first.
    if (ExternalViewWidget* shown = p.widget.data(); shown && shown->contentView() == content) {
        shown->close();
        delete shown;
    }
    topLevel.clear();
    // The next load builds the nib again and reads the settings afresh into its new controls.
    loaded = false;
}

} // namespace BaseReportFunctionPaneControllerPopoversFile

// ---------------------------------------------------------------- pagination

void BaseReportFunctionPaneController::selectPagination(QObject* sender)
{
    // Any floating widget on top is closed before the new popover opens. Then the nib is loaded,
    // and only after that is the content outlet read, because after a release it is the load that
    // fills it again.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    loadPaginationNib();
    BaseReportFunctionPaneControllerPopoversFile::showPopover(this, popovers(), popovers().paginationContentView.data(), sender,
                                                             paginationButton());
}

// Any state other than 0 counts as on, and the setting is stored as a plain bool.
void BaseReportFunctionPaneController::paginationChanged(QObject* sender)
{
    Platform::Button* box = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().paginationUseSeparatePagesCheckBoxButton);
    if (box) setValueForKey(box->state() != 0, UseSeparatePagesKey);
}

void BaseReportFunctionPaneController::openPageSetup(QObject*)
{
    // The page setup belongs to the document and not to the pane's settings, so without a document
    // of the platform's type there is nothing to edit.
    auto* doc = qobject_cast<Platform::Document*>(document());
    if (!doc) return;
    // The dialog works on this local value, which goes back to the document only when the user
    // confirms. Cancelling therefore leaves the document's print settings as they were.
    Platform::PrintInfo info = doc->printInfo();
    // The document posts the change, which reaches the report view.
    if (Platform::runPageLayout(info, paneWindow())) doc->setPrintInfo(info);
}

void BaseReportFunctionPaneController::pageNumberEnabledChanged(QObject* sender)
{
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    Platform::Button* box = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, p.paginationPageNumberEnabledButton);
    if (!box) return;
    const bool enabled = box->state() != 0;
    setValueForKey(enabled, PageNumberEnabledKey);
    // Alignment and opacity can be edited only while page numbers are on. Their stored values are
    // not touched, so switching the numbers off and on again brings back the earlier choices.
    // loadPaginationNib() applies the same rule.
    BaseReportFunctionPaneControllerPopoversFile::setEnabled(p.paginationPageNumberAlignmentPopupButton.data(), enabled);
    BaseReportFunctionPaneControllerPopoversFile::setEnabled(p.paginationPageNumberOpacitySlider.data(), enabled);
}

void BaseReportFunctionPaneController::pageNumberAlignmentChanged(QObject* sender)
{
    Platform::PopUpButton* popup = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().paginationPageNumberAlignmentPopupButton);
    // Without a selected item there is no meaningful tag, so the stored alignment is kept.
    if (popup && popup->selectedItem()) setValueForKey(int(popup->selectedTag()), PageNumberAlignmentKey);
}

void BaseReportFunctionPaneController::pageNumberOpacityChanged(QObject* sender)
{
    NSBeginEndSlider* slider = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().paginationPageNumberOpacitySlider);
    if (slider) setFloatSetting(PageNumberOpacityKey, BaseReportFunctionPaneControllerPopoversFile::sliderValue(slider));
}

// Copies the settings into the controls once per load. A second call returns before it touches
// them, so controls that are already built do not pick up a setting changed elsewhere. Each outlet
// is tested because a failed nib leaves them empty.
void BaseReportFunctionPaneController::loadPaginationNib()
{
    using namespace BaseReportFunctionPaneControllerPopoversFile;
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    if (p.paginationNibLoaded) return;
    loadPopoverNib(this, Popovers::PaginationNibName, p.paginationNibLoaded, p.paginationNibTopLevelObjects);
    if (Platform::Button* box = p.paginationUseSeparatePagesCheckBoxButton.data())
        box->setState(valueForKey(UseSeparatePagesKey).toBool() ? 1 : 0);
    const bool numbers = valueForKey(PageNumberEnabledKey).toBool();
    if (Platform::Button* box = p.paginationPageNumberEnabledButton.data()) box->setState(numbers ? 1 : 0);
    if (Platform::PopUpButton* popup = p.paginationPageNumberAlignmentPopupButton.data()) {
        // A stored number that no item carries clears the selection, so the pop-up does not
        // pretend that another alignment is in force.
        if (!popup->selectItemWithTag(valueForKey(PageNumberAlignmentKey).toInt())) popup->selectItem(nullptr);
        popup->setEnabled(numbers);
    }
    if (NSBeginEndSlider* slider = p.paginationPageNumberOpacitySlider.data()) {
        slider->setValue(sliderSteps(valueForKey(PageNumberOpacityKey), Popovers::OpacityRange));
        slider->setEnabled(numbers);
    }
}

void BaseReportFunctionPaneController::releasePaginationNib()
{
    // If no popover data was ever created there is nothing to release.
    if (!popovers_) return;
    BaseReportFunctionPaneControllerPopovers& p = *popovers_;
    BaseReportFunctionPaneControllerPopoversFile::releaseNib(p.paginationNibTopLevelObjects, p.paginationNibLoaded, p,
                                                            p.paginationContentView.data());
}

// ---------------------------------------------------------------- style

void BaseReportFunctionPaneController::selectStyle(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    loadStylesNib();
    BaseReportFunctionPaneControllerPopoversFile::showPopover(this, popovers(), popovers().styleContentView.data(), sender, styleButton());
}

// The item carries the style's identifier, put there by loadStylesNib(), so the stored text does
// not depend on the displayed name or its language. With nothing selected the setting stays as it
// is.
void BaseReportFunctionPaneController::stylePopupChanged(QObject* sender)
{
    Platform::PopUpButton* popup = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().stylePopupButton);
    Platform::MenuItem* item = popup ? popup->selectedItem() : nullptr;
    if (item) setValueForKey(item->representedObject().toString(), StyleIdentifierKey);
}

void BaseReportFunctionPaneController::useTextualStyleButtonClicked(QObject* sender)
{
    // This choice goes through the options controller and not directly into a pane setting.
    // loadStylesNib() reads it back from the same controller under the same key, so the two
    // strings must stay equal.
    Platform::Button* box = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().useTextualStyleButton);
    BaseOptionsController* options = optionsController();
    // The controller hands the option to the generator and saves it through the pane.
    if (box && options) options->setValueForKey(box->state() != 0, QStringLiteral("useTextualStyle"));
}

namespace BaseReportFunctionPaneControllerPopoversFile {

// Keeps image view and remove button in step: the button is enabled exactly when there is a
// picture to remove.
void showEmblem(Popovers& p, bool left, const QImage& image)
{
    if (Platform::ImageView* view = (left ? p.styleLeftEmblemImageView : p.styleRightEmblemImageView).data()) view->setImage(image);
    setEnabled((left ? p.styleRemoveLeftEmblemButton : p.styleRemoveRightEmblemButton).data(), !image.isNull());
}

void selectEmblem(BaseReportFunctionPaneController& pane, bool left)
{
    Popovers& p = pane.popovers();
    Popovers::KeptImage& kept = left ? p.styleLeftEmblemImage : p.styleRightEmblemImage;
    const QString key = left ? Pane::StyleLeftEmblemImageDataKey : Pane::StyleRightEmblemImageDataKey;
    const QImage chosen = chooseImageFile(kMaximumEmblemSide);
    if (!chosen.isNull()) {
        // The controls are updated before the store, because storing makes the pane react at once
        // and the popover should already show the new picture by then.
        showEmblem(p, left, chosen);
        storeImage(pane, key, kept, chosen);
    }
    // Runs after a cancelled choice as well. It asks for the stored picture and not for the chosen
    // one, so cancelling leaves the remove button enabled if an earlier emblem is still in place.
    setEnabled((left ? p.styleRemoveLeftEmblemButton : p.styleRemoveRightEmblemButton).data(),
               !(left ? pane.styleLeftEmblemImage() : pane.styleRightEmblemImage()).isNull());
}

void removeEmblem(BaseReportFunctionPaneController& pane, bool left)
{
    Popovers& p = pane.popovers();
    // The null picture empties the view and disables the remove button; storeImage() then turns
    // the same null into a cleared setting.
    showEmblem(p, left, QImage());
    storeImage(pane, left ? Pane::StyleLeftEmblemImageDataKey : Pane::StyleRightEmblemImageDataKey,
               left ? p.styleLeftEmblemImage : p.styleRightEmblemImage, QImage());
}

} // namespace BaseReportFunctionPaneControllerPopoversFile

void BaseReportFunctionPaneController::selectLeftEmblem(QObject*)
{
    BaseReportFunctionPaneControllerPopoversFile::selectEmblem(*this, true);
}

void BaseReportFunctionPaneController::selectRightEmblem(QObject*)
{
    BaseReportFunctionPaneControllerPopoversFile::selectEmblem(*this, false);
}

void BaseReportFunctionPaneController::removeLeftEmblem(QObject*)
{
    BaseReportFunctionPaneControllerPopoversFile::removeEmblem(*this, true);
}

void BaseReportFunctionPaneController::removeRightEmblem(QObject*)
{
    BaseReportFunctionPaneControllerPopoversFile::removeEmblem(*this, false);
}

void BaseReportFunctionPaneController::fontScalingSliderChanged(QObject* sender)
{
    NSBeginEndSlider* slider = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().styleFontScalingSlider);
    if (slider) setFloatSetting(StyleFontScalingKey, BaseReportFunctionPaneControllerPopoversFile::sliderValue(slider));
}

// Fills the style popover from the available style classes, the generator's abilities and the
// settings, once per load. The outlets must exist first, so the nib is built before anything is
// read.
void BaseReportFunctionPaneController::loadStylesNib()
{
    using namespace BaseReportFunctionPaneControllerPopoversFile;
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    if (p.stylesNibLoaded) return;
    loadPopoverNib(this, Popovers::StylesNibName, p.stylesNibLoaded, p.stylesNibTopLevelObjects);
    if (Platform::PopUpButton* popup = p.stylePopupButton.data()) {
        popup->removeAllItems();
        // The stored identifier is first resolved to a style class, and the loop below compares
        // classes. The entry selected is thus the one the generator's own lookup would give for
        // that text.
        const ReportStyleClass* current = BaseReportGeneratorBaseStyle::styleClassForIdentifier(valueForKey(StyleIdentifierKey).toString());
        Platform::MenuItem* selected = nullptr;
        for (const ReportStyleClass* styleClass : BaseReportGeneratorBaseStyle::allAvailableStyleClasses()) {
            Platform::MenuItem* item = popup->menu()->addItemWithTitle(styleClass->displayName());
            item->setRepresentedObject(styleClass->identifier());
            if (styleClass == current) selected = item;
        }
        // A style no one knows any more leaves the menu without a selection.
        popup->selectItem(selected);
    }
    if (Platform::Button* box = p.useTextualStyleButton.data()) {
        // The box can be changed only if the generator supports both ways of writing. Text only
        // gives a ticked, disabled box; graphics only, or no generator class at all, gives an
        // unticked, disabled one.
        const ReportGeneratorClass* generatorClass = reportGeneratorClass();
        const bool textual = generatorClass && generatorClass->supportsTextualStyle();
        if (textual && generatorClass->supportsGraphicalStyle()) {
            BaseOptionsController* options = optionsController();
            box->setState(options && options->valueForKey(QStringLiteral("useTextualStyle")).toBool() ? 1 : 0);
            box->setEnabled(true);
        } else {
            // A generator that can write one way only shows which, unchangeable.
            box->setState(textual ? 1 : 0);
            box->setEnabled(false);
        }
    }
    // The emblems come from the stored data, which also sets the remove buttons correctly for a
    // newly built popover.
    showEmblem(p, true, styleLeftEmblemImage());
    showEmblem(p, false, styleRightEmblemImage());
    if (NSBeginEndSlider* slider = p.styleFontScalingSlider.data())
        slider->setValue(sliderSteps(valueForKey(StyleFontScalingKey), Popovers::FontScalingRange));
}

void BaseReportFunctionPaneController::releaseStylesNib()
{
    if (!popovers_) return;
    BaseReportFunctionPaneControllerPopovers& p = *popovers_;
    BaseReportFunctionPaneControllerPopoversFile::releaseNib(p.stylesNibTopLevelObjects, p.stylesNibLoaded, p, p.styleContentView.data());
    // Drops the decoded pictures to free their memory. Their data is still in the settings, so
    // styleLeftEmblemImage() and styleRightEmblemImage() can decode them again on request.
    p.styleLeftEmblemImage = {};
    p.styleRightEmblemImage = {};
}

// ---------------------------------------------------------------- language

void BaseReportFunctionPaneController::selectLanguage(QObject* sender)
{
    // As with the other popovers, the load comes between closing the old widget and reading the
    // content outlet, so a released language nib is rebuilt in time.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    loadLanguageNib();
    BaseReportFunctionPaneControllerPopoversFile::showPopover(this, popovers(), popovers().languageContentView.data(), sender,
                                                             languageButton());
}

// Stores the localization identifier attached to the item, not its displayed name. Without a
// selection nothing is written.
void BaseReportFunctionPaneController::languagePopupChanged(QObject* sender)
{
    Platform::PopUpButton* popup = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().languagePopupButton);
    Platform::MenuItem* item = popup ? popup->selectedItem() : nullptr;
    if (item) setValueForKey(item->representedObject().toString(), LocalizationIdentifierKey);
}

void BaseReportFunctionPaneController::languageReformatDatesChanged(QObject* sender)
{
    Platform::Button* box = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().languageShouldReformatDatesButton);
    if (box) setValueForKey(box->state() != 0, ReformatDatesKey);
}

void BaseReportFunctionPaneController::loadLanguageNib()
{
    using namespace BaseReportFunctionPaneControllerPopoversFile;
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    if (p.languageNibLoaded) return;
    loadPopoverNib(this, Popovers::LanguageNibName, p.languageNibLoaded, p.languageNibTopLevelObjects);
    if (Platform::PopUpButton* popup = p.languagePopupButton.data()) {
        popup->removeAllItems();
        const QString current = valueForKey(LocalizationIdentifierKey).toString();
        Platform::MenuItem* selected = nullptr;
        // The menu shows readable names while the identifier travels with each item, ready for
        // languagePopupChanged() to store.
        for (const QString& identifier : LocalizationManager::allAvailableLocalizationsIdentifiers()) {
            Platform::MenuItem* item = popup->menu()->addItemWithTitle(LocalizationManager::localizationNameForIdentifier(identifier));
            item->setRepresentedObject(identifier);
            if (identifier == current) selected = item;
        }
        // Stays null when the stored identifier is absent or no longer offered; the pop-up then
        // shows no language, and the setting is left unchanged.
        popup->selectItem(selected);
    }
    if (Platform::Button* box = p.languageShouldReformatDatesButton.data()) box->setState(valueForKey(ReformatDatesKey).toBool() ? 1 : 0);
}

void BaseReportFunctionPaneController::releaseLanguageNib()
{
    if (!popovers_) return;
    BaseReportFunctionPaneControllerPopovers& p = *popovers_;
    BaseReportFunctionPaneControllerPopoversFile::releaseNib(p.languageNibTopLevelObjects, p.languageNibLoaded, p,
                                                            p.languageContentView.data());
}

// ---------------------------------------------------------------- page background

void BaseReportFunctionPaneController::selectPageBackground(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    loadPageBackgroundNib();
    BaseReportFunctionPaneControllerPopoversFile::showPopover(this, popovers(), popovers().pageBackgroundContentView.data(), sender,
                                                             pageBackgroundButton());
}

void BaseReportFunctionPaneController::pageBorderChanged(QObject* sender)
{
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    Platform::PopUpButton* popup = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, p.pageBackgroundBorderPopupButton);
    if (!popup || !popup->selectedItem()) return;
    const int border = int(popup->selectedTag());
    setValueForKey(border, PageBorderKey);
    // Without a border its color has no effect to edit, so the well is disabled for tag 0. The
    // stored color remains and applies again once a border is chosen.
    BaseReportFunctionPaneControllerPopoversFile::setEnabled(p.pageBackgroundBorderColorWell.data(), border != 0);
}

void BaseReportFunctionPaneController::pageBorderColorChanged(QObject* sender)
{
    Platform::ColorWell* well = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().pageBackgroundBorderColorWell);
    // Colors are kept as text, in the form that loadPageBackgroundNib() reads back through the
    // same helper. An invalid color is not written, so the last good one stays.
    if (well && well->color().isValid()) setValueForKey(VLDrawing_ColorsHelper::stringFromPlattformColor(well->color()), PageBorderColorKey);
}

namespace BaseReportFunctionPaneControllerPopoversFile {

void ornamentChanged(BaseReportFunctionPaneController& pane, Platform::PopUpButton* popup, NSBeginEndSlider* slider, const QString& key)
{
    if (!popup) return;
    const ReportOrnament* ornament = ornamentOfItem(popup->selectedItem());
    // The none item represents no ornament, so choosing it stores an invalid value and thereby
    // clears the identifier. The opacity setting is not changed; only its slider is disabled, and
    // the slider may be null.
    pane.setValueForKey(ornament ? QVariant(ornament->identifier()) : QVariant(), key);
    setEnabled(slider, ornament != nullptr);
}

// The watermark's delete button and its settings follow the picture.
void enableWatermarkControls(Popovers& p, bool hasImage)
{
    // The button for choosing a picture is deliberately not in this group, since it has to stay
    // usable when there is no watermark yet.
    setEnabled(p.pageBackgroundDeleteWatermarkImage.data(), hasImage);
    setEnabled(p.pageBackgroundWatermarkOpacitySlider.data(), hasImage);
    setEnabled(p.pageBackgroundWatermarkSizeSlider.data(), hasImage);
    setEnabled(p.pageBackgroundWatermarkPositionPopupButton.data(), hasImage);
}

} // namespace BaseReportFunctionPaneControllerPopoversFile

// Both ornament handlers share ornamentChanged(). What matters here is that pop-up, slider and key
// all belong to the same edge of the page.
void BaseReportFunctionPaneController::topOrnamentChanged(QObject* sender)
{
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    BaseReportFunctionPaneControllerPopoversFile::ornamentChanged(
        *this, BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, p.pageBackgroundTopOrnamentPopupButton),
        p.pageBackgroundTopOrnamentOpacitySlider.data(), TopOrnamentIdentifierKey);
}

void BaseReportFunctionPaneController::bottomOrnamentChanged(QObject* sender)
{
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    BaseReportFunctionPaneControllerPopoversFile::ornamentChanged(
        *this, BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, p.pageBackgroundBottomOrnamentPopupButton),
        p.pageBackgroundBottomOrnamentOpacitySlider.data(), BottomOrnamentIdentifierKey);
}

void BaseReportFunctionPaneController::topOrnamentOpacityChanged(QObject* sender)
{
    NSBeginEndSlider* slider = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().pageBackgroundTopOrnamentOpacitySlider);
    if (slider) setFloatSetting(TopOrnamentOpacityKey, BaseReportFunctionPaneControllerPopoversFile::sliderValue(slider));
}

void BaseReportFunctionPaneController::bottomOrnamentOpacityChanged(QObject* sender)
{
    NSBeginEndSlider* slider =
        BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().pageBackgroundBottomOrnamentOpacitySlider);
    if (slider) setFloatSetting(BottomOrnamentOpacityKey, BaseReportFunctionPaneControllerPopoversFile::sliderValue(slider));
}

void BaseReportFunctionPaneController::selectWatermarkImage(QObject*)
{
    using namespace BaseReportFunctionPaneControllerPopoversFile;
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    const QImage chosen = chooseImageFile(kMaximumWatermarkSide);
    if (!chosen.isNull()) {
        if (Platform::ImageView* view = p.pageBackgroundWatermarkImageView.data()) view->setImage(chosen);
        // Must come before the check below, which reads the picture back through the kept copy and
        // would otherwise see the previous state.
        storeImage(*this, WatermarkDataKey, p.pageBackgroundWatermark, chosen);
    }
    // Reached after a cancelled or unreadable choice too. It then reflects the watermark already
    // stored, so an existing picture keeps its controls enabled.
    enableWatermarkControls(p, !pageBackgroundWatermark().isNull());
}

void BaseReportFunctionPaneController::deleteWatermarkImage(QObject*)
{
    using namespace BaseReportFunctionPaneControllerPopoversFile;
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    if (Platform::ImageView* view = p.pageBackgroundWatermarkImageView.data()) view->setImage(QImage());
    // Clears the setting as well as the kept copy. Opacity, size and position stay stored and
    // apply to the next picture chosen.
    storeImage(*this, WatermarkDataKey, p.pageBackgroundWatermark, QImage());
    enableWatermarkControls(p, false);
}

void BaseReportFunctionPaneController::watermarkImageOpacityChanged(QObject* sender)
{
    NSBeginEndSlider* slider = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().pageBackgroundWatermarkOpacitySlider);
    if (slider) setFloatSetting(WatermarkOpacityKey, BaseReportFunctionPaneControllerPopoversFile::sliderValue(slider));
}

void BaseReportFunctionPaneController::watermarkImageSizeChanged(QObject* sender)
{
    NSBeginEndSlider* slider = BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().pageBackgroundWatermarkSizeSlider);
    if (slider) setFloatSetting(WatermarkSizeKey, BaseReportFunctionPaneControllerPopoversFile::sliderValue(slider));
}

void BaseReportFunctionPaneController::watermarkImagePositionChanged(QObject* sender)
{
    Platform::PopUpButton* popup =
        BaseReportFunctionPaneControllerPopoversFile::senderOr(sender, popovers().pageBackgroundWatermarkPositionPopupButton);
    // Stores the grid number from watermarkPositionItems(), between 1 and 9, and writes nothing
    // when no item is selected.
    if (popup && popup->selectedItem()) setValueForKey(int(popup->selectedTag()), WatermarkPositionKey);
}

// Fills the page background popover once per load: first both ornament rows, then the border with
// its color, then the watermark. Controls whose setting would have no effect at present are
// disabled along the way.
void BaseReportFunctionPaneController::loadPageBackgroundNib()
{
    using namespace BaseReportFunctionPaneControllerPopoversFile;
    BaseReportFunctionPaneControllerPopovers& p = popovers();
    if (p.pageBackgroundNibLoaded) return;
    loadPopoverNib(this, Popovers::PageBackgroundNibName, p.pageBackgroundNibLoaded, p.pageBackgroundNibTopLevelObjects);

    // One ornament menu, a copy in each pop-up: none first, then the catalogue.
    if (p.pageBackgroundTopOrnamentPopupButton || p.pageBackgroundBottomOrnamentPopupButton) {
        Platform::Menu menu{QString()};
        // This item gets no represented object. ornamentOfItem() therefore returns null for it,
        // which the rest of the code takes as no ornament, and its place at index 0 is what
        // selectOrnament() falls back on.
        menu.addItemWithTitle(Platform::localizedString(QStringLiteral("_Common_None"), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore")));
        for (const Platform::Ref<ReportOrnament>& ornament : ReportPageBackgroundRenderer::allAvailableOrnaments())
            menu.addItemWithTitle(ornament->name())->setRepresentedObject(Platform::toVariant(ornament));
        // This array and the two key arrays below are read with the same index, so each must list
        // the top ornament first and the bottom one second.
        const std::pair<Platform::PopUpButton*, NSBeginEndSlider*> rows[] = {
            {p.pageBackgroundTopOrnamentPopupButton.data(), p.pageBackgroundTopOrnamentOpacitySlider.data()},
            {p.pageBackgroundBottomOrnamentPopupButton.data(), p.pageBackgroundBottomOrnamentOpacitySlider.data()}};
        const QString keys[] = {TopOrnamentIdentifierKey, BottomOrnamentIdentifierKey};
        const QString opacityKeys[] = {TopOrnamentOpacityKey, BottomOrnamentOpacityKey};
        for (int row = 0; row < 2; ++row) {
            auto [popup, slider] = rows[row];
            if (popup) {
                // Each pop-up gets its own copy so that a selection in one cannot affect the
                // other. The menu must be set before selectOrnament() runs, because that function
                // searches the pop-up's items.
                popup->setMenu(menu.copy());
                selectOrnament(popup, valueForKey(keys[row]).toString());
            }
            if (slider) {
                slider->setValue(sliderSteps(valueForKey(opacityKeys[row]), Popovers::OpacityRange));
                // Depends on the selection made just above. If the stored identifier matched no
                // ornament, the none item is selected and the slider is disabled, even though the
                // setting still holds some text.
                slider->setEnabled(popup && ornamentOfItem(popup->selectedItem()));
            }
        }
    }

    // An absent setting reads as 0, which is the item for no border. The same number then selects
    // the item and decides whether the color well is enabled.
    const int border = valueForKey(PageBorderKey).toInt();
    if (Platform::PopUpButton* popup = p.pageBackgroundBorderPopupButton.data())
        if (!popup->selectItemWithTag(border)) popup->selectItem(nullptr);
    if (Platform::ColorWell* well = p.pageBackgroundBorderColorWell.data()) {
        well->setColor(VLDrawing_ColorsHelper::plattformColorFromString(valueForKey(PageBorderColorKey).toString()));
        well->setEnabled(border != 0);
    }

    // Fetched once through the kept copy and used twice: for the image view here and for enabling
    // the controls at the end.
    const QImage watermark = pageBackgroundWatermark();
    if (Platform::ImageView* view = p.pageBackgroundWatermarkImageView.data()) view->setImage(watermark);
    if (NSBeginEndSlider* slider = p.pageBackgroundWatermarkOpacitySlider.data())
        slider->setValue(sliderSteps(valueForKey(WatermarkOpacityKey), Popovers::OpacityRange));
    if (NSBeginEndSlider* slider = p.pageBackgroundWatermarkSizeSlider.data())
        slider->setValue(sliderSteps(valueForKey(WatermarkSizeKey), Popovers::WatermarkSizeRange));
    if (Platform::PopUpButton* popup = p.pageBackgroundWatermarkPositionPopupButton.data())
        if (!popup->selectItemWithTag(valueForKey(WatermarkPositionKey).toInt())) popup->selectItem(nullptr);
    // Comes after the values are set, so that disabled controls still show the stored opacity,
    // size and position.
    enableWatermarkControls(p, !watermark.isNull());
}

void BaseReportFunctionPaneController::releasePageBackgroundNib()
{
    if (!popovers_) return;
    BaseReportFunctionPaneControllerPopovers& p = *popovers_;
    BaseReportFunctionPaneControllerPopoversFile::releaseNib(p.pageBackgroundNibTopLevelObjects, p.pageBackgroundNibLoaded, p,
                                                            p.pageBackgroundContentView.data());
    // Frees the decoded watermark along with the popover. pageBackgroundWatermark() can decode it
    // again from the stored data, so a report drawn later still gets its picture.
    p.pageBackgroundWatermark = {};
}
