// SPDX-License-Identifier: GPL-3.0-or-later
// The controls: static texts, frames and icons, edits, buttons (push,
// default, check, radio, owner-drawn bitmap), list boxes and combo boxes.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/ui/ui_accessible.h"
#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

namespace {

// Goes by width and height because QRect::right() is left + width - 1, not the edge itself;
// ListBox::GetItemRect goes the other way by adding the width to the left edge.
QRect ToQ(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Shows a freshly made control unless the template hides it, so that the
// window layer's visibility matches the widget's.
void ShowNew(Wnd& w, unsigned flags) {
    // Called last by the Create methods, once CreateWithWidget has tied the widget to its window.
    // Disabling comes before showing, so a disabled control does not appear enabled for a moment.
    if (flags & kDisabled) w.EnableWindow(false);
    if (!(flags & kHidden)) w.ShowWindow(win::SW_SHOW);
}

// The line edit behind Edit. Qt gives the focus before it delivers the click, so focusInEvent
// decides whether a selection is to be kept, and the press and the release then put it back. A
// drag, the release or the loss of focus ends the keeping, and later clicks in the focused field
// place the caret as usual.
class EditWidget : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // A selection the owner makes when the field gets the focus (select all,
    // say) survives the click that gave the focus: the line edit would
    // otherwise put the caret where the click was and drop the selection.
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // Read after the base class has handled the focus and before the owner is told, so that a
        // selection found afterwards is known to be the owner's work in its EN_SETFOCUS handler.
        // One that was there already gets no protection from the click.
        const bool hadSelection = hasSelectedText();
        Notify(this, EN_SETFOCUS);
        keepSelection_ = e->reason() == Qt::MouseFocusReason && hasSelectedText() && !hadSelection;
        if (keepSelection_) {
            keptStart_ = selectionStart();
            keptLength_ = static_cast<int>(selectedText().size());
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        QLineEdit::mousePressEvent(e);
        // The base class has just moved the caret to the click and dropped the selection, so
        // restoring has to come after it.
        if (keepSelection_) setSelection(keptStart_, keptLength_);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        keepSelection_ = false;  // a drag selects what it covers
        QLineEdit::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLineEdit::mouseReleaseEvent(e);
        // The release may alter the selection once more, so it is restored a second time before
        // the flag is cleared.
        if (keepSelection_) setSelection(keptStart_, keptLength_);
        keepSelection_ = false;
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        keepSelection_ = false;
        Notify(this, EN_KILLFOCUS);
    }

private:
    bool keepSelection_ = false;
    int keptStart_ = 0;
    int keptLength_ = 0;
};

// Where a list line's text begins in its item: a little in from the edge.
constexpr int kListTextIndent = 2;

// Draws list lines with their tab-separated fields at the list's tab stops.
class TabStopDelegate : public QStyledItemDelegate {
public:
    explicit TabStopDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    // Distances from where the line's text begins, not from the item's edge. ListBox::SetTabStops
    // fills them in and repaints the list.
    std::vector<int> stops;  // pixels

    // Draws in two passes: the style paints the item with its text taken out (background,
    // selection, focus), then the text is drawn over it with the tab stops. If the text stayed in
    // opt, the style would draw it as well, without these stops.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QString text = opt.text;
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        QList<qreal> tabs;
        for (int s : stops) tabs.append(s);
        to.setTabArray(tabs);
        to.setWrapMode(QTextOption::NoWrap);
        painter->save();
        // The style chooses the text colour only for text it draws itself, so the selected line's
        // colour has to be picked here.
        painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.color(QPalette::HighlightedText)
                                                           : opt.palette.color(QPalette::Text));
        QRect r = opt.rect.adjusted(kListTextIndent, 0, 0, 0);
        painter->drawText(r, text, to);
        painter->restore();
    }
};

}  // namespace

// ---------------------------------------------------------------- static

bool Static::Create(const ControlTemplate& t, Wnd* parent, const Rect& px) {
    // Makes the Qt widget that suits the kind, places it, then ties it to a window. Without a
    // parent widget it fails before anything is made. The new widget is a child of the parent's,
    // so Qt destroys it with the parent at the latest.
    if (!parent || !parent->Widget()) return false;
    QWidget* w = nullptr;
    QWidget* pw = parent->Widget();
    switch (t.kind) {
    case Kind::GroupBox: w = new QGroupBox(ToQString(t.text), pw); break;
    case Kind::BlackFrame:
    case Kind::WhiteFrame:
    case Kind::GrayFrame:
    case Kind::EtchedFrame: {
        auto* f = new QFrame(pw);
        if (t.kind == Kind::EtchedFrame) {
            f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        } else {
            f->setFrameStyle(QFrame::Box | QFrame::Plain);
            QPalette pal = f->palette();
            // A plain QFrame box is drawn in the palette's WindowText colour, so changing that
            // entry colours the frame's line.
            pal.setColor(QPalette::WindowText, t.kind == Kind::BlackFrame   ? QColor(Qt::black)
                                               : t.kind == Kind::WhiteFrame ? QColor(Qt::white)
                                                                            : QColor(Qt::gray));
            f->setPalette(pal);
        }
        f->setLineWidth(1);
        w = f;
        break;
    }
    case Kind::Icon: {
        auto* l = new QLabel(pw);
        QPixmap p = LoadImage(t.image);
        l->setPixmap(p);
        w = l;
        break;
    }
    default: {
        auto* l = new QLabel(ToQString(t.text), pw);
        // Left to itself a QLabel guesses the format, and a text that looks like markup would be
        // rendered instead of shown as written.
        l->setTextFormat(Qt::PlainText);
        // With both flags set, kRight wins over kCenter.
        Qt::Alignment a = (t.flags & kRight) ? Qt::AlignRight : (t.flags & kCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
        l->setAlignment(a | Qt::AlignTop);
        w = l;
        break;
    }
    }
    QRect r = ToQ(px);
    if (t.kind == Kind::Icon) {
        // An icon keeps its own size at the template's position.
        QPixmap p = LoadImage(t.image);
        // Without an image the template's size stays; taking the size of a null pixmap would
        // shrink the label to nothing.
        if (!p.isNull()) r.setSize(p.size());
    }
    w->setGeometry(r);
    // Labels, frames, icons and group boxes never take a mouse click: a
    // click on a field that a frame is drawn over reaches the field.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // New widgets are stacked above their older siblings, so a box made after the controls it
    // surrounds would otherwise lie over them.
    if (t.kind == Kind::GroupBox) w->lower();
    // Frames and icons are kept from screen readers; group boxes and static texts are left out of
    // the marking because their text says something.
    if (t.kind != Kind::GroupBox && t.kind != Kind::Static) MarkDecoration(w);
    // A group box is registered under the button class, as in Win32, where it is a style of BUTTON
    // and not of STATIC.
    if (CreateWithWidget(w, t.kind == Kind::GroupBox ? kButtonClass : kStaticClass, t.text, parent->Handle(), {},
                         t.id) == 0)
        return false;
    ShowNew(*this, t.flags);
    return true;
}

// A label that shows a picture keeps it, since setText would replace the pixmap with the text.
// Frames match neither cast and ignore a title.
void Static::HostSetTitle(const std::string& title) {
    if (auto* l = qobject_cast<QLabel*>(Widget())) {
        if (l->pixmap().isNull()) l->setText(ToQString(title));
    } else if (auto* g = qobject_cast<QGroupBox*>(Widget())) {
        g->setTitle(ToQString(title));
    }
}

// ---------------------------------------------------------------- edit

bool Edit::Create(const ControlTemplate& t, Wnd* parent, const Rect& px) {
    if (!parent || !parent->Widget()) return false;
    auto* e = new EditWidget(parent->Widget());
    e->setGeometry(ToQ(px));
    if (t.flags & kPassword) e->setEchoMode(QLineEdit::Password);
    if (t.flags & kReadOnly) e->setReadOnly(true);
    if (t.flags & kRight) e->setAlignment(Qt::AlignRight);
    // Set before the text, because QLineEdit cuts a text to the limit in force. LimitText goes
    // back to the same number when given zero or less.
    e->setMaxLength(32767);
    e->setText(ToQString(t.text));
    // Connected after the first setText, so the template's own text sends no EN_CHANGE. From then
    // on typing, pasting, ReplaceSel and setText all arrive here when they change the text. The
    // window text is brought up to date before the parent is notified, so a handler that reads it
    // finds the new text.
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString& text) {
        Wnd* w = OwnerOf(e);
        if (!w) return;
        win::SetWindowText(w->Handle(), ToStdString(text));  // keeps the window text in step
        Notify(e, EN_CHANGE);
    });
    if (CreateWithWidget(e, kEditClass, t.text, parent->Handle(), {}, t.id) == 0) return false;
    ShowNew(*this, t.flags);
    return true;
}

static QLineEdit* LineEdit(const Wnd* w) { return qobject_cast<QLineEdit*>(w->Widget()); }

// Asks the line edit itself, and falls back on the window text when there is no such widget.
std::string Edit::GetText() const {
    if (QLineEdit* e = LineEdit(this)) return ToStdString(e->text());
    return GetWindowText();
}

void Edit::SetText(const std::string& text) { SetWindowText(text); }

// Sets the field only if the text differs. A setText with the same text would still move the caret
// to the end and drop the selection, which would disturb a user whose typing the textChanged
// handler has just written to the window text.
void Edit::HostSetTitle(const std::string& title) {
    QLineEdit* e = LineEdit(this);
    if (e && e->text() != ToQString(title)) e->setText(ToQString(title));
}

// Selects from start up to but not including end. A negative start removes the selection, a
// negative end means the end of the text, and both are cut to its length. In a text of 10
// characters, (3, -1) selects the 7 characters from 3 on, and (0, -1) selects everything.
void Edit::SetSel(int start, int end) {
    QLineEdit* e = LineEdit(this);
    if (!e) return;
    int len = static_cast<int>(e->text().size());
    if (start < 0) {
        e->deselect();
        return;
    }
    if (end < 0 || end > len) end = len;
    if (start > len) start = len;
    if (start == 0 && end == len) {
        e->setSelection(0, len);
        return;
    }
    // setSelection takes a start and a length, so reversed ends are swapped first: (7, 2) selects
    // 5 characters from 2. Equal ends give length 0, which just places the caret.
    if (end < start) std::swap(start, end);
    e->setSelection(start, end - start);
}

// Gives the ends in the form SetSel takes them: a selection of 5 characters from 2 is reported as
// 2 and 7. With nothing selected both are the caret's position, and without a line edit both are
// 0. Either pointer may be null.
void Edit::GetSel(int* start, int* end) const {
    QLineEdit* e = LineEdit(this);
    int s = 0, n = 0;
    if (e) {
        if (e->hasSelectedText()) {
            s = e->selectionStart();
            n = static_cast<int>(e->selectedText().size());
        } else {
            s = e->cursorPosition();
        }
    }
    if (start) *start = s;
    if (end) *end = s + n;
}

// QLineEdit::insert replaces the selection, or inserts at the caret if there is none, and keeps to
// the length limit. The change is reported through textChanged like typing.
void Edit::ReplaceSel(const std::string& text) {
    if (QLineEdit* e = LineEdit(this)) e->insert(ToQString(text));
}

// Zero or less means the default limit, not an empty field. A text already longer than the new
// limit is cut by the line edit.
void Edit::LimitText(int characters) {
    if (QLineEdit* e = LineEdit(this)) e->setMaxLength(characters <= 0 ? 32767 : characters);
}

int Edit::GetLimitText() const {
    QLineEdit* e = LineEdit(this);
    return e ? e->maxLength() : 0;
}

void Edit::ScrollCaret() {}  // the line edit keeps its caret in view itself

void Edit::Cut() {
    if (QLineEdit* e = LineEdit(this)) e->cut();
}

void Edit::Copy() {
    if (QLineEdit* e = LineEdit(this)) e->copy();
}

void Edit::Paste() {
    if (QLineEdit* e = LineEdit(this)) e->paste();
}

std::string Edit::SelectedText() const {
    QLineEdit* e = LineEdit(this);
    return e ? ToStdString(e->selectedText()) : std::string();
}

// The hint is shown while the field is empty. The field is widened so that the hint can be read
// whole; a shorter hint set later does not make it narrower again.
void Edit::SetCueBanner(const std::string& hint) {
    QLineEdit* e = LineEdit(this);
    if (!e) return;
    e->setPlaceholderText(ToQString(hint));
    FitText(hint);
}

namespace {

// What a line edit of this width leaves around its text: the frame and the
// contents' inset its style gives it, the text margins, the edit's own
// margin on each side, the font's overhang and the cursor.
int LineEditChrome(const QLineEdit& e) {
    // The result is added to a text's width to get the width of the edit. With an edit 100 wide, a
    // contents rectangle 94 wide, no text margins and no overhang it is 6 + 4 + 1 = 11.
    constexpr int kInnerMargin = 2;  // the line edit's own margin on each side
    constexpr int kCursorWidth = 1;
    QStyleOptionFrame option;
    option.initFrom(&e);
    option.rect = e.rect();
    option.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &e) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    // The style is asked because frame and inset differ from style to style; option has to
    // describe this very edit, its frame included, for the answer to fit.
    const QRect contents = e.style()->subElementRect(QStyle::SE_LineEditContents, &option, &e);
    const QMargins margins = e.textMargins();
    const QFontMetrics fm(e.font());
    // A negative bearing means that a glyph reaches outside its advance width: -1 adds one pixel,
    // while zero or a positive bearing adds nothing.
    return e.width() - contents.width() + margins.left() + margins.right() + 2 * kInnerMargin +
           std::max(0, -fm.minLeftBearing()) + std::max(0, -fm.minRightBearing()) + kCursorWidth;
}

// The right edge of the widest child of parent, in its coordinates.
int ContentRight(const QWidget& parent) {
    // One is added because QRect::right() is the last pixel inside. Child windows such as dialogs
    // are passed over, as their geometry is not in the parent's coordinates. A parent without
    // children gives 0.
    int right = 0;
    for (const QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) right = std::max(right, child->geometry().right() + 1);
    return right;
}

}  // namespace

// Widens the edit until text fits, pushes what stands to its right in the same row, and widens the
// parent if its content now reaches further. An edit at 10 that is 100 wide and needs 130 grows by
// 30: a neighbour at 120 moves to 150, while controls below it stay. An edit that is wide enough
// changes nothing.
void Edit::FitText(const std::string& text) {
    QLineEdit* e = LineEdit(this);
    if (!e) return;
    // The advance is fractional and is rounded up, as a width cut down to whole pixels could clip
    // the last glyph.
    const int needed =
        static_cast<int>(std::ceil(QFontMetricsF(e->font()).horizontalAdvance(ToQString(text)))) + LineEditChrome(*e);
    const int grow = needed - e->width();
    if (grow <= 0) return;
    QWidget* parent = e->parentWidget();
    const QRect old = e->geometry();
    if (parent) {
        // Measured before anything moves, to be compared with the edge afterwards.
        const int before = ContentRight(*parent);
        for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect g = sibling->geometry();
            // Tested against the edit's old geometry: a sibling has to begin beyond the old right
            // edge. One that begins further left, such as a frame around the edit, is not moved.
            if (sibling == e || sibling->isWindow() || g.left() <= old.right()) continue;
            // The two share a row if their vertical extents overlap by at least one pixel.
            if (g.top() <= old.bottom() && old.top() <= g.bottom()) sibling->move(g.x() + grow, g.y());
        }
        e->resize(needed, old.height());
        // The parent grows by what the content's right edge gained, which keeps its right margin.
        // If another row already reached further than this one does now, the gain is 0 and the
        // parent keeps its width.
        const int wider = ContentRight(*parent) - before;
        if (wider > 0) {
            const int width = parent->width() + wider;
            // Equal minimum and maximum mean a fixed width, which would hold back a plain resize;
            // the fixed width itself has to be moved.
            if (parent->minimumWidth() == parent->maximumWidth())
                parent->setFixedWidth(width);
            else
                parent->resize(width, parent->height());
        }
    } else {
        e->resize(needed, old.height());
    }
}

// Turns the edit messages into calls of the methods above; what is not handled here goes to the
// base class.
LRESULT Edit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case win::WM_CUT: Cut(); return 0;
    case win::WM_COPY: Copy(); return 0;
    case win::WM_PASTE: Paste(); return 0;
    case EM_SETSEL: SetSel(Index(wParam), static_cast<int>(lParam)); return 0;
    case EM_GETSEL: {
        int s = 0, e = 0;
        GetSel(&s, &e);
        if (wParam) *reinterpret_cast<std::uint32_t*>(wParam) = static_cast<std::uint32_t>(s);
        if (lParam) *reinterpret_cast<std::uint32_t*>(lParam) = static_cast<std::uint32_t>(e);
        // The start is in the low 16 bits and the end in the high 16: 2 and 7 give 0x70002. The
        // two 32-bit results written through the pointers are not cut to 16 bits, so they serve
        // for long texts.
        return static_cast<LRESULT>((s & 0xFFFF) | ((e & 0xFFFF) << 16));
    }
    // A null text counts as empty and so deletes the selection.
    case EM_REPLACESEL: ReplaceSel(lParam ? Text(lParam) : ""); return 0;
    case EM_SCROLLCARET: ScrollCaret(); return 1;
    case EM_LIMITTEXT: LimitText(static_cast<int>(wParam)); return 0;
    default: return Wnd::WindowProc(msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- buttons

namespace {

// An owner-drawn button: draws the bitmap of its state.
class BitmapButtonWidgetImpl : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    QSize sizeHint() const override { return QSize(37, 37); }

protected:
    // The state picks a slot, the slot an image id, and the id the picture. Nothing is cached, so
    // a repaint is enough to show a new state or newly loaded bitmaps.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        auto* b = dynamic_cast<BitmapButton*>(OwnerOf(this));
        QPixmap pm;
        if (b) {
            pm = LoadImage(b->BitmapFor(b->StateBitmap()));
        }
        if (pm.isNull()) {
            // Without a picture a plain box is drawn, darker while pressed, so the button can
            // still be seen and used.
            p.fillRect(rect(), isDown() ? palette().dark() : palette().button());
            p.setPen(palette().color(QPalette::ButtonText));
            // A one-pixel outline drawn by QPainter reaches one pixel past the rectangle's width
            // and height, so the rectangle is shrunk to keep the right and bottom lines inside.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            return;
        }
        // A bitmap drawn for a high-density screen keeps its size in
        // logical pixels.
        const QSizeF size = pm.deviceIndependentSize();
        // Centred: a 32 pixel picture in a 37 pixel button starts at 2.5. A picture larger than
        // the button gets a negative start and loses the same amount on both sides.
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pm);
    }
};

}  // namespace

// Button::Create treats the result as a QAbstractButton without checking, so any widget made here
// has to be one. Kinds other than check box and radio button become push buttons.
QWidget* Button::MakeWidget(Kind kind, const std::string& text, QWidget* parent) {
    QAbstractButton* b = nullptr;
    switch (kind) {
    case Kind::CheckBox: b = new QCheckBox(ToQString(text), parent); break;
    case Kind::Radio: b = new QRadioButton(ToQString(text), parent); break;
    default: {
        auto* pb = new QPushButton(ToQString(text), parent);
        if (kind == Kind::DefButton) pb->setDefault(true);
        b = pb;
        break;
    }
    }
    // The mnemonic marks stay in the drawn text but are taken out of the name that a screen reader
    // speaks.
    b->setAccessibleName(ToQString(WithoutMnemonics(text)));
    return b;
}

QWidget* BitmapButton::MakeWidget(Kind, const std::string& text, QWidget* parent) {
    auto* b = new BitmapButtonWidgetImpl(parent);
    // Its text is never drawn: it names the button to a screen reader.
    b->setAccessibleName(ToQString(text));
    // A click gives the button the focus, the Tab key does not.
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

bool Button::Create(const ControlTemplate& t, Wnd* parent, const Rect& px) {
    if (!parent || !parent->Widget()) return false;
    // Kept for later: HostSetTitle and the Create that takes a text both choose by it.
    kind_ = t.kind;
    QWidget* w = MakeWidget(kind_, t.text, parent->Widget());
    w->setGeometry(ToQ(px));
    auto* b = static_cast<QAbstractButton*>(w);
    // Mouse, keyboard and Click() all end in Qt's clicked signal and so in one BN_CLICKED. Setting
    // the check mark or the pressed look from code does not emit it, so SetCheck and SetState
    // notify nobody.
    QObject::connect(b, &QAbstractButton::clicked, b, [b] { Notify(b, BN_CLICKED); });
    if (CreateWithWidget(w, kButtonClass, t.text, parent->Handle(), {}, t.id) == 0) return false;
    ShowNew(*this, t.flags);
    return true;
}

bool Button::Create(const std::string& text, unsigned flags, const Rect& px, Wnd* parent, int id) {
    ControlTemplate t;
    // Only the bitmap kind is carried over; with any other kind_ this makes a plain push button,
    // even if the object was a check box before.
    t.kind = kind_ == Kind::BitmapButton ? Kind::BitmapButton : Kind::Button;
    t.id = id;
    t.text = text;
    t.flags = flags;
    return Create(t, parent, px);
}

bool BitmapButton::CreateOwnerDrawn(const Rect& px, Wnd* parent, int id, unsigned flags, const std::string& text) {
    // Has to be set before Button::Create runs, which reads it to choose between a bitmap button
    // and a push button.
    kind_ = Kind::BitmapButton;
    return Button::Create(text, flags, px, parent, id);
}

static QAbstractButton* AbstractButton(const Wnd* w) { return qobject_cast<QAbstractButton*>(w->Widget()); }

void Button::SetAccessibleName(const std::string& name) {
    if (QAbstractButton* b = AbstractButton(this)) b->setAccessibleName(ToQString(name));
}

void Button::SetState(bool pushed) {
    if (QAbstractButton* b = AbstractButton(this)) {
        b->setDown(pushed);
        b->repaint();  // shown at once, even if no event is handled before it is released
    }
}

bool Button::GetState() const {
    QAbstractButton* b = AbstractButton(this);
    return b && b->isDown();
}

void Button::SetCheck(int check) {
    QAbstractButton* b = AbstractButton(this);
    if (!b) return;
    // A push button is not checkable here, and setting its check does nothing.
    if (!b->isCheckable()) return;
    if (b->group() && check == 0 && b->isChecked()) {
        // An exclusive group never unchecks its checked button by itself.
        b->group()->setExclusive(false);
        b->setChecked(false);
        b->group()->setExclusive(true);
        return;
    }
    // Any value but 0 checks the button; there is no third state. Checking one button of an
    // exclusive group makes Qt uncheck the others.
    b->setChecked(check != 0);
}

int Button::GetCheck() const {
    QAbstractButton* b = AbstractButton(this);
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Acts as a user's click does: it toggles a check box, selects a radio button and sends
// BN_CLICKED. A disabled button ignores it.
void Button::Click() {
    QAbstractButton* b = AbstractButton(this);
    if (b && b->isEnabled()) b->click();
}

// A bitmap button draws no text, so its title becomes just the accessible name. For all kinds a
// new title replaces a name given earlier through SetAccessibleName.
void Button::HostSetTitle(const std::string& title) {
    QAbstractButton* b = AbstractButton(this);
    if (b == nullptr) return;
    if (kind_ == Kind::BitmapButton) {
        b->setAccessibleName(ToQString(title));
    } else {
        b->setText(ToQString(title));
        b->setAccessibleName(ToQString(WithoutMnemonics(title)));
    }
}

LRESULT Button::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case BM_SETSTATE: SetState(wParam != 0); return 0;
    // The pressed bit and the check state are joined in one number: a checked box that is held
    // down gives BST_PUSHED | BST_CHECKED.
    case BM_GETSTATE: return (GetState() ? BST_PUSHED : 0) | GetCheck();
    case BM_SETCHECK: SetCheck(static_cast<int>(wParam)); return 0;
    case BM_GETCHECK: return GetCheck();
    case BM_CLICK: Click(); return 0;
    default: return Wnd::WindowProc(msg, wParam, lParam);
    }
}

// The order of the slots is the one StateBitmap counts in: 0 normal, 1 pressed, 2 focused, 3
// disabled. An id of 0 means no picture of its own. The result tells whether the normal picture
// exists and says nothing about the others.
bool BitmapButton::LoadBitmaps(int normal, int pressed, int focused, int disabled) {
    bitmaps_[0] = normal;
    bitmaps_[1] = pressed;
    bitmaps_[2] = focused;
    bitmaps_[3] = disabled;
    if (Widget()) Widget()->update();
    return HasImage(normal);
}

// The order of the tests is the precedence: disabled comes before pressed, and pressed before
// focused. A button with the focus that is held down therefore shows slot 1.
int BitmapButton::StateBitmap() const {
    QAbstractButton* b = AbstractButton(this);
    if (!b) return 0;
    if (!b->isEnabled()) return 3;
    if (b->isDown()) return 1;
    if (b->hasFocus()) return 2;
    return 0;
}

// Falls back on the normal picture for an empty slot or a state out of range: with ids {10, 11, 0,
// 0}, state 2 gives 10.
int BitmapButton::BitmapFor(int state) const {
    int id = state >= 0 && state < 4 ? bitmaps_[state] : 0;
    return id ? id : bitmaps_[0];
}

// ---------------------------------------------------------------- list box

namespace {

// Searches circularly, ignoring case, and looks at startAfter itself last. With 5 items and
// startAfter 2 the order is 3, 4, 0, 1, 2; a negative startAfter, or one past the end, starts at
// 0. An empty prefix matches the first item looked at unless exact is set. Returns -1 if nothing
// matches or the list is empty.
int FindPrefix(const QStringList& items, int startAfter, const std::string& prefix, bool exact) {
    int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    QString p = ToQString(prefix);
    int start = startAfter < 0 || startAfter >= n ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        bool hit = exact ? items[i].compare(p, Qt::CaseInsensitive) == 0 : items[i].startsWith(p, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}

// Expects items to be sorted already. It goes past equal texts, so duplicates keep the order in
// which they were added: "b" goes between "a" and "C", at 1.
int SortedPosition(const QStringList& items, const QString& text) {
    int i = 0;
    while (i < items.size() && items[i].compare(text, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

// Null for a no-data list, whose widget is of another class; the methods for ordinary lists turn
// that into their error result.
QListWidget* List(const Wnd* w) { return qobject_cast<QListWidget*>(w->Widget()); }

// A no-data list: it holds the count, the current line and the first line
// in view, and draws the lines in view, each from the owner's source, so
// that it costs the same for ten lines as for a million (a list view would
// lay out every line). The lines that come into view are read as they do
// (scrolled to, the list made larger, a new count), never inside a paint,
// where a statement's error message could not be shown. A screen reader
// finds the lines in view as the list's children (ui_accessible.cpp).
class NoDataList : public DrawnLines {
public:
    explicit NoDataList(QWidget* parent) : DrawnLines(parent) {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setBackgroundRole(QPalette::Base);
        viewport()->setAutoFillBackground(true);
        // The scroll bar counts lines, not pixels, so its value is the index of the first line in
        // view.
        verticalScrollBar()->setSingleStep(1);
    }

    std::function<void(UINT)> notify;  // LBN_SELCHANGE, LBN_DBLCLK
    std::vector<int> stops;            // tab stops, pixels

    // The source is not owned: it has to stay alive until another, or null, is set. With null the
    // lines are drawn empty. Count and selection stay as they are.
    void SetSource(LineSource* source) {
        source_ = source;
        ReadInView();
    }
    // Forgets the selection and goes back to the top. The new count and selection are in place
    // before the screen reader is told. The range is set before the position, and the lines are
    // read explicitly at the end, because a scroll bar already at 0 reports no change and so would
    // trigger no reading.
    void SetCount(int count) {
        count_ = std::max(count, 0);
        current_ = -1;
        selected_ = false;
        DrawnLinesMoved(this, true);
        UpdateScrollBar();
        verticalScrollBar()->setValue(0);
        ReadInView();
    }
    // Adds lines at the end and keeps selection and scroll position. A count that is not larger is
    // ignored. The lines are read because a view that was not full may now show some of the new
    // ones.
    void Grow(int count) {
        if (count <= count_) return;
        count_ = count;
        UpdateScrollBar();
        ReadInView();
    }
    int Count() const { return count_; }
    int CurSel() const { return selected_ ? current_ : -1; }
    // Selects the line (none: -1) and brings it into view, telling no
    // window (a screen reader is told).
    void Select(int row) {
        // Taken before the change, since the reader is told which line the selection came from. A
        // row out of range clears the selection.
        const int before = CurSel();
        current_ = row >= 0 && row < count_ ? row : -1;
        selected_ = current_ >= 0;
        if (selected_) ShowRow(current_);
        viewport()->update();
        DrawnLineSelected(this, before);
    }
    // Asks the source for the line even if that means reading it. Shown, in contrast, takes what
    // the source has at hand and gives an empty text otherwise, so it starts no reading.
    std::string Line(int row) const {
        return source_ != nullptr && row >= 0 && row < count_ ? source_->Line(row) : std::string();
    }
    std::string Shown(int row) const {
        std::string line;
        return source_ != nullptr && row >= 0 && row < count_ && source_->LineAtHand(row, &line) ? line : std::string();
    }
    QRect RowRect(int row) const { return QRect(0, (row - Top()) * RowHeight(), viewport()->width(), RowHeight()); }
    // What a user's click on a line does; a click on the selected line
    // still reports it.
    void Click(int row) {
        // A click below the last line lands here and leaves the selection alone.
        if (row < 0 || row >= count_) return;
        // Selected before the notification, so a handler that asks for the current line gets the
        // new one.
        Select(row);
        if (notify) notify(LBN_SELCHANGE);
    }
    void DoubleClick(int row) {
        if (row < 0 || row >= count_) return;
        // Sends LBN_SELCHANGE first and LBN_DBLCLK after it, the order a real double-click gives.
        Click(row);
        if (notify) notify(LBN_DBLCLK);
    }

    int LineCount() const override { return count_; }
    int FirstLineInView() const override { return Top(); }
    // Rounded up to count a partly visible line: a height of 100 with lines of 18 gives 117 / 18 =
    // 6. This is the room in the view and can exceed the number of lines in the list.
    int LinesInView() const override { return (viewport()->height() + RowHeight() - 1) / RowHeight(); }
    std::string LineShown(int row) const override { return Shown(row); }
    QRect LineOnScreen(int row) const override {
        const QRect r = RowRect(row);
        return QRect(viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int SelectedLine() const override { return CurSel(); }
    void SelectLine(int row) override { Click(row); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
        QList<qreal> tabs;
        for (int stop : stops) tabs.append(stop);
        option.setTabArray(tabs);
        option.setWrapMode(QTextOption::NoWrap);
        const int first = Top();
        const int last = LastInView();
        for (int row = first; row < last; ++row) {
            const QRect r = RowRect(row);
            std::string line;
            // Takes just what is at hand; a line that has not been read is left blank until
            // ReadInView has fetched it and asked for a repaint.
            if (source_ != nullptr) source_->LineAtHand(row, &line);
            const bool highlighted = selected_ && row == current_;
            if (highlighted) painter.fillRect(r, palette().color(QPalette::Highlight));
            painter.setPen(palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text));
            painter.drawText(r.adjusted(kTextMargin, 0, 0, 0), ToQString(line), option);
        }
    }
    // The number of lines that fit has changed, so the scroll range is corrected first. That may
    // move the top line, and the lines are read from where it ends up.
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        UpdateScrollBar();
        ReadInView();
    }
    // Qt calls this when a scroll bar's value changes, so scrolling by the user and by ShowRow
    // both read the new lines here. Nothing is shifted on screen; the viewport is redrawn.
    void scrollContentsBy(int, int) override { ReadInView(); }
    void focusInEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusInEvent(e);
        DrawnLinesFocused(this);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) Click(RowAt(e->position().toPoint()));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // The first press of the double-click has already selected the line and sent LBN_SELCHANGE
        // through mousePressEvent, so LBN_DBLCLK alone remains to be sent.
        const int row = RowAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && row >= 0 && row < count_ && notify) notify(LBN_DBLCLK);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The row worked out below may lie outside the list and is brought back in at the end.
        // With nothing selected, Up, Down and Page Up go to the first line, and Page Down to line
        // page - 1. Up on the first line gives -1, becomes 0 and reports that line again.
        const int page = std::max(1, viewport()->height() / RowHeight());
        int row = current_;
        switch (e->key()) {
        case Qt::Key_Up: row = row < 0 ? 0 : row - 1; break;
        case Qt::Key_Down: row = row + 1; break;
        case Qt::Key_PageUp: row = row < 0 ? 0 : row - page; break;
        case Qt::Key_PageDown: row = row + page; break;
        case Qt::Key_Home: row = 0; break;
        case Qt::Key_End: row = count_ - 1; break;
        // Return on the selected line is the keyboard's double-click on it;
        // with none selected it goes on to the dialog's default button.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The keypad's Enter carries a modifier of its own, which is masked out so that it
            // counts as plain Return. With Shift, Ctrl or Alt held, the key is passed on.
            if (!selected_ || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
                QAbstractScrollArea::keyPressEvent(e);
            } else if (notify) {
                notify(LBN_DBLCLK);
            }
            return;
        default: QAbstractScrollArea::keyPressEvent(e); return;
        }
        // Has to come before the clamp, whose upper bound would be -1 and below its lower one.
        if (count_ == 0) return;
        Click(std::clamp(row, 0, count_ - 1));
    }

private:
    static constexpr int kTextMargin = kListTextIndent;  // pixels before a line's text

    // At least 1, since several methods divide by it.
    int RowHeight() const { return std::max(1, fontMetrics().height() + 2); }
    int Top() const { return verticalScrollBar()->value(); }
    int RowAt(const QPoint& at) const { return at.y() < 0 ? -1 : Top() + at.y() / RowHeight(); }
    // Counts whole lines only, so that the last position shows the last line in full: 100 lines
    // with room for 5 give a range of 0 to 95. If all lines fit, the range is 0 to 0.
    void UpdateScrollBar() {
        const int rows = std::max(1, viewport()->height() / RowHeight());
        verticalScrollBar()->setRange(0, std::max(0, count_ - rows));
        verticalScrollBar()->setPageStep(rows);
    }
    void ShowRow(int row) {
        const int rows = std::max(1, viewport()->height() / RowHeight());
        if (row < Top()) verticalScrollBar()->setValue(row);
        if (row >= Top() + rows) verticalScrollBar()->setValue(row - rows + 1);
    }
    // One past the last line in view (a part of a line counts).
    int LastInView() const { return std::min(count_, Top() + viewport()->height() / RowHeight() + 2); }
    // Goes through the lines in view and reads those the source does not have at hand; the
    // returned text is dropped, since painting asks for it again. Reading runs the owner's code,
    // so source and range are looked at anew for each row. At the end the list is repainted and
    // the screen reader told.
    void ReadInView() {
        std::string line;
        for (int row = Top(); source_ != nullptr && row < LastInView(); ++row)
            if (!source_->LineAtHand(row, &line)) source_->Line(row);
        viewport()->update();
        DrawnLinesMoved(this);
    }

    LineSource* source_ = nullptr;
    int count_ = 0;
    int current_ = -1;
    bool selected_ = false;
};

// A dynamic_cast, because NoDataList has no Q_OBJECT of its own and qobject_cast cannot tell it
// from its base class.
NoDataList* NoData(const Wnd* w) { return dynamic_cast<NoDataList*>(w->Widget()); }

// Copies the texts of the whole list, so the cost of a search or a sorted insertion grows with its
// length. A null list gives no items, and a search in those finds nothing.
QStringList Items(const QListWidget* l) {
    QStringList out;
    if (l)
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

}  // namespace

bool ListBox::Create(const ControlTemplate& t, Wnd* parent, const Rect& px) {
    if (!parent || !parent->Widget()) return false;
    // Branches off after the parent has been checked, as CreateNoData does not check it again.
    if (t.flags & kNoData) return CreateNoData(t, parent, px);
    auto* l = new QListWidget(parent->Widget());
    l->setGeometry(ToQ(px));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setVerticalScrollBarPolicy((t.flags & kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view does not own its delegate; making it the list's child lets it go with the list.
    l->setItemDelegate(new TabStopDelegate(l));
    l->setUniformItemSizes(true);
    sorted_ = (t.flags & kSort) != 0;
    bool notify = (t.flags & kNotify) != 0;
    if (notify) {
        // The route of LBN_SELCHANGE for mouse, keyboard and UserSelect alike. Methods that change
        // the list for the program set quiet_ around the change, so their moves of the current row
        // are not reported as the user's.
        QObject::connect(l, &QListWidget::currentRowChanged, l, [this, l](int row) {
            if (quiet_) return;
            // The view makes a clicked line current before it selects it:
            // the parent is told once the line is selected.
            if (row >= 0 && !l->item(row)->isSelected()) {
                quiet_ = true;
                l->item(row)->setSelected(true);
                quiet_ = false;
            }
            Notify(l, LBN_SELCHANGE);
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l](QListWidgetItem*) { Notify(l, LBN_DBLCLK); });
    }
    if (CreateWithWidget(l, kListBoxClass, "", parent->Handle(), {}, t.id) == 0) return false;
    // After CreateWithWidget, because SetTabStops finds the list through Widget(). No stops given
    // means the default ones.
    SetTabStops({});
    ShowNew(*this, t.flags);
    return true;
}

bool ListBox::CreateNoData(const ControlTemplate& t, Wnd* parent, const Rect& px) {
    noData_ = true;
    auto* l = new NoDataList(parent->Widget());
    l->setGeometry(ToQ(px));
    l->setVerticalScrollBarPolicy((t.flags & kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No quiet_ is needed for this list: Select itself does not notify, and Click, DoubleClick and
    // the mouse and key handlers do.
    if (t.flags & kNotify) l->notify = [l](UINT code) { Notify(l, code); };
    if (CreateWithWidget(l, kListBoxClass, "", parent->Handle(), {}, t.id) == 0) return false;
    SetTabStops({});
    ShowNew(*this, t.flags);
    return true;
}

void ListBox::SetLineSource(LineSource* source) {
    if (NoDataList* l = NoData(this)) l->SetSource(source);
}

// Every line may be another now: the list forgets them all, and the
// selection with them.
int ListBox::SetCount(int count) {
    // Works on a no-data list only; an ordinary list has its lines added and answers LB_ERR.
    NoDataList* l = NoData(this);
    if (!l) return static_cast<int>(LB_ERR);
    l->SetCount(count);
    return 0;
}

int ListBox::GrowCount(int count) {
    NoDataList* l = NoData(this);
    if (!l) return static_cast<int>(LB_ERR);
    l->Grow(count);
    return 0;
}

// Does not make a no-data list read: a line that is not at hand is empty here, while GetText would
// ask the source for it.
std::string ListBox::ShownLine(int index) const {
    if (NoDataList* l = NoData(this)) return l->Shown(index);
    return GetText(index);
}

Rect ListBox::GetItemRect(int index) const {
    QRect r;
    if (NoDataList* l = NoData(this)) {
        r = l->RowRect(index);
    } else if (QListWidget* w = List(this); w && index >= 0 && index < w->count()) {
        r = w->visualItemRect(w->item(index));
    }
    // Right and bottom are the first pixels outside the line, so they are built from the size and
    // not from QRect::right(). An index outside an ordinary list gives an empty rectangle at 0, 0.
    return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int ListBox::AddString(const std::string& text) {
    QListWidget* l = List(this);
    if (!l) return static_cast<int>(LB_ERR);  // also a no-data list
    int at = sorted_ ? SortedPosition(Items(l), ToQString(text)) : l->count();
    return InsertString(at, text);
}

// Returns the new number of lines, not an index. A sorted list takes them one at a time, each to
// its own place; otherwise they go in with one call.
int ListBox::AddStrings(const std::vector<std::string>& lines) {
    QListWidget* l = List(this);
    if (!l) return static_cast<int>(LB_ERR);
    if (sorted_) {
        for (const std::string& line : lines) AddString(line);
        return l->count();
    }
    QStringList items;
    items.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) items.append(ToQString(line));
    quiet_ = true;
    l->addItems(items);
    quiet_ = false;
    return l->count();
}

// Puts the text where it is told even in a sorted list; AddString is the one that looks for the
// place. An index out of range appends.
int ListBox::InsertString(int index, const std::string& text) {
    QListWidget* l = List(this);
    if (!l) return static_cast<int>(LB_ERR);
    if (index < 0 || index > l->count()) index = l->count();
    quiet_ = true;
    l->insertItem(index, ToQString(text));
    quiet_ = false;
    return index;
}

int ListBox::DeleteString(int index) {
    QListWidget* l = List(this);
    if (!l || index < 0 || index >= l->count()) return static_cast<int>(LB_ERR);
    quiet_ = true;
    // takeItem hands the item over to the caller, who has to delete it. If it was the current line
    // the view makes another one current, which quiet_ keeps from being reported.
    delete l->takeItem(index);
    quiet_ = false;
    return l->count();
}

void ListBox::ResetContent() {
    if (noData_) {
        SetCount(0);
        return;
    }
    if (QListWidget* l = List(this)) {
        quiet_ = true;
        l->clear();
        quiet_ = false;
    }
}

int ListBox::GetCount() const {
    if (noData_) {
        NoDataList* l = NoData(this);
        return l ? l->Count() : 0;
    }
    QListWidget* l = List(this);
    return l ? l->count() : 0;
}

int ListBox::GetCurSel() const {
    if (noData_) {
        NoDataList* l = NoData(this);
        return l && l->CurSel() >= 0 ? l->CurSel() : static_cast<int>(LB_ERR);
    }
    QListWidget* l = List(this);
    if (!l) return static_cast<int>(LB_ERR);
    int row = l->currentRow();
    // In a QListWidget the current row and the selected row are separate things, and a row can be
    // current without being selected. It counts as the selection when it is both.
    return row >= 0 && l->item(row)->isSelected() ? row : static_cast<int>(LB_ERR);
}

// A negative index clears the selection and returns 0. An index past the end clears it too but
// returns LB_ERR. The parent is not notified in any case.
int ListBox::SetCurSel(int index) {
    if (noData_) {
        NoDataList* l = NoData(this);
        if (!l) return static_cast<int>(LB_ERR);
        if (index < 0 || index >= l->Count()) {
            l->Select(-1);
            return index < 0 ? 0 : static_cast<int>(LB_ERR);
        }
        l->Select(index);
        return index;
    }
    QListWidget* l = List(this);
    if (!l) return static_cast<int>(LB_ERR);
    quiet_ = true;
    if (index < 0 || index >= l->count()) {
        l->setCurrentRow(-1);
        // Making no row current need not deselect, so the selection is cleared as well.
        l->clearSelection();
        quiet_ = false;
        return index < 0 ? 0 : static_cast<int>(LB_ERR);
    }
    l->setCurrentRow(index);
    l->scrollToItem(l->item(index));
    quiet_ = false;
    return index;
}

std::string ListBox::GetText(int index) const {
    if (noData_) {
        NoDataList* l = NoData(this);
        return l ? l->Line(index) : std::string();
    }
    QListWidget* l = List(this);
    if (!l || index < 0 || index >= l->count()) return std::string();
    return ToStdString(l->item(index)->text());
}

int ListBox::FindString(int startAfter, const std::string& prefix) const {
    // A no-data list cannot be searched, which also makes SelectString fail on it.
    if (noData_) return static_cast<int>(LB_ERR);
    return FindPrefix(Items(List(this)), startAfter, prefix, false);
}

int ListBox::SelectString(int startAfter, const std::string& prefix) {
    int i = FindString(startAfter, prefix);
    if (i < 0) return static_cast<int>(LB_ERR);
    SetCurSel(i);
    return i;
}

// Keeps the stops in dialog units and hands the list their pixel values for its present font; the
// conversion is not repeated until the next call. Both kinds of list are repainted and their
// headings aligned.
void ListBox::SetTabStops(const std::vector<int>& dialogUnits) {
    tabStops_ = dialogUnits;
    if (NoDataList* n = NoData(this)) {
        n->stops = TabStopPixels();
        n->viewport()->update();
        AlignHeadings();
        return;
    }
    QListWidget* l = List(this);
    if (!l) return;
    auto* d = dynamic_cast<TabStopDelegate*>(l->itemDelegate());
    if (!d) return;
    d->stops = TabStopPixels();
    l->viewport()->update();
    AlignHeadings();
}

// The labels just above the list are its column headings: each stands where
// the text of the column nearest to it begins, so the fields of a line
// stand under their headings whatever the font.
void ListBox::AlignHeadings() {
    auto* l = qobject_cast<QAbstractScrollArea*>(Widget());
    // With the default stops the headings are left where the template put them.
    if (!l || !l->parentWidget() || tabStops_.empty()) return;
    const QRect list = l->geometry();
    // Where a line's text starts in the parent's coordinates: the list's edge, then its frame,
    // then the indent that both kinds of list draw with.
    const int origin = list.left() + l->viewport()->geometry().left() + kListTextIndent;
    std::vector<int> columns{origin};
    for (int stop : TabStopPixels()) columns.push_back(origin + stop);
    // How far above the list a label may end and still count as a heading. With the list's top at
    // 100 and a font height of 15, labels whose last pixel row is from 70 to 99 qualify.
    const int reach = 2 * QFontMetrics(l->font()).height();
    for (QLabel* heading : l->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect r = heading->geometry();
        if (r.bottom() >= list.top() || r.bottom() < list.top() - reach) continue;
        if (r.left() < list.left() || r.left() > list.right() || heading->text().isEmpty()) continue;
        // With columns at 12, 90 and 150, a heading at 80 goes to 90; if two are equally near, the
        // left one wins. A heading that already stands on a column stays there when this runs
        // again with the same stops.
        int best = columns.front();
        for (int c : columns)
            if (std::abs(c - r.left()) < std::abs(best - r.left())) best = c;
        heading->move(best, r.top());
    }
}

std::vector<int> ListBox::TabStopPixels() const {
    QWidget* l = Widget();
    if (!l) return {};
    // Four horizontal dialog units make one base unit of the list's font. With a base unit of 7
    // pixels the default stops, 32 units apart, fall at 56, 112 and so on, sixteen of them.
    BaseUnits u = UnitsOf(l->font());
    std::vector<int> out;
    if (tabStops_.empty()) {
        for (int k = 1; k <= 16; ++k) out.push_back(MulDiv(32 * k, u.x, 4));
    } else {
        for (int s : tabStops_) out.push_back(MulDiv(s, u.x, 4));
    }
    return out;
}

// Does what a user's click would do and, unlike SetCurSel, tells the parent.
void ListBox::UserSelect(int index) {
    if (noData_) {
        if (NoDataList* l = NoData(this)) l->Click(index);
        return;
    }
    QListWidget* l = List(this);
    if (!l || index < 0 || index >= l->count()) return;
    if (l->currentRow() == index) {
        Notify(l, LBN_SELCHANGE);  // a click on the selected line still reports it
        return;
    }
    l->setCurrentRow(index);  // notifies through currentRowChanged
}

void ListBox::UserDoubleClick(int index) {
    if (noData_) {
        if (NoDataList* l = NoData(this)) l->DoubleClick(index);
        return;
    }
    QListWidget* l = List(this);
    if (!l || index < 0 || index >= l->count()) return;
    UserSelect(index);
    // Emitting Qt's own signal leads to the same handler as a real double-click, so LBN_DBLCLK
    // follows the selection notice.
    emit l->itemDoubleClicked(l->item(index));
}

namespace {

// The messages of a list of lines that a list box and a combo box share:
// each box's numbers for them, and its error result.
struct ListMessages {
    // The tables below fill these by position, so the order here and there has to be the same; a
    // number in the wrong place would make one message do the work of another.
    UINT add, insert, remove, reset, setCurSel, getCurSel, getCount, textLength, text, find, select;
    LRESULT error;
};
constexpr ListMessages kListBoxMessages{LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                        LB_SETCURSEL, LB_GETCURSEL,    LB_GETCOUNT,     LB_GETTEXTLEN,
                                        LB_GETTEXT,   LB_FINDSTRING,   LB_SELECTSTRING, LB_ERR};
// The find entry is CB_FINDSTRINGEXACT, where the list box has its prefix search; FindLine below
// makes the matching call for each box.
constexpr ListMessages kComboBoxMessages{CB_ADDSTRING, CB_INSERTSTRING,    CB_DELETESTRING, CB_RESETCONTENT,
                                         CB_SETCURSEL, CB_GETCURSEL,       CB_GETCOUNT,     CB_GETLBTEXTLEN,
                                         CB_GETLBTEXT, CB_FINDSTRINGEXACT, CB_SELECTSTRING, CB_ERR};

// A line of the list, and the search its find message makes: a list box
// finds a line by its beginning, a combo box the line that is the text.
std::string LineOf(const ListBox& box, int index) { return box.GetText(index); }
std::string LineOf(const ComboBox& box, int index) { return box.GetLBText(index); }
int FindLine(const ListBox& box, int startAfter, const std::string& text) { return box.FindString(startAfter, text); }
int FindLine(const ComboBox& box, int startAfter, const std::string& text) {
    return box.FindStringExact(startAfter, text);
}

// Answers one of the shared messages into *result; false when msg is none
// of them.
template <class Box>
bool AnswerListMessage(Box& box, const ListMessages& m, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const char* given = lParam ? Text(lParam) : "";
    if (msg == m.add) {
        *result = box.AddString(given);
    } else if (msg == m.insert) {
        *result = box.InsertString(Index(wParam), given);
    } else if (msg == m.remove) {
        *result = box.DeleteString(Index(wParam));
    } else if (msg == m.reset) {
        box.ResetContent();
        *result = 0;
    } else if (msg == m.setCurSel) {
        *result = box.SetCurSel(Index(wParam));
    } else if (msg == m.getCurSel) {
        *result = box.GetCurSel();
    } else if (msg == m.getCount) {
        *result = box.GetCount();
    } else if (msg == m.textLength) {
        // The length is that of the std::string, without a terminating zero.
        const int i = Index(wParam);
        *result = i < 0 || i >= box.GetCount() ? m.error : static_cast<LRESULT>(LineOf(box, i).size());
    } else if (msg == m.text) {
        const int i = win::LOWORD(wParam);
        const std::size_t size = win::HIWORD(wParam);
        *result = i >= box.GetCount() || lParam == 0 || size == 0 ? m.error : CopyOut(LineOf(box, i), lParam, size);
    } else if (msg == m.find) {
        *result = FindLine(box, Index(wParam), given);
    } else if (msg == m.select) {
        *result = box.SelectString(Index(wParam), given);
    } else {
        // Leaves *result untouched; the caller goes on with its own messages.
        return false;
    }
    return true;
}

}  // namespace

LRESULT ListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT result = 0; AnswerListMessage(*this, kListBoxMessages, msg, wParam, lParam, &result)) return result;
    switch (msg) {
    case LB_SETCOUNT: return SetCount(Index(wParam));
    case LB_SETTABSTOPS: {
        std::vector<int> stops;
        const int* p = reinterpret_cast<const int*>(lParam);
        // wParam is the number of stops and lParam points to them. A null pointer gives none,
        // which brings back the default stops.
        for (WPARAM i = 0; p && i < wParam; ++i) stops.push_back(p[i]);
        SetTabStops(stops);
        return 1;
    }
    default: return Wnd::WindowProc(msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- combo box

namespace {

QComboBox* Combo(const Wnd* w) { return qobject_cast<QComboBox*>(w->Widget()); }

QStringList Items(const QComboBox* c) {
    QStringList out;
    if (c)
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

}  // namespace

bool ComboBox::Create(const ControlTemplate& t, Wnd* parent, const Rect& px) {
    if (!parent || !parent->Widget()) return false;
    auto* c = new QComboBox(parent->Widget());
    bool editable = t.kind == Kind::ComboDropDown;
    c->setEditable(editable);
    // Otherwise Return in the edit field would add the typed text to the list as a new entry.
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    // The template's height includes the dropped list; the closed box is as
    // high as the font needs.
    QRect r = ToQ(px);
    r.setHeight(std::min(r.height(), c->sizeHint().height()));
    c->setGeometry(r);
    // Taken from the template's full height, less one line for the closed box: 100 pixels with a
    // font height of 15 give 6 - 1 = 5 entries. At least 3 are shown.
    c->setMaxVisibleItems(std::max(3, px.Height() / std::max(1, c->fontMetrics().height()) - 1));
    sorted_ = (t.flags & kSort) != 0;
    // Qt emits activated for a user's choice and not for setCurrentIndex, so SetCurSel sends no
    // CBN_SELCHANGE.
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [c](int) { Notify(c, CBN_SELCHANGE); });
    // Not subject to quiet_: the window text has to follow changes the program makes as well.
    QObject::connect(c, &QComboBox::currentTextChanged, c, [c](const QString& text) {
        if (Wnd* w = OwnerOf(c)) win::SetWindowText(w->Handle(), ToStdString(text));
    });
    if (editable) {
        QObject::connect(c, &QComboBox::editTextChanged, c, [this, c](const QString&) {
            if (!quiet_) Notify(c, CBN_EDITCHANGE);
        });
    }
    if (CreateWithWidget(c, kComboBoxClass, "", parent->Handle(), {}, t.id) == 0) return false;
    c->setCurrentIndex(-1);
    ShowNew(*this, t.flags);
    return true;
}

bool ComboBox::IsEditable() const {
    QComboBox* c = Combo(this);
    return c && c->isEditable();
}

int ComboBox::AddString(const std::string& text) {
    QComboBox* c = Combo(this);
    if (!c) return static_cast<int>(CB_ERR);
    int at = sorted_ ? SortedPosition(Items(c), ToQString(text)) : c->count();
    return InsertString(at, text);
}

int ComboBox::InsertString(int index, const std::string& text) {
    QComboBox* c = Combo(this);
    if (!c) return static_cast<int>(CB_ERR);
    if (index < 0 || index > c->count()) index = c->count();
    // Adding an entry never changes the selection or the edit text.
    int cur = c->currentIndex();
    // Qt selects the first entry that is put into an empty combo box. The old text is kept to undo
    // this, and the signals are blocked so that neither the window text nor the parent sees the
    // passing state.
    QString edit = c->isEditable() ? c->currentText() : QString();
    quiet_ = true;
    c->blockSignals(true);
    c->insertItem(index, ToQString(text));
    // With an entry selected nothing needs restoring, as Qt moves the current index along with its
    // entry.
    if (cur < 0) {
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText(edit);
    }
    c->blockSignals(false);
    quiet_ = false;
    return index;
}

int ComboBox::DeleteString(int index) {
    QComboBox* c = Combo(this);
    if (!c || index < 0 || index >= c->count()) return static_cast<int>(CB_ERR);
    // Signals stay on, so if deleting the current entry changes the shown text, the window text
    // follows.
    c->removeItem(index);
    return c->count();
}

void ComboBox::ResetContent() {
    QComboBox* c = Combo(this);
    if (!c) return;
    quiet_ = true;
    c->clear();
    if (c->isEditable()) c->setEditText(QString());
    quiet_ = false;
}

int ComboBox::GetCount() const {
    QComboBox* c = Combo(this);
    return c ? c->count() : 0;
}

int ComboBox::GetCurSel() const {
    QComboBox* c = Combo(this);
    if (!c) return static_cast<int>(CB_ERR);
    int i = c->currentIndex();
    // Typed text that differs from the current entry means that no entry is selected, although Qt
    // still holds its index.
    if (i >= 0 && c->isEditable() && c->currentText() != c->itemText(i)) return static_cast<int>(CB_ERR);
    return i >= 0 ? i : static_cast<int>(CB_ERR);
}

int ComboBox::SetCurSel(int index) {
    QComboBox* c = Combo(this);
    if (!c) return static_cast<int>(CB_ERR);
    quiet_ = true;
    // Any index out of range, -1 included, clears selection and edit text and returns CB_ERR; the
    // list box returns 0 for a negative one.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText(QString());
        quiet_ = false;
        return static_cast<int>(CB_ERR);
    }
    c->setCurrentIndex(index);
    quiet_ = false;
    return index;
}

std::string ComboBox::GetLBText(int index) const {
    QComboBox* c = Combo(this);
    if (!c || index < 0 || index >= c->count()) return std::string();
    return ToStdString(c->itemText(index));
}

int ComboBox::FindStringExact(int startAfter, const std::string& text) const {
    return FindPrefix(Items(Combo(this)), startAfter, text, true);
}

int ComboBox::SelectString(int startAfter, const std::string& prefix) {
    int i = FindPrefix(Items(Combo(this)), startAfter, prefix, false);
    if (i < 0) return static_cast<int>(CB_ERR);
    return SetCurSel(i);
}

std::string ComboBox::GetText() const {
    QComboBox* c = Combo(this);
    return c ? ToStdString(c->currentText()) : std::string();
}

void ComboBox::SetText(const std::string& text) {
    QComboBox* c = Combo(this);
    if (!c) return;
    // An editable box takes any text. A fixed one can just select the entry that equals it,
    // ignoring case, and keeps its selection if there is none. The parent is not told either way.
    if (c->isEditable()) {
        quiet_ = true;
        if (c->currentText() != ToQString(text)) c->setEditText(ToQString(text));
        quiet_ = false;
    } else {
        int i = FindStringExact(-1, text);
        if (i >= 0) SetCurSel(i);
    }
}

void ComboBox::HostSetTitle(const std::string& title) {
    QComboBox* c = Combo(this);
    // The comparison stops the round trip in which the box writes its text to the window text and
    // gets it back as a title.
    if (c && c->currentText() != ToQString(title)) SetText(title);
}

void ComboBox::UserSelect(int index) {
    QComboBox* c = Combo(this);
    if (!c || index < 0 || index >= c->count()) return;
    c->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so it is emitted here to send CBN_SELCHANGE, after
    // the new entry is in place for the handler to read.
    emit c->activated(index);
}

LRESULT ComboBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT result = 0; AnswerListMessage(*this, kComboBoxMessages, msg, wParam, lParam, &result)) return result;
    switch (msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // The window text of a combo box is its current text.
        std::string t = GetText();
        if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
        // wParam is the size of the caller's buffer, which lParam points to.
        return CopyOut(t, lParam, static_cast<std::size_t>(wParam));
    }
    default: return Wnd::WindowProc(msg, wParam, lParam);
    }
}

}  // namespace ui
