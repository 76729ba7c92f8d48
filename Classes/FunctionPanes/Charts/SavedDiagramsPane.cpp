/*
 * Lists the saved charts and lets the user open or remove them. SavedDiagramsPaneNib builds a
 * table over an array controller and hands both to the pane; nibDidLoad then gives the controller
 * its context and fills it. The controller's selection is the shared state: the buttons, the
 * contextual menu, the double click and the delete action all end in removeChart or editChart,
 * which read that selection themselves. Removing waits for the answer to a question and so works
 * on a copy of the selection, while opening rebuilds the stored container and passes it to the
 * document's edit window.
 */
#include "Classes/FunctionPanes/Charts/SavedDiagramsPane.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/DeleteQuestion.h"
#include "Classes/FunctionPanes/Charts/SavedChart.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/ValueTransformer.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QResizeEvent>

namespace SavedDiagramsPaneFile {

QString text(const char* key) { return Platform::localizedString(QLatin1String(key)); }

// The table columns refer to their transformers by these names and registerClasses registers the
// transformers under them, so both sides have to use the same constants.
const QString thumbnailTransformer = QStringLiteral("SavedDiagramsPaneThumbnailTransformer");
const QString dateTransformer = QStringLiteral("SavedDiagramsPaneMediumDateTransformer");

// PNG bytes to the image the list's thumbnail cells draw.
class ThumbnailTransformer : public Platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override
    {
        const QByteArray data = value.toByteArray();
        // Missing data and bytes that cannot be read as PNG both give an invalid variant, so the
        // cell gets no image instead of a null one.
        if (data.isEmpty()) return QVariant();
        const QImage image = QImage::fromData(data, "PNG");
        return image.isNull() ? QVariant() : QVariant(image);
    }
};

class DateTransformer : public Platform::ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override
    {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? QVariant(SavedDiagramsPane::mediumDateString(date)) : QVariant(QString());
    }
};

// The nib's content view: the list always fills it.
class ContentView : public Platform::View {
public:
    using Platform::View::View;
    // Null until the table has been made and again once it is deleted, so resizeEvent has to test
    // it.
    QPointer<QWidget> list;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Platform::View::resizeEvent(event);
        if (list) list->setGeometry(rect());
    }
};

Platform::ManagedObject* chartOf(const QVariant& value) { return Platform::objectFromVariant<Platform::ManagedObject>(value); }

} // namespace SavedDiagramsPaneFile

// Builds the pane's nib: the list over an array controller of the document's
// saved charts. The outlets are filled directly (the pane is the owner).
struct SavedDiagramsPaneNib {
    static void build(Platform::NibContext& nib)
    {
        using namespace SavedDiagramsPaneFile;
        auto* pane = qobject_cast<SavedDiagramsPane*>(nib.owner());
        // The code below fills members of the owner, so an owner of another type fails the nib
        // before any view is made.
        if (!pane) {
            nib.fail(QStringLiteral("the owner is no SavedDiagramsPane"));
            return;
        }
        auto* content = nib.make<ContentView>(QRectF(0, 0, 500, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);

        // Starts with no content, as the context is not known here. nibDidLoad sets the context
        // and then has the controller prepare its content.
        auto* controller = new Platform::ArrayController(QVariantList(), content);
        controller->setEntityName(SavedDiagramsPane::SavedChartEntityName);
        // Allows a state with nothing selected, in which updateButtons disables both buttons.
        controller->setAvoidsEmptySelection(false);
        controller->setSortDescriptors(
            {Platform::SortDescriptor(QStringLiteral("title"), true, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});

        Platform::TableColumn thumbnail(SavedDiagramsPane::ThumbnailColumn, QString(), QStringLiteral("thumbnailData"));
        thumbnail.valueTransformerName = thumbnailTransformer;
        thumbnail.dataCellKind = Platform::TableCellKind::Image;
        thumbnail.width = 72;
        thumbnail.minWidth = 72;
        // With minimum and maximum equal to the width, and resizing switched off, the picture
        // column stays at 72 while the other columns can change.
        thumbnail.maxWidth = 72;
        thumbnail.resizingMask = Platform::TableColumnNoResizing;
        Platform::TableColumn title(SavedDiagramsPane::TitleColumn, text("_SavedDiagramsPane_TitleColumn"),
                                    QStringLiteral("title"), QStringLiteral("title"),
                                    Platform::SortDescriptor::LocalizedCaseInsensitiveCompare);
        title.width = 260;
        Platform::TableColumn date(SavedDiagramsPane::DateColumn, text("_SavedDiagramsPane_DateColumn"),
                                   QStringLiteral("date"), QStringLiteral("date"));
        date.valueTransformerName = dateTransformer;
        date.width = 130;

        auto* table = new AquaSelectionContextualTableView(content);
        table->setObjectName(QStringLiteral("savedDiagramsTableView"));
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, {thumbnail, title, date}, table));
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setAllowsMultipleSelection(true);
        table->setRowHeight(56);
        table->horizontalHeader()->setStretchLastSection(true);
        // The table is given the pane as its delegate for menus and keys. The pane's destructor
        // takes both back, because the table may outlive it.
        table->setContextualMenuDelegate(pane);
        table->setKeyboardDelegate(pane);
        table->setArrayControllerForContextualMenuSelection(controller);
        // Covers the time until the first resize; after that resizeEvent keeps the table at the
        // size of the content view.
        table->setGeometry(content->rect());
        content->list = table;
        // Last among the content's children, so that it goes after the table that shows it.
        controller->setParent(nullptr);
        // Adding the controller again puts it at the end of the child list, which QObject deletes
        // from the front. Setting the same parent without the step through null would leave its
        // place unchanged.
        controller->setParent(content);

        nib.addTopLevelObject(content);
        nib.connectOutlet(pane, QStringLiteral("contentView"), content);
        // These two are set directly rather than through connectOutlet. nibDidLoad and the
        // commands work through them and do nothing to a table or controller that is null.
        pane->savedDiagramsArrayController_ = controller;
        pane->savedDiagramsTableView_ = table;
    }
};

SavedDiagramsPane::SavedDiagramsPane(FunctionPaneDescription* description, QObject* parent)
    : BaseFunctionPaneController(description, parent)
{
}

SavedDiagramsPane::~SavedDiagramsPane()
{
    // The observer's callback captures the pane, so it must be removed if the controller is still
    // alive. Otherwise a later change of selection would call into a destroyed pane.
    if (savedDiagramsArrayController_ && selectionObservation_)
        savedDiagramsArrayController_->removeObserver(selectionObservation_);
    if (AquaSelectionContextualTableView* table = savedDiagramsTableView_.data()) {
        table->setContextualMenuDelegate(nullptr);
        table->setKeyboardDelegate(nullptr);
        table->setTarget(nullptr);
    }
    delete contextualMenu_.data();
    // A question still open can no longer delete anything.
    delete pendingQuestion_.data();
}

void SavedDiagramsPane::registerClasses(Platform::ClassRegistry& registry)
{
    using namespace SavedDiagramsPaneFile;
    registry.registerClass<BaseFunctionPaneControllerClassOf<SavedDiagramsPane>>(PaneName,
                                                                                 QStringLiteral("BaseFunctionPaneController"));
    Platform::ValueTransformer::setValueTransformer(std::make_shared<ThumbnailTransformer>(), thumbnailTransformer);
    Platform::ValueTransformer::setValueTransformer(std::make_shared<DateTransformer>(), dateTransformer);
    // A nib already registered under this name is kept, so a second call does not register it
    // twice.
    if (!Platform::Nib::hasNib(PaneName)) Platform::Nib::registerNib(PaneName, &SavedDiagramsPaneNib::build);
}

QString SavedDiagramsPane::mediumDateString(const QDateTime& date)
{
    if (!date.isValid()) return QString();
    // The locale's long date without the weekday and with the short month
    // name: "Dec 16, 2026", "16. Dez. 2026".
    const QLocale locale;
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Matches exactly the four-letter weekday with a comma or full stop and the space after it,
    // and leaves the "d" or "dd" of the day alone. "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy",
    // and the next replacement makes it "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // The day is taken after the change to local time: 23:30 UTC on the 15th shows as the 16th one
    // hour east of UTC. Trimming removes the space left behind when the weekday stood at the end
    // of the pattern.
    return locale.toString(date.toLocalTime().date(), pattern.trimmed());
}

// ---------------------------------------------------------------- class operations

QString SavedDiagramsPane::displayNameWithDescription(FunctionPaneDescription*)
{
    return SavedDiagramsPaneFile::text("_SavedDiagramsPaneName");
}

QImage SavedDiagramsPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("SavedDiagramsMaskIcon"));
}

// ---------------------------------------------------------------- pane framework

void SavedDiagramsPane::nibDidLoad()
{
    BaseFunctionPaneController::nibDidLoad();
    if (AquaSelectionContextualTableView* table = savedDiagramsTableView_.data()) {
        table->setTarget(this);
        // A double click runs the same command as the edit button and the menu item.
        table->setDoubleAction(QStringLiteral("editChart:"));
        table->setEmptyListInformativeString(SavedDiagramsPaneFile::text("_SavedDiagramsPane_EmptyListInformativeString"));
    }
    if (Platform::ArrayController* controller = savedDiagramsArrayController_.data()) {
        FunctionPaneDescription* description = functionPaneDescription();
        // The context has to be in place before prepareContent, which fills the list from it.
        // Without a description the controller gets a null context.
        controller->setManagedObjectContext(description ? description->managedObjectContext() : nullptr);
        controller->prepareContent();
    }
}

void SavedDiagramsPane::populateBottomButtonBar(ButtonBar* bar)
{
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar) return;
    // Makes one button whose action is sent to this pane, adds it to the bar and returns it, so
    // that updateButtons can reach it later.
    auto button = [this, bar](const char* image, const char* label, const char* action) {
        auto* b = new ButtonBarButton(Platform::Images::imageNamed(QLatin1String(image)),
                                      SavedDiagramsPaneFile::text(label), QString(), this, QLatin1String(action));
        bar->addView(b, true, int(ButtonBarPositionCenter));
        return b;
    };
    removeButton_ = button("LargeRemoveButton", "_SavedDiagramsPane_RemoveButton", "removeChart:");
    editButton_ = button("EditObjectButton", "_SavedDiagramsPane_EditButton", "editChart:");
    // Sets the first state of the new buttons, since the selection may not be observed yet and may
    // not change for a while.
    updateButtons();
}

void SavedDiagramsPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // The test of selectionObservation_ keeps a repeated call from adding a second observer. The
    // callback captures the pane, and the destructor removes the observer again.
    if (Platform::ArrayController* controller = savedDiagramsArrayController_.data(); controller && !selectionObservation_)
        selectionObservation_ = controller->addObserver(
            this, QStringLiteral("selectedObjects"), 0,
            [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { updateButtons(); });
    updateButtons();
    // The key is the class name from the meta object, and the counter goes up on each call, even
    // when the observer was already there.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QString::fromLatin1(metaObject()->className()));
}

void SavedDiagramsPane::updateButtons()
{
    Platform::ArrayController* controller = savedDiagramsArrayController_.data();
    // A missing controller counts as nothing selected. The buttons are tested for null because the
    // selection can change before the bar has been filled.
    const bool any = controller && !controller->selectedObjects().isEmpty();
    if (removeButton_) removeButton_->setEnabled(any);
    if (editButton_) editButton_->setEnabled(any);
}

Platform::Window* SavedDiagramsPane::paneWindow() const
{
    // Null without a content view, and also when that view sits in a window of another type.
    return contentView() ? qobject_cast<Platform::Window*>(contentView()->window()) : nullptr;
}

// ---------------------------------------------------------------- the list's delegates

Platform::Menu* SavedDiagramsPane::menuForSelectedObjects(const QVariantList& objects)
{
    // The menu made for the previous request is deleted first, so the pane has one at most. The
    // new menu is a child of the pane and lasts until the next request, so the caller must not
    // delete it. The objects passed in only decide whether there is a menu; its commands act on
    // the controller's selection.
    delete contextualMenu_.data();
    if (objects.isEmpty()) return nullptr;
    auto* menu = new Platform::Menu(QString(), this);
    menu->addItemWithTitle(SavedDiagramsPaneFile::text("_SavedDiagramsPane_RemoveChartContextualMenuItem"),
                           QStringLiteral("removeChart:"))
        ->setTarget(this);
    menu->addItemWithTitle(SavedDiagramsPaneFile::text("_SavedDiagramsPane_EditChartContextualMenuItem"),
                           QStringLiteral("editChart:"))
        ->setTarget(this);
    contextualMenu_ = menu;
    return menu;
}

bool SavedDiagramsPane::aquaSelectionContextualTableViewPerformDeleteAction()
{
    // Takes the same way as the button, so the user is asked here too. The action counts as
    // handled even when nothing is selected.
    removeChart(nullptr);
    return true;
}

// ---------------------------------------------------------------- commands

void SavedDiagramsPane::removeChart(QObject*)
{
    Platform::ArrayController* controller = savedDiagramsArrayController_.data();
    // While a question is open a further request is ignored, so there are never two questions at
    // once.
    if (!controller || pendingQuestion_) return;
    // The charts the user asks about are the ones deleted, whatever the
    // selection is by the time the question is answered.
    const QVariantList charts = controller->selectedObjects();
    if (charts.isEmpty()) return;
    // The first callback holds its own copy of the charts and runs on confirmation. Both callbacks
    // capture the pane, which is why the destructor deletes a question that is still open.
    pendingQuestion_ = askDeleteQuestion(
        this, paneWindow(), SavedDiagramsPaneFile::text("_DeleteSavedDiagramsAlertMessage"), SuppressDeleteAlertKey,
        [this, charts] { deleteSavedCharts(charts); },
        // The next question may come before the alert is gone.
        [this] { pendingQuestion_ = nullptr; });
}

void SavedDiagramsPane::deleteSavedCharts(const QVariantList& charts)
{
    Platform::ArrayController* controller = savedDiagramsArrayController_.data();
    if (!controller) return;
    // A chart can be deleted elsewhere while the question is open. If three were asked about and
    // one has gone since, only the other two are passed to the controller.
    QVariantList live;
    for (const QVariant& value : charts)
        if (Platform::ManagedObject* chart = SavedDiagramsPaneFile::chartOf(value); chart && !chart->isDeleted())
            live.append(value);
    controller->removeObjects(live);
}

void SavedDiagramsPane::editChart(QObject*)
{
    Platform::ArrayController* controller = savedDiagramsArrayController_.data();
    if (!controller) return;
    const QVariantList selected = controller->selectedObjects();
    // Opens a chart only when exactly one is selected; with none or several the command does
    // nothing.
    if (selected.size() != 1) return;
    Platform::ManagedObject* chart = SavedDiagramsPaneFile::chartOf(selected.first());
    if (!chart || chart->isDeleted()) return;
    Platform::Error error;
    // The reference keeps the rebuilt container alive until the end of this method, which covers
    // the call that hands it to the document. On failure the error holds the text that
    // showOpenError displays.
    Platform::Ref<DiagramObjectsContainer> container = SavedChartArchiveAndThumbnail::objectsContainerFromData(chart, &error);
    if (!container) {
        showOpenError(chart, error);
        return;
    }
    // The document is reached through the path container. If there is none, or it is no
    // MyDocument, no window is opened.
    auto* document = pathPaneContainerController() ? qobject_cast<MyDocument*>(pathPaneContainerController()->document())
                                                   : nullptr;
    if (document) document->newDiagramEditWindowControllerForDiagramObjectsContainer(container.get(), chart, QString());
}

void SavedDiagramsPane::showOpenError(Platform::ManagedObject* chart, const Platform::Error& error)
{
    auto* alert = new Platform::Alert(this);
    alert->setAlertStyle(Platform::AlertStyleCritical);
    alert->setMessageText(Platform::format(SavedDiagramsPaneFile::text("_SavedDiagramsPane_CannotOpenChartMessage"),
                                           chart->valueForKey(QStringLiteral("title")).toString()));
    QString details = error.localizedDescription();
    // The reason is added after a space only when there is one, so the text does not end in a
    // stray blank.
    if (const QString reason = error.localizedFailureReason(); !reason.isEmpty()) details += QLatin1Char(' ') + reason;
    alert->setInformativeText(details);
    // The alert is a child of the pane and can be destroyed with it before the sheet ends, so the
    // callback tests a guarded pointer. deleteLater is used because the callback may be running
    // inside the alert's own code.
    QPointer<Platform::Alert> guard(alert);
    alert->beginSheetModalForWindow(paneWindow(), [guard](int) {
        if (guard) guard->deleteLater();
    });
}
