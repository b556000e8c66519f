#include "pep/marker.h"

#include "pep/errors.h"
