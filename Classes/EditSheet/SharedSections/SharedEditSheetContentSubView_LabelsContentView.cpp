/*
 * Supplies the rows of a check-box list: one for each label in the object's context and a last one
 * for the object's private flag. updateLabels is the centre: it reads the labels again, points the
 * label watch at them and reloads the list, which then asks the data source methods for each cell.
 * Three sources lead to it: the context notification for labels that come or go, a watch on the
 * labels' own properties and a watch on the object. Ticking a box changes just the model, and the
 * object's watch brings the change back into the list. Both watches and the notification must be
 * cut off before the section goes away.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_LabelsContentView.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Classes/SharedSubViews/EditLabelsSheet.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Window.h"

#include <algorithm>

namespace SharedEditSheetContentSubView_LabelsContentViewDetail {

using SharedSectionTexts::sectionText;

Label* labelOf(const QVariant& value)
{
    return Platform::objectFromVariant<Label>(value);
}

// The type is compared before the text, so that a variant which merely converts to a string is not
// taken for the private row.
bool isPrivateRow(const QVariant& object)
{
    return object.metaType() == QMetaType::fromType<QString>()
        && object.toString() == SharedEditSheetContentSubView_LabelsContentView::PrivateRowIdentifier;
}

// A variant that can't be turned into a list gives an empty one, and the answer is then false.
bool holdsLabel(const QVariant& objects)
{
    const QVariantList list = objects.toList();
    return std::any_of(list.begin(), list.end(), [](const QVariant& object) { return labelOf(object) != nullptr; });
}

} // namespace SharedEditSheetContentSubView_LabelsContentViewDetail

SharedEditSheetContentSubView_LabelsContentView::SharedEditSheetContentSubView_LabelsContentView() = default;

// Handles a section that is destroyed without contentSubViewWillBeRemoved having run. After that
// call the observation is 0 and both watches are gone, so nothing is released twice.
SharedEditSheetContentSubView_LabelsContentView::~SharedEditSheetContentSubView_LabelsContentView()
{
    if (contextObservation_) Platform::NotificationCenter::defaultCenter().removeObserver(contextObservation_);
    // The watches call back with a delay. Clearing the target keeps a refresh that is still
    // pending from reaching a section that is being destroyed.
    if (labelsPropertyWatch_) labelsPropertyWatch_->setTarget(nullptr);
    if (objectForLabelPropertyWatch_) objectForLabelPropertyWatch_->setTarget(nullptr);
}

void SharedEditSheetContentSubView_LabelsContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                            EditSheetViewContentView* contentView)
{
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (contentView) objectForLabels_ = BaseObjectRef(Platform::objectFromVariant<BaseObject>(contentView->rootObject()));
    // The empty sender means that changes in any context are heard, not just those in the object's
    // own one. contextChanged sorts out the notifications that have nothing to do with labels.
    contextObservation_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, Platform::ManagedObjectContextObjectsDidChangeNotification, QVariant(),
        [this](const Platform::Notification& notification) { contextChanged(notification); });
    // Both watches share this callback and ignore which object or key has changed, because
    // updateLabels rebuilds everything anyway.
    auto refresh = [this](const QVariant&, const QString&) { updateLabels(); };
    labelsPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    objectForLabelPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    if (objectForLabels_)
        objectForLabelPropertyWatch_->setObjectsToObserve({Platform::toVariant(objectForLabels_)},
                                                          {QStringLiteral("labels"), QStringLiteral("isPrivate")});
    // The first fill. It comes after the watches are made, as it also hands the labels to
    // labelsPropertyWatch_.
    updateLabels();
}

void SharedEditSheetContentSubView_LabelsContentView::contextChanged(const Platform::Notification& notification)
{
    using namespace SharedEditSheetContentSubView_LabelsContentViewDetail;
    // Changed labels are not looked at: their title and icon come through the watch.
    for (const QString& key : {Platform::InsertedObjectsKey, Platform::DeletedObjectsKey}) {
        if (notification.userInfo.contains(key) && holdsLabel(notification.userInfo.value(key))) {
            // One refresh covers the whole notification. When labels were both inserted and
            // deleted, the return keeps the list from being reloaded twice.
            updateLabels();
            return;
        }
    }
}

void SharedEditSheetContentSubView_LabelsContentView::updateLabels()
{
    // The watch lets go of the old labels before the list that holds references to them is
    // replaced.
    if (labelsPropertyWatch_) labelsPropertyWatch_->flushObservedObjects();
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Without a root object there is no context. The list is then empty and the private row is the
    // single row left.
    allLabels_ = context ? ContextAdditions::allLabelsInContext(*context) : QList<Platform::ManagedObjectRef>();
    if (labelsPropertyWatch_) {
        QVariantList labels;
        for (const Platform::ManagedObjectRef& label : allLabels_) labels.append(Platform::toVariant(label));
        labelsPropertyWatch_->setObjectsToObserve(labels, {QStringLiteral("title"), QStringLiteral("icon")});
    }
    reloadData();
}

void SharedEditSheetContentSubView_LabelsContentView::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    // The observation is set to 0 afterwards, which tells the destructor that there is nothing
    // left to remove.
    if (contextObservation_) Platform::NotificationCenter::defaultCenter().removeObserver(contextObservation_);
    contextObservation_ = 0;
    for (auto* watch : {labelsPropertyWatch_.get(), objectForLabelPropertyWatch_.get()}) {
        if (!watch) continue;
        watch->setTarget(nullptr);
        watch->flushObservedObjects();
    }
    labelsPropertyWatch_.reset();
    objectForLabelPropertyWatch_.reset();
}

QString SharedEditSheetContentSubView_LabelsContentView::title() const
{
    return SharedEditSheetContentSubView_LabelsContentViewDetail::sectionText(
        "_SharedEditSheetContentSubView_LabelsContentView_Title");
}

float SharedEditSheetContentSubView_LabelsContentView::percentageOfContentViewWidth(qint64) const
{
    return 0.4f;
}

void SharedEditSheetContentSubView_LabelsContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    // The action string names the invokable method editLabels, so the two have to be renamed
    // together.
    addStandardButton(SharedSectionTexts::sectionText("_EditLabelsButton"), QStringLiteral("editLabels:"));
}

Platform::ManagedObjectContext* SharedEditSheetContentSubView_LabelsContentView::managedObjectContext() const
{
    return objectForLabels_ ? objectForLabels_->managedObjectContext() : nullptr;
}

// Gives the check box a fixed 32 points and the label the rest, as shares of the table width. For
// a table 320 wide that is 0.1 and 0.9. The width is raised to at least 1, so a table not yet laid
// out causes no division by zero.
float SharedEditSheetContentSubView_LabelsContentView::columnWidthPercentageOfColumn(qint64 column,
                                                                                      qint64 tableWidth) const
{
    const float width = float(std::max<qint64>(tableWidth, 1));
    if (column == 0) return 32.0f / width;
    if (column == 1) return 1.0f - 32.0f / width;
    return 0;
}

QVariant SharedEditSheetContentSubView_LabelsContentView::representedObjectForRow(qint64 row) const
{
    // With three labels, rows 0 to 2 are labels and row 3, the last one that numberOfRows counts,
    // is the private row.
    if (row >= 0 && row < allLabels_.size()) return Platform::toVariant(allLabels_.at(row));
    return PrivateRowIdentifier;
}

QString SharedEditSheetContentSubView_LabelsContentView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                                 qint64 column) const
{
    if (column == 0) return QStringLiteral("EditSheetListCheckboxControl");
    if (column == 1) return QStringLiteral("EditSheetListLabelControl");
    return BaseEditSheetListContentSubView::controlClassForRowWithRepresentedObject(object, column);
}

// The kind of row is found from the represented object and not from a row number, so the answer
// stays right however the list has sorted its rows. Other columns, and objects that are neither a
// label nor the private row, go to the base class.
QVariant SharedEditSheetContentSubView_LabelsContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                           qint64 column) const
{
    using namespace SharedEditSheetContentSubView_LabelsContentViewDetail;
    if (isPrivateRow(object)) {
        if (column == 0) return objectForLabels_ && objectForLabels_->isPrivate();
        if (column == 1)
            return QVariantMap{
                {QStringLiteral("label"), sectionText("_IsPrivateLabel")},
                {QStringLiteral("icon"), VLDrawing_ImagesHelper::imageNamed(QStringLiteral("IsPrivateLockIcon.png"))}};
    } else if (const Label* label = labelOf(object)) {
        if (column == 0) {
            const QList<Platform::ManagedObjectRef> labels =
                objectForLabels_ ? objectForLabels_->labels() : QList<Platform::ManagedObjectRef>();
            // Labels are compared by identity: two labels with the same title are still separate
            // rows with separate ticks.
            return std::any_of(labels.begin(), labels.end(),
                               [label](const Platform::ManagedObjectRef& own) { return own.get() == label; });
        }
        if (column == 1) {
            QVariantMap map;
            const QString title = label->title();
            // A key is left out when there is nothing to show. An empty title that isn't null is
            // still passed on.
            if (!title.isNull()) map.insert(QStringLiteral("label"), title);
            const QString icon = label->icon();
            if (!icon.isEmpty()) map.insert(QStringLiteral("icon"), Platform::Images::imageNamed(icon, QSizeF(16, 16)));
            return map;
        }
    }
    return BaseEditSheetListContentSubView::valueForRowWithRepresentedObject(object, column);
}

// Returns the position in allLabels_. With three labels they get 0, 1 and 2. The private row is no
// label, so the search runs to the end and gives 3, which keeps it last.
QVariant SharedEditSheetContentSubView_LabelsContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                                   qint64) const
{
    const Label* label = SharedEditSheetContentSubView_LabelsContentViewDetail::labelOf(object);
    const auto found = std::find_if(allLabels_.begin(), allLabels_.end(),
                                    [label](const Platform::ManagedObjectRef& own) { return label && own.get() == label; });
    return qint64(found - allLabels_.begin());
}

void SharedEditSheetContentSubView_LabelsContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                         const QVariant& object,
                                                                                         qint64 column)
{
    using namespace SharedEditSheetContentSubView_LabelsContentViewDetail;
    // Column 1 shows text and takes no input, and without an object there is nothing to change.
    if (column != 0 || !objectForLabels_) return;
    if (isPrivateRow(object)) {
        // No reload is needed here or below: "isPrivate" and "labels" are the keys that
        // objectForLabelPropertyWatch_ observes.
        objectForLabels_->setIsPrivate(value.toBool());
    } else if (Label* label = labelOf(object)) {
        // removeLabel leaves an object without the label as it is.
        if (value.toInt() == 1)
            objectForLabels_->addLabel(label);
        else
            objectForLabels_->removeLabel(label);
    }
}

void SharedEditSheetContentSubView_LabelsContentView::editLabels(QObject*)
{
    // The cast gives null when the top-level widget is no Platform::Window, for example while the
    // section stands in no window.
    EditLabelsSheet::openForContext(managedObjectContext(), qobject_cast<Platform::Window*>(QWidget::window()));
}

#include "moc_SharedEditSheetContentSubView_LabelsContentView.cpp"
