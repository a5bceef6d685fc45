/*
 * Turns stored texts into whole numbers and hands them to controls only when they fit, since a Qt
 * slider or spin box would otherwise clamp them to its nearest limit.
 */
#include "common/settingsdialog/ControlValues.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/ui/ComboBox.h"

#include <QAbstractSlider>
#include <QSpinBox>
#include <cmath>
#include <limits>

namespace settingsdialog {

std::optional<int> wholeNumber(const QString &text) {
    const double number = std::nearbyint(programsettings::LeadingNumber(text));
    // Written as a negated range test so that NaN is refused too. "3000000000" gives nothing, and
    // the cast below stays within int.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(number);
}

void setValueInRange(QAbstractSlider &control, const QString &stored) {
    const std::optional<int> value = wholeNumber(stored);
    if (value && *value >= control.minimum() && *value <= control.maximum())
        control.setValue(*value);
}

void setValueInRange(QSpinBox &control, const QString &stored) {
    const std::optional<int> value = wholeNumber(stored);
    if (value && *value >= control.minimum() && *value <= control.maximum())
        control.setValue(*value);
}

void setListIndexInRange(ui::ComboBox &list, const QString &stored) {
    const std::optional<int> index = wholeNumber(stored);
    // -1 is let through as well as the indexes 0 to ListCount() - 1.
    if (index && *index >= -1 && *index < list.ListCount()) list.setListIndex(*index);
}

} // namespace settingsdialog
