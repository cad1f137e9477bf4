// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win_assert.h"
#include "platform/win/win_text.h"
#include "tests/support/fixtures.h"

using namespace win;

namespace {

// A window whose message map is a lambda, recording what reached it.
class ProbeWindow : public Window {
public:
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    // Holds every message in order of arrival, including the creation and destruction messages
    // that the handler does not get.
    std::vector<UINT> seen;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        seen.push_back(msg);
        // Tests set the handler before Create, so creation and destruction go to the base class
        // and leave their counters alone. Otherwise WM_CREATE would take order 0 in the first test
        // and the sent message would get 1.
        if (handler && msg != WM_CREATE && msg != WM_DESTROY) return handler(msg, wp, lp);
        return Window::WindowProc(msg, wp, lp);
    }
};

// Adds nothing of its own: the boxes, trace and clock members used by the tests come from WinTest.
class WinLayer : public qdtest::WinTest {};

TEST_F(WinLayer, SendIsSynchronousAndReturnsTheHandlersResult) {
    ProbeWindow w;
    int order = 0;
    int handledAt = -1;
    w.handler = [&](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        handledAt = order++;
        // The handler's sum, 40 + 2, must come back through SendMessage unchanged as 42. Other
        // messages give 0.
        return msg == WM_USER + 1 ? static_cast<LRESULT>(wp) + lp : 0;
    };
    ASSERT_NE(w.Create("Probe", "probe"), 0u);
    EXPECT_EQ(SendMessage(w.Handle(), WM_USER + 1, 40, 2), 42);
    EXPECT_EQ(handledAt, 0);  // ran before SendMessage returned
    EXPECT_EQ(SendMessage(HWND{0x00010999}, WM_USER + 1, 1, 1), 0) << "no such window";
}

// The reply fixes what the sender receives, but does not end the handler. The sender gets 1, the
// first reply, and neither the rejected 5 nor the returned 99, while the code after the reply
// still runs.
TEST_F(WinLayer, ReplyMessageReleasesTheSenderWithItsValue) {
    ProbeWindow w;
    bool workAfterReply = false;
    w.handler = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        EXPECT_TRUE(InSendMessage());
        EXPECT_TRUE(ReplyMessage(1));
        EXPECT_FALSE(ReplyMessage(5)) << "only the first reply counts";
        workAfterReply = true;
        return 99;
    };
    w.Create("Probe", "probe");
    EXPECT_EQ(SendMessage(w.Handle(), WM_USER, 0, 0), 1);
    EXPECT_TRUE(workAfterReply);
    // Both calls depend on a send being in progress; once SendMessage has returned there is
    // nothing left to reply to.
    EXPECT_FALSE(ReplyMessage(1)) << "outside a sent message";
    EXPECT_FALSE(InSendMessage());
}

// The outer window replies 3 and then sends to the inner one, which returns 7. Each send needs its
// own reply state: with a single shared slot, the inner send could return 3 or overwrite the outer
// reply. The outer handler's final 0 is ignored because it has already replied.
TEST_F(WinLayer, NestedSendsKeepTheirOwnReplies) {
    ProbeWindow inner, outer;
    inner.handler = [&](UINT, WPARAM, LPARAM) -> LRESULT { return 7; };
    outer.handler = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        ReplyMessage(3);
        EXPECT_EQ(SendMessage(inner.Handle(), WM_USER, 0, 0), 7);
        return 0;
    };
    inner.Create("Probe", "inner");
    outer.Create("Probe", "outer");
    EXPECT_EQ(SendMessage(outer.Handle(), WM_USER, 0, 0), 3);
}

TEST_F(WinLayer, BroadcastReachesEveryTopLevelWindowOnly) {
    ProbeWindow a, b, child;
    int hits = 0;
    auto count = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER + 7) ++hits;
        // Not zero, to show that a broadcast returns 0 whatever the handlers answer.
        return 5;
    };
    a.handler = b.handler = child.handler = count;
    a.Create("One", "a");
    b.Create("Two", "b");
    // Shares the counting handler, so a broadcast that also went to children would make three
    // hits.
    child.Create("Edit", "", a.Handle());
    EXPECT_EQ(SendMessage(HWND_BROADCAST, WM_USER + 7, 0, 0), 0);
    EXPECT_EQ(hits, 2);
}

TEST_F(WinLayer, BroadcastSurvivesAWindowDestroyedOnTheWay) {
    ProbeWindow a;
    auto b = std::make_unique<ProbeWindow>();
    a.handler = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        // Destroys the second window while the broadcast is under way, so the sender can't rely on
        // the set of windows staying as it was at the start. A repeated reset() on the empty
        // pointer does nothing.
        b.reset();
        return 0;
    };
    a.Create("One", "a");
    b->Create("Two", "b");
    SendMessage(HWND_BROADCAST, WM_USER, 0, 0);
    EXPECT_EQ(b, nullptr);
}

TEST_F(WinLayer, FindWindowByClassAndByTitle) {
    ProbeWindow frame, log, edit;
    frame.Create("DOVODIDO", "Quillmont Dialer - ANNA");
    log.Create("Dialog", "Call Log");
    // Has the same title as the log window on purpose; only being a child keeps it out of the
    // search by title.
    edit.Create("Edit", "Call Log", frame.Handle());
    EXPECT_EQ(FindWindow("DOVODIDO", nullptr), frame.Handle());
    EXPECT_EQ(FindWindow(nullptr, "Call Log"), log.Handle()) << "children are not top-level";
    EXPECT_EQ(FindWindow("Dialog", "Call Log"), log.Handle());
    // Each half matches some window, but not the same one. A null argument matches anything, while
    // two given arguments must both fit one window.
    EXPECT_EQ(FindWindow("DOVODIDO", "Call Log"), 0u);
    EXPECT_EQ(FindWindow(nullptr, "Call"), 0u) << "titles match exactly";
    log.Destroy();
    EXPECT_EQ(FindWindow(nullptr, "Call Log"), 0u);
    EXPECT_FALSE(IsWindow(HWND{edit.Handle().Value() + 1000}));
}

TEST_F(WinLayer, HandlesCarryTheProcessTagAndDestroyedHandlesDie) {
    ProbeWindow w;
    HWND h = w.Create("Probe", "p");
    EXPECT_EQ(TagOf(h), ProcessTag());
    EXPECT_NE(h, HWND_BROADCAST);
    EXPECT_TRUE(IsWindow(h));
    w.Destroy();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(0));
    // The broadcast value can be sent to, yet it names no window.
    EXPECT_FALSE(IsWindow(HWND_BROADCAST));
}

TEST_F(WinLayer, ForeignHandlesGoThroughTheRemote) {
    // Stands in for another process that owns exactly one window, 0x70010001, and records what is
    // passed on to it.
    struct FakeRemote : Remote {
        std::vector<UINT> sent;
        int broadcasts = 0;
        bool IsWindow(HWND h) override { return h == 0x7001'0001; }
        // The return value says whether the window was found; the handler's answer travels
        // separately through r.
        bool Send(HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) override {
            if (h != 0x7001'0001) return false;
            sent.push_back(msg);
            *r = 11;
            return true;
        }
        void Broadcast(UINT, WPARAM, LPARAM) override { ++broadcasts; }
        HWND FindWindow(const char*, const char*) override { return HWND{0x7001'0001}; }
        // True for the iconic query only, so the IsIconic check below passes only if that
        // operation code arrives.
        bool Control(HWND, int op, int) override { return op == kRemoteIsIconic; }
    } remote;
    // The tag is the upper half of a handle: with 0x1234 as our own, 0x70010001 is foreign and
    // 0x12340999 is local.
    SetProcessTag(0x1234);
    SetRemote(&remote);
    EXPECT_TRUE(IsWindow(HWND{0x7001'0001}));
    EXPECT_EQ(SendMessage(HWND{0x7001'0001}, WM_USER, 0, 0), 11);
    EXPECT_TRUE(IsIconic(HWND{0x7001'0001}));
    EXPECT_EQ(FindWindow("QMMAIN", nullptr), 0x7001'0001u);
    SendMessage(HWND_BROADCAST, WM_USER, 0, 0);
    // A broadcast is handed to the remote once, as a whole, not once for each foreign window.
    EXPECT_EQ(remote.broadcasts, 1);
    EXPECT_FALSE(IsWindow(HWND{0x1234'0999})) << "own tag, no such window: not asked";
}

TEST_F(WinLayer, ClassRegistration) {
    WindowClass cls{"DOVODIDO", 0x000B, 2, 6};
    EXPECT_NE(RegisterClass(cls), 0);
    WindowClass got;
    EXPECT_TRUE(GetClassInfo("DOVODIDO", &got));
    EXPECT_EQ(got.style, 0x000Bu);
    EXPECT_EQ(RegisterClass(cls), 0) << "already registered";
    EXPECT_EQ(RegisterClass(WindowClass{"", 0, 0, 0}), 0);
    // The forced failure lasts for one call and leaves nothing registered, so the same name is
    // accepted on the next try.
    FailNextRegisterClass();
    EXPECT_EQ(RegisterClass(WindowClass{"Other", 0, 0, 0}), 0);
    EXPECT_NE(RegisterClass(WindowClass{"Other", 0, 0, 0}), 0);
}

TEST_F(WinLayer, AtomsAreCountedAndReadersGetAtMostTheirLength) {
    ATOM a = GlobalAddAtom("5551234~Anna Smith");
    ASSERT_NE(a, 0);
    // Adding the same text again takes a second reference, which is why two deletes are needed
    // below before the name is gone.
    EXPECT_EQ(GlobalAddAtom("5551234~Anna Smith"), a) << "same text, same atom";
    char buf[255];
    EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 18u);
    EXPECT_STREQ(buf, "5551234~Anna Smith");
    char small[8];
    // Eight bytes hold seven characters and the terminator, so the copy stops just before the '~'.
    // The return value does not count the terminator.
    EXPECT_EQ(GlobalGetAtomName(a, small, sizeof small), 7u);
    EXPECT_STREQ(small, "5551234");
    // Zero means success, whether or not references remain. A failed delete returns the atom
    // itself, as the third call shows.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 7u + 11u) << "one reference left";
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GlobalDeleteAtom(a), a) << "gone";
    EXPECT_EQ(GlobalAddAtom(""), 0);
    EXPECT_EQ(GlobalAddAtom(std::string(256, 'x').c_str()), 0);
    // 255 characters is the longest name accepted; 256 is refused above.
    EXPECT_NE(GlobalAddAtom(std::string(255, 'x').c_str()), 0);
}

// Lengths, positions and cuts count characters; no cut splits one.
TEST(WinText, LengthsPositionsAndCutsCountCharacters) {
    const std::string e = "\xC3\xA9";             // U+00E9, two bytes
    const std::string five = "\xEF\xBC\x95";      // U+FF15, three bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, four bytes
    struct Case {
        std::string text;
        std::size_t count;
        // Expected results of FirstChars with 3, LastChars with 4, and MidChars with 2 characters
        // from position 1, counted from 0. Text shorter than the request comes back whole.
        std::string first3, last4, mid2of1;
    };
    const Case cases[] = {
        {"5550123", 7, "555", "0123", "55"},
        {"Zo" + e + " Smith", 9, "Zo" + e, "mith", "o" + e},
        {five + five + five + "0" + five + "23", 7, five + five + five, "0" + five + "23", five + five},
        {clef + "ab", 3, clef + "ab", clef + "ab", "ab"},
        // A byte of no sequence is one character: never merged, never dropped.
        {"a\x80" + e + "\xC3", 4, "a\x80" + e, "a\x80" + e + "\xC3", "\x80" + e},
        {"", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CharCount(c.text), c.count);
        EXPECT_EQ(FirstChars(c.text, 3), c.first3);
        EXPECT_EQ(LastChars(c.text, 4), c.last4);
        EXPECT_EQ(MidChars(c.text, 1, 2), c.mid2of1);
    }
    // A reader that cut inside a sequence: the part is left out.
    const std::string cut = "ab" + e + clef.substr(0, 2);
    // The text is 6 bytes long: "ab", the two bytes of U+00E9 and half of U+1D11E. The incomplete
    // end is dropped and the 4 bytes before it stay.
    EXPECT_EQ(BufferText(cut.c_str(), cut.size() + 1, 10), "ab" + e);
    // Here the limit of 2 characters ends the text before the size does.
    EXPECT_EQ(BufferText(cut.c_str(), cut.size(), 2), "ab");
    const std::string whole = "ab" + clef;
    EXPECT_EQ(BufferText(whole.c_str(), whole.size(), 10), whole) << "a full buffer without terminator";

    // An atom holds 255 characters, and its reader cuts at a character.
    std::string longest;
    // Makes 255 characters in 510 bytes, so a limit counted in bytes would refuse it.
    for (int i = 0; i < 255; ++i) longest += e;
    const ATOM a = GlobalAddAtom(longest.c_str());
    ASSERT_NE(a, 0);
    EXPECT_EQ(GlobalAddAtom((longest + "x").c_str()), 0);
    char small[6] = {};
    // Six bytes leave room for 5 and the terminator. Two characters take 4 bytes and a third would
    // be split, so the copy stops at 4, and the result is a count of bytes.
    EXPECT_EQ(GlobalGetAtomName(a, small, sizeof small), 4u);
    EXPECT_EQ(std::string(small), e + e);
    GlobalDeleteAtom(a);
}

TEST_F(WinLayer, MessageBoxesAreAnsweredByTheScriptWithTheDefaultCaption) {
    boxes->Expect("Dialer needs to be configured.", IDOK, "Quillmont Dialer", MB_OK);
    // Expect takes the text, the answer to give, the caption and the type. The answer comes back
    // as MessageBox's result, here IDNO.
    boxes->Expect("Are you sure?", IDNO, "Exit QM Operator", MB_YESNO);
    EXPECT_EQ(MessageBox(0, "Dialer needs to be configured.", "", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(0, "Are you sure?", "Exit QM Operator", MB_YESNO), IDNO);
    EXPECT_TRUE(boxes->Done());
}

TEST_F(WinLayer, TraceTextsArriveExactlyAndOneWriteEach) {
    char path[] = "/tmp/qd-trace.XXXXXX";
    // mkstemp writes the final name over the X's, so the path must be a writable array and not a
    // string literal.
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(SetTraceFile(path));
    OutputDebugString("MF: Dialtone.\n");
    TraceF("Call Handle: %p\n", reinterpret_cast<void*>(0x10));
    const std::string name(2000, 'n');  // longer than any fixed buffer
    TraceF("Caller: %s\n", name.c_str());
    SetTraceFile("");
    // One entry for each call, even for the third text of more than 2000 characters: long texts
    // are neither split nor cut.
    ASSERT_EQ(trace->Lines().size(), 3u);
    EXPECT_EQ(trace->Lines()[0], "MF: Dialtone.\n");
    EXPECT_EQ(trace->Lines()[1], "Call Handle: 0x10\n");
    EXPECT_EQ(trace->Lines()[2], "Caller: " + name + "\n");
    std::ifstream file(path);
    std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ::unlink(path);
    // The file holds the same bytes as the captured lines, with no prefix or separator added
    // between them.
    EXPECT_EQ(written, "MF: Dialtone.\nCall Handle: 0x10\nCaller: " + name + "\n");
}

// Diagnostics that used to go straight to standard error reach the trace
// sink too: a message box nobody answers, and a failed check, which names
// its file and line and takes its way out (the sanitizer build stops there).
TEST_F(WinLayer, UnansweredBoxesAndFailedChecksGoToTheTrace) {
    SetPrompter(nullptr);
    // With no prompter the call does not wait: it returns the affirmative answer for the type,
    // IDYES or IDOK, and writes the caption and text to the trace.
    EXPECT_EQ(MessageBox(0, "Line is busy", "Dialer", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(0, "Saved", "Dialer", MB_OK), IDOK);
    SetPrompter(boxes);
    ASSERT_EQ(trace->Lines().size(), 2u);
    EXPECT_EQ(trace->Lines()[0], "[Dialer] Line is busy\n");

    // Must equal the line of the QD_ASSERT below, two lines further down. Adding or removing a
    // line between them means changing the 2.
    const int checkLine = __LINE__ + 2;
    auto slot = [](int index) -> int {
        // The second argument is the statement run when the check fails. Here it leaves the lambda
        // with -1, so the index is never returned.
        QD_ASSERT(index >= 0 && index < 24, return -1);
        return index;
    };
    if (AssertionsAbort()) {
        // The death test runs the call in a child process, so this one survives. The checks after
        // it need a build that continues after a failure, hence the return.
        EXPECT_DEATH(slot(24), "");
        return;
    }
    EXPECT_EQ(slot(23), 23);
    // A check that holds writes nothing: 23 is the last valid index and the count stays at 2.
    EXPECT_EQ(trace->Lines().size(), 2u);
    EXPECT_EQ(slot(24), -1);
    ASSERT_EQ(trace->Lines().size(), 3u);
    // The condition appears as written in the source, so rewording the check above means changing
    // this text too.
    EXPECT_EQ(trace->Lines()[2], "ASSERTION FAILED: index >= 0 && index < 24 at " + std::string(__FILE__) + ":" +
                                     std::to_string(checkLine) + "\n");
}

TEST_F(WinLayer, ClockComAndShowStateAreObservable) {
    clock.Set(1000);
    clock.Advance(2500);
    // Set takes seconds and Advance milliseconds: 1000 s plus 2500 ms is 1002.5 s, and Now() drops
    // the fraction. The tick count shows only the 2500 ms advanced.
    EXPECT_EQ(Now(), 1002);
    EXPECT_EQ(GetTickCount(), 2500u);
    CoInitialize(nullptr);
    CoUninitialize();
    EXPECT_EQ(ComCalls(), (std::vector<std::string>{"init", "uninit"}));

    ProbeWindow w;
    w.Create("Probe", "p");
    EXPECT_FALSE(IsWindowVisible(w.Handle()));
    ShowWindow(w.Handle(), SW_SHOWMINIMIZED);
    EXPECT_TRUE(IsIconic(w.Handle()));
    ShowWindow(w.Handle(), SW_SHOWMAXIMIZED);
    // Maximising also ends the minimised state, without a restore in between.
    EXPECT_FALSE(IsIconic(w.Handle()));
    ShowWindow(w.Handle(), SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(w.Handle()));
    FlashWindow(w.Handle(), true);
    MessageBeep(0xFFFFFFFF);
    EXPECT_EQ(FlashCount(w.Handle()), 1);
    EXPECT_EQ(BeepCount(), 1);
    SetFocus(w.Handle());
    EXPECT_EQ(GetFocus(), w.Handle());
    w.Destroy();
    // Destroying the focused window clears the focus, so no dead handle is left behind.
    EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(WinLayer, PostedWorkRunsLaterNeverInline) {
    std::vector<int> order;
    PostTask([&] {
        order.push_back(1);
        // Posted while the queue is being run, so it goes behind the task that pushes 2.
        // RunPending still runs it in the same call, which makes three tasks, and the direct push
        // of 0 comes before them all.
        PostTask([&] { order.push_back(3); });
    });
    order.push_back(0);
    PostTask([&] { order.push_back(2); });
    EXPECT_EQ(RunPending(), 3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace

namespace {

// A window object that owns itself, as a modeless window does. Its
// destructor destroys a still-open window while its own WM_DESTROY handler
// exists; its handlers can be told to destroy the window on the spot.
class SelfOwned : public Window {
public:
    // The counters belong to the test and must outlive the object, since they are read after it
    // has deleted itself. A null destroyMessages turns that count off.
    explicit SelfOwned(int* deletions, int* destroyMessages = nullptr)
        : deletions_(deletions), destroyMessages_(destroyMessages) {}
    ~SelfOwned() override {
        ++*deletions_;
        // Called here because a virtual call made from the base destructor would no longer reach
        // this class's WindowProc.
        DestroyFromDestructor();
    }
    UINT destroyOn = 0;  // a message whose handler destroys the window
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_DESTROY) {
            if (destroyMessages_) ++*destroyMessages_;
            // The nested call has to find the destruction already under way and do nothing;
            // otherwise it would send WM_DESTROY again without end.
            DestroyWindow(Handle());  // again, from inside the destruction
            return 0;
        }
        if (msg == destroyOn) {
            Destroy();  // the object is gone from here on
            // Reads only the parameter, which outlives the object; touching a member here would
            // use freed memory. The 21 lets a test see that the result still reaches the sender.
            return msg == WM_CREATE ? 0 : 21;
        }
        return Window::WindowProc(msg, wp, lp);
    }

protected:
    // Requires that the object was made with new and that the caller touches nothing of it
    // afterwards.
    void PostNcDestroy() override { delete this; }

private:
    int* deletions_;
    int* destroyMessages_;
};

TEST_F(WinLayer, ASelfOwnedWindowDeletesItselfOnceItsWindowIsGone) {
    int deleted = 0;
    auto* w = new SelfOwned(&deleted);
    // The handle is kept in a local because w dangles once the window has closed.
    HWND h = w->Create("Probe", "self");
    ASSERT_NE(h, 0u);
    SendMessage(h, WM_CLOSE, 0, 0);  // the default close destroys the window
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(IsWindow(h));

    int deletedDirectly = 0;
    auto* v = new SelfOwned(&deletedDirectly);
    v->Create("Probe", "direct");
    delete v;  // deleting the object never calls PostNcDestroy again
    EXPECT_EQ(deletedDirectly, 1);
}

// The sanitizer build turns any use of a deleted object here into a failure.
TEST_F(WinLayer, AWindowDestroyedInsideItsOwnHandlerIsNeverTouchedAgain) {
    int deleted = 0;
    auto* inCreate = new SelfOwned(&deleted);
    inCreate->destroyOn = WM_CREATE;
    // The window is gone before Create returns, so the caller gets 0 and not a handle that is
    // already dead.
    EXPECT_EQ(inCreate->Create("Probe", "gone at once"), 0u);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(TopLevelWindows().empty());

    auto* inSend = new SelfOwned(&deleted);
    inSend->destroyOn = WM_USER;
    HWND h = inSend->Create("Probe", "gone in a send");
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 21) << "the sender still gets the result";
    // The count runs on across the three objects that share it, so each step adds one: 1, 2, then
    // 3.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0) << "a dead handle";

    // WM_DESTROY comes once, even when its handler destroys the window again.
    ProbeWindow parent;
    parent.Create("Probe", "parent");
    auto* child = new SelfOwned(&deleted);
    child->Create("Edit", "", parent.Handle());
    // The parent lives on the stack and is only closed here, while the child deletes itself when
    // its window goes with it.
    parent.Destroy();
    EXPECT_EQ(deleted, 3) << "children go with their parent";
    int closing = 0, destroyMessages = 0;
    auto* once = new SelfOwned(&closing, &destroyMessages);
    DestroyWindow(once->Create("Probe", "once"));
    // One message and one deletion, although the handler calls DestroyWindow a second time from
    // inside the first.
    EXPECT_EQ(destroyMessages, 1);
    EXPECT_EQ(closing, 1);
}

}  // namespace
