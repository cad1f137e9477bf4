// SPDX-License-Identifier: GPL-3.0-or-later
// The widgets that hold a template's controls. Their classes are their own
// (not plain QWidget and QDialog) so that what a screen reader finds of them
// is the layer's: their children less the decorations (ui_accessible.cpp).
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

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
// live-region attributes nor an announcement event). It is hidden again
// once the status line says something else.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);
    void Announce(const QString& text);
};

// A list that draws its lines itself and holds only their count (a no-data
// list box). A screen reader is shown it as a list whose children are the
// lines in view, each named by its text, and as a table of one column with
// as many rows as the list has lines, its selection among them.
class DrawnLines : public QAbstractScrollArea {
    Q_OBJECT
public:
    using QAbstractScrollArea::QAbstractScrollArea;
    // Each list tells its own; as a list with no lines by default, which is
    // also what a reader finds while the list's widget is destroyed.
    virtual int LineCount() const { return 0; }
    virtual int FirstLineInView() const { return 0; }
    virtual int LinesInView() const { return 0; }  // whole or in part
    // The text the list shows for a line (empty until its owner read it).
    virtual std::string LineShown(int /*row*/) const { return {}; }
    virtual QRect LineOnScreen(int /*row*/) const { return {}; }
    virtual int SelectedLine() const { return -1; }
    virtual void SelectLine(int /*row*/) {}  // as a user's click on it
};

// What the list tells a reader: the lines in view are others (it scrolled;
// renewed: every line is another, as with a new count); the selection
// moved from the line `from` (-1: none) to the line selected now; the list
// took the focus.
void DrawnLinesMoved(DrawnLines* list, bool renewed = false);
void DrawnLineSelected(DrawnLines* list, int from);
void DrawnLinesFocused(DrawnLines* list);

}  // namespace ui::detail
