// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog template laid out in the font used here: each label's text
// fits its rectangle, a label stands centred on the field it names, and the
// Call Log's headings stand over the fields of its lines as drawn.
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/call_log_dlg.h"
#include "dialogs/login_dlg.h"
#include "resources/call_log_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "tests/support/ui_fixtures.h"

namespace {

QString Shown(const std::string& text) {
    QString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += QLatin1Char(text[i]);
    }
    return out;
}

bool IsField(ui::Kind k) { return k == ui::Kind::Edit || k == ui::Kind::ComboDropDown || k == ui::Kind::ComboDropList; }

// Blank columns between two fields of a line, more than inside a word.
constexpr int kFieldGap = 8;
constexpr int kInkContrast = 96;
// How far in from a widget's right edge its background is taken (past a frame).
constexpr int kEdge = 4;

bool Ink(const QImage& image, int x, int top, int bottom, QRgb background) {
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) > kInkContrast) return true;
    return false;
}

// Where the runs of ink (what stands out from the band's own background,
// taken at its right end) in a band of an image begin, in the widget's
// coordinates (the image may have more pixels than those): a run begins
// after at least minGap blank columns (the first one anywhere).
std::vector<int> InkStarts(const QImage& image, int left, int top, int bottom, int minGap) {
    const double ratio = image.devicePixelRatio();
    const int x0 = static_cast<int>(left * ratio), y0 = static_cast<int>(top * ratio);
    const int y1 = static_cast<int>(bottom * ratio), gap = static_cast<int>(minGap * ratio);
    const QRgb background = image.pixel(image.width() - 1 - static_cast<int>(kEdge * ratio), (y0 + y1) / 2);
    std::vector<int> starts;
    int blank = gap;
    for (int x = std::max(0, x0); x < image.width() - 1; ++x) {
        if (!Ink(image, x, y0, y1, background)) {
            ++blank;
            continue;
        }
        if (blank >= gap) starts.push_back(static_cast<int>(x / ratio));
        blank = 0;
    }
    return starts;
}

class LayoutTest : public qdtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        LoadDialerResources();
    }
};

TEST_F(LayoutTest, LabelsFitTheirTextAndStandCentredOnTheirFields) {
    for (int id : {IDD_ABOUTBOX, IDD_CALL_LOG, IDD_LOGIN, IDD_QUERY, IDD_DIALER_CONFIG, IDD_SPEED_DIAL_SETUP,
                   IDD_CONSOLE, IDD_DEVICE_SELECT}) {
        SCOPED_TRACE("template " + std::to_string(id));
        ui::Dialog dialog(id);
        ASSERT_TRUE(dialog.Create(nullptr, false));
        const ui::DialogTemplate& tmpl = *dialog.Template();
        const auto& owned = dialog.Owned();
        ASSERT_EQ(owned.size(), tmpl.controls.size());
        for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
            const ui::ControlTemplate& t = tmpl.controls[i];
            auto* label = qobject_cast<QLabel*>(owned[i]->Widget());
            if (t.kind != ui::Kind::Static || t.text.empty() || label == nullptr) continue;
            SCOPED_TRACE(t.text);
            const QFontMetrics fm(label->font());
            EXPECT_LE(fm.horizontalAdvance(Shown(t.text)), label->width()) << "the text is cut";
            EXPECT_LE(fm.height(), label->height()) << "the text is cut";
            if (i + 1 < tmpl.controls.size() && IsField(tmpl.controls[i + 1].kind)) {
                const ui::ControlTemplate& f = tmpl.controls[i + 1];
                if (!(t.y < f.y + f.cy && f.y < t.y + t.cy)) continue;
                const QRect field = owned[i + 1]->Widget()->geometry();
                EXPECT_LE(std::abs(label->geometry().center().y() - field.center().y()), 1)
                    << "not centred on its field";
                EXPECT_TRUE(label->alignment() & Qt::AlignVCenter);
            }
        }
        dialog.EndDialog(win::IDCANCEL);
    }
}

// Shown in the field with the cursor after its end, the whole text stands in
// view: the field has not scrolled it, and nothing overlaps the field.
void ExpectShownWhole(ui::Dialog& d, int id, const QString& text) {
    auto* field = qobject_cast<QLineEdit*>(d.GetDlgItem(id)->Widget());
    ASSERT_NE(field, nullptr);
    SCOPED_TRACE(text.toStdString());
    const QString before = field->text();
    field->setText(text);
    field->end(false);
    (void)field->grab();  // the field works out its scrolling as it paints
    EXPECT_EQ(field->cursorPositionAt(QPoint(0, field->height() / 2)), 0) << "the text is scrolled";
    EXPECT_EQ(field->cursorPositionAt(QPoint(field->width() - 1, field->height() / 2)), text.size());
    field->setText(before);
    const QWidget* window = field->parentWidget();
    EXPECT_LE(field->geometry().right(), window->width() - 1) << "the field leaves its window";
    for (const QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != field && !other->isWindow() && other->isVisible()) {
            EXPECT_FALSE(other->geometry().intersects(field->geometry()))
                << "overlaps " << other->metaObject()->className() << " at " << other->x();
        }
    }
}

// Each field that has an expected widest text shows it whole, in the
// dialogs as the dialer makes them.
TEST_F(LayoutTest, FieldsShowTheirWidestTextWhole) {
    struct Case {
        int templateId;
        std::function<std::unique_ptr<ui::Dialog>()> make;
        std::vector<std::pair<int, std::function<QString(ui::Dialog&)>>> fields;
    };
    const auto fixed = [](const char* text) { return [text](ui::Dialog&) { return QString::fromLatin1(text); }; };
    const auto hint = [](int id) {
        return [id](ui::Dialog& d) { return qobject_cast<QLineEdit*>(d.GetDlgItem(id)->Widget())->placeholderText(); };
    };
    const std::vector<Case> cases = {
        {IDD_QUERY,
         [] { return std::make_unique<CQueryDlg>(); },
         {{IDC_QUERY_DATE_FROM, fixed("12/31/2026")}, {IDC_QUERY_DATE_TO, fixed("12/31/2026")}}},
        {IDD_LOGIN,
         [] { return std::make_unique<CLoginDlg>(nullptr, ""); },
         {{CLoginDlg::IDC_SERVER, hint(CLoginDlg::IDC_SERVER)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("template " + std::to_string(c.templateId));
        std::unique_ptr<ui::Dialog> dialog = c.make();
        bool shown = false;
        dialogs->Expect(c.templateId, win::IDCANCEL, [&](ui::Dialog& d) {
            shown = true;
            for (const auto& [id, text] : c.fields) {
                const QString widest = text(d);
                ASSERT_FALSE(widest.isEmpty());
                ExpectShownWhole(d, id, widest);
            }
        });
        EXPECT_EQ(dialog->DoModal(), win::IDCANCEL);
        EXPECT_TRUE(shown);
    }
}

// The Call Log's list draws the lines its owner hands it.
class OneLine : public ui::LineSource {
public:
    std::string Line(int) override { return "Wwww\tWwww\tWwww\tWwww"; }
    bool LineAtHand(int, std::string* line) override {
        *line = Line(0);
        return true;
    }
};

TEST_F(LayoutTest, TheCallLogsHeadingsStandOverTheFieldsOfItsLines) {
    ui::Dialog dialog(IDD_CALL_LOG);
    ASSERT_TRUE(dialog.Create(nullptr, true));
    auto* list = dialog.Item<ui::ListBox>(IDC_CALL_LIST);
    ASSERT_NE(list, nullptr);
    OneLine line;
    list->SetLineSource(&line);
    list->SetCount(1);
    list->SetTabStops({120, 190, 270});  // as the Call Log sets them
    qdtest::ProcessEvents(50);
    auto* view = qobject_cast<QAbstractScrollArea*>(list->Widget());
    ASSERT_NE(view, nullptr);
    const QImage lines = view->grab().toImage();
    // The first line's band: the top of the viewport, one line high.
    const QRect vp = view->viewport()->geometry();
    const QRect row(vp.left(), vp.top(), vp.width(), QFontMetrics(view->font()).height());
    std::vector<int> fields = InkStarts(lines, row.left(), row.top(), row.bottom(), kFieldGap);
    for (int& x : fields) x += view->x();
    ASSERT_EQ(fields.size(), 4u);
    const auto& owned = dialog.Owned();
    for (int h = 0; h < 4; ++h) {
        auto* heading = qobject_cast<QLabel*>(owned[static_cast<std::size_t>(h)]->Widget());
        ASSERT_NE(heading, nullptr);
        SCOPED_TRACE(heading->text().toStdString());
        const QImage text = heading->grab().toImage();
        const std::vector<int> inks = InkStarts(text, 0, 0, text.height(), kFieldGap);
        ASSERT_FALSE(inks.empty());
        const int ink = inks.front();
        EXPECT_LE(std::abs(heading->x() + ink - fields[static_cast<std::size_t>(h)]), 2)
            << "heading at " << heading->x() + ink << ", field at " << fields[static_cast<std::size_t>(h)];
    }
    win::DestroyWindow(dialog.Handle());
}

}  // namespace
