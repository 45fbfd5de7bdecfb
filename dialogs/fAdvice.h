#pragma once
// The advice dialog: a fixed advice text in a memo the user may edit for one showing.

#include "modalForm.h"

namespace vantor {

class TfrmAdvice : public TModalForm {
    Q_OBJECT

public:
    static const FormLayout layout;

    // Shows a fresh advice dialog application-modal with the focus on btOK; returns only
    // when the dialog has closed (OK, Enter even in the memo, Escape or the close box)
    // and been freed, which also happens if an exception leaves the showing. Edits made
    // in the memo go with it.
    static void ShowAdvice();

private:
    friend class TModalForm; // each showing makes its own, through ShowAdvice
    TfrmAdvice();
};

} // namespace vantor
