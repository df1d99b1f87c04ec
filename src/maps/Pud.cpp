#include "maps/Pud.h"
