#include "pep/version.h"

#include "pep/errors.h"
