#ifndef YDRECORDCONVERTERS_H
#define YDRECORDCONVERTERS_H

#include "YDApplication.h"
#include "YDApplicationVersion.h"

extern "C" {
#include "php.h"
}

// Turn the daemon's decoded version and product objects into records. A missing member
// is logged and gives an empty record; nothing is raised. A version's parameter sets are
// required but left out of its record.
YDApplicationVersion applicationFromZval(zval* version);
YDApplication productFromZval(zval* product);

#endif
