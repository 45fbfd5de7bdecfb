#pragma once
// The main window's design: its settings and its components in creation order, later ones
// above earlier ones. Positions and sizes are client-area pixels at 96 dpi. The window is
// built from these tables and the tests check it against them.

#include <span>
#include <string_view>

namespace vantor::mainLayout {

enum class Kind { Label, Picture, Shape, Button, Edit };

struct DesignRect {
    int left, top, width, height;
};

struct Component {
    std::string_view name;
    Kind kind;
    DesignRect rect; // a label's size is its caption's, so its width and height are a guide
    std::string_view caption = {}; // labels and plain buttons
    std::string_view action = {};  // buttons linked to an action
    int tabOrder = -1;             // -1: takes no focus
    bool readOnly = false;
    bool masked = false; // characters shown as bullets
    std::string_view pen = {}; // shapes: outline colour
    std::string_view label = {}; // edits: the label that names them, for screen readers
    // Pictures and shapes, for screen readers: what they are and what the mouse does there.
    std::string_view spokenName = {};
    std::string_view description = {};
};

inline constexpr std::string_view caption = "This is a Test Project for Simple User Modelling";
inline constexpr DesignRect outerRect{194, 107, 653, 405};
inline constexpr std::string_view fontFamily = "MS Sans Serif";
inline constexpr int fontPixelHeight = 11;

using enum Kind;
// clang-format off
inline constexpr Component components[] = {
    {.name = "Label1", .kind = Label, .rect = {8, 31, 28, 13}, .caption = "Name"},
    {.name = "Label2", .kind = Label, .rect = {8, 61, 46, 13}, .caption = "Password"},
    {.name = "Label3", .kind = Label, .rect = {8, 112, 62, 13}, .caption = "Mouse Move"},
    {.name = "Label4", .kind = Label, .rect = {8, 167, 111, 13}, .caption = "BackSpace and Delete"},
    {.name = "Label5", .kind = Label, .rect = {8, 194, 92, 13}, .caption = "Advise Form Visited"},
    {.name = "Label6", .kind = Label, .rect = {8, 222, 50, 13}, .caption = "Used Help"},
    {.name = "Label7", .kind = Label, .rect = {8, 250, 108, 13}, .caption = "Mean Time Using Help"},
    {.name = "Image", .kind = Picture, .rect = {312, 8, 321, 241}, .spokenName = "Eye picture",
     .description = "A close-up photograph of an eye. The large ellipse and the small circle drawn on it are where the mouse is watched."},
    {.name = "Shape", .kind = Shape, .rect = {376, 32, 185, 137}, .pen = "black", .spokenName = "Large ellipse",
     .description = "Outlines the eye. Each mouse button press on this ellipse's rectangle, outside the small circle's square, is counted as Mouse Down."},
    {.name = "SmallShape", .kind = Shape, .rect = {416, 40, 73, 73}, .pen = "navy", .spokenName = "Small circle",
     .description = "A dark patch inside the eye. Each mouse movement over this circle's square is counted as Mouse Move."},
    {.name = "Label8", .kind = Label, .rect = {8, 139, 63, 13}, .caption = "Mouse Down"},
    {.name = "btnSave", .kind = Button, .rect = {392, 324, 75, 25}, .action = "actSave", .tabOrder = 2},
    {.name = "btnExit", .kind = Button, .rect = {560, 324, 75, 25}, .action = "actExit", .tabOrder = 4},
    {.name = "edName", .kind = Edit, .rect = {60, 28, 121, 21}, .tabOrder = 0, .label = "Label1"},
    {.name = "edPass", .kind = Edit, .rect = {60, 58, 121, 21}, .tabOrder = 1, .masked = true, .label = "Label2"},
    {.name = "btnLoad", .kind = Button, .rect = {476, 324, 75, 25}, .action = "actLoad", .tabOrder = 3},
    {.name = "edMouseMove", .kind = Edit, .rect = {140, 106, 121, 21}, .tabOrder = 5, .readOnly = true, .label = "Label3"},
    {.name = "edKeyboard", .kind = Edit, .rect = {140, 162, 121, 21}, .tabOrder = 6, .readOnly = true, .label = "Label4"},
    {.name = "edAdvise", .kind = Edit, .rect = {140, 190, 121, 21}, .tabOrder = 7, .readOnly = true, .label = "Label5"},
    {.name = "edHelp", .kind = Edit, .rect = {140, 218, 121, 21}, .tabOrder = 8, .readOnly = true, .label = "Label6"},
    {.name = "edMeanTime", .kind = Edit, .rect = {140, 246, 121, 21}, .tabOrder = 9, .readOnly = true, .label = "Label7"},
    {.name = "btnClear", .kind = Button, .rect = {140, 276, 75, 25}, .caption = "Clear", .tabOrder = 10},
    {.name = "edMouseDown", .kind = Edit, .rect = {140, 134, 121, 21}, .tabOrder = 11, .readOnly = true, .label = "Label8"},
    {.name = "btnAdvice", .kind = Button, .rect = {312, 324, 75, 25}, .action = "actAdvice", .tabOrder = 12},
};
// clang-format on

struct Action {
    std::string_view name;
    std::string_view caption;
};

inline constexpr Action actions[] = {
    {"actSave", "Save"},
    {"actLoad", "Load"},
    {"actExit", "Exit"},
    {"actAdvice", "Advice"},
};

// The menu bar, left to right. An item names either the action it is linked to or its
// own caption; a top-level entry without items is a command of its own.
struct MenuItem {
    std::string_view name;
    std::string_view action = {};
    std::string_view caption = {};
};

struct Menu {
    std::string_view name;
    std::string_view caption;
    std::span<const MenuItem> items;
};

inline constexpr MenuItem fileItems[] = {
    {.name = "miSave", .action = "actSave"},
    {.name = "miLoad", .action = "actLoad"},
    {.name = "miExit", .action = "actExit"},
};
inline constexpr MenuItem otherItems[] = {{.name = "Advice1", .action = "actAdvice"}};
inline constexpr MenuItem helpItems[] = {{.name = "miAbout", .caption = "About"}};

// The menu bar, left to right. An item is linked to an action or has a caption of its own;
// a top-level entry without items is a command of its own.
inline constexpr Menu menus[] = {
    {.name = "miFile", .caption = "File", .items = fileItems},
    {.name = "miGeneral", .caption = "General", .items = {}},
    {.name = "miOther", .caption = "Other", .items = otherItems},
    {.name = "miHelp", .caption = "Help", .items = helpItems},
};

} // namespace vantor::mainLayout
