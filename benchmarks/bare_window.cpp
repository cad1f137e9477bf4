// SPDX-License-Identifier: GPL-3.0-or-later
// A bare Qt Widgets window, the yardstick for the dialer's start-up: the
// same toolkit brought up and one window shown, with nothing of the dialer.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt Window"));
    window.setFixedSize(480, 240);
    window.show();
    return QApplication::exec();
}
