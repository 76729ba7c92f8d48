#include "Classes/Foundation/ClassesFoundationRegistration.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"

void registerClassesFoundationClasses()
{
    // Opening a sheet closes the topmost floating widget.
    BaseSheet::setCloseTopmostWidgetHandler([] { BaseFloatingWidget::closeCurrentTopmostWidget(); });
}
