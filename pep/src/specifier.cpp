#include "pep/specifier.h"

#include "pep/errors.h"
