/*
 * Joins an edit sheet and a media viewer in one pane and answers the sheet's requests. The static
 * helpers need only a description and work without a pane; the instance methods reach the open
 * sub-views through the content view. Once the pane has been added to the path, the sheet is
 * rebuilt for the medium. After that, the sheet's requests become changes to the path: a pane is
 * appended, this one is replaced, or the last one is removed.
 */
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"

#include "Classes/EditSheet/SharedSubView_EditSheetView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

namespace BaseEditMediaSheetPaneDetail {

// Shared by the section list and the width override below, so both mean the same section.
const QString labelsSection = QStringLiteral("SharedEditSheetContentSubView_LabelsContentView");

// Callers must test the result, since an object without an edit pane gives null.
FunctionPaneDescriptionRef editDescriptionOf(const QVariant& object)
{
    return ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(Platform::objectFromVariant<BaseObject>(object));
}

} // namespace BaseEditMediaSheetPaneDetail

BaseEditMediaSheetPane::BaseEditMediaSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseFunctionPaneController(description, parent)
{
    // The size is only a starting value, as the mask lets the container grow with its
    // surroundings. The container learns its controller before it is installed as the content
    // view.
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setFunctionPaneController(this);
    setContentView(content);
}

// The base gives up the content view.
BaseEditMediaSheetPane::~BaseEditMediaSheetPane() = default;

QString BaseEditMediaSheetPane::text(const QString& key)
{
    return Platform::localizedString(key, StringsTable);
}

// ---------------------------------------------------------------- class operations

BaseMedia* BaseEditMediaSheetPane::mediaOf(FunctionPaneDescription* description)
{
    return description ? Platform::objectFromVariant<BaseMedia>(description->localFunctionPaneAttributes().value(MediaAttribute))
                       : nullptr;
}

bool BaseEditMediaSheetPane::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    // The null test must stay first, because the other two tests call methods on the medium.
    const BaseMedia* media = mediaOf(description);
    return media && !media->isDeleted() && media->managedObjectContext();
}

QImage BaseEditMediaSheetPane::displayIconWithDescription(FunctionPaneDescription* description)
{
    const BaseMedia* media = mediaOf(description);
    // No medium and a medium without an icon name end alike: a null image, with no lookup under an
    // empty name.
    const QString icon = media ? media->objectIcon() : QString();
    return icon.isEmpty() ? QImage() : Platform::Images::imageNamed(icon);
}

ButtonBarButton* BaseEditMediaSheetPane::addViewerButton(ButtonBar* bar, QObject* viewer, const QString& image,
                                                         const QString& labelKey, const QString& action, int position)
{
    auto* button = new ButtonBarButton(Platform::Images::imageNamed(image), text(labelKey), QString(), viewer, action);
    bar->addView(button, true, position);
    return button;
}

QString BaseEditMediaSheetPane::mediaDisplayNameWithDescription(FunctionPaneDescription* description, const QString& paneNameKey)
{
    QString name = text(paneNameKey);
    const BaseMedia* media = mediaOf(description);
    // Only a title that was never set is left out; an empty one still adds the blank.
    const QVariant title = media ? media->valueForKey(QStringLiteral("title")) : QVariant();
    // A pane name "Picture" with the title "Wedding" becomes "Picture Wedding"; with no title set
    // it stays "Picture".
    if (title.isValid() && !title.isNull()) name += QLatin1Char(' ') + title.toString();
    return name;
}

QVariant BaseEditMediaSheetPane::mediaDefaultValueForKey(const QString& key, const QString& viewerSubViewName,
                                                         const QString& sheetLayoutGridPath, const QString& viewerLayoutGridPath)
{
    // Both keys get the same list, so each sub-view that is available is also open by default.
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{EditSheetSubViewName, viewerSubViewName};
    // Layout keys are the sub-view's name plus a suffix, here
    // "SharedSubView_EditSheetView_layoutGridPath". The viewer's key is built the same way from
    // the name the kind passes in, so that name must match its viewerSubViewName().
    if (key == EditSheetSubViewName + QLatin1String("_layoutGridPath")) return sheetLayoutGridPath;
    if (key == viewerSubViewName + QLatin1String("_layoutGridPath")) return viewerLayoutGridPath;
    return BaseFunctionPaneController::classDefaultValueForKey(key);
}

// ---------------------------------------------------------------- pane

BaseFunctionPaneContainerSubViewController* BaseEditMediaSheetPane::subViewControllerNamed(const QString& name) const
{
    // The cast gives null when the content view is missing or of another class, so callers get
    // null instead of a failure.
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? container->functionPaneSubViewControllerWithName(name) : nullptr;
}

EditSheetView* BaseEditMediaSheetPane::editSheetView() const
{
    // A dynamic_cast of null is null, so a sub-view that is not open and one of another class both
    // lead to a null sheet.
    auto* host = dynamic_cast<SharedSubView_EditSheetView*>(subViewControllerNamed(EditSheetSubViewName));
    return host ? host->editSheetView() : nullptr;
}

void BaseEditMediaSheetPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    BaseMedia* media = baseMedia();
    // Without a medium the sheet is still rebuilt, with an invalid variant as its root object.
    if (EditSheetView* sheet = editSheetView()) sheet->rebuildWithRootObject(media ? Platform::toVariant(media) : QVariant());
    // metaObject() is virtual, so the count goes to the concrete kind. A subclass that lacks its
    // own Q_OBJECT would be counted under its parent's name.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QString::fromLatin1(metaObject()->className()));
}

QList<Platform::ManagedObjectRef> BaseEditMediaSheetPane::objectsToAddToToDo() const
{
    // Gives a list of one, or an empty list when the description holds no medium.
    if (BaseMedia* media = baseMedia()) return {Platform::ManagedObjectRef(media)};
    return {};
}

// ---------------------------------------------------------------- the sheet's delegate

QStringList BaseEditMediaSheetPane::contentSubViewClassNamesForEditSheetView(EditSheetView*)
{
    // The first two names come from the kind through its virtuals; the other six are the same for
    // all kinds.
    return {titleSectionClassName(),
            informationSectionClassName(),
            QStringLiteral("SharedEditSheetContentSubView_MediaRelations"),
            BaseEditMediaSheetPaneDetail::labelsSection,
            QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"),
            QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")};
}

float BaseEditMediaSheetPane::overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64)
{
    // 1.0 is the full width as a share. The negative value lies outside the range of shares and
    // stands for no override.
    return sectionClassName == BaseEditMediaSheetPaneDetail::labelsSection ? 1.0f : -1.0f;
}

void BaseEditMediaSheetPane::editSheetViewRequestsEditForObject(QObject*, QVariant object)
{
    const FunctionPaneDescriptionRef description = BaseEditMediaSheetPaneDetail::editDescriptionOf(object);
    // Appending keeps this pane in the path beneath the new one. Nothing happens when the object
    // has no edit pane or this pane is in no path.
    if (description && pathPaneContainerController())
        pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

// Declared invokable and not as an override, so a caller that goes by name depends on this exact
// spelling; renaming it here alone would cut that caller off.
void BaseEditMediaSheetPane::editSheetViewRequestsSelectionOfObjct(QObject*, QVariant object)
{
    const FunctionPaneDescriptionRef description = BaseEditMediaSheetPaneDetail::editDescriptionOf(object);
    // The path retires this pane and deletes it later, so it may go on running here.
    if (description && pathPaneContainerController())
        pathPaneContainerController()->replaceFunctionPaneWithFunctionPaneDescription(description);
}

void BaseEditMediaSheetPane::editSheetViewDidDeleteCurrentRootObject(QObject*, QVariant)
{
    // Takes away whichever pane is last, so it relies on this pane being the end of the path when
    // the sheet reports the deletion.
    if (PathPaneContainerController* path = pathPaneContainerController()) path->removeLastFunctionPane();
}

#include "moc_BaseEditMediaSheetPane.cpp"
