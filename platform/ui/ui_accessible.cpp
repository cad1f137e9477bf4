// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology (a screen reader, over AT-SPI) finds of the
// windows: the frames and icons a template draws for looks are decoration
// and are left out of their window's children, so that a reader meets only
// the controls and labels.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/ui_accessible.h"
#include "platform/ui/ui_internal.h"

namespace ui::detail {

namespace {

constexpr const char* kDecoration = "qd_decoration";

bool IsDecoration(const QObject* o) { return o->isWidgetType() && o->property(kDecoration).toBool(); }

// A plain window or dialog whose children are its child widgets less the
// decorations, in the order Qt keeps them.
class WithoutDecorations : public QAccessibleWidget {
public:
    WithoutDecorations(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QWidgetList children = Children();
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // As Qt counts a widget's children (no windows or menus), less the
    // decorations.
    QWidgetList Children() const {
        QWidgetList shown;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w == nullptr || w->isWindow() || qobject_cast<QMenu*>(w) != nullptr || IsDecoration(w)) continue;
            shown.append(w);
        }
        return shown;
    }
};

// A line's text as a reader says it: the columns at the list's tab stops,
// without the blanks that pad them, one after the other.
QString Spoken(const std::string& line) {
    QStringList columns;
    for (const QString& column : QString::fromStdString(line).split(QLatin1Char('\t'))) {
        const QString trimmed = column.trimmed();
        if (!trimmed.isEmpty()) columns.append(trimmed);
    }
    return columns.join(QStringLiteral(", "));
}

bool InView(const DrawnLines& lines, int row) {
    const int first = lines.FirstLineInView();
    return row >= first && row < first + lines.LinesInView() && row < lines.LineCount();
}

// One line of a drawn list: an object of no widget, valid while its list
// lives and has the line.
class DrawnLine : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    DrawnLine(DrawnLines* list, int row) : list_(list), row_(row) {}

    bool isValid() const override { return !list_.isNull() && row_ < list_->LineCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? Spoken(list_->LineShown(row_)) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? list_->LineOnScreen(row_) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = list_->SelectedLine() == row_;
        s.focused = s.selected && list_->hasFocus();
        s.invisible = !InView(*list_, row_);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override { return isValid() && list_->SelectedLine() == row_; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<DrawnLines> list_;
    int row_;
};

// The drawn list: its children the lines in view, made when asked for and
// dropped once out of view, so that a reader costs what the lines on the
// screen cost.
class DrawnList : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit DrawnList(DrawnLines* list) : QAccessibleWidget(list, QAccessible::List), lines_(list) {}
    ~DrawnList() override {
        for (const auto& [row, id] : made_) QAccessible::deleteAccessibleInterface(id);
    }
    DrawnList(const DrawnList&) = delete;
    DrawnList& operator=(const DrawnList&) = delete;

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    int childCount() const override {
        return std::max(0, std::min(lines_->LinesInView(), lines_->LineCount() - lines_->FirstLineInView()));
    }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? Line(lines_->FirstLineInView() + index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QAccessibleTableCellInterface* cell =
            child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
        if (cell == nullptr || cell->table() != this) return -1;
        const int row = cell->rowIndex();
        return InView(*lines_, row) ? row - lines_->FirstLineInView() : -1;
    }
    QAccessibleInterface* focusChild() const override {
        const int row = lines_->SelectedLine();
        return widget()->hasFocus() && InView(*lines_, row) ? Line(row) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 && InView(*lines_, row) ? Line(row) : nullptr;
    }
    int selectedCellCount() const override { return lines_->SelectedLine() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override {
        const int row = lines_->SelectedLine();
        return InView(*lines_, row) ? QList<QAccessibleInterface*>{Line(row)} : QList<QAccessibleInterface*>{};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return lines_->LineCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        const int row = lines_->SelectedLine();
        return row >= 0 ? QList<int>{row} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == lines_->SelectedLine(); }
    bool selectRow(int row) override {
        if (row < 0 || row >= lines_->LineCount()) return false;
        lines_->SelectLine(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The lines now in view: those out of view are dropped (all of them
    // when every line is another), and the rows that came into view.
    std::vector<int> Moved(bool renewed) {
        const int first = lines_->FirstLineInView();
        const int end = first + childCount();
        for (auto it = made_.begin(); it != made_.end();) {
            if (!renewed && InView(*lines_, it->first)) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it->second);
            it = made_.erase(it);
        }
        if (renewed) shownEnd_ = shownFirst_ = 0;
        std::vector<int> came;
        for (int row = first; row < end; ++row)
            if (row < shownFirst_ || row >= shownEnd_) came.push_back(row);
        shownFirst_ = first;
        shownEnd_ = end;
        return came;
    }

private:
    QAccessibleInterface* Line(int row) const {
        auto it = made_.find(row);
        if (it == made_.end())
            it = made_.emplace(row, QAccessible::registerAccessibleInterface(new DrawnLine(lines_, row))).first;
        return QAccessible::accessibleInterface(it->second);
    }

    DrawnLines* lines_;  // the widget itself
    mutable std::map<int, QAccessible::Id> made_;
    int shownFirst_ = 0;  // the rows in view when last told
    int shownEnd_ = 0;
};

DrawnList* DrawnListOf(DrawnLines* list) {
    return dynamic_cast<DrawnList*>(QAccessible::queryAccessibleInterface(list));
}

// The event about the line `row` of a list, when it is in view.
void LineEvent(DrawnLines* list, int row, QAccessible::Event type) {
    if (!InView(*list, row)) return;
    QAccessibleEvent event(list, type);
    event.setChild(row - list->FirstLineInView());
    QAccessible::updateAccessibility(&event);
}

// Takes the layer's control hosts; every other object is the widgets
// module's.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (className == QLatin1String(ControlDialog::staticMetaObject.className()))
        return new WithoutDecorations(w, QAccessible::Dialog);
    if (className == QLatin1String(ControlHost::staticMetaObject.className()))
        return new WithoutDecorations(w, QAccessible::Client);
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new QAccessibleWidget(w, QAccessible::Notification);
    if (className == QLatin1String(DrawnLines::staticMetaObject.className()))
        return new DrawnList(static_cast<DrawnLines*>(w));
    return nullptr;
}

// Before any Qt application exists.
[[maybe_unused]] const bool kInstalled = [] {
    QAccessible::installFactory(&Factory);
    return true;
}();

}  // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();  // until there is something to tell
}

// Hidden and shown again with the new text as its name: the reader is told
// that the notice went and that a notice with this text appeared. A window
// not on the screen tells nothing.
void Announcer::Announce(const QString& text) {
    hide();
    setAccessibleName(text);
    show();
}

// A line that came into view is told as made (the bridge's children-changed
// for a reorder is not one a reader takes).
void DrawnLinesMoved(DrawnLines* list, bool renewed) {
    DrawnList* iface = DrawnListOf(list);
    if (iface == nullptr) return;
    for (int row : iface->Moved(renewed)) LineEvent(list, row, QAccessible::ObjectCreated);
}

void DrawnLineSelected(DrawnLines* list, int from) {
    const int row = list->SelectedLine();
    if (from != row) LineEvent(list, from, QAccessible::SelectionRemove);
    if (row < 0) return;
    LineEvent(list, row, QAccessible::Selection);
    if (list->hasFocus()) LineEvent(list, row, QAccessible::Focus);
}

void DrawnLinesFocused(DrawnLines* list) { LineEvent(list, list->SelectedLine(), QAccessible::Focus); }

void MarkDecoration(QWidget* widget) { widget->setProperty(kDecoration, true); }

std::string WithoutMnemonics(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

}  // namespace ui::detail
