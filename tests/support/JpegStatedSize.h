// JPEG files that state a size they do not hold, for the tests of what a reader does before it
// decodes: a file of a few hundred bytes that states a picture of any size.
#pragma once

#include <QByteArray>

namespace testing_support {

// The same picture with another size written into its frame header (baseline, extended or
// progressive); a test failure when it has none.
QByteArray statingSize(QByteArray jpeg, int width, int height);

} // namespace testing_support
