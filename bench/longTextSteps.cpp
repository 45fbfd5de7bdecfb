// longTextSteps: where a long name's time and memory go on its way from "Users.txt" to
// the screen and back. Each stock step alone first (read, record load, UTF-8 decoding, a
// stock QLineEdit taking the text and painting it), then the program's own main window
// (construction with its load and refresh, first paint, SaveUser), with a check that the
// save wrote the file back byte for byte.
//
// usage: longTextSteps     (run in a folder holding the Users.txt to measure; it is
//                           rewritten by the save; needs a display)
//
// Prints one line per step, `step=NAME ms=... rss_mib=...` (resident size after the
// step), then `peak_rss_mib=... saved_whole=yes|no`.

#include "desktop/application.h"
#include "fMain.h"
#include "uUser.h"

#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

namespace {

const char* const profileName = "Users.txt";

double residentMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024;
    return -1;
}

class StepClock {
public:
    // Ends the step begun by the previous mark and prints it.
    void mark(const char* step) {
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double, std::milli> took = now - last_;
        std::printf("step=%s ms=%.1f rss_mib=%.1f\n", step, took.count(), residentMiB("VmRSS:"));
        std::fflush(stdout);
        last_ = std::chrono::steady_clock::now();
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Sized first and read in one go, as a plain read should be.
std::string readWhole(const char* fileName) {
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void showAndPaint(QWidget& widget) {
    widget.show();
    // Under X11 the first paint happens while the expose event is handled.
    (void)QTest::qWaitForWindowExposed(&widget);
}

// The stock steps, each alone; everything is freed before the program's window is built.
void stockSteps(StepClock& clock) {
    {
        const std::string bytes = readWhole(profileName);
        clock.mark("plain_read");
    }
    clock.mark("freed");
    vantor::TUser user;
    user.LoadFromFile(profileName);
    clock.mark("record_load");
    QString text = QString::fromUtf8(user.Name.data(), static_cast<qsizetype>(user.Name.size()));
    clock.mark("utf8_decode");
    {
        QLineEdit edit;
        edit.setMaxLength(std::numeric_limits<int>::max());
        edit.setText(text);
        clock.mark("qlineedit_settext");
        showAndPaint(edit);
        clock.mark("qlineedit_first_paint");
    }
    clock.mark("qlineedit_freed");
}

bool programSteps(StepClock& clock) {
    const std::string original = readWhole(profileName);
    clock.mark("read_for_comparison");
    auto window = std::make_unique<vantor::TfrmMain>();
    clock.mark("tfrmmain_load_and_show_fields");
    showAndPaint(*window);
    clock.mark("main_window_first_paint");
    window->SaveUser();
    clock.mark("save_user");
    return readWhole(profileName) == original;
}

} // namespace

int main(int argc, char** argv) {
    vantor::ui::Application app(argc, argv);
    try {
        StepClock clock;
        stockSteps(clock);
        const bool savedWhole = programSteps(clock);
        std::printf("peak_rss_mib=%.1f saved_whole=%s\n", residentMiB("VmHWM:"),
                    savedWhole ? "yes" : "no");
        return savedWhole ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "longTextSteps: %s\n", error.what());
        return 1;
    }
}
