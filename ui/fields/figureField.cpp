/*
 * Keeps a figure on show as a run of glyphs and behaves around it as a read-only edit. The shown
 * state is the run with a caret and an anchor, and the selection lies between the two. Key and
 * mouse moves meet in moveCursor(), which clamps them to the run. The selection methods report
 * through tellSelectionChanged(), a new figure through tellTextChanged(). Handlers do their
 * selecting, copying and painting inside guarded(), and the text is built from the run only when
 * somebody asks for it.
 */
#include "fields/figureField.h"

#include "desktop/errors.h"
#include "events/bindings.h"
#include "fields/figureGlyphs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>

namespace vantor::ui {
namespace {

// Whether Left and Right first shrink a selection to its end, as most desktops' keyboard
// conventions have it (Windows' does not). Only Qt knows the convention in force; a stock
// edit is asked once.
bool arrowsEndSelectionFirst() {
    // The probe selects the "1" of "123", which puts its caret at 1. After Right the caret is
    // still at 1 where the selection is shrunk first, and at 2 where the arrow moves on from the
    // caret.
    static const bool endFirst = [] {
        QLineEdit probe(QStringLiteral("123"));
        probe.setSelection(0, 1);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(&probe, &right);
        return probe.cursorPosition() == 1;
    }();
    return endFirst;
}

// A shortcut shown beside a context menu entry, where the desktop shows them.
QString shortcutText(QKeySequence::StandardKey key) {
    // The application's attribute and the platform's style hint must both allow it.
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) ||
        !QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return {};
    // A menu shows what follows the tab in its shortcut column; the text alone binds no key.
    return QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

// The keys that would change an editable text: a read-only edit takes them and does
// nothing, so that they do not go on to the window either.
bool isEditingKey(const QKeyEvent& key) {
    using K = QKeySequence;
    for (K::StandardKey editing : {K::Undo, K::Redo, K::Paste, K::Cut, K::Delete, K::Backspace,
                                   K::DeleteStartOfWord, K::DeleteEndOfWord, K::DeleteEndOfLine,
                                   K::DeleteCompleteLine})
        if (key.matches(editing))
            return true;
    // Catches these two keys with modifiers that match none of the standard sequences above.
    return key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete;
}

} // namespace

FigureField::FigureField(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    // The panel covers every pixel of the field, its background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FigureField::~FigureField() = default;

// Runs outside the guard, so a failure to get the glyphs reaches the caller.
void FigureField::showFigure(std::int32_t figure) {
    if (figure == figure_)
        return;
    // Must be read before the run changes, and is built only when a screen reader may want it,
    // which keeps fast changes cheap.
    const QString before = QAccessible::isActive() ? text() : QString();
    std::array<char, longestFigure> digits{};
    // to_chars() writes no terminating zero; the pointer it returns marks the end of the digits.
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), figure).ptr;
    const ShownFigure was = shown_;
    // Nothing changes before the glyphs are there, so a failure leaves the old figure shown.
    shown_.run = painter_.runOf({digits.data(), written});
    // The caret goes behind the last character and the selection is emptied: for -42 both are 3.
    shown_.cursor = shown_.anchor = shown_.run.count;
    figure_ = figure;
    // Dropped before tellTextChanged(), which asks text() for the new string and would otherwise
    // get the old one.
    text_.reset();
    painter_.repaintChange(was, shown_);
    tellTextChanged(before);
}

void FigureField::tellTextChanged(const QString& before) {
    if (QAccessible::isActive()) {
        // Told as the whole text replaced from position 0, even where only one digit differs.
        QAccessibleTextUpdateEvent changed(this, 0, before, text());
        changed.setCursorPosition(shown_.cursor);
        QAccessible::updateAccessibility(&changed);
    }
}

QString FigureField::text() const {
    // The cached string belongs to the present run, so whatever replaces the run must reset it, as
    // showFigure() and relayFigure() do.
    if (!text_)
        text_ = shown_.run.text();
    return *text_;
}

QString FigureField::selectedText() const {
    const int start = std::min(shown_.cursor, shown_.anchor);
    return text().mid(start, std::abs(shown_.cursor - shown_.anchor));
}

void FigureField::setSelection(int start, int length) {
    const int size = shown_.run.count;
    // Both ends are clamped separately. In "1234", start 3 with length -2 puts the anchor at 3 and
    // the caret at 1; start 2 with length 10 selects from 2 to 4.
    shown_.anchor = std::clamp(start, 0, size);
    shown_.cursor = std::clamp(start + length, 0, size);
    tellSelectionChanged();
}

void FigureField::selectAll() { setSelection(0, shown_.run.count); }

void FigureField::deselect() {
    if (!hasSelectedText())
        return;
    // The caret stays where it is; only the anchor moves.
    shown_.anchor = shown_.cursor;
    tellSelectionChanged();
}

void FigureField::copy() const {
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

// The menu is a child of the field, but would live as long as the field if nobody deleted it
// sooner; contextMenuEvent() has it deleted on closing.
QMenu* FigureField::createStandardContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    // The wording is looked up among QLineEdit's translations, so that it matches a stock edit's
    // menu.
    QAction* copying = menu->addAction(QLineEdit::tr("&Copy") + shortcutText(QKeySequence::Copy));
    copying->setEnabled(hasSelectedText());
    copying->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    onTriggered(*copying, [this] { copy(); });
    menu->addSeparator();
    QAction* selecting = menu->addAction(QLineEdit::tr("Select All") + shortcutText(QKeySequence::SelectAll));
    // Disabled for an empty field and when everything is selected already: for -42, a caret at 3
    // and an anchor at 0 are 3 apart, the full count.
    selecting->setEnabled(shown_.run.count > 0 && std::abs(shown_.cursor - shown_.anchor) != shown_.run.count);
    selecting->setIcon(QIcon::fromTheme(QStringLiteral("edit-select-all")));
    onTriggered(*selecting, [this] { selectAll(); });
    return menu;
}

QVariant FigureField::inputMethodQuery(Qt::InputMethodQuery query) const {
    QVariant answer;
    // If the answer fails, the caller gets an invalid QVariant.
    guarded([&] { answer = answerQuery(query); });
    return answer;
}

QVariant FigureField::answerQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        // Nothing can be typed here, so input methods are told to stay off.
        return false;
    case Qt::ImCursorRectangle:
        return painter_.cursorRect(shown_);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
    // With a single line of text, the position in the line and the one in the whole text are the
    // same.
    case Qt::ImAbsolutePosition:
        return shown_.cursor;
    case Qt::ImAnchorPosition:
        return shown_.anchor;
    case Qt::ImSurroundingText:
        return text();
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

bool FigureField::event(QEvent* event) {
    bool fieldKey = false;
    // Qt sends this event before it tries the shortcuts. Accepting it makes the key arrive as an
    // ordinary key press, so Copy reaches the field even where the window has a shortcut on the
    // same keys. If the check fails, the key counts as not the field's.
    if (event->type() == QEvent::ShortcutOverride)
        guarded([&] { fieldKey = isFieldKey(static_cast<const QKeyEvent&>(*event)); });
    if (fieldKey) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void FigureField::paintEvent(QPaintEvent* event) {
    QPainter onField(this);
    guarded([&] { painter_.paint(onField, event->rect(), shown_); });
}

void FigureField::moveCursor(int position, bool extendSelection) {
    const int cursor = shown_.cursor;
    const int anchor = shown_.anchor;
    // Callers may pass positions just outside the run, such as the caret plus or minus one; they
    // end at the nearest edge.
    shown_.cursor = std::clamp(position, 0, shown_.run.count);
    if (!extendSelection)
        shown_.anchor = shown_.cursor;
    // A move that changes nothing, such as Right at the end, causes no repaint and no event.
    if (shown_.cursor != cursor || shown_.anchor != anchor)
        tellSelectionChanged();
}

// A figure's words are its run of digits and its minus sign.
int FigureField::wordStartBefore(int position) const {
    if (position <= 0)
        return 0;
    const auto& characters = shown_.run.characters;
    // The character before the position decides which kind of word is walked back over. In "-42",
    // position 3 leads to 1, and 1 leads to 0.
    const bool sign = characters[position - 1] == '-';
    while (position > 0 && (characters[position - 1] == '-') == sign)
        --position;
    return position;
}

int FigureField::wordEndAfter(int position) const {
    const int size = shown_.run.count;
    if (position >= size)
        return size;
    const auto& characters = shown_.run.characters;
    // Here the character after the position decides: in "-42", 0 leads to 1, and 1 leads to 3.
    const bool sign = characters[position] == '-';
    while (position < size && (characters[position] == '-') == sign)
        ++position;
    return position;
}

void FigureField::selectWordAt(int position) {
    // One is added so that the character after the position chooses the word. In "-42", position 1
    // gives a start of 1 and selects "42"; without it the start would be 0 and the sign would be
    // selected. At the end of the run there is no such character, and the last word is taken.
    const int start = wordStartBefore(std::min(position + 1, shown_.run.count));
    moveCursor(start, false);
    moveCursor(wordEndAfter(start), true);
}

void FigureField::tellSelectionChanged() {
    update();
    if (!QAccessible::isActive())
        return;
    // The event wants the start before the end, whichever way the selection was made; the caret is
    // given separately.
    QAccessibleTextSelectionEvent selected(this, std::min(shown_.cursor, shown_.anchor),
                                           std::max(shown_.cursor, shown_.anchor));
    selected.setCursorPosition(shown_.cursor);
    QAccessible::updateAccessibility(&selected);
}

// What the user selects is offered to middle-click pasting, where the desktop has it.
void FigureField::shareSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty selection is not shared, so a plain click leaves the earlier offer in place.
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// The keys the field answers itself, rather than the window's shortcuts.
bool FigureField::isFieldKey(const QKeyEvent& key) const {
    // caretMoveFor() only works out the move, so asking it here leaves the caret alone.
    return key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll) || caretMoveFor(key);
}

// Where a key moves the caret, and whether it extends the selection there.
std::optional<FigureField::CaretMove> FigureField::caretMoveFor(const QKeyEvent& key) const {
    using K = QKeySequence;
    const auto is = [&key](K::StandardKey first, K::StandardKey second) {
        return key.matches(first) || key.matches(second);
    };
    const int cursor = shown_.cursor;
    const int end = shown_.run.count;
    // The selection is checked first, so the probe edit is not made until an arrow could need it.
    const bool endsSelection = hasSelectedText() && arrowsEndSelectionFirst();
    if (is(K::MoveToStartOfLine, K::MoveToStartOfBlock))
        return CaretMove{0, false};
    if (is(K::MoveToEndOfLine, K::MoveToEndOfBlock))
        return CaretMove{end, false};
    if (is(K::SelectStartOfLine, K::SelectStartOfBlock))
        return CaretMove{0, true};
    if (is(K::SelectEndOfLine, K::SelectEndOfBlock))
        return CaretMove{end, true};
    // In "1234" with the anchor at 1 and the caret at 3, Right goes to 3 where arrows end the
    // selection first, and to 4 elsewhere; Left goes to 1 or to 2.
    if (key.matches(K::MoveToNextChar))
        return CaretMove{endsSelection ? std::max(cursor, shown_.anchor) : cursor + 1, false};
    if (key.matches(K::MoveToPreviousChar))
        return CaretMove{endsSelection ? std::min(cursor, shown_.anchor) : cursor - 1, false};
    if (key.matches(K::SelectNextChar))
        return CaretMove{cursor + 1, true};
    if (key.matches(K::SelectPreviousChar))
        return CaretMove{cursor - 1, true};
    if (key.matches(K::MoveToNextWord))
        return CaretMove{wordEndAfter(cursor), false};
    if (key.matches(K::MoveToPreviousWord))
        return CaretMove{wordStartBefore(cursor), false};
    if (key.matches(K::SelectNextWord))
        return CaretMove{wordEndAfter(cursor), true};
    if (key.matches(K::SelectPreviousWord))
        return CaretMove{wordStartBefore(cursor), true};
    // Only a key that is no caret move gives nothing. Left at position 0 still gives a move, so
    // the field keeps the key although the caret stays.
    return std::nullopt;
}

void FigureField::keyPressEvent(QKeyEvent* event) {
    guarded([&] {
        if (event->matches(QKeySequence::SelectAll))
            selectAll();
        else if (event->matches(QKeySequence::Copy))
            copy();
        else if (const auto move = caretMoveFor(*event))
            moveCursor(move->to, move->extend);
        else if (!isEditingKey(*event)) {
            // Everything else is the window's: help, counting, the buttons' Return.
            event->ignore();
            // Leaves before the accept() below, which would keep the key from the window.
            return;
        }
        // Editing keys get here too, having matched no branch, and are accepted without effect.
        shareSelection();
        event->accept();
    });
}

void FigureField::mousePressEvent(QMouseEvent* event) {
    // A right click leaves the selection alone, so that the menu's Copy still has it.
    if (event->button() == Qt::RightButton)
        return;
    guarded([&] {
        const QPoint at = event->position().toPoint();
        // A press soon after a double click and close to it is the third click of a triple click.
        if (tripleClick_.isActive() &&
            (at - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
            selectAll();
            return;
        }
        // With Shift the anchor stays and the selection stretches to the pointer; otherwise both
        // go there.
        moveCursor(painter_.positionAt(at.x(), shown_), event->modifiers() & Qt::ShiftModifier);
    });
}

void FigureField::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the buttons held down are asked. The anchor stays
    // where the press left it.
    if (event->buttons() & Qt::LeftButton)
        guarded([&] { moveCursor(painter_.positionAt(event->position().toPoint().x(), shown_), true); });
}

void FigureField::mouseReleaseEvent(QMouseEvent* event) {
    // Shared once at the end of a drag rather than at each step.
    if (event->button() == Qt::LeftButton)
        guarded([&] { shareSelection(); });
}

void FigureField::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    guarded([&] {
        tripleClickAt_ = event->position().toPoint();
        selectWordAt(painter_.positionAt(tripleClickAt_.x(), shown_));
        // While this timer runs, mousePressEvent() takes a press near this point for a third
        // click.
        tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    });
}

void FigureField::timerEvent(QTimerEvent* event) {
    // A basic timer repeats until stopped, so its first timeout ends the wait for a third click.
    if (event->timerId() == tripleClick_.timerId())
        tripleClick_.stop();
    QWidget::timerEvent(event);
}

void FigureField::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Only focus that came by keyboard selects everything: a click sets its own caret, and an
    // existing selection is kept.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) && !hasSelectedText())
        guarded([this] { selectAll(); });
    update();
    QWidget::focusInEvent(event);
}

void FigureField::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // The selection outlives a switch to another window and the opening of a popup; without the
    // latter, the field's own menu would have nothing left to copy.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        guarded([this] { deselect(); });
    update();
    QWidget::focusOutEvent(event);
}

void FigureField::contextMenuEvent(QContextMenuEvent* event) {
    guarded([&] {
        QMenu* menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    });
}

// Screen readers select as input methods do.
void FigureField::inputMethodEvent(QInputMethodEvent* event) {
    guarded([&] {
        // Text carried by the event is not read, so an input method cannot change the figure.
        for (const QInputMethodEvent::Attribute& attribute : event->attributes())
            if (attribute.type == QInputMethodEvent::Selection)
                setSelection(attribute.start, attribute.length);
    });
    event->accept();
}

void FigureField::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        // The painter must hear of the new look before relayFigure() asks it for glyphs.
        painter_.lookChanged();
        relayFigure();
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// The figure's glyphs in the new font. Where they cannot be had, the field shows nothing
// until the next figure rather than glyphs of the old font.
void FigureField::relayFigure() {
    // Figure and run are emptied before the glyphs are asked for. If that fails, figure_ stays
    // empty, so showFigure() does not mistake even the same number for one already shown.
    const ShownFigure old = std::exchange(shown_, ShownFigure{});
    const std::optional<std::int32_t> figure = std::exchange(figure_, std::nullopt);
    text_.reset();
    guarded([&] {
        const FigureRun run = painter_.runOf({old.run.characters.data(), static_cast<std::size_t>(old.run.count)});
        // The characters are the same as before, so the old caret and anchor still fit the new
        // run.
        shown_ = ShownFigure{run, old.cursor, old.anchor};
        figure_ = figure;
    });
}

void FigureField::resizeEvent(QResizeEvent* event) {
    painter_.resized();
    QWidget::resizeEvent(event);
}

} // namespace vantor::ui
