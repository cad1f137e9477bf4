// SPDX-License-Identifier: GPL-3.0-or-later
// A message-box spy: the prompter while it lives, the one it replaced again
// when it goes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace qdtest {

// Keeps the text of every message box shown while it lives; then runs the
// watch given to OnBox (what the test wants to know at that moment) and
// answers the box: itself, with No to a question and OK to anything else,
// or by passing it on to the prompter it replaced (a script that goes on
// checking each box).
class PromptSpy : public win::Prompter {
public:
    enum Answers { kAnswersItself, kPassesOn };
    explicit PromptSpy(Answers answers = kAnswersItself);
    ~PromptSpy() override;
    PromptSpy(const PromptSpy&) = delete;
    PromptSpy& operator=(const PromptSpy&) = delete;

    void OnBox(std::function<void()> watch) { watch_ = std::move(watch); }
    int Ask(win::HWND owner, const std::string& text, const std::string& caption, win::UINT type) override;

    const std::vector<std::string>& Texts() const { return texts_; }
    std::size_t Count() const { return texts_.size(); }
    int CountStartingWith(const std::string& head) const;
    // The texts as one line, each in brackets, for a failure message.
    std::string Listing() const;
    void Clear() { texts_.clear(); }

private:
    Answers answers_;
    win::Prompter* replaced_;
    std::function<void()> watch_;
    std::vector<std::string> texts_;
};

}  // namespace qdtest
