#pragma once

// Settings the controls share, with AppKit's numbers so that values written
// as the classic toolkit has them (in code or read from a nib) mean the same.
namespace Platform {

// The size class of a control: it picks the standard heights of bezels,
// check boxes and spinning indicators. The font is set separately (a small
// control usually gets the small system font from its maker).
enum class ControlSize : int { Regular = 0, Small = 1, Mini = 2 };

// How an image is fitted into the room a control gives it.
enum class ImageScaling : int {
    ProportionallyDown = 0,      // shrunk to fit, keeping its aspect; never enlarged
    AxesIndependently = 1,       // stretched to fill the room
    None = 2,                    // its own size, cut off where it overflows
    ProportionallyUpOrDown = 3,  // shrunk or enlarged to fit, keeping its aspect
};

// Where an image smaller than its room sits. Visual: "top" is the top edge
// on the screen, whether the view is flipped or not.
enum class ImageAlignment : int {
    Center = 0,
    Top = 1,
    TopLeft = 2,
    TopRight = 3,
    Left = 4,
    Bottom = 5,
    BottomLeft = 6,
    BottomRight = 7,
    Right = 8,
};

// What a view draws on, so that it picks its colours: Light on a plain or
// unemphasised background, Dark on an emphasised selection (text turns
// white). Tables hand it from a row to the views in its cells.
enum class BackgroundStyle : int { Light = 0, Dark = 1, Raised = 2, Lowered = 3 };

} // namespace Platform
