// The user's keys, clicks and menu commands in a text longer than the window: each acts
// on the whole text as it would in a stock QLineEdit holding all of it, through the
// window's bookkeeping in longTextEdit.cpp.

#include "fields/longTextEdit.h"

#include "desktop/errors.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextLayout>

#include <algorithm>

namespace vantor::ui {
namespace {

bool isAny(const QKeyEvent& event, std::initializer_list<QKeySequence::StandardKey> keys) {
    return std::ranges::any_of(keys, [&](QKeySequence::StandardKey key) { return event.matches(key); });
}

// Whether QLineEdit types the key's text, decided as QLineEdit decides it: a character
// beyond the BMP is typed too, though its first half alone is not printable.
bool typesText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    if (first.category() == QChar::Other_Format)
        return true;
    if (event.modifiers() == Qt::ControlModifier || event.modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// Whether a position falls between the two halves of a character beyond the BMP.
bool splitsCharacter(const QString& text, int position) {
    return position > 0 && position < text.size() && text.at(position - 1).isHighSurrogate() &&
           text.at(position).isLowSurrogate();
}

// Where QLineEdit's word movement from `position` ends within `text`, found the same way:
// the layout's own word rule over a piece of the text.
int wordBoundaryIn(const QString& text, int position, bool forward) {
    QTextLayout layout(text);
    return forward ? layout.nextCursorPosition(position, QTextLayout::SkipWords)
                   : layout.previousCursorPosition(position, QTextLayout::SkipWords);
}

} // namespace

void LongTextEdit::moveToEnd(bool toStart, bool selecting) {
    std::optional<std::size_t> anchor;
    if (selecting)
        anchor = anchorByte().value_or(cursorByte());
    commitWindow();
    showWindowAround(toStart ? 0 : committedBytes().size(), anchor);
}

void LongTextEdit::selectWholeText() {
    commitWindow();
    showWindowAround(committedBytes().size(), std::size_t{0});
}

void LongTextEdit::replaceSelection(const QString& text) {
    commitWindow();
    const std::size_t cursor = byteAt(cursorPosition());
    const auto [from, to] = selectedBytes().value_or(std::pair(cursor, cursor));
    replaceBytes(from, to, text);
}

void LongTextEdit::copySelection() {
    if (echoMode() != QLineEdit::Normal)
        return;
    if (const auto range = selectedBytes())
        QGuiApplication::clipboard()->setText(
            decode(std::string_view(committedBytes()).substr(range->first, range->second - range->first), encoding_));
}

void LongTextEdit::pasteClipboard() {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (selectionLeavesWindow() || pasted.size() > static_cast<qsizetype>(windowBytes)) {
        replaceSelection(pasted);
    } else {
        paste();
        followCursor();
    }
}

void LongTextEdit::cutSelection() {
    if (isReadOnly())
        return;
    copySelection();
    replaceSelection({});
}

// A word may reach beyond the window: the search goes on piece by piece of the text.
// Each further piece starts (or, going back, ends) with the last character the search
// passed, whose kind (word, separator, space) QLineEdit's rule goes on skipping.
std::size_t LongTextEdit::wordBoundary(bool forward) {
    commitWindow();
    return wordBoundaryFrom(byteAt(cursorPosition()), forward);
}

std::size_t LongTextEdit::wordBoundaryFrom(std::size_t at, bool forward) {
    if (echoMode() != QLineEdit::Normal) // a masked text is one word
        return forward ? committedBytes().size() : 0;
    const std::string_view all = committedBytes();
    const auto characterAfter = [&](std::size_t byte) {
        return byte + byteOfPosition(all.substr(byte), 1, encoding_);
    };
    for (std::size_t context = at;;) {
        const std::size_t first = forward ? context : characterStart(all, at > windowBytes ? at - windowBytes : 0, encoding_);
        const std::size_t last = forward ? characterStart(all, at + windowBytes, encoding_) : context;
        const QString piece = decode(all.substr(first, last - first), encoding_);
        const int found = wordBoundaryIn(piece, forward ? 0 : static_cast<int>(piece.size()), forward);
        const std::size_t reached = first + encodedLength(QStringView(piece).left(found), encoding_);
        const bool goesOn = forward ? found == piece.size() && last < all.size() : found == 0 && first > 0;
        if (!goesOn || reached == at)
            return reached;
        at = reached;
        context = forward ? characterStart(all, at - 1, encoding_) : characterAfter(at);
    }
}

// QLineEdit's double-click selects from the start of the word that holds the character
// after the click to that word's end, less trailing spaces.
void LongTextEdit::selectWholeWordAt(std::size_t clicked) {
    const std::string_view all = committedBytes();
    const std::size_t next = clicked < all.size() ? clicked + byteOfPosition(all.substr(clicked), 1, encoding_) : clicked;
    const std::size_t from = wordBoundaryFrom(next, false);
    std::size_t to = wordBoundaryFrom(from, true);
    while (to > clicked) {
        const std::size_t last = characterStart(all, to - 1, encoding_);
        const QString character = decode(all.substr(last, to - last), encoding_);
        if (character.isEmpty() || !character.back().isSpace())
            break;
        to = last;
    }
    showWindowAround(to, from);
}

// Ctrl with an arrow, Backspace or Delete, where the word's end lies outside the window.
bool LongTextEdit::handledAsWholeWord(QKeyEvent& event) {
    using K = QKeySequence;
    const bool forward = isAny(event, {K::MoveToNextWord, K::SelectNextWord, K::DeleteEndOfWord});
    if (!forward && !isAny(event, {K::MoveToPreviousWord, K::SelectPreviousWord, K::DeleteStartOfWord}))
        return false;
    const bool deleting = isAny(event, {K::DeleteEndOfWord, K::DeleteStartOfWord});
    if (deleting && isReadOnly())
        return false;
    const std::size_t target = wordBoundary(forward);
    const bool inWindow = (target > begin_ || begin_ == 0) && (target < end_ || end_ == committedBytes().size());
    if (inWindow && !selectionLeavesWindow())
        return false;
    const std::size_t cursor = byteAt(cursorPosition());
    const std::size_t anchor = anchorByte().value_or(cursor);
    if (isAny(event, {K::MoveToNextWord, K::MoveToPreviousWord})) {
        showWindowAround(target, std::nullopt);
    } else if (!deleting) {
        showWindowAround(target, anchor);
    } else if (anchor != target) {
        // QLineEdit extends the selection by the word, then deletes what is selected.
        replaceBytes(std::min(anchor, target), std::max(anchor, target), {});
    } else {
        // Nothing is left selected: QLineEdit's Ctrl+Delete goes on to delete the
        // character after the caret, its Ctrl+Backspace deletes nothing.
        showWindowAround(target, std::nullopt);
        if (forward)
            del();
    }
    return true;
}

bool LongTextEdit::handledAsWholeText(QKeyEvent& event) {
    if (event.matches(QKeySequence::Paste) && !isReadOnly() &&
        (selectionLeavesWindow() || QGuiApplication::clipboard()->text().size() > static_cast<qsizetype>(windowBytes))) {
        pasteClipboard();
        return true;
    }
    if (coversWholeText())
        return false;
    if (handledAsWholeWord(event))
        return true;
    using K = QKeySequence;
    if (isAny(event, {K::MoveToStartOfLine, K::MoveToStartOfBlock}))
        moveToEnd(true, false);
    else if (isAny(event, {K::SelectStartOfLine, K::SelectStartOfBlock}))
        moveToEnd(true, true);
    else if (isAny(event, {K::MoveToEndOfLine, K::MoveToEndOfBlock}))
        moveToEnd(false, false);
    else if (isAny(event, {K::SelectEndOfLine, K::SelectEndOfBlock}))
        moveToEnd(false, true);
    else if (event.matches(K::SelectAll))
        selectWholeText();
    else if (!selectionLeavesWindow())
        return false;
    else if (event.matches(K::Copy))
        copySelection();
    else if (event.matches(K::Cut))
        cutSelection();
    else if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
        replaceSelection({});
    else if (typesText(event))
        replaceSelection(event.text());
    else
        return false;
    return true;
}

// The caret and a selection's ends stay off the middle of a character beyond the BMP,
// which QLineEdit leaves to its layout: a masked text's layout has one bullet for each
// half. A position that falls there moves on the way the caret went.
void LongTextEdit::keepWholeCharacters(int cursorBefore) {
    const QString shown = text();
    const int cursor = cursorPosition();
    const int anchor = !hasSelectedText() ? cursor : cursor == selectionStart() ? selectionEnd() : selectionStart();
    if (!splitsCharacter(shown, cursor) && !splitsCharacter(shown, anchor))
        return;
    const auto outside = [&](int position, bool backward) {
        return splitsCharacter(shown, position) ? position + (backward ? -1 : 1) : position;
    };
    const int newCursor = outside(cursor, cursor < cursorBefore);
    const int newAnchor = anchor == cursor ? newCursor : outside(anchor, anchor < newCursor);
    if (newAnchor == newCursor)
        setCursorPosition(newCursor);
    else
        setSelection(newAnchor, newCursor - newAnchor);
}

// QLineEdit's redo can leave a selection that starts at -1 (after a selection typed
// over), which the next key would replace with half a character, or the caret beyond the
// text (after a paste): the caret stays, unselected, within the text.
void LongTextEdit::mendUndoneState() {
    if (hasSelectedText() && selectionStart() < 0)
        setCursorPosition(cursorPosition());
    if (cursorPosition() > text().size())
        setCursorPosition(static_cast<int>(text().size()));
}

// QLineEdit's undo and redo drop the selection before they replay the window's history,
// and so does the field with one reaching beyond the window.
void LongTextEdit::stepThroughHistory(void (QLineEdit::*step)()) {
    (this->*step)();
    farAnchor_.reset();
    mendUndoneState();
}

// Where the desktop's convention has an arrow end a selection at its side first, QLineEdit
// ends one reaching beyond the window at the window's edge: the caret goes on to where
// the selection ends.
void LongTextEdit::endSelectionBeyondWindow(const QKeyEvent& event) {
    if (!farAnchor_ || hasSelectedText())
        return;
    const std::size_t anchor = *std::exchange(farAnchor_, std::nullopt);
    const int edge = anchor < begin_ ? 0 : static_cast<int>(text().size());
    if (cursorPosition() == edge && isAny(event, {QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar}))
        showWindowAround(anchor, std::nullopt);
}

// A masked text's Delete takes a character beyond the BMP whole, as Backspace does.
void LongTextEdit::selectWholeCharacterToDelete(const QKeyEvent& event) {
    const int at = cursorPosition();
    if (event.matches(QKeySequence::Delete) && echoMode() != QLineEdit::Normal && !hasSelectedText() &&
        splitsCharacter(text(), at + 1))
        setSelection(at, 2);
}

void LongTextEdit::keyPressEvent(QKeyEvent* event) {
    guarded([&] {
        if (handledAsWholeText(*event)) {
            event->accept();
            return;
        }
        const int before = cursorPosition();
        selectWholeCharacterToDelete(*event);
        QLineEdit::keyPressEvent(event);
        if (isAny(*event, {QKeySequence::Undo, QKeySequence::Redo}))
            farAnchor_.reset();
        mendUndoneState();
        keepWholeCharacters(before);
        endSelectionBeyondWindow(*event);
        followCursor();
    });
}

void LongTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    guarded([&] {
        // Any input replaces the selection, as in QLineEdit: one beyond the window as a whole.
        if (selectionLeavesWindow() && (!event->commitString().isEmpty() || !event->preeditString().isEmpty())) {
            if (event->preeditString().isEmpty()) {
                replaceSelection(event->commitString());
                event->accept();
                return;
            }
            replaceSelection({});
        }
        const int before = cursorPosition();
        QLineEdit::inputMethodEvent(event);
        composing_ = !event->preeditString().isEmpty();
        if (!composing_)
            keepWholeCharacters(before);
        followCursor();
    });
}

void LongTextEdit::focusInEvent(QFocusEvent* event) {
    guarded([&] {
        QLineEdit::focusInEvent(event);
        // Tabbing in selects all the edit holds, so typing replaces the whole text, not
        // only the window.
        if (!coversWholeText() && !selectionLeavesWindow() && hasSelectedText() && selectedText().size() == text().size())
            selectWholeText();
    });
}

void LongTextEdit::mousePressEvent(QMouseEvent* event) {
    guarded([&] {
        // QLineEdit leaves the selection to a right press, which opens the menu.
        if (event->button() != Qt::RightButton && !(event->modifiers() & Qt::ShiftModifier))
            farAnchor_.reset();
        commitWindow();
        pressedByte_ = byteAt(cursorPositionAt(event->position().toPoint()));
        const bool tripleClick = isTripleClick(*event);
        const int before = cursorPosition();
        QLineEdit::mousePressEvent(event);
        keepWholeCharacters(before);
        // QLineEdit selected all it holds; the triple-click selects the whole text.
        if (tripleClick && !coversWholeText() && !selectionLeavesWindow() && selectionStart() == 0 &&
            selectedText().size() == text().size())
            selectWholeText();
    });
}

// A press near the last double-click while its time runs is a triple-click, as QLineEdit
// tells one. Seen only from the selection it leaves, a Shift+click from the window's end
// to its start would be one too.
bool LongTextEdit::isTripleClick(const QMouseEvent& event) const {
    return event.button() != Qt::RightButton && tripleClickTime_.isActive() &&
           (event.position().toPoint() - doubleClickedAt_).manhattanLength() < QApplication::startDragDistance();
}

void LongTextEdit::timerEvent(QTimerEvent* event) {
    guarded([&] {
        if (event->timerId() == tripleClickTime_.timerId())
            tripleClickTime_.stop();
        else
            QLineEdit::timerEvent(event);
    });
}

// The word is the one the double-click's first press was on: the window may have moved
// since, and with it the text under the pointer, so QLineEdit's word is not taken.
void LongTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    guarded([&] {
        QLineEdit::mouseDoubleClickEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        tripleClickTime_.start(QApplication::doubleClickInterval(), this);
        doubleClickedAt_ = event->position().toPoint();
        commitWindow();
        selectWholeWordAt(characterStart(committedBytes(), std::min(pressedByte_, committedBytes().size()), encoding_));
    });
}

void LongTextEdit::mouseMoveEvent(QMouseEvent* event) {
    guarded([&] {
        const int before = cursorPosition();
        QLineEdit::mouseMoveEvent(event);
        keepWholeCharacters(before);
    });
}

void LongTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    guarded([&] {
        QLineEdit::mouseReleaseEvent(event);
        followCursor();
    });
}

void LongTextEdit::dropEvent(QDropEvent* event) {
    guarded([&] {
        QLineEdit::dropEvent(event);
        followCursor();
    });
}

QMenu* LongTextEdit::createWholeTextContextMenu() {
    QMenu* menu = createStandardContextMenu();
    // QLineEdit's own commands would act on the window only. The actions carry no names;
    // their captions are QLineEdit's own.
    const auto captioned = [&](const char* caption) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr(caption))
                return action;
        return nullptr;
    };
    const auto redirect = [&](const char* caption, auto command) {
        if (QAction* action = captioned(caption)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [command] { guarded(command); });
        }
    };
    redirect("&Paste", [this] { pasteClipboard(); });
    redirect("&Undo", [this] { stepThroughHistory(&QLineEdit::undo); });
    redirect("&Redo", [this] { stepThroughHistory(&QLineEdit::redo); });
    if (coversWholeText())
        return menu;
    redirect("Select All", [this] { selectWholeText(); });
    if (QAction* selectAll = captioned("Select All"))
        selectAll->setEnabled(selectedBytes() != std::pair<std::size_t, std::size_t>(0, committedBytes().size()));
    redirect("&Copy", [this] { copySelection(); });
    redirect("Cu&t", [this] { cutSelection(); });
    redirect("Delete", [this] { replaceSelection({}); });
    return menu;
}

} // namespace vantor::ui
