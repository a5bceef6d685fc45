// The writes of one confirmation of the settings dialog: every key is written on its own, a
// key the store refuses is noted and the next one still written, so the caller can tell the
// user what was lost instead of closing as if all were kept.
#pragma once

#include <QString>
#include <functional>

namespace settingsdialog {

class SettingsWriter {
public:
    explicit SettingsWriter(QString application)
        : application_(std::move(application)) {}

    void write(const QString &section, const QString &key, const QString &value);
    // Numbers, check boxes and list indexes: " 1", "-1".
    void writeNumber(const QString &section, const QString &key, double number);
    void writeProtected(const QString &section, const QString &key, const QString &plain);

    bool failed() const { return failures_ > 0; }
    // The first refused key and the store's reason.
    const QString &firstFailure() const { return firstFailure_; }

private:
    void run(const QString &section, const QString &key, const std::function<void()> &step);

    QString application_;
    int failures_ = 0;
    QString firstFailure_;
};

} // namespace settingsdialog
