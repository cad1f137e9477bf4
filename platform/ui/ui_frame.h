// SPDX-License-Identifier: GPL-3.0-or-later
// The UI layer's single-document architecture: document, views, the frame
// window and the document template that makes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_window.h"

namespace ui {

class Document : public CmdTarget {
public:
    ~Document() override = default;
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title);  // the frame's caption follows
    virtual bool OnNewDocument() { return true; }
    FrameWnd* Frame() const { return frame_; }

private:
    friend class SingleDocTemplate;
    std::string title_;
    FrameWnd* frame_ = nullptr;
};

class View : public Wnd {
public:
    Document* GetDocument() const { return document_; }
    FrameWnd* GetParentFrame() const { return frame_; }
    // Makes the view's window as the frame's client area.
    virtual bool CreateView(FrameWnd* frame, Document* document);
    virtual void OnInitialUpdate() {}

protected:
    Document* document_ = nullptr;
    FrameWnd* frame_ = nullptr;
};

// A view whose controls come from a child dialog template.
class FormView : public View {
public:
    explicit FormView(int templateId) : templateId_(templateId) {}
    bool CreateView(FrameWnd* frame, Document* document) override;
    void OnInitialUpdate() override;  // shows the fields
    // Sizes the frame so its client area fits the form: both ways, or only
    // shrinking.
    void ResizeParentToFit(bool shrinkOnly = true);
    Rect FormRect() const;  // the template's size in pixels
    BaseUnits Units() const { return units_; }
    Rect MapDialogRect(const Rect& dialogUnits) const { return DialogToPixels(dialogUnits, units_); }
    int TemplateId() const { return templateId_; }

private:
    int templateId_;
    BaseUnits units_;
};

struct CreateStruct {
    std::string className;
    std::string title;
    UINT style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    HWND owner = {};
};

struct MenuState {
    bool exists = false;
    bool enabled = false;
    bool checked = false;
};

class FrameWnd : public Wnd {
public:
    FrameWnd();
    ~FrameWnd() override;

    virtual bool PreCreateWindow(CreateStruct& cs);
    // Builds menu and accelerators of the resource set, creates the window
    // (WM_CREATE: OnCreate makes the view with makeView). False on failure.
    bool LoadFrame(int resourceId, Document* document, std::function<std::unique_ptr<View>()> makeView);
    // Sends the initial update to the view, then shows the frame with the
    // application's show state.
    virtual void InitialUpdateFrame(bool makeVisible = true);

    View* GetActiveView() const { return activeView_; }
    void SetActiveView(View* view) { activeView_ = view; }
    Document* GetActiveDocument() const { return document_; }
    UINT Style() const { return style_; }
    int ResourceId() const { return resourceId_; }

    // Command routing: view, document, frame, application.
    bool RouteCommand(UINT id);
    bool RouteUpdate(CmdUI& cmd);
    // The update pass over every menu item (also run before a menu shows).
    void UpdateMenus();
    MenuState GetMenuState(UINT id);  // runs the update rule first
    // As a user choosing a menu item: update rule, then WM_COMMAND if enabled.
    bool ChooseMenuItem(UINT id);
    // As a user pressing an accelerator key: true when it matched a
    // command (which then ran if enabled). With FCHAR in flags, vk is the
    // character typed.
    bool TranslateAccelerator(unsigned vk, unsigned flags);
    std::vector<std::string> MenuTitles() const;

    // The status line under the view: one line of text the frame sets, for
    // the operator and, as a status bar, for screen readers (a change of
    // its text is an event a reader may follow; AnnounceStatus makes it a
    // notice). While a menu is open it shows the highlighted item's
    // status text: the first line of the string resource of the item's
    // command id. The frame grows by its height.
    void CreateStatusLine();
    bool HasStatusLine() const;
    void SetStatusText(const std::string& text);
    // Shows prefix, the time since start (win::Now, seconds) as m:ss and
    // suffix, counting every second until the text is set again.
    void SetStatusCounter(const std::string& prefix, std::int64_t start, const std::string& suffix = std::string());
    // Shows text for holdSeconds, then thenText.
    void SetStatusText(const std::string& text, int holdSeconds, const std::string& thenText);
    std::string StatusText() const;  // the frame's text as shown now (no menu's)
    // Tells a screen reader the status line's text now, as a notice it
    // speaks wherever the focus is (the line's own changes are only there
    // to be read).
    void AnnounceStatus();
    void RefreshStatusLine();  // what the once-a-second tick does

    // The caption: the application title, " - " and the document title.
    virtual void OnUpdateFrameTitle();
    // Frame size for a wanted client size, in pixels.
    void SetClientSize(int width, int height);

protected:
    int OnCreate() override;  // creates the view
    void OnDestroy() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;  // menu and accelerator commands are routed

private:
    friend class AcceleratorFilter;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<View> view_;
    View* activeView_ = nullptr;
    Document* document_ = nullptr;
    std::function<std::unique_ptr<View>()> makeView_;
    UINT style_ = 0;
    int resourceId_ = 0;
};

// ---------------------------------------------------------------- document template

class SingleDocTemplate {
public:
    using DocFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<std::unique_ptr<FrameWnd>()>;
    using ViewFactory = std::function<std::unique_ptr<View>()>;
    SingleDocTemplate(int resourceId, DocFactory doc, FrameFactory frame, ViewFactory view);
    ~SingleDocTemplate();

    // New document (path null): the first call makes document, frame and
    // view; later calls only re-initialise the one document.
    Document* OpenDocumentFile(const char* path, bool makeVisible = true);
    Document* GetDocument() const { return document_.get(); }
    FrameWnd* GetFrame() const { return frame_.get(); }
    // Field n of the template string (resource string resourceId, "\n"-separated).
    std::string GetDocString(int n) const;
    void CloseAll();  // destroys frame and document

private:
    int resourceId_;
    DocFactory makeDoc_;
    FrameFactory makeFrame_;
    ViewFactory makeView_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<FrameWnd> frame_;
};

}  // namespace ui
