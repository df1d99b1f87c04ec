// A core file that reaches up into the windows and sideways into another subsystem.
#include "archive/Reads.h"
#include "base/Error.h"
#include "ui/app/Main.h"
#include "music/XmiToMidi.h"
