#pragma once

#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/TextLayer.h"

#include <QImage>
#include <QPointer>

class SlideshowView;

// The layers a slideshow draws with. Each keeps its slideshow view without
// owning it (the view owns the layers).

// The backdrop behind everything: dark grey or white with a shading that
// darkens the top and, more strongly, the bottom edge; or plain black.
class SlideshowBackgroundLayer : public Platform::Layer {
public:
    explicit SlideshowBackgroundLayer(SlideshowView* slideshowView);
    SlideshowView* slideshowView() const { return slideshowView_.data(); }
    void drawInContext(Platform::GraphicsContext& context) override;

private:
    QPointer<SlideshowView> slideshowView_;
    // The backdrop chosen when it was first drawn: a later change of the
    // option leaves what is shown.
    int drawnBackground_ = -1;
};

// The control box (300 by 100 points): previous, play or pause, next, the
// counter above and the button that leaves full screen below.
class SlideshowControllerLayer : public CALayerResponder {
public:
    static constexpr double kWidth = 300;
    static constexpr double kHeight = 100;

    explicit SlideshowControllerLayer(SlideshowView* slideshowView);
    SlideshowView* slideshowView() const { return slideshowView_.data(); }

    void buildButtonLayers();
    // The counter, the step buttons' states and the play or pause picture.
    void update();

    void closeButtonPressed();
    void nextButtonPressed();
    void previousButtonPressed();
    // Pauses while playing; while paused plays on, or from the first object
    // when there is no next one (a finished slideshow starts again).
    void playPauseButtonPressed();

    TextButtonLayer* closeButtonLayer() const { return closeButtonLayer_.get(); }
    ButtonLayer* nextButtonLayer() const { return nextButtonLayer_.get(); }
    ButtonLayer* previousButtonLayer() const { return previousButtonLayer_.get(); }
    ButtonLayer* playPauseButtonLayer() const { return playPauseButtonLayer_.get(); }
    Platform::TextLayer* countLayer() const { return countLayer_.get(); }
    // The name of the picture the play or pause button shows.
    QString playPauseImageName() const { return playPauseImageName_; }

private:
    QPointer<SlideshowView> slideshowView_;
    Platform::Ref<TextButtonLayer> closeButtonLayer_;
    Platform::Ref<ButtonLayer> nextButtonLayer_;
    Platform::Ref<ButtonLayer> previousButtonLayer_;
    Platform::Ref<ButtonLayer> playPauseButtonLayer_;
    Platform::Ref<Platform::TextLayer> countLayer_;
    QString playPauseImageName_;
};

// Base of the layers that show one object.
class SlideshowBaseLayer : public CALayerResponder {};

// One medium framed on a white mat with a shadow; a medium that is no
// picture leaves it empty. The frame keeps clear of the slideshow's caption
// box.
class SlideshowPictureLayer : public SlideshowBaseLayer {
public:
    static constexpr double kInset = 50;
    static constexpr double kMat = 20;
    // Between the caption box and the frame (its shadow included).
    static constexpr double kCaptionGap = 16;

    // Takes the slideshow's upscaling option as it is now.
    SlideshowPictureLayer(BaseMedia* object, SlideshowView* slideshowView);
    BaseMedia* object() const { return object_.get(); }
    SlideshowView* slideshowView() const { return slideshowView_.data(); }
    // The picture of a picture medium, else null.
    QImage pictureFromObject() const;
    // Where the white frame goes in the bounds (empty without a picture):
    // fitted to the area, or, where the caption box would cover it, to the
    // part of the area below or beside the caption that shows it larger.
    QRectF frameRect() const;
    // The caption box in the layer's own space (the box of its corners), as
    // it stood when this layer was last the picture on show; empty without one.
    QRectF captionRect() const;
    void drawInContext(Platform::GraphicsContext& context) override;

private:
    BaseMediaRef object_;
    QPointer<SlideshowView> slideshowView_;
    bool upscale_ = true;
    mutable QImage picture_;
    mutable bool pictureLoaded_ = false;
    mutable QRectF captionRect_;
    // The picture at the size last drawn, so that a redraw (every frame of
    // a fade) does not scale the full picture again.
    QImage scaled_;
};

// The caption box at the top left: the medium's title, the records that
// hold it and, when the slideshow asks for it, the narrative of each person
// among them.
class SlideshowInformationLayer : public CALayerResponder {
public:
    static constexpr double kTextWidth = 300;
    static constexpr double kPadding = 8;

    explicit SlideshowInformationLayer(SlideshowView* slideshowView);
    SlideshowView* slideshowView() const { return slideshowView_.data(); }

    BaseMedia* object() const { return object_.get(); }
    // Keeps the object and rebuilds the text and the size.
    void setObject(BaseMedia* object);
    void updateContentsAndSize();
    const Platform::AttributedString& stringForObject() const { return stringForObject_; }

    void drawInContext(Platform::GraphicsContext& context) override;

private:
    QPointer<SlideshowView> slideshowView_;
    BaseMediaRef object_;
    Platform::AttributedString stringForObject_;
};
