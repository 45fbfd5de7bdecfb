#pragma once
// The main window's design: its settings, its components in creation order (later ones
// above earlier ones; the vocabulary is ui/forms/controlTable.h), its actions and its menus.
// Positions and sizes are client-area pixels at 96 dpi.

#include "forms/controlTable.h"

#include <span>
#include <string_view>

namespace vantor::mainLayout {

inline constexpr std::string_view caption = "This is a Test Project for Simple User Modelling";
inline constexpr ui::DesignRect outerRect{194, 107, 653, 405};
inline constexpr std::string_view fontFamily = "MS Sans Serif";
inline constexpr int fontPixelHeight = 11;

using enum ui::ControlKind;
using ui::linkedTo;
using ui::noTabStop;
// Labels size themselves to their caption: their width and height are a guide.
// clang-format off
inline constexpr ui::ControlRow components[] = {
    // name          kind        left, top, width, height   caption/action        tab  settings
    {"Label1",      Label,      {8,   31,  28,  13},       "Name"},
    {"Label2",      Label,      {8,   61,  46,  13},       "Password"},
    {"Label3",      Label,      {8,   112, 62,  13},       "Mouse Move"},
    {"Label4",      Label,      {8,   167, 111, 13},       "BackSpace and Delete"},
    {"Label5",      Label,      {8,   194, 92,  13},       "Advise Form Visited"},
    {"Label6",      Label,      {8,   222, 50,  13},       "Used Help"},
    {"Label7",      Label,      {8,   250, 108, 13},       "Mean Time Using Help"},
    {"Image",       Picture,    {312, 8,   321, 241},      {},                   noTabStop,
     {.picture = ":/vantor/eye.jpg", .spokenName = "Eye picture",
      .description = "A close-up photograph of an eye. The large ellipse and the small circle drawn on it are where the mouse is watched."}},
    {"Shape",       Shape,      {376, 32,  185, 137},      {},                   noTabStop,
     {.colour = "black", .spokenName = "Large ellipse",
      .description = "Outlines the eye. Each mouse button press on this ellipse's rectangle, outside the small circle's square, is counted as Mouse Down."}},
    {"SmallShape",  Shape,      {416, 40,  73,  73},       {},                   noTabStop,
     {.colour = "navy", .spokenName = "Small circle",
      .description = "A dark patch inside the eye. Each mouse movement over this circle's square is counted as Mouse Move."}},
    {"Label8",      Label,      {8,   139, 63,  13},       "Mouse Down"},
    {"btnSave",     Button,     {392, 324, 75,  25},       linkedTo("actSave"),  2},
    {"btnExit",     Button,     {560, 324, 75,  25},       linkedTo("actExit"),  4},
    {"edName",      TextEdit,   {60,  28,  121, 21},       {},                   0,   {.labelledBy = "Label1"}},
    {"edPass",      TextEdit,   {60,  58,  121, 21},       {},                   1,   {.masked = true, .labelledBy = "Label2"}},
    {"btnLoad",     Button,     {476, 324, 75,  25},       linkedTo("actLoad"),  3},
    {"edMouseMove", FigureEdit, {140, 106, 121, 21},       {},                   5,   {.labelledBy = "Label3"}},
    {"edKeyboard",  FigureEdit, {140, 162, 121, 21},       {},                   6,   {.labelledBy = "Label4"}},
    {"edAdvise",    FigureEdit, {140, 190, 121, 21},       {},                   7,   {.labelledBy = "Label5"}},
    {"edHelp",      FigureEdit, {140, 218, 121, 21},       {},                   8,   {.labelledBy = "Label6"}},
    {"edMeanTime",  FigureEdit, {140, 246, 121, 21},       {},                   9,   {.labelledBy = "Label7"}},
    {"btnClear",    Button,     {140, 276, 75,  25},       "Clear",              10},
    {"edMouseDown", FigureEdit, {140, 134, 121, 21},       {},                   11,  {.labelledBy = "Label8"}},
    {"btnAdvice",   Button,     {312, 324, 75,  25},       linkedTo("actAdvice"), 12},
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
