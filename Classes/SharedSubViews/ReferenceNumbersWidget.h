#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Store/ManagedObject.h"

#include <QPointer>

namespace Platform {
class ObjectController;
class TextField;
} // namespace Platform

// The popover with the reference numbers of one record (its user reference
// number and ancestral file number). The fields are bound to the record
// through the object controller and write every keystroke into it; a field
// whose key the record's entity does not have is hidden. The record is held
// while the widget lives.
class ReferenceNumbersWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit ReferenceNumbersWidget(Platform::ManagedObject* object, QObject* parent = nullptr);
    ~ReferenceNumbersWidget() override;

    Platform::ManagedObject* object() const { return object_.get(); }

    QString nibName() const override;
    void nibDidLoad() override;

    // Outlets (null before the first show).
    Platform::ObjectController* objectController() const { return objectController_.data(); }
    Platform::TextField* referenceNumberTextField() const { return referenceNumberTextField_.data(); }
    Platform::TextField* ancestralFileNumberTextField() const { return ancestralFileNumberTextField_.data(); }

    static void registerNib();

private:
    Platform::ManagedObjectRef object_;
    QPointer<Platform::ObjectController> objectController_;
    QPointer<Platform::TextField> referenceNumberTextField_;
    QPointer<Platform::TextField> ancestralFileNumberTextField_;
};
