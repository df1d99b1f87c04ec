#include "base/Error.h"
#include <vector>
