#pragma once

#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/TextLayer.h"

#include <QList>
#include <QPointF>
#include <memory>

class DiagramEditView;

// What the edit view asks of its delegate (the editor window) besides the
// chart view's calls: the keys it does not handle itself.
class DiagramEditViewDelegateProtocol {
public:
    virtual ~DiagramEditViewDelegateProtocol() = default;
    virtual void handleKeyDownEvent(const Platform::Event& event) = 0;
};

// One printed page under the chart: a white sheet with a shadow and its
// number in the bottom left corner (none when the chart has one page).
class DiagramEditViewPageLayer : public Platform::Layer {
public:
    DiagramEditViewPageLayer();
    static Platform::Ref<DiagramEditViewPageLayer> pageLayer() { return Platform::make<DiagramEditViewPageLayer>(); }
    // The number's font size follows the sheet: height / 10, whole, from 1 to 50.
    void setFrame(const QRectF& frame) override;
    // Negative: no number.
    void setPageNumber(int number);
    // -1 while no number is shown.
    int pageNumber() const;
    Platform::TextLayer* pageNumberTextLayer() const { return pageNumberTextLayer_.get(); }

private:
    void layoutPageNumber();

    Platform::Ref<Platform::TextLayer> pageNumberTextLayer_;
};

// The rubber band: a rounded dashed outline whose dashes march every 0.05 s
// while it is in a layer tree.
class DiagramEditViewRectSelectionLayer : public Platform::Layer {
public:
    DiagramEditViewRectSelectionLayer();
    ~DiagramEditViewRectSelectionLayer() override;
    static Platform::Ref<DiagramEditViewRectSelectionLayer> selectionLayer()
    {
        return Platform::make<DiagramEditViewRectSelectionLayer>();
    }
    int currentPhase() const { return currentPhase_; }
    bool isTimerRunning() const;
    // Stops the timer.
    void removeFromSuperlayer() override;
    void drawInContext(Platform::GraphicsContext& context) override;
    // No animation of "contents": the dashes step, they do not fade.
    QVariant actionForKey(const QString& key) override;

private:
    std::shared_ptr<Platform::Timer> redrawTimer_;
    int currentPhase_ = 0;
};

// One drag handle of a selected object, above everything.
class DiagramObjectEditHandleLayer : public CALayerResponder {
public:
    explicit DiagramObjectEditHandleLayer(BaseDiagramObject* object = nullptr);
    static constexpr qreal handleSide = 20;
    BaseDiagramObject* diagramObject() const { return object_; }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    double usedZoomFactor() const { return usedZoomFactor_; }
    void setUsedZoomFactor(double zoom) { usedZoomFactor_ = zoom; }
    void drawInContext(Platform::GraphicsContext& context) override;

private:
    BaseDiagramObject* object_ = nullptr; // not retained: handles go when the object leaves the selection
    int index_ = 0;
    double usedZoomFactor_ = 1;
};

// The chart editor's surface: the chart view with a selection, drag
// handles, rubber-band selection, moving, resizing, restacking and
// deleting, and the printed pages drawn as white sheets under the chart.
// The selection is observable under "selectedObjects" (will/did change
// around every change). The view's delegate (setDelegate) may adopt
// DiagramEditViewDelegateProtocol for keys.
class DiagramEditView : public DiagramView, public Platform::KeyValueCoding {
    Q_OBJECT

public:
    static inline const QString FontDidChangeNotification = QStringLiteral("fontDidChange");
    static inline const QString SelectedObjectsKey = QStringLiteral("selectedObjects");

    explicit DiagramEditView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~DiagramEditView() override;

    // --- selection, in the order selected
    const QList<Platform::Ref<BaseDiagramObject>>& selectedObjects() const { return selectedObjects_; }
    QList<BaseDiagramObject*> selectedObjectsList() const;
    // "selectedObjects": the selection as a list of objects.
    QVariant valueForKey(const QString& key) const override;
    bool isSelected(BaseDiagramObject* object) const;
    void addToSelectedObjects(BaseDiagramObject* object);
    void removeFromSelectedObjects(BaseDiagramObject* object);
    void flushSelectedObjects();
    // Expects an empty selection (selectAll clears it first).
    void setSelectedObjects(const QList<BaseDiagramObject*>& objects);
    Q_INVOKABLE void selectAll(QObject* sender = nullptr);

    // --- editing
    void deleteDiagramObjects(const QList<BaseDiagramObject*>& objects);
    Q_INVOKABLE void deleteSelection(QObject* sender = nullptr); // the Delete menu command (delete:)
    void bringObjectsToFront(const QList<BaseDiagramObject*>& objects);
    void sendObjectsToBack(const QList<BaseDiagramObject*>& objects);
    // Sent by the font panel: posts "fontDidChange" with the view as object.
    Q_INVOKABLE void changeFont(QObject* sender = nullptr);
    void keyDown(const Platform::Event& event) override;
    // Takes the focus by click and by Tab.
    bool acceptsFirstResponder() const { return true; }

    // --- handles and pages
    const QList<Platform::Ref<DiagramObjectEditHandleLayer>>& handleLayers() const { return handleLayers_; }
    void addHandlesForDiagramObject(BaseDiagramObject* object);
    void removeHandlesForDiagramObject(BaseDiagramObject* object);
    void setHandlePositionForHandle(DiagramObjectEditHandleLayer* handle);
    void updateAllHandlesForNewZoomFactor();
    const QList<Platform::Ref<DiagramEditViewPageLayer>>& pagesLayer() const { return pagesLayer_; }
    void updatePages();
    DiagramEditViewRectSelectionLayer* selectionRectLayer() const { return selectionRectLayer_.get(); }
    bool beginDraggingCalled() const { return beginDraggingCalled_; }

    // --- chart view overrides
    void setObjectsContainer(DiagramObjectsContainer* container) override;
    void setZoomFactor(float zoom, bool animated) override;
    QRectF smallestScrollAreaRect() const override;
    void objectsPropertiesDidChange(DiagramObjectsContainer* container) override;
    void objectHasBeenDeleted(BaseDiagramObject* object) override;
    void printInfoDidChange() override;

    bool mouseEnteredInLayer(Platform::Layer* layer) override;
    bool mouseExitedInLayer(Platform::Layer* layer) override;
    bool mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer) override;
    bool mouseDraggedInLayer(const Platform::Event& event, Platform::Layer* layer, const QPointF& point,
                             const QPointF& delta) override;
    bool mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside, bool mouseDraggedAfterDown) override;
    bool mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                 bool mouseDraggedAfterDown) override;
    bool mouseDownWithoutResponderHit(const Platform::Event& event) override;
    bool mouseDraggedWithoutResponderHit(const Platform::Event& event, const QPointF& delta) override;
    bool mouseUpWithoutResponderHit(const Platform::Event& event) override;

private:
    QList<Platform::Ref<BaseDiagramObject>> selectedObjects_;
    QList<Platform::Ref<DiagramObjectEditHandleLayer>> handleLayers_;
    QPointF mouseDownPoint_;
    bool beginDraggingCalled_ = false;
    QList<Platform::Ref<DiagramEditViewPageLayer>> pagesLayer_;
    QPointF selectionRectStartPoint_;
    Platform::Ref<DiagramEditViewRectSelectionLayer> selectionRectLayer_;
    // Nested selection changes announce "selectedObjects" once, outermost.
    int selectionNoticeDepth_ = 0;

    void willChangeSelection();
    void didChangeSelection();
    void tellSelectedObjectsEndDragging();
};
