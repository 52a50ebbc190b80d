#pragma once
// Pictures for the documentation: when QINGLI_SCREENSHOT_DIR names a folder,
// the tool saves the member sign-in dialog as signin.png once it has been
// shown for a moment, and the main window as main.png
// QINGLI_SCREENSHOT_DELAY ms (default 8000) after it appeared, so that its
// pages have loaded. Nothing happens without the variable.

class QWidget;

namespace qingli {

// Watches the application's windows; call once before the main window's
// start-up. Does nothing unless QINGLI_SCREENSHOT_DIR is set.
void installScreenshotHook();

// Call once the main window is shown.
void screenshotMainWindow(QWidget* window);

}  // namespace qingli
