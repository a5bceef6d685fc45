// A fresh main window in a program folder of its own for each test, unloaded after it, with
// the dialog seam cleared on both sides.
#pragma once

#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/Master.h"
#include "studio/StudioGlobals.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

class StudioWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
        ui::DialogSeam::clear();
        ui::setApplicationTitle("Video Morvanel 2003");
        studio::Globals = studio::StudioGlobals{};
        studio::FixProgramFolder(folder.path());
        studio::SetStartDefaults();
        studio::setCommandLine(QString());
        studio::Master::instance().show();
    }
    void TearDown() override {
        if (studio::Master::loaded()) studio::Master::instance().unloadBy(studio::CloseMode::Code);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::DialogSeam::clear();
    }
    testing_support::TempFolder folder;
};
