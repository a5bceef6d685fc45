#include "studio/window/CaptureStatusPanel.h"

#include "platform/ui/Colors.h"

#include <QGridLayout>

namespace studio {
namespace {

constexpr std::uint32_t Silver = ui::rgb(192, 192, 192);
constexpr std::uint32_t White = ui::rgb(255, 255, 255);

ui::Label *statusLabel(const QString &text, std::uint32_t color, QWidget *parent) {
    auto *label = new ui::Label(text, parent);
    label->setForeColor(color);
    label->setFont(QFont(QStringLiteral("Arial"), 8));
    return label;
}

} // namespace

CaptureStatusPanel::CaptureStatusPanel(QWidget *parent)
    : QWidget(parent)
    , TimeCaption(statusLabel(QStringLiteral("Capture Time:"), Silver, this))
    , StatusTime(statusLabel(QStringLiteral("00:00:00.00"), White, this))
    , DroppedCaption(statusLabel(QStringLiteral("Dropped Frames:"), Silver, this))
    , DroppedString(statusLabel(QStringLiteral("-"), White, this))
    , StatusCaption(statusLabel(QStringLiteral("Driver Status:"), Silver, this))
    , StatusString(statusLabel(QString(), White, this)) {
    setObjectName(QStringLiteral("StatusPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#StatusPanel { background-color: black; }"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    grid->addWidget(TimeCaption, 0, 0);
    grid->addWidget(StatusTime, 1, 0);
    grid->addWidget(DroppedCaption, 0, 1);
    grid->addWidget(DroppedString, 1, 1);
    grid->addWidget(StatusCaption, 0, 2);
    grid->addWidget(StatusString, 1, 2);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
}

} // namespace studio
