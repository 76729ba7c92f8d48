#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMCoreDataObject.h"

#include <functional>
#include <memory>
#include <vector>

class OSMPin;
class OSMPinQuadTreeNode;

// A longitude and latitude box in radians; phiMax below phiMin crosses the
// 180-degree meridian.
struct OSMPinBox {
    float phiMin = 0;
    float phiMax = 0;
    float thetaMin = 0;
    float thetaMax = 0;
};

// What the clustering pass reads of the globe view in a frame: whether the
// globe covers the whole view (then the visible box is known), the box, and
// the camera's rotation angles in degrees.
struct OSMPinViewState {
    bool intersects = false;
    OSMPinBox visibleBox;
    float xRot = 0;
    float yRot = 0;
};

// The globe's pins without their drawing: one pin per located event of the
// persons the pane chose, chained person by person; the per-frame
// clustering; the selected event; the year range of the pins and the box of
// a set of persons. The globe view's pin controller owns one and draws what
// it answers. Main thread only.
class OSMPinSet {
public:
    explicit OSMPinSet(float earthRadius = 2);
    ~OSMPinSet();
    OSMPinSet(const OSMPinSet&) = delete;
    OSMPinSet& operator=(const OSMPinSet&) = delete;

    // The globe's radius, given to the pins of the next rebuild.
    float earthRadius() const { return earthRadius_; }
    void setEarthRadius(float radius) { earthRadius_ = radius; }
    // The split threshold of every pin quadtree node.
    int maxPinsPerQuad() const { return maxPinsPerQuad_; }

    // Called after every rebuild of the pins and every change of the
    // selected event (the view updates its timeline).
    void setTimelineUpdateHandler(std::function<void()> handler) { timelineUpdate_ = std::move(handler); }
    // Called after the person dictionaries are set, with whether there are
    // none (the view then shows its no-persons text, otherwise hides it).
    void setNoPersonsHandler(std::function<void(bool noPersonsPresent)> handler) { noPersons_ = std::move(handler); }

    // The persons and their located events, null until the pane sets them.
    // Setting the same array object again does nothing; any other array,
    // even an equal one, rebuilds the pins.
    const std::shared_ptr<const OSMPersonDicts>& personDicts() const { return personDicts_; }
    void setPersonDicts(std::shared_ptr<const OSMPersonDicts> personDicts);
    // Replaces the pins with one per event with a coordinate, in the order of
    // the dictionaries, and recomputes the year range from the dated events.
    void rebuildPinsArray();
    // Appends the pin and puts it into the quadtree.
    OSMPin* addPin(std::unique_ptr<OSMPin> pin);
    // Drops every pin and starts an empty quadtree.
    void removeAllPins();
    // Counts removeAllPins (and so every rebuild): whoever keeps a pin
    // pointer between frames (the hovered pin) keeps this with it and drops
    // the pointer once it changed.
    quint64 generation() const { return generation_; }

    // Every pin in the order of creation. A rebuild destroys them: nothing
    // may keep a pin across setPersonDicts.
    const std::vector<std::unique_ptr<OSMPin>>& pins() const { return pins_; }
    OSMPinQuadTreeNode* rootPinQuadTreeNode() const { return root_.get(); }
    // The earliest and latest year of the dated events; 0 and 0 when none.
    int firstEventYear() const { return firstEventYear_; }
    int lastEventYear() const { return lastEventYear_; }

    const OSMCoreDataObjectRef& selectedEventObject() const { return selectedEventObject_; }
    // Keeps the event (identity) and updates the timeline; the same object
    // again does nothing. Pins follow in the next clustering pass.
    void setSelectedEventObject(OSMCoreDataObjectRef event);

    // The clustering pass of a frame: resets every pin's clustering state,
    // then in pin order folds into each visible pin not yet folded the pins
    // within radius of it, and answers those representatives in pin order.
    // The answer lives until the next pass; the pass allocates nothing once
    // its storage has grown.
    const std::vector<OSMPin*>& getPinsForQueryRadius(float radius, const OSMPinViewState& view);
    // Whether the pin can be seen: inside the visible box when the view
    // intersects, otherwise on the hemisphere turned to the camera.
    static bool isPinVisible(const OSMPin& pin, const OSMPinViewState& view);

    // Advances every pin's clock.
    void handle(double seconds);

    // The box around the located events of the persons; all zeros when none
    // has a coordinate. It grows towards the nearer side, so events at 170°
    // and −170° give a box from 170° to −170°.
    static OSMPinBox boxForPersons(const OSMPersonDicts& personDicts);

    // The pins' size, recomputed by the drawing every frame; the radius is
    // half the height.
    float pinHeight() const { return pinHeight_; }
    void setPinHeight(float height) { pinHeight_ = height; }
    float pinRadius() const { return pinRadius_; }
    void setPinRadius(float radius) { pinRadius_ = radius; }
    // hiDPiScale × 0.12, divided by the scale from scale 1 on (pins keep
    // their size on screen while the globe is zoomed in).
    static float pinHeightForScale(float scale, float hiDPiScale);

private:
    std::unique_ptr<OSMPinQuadTreeNode> makeRoot();

    float earthRadius_;
    int maxPinsPerQuad_ = 20;
    std::vector<std::unique_ptr<OSMPin>> pins_;
    std::unique_ptr<OSMPinQuadTreeNode> root_;
    std::shared_ptr<const OSMPersonDicts> personDicts_;
    OSMCoreDataObjectRef selectedEventObject_;
    std::vector<OSMPin*> representatives_;
    int firstEventYear_ = 0;
    int lastEventYear_ = 0;
    float pinHeight_ = 0;
    float pinRadius_ = 0;
    quint64 generation_ = 0;
    std::function<void()> timelineUpdate_;
    std::function<void(bool)> noPersons_;
};
