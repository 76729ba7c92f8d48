/*
 * Enters ten section classes in the shared class registry, each under its own name together with
 * the name of its base class. A sheet's page makes its sections from such names, so this has to
 * run before a page asks for one of them; a name that makes no section gives the page null and a
 * log line.
 */
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"

#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_Associates.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_ChangeAndCreationDate.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_LabelsContentView.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_MediaContentView.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_MediaRelations.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_NotesContentView.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_PlaceContentView.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_SourcesContentView.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_TextContentView.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_ToDosContentView.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesEditSheetSectionsClasses()
{
    // The registry is the shared instance, so the entries made here serve every page rather than
    // one sheet.
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // The name is a plain string that the compiler does not compare with the template argument.
    // When a section class is renamed, change both, along with whatever asks for it by name.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_SourcesContentView>>(
        QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_NotesContentView>>(
        QStringLiteral("SharedEditSheetContentSubView_NotesContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_ToDosContentView>>(
        QStringLiteral("SharedEditSheetContentSubView_ToDosContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_LabelsContentView>>(
        QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_MediaRelations>>(
        QStringLiteral("SharedEditSheetContentSubView_MediaRelations"), QStringLiteral("BaseEditSheetListContentSubView"));
    // This section and the next two go under the titled base instead of the list base. The second
    // string has to follow the class's real parent, because pages also look sections up by a base
    // class's name.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_MediaContentView>>(
        QStringLiteral("SharedEditSheetContentSubView_MediaContentView"), QStringLiteral("BaseEditSheetTitledContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_TextContentView>>(
        QStringLiteral("SharedEditSheetContentSubView_TextContentView"), QStringLiteral("BaseEditSheetTitledContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_ChangeAndCreationDate>>(
        QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"), QStringLiteral("BaseEditSheetTitledContentSubView"));
    // The only section here built on the control matrix base.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_PlaceContentView>>(
        QStringLiteral("SharedEditSheetContentSubView_PlaceContentView"),
        QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    // A list section again; its header shows the same parent as the string given here.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_Associates>>(
        QStringLiteral("SharedEditSheetContentSubView_Associates"), QStringLiteral("BaseEditSheetListContentSubView"));
}
