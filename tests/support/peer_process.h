// SPDX-License-Identifier: GPL-3.0-or-later
// Programs on the session bus, run by a test: a child process whose
// standard output is read line by line and whose standard input takes
// commands (waiting for them through the shared spin of the event loop).
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/spin.h"

namespace qdtest {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with args in this process's environment, with the
    // env entries ("NAME=value") set and the unset names removed.
    bool Start(const QString& program, const QStringList& args, const QStringList& env = {},
               const QStringList& unset = {});
    void Write(const std::string& line);  // one line to its standard input
    void CloseInput();
    // The first line of standard output (seen so far or arriving within ms)
    // that begins with prefix; empty when none.
    std::string WaitForLine(const std::string& prefix, int ms = 10000);
    // How many lines seen so far begin with prefix.
    int CountLines(const std::string& prefix);
    // Whether the standard error text seen so far holds text, and how often.
    int CountInError(const std::string& text);
    bool WaitForError(const std::string& text, int ms = 10000);
    bool WaitForExit(int ms = 10000);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    int ExitCode() const { return process_.exitCode(); }
    void Kill();
    const std::vector<std::string>& Lines();
    std::string ErrorText();

private:
    void Collect();
    QProcess process_;
    std::string partial_;
    std::vector<std::string> lines_;
    std::string error_;
};

// A session bus of this test program's own, so that programs of tests
// running side by side never meet: starts a bus daemon and points
// DBUS_SESSION_BUS_ADDRESS at it, for this process and every child. Call it
// before anything in this process connects to the bus.
class PrivateBus {
public:
    bool Start();
    void Stop();

private:
    ChildProcess daemon_;
};

}  // namespace qdtest
