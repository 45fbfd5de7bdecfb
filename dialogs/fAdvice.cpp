/*
 * Describes the advice dialog as constant tables and leaves building and running it to TModalForm.
 * A showing creates the form, whose constructor passes the layout to the base class; that makes
 * the controls, wires the button and centres the frame. Changing the text or the arrangement
 * therefore means editing a table, not code.
 */
#include "fAdvice.h"

#include "projectLine.h"

#include <string_view>

namespace vantor {
namespace {

constexpr std::string_view memoLines[] = {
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

using enum ui::ControlKind;
using ui::noTabStop;
// clang-format off
constexpr ui::ControlRow controls[] = {
    // name      kind          left, top, width, height  caption      tab        settings
    // Wider than the form: its right end is cut off at the form's edge.
    {"Label13", WrappedLabel, {8,   4,   385, 45},       projectLine, noTabStop, projectLineLook},
    {"btOK",    Button,       {268, 292, 75,  25},       "OK",        0},
    {"Memo",    Memo,         {24,  40,  305, 233},      {},          1,         {.lines = memoLines,
                                                                                  .spokenName = "Advice text",
                                                                                  .description = "The advice, line by line. It may be edited; edits are not kept when the dialog closes."}},
};
// clang-format on

} // namespace

// The layout holds only a span over the control table, so the table must live as long as the
// layout does; both have static storage.
const FormLayout TfrmAdvice::layout{
    .name = "frmAdvice",
    .caption = "Vantor Advice",
    .clientWidth = 355,
    .clientHeight = 324,
    .controls = controls,
};

// Each call makes a new form, so the memo starts again from memoLines.
void TfrmAdvice::ShowAdvice() {
    showOnce<TfrmAdvice>();
}

// The base class looks up btOK by name to connect it, so the table must keep a button row with
// that name.
TfrmAdvice::TfrmAdvice() : TModalForm(layout) {}

} // namespace vantor
