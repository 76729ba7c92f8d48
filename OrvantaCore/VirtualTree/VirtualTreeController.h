#pragma once

// The three-dimensional tree engine: builds the tree around a person
// (VirtualTreeBuilder), keeps it in step with the store, draws it into the
// current OpenGL context, moves the camera (orbit, zoom, flights) and picks
// objects under the pointer. The pane drives it through the operations
// below; they are virtual so that tests can record them.
//
// Points handed in are backing-store pixels with y up; drag deltas are points.
// Every motion (a flight, a glide after a rebuild, momentum after a drag, a
// smooth zoom) is bracketed by the view delegate's didStartAnimation and
// didStopAnimation.

#include "OrvantaCore/VirtualTree/VirtualTreeControllerDelegateProtocol.h"
#include "OrvantaCore/VirtualTree/Layout/VirtualTreeScene.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <memory>

namespace Platform {
class ManagedObjectContext;
}

class VirtualTreeController {
public:
    // initWithManagedObjectContext:
    explicit VirtualTreeController(Platform::ManagedObjectContext* context);
    virtual ~VirtualTreeController();

    // How panes make their engine: tests put a recording engine in its place.
    using Factory = std::function<std::unique_ptr<VirtualTreeController>(Platform::ManagedObjectContext*)>;
    static std::unique_ptr<VirtualTreeController> create(Platform::ManagedObjectContext* context);
    static void setFactoryForTesting(Factory factory); // an empty one restores the default
    // How builds are made: tests hand in scenes of their own; an empty one
    // restores VirtualTreeBuilder::build.
    using BuildFunction = std::function<std::unique_ptr<VirtualTreeScene>(
        Platform::ManagedObjectContext*, const PersonRef&, const VirtualTreeLayoutOptions&)>;
    static void setBuildFunctionForTesting(BuildFunction function);

    Platform::ManagedObjectContext* managedObjectContext() const { return context_; }

    // Delegates, not owned.
    virtual void setVirtualTreeControllerViewDelegate(VirtualTreeControllerViewDelegateProtocol* delegate);
    virtual void setVirtualTreeControllerDelegate(VirtualTreeControllerDelegateProtocol* delegate);
    VirtualTreeControllerViewDelegateProtocol* virtualTreeControllerViewDelegate() const { return viewDelegate_; }
    VirtualTreeControllerDelegateProtocol* virtualTreeControllerDelegate() const { return delegate_; }

    // --- Settings (codes in docs/virtual-tree.md) -------------------------------
    virtual void setPersonObjectRepresentation(qint64 code);
    virtual void setPersonColorRepresentation(qint64 code);
    virtual void setShowDeadPersonsDarker(bool flag);
    virtual void setEnlargeBookmarkedPersons(bool flag);
    virtual void setEnlargeBookmarkedFamilies(bool flag);
    virtual void setViewPersonPictures(bool flag);
    virtual void setFamilyObjectRepresentation(qint64 code);
    virtual void setFamilyColorRepresentation(qint64 code);
    virtual void setConnectionThickness(qint64 code);
    virtual void setConnectionColorRepresentation(qint64 code);
    virtual void setLightingMode(qint64 code);
    virtual void setBackgroundColorMode(qint64 code);
    // An unknown code falls back to 0 (all generations); collectMode answers the mode in force.
    virtual void setCollectMode(qint64 code);
    virtual qint64 collectMode() const;

    // --- The tree ---------------------------------------------------------------
    virtual void rebuildForPerson(const PersonRef& person);
    // Selects the person's object, building around the person first when it
    // is not in the tree; none clears the selection.
    virtual void selectProperPersonObjectForPerson(const PersonRef& person);
    virtual VirtualTreeObject* selectedObject() const;
    virtual QList<VirtualTreeDisjunctTree> sortedDisjunctTrees() const;
    const VirtualTreeScene* scene() const { return scene_.get(); }

    // --- Drawing and time ---------------------------------------------------------
    virtual void draw();
    virtual void handleWithTimeDelta(float seconds);

    // --- Input --------------------------------------------------------------------
    virtual void downAt(const QPointF& point);
    virtual void movedTo(const QPointF& point, const QPointF& delta);
    virtual void alternateMovedTo(const QPointF& point, const QPointF& delta);
    virtual void upAt(const QPointF& point);
    virtual void doubleClickUpAt(const QPointF& point);
    virtual void scaleBy(double factor);
    virtual void alternateScaleBy(double delta);
    // The object under a point (backing-store pixels, y up), nearest first; none: null.
    VirtualTreeObject* objectAtPoint(const QPointF& point) const;

    // --- Camera -------------------------------------------------------------------
    virtual double xRot() const;
    virtual void setXRot(double degrees);
    virtual double yRot() const;
    virtual void setYRot(double degrees);
    virtual double mouseScale() const;
    virtual void setMouseScale(double scale);

    // What the engine did, for tests and the benchmark.
    struct Statistics {
        int builds = 0;
        int frames = 0;
        int labelRasterizations = 0; // names and pictures drawn into the atlas
        int labelsShown = 0;         // in the last frame
        int instanceRebuilds = 0;    // the objects' instances made anew
    };
    Statistics statistics() const;
    // Whether a motion runs (between didStartAnimation and didStopAnimation).
    bool isAnimating() const;

    // Called once before the engine goes: drops the GL resources (with the
    // view's context made current), the store observer and the delegates.
    virtual void prepareForClose();

protected:
    // For recording engines in tests: no observer, no drawing state.
    struct RecordingTag {};
    VirtualTreeController(Platform::ManagedObjectContext* context, RecordingTag);

private:
    struct Private;
    Platform::ManagedObjectContext* context_ = nullptr;
    VirtualTreeControllerViewDelegateProtocol* viewDelegate_ = nullptr;
    VirtualTreeControllerDelegateProtocol* delegate_ = nullptr;
    std::unique_ptr<VirtualTreeScene> scene_;
    std::unique_ptr<Private> d_;
};
