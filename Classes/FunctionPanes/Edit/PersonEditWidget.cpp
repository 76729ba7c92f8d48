#include "Classes/FunctionPanes/Edit/PersonEditWidget.h"

#include "Platform/Store/ManagedObjectContext.h"

PersonEditWidget::PersonEditWidget(Person* person, QObject* parent)
    : BaseTabbedEditWidget(person ? person->managedObjectContext() : nullptr, parent), person_(person)
{
}

PersonEditWidget::~PersonEditWidget() = default;

QString PersonEditWidget::nibNameForTabViews() const
{
    return QStringLiteral("PersonEditWidget.nib");
}

QList<Platform::ManagedObjectRef> PersonEditWidget::objectsToAddToToDo() const
{
    if (!person_) return {};
    return {Platform::ManagedObjectRef(person_.get())};
}

void PersonEditWidget::registerNib() {}

#include "moc_PersonEditWidget.cpp"
