/*
 * Shows two reference numbers of one record as labelled text fields and hides those the record's
 * entity does not define. The constructor registers a builder that creates the fields, their
 * labels and an empty object controller. nibDidLoad() then hands the record to that controller and
 * binds each field through it, so edits travel from field to controller to record without further
 * code here.
 */
#include "Classes/SharedSubViews/ReferenceNumbersWidget.h"

#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TextField.h"

#include <QGridLayout>
#include <QLabel>

namespace ReferenceNumbersWidgetDetail {

const QString nibBaseName = QStringLiteral("ReferenceNumbersWidget");
// These names are used both to look the property up in the entity and to form the binding path, so
// they must match the model's property names exactly.
const QString referenceNumberKey = QStringLiteral("referenceNumberID");
const QString ancestralFileNumberKey = QStringLiteral("ancestralFileNumberID");

// Looks the key up in the "RecordWidgets" string table rather than the default one.
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("RecordWidgets"));
}

// Binds field to key of the controller's record, or hides it (with its
// label) when the record has no such key.
void bindField(Platform::TextField* field, QWidget* label, Platform::ObjectController* controller,
               const Platform::ManagedObject* object, const QString& key)
{
    if (!field) return;
    // Without a record or an entity the key counts as missing, so a widget made with a null object
    // shows neither field.
    const bool hasKey = object && object->entity() && object->entity()->property(key);
    field->setVisible(hasKey);
    if (label) label->setVisible(hasKey);
    // A hidden field is left unbound, so no binding is made to a key the record does not have.
    if (!hasKey || !controller) return;
    // The path goes through the controller's selection, for example "selection.referenceNumberID",
    // and so reaches whatever record the controller holds as its content.
    Platform::bind(field, Platform::ValueBinding, controller, QStringLiteral("selection.") + key,
                   {{Platform::ContinuouslyUpdatesValueBindingOption, true}});
}

} // namespace ReferenceNumbersWidgetDetail

ReferenceNumbersWidget::ReferenceNumbersWidget(Platform::ManagedObject* object, QObject* parent)
    : BaseFloatingWidget(parent), object_(object)
{
    registerNib();
}

ReferenceNumbersWidget::~ReferenceNumbersWidget() = default;

QString ReferenceNumbersWidget::nibName() const
{
    return QStringLiteral("ReferenceNumbersWidget.nib");
}

// Needs the outlets set by the builder and does nothing without the controller. The record becomes
// the controller's content before the fields are bound, so the bindings find their value at once;
// a null record gives empty content.
void ReferenceNumbersWidget::nibDidLoad()
{
    if (!objectController_) return;
    objectController_->setContent(object_ ? Platform::toVariant(object_) : QVariant());
    // Finds the label that the builder stored on the field as a dynamic property. It returns null
    // for a missing field or property, which bindField() accepts.
    const auto labelOf = [](QWidget* field) {
        return field ? field->property("referenceNumbersLabel").value<QWidget*>() : nullptr;
    };
    ReferenceNumbersWidgetDetail::bindField(referenceNumberTextField_.data(), labelOf(referenceNumberTextField_.data()),
                                            objectController_.data(), object_.get(),
                                            ReferenceNumbersWidgetDetail::referenceNumberKey);
    ReferenceNumbersWidgetDetail::bindField(ancestralFileNumberTextField_.data(),
                                            labelOf(ancestralFileNumberTextField_.data()), objectController_.data(),
                                            object_.get(), ReferenceNumbersWidgetDetail::ancestralFileNumberKey);
}

void ReferenceNumbersWidget::registerNib()
{
    if (Platform::Nib::hasNib(ReferenceNumbersWidgetDetail::nibBaseName)) return;
    // The builder reads the widget from nib.owner() and captures nothing, so a single registration
    // works for all instances.
    Platform::Nib::registerNib(ReferenceNumbersWidgetDetail::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<ReferenceNumbersWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no ReferenceNumbersWidget"));
            return;
        }
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 300, 60));
        nib.addTopLevelObject(content);
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(6);
        // Created empty, because the builder does not deal with the record; nibDidLoad() fills it.
        // Being a child of the content view, it is deleted with that view.
        auto* controller = new Platform::ObjectController(QVariant(), content);
        nib.add(controller);
        const auto addRow = [&](int row, const char* labelKey) {
            auto* label = new QLabel(ReferenceNumbersWidgetDetail::text(labelKey), content);
            label->setFont(Platform::Fonts::systemFontOfSize(11));
            auto* field = new Platform::TextField(content);
            // The property name must be the same as the one read in nibDidLoad(); otherwise the
            // label would stay visible beside a hidden field.
            field->setProperty("referenceNumbersLabel", QVariant::fromValue<QWidget*>(label));
            grid->addWidget(label, row, 0);
            grid->addWidget(field, row, 1);
            return field;
        };
        owner->referenceNumberTextField_ = addRow(0, "_ReferenceNumbersWidget_ReferenceNumberLabel");
        owner->ancestralFileNumberTextField_ = addRow(1, "_ReferenceNumbersWidget_AncestralFileNumberLabel");
        // Extra width goes to the text fields in column 1, while the labels keep their natural
        // width.
        grid->setColumnStretch(1, 1);
        owner->objectController_ = controller;
        owner->setContentView(content);
    });
}

#include "moc_ReferenceNumbersWidget.cpp"
