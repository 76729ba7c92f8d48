#pragma once

#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"
#include "OrvantaCore/VirtualTree/VirtualTreeControllerDelegateProtocol.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class ButtonBarButton;
class ButtonBarPopUpButton;
class Person;
class VirtualTreeController;
class VirtualTreeDiagramPane_MainViewController;

namespace Platform {
class ClassRegistry;
class ManagedObjectContext;
class TextField;
template <class T>
class Ref;
}

// The three-dimensional family tree: a multi-view options pane with the tree
// engine's OpenGL view at the left ("VirtualTreeDiagramPane_MainViewController"
// at "L;0.99;V"), the shared person list at the right
// ("SharedSubView_SectionedPersonList" at "R") and the navigation pads below
// the list ("VirtualTreeDiagramPane_Navigation" at "R/L;0.99;H").
//
// The pane owns the engine (VirtualTreeController::create, so tests can put a
// recording one in its place) and hands it the thirteen display settings at
// start and on every change. The person chosen in the list is the one the tree
// centres on and the description's "personObject"; a person picked in the tree
// is selected in the list, which calls back here and finds it already shown.
// Each new person chosen while a tree is shown adds one history entry; taking
// a description in place (Back, Forward) adds none.
//
// Handoff carries the list's person under "personID"; it is taken only when it
// is a well-formed ID of this document's store naming a live person.
class VirtualTreeDiagramPane : public BaseOptionsFunctionPaneController,
                               public SharedSubView_SectionedPersonListProtocol,
                               public VirtualTreeControllerDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("VirtualTreeDiagramPane");
    static inline const QString StringsTable = QStringLiteral("VirtualTreeDiagramPane");
    static inline const QString PersonObjectKey = QStringLiteral("personObject");
    static inline const QString MainViewSubViewName = QStringLiteral("VirtualTreeDiagramPane_MainViewController");
    static inline const QString PersonListSubViewName = QStringLiteral("SharedSubView_SectionedPersonList");
    static inline const QString NavigationSubViewName = QStringLiteral("VirtualTreeDiagramPane_Navigation");
    static inline const QString CollectModeKey = QStringLiteral("collectMode");

    explicit VirtualTreeDiagramPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~VirtualTreeDiagramPane() override;

    // --- class operations
    static QString nameForSavingPreferences() { return QStringLiteral("VirtualTreeDiagramPaneV2"); }
    static QVariant classDefaultValueForKey(const QString& key);
    // The engine's settings in the order they are handed to it at start.
    static QStringList engineSettingKeys();
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static bool displayLoadingScreenPriorToOpen() { return true; }
    static bool supportsLayerBackedView() { return false; }
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return PaneName; }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    // The live person a "personID" names in context: null for an empty,
    // malformed or foreign ID, a deleted object and anything but a person.
    static Platform::Ref<Person> handoffPerson(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);
    static Person* personOfDescription(FunctionPaneDescription* description);
    // Registers the pane and its nibs (the options presenter's too).
    static void registerClasses(Platform::ClassRegistry& registry);

    // --- pane framework
    QString nibName() const override { return QStringLiteral("VirtualTreeDiagramPane.nib"); }
    QString optionsNibName() const override { return QStringLiteral("VirtualTreeDiagramOptionsPresenter.nib"); }
    void nibDidLoad() override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void populateBottomButtonBar(ButtonBar* bar) override;
    void preferenceValueForKeyHasBeenChanged(const QString& key) override;
    bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const override;
    void updateWithFunctionPaneDescription(FunctionPaneDescription* description) override;
    QVariantMap handoffUserInformation() const override;
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override;

    // --- parts
    VirtualTreeController* virtualTreeController() const { return virtualTreeController_.get(); }
    SharedSubView_SectionedPersonList* sectionedPersonList() const;
    VirtualTreeDiagramPane_MainViewController* mainViewController() const;
    Platform::TextField* searchField() const { return searchField_.data(); }
    ButtonBarPopUpButton* collectModePopUpButton() const { return collectModePopUpButton_.data(); }
    ButtonBarButton* personScopeButton() const { return personScopeButton_.data(); }
    bool isCurrentlyUpdatingFunctionPaneDescription() const { return isCurrentlyUpdatingFunctionPaneDescription_; }
    // The person the engine shows: the selected object's when it stands for a person.
    Person* personShownInTree() const;

    // --- person list
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList* list, Person* person) override;
    Q_INVOKABLE QVariant personToSelectInitiallyForSectionedPersonList(QObject* list);
    Q_INVOKABLE void personListDidClickEditButtonForPerson(QVariant person);
    Q_INVOKABLE bool showPersonListSubViewHeader() { return true; }

    // --- engine delegate
    void mainOpenGLViewDidChangeSelection() override;

    // --- bar
    // Marks the collect-mode menu's item standing for code, unmarks the others.
    void updateCollectModeWithSelectedCollectMode(qint64 code);
    Q_INVOKABLE void collectModeChanged(QObject* sender);
    Q_INVOKABLE void openPersonScopeWidget(QObject* sender);
    Q_INVOKABLE void personScopeWidgetDidCommit(QObject* widget);

private:
    void passSettingToEngine(const QString& key);

    std::unique_ptr<VirtualTreeController> virtualTreeController_;
    QPointer<Platform::TextField> searchField_;
    QPointer<ButtonBarPopUpButton> collectModePopUpButton_;
    QPointer<ButtonBarButton> personScopeButton_;
    bool isCurrentlyUpdatingFunctionPaneDescription_ = false;
};
