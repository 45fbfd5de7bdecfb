#pragma once
// The line that heads both dialogs.

#include "forms/controlTable.h"

namespace vantor {

inline constexpr ui::Caption projectLine =
    "This project is a try to make an example of user modelling. ";
inline constexpr ui::ControlSettings projectLineLook{
    .colour = "yellow",
    .font = ui::DesignFont{"Garamond", 16, true},
};

} // namespace vantor
