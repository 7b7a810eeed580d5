// Painting text needs a GUI application object; batch runs and tests have none and no
// display either.
#pragma once

// Creates the application object on the off-screen platform unless one exists. Call on
// the main thread before the first paint.
void EnsureHeadlessGui();
