// A minimal frame, view and document, so that the program starts, shows
// its window (or not, with /H) and runs its message loop until the main
// frame and the console take their place in the document template.
#pragma once

#include "platform/ui/ui.h"

class ShellDoc : public ui::Document {};

class ShellFrame : public ui::FrameWnd {
public:
    // The dialer's window class and a fixed frame: no maximise box, no
    // sizing border; owned by the main application's window when it exists.
    bool PreCreateWindow(ui::CreateStruct& cs) override;
};

class ShellView : public ui::View {
public:
    // Shows "Unknown" as the document title (nobody is logged in) and sizes
    // the frame to the console's form size.
    void OnInitialUpdate() override;
};
