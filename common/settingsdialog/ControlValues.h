// Setting the dialog's controls from stored texts: a number is taken by LeadingNumber and
// rounded to a whole one, and a control refuses a value outside its range (it keeps what it
// showed), as the stored values may come from anywhere.
#pragma once

#include <QString>
#include <optional>

class QAbstractSlider;
class QSpinBox;

namespace ui {
class ComboBox;
}

namespace settingsdialog {

// Nothing when the text's number is not a whole number within the int range.
std::optional<int> wholeNumber(const QString &text);

void setValueInRange(QAbstractSlider &control, const QString &stored);
void setValueInRange(QSpinBox &control, const QString &stored);
// Runs the list's Click handler as a choice does; an index outside the list is refused.
void setListIndexInRange(ui::ComboBox &list, const QString &stored);

} // namespace settingsdialog
