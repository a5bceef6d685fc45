// Pictures by key for toolbar buttons and bands. A key with no picture gives an empty icon:
// the button still works and shows its caption.
#pragma once

#include <QIcon>
#include <QString>
#include <map>

namespace ui {

class ImageList {
public:
    void add(const QString &key, const QIcon &icon) { images_[key.toLower()] = icon; }
    QIcon image(const QString &key) const;
    bool contains(const QString &key) const { return images_.count(key.toLower()) > 0; }

private:
    std::map<QString, QIcon> images_;
};

} // namespace ui
