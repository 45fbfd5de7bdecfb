#pragma once
// The info dialog: the program's help and about box, with its picture and credit line.

#include "modalForm.h"

namespace vantor {

class TfrmInfo : public TModalForm {
    Q_OBJECT

public:
    static const FormLayout layout;

    // Shows a fresh info dialog application-modal with the focus on btOK; returns only
    // when the dialog has closed (OK, Enter, Escape or the close box) and been freed,
    // which also happens if an exception leaves the showing.
    static void ShowInfo();

private:
    friend class TModalForm; // each showing makes its own, through ShowInfo
    TfrmInfo();
};

} // namespace vantor
