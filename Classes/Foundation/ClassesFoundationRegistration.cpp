#include "Classes/Foundation/ClassesFoundationRegistration.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/BlurredBackgroundView.h"
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/OptionsTableView.h"
#include "Classes/Foundation/ProgressWindow.h"
#include "Classes/Foundation/ValueTransformers.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesFoundationClasses()
{
    // Opening a sheet closes the topmost floating widget.
    BaseSheet::setCloseTopmostWidgetHandler([] { BaseFloatingWidget::closeCurrentTopmostWidget(); });
    // The blurred background looks its effect view up by name, as the system's.
    Platform::ClassRegistry::shared().registerClass<Platform::QObjectClass<VisualEffectView>>(
        QStringLiteral("NSVisualEffectView"), QStringLiteral("NSView"));
    // Floating widgets made by name (the add-to-do widget and others) are
    // recognised as subclasses of this one.
    Platform::ClassRegistry::shared().registerClass<Platform::QObjectClass<BaseFloatingWidget>>(
        QStringLiteral("BaseFloatingWidget"), QStringLiteral("NSObject"));
    registerFoundationValueTransformers();
    OptionsTableView::registerNib();
    ProgressWindow::registerNib();
    CustomSaveSheetController::registerNib();
}
