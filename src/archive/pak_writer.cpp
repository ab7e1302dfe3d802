#include "archive/pak_writer.h"
