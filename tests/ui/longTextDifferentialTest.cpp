// The long-text field against a stock QLineEdit holding the whole text: the same random
// sequences of user operations go to both, and after every step the text, the caret, the
// selection and what a copy puts on the clipboard must agree; at the end, and wherever
// the sequence saves, the field's bytes must be the reference's text in the encoding the
// profile's rules choose. The texts reach the window's edges: ASCII, UTF-8 with 2-, 3-
// and 4-byte characters near where a window starts, ends and slides, Windows-1252 with
// every high byte, invalid UTF-8, a byte order mark, lengths around 4 and 8 KiB and up to
// tens of KiB; plain and masked. A screen reader moves the caret and selects too.
//
// The reference is a stock QLineEdit with the one rule the field adds on purpose: its
// caret and selection never stand between the two halves of a character beyond the BMP
// (a masked QLineEdit's layout has a bullet for each half). The field's undo history
// covers only the edits since its window last moved: undo and redo are compared while
// the field has shown the whole text all along; after that the reference takes the
// field's state instead.
//
// A failing sequence is shrunk to a small one and printed as the text's bytes and the
// operations. The fixed seeds run by default; VANTOR_DIFFERENTIAL_SECONDS=N runs random
// seeds for N seconds, and VANTOR_DIFFERENTIAL_SEED=S replays one.

#include "desktop/messageBox.h"
#include "fields/contextMenu.h"
#include "fields/editKeys.h"
#include "fields/longTextEdit.h"
#include "forms/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStringDecoder>
#include <QTextLayout>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <variant>

using namespace vantor::ui;

namespace {

constexpr std::size_t window = LongTextEdit::windowBytes;
// Wide enough for any window's text, so that a stock edit never scrolls its text and a
// click finds the same place in both edits; the window they are in shows only a little.
constexpr int editWidth = 1 << 20;

// The profile's text rules, written out here on their own: bytes that are valid UTF-8
// are UTF-8 (a byte order mark included), any others Windows-1252, whose five undefined
// bytes stand for the control characters of the same number.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::optional<QString> asUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString asWindows1252(const std::string& bytes) {
    QString text;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text += QChar(b >= 0x80 && b < 0xA0 ? windows1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

QString readText(const std::string& bytes) { return asUtf8(bytes).value_or(asWindows1252(bytes)); }

std::optional<std::string> inWindows1252(const QString& text) {
    std::string bytes;
    for (const QChar c : text) {
        if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF)) {
            bytes += char(c.unicode());
            continue;
        }
        const auto* found = std::find(std::begin(windows1252High), std::end(windows1252High), c.unicode());
        if (found == std::end(windows1252High))
            return std::nullopt;
        bytes += char(0x80 + (found - std::begin(windows1252High)));
    }
    return bytes;
}

std::string inUtf8(const QString& text) { return text.toUtf8().toStdString(); }

bool splits(const QString& text, int position) {
    return position > 0 && position < text.size() && text.at(position - 1).isHighSurrogate() &&
           text.at(position).isLowSurrogate();
}

// A stock QLineEdit, with the caret kept off the middle of a character beyond the BMP.
class Reference : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int before = cursorPosition();
        if (event->matches(QKeySequence::Delete) && echoMode() != Normal && !hasSelectedText() &&
            splits(text(), before + 1))
            setSelection(before, 2);
        QLineEdit::keyPressEvent(event);
        keepWhole(before);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        const int before = cursorPosition();
        QLineEdit::inputMethodEvent(event);
        if (event->preeditString().isEmpty())
            keepWhole(before);
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int before = cursorPosition();
        QLineEdit::mousePressEvent(event);
        keepWhole(before);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int before = cursorPosition();
        QLineEdit::mouseMoveEvent(event);
        keepWhole(before);
    }

private:
    // Moves on the way the caret went, keeping a selection's anchor.
    void keepWhole(int before) {
        const int cursor = cursorPosition();
        if (!splits(text(), cursor))
            return;
        const int moved = cursor < before ? cursor - 1 : cursor + 1;
        if (!hasSelectedText()) {
            setCursorPosition(moved);
            return;
        }
        const int anchor = cursor == selectionStart() ? selectionEnd() : selectionStart();
        setSelection(anchor, moved - anchor);
    }
};

// --- Operations ---------------------------------------------------------------------

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int times = 1;
};
struct Typed {
    QString text;
};
struct Clip {
    QString text;
};
struct Menu {
    bool fromKeyboard;
    const char* caption;
};
struct InputMethod {
    QString preedit; // composed first, when not empty
    QString commit;
};
struct Save {};
// A screen reader moves the caret or selects, at fractions of the text's length.
struct Accessible {
    double anchor; // negative: the caret alone
    double cursor;
};
// A screen reader edits through the editable text interface: inserts (`to` negative),
// deletes (no text) or replaces, at fractions of the text's length.
struct AccessibleEdit {
    double from;
    double to;
    QString text;
};
// The left button at fractions of the width of the edit's text: a click, a Shift+click, a
// drag from `x` to `toX`, a double-click or a triple-click.
struct Mouse {
    enum Kind { Click, ShiftClick, Drag, DoubleClick, TripleClick } kind;
    double x;
    double toX = 0;
};
using Op = std::variant<Key, Typed, Clip, Menu, InputMethod, Save, Accessible, AccessibleEdit, Mouse>;

QString codePoints(const QString& text) {
    QStringList points;
    for (const char32_t c : text.toUcs4())
        points << QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    return points.join(QLatin1Char(' '));
}

QString shortText(const QString& text) {
    if (text.size() <= 12)
        return codePoints(text);
    return QStringLiteral("%1 chars: %2 ...").arg(text.size()).arg(codePoints(text.left(6)));
}

QString describe(const Op& op) {
    struct {
        QString operator()(const Key& k) const {
            const QString name = QKeySequence(k.key | k.modifiers).toString();
            return k.times > 1 ? QStringLiteral("%1 x%2").arg(name).arg(k.times) : name;
        }
        QString operator()(const Typed& t) const { return QStringLiteral("type %1").arg(codePoints(t.text)); }
        QString operator()(const Clip& c) const { return QStringLiteral("clipboard := %1").arg(shortText(c.text)); }
        QString operator()(const Menu& m) const {
            return QStringLiteral("context menu (%1) > %2").arg(m.fromKeyboard ? "Menu key" : "right click", m.caption);
        }
        QString operator()(const InputMethod& i) const {
            return QStringLiteral("input method: compose %1, commit %2").arg(codePoints(i.preedit), codePoints(i.commit));
        }
        QString operator()(const Save&) const { return QStringLiteral("save"); }
        QString operator()(const AccessibleEdit& e) const {
            if (e.to < 0)
                return QStringLiteral("screen reader: insert %1 at %2 of the text").arg(shortText(e.text)).arg(e.from);
            return QStringLiteral("screen reader: replace %1 to %2 of the text with %3")
                .arg(e.from)
                .arg(e.to)
                .arg(e.text.isEmpty() ? QStringLiteral("nothing") : shortText(e.text));
        }
        QString operator()(const Mouse& m) const {
            static const char* const kinds[] = {"click", "Shift+click", "drag", "double-click", "triple-click"};
            return m.kind == Mouse::Drag ? QStringLiteral("drag from %1 to %2 of the shown text's width").arg(m.x).arg(m.toX)
                                         : QStringLiteral("%1 at %2 of the shown text's width").arg(kinds[m.kind]).arg(m.x);
        }
        QString operator()(const Accessible& a) const {
            return a.anchor < 0 ? QStringLiteral("screen reader: caret to %1 of the text").arg(a.cursor)
                                : QStringLiteral("screen reader: select from %1 to %2 of the text").arg(a.anchor).arg(a.cursor);
        }
    } visitor;
    return std::visit(visitor, op);
}

QString hexRuns(const std::string& bytes) {
    QStringList parts;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i])
            ++run;
        const QString hex = QStringLiteral("%1").arg(static_cast<unsigned char>(bytes[i]), 2, 16, QLatin1Char('0'));
        parts << (run > 3 ? QStringLiteral("%1 x%2").arg(hex).arg(run) : QStringList(qsizetype(run), hex).join(' '));
        i += run;
    }
    return parts.join(QLatin1Char(' '));
}

struct Case {
    std::string bytes;
    bool masked = false;
    std::vector<Op> ops;
};

// --- Random cases -------------------------------------------------------------------

class Generator {
public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    Case next() {
        Case c;
        c.bytes = text();
        c.masked = chance(3);
        const int steps = between(1, 40);
        for (int i = 0; i < steps; ++i)
            c.ops.push_back(op());
        return c;
    }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int oneIn) { return between(1, oneIn) == 1; }
    template <class T> const T& pick(std::initializer_list<T> list) {
        return *(list.begin() + between(0, static_cast<int>(list.size()) - 1));
    }

    std::size_t length() {
        const int edge = pick({0, 1, 2, 3, 4});
        if (edge == 0)
            return static_cast<std::size_t>(between(0, 200));
        if (edge == 4)
            return static_cast<std::size_t>(between(0, 24000));
        return edge * window - 1 + static_cast<std::size_t>(between(-2, 3));
    }

    // Words and gaps, so that word movements have something to find.
    QString wordsOf(qsizetype size, const std::function<QString()>& character) {
        QString text;
        while (text.size() < size) {
            const int word = chance(20) ? between(500, 9000) : between(1, 12);
            for (int i = 0; i < word && text.size() < size; ++i)
                text += character();
            text += pick({QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("."),
                          QStringLiteral(", "), QStringLiteral("-")});
        }
        return text;
    }

    std::string utf8(const QString& text) { return inUtf8(text); }

    std::string text() {
        const std::size_t size = length();
        switch (between(0, 5)) {
        case 0: // ASCII
            return utf8(wordsOf(static_cast<qsizetype>(size), [&] { return QString(QChar(between('a', 'z'))); }));
        case 1: { // UTF-8: ASCII with characters of 2, 3 and 4 bytes at every offset near the edges
            std::string bytes = utf8(wordsOf(static_cast<qsizetype>(size), [&] { return QString(QChar(between('a', 'z'))); }));
            const int count = between(1, 6);
            for (int i = 0; i < count && !bytes.empty(); ++i) {
                const std::size_t near = pick({window, 2 * window, bytes.size() > window ? bytes.size() - window : 0,
                                               bytes.size() / 2, window / 2});
                const std::size_t at = std::min(bytes.size(), near + static_cast<std::size_t>(between(0, 6)) -
                                                                   std::min<std::size_t>(near, 3));
                bytes.insert(at, utf8(multiByteCharacter()));
            }
            return bytes;
        }
        case 2: // UTF-8 of many lengths, counted in characters
            return utf8(wordsOf(static_cast<qsizetype>(size), [&] { return multiByteCharacter(); }));
        case 3: { // Windows-1252, every high byte included; invalid as UTF-8
            std::string bytes;
            while (bytes.size() < size)
                bytes += chance(3) ? char(between(0x80, 0xFF)) : chance(6) ? ' ' : char(between('a', 'z'));
            bytes += '\xff';
            return bytes;
        }
        case 4: { // UTF-8 spoiled by one sequence that is not
            std::string bytes = utf8(wordsOf(static_cast<qsizetype>(size), [&] { return multiByteCharacter(); }));
            const std::string bad = pick<std::string>({"\xe0\x80\x80", "\xe0\x9f\xbf", "\xc0\xaf", "\xed\xa0\x80",
                                                       "\xf4\x90\x80\x80", "\xc3", "\xa9", "\xf0\x9f\x98"});
            std::size_t at = static_cast<std::size_t>(between(0, static_cast<int>(bytes.size())));
            while (at > 0 && at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80)
                --at;
            bytes.insert(at, bad);
            return bytes;
        }
        default: // a byte order mark first
            return "\xef\xbb\xbf" + utf8(wordsOf(static_cast<qsizetype>(size), [&] { return multiByteCharacter(); }));
        }
    }

    QString multiByteCharacter() {
        return pick({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("é"), QStringLiteral("ÿ"), QStringLiteral("Ω"),
                     QStringLiteral("€"), QStringLiteral("中"), QStringLiteral("😀"), QStringLiteral("𝄞")});
    }

    QString typedCharacter() {
        return pick({QStringLiteral("x"), QStringLiteral("Y"), QStringLiteral(" "), QStringLiteral("."), QStringLiteral("é"),
                     QStringLiteral("ÿ"), QStringLiteral("€"), QStringLiteral("Ÿ"), QStringLiteral("Ω"), QStringLiteral("ж"),
                     QStringLiteral("中"), QStringLiteral("😀"), QStringLiteral("𝄞"), QStringLiteral("\u0301"),
                     QStringLiteral("\u200d"), QStringLiteral("\u0081")});
    }

    QString clipboardText() {
        const int size = chance(3) ? between(static_cast<int>(window) - 10, 20000) : between(0, 20);
        QString text;
        while (text.size() < size)
            text += chance(4) ? typedCharacter() : QString(QChar(between('a', 'z')));
        return text;
    }

    Op op() {
        using K = Qt::Key;
        const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        switch (between(0, 17)) {
        case 0:
        case 1:
            return Typed{typedCharacter()};
        case 2:
            return Key{pick({K::Key_Backspace, K::Key_Delete}), pick({none, none, ctrl})};
        case 3:
        case 4:
            return Key{pick({K::Key_Home, K::Key_End}), pick({none, shift, ctrl, ctrl | shift})};
        case 5:
        case 6:
            return Key{pick({K::Key_Left, K::Key_Right}), pick({none, shift, ctrl, ctrl | shift}),
                       chance(3) ? between(2, 700) : 1};
        case 7:
            return Key{pick({K::Key_A, K::Key_C, K::Key_X, K::Key_V, K::Key_V}), ctrl};
        case 8:
            return Key{K::Key_Z, pick({ctrl, ctrl | shift})};
        case 9:
            return Clip{clipboardText()};
        case 10:
            return Menu{chance(2), pick({"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"})};
        case 11:
            return InputMethod{chance(2) ? QString() : typedCharacter(), typedCharacter() + (chance(2) ? typedCharacter() : QString())};
        case 12:
            return Save{};
        case 13: {
            const auto fraction = [&] { return pick({0.0, 1.0, between(0, 1000) / 1000.0}); };
            return Accessible{chance(2) ? -1.0 : fraction(), fraction()};
        }
        case 14: {
            const auto fraction = [&] { return pick({0.0, 1.0, between(0, 1000) / 1000.0}); };
            const double from = fraction();
            const QString text = pick({0, 1, 1, 2}) == 0 ? QString() : chance(4) ? clipboardText() : typedCharacter();
            return AccessibleEdit{from, chance(3) ? -1.0 : std::max(from, fraction()), text};
        }
        case 15:
        case 16: {
            const auto kind = static_cast<Mouse::Kind>(pick({0, 0, 1, 1, 2, 2, 3, 3, 4}));
            return Mouse{kind, between(0, 1050) / 1000.0, between(-50, 1100) / 1000.0};
        }
        default:
            return Typed{typedCharacter() + typedCharacter()}; // select, then type
        }
    }

    std::mt19937_64 random_;
};

// --- Running a case -----------------------------------------------------------------

// Positions a screen reader asks for are whole characters of the text.
int wholeCharacterAt(const QString& text, double fraction) {
    const int position = static_cast<int>(fraction * static_cast<double>(text.size()));
    return splits(text, position) ? position + 1 : position;
}

void send(QLineEdit& edit, const AccessibleEdit& e, const QString& text) {
    QAccessibleEditableTextInterface* reader = QAccessible::queryAccessibleInterface(&edit)->editableTextInterface();
    const int from = wholeCharacterAt(text, e.from);
    if (e.to < 0)
        reader->insertText(from, e.text);
    else if (e.text.isEmpty())
        reader->deleteText(from, wholeCharacterAt(text, e.to));
    else
        reader->replaceText(from, wholeCharacterAt(text, e.to), e.text);
}

void sendMouse(QWidget& widget, QEvent::Type type, double x, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
    const QPointF at(x, widget.height() / 2);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// The edit is painted before each press and move, as on a screen: where QLineEdit finds a
// position under the pointer depends on how far it scrolled its text at the last paint.
int pixelOf(const QLineEdit& edit, double fraction) {
    return static_cast<int>(fraction * QFontMetrics(edit.font()).horizontalAdvance(edit.displayText()));
}

void send(QLineEdit& widget, const Mouse& fractions) {
    const Mouse m{fractions.kind, static_cast<double>(pixelOf(widget, fractions.x)),
                  static_cast<double>(pixelOf(widget, fractions.toX))};
    const auto press = [&](double x, Qt::KeyboardModifiers modifiers) {
        widget.repaint();
        sendMouse(widget, QEvent::MouseButtonPress, x, Qt::LeftButton, modifiers);
    };
    const auto release = [&](double x) { sendMouse(widget, QEvent::MouseButtonRelease, x, Qt::NoButton, Qt::NoModifier); };
    press(m.x, m.kind == Mouse::ShiftClick ? Qt::ShiftModifier : Qt::NoModifier);
    if (m.kind == Mouse::Drag) {
        widget.repaint();
        sendMouse(widget, QEvent::MouseMove, m.toX, Qt::LeftButton, Qt::NoModifier);
        release(m.toX);
        return;
    }
    release(m.x);
    if (m.kind == Mouse::DoubleClick || m.kind == Mouse::TripleClick) {
        sendMouse(widget, QEvent::MouseButtonDblClick, m.x, Qt::LeftButton, Qt::NoModifier);
        release(m.x);
    }
    if (m.kind == Mouse::TripleClick) {
        press(m.x, Qt::NoModifier);
        release(m.x);
    }
}

void send(QWidget& widget, const Key& k) {
    for (int i = 0; i < k.times; ++i)
        QTest::keyClick(&widget, k.key, k.modifiers);
}

void send(QWidget& widget, const Typed& t) {
    for (qsizetype i = 0; i < t.text.size(); ++i) {
        const qsizetype length = t.text.at(i).isHighSurrogate() ? 2 : 1;
        const QString character = t.text.mid(i, length);
        i += length - 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(&widget, &release);
    }
}

void send(QWidget& widget, const InputMethod& i) {
    if (!i.preedit.isEmpty()) {
        QInputMethodEvent composing(i.preedit, {});
        QApplication::sendEvent(&widget, &composing);
    }
    QInputMethodEvent committed;
    committed.setCommitString(i.commit);
    QApplication::sendEvent(&widget, &committed);
}

void send(QLineEdit& edit, const Accessible& a, const QString& text) {
    const auto at = [&](double fraction) { return wholeCharacterAt(text, fraction); };
    QAccessibleTextInterface* reader = QAccessible::queryAccessibleInterface(&edit)->textInterface();
    // An empty selection is asked for as a caret: a stock edit's empty selection keeps
    // the undo step open, which the field's undo history does not promise.
    if (a.anchor < 0 || at(a.anchor) == at(a.cursor))
        reader->setCursorPosition(at(a.cursor));
    else
        reader->setSelection(0, at(a.anchor), at(a.cursor));
}

// Opens the context menu and chooses the command; tells whether it was enabled.
bool choose(QWidget& widget, const Menu& m) {
    if (m.fromKeyboard)
        QTest::keyClick(&widget, Qt::Key_Menu);
    else
        QTest::mouseClick(&widget, Qt::RightButton, {}, widget.rect().center());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    menu->close();
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr(m.caption)) {
            if (action->isEnabled())
                action->trigger();
            return action->isEnabled();
        }
    return false;
}

struct Seen {
    QString text;
    int cursor;
    std::optional<std::pair<int, int>> selection;
};

Seen seenIn(const QLineEdit& reference) {
    Seen seen{reference.text(), reference.cursorPosition(), std::nullopt};
    // After some undos a stock edit tells of a selection that starts nowhere (-1).
    if (reference.hasSelectedText() && reference.selectionStart() >= 0)
        seen.selection = std::pair(reference.selectionStart(), reference.selectionEnd());
    return seen;
}

Seen seenIn(LongTextEdit& field) {
    Seen seen{field.characters(0, field.characterCount()), static_cast<int>(field.cursorCharacter()), std::nullopt};
    if (const auto range = field.selectedCharacters())
        seen.selection = std::pair(static_cast<int>(range->first), static_cast<int>(range->second));
    return seen;
}

QString describe(const Seen& seen) {
    QString s = QStringLiteral("text %1, caret %2").arg(shortText(seen.text)).arg(seen.cursor);
    if (seen.selection)
        s += QStringLiteral(", selected %1-%2").arg(seen.selection->first).arg(seen.selection->second);
    return s;
}

bool operator==(const Seen& a, const Seen& b) {
    return a.text == b.text && a.cursor == b.cursor && a.selection == b.selection;
}

// Where two long texts first differ, for the report.
QString firstDifference(const QString& a, const QString& b) {
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a.at(at) == b.at(at))
        ++at;
    return QStringLiteral(" (first difference at %1: reference %2, field %3)")
        .arg(at)
        .arg(codePoints(a.mid(at, 4)), codePoints(b.mid(at, 4)));
}

class Run {
public:
    explicit Run(const Case& c) : case_(c) {
        host_.resize(300, 80);
        field_ = new LongTextEdit(&host_);
        reference_ = new Reference(&host_);
        field_->setGeometry(0, 0, editWidth, 30);
        reference_->setGeometry(0, 40, editWidth, 30);
        for (QLineEdit* edit : {static_cast<QLineEdit*>(field_), static_cast<QLineEdit*>(reference_)}) {
            edit->setEchoMode(c.masked ? QLineEdit::Password : QLineEdit::Normal);
            edit->setMaxLength(std::numeric_limits<int>::max());
            followEditKeyConventions(*edit);
        }
        openContextMenuOnRelease(*field_, [f = field_] { return f->createWholeTextContextMenu(); });
        openContextMenuOnRelease(*reference_, [r = reference_] { return r->createStandardContextMenu(); });
        field_->setBytes(c.bytes);
        readAsUtf8_ = asUtf8(c.bytes).has_value();
        reference_->setText(readText(c.bytes));
        host_.show();
        noteWhetherTheWindowCoversTheText();
    }

    ~Run() {
        host_.hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The first difference, or nothing.
    std::optional<QString> play() {
        if (auto difference = compare(true))
            return QStringLiteral("after loading: ") + *difference;
        for (std::size_t i = 0; i < case_.ops.size(); ++i) {
            std::optional<QString> difference = step(case_.ops[i], i % 2 == 0);
            if (!errors_.isEmpty())
                difference = QStringLiteral("the field reported an error: ") + errors_.join(QLatin1Char(' '));
            if (difference)
                return QStringLiteral("after step %1 (%2): %3").arg(i + 1).arg(describe(case_.ops[i]), *difference);
        }
        return saved();
    }

private:
    std::optional<QString> step(const Op& op, bool whole) {
        if (std::holds_alternative<Save>(op))
            return saved();
        if (const auto* clip = std::get_if<Clip>(&op)) {
            QGuiApplication::clipboard()->setText(clip->text);
            if (clip->text.size() > static_cast<qsizetype>(window))
                bigClipboard_ = true;
            return std::nullopt;
        }
        if (field_->text().size() != reference_->text().size())
            historyShared_ = false; // an edit now may go straight into the bytes
        if (const auto* edit = std::get_if<AccessibleEdit>(&op))
            return editedByAScreenReader(*edit);
        if (const auto* mouse = std::get_if<Mouse>(&op))
            return clicked(*mouse);
        const bool undoing = isUndo(op);
        if (undoing && !historyShared_)
            return undoOnTheFieldOnly(op);
        if (const auto* key = std::get_if<Key>(&op); key && key->key == Qt::Key_V && bigClipboard_)
            historyShared_ = false; // pasted into the bytes, not into QLineEdit's history
        if (const auto* menu = std::get_if<Menu>(&op); menu && QLatin1String(menu->caption) == QLatin1String("&Paste") && bigClipboard_)
            historyShared_ = false;

        const QString clipboardBefore = QGuiApplication::clipboard()->text();
        const std::optional<bool> referenceEnabled = apply(*reference_, op);
        const QString referenceClipboard = QGuiApplication::clipboard()->text();
        QGuiApplication::clipboard()->setText(clipboardBefore);
        const std::optional<bool> fieldEnabled = apply(*field_, op);
        const QString fieldClipboard = QGuiApplication::clipboard()->text();
        bigClipboard_ = fieldClipboard.size() > static_cast<qsizetype>(window);

        if (referenceEnabled != fieldEnabled)
            return QStringLiteral("the command is %1 in the reference's menu, %2 in the field's")
                .arg(*referenceEnabled ? "enabled" : "disabled", *fieldEnabled ? "enabled" : "disabled");
        if (referenceClipboard != fieldClipboard)
            return QStringLiteral("clipboard: reference %1, field %2").arg(shortText(referenceClipboard), shortText(fieldClipboard));
        if (field_->text().size() != reference_->text().size())
            historyShared_ = false;
        noteWhetherTheWindowCoversTheText();
        return compare(whole);
    }

    // A stock edit's accessible interface edits through setText(), which puts the caret at
    // the text's end and clears the undo history. The rules here: the text is the stock
    // edit's; the caret stands just after what the edit inserted, nothing selected, as
    // after typing or a paste there; an edit that changes the text leaves nothing to
    // undo, as in the stock edit, while one that changes nothing (an empty insertion or
    // deletion, a text replaced by itself) may leave the field's history as it was.
    std::optional<QString> editedByAScreenReader(const AccessibleEdit& e) {
        const QString before = reference_->text();
        send(*reference_, e, before);
        send(*field_, e, before);
        if (reference_->text() == before)
            historyShared_ = false;
        reference_->setCursorPosition(wholeCharacterAt(before, e.from) + static_cast<int>(e.text.size()));
        noteWhetherTheWindowCoversTheText();
        return compare(true);
    }

    // Where the field shows the whole text, it scrolls it as the stock edit does, and a
    // click must find the same place. In a longer text the window scrolls otherwise: the
    // field alone is clicked, and it must keep whole characters, keep the anchor a
    // Shift+click extends from, select the whole word a double-click is on and the whole
    // text on a triple-click; the reference then takes the field's caret and selection.
    std::optional<QString> clicked(const Mouse& m) {
        const int pressedX = pixelOf(*field_, m.x);
        const bool isTripleClick = m.kind == Mouse::TripleClick || pressesAtTheDoubleClick(pressedX);
        if (sameScroll_) {
            send(*reference_, m);
            send(*field_, m);
            noteDoubleClick(m, pressedX);
            if (m.kind == Mouse::DoubleClick && !isTripleClick)
                if (auto wrongRule = wordRuleDiffersFromTheStockEdit())
                    return wrongRule;
            noteWhetherTheWindowCoversTheText();
            return compare(true);
        }
        const QString& text = reference_->text();
        const Seen before = seenIn(*field_);
        const int anchorBefore = !before.selection ? before.cursor
                                 : before.cursor == before.selection->first ? before.selection->second
                                                                            : before.selection->first;
        std::optional<int> pressedAt;
        if (m.kind == Mouse::DoubleClick) {
            send(*field_, Mouse{Mouse::Click, m.x});
            pressedAt = static_cast<int>(field_->cursorCharacter());
            sendMouse(*field_, QEvent::MouseButtonDblClick, pressedX, Qt::LeftButton, Qt::NoModifier);
            sendMouse(*field_, QEvent::MouseButtonRelease, pressedX, Qt::NoButton, Qt::NoModifier);
        } else {
            send(*field_, m);
        }
        noteDoubleClick(m, pressedX);
        const Seen seen = seenIn(*field_);
        if (seen.text != text)
            return QStringLiteral("the click changed the text to %1%2").arg(shortText(seen.text), firstDifference(text, seen.text));
        const int from = seen.selection ? seen.selection->first : seen.cursor;
        const int to = seen.selection ? seen.selection->second : seen.cursor;
        if (splits(text, seen.cursor) || splits(text, from) || splits(text, to))
            return QStringLiteral("half a character: %1").arg(describe(seen));
        const auto expect = [&](int anchor, int cursor) -> std::optional<QString> {
            const bool right = anchor == cursor ? !seen.selection && seen.cursor == cursor
                                                : seen.selection == std::pair(std::min(anchor, cursor), std::max(anchor, cursor)) &&
                                                      seen.cursor == cursor;
            if (right)
                return std::nullopt;
            return QStringLiteral("expected caret %1 with the anchor at %2; field %3").arg(cursor).arg(anchor).arg(describe(seen));
        };
        std::optional<QString> wrong;
        if (isTripleClick && m.kind != Mouse::DoubleClick && m.kind != Mouse::Drag)
            wrong = expect(0, static_cast<int>(text.size()));
        else if (isTripleClick)
            ; // a triple-click selected the whole text, which the double-click or drag then changed
        else if (m.kind == Mouse::Click)
            wrong = expect(seen.cursor, seen.cursor);
        else if (m.kind == Mouse::ShiftClick)
            wrong = expect(anchorBefore, seen.cursor);
        else if (pressedAt) {
            const auto [wordFrom, wordTo] = wordAt(*reference_, *pressedAt);
            wrong = expect(wordFrom, wordTo);
        }
        if (wrong)
            return wrong;
        if (seen.selection)
            reference_->setSelection(seen.cursor == from ? to : from, seen.cursor == from ? from - to : to - from);
        else
            reference_->setCursorPosition(seen.cursor);
        return compare(true);
    }

    // QLineEdit takes a press near where it was last double-clicked for a triple-click
    // until its time runs out, which it cannot while no events are processed, as here.
    bool pressesAtTheDoubleClick(int x) const {
        return doubleClickedAt_ && std::abs(x - *doubleClickedAt_) < QApplication::startDragDistance();
    }
    void noteDoubleClick(const Mouse& m, int x) {
        if (m.kind == Mouse::DoubleClick || m.kind == Mouse::TripleClick)
            doubleClickedAt_ = x;
    }

    void noteWhetherTheWindowCoversTheText() {
        if (field_->charactersBeforeWindow() != 0 || field_->text().size() != reference_->text().size())
            sameScroll_ = false;
    }

    // The word rule the long-text case is held to is the stock edit's own.
    std::optional<QString> wordRuleDiffersFromTheStockEdit() {
        if (!reference_->hasSelectedText())
            return std::nullopt;
        const int cursor = reference_->cursorPosition();
        const std::pair selected(reference_->selectionStart(), reference_->selectionEnd());
        for (int at = selected.first; at <= selected.second; ++at)
            if (wordAt(*reference_, at) == selected && cursor == selected.second)
                return std::nullopt;
        return QStringLiteral("the test's word rule finds no position that selects %1-%2").arg(selected.first).arg(selected.second);
    }

    // The word a stock edit selects on a double-click at `position`: from the start of
    // the word that holds the next character to that word's end, less trailing spaces,
    // found by the layout's word rule over what the edit shows.
    static std::pair<int, int> wordAt(const QLineEdit& edit, int position) {
        const QString text = edit.text();
        QTextLayout layout(edit.displayText());
        const int next = std::min(position + 1, static_cast<int>(text.size()));
        const int from = layout.previousCursorPosition(next, QTextLayout::SkipWords);
        int to = layout.nextCursorPosition(from, QTextLayout::SkipWords);
        while (to > position && text.at(to - 1).isSpace())
            --to;
        return {from, to};
    }

    static bool isUndo(const Op& op) {
        if (const auto* key = std::get_if<Key>(&op))
            return key->key == Qt::Key_Z;
        if (const auto* menu = std::get_if<Menu>(&op))
            return QLatin1String(menu->caption) == QLatin1String("&Undo") ||
                   QLatin1String(menu->caption) == QLatin1String("&Redo");
        return false;
    }

    // The field's undo history has been cut where its window moved: the field alone
    // undoes, the reference takes what it then shows, and the text must stay one the
    // field can save.
    std::optional<QString> undoOnTheFieldOnly(const Op& op) {
        apply(*field_, op);
        const Seen seen = seenIn(*field_);
        reference_->setText(seen.text);
        if (seen.selection) {
            const auto [from, to] = *seen.selection;
            const int anchor = seen.cursor == from ? to : from;
            reference_->setSelection(anchor, seen.cursor - anchor);
        } else {
            reference_->setCursorPosition(seen.cursor);
        }
        return compare(true);
    }

    std::optional<bool> apply(QLineEdit& edit, const Op& op) {
        const std::optional<bool> enabled = applyAsIs(edit, op);
        // A stock edit's redo can leave a selection from -1, which the next key would
        // replace with half a character, or the caret beyond the text; the field mends both.
        if (isUndo(op) && edit.hasSelectedText() && edit.selectionStart() < 0)
            edit.setCursorPosition(edit.cursorPosition());
        if (isUndo(op) && edit.cursorPosition() > edit.text().size())
            edit.setCursorPosition(static_cast<int>(edit.text().size()));
        return enabled;
    }

    std::optional<bool> applyAsIs(QLineEdit& edit, const Op& op) {
        if (const auto* accessible = std::get_if<Accessible>(&op))
            send(edit, *accessible, reference_->text());
        else if (const auto* key = std::get_if<Key>(&op))
            send(edit, *key);
        else if (const auto* typed = std::get_if<Typed>(&op))
            send(edit, *typed);
        else if (const auto* im = std::get_if<InputMethod>(&op))
            send(edit, *im);
        else if (const auto* menu = std::get_if<Menu>(&op))
            return choose(edit, *menu);
        return std::nullopt;
    }

    // The whole text (committing the window) every other step; in between, what the
    // window shows, without touching the field's bytes.
    std::optional<QString> compare(bool whole) {
        if (!readAsUtf8_ && !inWindows1252(reference_->text()))
            leftOriginal_ = true;
        if (!whole) {
            const qsizetype before = field_->charactersBeforeWindow();
            const QString shown = reference_->text().mid(before, field_->text().size());
            if (shown != field_->text())
                return QStringLiteral("the window shows %1, the reference there %2%3")
                    .arg(shortText(field_->text()), shortText(shown), firstDifference(shown, field_->text()));
            if (before + field_->cursorPosition() != reference_->cursorPosition())
                return QStringLiteral("caret: reference %1, field %2")
                    .arg(reference_->cursorPosition())
                    .arg(before + field_->cursorPosition());
            return std::nullopt;
        }
        const Seen expected = seenIn(*reference_);
        const Seen seen = seenIn(*field_);
        if (!(seen == expected))
            return QStringLiteral("reference %1; field %2%3")
                .arg(describe(expected), describe(seen), firstDifference(expected.text, seen.text));
        return std::nullopt;
    }

    // The field's bytes read back as the reference's text: unedited, the bytes loaded;
    // else the text in the encoding it was read in, or in UTF-8.
    std::optional<QString> saved() {
        const std::string bytes = field_->bytes();
        if (!field_->isEdited()) {
            if (bytes != case_.bytes)
                return QStringLiteral("an unedited text saved as %1").arg(hexRuns(bytes).left(300));
            return compare(true);
        }
        const QString text = reference_->text();
        const std::optional<std::string> inOriginal = readAsUtf8_ ? inUtf8(text) : inWindows1252(text);
        // Windows-1252 stays, unless a character it lacks came in (UTF-8 may then stay
        // after it went) or its bytes would read back as other characters.
        const bool keepsOriginal = inOriginal && readText(*inOriginal) == text;
        const bool expectedForm = keepsOriginal && !leftOriginal_
                                      ? bytes == *inOriginal
                                      : bytes == inUtf8(text) || (keepsOriginal && bytes == *inOriginal);
        const QString readBack = readText(bytes);
        if (!expectedForm || readBack != text)
            return QStringLiteral("saved %1, which reads back as %2; the reference holds %3%4")
                .arg(hexRuns(bytes).left(300), shortText(readBack), shortText(text), firstDifference(text, readBack));
        return compare(true);
    }

    const Case& case_;
    QStringList errors_; // the error boxes the field's guard showed
    const ScopedMessageBoxHook boxes_{[this](const MessageBoxRequest& box) { errors_ << box.text; }};
    QWidget host_;
    LongTextEdit* field_;
    Reference* reference_;
    bool readAsUtf8_;
    bool historyShared_ = true;
    bool leftOriginal_ = false; // the text has held a character its encoding lacks
    bool bigClipboard_ = false;
    bool sameScroll_ = true; // the field has shown the whole text all along
    std::optional<int> doubleClickedAt_;
};

std::optional<QString> play(const Case& c) {
    QGuiApplication::clipboard()->clear();
    try {
        return Run(c).play();
    } catch (const std::exception& error) {
        return QStringLiteral("the field threw %1").arg(QString::fromUtf8(error.what()));
    }
}

constexpr int mostShrinkingTries = 400;

// One pass of shrinking: with pieces of halving size, tries `change` at every place and
// keeps each changed case that still fails. A piece removed leaves the next one at the
// same place.
template <class Size, class Change>
void shrinkBy(Case& c, int& tries, Size size, Change change, bool removes) {
    for (std::size_t piece = std::max<std::size_t>(size(c) / 2, 1); piece > 0 && tries < mostShrinkingTries; piece /= 2)
        for (std::size_t at = 0; at + piece <= size(c) && tries < mostShrinkingTries;) {
            Case changed = c;
            const bool kept = change(changed, at, piece) && (++tries, play(changed).has_value());
            if (kept)
                c = std::move(changed);
            if (!kept || !removes)
                at += piece;
        }
}

// Drops operations, then pieces of the text, then makes the rest plain letters where the
// failure does not need them, so that the bytes print as a few runs.
Case shrunk(Case c) {
    int tries = 0;
    const auto steps = [](const Case& k) { return k.ops.size(); };
    const auto bytes = [](const Case& k) { return k.bytes.size(); };
    shrinkBy(c, tries, steps, [](Case& k, std::size_t at, std::size_t n) {
        k.ops.erase(k.ops.begin() + static_cast<std::ptrdiff_t>(at), k.ops.begin() + static_cast<std::ptrdiff_t>(at + n));
        return true;
    }, true);
    shrinkBy(c, tries, bytes, [](Case& k, std::size_t at, std::size_t n) {
        k.bytes.erase(at, n);
        return true;
    }, true);
    shrinkBy(c, tries, bytes, [](Case& k, std::size_t at, std::size_t n) {
        const std::string letters(n, 'a');
        if (k.bytes.compare(at, n, letters) == 0)
            return false;
        k.bytes.replace(at, n, letters);
        return true;
    }, false);
    return c;
}

QString report(std::uint64_t seed, const Case& c) {
    QString text = QStringLiteral("seed %1, shrunk to: %2 bytes, %3\n  bytes: %4\n")
                       .arg(seed)
                       .arg(c.bytes.size())
                       .arg(c.masked ? "masked" : "plain")
                       .arg(hexRuns(c.bytes));
    for (std::size_t i = 0; i < c.ops.size(); ++i)
        text += QStringLiteral("  %1. %2\n").arg(i + 1).arg(describe(c.ops[i]));
    text += QStringLiteral("  finds: %1").arg(play(c).value_or(QStringLiteral("(no longer fails)")));
    return text;
}

std::optional<QString> failureOfSeed(std::uint64_t seed) {
    const Case c = Generator(seed).next();
    if (!play(c))
        return std::nullopt;
    return report(seed, shrunk(c));
}

} // namespace

class LongTextDifferentialTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameAsAStockEdit();
};

void LongTextDifferentialTest::initTestCase() {
    vantor::ui::installAccessibility();
    // Every context menu the cases open tells that the offscreen platform cannot raise it
    // or grab the keyboard for it.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            previous(type, context, message);
    });
}

void LongTextDifferentialTest::sameAsAStockEdit() {
    std::vector<std::uint64_t> seeds;
    if (const QByteArray one = qgetenv("VANTOR_DIFFERENTIAL_SEED"); !one.isEmpty()) {
        seeds.push_back(one.toULongLong());
    } else if (const int seconds = qEnvironmentVariableIntValue("VANTOR_DIFFERENTIAL_SECONDS"); seconds > 0) {
        const std::uint64_t first = std::random_device()();
        QElapsedTimer clock;
        clock.start();
        int played = 0;
        for (std::uint64_t seed = first; clock.elapsed() < seconds * 1000LL; ++seed, ++played)
            if (const auto failure = failureOfSeed(seed))
                QFAIL(qPrintable(*failure));
        qInfo("%d random cases from seed %llu, no difference", played, static_cast<unsigned long long>(first));
        return;
    } else {
        for (std::uint64_t seed = 1; seed <= 160; ++seed)
            seeds.push_back(seed);
        // Random seeds that once found a difference: a double-click after the text had
        // shrunk to fit the window, where the word under the pointer is not the caret's;
        // a double-click whose first press was a triple-click, which left the caret at the end.
        seeds.insert(seeds.end(), {2091326543, 3868030703});
    }
    for (const std::uint64_t seed : seeds)
        if (const auto failure = failureOfSeed(seed))
            QFAIL(qPrintable(*failure));
}

QTEST_MAIN(LongTextDifferentialTest)
#include "longTextDifferentialTest.moc"
