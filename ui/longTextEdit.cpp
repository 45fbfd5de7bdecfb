#include "longTextEdit.h"

#include "longTextAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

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

bool isAny(QKeyEvent& event, std::initializer_list<QKeySequence::StandardKey> keys) {
    return std::ranges::any_of(keys, [&](QKeySequence::StandardKey key) { return event.matches(key); });
}

// As QLineEdit decides it; Alt+letter is left to whoever handles access keys.
bool typesText(const QKeyEvent& event) {
    // Return arrives as "\r", which is not printable, so it stays with QLineEdit and its
    // returnPressed().
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Sets a flag for the life of a scope.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    // Lowers the flag instead of restoring its earlier value, so two of these on the same flag
    // must not nest.
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

} // namespace

LongTextEdit::LongTextEdit(QWidget* parent) : QLineEdit(parent) {
    installLongTextAccessibility();
    // QLineEdit's default limit of 32767 characters would cut off a longer setText() or paste.
    setMaxLength(std::numeric_limits<int>::max());
    // QLineEdit tells of a user's edit just before it tells of the change.
    connect(this, &QLineEdit::textEdited, this, [this] { userEdit_ = true; });
    connect(this, &QLineEdit::textChanged, this, [this] { onTextChanged(); });
}

// The bytes must not be a view into own_, which is emptied before they are copied.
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
    farAnchor_.reset();
    characterIndex_.forget();
    showWindowAround(held().size(), std::nullopt);
    edited_ = false;
}

// The text does not change, so begin_, end_ and an uncommitted edit in the window stay valid
// across the move.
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
    // Comes first because committing an edit may copy bytes read in place into own_ and clear
    // inPlace_, which decides the branch below.
    commitWindow();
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

// The window and its offsets are left alone, so the bytes must equal the whole text with the
// window's edits already committed, as bytes() returns it.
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
    return held();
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
        inPlace_ = nullptr;
        own_ = std::move(whole);
        characterIndex_.forget();
        begin_ = begin;
        end_ = end;
        encoding_ = TextEncoding::Utf8;
    }
    windowText_ = shown;
}

// Measures in windowText_, not text(), so it holds only once commitWindow() has made them equal.
// In UTF-8 with begin_ at 5904, position 3 after "aéb" is byte 5904 + 4 = 5908.
std::size_t LongTextEdit::byteAt(int position) const {
    return begin_ + encodedLength(QStringView(windowText_).left(position), encoding_);
}

// The reverse of byteAt(). The byte must not lie before begin_, or the subtraction wraps around.
int LongTextEdit::positionOf(std::size_t byte) const {
    return static_cast<int>(decodedLength(std::string_view(held()).substr(begin_, byte - begin_), encoding_));
}

std::size_t LongTextEdit::cursorByte() {
    commitWindow();
    return byteAt(cursorPosition());
}

std::optional<std::size_t> LongTextEdit::anchorByte() {
    commitWindow();
    // The far anchor goes first: QLineEdit's own anchor is then only the window's edge.
    if (farAnchor_)
        return farAnchor_;
    if (!hasSelectedText())
        return std::nullopt;
    // The anchor is the end where the cursor is not: a selection from 3 to 8 with the cursor at 3
    // has its anchor at 8.
    return byteAt(cursorPosition() == selectionStart() ? selectionEnd() : selectionStart());
}

std::optional<std::pair<std::size_t, std::size_t>> LongTextEdit::selectedBytes() {
    const std::optional<std::size_t> anchor = anchorByte();
    if (!anchor)
        return std::nullopt;
    const std::size_t cursor = byteAt(cursorPosition());
    return std::pair(std::min(*anchor, cursor), std::max(*anchor, cursor));
}

// Callers commit the window first, since its text is overwritten here. Offsets are in the current
// bytes, and the anchor is passed by value, so resetting farAnchor_ below does not lose it.
void LongTextEdit::showWindowAround(std::size_t cursor, std::optional<std::size_t> anchor) {
    const std::size_t size = held().size();
    if (size <= windowBytes) {
        begin_ = 0;
        end_ = size;
    } else {
        // Centres the window on the cursor but keeps it inside the text. With 10000 bytes, a
        // cursor at 5000 gives a start of 2952, and one at 9000 gives min(6952, 5904) = 5904, so
        // the window ends with the text.
        const std::size_t start = std::min(cursor > windowBytes / 2 ? cursor - windowBytes / 2 : 0, size - windowBytes);
        begin_ = characterStart(held(), start, encoding_);
        end_ = characterStart(held(), begin_ + windowBytes, encoding_);
    }
    windowText_ = decode(std::string_view(held()).substr(begin_, end_ - begin_), encoding_);
    {
        const Raised moving(moving_);
        // A screen reader hears of a text that fits the window as of any edit's; of the
        // window of a longer one moving, only where the cursor now is.
        std::optional<Raised> unheard;
        if (!coversWholeText())
            unheard.emplace(unheardMove_);
        // setText() drops the selection and puts the cursor at the end, so both are set after it.
        setText(windowText_);
        const int at = positionOf(cursor);
        farAnchor_.reset();
        if (!anchor || *anchor == cursor) {
            setCursorPosition(at);
        } else if (*anchor < begin_ || *anchor > end_) {
            // The selection is drawn from the window's edge on the anchor's side. With a window of
            // 5904 to 10000 in ASCII, anchor 0 and cursor 9000 select from 0 with length 3096; an
            // anchor past the end gives a negative length, which leaves the cursor at the left
            // end.
            farAnchor_ = anchor;
            const int edge = *anchor < begin_ ? 0 : static_cast<int>(windowText_.size());
            setSelection(edge, at - edge);
        } else {
            const int from = positionOf(*anchor);
            setSelection(from, at - from);
        }
    }
    // Sent after the flags are lowered, so isMovingWindow() is false by the time this event goes
    // out.
    if (!coversWholeText() && QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(cursorCharacter()));
        QAccessible::updateAccessibility(&moved);
    }
}

// Moves the window when the cursor is within 512 positions of an edge with more text behind it, or
// when the window has grown past 8192 positions. A position of 300 in a window starting at byte
// 5904 moves it; the same position in a window starting at 0 does not.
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
    // The anchor is read before the window moves. Without a selection it is the cursor, so
    // Shift+End at byte 100 selects from 100 to the end.
    if (selecting)
        anchor = anchorByte().value_or(cursorByte());
    commitWindow();
    showWindowAround(toStart ? 0 : held().size(), anchor);
}

void LongTextEdit::selectWholeText() {
    commitWindow();
    // In a long text the window ends up at the end, so the anchor at 0 becomes farAnchor_.
    showWindowAround(held().size(), std::size_t{0});
}

void LongTextEdit::replaceSelection(const QString& text) {
    commitWindow();
    const std::size_t cursor = byteAt(cursorPosition());
    // Without a selection both ends are the cursor, and the text is inserted there.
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
    // Text hidden by a password echo mode must not reach the clipboard.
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

// Returns false for keys QLineEdit can handle within the window. Paste is tested before
// coversWholeText() because a large paste can also arrive in a short text.
bool LongTextEdit::handledAsWholeText(QKeyEvent& event) {
    if (event.matches(QKeySequence::Paste) && !isReadOnly() &&
        (selectionLeavesWindow() || QGuiApplication::clipboard()->text().size() > static_cast<qsizetype>(windowBytes))) {
        pasteClipboard();
        return true;
    }
    if (coversWholeText())
        return false;
    using K = QKeySequence;
    if (isAny(event, {K::MoveToStartOfLine, K::MoveToStartOfBlock, K::MoveToStartOfDocument}))
        moveToEnd(true, false);
    else if (isAny(event, {K::SelectStartOfLine, K::SelectStartOfBlock, K::SelectStartOfDocument}))
        moveToEnd(true, true);
    else if (isAny(event, {K::MoveToEndOfLine, K::MoveToEndOfBlock, K::MoveToEndOfDocument}))
        moveToEnd(false, false);
    else if (isAny(event, {K::SelectEndOfLine, K::SelectEndOfBlock, K::SelectEndOfDocument}))
        moveToEnd(false, true);
    else if (event.matches(K::SelectAll))
        selectWholeText();
    else if (!selectionLeavesWindow())
        return false;
    else if (event.matches(K::Copy))
        copySelection();
    else if (event.matches(K::Cut)) {
        // In other echo modes the key is still taken but does nothing, so the text is not deleted
        // without a copy.
        if (echoMode() == QLineEdit::Normal) {
            copySelection();
            replaceSelection({});
        }
    } else if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
        replaceSelection({});
    else if (typesText(event))
        replaceSelection(event.text());
    else
        return false;
    return true;
}

void LongTextEdit::keyPressEvent(QKeyEvent* event) {
    if (handledAsWholeText(*event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // A key such as Left may have dropped the selection. The far anchor must go before
    // followCursor(), which would otherwise select from it again.
    if (farAnchor_ && !hasSelectedText())
        farAnchor_.reset();
    followCursor();
}

void LongTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (selectionLeavesWindow() && !event->commitString().isEmpty() && event->preeditString().isEmpty()) {
        replaceSelection(event->commitString());
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
    // Set before followCursor(), which keeps the window still while composing; the event with an
    // empty preedit lets it move again.
    composing_ = !event->preeditString().isEmpty();
    followCursor();
}

void LongTextEdit::focusInEvent(QFocusEvent* event) {
    // QLineEdit goes first, as it makes the selection tested below.
    QLineEdit::focusInEvent(event);
    // Tabbing in selects all the edit holds, so typing replaces the whole text, not only
    // the window.
    if (!coversWholeText() && !selectionLeavesWindow() && hasSelectedText() && selectedText().size() == text().size())
        selectWholeText();
}

void LongTextEdit::mousePressEvent(QMouseEvent* event) {
    // Shift+click extends the selection, so the far anchor has to survive it.
    if (!(event->modifiers() & Qt::ShiftModifier))
        farAnchor_.reset();
    QLineEdit::mousePressEvent(event);
}

void LongTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // Following waits for the release; moving the window during a drag would change the text under
    // the pointer.
    followCursor();
}

void LongTextEdit::dropEvent(QDropEvent* event) {
    QLineEdit::dropEvent(event);
    // Dropped text can be of any size, and this cuts an overgrown window back.
    followCursor();
}

// The caller owns the menu, as with createStandardContextMenu().
QMenu* LongTextEdit::createWholeTextContextMenu() {
    QMenu* menu = createStandardContextMenu();
    // QLineEdit's own commands would act on the window only. The actions carry no names;
    // their captions are QLineEdit's own.
    const auto redirect = [&](const char* caption, auto command) {
        // A caption may carry its shortcut after a tab, so only the part before it is compared, in
        // QLineEdit's own translation. An action that does not match keeps QLineEdit's command.
        for (QAction* action : menu->actions())
            if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr(caption)) {
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this, command);
            }
    };
    // Redirected even when the window covers the whole text, since a large paste must bypass the
    // QLineEdit there too.
    redirect("&Paste", [this] { pasteClipboard(); });
    if (coversWholeText())
        return menu;
    redirect("Select All", [this] { selectWholeText(); });
    redirect("&Copy", [this] { copySelection(); });
    redirect("Cu&t", [this] {
        copySelection();
        replaceSelection({});
    });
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

// The view of the rest is taken after byteOfCharacter() has committed, which may replace the
// buffer. The end is counted from there: for 10 to 15, five characters from character 10 on.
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
    // An end before the start would make the length wrap around; from 8 to 5 becomes an insertion
    // at 8.
    replaceBytes(first, std::max(first, byteOfCharacter(to)), text);
}

} // namespace vantor::ui
