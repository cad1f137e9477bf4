// SPDX-License-Identifier: GPL-3.0-or-later
// A bare Qt Widgets window, the yardstick for the dialer's start-up: the
// same toolkit brought up and one window shown, with nothing of the dialer.
// With --text the window shows one line of text, so that the toolkit's
// fonts are set up and a text drawn as in any window that has words in it.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt Window"));
    window.setFixedSize(480, 240);
    if (text) {
        auto* label = new QLabel(QStringLiteral("Quillmont Dialer"), &window);
        label->move(16, 16);
    }
    window.show();
    return QApplication::exec();
}
