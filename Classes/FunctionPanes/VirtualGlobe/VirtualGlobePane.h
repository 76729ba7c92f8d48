#pragma once

#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariant>

class BaseObject;
class ButtonBarButton;
class VirtualGlobePane_MainView;
class VirtualGlobePane_PersonSelection;

namespace Platform {
class ClassRegistry;
}

// The virtual globe: a multi-view options pane with the globe view at the left
// ("VirtualGlobePane_MainView" at "L;0.99;V") and the person list at the
// right ("VirtualGlobePane_PersonSelection" at "R"). Its settings (lights,
// stars, connection lines, tile set, time frame) are edited in the options
// popover; the globe and the pins read them every frame, and a change of the
// time frame rebuilds the list.
class VirtualGlobePane : public BaseOptionsFunctionPaneController, public VirtualGlobeFunctionPaneInterface {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("VirtualGlobePane");
    static inline const QString StringsTable = QStringLiteral("VirtualGlobePane");
    static inline const QString OptionsNibName = QStringLiteral("VirtualGlobeOptionsPresenter.nib");

    explicit VirtualGlobePane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~VirtualGlobePane() override;

    // --- class operations
    static QVariant classDefaultValueForKey(const QString& key);
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static bool displayLoadingScreenPriorToOpen() { return true; }
    static bool supportsLayerBackedView() { return false; }
    // Registers the pane, its sub-views and its nibs.
    static void registerClasses(Platform::ClassRegistry& registry);
    // The options popover's settings, in the order it shows them.
    static QStringList optionKeys();

    // --- pane framework
    QString nibName() const override { return QStringLiteral("VirtualGlobePane.nib"); }
    QString optionsNibName() const override { return OptionsNibName; }
    void nibDidLoad() override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void populateBottomButtonBar(ButtonBar* bar) override;
    void preferenceValueForKeyHasBeenChanged(const QString& key) override;

    // VirtualGlobeFunctionPaneInterface: the pane's settings as the globe reads them.
    QVariant settingForKey(const QString& key) const override;

    // --- parts
    VirtualGlobePane_MainView* mainView() const;
    VirtualGlobePane_PersonSelection* personSelection() const;
    ButtonBarButton* zoomInButton() const { return zoomInButton_.data(); }
    ButtonBarButton* zoomOutButton() const { return zoomOutButton_.data(); }

    Q_INVOKABLE void zoomIn(QObject* sender = nullptr);
    Q_INVOKABLE void zoomOut(QObject* sender = nullptr);
    void rebuild();
    // Opens the person's edit pane in the path.
    void personSelectionDoubleClickedPerson(BaseObject* person);

private:
    QPointer<ButtonBarButton> zoomInButton_;
    QPointer<ButtonBarButton> zoomOutButton_;
};
