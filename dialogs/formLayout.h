#pragma once
// The vocabulary of the dialogs' layout tables. Each dialog's unit holds one FormLayout
// whose rows read like the design (name, kind, position, size, settings); the dialog is
// built from it and the tests walk the same table.

#include <QFont>
#include <QPoint>
#include <QSize>

#include <optional>
#include <span>
#include <vector>

class QWidget;

namespace vantor {

// A font as the design names it; the machine may lack the family (see ui::designFont).
struct FontSpec {
    const char* family;
    int pixelHeight;
    bool bold;

    QFont font() const;
};

// Labels are fixed size, word-wrapped and transparent; pictures are stretched to their
// control; the memo is editable, wraps at its width and has no scroll bars.
enum class ControlKind { Label, Picture, Button, Memo };

// What a row sets beyond its geometry; each kind reads only the fields that concern it.
struct ControlSettings {
    const char* text = "";                   // a label's or button's caption, UTF-8
    std::optional<FontSpec> font = {};       // none: the form's font
    Qt::GlobalColor colour = Qt::black;      // a label's text
    const char* picture = "";                // a picture's resource path
    std::span<const char* const> lines = {}; // a memo's initial lines, UTF-8
    int tabOrder = -1;                       // -1: not a tab stop
    // For screen readers, on a control without a caption: what it is; none: its name.
    const char* spokenName = "";
    const char* description = "";
};

struct ControlRow {
    const char* name;
    ControlKind kind;
    QPoint position;
    QSize size;
    ControlSettings settings;
};

struct FormLayout {
    const char* name;
    const char* caption;
    QSize clientSize;
    std::vector<ControlRow> controls;
};

// Creates the layout's controls as children of form, in table order, chains the tab
// stops in their order and gives the first of them the focus.
void buildControls(QWidget& form, const FormLayout& layout);

} // namespace vantor
