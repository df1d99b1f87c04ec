#include "images/Bmp.h"

namespace quarvane {
} // namespace quarvane
