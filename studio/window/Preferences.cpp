#include "studio/window/Preferences.h"

#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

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
    control->setRange(min, max);
    control->setTickPosition(QSlider::TicksBelow);
    control->setTickInterval(tickInterval);
    return control;
}

QString flagText(const ui::CheckBox *box) {
    return box->Value() ? QStringLiteral("1") : QStringLiteral("0");
}

// Stored numbers carry the sign position of a non-negative number: " 90".
QString storedNumber(int value) {
    return basic::numberText(value, basic::SignSpace::With);
}

// A stored value outside what the dialog offers shows as the nearest one it does.
int storedWholeNumber(const SettingKey &setting, const QString &defaultValue) {
    SettingKey withDefault = setting;
    withDefault.defaultValue = defaultValue;
    try {
        return basic::toInt32(basic::numericValue(readSetting(withDefault)));
    } catch (const basic::RuntimeError &) {
        return basic::toInt32(basic::numericValue(defaultValue));
    }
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
    , Cancelar(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    ok->setAutoDefault(false);
    Cancelar->setAutoDefault(false);
    auto *grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(heading(QStringLiteral("JPEG Compression"), this), row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("More\nCompression"), this), row, 0, Qt::AlignCenter);
    grid->addWidget(JpegCompression, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("More\nQuality"), this), row++, 2, Qt::AlignCenter);
    grid->addWidget(heading(QStringLiteral("Movie Viewer"), this), row++, 0, 1, 3);
    grid->addWidget(PopUpViewer, row++, 0, 1, 3);
    grid->addWidget(Autoplay, row++, 0, 1, 3);
    grid->addWidget(heading(QStringLiteral("Sound"), this), row++, 0, 1, 3);
    grid->addWidget(ESounds, row++, 0, 1, 3);
    grid->addWidget(heading(QStringLiteral("Internet Broadcast"), this), row++, 0, 1, 3);
    grid->addWidget(HangUp, row++, 0, 1, 3);
    grid->addWidget(heading(QStringLiteral("Motion Detector Tolerance"), this), row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Increase\nSensivity"), this), row, 0,
                    Qt::AlignCenter);
    grid->addWidget(Motion, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Decrease\nSensivity"), this), row++, 2,
                    Qt::AlignCenter);
    grid->addWidget(heading(QStringLiteral("Other"), this), row++, 0, 1, 3);
    grid->addWidget(OverwriteQuestion, row++, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(Cancelar);
    grid->addLayout(buttons, row, 0, 1, 3);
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
    writeSetting(StudioSettings::JpegCompression, storedNumber(JpegCompression->value()));
    Globals.JpegQuality = JpegCompression->value();
    writeSetting(StudioSettings::MotionSensitivity, storedNumber(Motion->value()));
    writeSetting(StudioSettings::AskBeforeReplacing, storedNumber(OverwriteQuestion->Value()));
    writeSetting(StudioSettings::HangUpAfterUpload, storedNumber(HangUp->Value()));
    Globals.MotionSensitivity = static_cast<std::int16_t>(Motion->value());
    unload();
}

void Preferences::Cancelar_Click() {
    unload();
}

// The dialog has no title bar: any button on its background moves it.
void Preferences::mousePressEvent(QMouseEvent *event) {
    windowsapi::DragForm(this, windowsapi::DragCursor::Unchanged);
    event->accept();
}

} // namespace studio
