// SPDX-License-Identifier: GPL-3.0-or-later
// The single document, its view and the template that makes the document,
// frame and view together.
#include <QWidget>

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

// The text is stored first because the frame reads it back through GetTitle when it rebuilds its
// caption.
void Document::SetTitle(const std::string& title) {
    title_ = title;
    if (frame_) frame_->OnUpdateFrameTitle();
}

bool View::CreateView(FrameWnd* frame, Document* document) {
    frame_ = frame;
    document_ = document;
    auto* w = new QWidget(frame->Widget());
    w->setAutoFillBackground(true);
    return CreateWithWidget(w, "View", "", frame->Handle(), 0, 0xE900) != 0;
}

// ---------------------------------------------------------------- document template

SingleDocTemplate::SingleDocTemplate(int resourceId, DocFactory doc, FrameFactory frame, ViewFactory view)
    : resourceId_(resourceId), makeDoc_(std::move(doc)), makeFrame_(std::move(frame)), makeView_(std::move(view)) {}

SingleDocTemplate::~SingleDocTemplate() { CloseAll(); }

void SingleDocTemplate::CloseAll() {
    // The application holds a plain pointer to the frame, so it is cleared while the frame still
    // exists.
    if (frame_ && GetApp() && GetApp()->MainWnd() == frame_.get()) GetApp()->SetMainWnd(nullptr);
    // The frame goes before the document, because it and its view keep plain pointers to the
    // document.
    frame_.reset();
    document_.reset();
}

// Fields count from 0: for "A\nB\nC" and n = 1, start is 2 and end is 3, giving "B". A field past
// the last gives an empty string.
std::string SingleDocTemplate::GetDocString(int n) const {
    std::string s = LoadString(resourceId_);
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        std::size_t nl = s.find('\n', start);
        if (nl == std::string::npos) return std::string();
        start = nl + 1;
    }
    std::size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Document* SingleDocTemplate::OpenDocumentFile(const char* path, bool makeVisible) {
    if (path) return nullptr;  // the single document is never read from a file
    if (document_) {
        // One document, one frame: a new document re-initialises it.
        return document_->OnNewDocument() ? document_.get() : nullptr;
    }
    document_ = makeDoc_();
    frame_ = makeFrame_();
    if (!document_ || !frame_) {
        CloseAll();
        return nullptr;
    }
    // Linked before LoadFrame, which creates the view, so the view can already reach the frame
    // through its document.
    document_->frame_ = frame_.get();
    App* app = GetApp();
    bool first = app && !app->MainWnd();
    if (first) app->SetMainWnd(frame_.get());
    if (!frame_->LoadFrame(resourceId_, document_.get(), makeView_)) {
        CloseAll();
        return nullptr;
    }
    // Set directly, without a caption update: InitialUpdateFrame writes the caption below.
    if (document_->GetTitle().empty()) document_->title_ = GetDocString(1);
    if (!document_->OnNewDocument()) {
        CloseAll();
        return nullptr;
    }
    // Comes after OnNewDocument so that the view's first update finds an initialised document.
    frame_->InitialUpdateFrame(makeVisible);
    return document_.get();
}

}  // namespace ui
