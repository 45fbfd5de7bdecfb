#pragma once
// Types text into a widget as a keyboard does, one key event per character; unlike
// QTest::keyClicks it takes any character, not only ASCII.

#include <QApplication>
#include <QKeyEvent>

namespace vantor::testing {

inline void type(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &release);
    }
}

} // namespace vantor::testing
