#pragma once

#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Layers/ContentLayers.h"

#include <QImage>
#include <QPointer>
#include <QString>

// Stands for the pane container controller, which only holds a placeholder
// and calls its hooks.
class PathPaneContainerController;

// The layer-backed base of the views a pane container shows when no pane can
// be shown. A new placeholder is 500 by 500 points at (0, 0); subclasses make
// their layers in buildContentViews (calling the base first) and place them
// in layoutContentViews, which runs on every later frame change.
//
// C++ cannot dispatch to a subclass from the base's constructor, so a
// concrete subclass calls finishInit() at the end of its own constructor;
// that builds the content once.
class BasePathPaneContainerControllerPlaceholder : public BaseCALayerNSView {
    Q_OBJECT

public:
    explicit BasePathPaneContainerControllerPlaceholder(QWidget* parent = nullptr);
    ~BasePathPaneContainerControllerPlaceholder() override;

    PathPaneContainerController* pathPaneContainerController() const { return pathPaneContainerController_; }
    void setPathPaneContainerController(PathPaneContainerController* controller)
    {
        pathPaneContainerController_ = controller;
    }

    // The window's backing scale changed: every layer follows it.
    Q_INVOKABLE void viewDidChangeBackingProperties();
    // The view's frame changed (its own notification): lays out again.
    void boundsDidChange();

    // --- hooks
    virtual void buildContentViews() {}
    virtual void layoutContentViews() {}
    // Right after the container controller added the view.
    virtual void didAddToPathPaneContainerController() {}
    // Right before the container controller removes the view.
    virtual void willBeRemovedFromPathPaneContainerController() {}

protected:
    void finishInit();

private:
    PathPaneContainerController* pathPaneContainerController_ = nullptr; // not owned
    bool built_ = false;
};

// A large faint picture above a text, both sliding in from the sides and
// fading to their final opacities when the container adds the view.
class PathPaneContainerControllerTextAndImagePlaceholder : public BasePathPaneContainerControllerPlaceholder {
    Q_OBJECT

public:
    explicit PathPaneContainerControllerTextAndImagePlaceholder(QWidget* parent = nullptr);
    ~PathPaneContainerControllerTextAndImagePlaceholder() override;

    QImage image() const;
    void setImage(const QImage& image);
    QString text() const;
    void setText(const QString& text);

    void makeContainerLayerVisible();

    void buildContentViews() override;
    void layoutContentViews() override;
    void didAddToPathPaneContainerController() override;

    Platform::Layer* containerLayer() const { return containerLayer_.get(); }
    ImageLayer* imageLayer() const { return imageLayer_.get(); }
    AdvancedTextLayer* textLayer() const { return textLayer_.get(); }

private:
    Platform::Ref<Platform::Layer> containerLayer_;
    Platform::Ref<ImageLayer> imageLayer_;
    Platform::Ref<AdvancedTextLayer> textLayer_;
};
