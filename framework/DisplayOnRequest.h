#pragma once

// Set by a client whose moving 3-D display says itself when it changed (its view pane is then
// queued for redrawing like any other pane). While it answers true the main loop draws a frame of
// the 3-D display only when a pane asks for one or the cursor the renderer draws has moved, so a
// still screen costs no drawing. Null, or false: every pulse draws a frame.
extern bool (*gDisplayDrawsOnRequest)();
