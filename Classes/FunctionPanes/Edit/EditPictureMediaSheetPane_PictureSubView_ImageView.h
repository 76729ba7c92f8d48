#pragma once

#include "OrvantaCore/Model/Media.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QPointF>
#include <QRectF>

// The zoomable picture of a picture medium, the document view of a scroll
// view, with the regions that mark where the records holding the picture are
// to be seen in it. Each region is a dashed rounded rectangle with the
// record's name above; a click selects one, dragging its inside moves it,
// dragging a corner handle resizes it and the Delete key removes it. Regions
// are stored normalised (0...1 from the picture's lower left corner) in the
// medium's relations; every drag step goes straight into the model.
//
// Unflipped (y up). Corners: 0 lower left, 1 lower right, 2 upper right,
// 3 upper left; 10 holds the whole region.
class EditPictureMediaSheetPane_PictureSubView_ImageView : public Platform::View {
    Q_OBJECT
public:
    static constexpr int sectorWholeRegion = 10;
    static constexpr double minimumScaling = 0.05;
    static constexpr double maximumScaling = 10.0;
    // The smallest region side, as a fraction of the picture's side.
    static constexpr double minimumRegionFraction = 0.01;

    // Keeps the medium and its picture, becomes the scroll view's document
    // view (owned by it) and watches the medium, its relations and the
    // scroll view's size.
    EditPictureMediaSheetPane_PictureSubView_ImageView(MediaPicture* mediaPicture, Platform::ScrollView* scrollView);
    ~EditPictureMediaSheetPane_PictureSubView_ImageView() override;

    MediaPicture* mediaPicture() const { return mediaPicture_.get(); }
    // Replaces the medium and reloads its picture (also what a change of the
    // medium's picture triggers, with the same medium).
    void setMediaPicture(MediaPicture* mediaPicture);
    // The picture shown (what the picture editor is opened on).
    QImage image() const { return image_; }

    MediaRelationAssignmentPicture* selectedAssignment() const { return selectedAssignment_.get(); }

    // --- Zoom
    // View points per picture pixel, kept within 0.05...10.
    double scaling() const { return scaling_; }
    // Leaves fit mode; keeps the centre of the visible area in place.
    void setScaling(double scaling);
    // Fits the picture into the scroll view (95 percent) and stays fitted
    // whenever the scroll view changes size, until setScaling.
    void scaleToFit();
    bool isScaleToFit() const { return scaleToFit_; }
    void updateFrameSize();
    void scrollViewChanged();

    // --- Geometry (view coordinates)
    // Where the picture is drawn.
    QRectF pictureRect() const;
    // The region's rectangle, or (-1, -1, -1, -1) for none or an empty one.
    QRectF rectForMediaRelatationAssignment(const MediaRelationAssignmentPicture* assignment) const;
    // The 32-point handle square centred on a corner of the region.
    QRectF rectForSector(int sector, const MediaRelationAssignmentPicture* assignment) const;

    // The region's normalised rectangle after the held corner (0...3) or the
    // whole region (10) is dragged to the normalised point a: kept on the
    // picture, no side below minimumRegionFraction.
    static QRectF regionRectAfterDrag(const QRectF& rect, int sector, const QPointF& a);

    // --- Drawing and events
    void drawRect(const QRectF& dirtyRect) override;
    void drawMediaRelationAssignments();
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void keyDown(const Platform::Event& event) override;
    void keyUp(const Platform::Event& event) override;

    // --- Watching the model
    void addMediaRelationsObserving();
    void removeMediaRelationObserving();
    // The relations whose region is watched, in drawing and hit order.
    QList<MediaRelationRef> mediaRelationsRegisteredForObserving() const { return observedRelations_; }

private:
    // 95 percent of the scroll view's tighter side.
    double fittingScaling() const;
    QRectF neighbourhoodOfRect(const QRectF& regionRect) const;
    void invalidateSelectedNeighbourhood();
    void observeMediaPicture();
    void unobserveMediaPicture();
    bool isAssignmentWatched(const MediaRelationAssignmentPicture* assignment) const;
    Platform::UndoManager* undoManager() const;
    void beginDragUndoGroup();
    void endDragUndoGroup();

    Platform::Ref<MediaPicture> mediaPicture_;
    Platform::Ref<MediaRelationAssignmentPicture> selectedAssignment_;
    QPointF clickDelta_;
    int clickedSector_ = sectorWholeRegion;
    QImage image_;
    double scaling_ = 1.0;
    bool scaleToFit_ = false;
    bool isStoringDraggedRect_ = false;
    QList<MediaRelationRef> observedRelations_;
    QPointer<Platform::ScrollView> scrollView_;
    // Open while a drag changes the region, so that the drag undoes as one.
    QPointer<Platform::UndoManager> dragUndoManager_;
};
