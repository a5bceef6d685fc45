/*
 * Form_Load copies the current options into the controls, and only ok_Click copies them back, so
 * Cancel leaves everything as it was. Three check boxes travel as "1" or "0" texts in Globals; the
 * other four controls are read from and written to the settings store as numbers. The constructor
 * places controls from twip coordinates and lets wide text push the right edge out before the
 * window size is fixed.
 */
#include "studio/window/Preferences.h"

#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/basic/Twips.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace studio {
namespace {

QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

QSlider *slider(int min, int max, int tickInterval, QWidget *parent) {
    auto *control = new QSlider(Qt::Horizontal, parent);
    // The range also guards Form_Load, which passes stored numbers on unchecked: QSlider clamps to
    // it, so a stored JPEG quality of 150 shows as 100 and 0 shows as 1.
    control->setRange(min, max);
    control->setTickPosition(QSlider::TicksBelow);
    control->setTickInterval(tickInterval);
    return control;
}

// Form_Load ticks a box only for exactly "1", so these two texts must stay in step with its
// comparisons.
QString flagText(const ui::CheckBox *box) {
    return box->Value() ? QStringLiteral("1") : QStringLiteral("0");
}

// Stored numbers carry the sign position of a non-negative number: " 90".
QString storedNumber(int value) {
    return basic::numberText(value, basic::SignSpace::With);
}

// A stored value outside what the dialog offers shows as the nearest one it does.
int storedWholeNumber(const SettingKey &setting, const QString &defaultValue) {
    // The default is replaced in a copy of the key, so a caller can use one that differs from the
    // key's own, as the JPEG slider does.
    SettingKey withDefault = setting;
    withDefault.defaultValue = defaultValue;
    try {
        // A RuntimeError while reading or converting falls back to the default. That second
        // conversion is not caught, so the default itself must be a number.
        return basic::toInt32(basic::numericValue(readSetting(withDefault)));
    } catch (const basic::RuntimeError &) {
        return basic::toInt32(basic::numericValue(defaultValue));
    }
}

// The banner down the dialog's left edge: the product's name across a dark strip.
QPixmap bannerPicture() {
    QPixmap picture(81, 284);
    QPainter painter(&picture);
    QLinearGradient shade(0, 0, 0, picture.height());
    shade.setColorAt(0, QColor(10, 30, 60));
    shade.setColorAt(1, QColor(0, 0, 0));
    painter.fillRect(picture.rect(), shade);
    painter.setPen(QColor(216, 255, 95));
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(18);
    title.setBold(true);
    painter.setFont(title);
    // Moving before turning keeps the offsets in plain picture pixels: the origin lands at x 48
    // (81 / 2 + 8), y 274 (284 - 10). After the turn the text runs upward from there with its
    // letters to the left of the baseline, which is why the baseline sits right of the centre.
    painter.translate(picture.width() / 2 + 8, picture.height() - 10);
    painter.rotate(-90);
    painter.drawText(0, 0, ui::applicationTitle());
    return picture;
}

} // namespace

Preferences::Preferences()
    : PopUpViewer(new ui::CheckBox(QStringLiteral("Pop-Up Movie Viewer after capture"), this))
    , Autoplay(new ui::CheckBox(QStringLiteral("Autoplay  "), this))
    , ESounds(new ui::CheckBox(QStringLiteral("Enable system sounds"), this))
    , HangUp(new ui::CheckBox(QStringLiteral("Hang Up when image upload is finished"), this))
    , OverwriteQuestion(new ui::CheckBox(QStringLiteral("Pop-Up overwrite file question"), this))
    , JpegCompression(slider(1, 100, 10, this))
    , Motion(slider(1, 15, 1, this))
    , ok(new QPushButton(QStringLiteral("OK"), this))
    , Cancelar(new QPushButton(QStringLiteral("Cancel"), this))
    , Image1(new QLabel(this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter pressed in
    // another control could click one of them and close the dialog.
    ok->setAutoDefault(false);
    Cancelar->setAutoDefault(false);
    Image1->setPixmap(bannerPicture());
    Image1->setScaledContents(true);
    Image1->installEventFilter(this);
    // The form's places; a text wider than its box in this desktop's font widens the box, and
    // the window with it, rather than being cut.
    int rightEdge = basic::twipsToPixels(6975);
    // Takes twips and sets pixels. Buttons and one-line labels get at least their size hint's
    // width, wrapped labels at least their longest word, and sliders keep the form's width.
    const auto at = [&rightEdge](QWidget *control, int left, int top, int width, int height) {
        const auto *label = qobject_cast<QLabel *>(control);
        const bool oneLine =
            qobject_cast<QAbstractButton *>(control) || (label && !label->wordWrap());
        int needed = oneLine ? control->sizeHint().width() : 0;
        if (label && label->wordWrap())
            for (const QString &word : label->text().split(QLatin1Char(' ')))
                needed = std::max(needed, label->fontMetrics().horizontalAdvance(word) + 4);
        // The width is settled before the height because a wrapped label's height depends on it: a
        // narrower box means more lines.
        const int widthPx = std::max(basic::twipsToPixels(width), needed);
        control->setGeometry(basic::twipsToPixels(left), basic::twipsToPixels(top), widthPx,
                             std::max(basic::twipsToPixels(height),
                                      label && label->wordWrap() ? label->heightForWidth(widthPx)
                                                                 : control->sizeHint().height()));
        // At 15 twips to the pixel, Cancel starts at 354 and is 102 wide, so right() is 455 and
        // the edge 463, inside the initial 465. Were its text to need 120 pixels, the edge would
        // become 481 and the window would grow.
        rightEdge = std::max(rightEdge, control->geometry().right() + 8);
    };
    // Word wrap is what sends these labels through the longest-word and heightForWidth branches of
    // at().
    const auto endLabel = [this](const char *text) {
        auto *label = new QLabel(QString::fromLatin1(text), this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        return label;
    };
    // Each call gives left, top, width and height in twips.
    at(Image1, 105, 105, 1245, 5025);
    at(heading(QStringLiteral("JPEG Compression"), this), 1575, 105, 1590, 210);
    at(endLabel("More Compression"), 1470, 420, 960, 435);
    at(JpegCompression, 2415, 420, 3645, 390);
    at(endLabel("More Quality"), 5985, 420, 855, 435);
    at(heading(QStringLiteral("Movie Viewer"), this), 1575, 945, 1140, 210);
    at(PopUpViewer, 1680, 1260, 2895, 240);
    at(Autoplay, 1680, 1575, 2085, 240);
    at(heading(QStringLiteral("Sound"), this), 1575, 1890, 525, 210);
    at(ESounds, 1680, 2205, 3105, 240);
    at(heading(QStringLiteral("Internet Broadcast"), this), 1575, 2625, 1530, 210);
    at(HangUp, 1680, 2940, 3315, 240);
    at(heading(QStringLiteral("Motion Detector Tolerance"), this), 1575, 3360, 2190, 210);
    at(endLabel("Increase Sensivity"), 1680, 3675, 855, 435);
    at(Motion, 2625, 3675, 3120, 390);
    at(endLabel("Decrease Sensivity"), 5775, 3675, 855, 435);
    at(heading(QStringLiteral("Other"), this), 1575, 4095, 465, 210);
    at(OverwriteQuestion, 1785, 4410, 2895, 240);
    at(ok, 3675, 4800, 1530, 345);
    at(Cancelar, 5310, 4800, 1530, 345);
    // This has to follow the last at() call, since any of them may still move rightEdge. Only the
    // width adapts; the height stays the form's.
    setFixedSize(rightEdge, basic::twipsToPixels(5295));
    // Each call puts its second control right after its first, so the pairs must stay chained,
    // each starting where the last ended. Tab goes from the sounds box to OK and Cancel before the
    // remaining options, not from top to bottom.
    setTabOrder(PopUpViewer, Autoplay);
    setTabOrder(Autoplay, ESounds);
    setTabOrder(ESounds, ok);
    setTabOrder(ok, Cancelar);
    setTabOrder(Cancelar, Motion);
    setTabOrder(Motion, OverwriteQuestion);
    setTabOrder(OverwriteQuestion, HangUp);
    setTabOrder(HangUp, JpegCompression);
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(Cancelar, &QPushButton::clicked, this, [this] { Cancelar_Click(); });
}

void Preferences::Form_Load() {
    PopUpViewer->setValue(Globals.PopUpViewer == QLatin1String("1"));
    ESounds->setValue(Globals.EventSounds == QLatin1String("1"));
    Autoplay->setValue(Globals.AutoPlay == QLatin1String("1"));
    JpegCompression->setValue(storedWholeNumber(StudioSettings::JpegCompression,
                                                StudioSettings::PreferencesJpegCompressionDefault));
    Motion->setValue(storedWholeNumber(StudioSettings::MotionSensitivity,
                                       StudioSettings::MotionSensitivity.defaultValue));
    // Any nonzero stored number ticks the box; for this one and the next only zero clears it.
    OverwriteQuestion->setValue(
        storedWholeNumber(StudioSettings::AskBeforeReplacing,
                          StudioSettings::AskBeforeReplacing.defaultValue) != 0);
    HangUp->setValue(storedWholeNumber(StudioSettings::HangUpAfterUpload,
                                       StudioSettings::HangUpAfterUpload.defaultValue) != 0);
}

void Preferences::ok_Click() {
    Globals.PopUpViewer = flagText(PopUpViewer);
    Globals.AutoPlay = flagText(Autoplay);
    Globals.EventSounds = flagText(ESounds);
    // JPEG quality and motion sensitivity go both to the store and to Globals, so code reading
    // Globals sees the new values at once. The overwrite and hang-up choices go to the store
    // alone.
    writeSetting(StudioSettings::JpegCompression, storedNumber(JpegCompression->value()));
    Globals.JpegQuality = JpegCompression->value();
    writeSetting(StudioSettings::MotionSensitivity, storedNumber(Motion->value()));
    writeSetting(StudioSettings::AskBeforeReplacing, storedNumber(OverwriteQuestion->Value()));
    writeSetting(StudioSettings::HangUpAfterUpload, storedNumber(HangUp->Value()));
    // The narrowing cannot lose anything, as the slider stays within 1 to 15.
    Globals.MotionSensitivity = static_cast<std::int16_t>(Motion->value());
    unload();
}

void Preferences::Cancelar_Click() {
    unload();
}

// The banner moves the window as the background does.
bool Preferences::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        windowsapi::DragForm(this, windowsapi::DragCursor::Unchanged);
        // Ending the press here keeps it from travelling on to the dialog's mousePressEvent, which
        // would start a second drag.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The dialog has no title bar: any button on its background moves it.
void Preferences::mousePressEvent(QMouseEvent *event) {
    windowsapi::DragForm(this, windowsapi::DragCursor::Unchanged);
    event->accept();
}

} // namespace studio
