// SPDX-License-Identifier: GPL-3.0-or-later
// The telephony engine: owns the program's line, turns line events into
// private messages for the registered window, places, answers and drops
// calls, reads caller information, composes dialable strings and lists the
// line devices for the configuration dialogs.
#pragma once

#include <string>

#include "platform/line/line.h"
#include "platform/win/win.h"
#include "telephony/dial_sequence.h"

// The four call-control operations are published by the executable (it is
// linked with its symbols exported) for other programs that load it.
#define QD_EXPORT __attribute__((visibility("default")))

// The caller name the video link gateway gives its own calls: they are
// neither announced nor logged.
// The location values are read from the settings store as at most this
// many characters.
inline constexpr std::size_t kLocationLimit = 31;
inline constexpr const char* kGatewayCallerName = "Videzi Link";

// Shown when an address (sip:, sips:, tel: or a text with an "@") is
// dialed on a line that dials telephone numbers only.
inline constexpr const char* kAddressNeedsSipLineText =
    "This is an address, not a telephone number: it can be dialed only on a SIP line.\n"
    "Choose a SIP line in Setup > Config, or dial a telephone number.";

// The list control of a device list: a dialog's drop-down list.
class DeviceListControl {
public:
    virtual ~DeviceListControl() = default;
    virtual void ResetContent() = 0;
    virtual int AddString(const std::string& text) = 0;
    // One listed device: its entry text and the device id it was listed
    // for. A list that must know which device an entry stands for (an
    // unreadable device is left out, so the index is not the id) keeps it.
    virtual int AddDevice(const std::string& text, int device) {
        (void)device;
        return AddString(text);
    }
};

// Which dialog a device list is for.
enum class DeviceListing {
    kConfiguration,  // the Dialer Config dialog: provider texts
    kSelection,      // the Device Selection dialog: line names
};

class cBasicTapi {
public:
    cBasicTapi();
    ~cBasicTapi();
    cBasicTapi(const cBasicTapi&) = delete;
    cBasicTapi& operator=(const cBasicTapi&) = delete;

    // Line connection and line events.
    int InitTapi();
    int OpenLine(int device);
    int FindAndOpenLine();
    int LoadSettings();
    int RegisterWindow(win::HWND w);
    int GetDeviceId() const { return deviceId; }
    void ShutdownTapi();
    static void LineCallback(line::DWORD hDevice, line::DWORD dwMsg, line::DWORD dwCallbackInstance,
                             line::DWORD dwParam1, line::DWORD dwParam2, line::DWORD dwParam3);
    void OnCallState(line::DWORD hDevice, line::DWORD dwMsg, line::DWORD dwCallbackInstance, line::DWORD dwParam1,
                     line::DWORD dwParam2, line::DWORD dwParam3);
    void OnCallInfo(line::DWORD hDevice, line::DWORD dwMsg, line::DWORD dwCallbackInstance, line::DWORD dwParam1,
                    line::DWORD dwParam2, line::DWORD dwParam3);
    win::LRESULT NotifyWindow(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

    // Call control and call information. The published results are signed
    // 32-bit values on every machine.
    QD_EXPORT line::LONG MakeCall(std::string number);
    QD_EXPORT line::LONG AnswerCall();
    QD_EXPORT line::LONG HangupCall();
    int SendDigits(const std::string& digits);
    QD_EXPORT line::LONG GetCallInfo(std::string& name, std::string& number);

    // Dialable number composition.
    static int DigitsOnly(std::string& text);
    void ComposeDialString(std::string& number);

    // The dialing configuration's location values and calling-card part.
    void SetLocation(const std::string& countryCode, const std::string& areaCode, const std::string& outside,
                     const std::string& longDist, const std::string& intl);
    void SetCallingCard(const std::string& accessCode, const std::string& number, const std::string& intlPrefix,
                        const std::string& ldPrefix, int sequence, int use);

    // Device enumeration.
    void FillDeviceList(DeviceListControl& list, DeviceListing listing);
    int FindDeviceByName(const std::string& text);
    // The open line's name (its provider's text when it has none); empty
    // when no line is open or its capabilities cannot be read.
    std::string OpenLineName();
    // The provider's configuration dialog for the device; a failure is shown.
    int ShowDeviceProperties(int device, win::HWND owner);

    // The media modes lineOpen is given, remembered for the life of the
    // program: one for OpenLine, one for the scan of FindAndOpenLine.
    static line::DWORD openMediaMode;
    static line::DWORD scanMediaMode;

    line::HINSTANCE hInstance = 0;
    win::HWND notifyWnd = 0;
    line::HLINEAPP hLineApp = 0;
    line::HCALL hCall = 0;
    // The call the operator is on, as the frame follows it (0: none). Hang
    // Up and the keypad's tones go to it, though hCall may by then be a
    // second call that rings.
    line::HCALL operatorCall = 0;
    line::HLINE hLine = 0;
    line::DWORD apiVersion = 0;
    line::DWORD numDevs = 0;
    int deviceId = -1;
    std::string localCountryCode;
    std::string localAreaCode;
    std::string outsideLine;
    std::string longDistance;
    std::string international;
    std::string cardAccessCode;
    std::string cardNumber;
    std::string cardIntlPrefix;
    std::string cardLdPrefix;
    int dialSequence = dialseq::kDefault;
    int cardUse = 0;
    int privilege = 0;
    int mediaMode = 0;

private:
    line::LONG InitializeLine();
    // Whether the open line dials addresses (a SIP line) besides numbers.
    bool LineDialsAddresses();
};

// The engine, for the line callback; set by each InitTapi.
extern cBasicTapi* g_pBasicTapi;

// Size of the buffers the engine reads device capabilities and call
// information into.
inline constexpr line::DWORD kDevCapsBufferSize = 1260;
inline constexpr line::DWORD kCallInfoBufferSize = 1320;
