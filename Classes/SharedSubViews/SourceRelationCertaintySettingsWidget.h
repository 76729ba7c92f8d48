#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Store/ManagedObject.h"

#include <QPointer>

namespace Platform {
class ObjectController;
class PopUpButton;
} // namespace Platform

// The popover with a citation's assessment: quality, information and
// evidence, each a pop-up of the citation menus whose tag is the stored
// number. The pop-ups are bound to the citation through the object
// controller, so a choice goes straight into it; a value not assessed yet
// shows no selected item. The citation is held while the widget lives.
class SourceRelationCertaintySettingsWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit SourceRelationCertaintySettingsWidget(Platform::ManagedObject* sourceRelation, QObject* parent = nullptr);
    ~SourceRelationCertaintySettingsWidget() override;

    Platform::ManagedObject* sourceRelation() const { return sourceRelation_.get(); }

    QString nibName() const override;
    void nibDidLoad() override;

    // Outlets (null before the first show).
    Platform::ObjectController* objectController() const { return objectController_.data(); }
    Platform::PopUpButton* qualityPopUpButton() const { return qualityPopUpButton_.data(); }
    Platform::PopUpButton* informationPopUpButton() const { return informationPopUpButton_.data(); }
    Platform::PopUpButton* evidencePopUpButton() const { return evidencePopUpButton_.data(); }

    static void registerNib();

private:
    Platform::ManagedObjectRef sourceRelation_;
    QPointer<Platform::ObjectController> objectController_;
    QPointer<Platform::PopUpButton> qualityPopUpButton_;
    QPointer<Platform::PopUpButton> informationPopUpButton_;
    QPointer<Platform::PopUpButton> evidencePopUpButton_;
};
