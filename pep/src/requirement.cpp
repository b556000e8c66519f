#include "pep/requirement.h"

#include "pep/errors.h"
