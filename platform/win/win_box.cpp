// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes: the application title they show and the prompter that
// answers them.
#include <string>

#include "win_box.h"
#include "win_internal.h"
#include "win_task.h"
#include "win_trace.h"

namespace win {

namespace {

// The caption of a box that names none: the product's title until the
// application sets its own.
constexpr const char* kProductTitle = "Quillmont Dialer";

struct MessageBoxes {
    std::string title = kProductTitle;
    Prompter* prompter = nullptr;  // null: boxes go to the trace
};

MessageBoxes& Boxes() {
    static MessageBoxes boxes;
    return boxes;
}

}  // namespace

void SetApplicationTitle(const std::string& title) { Boxes().title = title; }
const std::string& ApplicationTitle() { return Boxes().title; }
void SetPrompter(Prompter* prompter) { Boxes().prompter = prompter; }
Prompter* GetPrompter() { return Boxes().prompter; }

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    MessageBoxes& boxes = Boxes();
    const std::string& shown = caption.empty() ? boxes.title : caption;
    if (boxes.prompter) {
        ModalLoop loop;
        return boxes.prompter->Ask(owner, text, shown, type);
    }
    // Nobody to answer: the box goes to the trace sink (standard error and the
    // trace file) and is answered with its first button.
    const std::string line = "[" + shown + "] " + text + "\n";
    OutputDebugString(line.c_str());
    switch (type & MB_TYPEMASK) {
    case MB_YESNO: return IDYES;
    default: return IDOK;
    }
}

void detail::ResetBoxesForTests() {
    MessageBoxes& boxes = Boxes();
    boxes.prompter = nullptr;
    boxes.title = kProductTitle;
}

}  // namespace win
