// SPDX-License-Identifier: GPL-3.0-or-later
// Test access to the main frame: the fields and steps it keeps to itself,
// for tests to set up and look at. Only tests include this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/main_frame.h"

// One frame's own fields, by their own names, and the steps tests run on
// it directly. It holds references into that frame: made for the frame of
// the moment, never kept past it.
class FrameTesting {
public:
    explicit FrameTesting(CMainFrame& frame)
        : parentWnd(frame.parentWnd),
          configured(frame.configured),
          cursor(frame.cursor),
          userName(frame.userName),
          callLogDialog(frame.callLogDialog),
          configDialog(frame.configDialog),
          speedDial(frame.speedDial),
          ringing(frame.ringing),
          tapi(frame.tapi),
          currentCall(frame.currentCall),
          registeredWindows(frame.registeredWindows),
          loggedIn(frame.loggedIn),
          audibleRing(frame.audibleRing),
          openOnCallerId(frame.openOnCallerId),
          callOrigin(frame.callOrigin),
          loginRequested(frame.loginRequested),
          cmdDatabase(frame.cmdDatabase),
          cmdUser(frame.cmdUser),
          cmdPassword(frame.cmdPassword),
          entityId(frame.entityId),
          entityType(frame.entityType),
          numberFormat(frame.numberFormat),
          showKeyPresses(frame.showKeyPresses),
          calls(frame.calls),
          frame_(frame) {}
    explicit FrameTesting(CMainFrame* frame) : FrameTesting(*frame) {}

    win::HWND& parentWnd;
    std::uint32_t& configured;
    std::unique_ptr<CSqlCursor>& cursor;
    std::string& userName;
    ui::Wnd*& callLogDialog;
    ui::Wnd*& configDialog;
    std::string (&speedDial)[CMainFrame::kSpeedDialSlots][CMainFrame::kSlotTexts];
    std::uint32_t& ringing;
    std::unique_ptr<cBasicTapi>& tapi;
    std::uint32_t& currentCall;
    win::HWND (&registeredWindows)[CMainFrame::kRegisteredWindows];
    std::uint32_t& loggedIn;
    std::int32_t& audibleRing;
    std::int32_t& openOnCallerId;
    std::int32_t& callOrigin;
    std::uint32_t& loginRequested;
    std::string& cmdDatabase;
    std::string& cmdUser;
    std::string& cmdPassword;
    std::string& entityId;
    std::string& entityType;
    records::NumberFormat& numberFormat;
    std::int32_t& showKeyPresses;
    records::CallTracker& calls;

    COperView* Console() const { return frame_.Console(); }
    void ParseFrameCommandLine(const std::string& commandLine) { frame_.ParseFrameCommandLine(commandLine); }
    int ShowDeviceSelection() { return frame_.ShowDeviceSelection(); }
    int ShowDialerConfig() { return frame_.ShowDialerConfig(); }
    int UnregisterOutsideWindows(win::HWND w) { return frame_.UnregisterOutsideWindows(w); }
    win::LRESULT NotifyMainApplication(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        return frame_.NotifyMainApplication(message, wParam, lParam);
    }
    void LoadSpeedDials() { frame_.LoadSpeedDials(); }
    void SaveSpeedDials() { frame_.SaveSpeedDials(); }
    int LoadDialingConfig() { return frame_.LoadDialingConfig(); }
    void ResetDialingConfig() { frame_.ResetDialingConfig(); }
    static void ReadSpeedDialValue(const std::string& value, std::string (&slot)[CMainFrame::kSlotTexts]) {
        CMainFrame::ReadSpeedDialValue(value, slot);
    }

private:
    CMainFrame& frame_;
};
