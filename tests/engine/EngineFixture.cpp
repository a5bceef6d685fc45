/*
 * Turns a control's signals into lines of text and gives each test a fresh control. SetUp builds
 * and shows the control; a test then attaches a log, drives the control and compares the lines it
 * collected. The fixture's device lists are members, so they are in place before SetUp runs and
 * last until after TearDown has destroyed the control.
 */
#include "tests/engine/EngineFixture.h"

#include "engine/IDS_Setup.h"

EngineEventLog::EngineEventLog(MorvanelVideoEngine &engine, Motion motion) {
    using E = MorvanelVideoEngine;
    auto add = [this](const QString &line) { lines.push_back(line); };
    QObject::connect(&engine, &E::DeviceDisconnected, &context_,
                     [add] { add("DeviceDisconnected"); });
    QObject::connect(&engine, &E::DeviceConnected, &context_,
                     [add](const QString &key) { add("DeviceConnected " + key); });
    QObject::connect(&engine, &E::Error, &context_,
                     [add](std::int32_t number, const QString &text) {
                         add(QStringLiteral("Error %1 %2").arg(number).arg(text));
                     });
    QObject::connect(&engine, &E::OverlayMode, &context_, [add] { add("OverlayMode"); });
    QObject::connect(&engine, &E::PreviewMode, &context_, [add] { add("PreviewMode"); });
    QObject::connect(&engine, &E::PreviewRateChange, &context_, [add](std::int32_t rate) {
        add(QStringLiteral("PreviewRateChange %1").arg(rate));
    });
    QObject::connect(&engine, &E::UserMenuClick, &context_, [add] { add("UserMenuClick"); });
    QObject::connect(&engine, &E::VideoNotDetected, &context_, [add] { add("VideoNotDetected"); });
    QObject::connect(&engine, &E::ConnectionFailed, &context_, [add] { add("ConnectionFailed"); });
    if (motion == Motion::Logged) {
        // Handlers may overwrite the argument through its reference. Slots run in the order they
        // were connected, so the line records what handlers connected before this log left there.
        QObject::connect(&engine, &E::MotionImageChanged, &context_, [add](std::int32_t &alpha) {
            add(QStringLiteral("MotionImageChanged %1").arg(alpha));
        });
        QObject::connect(&engine, &E::MotionDetected, &context_, [add] { add("MotionDetected"); });
    }
}

QString menuState(const MorvanelVideoEngine &engine) {
    QString state;
    // The character at position i stands for item i: 1111111100011 means that items 8, 9 and 10
    // are hidden.
    for (int i = 0; i < MorvanelVideoEngine::MenuItemCount; ++i)
        state += engine.MenuVS->item(i)->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
    return state;
}

EngineTest::EngineTest(const char *boards)
    : boards_(boards) {}

void EngineTest::SetUp() {
    engine_ = std::make_unique<MorvanelVideoEngine>();
    engine_->resize(320, 240);
    engine_->show();
    engine_->setMotionDetector(false);
}

void EngineTest::TearDown() {
    engine_.reset();
    // The library's one setup window would carry what a test chose into the next test.
    if (IDS_Setup::isLoaded()) delete &IDS_Setup::instance();
}
