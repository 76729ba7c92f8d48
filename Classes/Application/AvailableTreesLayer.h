#pragma once

#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Services/DatabasesManager.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class AvailableTreeLayer;
class AvailableTreesLayer;
class BaseAvailableTreeLayer;
class CustomSaveSheetController;
class DownloadingAvailableTreeLayer;
class ProgressIndicatorLayer;

namespace Platform {
class Window;
}

// The QObject side of a card or of the strip: it owns their notification
// observations (they end with it) and stands in for them where a QObject is
// asked for (the rename sheet's delegate, the sender of an action). Owned by
// the layer it serves; the layer tells it when it goes.
class AvailableTreesLayerProxy : public QObject {
    Q_OBJECT
public:
    explicit AvailableTreesLayerProxy(AvailableTreeLayer* card = nullptr) : card_(card) {}
    void layerWillGo() { card_ = nullptr; }

    // The rename sheet's save callback, passed on to the card.
    Q_INVOKABLE void saveChanges(QObject* sheet);

private:
    AvailableTreeLayer* card_;
};

// The mask of the strip's visible band: opaque in the middle, fading out
// over the outer 40 points on either side (fully clear in the outer 8).
class AvailableTreesLayerTransformMaskLayer : public Platform::Layer {
public:
    AvailableTreesLayerTransformMaskLayer();
    void drawInContext(Platform::GraphicsContext& context) override;
};

// The horizontally scrolling strip of tree cards on the start-up window: the
// new-tree card first, then one card per tree database the databases manager
// knows, most recently changed first. Two arrows at its ends step the row by
// one card; the wheel (horizontal, or vertical when there is no horizontal
// movement) scrolls it freely between its ends. A row narrower than the
// strip is centred.
//
// The list follows AvailableDatabasesChangedNotification while updates are
// enabled (between startUpdates and suspendUpdates); it never edits its
// cards after an action of theirs, it waits for the manager's notice.
//
// Every card shows its sheets on windowForSheet (not owned). Main thread only.
class AvailableTreesLayer : public CALayerResponder {
public:
    static constexpr double kCardWidth = 215;
    static constexpr double kCardStep = 225;          // card width + 10 between cards
    static constexpr double kFirstCardX = 34;         // before the first card
    static constexpr double kCardVerticalInset = 15;  // above and below the cards
    static constexpr double kArrowSize = 24;
    static constexpr double kArrowRepeatInterval = 0.5;

    // initWithWindowForSheet:
    explicit AvailableTreesLayer(Platform::Window* windowForSheet);
    ~AvailableTreesLayer() override;

    Platform::Window* windowForSheet() const;

    // --- the list
    // Enables updates and rebuilds the cards.
    void startUpdates();
    // Disables updates; the cards stay as they are.
    void suspendUpdates();
    bool updatesEnabled() const { return updatesEnabled_; }
    void databasesChangedNotification();
    // Rebuilds the list from the databases manager (nothing while updates are disabled).
    void updateAvailableTreeLayers();
    // The first card of that kind showing exactly this info object, or null.
    AvailableTreeLayer* treeLayerForDatabaseInfo(const DatabasesManagerDatabaseInfo* info) const;
    DownloadingAvailableTreeLayer* downloadingTreeLayerForDatabaseInfo(const DatabasesManagerDatabaseInfo* info) const;
    // The cards in display order.
    QList<BaseAvailableTreeLayer*> availableTreeLayers() const;

    // --- geometry and scrolling
    void layoutSublayers() override;
    void layoutTreeLayers();
    void updateTransformLayer();
    // Whether the card lies entirely inside the visible band; null never does.
    bool isTreeLayerVisible(const Platform::Layer* layer) const;
    void next(Platform::Layer* sender);
    void previous(Platform::Layer* sender);
    bool scrollWheelChanged(const QPointF& delta) override;

    double xPosition() const { return xPosition_; }
    double maxXPosition() const { return maxXPosition_; }
    Platform::Layer* transformLayer() const { return transformLayer_.get(); }
    Platform::Layer* innerTransformLayer() const { return innerTransformLayer_.get(); }
    AvailableTreesLayerTransformMaskLayer* transformMaskLayer() const { return transformMaskLayer_.get(); }
    ButtonLayer* nextButton() const { return nextButton_.get(); }
    ButtonLayer* previousButton() const { return previousButton_.get(); }

private:
    void addCard(BaseAvailableTreeLayer* card);

    QPointer<Platform::Window> windowForSheet_;
    QList<Platform::Ref<BaseAvailableTreeLayer>> availableTreeLayers_;
    Platform::Ref<Platform::Layer> transformLayer_;
    Platform::Ref<Platform::Layer> innerTransformLayer_;
    Platform::Ref<AvailableTreesLayerTransformMaskLayer> transformMaskLayer_;
    double xPosition_ = 0;
    double maxXPosition_ = 0;
    Platform::Ref<ButtonLayer> nextButton_;
    Platform::Ref<ButtonLayer> previousButton_;
    bool updatesEnabled_ = false;
    std::unique_ptr<AvailableTreesLayerProxy> proxy_;
};

// The glassy rounded face every card shares, its white glow while hovered,
// and the wheel passed on to the strip.
class BaseAvailableTreeLayer : public CALayerResponder {
public:
    static constexpr double kCornerRadius = 16;
    static constexpr double kGlowWidth = 24;

    // initWithAvailableTreesLayer:
    explicit BaseAvailableTreeLayer(AvailableTreesLayer* availableTreesLayer);
    ~BaseAvailableTreeLayer() override;

    // The strip that made the card (not owned); null once the strip is gone.
    AvailableTreesLayer* availableTreesLayer() const { return availableTreesLayer_; }
    void availableTreesLayerWillGo() { availableTreesLayer_ = nullptr; }

    // No glow.
    void setShadow();
    // A white glow of radius 10 around the card.
    void setHighlight();
    void drawInContext(Platform::GraphicsContext& context) override;
    bool mouseEntered() override;
    bool mouseExited() override;
    bool scrollWheelChanged(const QPointF& delta) override;

protected:
    // The window the card's sheets attach to (null: application-modal).
    Platform::Window* windowForSheet() const;

private:
    AvailableTreesLayer* availableTreesLayer_;
};

// The card of a tree database: icon, name, last change, person and family
// counts, the cloud check box, and (while hovered) open, rename and delete
// buttons. A database outside the databases folders shows a single wide
// button that brings it in (opening does that) and a label saying why.
class AvailableTreeLayer : public BaseAvailableTreeLayer {
public:
    explicit AvailableTreeLayer(AvailableTreesLayer* availableTreesLayer);
    ~AvailableTreeLayer() override;

    DatabasesManagerDatabaseInfo* databaseInfo() const { return databaseInfo_.get(); }
    // Sets the info and refreshes the card at once.
    void setDatabaseInfo(DatabasesManagerDatabaseInfo* info);
    // Texts, icon, counts and buttons from the database info.
    void update();

    void layoutSublayers() override;
    bool mouseEntered() override;
    bool mouseExited() override;
    bool mouseDown(const Platform::Event& event) override;
    bool mouseUp(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown) override;

    // --- actions
    // Opens the database through the shared document controller.
    void open(Platform::Layer* sender);
    // The rename sheet, or the alert that an open tree cannot be renamed.
    void rename(Platform::Layer* sender);
    // The delete question, or the alert that an open tree cannot be deleted.
    void delete_(Platform::Layer* sender);
    // Moves a local database into the cloud at once; asks before moving one out.
    void copyToiCloud(Platform::Layer* sender);
    // --- callbacks
    void saveChanges(CustomSaveSheetController* sheet);
    void deleteAlertDidEnd(int returnCode);
    void removeFromiCloudAlertDidEnd(int returnCode);

    AdvancedTextLayer* nameLayer() const { return nameLayer_.get(); }
    AdvancedTextLayer* lastOpenLayer() const { return lastOpenLayer_.get(); }
    AdvancedTextLayer* personsLayer() const { return personsLayer_.get(); }
    AdvancedTextLayer* familiesLayer() const { return familiesLayer_.get(); }
    AdvancedTextLayer* notMigratedLayer() const { return notMigratedLayer_.get(); }
    ImageLayer* iconLayer() const { return iconLayer_.get(); }
    TextButtonLayer* toICloudButton() const { return toICloudButton_.get(); }
    TextButtonLayer* openButton() const { return openButton_.get(); }
    TextButtonLayer* renameButton() const { return renameButton_.get(); }
    TextButtonLayer* deleteButton() const { return deleteButton_.get(); }

private:
    void setButtonsShown(bool shown);
    // Whether the tree is open in this process now; shows the alert that says so.
    bool refuseBecauseOpen(const QString& messageKey, const QString& informativeKey);
    void presentError(const Platform::Error& error, const QString& messageKey = QString());

    Platform::Ref<DatabasesManagerDatabaseInfo> databaseInfo_;
    Platform::Ref<AdvancedTextLayer> nameLayer_;
    Platform::Ref<AdvancedTextLayer> lastOpenLayer_;
    Platform::Ref<AdvancedTextLayer> personsLayer_;
    Platform::Ref<AdvancedTextLayer> familiesLayer_;
    Platform::Ref<AdvancedTextLayer> notMigratedLayer_;
    Platform::Ref<ImageLayer> iconLayer_;
    Platform::Ref<TextButtonLayer> toICloudButton_;
    Platform::Ref<TextButtonLayer> openButton_;
    Platform::Ref<TextButtonLayer> renameButton_;
    Platform::Ref<TextButtonLayer> deleteButton_;
    std::unique_ptr<AvailableTreesLayerProxy> proxy_;
};

// The card of a cloud database whose contents are not (all) here yet: its
// name and icon faded, a spinner over the icon and the download status. A
// press offers to rescue a download that is stuck.
class DownloadingAvailableTreeLayer : public BaseAvailableTreeLayer {
public:
    explicit DownloadingAvailableTreeLayer(AvailableTreesLayer* availableTreesLayer);
    ~DownloadingAvailableTreeLayer() override;

    DatabasesManagerDatabaseInfo* databaseInfo() const { return databaseInfo_.get(); }
    void setDatabaseInfo(DatabasesManagerDatabaseInfo* info);
    void update();

    void layoutSublayers() override;
    bool mouseDown(const Platform::Event& event) override;
    bool mouseUp(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown) override;
    void rescueAlertDidEnd(int returnCode);

    AdvancedTextLayer* nameLayer() const { return nameLayer_.get(); }
    AdvancedTextLayer* isDownloadingLayer() const { return isDownloadingLayer_.get(); }
    ImageLayer* iconLayer() const { return iconLayer_.get(); }
    ProgressIndicatorLayer* progressIndicatorLayer() const { return progressIndicatorLayer_.get(); }

private:
    Platform::Ref<DatabasesManagerDatabaseInfo> databaseInfo_;
    Platform::Ref<AdvancedTextLayer> nameLayer_;
    Platform::Ref<AdvancedTextLayer> isDownloadingLayer_;
    Platform::Ref<ImageLayer> iconLayer_;
    Platform::Ref<ProgressIndicatorLayer> progressIndicatorLayer_;
};

// The first card: a click makes a new tree.
class NewTreeAvailableTreeLayer : public BaseAvailableTreeLayer {
public:
    explicit NewTreeAvailableTreeLayer(AvailableTreesLayer* availableTreesLayer);
    ~NewTreeAvailableTreeLayer() override;

    void layoutSublayers() override;
    bool mouseDown(const Platform::Event& event) override;
    bool mouseUp(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown) override;

    AdvancedTextLayer* titleLayer() const { return titleLayer_.get(); }
    ImageLayer* iconLayer() const { return iconLayer_.get(); }

private:
    Platform::Ref<AdvancedTextLayer> titleLayer_;
    Platform::Ref<ImageLayer> iconLayer_;
    std::unique_ptr<AvailableTreesLayerProxy> proxy_;
};
