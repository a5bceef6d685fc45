/*
 * Packs what a program offers the dialog into a SettingsDialogSetup, one builder per variant, and
 * translates texts where the setup asks for it. The builders take references, so the parts a
 * variant needs cannot be left out, but they store plain pointers and own nothing.
 */
#include "common/settingsdialog/SettingsHost.h"

#include "common/languageroutines/Languageroutines.h"

namespace settingsdialog {

QString SettingsDialogSetup::shown(const QString &text) const {
    return Texts == TextTranslation::Translated ? languageroutines::TranslateText(text) : text;
}

SettingsDialogSetup WebcamSetup(const QString &application, EngineHost &engine,
                                WebServerHost &webServer, PreviewSource &preview) {
    // The capture window and modem pointers keep their null defaults here, and MonitorSetup leaves
    // the engine and web server null in turn, so code must check the variant before using them.
    SettingsDialogSetup setup;
    setup.Variant = DialogVariant::Webcam;
    setup.Application = application;
    setup.Texts = TextTranslation::Translated;
    setup.Preview = &preview;
    setup.Engine = &engine;
    setup.WebServer = &webServer;
    return setup;
}

SettingsDialogSetup MonitorSetup(const QString &application, CaptureWindowHost &captureWindow,
                                 ModemHost &modem, PreviewSource &preview) {
    SettingsDialogSetup setup;
    setup.Variant = DialogVariant::Monitor;
    setup.Application = application;
    setup.Texts = TextTranslation::AsTheyStand;
    setup.Preview = &preview;
    setup.CaptureWindow = &captureWindow;
    setup.Modem = &modem;
    return setup;
}

} // namespace settingsdialog
