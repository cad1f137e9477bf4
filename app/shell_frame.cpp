/*
 * Adapts the framework's frame and view to the dialer: owner, style and class name are settled
 * before the window is created, title and client size once the view starts.
 */
#include "app/shell_frame.h"

#include "app/dialer_app.h"

bool ShellFrame::PreCreateWindow(ui::CreateStruct& cs) {
    if (theApp.parentWindow != 0 && win::IsWindow(theApp.parentWindow)) cs.owner = theApp.parentWindow;
    cs.style &= ~(ui::WS_MAXIMIZEBOX | ui::WS_THICKFRAME);
    cs.className = kDialerClassName;
    return ui::FrameWnd::PreCreateWindow(cs);
}

void ShellView::OnInitialUpdate() {
    if (GetDocument()) GetDocument()->SetTitle("Unknown");
    // The console's form is 238 x 122 dialog units.
    ui::Rect form = ui::DialogToPixels(ui::Rect{0, 0, 238, 122}, ui::DialogBaseUnits(8));
    if (GetParentFrame()) GetParentFrame()->SetClientSize(form.Width(), form.Height());
}
