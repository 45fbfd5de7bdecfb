#pragma once
// The info dialog's credit line: the program's version and where its profile is, so that a
// user who wonders which file Save writes can read it off the About box.

#include <QString>

class QFontMetrics;
class QLabel;

namespace vantor {

// "Vantor VERSION · profile in" over the folder of profileFile, with the home folder
// written as ~ and the folder elided in the middle to fit width at metrics.
QString creditLine(const QString& profileFile, const QString& home, const QFontMetrics& metrics,
                   int width);

// Puts the credit line for the current profile into label, at its font and width, with
// the whole path as its tool tip.
void showCreditLine(QLabel& label);

} // namespace vantor
