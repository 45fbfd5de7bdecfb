#include "fAdvice.h"

#include "projectLine.h"

#include <array>

namespace vantor {
namespace {

constexpr std::array memoLines{
    "T",
    "Th",
    "Thi",
    "This",
    "This is",
    "This is a",
    "This is a form",
    "This is a form to",
    "This is a form to tell",
    "This is a form to tell you",
    "This is a form to tell you advice",
    "This is a form to tell you advice about",
    "This is a form to tell you advice about your",
    "This is a form to tell you advice about your steps",
    "This is a form to tell you advice about your steps in",
    "This is a form to tell you advice about your steps in the",
    "This is a form to tell you advice about your steps in the program",
};

} // namespace

// clang-format off
const FormLayout TfrmAdvice::layout{
    .name = "frmAdvice",
    .caption = "Vantor Advice",
    .clientSize = {355, 324},
    .controls = {
        // Wider than the form: its right end is cut off at the form's edge.
        {"Label13", ControlKind::Label,  {8, 4},     {385, 45},  projectLine},
        {"btOK",    ControlKind::Button, {268, 292}, {75, 25},   {.text = "OK", .tabOrder = 0}},
        {"Memo",    ControlKind::Memo,   {24, 40},   {305, 233}, {.lines = memoLines, .tabOrder = 1,
                                                                 .spokenName = "Advice text",
                                                                 .description = "The advice, line by line. It may be edited; edits are not kept when the dialog closes."}},
    },
};
// clang-format on

void TfrmAdvice::ShowAdvice() {
    showOnce<TfrmAdvice>();
}

TfrmAdvice::TfrmAdvice() : TModalForm(layout) {}

} // namespace vantor
