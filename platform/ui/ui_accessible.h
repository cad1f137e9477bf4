// SPDX-License-Identifier: GPL-3.0-or-later
// The widgets that hold a template's controls. Their classes are their own
// (not plain QWidget and QDialog) so that what a screen reader finds of them
// is the layer's: their children less the decorations (ui_accessible.cpp).
#pragma once

#include <QDialog>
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

}  // namespace ui::detail
