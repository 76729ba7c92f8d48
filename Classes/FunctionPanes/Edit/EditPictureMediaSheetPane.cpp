/*
 * Fills the bottom bar of a picture medium's pane with buttons and ties each of them to a command
 * of the picture viewer beside it. The base puts its own buttons in first, then six picture
 * buttons follow, all with the viewer as their target. The pane does no zooming, saving or editing
 * itself. It keeps its buttons as guarded pointers, which turn null once a button is deleted. Name
 * and default values come from the shared media helpers, given this pane's text key and viewer
 * name.
 */
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView.h"
#include "Platform/UI/Images.h"

EditPictureMediaSheetPane::EditPictureMediaSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseEditMediaSheetPane(description, parent)
{
}

// The bar owns its buttons.
EditPictureMediaSheetPane::~EditPictureMediaSheetPane() = default;

QString EditPictureMediaSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    return mediaDisplayNameWithDescription(description, QStringLiteral("_MediaPictureSheetPaneName"));
}

QVariant EditPictureMediaSheetPane::classDefaultValueForKey(const QString& key)
{
    return mediaDefaultValueForKey(key, PictureSubViewName);
}

EditPictureMediaSheetPane_PictureSubView* EditPictureMediaSheetPane::pictureSubView() const
{
    // Null when there is no viewer or it is of another class, so callers have to test the result.
    return qobject_cast<EditPictureMediaSheetPane_PictureSubView*>(viewerSubView());
}

void EditPictureMediaSheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    BaseEditMediaSheetPane::populateBottomButtonBar(bar);
    if (!bar) return;
    // The viewer is the target; without it the buttons do nothing.
    QObject* viewer = pictureSubView();
    // The action strings name the viewer's invokable commands, with a colon for the sender. The
    // compiler does not check them, so a command renamed in the viewer must be renamed here too.
    auto button = [viewer, bar](const char* image, const char* label, const char* action, ButtonBarPosition position) {
        return addViewerButton(bar, viewer, QLatin1String(image), QLatin1String(label), QLatin1String(action), int(position));
    };
    magnifyPlusButton_ = button("LoupePlus", "_MagnifyPlusButton", "magnifyPlus:", ButtonBarPositionCenter);
    magnifyMinusButton_ = button("LoupeMinus", "_MagnifyMinusButton", "magnifyMinus:", ButtonBarPositionCenter);
    sizeToFitButton_ = button("SizeToFitButton", "_SizeToFitButton", "scaleToFit:", ButtonBarPositionCenter);
    openInPreviewButton_ = button("OpenInPreview", "_OpenInPreviewButton", "openInPreview:", ButtonBarPositionLeft);
    // The map widget is not available on this system, so there is no map button.
    saveAsFileButton_ = button("SaveAsFileButton", "_SaveAsFileButton", "saveAsFile:", ButtonBarPositionLeft);
    editPictureButton_ = button("EditObjectButton", "_EditPictureButton", "editPicture:", ButtonBarPositionRight);
}

#include "moc_EditPictureMediaSheetPane.cpp"
