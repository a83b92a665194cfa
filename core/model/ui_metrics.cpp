/*
 * Defines the shared, writable metrics table, starting from the constant screen values.
 */
#include "core/model/ui_metrics.h"

UIMetrics gUIMetrics = kScreenUIMetrics;
