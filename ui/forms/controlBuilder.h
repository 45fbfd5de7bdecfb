#pragma once
// ui/forms, the top room of the layer: a window from its layout table. The tables'
// vocabulary (controlTable.h, plain C++), the design's fonts and sizes on this screen
// (design.h), buttons that follow their actions (actionLinks.h), the accessible interfaces
// installed once (accessibility.h) and the one builder (here). Its units may include every
// other room; only the program's windows include them.
//
// The one builder of every window's controls from its layout table (controlTable.h). The
// windows it builds are readable by screen readers (accessibility.h).

#include "forms/controlTable.h"
#include "forms/design.h"

#include <span>

class QWidget;

namespace vantor::ui {

// Creates the rows' controls on host in table order, at their rectangles scaled to the
// screen, converts the design's texts, chains the tab stops in their order and gives the
// first of them the focus. Windowless kinds need host to be a ClientArea (else
// std::logic_error); a button linked to an action finds it among the direct children of
// host's window by name; an edit is named for screen readers by the caption of the label
// its row names, which the table holds.
void buildControls(QWidget& host, std::span<const ControlRow> rows, DesignScale scale);

} // namespace vantor::ui
