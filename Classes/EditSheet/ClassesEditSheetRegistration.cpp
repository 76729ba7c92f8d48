/*
 * Enters the edit sheet's sections, list cells, header views and pane sub-view in the shared class
 * registry, each under its own name together with the name of its superclass. registerClass also
 * receives a C++ type, wrapped in the ClassOf template of its family, while ensureClass receives
 * the two names alone. The entries run from base to derived: a superclass that is itself entered
 * here stands above the lines that name it. The nib of the pane sub-view follows once all names
 * are in.
 */
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Classes/EditSheet/BaseEditSheetListControl.h"
#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetListObjectControls.h"
#include "Classes/EditSheet/EditSheetListPlaceControl.h"
#include "Classes/EditSheet/SharedSubView_EditSheetView.h"
#include "Platform/Base/ClassRegistry.h"

// Superclass names are plain strings that the compiler does not compare with the C++ bases, so a
// change of base class in a header has to be repeated here by hand. A new entry belongs below the
// one of its superclass.
void registerClassesEditSheetClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<BaseEditSheetContentSubViewClassOf<BaseEditSheetContentSubView>>(
        QStringLiteral("BaseEditSheetContentSubView"), QStringLiteral("NSView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<BaseEditSheetTitledContentSubView>>(
        QStringLiteral("BaseEditSheetTitledContentSubView"), QStringLiteral("BaseEditSheetContentSubView"));
    // The matrix and list sections both name the titled section as superclass, which is why that
    // entry stands above them.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<BaseEditSheetControlMatrixContentSubView>>(
        QStringLiteral("BaseEditSheetControlMatrixContentSubView"), QStringLiteral("BaseEditSheetTitledContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<BaseEditSheetListContentSubView>>(
        QStringLiteral("BaseEditSheetListContentSubView"), QStringLiteral("BaseEditSheetTitledContentSubView"));
    // List cells form a branch of their own under NSView and take their own wrapper template, not
    // the one of the sections.
    registry.registerClass<BaseEditSheetListControlClassOf<BaseEditSheetListControl>>(
        QStringLiteral("BaseEditSheetListControl"), QStringLiteral("NSView"));
    // From here to the change observer only names are handed over, so these lines tie no C++ type
    // to a name.
    registry.ensureClass(QStringLiteral("BaseEditSheetListContentSubViewRowView"), QStringLiteral("NSView"));
    registry.ensureClass(QStringLiteral("BaseEditSheetListHeaderView"), QStringLiteral("NSView"));
    registry.ensureClass(QStringLiteral("EditSheetListTextHeaderView"), QStringLiteral("BaseEditSheetListHeaderView"));
    registry.ensureClass(QStringLiteral("EditSheetListImageHeaderView"), QStringLiteral("BaseEditSheetListHeaderView"));
    registry.ensureClass(QStringLiteral("BaseEditSheetListContentSubViewObjectsChangeObserver"), QStringLiteral("NSObject"));
    // Hangs straight from BaseEditSheetContentSubView, as its C++ declaration does, and not from
    // the titled section.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<BaseLargeTitleContentSubView>>(
        QStringLiteral("BaseLargeTitleContentSubView"), QStringLiteral("BaseEditSheetContentSubView"));
    // The bookmark and media headers name this one as superclass, so it comes before them. The
    // paper clip is a plain view in C++ and therefore gets NSView.
    registry.ensureClass(QStringLiteral("BaseLargeTitleContentSubViewHeaderView"), QStringLiteral("NSView"));
    registry.ensureClass(QStringLiteral("BaseLargeTitleContentSubViewBookmarkHeaderView"),
                         QStringLiteral("BaseLargeTitleContentSubViewHeaderView"));
    registry.ensureClass(QStringLiteral("BaseLargeTitleContentSubViewMediaHeaderView"),
                         QStringLiteral("BaseLargeTitleContentSubViewHeaderView"));
    registry.ensureClass(QStringLiteral("BaseLargeTitleContentSubViewHeaderViewPaperClipView"), QStringLiteral("NSView"));
    // The general list cells, named by the lists' controlClassForRowWithRepresentedObject.
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListTextFieldControl>>(
        QStringLiteral("EditSheetListTextFieldControl"), QStringLiteral("BaseEditSheetListControl"));
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListTextControl>>(
        QStringLiteral("EditSheetListTextControl"), QStringLiteral("BaseEditSheetListControl"));
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListPopUpMenuControl>>(
        QStringLiteral("EditSheetListPopUpMenuControl"), QStringLiteral("BaseEditSheetListControl"));
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListImageControl>>(
        QStringLiteral("EditSheetListImageControl"), QStringLiteral("BaseEditSheetListControl"));
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListCheckboxControl>>(
        QStringLiteral("EditSheetListCheckboxControl"), QStringLiteral("BaseEditSheetListControl"));
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListDateControl>>(
        QStringLiteral("EditSheetListDateControl"), QStringLiteral("BaseEditSheetListControl"));
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListLabelControl>>(
        QStringLiteral("EditSheetListLabelControl"), QStringLiteral("BaseEditSheetListControl"));
    // Has to precede the person and family cells, which name it as superclass. It is entered by
    // name only, although both of them bring a C++ type.
    registry.ensureClass(QStringLiteral("BaseEditSheetListObjectControl"), QStringLiteral("BaseEditSheetListControl"));
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListPersonControl>>(
        QStringLiteral("EditSheetListPersonControl"), QStringLiteral("BaseEditSheetListObjectControl"));
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListFamilyControl>>(
        QStringLiteral("EditSheetListFamilyControl"), QStringLiteral("BaseEditSheetListObjectControl"));
    // Unlike the two cells before it, the place cell names BaseEditSheetListControl directly, as
    // the text and date cells do.
    registry.registerClass<BaseEditSheetListControlClassOf<EditSheetListPlaceControl>>(
        QStringLiteral("EditSheetListPlaceControl"), QStringLiteral("BaseEditSheetListControl"));
    registry.ensureClass(QStringLiteral("EditSheetView"), QStringLiteral("NSView"));
    registry.ensureClass(QStringLiteral("EditSheetViewContentView"), QStringLiteral("NSView"));
    registry.ensureClass(QStringLiteral("BaseEditSheetBorderBarView"), QStringLiteral("NSView"));
    registry.ensureClass(QStringLiteral("BaseEditSheetViewPlaceholderView"), QStringLiteral("NSView"));
    // The sheet's sub-view, made by name by the panes' layout grids.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<SharedSubView_EditSheetView>>(
        QStringLiteral("SharedSubView_EditSheetView"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    // Called on the class itself, so no sheet has to exist yet.
    SharedSubView_EditSheetView::registerNib();
}
