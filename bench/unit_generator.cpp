#include "unit_generator.h"
