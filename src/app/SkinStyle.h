// The style that draws the skinned controls: a Fusion proxy that paints buttons, sliders,
// check boxes, spin edits, the pane's frame and the progress bar in the skin's colours.
#pragma once

class QStyle;

namespace servo::app {

// One style for the application's lifetime; skinAs sets it on the controls it draws.
QStyle* skinStyle();

} // namespace servo::app
