#pragma once
// ui/fields: the text fields. The long-text field (here; its gestures in
// longTextGestures.cpp) with its screen readers' interface (longTextAccessible.h), the
// character offsets it finds in long texts (characterIndex.h) and the texts' encodings
// (textEncoding.h); the figure fields (figureField.h), painted by their painter on the
// style's panel from glyphs kept drawn (figurePainter.h, figurePanel.h, figureGlyphs.h),
// with their screen readers' interface (figureFieldAccessible.h); and what every edit
// shares: its editing keys and its context menu (editKeys.h, contextMenu.h). Its units
// include Qt, each other, ui/desktop, ui/events and ui/windowless (a field's windowless
// label); the builder includes them.
//
// A line edit for a text of any length whose cost does not grow with the text. The text
// is bytes in the encoding it came in (textEncoding.h); the QLineEdit underneath holds
// only a window of a few KiB around the cursor, so layout, painting and the cursor blink
// cost the same for a name of 64 MiB as for one of 4 KiB. A text that fits the window is
// the QLineEdit's whole text and behaves exactly as a plain QLineEdit.
//
// The bytes have one owner at a time. Either a string of the caller's owns them, a
// record's name say, and the field reads them there in place: after readInPlace() and
// giveBytesTo(). The caller keeps that string alive, and leaves it as it is until
// takeBytesFrom() has made the field their owner. Or the field owns them, in a string of
// its own: after setBytes(), setText() or takeBytesFrom(), and from the first edit on,
// which copies bytes read in place rather than change them. bytes() is the whole text,
// wherever it is.
//
// For a longer text the window follows the cursor: the user's edits change the window,
// which is spliced back into the bytes when it moves and whenever bytes() is asked for.
// What the user sees and what is saved are what a stock QLineEdit holding the whole text
// would give (the differential test, ui.longTextDifferential, holds it to that): Home and
// End (with Shift too) go to the ends of the whole text, Ctrl with the arrows, Backspace
// and Delete find a word's end beyond the window, a double-click selects a word reaching
// beyond it whole, Select All and a triple-click select the whole text, a
// selection reaching beyond the window is copied, cut, deleted or typed over as a whole,
// and the context menu, from the mouse or the keyboard, acts on the whole text; a paste
// too large for the window goes straight into the bytes. The window does not move while
// an input method composes.
//
// Where it differs from a stock QLineEdit, on purpose:
// - Undo and redo cover the edits since the window last moved; an edit made straight in
//   the bytes (a paste or a deletion reaching beyond the window, a screen reader's edit
//   of a long text) cannot be undone. Neither loses or changes text: an undo only takes
//   back an edit still in the window. A screen reader's edit that changes nothing (an
//   empty insertion or deletion) leaves the history as it was, where a stock QLineEdit,
//   which edits through setText(), clears it.
// - The caret and a selection never stand between the two halves of a character beyond
//   the BMP (a masked QLineEdit moves through one by halves, and Delete takes half), and
//   a redo that leaves QLineEdit with a selection from nowhere or the caret beyond the
//   text is mended at once, so that no edit leaves half a character.
//
// Every handler runs through the error guard (desktop/errors.h): an allocation failure while
// editing shows the error box and leaves the bytes read in place as they were.
//
// setText() and clear() replace the whole text; insert(), undo() and the other editing
// calls act at the cursor, as the user's keys do. text() is the window's text.

#include "fields/characterIndex.h"
#include "fields/textEncoding.h"

#include <QBasicTimer>
#include <QLineEdit>

#include <optional>
#include <string>
#include <utility>

class QMenu;

namespace vantor::ui {

class LongTextEdit : public QLineEdit {
public:
    // Bytes of the window the QLineEdit holds, at most; a text up to this size is shown
    // whole.
    static constexpr std::size_t windowBytes = 4096;

    explicit LongTextEdit(QWidget* parent = nullptr);

    // Shows `owner`'s bytes, read in place. A text equal to them stays as it is, with its
    // cursor, selection and undo history, and counts as unedited from now on; any other is
    // shown anew, decoded as textEncoding.h says, with the cursor at the end.
    void readInPlace(const std::string& owner);
    // Makes the field the bytes' owner, so that `owner` may change: it takes over
    // `owner`'s buffer, leaving `owner` empty, when it reads the bytes there (true), and
    // copies bytes read elsewhere (false). The text stays as it is.
    bool takeBytesFrom(std::string& owner);
    // The bytes move into `owner`, whose old contents go, and the field reads them there.
    // The text stays as it is, edited or not.
    void giveBytesTo(std::string& owner);
    // The whole text: the bytes given, where nothing was edited; edited text in the
    // encoding the bytes were in where every character has a byte there and those bytes
    // read back as the same characters, else UTF-8.
    const std::string& bytes();

    // The whole text in characters (UTF-16 positions), decoded on demand, for the
    // accessible text interface (longTextAccessible.cpp). Offsets are found through a
    // CharacterIndex, at the cost of a few KiB wherever they fall.
    qsizetype characterCount();
    QString characters(qsizetype from, qsizetype to);
    qsizetype cursorCharacter();
    std::optional<std::pair<qsizetype, qsizetype>> selectedCharacters();
    void selectCharacters(qsizetype anchor, qsizetype cursor);
    void replaceCharacters(qsizetype from, qsizetype to, const QString& text);
    // Where the window starts, for events that tell positions within it.
    qsizetype charactersBeforeWindow() const;
    bool isMovingWindow() const { return unheardMove_; }

    // The standard context menu, its commands acting on the whole text.
    QMenu* createWholeTextContextMenu();

    // For tests, which set texts and check the whole text's state through these.
    // Shows a copy of the bytes, which the field owns, as readInPlace() shows a new text.
    void setBytes(std::string_view bytes);
    // Whether the text changed since it was set or found equal to its owner's bytes, by
    // the user or through setText().
    bool isEdited() const { return edited_; }
    // The whole text's cursor and selection as byte offsets into bytes().
    std::size_t cursorByte();
    std::optional<std::size_t> anchorByte(); // empty: nothing selected

protected:
    // The user's gestures, in longTextGestures.cpp.
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The bytes, their encoding and the window over them (longTextEdit.cpp).
    const std::string& committedBytes() const { return owner_ ? *owner_ : ownBytes_; }
    std::string& bytesToChange(); // the field's own, copied first from an owner's
    void startReadingIn(const std::string& owner);
    void ownNewBytes(std::string bytes);
    void showNewText();
    void settleEncoding();
    void becomeUtf8();
    void returnToWindows1252();
    void onTextChanged();
    void commitWindow();
    // Bytes [from, to) become the text: in the bytes' encoding where it has every character
    // of the text, else the whole text becomes UTF-8. Returns where the new piece lies.
    std::pair<std::size_t, std::size_t> splice(std::size_t from, std::size_t to, const QString& text);
    bool coversWholeText() const { return begin_ == 0 && end_ == committedBytes().size(); }
    enum class Window { Follow, New }; // New: a new text, whose window is set up anew
    void showWindowAround(std::size_t cursor, std::optional<std::size_t> anchor, Window window = Window::Follow);
    void followCursor();
    void replaceBytes(std::size_t from, std::size_t to, const QString& text);
    std::size_t byteOfCharacter(qsizetype position);
    std::size_t byteAt(int position) const;
    int positionOf(std::size_t byte) const;
    std::optional<std::pair<std::size_t, std::size_t>> selectedBytes();
    bool selectionLeavesWindow() const { return farAnchor_.has_value(); }

    // The user's keys, clicks and menu commands on the whole text (longTextGestures.cpp).
    bool handledAsWholeText(QKeyEvent& event);
    bool handledAsWholeWord(QKeyEvent& event);
    std::size_t wordBoundary(bool forward);
    std::size_t wordBoundaryFrom(std::size_t at, bool forward);
    void selectWholeWordAt(std::size_t clicked);
    bool isTripleClick(const QMouseEvent& event) const;
    void keepWholeCharacters(int cursorBefore);
    void endSelectionBeyondWindow(const QKeyEvent& event);
    void mendUndoneState();
    void stepThroughHistory(void (QLineEdit::*step)());
    void selectWholeCharacterToDelete(const QKeyEvent& event);
    void moveToEnd(bool toStart, bool selecting);
    void selectWholeText();
    void replaceSelection(const QString& text);
    void copySelection();
    void cutSelection();
    void pasteClipboard();

    std::string ownBytes_;
    const std::string* owner_ = nullptr; // the caller's string the bytes are read in
    TextEncoding encoding_ = TextEncoding::Utf8;
    TextEncoding givenEncoding_ = TextEncoding::Utf8; // the one the text came in
    std::size_t begin_ = 0, end_ = 0; // the window's bytes
    QString windowText_;              // the window as it was decoded
    std::optional<std::size_t> farAnchor_; // a selection's anchor outside the window
    std::size_t pressedByte_ = 0;          // where the last press was
    QBasicTimer tripleClickTime_;          // runs from a double-click at doubleClickedAt_
    QPoint doubleClickedAt_;
    bool moving_ = false;   // the window is being replaced
    bool unheardMove_ = false; // ... and screen readers are not told of it as an edit
    bool userEdit_ = false; // the change under way is an edit at the cursor
    bool composing_ = false;
    bool edited_ = false;
    mutable CharacterIndex characterIndex_; // of the committed bytes
};

} // namespace vantor::ui
