/*
 * Fills the shared class registry with the edit panes, their sections and their sub-views, so that
 * they can be found by name instead of by C++ type. Most entries pair a name with the name of the
 * parent class, which means the chain of parents is spelled out by hand beside the C++ types.
 * Names that other entries build on go in before the entries that refer to them. Nib builders are
 * registered along the way, close to the types they belong to. The whole job is one function that
 * runs straight through without conditions and returns nothing.
 */
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"

#include "Classes/FunctionPanes/Edit/BasePersonAwareEditPane.h"
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_PDFSubView.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_AudioSubView.h"
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_VideoSubView.h"
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_URLSubView.h"
#include "Classes/FunctionPanes/Edit/EditFamilyEventSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_FamilyEventsContentView.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ParentContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonEventSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPaneNoPersonsPlaceholderView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_AdditionalNamesContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_FamilyEventsContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_NameContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PersonEventsContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PersonFactsContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_CoordinateContentView.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_EventsContentView.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_MapSubView.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_NameContentView.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane_FactPropertiesContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditSourceRepositoriesSheet.h"
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditSourceSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPaneNoToDoPlaceholderView.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_ToDoObjectsContentView.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane.h"
#include "Classes/FunctionPanes/Edit/FamilyEditWidget.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane_PersonContext.h"
#include "Classes/FunctionPanes/Edit/PersonEditWidget.h"
#include "Classes/FunctionPanes/Edit/SourceObjectsContentView_SourceObjectsContentView.h"
#include "Platform/Base/ClassRegistry.h"

// To add a section, include its header and register it under its exact class name with the name of
// its parent class. Both names are plain strings, so a typo still compiles and only shows when
// something looks the name up at run time. A renamed C++ class needs its string changed in step,
// since nothing ties the two together.
void registerClassesEditClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // This entry comes first because three panes below name it as their parent: the person sheet,
    // the family sheet and the interactive tree. The template argument picks the kind of class.
    // This adapter is for whole panes, BaseEditSheetContentSubViewClassOf is for the sections of a
    // sheet, and BaseFunctionPaneContainerSubViewControllerClassOf is for views placed inside a
    // pane.
    registry.registerClass<BaseFunctionPaneControllerClassOf<BasePersonAwareEditPane>>(
        QStringLiteral("BasePersonAwareEditPane"), QStringLiteral("BaseFunctionPaneController"));
    // Panes with a C++ class of their own are entered under their PaneName constant from here on,
    // so the registry and any code that uses the constant share one spelling. The chain of parents
    // for this pane runs through BasePersonAwareEditPane to BaseFunctionPaneController.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditPersonSheetPane>>(
        EditPersonSheetPane::PaneName, QStringLiteral("BasePersonAwareEditPane"));
    EditPersonSheetPane::registerNib();
    // The tabbed quick-edit widgets' frame and tabs nibs.
    BaseTabbedEditWidget::registerNib();
    // The two widgets get no class entry in this function, only their nibs. The
    // BaseTabbedEditWidget constructor registers the frame nib again, so the call above has to
    // stay harmless when repeated. These two calls supply the tabs nibs that are loaded into that
    // frame.
    PersonEditWidget::registerNib();
    FamilyEditWidget::registerNib();
    // The person sheet's own sections, made by the sheet by name.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonSheetPane_TitleContentView>>(
        QStringLiteral("EditPersonSheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    // The parent name sets which shared base a section is entered under. The person sheet has one
    // large title, one control matrix and four lists, and the other sheets are put together from
    // the same few bases.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonSheetPane_NameContentView>>(
        QStringLiteral("EditPersonSheetPane_NameContentView"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonSheetPane_PersonEventsContentView>>(
        QStringLiteral("EditPersonSheetPane_PersonEventsContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonSheetPane_PersonFactsContentView>>(
        QStringLiteral("EditPersonSheetPane_PersonFactsContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonSheetPane_AdditionalNamesContentView>>(
        QStringLiteral("EditPersonSheetPane_AdditionalNamesContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    // The family sheet has a section with the same ending, entered below as a different class.
    // Only the pane prefix keeps the two names apart, so it must stay in both strings.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonSheetPane_FamilyEventsContentView>>(
        QStringLiteral("EditPersonSheetPane_FamilyEventsContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    // ensureClass gets a name and a parent but no C++ type, unlike the registerClass calls around
    // it. Five sheets have a placeholder entered this way, all under the same parent: person,
    // family, to-do, source and place.
    registry.ensureClass(QStringLiteral("EditPersonSheetPaneNoPersonsPlaceholderView"),
                         QStringLiteral("BaseEditSheetViewPlaceholderView"));
    // The family sheet's events section.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditFamilySheetPane_FamilyEventsContentView>>(
        QStringLiteral("EditFamilySheetPane_FamilyEventsContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    // The family sheet's partner sections: one class, a subclass per partner key.
    registry.ensureClass(QStringLiteral("EditFamilySheetPane_ParentContentView"), QStringLiteral("BaseEditSheetTitledContentSubView"));
    // Man and woman are two names under one common parent, which goes in first because both refer
    // to it. The chain for the man reads EditFamilySheetPane_ManContentView,
    // EditFamilySheetPane_ParentContentView, BaseEditSheetTitledContentSubView. Renaming the
    // middle class means changing three strings: its own entry and the parent given in these two.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditFamilySheetPane_ManContentView>>(
        QStringLiteral("EditFamilySheetPane_ManContentView"), QStringLiteral("EditFamilySheetPane_ParentContentView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditFamilySheetPane_WomanContentView>>(
        QStringLiteral("EditFamilySheetPane_WomanContentView"), QStringLiteral("EditFamilySheetPane_ParentContentView"));
    // The family pane, its placeholder and its title section.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditFamilySheetPane>>(
        EditFamilySheetPane::PaneName, QStringLiteral("BasePersonAwareEditPane"));
    EditFamilySheetPane::registerNib();
    // The sheet's other sections are entered above the pane and this one below it. Neither order
    // matters to the entries, since a section names its base section as parent and not the pane it
    // appears in.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditFamilySheetPane_TitleContentView>>(
        QStringLiteral("EditFamilySheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    // The ending of a placeholder's name does not follow from the pane's name by a fixed rule: the
    // person sheet uses the plural NoPersons, this one the singular NoFamily. Copy the string
    // exactly when referring to it.
    registry.ensureClass(QStringLiteral("EditFamilySheetPaneNoFamilyPlaceholderView"),
                         QStringLiteral("BaseEditSheetViewPlaceholderView"));
    // The person fact pane and its own sections.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditPersonFactSheetPane>>(
        EditPersonFactSheetPane::PaneName, QStringLiteral("BaseFunctionPaneController"));
    // The fact pane just entered sits directly under BaseFunctionPaneController, so its chain does
    // not pass through BasePersonAwareEditPane even though it deals with a person's fact. The two
    // event panes and the to-do, source and place panes are entered the same way.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonFactSheetPane_TitleContentView>>(
        QStringLiteral("EditPersonFactSheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonFactSheetPane_FactPropertiesContentView>>(
        QStringLiteral("EditPersonFactSheetPane_FactPropertiesContentView"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    // The to-do sheet's sections and its placeholder.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditToDoSheetPane_TitleContentView>>(
        QStringLiteral("EditToDoSheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    // Only the sections and the placeholder of the to-do sheet are entered here. The pane itself
    // and its nib follow further down, after the interactive tree, so renaming or removing the
    // sheet means changing both places.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditToDoSheetPane_InformationContentView>>(
        QStringLiteral("EditToDoSheetPane_InformationContentView"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditToDoSheetPane_ToDoObjectsContentView>>(
        QStringLiteral("EditToDoSheetPane_ToDoObjectsContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    registry.ensureClass(QStringLiteral("EditToDoSheetPaneNoToDoPlaceholderView"), QStringLiteral("BaseEditSheetViewPlaceholderView"));
    // The place sheet's own sections.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPlaceSheetPane_TitleContentView>>(
        QStringLiteral("EditPlaceSheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPlaceSheetPane_NameContentView>>(
        QStringLiteral("EditPlaceSheetPane_NameContentView"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    // Name and coordinates are separate sections with the same parent, so the place sheet has two
    // control matrix sections where the person sheet has one. The map is not among these sections;
    // it is entered below as a class of its own kind.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPlaceSheetPane_CoordinateContentView>>(
        QStringLiteral("EditPlaceSheetPane_CoordinateContentView"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPlaceSheetPane_EventsContentView>>(
        QStringLiteral("EditPlaceSheetPane_EventsContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    // The person and family event panes and their own sections.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditPersonEventSheetPane>>(
        EditPersonEventSheetPane::PaneName, QStringLiteral("BaseFunctionPaneController"));
    // The title and properties sections of both event panes have no header of their own in the
    // include list, so their types arrive through one of the other includes. Removing an include
    // that looks unneeded can therefore break these entries.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonEventSheetPane_TitleContentView>>(
        QStringLiteral("EditPersonEventSheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPersonEventSheetPane_EventPropertiesContentView>>(
        QStringLiteral("EditPersonEventSheetPane_EventPropertiesContentView"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    // The family event pane repeats the person event pane entry for entry: the pane, a large title
    // and a control matrix of event properties. The classes are separate, so a change made to one
    // set of entries does not reach the other.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditFamilyEventSheetPane>>(
        EditFamilyEventSheetPane::PaneName, QStringLiteral("BaseFunctionPaneController"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditFamilyEventSheetPane_TitleContentView>>(
        QStringLiteral("EditFamilyEventSheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditFamilyEventSheetPane_EventPropertiesContentView>>(
        QStringLiteral("EditFamilyEventSheetPane_EventPropertiesContentView"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    // The interactive tree and its tree sub-view.
    registry.registerClass<BaseFunctionPaneControllerClassOf<MyTreeEditPane>>(MyTreeEditPane::PaneName,
                                                                              QStringLiteral("BasePersonAwareEditPane"));
    MyTreeEditPane::registerNib();
    // The sub-view's name is a constant of the pane, not of the sub-view class, so the pane and
    // the registry can share one spelling. The media panes do the same with their own constants,
    // such as PictureSubViewName. The pane and this sub-view each have a nib, hence the two
    // registerNib calls.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<MyTreeEditPane_PersonContext>>(
        MyTreeEditPane::PersonContextSubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    MyTreeEditPane_PersonContext::registerNib();
    // The to-do pane.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditToDoSheetPane>>(EditToDoSheetPane::PaneName,
                                                                                 QStringLiteral("BaseFunctionPaneController"));
    EditToDoSheetPane::registerNib();
    // The source pane, its own sections and its placeholder.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditSourceSheetPane>>(EditSourceSheetPane::PaneName,
                                                                                   QStringLiteral("BaseFunctionPaneController"));
    EditSourceSheetPane::registerNib();
    // One more section of the source sheet, the list of records that cite the source, is not in
    // this group. It is entered near the end of the function, under a name that does not begin
    // with the pane's name.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditSourceSheetPane_TitleContentView>>(
        QStringLiteral("EditSourceSheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditSourceSheetPane_InformationContentView>>(
        QStringLiteral("EditSourceSheetPane_InformationContentView"), QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    registry.ensureClass(QStringLiteral("EditSourceSheetPaneNoSourcePlaceholderView"), QStringLiteral("BaseEditSheetViewPlaceholderView"));
    // The place pane and its placeholder.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditPlaceSheetPane>>(EditPlaceSheetPane::PaneName,
                                                                                  QStringLiteral("BaseFunctionPaneController"));
    EditPlaceSheetPane::registerNib();
    registry.ensureClass(QStringLiteral("EditPlaceSheetPaneNoPlacePlaceholderView"), QStringLiteral("BaseEditSheetViewPlaceholderView"));
    // The place pane's map, laid out by the pane while its class answers that it can show one.
    registry.registerClass<EditPlaceSheetPane_MapSubViewClass>();
    // The map's class entry above passes neither a name nor a parent, because
    // EditPlaceSheetPane_MapSubViewClass is a class description of its own rather than the shared
    // sub-view adapter. A change to how the map is registered therefore starts in that type and
    // not in this function.
    EditPlaceSheetPane_MapSubView::registerNib();
    // The media panes' base and its shared sections, then the picture pane,
    // its viewer and its sections.
    registry.ensureClass(QStringLiteral("BaseEditMediaSheetPane"), QStringLiteral("BaseFunctionPaneController"));
    // The shared media pane and its two shared sections go in ahead of the picture, PDF,
    // web-address, audio and video panes, each of which names all three as parents. The picture
    // title, for example, has the chain EditPictureMediaSheetPane_TitleContentView,
    // BaseEditMediaSheetPane_TitleContentView, BaseLargeTitleContentSubView.
    registry.ensureClass(QStringLiteral("BaseEditMediaSheetPane_TitleContentView"), QStringLiteral("BaseLargeTitleContentSubView"));
    registry.ensureClass(QStringLiteral("BaseEditMediaSheetPane_InformationContentView"),
                         QStringLiteral("BaseEditSheetControlMatrixContentSubView"));
    // The five media panes follow one pattern, which a new kind of medium can copy: the pane, its
    // sub-view, the sub-view's nib, then the title and information sections. That is four class
    // entries and one nib call per pane, or twenty entries and five nib calls together.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditPictureMediaSheetPane>>(EditPictureMediaSheetPane::PaneName,
                                                                                         QStringLiteral("BaseEditMediaSheetPane"));
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<EditPictureMediaSheetPane_PictureSubView>>(
        EditPictureMediaSheetPane::PictureSubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    // This nib belongs to the sub-view, not to the pane. None of the five media panes has a nib
    // call for the pane itself in this function, unlike the person, family, to-do, source and
    // place panes.
    EditPictureMediaSheetPane_PictureSubView::registerNib();
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPictureMediaSheetPane_TitleContentView>>(
        QStringLiteral("EditPictureMediaSheetPane_TitleContentView"), QStringLiteral("BaseEditMediaSheetPane_TitleContentView"));
    // The parent is the shared media section, not the control matrix base directly. Naming
    // BaseEditSheetControlMatrixContentSubView here would drop the media level from the chain.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPictureMediaSheetPane_InformationContentView>>(
        QStringLiteral("EditPictureMediaSheetPane_InformationContentView"),
        QStringLiteral("BaseEditMediaSheetPane_InformationContentView"));
    // The PDF pane, its page view and its sections.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditPDFMediaSheetPane>>(EditPDFMediaSheetPane::PaneName,
                                                                                     QStringLiteral("BaseEditMediaSheetPane"));
    // The page view is a sub-view controller placed in the pane and not a section of the sheet, so
    // it takes the container adapter and the container parent. The sections below go back to the
    // section adapter.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<EditPDFMediaSheetPane_PDFSubView>>(
        EditPDFMediaSheetPane::PDFSubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    EditPDFMediaSheetPane_PDFSubView::registerNib();
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPDFMediaSheetPane_TitleContentView>>(
        QStringLiteral("EditPDFMediaSheetPane_TitleContentView"), QStringLiteral("BaseEditMediaSheetPane_TitleContentView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditPDFMediaSheetPane_InformationContentView>>(
        QStringLiteral("EditPDFMediaSheetPane_InformationContentView"), QStringLiteral("BaseEditMediaSheetPane_InformationContentView"));
    // The web-address pane, its web view and its sections.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditURLMediaSheetPane>>(EditURLMediaSheetPane::PaneName,
                                                                                     QStringLiteral("BaseEditMediaSheetPane"));
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<EditURLMediaSheetPane_URLSubView>>(
        EditURLMediaSheetPane::URLSubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    EditURLMediaSheetPane_URLSubView::registerNib();
    // The type argument and the string have to name the same class. Both sections of this pane are
    // told apart from those of the other media panes only by the prefix EditURLMediaSheetPane.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditURLMediaSheetPane_TitleContentView>>(
        QStringLiteral("EditURLMediaSheetPane_TitleContentView"), QStringLiteral("BaseEditMediaSheetPane_TitleContentView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditURLMediaSheetPane_InformationContentView>>(
        QStringLiteral("EditURLMediaSheetPane_InformationContentView"), QStringLiteral("BaseEditMediaSheetPane_InformationContentView"));
    // The audio pane, its player and its sections.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditAudioMediaSheetPane>>(EditAudioMediaSheetPane::PaneName,
                                                                                       QStringLiteral("BaseEditMediaSheetPane"));
    // Audio and video have the same shape but separate sub-view classes, name constants and nibs,
    // so a change to how a player is registered has to be made in both groups.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<EditAudioMediaSheetPane_AudioSubView>>(
        EditAudioMediaSheetPane::AudioSubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    EditAudioMediaSheetPane_AudioSubView::registerNib();
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditAudioMediaSheetPane_TitleContentView>>(
        QStringLiteral("EditAudioMediaSheetPane_TitleContentView"), QStringLiteral("BaseEditMediaSheetPane_TitleContentView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditAudioMediaSheetPane_InformationContentView>>(
        QStringLiteral("EditAudioMediaSheetPane_InformationContentView"),
        QStringLiteral("BaseEditMediaSheetPane_InformationContentView"));
    // The video pane, its player and its sections.
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditVideoMediaSheetPane>>(EditVideoMediaSheetPane::PaneName,
                                                                                       QStringLiteral("BaseEditMediaSheetPane"));
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<EditVideoMediaSheetPane_VideoSubView>>(
        EditVideoMediaSheetPane::VideoSubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    EditVideoMediaSheetPane_VideoSubView::registerNib();
    // When a group is copied, each entry has two places to change, the type argument and the
    // string. An audio type left under a video string would still compile, and the video name
    // would then lead to the audio section.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditVideoMediaSheetPane_TitleContentView>>(
        QStringLiteral("EditVideoMediaSheetPane_TitleContentView"), QStringLiteral("BaseEditMediaSheetPane_TitleContentView"));
    registry.registerClass<BaseEditSheetContentSubViewClassOf<EditVideoMediaSheetPane_InformationContentView>>(
        QStringLiteral("EditVideoMediaSheetPane_InformationContentView"),
        QStringLiteral("BaseEditMediaSheetPane_InformationContentView"));
    // The source sheet's citing records section and the repositories sheet.
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SourceObjectsContentView_SourceObjectsContentView>>(
        QStringLiteral("SourceObjectsContentView_SourceObjectsContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
    // The repositories sheet is entered the way the place map is, through a class description of
    // its own with no name or parent given here. None of the three shared adapters is involved, so
    // its registered name cannot be read from this function.
    registry.registerClass<EditSourceRepositoriesSheetClass>();
    EditSourceRepositoriesSheet::registerNib();
}
