// SPDX-License-Identifier: GPL-3.0-or-later
// The UI layer's window object (a win::Window with a widget) and the
// command map every routed window, document and application shares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_types.h"

namespace ui {

// One command's state during an update pass.
class CmdUI {
public:
    explicit CmdUI(UINT id) : id_(id) {}
    UINT Id() const { return id_; }
    void Enable(bool on = true) { enabled_ = on; }
    void SetCheck(int check = 1) {
        checked_ = check != 0;
        checkSet_ = true;
    }
    bool Enabled() const { return enabled_; }
    bool Checked() const { return checked_; }
    bool CheckSet() const { return checkSet_; }

private:
    UINT id_;
    bool enabled_ = true;
    bool checked_ = false;
    bool checkSet_ = false;
};

// Something that takes part in command routing: the command map.
class CmdTarget {
public:
    virtual ~CmdTarget() = default;
    // Runs the handler of command id; true when this target has one.
    virtual bool OnCmdMsg(UINT /*id*/) { return false; }
    // Applies the update rule of cmd.Id(); true when this target has one.
    virtual bool OnUpdateCmdUI(CmdUI& /*cmd*/) { return false; }
};

// ---------------------------------------------------------------- windows

class DataExchange;
class Document;
class FrameWnd;
class View;

// A window object with a widget. Subclasses that handle WM_DESTROY must
// call DestroyFromDestructor() in their own destructor (by the time ~Wnd
// runs, the derived part is gone); Destroy() there would also run
// PostNcDestroy, which deletes a self-owned object a second time.
class Wnd : public win::Window, public win::WindowHost, public CmdTarget {
public:
    Wnd();
    ~Wnd() override;

    QWidget* Widget() const { return widget_; }
    static Wnd* FromHandle(HWND hwnd);              // null for no window or not a Wnd
    static Wnd* FromWidget(const QWidget* widget);  // the widget or its nearest owner

    int GetDlgCtrlID() const { return ctrlId_; }
    Wnd* GetDlgItem(int id) const;
    HWND GetDlgItemHandle(int id) const;
    template <class T>
    T* Item(int id) const {
        return dynamic_cast<T*>(GetDlgItem(id));
    }
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const;

    std::string GetWindowText() const;
    void SetWindowText(const std::string& text);
    bool ShowWindow(int cmd);
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    bool IsWindowVisible() const;

    // Pixels. The window rectangle is in screen coordinates (in the parent's
    // client coordinates for MoveWindow of a child); the client rectangle
    // starts at 0, 0 and leaves out a frame's menu bar.
    Rect GetWindowRect() const;
    Rect GetClientRect() const;
    void ScreenToClient(Rect* rect) const;
    void ScreenToClient(Point* point) const;
    void MoveWindow(const Rect& rect, bool repaint = true);
    void RedrawWindow();

    // Dialog data exchange: DoDataExchange lists the fields; UpdateData(true)
    // reads them from the controls, UpdateData(false) shows them.
    virtual void DoDataExchange(DataExchange& dx);
    bool UpdateData(bool saveAndValidate = true);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Control objects the window owns (those made from its template).
    void Adopt(std::unique_ptr<Wnd> child);
    const std::vector<std::unique_ptr<Wnd>>& Owned() const { return owned_; }

    // WindowHost: mirrors the window layer's state onto the widget.
    void HostShow(int cmd) override;
    void HostSetTitle(const std::string& title) override;
    void HostRaise() override;
    void HostActivate() override;
    void HostFocus() override;
    void HostFlash(bool invert) override;
    void HostDestroy() override;
    int HostIconic() override;

protected:
    // Message-map entries; the defaults do what the platform does.
    virtual int OnCreate() { return 0; }  // WM_CREATE: 0 or -1
    virtual void OnDestroy() {}           // WM_DESTROY
    virtual void OnClose();               // WM_CLOSE: destroys the window
    // WM_COMMAND: true when handled. The default routes a menu or
    // accelerator command (lParam 0) to OnCmdMsg.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);

    // Gives the object its widget (which is deleted with the window) and
    // creates the window. parent 0: top-level.
    HWND CreateWithWidget(QWidget* widget, const std::string& className, const std::string& title, HWND parent,
                          HWND owner = {}, int ctrlId = 0);
    void SetCtrlId(int id) { ctrlId_ = id; }

private:
    friend class Dialog;
    void DropWidget();
    QWidget* widget_ = nullptr;
    int ctrlId_ = 0;
    std::vector<std::unique_ptr<Wnd>> owned_;
};

}  // namespace ui
