// A core file that reaches the windows in angle brackets and by a relative path.
#include <ui/app/Main.h>
#include "../ui/common/Text.h"
#include "../base/Error.h"
#include <string>
