/*
 * Answers a screen reader's questions about a LongTextEdit in characters of its whole text, though
 * the QLineEdit underneath holds only a window of it. Queries and edits go to the field's
 * character methods, which turn positions into byte offsets; word, sentence and line searches run
 * on a short decoded piece whose results are moved back to whole-text positions. In the other
 * direction, an update handler catches accessibility events, rewrites those of such a field and
 * hands them on. The factory and the handler take effect once installLongTextAccessibility() has
 * run.
 */
#include "fields/longTextAccessible.h"

#include "fields/longTextEdit.h"
#include "windowless/windowlessAccessible.h"

#include <QAccessibleWidget>

namespace vantor::ui {
namespace {

// A piece of the text on its own, so that Qt's word, sentence and line boundaries are
// found in the few KiB around an offset rather than in a decoded copy of the whole text.
class TextPiece : public QAccessibleTextInterface {
public:
    // Qt's inherited boundary searches work through text() and characterCount(), so these two
    // carry real answers; the other overrides only satisfy the interface.
    explicit TextPiece(QString text) : text_(std::move(text)) {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return text_.mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(text_.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

private:
    QString text_;
};

// A count of bytes used as a count of characters: 4096 on either side of the offset, so a piece
// has at most 8192 characters.
constexpr int pieceReach = static_cast<int>(LongTextEdit::windowBytes);

class LongTextAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LongTextAccessible(LongTextEdit& edit) : QAccessibleWidget(&edit, QAccessible::EditableText) {}

    // Each cast yields the address of that base within the object. The caller gets a bare void*
    // and cannot adjust it, so returning plain `this` would hand it the wrong base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        // A masked field gives what it displays, never the typed characters. Otherwise this is
        // text(), the window's text alone; the whole text is reached through the text interface.
        if (kind == QAccessible::Value)
            return masked() ? edit().displayText() : edit().text();
        return QAccessibleWidget::text(kind);
    }

    // Named by a windowless label as the other fields of a client area are.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        if (match & QAccessible::Label)
            if (QAccessibleInterface* label = accessibleLabelOf(*widget()))
                found.append({label, QAccessible::Label});
        return found;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !edit().isReadOnly();
        state.readOnly = edit().isReadOnly();
        state.selectableText = true;
        state.selectable = true;
        state.passwordEdit = masked();
        return state;
    }

    // Text interface, over the whole text. A masked text tells nothing of its characters.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // There is at most one selection, number 0; any other index, or no selection, reports 0 to
        // 0.
        if (index != 0)
            return;
        if (const auto range = edit().selectedCharacters()) {
            *start = static_cast<int>(range->first);
            *end = static_cast<int>(range->second);
        }
    }
    int selectionCount() const override { return edit().selectedCharacters() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Anchor and cursor at the same character select nothing, so the selection goes and the cursor
    // stays where it is.
    void removeSelection(int) override { edit().selectCharacters(edit().cursorCharacter(), edit().cursorCharacter()); }
    // The start becomes the anchor and the end the cursor, so the window moves to the end of a
    // long selection.
    void setSelection(int, int start, int end) override { edit().selectCharacters(start, end); }
    int cursorPosition() const override { return static_cast<int>(edit().cursorCharacter()); }
    void setCursorPosition(int position) override { edit().selectCharacters(position, position); }
    QString text(int start, int end) const override {
        // An empty or reversed range stops here, before characters() would work with a negative
        // length.
        return masked() || start >= end ? QString() : edit().characters(start, end);
    }
    int characterCount() const override { return static_cast<int>(edit().characterCount()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    // Moving the cursor brings the window along, which scrolls the start into it; a selection is
    // dropped by this.
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        return inPiece(offset, [&](TextPiece& piece, int at) { return piece.textBeforeOffset(at, type, start, end); }, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        return inPiece(offset, [&](TextPiece& piece, int at) { return piece.textAfterOffset(at, type, start, end); }, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        return inPiece(offset, [&](TextPiece& piece, int at) { return piece.textAtOffset(at, type, start, end); }, start, end);
    }

    // Editable text interface.
    void deleteText(int start, int end) override { edit().replaceCharacters(start, end, {}); }
    // An insertion replaces the empty range at the offset. A read-only field ignores this as it
    // does the other two edits, since replaceBytes() returns early.
    void insertText(int offset, const QString& text) override { edit().replaceCharacters(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { edit().replaceCharacters(start, end, text); }

private:
    // The cast holds because the constructor takes nothing but a LongTextEdit. The reference is
    // not const, as even queries such as characterCount() first commit the window to the bytes.
    LongTextEdit& edit() const { return *static_cast<LongTextEdit*>(widget()); }
    bool masked() const { return edit().echoMode() != QLineEdit::Normal; }

    // Runs a search on the text around the offset and moves its result back. For offset 10000,
    // `first` is 5904 and the search starts at 4096 in the piece; a word found there at 4090 to
    // 4100 is reported as 9994 to 10004.
    template <class Find> QString inPiece(int offset, Find find, int* start, int* end) const {
        *start = *end = -1;
        // Even without the text, word boundaries would tell how a password is made up, so both
        // ends stay at -1.
        if (masked())
            return {};
        const int first = std::max(0, offset - pieceReach);
        TextPiece piece(edit().characters(first, offset + pieceReach));
        const QString found = find(piece, offset - first);
        // A -1 means nothing was found and must not be shifted, or it would pass for a real
        // position.
        if (*start >= 0) {
            *start += first;
            *end += first;
        }
        return found;
    }
};

// Goes by the object's type, not the class name Qt passes: LongTextEdit has no Q_OBJECT, so its
// meta-object is QLineEdit's. Null leaves other objects to the other factories.
QAccessibleInterface* longTextFactory(const QString&, QObject* object) {
    if (auto* edit = dynamic_cast<LongTextEdit*>(object))
        return new LongTextAccessible(*edit);
    return nullptr;
}

// QLineEdit reports its changes in positions of the window; they are moved to positions
// of the whole text here, and dropped while the window is being replaced.
QAccessible::UpdateHandler chainedHandler = nullptr;

void forward(QAccessibleEvent* event);

// Sees the accessibility updates of the whole program; those of other objects pass through
// unchanged.
void translateUpdate(QAccessibleEvent* event) {
    auto* edit = dynamic_cast<LongTextEdit*>(event->object());
    if (!edit) {
        forward(event);
        return;
    }
    // Setting the new window's text would sound like an edit. showWindowAround() sends a cursor
    // event of its own once this flag is down again.
    if (edit->isMovingWindow())
        return;
    // With 5000 characters before the window, a change at 12 in it is told as 5012; for a text
    // that fits the window the shift is 0.
    const int shift = static_cast<int>(edit->charactersBeforeWindow());
    switch (event->type()) {
    case QAccessible::TextCaretMoved: {
        // The position is asked of the field, not shifted: the event showWindowAround() sends
        // already counts from the start of the whole text, and a shift would count the part before
        // the window twice.
        QAccessibleTextCursorEvent moved(edit, static_cast<int>(edit->cursorCharacter()));
        forward(&moved);
        return;
    }
    case QAccessible::TextInserted: {
        // The event's type tells its class, which makes the cast valid. A change position has no
        // setter, so a new event is built, here and in the next two cases.
        const auto& inserted = static_cast<QAccessibleTextInsertEvent&>(*event);
        QAccessibleTextInsertEvent whole(edit, inserted.changePosition() + shift, inserted.textInserted());
        forward(&whole);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto& removed = static_cast<QAccessibleTextRemoveEvent&>(*event);
        QAccessibleTextRemoveEvent whole(edit, removed.changePosition() + shift, removed.textRemoved());
        forward(&whole);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto& updated = static_cast<QAccessibleTextUpdateEvent&>(*event);
        QAccessibleTextUpdateEvent whole(edit, updated.changePosition() + shift, updated.textRemoved(),
                                         updated.textInserted());
        forward(&whole);
        return;
    }
    case QAccessible::TextSelectionChanged: {
        // This event's positions can be set, so it is changed in place and sent on itself.
        auto& selected = static_cast<QAccessibleTextSelectionEvent&>(*event);
        selected.setSelection(selected.selectionStart() + shift, selected.selectionEnd() + shift);
        selected.setCursorPosition(static_cast<int>(edit->cursorCharacter()));
        forward(event);
        return;
    }
    default:
        forward(event);
    }
}

// Qt offers no way to call its own delivery from a handler, so the handler steps aside
// for the one event.
void forward(QAccessibleEvent* event) {
    // A handler that was there before this one takes over delivery, and this one stays installed.
    if (chainedHandler) {
        chainedHandler(event);
        return;
    }
    // With the handler still in place, updateAccessibility() would call translateUpdate() again
    // without end. It is put back right after, so that the next event is translated too.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(translateUpdate);
}

} // namespace

void installLongTextAccessibility() {
    // The static's initialiser runs a single time. A second installation would get
    // translateUpdate() back as the earlier handler, and forward() would then call it for ever.
    static const bool installed = [] {
        QAccessible::installFactory(longTextFactory);
        chainedHandler = QAccessible::installUpdateHandler(translateUpdate);
        return true;
    }();
    (void)installed;
}

} // namespace vantor::ui
