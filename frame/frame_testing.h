// SPDX-License-Identifier: GPL-3.0-or-later
// Test access to the main frame: the fields and steps it keeps to itself,
// for tests to set up and look at. Only tests (and the benchmarks built on
// their fixtures) include this.
#pragma once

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

    // The frame's own fields, each with its own type.
    decltype(CMainFrame::parentWnd)& parentWnd;
    decltype(CMainFrame::configured)& configured;
    decltype(CMainFrame::cursor)& cursor;
    decltype(CMainFrame::userName)& userName;
    decltype(CMainFrame::callLogDialog)& callLogDialog;
    decltype(CMainFrame::configDialog)& configDialog;
    decltype(CMainFrame::speedDial)& speedDial;
    decltype(CMainFrame::ringing)& ringing;
    decltype(CMainFrame::tapi)& tapi;
    decltype(CMainFrame::currentCall)& currentCall;
    decltype(CMainFrame::registeredWindows)& registeredWindows;
    decltype(CMainFrame::loggedIn)& loggedIn;
    decltype(CMainFrame::audibleRing)& audibleRing;
    decltype(CMainFrame::openOnCallerId)& openOnCallerId;
    decltype(CMainFrame::callOrigin)& callOrigin;
    decltype(CMainFrame::loginRequested)& loginRequested;
    decltype(CMainFrame::cmdDatabase)& cmdDatabase;
    decltype(CMainFrame::cmdUser)& cmdUser;
    decltype(CMainFrame::cmdPassword)& cmdPassword;
    decltype(CMainFrame::entityId)& entityId;
    decltype(CMainFrame::entityType)& entityType;
    decltype(CMainFrame::numberFormat)& numberFormat;
    decltype(CMainFrame::showKeyPresses)& showKeyPresses;
    decltype(CMainFrame::calls)& calls;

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
