// Text drawing needs a Qt application object; tests that paint text make sure of one.
#pragma once

// Creates a headless QGuiApplication for the rest of the test program unless one exists.
void EnsureGuiApplication();
