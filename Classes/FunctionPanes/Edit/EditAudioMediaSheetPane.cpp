/*
 * Adapts the shared media sheet pane to audio by giving the base class's helpers a name key, the
 * strip's class name and two layout strings.
 */
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane.h"

#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_AudioSubView.h"

EditAudioMediaSheetPane::EditAudioMediaSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseEditMediaSheetPane(description, parent)
{
}

EditAudioMediaSheetPane::~EditAudioMediaSheetPane() = default;

QString EditAudioMediaSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    return mediaDisplayNameWithDescription(description, QStringLiteral("_MediaAudioSheetPaneName"));
}

QVariant EditAudioMediaSheetPane::classDefaultValueForKey(const QString& key)
{
    return mediaDefaultValueForKey(key, AudioSubViewName, QStringLiteral("R;0.9;H"), QStringLiteral("L"));
}

EditAudioMediaSheetPane_AudioSubView* EditAudioMediaSheetPane::audioSubView() const
{
    // Null while there is no viewer sub view or when it is of another class, so callers must check
    // the result.
    return qobject_cast<EditAudioMediaSheetPane_AudioSubView*>(viewerSubView());
}

#include "moc_EditAudioMediaSheetPane.cpp"
