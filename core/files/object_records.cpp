#include "core/files/object_records.h"
