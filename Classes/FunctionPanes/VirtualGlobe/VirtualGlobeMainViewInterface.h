#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class FunctionPaneContainerView;

// What the globe view reads from the pane it shows in, through its main
// sub-view controller: the pane's settings by key and the camera the sub-view
// stored in the pane description's local attributes ("rotationX",
// "rotationY", "scale"). The globe pane implements these; tests give the view
// a small pane of their own.
class VirtualGlobeFunctionPaneInterface {
public:
    virtual ~VirtualGlobeFunctionPaneInterface() = default;
    // An invalid QVariant for a key the pane does not know.
    virtual QVariant settingForKey(const QString& key) const = 0;
};

class VirtualGlobeMainViewInterface {
public:
    virtual ~VirtualGlobeMainViewInterface() = default;
    virtual VirtualGlobeFunctionPaneInterface* functionPane() const = 0;
    // The pane description's local attributes.
    virtual QVariantMap localFunctionPaneAttributes() const = 0;
    // The container of the pane's sub-views, where the globe finds the person
    // list; null without one.
    virtual FunctionPaneContainerView* functionPaneContainerView() const { return nullptr; }
};
