#include "Classes/FunctionPanes/Edit/BaseTabbedEditWidget.h"

#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/TabView.h"
#include "Platform/UI/Window.h"

const QString BaseTabbedEditWidget::NibName = QStringLiteral("BaseTabbedEditWidget.nib");

BaseTabbedEditWidget::BaseTabbedEditWidget(Platform::ManagedObjectContext* context, QObject* parent)
    : BaseFloatingWidget(parent), context_(context)
{
}

BaseTabbedEditWidget::~BaseTabbedEditWidget() = default;

QObject* BaseTabbedEditWidget::baseTabbedEditWidgetDelegate() const
{
    return baseTabbedEditWidgetDelegate_.data();
}

void BaseTabbedEditWidget::setBaseTabbedEditWidgetDelegate(QObject* delegate)
{
    baseTabbedEditWidgetDelegate_ = delegate;
}

Platform::Window* BaseTabbedEditWidget::windowForSheet() const
{
    return nullptr;
}

void BaseTabbedEditWidget::addToDo(QObject*) {}

void BaseTabbedEditWidget::setTabView(Platform::TabView* tabView)
{
    tabView_ = tabView;
}

void BaseTabbedEditWidget::addViewToTabView(Platform::View*, const QString&) {}

void BaseTabbedEditWidget::tabViewWillSelectTabViewItem(Platform::TabView*, Platform::TabViewItem*) {}

QList<Platform::ManagedObjectRef> BaseTabbedEditWidget::objectsToAddToToDo() const
{
    return {};
}

QString BaseTabbedEditWidget::nibNameForTabViews() const
{
    return QString();
}

QString BaseTabbedEditWidget::nibName() const
{
    return NibName;
}

void BaseTabbedEditWidget::nibDidLoad() {}

void BaseTabbedEditWidget::registerNib() {}

bool BaseTabbedEditWidget::requestEditForObject(const QVariant&)
{
    return false;
}

bool BaseTabbedEditWidget::delegateAnswers(const char*) const
{
    return false;
}

#include "moc_BaseTabbedEditWidget.cpp"
