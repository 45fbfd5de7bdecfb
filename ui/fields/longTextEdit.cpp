#include "fields/longTextEdit.h"

#include "desktop/errors.h"

#include <QAccessible>

#include <algorithm>
#include <limits>
#include <tuple>

namespace vantor::ui {
namespace {

// The window moves once the cursor comes this close to one of its edges (QString
// positions), so the characters around the cursor are always in it.
constexpr int followMargin = 512;
// Bytes reserved beyond a long text's end.
constexpr std::size_t editingRoom = 64 * 1024;
// A window that edits have grown past this is cut back to its size.
constexpr int longestWindow = 2 * static_cast<int>(LongTextEdit::windowBytes);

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

// Frees a string's buffer, not only its contents.
void release(std::string& bytes) {
    bytes.clear();
    bytes.shrink_to_fit();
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
    // setText() gives QLineEdit a whole text, which it would cut at 32767 characters, and
    // the bytes saved with it.
    setMaxLength(std::numeric_limits<int>::max());
    // QLineEdit tells of a user's edit just before it tells of the change.
    connect(this, &QLineEdit::textEdited, this, [this] { userEdit_ = true; });
    connect(this, &QLineEdit::textChanged, this, [this] { guarded([this] { onTextChanged(); }); });
}

void LongTextEdit::setBytes(std::string_view bytes) {
    // The old text goes first, so a long one is never held twice; the room to spare lets
    // typing grow the text for a while before the bytes must move.
    owner_ = nullptr;
    release(ownBytes_);
    if (bytes.size() > windowBytes)
        ownBytes_.reserve(bytes.size() + editingRoom);
    ownBytes_.assign(bytes);
    showNewText();
}

void LongTextEdit::readInPlace(const std::string& owner) {
    // Unedited bytes read there already are the text as it is: no comparing needed.
    if (owner_ == &owner && !edited_)
        return;
    const bool same = bytes() == owner;
    startReadingIn(owner);
    if (same)
        edited_ = false;
    else
        showNewText();
}

void LongTextEdit::startReadingIn(const std::string& owner) {
    owner_ = &owner;
    release(ownBytes_);
}

void LongTextEdit::ownNewBytes(std::string bytes) {
    owner_ = nullptr;
    ownBytes_ = std::move(bytes);
    characterIndex_.forget();
}

void LongTextEdit::showNewText() {
    encoding_ = encodingOf(committedBytes());
    givenEncoding_ = encoding_;
    farAnchor_.reset();
    characterIndex_.forget();
    showWindowAround(committedBytes().size(), std::nullopt, Window::New);
    edited_ = false;
}

bool LongTextEdit::takeBytesFrom(std::string& owner) {
    if (owner_ != &owner) {
        bytesToChange();
        return false;
    }
    ownBytes_ = std::move(owner);
    owner.clear();
    owner_ = nullptr;
    return true;
}

void LongTextEdit::giveBytesTo(std::string& owner) {
    bytes();
    if (owner_ == &owner)
        return;
    if (owner_)
        owner = *owner_;
    else
        owner = std::move(ownBytes_);
    startReadingIn(owner);
}

std::string& LongTextEdit::bytesToChange() {
    if (owner_) {
        ownBytes_.reserve(owner_->size() + (owner_->size() > windowBytes ? editingRoom : 0));
        ownBytes_.assign(*owner_);
        owner_ = nullptr;
    }
    return ownBytes_;
}

const std::string& LongTextEdit::bytes() {
    commitWindow();
    if (edited_)
        settleEncoding();
    return committedBytes();
}

// An edited text is saved in the encoding it was read in wherever those bytes read back
// as the same characters, and as UTF-8 elsewhere; the field may have turned it UTF-8 for a
// character the code page lacks that is gone again.
void LongTextEdit::settleEncoding() {
    if (encoding_ == TextEncoding::Windows1252 && readsAsOtherCharacters(committedBytes()))
        becomeUtf8();
    else if (encoding_ == TextEncoding::Utf8 && givenEncoding_ == TextEncoding::Windows1252)
        returnToWindows1252();
}

// Every Windows-1252 character is one byte there and one UTF-16 unit here, so a byte
// offset there is the number of UTF-16 units before it here.
void LongTextEdit::returnToWindows1252() {
    std::optional<std::string> whole = asWindows1252(committedBytes());
    if (!whole || readsAsOtherCharacters(*whole))
        return;
    const std::string_view all = committedBytes();
    const auto windows1252Offset = [&](std::size_t byte) {
        return static_cast<std::size_t>(decodedLength(all.substr(0, byte), TextEncoding::Utf8));
    };
    const std::size_t begin = windows1252Offset(begin_), end = windows1252Offset(end_);
    if (farAnchor_)
        farAnchor_ = windows1252Offset(*farAnchor_);
    ownNewBytes(std::move(*whole));
    begin_ = begin;
    end_ = end;
    encoding_ = TextEncoding::Windows1252;
}

// Windows-1252 bytes that are valid UTF-8 would read back as other characters.
void LongTextEdit::becomeUtf8() {
    const std::string_view all = committedBytes();
    const auto utf8Offset = [&](std::size_t byte) { return toUtf8(all.substr(0, byte), encoding_).size(); };
    const std::size_t begin = utf8Offset(begin_), end = utf8Offset(end_);
    if (farAnchor_)
        farAnchor_ = utf8Offset(*farAnchor_);
    ownNewBytes(toUtf8(all, encoding_));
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
        ownNewBytes(std::move(*encoded));
        begin_ = 0;
        end_ = ownBytes_.size();
        windowText_ = text();
    }
}

void LongTextEdit::commitWindow() {
    const QString shown = text();
    if (shown == windowText_)
        return;
    std::tie(begin_, end_) = splice(begin_, end_, shown);
    windowText_ = shown;
}

std::pair<std::size_t, std::size_t> LongTextEdit::splice(std::size_t from, std::size_t to, const QString& text) {
    if (std::optional<std::string> piece = encode(text, encoding_)) {
        bytesToChange().replace(from, to - from, *piece);
        characterIndex_.replaced(committedBytes(), from, to - from, piece->size());
        return {from, from + piece->size()};
    }
    // A character the code page lacks.
    const std::string_view all = committedBytes();
    std::string whole = toUtf8(all.substr(0, from), encoding_);
    const std::size_t begin = whole.size();
    whole += *encode(text, TextEncoding::Utf8);
    const std::size_t end = whole.size();
    whole += toUtf8(all.substr(to), encoding_);
    ownNewBytes(std::move(whole));
    encoding_ = TextEncoding::Utf8;
    return {begin, end};
}

std::size_t LongTextEdit::byteAt(int position) const {
    return begin_ + encodedLength(QStringView(windowText_).left(position), encoding_);
}

int LongTextEdit::positionOf(std::size_t byte) const {
    return static_cast<int>(decodedLength(std::string_view(committedBytes()).substr(begin_, byte - begin_), encoding_));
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
    const std::size_t size = committedBytes().size();
    std::size_t begin = 0, end = size;
    if (size > windowBytes) {
        // The window's start backs up to a character's; its end is the text's wherever
        // the window reaches it.
        const std::size_t start = std::min(cursor > windowBytes / 2 ? cursor - windowBytes / 2 : 0, size - windowBytes);
        begin = characterStart(committedBytes(), start, encoding_);
        end = characterStart(committedBytes(), start + windowBytes, encoding_);
    }
    QString shown = decode(std::string_view(committedBytes()).substr(begin, end - begin), encoding_);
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
    const bool nearEnd = end_ < committedBytes().size() && length - at < followMargin;
    if (!nearStart && !nearEnd && length <= longestWindow)
        return;
    const std::optional<std::size_t> anchor = anchorByte();
    showWindowAround(cursorByte(), anchor);
}

void LongTextEdit::replaceBytes(std::size_t from, std::size_t to, const QString& text) {
    if (isReadOnly())
        return;
    commitWindow();
    const std::size_t after = splice(from, to, text).second;
    edited_ = true;
    showWindowAround(after, std::nullopt);
}

qsizetype LongTextEdit::characterCount() {
    commitWindow();
    return characterIndex_.characterCount(committedBytes(), encoding_);
}

std::size_t LongTextEdit::byteOfCharacter(qsizetype position) {
    commitWindow();
    return characterIndex_.byteOfCharacter(committedBytes(), position, encoding_);
}

QString LongTextEdit::characters(qsizetype from, qsizetype to) {
    const std::size_t first = byteOfCharacter(from);
    const std::string_view rest = std::string_view(committedBytes()).substr(first);
    return decode(rest.substr(0, byteOfPosition(rest, to - from, encoding_)), encoding_);
}

qsizetype LongTextEdit::charactersBeforeWindow() const {
    return characterIndex_.charactersBefore(committedBytes(), begin_, encoding_);
}

qsizetype LongTextEdit::cursorCharacter() { return charactersBeforeWindow() + cursorPosition(); }

std::optional<std::pair<qsizetype, qsizetype>> LongTextEdit::selectedCharacters() {
    const auto range = selectedBytes();
    if (!range)
        return std::nullopt;
    return std::pair(characterIndex_.charactersBefore(committedBytes(), range->first, encoding_),
                     characterIndex_.charactersBefore(committedBytes(), range->second, encoding_));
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
