/*
 * Makes the quick access menus and the labels editor available by class name. Each small class
 * here passes its name to its base and overrides one factory method, which creates the real object
 * for a document or a managed object context. registerClassesQuickAccessClasses puts them into the
 * shared registry and must run before anyone looks these names up.
 */
#include "Classes/SharedSubViews/QuickAccess/ClassesQuickAccessRegistration.h"

#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/SharedSubViews/EditLabelsSheet.h"
#include "Classes/SharedSubViews/QuickAccess/LabelsQuickAccessController.h"
#include "Classes/SharedSubViews/QuickAccess/QuickAccessController.h"
#include "Classes/SharedSubViews/QuickAccess/QuickAccessControllerEditBookmarksDialog.h"
#include "Platform/Base/ClassRegistry.h"

namespace ClassesQuickAccessRegistrationDetail {

class LabelsQuickAccessControllerClass : public DocumentQuickAccessControllerClass {
public:
    LabelsQuickAccessControllerClass()
        : DocumentQuickAccessControllerClass(QStringLiteral("LabelsQuickAccessController"), QString())
    {
    }
    QObject* createWithDocument(MyDocument* document) const override
    {
        // No Qt parent is passed, so the caller has to take ownership of the new controller.
        return new LabelsQuickAccessController(document);
    }
};

class EditLabelsSheetClass : public ContextSheetClass {
public:
    EditLabelsSheetClass() : ContextSheetClass(QStringLiteral("EditLabelsSheet"), QStringLiteral("BaseSheet")) {}
    std::shared_ptr<BaseSheet> createWithManagedObjectContext(Platform::ManagedObjectContext* context) const override
    {
        // Sheets are created through BaseSheet::create and handed out as a shared pointer, unlike
        // the controllers, which are returned as plain pointers.
        return BaseSheet::create<EditLabelsSheet>(context);
    }
};

class QuickAccessControllerClass : public DocumentQuickAccessControllerClass {
public:
    QuickAccessControllerClass() : DocumentQuickAccessControllerClass(QStringLiteral("QuickAccessController"), QString()) {}
    QObject* createWithDocument(MyDocument* document) const override { return new QuickAccessController(document); }
};

} // namespace ClassesQuickAccessRegistrationDetail

void registerClassesQuickAccessClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<ClassesQuickAccessRegistrationDetail::LabelsQuickAccessControllerClass>();
    registry.registerClass<ClassesQuickAccessRegistrationDetail::EditLabelsSheetClass>();
    // The bookmarks menu each document makes by name, and its dialog's nib.
    registry.registerClass<ClassesQuickAccessRegistrationDetail::QuickAccessControllerClass>();
    // The bookmarks dialog is not registered as a class: QuickAccessController creates it directly
    // and needs only its nib.
    QuickAccessControllerEditBookmarksDialog::registerNib();
}
