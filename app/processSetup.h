#pragma once

namespace vantor {

// Makes the process fit to report its own failures, before anything is loaded or saved:
// a save past the file-size limit (ulimit -f) gets EFBIG and reports "I/O error 112."
// instead of the signal that would end the program and lose every unsaved figure; and out
// of file descriptors, the box that says so still has the few it needs to show.
void prepareProcess();

} // namespace vantor
