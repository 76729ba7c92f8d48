#pragma once

#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "Platform/UI/BezierPath.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>

class MainWindowFunctionsList;
class MainWindowFunctionsListCategory;
class MainWindowFunctionsListItem;

namespace MainWindowFunctionsListLayers {
class CategoryColorObservation;
}

// The strip of category tabs at the sidebar's left edge: a plain layer that
// holds the tabs and the empty space below them.
class MainWindowFunctionsListCategoryContainerLayer : public Platform::Layer {
public:
    MainWindowFunctionsListCategoryContainerLayer() = default;
};

// The part of the strip below the last tab: a shade towards the item area
// and along the bottom edge. Holds the collapse button.
class MainWindowFunctionsListCategoryEmptySpaceLayer : public Platform::Layer {
public:
    MainWindowFunctionsListCategoryEmptySpaceLayer();
    void drawInContext(Platform::GraphicsContext& context) override;
};

// A layer drawn in its category's colour: it keeps the sidebar and the
// category, redraws when the colour setting changes and when the sidebar's
// window gains or loses main status, and never fades a redraw.
template <class Base>
class MainWindowFunctionsListCategoryColorLayer : public Base {
public:
    MainWindowFunctionsListCategoryColorLayer(MainWindowFunctionsList* functionsList,
                                              MainWindowFunctionsListCategory* category);
    ~MainWindowFunctionsListCategoryColorLayer() override;

    MainWindowFunctionsList* functionsList() const { return functionsList_.data(); }
    MainWindowFunctionsListCategory* category() const { return category_.data(); }
    QString keyForColorStringInPreferences() const { return keyForColorStringInPreferences_; }
    bool isRegisteredAsObserver() const { return isRegisteredAsObserver_; }

    QVariant actionForKey(const QString& key) override;

protected:
    QPointer<MainWindowFunctionsList> functionsList_;
    QPointer<MainWindowFunctionsListCategory> category_;

private:
    QString keyForColorStringInPreferences_;
    bool isRegisteredAsObserver_ = false;
    std::unique_ptr<MainWindowFunctionsListLayers::CategoryColorObservation> observation_;
};

// The item area of the shown category: the category's tinted gradient and
// the border towards the pane area.
class MainWindowFunctionsListContainerLayer : public MainWindowFunctionsListCategoryColorLayer<CALayerResponder> {
public:
    using MainWindowFunctionsListCategoryColorLayer::MainWindowFunctionsListCategoryColorLayer;
    void drawInContext(Platform::GraphicsContext& context) override;
};

// The highlight behind the selected row: a band in the darkened category
// colour that fades out towards the tabs (a flat fill when narrow).
class MainWindowFunctionsListSelectionLayer : public MainWindowFunctionsListCategoryColorLayer<Platform::Layer> {
public:
    using MainWindowFunctionsListCategoryColorLayer::MainWindowFunctionsListCategoryColorLayer;
    void drawInContext(Platform::GraphicsContext& context) override;
};

// One vertical tab of the strip. Its content layer carries the drawing, so
// the tab itself only orders (z position) and answers the pointer. The tab's
// frame reaches 6 points beyond the drawn body at top and bottom, where the
// selected tab's shadows fall onto its neighbours.
class MainWindowFunctionsListCategoryLayer : public CALayerResponder {
public:
    static constexpr double kTabMargin = 6;

    MainWindowFunctionsListCategoryLayer(MainWindowFunctionsList* functionsList,
                                         MainWindowFunctionsListCategory* category);
    ~MainWindowFunctionsListCategoryLayer() override;

    MainWindowFunctionsListCategory* category() const;
    MainWindowFunctionsList* functionsList() const;
    Platform::Layer* contentLayer() const { return contentLayer_.get(); }

    bool isFirstCategory() const { return isFirstCategory_; }
    void setIsFirstCategory(bool first) { isFirstCategory_ = first; }
    bool isLastCategory() const { return isLastCategory_; }
    void setIsLastCategory(bool last) { isLastCategory_ = last; }
    bool mouseIsInside() const { return mouseIsInside_; }

    // Redraws and lays the selected tab above its neighbours.
    void update();
    // The name's width in the bold system font of 13 points plus 60, at least 120.
    qint64 requiredHeight() const;
    // The drawn body: bounds inset by 6 points at top and bottom.
    static QRectF boundsForTabInBounds(const QRectF& bounds);
    static Platform::BezierPath tabPathInBounds(const QRectF& bounds);
    // Draws the tab into the current context (the content layer's drawing).
    void drawContentInContext(Platform::GraphicsContext& context);

    bool mouseEntered() override;
    bool mouseExited() override;

private:
    QPointer<MainWindowFunctionsListCategory> category_;
    QPointer<MainWindowFunctionsList> functionsList_;
    Platform::Ref<Platform::Layer> contentLayer_;
    bool isFirstCategory_ = false;
    bool isLastCategory_ = false;
    bool mouseIsInside_ = false;
};

// The count badge of a row: a centred one-line text on a rounded background.
class MainWindowFunctionsListItemCountLayer : public Platform::Layer {
public:
    MainWindowFunctionsListItemCountLayer();

    QString string() const { return string_; }
    void setString(const QString& string);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor foregroundColor() const { return foregroundColor_; }
    void setForegroundColor(const QColor& color);

    void drawInContext(Platform::GraphicsContext& context) override;
    // No action for "contentsScale" and "contents".
    QVariant actionForKey(const QString& key) override;

private:
    QString string_;
    QFont font_;
    QColor foregroundColor_{Qt::black};
};

// The row of one function: icon, name and count badge, and a separator
// along the top edge. Narrow rows (the collapsed sidebar) show the icon only.
class MainWindowFunctionsListItemLayer : public CALayerResponder {
public:
    // Rows narrower than this show only their icons.
    static constexpr double kNarrowWidth = 60;
    // The badge text waits this long when it replaces a shown number, so the
    // change shows while the badge is blurred.
    static constexpr double kCountTextDelay = 0.5;

    MainWindowFunctionsListItemLayer();
    ~MainWindowFunctionsListItemLayer() override;

    MainWindowFunctionsListItem* item() const;
    void setItem(MainWindowFunctionsListItem* item);

    AdvancedTextLayer* displayNameTextLayer() const { return displayNameTextLayer_.get(); }
    ImageLayer* iconLayer() const { return iconLayer_.get(); }
    MainWindowFunctionsListItemCountLayer* countTextLayer() const { return countTextLayer_.get(); }
    Platform::Layer* customLayerAtRightSide() const { return customLayerAtRightSide_.get(); }
    // Replaces the layer shown at the right end of the row (none by default).
    void setCustomLayerAtRightSide(Platform::Layer* layer);

    // Shows the item's icon, name, selection state and number, then lays out.
    void update();
    void layoutSublayers() override;
    void drawInContext(Platform::GraphicsContext& context) override;
    // Flashes the badge green (up) or red (down) and blurs it there and
    // back; nothing while a flash still runs.
    void animateDisplayNumber(bool wentUp);
    void animateBecomeSelected() {}

    bool mouseEntered() override { return true; }
    bool mouseExited() override { return true; }

private:
    void makeSublayers();
    void setCountText(const QString& text);

    QPointer<MainWindowFunctionsListItem> item_;
    Platform::Ref<AdvancedTextLayer> displayNameTextLayer_;
    Platform::Ref<ImageLayer> iconLayer_;
    Platform::Ref<MainWindowFunctionsListItemCountLayer> countTextLayer_;
    Platform::Ref<Platform::Layer> customLayerAtRightSide_;
    // Delayed badge texts die with the layer.
    std::unique_ptr<QObject> delayContext_;
};
