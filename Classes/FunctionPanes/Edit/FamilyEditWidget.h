#pragma once

#include "Classes/FunctionPanes/Edit/BaseTabbedEditWidget.h"
#include "OrvantaCore/Model/Family.h"

#include <QPointer>

namespace Platform {
class ObjectController;
}


// The quick editor of one family: events, notes and media, without bottom
// buttons. The family is held; the context is the family's. Its media viewer
// takes every drop of file names and makes a medium of each file it can; the
// others are named in an alert (see BaseTabbedEditWidget::filesNamesDropped).
class FamilyEditWidget : public BaseTabbedEditWidget {
    Q_OBJECT
public:
    explicit FamilyEditWidget(Family* family, QObject* parent = nullptr);
    ~FamilyEditWidget() override;

    Family* family() const { return family_.get(); }
    BaseObject* editedObject() const override;

    QString nibNameForTabViews() const override;
    void nibForTabViewsDidLoad() override;
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;
    QString title() const override;

    // --- Outlets (null before the first show)
    Platform::View* eventsView() const { return eventsView_.data(); }
    Platform::View* notesView() const { return notesView_.data(); }
    Platform::View* mediaView() const { return mediaView_.data(); }
    Platform::ObjectController* familyObjectController() const;

    static void registerNib();

private:
    Platform::Ref<Family> family_;
    QPointer<Platform::View> eventsView_;
    QPointer<Platform::View> notesView_;
    QPointer<Platform::View> mediaView_;
    QPointer<Platform::ObjectController> familyObjectController_;
};
