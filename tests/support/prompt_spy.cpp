// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/prompt_spy.h"

#include <gtest/gtest.h>

namespace qdtest {

// Takes the current prompter's place and notes each box's text. The replaced prompter is saved
// first and put back by the destructor, so it must outlive the spy, and nested spies must go in
// reverse order of their making.
PromptSpy::PromptSpy(Answers answers) : answers_(answers), replaced_(win::GetPrompter()) {
    if (answers_ == kPassesOn && replaced_ == nullptr) ADD_FAILURE() << "a prompt spy has no prompter to pass on to";
    win::SetPrompter(this);
}

PromptSpy::~PromptSpy() { win::SetPrompter(replaced_); }

int PromptSpy::Ask(win::HWND owner, const std::string& text, const std::string& caption, win::UINT type) {
    texts_.push_back(text);
    // The text is stored by now, so the watch finds this box as the last of Texts().
    if (watch_) watch_();
    if (answers_ == kPassesOn && replaced_ != nullptr) return replaced_->Ask(owner, text, caption, type);
    return (type & win::MB_TYPEMASK) == win::MB_YESNO ? win::IDNO : win::IDOK;
}

int PromptSpy::CountStartingWith(const std::string& head) const {
    int n = 0;
    for (const std::string& t : texts_) n += t.rfind(head, 0) == 0 ? 1 : 0;
    return n;
}

std::string PromptSpy::Listing() const {
    std::string all;
    for (const std::string& t : texts_) all += "[" + t + "] ";
    return all;
}

}  // namespace qdtest
