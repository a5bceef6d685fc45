// The studio's capture modes (movie, single image, multiple images, AVI builder) and the
// capture file name that goes with them. The mode is no variable: it is which main-toolbar
// button is down and which capture band of the main window's cool bar shows; the running
// of an operation and the parameter writer read it back from the bands. Also the audio
// switch of the movie mode and the choice of the movie file name.
#pragma once

#include <QString>

namespace studio {

void SelectMovieMode();
void SelectImageMode();
void SelectMultipleImageMode();
void SelectAviBuilderMode();
void SetAudioEnabled(bool enabled);
void ChooseMovieFilename();
void InitCaptureFilename();
void UpdateFilenameExtension();
// Whether the band of a capture mode ("movie", "image", "multiple", "avibuilder") shows, that
// is, whether that mode is the current one.
bool CaptureBandVisible(const char *key);

// The name with its extension (what follows the last dot of the file part) replaced by the
// given one, or the extension added when the name has none. An empty name stays empty: it
// is no file yet, and the status pump puts the default name in its place.
QString withExtension(const QString &fileName, const QString &extension);

} // namespace studio
