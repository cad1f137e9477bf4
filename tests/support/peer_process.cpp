// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/peer_process.h"

#include <QProcessEnvironment>

#include <cstdlib>

namespace qdtest {

// Runs a program as a child and gathers its output while the test waits. Collect is the one place
// that empties the pipes; Lines and ErrorText call it first, and the searches and waits go through
// those two. The waits repeat their check inside SpinUntil, so Qt's events keep running meanwhile.
// PrivateBus uses the same class to run the bus daemon.
ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const QString& program, const QStringList& args, const QStringList& env,
                         const QStringList& unset) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : env) {
        // Only the first equals sign splits the entry: "A=b=c" sets A to "b=c".
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        e.insert(entry.left(eq), entry.mid(eq + 1));
    }
    // Removal comes after the insertions, so a name given in both lists ends up unset.
    for (const QString& name : unset) e.remove(name);
    process_.setProcessEnvironment(e);
    process_.start(program, args);
    return process_.waitForStarted(10000);
}

void ChildProcess::Write(const std::string& line) {
    std::string text = line + "\n";
    process_.write(text.data(), static_cast<qint64>(text.size()));
    process_.waitForBytesWritten(1000);
}

void ChildProcess::CloseInput() { process_.closeWriteChannel(); }

void ChildProcess::Collect() {
    partial_ += process_.readAllStandardOutput().toStdString();
    std::size_t nl;
    // Only finished lines are moved out. If "ab" arrives and then "c\nde", lines_ gets "abc" and
    // "de" waits in partial_ for its newline.
    while ((nl = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
    error_ += process_.readAllStandardError().toStdString();
}

const std::vector<std::string>& ChildProcess::Lines() {
    Collect();
    return lines_;
}

std::string ChildProcess::ErrorText() {
    Collect();
    return error_;
}

std::string ChildProcess::WaitForLine(const std::string& prefix, int ms) {
    std::string found;
    SpinUntil(
        [&] {
            // The search starts from the oldest line on every call, so a line already seen
            // satisfies a later wait for the same prefix.
            for (const std::string& l : Lines()) {
                if (l.rfind(prefix, 0) == 0) {
                    found = l;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

int ChildProcess::CountLines(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : Lines()) n += l.rfind(prefix, 0) == 0;
    return n;
}

int ChildProcess::CountInError(const std::string& text) {
    const std::string all = ErrorText();
    int n = 0;
    // The search goes on behind each match, so matches do not overlap: "aa" is counted twice in
    // "aaaa".
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
}

bool ChildProcess::WaitForError(const std::string& text, int ms) {
    return SpinUntil([&] { return CountInError(text) > 0; }, ms);
}

bool ChildProcess::WaitForExit(int ms) {
    bool done = SpinUntil([&] { return process_.state() == QProcess::NotRunning; }, ms);
    // Takes in what the child wrote just before it ended.
    Collect();
    return done;
}

void ChildProcess::Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

bool PrivateBus::Start() {
    // With --nofork the daemon stays the child itself, so Kill reaches it; its address is printed
    // on descriptor 1, the standard output that WaitForLine reads.
    if (!daemon_.Start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}))
        return false;
    const std::string address = daemon_.WaitForLine("unix:");
    if (address.empty()) return false;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return true;
}

void PrivateBus::Stop() { daemon_.Kill(); }

}  // namespace qdtest
