// The webcam's main window in this process, for the checks that need its clock in hand or its
// controls within reach: a folder of its own as the current folder (where the published image
// goes), the test card, the web server on a port of the system's choosing, no dial-up hang-up
// (the machine's own links are none of a test's business), the first run done and the
// schedule stopped at load.
#pragma once

#include "tests/support/TestSupport.h"
#include "webcam/Master.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace tovin_tests {

class MasterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the main window with the settings written so far.
    webcam::Master &load();
    // Closes the window as the program's end does, and lets it go.
    void unload();
    // The clock the window reads from now on.
    void setClock(const QDateTime &moment);

    QString published() const { return folder_.file(QStringLiteral("webcam.jpg")); }

    testing_support::TempFolder folder_;
    QString previousFolder_;
    QDateTime clock_;
};

} // namespace tovin_tests
