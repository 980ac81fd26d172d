#include "db/Kontrakt.h"
