// The Image page of the settings dialog: the published file's name and JPEG compression, the
// archive copy and its folder, and the time, date and caption stamps with their places and
// colours. Section "IMAGE" of the linking program's tree, stored by the dialog's OK; the stamp
// preview reads the unsaved values through stampOptions().
#pragma once

#include "common/imagestamp/ImageStamp.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QSlider;

namespace ui {
class CheckBox;
class ComboBox;
class Label;
} // namespace ui

namespace settingsdialog {

class SettingsWriter;
class StampSample;
struct SettingsDialogSetup;

class ImagePage : public QWidget {
    Q_OBJECT
public:
    ImagePage(const SettingsDialogSetup &setup, QWidget *parent = nullptr);

    QLineEdit *FTPFilename;
    QSlider *Compression;
    ui::Label *CompressionLabel;
    ui::CheckBox *SaveaCopy;
    ui::Label *ArchivePath;
    QPushButton *BrowseButton;
    ui::CheckBox *InsertTime;
    ui::CheckBox *InsertDate;
    ui::CheckBox *InsertText;
    ui::ComboBox *TimePosition;
    ui::ComboBox *DatePosition;
    ui::ComboBox *TextPosition;
    QPushButton *TimeForecolor;
    QPushButton *DateForecolor;
    QPushButton *TextForeColor;
    StampSample *TimeSample;
    StampSample *DateSample;
    StampSample *TextSample;
    QPushButton *BackColor;
    ui::CheckBox *Transparent;
    QLineEdit *TextString;

    // programTitle is the caption's default, currentFolder the archive folder's.
    void Load(const QString &programTitle, const QString &currentFolder);
    void Store(SettingsWriter &writer) const;

    // The stamp and quality as entered, not yet stored.
    imagestamp::ImageStampOptions stampOptions() const;

    void Compression_Change();
    void SaveaCopy_Click();
    void BrowseButton_Click();
    void ForeColor_Click(StampSample *sample);
    void BackColor_Click();

private:
    QString read(const char *key, const QString &defaultValue) const;

    const SettingsDialogSetup &setup_;
};

} // namespace settingsdialog
