#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Store/ManagedObject.h"

#include <QPointer>

class AquaSelectionTableView;
namespace Platform {
class ArrayController;
class ObjectController;
} // namespace Platform

// The popover listing the citations of one record (source, page and
// assessment). A double-click (or Return) on a citation commits; the caller
// sets the commit target and action and reads selectedSourceRelation. A
// double-click with nothing selected does nothing. The record is held while
// the widget lives.
class SourceRelationsWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit SourceRelationsWidget(Platform::ManagedObject* sourceContainer, QObject* parent = nullptr);
    ~SourceRelationsWidget() override;

    Platform::ManagedObject* sourceContainer() const { return sourceContainer_.get(); }
    // The last selected citation, null when none is.
    Platform::ManagedObject* selectedSourceRelation() const;

    Q_INVOKABLE void tableViewDoubleClicked(QObject* sender = nullptr);

    QString nibName() const override;
    void nibDidLoad() override;

    // Outlets (null before the first show).
    Platform::ObjectController* sourceContainerObjectController() const { return sourceContainerObjectController_.data(); }
    Platform::ArrayController* sourceRelationArrayController() const { return sourceRelationArrayController_.data(); }
    AquaSelectionTableView* tableView() const { return tableView_.data(); }

    static void registerNib();

private:
    Platform::ManagedObjectRef sourceContainer_;
    QPointer<Platform::ObjectController> sourceContainerObjectController_;
    QPointer<Platform::ArrayController> sourceRelationArrayController_;
    QPointer<AquaSelectionTableView> tableView_;
};
