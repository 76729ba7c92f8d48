#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"

#include "Classes/SharedSubViews/AddToDoWidget.h"
#include "Classes/SharedSubViews/EditLabelsSheet.h"
#include "Classes/SharedSubViews/EventSelectorView.h"
#include "Classes/SharedSubViews/PersonScopeWidget.h"
#include "Classes/SharedSubViews/LargeFamiliesListWidget.h"
#include "Classes/SharedSubViews/LargePersonsListWidget.h"
#include "Classes/SharedSubViews/LargePlacesListWidget.h"
#include "Classes/SharedSubViews/LargeSourcesListWidget.h"
#include "Classes/SharedSubViews/LargeToDoListWidget.h"
#include "Classes/SharedSubViews/MediaSelectionWidget.h"
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "Classes/SharedSubViews/PlaceSelectionWidget.h"
#include "Classes/SharedSubViews/SourceSelectionWidget.h"
#include "Classes/SharedSubViews/NotesWidget.h"
#include "Classes/SharedSubViews/PersonAgeString.h"
#include "Classes/SharedSubViews/PersonContextWidget.h"
#include "Classes/SharedSubViews/PersonGenderIcons.h"
#include "Classes/SharedSubViews/ReferenceNumbersWidget.h"
#include "Classes/SharedSubViews/SourceRelationCertaintySettingsWidget.h"
#include "Classes/SharedSubViews/SourceRelationsWidget.h"
#include "Classes/SharedSubViews/SharedSubView_PersonContext.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedFamilyList.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPlaceList.h"
#include "Classes/SharedSubViews/SharedSubView_SourceList.h"
#include "Classes/SharedSubViews/SharedSubView_ToDoList.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesSharedSubViewsClasses()
{
    // Keys of the model classes: call after registerModelClasses().
    PersonGenderIcons::registerPersonGenderIcons();
    PersonAgeString::registerPersonAgeString();
    // The person list, made by name by the panes' layout grids.
    Platform::ClassRegistry::shared()
        .registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<SharedSubView_SectionedPersonList>>(
            QStringLiteral("SharedSubView_SectionedPersonList"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    SharedSubView_SectionedPersonList::registerNib();
    // The family and place lists, made by name by the panes' layout grids.
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<SharedSubView_SectionedFamilyList>>(
        QStringLiteral("SharedSubView_SectionedFamilyList"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    SharedSubView_SectionedFamilyList::registerNib();
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<SharedSubView_SectionedPlaceList>>(
        QStringLiteral("SharedSubView_SectionedPlaceList"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    SharedSubView_SectionedPlaceList::registerNib();
    // The person context beside the person sheet, added by name by the person pane (it has no nib).
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<SharedSubView_PersonContext>>(
        QStringLiteral("SharedSubView_PersonContext"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    // The large lists' nibs (the widgets themselves are made in code).
    LargePersonsListWidget::registerNib();
    LargeFamiliesListWidget::registerNib();
    // The large source, place and to-do lists and the merge sheet of places.
    LargeSourcesListWidget::registerNib();
    LargePlacesListWidget::registerNib();
    LargeToDoListWidget::registerNib();
    EditPlacesSheetPane_MergePlacesSheet::registerNib();
    // The object pickers' nibs, and the pickers by name for the libraries below this one.
    PersonSelectionWidget::registerNib();
    PlaceSelectionWidget::registerNib();
    SourceSelectionWidget::registerNib();
    ObjectSelectionWidget::registerNib();
    MediaSelectionWidget::registerNib();
    registry.registerClass<Platform::QObjectClass<PersonSelectionWidget>>(QStringLiteral("PersonSelectionWidget"),
                                                                          QStringLiteral("BaseFloatingWidget"));
    registry.registerClass<Platform::QObjectClass<PlaceSelectionWidget>>(QStringLiteral("PlaceSelectionWidget"),
                                                                         QStringLiteral("BaseFloatingWidget"));
    registry.registerClass<Platform::QObjectClass<SourceSelectionWidget>>(QStringLiteral("SourceSelectionWidget"),
                                                                          QStringLiteral("BaseFloatingWidget"));
    registry.registerClass<Platform::QObjectClass<ObjectSelectionWidget>>(QStringLiteral("ObjectSelectionWidget"),
                                                                          QStringLiteral("BaseFloatingWidget"));
    registry.registerClass<Platform::QObjectClass<MediaSelectionWidget>>(QStringLiteral("MediaSelectionWidget"),
                                                                         QStringLiteral("BaseFloatingWidget"));
    // The add-to-do popover, made by name by every pane's add-to-do button.
    registry.registerClass<Platform::QObjectClass<AddToDoWidget>>(QStringLiteral("AddToDoWidget"),
                                                                  QStringLiteral("BaseFloatingWidget"));
    AddToDoWidget::registerNib();
    ReferenceNumbersWidget::registerNib();
    SourceRelationCertaintySettingsWidget::registerNib();
    NotesWidget::registerNib();
    SourceRelationsWidget::registerNib();
    PersonContextWidget::registerNib();
    EditLabelsSheet::registerNib();
    // The relatives popover and the event chooser of chart and report options.
    PersonScopeWidget::registerNib();
    EventSelectorView::registerNib();
    // The flat source and to-do lists, made by name by the record panes' layout grids.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<SharedSubView_SourceList>>(
        QStringLiteral("SharedSubView_SourceList"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    SharedSubView_SourceList::registerNib();
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<SharedSubView_ToDoList>>(
        QStringLiteral("SharedSubView_ToDoList"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    SharedSubView_ToDoList::registerNib();
}
