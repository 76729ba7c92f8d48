/*
 * Joins the shared media sheet to the film viewer: the viewer's name goes into the base's
 * defaults, and the base's viewer is cast back to its own type.
 */
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane.h"

#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_VideoSubView.h"

EditVideoMediaSheetPane::EditVideoMediaSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseEditMediaSheetPane(description, parent)
{
}

EditVideoMediaSheetPane::~EditVideoMediaSheetPane() = default;

QString EditVideoMediaSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    return mediaDisplayNameWithDescription(description, QStringLiteral("_MediaVideoSheetPaneName"));
}

QVariant EditVideoMediaSheetPane::classDefaultValueForKey(const QString& key)
{
    return mediaDefaultValueForKey(key, VideoSubViewName);
}

EditVideoMediaSheetPane_VideoSubView* EditVideoMediaSheetPane::videoSubView() const
{
    // Null without a viewer or with one of another class, so callers must check.
    return qobject_cast<EditVideoMediaSheetPane_VideoSubView*>(viewerSubView());
}

#include "moc_EditVideoMediaSheetPane.cpp"
