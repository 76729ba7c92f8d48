#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Platform/UI/Layer.h"

#include <QPointer>
#include <QVariant>

class ImageLayer;
class PersonContextView;
class TextButtonLayer;

namespace Platform {
class TextLayer;
}

// The interactive tree's sub-view: it hosts the tree view (its nib's outlet
// "personContextView") and, while the tree has no person at all, lays the
// empty-tree overlay over it: a headline with an explanation, a picture, and
// a button that adds the first person (plus, in the main window and once the
// research assistant exists, one that opens the research assistant).
//
// The overlay is built once and laid out by this controller (the overlay
// layer's delegate): the picture fills the upper 60 % and the headline the
// lower 40 % of the overlay inset by 25 points, the buttons (220 by 32)
// centred on the bottom edge of that inset area. Layer changes in the
// overlay never animate.
//
// The pane shows and hides the overlay as its selection changes; this
// controller shows it when it is added to a tree without persons.
//
// Main thread only.
class MyTreeEditPane_PersonContext : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static constexpr double overlayInset = 25;
    static constexpr double overlayButtonWidth = 220;
    static constexpr double overlayButtonHeight = 32;
    static constexpr double overlayButtonGap = 8;

    explicit MyTreeEditPane_PersonContext(QObject* parent = nullptr);
    ~MyTreeEditPane_PersonContext() override;

    static void registerNib();

    // --- class operations
    static QString subViewDisplayNameForClass();
    // "minFrameSize" {420, 200}, "maxFrameSize" the largest float both ways.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseFunctionPaneContainerSubViewController
    QString nibName() const override { return QStringLiteral("MyTreeEditPane_PersonContext.nib"); }
    bool showHeaderTab() const override { return false; }
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void subViewDidAddToContainerView() override;
    void subViewWillBeRemoved() override;

    // The nib's outlet.
    PersonContextView* personContextView() const { return personContextView_.data(); }
    Q_INVOKABLE void setPersonContextView(PersonContextView* view) { personContextView_ = view; }

    // --- the empty-tree overlay (built on first use)
    Platform::Ref<Platform::Layer> noPersonsOverlayLayer();
    Platform::TextLayer* headlineLayer() const { return headlineLayer_.get(); }
    ImageLayer* imageLayer() const { return imageLayer_.get(); }
    TextButtonLayer* addStartPersonButtonLayer() const { return addStartPersonButtonLayer_.get(); }
    TextButtonLayer* startResearchAssistantButtonLayer() const { return startResearchAssistantButtonLayer_.get(); }

    // The add button's action: a new person becomes the tree's start person
    // and its edit widget opens a moment later.
    Q_INVOKABLE void addStartPerson();
    // The research button's action: the sidebar shows the research assistant.
    Q_INVOKABLE void openResearchAssistant();

    // --- the overlay layer's delegate
    Q_INVOKABLE void layoutSublayersOfLayer(Platform::Layer* layer);
    Q_INVOKABLE QVariant actionForLayer(Platform::Layer* layer, QString key);

private:
    QPointer<PersonContextView> personContextView_;
    Platform::Ref<Platform::Layer> noPersonsPresentOverlayLayer_;
    Platform::Ref<Platform::TextLayer> headlineLayer_;
    Platform::Ref<ImageLayer> imageLayer_;
    Platform::Ref<TextButtonLayer> addStartPersonButtonLayer_;
    Platform::Ref<TextButtonLayer> startResearchAssistantButtonLayer_;
};
