#pragma once

#include <QVariantList>

#include <array>

class OSMOpenGLView;

// The pins of the located events on the globe, grouped by person. Until the
// pins come, the globe has none: no person dictionaries, an all-zero box,
// pins of no height and no event years.
class OSMPinController {
public:
    explicit OSMPinController(OSMOpenGLView* view);
    OSMPinController(const OSMPinController&) = delete;
    OSMPinController& operator=(const OSMPinController&) = delete;

    OSMOpenGLView* openGLView() const { return view_; }

    // One dictionary per person with located events.
    QVariantList personDicts() const { return {}; }
    // The longitude and latitude box of the persons' located events, in
    // radians: west, east, south, north (east below west crosses the
    // 180-degree meridian). All zeros when there are none.
    std::array<float, 4> boxForPersons(const QVariantList& personDicts) const;
    // How far the pins stand above the globe, in earth radii.
    float pinHeight() const { return 0; }
    int firstEventYear() const { return 0; }
    int lastEventYear() const { return 0; }

    // The render loop's tick.
    void handle(float seconds);
    // Draws the pins in the frame, lit by the globe view's light (none yet).
    void drawPins() {}
    void prepareForClose();
    bool isPreparedForClose() const { return preparedForClose_; }

private:
    OSMOpenGLView* view_;
    bool preparedForClose_ = false;
};
