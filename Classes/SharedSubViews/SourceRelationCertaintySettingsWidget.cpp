/*
 * Lets the user set the quality, information and evidence of one source relation through three
 * pop-up buttons in a floating widget. The constructor registers a nib builder, which creates the
 * views and stores the pop-ups and an object controller in the widget that owns the nib.
 * nibDidLoad then puts the relation into the controller and binds each pop-up to one of its keys.
 * The bindings tie the pop-ups to the relation, so there is no separate code for applying a
 * choice.
 */
#include "Classes/SharedSubViews/SourceRelationCertaintySettingsWidget.h"

#include "Classes/SharedSubViews/SourceRelationMenus.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"

#include <QGridLayout>
#include <QLabel>

namespace SourceRelationCertaintySettingsWidgetDetail {

// The registration name has no extension, whereas nibName returns the same name with ".nib"; a
// rename has to cover both.
const QString nibBaseName = QStringLiteral("SourceRelationCertaintySettingsWidget");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("RecordWidgets"));
}

} // namespace SourceRelationCertaintySettingsWidgetDetail

SourceRelationCertaintySettingsWidget::SourceRelationCertaintySettingsWidget(Platform::ManagedObject* sourceRelation,
                                                                             QObject* parent)
    : BaseFloatingWidget(parent), sourceRelation_(sourceRelation)
{
    // Registering here makes the builder available before this widget's nib can be loaded, with no
    // set-up call needed elsewhere.
    registerNib();
}

SourceRelationCertaintySettingsWidget::~SourceRelationCertaintySettingsWidget() = default;

QString SourceRelationCertaintySettingsWidget::nibName() const
{
    return QStringLiteral("SourceRelationCertaintySettingsWidget.nib");
}

void SourceRelationCertaintySettingsWidget::nibDidLoad()
{
    // The controller is assigned by the nib builder; without it there is nothing to bind to.
    if (!objectController_) return;
    // A missing relation leaves the controller with empty content.
    objectController_->setContent(sourceRelation_ ? Platform::toVariant(sourceRelation_) : QVariant());
    const QList<QPair<Platform::PopUpButton*, QString>> popUps{{qualityPopUpButton_.data(), QStringLiteral("quality")},
                                                               {informationPopUpButton_.data(), QStringLiteral("information")},
                                                               {evidencePopUpButton_.data(), QStringLiteral("evidence")}};
    // Each pop-up follows the tag of its selected item, so the tags in its menu must be the values
    // stored under its key. The quality pop-up, for instance, is bound to "selection.quality". A
    // pop-up that is not there is skipped and the others are still bound.
    for (const auto& [popUp, key] : popUps) {
        if (popUp)
            Platform::bind(popUp, Platform::SelectedTagBinding, objectController_.data(), QStringLiteral("selection.") + key);
    }
}

void SourceRelationCertaintySettingsWidget::registerNib()
{
    // Every new widget calls this, so all calls after the first successful registration return
    // here.
    if (Platform::Nib::hasNib(SourceRelationCertaintySettingsWidgetDetail::nibBaseName)) return;
    // The builder captures nothing and takes the widget from the nib context, which lets one
    // registration serve every instance.
    Platform::Nib::registerNib(SourceRelationCertaintySettingsWidgetDetail::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<SourceRelationCertaintySettingsWidget*>(nib.owner());
        // An owner of another type has no members to receive the controls, so loading is reported
        // as failed before any view is made.
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no SourceRelationCertaintySettingsWidget"));
            return;
        }
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 300, 90));
        nib.addTopLevelObject(content);
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(6);
        // Starts without content; the relation is supplied later in nibDidLoad.
        auto* controller = new Platform::ObjectController(QVariant(), content);
        nib.add(controller);
        // Adds one line to the grid, label in column 0 and pop-up in column 1, and returns the
        // pop-up so that the caller can store it in the owner.
        const auto addRow = [&](int row, const char* labelKey, Platform::Menu* menu) {
            auto* label = new QLabel(SourceRelationCertaintySettingsWidgetDetail::text(labelKey), content);
            label->setFont(Platform::Fonts::systemFontOfSize(11));
            auto* popUp = new Platform::PopUpButton(QRectF(0, 0, 180, 22), false, content);
            popUp->setMenu(menu);
            grid->addWidget(label, row, 0);
            grid->addWidget(popUp, row, 1);
            return popUp;
        };
        owner->qualityPopUpButton_ = addRow(0, "_SourceRelationCertaintySettingsWidget_QualityLabel",
                                            SourceRelationMenus::sourceRelationQualityMenu());
        owner->informationPopUpButton_ = addRow(1, "_SourceRelationCertaintySettingsWidget_InformationLabel",
                                                SourceRelationMenus::sourceRelationInformationMenu());
        owner->evidencePopUpButton_ = addRow(2, "_SourceRelationCertaintySettingsWidget_EvidenceLabel",
                                             SourceRelationMenus::sourceRelationEvidenceMenu());
        // Only the pop-up column stretches, so extra width goes to the pop-ups and the labels keep
        // their size.
        grid->setColumnStretch(1, 1);
        owner->objectController_ = controller;
        owner->setContentView(content);
    });
}

#include "moc_SourceRelationCertaintySettingsWidget.cpp"
