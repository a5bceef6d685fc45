// The stored properties a host form keeps for one control: keys with their values as texts,
// in the order the control wrote them, keys matched without regard to case. The control fills
// one when the form is saved and reads it when the form is loaded; where it is kept between
// runs (a file, a section of the settings store, a constant of the form) is the host's choice.
#pragma once

#include "platform/com/ControlExport.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

class MORVANEL_CONTROL_EXPORT PropertyBag {
public:
    using Entry = std::pair<QString, QString>;

    PropertyBag() = default;
    explicit PropertyBag(QList<Entry> entries);

    std::optional<QString> value(const QString &key) const;
    // A key written again keeps its place and takes the new value.
    void write(const QString &key, const QString &value);
    const QList<Entry> &entries() const { return entries_; }

private:
    QList<Entry> entries_;
};
