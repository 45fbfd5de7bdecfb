/*
 * Describes the info dialog as a constant table that TModalForm builds and runs, then fills in the
 * one text known only at run time, the credit line.
 */
#include "fInfo.h"

#include "creditLine.h"
#include "projectLine.h"

#include <QLabel>

namespace vantor {

namespace {

using enum ui::ControlKind;
using ui::noTabStop;
// clang-format off
constexpr ui::ControlRow controls[] = {
    // name      kind          left, top, width, height  caption      tab        settings
    {"Label13", WrappedLabel, {112, 4,   385, 45},       projectLine, noTabStop, projectLineLook},
    // With the version and profile folder once made: creditLine.h
    {"Label1",  WrappedLabel, {8,   176, 145, 33},       "Vantor",    noTabStop, {.colour = "white", .font = ui::DesignFont{"Garamond", 13, true}}},
    {"Image1",  Bitmap,       {8,   8,   97,  161},      {},          noTabStop, {.picture = ":/vantor/puzzle.bmp",
                                                                                  .spokenName = "Puzzle picture",
                                                                                  .description = "Clip-art of jigsaw-puzzle pieces over a grid of number cells."}},
    {"btOK",    Button,       {412, 180, 75,  25},       "OK",        0},
};
// clang-format on

} // namespace

// The widest row, Label13, ends at 112 + 385 = 497, just inside the client width of 501.
const FormLayout TfrmInfo::layout{
    .name = "frmInfo",
    .caption = "Vantor Info",
    .clientWidth = 501,
    .clientHeight = 215,
    .controls = controls,
};

void TfrmInfo::ShowInfo() {
    showOnce<TfrmInfo>();
}

TfrmInfo::TfrmInfo() : TModalForm(layout) {
    // Has to follow the base constructor, which creates the controls and gives the label the font
    // and width the credit line is fitted to. The lookup is dereferenced directly, so the table
    // must keep a label row named Label1.
    showCreditLine(*findChild<QLabel*>(QStringLiteral("Label1")));
}

} // namespace vantor
