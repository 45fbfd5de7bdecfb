#pragma once
// A read-only field showing a figure, which may change at the pointer's rate. To the user
// and to screen readers it is a read-only edit like any other: it takes the focus by click
// and Tab, passes on the keys it has no use for, lets its text be selected with the mouse
// and the keyboard and copied, offers Copy and Select All in its context menu, and reads
// as a read-only text. It is no editor, though, so a new figure costs little: its painter
// (fields/figurePainter.h) keeps the glyphs of the ten digits and the minus sign drawn
// once per font and the style's panel once per look, and repaints only the part of the
// line that changed. The field itself is the behaviour: the caret and the selection, the
// keys, the mouse, the menu and what screen readers are told.
//
// Its handlers run through the error guard (desktop/errors.h): what fails in one is
// reported, and the field goes on showing the figure it showed before (or, where a new
// font's glyphs could not be had, nothing until the next figure).
//
// The field must stand on a plain background of its palette's Window colour.

#include "fields/figurePainter.h"

#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QMenu;

namespace vantor::ui {

class FigureField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(bool readOnly READ isReadOnly)

public:
    explicit FigureField(QWidget* parent = nullptr);
    ~FigureField() override;

    // Shows the figure in decimal, with a leading '-' when negative. A new figure clears
    // the selection, as a new text does in any edit; the same figure again leaves the
    // field as it is.
    void showFigure(std::int32_t figure);

    QString text() const;

    // Copy and Select All, as a read-only edit offers them.
    QMenu* createStandardContextMenu();

    // The caret, the selection and the text as any edit tells them: screen readers and
    // the menu key's menu ask here.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The caret and the selection as a stock edit gives them, for the tests that compare
    // the field with one.
    int cursorPosition() const { return shown_.cursor; }
    bool hasSelectedText() const { return shown_.hasSelection(); }
    QString selectedText() const;
    // The caret ends up at start + length; a negative length selects backwards.
    void setSelection(int start, int length);
    void selectAll();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool isReadOnly() const { return true; } // for the readOnly property, which screen readers read
    QVariant answerQuery(Qt::InputMethodQuery query) const;

    void deselect();
    void copy() const;
    void moveCursor(int position, bool extendSelection);
    void selectWordAt(int position);
    int wordStartBefore(int position) const;
    int wordEndAfter(int position) const;
    struct CaretMove {
        int to;
        bool extend;
    };
    std::optional<CaretMove> caretMoveFor(const QKeyEvent& key) const;
    bool isFieldKey(const QKeyEvent& key) const;
    void shareSelection() const;
    void tellSelectionChanged();
    void tellTextChanged(const QString& before);
    void relayFigure();

    std::optional<std::int32_t> figure_;
    ShownFigure shown_;
    mutable std::optional<QString> text_; // made from the run when asked for
    FigurePainter painter_{*this};

    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
};

} // namespace vantor::ui
