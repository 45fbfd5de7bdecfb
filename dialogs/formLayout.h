#pragma once
// A dialog's design: its window settings and its layout table (ui/forms/controlTable.h), which
// its unit holds and TModalForm builds.

#include "forms/controlTable.h"

#include <span>
#include <string_view>

namespace vantor {

struct FormLayout {
    std::string_view name;
    std::string_view caption;
    int clientWidth, clientHeight;
    std::span<const ui::ControlRow> controls;
};

} // namespace vantor
