#include "studio/window/CaptureStatusPanel.h"

#include "platform/basic/Twips.h"
#include "platform/ui/Colors.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace studio {
namespace {

constexpr std::uint32_t Silver = ui::rgb(192, 192, 192);
constexpr std::uint32_t White = ui::rgb(255, 255, 255);

// Places a label by its edges in twips.
void place(ui::Label *label, int left, int top, int width, int height) {
    label->setGeometry(basic::twipsToPixels(left), basic::twipsToPixels(top),
                       basic::twipsToPixels(width), basic::twipsToPixels(height));
}
int leftOf(const ui::Label *label) {
    return basic::pixelsToTwips(label->x());
}
int topOf(const ui::Label *label) {
    return basic::pixelsToTwips(label->y());
}
int widthOf(const ui::Label *label) {
    return basic::pixelsToTwips(label->width());
}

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
    setMinimumHeight(2 * TimeCaption->sizeHint().height());
    StatusString->setWordWrap(true);
    StatusString->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CaptureStatusPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    StatusPanel_Resize();
}

// In twips, each step reading what the steps before it set.
void CaptureStatusPanel::StatusPanel_Resize() {
    const int w = static_cast<int>(std::nearbyint(basic::pixelsToTwips(width()) / 3.0));
    TimeCaption->adjustSize();
    const int lineHeight = basic::pixelsToTwips(TimeCaption->height());
    place(TimeCaption, 0, 3, w, lineHeight);
    place(StatusTime, 0, lineHeight - basic::pixelsToTwips(2), w, lineHeight);
    place(DroppedCaption, leftOf(TimeCaption) + widthOf(TimeCaption), topOf(TimeCaption), w,
          lineHeight);
    place(DroppedString, widthOf(StatusTime), topOf(StatusTime), w, lineHeight);
    place(StatusCaption, widthOf(DroppedCaption) + leftOf(DroppedCaption), topOf(TimeCaption), w,
          lineHeight);
    // The driver's and the triggers' texts are longer than a column: they wrap into the rest
    // of the panel's height rather than being cut.
    place(StatusString, widthOf(DroppedCaption) + leftOf(DroppedCaption), topOf(StatusTime), w,
          std::max(lineHeight, basic::pixelsToTwips(height()) - topOf(StatusTime)));
}

} // namespace studio
