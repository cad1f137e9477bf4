// SPDX-License-Identifier: GPL-3.0-or-later
// One dialer a desktop session. The first dialer to start owns the bus name
// org.quillmont.Dialer.Desktop; a later start (a tel: link opened, the
// launcher clicked again, `quillmont-dialer --dial NUMBER`) hands its
// number to that dialer, or asks it to come forward, and exits. Without a
// session bus every start runs on its own.
//
// Interface org.quillmont.Dialer.Desktop at /org/quillmont/Dialer/Desktop:
//   Dial(s text) -> b   the text of a tel: or callto: link, or a number;
//                       true when the dialer took it (it says itself
//                       when the text is no number)
//   Show()              bring the console forward
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace bus {

inline constexpr const char* kDesktopService = "org.quillmont.Dialer.Desktop";
inline constexpr const char* kDesktopPath = "/org/quillmont/Dialer/Desktop";
inline constexpr const char* kDesktopInterface = "org.quillmont.Dialer.Desktop";

class DesktopService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmont.Dialer.Desktop")
public:
    using DialHandler = std::function<bool(const std::string& text)>;
    using ShowHandler = std::function<void()>;
    DesktopService(DialHandler dial, ShowHandler show);

public Q_SLOTS:
    bool Dial(const QString& text);
    void Show();

private:
    DialHandler dial_;
    ShowHandler show_;
};

class DesktopInstance {
public:
    enum class Claim { kOwned, kTaken, kNoBus };

    DesktopInstance() = default;
    ~DesktopInstance();
    DesktopInstance(const DesktopInstance&) = delete;
    DesktopInstance& operator=(const DesktopInstance&) = delete;

    // Serves the interface under the session's dialer name: kOwned when
    // this process has it now, kTaken when another dialer holds it.
    Claim Start(DesktopService::DialHandler dial, DesktopService::ShowHandler show);

    // Hands text to the dialer that owns the name (an empty text: just
    // bring it forward); true when that dialer answered.
    static bool HandOver(const std::string& text);

private:
    std::unique_ptr<DesktopService> service_;
    bool owned_ = false;
};

}  // namespace bus
