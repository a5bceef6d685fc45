#include "studio/window/CaptureStatusPanel.h"

#include "platform/basic/Twips.h"
#include "platform/ui/Colors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOption>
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

// The driver's and the triggers' texts are longer than a column: they wrap onto a second line.
constexpr int StatusStringLines = 2;

// The height of LINES lines of a label's text in the font the machine really gives it: the
// font asked for ("Arial") is whatever face stands in for it here, with its own line spacing.
int textHeightPx(const QLabel *label, int lines) {
    // In fractions of a pixel until the end, as the text is laid out: whole pixels per line
    // would lose a pixel on some faces.
    const QFontMetricsF metrics(label->font());
    return static_cast<int>(std::ceil(lines * std::max(metrics.lineSpacing(), metrics.height())));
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
    // The panel paints its black itself (paintEvent), so a new status text, one at every shot
    // of a series, repaints the panel and its labels alone, not the operation bar, the cool
    // bar and the window beneath them.
    setAttribute(Qt::WA_OpaquePaintEvent);
    StatusString->setWordWrap(true);
    // A failure's message can outgrow the two lines (an upload's error with the server's
    // words): the user reads it whole by pointing at it.
    StatusString->showCutCaptionInToolTip();
    StatusString->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int CaptureStatusPanel::captionRowHeightPx() const {
    return std::max(TimeCaption->sizeHint().height(), textHeightPx(TimeCaption, 1));
}

QSize CaptureStatusPanel::minimumSizeHint() const {
    return {0, captionRowHeightPx() - 2 + textHeightPx(StatusString, StatusStringLines)};
}

void CaptureStatusPanel::paintEvent(QPaintEvent *) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CaptureStatusPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    StatusPanel_Resize();
}

// In twips, each step reading what the steps before it set.
void CaptureStatusPanel::StatusPanel_Resize() {
    const int w = static_cast<int>(std::nearbyint(basic::pixelsToTwips(width()) / 3.0));
    // One line of the caption, as sizing to its text gives it.
    const int captionHeight = basic::pixelsToTwips(captionRowHeightPx());
    const int valueHeight = basic::pixelsToTwips(textHeightPx(StatusTime, 1));
    place(TimeCaption, 0, 3, w, captionHeight);
    place(StatusTime, 0, captionHeight - basic::pixelsToTwips(2), w, valueHeight);
    place(DroppedCaption, leftOf(TimeCaption) + widthOf(TimeCaption), topOf(TimeCaption), w,
          captionHeight);
    place(DroppedString, widthOf(StatusTime), topOf(StatusTime), w, valueHeight);
    place(StatusCaption, widthOf(DroppedCaption) + leftOf(DroppedCaption), topOf(TimeCaption), w,
          captionHeight);
    place(StatusString, widthOf(DroppedCaption) + leftOf(DroppedCaption), topOf(StatusTime), w,
          std::max(basic::pixelsToTwips(textHeightPx(StatusString, StatusStringLines)),
                   basic::pixelsToTwips(height()) - topOf(StatusTime)));
}

} // namespace studio
