#pragma once
// The vocabulary of every window's layout table: one row per component, in creation order
// (later rows lie above earlier ones), reading like the design: name, kind, left, top,
// width, height, caption or linked action, tab stop, settings. Positions and sizes are
// client-area pixels at 96 dpi; texts are UTF-8. Plain C++, so that tools without Qt can
// aim where a window draws; ui/forms/controlBuilder.h makes the controls.

#include <optional>
#include <span>
#include <string_view>

namespace vantor::ui {

enum class ControlKind {
    // Windowless controls of the client area (ui/windowless/windowless.h): they take the mouse by
    // their whole rectangle and never the focus.
    Label,   // sized to its caption; the row's size is a guide
    Picture, // a JPEG stretched to fill the control
    Shape,   // a hollow ellipse outline
    // Widgets.
    Button,
    TextEdit,     // a text of any length (ui/fields/longTextEdit.h)
    FigureEdit,   // a read-only figure (ui/fields/figureField.h)
    WrappedLabel, // fixed size, word-wrapped, transparent, text from the top
    Bitmap,       // a picture of any format Qt reads, stretched to fill the control
    Memo,         // editable lines wrapping at its width, no scroll bars
};

struct DesignRect {
    int left, top, width, height;
};

// A font as the design names it; the machine may lack the family (ui::designFont).
struct DesignFont {
    std::string_view family;
    int pixelHeight;
    bool bold = false;
};

// A control's caption, or for a button the action it is linked to, whose caption it shows.
struct Caption {
    constexpr Caption() = default;
    constexpr Caption(const char* caption) : text(caption) {}
    std::string_view text;
    std::string_view action;
};

constexpr Caption linkedTo(std::string_view action) {
    Caption linked;
    linked.action = action;
    return linked;
}

inline constexpr int noTabStop = -1;

// What a row sets beyond its geometry and caption; each kind reads what concerns it.
struct ControlSettings {
    bool masked = false;                 // edits: characters shown as bullets
    std::string_view labelledBy = {};    // edits: the label that names them
    std::string_view colour = {};        // shapes: the pen; labels: the text; none: the default
    std::optional<DesignFont> font = {}; // none: the window's
    std::string_view picture = {};       // pictures: a resource path
    std::span<const std::string_view> lines = {}; // a memo's initial lines
    // For screen readers, on a control without a caption: what it is and, for a picture
    // or shape, what the mouse does there.
    std::string_view spokenName = {};
    std::string_view description = {};
};

struct ControlRow {
    std::string_view name;
    ControlKind kind;
    DesignRect rect;
    Caption caption = {};
    int tabStop = noTabStop;
    ControlSettings settings = {};
};

} // namespace vantor::ui
