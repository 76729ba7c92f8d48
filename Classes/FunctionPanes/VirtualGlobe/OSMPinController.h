#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinDrawing.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"
#include "OrvantaCore/Engine/GLEngine3DSMeshObject.h"

#include <array>
#include <memory>
#include <vector>

class GLEngine3DSMeshImporter;
class OSMOpenGLView;

// The pins of the located events on the globe, one globe view's: it owns the
// pin set (the pins, their clustering, the selected event, the year range;
// see OSMPinSet) and draws what the set answers each frame: the pins as the
// four pin meshes and the connection lines between one person's events.
// Main thread only.
class OSMPinController {
public:
    explicit OSMPinController(OSMOpenGLView* view);
    ~OSMPinController();
    OSMPinController(const OSMPinController&) = delete;
    OSMPinController& operator=(const OSMPinController&) = delete;

    OSMOpenGLView* openGLView() const { return view_; }
    OSMPinSet& pinSet() { return pins_; }
    const OSMPinSet& pinSet() const { return pins_; }

    // --- The persons and their pins ----------------------------------------------
    // One dictionary per person with located events; null until the pane
    // sets them. The same array object again does nothing; any other array
    // rebuilds the pins, then the info overlay says when there are no persons.
    const std::shared_ptr<const OSMPersonDicts>& personDicts() const { return pins_.personDicts(); }
    void setPersonDicts(std::shared_ptr<const OSMPersonDicts> personDicts);
    void rebuildPinsArray() { pins_.rebuildPinsArray(); }
    const std::vector<std::unique_ptr<OSMPin>>& pins() const { return pins_.pins(); }
    int firstEventYear() const { return pins_.firstEventYear(); }
    int lastEventYear() const { return pins_.lastEventYear(); }
    const OSMCoreDataObjectRef& selectedEventObject() const { return pins_.selectedEventObject(); }
    void setSelectedEventObject(OSMCoreDataObjectRef event) { pins_.setSelectedEventObject(std::move(event)); }

    // The clustering pass for the view's frame as it stands (its box, whether
    // the globe covers it, its rotation).
    const std::vector<OSMPin*>& getPinsForQueryRadius(float radius);
    // The longitude and latitude box of the persons' located events, in
    // radians (phiMax below phiMin crosses the 180-degree meridian); all
    // zeros when there are none.
    OSMPinBox boxForPersons(const OSMPersonDicts& personDicts) const { return OSMPinSet::boxForPersons(personDicts); }

    // How far the pins stand above the globe, and their radius, in model
    // units; recomputed at the start of every drawing pass.
    float pinHeight() const { return pins_.pinHeight(); }
    void setPinHeight(float height) { pins_.setPinHeight(height); }
    float pinRadius() const { return pins_.pinRadius(); }
    void setPinRadius(float radius) { pins_.setPinRadius(radius); }
    // "animateConnectionLines" as the last drawing pass read it.
    bool animateConnectionLines() const { return animateConnectionLines_; }
    void setAnimateConnectionLines(bool animate) { animateConnectionLines_ = animate; }
    // The view's visible box as the last drawing pass took it.
    float phiMin() const { return box_.phiMin; }
    float phiMax() const { return box_.phiMax; }
    float thetaMin() const { return box_.thetaMin; }
    float thetaMax() const { return box_.thetaMax; }

    // The render loop's tick: every pin's clock.
    void handle(double seconds) { pins_.handle(seconds); }

    // --- Drawing ------------------------------------------------------------------
    // The frame's pins and lines, under the globe's model-view transform and
    // the light the view set up, its context current. The meshes are loaded
    // on the first pass.
    void drawPins();
    // Releases the meshes with the view's context current.
    void prepareForClose();
    bool isPreparedForClose() const { return preparedForClose_; }
    bool isInitialized() const { return initialized_; }
    // A mesh's record; all zero when it could not be loaded (its pins then
    // draw nothing).
    GLEngine3DSMeshInfoStruct meshInfo(OSMPinDrawing::PinMesh mesh) const { return meshInfo_[size_t(mesh)]; }
    // The last pass's counts, for tests and the benchmark.
    int lastDrawnPinCount() const { return lastDrawnPins_; }
    int lastConnectionSegmentCount() const { return lastSegments_; }

private:
    OSMPinViewState viewState() const;
    void loadMeshes();
    void drawPin(const OSMPin& pin);
    void drawConnectionLines(int showConnectionLines, bool intersects, const std::vector<OSMPin*>& representatives);

    OSMOpenGLView* view_;
    OSMPinSet pins_;
    bool animateConnectionLines_ = true;
    OSMPinBox box_;
    std::unique_ptr<GLEngine3DSMeshImporter> meshImporter_;
    std::array<std::unique_ptr<GLEngine3DSMeshObject>, 4> meshes_;
    std::array<GLEngine3DSMeshInfoStruct, 4> meshInfo_{};
    bool initialized_ = false;
    bool preparedForClose_ = false;
    // Kept from frame to frame: the pass allocates nothing once warm.
    std::vector<const OSMPin*> linePins_;
    std::vector<OSMPinDrawing::LineVertex> lineVertices_;
    int lastDrawnPins_ = 0;
    int lastSegments_ = 0;
};
