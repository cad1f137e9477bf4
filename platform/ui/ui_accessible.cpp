// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology (a screen reader, over AT-SPI) finds of the
// windows: the frames and icons a template draws for looks are decoration
// and are left out of their window's children, so that a reader meets only
// the controls and labels.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QMenu>
#include <QWidget>

#include <string>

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
}

// Hidden and shown again with the new text as its name: the reader is told
// that the notice went and that a notice with this text appeared. A window
// not on the screen tells nothing.
void Announcer::Announce(const QString& text) {
    hide();
    setAccessibleName(text);
    show();
}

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
