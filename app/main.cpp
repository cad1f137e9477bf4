#include <QApplication>

#include "app/dialer_app.h"
#include "platform/bus/window_bus.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // Before the first window exists: the main application reaches the
    // dialer's windows, and the dialer the main application's, on the
    // session bus. Without one the dialer runs on its own.
    bus::WindowBus windowBus;
    windowBus.Start();
    return theApp.Run(argc, argv);
}
