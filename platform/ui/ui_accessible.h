// SPDX-License-Identifier: GPL-3.0-or-later
// The widgets that hold a template's controls. Their classes are their own
// (not plain QWidget and QDialog) so that what a screen reader finds of them
// is the layer's: their children less the decorations (ui_accessible.cpp).
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

namespace ui::detail {

class ControlHost : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class ControlDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};

// What a screen reader announces of the status line: an object with the
// notification role in the status bar, empty on the screen, whose name is
// the text last announced. Each announcement shows it afresh, which is what
// a reader takes for a notice to speak (Qt's bridge here has neither the
// live-region attributes nor an announcement event).
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);
    void Announce(const QString& text);
};

}  // namespace ui::detail
