/*
 * Ties the shared media sheet to the web viewer: the viewer's name goes into the pane's defaults,
 * and the viewer itself is the target of the button added to the bottom bar. A click therefore
 * reaches openInSafari on the viewer without passing through the pane.
 */
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_URLSubView.h"
#include "Platform/UI/Images.h"

EditURLMediaSheetPane::EditURLMediaSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseEditMediaSheetPane(description, parent)
{
}

// The bar owns its button.
EditURLMediaSheetPane::~EditURLMediaSheetPane() = default;

QString EditURLMediaSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    return mediaDisplayNameWithDescription(description, QStringLiteral("_MediaURLSheetPaneName"));
}

QVariant EditURLMediaSheetPane::classDefaultValueForKey(const QString& key)
{
    return mediaDefaultValueForKey(key, URLSubViewName);
}

EditURLMediaSheetPane_URLSubView* EditURLMediaSheetPane::urlSubView() const
{
    // Null without a viewer or with one of another class.
    return qobject_cast<EditURLMediaSheetPane_URLSubView*>(viewerSubView());
}

void EditURLMediaSheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    // The base runs first, even for a null bar; in that case safariButton_ keeps its former value.
    BaseEditMediaSheetPane::populateBottomButtonBar(bar);
    if (!bar) return;
    // The viewer is the target; without it the button does nothing.
    safariButton_ = addViewerButton(bar, urlSubView(), QStringLiteral("OpenInSafariButton"), QStringLiteral("_OpenInSafariButton"),
                                    QStringLiteral("openInSafari:"), int(ButtonBarPositionCenter));
}

#include "moc_EditURLMediaSheetPane.cpp"
