#include "forms/controlBuilder.h"

#include "fields/contextMenu.h"
#include "fields/editKeys.h"
#include "fields/figureField.h"
#include "fields/longTextEdit.h"
#include "forms/accessibility.h"
#include "forms/actionLinks.h"
#include "windowless/windowless.h"

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResource>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace vantor::ui {
namespace {

const ControlRow& rowNamed(std::span<const ControlRow> rows, std::string_view name) {
    const auto found = std::ranges::find(rows, name, &ControlRow::name);
    if (found == rows.end())
        throw std::logic_error("the layout has no control " + std::string(name));
    return *found;
}

// A JPEG read in place from the program's resources; the picture decodes it at the size
// each screen needs.
QByteArray pictureBytes(const ControlRow& row) {
    return QResource(designText(row.settings.picture)).uncompressedData();
}

class Builder {
public:
    Builder(QWidget& host, std::span<const ControlRow> rows, DesignScale scale)
        : host_(host), rows_(rows), scale_(scale) {}

    void build() {
        for (const ControlRow& row : rows_)
            add(row);
        chainTabStops();
    }

private:
    void add(const ControlRow& row) {
        switch (row.kind) {
        case ControlKind::Label:
            addLabel(row);
            return;
        case ControlKind::Picture:
            addWindowless(row, PictureLook{pictureBytes(row), {}});
            return;
        case ControlKind::Shape:
            addWindowless(row, EllipseLook{colourOf(row)});
            return;
        case ControlKind::Button:
            place(row, makeButton(row));
            return;
        case ControlKind::TextEdit:
            addTextEdit(row);
            return;
        case ControlKind::FigureEdit:
            addFigureField(row);
            return;
        case ControlKind::WrappedLabel:
            place(row, makeWrappedLabel(row));
            return;
        case ControlKind::Bitmap:
            place(row, makeBitmap(row));
            return;
        case ControlKind::Memo:
            place(row, makeMemo(row));
            return;
        }
    }

    ClientArea& clientArea() const {
        auto* area = qobject_cast<ClientArea*>(&host_);
        if (!area)
            throw std::logic_error("windowless controls need a client area");
        return *area;
    }

    void addWindowless(const ControlRow& row, WindowlessLook look) {
        clientArea().add({.name = designText(row.name),
                          .rect = scale_(row.rect),
                          .look = std::move(look),
                          .spokenName = designText(row.settings.spokenName),
                          .description = designText(row.settings.description)});
    }

    void addLabel(const ControlRow& row) {
        // Labels size themselves to their caption.
        const QString caption = designText(row.caption.text);
        const QRect rect(scale_(row.rect).topLeft(),
                         QFontMetrics(host_.font()).size(0, caption));
        clientArea().add({.name = designText(row.name), .rect = rect, .look = LabelLook{caption}});
    }

    static QColor colourOf(const ControlRow& row) {
        return row.settings.colour.empty() ? QColor(Qt::black)
                                           : QColor(designText(row.settings.colour));
    }

    QPushButton* makeButton(const ControlRow& row) const {
        QPushButton* button = row.caption.action.empty()
                                  ? new QPushButton(designText(row.caption.text), &host_)
                                  : new ActionButton(action(row.caption.action), &host_);
        // Return and Enter press the focused button, as Space does.
        button->setAutoDefault(true);
        return button;
    }

    QAction& action(std::string_view name) const {
        auto* found =
            host_.window()->findChild<QAction*>(designText(name), Qt::FindDirectChildrenOnly);
        if (!found)
            throw std::logic_error("the window has no action " + std::string(name));
        return *found;
    }

    void addTextEdit(const ControlRow& row) {
        auto* edit = place(row, new LongTextEdit(&host_));
        edit->setEchoMode(row.settings.masked ? QLineEdit::Password : QLineEdit::Normal);
        setUpField(row, *edit, [edit] { return edit->createWholeTextContextMenu(); });
    }

    void addFigureField(const ControlRow& row) {
        auto* field = place(row, new FigureField(&host_));
        setUpField(row, *field, [field] { return field->createStandardContextMenu(); });
    }

    void setUpField(const ControlRow& row, QWidget& field, std::function<QMenu*()> makeMenu) const {
        if (!row.settings.labelledBy.empty())
            clientArea().linkLabel(designText(row.settings.labelledBy), field);
        openContextMenuOnRelease(field, std::move(makeMenu));
        followEditKeyConventions(field);
    }

    QLabel* makeWrappedLabel(const ControlRow& row) const {
        auto* label = new QLabel(designText(row.caption.text), &host_);
        label->setWordWrap(true);
        // QLabel centres its text vertically; the design starts it at the top.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colourOf(row));
        label->setPalette(palette);
        return label;
    }

    QLabel* makeBitmap(const ControlRow& row) const {
        auto* picture = new QLabel(&host_);
        picture->setPixmap(QPixmap(designText(row.settings.picture)));
        picture->setScaledContents(true);
        return picture;
    }

    QPlainTextEdit* makeMemo(const ControlRow& row) const {
        QStringList lines;
        for (std::string_view line : row.settings.lines)
            lines << designText(line);
        auto* memo = new QPlainTextEdit(lines.join(u'\n'), &host_);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab walks the window's tab stops, as it does from every other control.
        memo->setTabChangesFocus(true);
        return memo;
    }

    template <class Control> Control* place(const ControlRow& row, Control* control) {
        control->setObjectName(designText(row.name));
        control->setGeometry(scale_(row.rect));
        if (row.settings.font)
            control->setFont(designFont(designText(row.settings.font->family),
                                        scale_(row.settings.font->pixelHeight),
                                        row.settings.font->bold));
        const QString spoken = spokenNameOf(row);
        if (!spoken.isNull())
            control->setAccessibleName(spoken);
        if (!row.settings.description.empty())
            control->setAccessibleDescription(designText(row.settings.description));
        if (row.tabStop != noTabStop)
            stops_.push_back({row.tabStop, control});
        return control;
    }

    // Screen readers name a control by its caption; an edit by its label's; one without
    // either by its spoken name, else by its name. A null string: Qt's own naming.
    QString spokenNameOf(const ControlRow& row) const {
        if (!row.settings.labelledBy.empty())
            return designText(rowNamed(rows_, row.settings.labelledBy).caption.text);
        if (!row.settings.spokenName.empty())
            return designText(row.settings.spokenName);
        if (row.caption.text.empty() && row.caption.action.empty())
            return designText(row.name);
        return {};
    }

    void chainTabStops() {
        if (stops_.empty())
            return;
        std::ranges::stable_sort(stops_, {}, &TabStop::order);
        for (std::size_t i = 1; i < stops_.size(); ++i)
            QWidget::setTabOrder(stops_[i - 1].control, stops_[i].control);
        stops_.front().control->setFocus();
    }

    struct TabStop {
        int order;
        QWidget* control;
    };

    QWidget& host_;
    std::span<const ControlRow> rows_;
    DesignScale scale_;
    std::vector<TabStop> stops_;
};

} // namespace

void buildControls(QWidget& host, std::span<const ControlRow> rows, DesignScale scale) {
    installAccessibility();
    Builder(host, rows, scale).build();
}

} // namespace vantor::ui
