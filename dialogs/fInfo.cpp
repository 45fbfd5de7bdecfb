#include "fInfo.h"

#include "creditLine.h"
#include "projectLine.h"

#include <QLabel>

namespace vantor {

namespace {

constexpr ControlSettings credit{
    .text = "Vantor", // with the version and profile folder once made: creditLine.h
    .font = FontSpec{"Garamond", 13, true},
    .colour = Qt::white,
};

} // namespace

// clang-format off
const FormLayout TfrmInfo::layout{
    .name = "frmInfo",
    .caption = "Vantor Info",
    .clientSize = {501, 215},
    .controls = {
        {"Label13", ControlKind::Label,   {112, 4},   {385, 45}, projectLine},
        {"Label1",  ControlKind::Label,   {8, 176},   {145, 33}, credit},
        {"Image1",  ControlKind::Picture, {8, 8},     {97, 161}, {.picture = ":/vantor/puzzle.bmp",
                                                                  .spokenName = "Puzzle picture",
                                                                  .description = "Clip-art of jigsaw-puzzle pieces over a grid of number cells."}},
        {"btOK",    ControlKind::Button,  {412, 180}, {75, 25},  {.text = "OK", .tabOrder = 0}},
    },
};
// clang-format on

void TfrmInfo::ShowInfo() {
    showOnce<TfrmInfo>();
}

TfrmInfo::TfrmInfo() : TModalForm(layout) {
    showCreditLine(*findChild<QLabel*>(QStringLiteral("Label1")));
}

} // namespace vantor
