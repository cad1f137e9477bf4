// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting in a test for what the event loop brings: the one spin of this
// process's events with a bound.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include "platform/win/win_task.h"

namespace qdtest {

// Runs the window layer's queued work and Qt's events until done() or ms
// have passed; done() once more at the end.
inline bool SpinUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        win::RunPending();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

}  // namespace qdtest
