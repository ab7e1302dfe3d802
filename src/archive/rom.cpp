#include "archive/rom.h"
