#pragma once
// Types text into a widget as a keyboard does, one key event per character (a character
// beyond the BMP is one event with both its halves); unlike QTest::keyClicks it takes any
// character, not only ASCII.

#include <QApplication>
#include <QKeyEvent>

namespace vantor::testing {

inline void type(QWidget& widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(&widget, &release);
    }
}

} // namespace vantor::testing
