// A folder the check has no rule for yet.
#include "base/Error.h"
