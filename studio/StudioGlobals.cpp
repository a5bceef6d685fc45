#include "studio/StudioGlobals.h"

namespace studio {

StudioGlobals Globals;

} // namespace studio
