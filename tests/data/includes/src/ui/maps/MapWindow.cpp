// Maps build on images: their windows may open the picture windows.
#include "ui/images/PictureEditor.h"
#include "ui/maps/Map.h"
