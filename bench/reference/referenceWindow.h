#pragma once
// The reference of the start-up benchmark: what a plain Qt program with the main window's
// stock widgets costs. A QMainWindow with the same menu bar, labels, line edits and push
// buttons at the same places, and the same JPEG decoded with libjpeg from memory and shown
// at the picture's size in a QLabel. Nothing of the program's own layer is used.

#include <QMainWindow>

class ReferenceWindow : public QMainWindow {
public:
    ReferenceWindow();

private:
    void createMenus();
    void createControls();
};
