#pragma once

#include "Classes/FunctionPanes/Edit/BaseTabbedEditWidget.h"
#include "OrvantaCore/Model/Person.h"

#include <QPointer>

// The quick editor of one person: name and gender with labels, events,
// notes and media, with the bottom buttons delete person, add to-do and
// edit person. The person is held; the context is the person's.
class PersonEditWidget : public BaseTabbedEditWidget {
    Q_OBJECT
public:
    explicit PersonEditWidget(Person* person, QObject* parent = nullptr);
    ~PersonEditWidget() override;

    Person* person() const { return person_.get(); }

    QString nibNameForTabViews() const override;
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override;

    static void registerNib();

private:
    Platform::Ref<Person> person_;
};
