#pragma once
// The line that heads both dialogs.

#include "formLayout.h"

namespace vantor {

inline constexpr ControlSettings projectLine{
    .text = "This project is a try to make an example of user modelling. ",
    .font = FontSpec{"Garamond", 16, true},
    .colour = Qt::yellow,
};

} // namespace vantor
