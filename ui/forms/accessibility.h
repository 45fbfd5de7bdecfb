#pragma once

namespace vantor::ui {

// Makes the windows' own kinds of control visible to screen readers and test tools: client
// areas with their windowless controls and labelled fields, the figure fields and the
// long-text fields, each through the interface beside it. Once, before the first window
// is built (buildControls does it); later calls do nothing.
void installAccessibility();

} // namespace vantor::ui
