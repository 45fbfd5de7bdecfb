#include "fields/longTextEdit.h"

#include "desktop/errors.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace vantor::ui {
namespace {

// The window moves once the cursor comes this close to one of its edges (QString
// positions), so the characters around the cursor are always in it.
constexpr int followMargin = 512;
// Bytes reserved beyond a long text's end.
constexpr std::size_t editingRoom = 64 * 1024;
// A window that edits have grown past this is cut back to its size.
constexpr int longestWindow = 2 * static_cast<int>(LongTextEdit::windowBytes);

bool isAny(const QKeyEvent& event, std::initializer_list<QKeySequence::StandardKey> keys) {
    return std::ranges::any_of(keys, [&](QKeySequence::StandardKey key) { return event.matches(key); });
}

// Whether Windows-1252 bytes read back as UTF-8, as other characters; ASCII reads the same.
bool readsAsOtherCharacters(std::string_view windows1252) {
    return encodingOf(windows1252) == TextEncoding::Utf8 &&
           std::ranges::any_of(windows1252, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

// The Windows-1252 bytes of a UTF-8 text, if the code page has every character of it;
// piece by piece, so that a long text is never held whole as UTF-16.
std::optional<std::string> asWindows1252(std::string_view utf8) {
    constexpr std::size_t piece = 64 * 1024;
    std::string whole;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t next =
            utf8.size() - at <= piece ? utf8.size() : characterStart(utf8, at + piece, TextEncoding::Utf8);
        std::optional<std::string> part =
            encode(decode(utf8.substr(at, next - at), TextEncoding::Utf8), TextEncoding::Windows1252);
        if (!part)
            return std::nullopt;
        whole += *part;
        at = next;
    }
    return whole;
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

// Sets a flag for the life of a scope.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

} // namespace

LongTextEdit::LongTextEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    // QLineEdit tells of a user's edit just before it tells of the change.
    connect(this, &QLineEdit::textEdited, this, [this] { userEdit_ = true; });
    connect(this, &QLineEdit::textChanged, this, [this] { guarded([this] { onTextChanged(); }); });
}

void LongTextEdit::setBytes(std::string_view bytes) {
    // The old text goes first, so a long one is never held twice; the room to spare lets
    // typing grow the text for a while before the bytes must move.
    inPlace_ = nullptr;
    own_.clear();
    own_.shrink_to_fit();
    if (bytes.size() > windowBytes)
        own_.reserve(bytes.size() + editingRoom);
    own_.assign(bytes);
    showNewText();
}

void LongTextEdit::showInPlace(const std::string& bytes) {
    inPlace_ = &bytes;
    own_.clear();
    own_.shrink_to_fit();
    showNewText();
}

void LongTextEdit::showNewText() {
    encoding_ = encodingOf(held());
    readIn_ = encoding_;
    farAnchor_.reset();
    characterIndex_.forget();
    showWindowAround(held().size(), std::nullopt, Window::New);
    edited_ = false;
}

bool LongTextEdit::takeBytesFrom(std::string& owner) {
    if (inPlace_ != &owner) {
        owned();
        return false;
    }
    own_ = std::move(owner);
    owner.clear();
    inPlace_ = nullptr;
    return true;
}

void LongTextEdit::giveBytesTo(std::string& owner) {
    bytes();
    if (inPlace_ == &owner)
        return;
    if (inPlace_)
        owner = *inPlace_;
    else
        owner = std::move(own_);
    own_.clear();
    own_.shrink_to_fit();
    inPlace_ = &owner;
}

void LongTextEdit::sameAs(const std::string& bytes) {
    edited_ = false;
    if (inPlace_ != &bytes) {
        inPlace_ = &bytes;
        own_.clear();
        own_.shrink_to_fit();
    }
}

std::string& LongTextEdit::owned() {
    if (inPlace_) {
        own_.reserve(inPlace_->size() + (inPlace_->size() > windowBytes ? editingRoom : 0));
        own_.assign(*inPlace_);
        inPlace_ = nullptr;
    }
    return own_;
}

const std::string& LongTextEdit::bytes() {
    commitWindow();
    if (edited_)
        settleEncoding();
    return held();
}

// An edited text is saved in the encoding it was read in wherever those bytes read back
// as the same characters, and as UTF-8 elsewhere; the field may have turned it UTF-8 for a
// character the code page lacks that is gone again.
void LongTextEdit::settleEncoding() {
    if (encoding_ == TextEncoding::Windows1252 && readsAsOtherCharacters(held()))
        becomeUtf8();
    else if (encoding_ == TextEncoding::Utf8 && readIn_ == TextEncoding::Windows1252)
        returnToWindows1252();
}

// Every Windows-1252 character is one byte there and one UTF-16 unit here, so a byte
// offset there is the number of UTF-16 units before it here.
void LongTextEdit::returnToWindows1252() {
    std::optional<std::string> whole = asWindows1252(held());
    if (!whole || readsAsOtherCharacters(*whole))
        return;
    const std::string_view all = held();
    const auto windows1252Offset = [&](std::size_t byte) {
        return static_cast<std::size_t>(decodedLength(all.substr(0, byte), TextEncoding::Utf8));
    };
    const std::size_t begin = windows1252Offset(begin_), end = windows1252Offset(end_);
    if (farAnchor_)
        farAnchor_ = windows1252Offset(*farAnchor_);
    inPlace_ = nullptr;
    own_ = std::move(*whole);
    characterIndex_.forget();
    begin_ = begin;
    end_ = end;
    encoding_ = TextEncoding::Windows1252;
}

// Windows-1252 bytes that are valid UTF-8 would read back as other characters.
void LongTextEdit::becomeUtf8() {
    const std::string_view all = held();
    const auto utf8Offset = [&](std::size_t byte) { return toUtf8(all.substr(0, byte), encoding_).size(); };
    const std::size_t begin = utf8Offset(begin_), end = utf8Offset(end_);
    if (farAnchor_)
        farAnchor_ = utf8Offset(*farAnchor_);
    takeAsUtf8(toUtf8(all, encoding_), begin, end);
}

void LongTextEdit::takeAsUtf8(std::string whole, std::size_t begin, std::size_t end) {
    inPlace_ = nullptr;
    own_ = std::move(whole);
    characterIndex_.forget();
    begin_ = begin;
    end_ = end;
    encoding_ = TextEncoding::Utf8;
}

void LongTextEdit::onTextChanged() {
    if (moving_)
        return;
    edited_ = true;
    if (!std::exchange(userEdit_, false)) {
        // setText() or clear(): the new text is the whole text.
        farAnchor_.reset();
        std::optional<std::string> encoded = encode(text(), encoding_);
        if (!encoded) {
            encoding_ = TextEncoding::Utf8;
            encoded = encode(text(), encoding_);
        }
        inPlace_ = nullptr;
        own_ = std::move(*encoded);
        characterIndex_.forget();
        begin_ = 0;
        end_ = own_.size();
        windowText_ = text();
    }
}

void LongTextEdit::commitWindow() {
    const QString shown = text();
    if (shown == windowText_)
        return;
    if (std::optional<std::string> piece = encode(shown, encoding_)) {
        owned().replace(begin_, end_ - begin_, *piece);
        characterIndex_.replaced(held(), begin_, end_ - begin_, piece->size());
        end_ = begin_ + piece->size();
    } else {
        // A character the code page lacks: the whole text becomes UTF-8.
        const std::string_view all = held();
        std::string whole = toUtf8(all.substr(0, begin_), encoding_);
        const std::size_t begin = whole.size();
        whole += *encode(shown, TextEncoding::Utf8);
        const std::size_t end = whole.size();
        whole += toUtf8(all.substr(end_), encoding_);
        takeAsUtf8(std::move(whole), begin, end);
    }
    windowText_ = shown;
}

std::size_t LongTextEdit::byteAt(int position) const {
    return begin_ + encodedLength(QStringView(windowText_).left(position), encoding_);
}

int LongTextEdit::positionOf(std::size_t byte) const {
    return static_cast<int>(decodedLength(std::string_view(held()).substr(begin_, byte - begin_), encoding_));
}

std::size_t LongTextEdit::cursorByte() {
    commitWindow();
    return byteAt(cursorPosition());
}

std::optional<std::size_t> LongTextEdit::anchorByte() {
    commitWindow();
    if (farAnchor_)
        return farAnchor_;
    // QLineEdit can tell of a selection that starts nowhere (-1) after an undo.
    if (!hasSelectedText() || selectionStart() < 0)
        return std::nullopt;
    return byteAt(cursorPosition() == selectionStart() ? selectionEnd() : selectionStart());
}

std::optional<std::pair<std::size_t, std::size_t>> LongTextEdit::selectedBytes() {
    const std::optional<std::size_t> anchor = anchorByte();
    if (!anchor)
        return std::nullopt;
    const std::size_t cursor = byteAt(cursorPosition());
    return std::pair(std::min(*anchor, cursor), std::max(*anchor, cursor));
}

void LongTextEdit::showWindowAround(std::size_t cursor, std::optional<std::size_t> anchor, Window window) {
    const std::size_t size = held().size();
    std::size_t begin = 0, end = size;
    if (size > windowBytes) {
        // The window's start backs up to a character's; its end is the text's wherever
        // the window reaches it.
        const std::size_t start = std::min(cursor > windowBytes / 2 ? cursor - windowBytes / 2 : 0, size - windowBytes);
        begin = characterStart(held(), start, encoding_);
        end = characterStart(held(), start + windowBytes, encoding_);
    }
    QString shown = decode(std::string_view(held()).substr(begin, end - begin), encoding_);
    // The same window keeps QLineEdit's text, and with it the undo history.
    const bool moves = window == Window::New || begin != begin_ || end != end_ || shown != text();
    begin_ = begin;
    end_ = end;
    windowText_ = std::move(shown);
    {
        const Raised moving(moving_);
        // A screen reader hears of a text that fits the window as of any edit's; of the
        // window of a longer one moving, only where the cursor now is.
        std::optional<Raised> unheard;
        if (moves && !coversWholeText())
            unheard.emplace(unheardMove_);
        if (moves)
            setText(windowText_);
        const int at = positionOf(cursor);
        farAnchor_.reset();
        if (!anchor || *anchor == cursor) {
            setCursorPosition(at);
        } else if (*anchor < begin_ || *anchor > end_) {
            farAnchor_ = anchor;
            const int edge = *anchor < begin_ ? 0 : static_cast<int>(windowText_.size());
            setSelection(edge, at - edge);
        } else {
            const int from = positionOf(*anchor);
            setSelection(from, at - from);
        }
    }
    if (moves && !coversWholeText() && QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(cursorCharacter()));
        QAccessible::updateAccessibility(&moved);
    }
}

void LongTextEdit::followCursor() {
    if (composing_ || moving_)
        return;
    const int at = cursorPosition();
    const int length = static_cast<int>(text().size());
    const bool nearStart = begin_ > 0 && at < followMargin;
    const bool nearEnd = end_ < held().size() && length - at < followMargin;
    if (!nearStart && !nearEnd && length <= longestWindow)
        return;
    const std::optional<std::size_t> anchor = anchorByte();
    showWindowAround(cursorByte(), anchor);
}

void LongTextEdit::moveToEnd(bool toStart, bool selecting) {
    std::optional<std::size_t> anchor;
    if (selecting)
        anchor = anchorByte().value_or(cursorByte());
    commitWindow();
    showWindowAround(toStart ? 0 : held().size(), anchor);
}

void LongTextEdit::selectWholeText() {
    commitWindow();
    showWindowAround(held().size(), std::size_t{0});
}

void LongTextEdit::replaceSelection(const QString& text) {
    commitWindow();
    const std::size_t cursor = byteAt(cursorPosition());
    const auto [from, to] = selectedBytes().value_or(std::pair(cursor, cursor));
    replaceBytes(from, to, text);
}

void LongTextEdit::replaceBytes(std::size_t from, std::size_t to, const QString& text) {
    if (isReadOnly())
        return;
    commitWindow();
    std::size_t after = 0;
    if (std::optional<std::string> piece = encode(text, encoding_)) {
        owned().replace(from, to - from, *piece);
        characterIndex_.replaced(held(), from, to - from, piece->size());
        after = from + piece->size();
    } else {
        const std::string_view all = held();
        std::string whole = toUtf8(all.substr(0, from), encoding_);
        whole += *encode(text, TextEncoding::Utf8);
        after = whole.size();
        whole += toUtf8(all.substr(to), encoding_);
        inPlace_ = nullptr;
        own_ = std::move(whole);
        characterIndex_.forget();
        encoding_ = TextEncoding::Utf8;
    }
    edited_ = true;
    showWindowAround(after, std::nullopt);
}

void LongTextEdit::copySelection() {
    if (echoMode() != QLineEdit::Normal)
        return;
    if (const auto range = selectedBytes())
        QGuiApplication::clipboard()->setText(
            decode(std::string_view(held()).substr(range->first, range->second - range->first), encoding_));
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
        return forward ? held().size() : 0;
    const std::string_view all = held();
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
    const std::string_view all = held();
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
    const bool inWindow = (target > begin_ || begin_ == 0) && (target < end_ || end_ == held().size());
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
        showWindowAround(target, std::nullopt); // nothing left selected: only the caret moves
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
        selectWholeWordAt(characterStart(held(), std::min(pressedByte_, held().size()), encoding_));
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
        selectAll->setEnabled(selectedBytes() != std::pair<std::size_t, std::size_t>(0, held().size()));
    redirect("&Copy", [this] { copySelection(); });
    redirect("Cu&t", [this] { cutSelection(); });
    redirect("Delete", [this] { replaceSelection({}); });
    return menu;
}

qsizetype LongTextEdit::characterCount() {
    commitWindow();
    return characterIndex_.characterCount(held(), encoding_);
}

std::size_t LongTextEdit::byteOfCharacter(qsizetype position) {
    commitWindow();
    return characterIndex_.byteOfCharacter(held(), position, encoding_);
}

QString LongTextEdit::characters(qsizetype from, qsizetype to) {
    const std::size_t first = byteOfCharacter(from);
    const std::string_view rest = std::string_view(held()).substr(first);
    return decode(rest.substr(0, byteOfPosition(rest, to - from, encoding_)), encoding_);
}

qsizetype LongTextEdit::charactersBeforeWindow() const {
    return characterIndex_.charactersBefore(held(), begin_, encoding_);
}

qsizetype LongTextEdit::cursorCharacter() { return charactersBeforeWindow() + cursorPosition(); }

std::optional<std::pair<qsizetype, qsizetype>> LongTextEdit::selectedCharacters() {
    const auto range = selectedBytes();
    if (!range)
        return std::nullopt;
    return std::pair(characterIndex_.charactersBefore(held(), range->first, encoding_),
                     characterIndex_.charactersBefore(held(), range->second, encoding_));
}

void LongTextEdit::selectCharacters(qsizetype anchor, qsizetype cursor) {
    const std::size_t anchorAt = byteOfCharacter(anchor);
    showWindowAround(byteOfCharacter(cursor), anchorAt);
}

void LongTextEdit::replaceCharacters(qsizetype from, qsizetype to, const QString& text) {
    const std::size_t first = byteOfCharacter(from);
    replaceBytes(first, std::max(first, byteOfCharacter(to)), text);
}

} // namespace vantor::ui
