/*
 * Fills the bottom bar of a PDF medium's pane and binds its buttons to the page view, while names
 * and default values come from shared media helpers given this pane's own keys. The page view is
 * looked up once, when the bar is filled, so it has to exist by then for the buttons to have a
 * target.
 */
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_PDFSubView.h"
#include "Platform/UI/Images.h"

EditPDFMediaSheetPane::EditPDFMediaSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseEditMediaSheetPane(description, parent)
{
}

// The bar owns its buttons.
EditPDFMediaSheetPane::~EditPDFMediaSheetPane() = default;

QString EditPDFMediaSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    return mediaDisplayNameWithDescription(description, QStringLiteral("_MediaPDFSheetPaneName"));
}

QVariant EditPDFMediaSheetPane::classDefaultValueForKey(const QString& key)
{
    return mediaDefaultValueForKey(key, PDFSubViewName);
}

EditPDFMediaSheetPane_PDFSubView* EditPDFMediaSheetPane::pdfSubView() const
{
    // Gives null when the viewer section is absent or of another class, so callers have to check
    // the result.
    return qobject_cast<EditPDFMediaSheetPane_PDFSubView*>(viewerSubView());
}

void EditPDFMediaSheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    // The base is called even for a null bar; the check after it guards only the buttons added
    // here.
    BaseEditMediaSheetPane::populateBottomButtonBar(bar);
    if (!bar) return;
    // The viewer is the target; without it the buttons do nothing.
    QObject* viewer = pdfSubView();
    // The action strings are the names of the page view's invokable commands plus a colon, such as
    // "magnifyPlus:" for magnifyPlus(). Renaming a command means changing its string here too.
    auto button = [viewer, bar](const char* image, const char* label, const char* action, ButtonBarPosition position) {
        return addViewerButton(bar, viewer, QLatin1String(image), QLatin1String(label), QLatin1String(action), int(position));
    };
    // The fields are QPointers, so when the bar deletes a button its accessor returns null instead
    // of a dangling pointer.
    magnifyPlusButton_ = button("LoupePlus", "_MagnifyPlusButton", "magnifyPlus:", ButtonBarPositionCenter);
    magnifyMinusButton_ = button("LoupeMinus", "_MagnifyMinusButton", "magnifyMinus:", ButtonBarPositionCenter);
    // Each right button goes in front of the earlier ones: previous, next.
    nextPageButton_ = button("NextPageButton", "_NextPageButton", "nextPage:", ButtonBarPositionRight);
    previousPageButton_ = button("PreviousPageButton", "_PreviousPageButton", "previousPage:", ButtonBarPositionRight);
    openInPreviewButton_ = button("OpenInPreview", "_OpenInPreviewButton", "openInPreview:", ButtonBarPositionLeft);
    saveAsFileButton_ = button("SaveAsFileButton", "_SaveAsFileButton", "saveAsFile:", ButtonBarPositionLeft);
}

#include "moc_EditPDFMediaSheetPane.cpp"
