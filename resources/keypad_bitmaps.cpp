// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/keypad_bitmaps.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include "platform/ui/ui.h"
#include "resources/control_ids.h"

namespace {

// The colours of the classic 16-colour palette the keys are drawn in.
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);

enum class KeyState { kNormal, kPressed, kFocused, kDisabled };

// The letters a telephone shows on keys 2 to 9 (ITU-T E.161).
const char* Letters(char key) {
    // Keys 1, *, 0 and # fall to the empty string, never null, so DrawKey can test the first
    // character to choose its layout.
    switch (key) {
    case '2': return "ABC";
    case '3': return "DEF";
    case '4': return "GHI";
    case '5': return "JKL";
    case '6': return "MNO";
    case '7': return "PQRS";
    case '8': return "TUV";
    case '9': return "WXYZ";
    default: return "";
    }
}

qreal ScreenRatio() {
    // Without a GUI application or a primary screen, or with a ratio that is not positive, the
    // bitmaps are drawn at 1.0.
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

// A 1-pixel line of the bevel, in logical pixels of a 37 x 37 key.
void Line(QPainter& p, const QColor& c, int x1, int y1, int x2, int y2) {
    p.setPen(QPen(c, 1));
    // The half pixel puts the line on pixel centres, so that at ratio 1 it fills one row or
    // column.
    p.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

QImage DrawKey(char key, KeyState state) {
    const int n = kKeypadBitmapSize;
    const qreal ratio = ScreenRatio();
    // Rounded up so that the key's last fraction of a pixel has room: at ratio 1.5, 37 * 1.5 =
    // 55.5 gives 56.
    const int device = static_cast<int>(std::ceil(n * ratio));
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that all drawing below is in logical pixels, 0 to 36,
    // at every ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(kSilver);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);

    // The raised (or, pressed, sunken) edge of a push button.
    const bool down = state == KeyState::kPressed;
    const int e = n - 1;
    // The top and left lines stop at 35; the bottom and right lines run to 36 and so own the
    // corners they share.
    Line(p, down ? kBlack : kWhite, 0, 0, e - 1, 0);
    Line(p, down ? kBlack : kWhite, 0, 0, 0, e - 1);
    Line(p, down ? kWhite : kBlack, 0, e, e, e);
    Line(p, down ? kWhite : kBlack, e, 0, e, e);
    if (down) {
        Line(p, kGray, 1, 1, e - 1, 1);
        Line(p, kGray, 1, 1, 1, e - 1);
    } else {
        Line(p, kGray, 1, e - 1, e - 1, e - 1);
        Line(p, kGray, e - 1, 1, e - 1, e - 1);
    }

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // A pressed key's text moves one pixel right and down with the sunken edge.
    const int shift = down ? 1 : 0;
    const char* letters = Letters(key);
    const bool hasLetters = letters[0] != '\0';

    QFont big(QStringLiteral("DejaVu Sans"));
    big.setBold(true);
    big.setPixelSize(key == '*' ? 22 : 17);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(7);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);

    // The '*' glyph sits high in its box: it is drawn lower to look centred.
    const int starDrop = key == '*' ? 5 : 0;
    // With letters the character is centred in rows 3 to 24, above the letter box at 23 to 32;
    // without them it gets rows 2 to 35, and * gets 7 to 40.
    const QRectF keyBox(shift, (hasLetters ? 3 : 2) + shift + starDrop, n, hasLetters ? 21 : n - 4);
    const QRectF letterBox(shift, 23 + shift, n, 9);
    const QString text = QString(QChar(key));

    // The key's character, and under it the letters of keys 2 to 9.
    auto draw = [&](const QColor& keyInk, const QColor& letterInk, qreal dx, qreal dy) {
        p.setPen(keyInk);
        p.setFont(big);
        p.drawText(keyBox.translated(dx, dy), Qt::AlignHCenter | Qt::AlignVCenter, text);
        if (!hasLetters) return;
        p.setPen(letterInk);
        p.setFont(small);
        p.drawText(letterBox.translated(dx, dy), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(letters));
    };
    if (state == KeyState::kDisabled) {
        // The light copy must come first, so that the gray text covers it where they overlap.
        draw(kWhite, kWhite, 1, 1);  // engraved: a light copy below and right of the gray
        draw(kGray, kGray, 0, 0);
    } else {
        draw(kBlack, kNavy, 0, 0);
    }

    if (state == KeyState::kFocused) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen dots(kBlack, 1, Qt::DotLine);
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        // Runs from 3.5 to 32.5, inside the bevel.
        p.drawRect(QRectF(3.5, 3.5, n - 8, n - 8));
    }
    // The painter must let go of the image before it is returned.
    p.end();
    return image;
}

}  // namespace

void AddKeypadBitmaps() {
    const KeyState states[4] = {KeyState::kNormal, KeyState::kPressed, KeyState::kFocused, KeyState::kDisabled};
    const int offsets[4] = {IDB_KEYPAD_NORMAL, IDB_KEYPAD_PRESSED, IDB_KEYPAD_FOCUSED, IDB_KEYPAD_DISABLED};
    for (int i = 0; i < kKeypadKeys; ++i) {
        const char key = kKeypadCharacters[i];
        // Key "1" gets ids 3001 to 3004 and "#" 3056 to 3059. The drawing functions run after this
        // loop has ended, so they hold copies of the key and state.
        for (int s = 0; s < 4; ++s)
            ui::AddImage(IDC_KEYPAD_FIRST + IDC_KEYPAD_STEP * i + offsets[s],
                         [key, state = states[s]] { return DrawKey(key, state); });
    }
}
