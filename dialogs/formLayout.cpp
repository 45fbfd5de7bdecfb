/*
 * Turns a layout table into child widgets of a form. Each row passes through a maker chosen by its
 * kind, then receives the properties common to all kinds: name, place, font and accessible texts.
 * Tab stops are gathered along the way and linked only at the end, when every control exists. The
 * form is the parent of each widget and so deletes it.
 */
#include "formLayout.h"

#include "design.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

namespace vantor {
namespace {

QLabel* makeLabel(QWidget& form, const ControlSettings& settings) {
    auto* label = new QLabel(QString::fromUtf8(settings.text), &form);
    label->setWordWrap(true);
    // QLabel centres its text vertically; the design starts it at the top.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Works on a copy of the label's palette, so roles other than the text colour keep their
    // values.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, settings.colour);
    label->setPalette(palette);
    return label;
}

QLabel* makePicture(QWidget& form, const ControlSettings& settings) {
    auto* picture = new QLabel(&form);
    picture->setPixmap(QPixmap(QString::fromUtf8(settings.picture)));
    // Stretches the picture to the row's size, whatever the bitmap's own dimensions are.
    picture->setScaledContents(true);
    return picture;
}

QPushButton* makeButton(QWidget& form, const ControlSettings& settings) {
    return new QPushButton(QString::fromUtf8(settings.text), &form);
}

QPlainTextEdit* makeMemo(QWidget& form, const ControlSettings& settings) {
    QStringList lines;
    for (const char* line : settings.lines)
        lines << QString::fromUtf8(line);
    auto* memo = new QPlainTextEdit(lines.join(u'\n'), &form);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With both scroll bars off, text beyond the memo's height is reached by moving the cursor or
    // scrolling, with no bar to show there is more.
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab walks the form's tab stops, as it does from every other control.
    memo->setTabChangesFocus(true);
    return memo;
}

QWidget* makeControl(QWidget& form, const ControlRow& row) {
    // There is no default case: a new kind needs its own maker here, or control runs into the
    // unreachable mark, which is undefined behaviour in a release build.
    switch (row.kind) {
    case ControlKind::Label:
        return makeLabel(form, row.settings);
    case ControlKind::Picture:
        return makePicture(form, row.settings);
    case ControlKind::Button:
        return makeButton(form, row.settings);
    case ControlKind::Memo:
        return makeMemo(form, row.settings);
    }
    Q_UNREACHABLE();
}

struct TabStop {
    int order;
    QWidget* control;
};

void chainTabStops(std::vector<TabStop> stops) {
    if (stops.empty())
        return;
    // Only the relative order counts, so gaps are harmless: orders 5, 0 and 2 are linked as 0, 2,
    // 5.
    std::ranges::sort(stops, {}, &TabStop::order);
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].control, stops[i].control);
    // The lowest order takes the initial focus; a form without tab stops has returned above.
    stops.front().control->setFocus();
}

} // namespace

QFont FontSpec::font() const {
    return ui::designFont(QString::fromLatin1(family), pixelHeight, bold);
}

void buildControls(QWidget& form, const FormLayout& layout) {
    std::vector<TabStop> stops;
    for (const ControlRow& row : layout.controls) {
        QWidget* control = makeControl(form, row);
        // The row's name becomes the object name, by which findChild can look the control up
        // later.
        control->setObjectName(QString::fromLatin1(row.name));
        control->setGeometry(QRect(row.position, row.size));
        if (row.settings.font)
            control->setFont(row.settings.font->font());
        // Screen readers name a control by its caption; one without (the picture, the
        // memo) by its spoken name, else by its name.
        if (*row.settings.text == '\0')
            control->setAccessibleName(QString::fromUtf8(*row.settings.spokenName ? row.settings.spokenName : row.name));
        control->setAccessibleDescription(QString::fromUtf8(row.settings.description));
        // A negative order keeps the control out of the chain and so from receiving the initial
        // focus.
        if (row.settings.tabOrder >= 0)
            stops.push_back({row.settings.tabOrder, control});
    }
    chainTabStops(std::move(stops));
}

} // namespace vantor
