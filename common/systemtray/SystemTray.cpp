/*
 * Shows one notification-area icon and turns its activations into mouse events for the host. The
 * control keeps a stored picture and tip apart from what the icon carries: Add and Restore copy
 * the stored pair to the icon, while Update changes the icon alone. Update and Restore fail until
 * Add has succeeded, which added_ records. Hosts that call by member number reach the same methods
 * through one shared dispatch table.
 */
#include "common/systemtray/SystemTray.h"

#include <QBuffer>
#include <QPainter>

namespace {

QByteArray pngBytes(const QPixmap &picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

const com::MemberTable<SystemTray> &memberTable() {
    using Control = SystemTray;
    // Built on the first call and shared by all controls; the handlers get their control as an
    // argument, so the table holds no state of any one of them.
    static const auto table =
        com::MemberTable<Control>()
            .property(
                Control::DispPicture, [](Control &c) { return QVariant(c.Picture()); },
                [](Control &c, const QVariant &v) { c.setPicture(v.value<QPixmap>()); })
            .method(Control::DispRestore, 0,
                    [](Control &c, QVariantList &) { return QVariant(c.Restore()); })
            .method(Control::DispDelete, 0,
                    [](Control &c, QVariantList &) { return QVariant(c.Delete()); })
            .method(Control::DispAdd, 0,
                    [](Control &c, QVariantList &) { return QVariant(c.Add()); })
            .property(
                Control::DispToolTip, [](Control &c) { return QVariant(c.ToolTip()); },
                [](Control &c, const QVariant &v) { c.setToolTip(v.toString()); })
            .method(Control::DispUpdate, 1, 2, [](Control &c, QVariantList &arguments) {
                // The tip is optional here; a missing one becomes empty, which Update takes as
                // "keep the present tip".
                const QString tip = arguments.size() > 1 ? arguments[1].toString() : QString();
                return QVariant(c.Update(arguments[0].value<QPixmap>(), tip));
            });
    return table;
}

} // namespace

SystemTray::SystemTray(QWidget *parent, TipRule tipRule)
    : QWidget(parent)
    , tipRule_(tipRule)
    , picture_(designPicture()) {
    setFixedSize(SizePixels, SizePixels);
    connect(&icon_, &QSystemTrayIcon::activated, this, &SystemTray::onActivated);
}

SystemTray::~SystemTray() {
    // A host that closes without Delete leaves no icon behind.
    icon_.hide();
}

bool SystemTray::NotificationAreaAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// The control's own picture: a small camera, drawn once so every copy shares one handle.
QPixmap SystemTray::designPicture() {
    // Held through a pointer so that no static destructor frees the pixmap after the application
    // object has gone.
    static const QPixmap *const picture = [] {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 20, 60), 2));
        painter.setBrush(QColor(70, 110, 190));
        painter.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
        painter.drawRect(QRectF(10, 5, 10, 5));
        painter.setBrush(QColor(230, 240, 255));
        painter.drawEllipse(QPointF(16, 18), 6, 6);
        painter.end();
        return new QPixmap(QPixmap::fromImage(image)); // lives as long as the process
    }();
    return *picture;
}

void SystemTray::setPicture(const QPixmap &New_Picture) {
    // A null picture is replaced at once, so picture_ can be painted, added and compared without a
    // null check.
    picture_ = New_Picture.isNull() ? designPicture() : New_Picture;
    update();
    Q_EMIT PropertyChanged(QStringLiteral("Picture"));
}

void SystemTray::setToolTip(const QString &Text) {
    toolTip_ = Text;
    Q_EMIT PropertyChanged(QStringLiteral("ToolTip"));
}

bool SystemTray::Add() {
    // Settled once per Add: under the Control rule an empty tip here keeps later tips hidden until
    // the next Add, while under the Module rule tips show in any case.
    tipShown_ = tipRule_ == TipRule::Module || !toolTip_.isEmpty();
    recordTip_ = toolTip_.isEmpty() ? QString() : recordTip(toolTip_);
    added_ = NotificationAreaAvailable();
    // Without a notification area the icon is left untouched, and added_ stays false so that
    // Update and Restore fail as well.
    if (!added_) return false;
    icon_.setIcon(QIcon(picture_));
    icon_.setToolTip(recordTip_);
    icon_.show();
    return true;
}

// Cuts the tip to the length its rule allows: a text of 70 characters keeps 64 under Control and
// 63 under Module.
QString SystemTray::recordTip(const QString &text) const {
    return text.left(tipRule_ == TipRule::Module ? ModuleTipCharacters : ControlTipCharacters);
}

// Leaves picture_ and toolTip_ as they are, so a temporary picture or tip can be undone with
// Restore.
bool SystemTray::Update(const QPixmap &New_Picture, const QString &New_ToolTip) {
    if (!added_) return false;
    if (!New_ToolTip.isEmpty()) recordTip_ = recordTip(New_ToolTip);
    return modifyShownIcon(New_Picture, recordTip_);
}

bool SystemTray::Restore() {
    recordTip_ = recordTip(toolTip_);
    return modifyShownIcon(picture_, recordTip_);
}

// The result tells whether an icon was there to remove: a second Delete in a row returns false.
bool SystemTray::Delete() {
    const bool wasShown = added_;
    icon_.hide();
    added_ = false;
    return wasShown;
}

// A tip given to an icon added without one is kept but not shown, as the icon's flags say.
bool SystemTray::modifyShownIcon(const QPixmap &picture, const QString &tip) {
    if (!added_) return false;
    if (!picture.isNull()) icon_.setIcon(QIcon(picture));
    // The tip is set on every change, even when only the picture is new, so the icon follows
    // recordTip_ and tipShown_ and nothing else.
    icon_.setToolTip(tipShown_ ? tip : QString());
    return true;
}

QString SystemTray::ShownTip() const {
    return added_ ? icon_.toolTip() : QString();
}

void SystemTray::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // A click that comes while a handler is still running (a menu it opened lets events
    // through) is dropped rather than raising a second event inside the first.
    if (busy_) return;
    busy_ = true;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // One activation stands for the whole click, so press and release are raised together, in
        // that order; hosts may act on either.
        Q_EMIT MouseDown(LeftButton);
        Q_EMIT MouseUp(LeftButton);
        break;
    case QSystemTrayIcon::Context:
        Q_EMIT MouseDown(RightButton);
        Q_EMIT MouseUp(RightButton);
        break;
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT DblClick(LeftButton);
        break;
    default: // the middle button and anything else raise nothing
        break;
    }
    busy_ = false;
}

// Sets the members directly instead of through the setters, so loading does not raise
// PropertyChanged and make the host save what it is just reading. Missing or undecodable picture
// bytes leave the pixmap null and bring in the design picture.
void SystemTray::ReadProperties(const QVariantMap &bag) {
    QPixmap stored;
    const QByteArray bytes = bag.value(QStringLiteral("Picture")).toByteArray();
    if (!bytes.isEmpty()) stored.loadFromData(bytes);
    picture_ = stored.isNull() ? designPicture() : stored;
    toolTip_ = bag.value(QStringLiteral("ToolTip")).toString();
    update();
}

void SystemTray::WriteProperties(QVariantMap &bag) const {
    // Compares identity, not pixels: copies of the design pixmap share its cache key, but a
    // separately loaded picture that looks the same has another key and is stored.
    if (picture_.cacheKey() != designPicture().cacheKey())
        bag.insert(QStringLiteral("Picture"), pngBytes(picture_));
    else
        bag.remove(QStringLiteral("Picture"));
    if (!toolTip_.isEmpty()) bag.insert(QStringLiteral("ToolTip"), toolTip_);
}

void SystemTray::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Scales the picture to the control's square, so the 32-pixel design picture is stretched to
    // 37.
    painter.drawPixmap(rect(), picture_);
}

QVariant SystemTray::invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) {
    return memberTable().invoke(*this, member, kind, arguments);
}
