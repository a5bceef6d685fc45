// Update, the update control of the Sorbeck library: a host places it on its main form and
// calls CheckForUpdate with its application name, version code and installer file; the
// control shows the update window AutoUpdate modally and, once the window is gone, raises
// ExitApplication when that check started a verified installer, so the host can quit and let
// the installer replace its files.
#pragma once

#include "platform/com/ControlExport.h"
#include "platform/com/Dispatch.h"

#include <QWidget>

class MORVANEL_CONTROL_EXPORT Update : public QWidget, public com::Dispatch {
    Q_OBJECT
public:
    // Member numbers of the dispatch interface _Update.
    enum Member : com::DispId {
        DispCheckForUpdate = 0x60030002,
        DispCheckForUpdateV2 = 0x60030003,
    };
    // Event numbers of the event interface __Update.
    enum Event : int { EventExitApplication = 1 };
    static constexpr int SizePixels = 32;

    explicit Update(QWidget *parent = nullptr);

    // The version code hosts pass: 02, 05 and 0037 for version 2.5.37, read as 2050037.
    static double VersionCode(int major, int minor, int revision);

    void CheckForUpdate(const QString &ApplicationName, double VersionCode,
                        const QString &Filename);
    void CheckForUpdateV2(const QString &ApplicationName, double VersionCode,
                          const QString &Filename, const QString &Language = QString());

    QVariant invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) override;
    QObject *object() override { return this; }

Q_SIGNALS:
    void ExitApplication();

protected:
    void paintEvent(QPaintEvent *event) override;
};
