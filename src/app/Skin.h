// The program's dark skin: its colours and fonts, the style that draws the controls, and the
// painted pictures.
#pragma once

#include "app/SkinPalette.h"
#include "app/SkinPictures.h"
#include "app/SkinStyle.h"
